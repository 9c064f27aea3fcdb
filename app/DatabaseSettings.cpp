#include "DatabaseSettings.h"

#include <optional>
#include <vector>

#include <QFile>
#include <QSettings>

#include "ConnectionString.h"

namespace varnoct {
namespace {

const char* const kPasswordKey = "DatabasePassword";
const char* const kDatabaseFile = "data.mdb";

QSettings programSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Varnoct", "Varnoct"); }

bool isLeadByte936(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Folder text of a Windows path: up to the last '\' or ':' that is not the
// second byte of a double-byte character. The separator stays when it is a
// colon or a backslash right after a colon or a backslash (a drive root such
// as D:\ keeps its backslash); any other one is dropped.
std::string windowsFolder(std::string_view path)
{
    std::string_view::size_type last = std::string_view::npos;
    std::vector<bool> trail(path.size(), false);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (isLeadByte936(c) && i + 1 < path.size()) {
            trail[i + 1] = true;
            ++i;
            continue;
        }
        if (c == '\\' || c == ':')
            last = i;
    }
    if (last == std::string_view::npos)
        return {};
    bool keep = path[last] == ':';
    if (!keep && last > 0 && !trail[last - 1])
        keep = path[last - 1] == ':' || path[last - 1] == '\\';
    return std::string(path.substr(0, keep ? last + 1 : last));
}

// On POSIX the folder is joined to the file name with one '/': the root stays
// "/" (so "/Varnoct" gives "/data.mdb", not the "//" that POSIX leaves to each
// system to interpret), repeated slashes before the name collapse, and a bare
// program name means the current folder.
std::string posixDatabasePath(std::string_view path)
{
    const auto last = path.rfind('/');
    if (last == std::string_view::npos)
        return kDatabaseFile;
    auto end = last;
    while (end > 0 && path[end - 1] == '/')
        --end;
    return std::string(path.substr(0, end)) + "/" + kDatabaseFile;
}

}  // namespace

QString settingsFilePath() { return programSettings().fileName(); }

QString databasePassword() { return databasePassword(settingsFilePath()); }

// The operator writes this file by hand, so the password is read as typed: the
// rest of its line. An INI reader (QSettings among them) would take "," as a
// list, ";" as a comment, and "\" and quotes as escapes, and so change it.
// Every other line keeps the meaning it has for QSettings: only a key before
// any section or in [General] (in any case) counts, comment lines count for nothing, and of
// several the last one holds.
QString databasePassword(const QString& settingsFile)
{
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString::fromLatin1(kDefaultDatabasePassword);
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))  // a byte order mark, as Windows editors write one
        text.remove(0, 1);
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const auto trimBlanks = [&](QStringView line) {
        while (!line.isEmpty() && isBlank(line.front()))
            line = line.mid(1);
        while (!line.isEmpty() && isBlank(line.back()))
            line.chop(1);
        return line;
    };
    std::optional<QString> password;
    bool topLevel = true;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView content = trimBlanks(line);
        if (content.startsWith(QLatin1Char('['))) {
            const qsizetype close = content.indexOf(QLatin1Char(']'));
            topLevel = close > 0
                && trimBlanks(content.mid(1, close - 1)).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = content.indexOf(QLatin1Char('='));
        if (!topLevel || equals < 0 || trimBlanks(content.left(equals)) != QLatin1String(kPasswordKey))
            continue;
        password = trimBlanks(content.mid(equals + 1)).toString();
    }
    return password.value_or(QString::fromLatin1(kDefaultDatabasePassword));
}

std::string databasePath(std::string_view programFile, PathStyle style)
{
    if (style == PathStyle::Posix)
        return posixDatabasePath(programFile);
    return windowsFolder(programFile) + "\\" + kDatabaseFile;
}

QString databasePath(const QString& programFile)
{
    const QByteArray bytes = QFile::encodeName(programFile);
    return QFile::decodeName(
        QByteArray::fromStdString(databasePath(std::string_view(bytes.constData(), bytes.size()), PathStyle::Posix)));
}

QString connectionString(const QString& databasePath, const QString& password)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
           ado::ConnectionString::quoteValue(databasePath) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
           ado::ConnectionString::singleQuoted(password);
}

}  // namespace varnoct
