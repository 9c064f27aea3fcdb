// Enter in the amount and in the second note prints a receipt: seen as a job of
// the private CUPS daemon whose default printer is the receipt printer, and as
// the focus back on the card number, its text selected for the next sale.

#include "MainWindowFixture.h"
#include "PrintTestSupport.h"
#include "Printers.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class PrintFromKeys : public MainWindowFixture {
protected:
    void SetUp() override
    {
        REQUIRE_CUPS(printtest::CupsState::Default);
        showMainWindow();
    }
    void TearDown() override
    {
        // The print form goes on the next turn of the event loop, as after every print.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowFixture::TearDown();
    }
    // True when a job after the one numbered earlier reached the printer with the text on its page.
    static bool printedWith(int earlierJob, const QString& text)
    {
        const int job = vcl::TPrinter::LastJobId();
        if (job == earlierJob)
            return false;
        const QString pdf = printtest::waitForJob(printtest::CupsState::Default, job);
        for (const auto& page : printtest::readPdf(pdf).pages)
            for (const auto& word : page.words)
                if (word.text.contains(text))
                    return true;
        return false;
    }
    // A card number no other test prints.
    static QString uniqueCardNumber(const char* tag)
    {
        return QStringLiteral("K%1%2").arg(QString::fromLatin1(tag)).arg(::getpid());
    }
    void expectReadyForTheNextSale(const QString& cardNumber) const
    {
        EXPECT_TRUE(form->FlatEdit2->Focused());
        EXPECT_EQ(form->FlatEdit2->Text(), cardNumber);
        EXPECT_EQ(form->FlatEdit2->SelText(), cardNumber);  // the next card number types over it
    }
};

}  // namespace

TEST_F(PrintFromKeys, EnterInTheAmountOrTheReadOnlySecondNotePrints)
{
    struct Case {
        vcl::TEdit* field;
        const char* tag;
    } cases[] = {{form->FlatEdit3, "AMOUNT"}, {form->FlatEdit8, "NOTE"}};
    for (const auto& c : cases) {
        const QString cardNumber = uniqueCardNumber(c.tag);
        form->FlatEdit2->setText(cardNumber);
        c.field->SetFocus();
        const int earlier = vcl::TPrinter::LastJobId();
        pressEnter();
        EXPECT_TRUE(printedWith(earlier, cardNumber)) << c.tag;
        expectReadyForTheNextSale(cardNumber);
    }
}

TEST_F(PrintFromKeys, EnterHeldDownInTheRechargeTypeWalksToAPrint)
{
    const QString cardNumber = uniqueCardNumber("HELD");
    form->FlatEdit2->setText(cardNumber);
    form->FlatComboBox1->SetFocus();
    const int earlier = vcl::TPrinter::LastJobId();
    pressEnter();
    for (int repeat = 0; repeat < 3; ++repeat)  // card number, password, amount: the third repeat prints
        pressEnter(true);
    EXPECT_TRUE(printedWith(earlier, cardNumber));
    expectReadyForTheNextSale(cardNumber);
}
