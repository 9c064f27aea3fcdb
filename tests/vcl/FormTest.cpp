/*
 * Builds forms from layout trees held in memory and checks closing, showing, property reading,
 * timers and label sizing on them. In a typical test the builder callback ties component names to
 * local pointers and handler names to lambdas, then the test drives the form and ends with Free.
 * The lambdas capture locals of the test by reference, so the form must be gone before those
 * locals are. Tests that expect a failing handler create a BoxRecorder first and read the reported
 * message from it.
 */
#include "VclTestEnvironment.h"

#include "Graphics.h"
#include "StdCtrls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

using namespace vcl;
using namespace vcl::layout;
using vcltest::buildForm;
using vcltest::TestForm;

namespace {

// One row pairs the action that the OnClose handler writes back with the window's visibility
// straight after Close, and with whether the form is gone once deferred deletions have been
// delivered.
struct CloseCase {
    TCloseAction action;
    bool visibleAfter;
    bool destroyedLater;
};

}  // namespace

TEST(FormClose, TheCloseActionDecidesWhatBecomesOfAFormThatIsNotTheMainForm)
{
    const CloseCase cases[] = {
        {TCloseAction::caHide, false, false},
        {TCloseAction::caNone, true, false},
        {TCloseAction::caFree, true, true},  // freed on a later turn, still there right after Close
    };
    for (const auto& c : cases) {
        // Starts as caNone so that finding caHide later proves both that the handler ran and that
        // caHide is the action offered to it by default.
        TCloseAction arrived = TCloseAction::caNone;
        int destroyed = 0;
        const Node layout{"TTestForm", "Closing", {{"OnClose", "FormClose"}, {"OnDestroy", "FormDestroy"}}, {}};
        TestForm* reference = nullptr;
        TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
            p.handler("FormClose", TCloseEvent([&](TComponent*, TCloseAction& a) { arrived = a; a = c.action; }));
            // Clearing the reference here lets the test tell when destruction happens: it must
            // still equal the form after Close, and be null only after the deferred deletion.
            p.handler("FormDestroy", TNotifyEvent([&](TComponent*) { ++destroyed; reference = nullptr; }));
        }, &reference);
        // A QPointer turns null when its object is destroyed, whereas the plain form pointer would
        // dangle after caFree.
        QPointer<TestForm> alive(form);
        form->Show();
        form->Close();
        EXPECT_EQ(arrived, TCloseAction::caHide);
        EXPECT_EQ(form->window()->isVisible(), c.visibleAfter);
        EXPECT_EQ(reference, form);
        // Qt holds deferred deletions back until control returns to an event loop, and the test
        // runs none here, so they are delivered by hand. For caHide and caNone nothing is pending
        // and the form survives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alive.isNull(), c.destroyedLater);
        EXPECT_EQ(destroyed, c.destroyedLater ? 1 : 0);
        EXPECT_EQ(reference == nullptr, c.destroyedLater);
        // Only the forms that outlived the close are freed here; for caFree the object no longer
        // exists.
        if (alive)
            alive->Free();
    }
}

TEST(FormClose, TheWindowsCloseButtonRunsTheSameProtocolAndAFailingHandlerKeepsTheWindow)
{
    vcltest::BoxRecorder recorder;
    int calls = 0;
    const Node layout{"TTestForm", "Stubborn", {{"OnClose", "FormClose"}}, {}};
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
        p.handler("FormClose", TCloseEvent([&](TComponent*, TCloseAction&) {
            ++calls;
            // The exception leaves the handler before an action is chosen, and the form then stays
            // visible instead of taking the default hide.
            throw rtl::EInvalidOperation("database unreachable");
        }));
    });
    form->Show();
    // Closes through the QWidget, as the window system would, instead of through the form's own
    // Close.
    form->window()->close();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(form->window()->isVisible());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    // The reported text is the exception's message with a full stop added.
    EXPECT_EQ(recorder.boxes[0].spec.text, QStringLiteral("database unreachable."));
    form->Free();
}

TEST(FormClose, TheWindowsCloseButtonClosesAFormThatNoApplicationOwns)
{
    // Takes the global Application away for the length of this test. The destructor puts it back
    // on every way out, including the early return of a failed ASSERT, so later tests find it
    // again. Being declared first, it is destroyed last.
    struct WithoutApplication {
        TApplication* saved = std::exchange(vcl::Application, nullptr);
        ~WithoutApplication() { vcl::Application = saved; }
    } without;
    int calls = 0;
    const Node layout{"TTestForm", "Unowned", {{"OnClose", "FormClose"}}, {}};
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
        p.handler("FormClose", TCloseEvent([&](TComponent*, TCloseAction&) { ++calls; }));
    });
    // Confirms the precondition of the test: with Application null, the built form has no owner.
    ASSERT_EQ(form->Owner(), nullptr);
    form->Show();
    form->window()->close();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(form->window()->isVisible());
    form->Free();
}

