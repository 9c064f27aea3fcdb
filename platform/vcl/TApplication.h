#pragma once
// The application object: title, icon, the main form, the message loop and the
// default exception handler.
//
// The main form is the first form created through CreateForm. Its window stays
// off the taskbar: the taskbar shows the application's own window, with the
// application's title and icon, which is never seen and hands whoever activates
// it on to the main form; minimising either minimises both. Closing the main form terminates the loop;
// ending the desktop session (or SIGTERM) terminates it without any close handler.

#include "TComponent.h"
#include "TForm.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QApplication;

namespace vcl {

class TApplication : public TComponent {
    Q_OBJECT
public:
    explicit TApplication(TComponent* owner = nullptr);
    ~TApplication() override;

    // The program file's name without its folder, cut at its first full stop,
    // every character after the first in lower case.
    static QString titleFromFileName(const QString& path);
    // Appends a full stop unless the text ends in one or in a character at or below it.
    static QString withFullStop(const QString& message);

    QString Title() const { return title_; }
    void setTitle(const QString& title);
    QString ExeName() const { return exeName_; }
    void setExeName(const QString& path);
    QIcon Icon() const { return icon_; }
    void setIcon(const QIcon& icon);

    TForm* MainForm() const { return mainForm_; }
    bool Terminated() const { return terminated_; }

    // Runs the initialisation procedures that units registered.
    void Initialize();

    template <class T>
    void CreateForm(T*& reference)
    {
        T* form = TForm::Create<T>(this, &reference);
        if (!mainForm_)
            mainForm_ = form;
    }

    // Shows the main form by the start-up show command and runs the message loop
    // until the application is terminated.
    void Run();
    void Terminate();
    void ProcessMessages();
    // Minimises the taskbar entry and the main form with it.
    void Minimize();
    // Brings the program back from its taskbar entry: the entry and the main
    // form are restored, and the main form (or a box that blocks it) is activated.
    void Restore();
    // The desktop session ends: agree, mark terminated, leave the loop; no close handler runs.
    void EndSession();

    // Reports an exception: OnException when set, otherwise the error box.
    void HandleException(TComponent* sender, std::exception_ptr error = std::current_exception());
    void ShowException(const QString& message);
    std::function<void(TComponent* sender, std::exception_ptr error)> OnException;

    // The window kept for the taskbar entry.
    QWidget* Handle() const { return handle_; }

private:
    // What we last asked of a window's minimised state, until the window system has answered it.
    struct StateRequest {
        bool pending = false;
        QElapsedTimer age;
    };
    void showMainForm(int showCommand);
    void mainFormStateChanged(QEvent* event);
    void setMinimised(QWidget* window, bool on, StateRequest& request);
    // Whether a change of a window's state came from the user (or the window manager, or the
    // program's own code), not as the answer to our own keeping of the two windows in step.
    bool byTheUser(QEvent* event, StateRequest& request);
    QString title_;
    QString exeName_;
    QIcon icon_;
    QPointer<TForm> mainForm_;
    QWidget* handle_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
    bool showMainOnRestore_ = false;
    bool changingState_ = false;
    StateRequest entryRequest_, mainRequest_;
    bool ownsSignal_ = false;
    friend class ApplicationWindow;
    friend class MainWindowFollower;
};

extern TApplication* Application;

// The show command the process was started with: Linux passes none, so it is
// 10 (default) unless a test sets another. 3 is maximised, 7 minimised without activation.
int startupShowCommand();
void setStartupShowCommand(int command);

// The command line the toolkit is started with (the program takes none of its own).
void setCommandLine(int argc, char** argv);
// Creates the toolkit's application and the application object; the first
// destroys them again. Both do nothing when already done.
void startControls();
void stopControls();

}  // namespace vcl
