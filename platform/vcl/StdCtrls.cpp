/*
 * Gives the form's standard controls their look and behaviour on top of Qt widgets. Labels,
 * images, bevels and the inert grid draw themselves through a paint function that reads the
 * control's fields at each repaint, so their setters store a value and ask for an update; edits
 * and buttons wrap a Qt widget and pass its signals on. The timer and the data source have no
 * widget. When a form is read, each class's table of stored properties turns a name in the layout
 * into a setter call, a direct assignment or a deliberately ignored entry. References to other
 * components go through the read context's fixup, and controls that need all their properties
 * together finish in Loaded.
 */
#include "StdCtrls.h"

#include "StoredProperties.h"
#include "EventGuard.h"
#include "Graphics.h"
#include "Layout.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace vcl {

namespace {

// A widget that paints itself through a function and reports clicks: a press
// and a release inside it with the left button.
class PaintedWidget : public QWidget {
public:
    std::function<void(QPainter&)> paint;
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (paint)
            paint(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Qt keeps sending mouse events to the widget that got the press, even with the pointer
        // outside it, so the release has to check the position itself. The flag is cleared before
        // the handler is called, so a handler that runs its own event loop starts with no press
        // pending.
        bool wasPressed = pressed_;
        pressed_ = false;
        if (e->button() == Qt::LeftButton && wasPressed && rect().contains(e->position().toPoint()) && clicked)
            clicked();
    }

private:
    bool pressed_ = false;
};

}  // namespace

// ---- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner)
{
    auto* w = new PaintedWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // Caption, font and colours are fetched at paint time and no copy is kept here. The disabled
    // text colour comes from the widget's palette, not from the label's font.
    w->paint = [this, w](QPainter& p) {
        if (!transparent_)
            p.fillRect(w->rect(), Color());
        p.setFont(Font());
        p.setPen(Enabled() ? FontColor() : w->palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(w->rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Caption());
    };
    w->clicked = [this] { Click(); };
    setWidget(w);
    setParentColor(true);
}

void TLabel::setTransparent(bool on)
{
    transparent_ = on;
    widget()->update();
}

void TLabel::setAutoSize(bool on)
{
    autoSize_ = on;
    adjustSize();
}

// Fits the label to one line of its caption and leaves its top left corner in place. While the
// form loads it does nothing, since caption and font may arrive in either order; Loaded then
// measures once with both known.
void TLabel::adjustSize()
{
    if (!autoSize_ || Loading())
        return;
    QFontMetrics m(Font());
    SetBounds(Left(), Top(), m.horizontalAdvance(Caption()), m.height());
}

void TLabel::captionChanged() { adjustSize(); }

void TLabel::appearanceChanged()
{
    TControl::appearanceChanged();
    adjustSize();
}

void TLabel::Loaded()
{
    TControl::Loaded();
    adjustSize();
}

const StoredProperties<TLabel> TLabel::storedProperties{
    {"Transparent", stored::boolean(&TLabel::setTransparent)},
    {"AutoSize", stored::boolean(&TLabel::setAutoSize)},
};

// ---- TEdit

TEdit::TEdit(TComponent* owner) : TEdit(owner, new QLineEdit) {}

// setWidget has to come before wire, because field() is only a cast of widget(). Any class derived
// from QLineEdit can be passed in.
TEdit::TEdit(TComponent* owner, QLineEdit* field) : TWinControl(owner)
{
    setWidget(field);
    color_ = colorFromName("clWindow");
    appearanceChanged();
    wire();
}

void TEdit::wire()
{
    QLineEdit* f = field();
    f->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(f, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires when code calls setText with a different text, so OnChange is not
        // limited to typing.
        if (OnChange && !Loading())  // the stored text is no change
            guarded([&] { OnChange(this); });
    });
    routeKeysOf(f);
}

// The cast is unchecked and relies on the constructor having installed a QLineEdit.
QLineEdit* TEdit::field() const { return static_cast<QLineEdit*>(widget()); }
QString TEdit::Text() const { return field()->text(); }
void TEdit::setText(const QString& text) { field()->setText(text); }
bool TEdit::ReadOnly() const { return field()->isReadOnly(); }
void TEdit::setReadOnly(bool on) { field()->setReadOnly(on); }
// 0 stands for no limit on the outside, while Qt's own default of 32767 stands for it inside.
// Setting 0 or -1 stores 32767 and reads back as 0; setting 10 reads back as 10.
int TEdit::MaxLength() const { return field()->maxLength() == 32767 ? 0 : field()->maxLength(); }
void TEdit::setMaxLength(int length) { field()->setMaxLength(length > 0 ? length : 32767); }
void TEdit::SelectAll() { field()->selectAll(); }
QString TEdit::SelText() const { return field()->selectedText(); }

