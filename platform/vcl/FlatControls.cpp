/*
 * Draws flat versions of an edit, a combo box, a panel and a speed button. Each control owns the
 * behaviour and the colours, while a private Qt widget paints from them and reports mouse, focus
 * and key events back. The widget holds a pointer to its control, which the control's destructor
 * clears, and its paint code does nothing of its own once that pointer is null. Stored properties
 * are read through tables that bind a name to a setter, a field or a small parser; the edit puts
 * off its palette changes while it is loading.
 */
#include "FlatControls.h"

#include "StoredProperties.h"
#include "EventGuard.h"
#include "Layout.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>

namespace vcl {

namespace {

// The bottom and right lines are drawn last, so the top right and bottom left corners take their
// colour. All four lines lie inside r.
void frame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// All three groups are set, so the fill stays the same when the window loses activation or the
// widget is disabled.
void fillPalette(QWidget* w, const QColor& fill)
{
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, fill);
        pal.setColor(group, QPalette::Window, fill);
    }
    w->setPalette(pal);
}

}  // namespace

// ---- TFlatEdit

class FlatLineEdit : public QLineEdit {
public:
    FlatLineEdit()
    {
        setFrame(false);
        // The margins keep the text clear of the three one-pixel rings that paintEvent draws over
        // the edge.
        setTextMargins(3, 3, 3, 3);
        setAutoFillBackground(true);
        setAttribute(Qt::WA_Hover);
        // Any move of the focus can change this field's fill, even between two other widgets,
        // because the hover colour depends on whether a flat edit has the focus.
        QObject::connect(qApp, &QApplication::focusChanged, this, [this] {
            if (owner_)
                owner_->updateLook();
        });
    }
    bool hovered = false;
    // Set once the edit that wraps this field exists.
    void setOwner(TFlatEdit* owner) { owner_ = owner; }

protected:
    // Qt draws the text first, then three rings go on top: the border outside and two in the fill
    // colour. The rectangle is one pixel smaller each way because drawRect with a thin pen reaches
    // one pixel past the width: a 100-pixel field needs 99.
    void paintEvent(QPaintEvent* e) override
    {
        QLineEdit::paintEvent(e);
        if (!owner_)
            return;
        QPainter p(this);
        QColor fill = owner_->currentFill();
        QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(owner_->ColorBorder());
        p.drawRect(r);
        p.setPen(fill);
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.drawRect(r.adjusted(2, 2, -2, -2));
    }
    void enterEvent(QEnterEvent* e) override
    {
        QLineEdit::enterEvent(e);
        hovered = true;
        if (owner_)
            owner_->updateLook();
    }
    void leaveEvent(QEvent* e) override
    {
        QLineEdit::leaveEvent(e);
        hovered = false;
        if (owner_)
            owner_->updateLook();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        // What the operator types next replaces the text; but a click places the
        // caret, and a closing context menu gives back the caret it was opened at.
        if (e->reason() != Qt::MouseFocusReason && e->reason() != Qt::PopupFocusReason)
            selectAll();
    }
    void changeEvent(QEvent* e) override
    {
        QLineEdit::changeEvent(e);
        // Activation counts because currentFill gives the hover colour only in the active window.
        if (e->type() == QEvent::ActivationChange && owner_)
            owner_->updateLook();
    }

private:
    QPointer<TFlatEdit> owner_;
};

// The field is built before the TFlatEdit part exists, so it learns its owner only here, and
// events before that find a null owner.
TFlatEdit::TFlatEdit(TComponent* owner) : TEdit(owner, new FlatLineEdit)
{
    static_cast<FlatLineEdit*>(widget())->setOwner(this);
    updateLook();
}

// The widgets outlive the derived part of their control by a moment: they must not call back into it.
TFlatEdit::~TFlatEdit()
{
    // The QPointer in the widget would clear itself only in the QObject destructor, after this
    // part of the object is gone, so it is cleared by hand.
    if (auto* w = static_cast<FlatLineEdit*>(widget()))
        w->setOwner(nullptr);
}

