#include "TApplication.h"

#include "Desktop.h"
#include "Dialogs.h"
#include "EventGuard.h"
#include "Fonts.h"
#include "Graphics.h"
#include "Layout.h"
#include "Program.h"
#include "TimeSeparator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace vcl {

TApplication* Application = nullptr;

namespace {

int showCommand = 10;
int commandLineCount = 1;
char programName[] = "Varnoct";
char* commandLine[] = {programName, nullptr};
QApplication* ownToolkit = nullptr;

// SIGTERM, as a logout sends it, reaches the event loop through a socket pair.
int signalPipe[2] = {-1, -1};
struct sigaction previousTerm {};

void onTerminateSignal(int)
{
    char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

// The application's own window: the taskbar entry, with the application's
// title and icon. It is mapped, so that a taskbar lists it, but shows nothing
// and takes no click; whoever activates it (a taskbar click, Alt+Tab, a request
// from outside) is handed on to the main form, restored first where it is minimised.
class ApplicationWindow : public QWidget {
public:
    ApplicationWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setGeometry(0, 0, 1, 1);
        desktop::makeInvisible(this);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();  // the taskbar's Close closes the main form the usual way
        if (Application && Application->MainForm() && !Application->Terminated())
            guarded([] { Application->MainForm()->Close(); });
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (!Application)
            return;
        if (event->type() == QEvent::WindowStateChange) {
            if (Application->byTheUser(event, Application->entryRequest_))
                isMinimized() ? Application->Minimize() : Application->Restore();
        } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            // Activating a minimised entry restores it; the window manager may say so just after.
            if (!isMinimized())
                Application->Restore();
            else
                QTimer::singleShot(100, this, [this] {
                    if (Application && isActiveWindow() && !isMinimized())
                        Application->Restore();
                });
        }
    }
    // Keys that reach this window before the main form has taken over go on to the field they were meant for.
    void keyPressEvent(QKeyEvent* event) override { passOn(event); }
    void keyReleaseEvent(QKeyEvent* event) override { passOn(event); }

private:
    static void passOn(QKeyEvent* event)
    {
        QWidget* target = QApplication::activeModalWidget();
        if (!target && Application && Application->MainForm())
            target = Application->MainForm()->window();
        if (!target || !target->isVisible())
            return;
        if (QWidget* focus = target->focusWidget())
            target = focus;
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                       static_cast<quint16>(event->count()));
        QCoreApplication::sendEvent(target, &copy);
    }
};

// The main form's window, minimised or restored by the user, takes the taskbar entry with it.
class MainWindowFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && Application)
            Application->mainFormStateChanged(event);
        return false;
    }
};

// New regional settings reach the toolkit as a locale change of the
// application (which passes it on to each window): the date and time texts
// take the time separator from them, so it is read again.
class LocaleWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LocaleChange
            && (watched == qApp || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())))
            rtl::ReadTimeSeparator();
        return false;
    }
};

int startupShowCommand() { return showCommand; }
void setStartupShowCommand(int command) { showCommand = command; }

void setCommandLine(int, char** argv)
{
    // Only the program's own path is passed on: the program takes no command line.
    static std::string path;
    if (argv && argv[0]) {
        path = argv[0];
        commandLine[0] = path.data();
    }
    commandLineCount = 1;
}

void startControls()
{
    if (!QCoreApplication::instance()) {
        installFontSubstitutes();
        ownToolkit = new QApplication(commandLineCount, commandLine);
    }
    if (!Application)
        new TApplication;
}

void stopControls()
{
    delete Application;
    delete ownToolkit;
    ownToolkit = nullptr;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner)
{
    Application = this;
    QApplication::setQuitOnLastWindowClosed(false);
    setExeName(QCoreApplication::applicationFilePath());
    setExceptionHandler([](std::exception_ptr error) {
        if (Application)
            Application->HandleException(nullptr, error);
    });
    try {
        setIcon(iconFromResource("MAINICON"));
    } catch (const rtl::Exception&) {
        // A program without an icon of its own shows the desktop's default.
    }
    qApp->installEventFilter(new LocaleWatcher(this));
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSession(); });
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        ownsSignal_ = true;
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [] {
            char byte;
            [[maybe_unused]] auto got = ::read(signalPipe[0], &byte, 1);
            if (Application)
                Application->EndSession();
        });
        struct sigaction action {};
        action.sa_handler = onTerminateSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &previousTerm);
    }
}

