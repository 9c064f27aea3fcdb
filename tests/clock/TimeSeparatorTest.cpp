/*
 * Checks which time separator is derived from a locale's time format, how LC_ALL, LC_TIME and LANG
 * choose that locale, and that the separator is kept until ReadTimeSeparator runs again. Tests
 * that change the environment do so through LocaleEnvironment, whose destructor restores the
 * variables and then re-reads the separator, since both outlive a single test.
 */
#include "TimeSeparator.h"

#include "DateTimeFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The locales below come with the locales-all package.
bool installed(const char* name)
{
    // newlocale loads the locale without making it current, and returns a null handle when it
    // cannot load the name.
    const locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, locale_t{});
    if (locale == locale_t{})
        return false;
    freelocale(locale);
    return true;
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    LocaleEnvironment()
    {
        // The optional keeps an unset variable apart from an empty one. The text is copied because
        // a later setenv may invalidate what getenv returned.
        for (const char* name : names)
            saved_.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name))
                                               : std::nullopt);
    }
    ~LocaleEnvironment()
    {
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        rtl::ReadTimeSeparator();
    }
    // A null argument removes the variable, while "" sets it to an empty value, a separate case
    // below. The kept separator stays as it was until the caller reads it again.
    void set(const char* lcAll, const char* lcTime, const char* lang)
    {
        const char* values[] = {lcAll, lcTime, lang};
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
    }

private:
    // The values in set() and the entries of saved_ are matched to these names by index, so all
    // three must keep the same order.
    static constexpr const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

}  // namespace

TEST(TimeSeparator, OfInstalledLocales)
{
    struct Case {
        const char* locale;
        const char* separator;
        const char* why;
    } cases[] = {
        {"C", ":", "%H:%M:%S"},
        {"POSIX", ":", "%H:%M:%S"},
        {"en_US.UTF-8", ":", "%r, the 12-hour format %I:%M:%S %p"},
        {"de_DE.UTF-8", ":", "%T"},
        {"bg_BG.UTF-8", ":", "%k:%M:%S"},
        {"fa_IR", ":", "%OH:%OM:%OS"},
        {"fi_FI.UTF-8", ".", "%H.%M.%S"},
        {"fi_FI", ".", "%H.%M.%S in ISO-8859-1"},
        {"nb_NO.UTF-8", ".", "kl. %H.%M %z"},
        {"te_IN", ".", "%p%I.%M.%S %Z"},
        {"zh_CN.UTF-8", ":", "%H时%M分%S秒: the hour sign is a letter"},
        {"zh_CN.GB18030", ":", "the same in GB18030"},
        {"ja_JP.UTF-8", ":", "%H時%M分%S秒"},
        {"ko_KR.UTF-8", ":", "%H시 %M분 %S초: two characters"},
        {"bo_CN", ":", "a word between hours and minutes"},
    };
    for (const auto& c : cases) {
        // An unreadable locale yields a colon, so without this check the colon rows could pass
        // with nothing tested.
        ASSERT_TRUE(installed(c.locale)) << c.locale << " is missing: install locales-all";
        EXPECT_EQ(rtl::TimeSeparatorOfLocale(c.locale), c.separator) << c.locale << ": " << c.why;
    }
}

TEST(TimeSeparator, IsAColonWhenTheLocaleCannotBeRead)
{
    // The second name joins a real locale to an unknown codeset: falling back to plain fi_FI would
    // give a full stop and fail.
    for (const char* name : {"xx_NO.SUCH", "fi_FI.NOCODESET"})
        EXPECT_EQ(rtl::TimeSeparatorOfLocale(name), ":") << name;
}

TEST(TimeSeparator, FollowsTheEnvironmentInItsOrder)
{
    ASSERT_TRUE(installed("fi_FI.UTF-8")) << "install locales-all";
    LocaleEnvironment environment;
    struct Case {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        const char* separator;
    } cases[] = {
        {nullptr, nullptr, "fi_FI.UTF-8", "."},
        {nullptr, "fi_FI.UTF-8", "en_US.UTF-8", "."},
        {nullptr, "en_US.UTF-8", "fi_FI.UTF-8", ":"},
        {"fi_FI.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "."},
        {"en_US.UTF-8", "fi_FI.UTF-8", "fi_FI.UTF-8", ":"},
        {"", "fi_FI.UTF-8", nullptr, "."},  // an empty variable does not count
        {nullptr, nullptr, nullptr, ":"},
        {nullptr, nullptr, "xx_NO.SUCH", ":"},
    };
    for (const auto& c : cases) {
        // All three variables are written for each row, so nothing carries over from the row
        // before.
        environment.set(c.lcAll, c.lcTime, c.lang);
        EXPECT_EQ(rtl::ReadTimeSeparator(), c.separator)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcTime ? c.lcTime : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

// The separator is kept until it is read again, as on a change of the user's settings.
TEST(TimeSeparator, ChangesOnlyWhenReadAgain)
{
    ASSERT_TRUE(installed("fi_FI.UTF-8")) << "install locales-all";
    LocaleEnvironment environment;
    const rtl::DateTime at{2026, 3, 7, 9, 5, 0, 0};

    environment.set("C", nullptr, nullptr);
    // Fixes the starting separator at a colon, whatever the environment held when the test began.
    rtl::ReadTimeSeparator();
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd HH:MM", at), "2026-03-07 09:05");

    environment.set("fi_FI.UTF-8", nullptr, nullptr);
    // This has to come before the next line, whose call replaces the kept separator: the new
    // LC_ALL alone must not change it.
    EXPECT_EQ(rtl::TimeSeparator(), ":");
    EXPECT_EQ(rtl::ReadTimeSeparator(), ".");
    EXPECT_EQ(rtl::TimeSeparator(), ".");
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd HH:MM", at), "2026-03-07 09.05");
}