TEST(FormClose, OnCloseQueryCanRefuse)
{
    bool closeRan = false;
    const Node layout{"TTestForm", "Asking", {{"OnCloseQuery", "Query"}, {"OnClose", "FormClose"}}, {}};
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
        // A refusal ends the close before OnClose is consulted, so closeRan stays false and the
        // window stays up.
        p.handler("Query", TCloseQueryEvent([](TComponent*, bool& can) { can = false; }));
        p.handler("FormClose", TCloseEvent([&](TComponent*, TCloseAction&) { closeRan = true; }));
    });
    form->Show();
    form->Close();
    EXPECT_FALSE(closeRan);
    EXPECT_TRUE(form->window()->isVisible());
    form->Free();
}

TEST(FormShow, OnShowRunsWhileTheWindowBecomesVisible)
{
    bool visibleInHandler = false;
    int shows = 0;
    const Node layout{"TTestForm", "Showing", {{"OnShow", "FormShow"}}, {}};
    TestForm* form = nullptr;
    form = buildForm(layout, [&](TestForm* self, Published& p) {
        // Uses the form pointer handed to the builder, copied into the handler, because the outer
        // variable is assigned only when buildForm returns.
        p.handler("FormShow", TNotifyEvent([&, self](TComponent*) {
            ++shows;
            visibleInHandler = self->window()->isVisible();
        }));
    });
    // Building the form must not show it, so the count is still zero here.
    EXPECT_EQ(shows, 0);
    form->Show();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(visibleInHandler);
    form->Free();
}

