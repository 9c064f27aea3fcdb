#pragma once
// The small window that stands while a report prints: a bar from 0 to 100, a
// status line, and Cancel, which asks the printer to stop. It stays above the
// other windows and takes no focus from them.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vcl {
class TPrinter;
}

namespace qr {

class TQRProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TQRProgressForm(vcl::TPrinter* printer, QWidget* parent = nullptr);

    void setProgress(int percent, const QString& status);
    int progress() const;
    QString status() const;
    QPushButton* cancelButton() const { return cancel_; }

protected:
    // The window stands centred on the screen, its frame included.
    void showEvent(QShowEvent* event) override;

private:
    vcl::TPrinter* printer_;
    QProgressBar* bar_;
    QLabel* status_;
    QPushButton* cancel_;
};

}  // namespace qr
