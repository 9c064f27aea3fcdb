// The recharge-time field kept current by the window's timer.

#include "MainWindowFixture.h"

#include "DateTimeFormat.h"
#include "TimeSeparator.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Drives the window's timer handler by hand, or lets the running timer fire, and checks the text
// that lands in FlatEdit6. The expected text comes from clockText, which formats the current time
// itself, so a comparison has to allow for a minute turning between two readings. The separator
// tests change the locale through LocaleVariable objects, whose destructors put the old values
// back even when an assertion leaves the test early.
class Clock : public MainWindowFixture {
protected:
    static QString clockText() { return QString::fromStdString(rtl::FormatDateTime("yyyy-mm-dd HH:MM", rtl::Now())); }
    QLineEdit* timeField() const { return static_cast<QLineEdit*>(form->FlatEdit6->widget()); }
};

// Puts a locale variable in place for one test and the old value back, announcing each change.
class LocaleVariable {
public:
    LocaleVariable(const char* name, const char* value, bool announced = true) : name_(name)
    {
        // setenv may overwrite the string that getenv points to, so the old value is copied before
        // the new one goes in.
        if (const char* old = std::getenv(name))
            saved_ = old;
        setenv(name, value, 1);
        if (announced)
            announce();
    }
    ~LocaleVariable()
    {
        // An empty saved_ means the variable did not exist, which differs from existing with an
        // empty value, so it is removed.
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
        announce();
    }
    static void announce()
    {
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(qApp, &change);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace

TEST_F(Clock, ATickWritesTheCurrentTimeText)
{
    form->FlatEdit6->setText(QStringLiteral("168"));
    QString before, after;
    do {  // the minute may turn between the readings
        before = clockText();
        form->Timer1Timer(form->Timer1);
        after = clockText();
    } while (before != after);
    EXPECT_EQ(form->FlatEdit6->Text(), after);
    EXPECT_EQ(form->FlatEdit6->Text().size(), 16);
}

TEST_F(Clock, ATickLeavesAnUnchangedFieldAlone)
{
    form->FlatEdit6->SetFocus();
    for (;;) {
        form->Timer1Timer(form->Timer1);
        const QString shown = form->FlatEdit6->Text();
        // In a text such as 2026-01-02 03:04 this selects 26-01. Setting a line edit's text, even
        // to the same text, would drop the selection and move the cursor to the end.
        timeField()->setSelection(2, 5);
        form->Timer1Timer(form->Timer1);
        if (form->FlatEdit6->Text() != shown)
            continue;  // a new minute began between the two ticks
        EXPECT_EQ(timeField()->selectionStart(), 2);
        EXPECT_EQ(timeField()->selectedText(), shown.mid(2, 5));
        timeField()->setCursorPosition(7);
        form->Timer1Timer(form->Timer1);
        if (form->FlatEdit6->Text() != shown)
            continue;
        EXPECT_EQ(timeField()->cursorPosition(), 7);
        EXPECT_FALSE(timeField()->hasSelectedText());
        break;
    }
}

TEST_F(Clock, TypedTextLastsUntilTheNextTick)
{
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 1000);
    form->FlatEdit6->SetFocus();
    QTest::keyClicks(timeField(), "typed");
    ASSERT_TRUE(form->FlatEdit6->Text().contains(QStringLiteral("typed")));
    // 2500 ms leave room for two ticks of the 1000 ms timer; qWaitFor runs the event loop they
    // need.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->FlatEdit6->Text() == clockText(); }, 2500));
}

TEST_F(Clock, TheSeparatorFollowsALocaleChange)
{
    const auto separatorShown = [&] {
        form->Timer1Timer(form->Timer1);
        // yyyy-mm-dd HH fills positions 0 to 12, so the separator stands at 13.
        return form->FlatEdit6->Text().mid(13, 1);
    };
    // LC_ALL outranks LC_TIME, and an empty value counts as not set.
    LocaleVariable unset("LC_ALL", "");
    LocaleVariable english("LC_TIME", "en_US.UTF-8");
    EXPECT_EQ(separatorShown(), QStringLiteral(":"));
    {
        LocaleVariable finnish("LC_TIME", "fi_FI.UTF-8");
        ASSERT_EQ(rtl::TimeSeparator(), ".") << "install locales-all";
        const QString text = (form->Timer1Timer(form->Timer1), form->FlatEdit6->Text());
        EXPECT_EQ(text.mid(13, 1), QStringLiteral("."));
        EXPECT_EQ(text.mid(4, 1), QStringLiteral("-"));  // the date keeps its dashes
        EXPECT_EQ(text.mid(7, 1), QStringLiteral("-"));
    }
    EXPECT_EQ(separatorShown(), QStringLiteral(":"));
}

TEST_F(Clock, AWindowsOwnLocaleChangeAlsoRereadsTheSeparator)
{
    LocaleVariable unset("LC_ALL", "");
    LocaleVariable english("LC_TIME", "en_US.UTF-8");
    ASSERT_EQ(rtl::TimeSeparator(), ":");
    // Set without an announcement, so that the window's own locale change below has to bring about
    // the rereading.
    LocaleVariable finnish("LC_TIME", "fi_FI.UTF-8", false);
    form->window()->setLocale(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(rtl::TimeSeparator(), ".");
}