TEST(Layout, ComponentsAreCreatedOwnedByTheFormPlacedInTheirParentAndBoundToFields)
{
    // The label stores no colour or font of its own and must take both from the form, while the
    // edit overrides just the font height, 16 against the form's 13. AutoSize is off so that the
    // label keeps its stored 50 by 16. The data source refers to the edit by name.
    const Node layout{"TTestForm", "Owner", {{"Color", "#C1D7FD"}, {"Font.Name", "MS Sans Serif"}, {"Font.Height", 13}},
                      {
                          {"TLabel", "Label1", {{"Left", 10}, {"Top", 20}, {"Width", 50}, {"Height", 16}, {"Caption", "一"}, {"AutoSize", false}}, {}},
                          {"TEdit", "Edit1", {{"Left", 5}, {"Top", 40}, {"Width", 100}, {"Height", 22}, {"Text", "x"}, {"Font.Height", 16}}, {}},
                          {"TDataSource", "DataSource1", {{"DataSet", Ref{"Edit1"}}}, {}},
                      }};
    TLabel* label = nullptr;
    TEdit* edit = nullptr;
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
        p.field("Label1", label);
        p.field("Edit1", edit);
    });
    ASSERT_NE(label, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(label->Owner(), form);
    EXPECT_EQ(label->Parent(), form);
    EXPECT_EQ(label->widget()->geometry(), QRect(10, 20, 50, 16));
    EXPECT_EQ(label->Color(), QColor(0xC1, 0xD7, 0xFD));  // follows the form's colour
    EXPECT_EQ(label->Font().pixelSize(), 13);               // and its font
    EXPECT_EQ(edit->Font().pixelSize(), 16);
    EXPECT_EQ(edit->Text(), QStringLiteral("x"));
    // The lower-case spelling is deliberate: the lookup has to find DataSource1 whatever the case
    // of the name.
    auto* source = qobject_cast<TDataSource*>(form->FindComponent("datasource1"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->DataSet(), edit);
    form->Free();
}

TEST(Layout, WhatDoesNotFitRaisesAReadErrorThatNamesIt)
{
    // Each layout holds a single fault: an unknown property, a value of the wrong type, a handler
    // name that nobody registered, a reference to an absent component, and an unknown picture
    // resource. The reference error names only the missing target, while the others also give the
    // component and property being read.
    struct Case {
        Node layout;
        const char* message;
    } cases[] = {
        {{"TTestForm", "F", {}, {{"TLabel", "L", {{"Colour", "#000000"}}, {}}}},
         "Error reading L.Colour: Property Colour does not exist"},
        {{"TTestForm", "F", {}, {{"TLabel", "L", {{"Left", "ten"}}, {}}}},
         "Error reading L.Left: Invalid property value: expected a number"},
        {{"TTestForm", "F", {}, {{"TLabel", "L", {{"OnClick", "Nothing"}}, {}}}},
         "Error reading L.OnClick: Invalid property value: no handler Nothing"},
        {{"TTestForm", "F", {}, {{"TDataSource", "D", {{"DataSet", Ref{"Missing"}}}, {}}}},
         "Invalid property path: Missing not found"},
        {{"TTestForm", "F", {}, {{"TImage", "I", {{"Picture.Data", "no-such-picture"}}, {}}}},
         "Error reading I.Picture.Data: Resource no-such-picture not found"},
    };
    for (const auto& c : cases) {
        TestForm* form = nullptr;
        try {
            // The empty builder registers no fields or handlers, which is what makes the OnClick
            // case fail.
            buildForm(c.layout, {}, &form);
            ADD_FAILURE() << "should fail: " << c.message;
        } catch (const rtl::EReadError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // After a failed build the caller's reference must be null, not left pointing at a
        // half-built form.
        EXPECT_EQ(form, nullptr);
    }
}

namespace {
// A form declared by a component table, for the table's own rules.
class DeclaredForm : public TestForm {
public:
    using TestForm::TestForm;
    // These members serve as the pointers to members that the table rows below pass to component.
    TLabel* Caption = nullptr;
    TEdit* Field = nullptr;
};
}  // namespace

TEST(Layout, AComponentTableLineLiesOnTheFormOrOnAComponentDeclaredAboveIt)
{
    // The third argument of a row names its parent. Field lies on F, the form, and Caption lies on
    // Field, so the result nests as F, then Field, then Caption, and the form has one direct
    // child, not two.
    const Node layout = tree({formLine("DeclaredForm", "F", {}), component(&DeclaredForm::Field, "Field", "F", {}),
                              component(&DeclaredForm::Caption, "Caption", "Field", {})});
    ASSERT_EQ(layout.children.size(), 1u);
    EXPECT_EQ(layout.children[0].name, "Field");
    ASSERT_EQ(layout.children[0].children.size(), 1u);
    EXPECT_EQ(layout.children[0].children[0].name, "Caption");

    try {
        // The same rows with the last two swapped: Caption now asks for Field before Field has
        // been declared.
        tree({formLine("DeclaredForm", "F", {}), component(&DeclaredForm::Caption, "Caption", "Field", {}),
              component(&DeclaredForm::Field, "Field", "F", {})});
        ADD_FAILURE() << "a parent declared below its child was taken";
    } catch (const rtl::EReadError& e) {
        EXPECT_STREQ(e.what(), "Component Caption lies on Field, which is not declared above it");
    }
}

TEST(Timer, TicksCallTheHandlerAndAFailingTickIsReportedWithoutStoppingTheTimer)
{
    vcltest::BoxRecorder recorder;
    int ticks = 0;
    const Node layout{"TTestForm", "Clock", {}, {{"TTimer", "Timer1", {{"Interval", 10}, {"OnTimer", "Tick"}}, {}}}};
    TTimer* timer = nullptr;
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
        p.field("Timer1", timer);
        p.handler("Tick", TNotifyEvent([&](TComponent*) {
            // Counts before throwing, so only the first tick fails and the later ones show that
            // the timer went on.
            if (++ticks == 1)
                throw rtl::EConvertError("tick failed");
        }));
    });
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->running());
    // Three ticks at 10 ms need about 30 ms; the 2000 ms limit only leaves room for a slow
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));
    EXPECT_TRUE(timer->running());
    ASSERT_GE(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].spec.text, QStringLiteral("tick failed."));
    form->Free();
}

TEST(Timer, DefaultsAreOneSecondAndEnabled)
{
    TTimer timer(nullptr);
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.running());  // no handler, nothing to run
}

