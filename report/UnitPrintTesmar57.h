#pragma once
// The receipt print form: never shown, it holds the one-band receipt page and
// prints it (or previews it) when BitBtn1Click is called, then frees itself.

#include "QuickRep.h"
#include "StdCtrls.h"
#include "TADOQuery.h"
#include "TADOTable.h"
#include "TForm.h"

class TPrintTesmar57 : public vcl::TForm {
    Q_OBJECT
public:
    using TForm::TForm;

    qr::TQuickRep* QuickRep1 = nullptr;
    qr::TQRBand* QRBand1 = nullptr;
    vcl::TBitBtn* BitBtn1 = nullptr;
    vcl::TBitBtn* BitBtn2 = nullptr;
    vcl::TDBGrid* DBGrid1 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TDataSource* DataSource1 = nullptr;
    ado::TADOQuery* ADOQuery1 = nullptr;
    ado::TADOTable* ADOTablePrintSet = nullptr;
    vcl::TDataSource* DataSourcePrintSet = nullptr;
    vcl::TEdit* Edit2 = nullptr;
    qr::TQRLabel* QRLTitle1 = nullptr;
    qr::TQRLabel* QRLAddr1 = nullptr;
    qr::TQRLabel* QRLAddr2 = nullptr;
    qr::TQRLabel* QRLAddr3 = nullptr;
    qr::TQRLabel* QRLAddr4 = nullptr;
    qr::TQRLabel* QRLPostcode = nullptr;
    qr::TQRLabel* QRLTel = nullptr;
    qr::TQRLabel* QRLabel1 = nullptr;
    qr::TQRLabel* QRLabelB1 = nullptr;
    qr::TQRLabel* QRLabelB2 = nullptr;
    qr::TQRLabel* QRLabel2 = nullptr;
    qr::TQRLabel* QRLabel3 = nullptr;

    void BitBtn1Click(vcl::TComponent* Sender);
    void BitBtn2Click(vcl::TComponent* Sender);
    void FormClose(vcl::TComponent* Sender, vcl::TCloseAction& Action);
    void FormDestroy(vcl::TComponent* Sender);

protected:
    const vcl::layout::Node* StoredLayout() const override;
    void DeclarePublished(vcl::Published& published) override;
};

extern TPrintTesmar57* PrintTesmar57;

// The resource names of the form's icon and the buttons' glyphs, and their registration.
inline constexpr const char* printFormIconResource = "TPrintTesmar57.Icon";
inline constexpr const char* printFormCheckGlyph = "TPrintTesmar57.BitBtn1.Glyph";
inline constexpr const char* printFormCrossGlyph = "TPrintTesmar57.BitBtn2.Glyph";
void registerPrintFormResources();

void UnitPrintTesmar57Initialization();
void UnitPrintTesmar57Finalization();