// Focus wins over hover, and hover over the resting colour. At rest ParentColor decides between
// the control's own Color and colorFlat_.
QColor TFlatEdit::currentFill() const
{
    auto* w = static_cast<FlatLineEdit*>(widget());
    if (w->hasFocus())
        return colorFocused_;
    if (w->hovered && w->window()->isActiveWindow()) {
        // While one flat edit has the focus, no other lights up under the pointer. A focused flat
        // combo box does not prevent it, as its inner field is a plain QLineEdit.
        bool flatEditFocused = dynamic_cast<FlatLineEdit*>(QApplication::focusWidget()) != nullptr;
        if (!flatEditFocused)
            return colorFocused_;
    }
    return ParentColor() ? Color() : colorFlat_;
}

// The one place where a change of state reaches the widget. During loading it only sets the
// pending flag and leaves the palette alone.
void TFlatEdit::updateLook()
{
    if (!widget())
        return;
    if (Loading()) {
        appearancePending_ = true;
        return;
    }
    fillPalette(widget(), currentFill());
    widget()->update();
}

void TFlatEdit::appearanceChanged()
{
    // The base goes first, so that the fill chosen here is the last one set.
    TEdit::appearanceChanged();
    updateLook();
}

void TFlatEdit::setColorFlat(const QColor& c)
{
    colorFlat_ = c;
    updateLook();
}

void TFlatEdit::setColorFocused(const QColor& c)
{
    colorFocused_ = c;
    updateLook();
}

// The border is read from the control at each paint, so it is the repaint asked for by updateLook
// that shows the new colour.
void TFlatEdit::setColorBorder(const QColor& c)
{
    colorBorder_ = c;
    updateLook();
}

// The 6 is three pixels above and three below the text. With a font 15 pixels high the least
// height is 21: a stored 24 stays, a stored 19 becomes 21.
void TFlatEdit::Loaded()
{
    TEdit::Loaded();
    // The field is as high as its font's text plus the frame and a pixel of air.
    // A stored height was measured so with the face the layout names; a
    // substitute face with other metrics keeps it unless its text needs more.
    setHeight(std::max(Height(), QFontMetrics(Font()).height() + 6));
}

// The names are bound to the setters rather than the fields, so a colour read from a layout goes
// through updateLook like any other.
const StoredProperties<TFlatEdit> TFlatEdit::storedProperties{
    {"ColorFlat", stored::color(&TFlatEdit::setColorFlat)},
    {"ColorFocused", stored::color(&TFlatEdit::setColorFocused)},
    {"ColorBorder", stored::color(&TFlatEdit::setColorBorder)},
};

// ---- TFlatComboBox

namespace {

// Shared by the two rectangles below, which also serve painting and hit tests; they must agree on
// it.
constexpr int arrowButtonWidth = 16;

// The edit field inside the 3-px frame, and the drop-down button at the right end.
QRect editFieldRect(const QSize& box)
{
    // For a box of 100x21 the field is 78x15 at (3, 3), ending at x = 80, and the button is 16x19
    // at (83, 1), ending at x = 98 inside the border. The limit of 0 keeps a tiny box from getting
    // a negative size.
    return QRect(3, 3, std::max(0, box.width() - 6 - arrowButtonWidth), std::max(0, box.height() - 6));
}
QRect arrowButtonRect(const QSize& box) { return QRect(box.width() - 1 - arrowButtonWidth, 1, arrowButtonWidth, box.height() - 2); }

// Tells the toolkit where the box's parts lie: the edit field, and around it the
// drop-down button and the frame, which answer a click as the arrow does. The
// toolkit's combo box then opens its list on that click and keeps it open past
// the release of the same click.
class FlatComboStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        if (control == CC_ComboBox && part == SC_ComboBoxEditField)
            return editFieldRect(option->rect.size());
        if (control == CC_ComboBox && part == SC_ComboBoxArrow)
            return arrowButtonRect(option->rect.size());
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                     const QWidget* widget) const override
    {
        // In a 100x21 box a click at (1, 1) on the frame counts as the arrow, one at (10, 10) as
        // the field. Points outside the box are left to the base style.
        if (control == CC_ComboBox && option->rect.contains(point))
            return editFieldRect(option->rect.size()).contains(point) ? SC_ComboBoxEditField : SC_ComboBoxArrow;
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    }
};

}  // namespace

