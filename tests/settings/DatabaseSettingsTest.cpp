/*
 * Checks where the database file is looked for, how the connection string is built and how the
 * password is read from the settings file. Path rules are tested as bytes for Windows and POSIX.
 * Connection strings are parsed again to see that each value comes back whole. The password tests
 * write real files in a temporary folder and read them through the program's own functions.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // Only the program path is printed, since it is what tells one case from another.
    for (const char* p = c.programFile; *p; ++p) {
        // Plain char may be signed, and then a byte such as 0x81 would be negative and pass for
        // ASCII.
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x80)
            *os << *p;
        else
            *os << "\\x" << std::hex << int(b) << std::dec;
    }
}

class WindowsDatabasePath : public testing::TestWithParam<PathCase> {};

// The program's folder is taken and a backslash and the file name are added. A drive root keeps
// its own backslash, so D:\Varnoct.exe gives two in a row, and a doubled separator before the
// program name becomes three. A drive without a backslash gets one. A byte 0x5C that is the second
// half of a character is never a separator.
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

// Only the slash separates here; backslashes, quotes and semicolons are ordinary characters of a
// name. Slashes just before the program name shrink to one, while doubled ones further up stay:
// /opt//varnoct//Varnoct gives /opt//varnoct/data.mdb. A bare name gives a bare file name.
TEST_P(PosixDatabasePath, JoinsWithOneSlash)
{
    EXPECT_EQ(varnoct::databasePath(GetParam().programFile, PathStyle::Posix), GetParam().databasePath);
    // The QString overload must agree with the byte version, including names beyond ASCII.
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
    // Pins the exact text: the password is in single quotes even when it is all digits, while a
    // plain path stands without quotes.
    EXPECT_EQ(varnoct::connectionString("/opt/varnoct/data.mdb", "953217").toStdString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/varnoct/data.mdb;Persist Security Info=False;"
              "Jet OLEDB:Database Password='953217'");
}

// Combines 7 paths with 9 passwords, 63 strings in all. Quotes, semicolons, equals signs and
// blanks at the ends are the characters that could end a value early or be trimmed away.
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
            // A semicolon that broke out of its value would start another pair, so the count must
            // stay at four. Comparing the values then shows that none was cut or replaced.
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
    // Points the user's INI settings at a temporary folder, so the tests neither read nor change
    // real settings. The path has to be set before a QSettings object is made, as it does not
    // affect existing ones.
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    }
    // A settings file with exactly these bytes, the program's own unless named.
    static QString write(const QByteArray& bytes, QString path = varnoct::settingsFilePath())
    {
        // The program's subfolder does not exist in a fresh temporary folder, and opening a file
        // does not create it.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Truncating removes what an earlier case wrote; a shorter text would otherwise leave the
        // old tail behind.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Each test gets a new fixture and so a new folder, which is deleted with its files when the
    // test ends.
    QTemporaryDir config_;
};

TEST_F(DatabasePasswordSetting, DefaultsWhenNothingIsStored)
{
    EXPECT_EQ(varnoct::databasePassword(), QString("953217"));
    EXPECT_EQ(varnoct::settingsFilePath(), config_.filePath("Varnoct/Varnoct.ini"));
    EXPECT_FALSE(QFile::exists(varnoct::settingsFilePath())) << "reading the setting must not write the file";
}

// The file as an operator writes it in a text editor: whatever follows
// "DatabasePassword=" on its line is the password, characters that an INI
// reader would take for syntax and all.
TEST_F(DatabasePasswordSetting, AHandWrittenPasswordIsReadAsTyped)
{
    // Each file text is paired with the password expected from it. The last case holds a rule of
    // its own: a key with nothing after the equals sign means an empty password, not the default
    // one.
    const struct {
        const char* file;
        const char* password;
    } cases[] = {
        {"DatabasePassword=ab,cd\n", "ab,cd"},
        {"DatabasePassword=ab;cd", "ab;cd"},
        {"DatabasePassword=ab\\cd\n", "ab\\cd"},
        {"DatabasePassword=a\"b\n", "a\"b"},
        {"DatabasePassword=\"quoted\"\n", "\"quoted\""},
        {"DatabasePassword='single'\n", "'single'"},
        {"DatabasePassword=a=b\n", "a=b"},
        {"DatabasePassword=#1 ;2\n", "#1 ;2"},
        {"DatabasePassword=ab\\\n", "ab\\"},
        {"DatabasePassword=密码；口令\n", "密码；口令"},
        {"DatabasePassword=a,b;c\\d\"e'f=g#h密码123\n", "a,b;c\\d\"e'f=g#h密码123"},
        // Blanks at either end, a Windows editor's line ends and byte order mark.
        {"  DatabasePassword =  in between \t\n", "in between"},
        {"\xEF\xBB\xBF[General]\r\nDatabasePassword=crlf;x\r\n", "crlf;x"},
        {"DatabasePassword=\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Every case overwrites the same file, so the password must be read from disk on each
        // call; a remembered value would fail the second case.
        write(c.file);
        EXPECT_EQ(varnoct::databasePassword(), QString::fromUtf8(c.password));
    }
    // Fifteen ASCII characters, two Chinese ones and three digits make 20. This shows that the
    // sample in the table really is decoded as UTF-8 and not as single bytes.
    EXPECT_EQ(QString::fromUtf8("a,b;c\\d\"e'f=g#h密码123").size(), 20);
}

// Everything but the value means what it means to QSettings: other keys,
// other sections and comment lines are ignored, [General] is the top level,
// and of several the last one holds.
TEST_F(DatabasePasswordSetting, OnlyTheTopLevelKeyCountsAsQSettingsReadsIt)
{
    // The key is matched with its case, so "databasepassword" does not count, but the section name
    // [general] is accepted in small letters. In the sixth case the top level is entered twice,
    // and the later value replaces the first even with another section between them.
    const struct {
        const char* file;
        const char* password;
    } cases[] = {
        {"", "953217"},
        {"Password=x\nDatabasePasswords=y\ndatabasepassword=z\n", "953217"},
        {"; DatabasePassword=commented\n#DatabasePassword=too\n", "953217"},
        {"[Other]\nDatabasePassword=other\n", "953217"},
        {"[General]\nDatabasePassword=general\n[Other]\nDatabasePassword=other\n", "general"},
        {"DatabasePassword=first\n[Other]\nDatabasePassword=other\n[general]\nDatabasePassword=last\n", "last"},
        {"Other=1\nDatabasePassword=953218\n[Window]\nLeft=3\n", "953218"},
    };
    // Numbers the files case1.ini, case2.ini and so on.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A file of its own for each, so that QSettings reads each afresh.
        const QString path = write(c.file, config_.filePath(QStringLiteral("case%1.ini").arg(++n)));
        EXPECT_EQ(varnoct::databasePassword(path), QString::fromUtf8(c.password));
        // QSettings reads the same file as a second opinion. The two can agree because these
        // passwords contain no character that INI syntax treats specially; the hand-written ones
        // above would come out differently.
        const QSettings reader(path, QSettings::IniFormat);
        EXPECT_EQ(reader.value("DatabasePassword", "953217").toString(), QString::fromUtf8(c.password));
    }
}

}  // namespace
