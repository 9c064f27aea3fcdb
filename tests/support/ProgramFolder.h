#pragma once
// A program folder of the test's own: the place of the program's file, the
// data.mdb it finds beside that file (a copy of the default one the build
// writes, on request), and the settings of a user of its own, so that no test
// writes to the build's database or reads the operator's password. Removed
// with the object.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The default data.mdb that the build writes, and the built program.
QString defaultDatabase();
QString builtProgram();

class ProgramFolder {
public:
    // `name` puts the program in a subfolder of that name, for names that
    // mean something in a path or a connection string.
    explicit ProgramFolder(const QString& name = QString());

    bool isValid() const { return valid_; }
    QString path() const { return path_; }
    QString file(const QString& name) const { return path_ + '/' + name; }
    QString programFile() const { return file(QStringLiteral("Varnoct")); }
    QString database() const { return file(QStringLiteral("data.mdb")); }
    // Where the user's settings live: beside the program folder, not in it.
    QString settingsFolder() const { return dir_.filePath(QStringLiteral("config")); }

    // Each copies into the folder, writable by its owner; false when it could not.
    bool copyDefaultDatabase() const;
    bool copyProgram() const;  // and executable

    // Points this process's settings at the folder's user.
    void useForSettings() const;
    // The system environment with the settings of a program run from here pointed at the folder's user.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir dir_;
    QString path_;
    bool valid_ = false;
};

}  // namespace testsupport
