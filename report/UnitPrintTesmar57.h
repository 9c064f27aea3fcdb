#pragma once
// The receipt print form: never shown, it holds the one-band receipt page and
// prints it (or previews it) when BitBtn1Click is called, then frees itself.
// Its components are declared once, in PrintTesmar57Components.def.

#include "QuickRep.h"
#include "StdCtrls.h"
#include "TADOQuery.h"
#include "TADOTable.h"
#include "TForm.h"

class TPrintTesmar57 : public vcl::TForm {
    Q_OBJECT
public:
    using TForm::TForm;

    // The components, one field each, from the form's component table.
#define FORM(...)
#define COMPONENT(Class, Name, ...) Class* Name = nullptr;
#include "PrintTesmar57Components.def"
#undef COMPONENT
#undef FORM

    void BitBtn1Click(vcl::TComponent* Sender);
    void BitBtn2Click(vcl::TComponent* Sender);
    void FormClose(vcl::TComponent* Sender, vcl::TCloseAction& Action);
    void FormDestroy(vcl::TComponent* Sender);

protected:
    const vcl::layout::Node* StoredLayout() const override;
};

extern TPrintTesmar57* PrintTesmar57;

// The resource names of the form's icon and the buttons' glyphs, and their registration.
inline constexpr const char* printFormIconResource = "TPrintTesmar57.Icon";
inline constexpr const char* printFormCheckGlyph = "TPrintTesmar57.BitBtn1.Glyph";
inline constexpr const char* printFormCrossGlyph = "TPrintTesmar57.BitBtn2.Glyph";
void registerPrintFormResources();

void UnitPrintTesmar57Initialization();
void UnitPrintTesmar57Finalization();
