#pragma once
// Message boxes. Every box of the program goes through showMessageBox, which
// builds a real modal box and waits for the user.
//
// Test seam: with an observer installed, each box is reported once it is on
// the screen and then answered with its default button, so that a test can
// read what the user would have seen.

#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;

namespace vcl {

enum class BoxIcon { None, Information, Warning, Error, Question };

struct BoxSpec {
    QString title;
    QString text;
    BoxIcon icon = BoxIcon::None;
    QStringList buttons;     // captions, with & before the underlined letter
    int defaultButton = 0;   // index into buttons
    bool taskModal = false;  // blocks every window of the program
};

struct BoxReport {
    BoxSpec spec;
    bool visible = false;
    bool modal = false;
};

// Shows the box and returns the index of the button that ended it (-1 when closed otherwise).
int showMessageBox(const BoxSpec& spec);

using BoxObserver = std::function<void(const BoxReport&)>;
void setBoxObserver(BoxObserver observer);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9,
};
using TMsgDlgButtons = unsigned;
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                    mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };

// The message dialog: captioned by its type ("Error" for mtError), the type's
// icon, the buttons in their fixed order, the first one the default.
int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

}  // namespace vcl
