// The main window's stored layout, read from its component table, and the
// helpers that the table's lines share.

#include "FormMainLayout.h"

#include "UnitMain.h"

using vcl::layout::Props;

namespace {

Props bounds(int left, int top, int width, int height)
{
    return {{"Left", left}, {"Top", top}, {"Width", width}, {"Height", height}};
}

// A caption of the entry panel: the window's font, transparent over the picture, fixed size.
Props caption(int left, int top, int width, const char* text)
{
    return bounds(left, top, width, 16) + Props{{"Caption", text}, {"Transparent", true}, {"AutoSize", false}};
}

// Built during static initialisation, so flatEdit must not be reached, by way of StoredLayout,
// from another file's static initialiser: that one might run first.
const Props entryFont = {{"Font.Name", "MS Sans Serif"}, {"Font.Height", 16}, {"Font.Color", "clWindowText"}};

Props flatEdit(int left, int top, int width, const char* text, int tabOrder, const Props& extra)
{
    return bounds(left, top, width, 26) + entryFont +
           Props{{"Text", text}, {"ColorFlat", "#C1D7FD"}, {"ColorFocused", "#FFFFFF"}, {"ColorBorder", "#A09683"},
                 {"ParentColor", true}, {"TabOrder", tabOrder}} +
           extra;
}

// The handler comes as a pointer to member, so the compiler checks that TFormMain has it and that
// it takes a single component pointer; a key handler, with its three parameters, does not fit.
Props blueButton(int left, int top, const char* text, void (TFormMain::*onClick)(vcl::TComponent*))
{
    return bounds(left, top, 137, 33) +
           Props{{"Caption", text}, {"Font.Name", "MS Sans Serif"}, {"Font.Height", 16},
                 {"Font.Style", std::vector<std::string>{"fsBold"}}, {"Font.Color", "#FFFFFF"},
                 {"Color", "#519EF4"}, {"ColorFocused", "#5151FF"}, {"ColorDown", "#8080FF"},
                 {"ColorBorder", "#FFFFFF"}, {"OnClick", onClick}};
}

Props title(int left, int top, int width, const char* colour)
{
    return bounds(left, top, width, 20) +
           Props{{"Caption", "Orvane网吧充值小票打印软件"}, {"Font.Name", "MS Sans Serif"}, {"Font.Height", 16},
                 {"Font.Style", std::vector<std::string>{"fsBold"}}, {"Font.Color", colour},
                 {"Transparent", true}, {"AutoSize", false}};
}

}  // namespace

const vcl::layout::Node* TFormMain::StoredLayout() const
{
    // Built on the first call and kept until the program ends, so callers share one tree and must
    // not free it. UnitMain.h expands the same table: there COMPONENT declares a pointer field,
    // here it pairs that field's address with its name and parent as text. A component added to
    // the table thus gets both, under one name.
    static const vcl::layout::Node layout = vcl::layout::tree({
#define FORM(Class, Name, ...) vcl::layout::formLine(#Class, #Name, __VA_ARGS__),
#define COMPONENT(Class, Name, Parent, ...) vcl::layout::component(&TFormMain::Name, #Name, #Parent, __VA_ARGS__),
#include "FormMainComponents.def"
#undef COMPONENT
#undef FORM
    });
    return &layout;
}
