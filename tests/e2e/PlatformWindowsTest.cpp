// The platform's own windows on the private test display with its window
// manager, made in this process and read from outside over a connection of the
// test's own: the print progress window, and a main form started maximised.
// Skipped where no window manager runs.

#include "VclTestEnvironment.h"
#include "X11Probe.h"

#include "QRProgress.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// Before the shared test environment starts the toolkit: on the test display where there
// is one, so that the windows meet its window manager; off screen otherwise.
const bool onTestDisplay = [] {
    const QByteArray display = qgetenv("VARNOCT_TEST_DISPLAY");
    qputenv("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb");
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    return !display.isEmpty();
}();

// Waits while the toolkit goes on handling its events.
bool waitHere(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    return waitFor(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return condition();
        },
        timeoutMs);
}

#define SKIP_WITHOUT_WINDOW_MANAGER(probe)                                                  \
    if (!onTestDisplay || !(probe).missing().isEmpty())                                    \
    GTEST_SKIP() << ((probe).missing().isEmpty() ? std::string("not on the test display") \
                                                 : (probe).missing().toStdString())

}  // namespace

TEST(ProgressWindow, StandsCentredOnTheScreenFrameIncluded)
{
    X11Probe probe;
    SKIP_WITHOUT_WINDOW_MANAGER(probe);
    qr::TQRProgressForm progress(nullptr);
    progress.show();
    XWindow window = 0;
    QRect frame;
    ASSERT_TRUE(waitHere([&] {
        window = probe.clientNamed(QCoreApplication::applicationPid(), "Printing progress");
        if (!window || probe.cardinals(window, "_NET_FRAME_EXTENTS").size() != 4)
            return false;
        frame = probe.frame(window);
        return frame.width() > 149;
    })) << "the progress window did not come up with a frame";
    QTest::qWait(200);
    EXPECT_EQ(probe.frame(window), frame) << "it moved after it came up";
    EXPECT_EQ(probe.client(window).size(), QSize(149, 97));
    const QRect screen = probe.screen();
    EXPECT_NEAR(frame.x(), (screen.width() - frame.width()) / 2.0, 1.0);
    EXPECT_NEAR(frame.y(), (screen.height() - frame.height()) / 2.0, 1.0);
}

TEST(ShowCommandThree, TheMainFormStartsMaximisedWithoutAMaximiseButtonAndNoLaterMaximisingStays)
{
    X11Probe probe;
    SKIP_WITHOUT_WINDOW_MANAGER(probe);
    using namespace vcl::layout;
    static const Node layout{"TTestForm", "MaximisedMain",
                             {{"Left", 227}, {"Top", 81}, {"Width", 570}, {"Height", 624}, {"Caption", "maximised main"},
                              {"BorderIcons", std::vector<std::string>{"biSystemMenu", "biMinimize"}}},
                             {}};
    vcltest::ScopedApplication app;
    vcltest::TestForm* form = nullptr;
    vcltest::TestForm::nextLayout = &layout;
    vcltest::TestForm::nextPublish = nullptr;
    app->CreateForm(form);
    const auto maximised = [&](XWindow w) {
        return probe.hasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT")
               && probe.hasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    vcltest::runWith(app.get(), 3, [&] {
        XWindow main = 0;
        EXPECT_TRUE(waitHere([&] {
            main = probe.clientNamed(QCoreApplication::applicationPid(), "maximised main");
            return main && maximised(main);
        })) << "not maximised at the start";
        QTest::qWait(500);
        EXPECT_TRUE(main && maximised(main)) << "the start's maximised state was dropped";

        // The user restores it; maximising it again from outside does not stay.
        probe.tell(main, "_NET_WM_STATE",
                   {0, static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                    static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_HORZ")), 2, 0});
        EXPECT_TRUE(waitHere([&] { return !maximised(main); }));
        // The form hears of the restore through its event loop, and reads the state when it
        // does: it must have done so before the next request, or it sees that one's state.
        waitHere([&] { return form->WindowState() != vcl::TWindowState::wsMaximized; });
        QCoreApplication::processEvents();
        probe.tell(main, "_NET_WM_STATE",
                   {1, static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                    static_cast<long>(probe.atomOf("_NET_WM_STATE_MAXIMIZED_HORZ")), 2, 0});
        QTest::qWait(300);
        EXPECT_TRUE(waitHere([&] { return !maximised(main); }));
        QTest::qWait(300);
        EXPECT_FALSE(maximised(main));
        app->Terminate();
    });
}
