/*
 * Runs a top-level window as a control: a scroll area wraps one content widget, and child controls
 * are laid out on that content. The window's show, hide, close and activation events come in
 * through the scroll area, which passes them to the form and its handlers. Stored bounds describe
 * the outer frame while Qt sizes the client area, so sizing subtracts the frame margins, and does
 * so again on show and when the desktop reports a different frame. Loading must follow
 * construction, since it needs the widget and the subclass's overrides; once the controls are
 * read, the tab chain and the scroll extent are derived from them.
 */
#include "TForm.h"

#include "StoredProperties.h"
#include "Desktop.h"
#include "EventGuard.h"
#include "Graphics.h"
#include "TApplication.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace vcl {

// The form's window: a scroll area whose content is the client area, so that
// scroll bars appear when the window is smaller than what it holds.
class FormWindow : public QScrollArea {
public:
    explicit FormWindow(TForm* form) : form_(form)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        // The content grows with the window but never below its minimum size. updateScrollExtent()
        // sets that minimum, so it decides when the scroll bars appear.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event stops Qt from hiding the window itself, so a handler that refuses to
        // close leaves it untouched. Once the application has terminated, the event is still
        // ignored but the close handlers no longer run.
        event->ignore();  // the form decides; it hides or frees itself
        if (form_ && !(Application && Application->Terminated()))
            guarded([&] { form_->Close(); });
    }
    void showEvent(QShowEvent* event) override
    {
        QScrollArea::showEvent(event);
        // Spontaneous events come from the window system, such as a restore from the minimised
        // state. Skipping them ties OnShow to a show made by the program; hideEvent() does the
        // same for OnHide.
        if (form_ && !event->spontaneous())
            form_->windowShown();
    }
    void hideEvent(QHideEvent* event) override
    {
        QScrollArea::hideEvent(event);
        if (form_ && !event->spontaneous() && form_->OnHide)
            guarded([&] { form_->OnHide(form_); });
    }
    void changeEvent(QEvent* event) override
    {
        QScrollArea::changeEvent(event);
        if (form_ && event->type() == QEvent::ActivationChange) {
            // ActivationChange arrives both on gaining and on losing activation, so the window's
            // present state picks the handler.
            auto& handler = isActiveWindow() ? form_->OnActivate : form_->OnDeactivate;
            if (handler)
                guarded([&] { handler(form_); });
        }
    }

private:
    // Goes null once the form object is gone, which is why each event handler tests it before
    // calling into the form.
    QPointer<TForm> form_;
};

TForm::TForm(TComponent* owner) : TWinControl(owner)
{
    auto* window = new FormWindow(this);
    content_ = new QWidget;
    content_->setAutoFillBackground(true);
    window->setWidget(content_);
    window->viewport()->setAutoFillBackground(true);
    // The widget must be handed over before SetBounds() and applyWindowFlags() below, as both work
    // on widget().
    setWidget(window);
    setTabStop(false);
    window->setFocusPolicy(Qt::NoFocus);
    color_ = colorFromName("clBtnFace");
    SetBounds(0, 0, 320, 240);
    // Controls start out visible by default; a form is recorded as hidden until setVisible(true)
    // brings up its window.
    TControl::setVisible(false);
    applyWindowFlags();
    desktop::watch(window, this, [this](desktop::Change change) { desktopChanged(change); });
}

TForm::~TForm()
{
    destroying_ = true;
    DestroyComponents();  // the controls go before the window that holds their widgets
}

void TForm::construct()
{
    // Runs from Create() after the constructor has finished, because DeclarePublished() and
    // StoredLayout() are virtual: called from TForm's constructor they would reach TForm's own
    // versions, and the null layout there ends in EReadError.
    Published published;
    DeclarePublished(published);
    const layout::Node* stored = StoredLayout();
    if (!stored)
        throw rtl::EReadError(std::string("Resource ") + metaObject()->className() + " not found");
    readLayout(*this, *stored, published);
    if (OnCreate)
        guarded([&] { OnCreate(this); });
}

void TForm::BeforeDestruction()
{
    if (OnDestroy)
        guarded([&] { OnDestroy(this); });
}

QWidget* TForm::window() const { return widget(); }
QWidget* TForm::clientWidget() const { return content_; }
QRect TForm::clientRect() const { return content_->rect(); }

