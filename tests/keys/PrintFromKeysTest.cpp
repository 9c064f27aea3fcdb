// Enter in the amount and in the second note prints a receipt: seen as a job of
// the private CUPS daemon whose default printer is the receipt printer, and as
// the focus back on the card number, its text selected for the next sale.

#include "MainWindowFixture.h"
#include "PrintTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class PrintFromKeys : public MainWindowFixture {
protected:
    void SetUp() override
    {
#ifndef VARNOCT_HAVE_REPORT
        GTEST_SKIP() << "the receipt print form is not part of this build";
#endif
        REQUIRE_CUPS(printtest::CupsState::Default);
        showMainWindow();
    }
    // True once a job that is not among the earlier ones carries the text.
    static bool printedWith(const QStringList& earlier, const QString& text)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            for (const QString& file : printtest::jobFiles(printtest::CupsState::Default)) {
                if (earlier.contains(file))
                    continue;
                const QString path = printtest::jobFolder(printtest::CupsState::Default) + QLatin1Char('/') + file;
                for (const auto& page : printtest::readPdf(path).pages)
                    for (const auto& word : page.words)
                        if (word.text.contains(text))
                            return true;
            }
            QTest::qWait(50);
        }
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
        const QStringList earlier = printtest::jobFiles(printtest::CupsState::Default);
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
    const QStringList earlier = printtest::jobFiles(printtest::CupsState::Default);
    pressEnter();
    for (int repeat = 0; repeat < 3; ++repeat)  // card number, password, amount: the third repeat prints
        pressEnter(true);
    EXPECT_TRUE(printedWith(earlier, cardNumber));
    expectReadyForTheNextSale(cardNumber);
}
