/*
 * Keeps a control's bounds, colours, font and flags in the control itself and pushes them to its
 * widget, if it has one. Bounds and visibility go through placeWidget; colours and font go through
 * requestAppearance, which waits for Loaded while a layout is being read. A parent's change of
 * appearance runs down to the controls that follow it. Keys travel the other way: an event filter
 * on the widget hands them to dispatchKey, which offers them to the form and then to the control.
 */
#include "TControl.h"

#include "EventGuard.h"
#include "Layout.h"
#include "StoredProperties.h"
#include "TForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include <algorithm>
#include <map>

namespace vcl {

QColor colorFromName(const std::string& name)
{
    // A '#' name that QColor cannot parse falls through to the tables, misses there too and ends
    // in the exception.
    if (!name.empty() && name[0] == '#') {
        QColor c(QString::fromStdString(name));
        if (c.isValid())
            return c;
    }
    // System colours come from the desktop's palette, as the colour scheme sets them.
    static const std::map<std::string, QPalette::ColorRole> roles = {
        {"clBtnFace", QPalette::Button},       {"clBtnShadow", QPalette::Dark},
        {"clBtnHighlight", QPalette::Light},   {"clWindow", QPalette::Base},
        {"clWindowText", QPalette::WindowText}, {"clBtnText", QPalette::ButtonText},
        {"clActiveBorder", QPalette::Window},  {"clHighlight", QPalette::Highlight},
        {"clHighlightText", QPalette::HighlightedText},
    };
    // The palette is read on each call, but the caller gets a plain colour that does not follow a
    // later change of scheme.
    if (auto it = roles.find(name); it != roles.end())
        return QApplication::palette().color(it->second);
    static const std::map<std::string, QColor> fixed = {
        {"clWhite", QColor(0xFF, 0xFF, 0xFF)}, {"clBlack", QColor(0, 0, 0)},     {"clRed", QColor(0xFF, 0, 0)},
        {"clYellow", QColor(0xFF, 0xFF, 0)},   {"clNavy", QColor(0, 0, 0x80)},   {"clBlue", QColor(0, 0, 0xFF)},
        {"clGray", QColor(0x80, 0x80, 0x80)},  {"clSilver", QColor(0xC0, 0xC0, 0xC0)},
    };
    if (auto it = fixed.find(name); it != fixed.end())
        return it->second;
    throw rtl::EReadError("Invalid property value: colour " + name);
}

// ---- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl()
{
    // Leaves the parent's list first, so that the parent's loops over its controls no longer reach
    // this one.
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    delete widget_.data();
}

void TControl::setWidget(QWidget* widget)
{
    widget_ = widget;
    // Stays hidden until placeWidget applies visible_, which it does only once there is a parent.
    widget_->hide();
    requestAppearance();
}

TForm* TControl::parentForm() const
{
    // The search starts at the control itself, so a form is its own parent form; dispatchKey
    // allows for that.
    for (const TControl* c = this; c; c = c->parent_)
        if (auto* form = qobject_cast<TForm*>(const_cast<TControl*>(c)))
            return form;
    return nullptr;
}

void TControl::setParent(TWinControl* parent)
{
    // Setting the same parent again must change nothing, or the control would move to the end of
    // the list and to the top of the stacking order.
    if (parent_ == parent)
        return;
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_) {
        parent_->controls_.push_back(this);
        if (widget_) {
            // Qt hides a widget when its parent changes; placeWidget at the end shows it again if
            // visible_ is set.
            widget_->setParent(parent_->clientWidget());
            widget_->raise();  // later controls lie over earlier ones
        }
        followParent();
    } else if (widget_) {
        // Without a parent the widget is a hidden top-level one, and placeWidget returns early, so
        // it does not appear as a window of its own.
        widget_->setParent(nullptr);
    }
    placeWidget();
}

