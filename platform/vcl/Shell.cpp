#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace vcl {

int ShellExecute(QWidget*, const QString&, const QString& file, const QString&, const QString&, int)
{
    QUrl url = QUrl::fromUserInput(file);
    if (!url.isValid())
        return 2;  // file not found
    return QDesktopServices::openUrl(url) ? 42 : 31;  // 31: no program is associated
}

}  // namespace vcl
