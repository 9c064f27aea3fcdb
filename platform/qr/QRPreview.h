#pragma once
// The preview window: the report's pages as the screen shows them at 96 dpi,
// with buttons to print, to choose a printer, copies and pages, and to close.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QWidget>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace qr {

class TQuickRep;

class TQRPrintDialog : public QDialog {
    Q_OBJECT
public:
    TQRPrintDialog(const QStringList& printers, const QString& current, int copies, int pageCount,
                   QWidget* parent = nullptr);
    QString printer() const;
    int copies() const;
    int firstPage() const;
    int lastPage() const;

private:
    QComboBox* printers_;
    QSpinBox* copies_;
    QSpinBox* from_;
    QSpinBox* to_;
};

class TQRPreviewForm : public QWidget {
    Q_OBJECT
public:
    explicit TQRPreviewForm(TQuickRep* report, QWidget* parent = nullptr);

    // Draws the report's pages into the window.
    void render();
    const QList<QImage>& pages() const { return pages_; }

    QPushButton* printButton() const { return print_; }
    QPushButton* setupButton() const { return setup_; }
    QPushButton* closeButton() const { return close_; }

    // The printer, copies and pages that the print button uses; empty printer: the default.
    QString chosenPrinter;
    int chosenCopies = 1;
    int chosenFirstPage = 0;
    int chosenLastPage = 0;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void printPages();
    void choosePrinter();

    TQuickRep* report_;
    QList<QImage> pages_;
    QWidget* pageArea_;
    QPushButton* print_;
    QPushButton* setup_;
    QPushButton* close_;
};

}  // namespace qr