class FlatCombo : public QComboBox {
public:
    // setEditable comes first because lineEdit() is null until then. With NoInsert, typed text
    // confirmed by Enter is not added to the list.
    explicit FlatCombo(TFlatComboBox* owner) : owner_(owner)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setFrame(false);
        lineEdit()->setFrame(false);
        auto* style = new FlatComboStyle;
        // setStyle does not take ownership, so the style is made a child of the box and dies with
        // it.
        style->setParent(this);
        setStyle(style);
        // Keys pressed while the list is open go to the view, not to the box, so they are caught
        // there.
        view()->installEventFilter(this);
    }
    // Set by showPopup and cleared by hidePopup; the arrow's direction and DroppedDown() read it.
    bool open = false;
    void setOwner(TFlatComboBox* owner) { owner_ = owner; }

    QRect buttonRect() const { return arrowButtonRect(size()); }
    // Puts the edit field back inside the frame. The resize, show and change handlers call it
    // after the base class, which may have laid the field out in its own way.
    void placeEdit()
    {
        if (lineEdit())
            lineEdit()->setGeometry(editFieldRect(size()));
    }
    void showPopup() override
    {
        // Set before the base call so that the arrow already points up when the list appears.
        open = true;
        update();
        QComboBox::showPopup();
        // The list highlights the entry that the box's text names, or none: Enter
        // takes the highlighted entry, and typed text that names none must stay.
        const int match = findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // Comes after the base call, which picks a current entry of its own. An invalid index
        // clears the highlight.
        view()->setCurrentIndex(match >= 0 ? model()->index(match, modelColumn(), rootModelIndex()) : QModelIndex());
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        open = false;
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Enter while the list is open: the list closes and the key-down still reaches the box's handler.
        if (watched == view() && e->type() == QEvent::KeyPress && owner_) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The list closes before the key is passed on, so a handler that asks
                // DroppedDown() gets false. Returning true keeps the view from acting on the same
                // key.
                hidePopup();
                owner_->dispatchKey(e);
                return true;
            }
        }
        return QComboBox::eventFilter(watched, e);
    }
    // Replaces the base painting completely: background, border, button and arrow are drawn here,
    // while the text is painted by the edit field, a child widget.
    void paintEvent(QPaintEvent*) override
    {
        if (!owner_)
            return;
        QPainter p(this);
        QColor fill = owner_->Color();
        QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(rect(), fill);
        p.setPen(owner_->ColorBorder);
        p.drawRect(r);
        QRect b = buttonRect();
        p.fillRect(b, owner_->ColorArrowBackground);
        p.setPen(owner_->ColorBorder);
        p.drawRect(b.adjusted(0, 0, -1, -1));
        // A small triangle: down while closed, up while the list is open.
        const int cx = b.center().x() + 1, cy = b.center().y() + 1;
        QPainterPath arrow;
        // In a 100x21 box the button's centre is (90, 10), so cx = 91 and cy = 11. The closed
        // arrow then has its base from x = 88 to 94 at y = 10 and its tip at y = 13.
        if (open) {
            arrow.moveTo(cx - 3, cy + 1);
            arrow.lineTo(cx + 3, cy + 1);
            arrow.lineTo(cx, cy - 2);
        } else {
            arrow.moveTo(cx - 3, cy - 1);
            arrow.lineTo(cx + 3, cy - 1);
            arrow.lineTo(cx, cy + 2);
        }
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.fillPath(arrow, owner_->ColorArrow);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QComboBox::resizeEvent(e);
        placeEdit();
    }
    void showEvent(QShowEvent* e) override
    {
        QComboBox::showEvent(e);
        placeEdit();
    }
    void changeEvent(QEvent* e) override
    {
        QComboBox::changeEvent(e);
        placeEdit();
    }

