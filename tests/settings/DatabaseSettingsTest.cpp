#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "ConnectionString.h"
#include "DatabaseSettings.h"

namespace {

using varnoct::PathStyle;

struct PathCase {
    const char* programFile;
    const char* databasePath;
};

// Test names in ASCII: bytes beyond it as hex.
void PrintTo(const PathCase& c, std::ostream* os)
{
    for (const char* p = c.programFile; *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80)
            *os << *p;
        else
            *os << "\\x" << std::hex << int(b) << std::dec;
    }
}

class WindowsDatabasePath : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsDatabasePath, FollowsTheSeparatorRules)
{
    EXPECT_EQ(varnoct::databasePath(GetParam().programFile, PathStyle::Windows936), GetParam().databasePath);
}

// "\x81\x5c" and "\xd5\x5c" are the code page 936 characters 乗 and 誠, whose
// second byte has the value of a backslash.
INSTANTIATE_TEST_SUITE_P(
    Examples, WindowsDatabasePath,
    testing::Values(PathCase{"D:\\Cafe\\Receipt\\Varnoct.exe", "D:\\Cafe\\Receipt\\data.mdb"},
                    PathCase{"D:\\Varnoct.exe", "D:\\\\data.mdb"},
                    PathCase{"\\\\server\\share\\Receipt\\Varnoct.exe", "\\\\server\\share\\Receipt\\data.mdb"},
                    PathCase{"\\\\server\\share\\Varnoct.exe", "\\\\server\\share\\data.mdb"},
                    PathCase{"D:\\Cafe\\\x81\x5c\\Varnoct.exe", "D:\\Cafe\\\x81\x5c\\data.mdb"},
                    PathCase{"D:\\\xd5\x5c\\Varnoct.exe", "D:\\\xd5\x5c\\data.mdb"},
                    PathCase{"D:\\\xd5\x5c\xd5\x5c", "D:\\\\data.mdb"},
                    PathCase{"D:\\Cafe\\\\Varnoct.exe", "D:\\Cafe\\\\\\data.mdb"},
                    PathCase{"D:Varnoct.exe", "D:\\data.mdb"}));

class PosixDatabasePath : public testing::TestWithParam<PathCase> {};

TEST_P(PosixDatabasePath, JoinsWithOneSlash)
{
    EXPECT_EQ(varnoct::databasePath(GetParam().programFile, PathStyle::Posix), GetParam().databasePath);
    EXPECT_EQ(varnoct::databasePath(QString::fromUtf8(GetParam().programFile)).toStdString(),
              GetParam().databasePath);
}

INSTANTIATE_TEST_SUITE_P(Examples, PosixDatabasePath,
                         testing::Values(PathCase{"/opt/varnoct/Varnoct", "/opt/varnoct/data.mdb"},
                                         PathCase{"/Varnoct", "/data.mdb"},
                                         PathCase{"/opt//varnoct//Varnoct", "/opt//varnoct/data.mdb"},
                                         PathCase{"/home/店/充值\\票/Varnoct", "/home/店/充值\\票/data.mdb"},
                                         PathCase{"/a;b/it's \"x\"/Varnoct", "/a;b/it's \"x\"/data.mdb"},
                                         PathCase{"Varnoct", "data.mdb"}));

TEST(ConnectionString, DefaultFormIsTheOneTheProviderExpects)
{
    EXPECT_EQ(varnoct::connectionString("/opt/varnoct/data.mdb", "953217").toStdString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/varnoct/data.mdb;Persist Security Info=False;"
              "Jet OLEDB:Database Password='953217'");
}

TEST(ConnectionString, NoPathOrPasswordCanChangeAKey)
{
    const QString paths[] = {"/opt/varnoct/data.mdb", "/a;Provider=Evil/data.mdb", "/it's/data.mdb",
                             "/\"q\";x=1/data.mdb", "/both'\";/data.mdb", " /lead/data.mdb",
                             QString::fromUtf8("/店;'\"/data.mdb")};
    const QString passwords[] = {"953217", "it's", "'", "''", "x';Provider=Evil;y='", "a\"b;c", "",
                                 " spaced ", QString::fromUtf8("密码'；")};
    for (const QString& path : paths) {
        for (const QString& password : passwords) {
            const QString text = varnoct::connectionString(path, password);
            const auto parsed = ado::ConnectionString::parse(text);
            EXPECT_EQ(parsed.pairs().size(), 4u);
            EXPECT_EQ(parsed.value("Provider"), QString("Microsoft.Jet.OLEDB.4.0"));
            EXPECT_EQ(parsed.value("Data Source"), path);
            EXPECT_EQ(parsed.value("Persist Security Info"), QString("False"));
            EXPECT_EQ(parsed.value("Jet OLEDB:Database Password"), password);
        }
    }
}

class DatabasePasswordSetting : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    }
    QTemporaryDir config_;
};

TEST_F(DatabasePasswordSetting, DefaultsWhenNothingIsStored)
{
    EXPECT_EQ(varnoct::databasePassword(), QString("953217"));
    EXPECT_EQ(varnoct::settingsFilePath(), config_.filePath("Varnoct/Varnoct.ini"));
    EXPECT_FALSE(QFile::exists(varnoct::settingsFilePath())) << "reading the setting must not write the file";
}

TEST_F(DatabasePasswordSetting, ReadsTheStoredValueUnchanged)
{
    const QString stored = QString::fromUtf8(" it's;\"密码\" ");
    {
        QSettings settings(varnoct::settingsFilePath(), QSettings::IniFormat);
        settings.setValue("DatabasePassword", stored);
    }
    EXPECT_EQ(varnoct::databasePassword(), stored);
}

TEST_F(DatabasePasswordSetting, AnEmptyStoredPasswordStaysEmpty)
{
    {
        QSettings settings(varnoct::settingsFilePath(), QSettings::IniFormat);
        settings.setValue("DatabasePassword", QString(""));
    }
    EXPECT_EQ(varnoct::databasePassword(), QString(""));
}

}  // namespace
