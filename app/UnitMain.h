#pragma once
// The main window: the one window the operator works in. Its layout is stored
// apart (FormMainLayout); this unit holds its fields and handlers.

#include "FlatControls.h"
#include "StdCtrls.h"
#include "TADOConnection.h"
#include "TADOQuery.h"
#include "TForm.h"

#include <cstdint>

class TFormMain : public vcl::TForm {
    Q_OBJECT
public:
    using TForm::TForm;

    vcl::TFlatPanel* FlatPanel1 = nullptr;
    vcl::TImage* Image1 = nullptr;
    vcl::TFlatEdit* FlatEdit1 = nullptr;
    vcl::TFlatEdit* FlatEdit2 = nullptr;
    vcl::TFlatEdit* FlatEdit3 = nullptr;
    vcl::TFlatSpeedButton* FlatSpeedButton2 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TLabel* Label6 = nullptr;
    vcl::TLabel* Label7 = nullptr;
    vcl::TLabel* Label8 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    ado::TADOConnection* ADOConnection1 = nullptr;
    vcl::TDataSource* DataSource1 = nullptr;
    ado::TADOQuery* ADOQuery1 = nullptr;
    vcl::TLabel* Label9 = nullptr;
    vcl::TFlatEdit* FlatEdit6 = nullptr;
    vcl::TLabel* Label10 = nullptr;
    vcl::TFlatEdit* FlatEdit7 = nullptr;
    vcl::TLabel* Label11 = nullptr;
    vcl::TFlatEdit* FlatEdit8 = nullptr;
    vcl::TFlatSpeedButton* FlatSpeedButton3 = nullptr;
    vcl::TDataSource* DataSource2 = nullptr;
    ado::TADOQuery* ADOQuery2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TFlatComboBox* FlatComboBox1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TFlatSpeedButton* FlatSpeedButton5 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TFlatEdit* FlatEdit5 = nullptr;

    void Label2Click(vcl::TComponent* Sender);
    void FormShow(vcl::TComponent* Sender);
    void FlatEdit2KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState Shift);
    void FormCreate(vcl::TComponent* Sender);
    void FlatSpeedButton2Click(vcl::TComponent* Sender);
    void FormClose(vcl::TComponent* Sender, vcl::TCloseAction& Action);
    void FlatEdit5KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState Shift);
    void FlatEdit6KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState Shift);
    void FlatEdit7KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState Shift);
    void FlatEdit8KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState Shift);
    void FlatSpeedButton3Click(vcl::TComponent* Sender);
    void Timer1Timer(vcl::TComponent* Sender);
    void FlatComboBox1KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState Shift);
    void FlatEdit3KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState Shift);
    void FlatSpeedButton5Click(vcl::TComponent* Sender);

protected:
    const vcl::layout::Node* StoredLayout() const override;
    void DeclarePublished(vcl::Published& published) override;
};

extern TFormMain* FormMain;

void UnitMainInitialization();
void UnitMainFinalization();