private:
    QPointer<TFlatComboBox> owner_;
};

TFlatComboBox::TFlatComboBox(TComponent* owner) : TWinControl(owner)
{
    auto* combo = new FlatCombo(this);
    setWidget(combo);
    // The colour must be set before the call of appearanceChanged at the end, which fills the edit
    // field with it; that call also needs the widget in place.
    color_ = colorFromName("clWindow");
    combo->setFocusPolicy(Qt::StrongFocus);
    routeKeysOf(combo);
    // The signal comes for typed text and for text set by the program alike, so setText, setItems
    // and setItemIndex can all raise OnChange. Only loading is silent. An exception from the
    // handler ends in guarded().
    QObject::connect(combo, &QComboBox::editTextChanged, this, [this] {
        if (OnChange && !Loading())
            guarded([&] { OnChange(this); });
    });
    appearanceChanged();
}

TFlatComboBox::~TFlatComboBox()
{
    if (auto* w = static_cast<FlatCombo*>(widget()))
        w->setOwner(nullptr);
}

QWidget* TFlatComboBox::focusWidget() const { return widget(); }

// The inner field is a widget of its own and needs the fill and the font set on it directly.
void TFlatComboBox::appearanceChanged()
{
    TWinControl::appearanceChanged();
    if (auto* combo = static_cast<FlatCombo*>(widget())) {
        fillPalette(combo->lineEdit(), color_);
        combo->lineEdit()->setFont(Font());
        combo->update();
    }
}

QString TFlatComboBox::Text() const { return static_cast<QComboBox*>(widget())->currentText(); }
// As the system's drop-down box does, new text selects the entry that it
// names exactly, or no entry.
void TFlatComboBox::setText(const QString& text)
{
    auto* combo = static_cast<QComboBox*>(widget());
    // An entry that is not found gives -1, which deselects. The text follows the index because a
    // change of index rewrites the field: with entries A and B, "B" selects 1, while "C" selects
    // nothing and stays as typed.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
}

QStringList TFlatComboBox::Items() const
{
    QStringList items;
    auto* combo = static_cast<QComboBox*>(widget());
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The text is saved first because clear() empties the field as well. Adding entries to an empty
// box makes Qt select the first, which is why the index is reset before the text is put back.
void TFlatComboBox::setItems(const QStringList& items)
{
    auto* combo = static_cast<QComboBox*>(widget());
    QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);  // assigning the list selects nothing and keeps the typed text
    combo->setEditText(text);
}

int TFlatComboBox::ItemIndex() const { return static_cast<QComboBox*>(widget())->currentIndex(); }

void TFlatComboBox::setItemIndex(int index)
{
    auto* combo = static_cast<QComboBox*>(widget());
    // An index out of range means no selection: with three entries, 5 becomes -1. Unlike setItems,
    // this also empties the text.
    if (index < -1 || index >= combo->count())
        index = -1;
    combo->setCurrentIndex(index);
    if (index >= 0)
        combo->setEditText(combo->itemText(index));
    else
        combo->setEditText(QString());
}

bool TFlatComboBox::DroppedDown() const { return static_cast<FlatCombo*>(widget())->open; }

void TFlatComboBox::setDroppedDown(bool on)
{
    auto* combo = static_cast<FlatCombo*>(widget());
    if (on)
        combo->showPopup();
    else
        combo->hidePopup();
}

