#pragma once
// The flat-style controls: edits, a combo box, panels and speed buttons drawn
// by hand in flat colours with thin frames.
//
// Flat edit: a 3-px frame, the outer pixel in ColorBorder, the inner two in the
// fill. The fill is ColorFocused while the edit has the focus, and also while
// the pointer is over it when the program's window is active and the focused
// control is not a flat edit; otherwise it is ColorFlat (or the parent's colour
// with ParentColor). Focus from the keyboard or from code selects all the text.
//
// Flat speed button: never takes the focus. It fills with Color, ColorFocused
// while the pointer is over it, ColorDown while pressed on it (tmAlways never
// fills); the frame is ColorBorder normally, highlight/shadow while hovered and
// shadow/highlight while pressed. A click needs the press and the release
// inside the button.

#include "StdCtrls.h"

#include <QStringList>

namespace vcl {

class TFlatEdit : public TEdit {
    Q_OBJECT
public:
    explicit TFlatEdit(TComponent* owner);
    ~TFlatEdit() override;
    QColor ColorFlat() const { return colorFlat_; }
    QColor ColorFocused() const { return colorFocused_; }
    QColor ColorBorder() const { return colorBorder_; }
    void setColorFlat(const QColor& c);
    void setColorFocused(const QColor& c);
    void setColorBorder(const QColor& c);
    // The colour the edit is filled with now.
    QColor currentFill() const;
    static const StoredProperties<TFlatEdit> storedProperties;  // what a layout may set
    void Loaded() override;

protected:
    void appearanceChanged() override;

private:
    friend class FlatLineEdit;
    void updateLook();
    QColor colorFlat_{0xE5, 0xE5, 0xE5};
    QColor colorFocused_{Qt::white};
    QColor colorBorder_{0x00, 0x20, 0x40};
};

class TFlatComboBox : public TWinControl {
    Q_OBJECT
public:
    explicit TFlatComboBox(TComponent* owner);
    ~TFlatComboBox() override;
    QString Text() const;
    void setText(const QString& text);
    QStringList Items() const;
    void setItems(const QStringList& items);
    int ItemIndex() const;
    void setItemIndex(int index);
    bool DroppedDown() const;
    void setDroppedDown(bool on);
    QColor ColorBorder{0xA0, 0x96, 0x83};
    QColor ColorArrow{Qt::black};
    QColor ColorArrowBackground{0xD9, 0xD6, 0xC5};
    TNotifyEvent OnChange;
    static const StoredProperties<TFlatComboBox> storedProperties;  // what a layout may set

    QWidget* focusWidget() const override;

protected:
    void appearanceChanged() override;
};

class TFlatPanel : public TWinControl {
    Q_OBJECT
public:
    explicit TFlatPanel(TComponent* owner);
    ~TFlatPanel() override;
    QColor ColorHighLight{0xA0, 0x96, 0x83};
    QColor ColorShadow{0xA0, 0x96, 0x83};
    QRect clientRect() const override;
    static const StoredProperties<TFlatPanel> storedProperties;  // what a layout may set

    QWidget* focusWidget() const override { return nullptr; }  // a panel is no tab stop
};

enum class TTransparentMode { tmAlways, tmNotFocused, tmNone };

class TFlatSpeedButton : public TControl {
    Q_OBJECT
public:
    explicit TFlatSpeedButton(TComponent* owner);
    ~TFlatSpeedButton() override;
    QColor ColorFocused{0xE0, 0xE0, 0xE0};
    QColor ColorDown{0xC0, 0xC0, 0xC0};
    QColor ColorBorder{0x80, 0x80, 0x80};
    QColor ColorHighLight{Qt::white};
    QColor ColorShadow{Qt::black};
    TTransparentMode TransparentMode = TTransparentMode::tmNone;
    bool hovered() const;
    bool pressed() const;
    static const StoredProperties<TFlatSpeedButton> storedProperties;  // what a layout may set
};

}  // namespace vcl