void TControl::placeWidget()
{
    // Until there are both a widget and a parent, bounds and visibility are only stored; setParent
    // comes back here to apply them.
    if (!widget_ || !parent_)
        return;
    // Only alClient computes bounds here. It overwrites the stored ones: in a client rectangle of
    // 300 by 200 at the origin the control becomes 0, 0, 300, 200, and keeps that size if the
    // alignment is later set to alNone.
    if (align_ == TAlign::alClient) {
        QRect r = parent_->clientRect();
        left_ = r.left(), top_ = r.top(), width_ = r.width(), height_ = r.height();
    }
    widget_->setGeometry(left_, top_, width_, height_);
    widget_->setVisible(visible_);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes become zero: a width of -10 is stored as 0. Under alClient, placeWidget
    // replaces all four values at once.
    left_ = left, top_ = top, width_ = std::max(0, width), height_ = std::max(0, height);
    placeWidget();
}

void TControl::setVisible(bool visible)
{
    visible_ = visible;
    placeWidget();
}

void TControl::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (widget_)
        widget_->setEnabled(enabled);
}

void TControl::setCaption(const QString& caption)
{
    // An unchanged caption skips captionChanged as well as the repaint.
    if (caption_ == caption)
        return;
    caption_ = caption;
    captionChanged();
    if (widget_)
        widget_->update();
}

void TControl::setColor(const QColor& color)
{
    color_ = color;
    // A colour of its own ends the following of the parent; otherwise the next followParent would
    // overwrite it.
    parentColor_ = false;
    requestAppearance();
}

void TControl::setParentColor(bool on)
{
    // Switching on takes the parent's colour at once; switching off keeps the colour last copied.
    parentColor_ = on;
    followParent();
}

void TControl::setFont(const QFont& font)
{
    font_ = font;
    parentFont_ = false;
    requestAppearance();
}

void TControl::setFontColor(const QColor& color)
{
    fontColor_ = color;
    // One flag covers the font and its colour, so setting only the colour also stops the family
    // and size from following the parent.
    parentFont_ = false;
    requestAppearance();
}

void TControl::setParentFont(bool on)
{
    parentFont_ = on;
    followParent();
}

void TControl::setAlign(TAlign align)
{
    align_ = align;
    placeWidget();
}

void TControl::followParent()
{
    // Without a parent the flags stay set and the present values remain; setParent calls this
    // again to copy the new parent's.
    if (parent_) {
        if (parentColor_)
            color_ = parent_->Color();
        if (parentFont_) {
            font_ = parent_->Font();
            fontColor_ = parent_->FontColor();
        }
    }
    requestAppearance();
}

void TControl::requestAppearance()
{
    // A layout sets many properties in a row; the pending flag turns their updates into a single
    // one in Loaded. Loading must be switched off before Loaded runs, or the request is only put
    // off again.
    if (Loading()) {
        appearancePending_ = true;
        return;
    }
    appearancePending_ = false;
    appearanceChanged();
}

void TControl::Loaded()
{
    if (appearancePending_)
        requestAppearance();
}

void TControl::appearanceChanged()
{
    if (!widget_)
        return;
    // Starts from the widget's own palette, so that roles not set below keep their colours.
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Window, color_);
    // The font's colour is the enabled text's; a disabled control's text takes the desktop's disabled style.
    const QPalette desktop = QApplication::palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, fontColor_);
        pal.setColor(QPalette::Inactive, role, fontColor_);
        pal.setColor(QPalette::Disabled, role, desktop.color(QPalette::Disabled, role));
    }
    widget_->setPalette(pal);
    widget_->setFont(font_);
    widget_->update();
}

void TControl::Click()
{
    if (OnClick)
        guarded([&] { OnClick(this); });
}

