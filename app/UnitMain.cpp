#include "UnitMain.h"

#include "DatabaseSettings.h"
#include "DateTimeFormat.h"
#include "Dialogs.h"
#include "FormMainLayout.h"
#include "Shell.h"
#include "TApplication.h"
#include "UnitTable.h"
#include "UnitPrintTesmar57.h"

TFormMain* FormMain = nullptr;

namespace {
rtl::UnitStartCounter unitMainCounter;

// The recharge time as the receipt carries it: to the minute, never rounded.
QString currentDateTimeText()
{
    return QString::fromStdString(rtl::FormatDateTime("yyyy-mm-dd HH:MM", rtl::Now()));
}
}  // namespace

void UnitMainInitialization() { unitMainCounter.enter(); }
void UnitMainFinalization() { unitMainCounter.leave(); }

// Opening the maker's web page: the desktop's opener takes the address; its result is not looked at.
void TFormMain::Label2Click(vcl::TComponent*)
{
    vcl::ShellExecute(window(), QString(), QString::fromLatin1(makerWebAddress), QString(), QString(), 1);
}

// The contact line's button opens the same page.
void TFormMain::FlatSpeedButton5Click(vcl::TComponent* Sender) { Label2Click(Sender); }

// The one guarded step of the program: without a database the window still
// comes up, so that receipts can be printed; the cause is left to later steps
// to report, since the box must not show the connection's details.
void TFormMain::FormCreate(vcl::TComponent*)
{
    try {
        ADOConnection1->setConnected(false);
        ADOConnection1->setConnectionString(QString());
        const QString path = varnoct::databasePath(vcl::Application->ExeName());
        ADOConnection1->setConnectionString(varnoct::connectionString(path, varnoct::databasePassword()));
        ADOConnection1->setConnected(true);
    } catch (...) {
        vcl::MessageDlg(QString::fromUtf8("提示：数据库连接出错！"), vcl::mtError, vcl::mbYes, 0);
    }
}

// The focus is set before the database is touched, so that it is in place
// even when opening a query fails.
void TFormMain::FormShow(vcl::TComponent*)
{
    FlatEdit6->setText(currentDateTimeText());
    FlatComboBox1->SetFocus();
    ADOQuery1->Close();
    ADOQuery1->SQL()->Clear();
    ADOQuery1->SQL()->Add(QStringLiteral("select * from xiaoshou"));
    ADOQuery1->Open();
    ADOQuery2->Close();
    ADOQuery2->SQL()->Clear();
    ADOQuery2->SQL()->Add(QStringLiteral("select * from beizhu"));
    ADOQuery2->Open();
    FlatEdit7->setText(ADOQuery2->FieldByName(QString::fromUtf8("备注1"))->AsString());
    FlatEdit8->setText(ADOQuery2->FieldByName(QString::fromUtf8("备注2"))->AsString());
    FlatComboBox1->setItemIndex(0);
}

// The sales table is emptied through a fresh result, so that rows written by
// others since the window opened go too. The deletions are one change: each
// one written to disk on its own would make a long table's close take
// minutes, and a close that fails now deletes nothing.
void TFormMain::FormClose(vcl::TComponent*, vcl::TCloseAction&)
{
    ADOConnection1->BeginTrans();
    try {
        ADOQuery1->Close();
        ADOQuery1->SQL()->Clear();
        ADOQuery1->SQL()->Add(QStringLiteral("select * from xiaoshou"));
        ADOQuery1->Open();
        ADOQuery1->First();
        while (!ADOQuery1->Eof())
            ADOQuery1->Delete();
        ADOConnection1->CommitTrans();
    } catch (...) {
        if (ADOConnection1->InTransaction())
            ADOConnection1->RollbackTrans();
        throw;
    }
}

void TFormMain::FlatSpeedButton2Click(vcl::TComponent* Sender)
{
    // The receipt printing now is left alone: a second request meanwhile is ignored.
    if (PrintTesmar57 && PrintTesmar57->QuickRep1->Busy())
        return;
    if (!PrintTesmar57)
        vcl::Application->CreateForm(PrintTesmar57);
    PrintTesmar57->QRLTitle1->setCaption(QString::fromUtf8("        网吧充值收据"));
    PrintTesmar57->QRLabel2->setCaption(QString::fromUtf8("充值类型:") + FlatComboBox1->Text());
    PrintTesmar57->QRLAddr1->setCaption(QString::fromUtf8("充值卡号:") + FlatEdit2->Text());
    PrintTesmar57->QRLabel3->setCaption(QString::fromUtf8("充值密码:") + FlatEdit5->Text());
    PrintTesmar57->QRLAddr2->setCaption(QString::fromUtf8("充值金额:") + FlatEdit3->Text());
    PrintTesmar57->QRLAddr3->setCaption(QString::fromUtf8("充值时间:") + FlatEdit6->Text());
    PrintTesmar57->QRLAddr4->setCaption(QString::fromUtf8("网吧名称:") + FlatEdit1->Text());
    PrintTesmar57->QRLabel1->setCaption(QString::fromUtf8("联系电话:XXXXXX"));
    PrintTesmar57->QRLPostcode->setCaption(FlatEdit7->Text());
    PrintTesmar57->QRLTel->setCaption(FlatEdit8->Text());
    PrintTesmar57->Edit2->setText(QStringLiteral("print"));
    PrintTesmar57->BitBtn1Click(Sender);
    FlatEdit2->SetFocus();
}

// Both notes are written as they stand; on a table without a row the edit
// inserts one, which later saves then update.
void TFormMain::FlatSpeedButton3Click(vcl::TComponent*)
{
    ADOQuery2->Edit();
    ADOQuery2->FieldByName(QString::fromUtf8("备注1"))->setAsString(FlatEdit7->Text());
    ADOQuery2->FieldByName(QString::fromUtf8("备注2"))->setAsString(FlatEdit8->Text());
    ADOQuery2->Post();
}

// The clock: one reading, written only when the minute (or the separator) has
// changed, so that a caret or a selection in the field survives the ticks between.
void TFormMain::Timer1Timer(vcl::TComponent*)
{
    const QString now = currentDateTimeText();
    if (FlatEdit6->Text() != now)
        FlatEdit6->setText(now);
}

// Enter walks each block of fields from top to bottom and prints at the end of
// it. Only the key code counts: the modifiers are not looked at, and the key
// goes on to the field as it came.
void TFormMain::FlatComboBox1KeyDown(vcl::TComponent*, std::uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::vk::Return)
        FlatEdit2->SetFocus();
}

void TFormMain::FlatEdit2KeyDown(vcl::TComponent*, std::uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::vk::Return)
        FlatEdit5->SetFocus();
}

void TFormMain::FlatEdit5KeyDown(vcl::TComponent*, std::uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::vk::Return)
        FlatEdit3->SetFocus();
}

void TFormMain::FlatEdit3KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::vk::Return)
        FlatSpeedButton2Click(Sender);
}

void TFormMain::FlatEdit6KeyDown(vcl::TComponent*, std::uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::vk::Return)
        FlatEdit7->SetFocus();
}

void TFormMain::FlatEdit7KeyDown(vcl::TComponent*, std::uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::vk::Return)
        FlatEdit8->SetFocus();
}

void TFormMain::FlatEdit8KeyDown(vcl::TComponent* Sender, std::uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::vk::Return)
        FlatSpeedButton2Click(Sender);
}