void TForm::setVisible(bool visible)
{
    TControl::setVisible(visible);  // a window has no parent to be placed in: this only records it
    QWidget* w = widget();
    if (!w)
        return;
    if (!visible) {
        w->hide();
    } else if (!w->isVisible()) {
        // OnShow runs inside this call, by way of showEvent(), so it comes before the window is
        // raised and activated. A window already visible skips the whole branch and is neither
        // raised nor activated again.
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);  // no parent: only records the values
    if (QWidget* w = widget()) {
        applyOuterSize();
        w->move(left, top);  // a window's position is that of its frame (after the resize, which can forget that)
    }
}

QMargins TForm::frame() const
{
    // The desktop's figures come first. Without them the margins are the gap between Qt's outer
    // and inner rectangles: an outer right edge of 419 and an inner one of 415 give a right margin
    // of 4.
    if (auto extents = desktop::frameExtents(widget()))
        return *extents;
    const QWidget* w = widget();
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void TForm::applyOuterSize(std::optional<QMargins> frameNow)
{
    QWidget* w = widget();
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;  // resizing would drop the state; the stored size comes back with the normal state
    const QMargins m = frameNow ? *frameNow : frame();
    // An outer size of 320 x 240 with margins of 4 left, 24 top, 4 right and 4 bottom gives a
    // client area of 312 x 212. The floor of 1 keeps the size valid when the frame is larger than
    // the stored bounds. The result is remembered so that desktopChanged() can tell whether the
    // window still has the size set here.
    appliedClientSize_ = QSize(std::max(1, Width() - m.left() - m.right()), std::max(1, Height() - m.top() - m.bottom()));
    w->resize(appliedClientSize_);
}

void TForm::windowShown()
{
    QWidget* w = widget();
    // A form's window belongs to the application's, which alone stands on the taskbar.
    if (Application && Application->Handle())
        desktop::skipTaskbar(w);
    // The outer size and place hold the frame, which the window manager can tell before the
    // window is up: the client area is placed inside it, where the frame will leave it.
    const QPoint framePlace = w->pos();
    // The position is read above, before the resize can disturb it. With a frame place of (100,
    // 50) and expected margins of 4 left and 24 top, the client area goes to (104, 74). When no
    // extents are expected, applyOuterSize() falls back to frame() and the window stays where it
    // is.
    const auto expected = desktop::expectedFrameExtents(w);
    applyOuterSize(expected);
    if (expected && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        w->setGeometry(QRect(framePlace + QPoint(expected->left(), expected->top()), appliedClientSize_));
    updateScrollExtent();
    if (OnShow)
        guarded([&] { OnShow(this); });
}

void TForm::desktopChanged(desktop::Change change)
{
    QWidget* w = widget();
    if (change == desktop::Change::FrameExtents) {
        // A frame that comes or changes later keeps the outer size, unless the user has resized the window.
        if (w->isVisible() && w->size() == appliedClientSize_)
            applyOuterSize(desktop::frameExtents(w));
        return;
    }
    // A request by the program stays valid until the maximised state has been seen and then left.
    // Clearing it at the first notice without that state would lose it when another change is
    // reported before the window is actually maximised.
    if (desktop::maximised(w)) {
        // Without a maximise button neither the window manager's menu, a double click on the
        // title bar nor a request from outside may maximise it; the program itself may.
        if (!(borderIcons_ & biMaximize) && !maximiseRequested_)
            desktop::unmaximise(w);
        else
            maximisedSeen_ = true;
    } else if (maximisedSeen_) {
        maximiseRequested_ = maximisedSeen_ = false;
    }
}

void TForm::Close()
{
    if (!CloseQuery())
        return;
    // The handler receives the action by reference and may replace it; without a handler the form
    // hides.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return;
    // Tested before the switch, so for the main form every action except caNone ends the
    // application, caHide and caMinimize included.
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: setWindowState(TWindowState::wsMinimized); break;
    case TCloseAction::caFree: Release(); break;
    case TCloseAction::caNone: break;
    }
}

bool TForm::CloseQuery()
{
    // Without a handler the form may close.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::setClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    const QMargins m = frame();
    // The base version just records the outer size; the form's own SetBounds() would resize the
    // window through the frame calculation. A client area of 400 x 300 with margins of 4, 24, 4
    // and 4 is recorded as 408 x 328, and the window is then resized to the client size directly.
    TControl::SetBounds(Left(), Top(), width + m.left() + m.right(), height + m.top() + m.bottom());
    widget()->resize(width, height);
}

void TForm::setAutoScroll(bool on)
{
    // The cast relies on the constructor having handed over a FormWindow, which is a QScrollArea.
    auto* area = static_cast<QScrollArea*>(widget());
    const auto policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    area->setHorizontalScrollBarPolicy(policy);
    area->setVerticalScrollBarPolicy(policy);
}

void TForm::setBorderIcons(unsigned icons)
{
    borderIcons_ = icons;
    applyWindowFlags();
}

void TForm::applyWindowFlags()
{
    // The flags are rebuilt from both the icons and the style, so a layout may store the two in
    // either order. The maximise button needs biMaximize together with bsSizeable, and bsNone
    // discards everything gathered so far, whatever the icons say.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (borderIcons_ & biMaximize && borderStyle_ == "bsSizeable")
        flags |= Qt::WindowMaximizeButtonHint;
    if (borderStyle_ == "bsNone")
        flags = Qt::Window | Qt::FramelessWindowHint;
    else if (borderStyle_ == "bsDialog" || borderStyle_ == "bsToolWindow")
        flags |= Qt::Dialog;
    QWidget* w = widget();
    // setWindowFlags() hides a visible window, so its state is noted first and the window shown
    // again afterwards.
    bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown)
        w->show();
}

