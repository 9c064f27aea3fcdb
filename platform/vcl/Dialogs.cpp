/*
 * Builds modal message boxes and turns the user's answer into an index or a result code.
 * MessageDlg translates a type and a set of button bits into a BoxSpec and hands it to
 * showMessageBox, which blocks in a nested event loop until the box ends. An installed observer
 * changes that path: a timer queued before the loop starts reports the box and answers it.
 */
#include "Dialogs.h"

#include "Desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <utility>
#include <vector>

namespace vcl {

namespace {

BoxObserver& observer()
{
    static BoxObserver o;
    return o;
}

QMessageBox::Icon qtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A box stands centred on the screen, frame and title bar included, whichever window it belongs to.
class CentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Only a show asked for by the program centres the box; a spontaneous one, such as a restore
    // by the window system, leaves it where the user put it.
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);  // the box takes its final size here
        if (!event->spontaneous())
            desktop::centreOnScreen(this);
    }
};

}  // namespace

void setBoxObserver(BoxObserver o) { observer() = std::move(o); }

int showMessageBox(const BoxSpec& spec)
{
    CentredBox box(qtIcon(spec.icon), spec.title, spec.text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setWindowModality(spec.taskModal ? Qt::ApplicationModal : Qt::WindowModal);
    // Window modality blocks only the parent chain, so a box without a parent would block nothing;
    // it is made application-modal instead.
    if (!box.parentWidget())
        box.setWindowModality(Qt::ApplicationModal);
    std::vector<QPushButton*> buttons;
    for (const QString& caption : spec.buttons)
        buttons.push_back(box.addButton(caption, QMessageBox::AcceptRole));
    if (!buttons.empty()) {
        // An index out of range falls back to the first button: with two buttons, 5 or -1 becomes
        // 0.
        int d = spec.defaultButton >= 0 && spec.defaultButton < static_cast<int>(buttons.size()) ? spec.defaultButton : 0;
        box.setDefaultButton(buttons[d]);
        // A lone button also answers Escape and the closing of the box, so its index 0 is returned
        // then.
        box.setEscapeButton(buttons.size() == 1 ? buttons[0] : nullptr);
    }
    // The timer is queued now but fires inside exec, when the box is up. The observer is copied,
    // so it may install another one while it runs.
    if (auto& o = observer()) {
        QPointer<QMessageBox> guard(&box);
        BoxObserver report = o;
        QTimer::singleShot(0, &box, [guard, spec, report] {
            if (!guard)
                return;
            report({spec, guard->isVisible(), guard->isModal()});
            if (auto* d = guard->defaultButton())
                d->click();
            else
                guard->reject();
        });
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The buttons were added in the order of the captions, so the position found here is the
    // caption's index.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked)
            return static_cast<int>(i);
    return -1;
}

// The order of the table, not of the bits asked for, sets the order of the buttons. For mbYes |
// mbNo | mbCancel, results is {mrYes, mrNo, mrCancel}, and index 1 returns mrNo.
int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    static const struct {
        TMsgDlgBtn button;
        const char* caption;
        int result;
    } order[] = {
        {mbYes, "&Yes", mrYes},       {mbNo, "&No", mrNo},          {mbOK, "OK", mrOk},
        {mbCancel, "Cancel", mrCancel}, {mbAbort, "&Abort", mrAbort}, {mbRetry, "&Retry", mrRetry},
        {mbIgnore, "&Ignore", mrIgnore}, {mbAll, "&All", mrAll},     {mbNoToAll, "N&o to All", mrNoToAll},
        {mbYesToAll, "Yes to &All", mrYesToAll},
    };
    // Both arrays are indexed by TMsgDlgType and must keep the order of that enum.
    static const char* titles[] = {"Warning", "Error", "Information", "Confirm", ""};
    static const BoxIcon icons[] = {BoxIcon::Warning, BoxIcon::Error, BoxIcon::Information, BoxIcon::Question,
                                    BoxIcon::None};
    BoxSpec spec;
    spec.title = type == mtCustom ? QApplication::applicationName() : QString::fromLatin1(titles[type]);
    spec.text = message;
    spec.icon = icons[type];
    std::vector<int> results;
    for (const auto& b : order)
        if (buttons & b.button) {
            spec.buttons << QString::fromLatin1(b.caption);
            results.push_back(b.result);
        }
    spec.taskModal = true;
    int index = showMessageBox(spec);
    // A box closed without one of its buttons gives -1, which counts as Cancel even if no Cancel
    // was offered.
    return index >= 0 ? results[index] : mrCancel;
}

}  // namespace vcl
