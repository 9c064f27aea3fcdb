#pragma once
// Opening a document or web address with the desktop's default handler.

#include <QString>

class QWidget;

namespace vcl {

// Hands the address to the desktop's opener without waiting for it. The result
// is above 32 when the desktop took the address, as the shell reports success.
int ShellExecute(QWidget* owner, const QString& operation, const QString& file, const QString& parameters,
                 const QString& directory, int showCommand);

}  // namespace vcl
