// How the report's parts read their stored layouts. Report lengths are stored
// as decimal texts in tenths of a millimetre; settings that only matter to
// the designer or the screen are read and have no effect here.

#include "Layout.h"
#include "QRCtrls.h"
#include "QuickRep.h"
#include "TControl.h"

#include <algorithm>
#include <functional>
#include <string>

namespace qr {

namespace {

std::vector<double> lengths(const vcl::layout::Value& value, std::size_t count, const std::string& name)
{
    std::vector<double> result;
    for (const std::string& text : value.list()) {
        std::size_t used = 0;
        double v = 0;
        try {
            v = std::stod(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != text.size())
            throw rtl::EReadError("Invalid property value: " + name + " " + text);
        result.push_back(v);
    }
    if (result.size() != count)
        throw rtl::EReadError("Invalid property value: " + name + " needs " + std::to_string(count) + " lengths");
    return result;
}

bool startsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// What neither the page nor the paper shows: the designer's grid and units,
// frames (all off in our layouts), the report's own fonts and variables.
bool screenOnly(const std::string& name)
{
    static const char* const exact[] = {"Left", "Top", "Width", "Height", "Units", "Zoom", "SnapToGrid", "Options",
                                        "AlignToBottom", "ForceNewColumn", "ForceNewPage", "AlignToBand",
                                        "ParentFont", "Font.Charset"};
    return std::find_if(std::begin(exact), std::end(exact), [&](const char* e) { return name == e; }) != std::end(exact)
        || startsWith(name, "Frame.") || startsWith(name, "Functions.");
}

void readFont(QFont& font, QColor& color, const std::string& name, const vcl::layout::Value& value)
{
    if (name == "Font.Name") {
        font.setFamily(value.qtext());
    } else if (name == "Font.Height") {
        font.setPixelSize(static_cast<int>(std::abs(value.integer())));
    } else if (name == "Font.Style") {
        const auto& style = value.list();
        font.setBold(std::find(style.begin(), style.end(), "fsBold") != style.end());
        font.setItalic(std::find(style.begin(), style.end(), "fsItalic") != style.end());
        font.setUnderline(std::find(style.begin(), style.end(), "fsUnderline") != style.end());
    } else if (name == "Font.Color") {
        color = vcl::colorFromName(value.text());
    }
}

// A part names the part it sits on by reference, resolved once every part exists.
template <class Container>
void linkTo(const vcl::layout::Value& value, vcl::ReadContext& context, const char* what,
            std::function<void(Container*)> link)
{
    context.fixup(value.ref(), [link = std::move(link), path = value.ref().path, what](vcl::TComponent* c) {
        auto* container = qobject_cast<Container*>(c);
        if (!container)
            throw rtl::EReadError("Invalid property value: " + path + " is no " + what);
        link(container);
    });
}

}  // namespace

void TQuickRep::setStoredProperty(const std::string& name, const vcl::layout::Value& value, vcl::ReadContext& context)
{
    if (name == "Page.Values") {
        const auto v = lengths(value, Page.Values.size(), name);
        std::copy(v.begin(), v.end(), Page.Values.begin());
    } else if (name == "Page.PaperSize") {
        const std::string& size = value.text();
        Page.PaperSize = size == "Custom" ? Custom : size == "A4" ? A4 : size == "Letter" ? Letter : Default;
    } else if (name == "Page.Orientation") {
        Page.Orientation = value.text() == "poLandscape" ? poLandscape : poPortrait;
    } else if (name == "Page.Columns") {
        Page.Columns = static_cast<int>(value.integer());
    } else if (name == "PrinterSettings.Copies") {
        PrinterSettings.Copies = static_cast<int>(value.integer());
    } else if (name == "PrinterSettings.Duplex") {
        PrinterSettings.Duplex = value.boolean();
    } else if (name == "PrinterSettings.FirstPage") {
        PrinterSettings.FirstPage = static_cast<int>(value.integer());
    } else if (name == "PrinterSettings.LastPage") {
        PrinterSettings.LastPage = static_cast<int>(value.integer());
    } else if (name == "PrinterSettings.OutputBin") {
        PrinterSettings.OutputBin = value.text() == "Auto" ? Auto : First;
    } else if (name == "PrintIfEmpty") {
        PrintIfEmpty = value.boolean();
    } else if (name == "ShowProgress") {
        ShowProgress = value.boolean();
    } else if (name == "ReportTitle") {
        ReportTitle = value.qtext();
    } else if (name == "DataSet") {
        context.fixup(value.ref(), [this](vcl::TComponent* c) { DataSet = c; });
    } else if (startsWith(name, "Font.")) {
        QFont font;
        QColor color;
        readFont(font, color, name, value);
    } else if (!screenOnly(name)) {
        vcl::TComponent::setStoredProperty(name, value, context);
    }
}

void TQRBand::setStoredProperty(const std::string& name, const vcl::layout::Value& value, vcl::ReadContext& context)
{
    if (name == "Parent") {
        linkTo<TQuickRep>(value, context, "report", [this](TQuickRep* report) { setParentReport(report); });
    } else if (name == "Size.Values") {
        const auto v = lengths(value, 2, name);
        Height = v[0];
        Width = v[1];
    } else if (name == "BandType") {
        const std::string& type = value.text();
        BandType = type == "rbTitle"        ? rbTitle
            : type == "rbPageHeader"       ? rbPageHeader
            : type == "rbPageFooter"       ? rbPageFooter
            : type == "rbSummary"          ? rbSummary
            : type == "rbColumnHeader"     ? rbColumnHeader
                                           : rbDetail;
    } else if (name == "Color") {
        Color = vcl::colorFromName(value.text());
    } else if (startsWith(name, "Font.")) {
        QFont unused;
        QColor color;
        readFont(unused, color, name, value);
    } else if (!screenOnly(name)) {
        vcl::TComponent::setStoredProperty(name, value, context);
    }
}

void TQRLabel::setStoredProperty(const std::string& name, const vcl::layout::Value& value, vcl::ReadContext& context)
{
    if (name == "Parent") {
        linkTo<TQRBand>(value, context, "band", [this](TQRBand* band) { setBand(band); });
    } else if (name == "Size.Values") {
        const auto v = lengths(value, 4, name);
        Height = v[0];
        Left = v[1];
        Top = v[2];
        Width = v[3];
    } else if (name == "Caption") {
        setCaption(value.qtext());
    } else if (name == "Alignment") {
        const std::string& a = value.text();
        Alignment = a == "taRightJustify" ? taRightJustify : a == "taCenter" ? taCenter : taLeftJustify;
    } else if (name == "AutoSize") {
        AutoSize = value.boolean();
    } else if (name == "AutoStretch") {
        AutoStretch = value.boolean();
    } else if (name == "WordWrap") {
        WordWrap = value.boolean();
    } else if (name == "Transparent") {
        Transparent = value.boolean();
    } else if (name == "Color") {
        Color = vcl::colorFromName(value.text());
    } else if (name == "FontSize") {
        FontSize = static_cast<int>(value.integer());
    } else if (startsWith(name, "Font.")) {
        readFont(Font, FontColor, name, value);
    } else if (!screenOnly(name)) {
        vcl::TComponent::setStoredProperty(name, value, context);
    }
}

void registerReportClasses()
{
    vcl::registerClass<TQuickRep>("TQuickRep");
    vcl::registerClass<TQRBand>("TQRBand");
    vcl::registerClass<TQRLabel>("TQRLabel");
}

}  // namespace qr