// setItemIndex checks against the entries present, so an ItemIndex applied before Items would end
// as -1. The colours go straight into fields without asking for a repaint, and show at the next
// one.
const StoredProperties<TFlatComboBox> TFlatComboBox::storedProperties{
    {"Items",
     [](TFlatComboBox& c, const layout::Value& v, ReadContext&) {
         QStringList items;
         for (const auto& item : v.list())
             items << QString::fromStdString(item);
         c.setItems(items);
     }},
    {"ItemIndex", stored::integer(&TFlatComboBox::setItemIndex)},
    {"Text", stored::text(&TFlatComboBox::setText)},
    {"Style",
     [](TFlatComboBox&, const layout::Value& v, ReadContext&) {
         if (v.text() != "csDropDown")
             throw rtl::EReadError("Invalid property value: only the editable drop-down style is supported");
     }},
    {"ColorBorder", stored::color(&TFlatComboBox::ColorBorder)},
    {"ColorArrow", stored::color(&TFlatComboBox::ColorArrow)},
    {"ColorArrowBackground", stored::color(&TFlatComboBox::ColorArrowBackground)},
    {"OnChange", stored::handler(&TFlatComboBox::OnChange)},
};

// ---- TFlatPanel

namespace {
class PanelWidget : public QWidget {
public:
    // The panel takes no focus from a click or the Tab key.
    explicit PanelWidget(TFlatPanel* owner) : owner_(owner) { setFocusPolicy(Qt::NoFocus); }
    void setOwner(TFlatPanel* owner) { owner_ = owner; }

protected:
    // The frame is drawn last so that a long caption cannot cover it.
    void paintEvent(QPaintEvent*) override
    {
        if (!owner_)
            return;
        QPainter p(this);
        p.fillRect(rect(), owner_->Color());
        if (!owner_->Caption().isEmpty()) {
            p.setPen(owner_->FontColor());
            p.setFont(owner_->Font());
            p.drawText(rect(), Qt::AlignCenter, owner_->Caption());
        }
        frame(p, rect(), owner_->ColorHighLight, owner_->ColorShadow);
    }

private:
    QPointer<TFlatPanel> owner_;
};
}  // namespace

TFlatPanel::TFlatPanel(TComponent* owner) : TWinControl(owner)
{
    setWidget(new PanelWidget(this));
    setTabStop(false);
    color_ = colorFromName("clBtnFace");
}

TFlatPanel::~TFlatPanel()
{
    if (auto* w = static_cast<PanelWidget*>(widget()))
        w->setOwner(nullptr);
}

// Leaves out the one-pixel frame: a 100x40 panel gives 98x38 at (1, 1). A panel under two pixels
// gives an empty size, not a negative one.
QRect TFlatPanel::clientRect() const { return QRect(1, 1, std::max(0, Width() - 2), std::max(0, Height() - 2)); }

const StoredProperties<TFlatPanel> TFlatPanel::storedProperties{
    {"ColorHighLight", stored::color(&TFlatPanel::ColorHighLight)},
    {"ColorShadow", stored::color(&TFlatPanel::ColorShadow)},
};

// ---- TFlatSpeedButton

namespace {
class SpeedButtonWidget : public QWidget {
public:
    // A click must not take the focus from the field the user is in. Hover and mouse tracking are
    // switched on for the highlight.
    explicit SpeedButtonWidget(TFlatSpeedButton* owner) : owner_(owner)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
    }
    void setOwner(TFlatSpeedButton* owner) { owner_ = owner; }
    bool hovered = false;
    bool pressed = false;  // the button went down on us and is still held
    bool inside = false;   // the pointer is inside while it is held