const StoredProperties<TEdit> TEdit::storedProperties{
    {"Text", stored::text(&TEdit::setText)},
    {"ReadOnly", stored::boolean(&TEdit::setReadOnly)},
    {"MaxLength", stored::integer(&TEdit::setMaxLength)},
    {"OnChange", stored::handler(&TEdit::OnChange)},
};

// ---- TBitBtn

TBitBtn::TBitBtn(TComponent* owner) : TWinControl(owner)
{
    auto* button = new QPushButton;
    QObject::connect(button, &QPushButton::clicked, this, [this] { Click(); });
    setWidget(button);
    routeKeysOf(button);
    color_ = colorFromName("clBtnFace");
}

// QPushButton takes an ampersand in the text as the mark of the shortcut letter.
void TBitBtn::captionChanged()
{
    QString text = Caption();
    static_cast<QPushButton*>(widget())->setText(text);
}

const StoredProperties<TBitBtn> TBitBtn::storedProperties{
    {"Glyph.Data",
     [](TBitBtn& b, const layout::Value& v, ReadContext&) {
         b.glyph_ = decodePicture(findResource(v.text()));
         b.showGlyph();
     }},
    {"NumGlyphs",
     [](TBitBtn& b, const layout::Value& v, ReadContext&) {
         // The lower bound of 1 keeps the division in showGlyph valid. Picture and count each
         // refresh the icon, so they may be stored in either order.
         b.numGlyphs_ = std::clamp(static_cast<int>(v.integer()), 1, 4);
         b.showGlyph();
     }},
    // Only the one picture is shown; the button's kind sets no result of its own here.
    {"Kind", stored::ignored<TBitBtn>()},
    {"ModalResult", stored::ignored<TBitBtn>()},
};

void TBitBtn::Loaded()
{
    TWinControl::Loaded();
    showGlyph();
}

void TBitBtn::showGlyph()
{
    auto* button = static_cast<QPushButton*>(widget());
    if (glyph_.isNull()) {
        button->setIcon(QIcon());
        return;
    }
    // The glyph file holds its pictures side by side and the leftmost is used: a 32 pixel wide
    // image with a count of 2 gives a 16 pixel icon.
    const int width = glyph_.width() / numGlyphs_;
    QImage first = glyph_.copy(0, 0, width, glyph_.height());
    button->setIcon(QIcon(QPixmap::fromImage(first)));
    button->setIconSize(first.size());
}

// ---- TDBGrid

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner)
{
    auto* w = new PaintedWidget;
    w->setFocusPolicy(Qt::StrongFocus);
    w->paint = [this, w](QPainter& p) {
        p.fillRect(w->rect(), Color());
        p.setPen(colorFromName("clBtnShadow"));
        // A one pixel pen draws the right and bottom edges at x + width and y + height, so the
        // rectangle is shrunk by one; otherwise those two edges would fall outside the widget.
        p.drawRect(w->rect().adjusted(0, 0, -1, -1));
    };
    setWidget(w);
    routeKeysOf(w);
    color_ = colorFromName("clWindow");
}

const StoredProperties<TDBGrid> TDBGrid::storedProperties{
    {"DataSource",
     [](TDBGrid& g, const layout::Value& v, ReadContext& context) {
         // The callback holds a reference to the grid, so the grid must still exist when the
         // target is delivered.
         context.fixup(v.ref(), [&g](TComponent* target) { g.dataSource_ = target; });
     }},
    {"TitleFont.Name", [](TDBGrid& g, const layout::Value& v, ReadContext&) { g.titleFont_.setFamily(v.qtext()); }},
    {"TitleFont.Height",
     [](TDBGrid& g, const layout::Value& v, ReadContext&) {
         // The sign is dropped: -11 and 11 both give an 11 pixel font.
         g.titleFont_.setPixelSize(static_cast<int>(std::abs(v.integer())));
     }},
    // An inert grid keeps only the title font's face and size.
    {"TitleFont.Charset", stored::ignored<TDBGrid>()},
    {"TitleFont.Color", stored::ignored<TDBGrid>()},
    {"TitleFont.Style", stored::ignored<TDBGrid>()},
};

// ---- TImage

TImage::TImage(TComponent* owner) : TControl(owner)
{
    auto* w = new PaintedWidget;
    w->setFocusPolicy(Qt::NoFocus);
    w->paint = [this, w](QPainter& p) {
        if (picture_.isNull())
            return;
        // With smoothing off, a stretched picture keeps hard pixel edges. Unstretched, it is drawn
        // at its own size from the top left corner and the widget's edge cuts off the rest.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (stretch_)
            p.drawImage(w->rect(), picture_);
        else
            p.drawImage(QPoint(0, 0), picture_);
    };
    w->clicked = [this] { Click(); };
    setWidget(w);
}

