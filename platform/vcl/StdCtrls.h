#pragma once
// The standard controls and the non-visual components that layouts use:
// label, edit, bitmap button, image, bevel, timer, data source.

#include "TControl.h"

#include <QImage>
#include <QPointer>

class QLineEdit;
class QTimer;

namespace vcl {

// A label draws its caption in its font; transparent, it lets what lies under
// it show through, opaque it fills its rectangle with its colour.
class TLabel : public TControl {
    Q_OBJECT
public:
    explicit TLabel(TComponent* owner);
    bool Transparent() const { return transparent_; }
    void setTransparent(bool on);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    static const StoredProperties<TLabel> storedProperties;  // what a layout may set
    void Loaded() override;

protected:
    void captionChanged() override;
    void appearanceChanged() override;

private:
    void adjustSize();
    bool transparent_ = false;
    bool autoSize_ = true;
};

// A single-line edit field.
class TEdit : public TWinControl {
    Q_OBJECT
public:
    explicit TEdit(TComponent* owner);
    QString Text() const;
    void setText(const QString& text);  // also in a read-only field
    bool ReadOnly() const;
    void setReadOnly(bool on);
    int MaxLength() const;
    void setMaxLength(int length);
    void SelectAll();
    QString SelText() const;
    TNotifyEvent OnChange;
    static const StoredProperties<TEdit> storedProperties;  // what a layout may set

protected:
    TEdit(TComponent* owner, QLineEdit* field);
    QLineEdit* field() const;

private:
    void wire();
};

// A push button with a caption and an optional glyph. A glyph picture may hold
// NumGlyphs images side by side (normal, disabled, ...); the first is shown.
class TBitBtn : public TWinControl {
    Q_OBJECT
public:
    explicit TBitBtn(TComponent* owner);
    static const StoredProperties<TBitBtn> storedProperties;  // what a layout may set
    void Loaded() override;
    const QImage& Glyph() const { return glyph_; }
    int NumGlyphs() const { return numGlyphs_; }

protected:
    void captionChanged() override;

private:
    void showGlyph();
    QImage glyph_;
    int numGlyphs_ = 1;
};

// A grid over a data source. Here it only holds its link and draws its frame:
// no form of this program shows one.
class TDBGrid : public TWinControl {
    Q_OBJECT
public:
    explicit TDBGrid(TComponent* owner);
    TComponent* DataSource() const { return dataSource_; }
    QFont TitleFont() const { return titleFont_; }
    static const StoredProperties<TDBGrid> storedProperties;  // what a layout may set

private:
    QPointer<TComponent> dataSource_;
    QFont titleFont_;
};

// A picture, drawn at its origin or stretched over the whole control, without smoothing.
class TImage : public TControl {
    Q_OBJECT
public:
    explicit TImage(TComponent* owner);
    const QImage& Picture() const { return picture_; }
    void setPicture(const QImage& picture);
    bool Stretch() const { return stretch_; }
    void setStretch(bool on);
    static const StoredProperties<TImage> storedProperties;  // what a layout may set

private:
    friend class ImageWidget;
    QImage picture_;
    bool stretch_ = false;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
    Q_OBJECT
public:
    explicit TBevel(TComponent* owner);
    TBevelShape Shape = TBevelShape::bsBox;
    TBevelStyle Style = TBevelStyle::bsLowered;
    static const StoredProperties<TBevel> storedProperties;  // what a layout may set
};

// A periodic timer; it runs while it is enabled, has an interval and an OnTimer handler.
class TTimer : public TComponent {
    Q_OBJECT
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    int Interval() const { return interval_; }
    void setInterval(int ms);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);
    void setOnTimer(TNotifyEvent handler);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    bool running() const;
    static const StoredProperties<TTimer> storedProperties;  // what a layout may set

private:
    void update();
    QTimer* timer_;
    int interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent onTimer_;
};

// Links a dataset to data-aware controls. Datasets are whatever component the
// database layer provides; the link only holds the reference.
class TDataSource : public TComponent {
    Q_OBJECT
public:
    explicit TDataSource(TComponent* owner);
    TComponent* DataSet() const { return dataSet_; }
    void setDataSet(TComponent* dataSet) { dataSet_ = dataSet; }
    static const StoredProperties<TDataSource> storedProperties;  // what a layout may set

private:
    QPointer<TComponent> dataSet_;
};

}  // namespace vcl
