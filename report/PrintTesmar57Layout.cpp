// The stored layout of the receipt print form. Report lengths are tenths of a
// millimetre (a pixel at 96 dpi is 254/96 of them); other positions are pixels.
//
// The form's two datasets use the main window's connection, found by the
// window's name FormMain while this layout is read; nothing ever opens them.

#include "UnitPrintTesmar57.h"

using vcl::layout::Node;
using vcl::layout::Ref;

namespace {

using Strings = std::vector<std::string>;

Node reportLabel(const char* name, const char* top, const char* height, const char* caption, bool title = false)
{
    return Node{"TQRLabel",
                name,
                {{"Parent", Ref{"QRBand1"}},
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
                 {"FontSize", title ? 12 : 10}},
                {}};
}

const char* const lineHeight = "47.625";          // 18 px
const char* const tallLineHeight = "66.1458333333333";  // 25 px

Node storedLayout()
{
    Node band{"TQRBand",
              "QRBand1",
              {{"Parent", Ref{"QuickRep1"}},
               {"Left", 19},
               {"Top", 19},
               {"Width", 177},
               {"Height", 302},
               {"Frame.Color", "clBlack"},
               {"Frame.DrawTop", false},
               {"Frame.DrawBottom", false},
               {"Frame.DrawLeft", false},
               {"Frame.DrawRight", false},
               {"AlignToBottom", false},
               {"Color", "clWhite"},
               {"ForceNewColumn", false},
               {"ForceNewPage", false},
               {"Font.Charset", "GB2312_CHARSET"},
               {"Font.Height", -13},
               {"Font.Name", "宋体"},
               {"Size.Values", Strings{"799.041666666667", "468.3125"}},
               {"BandType", "rbTitle"}},
              {reportLabel("QRLTitle1", "21.1666666666667", "52.9166666666667", "QRLTitle1", true),
               reportLabel("QRLAddr1", "169.333333333333", lineHeight, "QRLAddr1"),
               reportLabel("QRLAddr2", "296.333333333333", tallLineHeight, "QRLAddr2"),
               reportLabel("QRLAddr3", "359.833333333333", lineHeight, "QRLAddr3"),
               reportLabel("QRLAddr4", "423.333333333333", lineHeight, "QRLAddr4"),
               reportLabel("QRLPostcode", "550.333333333333", lineHeight, "QRLPostcode"),
               reportLabel("QRLTel", "613.833333333333", lineHeight, "QRLTel"),
               reportLabel("QRLabel1", "486.833333333333", lineHeight, "QRLabel1"),
               reportLabel("QRLabelB1", "677.333333333333", lineHeight, "."),
               reportLabel("QRLabelB2", "740.833333333333", lineHeight, "."),
               reportLabel("QRLabel2", "105.833333333333", lineHeight, "QRLabel2"),
               reportLabel("QRLabel3", "232.833333333333", tallLineHeight, "QRLabel3")}};

    Node report{"TQuickRep",
                "QuickRep1",
                {{"Left", 472},
                 {"Top", 24},
                 {"Width", 215},
                 {"Height", 6559},
                 {"Frame.Color", "clBlack"},
                 {"Frame.DrawTop", false},
                 {"Frame.DrawBottom", false},
                 {"Frame.DrawLeft", false},
                 {"Frame.DrawRight", false},
                 {"Font.Charset", "GB2312_CHARSET"},
                 {"Font.Color", "clWindowText"},
                 {"Font.Height", -16},
                 {"Font.Name", "宋体"},
                 {"Font.Style", Strings{}},
                 {"Functions.Strings", Strings{"PAGENUMBER", "COLUMNNUMBER", "REPORTTITLE"}},
                 {"Functions.DATA", Strings{"0", "0", "''"}},
                 {"Options", Strings{"FirstPageHeader", "LastPageFooter"}},
                 {"Page.Columns", 1},
                 {"Page.Orientation", "poPortrait"},
                 {"Page.PaperSize", "Custom"},
                 {"Page.Values",
                  Strings{"50", "17354.0208333333", "50", "568.854166666667", "50", "50", "0"}},
                 {"PrinterSettings.Copies", 1},
                 {"PrinterSettings.Duplex", false},
                 {"PrinterSettings.FirstPage", 0},
                 {"PrinterSettings.LastPage", 0},
                 {"PrinterSettings.OutputBin", "Auto"},
                 {"DataSet", Ref{"ADOQuery1"}},
                 {"PrintIfEmpty", true},
                 {"SnapToGrid", true},
                 {"Units", "MM"},
                 {"Zoom", 100}},
                {band}};

    return Node{"TPrintTesmar57",
                "PrintTesmar57",
                {{"Left", -4},
                 {"Top", -4},
                 {"ClientWidth", 800},
                 {"ClientHeight", 644},
                 {"AutoScroll", false},
                 {"Scaled", false},
                 {"PixelsPerInch", 96},
                 {"BorderIcons", Strings{"biSystemMenu", "biMinimize"}},
                 {"Caption", "打印设置POS"},
                 {"Color", "clActiveBorder"},
                 {"Font.Charset", "GB2312_CHARSET"},
                 {"Font.Color", "clWindowText"},
                 {"Font.Height", -14},
                 {"Font.Name", "宋体"},
                 {"Font.Style", Strings{}},
                 {"Icon", printFormIconResource},
                 {"Visible", false},
                 {"OnClose", "FormClose"},
                 {"OnDestroy", "FormDestroy"}},
                {Node{"TLabel", "Label5", {{"Left", 183}, {"Top", 360}, {"Width", 7}, {"Height", 14}, {"Caption", ""}}, {}},
                 report,
                 Node{"TBitBtn",
                      "BitBtn1",
                      {{"Left", 48}, {"Top", 56}, {"Width", 97}, {"Height", 33}, {"Caption", "打印"},
                       {"Glyph.Data", printFormCheckGlyph}, {"NumGlyphs", 2}, {"TabOrder", 1}, {"OnClick", "BitBtn1Click"}},
                      {}},
                 Node{"TBitBtn",
                      "BitBtn2",
                      {{"Left", 184}, {"Top", 56}, {"Width", 97}, {"Height", 33}, {"Caption", "返回"},
                       {"Glyph.Data", printFormCrossGlyph}, {"NumGlyphs", 2}, {"TabOrder", 2}, {"OnClick", "BitBtn2Click"}},
                      {}},
                 Node{"TDBGrid",
                      "DBGrid1",
                      {{"Left", 8}, {"Top", -16}, {"Width", 385}, {"Height", 65},
                       {"DataSource", Ref{"DataSource1"}},
                       {"Font.Charset", "GB2312_CHARSET"}, {"Font.Color", "clWindowText"}, {"Font.Height", -19},
                       {"Font.Name", "宋体"}, {"Font.Style", Strings{}}, {"TabOrder", 3},
                       {"TitleFont.Charset", "GB2312_CHARSET"}, {"TitleFont.Color", "clWindowText"},
                       {"TitleFont.Height", -14}, {"TitleFont.Name", "宋体"}, {"TitleFont.Style", Strings{}}},
                      {}},
                 Node{"TEdit",
                      "Edit1",
                      {{"Left", 32}, {"Top", 120}, {"Width", 121}, {"Height", 22}, {"TabOrder", 4},
                       {"Text", "Edit1"}, {"Visible", false}},
                      {}},
                 Node{"TEdit",
                      "Edit2",
                      {{"Left", 176}, {"Top", 120}, {"Width", 121}, {"Height", 22}, {"TabOrder", 5},
                       {"Text", "Edit2"}, {"Visible", false}},
                      {}},
                 Node{"TDataSource", "DataSource1", {{"DataSet", Ref{"ADOQuery1"}}}, {}},
                 Node{"TADOQuery", "ADOQuery1",
                      {{"Connection", Ref{"FormMain.ADOConnection1"}}, {"SQL", Strings{""}}}, {}},
                 Node{"TADOTable", "ADOTablePrintSet", {{"Connection", Ref{"FormMain.ADOConnection1"}}}, {}},
                 Node{"TDataSource", "DataSourcePrintSet", {{"DataSet", Ref{"ADOTablePrintSet"}}}, {}}}};
}

}  // namespace

const vcl::layout::Node* TPrintTesmar57::StoredLayout() const
{
    static const Node stored = storedLayout();
    return &stored;
}
