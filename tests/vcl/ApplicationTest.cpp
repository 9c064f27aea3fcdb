/*
 * Checks the application object: its title, how it reports exceptions, how it creates forms, and
 * how its message loop starts and ends. Tests that need a main form take a ScopedApplication,
 * since the first form created becomes the main form for good in that object. The loop tests do
 * their checks inside the callback given to runWith, which must also bring the loop to an end.
 * Message boxes are caught by a BoxRecorder, so no test waits for a user.
 */
#include "VclTestEnvironment.h"

#include "Com.h"
#include "EventGuard.h"
#include "PlatformUnits.h"
#include "Program.h"

#include <QMessageBox>
#include <QWindow>

#include <csignal>
#include <QTimer>

#include <gtest/gtest.h>

using vcl::TApplication;
using vcltest::runWith;
using vcltest::ScopedApplication;
using namespace vcl::layout;

namespace {

// Lives at namespace scope because a form keeps only a pointer to its layout.
const Node plainForm{"TTestForm", "PlainForm", {{"Caption", "plain"}}, {}};

}  // namespace

// The folder is dropped, the name is cut at its first dot, and everything after the first
// character is lowered. "Receipt.Print.exe" becomes "Receipt", and "aBC" becomes "abc" because the
// first letter is kept as it is, not raised. A dot in a folder name has no effect, and a name that
// starts with a dot leaves an empty title.
TEST(ApplicationTitle, FileNameWithoutFolderCutAtFirstDotRestLowerCase)
{
    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/cafe/Varnoct", "Varnoct"},
        {"/opt/cafe/VARNOCT", "Varnoct"},
        {"/opt/cafe/varnoct.bin", "varnoct"},
        {"/opt/cafe/Receipt.Print.exe", "Receipt"},
        {"/opt/my.folder/TicketPrinter", "Ticketprinter"},
        {"relative/aBC", "abc"},
        {"/x/.hidden", ""},
        {"/x/Q", "Q"},
        {"/x/充值PRINT.exe", "充值print"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TApplication::titleFromFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

TEST(ApplicationTitle, TheProgramFileGivesTheTitle)
{
    // The name comes from the command line that the test environment sets up, not from the real
    // file of the test binary.
    EXPECT_EQ(vcl::Application->Title(), QStringLiteral("vcl_tests"));
}

// The rule compares character codes and knows nothing of punctuation. The full stop is 0x2E, so
// ')' (0x29) and '-' (0x2D) get none, while '/' (0x2F) and '7' (0x37) do. The full-width
// exclamation mark is U+FF01, far above it, and gets one too. An empty message stays empty.
TEST(HandleException, FullStopIsAppendedWhenTheLastCharacterIsAboveIt)
{
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Is it?", "Is it?."},  // '?' is above '.'
        {"Wait!", "Wait!"},     // '!' is below '.'
        {"(x)", "(x)"},
        {"a-", "a-"},
        {"a/", "a/."},
        {"", ""},
        {"数据库连接出错！", "数据库连接出错！."},
        {"ends in 7", "ends in 7."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TApplication::withFullStop(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

TEST(HandleException, ShowsAnErrorBoxCaptionedWithTheTitleAndOneOkButton)
{
    vcltest::BoxRecorder recorder;
    vcl::guarded([] { throw rtl::EInvalidOperation("Cannot focus a disabled or invisible window"); });
    // Asserted, not just expected, because the next line reads the first box.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const auto& box = recorder.boxes[0];
    EXPECT_TRUE(box.visible);
    EXPECT_TRUE(box.modal);
    EXPECT_EQ(box.spec.title, vcl::Application->Title());
    EXPECT_EQ(box.spec.icon, vcl::BoxIcon::Error);
    EXPECT_EQ(box.spec.buttons, QStringList{"OK"});
    EXPECT_EQ(box.spec.text, QStringLiteral("Cannot focus a disabled or invisible window."));
}

TEST(HandleException, OnExceptionReplacesTheBox)
{
    vcltest::BoxRecorder recorder;
    std::string seen;
    // This is set on the shared application object, so it is taken off again below; left in place,
    // it would swallow the boxes that later tests expect and refer to a local string that is gone.
    vcl::Application->OnException = [&](vcl::TComponent*, std::exception_ptr e) {
        seen = rtl::describeException(e).message;
    };
    vcl::guarded([] { throw std::runtime_error("plain failure"); });
    vcl::Application->OnException = nullptr;
    // The handler sees the bare message, without the full stop that the box would add.
    EXPECT_EQ(seen, "plain failure");
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST(CreateForm, TheFirstFormIsTheMainFormAndTheReferenceIsSetBeforeOnCreate)
{
    ScopedApplication app;
    static vcltest::TestForm* first = nullptr;
    vcltest::TestForm* seenInCreate = nullptr;
    const Node layout{"TTestForm", "First", {{"OnCreate", "FormCreate"}}, {}};
    vcltest::TestForm::nextLayout = &layout;
    vcltest::TestForm::nextPublish = [&](vcltest::TestForm*, vcl::Published& p) {
        // Copies the reference while OnCreate runs. If CreateForm set it only after building,
        // seenInCreate would still be null here.
        p.handler("FormCreate", vcl::TNotifyEvent([&](vcl::TComponent*) { seenInCreate = first; }));
    };
    app->CreateForm(first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(seenInCreate, first);
    EXPECT_EQ(app->MainForm(), first);
    EXPECT_EQ(first->Name(), QStringLiteral("First"));

    vcltest::TestForm* second = nullptr;
    vcltest::TestForm::nextLayout = &plainForm;
    vcltest::TestForm::nextPublish = nullptr;
    app->CreateForm(second);
    EXPECT_EQ(app->MainForm(), first);
    EXPECT_EQ(second->Owner(), app.get());
    // The variable is static and outlives the application object, so it is emptied before that
    // object goes.
    first = nullptr;
}

TEST(CreateForm, AFailedBuildEmptiesTheReferenceAndPassesTheFailureOn)
{
    ScopedApplication app;
    const Node broken{"TTestForm", "Broken", {}, {{"TNoSuchClass", "Thing1", {}, {}}}};
    vcltest::TestForm::nextLayout = &broken;
    vcltest::TestForm::nextPublish = nullptr;
    // A start value other than null, never dereferenced, so that the null check below proves that
    // CreateForm emptied the reference.
    vcltest::TestForm* form = reinterpret_cast<vcltest::TestForm*>(0x1);
    try {
        app->CreateForm(form);
        FAIL() << "building should fail";
    } catch (const rtl::EReadError& e) {
        EXPECT_STREQ(e.what(), "Class TNoSuchClass not found");
    }
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(app->MainForm(), nullptr);
    // The half-built form must not stay behind as a component of the application.
    EXPECT_EQ(app->ComponentCount(), 0);
}

// Unlike a failure while the layout is read, one thrown by the OnCreate handler goes to the
// exception box, and the caller gets its form.
TEST(CreateForm, AFailureInOnCreateIsReportedAndTheFormStillComesIntoBeing)
{
    ScopedApplication app;
    vcltest::BoxRecorder recorder;
    const Node layout{"TTestForm", "Failing", {{"OnCreate", "FormCreate"}}, {}};
    vcltest::TestForm::nextLayout = &layout;
    vcltest::TestForm::nextPublish = [](vcltest::TestForm*, vcl::Published& p) {
        p.handler("FormCreate", vcl::TNotifyEvent([](vcl::TComponent*) { throw rtl::EConvertError("bad value"); }));
    };
    vcltest::TestForm* form = nullptr;
    app->CreateForm(form);
    EXPECT_NE(form, nullptr);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].spec.text, QStringLiteral("bad value."));
}

TEST(Initialize, RunsTheRegisteredProceduresInTheirOrder)
{
    // The list of procedures is shared by the whole process. It is cleared first so that only
    // these two run, and again at the end because they refer to the local vector.
    rtl::resetProgramState();
    std::vector<int> order;
    rtl::addInitProc([&] { order.push_back(1); });
    rtl::addInitProc([&] { order.push_back(2); });
    vcl::Application->Initialize();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    rtl::resetProgramState();
}

TEST(PlatformUnits, ALayerAboveGivesItsUnitItsSteps)
{
    static int started = 0;
    auto units = vcl::platformUnits();
    vcl::setUnitSteps(units, "ADO: connections, commands and datasets", [] { ++started; }, nullptr);
    // Counted from one, with 0 for not found, so the unit itself is at position - 1.
    int position = 0;
    for (int k = 0; k < static_cast<int>(units.size()); ++k)
        if (units[k].initialization && units[k].name == "ADO: connections, commands and datasets")
            position = k + 1;
    EXPECT_GT(position, 60);  // after the class library and data access it builds on
    units[position - 1].initialization();
    EXPECT_EQ(started, 1);
    EXPECT_THROW(vcl::setUnitSteps(units, "no such unit", nullptr, nullptr), rtl::EInvalidOperation);
}

// Initialisation is counted: after both units have set up COM, the first finalisation leaves it
// initialised and only the second ends it. The units are finalised in reverse order, as at program
// end.
TEST(PlatformUnits, TwoUnitsSetUpComForTheMainThreadAndEachUndoesItsOwn)
{
    auto units = vcl::platformUnits();
    ASSERT_EQ(units.size(), static_cast<std::size_t>(vcl::platformUnitCount));
    std::vector<const rtl::UnitEntry*> com;
    for (const auto& u : units)
        if (u.name.find("COM initialisation") != std::string::npos)
            com.push_back(&u);
    ASSERT_EQ(com.size(), 2u);
    rtl::resetProgramState();
    // These steps only register procedures; Initialize() below runs them, which is why COM is
    // still off in between.
    for (auto* u : com)
        u->initialization();
    EXPECT_FALSE(rtl::comInitialized());  // registering is not initialising
    vcl::Application->Initialize();
    EXPECT_TRUE(rtl::comInitialized());
    EXPECT_EQ(rtl::comModel(), rtl::ComModel::ApartmentThreaded);
    com[1]->finalization();
    EXPECT_TRUE(rtl::comInitialized());
    com[0]->finalization();
    EXPECT_FALSE(rtl::comInitialized());
    rtl::resetProgramState();
}

namespace {

// A main form for runs of the message loop, counting its show and close handlers.
struct RunProbe {
    int shows = 0;
    int closes = 0;
    vcltest::TestForm* form = nullptr;

    void create(TApplication* app)
    {
        // Static, because the form refers to the layout for as long as it lives.
        static const Node layout{"TTestForm", "MainOfRun",
                                 {{"Left", 227}, {"Top", 81}, {"Width", 570}, {"Height", 624},
                                  {"OnShow", "FormShow"}, {"OnClose", "FormClose"}},
                                 {}};
        vcltest::TestForm::nextLayout = &layout;
        // The handlers hold this probe's address, so a probe must not be copied or moved once its
        // form exists.
        vcltest::TestForm::nextPublish = [this](vcltest::TestForm*, vcl::Published& p) {
            p.handler("FormShow", vcl::TNotifyEvent([this](vcl::TComponent*) { ++shows; }));
            p.handler("FormClose", vcl::TCloseEvent([this](vcl::TComponent*, vcl::TCloseAction&) { ++closes; }));
        };
        app->CreateForm(form);
    }
};

}  // namespace

TEST(Run, WithoutAShowCommandTheMainFormShowsAtItsStoredPlaceAndClosingItEndsTheLoop)
{
    // 10 is the value in force when no show command was given, and runWith puts it back after each
    // run. This checks that no earlier test left another one.
    EXPECT_EQ(vcl::startupShowCommand(), 10);
    ScopedApplication app;
    RunProbe probe;
    probe.create(app.get());
    runWith(app.get(), 10, [&] {
        EXPECT_TRUE(probe.form->window()->isVisible());
        EXPECT_EQ(probe.shows, 1);
        EXPECT_EQ(probe.form->window()->frameGeometry().topLeft(), QPoint(227, 81));
        EXPECT_FALSE(probe.form->window()->isMaximized());
        // Closing the main form is what ends the loop here, so runWith returning at all is part of
        // the test.
        probe.form->window()->close();
    });
    EXPECT_EQ(probe.closes, 1);
    EXPECT_TRUE(app->Terminated());
}

TEST(Run, ShowCommandThreeMaximisesTheMainForm)
{
    ScopedApplication app;
    RunProbe probe;
    probe.create(app.get());
    runWith(app.get(), 3, [&] {
        EXPECT_TRUE(probe.form->window()->isMaximized());
        EXPECT_EQ(probe.shows, 1);
        // Ends the loop without closing the form.
        app->Terminate();
    });
}

// Started minimised, the program has a taskbar entry but its main form is not shown, so OnShow has
// not run yet. Restoring the entry shows the form, runs OnShow once and leaves the form
// unminimised. The checks follow showNormal() directly, so all this has to happen within that
// call.
TEST(Run, ShowCommandSevenShowsOnlyTheTaskbarEntryUntilTheUserRestoresTheProgram)
{
    ScopedApplication app;
    RunProbe probe;
    probe.create(app.get());
    runWith(app.get(), 7, [&] {
        EXPECT_FALSE(probe.form->window()->isVisible());
        EXPECT_EQ(probe.shows, 0);
        ASSERT_NE(app->Handle(), nullptr);
        EXPECT_TRUE(app->Handle()->isMinimized());
        app->Handle()->showNormal();  // the user restores the program from its taskbar entry
        EXPECT_TRUE(probe.form->window()->isVisible());
        EXPECT_EQ(probe.shows, 1);
        EXPECT_FALSE(probe.form->window()->isMinimized());
        app->Terminate();
    });
}

TEST(Run, TheTaskbarEntryIsTheApplicationsWindowWithItsTitleAndTheMainFormStaysOffIt)
{
    ScopedApplication app;
    RunProbe probe;
    probe.create(app.get());
    runWith(app.get(), 10, [&] {
        QWidget* entry = app->Handle();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->windowTitle(), app->Title());
        EXPECT_TRUE(entry->isVisible());
        ASSERT_NE(probe.form->window()->windowHandle(), nullptr);
        // Being transient for the application's window is what keeps the form off the taskbar, as
        // taskbars list only windows that are not transient for another.
        EXPECT_EQ(probe.form->window()->windowHandle()->transientParent(), entry->windowHandle());
        // The taskbar's Close closes the main form the same way as its own close button.
        entry->close();
        EXPECT_EQ(probe.closes, 1);
    });
    EXPECT_TRUE(app->Terminated());
}

// Runs once through EndSession() and once through a real SIGTERM, each with a fresh application
// and probe. Both must end the loop with the close counter still at 0, in contrast to closing the
// form or its taskbar entry.
TEST(Run, TheEndOfTheSessionTerminatesWithoutTheCloseHandler)
{
    for (bool bySignal : {false, true}) {
        ScopedApplication app;
        RunProbe probe;
        probe.create(app.get());
        runWith(app.get(), 10, [&] {
            if (bySignal)
                std::raise(SIGTERM);  // what a logout sends
            else
                app->EndSession();
        });
        EXPECT_TRUE(app->Terminated()) << bySignal;
        EXPECT_EQ(probe.closes, 0) << bySignal;
    }
}

// The call returns because the recorder answers with the default button, which is Yes when it is
// the only one. The title comes from the dialog type, not from the application as in the exception
// box.
TEST(MessageDlg, TheErrorDialogWithOneYesButton)
{
    vcltest::BoxRecorder recorder;
    int result = vcl::MessageDlg(QString::fromUtf8("提示：数据库连接出错！"), vcl::mtError, vcl::mbYes);
    EXPECT_EQ(result, vcl::mrYes);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const auto& box = recorder.boxes[0];
    EXPECT_EQ(box.spec.title, QStringLiteral("Error"));
    EXPECT_EQ(box.spec.icon, vcl::BoxIcon::Error);
    EXPECT_EQ(box.spec.buttons, QStringList{"&Yes"});
    EXPECT_EQ(box.spec.text, QString::fromUtf8("提示：数据库连接出错！"));  // no full stop added here
    EXPECT_TRUE(box.modal);

    // Emptied so that the count below covers the second dialog alone.
    recorder.boxes.clear();
    vcl::MessageDlg("Go on?", vcl::mtConfirmation, vcl::mbYes | vcl::mbNo | vcl::mbCancel);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].spec.title, QStringLiteral("Confirm"));
    // The buttons come in this fixed order, and the ampersand marks the shortcut letter, which
    // Cancel does not have.
    EXPECT_EQ(recorder.boxes[0].spec.buttons, (QStringList{"&Yes", "&No", "Cancel"}));
}