TEST(Layout, ThePrintFormsControlsReadTheirStoredSettings)
{
    // A 2 x 1 glyph strip: the first image (normal) is shown, the second (disabled) is not.
    static const std::uint8_t bmp[] = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0xFF, 0xFF, 0, 0, 0, 0,  // red, blue, row padding
    };
    // The picture data is looked up by this name while the layout is read, so the registration has
    // to come before buildForm.
    vcl::registerResource("test.glyph", bmp);
    vcl::registerBitmapFormats();
    const Node layout{"TTestForm", "PrintLike",
                      {{"Left", -4}, {"Top", -4}, {"ClientWidth", 800}, {"ClientHeight", 644}, {"Caption", "打印设置POS"},
                       {"BorderIcons", std::vector<std::string>{"biSystemMenu", "biMinimize"}}, {"AutoScroll", false},
                       {"Scaled", false}, {"PixelsPerInch", 96}, {"Color", "clActiveBorder"}, {"Visible", false}},
                      {
                          {"TBitBtn", "BitBtn1", {{"Left", 48}, {"Top", 56}, {"Width", 97}, {"Height", 33}, {"Caption", "打印"},
                                                  {"Glyph.Data", "test.glyph"}, {"NumGlyphs", 2}, {"TabOrder", 1}}, {}},
                          {"TDataSource", "DataSource1", {}, {}},
                          {"TDBGrid", "DBGrid1", {{"Left", 8}, {"Top", -16}, {"Width", 385}, {"Height", 65},
                                                  {"DataSource", Ref{"DataSource1"}}, {"TitleFont.Name", "宋体"},
                                                  {"TitleFont.Height", -14}, {"TitleFont.Charset", "GB2312_CHARSET"}}, {}},
                          {"TEdit", "Edit2", {{"Left", 176}, {"Top", 120}, {"Width", 121}, {"Height", 22}, {"Visible", false},
                                              {"Text", "Edit2"}, {"TabOrder", 5}}, {}},
                      }};
    TBitBtn* button = nullptr;
    TDBGrid* grid = nullptr;
    TEdit* edit = nullptr;
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
        p.field("BitBtn1", button);
        p.field("DBGrid1", grid);
        p.field("Edit2", edit);
    });
    ASSERT_TRUE(button && grid && edit);
    EXPECT_EQ(button->Caption(), QString::fromUtf8("打印"));
    EXPECT_EQ(button->NumGlyphs(), 2);
    // Glyph returns the whole strip, 2 pixels wide for two images of one pixel each, and not only
    // the image being shown.
    EXPECT_EQ(button->Glyph().size(), QSize(2, 1));
    EXPECT_EQ(grid->DataSource(), form->FindComponent("DataSource1"));
    // The stored height is -14, and its magnitude becomes the pixel size.
    EXPECT_EQ(grid->TitleFont().pixelSize(), 14);
    // A negative Top is kept as stored, so the grid starts 16 pixels above the client area.
    EXPECT_EQ(grid->widget()->geometry(), QRect(8, -16, 385, 65));
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(edit->Text(), QStringLiteral("Edit2"));
    edit->setText("print");
    EXPECT_EQ(edit->Text(), QStringLiteral("print"));
    // The stored client size of 800 by 644 is the size of the window widget itself.
    EXPECT_EQ(form->window()->size(), QSize(800, 644));
    EXPECT_EQ(form->Left(), -4);
    EXPECT_FALSE(form->window()->isVisible());
    // The cast relies on the form's window being a scroll area; AutoScroll set to false must turn
    // its scroll bar off.
    EXPECT_EQ(static_cast<QAbstractScrollArea*>(form->window())->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    form->Free();
}

TEST(Layout, StoredTextsFireNoChangeHandlers)
{
    int changes = 0;
    // OnChange is listed before Text, so a reader that connected the handler and then set the text
    // in this order would count a change while loading.
    const Node layout{"TTestForm", "Changing", {},
                      {{"TEdit", "Edit1", {{"OnChange", "Changed"}, {"Text", "stored"}}, {}}}};
    TEdit* edit = nullptr;
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) {
        p.field("Edit1", edit);
        p.handler("Changed", TNotifyEvent([&](TComponent*) { ++changes; }));
    });
    EXPECT_EQ(changes, 0);
    // Once loading is over, setting the text from code does fire the handler.
    edit->setText("typed");
    EXPECT_EQ(changes, 1);
    form->Free();
}

TEST(Label, AnAutoSizedLabelFitsItsCaptionWhetherStoredOrMadeInCode)
{
    const QString caption = QStringLiteral("充值 Varnoct");
    // The stored width of 3 and height of 2 are far too small on purpose: the label must replace
    // them with the size of its caption while keeping its position of 4, 6.
    const Node layout{"TTestForm", "Sizing", {},
                      {{"TLabel", "Label1", {{"Left", 4}, {"Top", 6}, {"Width", 3}, {"Height", 2}, {"Caption", "充值 Varnoct"}}, {}}}};
    TLabel* stored = nullptr;
    TestForm* form = buildForm(layout, [&](TestForm*, Published& p) { p.field("Label1", stored); });
    ASSERT_NE(stored, nullptr);
    // Measuring with the label's own font keeps the expected size right whatever font the machine
    // supplies.
    const QFontMetrics storedMetrics(stored->Font());
    EXPECT_EQ(stored->widget()->geometry(),
              QRect(4, 6, storedMetrics.horizontalAdvance(caption), storedMetrics.height()));
    form->Free();

    // With no owner and no layout, the caption setter alone has to bring about the resizing.
    TLabel made(nullptr);
    made.setCaption(caption);
    const QFontMetrics madeMetrics(made.Font());
    EXPECT_EQ(made.Width(), madeMetrics.horizontalAdvance(caption));
    EXPECT_EQ(made.Height(), madeMetrics.height());
}
