// How the report's parts read their stored layouts. Report lengths are stored
// as decimal texts in tenths of a millimetre; settings that only matter to
// the designer or the screen are read and have no effect here.

#include "Layout.h"
#include "QRCtrls.h"
#include "QuickRep.h"
#include "StoredProperties.h"
#include "TControl.h"

#include <algorithm>
#include <functional>
#include <string>

namespace qr {

namespace {

// Reads a list of decimal texts into exactly count numbers, or throws EReadError naming the
// property. Callers can therefore index the result up to count - 1 without a check of their own.
std::vector<double> lengths(const vcl::layout::Value& value, std::size_t count, const std::string& name)
{
    std::vector<double> result;
    for (const std::string& text : value.list()) {
        std::size_t used = 0;
        double v = 0;
        try {
            // used receives the number of characters taken, so 12mm stops at 2 of 4 and is refused
            // below, while 2970.5 is taken whole.
            v = std::stod(text, &used);
        } catch (const std::exception&) {
            // With used at 0 a non-empty text fails the size check below, so a text that stod
            // rejects ends in the same EReadError as one with trailing characters.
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

using Value = vcl::layout::Value;
using vcl::ReadContext;

template <class C>
using Setters = std::vector<std::pair<std::string, typename vcl::StoredProperties<C>::Setter>>;

// What neither the page nor the paper shows: the designer's grid and units,
// frames (all off in our layouts), the report's own fonts and variables.
template <class C>
Setters<C> withScreenOnly(Setters<C> setters)
{
    // Left, Top, Width and Height have no effect under these names, even for a label; the printed
    // lengths come from Page.Values and Size.Values instead.
    for (const char* name : {"Left", "Top", "Width", "Height", "Units", "Zoom", "SnapToGrid", "Options", "AlignToBottom",
                             "ForceNewColumn", "ForceNewPage", "AlignToBand", "ParentFont", "Font.Charset", "Frame.*",
                             "Functions.*"})
        setters.emplace_back(name, vcl::stored::ignored<C>());
    return setters;
}

// The font settings, one setter each; a part without a font of its own reads
// them and keeps nothing.
using FontSetter = void (*)(QFont&, QColor&, const Value&);
// No entry captures anything, so plain function pointers will do; withFont supplies the font and
// colour to write to. Font.Height keeps only the magnitude, so -13 and 13 both give 13 pixels.
const std::pair<const char*, FontSetter> fontSetters[] = {
    {"Font.Name", [](QFont& font, QColor&, const Value& v) { font.setFamily(v.qtext()); }},
    {"Font.Height", [](QFont& font, QColor&, const Value& v) { font.setPixelSize(static_cast<int>(std::abs(v.integer()))); }},
    {"Font.Style",
     [](QFont& font, QColor&, const Value& v) {
         const auto& style = v.list();
         const auto has = [&style](const char* s) { return std::find(style.begin(), style.end(), s) != style.end(); };
         // Each flag is written either way, so a list holding only fsBold also turns italic and
         // underline off.
         font.setBold(has("fsBold"));
         font.setItalic(has("fsItalic"));
         font.setUnderline(has("fsUnderline"));
     }},
    {"Font.Color", [](QFont&, QColor& color, const Value& v) { color = vcl::colorFromName(v.text()); }},
};

// Adds the font entries to a table. font and color point to members, not to objects, so a setter
// finds the field in whichever part is being read; null means the part keeps no such setting.
template <class C>
Setters<C> withFont(Setters<C> setters, QFont C::*font = nullptr, QColor C::*color = nullptr)
{
    for (const auto& [name, set] : fontSetters)
        setters.emplace_back(name, [set = set, font, color](C& c, const Value& v, ReadContext&) {
            // Takes the write when no member was given, so the table's functions need no null
            // case.
            QFont unusedFont;
            QColor unusedColor;
            set(font ? c.*font : unusedFont, color ? c.*color : unusedColor, v);
        });
    setters.emplace_back("Font.*", vcl::stored::ignored<C>());
    return setters;
}

// A part names the part it sits on by reference, resolved once every part exists.
template <class Container>
void linkTo(const vcl::layout::Value& value, vcl::ReadContext& context, const char* what,
            std::function<void(Container*)> link)
{
    // The link runs later, so the path is copied now, while what stays a bare pointer and has to
    // be a string literal or live as long. qobject_cast gives null for a component of another
    // class, which ends in EReadError.
    context.fixup(value.ref(), [link = std::move(link), path = value.ref().path, what](vcl::TComponent* c) {
        auto* container = qobject_cast<Container*>(c);
        if (!container)
            throw rtl::EReadError("Invalid property value: " + path + " is no " + what);
        link(container);
    });
}

}  // namespace

const vcl::StoredProperties<TQuickRep> TQuickRep::storedProperties(withScreenOnly<TQuickRep>(withFont<TQuickRep>({
    {"Page.Values",
     [](TQuickRep& r, const Value& value, ReadContext&) {
         // All seven lengths are parsed before the page is touched, so a malformed value leaves it
         // as it was. Their order is that of TQRPage::Value.
         const auto v = lengths(value, r.Page.Values.size(), "Page.Values");
         std::copy(v.begin(), v.end(), r.Page.Values.begin());
     }},
    {"Page.PaperSize",
     [](TQuickRep& r, const Value& value, ReadContext&) {
         // A name other than these three gives Default. printWith only asks whether the size is
         // Custom and takes the measurements from Page.Values in either case.
         const std::string& size = value.text();
         r.Page.PaperSize = size == "Custom" ? Custom : size == "A4" ? A4 : size == "Letter" ? Letter : Default;
     }},
    {"Page.Orientation",
     [](TQuickRep& r, const Value& v, ReadContext&) {
         r.Page.Orientation = v.text() == "poLandscape" ? poLandscape : poPortrait;
     }},
    {"Page.Columns", [](TQuickRep& r, const Value& v, ReadContext&) { r.Page.Columns = static_cast<int>(v.integer()); }},
    {"PrinterSettings.Copies",
     [](TQuickRep& r, const Value& v, ReadContext&) { r.PrinterSettings.Copies = static_cast<int>(v.integer()); }},
    {"PrinterSettings.Duplex", [](TQuickRep& r, const Value& v, ReadContext&) { r.PrinterSettings.Duplex = v.boolean(); }},
    {"PrinterSettings.FirstPage",
     [](TQuickRep& r, const Value& v, ReadContext&) { r.PrinterSettings.FirstPage = static_cast<int>(v.integer()); }},
    {"PrinterSettings.LastPage",
     [](TQuickRep& r, const Value& v, ReadContext&) { r.PrinterSettings.LastPage = static_cast<int>(v.integer()); }},
    {"PrinterSettings.OutputBin",
     [](TQuickRep& r, const Value& v, ReadContext&) { r.PrinterSettings.OutputBin = v.text() == "Auto" ? Auto : First; }},
    {"PrintIfEmpty", vcl::stored::boolean(&TQuickRep::PrintIfEmpty)},
    {"ShowProgress", vcl::stored::boolean(&TQuickRep::ShowProgress)},
    {"ReportTitle", [](TQuickRep& r, const Value& v, ReadContext&) { r.ReportTitle = v.qtext(); }},
    {"DataSet",
     [](TQuickRep& r, const Value& v, ReadContext& context) {
         // The lambda holds a reference to the report, so the report must still exist when the
         // fixup runs. The component it receives is stored without a class check.
         context.fixup(v.ref(), [&r](vcl::TComponent* c) { r.DataSet = c; });
     }},
})));

const vcl::StoredProperties<TQRBand> TQRBand::storedProperties(withScreenOnly<TQRBand>(withFont<TQRBand>({
    {"Parent",
     [](TQRBand& b, const Value& v, ReadContext& context) {
         linkTo<TQuickRep>(v, context, "report", [&b](TQuickRep* report) { b.setParentReport(report); });
     }},
    {"Size.Values",
     [](TQRBand& b, const Value& value, ReadContext&) {
         // Height comes first: 50 and 1900 make a band 5 mm high and 190 mm wide.
         const auto v = lengths(value, 2, "Size.Values");
         b.Height = v[0];
         b.Width = v[1];
     }},
    {"BandType",
     [](TQRBand& b, const Value& v, ReadContext&) {
         const std::string& type = v.text();
         // An unlisted type is read as a detail band, which produce places after titles and column
         // headers and before summaries.
         b.BandType = type == "rbTitle"        ? rbTitle
                    : type == "rbPageHeader"   ? rbPageHeader
                    : type == "rbPageFooter"   ? rbPageFooter
                    : type == "rbSummary"      ? rbSummary
                    : type == "rbColumnHeader" ? rbColumnHeader
                                               : rbDetail;
     }},
    {"Color", vcl::stored::color(&TQRBand::Color)},
})));

// Of the three tables this one alone hands member pointers to withFont, so a label's stored font
// settings are kept and not just read past.
const vcl::StoredProperties<TQRLabel> TQRLabel::storedProperties(withScreenOnly<TQRLabel>(withFont<TQRLabel>(
    {
        {"Parent",
         [](TQRLabel& l, const Value& v, ReadContext& context) {
             linkTo<TQRBand>(v, context, "band", [&l](TQRBand* band) { l.setBand(band); });
         }},
        {"Size.Values",
         [](TQRLabel& l, const Value& value, ReadContext&) {
             // The order is height, left, top, width, unlike a band's two lengths: 50, 100, 20,
             // 400 gives Left 100 and Width 400, that is 10 mm and 40 mm.
             const auto v = lengths(value, 4, "Size.Values");
             l.Height = v[0];
             l.Left = v[1];
             l.Top = v[2];
             l.Width = v[3];
         }},
        {"Caption", vcl::stored::text(&TQRLabel::setCaption)},
        {"Alignment",
         [](TQRLabel& l, const Value& v, ReadContext&) {
             const std::string& a = v.text();
             l.Alignment = a == "taRightJustify" ? taRightJustify : a == "taCenter" ? taCenter : taLeftJustify;
         }},
        {"AutoSize", vcl::stored::boolean(&TQRLabel::AutoSize)},
        {"AutoStretch", vcl::stored::boolean(&TQRLabel::AutoStretch)},
        {"WordWrap", vcl::stored::boolean(&TQRLabel::WordWrap)},
        {"Transparent", vcl::stored::boolean(&TQRLabel::Transparent)},
        {"Color", vcl::stored::color(&TQRLabel::Color)},
        {"FontSize", [](TQRLabel& l, const Value& v, ReadContext&) { l.FontSize = static_cast<int>(v.integer()); }},
    },
    &TQRLabel::Font, &TQRLabel::FontColor)));

void registerReportClasses()
{
    vcl::registerClass<TQuickRep>("TQuickRep");
    vcl::registerClass<TQRBand>("TQRBand");
    vcl::registerClass<TQRLabel>("TQRLabel");
}

}  // namespace qr
