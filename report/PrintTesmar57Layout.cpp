// The print form's stored layout, read from its component table, and the
// helpers that the table's lines share.

#include "UnitPrintTesmar57.h"

#include <mutex>

using vcl::layout::Props;

namespace {

using Strings = std::vector<std::string>;

// Frame settings for a component with no border on any side; the colour is stored although no side
// is drawn.
const Props noFrame = {{"Frame.Color", "clBlack"},
                       {"Frame.DrawTop", false},
                       {"Frame.DrawBottom", false},
                       {"Frame.DrawLeft", false},
                       {"Frame.DrawRight", false}};

// Builds the properties of one text label on the receipt band. Size.Values holds height, left, top
// and width in tenths of a millimetre, so a title starts 2 px in (5.29) and other lines at 0.
// Font.Height is in pixels at 96 dpi, negative for character height, and must agree with FontSize
// in points: 12 pt is 16 px, 10 pt about 13.
Props reportLabel(const char* top, const char* height, const char* caption, bool title)
{
    // The parent is named by field, not by object, so the table holds for each instance of the
    // form.
    return {{"Parent", &TPrintTesmar57::QRBand1},
            {"Size.Values", Strings{height, title ? "5.29166666666667" : "0", top, "169.333333333333"}},
            {"Alignment", "taLeftJustify"},
            {"AlignToBand", false},
            {"AutoSize", true},
            {"AutoStretch", false},
            {"Caption", caption},
            {"Color", "clWhite"},
            {"Font.Charset", "ANSI_CHARSET"},
            {"Font.Color", "clWindowText"},
            {"Font.Height", title ? -16 : -13},
            {"Font.Name", title ? "Times New Roman" : "Arial"},
            {"Font.Style", title ? Strings{"fsBold"} : Strings{}},
            {"ParentFont", false},
            {"Transparent", false},
            {"WordWrap", true},
            {"FontSize", title ? 12 : 10}};
}

Props titleLine(const char* top, const char* height, const char* caption) { return reportLabel(top, height, caption, true); }
Props line(const char* top, const char* height, const char* caption) { return reportLabel(top, height, caption, false); }

// Pixels convert at 96 per inch: 18 * 254 / 96 = 47.625.
const char* const lineHeight = "47.625";                // 18 px
const char* const tallLineHeight = "66.1458333333333";  // 25 px

}  // namespace

// Returns one tree shared by all instances; being static, it outlives the forms that read it.
const vcl::layout::Node* TPrintTesmar57::StoredLayout() const
{
    static std::once_flag registered;
    // The report classes and glyph resources are registered once, before a caller can get the
    // layout that refers to them.
    std::call_once(registered, [] {
        qr::registerReportClasses();
        registerPrintFormResources();
    });
    static const vcl::layout::Node layout = vcl::layout::tree({
#define FORM(Class, Name, ...) vcl::layout::formLine(#Class, #Name, __VA_ARGS__),
#define COMPONENT(Class, Name, Parent, ...) vcl::layout::component(&TPrintTesmar57::Name, #Name, #Parent, __VA_ARGS__),
#include "PrintTesmar57Components.def"
#undef COMPONENT
#undef FORM
    });
    return &layout;
}
