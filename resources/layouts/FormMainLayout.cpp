// The main window's layout: every component with its place, size, texts,
// fonts, colours and flags, and the wiring of its events, in creation order
// (later components lie over earlier ones). Positions are in pixels relative
// to the parent's client area.

#include "FormMainLayout.h"

using vcl::layout::Node;
using vcl::layout::Prop;
using vcl::layout::Ref;

namespace {

using Props = std::vector<Prop>;

// Appends b after a without looking for duplicates, so a name present in both appears twice. The
// first list is taken by value and the caller's stays unchanged, which lets shared lists such as
// entryFont be passed in.
Props joined(Props a, const Props& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The four place and size properties that the visual components below start with.
Props bounds(int left, int top, int width, int height)
{
    return {{"Left", left}, {"Top", top}, {"Width", width}, {"Height", height}};
}

// A caption of the entry panel: the window's font, transparent over the picture, fixed size.
Node caption(const char* name, int left, int top, int width, const char* text)
{
    // The height is fixed at 16, and with AutoSize off the width given by the caller holds
    // whatever the text's length. The empty list at the end means no children.
    return {"TLabel", name,
            joined(bounds(left, top, width, 16), {{"Caption", text}, {"Transparent", true}, {"AutoSize", false}}), {}};
}

// Shared by the edit fields and the combo box, so a change here alters them together.
const Props entryFont = {{"Font.Name", "MS Sans Serif"}, {"Font.Height", 16}, {"Font.Color", "clWindowText"}};

// Builds an edit field 26 pixels high. The properties come in a fixed order: bounds, font, the
// common text and colours, then extra, which carries what differs between fields, such as ReadOnly
// or the key handler. A field that needs no additions can pass an empty list.
Node flatEdit(const char* name, int left, int top, int width, const char* text, int tabOrder, Props extra)
{
    Props props = joined(bounds(left, top, width, 26), entryFont);
    props = joined(props, {{"Text", text}, {"ColorFlat", "#C1D7FD"}, {"ColorFocused", "#FFFFFF"},
                           {"ColorBorder", "#A09683"}, {"ParentColor", true}, {"TabOrder", tabOrder}});
    return {"TFlatEdit", name, joined(props, extra), {}};
}

// Builds a button of 137 x 33 pixels. The handler is given as text, so the compiler does not check
// it: renaming the method means changing the string here too. The two buttons made with it line up
// with the rows above them: one starts at 48 like the captions, the other ends at 320 + 137 = 457,
// where the edit fields end (144 + 313).
Node blueButton(const char* name, int left, int top, const char* text, const char* handler)
{
    return {"TFlatSpeedButton", name,
            joined(bounds(left, top, 137, 33),
                   {{"Caption", text}, {"Font.Name", "MS Sans Serif"}, {"Font.Height", 16},
                    {"Font.Style", std::vector<std::string>{"fsBold"}}, {"Font.Color", "#FFFFFF"},
                    {"Color", "#519EF4"}, {"ColorFocused", "#5151FF"}, {"ColorDown", "#8080FF"},
                    {"ColorBorder", "#FFFFFF"}, {"OnClick", handler}}),
            {}};
}

// Used twice with the same text to give the heading a shadow. The red copy is created after the
// yellow one and lies over it, 2 pixels further left and 1 higher; both boxes end at x = 425. The
// text lives here once, so the copies cannot differ.
Node title(const char* name, int left, int top, int width, const char* colour)
{
    return {"TLabel", name,
            joined(bounds(left, top, width, 20),
                   {{"Caption", "Orvane网吧充值小票打印软件"}, {"Font.Name", "MS Sans Serif"}, {"Font.Height", 16},
                    {"Font.Style", std::vector<std::string>{"fsBold"}}, {"Font.Color", colour},
                    {"Transparent", true}, {"AutoSize", false}}),
            {}};
}

// Builds the whole tree by value: the panel with its fields first, then the window, which takes
// the panel as one of its children.
Node makeLayout()
{
    // The picture must stay the panel's first child, since the transparent captions created after
    // it show it through. At 527 x 447 from (1, 1) it leaves a one-pixel edge inside the 529 x 449
    // panel. TabOrder runs from 0 to 7 and does not follow the rows downwards: the combo box at
    // the top has 6 and the edit at y = 160 has 7. A new field needs a number of its own.
    Node panel{"TFlatPanel", "FlatPanel1",
               joined(bounds(16, 32, 529, 449),
                      {{"ParentColor", true}, {"ColorHighLight", "#A09683"}, {"ColorShadow", "#A09683"}, {"TabOrder", 0}}),
               {
                   {"TImage", "Image1",
                    joined(bounds(1, 1, 527, 447),
                           {{"Align", "alClient"}, {"Stretch", true}, {"Picture.Data", formMainPictureResource}}),
                    {}},
                   blueButton("FlatSpeedButton2", 320, 408, "打印小票", "FlatSpeedButton2Click"),
                   caption("Label5", 48, 120, 105, "充值卡码："),
                   caption("Label6", 48, 216, 105, "充值金额："),
                   {"TLabel", "Label7", joined(bounds(168, 24, 36, 16), {{"Caption", "店名："}, {"Transparent", true}, {"AutoSize", true}}), {}},
                   caption("Label9", 48, 272, 113, "充值时间："),
                   caption("Label10", 48, 320, 97, "备     注  1："),
                   caption("Label11", 48, 368, 97, "备      注  2："),
                   blueButton("FlatSpeedButton3", 48, 408, "保存备注", "FlatSpeedButton3Click"),
                   caption("Label3", 48, 72, 113, "充值类型："),
                   {"TBevel", "Bevel1", joined(bounds(0, 248, 528, 6), {{"Shape", "bsBox"}, {"Style", "bsLowered"}}), {}},
                   caption("Label4", 48, 168, 105, "充值密码："),
                   flatEdit("FlatEdit1", 208, 16, 185, "Orvane科技网吧", 0, {{"Enabled", false}, {"ReadOnly", true}}),
                   flatEdit("FlatEdit2", 144, 112, 313, "", 1, {{"OnKeyDown", "FlatEdit2KeyDown"}}),
                   flatEdit("FlatEdit3", 144, 208, 313, "0", 2, {{"OnKeyDown", "FlatEdit3KeyDown"}}),
                   flatEdit("FlatEdit6", 144, 264, 313, "168", 3, {{"OnKeyDown", "FlatEdit6KeyDown"}}),
                   flatEdit("FlatEdit7", 144, 312, 313, "简便的小票打印软件.", 4, {{"OnKeyDown", "FlatEdit7KeyDown"}}),
                   flatEdit("FlatEdit8", 144, 360, 313, "", 5, {{"ReadOnly", true}, {"OnKeyDown", "FlatEdit8KeyDown"}}),
                   {"TFlatComboBox", "FlatComboBox1",
                    joined(joined(bounds(144, 64, 313, 28), entryFont),
                           {{"Style", "csDropDown"}, {"Items", std::vector<std::string>{""}}, {"ItemIndex", -1},
                            {"Color", "#C1D7FD"}, {"ColorBorder", "#A09683"}, {"ColorArrow", "#000000"},
                            {"ColorArrowBackground", "#D9D6C5"}, {"TabOrder", 6}, {"OnKeyDown", "FlatComboBox1KeyDown"}}),
                    {}},
                   flatEdit("FlatEdit5", 144, 160, 313, "", 7, {{"OnKeyDown", "FlatEdit5KeyDown"}}),
               }};

    // The order of the children matters. FlatSpeedButton5 comes after the contact line Label2 and
    // covers most of it (y 552 to 585 over 560 to 580), so it has to stay transparent for the text
    // to be seen, and a click there meets the button first. Ref values are names, not pointers,
    // and may point forward: DataSource1 refers to ADOQuery1, which is created after it, so the
    // reference can be bound only once that query exists.
    return {"TFormMain", "FormMain",
            {{"Left", 227}, {"Top", 81}, {"Width", 570}, {"Height", 624},
             {"Caption", "充值小票打印软件-支持所有接口的POS58小票打印机(需安装打印机驱动)  V100"},
             {"BorderIcons", std::vector<std::string>{"biSystemMenu", "biMinimize"}},
             {"Color", "#C1D7FD"}, {"Font.Name", "MS Sans Serif"}, {"Font.Height", 13}, {"Font.Color", "clWindowText"},
             {"KeyPreview", true}, {"Icon", formMainIconResource},
             {"OnCreate", "FormCreate"}, {"OnShow", "FormShow"}, {"OnClose", "FormClose"}},
            {
                title("Label1", 144, 8, 281, "#FFFF00"),
                title("Label8", 142, 7, 283, "#FF0000"),
                {"TLabel", "Label2",
                 joined(bounds(15, 560, 537, 20),
                        {{"Caption", "技术支持：Orvane 网吧软件  https://orvane.example.com/"},
                         {"Font.Name", "宋体"}, {"Font.Height", 16}, {"Font.Color", "#000080"},
                         {"ParentColor", true}, {"Transparent", false}, {"AutoSize", false}, {"OnClick", "Label2Click"}}),
                 {}},
                {"TFlatSpeedButton", "FlatSpeedButton5",
                 joined(bounds(16, 552, 529, 33),
                        {{"TransparentMode", "tmAlways"}, {"ColorBorder", "#FFFFFF"}, {"OnClick", "FlatSpeedButton5Click"}}),
                 {}},
                panel,
                // The connection string names its own provider; the stored one is never used.
                {"TADOConnection", "ADOConnection1", {{"LoginPrompt", false}, {"Provider", "SQLOLEDB"}}, {}},
                {"TDataSource", "DataSource1", {{"DataSet", Ref{"ADOQuery1"}}}, {}},
                {"TADOQuery", "ADOQuery1", {{"Connection", Ref{"ADOConnection1"}}}, {}},
                {"TDataSource", "DataSource2", {{"DataSet", Ref{"ADOQuery2"}}}, {}},
                {"TADOQuery", "ADOQuery2", {{"Connection", Ref{"ADOConnection1"}}}, {}},
                {"TTimer", "Timer1", {{"OnTimer", "Timer1Timer"}}, {}},
            }};
}

}  // namespace

// Gives out one read-only tree, shared by its callers and valid until the program ends.
const Node& formMainLayout()
{
    // Built on the first call; the language guarantees that this happens once even if threads call
    // together.
    static const Node layout = makeLayout();
    return layout;
}