TWindowState TForm::WindowState() const
{
    auto state = widget()->windowState();
    // Qt can hold the minimised and maximised flags together; such a window counts as minimised.
    if (state & Qt::WindowMinimized)
        return TWindowState::wsMinimized;
    if (state & Qt::WindowMaximized)
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

void TForm::setWindowState(TWindowState state)
{
    // Noted before the state changes, so that desktopChanged() does not undo the program's own
    // request on a form without a maximise button.
    if (state == TWindowState::wsMaximized)
        maximiseRequested_ = true;
    switch (state) {
    case TWindowState::wsNormal: widget()->setWindowState(Qt::WindowNoState); break;
    case TWindowState::wsMinimized: widget()->setWindowState(Qt::WindowMinimized); break;
    case TWindowState::wsMaximized: widget()->setWindowState(Qt::WindowMaximized); break;
    }
}

bool TForm::Active() const { return widget()->isActiveWindow(); }

TWinControl* TForm::ActiveControl() const
{
    QWidget* focus = widget()->focusWidget();
    std::function<TWinControl*(const TWinControl*)> find = [&](const TWinControl* parent) -> TWinControl* {
        for (const auto& c : parent->Controls()) {
            auto* win = qobject_cast<TWinControl*>(c.data());
            if (!win)
                continue;
            // The second test catches a control whose focus sits on a widget nested inside its
            // own. It is limited to controls without children, so that a container does not answer
            // in place of the control inside it. The search goes depth first and returns the first
            // match; a deleted control casts to null and is skipped.
            if (win->Focused() || (focus && win->widget() && win->widget()->isAncestorOf(focus) && win->Controls().empty()))
                return win;
            if (auto* inner = find(win))
                return inner;
        }
        return nullptr;
    };
    return find(this);
}

void TForm::setIcon(const QIcon& icon)
{
    icon_ = icon;
    widget()->setWindowIcon(icon);
}

void TForm::captionChanged() { widget()->setWindowTitle(Caption()); }

void TForm::appearanceChanged()
{
    TWinControl::appearanceChanged();
    // Both surfaces fill their own background, so each needs the colour.
    for (QWidget* w : {content_, static_cast<QScrollArea*>(widget())->viewport()}) {
        if (!w)
            continue;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, color_);
        w->setPalette(pal);
        w->setFont(Font());
    }
}

