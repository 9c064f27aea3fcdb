#pragma once
// Controls: a component with a widget. TControl places the widget inside its
// parent's client area and carries position, size, caption, colour and font;
// TWinControl can hold other controls, take the focus and receive keys.
//
// Colour and font follow the parent while ParentColor / ParentFont are on
// (setting a colour or a font turns them off, as a stored value does). Later
// controls of a parent are stacked over earlier ones.

#include "TComponent.h"
#include "Types.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace vcl {

class TWinControl;
class TForm;

// The colour of a stored name: "#RRGGBB" or a system colour such as "clBtnShadow".
QColor colorFromName(const std::string& name);

class TControl : public TComponent {
    Q_OBJECT
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    QWidget* widget() const { return widget_; }

    TWinControl* Parent() const { return parent_; }
    virtual void setParent(TWinControl* parent);
    // The form this control lies on, or null.
    TForm* parentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);
    void setLeft(int v) { SetBounds(v, top_, width_, height_); }
    void setTop(int v) { SetBounds(left_, v, width_, height_); }
    void setWidth(int v) { SetBounds(left_, top_, v, height_); }
    void setHeight(int v) { SetBounds(left_, top_, width_, v); }

    bool Visible() const { return visible_; }
    virtual void setVisible(bool visible);
    void Show() { setVisible(true); }
    void Hide() { setVisible(false); }
    bool Enabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

    QColor Color() const { return color_; }
    void setColor(const QColor& color);
    bool ParentColor() const { return parentColor_; }
    void setParentColor(bool on);

    QFont Font() const { return font_; }
    QColor FontColor() const { return fontColor_; }
    void setFont(const QFont& font);
    void setFontColor(const QColor& color);
    bool ParentFont() const { return parentFont_; }
    void setParentFont(bool on);

    TAlign Align() const { return align_; }
    void setAlign(TAlign align);

    TNotifyEvent OnClick;
    // Runs OnClick through the guard.
    virtual void Click();

    static const StoredProperties<TControl> storedProperties;  // what a layout may set
    void Loaded() override;

protected:
    // A subclass hands over its widget once, in its constructor.
    void setWidget(QWidget* widget);
    // Called when the caption, colour or font in force have changed.
    virtual void captionChanged() {}
    virtual void appearanceChanged();
    // Applies the appearance now, or once loading is over: a layout sets many
    // colours and fonts, and each application costs a palette change.
    void requestAppearance();
    bool appearancePending_ = false;
    // Re-reads colour and font from the parent where they follow it.
    void followParent();
    void placeWidget();

    QColor color_{Qt::white};

private:
    friend class TWinControl;
    QPointer<QWidget> widget_;
    QPointer<TWinControl> parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    QString caption_;
    bool parentColor_ = false;
    QFont font_;
    QColor fontColor_{Qt::black};
    bool parentFont_ = true;
    TAlign align_ = TAlign::alNone;
};

class TWinControl : public TControl {
    Q_OBJECT
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // Where child controls are placed; the widget itself unless a subclass says otherwise.
    virtual QWidget* clientWidget() const { return widget(); }
    // The client rectangle that aligned children fill, in the client widget's coordinates.
    virtual QRect clientRect() const;
    const std::vector<QPointer<TControl>>& Controls() const { return controls_; }

    int TabOrder() const { return tabOrder_; }
    void setTabOrder(int order) { tabOrder_ = order; }
    bool TabStop() const { return tabStop_; }
    void setTabStop(bool on);

    bool CanFocus() const;
    bool Focused() const;
    // Moves the input focus here; EInvalidOperation when the control cannot take it.
    virtual void SetFocus();

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    static const StoredProperties<TWinControl> storedProperties;  // what a layout may set

    // Routes one key event of this control's widget: the form's key preview,
    // then the control's handlers. True when a handler ended the key's processing.
    bool dispatchKey(QEvent* event);

    // The widget that takes the focus, or null for a control that never does.
    virtual QWidget* focusWidget() const { return widget(); }

protected:
    // Sends the key events of w through dispatchKey().
    void routeKeysOf(QWidget* w);
    void appearanceChanged() override;
    void realignChildren();

private:
    friend class TControl;
    std::vector<QPointer<TControl>> controls_;
    int tabOrder_ = -1;
    bool tabStop_ = true;
};

}  // namespace vcl
