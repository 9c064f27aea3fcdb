#pragma once
// What the data-layer tests share: a private folder with copies of the
// shared Access files, an independent reader of them (mdb-export), a way to
// make a file read-only even for the superuser, and the component-model start
// that every connection needs.

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace adotest {

// One cell as mdb-export writes it: nullopt for NULL, else the text.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// The table's rows (header line left out) as mdb-export reads them.
std::vector<Row> mdbExport(const QString& file, const QString& table);
// The header line: the column names.
std::vector<std::string> mdbColumns(const QString& file, const QString& table);

QString fixture(const char* name);

// The Jet connection string for a file, built the way the program builds it.
QString jetConnection(const QString& path, const QString& password);

// Makes a file read-only for this process (the superuser too) until destroyed
// or until release(); tests that cannot do that here are skipped.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString path);
    ~ReadOnlyFile();
    bool applied() const { return applied_; }
    void release();

private:
    QString path_;
    bool applied_ = false;
    bool immutable_ = false;
};

class DataTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A private, writable copy of a shared fixture.
    QString copyOf(const char* name, const QString& as = QString());

    QTemporaryDir dir_;
};

}  // namespace adotest