    // Held and with the pointer on it: dragging off lifts the button, dragging back pushes it down
    // again.
    bool down() const { return pressed && inside; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!owner_)
            return;
        QPainter p(this);
        // Pressed goes before hovered in both the fill and the frame. With tmAlways nothing is
        // filled and whatever lies behind shows through.
        const bool isDown = down();
        const bool hot = hovered || isDown;
        if (owner_->TransparentMode != TTransparentMode::tmAlways)
            p.fillRect(rect(), isDown ? owner_->ColorDown : hot ? owner_->ColorFocused : owner_->Color());
        const QRect r = rect();
        // The two edge colours change places, which makes the button look sunken; the caption
        // moves one pixel right and down with it.
        if (isDown)
            frame(p, r, owner_->ColorShadow, owner_->ColorHighLight);
        else if (hot)
            frame(p, r, owner_->ColorHighLight, owner_->ColorShadow);
        else
            frame(p, r, owner_->ColorBorder, owner_->ColorBorder);
        if (!owner_->Caption().isEmpty()) {
            p.setFont(owner_->Font());
            p.setPen(owner_->Enabled() ? owner_->FontColor() : palette().color(QPalette::Disabled, QPalette::WindowText));
            p.drawText(isDown ? rect().translated(1, 1) : rect(), Qt::AlignCenter | Qt::TextSingleLine, owner_->Caption());
        }
    }
    void enterEvent(QEnterEvent*) override
    {
        hovered = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        hovered = false;
        update();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        pressed = inside = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // While the button is held Qt sends moves from outside the widget too, so leaving and
        // coming back are both seen. It repaints only when the edge is crossed.
        bool now = rect().contains(e->position().toPoint());
        if (pressed && now != inside) {
            inside = now;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release without a press that began here is ignored, as is that of another button.
        if (e->button() != Qt::LeftButton || !pressed)
            return;
        const bool click = rect().contains(e->position().toPoint());
        pressed = inside = false;
        // The hover state is taken from where the pointer is at release.
        hovered = click;
        update();
        // The click comes last, with the state already cleared: the handler finds the button up,
        // and nothing here touches the widget afterwards.
        if (click && owner_)
            owner_->Click();
    }

private:
    QPointer<TFlatSpeedButton> owner_;
};
}  // namespace

TFlatSpeedButton::TFlatSpeedButton(TComponent* owner) : TControl(owner)
{
    setWidget(new SpeedButtonWidget(this));
    color_ = colorFromName("clBtnFace");
}

TFlatSpeedButton::~TFlatSpeedButton()
{
    if (auto* w = static_cast<SpeedButtonWidget*>(widget()))
        w->setOwner(nullptr);
}

bool TFlatSpeedButton::hovered() const { return static_cast<SpeedButtonWidget*>(widget())->hovered; }
// Follows the drawn state, so it is false while the mouse button is held with the pointer outside.
bool TFlatSpeedButton::pressed() const { return static_cast<SpeedButtonWidget*>(widget())->down(); }

// The colours are bound to plain fields and are read at the next paint. For TransparentMode, text
// that is neither tmAlways nor tmNotFocused gives tmNone, without an error.
const StoredProperties<TFlatSpeedButton> TFlatSpeedButton::storedProperties{
    {"ColorFocused", stored::color(&TFlatSpeedButton::ColorFocused)},
    {"ColorDown", stored::color(&TFlatSpeedButton::ColorDown)},
    {"ColorBorder", stored::color(&TFlatSpeedButton::ColorBorder)},
    {"ColorHighLight", stored::color(&TFlatSpeedButton::ColorHighLight)},
    {"ColorShadow", stored::color(&TFlatSpeedButton::ColorShadow)},
    {"TransparentMode",
     [](TFlatSpeedButton& b, const layout::Value& value, ReadContext&) {
         const auto& v = value.text();
         b.TransparentMode = v == "tmAlways" ? TTransparentMode::tmAlways
                           : v == "tmNotFocused" ? TTransparentMode::tmNotFocused : TTransparentMode::tmNone;
     }},
};

}  // namespace vcl