TApplication::~TApplication()
{
    DestroyComponents();
    if (ownsSignal_) {
        sigaction(SIGTERM, &previousTerm, nullptr);
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
    delete handle_;
    if (Application == this) {
        setExceptionHandler(nullptr);
        Application = nullptr;
    }
}

QString TApplication::titleFromFileName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (int dot = name.indexOf('.'); dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString TApplication::withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + '.';
    return message;
}

void TApplication::setTitle(const QString& title)
{
    title_ = title;
    QCoreApplication::setApplicationName(title);
    if (handle_)
        handle_->setWindowTitle(title);
}

void TApplication::setExeName(const QString& path)
{
    exeName_ = path;
    setTitle(titleFromFileName(path));
}

void TApplication::setIcon(const QIcon& icon)
{
    icon_ = icon;
    if (handle_)
        handle_->setWindowIcon(icon);
}

void TApplication::Initialize() { rtl::runInitProcs(); }

void TApplication::Run()
{
    running_ = true;
    // When the loop is over, everything the application owns is destroyed, before the units shut down.
    rtl::addExitProc([] {
        if (Application)
            Application->DestroyComponents();
    });
    if (!mainForm_)
        return;
    if (!handle_) {
        handle_ = new ApplicationWindow;
        handle_->setWindowTitle(title_);
        handle_->setWindowIcon(icon_);
    }
    showMainForm(startupShowCommand());
    if (!terminated_)
        QApplication::exec();
    running_ = false;
}

void TApplication::showMainForm(int command)
{
    QWidget* main = mainForm_->window();
    handle_->winId();
    main->winId();
    if (main->windowHandle() && handle_->windowHandle())
        main->windowHandle()->setTransientParent(handle_->windowHandle());
    main->installEventFilter(new MainWindowFollower(handle_));
    if (command == 7) {
        // Minimised without activation: only the taskbar entry until the user restores the program.
        showMainOnRestore_ = true;
        changingState_ = true;
        handle_->showMinimized();
        changingState_ = false;
        return;
    }
    handle_->show();
    if (command == 3)
        mainForm_->setWindowState(TWindowState::wsMaximized);
    mainForm_->Show();
}

void TApplication::Minimize()
{
    setMinimised(handle_, true, entryRequest_);
    if (mainForm_ && mainForm_->window()->isVisible())
        setMinimised(mainForm_->window(), true, mainRequest_);
}

void TApplication::Restore()
{
    if (!mainForm_)
        return;
    setMinimised(handle_, false, entryRequest_);
    QWidget* main = mainForm_->window();
    if (showMainOnRestore_) {
        showMainOnRestore_ = false;
        mainForm_->setWindowState(TWindowState::wsNormal);
        mainForm_->Show();
        return;
    }
    if (!main->isVisible())
        return;
    setMinimised(main, false, mainRequest_);
    // A box that blocks the program keeps the focus it has.
    QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : main;
    target->raise();
    target->activateWindow();
}

void TApplication::mainFormStateChanged(QEvent* event)
{
    if (!handle_ || !mainForm_ || showMainOnRestore_)
        return;
    QWidget* main = mainForm_->window();
    if (byTheUser(event, mainRequest_))
        setMinimised(handle_, main->isMinimized(), entryRequest_);
}

void TApplication::setMinimised(QWidget* window, bool on, StateRequest& request)
{
    if (!window || window->isMinimized() == on)
        return;
    request.pending = true;
    request.age.start();
    changingState_ = true;
    window->setWindowState(on ? window->windowState() | Qt::WindowMinimized : window->windowState() & ~Qt::WindowMinimized);
    changingState_ = false;
}

bool TApplication::byTheUser(QEvent* event, StateRequest& request)
{
    if (!event->spontaneous())
        return !changingState_;  // the program's own request, unless it is one of ours
    // The first report after we asked something of the window is the window system's answer
    // (some answer every request, some only where it came out otherwise); an answer takes the
    // window system a moment, a user longer. What comes after is the user's.
    const bool answer = request.pending && request.age.elapsed() <= 500;
    request.pending = false;
    return !answer;
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::EndSession() { Terminate(); }

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::HandleException(TComponent* sender, std::exception_ptr error)
{
    if (OnException) {
        auto handler = OnException;
        try {
            handler(sender, error);
        } catch (...) {
            ShowException(QString::fromStdString(rtl::describeException(std::current_exception()).message));
        }
        return;
    }
    ShowException(QString::fromStdString(rtl::describeException(error).message));
}

void TApplication::ShowException(const QString& message)
{
    BoxSpec spec;
    spec.title = title_;
    spec.text = withFullStop(message);
    spec.icon = BoxIcon::Error;
    spec.buttons = {QStringLiteral("OK")};
    showMessageBox(spec);
}

}  // namespace vcl
