#pragma once
// The printed parts of a report: bands, and the text labels on them. Both are
// components of the form that holds the report; which report a band belongs
// to, and which band a label sits on, is a separate link, as a control's
// parent is separate from its owner.
//
// All lengths are tenths of a millimetre, kept as the layout stores them.

#include "TComponent.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>

class QPainter;
class QPaintDevice;

namespace qr {

class TQuickRep;
class TQRLabel;

// The parts still alive of a list whose members may be destroyed in any order.
template <class T>
QList<T*> alive(const QList<QPointer<T>>& parts)
{
    QList<T*> result;
    for (const auto& part : parts)
        if (part)
            result << part.data();
    return result;
}

// Where a band draws during a run: the device, its resolution, and how far its
// origin lies in from the paper's corner (tenths of a millimetre).
struct QRCanvas {
    QPainter* painter = nullptr;
    QPaintDevice* device = nullptr;
    int dpiX = 96;
    int dpiY = 96;
    double offsetX = 0;
    double offsetY = 0;
};

enum TQRBandType { rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbColumnHeader, rbGroupHeader, rbGroupFooter };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TQRBand : public vcl::TComponent {
    Q_OBJECT
public:
    explicit TQRBand(vcl::TComponent* owner = nullptr);
    ~TQRBand() override;

    TQRBandType BandType = rbTitle;
    QColor Color = Qt::white;
    double Height = 0;  // Size.Values: height first, then width
    double Width = 0;

    void setParentReport(TQuickRep* report);
    TQuickRep* ParentReport() const { return report_; }
    QList<TQRLabel*> Labels() const;

    static const vcl::StoredProperties<TQRBand> storedProperties;  // what a layout may set

    // Fills the band and prints its labels with the band's corner at (left, top) on the paper.
    void print(const QRCanvas& canvas, double left, double top) const;

private:
    friend class TQRLabel;
    QPointer<TQuickRep> report_;
    QList<QPointer<TQRLabel>> labels_;
};

class TQRLabel : public vcl::TComponent {
    Q_OBJECT
public:
    explicit TQRLabel(vcl::TComponent* owner = nullptr);
    ~TQRLabel() override;

    double Height = 0;  // Size.Values: height, left, top, width
    double Left = 0;
    double Top = 0;
    double Width = 0;

    TAlignment Alignment = taLeftJustify;
    bool AutoSize = true;
    bool AutoStretch = false;
    bool WordWrap = true;
    bool Transparent = false;
    QColor Color = Qt::white;
    QColor FontColor = Qt::black;
    QFont Font;
    // The point size applied to Font once the layout has been read.
    int FontSize = 10;

    QString Caption() const { return caption_; }
    // Stores the caption and lays the label out at once.
    void setCaption(const QString& caption);
    const QStringList& Lines() const { return lines_; }

    void setBand(TQRBand* band);
    TQRBand* Band() const { return band_; }

    static const vcl::StoredProperties<TQRLabel> storedProperties;  // what a layout may set
    // Applies FontSize, as the layout reader does after reading every property.
    void Loaded() override;

    void print(const QRCanvas& canvas, double bandLeft, double bandTop) const;

private:
    void layOut();

    QString caption_;
    QStringList lines_;
    QPointer<TQRBand> band_;
};

}  // namespace qr
