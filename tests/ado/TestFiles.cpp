#include "TestFiles.h"

#include <QFile>
#include <QProcess>

#include "Com.h"
#include "ConnectionString.h"

namespace adotest {
namespace {

// A CSV reader for mdb-export's output: fields separated by ',', text in
// double quotes with a doubled quote inside; an unquoted empty field is NULL.
std::vector<Row> parseCsv(const QByteArray& bytes)
{
    std::vector<Row> rows;
    Row row;
    std::string cell;
    bool quoted = false, wasQuoted = false, inQuotes = false;
    auto endCell = [&] {
        if (wasQuoted || !cell.empty())
            row.emplace_back(cell);
        else
            row.emplace_back(std::nullopt);
        cell.clear();
        wasQuoted = quoted = false;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            inQuotes = wasQuoted = quoted = true;
        } else if (c == ',') {
            endCell();
        } else if (c == '\n') {
            endCell();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;
        }
    }
    return rows;
}

QByteArray runMdbExport(const QString& file, const QString& table)
{
    QProcess process;
    process.start("mdb-export", {"-D", "%Y-%m-%d %H:%M:%S", file, table});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

}  // namespace

std::vector<Row> mdbExport(const QString& file, const QString& table)
{
    std::vector<Row> rows = parseCsv(runMdbExport(file, table));
    if (!rows.empty())
        rows.erase(rows.begin());
    return rows;
}

std::vector<std::string> mdbColumns(const QString& file, const QString& table)
{
    std::vector<Row> rows = parseCsv(runMdbExport(file, table));
    std::vector<std::string> names;
    if (!rows.empty())
        for (const Cell& cell : rows.front())
            names.push_back(cell.value_or(""));
    return names;
}

QString fixture(const char* name) { return QString::fromStdString(testfixtures::path(name)); }

QString jetConnection(const QString& path, const QString& password)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ado::ConnectionString::quoteValue(path) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
           ado::ConnectionString::singleQuoted(password);
}

ReadOnlyFile::ReadOnlyFile(QString path) : path_(std::move(path))
{
    EXPECT_TRUE(QFile::setPermissions(path_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

void ReadOnlyFile::release()
{
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void DataTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    rtl::comInitialize(rtl::ComModel::ApartmentThreaded);
}

void DataTest::TearDown() { rtl::comUninitialize(); }

QString DataTest::copyOf(const char* name, const QString& as)
{
    const QString target = dir_.filePath(as.isEmpty() ? QString::fromUtf8(name) : as);
    EXPECT_TRUE(QFile::copy(fixture(name), target)) << name;
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

void QueryTest::openOn(const char* fixtureName, const QString& password)
{
    file_ = copyOf(fixtureName);
    connection_.setName("ADOConnection1");
    connection_.setLoginPrompt(false);
    connection_.setConnectionString(jetConnection(file_, password));
    query_.setConnection(&connection_);
}

void QueryTest::select(const QString& statement)
{
    query_.Close();
    query_.SQL()->Clear();
    query_.SQL()->Add(statement);
    query_.Open();
}

}  // namespace adotest