const StoredProperties<TForm> TForm::storedProperties{
    {"KeyPreview", stored::boolean(&TForm::KeyPreview)},
    {"BorderIcons",
     [](TForm& f, const layout::Value& v, ReadContext&) {
         // Names combine as bits: biSystemMenu and biMinimize give 1 | 2 = 3. An unknown name adds
         // nothing, whereas an unknown BorderStyle raises EReadError.
         unsigned icons = 0;
         for (const auto& item : v.list())
             icons |= item == "biSystemMenu" ? biSystemMenu : item == "biMinimize" ? biMinimize
                      : item == "biMaximize" ? biMaximize : 0u;
         f.setBorderIcons(icons);
     }},
    {"Icon", [](TForm& f, const layout::Value& v, ReadContext&) { f.setIcon(iconFromResource(v.text())); }},
    {"OnCreate", stored::handler(&TForm::OnCreate)},
    {"OnShow", stored::handler(&TForm::OnShow)},
    {"OnHide", stored::handler(&TForm::OnHide)},
    {"OnDestroy", stored::handler(&TForm::OnDestroy)},
    {"OnActivate", stored::handler(&TForm::OnActivate)},
    {"OnDeactivate", stored::handler(&TForm::OnDeactivate)},
    {"OnClose", stored::handler(&TForm::OnClose)},
    {"OnCloseQuery", stored::handler(&TForm::OnCloseQuery)},
    {"ClientWidth",
     [](TForm& f, const layout::Value& v, ReadContext&) {
         // Width and height arrive as separate properties, so each call fills in the other from
         // the last client size, or from the outer size if none is set. On a new 320 x 240 form,
         // ClientWidth 400 first gives 400 x 240; ClientHeight 300 then gives 400 x 300.
         f.setClientSize(static_cast<int>(v.integer()), f.clientHeight_ > 0 ? f.clientHeight_ : f.Height());
     }},
    {"ClientHeight",
     [](TForm& f, const layout::Value& v, ReadContext&) {
         f.setClientSize(f.clientWidth_ > 0 ? f.clientWidth_ : f.Width(), static_cast<int>(v.integer()));
     }},
    {"AutoScroll", stored::boolean(&TForm::setAutoScroll)},
    {"BorderStyle",
     [](TForm& f, const layout::Value& v, ReadContext&) {
         const auto& style = v.text();
         if (style != "bsSizeable" && style != "bsSingle" && style != "bsDialog" && style != "bsNone" &&
             style != "bsToolWindow" && style != "bsSizeToolWin")
             throw rtl::EReadError("Invalid property value: " + style);
         f.borderStyle_ = style;
         f.applyWindowFlags();
     }},
    // Positions are pixels at 96 dots per inch and stay as stored; the toolkit scales the whole window.
    {"Scaled", stored::ignored<TForm>()},
    {"PixelsPerInch", stored::ignored<TForm>()},
    {"Position", stored::ignored<TForm>()},
    {"OldCreateOrder", stored::ignored<TForm>()},
    {"TextHeight", stored::ignored<TForm>()},
};

void TForm::Loaded()
{
    TWinControl::Loaded();
    // The tab chain: within each parent by TabOrder, entering a container at its place.
    std::vector<QWidget*> chain;
    std::function<void(const TWinControl*)> walk = [&](const TWinControl* parent) {
        std::vector<TWinControl*> kids;
        for (const auto& c : parent->Controls())
            if (auto* win = qobject_cast<TWinControl*>(c.data()))
                kids.push_back(win);
        // Stable, so controls with equal TabOrder keep their order in the parent; those left at
        // the default of -1 come first.
        std::stable_sort(kids.begin(), kids.end(),
                         [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
        for (auto* win : kids) {
            // A container that is no tab stop is left out, yet its children are still walked. A
            // panel of order 0 holding A and B, followed by a button of order 1, gives the chain
            // A, B, button.
            if (win->TabStop() && win->focusWidget())
                chain.push_back(win->focusWidget());
            walk(win);
        }
    };
    walk(this);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    updateScrollExtent();
}

void TForm::updateScrollExtent()
{
    // Takes the furthest right and bottom edges of the visible direct children. Controls at (10,
    // 10) sized 100 x 20 and at (200, 50) sized 80 x 25 give 280 x 75; with none visible the
    // minimum is 0 x 0 and no scrolling is needed.
    int right = 0, bottom = 0;
    for (const auto& c : Controls())
        if (c && c->Visible()) {
            right = std::max(right, c->Left() + c->Width());
            bottom = std::max(bottom, c->Top() + c->Height());
        }
    content_->setMinimumSize(right, bottom);
}

}  // namespace vcl
