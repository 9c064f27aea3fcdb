/*
 * Handles the print form's events: one click prints or previews the receipt and closes the form,
 * closing asks for it to be freed, and its destruction clears the global pointer.
 */
#include "UnitPrintTesmar57.h"

#include "UnitTable.h"

TPrintTesmar57* PrintTesmar57 = nullptr;

void TPrintTesmar57::BitBtn1Click(vcl::TComponent* /*Sender*/)
{
    // Only the exact text "print" goes to the printer; other text, or none, opens the preview.
    const QString mode = Edit2->Text();
    if (mode == QStringLiteral("print"))
        QuickRep1->Print();
    else
        QuickRep1->Preview();
    Close();
}

void TPrintTesmar57::BitBtn2Click(vcl::TComponent* /*Sender*/) { Close(); }

void TPrintTesmar57::FormClose(vcl::TComponent* /*Sender*/, vcl::TCloseAction& Action)
{
    Action = vcl::TCloseAction::caFree;
}

void TPrintTesmar57::FormDestroy(vcl::TComponent* /*Sender*/) { PrintTesmar57 = nullptr; }

namespace {
rtl::UnitStartCounter unitCounter;
}

// The unit has start-up and shutdown steps that only count.
void UnitPrintTesmar57Initialization() { unitCounter.enter(); }
void UnitPrintTesmar57Finalization() { unitCounter.leave(); }
