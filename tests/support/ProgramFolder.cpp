/*
 * Makes a throwaway program folder for a test inside a temporary directory, fills it on request
 * and steers settings into a config folder beside it. The constructor only creates the folder, so
 * ask isValid() before copying. useForSettings() redirects this process, while environment() does
 * it for a child process.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace testsupport {

QString defaultDatabase() { return QStringLiteral(VARNOCT_DEFAULT_DATABASE); }
QString builtProgram() { return QStringLiteral(VARNOCT_PROGRAM); }

ProgramFolder::ProgramFolder(const QString& name)
    : path_(name.isEmpty() ? dir_.path() : dir_.filePath(name))
{
    valid_ = dir_.isValid() && QDir().mkpath(path_);
}

namespace {
bool copyInto(const QString& from, const QString& to, QFile::Permissions extra = {})
{
    // QFile::copy refuses to overwrite, so an earlier copy has to go first for a repeated call to
    // work.
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | extra);
}
}  // namespace

bool ProgramFolder::copyDefaultDatabase() const { return copyInto(defaultDatabase(), database()); }

bool ProgramFolder::copyProgram() const { return copyInto(builtProgram(), programFile(), QFile::ExeOwner); }

void ProgramFolder::useForSettings() const
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder());
}

QProcessEnvironment ProgramFolder::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder());
    return env;
}

}  // namespace testsupport