void TImage::setPicture(const QImage& picture)
{
    picture_ = picture;
    widget()->update();
}

void TImage::setStretch(bool on)
{
    stretch_ = on;
    widget()->update();
}

const StoredProperties<TImage> TImage::storedProperties{
    {"Picture.Data",
     [](TImage& i, const layout::Value& v, ReadContext&) { i.setPicture(decodePicture(findResource(v.text()))); }},
    {"Stretch", stored::boolean(&TImage::setStretch)},
};

// ---- TBevel

TBevel::TBevel(TComponent* owner) : TControl(owner)
{
    auto* w = new PaintedWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to whatever lies beneath, so a bevel laid over other controls does
    // not block them.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->paint = [this, w](QPainter& p) {
        QColor dark = colorFromName("clBtnShadow"), light = colorFromName("clBtnHighlight");
        QColor topLeft = Style == TBevelStyle::bsLowered ? dark : light;
        QColor bottomRight = Style == TBevelStyle::bsLowered ? light : dark;
        // The last column and row are one less than the size. At a height of 20, b is 19 and a
        // bottom line takes rows 18 and 19, one in each colour, which gives the etched look.
        const int r = w->width() - 1, b = w->height() - 1;
        if (Shape == TBevelShape::bsBox) {
            p.setPen(topLeft);
            p.drawLine(0, 0, r, 0);
            p.drawLine(0, 0, 0, b);
            p.setPen(bottomRight);
            p.drawLine(0, b, r, b);
            p.drawLine(r, 0, r, b);
        } else if (Shape == TBevelShape::bsTopLine) {
            p.setPen(topLeft);
            p.drawLine(0, 0, r, 0);
            p.setPen(bottomRight);
            p.drawLine(0, 1, r, 1);
        } else if (Shape == TBevelShape::bsBottomLine) {
            p.setPen(topLeft);
            p.drawLine(0, b - 1, r, b - 1);
            p.setPen(bottomRight);
            p.drawLine(0, b, r, b);
        }
    };
    setWidget(w);
}

const StoredProperties<TBevel> TBevel::storedProperties{
    {"Shape",
     [](TBevel& b, const layout::Value& value, ReadContext&) {
         // An unknown shape name stops the reading with an error, whereas for Style below any text
         // other than bsRaised means lowered.
         const auto& v = value.text();
         b.Shape = v == "bsBox" ? TBevelShape::bsBox : v == "bsFrame" ? TBevelShape::bsFrame
                 : v == "bsTopLine" ? TBevelShape::bsTopLine : v == "bsBottomLine" ? TBevelShape::bsBottomLine
                 : v == "bsSpacer" ? TBevelShape::bsSpacer : throw rtl::EReadError("Invalid property value: " + v);
     }},
    {"Style",
     [](TBevel& b, const layout::Value& v, ReadContext&) {
         b.Style = v.text() == "bsRaised" ? TBevelStyle::bsRaised : TBevelStyle::bsLowered;
     }},
};

// ---- TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer(this))
{
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        if (onTimer_)
            guarded([&] { onTimer_(this); });
    });
}

TTimer::~TTimer() { timer_->stop(); }

void TTimer::setInterval(int ms)
{
    interval_ = ms;
    update();
}

void TTimer::setEnabled(bool on)
{
    enabled_ = on;
    update();
}

void TTimer::setOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    update();
}

bool TTimer::running() const { return timer_->isActive(); }

// Starts the timer only when it is enabled, has a positive interval and has a handler. Each setter
// ends here, so the three may be set in any order and the last one needed starts it: interval 1000
// and enabled without a handler stays idle until setOnTimer. Every call stops the timer first, so
// changing any of them begins a full new interval.
void TTimer::update()
{
    timer_->stop();
    if (enabled_ && interval_ > 0 && onTimer_) {
        timer_->start(interval_);
        // Qt reports a failed start only through the inactive state. The setter's new value is
        // already stored when this raises.
        if (!timer_->isActive())
            throw rtl::EOutOfResources("Not enough timers available");
    }
}

const StoredProperties<TTimer> TTimer::storedProperties{
    {"Interval", stored::integer(&TTimer::setInterval)},
    {"Enabled", stored::boolean(&TTimer::setEnabled)},
    {"OnTimer",
     [](TTimer& t, const layout::Value& v, ReadContext& context) { t.setOnTimer(context.handler<TNotifyEvent>(v)); }},
};

// ---- TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

const StoredProperties<TDataSource> TDataSource::storedProperties{
    {"DataSet",
     [](TDataSource& d, const layout::Value& v, ReadContext& context) {
         // As with the grid, the data source must outlive the pending callback.
         context.fixup(v.ref(), [&d](TComponent* target) { d.setDataSet(target); });
     }},
};

}  // namespace vcl
