#pragma once
// What the data-layer tests share: a private folder with copies of the
// shared Access files, an independent reader of them (mdb-export), read-only
// files, and the component-model start that every connection needs.

#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "MdbExport.h"
#include "TADOConnection.h"
#include "TADOQuery.h"

namespace adotest {

using testsupport::Cell;
using testsupport::Row;

// mdb-export's rows (header line left out) and column names of a table.
inline std::vector<Row> mdbExport(const QString& file, const QString& table)
{
    return testsupport::exportedRows(file.toStdString(), table.toStdString());
}
inline std::vector<std::string> mdbColumns(const QString& file, const QString& table)
{
    return testsupport::exportedColumns(file.toStdString(), table.toStdString());
}

// A shared fixture's path; a test that uses one starts with REQUIRE_FIXTURES().
QString fixture(const char* name);

// The Jet connection string for a file, built the way the program builds it.
QString jetConnection(const QString& path, const QString& password);

// Takes every write bit off a file until destroyed or until release(). The
// engine then opens it read-only, the superuser too, as Access does with a
// file marked read-only.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString path);
    ~ReadOnlyFile() { release(); }
    void release();

private:
    QString path_;
};

class DataTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A private, writable copy of a shared fixture.
    QString copyOf(const char* name, const QString& as = QString());

    QTemporaryDir dir_;
};

// The message of what fn throws, or "no failure".
template <class Fn>
std::string failure(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

// A connection over a private copy of a fixture and a query on it, named as
// the window names its first query.
class QueryTest : public DataTest {
protected:
    QueryTest() { query_.setName("ADOQuery1"); }

    void openOn(const char* fixtureName, const QString& password = "");
    // Closes the query, gives it the statement and opens it.
    void select(const QString& statement);
    QString field(const char* name) { return query_.FieldByName(name)->AsString(); }

    QString file_;
    ado::TADOConnection connection_;
    ado::TADOQuery query_;
};

}  // namespace adotest
