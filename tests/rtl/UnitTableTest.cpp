/*
 * Runs start-up and shutdown steps that log their calls, to show the order of a unit table and how
 * its progress count links the two. A counter for repeated starts is checked alongside.
 */
#include "UnitTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

// The number makes each instance a separate function, so the log shows which entry ran.
template <int K>
void up() { calls.push_back("up" + std::to_string(K)); }
template <int K>
void down() { calls.push_back("down" + std::to_string(K)); }
void failing() { throw std::runtime_error("start-up failed"); }

}  // namespace

TEST(UnitTable, StartsInOrderAndShutsDownInReverseFromTheProgress)
{
    calls.clear();
    rtl::UnitTable table({{"a", up<1>, down<1>}, {"b", nullptr, down<2>}, {"c", up<3>, nullptr}, {"d", nullptr, down<4>}});
    table.startUp();
    EXPECT_EQ(table.progress(), 4);  // the last entry has no start-up step and still counts
    table.shutDown();
    EXPECT_EQ(table.progress(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"up1", "up3", "down4", "down2", "down1"}));
}

TEST(UnitTable, AFailingStepStopsStartUpAndOnlyReachedEntriesShutDown)
{
    calls.clear();
    rtl::UnitTable table({{"a", up<1>, down<1>}, {"b", failing, down<2>}, {"c", up<3>, down<3>}});
    EXPECT_THROW(table.startUp(), std::runtime_error);
    // An entry is counted before its step runs, so the failing second one counts too and its
    // shutdown step runs, while the third is left out.
    EXPECT_EQ(table.progress(), 2);
    table.shutDown();
    EXPECT_EQ(calls, (std::vector<std::string>{"up1", "down2", "down1"}));
}

TEST(UnitStartCounter, WorkRunsOnTheFirstStartAndTheLastShutdown)
{
    rtl::UnitStartCounter counter;
    EXPECT_TRUE(counter.enter());
    EXPECT_FALSE(counter.enter());
    // Each start counts down from zero, so two starts give -2; only the leave that returns to zero
    // reports true.
    EXPECT_EQ(counter.value(), -2);
    EXPECT_FALSE(counter.leave());
    EXPECT_TRUE(counter.leave());
    EXPECT_EQ(counter.value(), 0);
}
