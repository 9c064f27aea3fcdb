/*
 * Holds what the control tests share: the library is started before the first test and stopped
 * after the last, and helpers build a form, show it and wait for it, take its picture or record
 * box reports. buildForm hands over the layout and the publish function through static members of
 * TestForm, so both are set before Create runs.
 */
#include "VclTestEnvironment.h"

#include "PlatformUnits.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace vcltest {

const vcl::layout::Node* TestForm::nextLayout = nullptr;
std::function<void(TestForm*, vcl::Published&)> TestForm::nextPublish;

TestForm* buildForm(const vcl::layout::Node& layout, std::function<void(TestForm*, vcl::Published&)> publish,
                    TestForm** reference)
{
    // Only the address is kept, so the layout must live as long as it may be read.
    TestForm::nextLayout = &layout;
    TestForm::nextPublish = std::move(publish);
    return vcl::TForm::Create<TestForm>(vcl::Application, reference);
}

BoxRecorder::BoxRecorder()
{
    // The observer captures this, so the recorder must stay where it is until its destructor
    // removes the observer.
    vcl::setBoxObserver([this](const vcl::BoxReport& r) { boxes.push_back(r); });
}

BoxRecorder::~BoxRecorder() { vcl::setBoxObserver(nullptr); }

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
// GoogleTest takes ownership of the object; the variable exists only to make this call before main
// runs.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);
}  // namespace

}  // namespace vcltest
