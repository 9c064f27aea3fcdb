/*
 * Puts Access files in place for a test and connects to them. copyOf brings a fixture into the
 * test's temporary folder, jetConnection turns its path and password into a connection string, and
 * openOn joins the two and hands the connection to the query. openOn therefore has to come before
 * select, which can then run one statement after another on the same query.
 */
#include "TestFiles.h"

#include <QFile>

#include "Com.h"
#include "ConnectionString.h"

namespace adotest {

QString fixture(const char* name) { return QString::fromStdString(testfixtures::path(name)); }

// Path and password go through the quoting helpers because a bare semicolon in either would end
// its value early.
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

// Gives write access back to the owner alone, whatever the bits were before. The destructor
// repeats the call after an explicit release and sets the same bits again.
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
    // QFile::copy takes the source's permissions along, so a copy of a read-only fixture would
    // stay read-only without this.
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
