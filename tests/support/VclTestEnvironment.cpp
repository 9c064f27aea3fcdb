/*
 * Starts the toolkit once for the whole test binary and gives tests the means to build forms, swap
 * the application object, run its loop and record message boxes. Form layouts and handlers travel
 * through two static fields, which DeclarePublished reads while the form is being built.
 */
#include "VclTestEnvironment.h"

#include "EventGuard.h"
#include "PlatformUnits.h"
#include "Program.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vcltest {

const vcl::layout::Node* TestForm::nextLayout = nullptr;
std::function<void(TestForm*, vcl::Published&)> TestForm::nextPublish;

TestForm* buildForm(const vcl::layout::Node& layout, std::function<void(TestForm*, vcl::Published&)> publish,
                    TestForm** reference)
{
    // Both statics are set before Create because the form picks them up during its construction.
    // The form keeps the layout's address, not a copy.
    TestForm::nextLayout = &layout;
    TestForm::nextPublish = std::move(publish);
    return vcl::TForm::Create<TestForm>(vcl::Application, reference);
}

BoxRecorder::BoxRecorder()
{
    vcl::setBoxObserver([this](const vcl::BoxReport& r) { boxes.push_back(r); });
}

// Clears the observer, which holds this object's address, and does not put an earlier one back, so
// recorders cannot be nested.
BoxRecorder::~BoxRecorder() { vcl::setBoxObserver(nullptr); }

ScopedApplication::ScopedApplication() : previous_(vcl::Application), app_(new vcl::TApplication) {}

ScopedApplication::~ScopedApplication()
{
    delete app_;
    vcl::Application = previous_;
    vcl::setExceptionHandler([](std::exception_ptr e) { vcl::Application->HandleException(nullptr, e); });
}

void runWith(vcl::TApplication* app, int showCommand, std::function<void()> check)
{
    vcl::setStartupShowCommand(showCommand);
    // Queued before Run, the zero timer fires once the loop turns.
    QTimer::singleShot(0, [check] { check(); });
    app->Run();
    vcl::setStartupShowCommand(10);
    rtl::resetProgramState();
}

void showAndActivate(vcl::TForm* form)
{
    form->Show();
    QWidget* w = form->window();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

QImage grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

namespace {
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char name[] = "vcl_tests";
        static char* argv[] = {name, nullptr};
        vcl::setCommandLine(1, argv);
        vcl::startControls();
        vcl::registerStandardClasses();
    }
    void TearDown() override { vcl::stopControls(); }
};
// Registered during static initialisation, so it is in place before the tests run; GoogleTest owns
// the object.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);
}  // namespace

}  // namespace vcltest
