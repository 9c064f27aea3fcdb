#pragma once
// Where the notes database lies and how the program opens it.
//
// The database password is the program's one setting, "DatabasePassword" in
// Varnoct.ini in the user's configuration folder. Its value is a secret: it
// goes into the connection string and nowhere else (no log, no message box).

#include <string>
#include <string_view>

#include <QString>

namespace varnoct {

inline constexpr const char* kDefaultDatabasePassword = "953217";

// The settings file of the program (user scope, ini format).
QString settingsFilePath();

// The stored password, or the default when none is stored: the text after
// "DatabasePassword=" on its line, as the operator typed it, without the
// blanks at either end.
QString databasePassword();
QString databasePassword(const QString& settingsFile);

// How a program file's path is read: the Windows form works on the 8-bit bytes
// of code page 936, where the second byte of a double-byte character may have
// the value of a backslash and is no separator; the POSIX form on the bytes of
// a file name, where '/' is never part of a multi-byte character.
enum class PathStyle { Windows936, Posix };

// data.mdb in the program file's folder.
std::string databasePath(std::string_view programFile, PathStyle style);
QString databasePath(const QString& programFile);  // this platform's file names

// The connection string for the notes database. The path is quoted when it
// holds ';' or a quote, and an apostrophe in the password is doubled, so that
// neither can add or replace a key of the string.
QString connectionString(const QString& databasePath, const QString& password);

}  // namespace varnoct
