#pragma once
// The toolkit and the application object for widget tests, plus helpers that
// build a form from a layout given in the test.

#include "Dialogs.h"
#include "Layout.h"
#include "TApplication.h"
#include "TForm.h"

#include <QImage>

#include <functional>
#include <vector>

namespace vcltest {

// A form whose layout and handlers the test supplies.
class TestForm : public vcl::TForm {
    Q_OBJECT
public:
    using TForm::TForm;
    static const vcl::layout::Node* nextLayout;
    static std::function<void(TestForm*, vcl::Published&)> nextPublish;

    std::function<void(TestForm*, vcl::Published&)> publish;
    const vcl::layout::Node* stored = nullptr;

protected:
    const vcl::layout::Node* StoredLayout() const override { return stored; }
    void DeclarePublished(vcl::Published& p) override
    {
        stored = nextLayout;
        publish = nextPublish;
        if (publish)
            publish(this, p);
    }
};

TestForm* buildForm(const vcl::layout::Node& layout, std::function<void(TestForm*, vcl::Published&)> publish = {},
                    TestForm** reference = nullptr);

// Collects every message box shown while it lives; each is answered with its default button.
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    std::vector<vcl::BoxReport> boxes;
};

// A second application object for tests that need a fresh main form; the shared one comes back after.
class ScopedApplication {
public:
    ScopedApplication();
    ~ScopedApplication();
    ScopedApplication(const ScopedApplication&) = delete;
    ScopedApplication& operator=(const ScopedApplication&) = delete;
    vcl::TApplication* operator->() const { return app_; }
    vcl::TApplication* get() const { return app_; }

private:
    vcl::TApplication* previous_;
    vcl::TApplication* app_;
};

// Runs the application's loop with the start-up show command; check() runs on its first turn and must end it.
void runWith(vcl::TApplication* app, int showCommand, std::function<void()> check);

// Shows the form's window, makes it active and waits until it is exposed.
void showAndActivate(vcl::TForm* form);
// A grab of the widget's pixels.
QImage grab(QWidget* widget);

}  // namespace vcltest
