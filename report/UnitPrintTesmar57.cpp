#include "UnitPrintTesmar57.h"

#include "UnitTable.h"

#include <mutex>

TPrintTesmar57* PrintTesmar57 = nullptr;

void TPrintTesmar57::BitBtn1Click(vcl::TComponent* /*Sender*/)
{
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

void TPrintTesmar57::DeclarePublished(vcl::Published& p)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        qr::registerReportClasses();
        registerPrintFormResources();
    });
    p.field("QuickRep1", QuickRep1);
    p.field("QRBand1", QRBand1);
    p.field("BitBtn1", BitBtn1);
    p.field("BitBtn2", BitBtn2);
    p.field("DBGrid1", DBGrid1);
    p.field("Label5", Label5);
    p.field("Edit1", Edit1);
    p.field("DataSource1", DataSource1);
    p.field("ADOQuery1", ADOQuery1);
    p.field("ADOTablePrintSet", ADOTablePrintSet);
    p.field("DataSourcePrintSet", DataSourcePrintSet);
    p.field("Edit2", Edit2);
    p.field("QRLTitle1", QRLTitle1);
    p.field("QRLAddr1", QRLAddr1);
    p.field("QRLAddr2", QRLAddr2);
    p.field("QRLAddr3", QRLAddr3);
    p.field("QRLAddr4", QRLAddr4);
    p.field("QRLPostcode", QRLPostcode);
    p.field("QRLTel", QRLTel);
    p.field("QRLabel1", QRLabel1);
    p.field("QRLabelB1", QRLabelB1);
    p.field("QRLabelB2", QRLabelB2);
    p.field("QRLabel2", QRLabel2);
    p.field("QRLabel3", QRLabel3);
    p.handler("BitBtn1Click", this, &TPrintTesmar57::BitBtn1Click);
    p.handler("BitBtn2Click", this, &TPrintTesmar57::BitBtn2Click);
    p.handler("FormClose", this, &TPrintTesmar57::FormClose);
    p.handler("FormDestroy", this, &TPrintTesmar57::FormDestroy);
}

namespace {
rtl::UnitStartCounter unitCounter;
}

// The unit has start-up and shutdown steps that only count.
void UnitPrintTesmar57Initialization() { unitCounter.enter(); }
void UnitPrintTesmar57Finalization() { unitCounter.leave(); }