namespace {
TAlign alignFromName(const std::string& name)
{
    static const std::map<std::string, TAlign> names = {
        {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
        {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
    };
    auto it = names.find(name);
    if (it == names.end())
        throw rtl::EReadError("Invalid property value: " + name);
    return it->second;
}

QFont withStyle(QFont f, const std::vector<std::string>& style)
{
    // Each flag is set either way, so an empty list clears all three; other style names are passed
    // over.
    f.setBold(std::find(style.begin(), style.end(), "fsBold") != style.end());
    f.setItalic(std::find(style.begin(), style.end(), "fsItalic") != style.end());
    f.setUnderline(std::find(style.begin(), style.end(), "fsUnderline") != style.end());
    return f;
}

}  // namespace

// Each Font entry that carries an attribute changes it alone and keeps the others, so they combine
// in whatever order they are read. Each also ends ParentFont; a ParentFont of true applied after
// them brings the parent's font back.
const StoredProperties<TControl> TControl::storedProperties{
    {"Left", stored::integer(&TControl::setLeft)},
    {"Top", stored::integer(&TControl::setTop)},
    {"Width", stored::integer(&TControl::setWidth)},
    {"Height", stored::integer(&TControl::setHeight)},
    {"Caption", stored::text(&TControl::setCaption)},
    {"Visible", stored::boolean(&TControl::setVisible)},
    {"Enabled", stored::boolean(&TControl::setEnabled)},
    {"Color", stored::color(&TControl::setColor)},
    {"ParentColor", stored::boolean(&TControl::setParentColor)},
    {"ParentFont", stored::boolean(&TControl::setParentFont)},
    {"Align", [](TControl& c, const layout::Value& v, ReadContext&) { c.setAlign(alignFromName(v.text())); }},
    {"Font.Name",
     [](TControl& c, const layout::Value& v, ReadContext&) {
         QFont f = c.Font();
         f.setFamily(v.qtext());
         c.setFont(f);
     }},
    {"Font.Height",  // character height in pixels
     [](TControl& c, const layout::Value& v, ReadContext&) {
         QFont f = c.Font();
         // The sign is dropped: -11 and 11 both give 11 pixels.
         f.setPixelSize(static_cast<int>(std::abs(v.integer())));
         c.setFont(f);
     }},
    {"Font.Style", [](TControl& c, const layout::Value& v, ReadContext&) { c.setFont(withStyle(c.Font(), v.list())); }},
    {"Font.Color", stored::color(&TControl::setFontColor)},
    // Glyphs come from Unicode text; the charset only marks the font as the control's own.
    {"Font.Charset", [](TControl& c, const layout::Value&, ReadContext&) { c.setParentFont(false); }},
    {"OnClick", stored::handler(&TControl::OnClick)},
    {"Hint",
     [](TControl& c, const layout::Value& v, ReadContext&) {
         // The hint is stored only as the widget's tool tip, so a control without a widget drops
         // it.
         if (c.widget())
             c.widget()->setToolTip(v.qtext());
     }},
    {"ShowHint", stored::ignored<TControl>()},
    {"ParentShowHint", stored::ignored<TControl>()},
};

// ---- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Owned controls may be destroyed as late as in ~TComponent, when controls_ is already gone.
    // With parent_ still set, their destructors would reach into it.
    for (auto& c : controls_)
        if (c)
            c->parent_ = nullptr;
}

QRect TWinControl::clientRect() const { return QRect(0, 0, Width(), Height()); }

void TWinControl::setTabStop(bool on)
{
    // Without a tab stop the widget can still take the focus by a click.
    tabStop_ = on;
    if (auto* w = focusWidget())
        w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::CanFocus() const
{
    // A control's own flags do not show that a parent is hidden or disabled, so the whole chain is
    // checked.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return focusWidget() != nullptr;
}

bool TWinControl::Focused() const
{
    auto* w = focusWidget();
    return w && w->hasFocus();
}

void TWinControl::SetFocus()
{
    // The check also guarantees that there is a widget to focus.
    if (!CanFocus())
        throw rtl::EInvalidOperation("Cannot focus a disabled or invisible window");
    focusWidget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::appearanceChanged()
{
    TControl::appearanceChanged();
    // followParent ends in the child's own appearanceChanged, so the change runs on down the tree
    // and stops at controls that follow neither colour nor font. A child still being loaded takes
    // the values now and shows them in its Loaded.
    for (auto& c : controls_)
        if (c && (c->ParentColor() || c->ParentFont()))
            c->followParent();
}

void TWinControl::realignChildren()
{
    // For alClient this recomputes the bounds; for the other alignments it applies the stored ones
    // again.
    for (auto& c : controls_)
        if (c && c->Align() != TAlign::alNone)
            c->placeWidget();
}

const StoredProperties<TWinControl> TWinControl::storedProperties{
    {"TabOrder", stored::integer(&TWinControl::setTabOrder)},
    {"TabStop", stored::boolean(&TWinControl::setTabStop)},
    {"OnKeyDown", stored::handler(&TWinControl::OnKeyDown)},
    {"OnKeyUp", stored::handler(&TWinControl::OnKeyUp)},
    {"OnKeyPress", stored::handler(&TWinControl::OnKeyPress)},
    {"OnEnter", stored::handler(&TWinControl::OnEnter)},
    {"OnExit", stored::handler(&TWinControl::OnExit)},
};

namespace {

// Hands the key events of a widget to the control that routes them.
class KeyRouter : public QObject {
public:
    KeyRouter(TWinControl* control, QObject* parent) : QObject(parent), control_(control) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        // True keeps the event from the widget. Once the control is destroyed the pointer is null
        // and keys pass through untouched.
        return control_ && control_->dispatchKey(event);
    }

private:
    QPointer<TWinControl> control_;
};

}  // namespace

// The widget owns its router. Call this once for a widget: a second router would run the handlers
// again for every key that the first lets through.
void TWinControl::routeKeysOf(QWidget* w) { w->installEventFilter(new KeyRouter(this, w)); }

// Returns true when the key is used up. For a press the order is the form's OnKeyDown, the
// control's OnKeyDown, the form's OnKeyPress, the control's OnKeyPress. A handler that sets the
// code to 0 ends it there: if the form's OnKeyDown does so, none of the other three runs and the
// widget never sees the key.
bool TWinControl::dispatchKey(QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    TForm* form = parentForm();
    // When the form itself is the control, its handlers run as the control's own; without the
    // comparison they would run twice.
    const bool preview = form && form != this && form->KeyPreview;
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;  // the window moves the focus

    if (event->type() == QEvent::KeyRelease) {
        std::uint16_t code = virtualKeyFromQt(key->key());
        if (!code)
            return false;
        TShiftState shift = shiftFromQt(key->modifiers());
        bool ok = true;
        if (preview && form->OnKeyUp)
            ok = guarded([&] { form->OnKeyUp(form, code, shift); });
        if (ok && code && OnKeyUp)
            ok = guarded([&] { OnKeyUp(this, code, shift); });
        return !ok || code == 0;
    }

    std::uint16_t code = virtualKeyFromQt(key->key());
    // A key without a virtual key code skips OnKeyDown, but its text can still reach OnKeyPress.
    if (code) {
        TShiftState shift = shiftFromQt(key->modifiers());
        bool ok = true;
        if (preview && form->OnKeyDown)
            ok = guarded([&] { form->OnKeyDown(form, code, shift); });
        if (ok && code && OnKeyDown)
            ok = guarded([&] { OnKeyDown(this, code, shift); });
        if (!ok || code == 0)
            return true;  // a failure or a cleared key ends the key's processing
    }
    const QString text = key->text();
    // OnKeyPress takes one UTF-16 unit. Keys without text, and characters that need two units,
    // such as an emoji, go straight to the widget.
    if (text.size() == 1 && (OnKeyPress || (preview && form->OnKeyPress))) {
        char16_t ch = text.at(0).unicode();
        bool ok = true;
        if (preview && form->OnKeyPress)
            ok = guarded([&] { form->OnKeyPress(form, ch); });
        if (ok && ch && OnKeyPress)
            ok = guarded([&] { OnKeyPress(this, ch); });
        // A character set to 0 is not typed into the widget.
        if (!ok || ch == 0)
            return true;
    }
    return false;
}

}  // namespace vcl
