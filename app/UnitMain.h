/*
 * Connects to the database when the window is created, loads the sales rows and the two notes when
 * it is shown, and copies the entry fields into the receipt form to print. The notes query opened
 * in FormShow stays open, because saving the notes edits that same result. Closing the window
 * empties the sales table in one transaction.
 */
#pragma once
// The main window: the one window the operator works in. Its components are
// declared once, in FormMainComponents.def; this unit holds its handlers.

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

    // The components, one field each, from the window's component table.
#define FORM(...)
#define COMPONENT(Class, Name, ...) Class* Name = nullptr;
#include "FormMainComponents.def"
#undef COMPONENT
#undef FORM

    void Label2Click(vcl::TComponent* Sender);
    void FormShow(vcl::TComponent* Sender);
    // Enter follows the handlers, not the numbers in the names: FlatComboBox1, FlatEdit2,
    // FlatEdit5, FlatEdit3, then print; or FlatEdit6, FlatEdit7, FlatEdit8, then print.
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
};

// Null at load; VarnoctMain passes it to CreateForm once the units have started.
extern TFormMain* FormMain;

void UnitMainInitialization();
void UnitMainFinalization();
