// The barcode units' start-up and shutdown. Their state exists once per
// process and the first start-up can happen only once, so every case runs in
// a freshly started copy of this test program.

#include "BarLL.h"
#include "BarcodeInspection.h"
#include "BarcodeUnits.h"
#include "Exception.h"
#include "TableChecks.h"
#include "TObject.h"
#include "UnitTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using barcode::detail::barLLState;

// The body runs only in the child process, so its failed expectations reach the parent as exit
// code 1. The child runs the calling test again from its beginning, so code placed before this
// call must not touch the units' state.
void inFreshProcess(const std::function<void()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the program: no state carried over
    // _Exit skips the flushing of stdio and all destructors, hence the explicit flush; without it,
    // failure messages from the body could be lost.
    EXPECT_EXIT(
        {
            body();
            std::fflush(stdout);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The three units as the program's unit table holds them, in their order.
rtl::UnitTable barcodeUnits()
{
    // The order matters: start-up walks down this list and shutdown walks back up from the last
    // unit reached.
    return rtl::UnitTable({{"BarLL", BarLLInitialization, BarLLFinalization},
                           {"BarHL", BarHLInitialization, BarHLFinalization},
                           {"Barcode", BarcodeInitialization, BarcodeFinalization}});
}

// The state before any unit has started: no tables and all three counters at zero. It also serves
// as the expected state after the two units without tables have started and stopped.
void expectLoadState()
{
    // Held by value, so this is a snapshot that later starts and stops do not change.
    const auto s = barLLState();
    EXPECT_EQ(s.startCounter, 0);
    EXPECT_EQ(s.barCode39, nullptr);
    EXPECT_EQ(s.barCode128, nullptr);
    EXPECT_EQ(s.barCodabar, nullptr);
    EXPECT_EQ(s.barPostnet, nullptr);
    EXPECT_EQ(barcode::detail::barHLStartCounter(), 0);
    EXPECT_EQ(barcode::detail::barcodeStartCounter(), 0);
}

void expectAllFourComplete()
{
    const auto s = barLLState();
    EXPECT_TRUE(isComplete(s.barCode39));
    EXPECT_TRUE(isComplete(s.barCode128));
    EXPECT_TRUE(isComplete(s.barCodabar));
    EXPECT_TRUE(isComplete(s.barPostnet));
}

}  // namespace

TEST(BarcodeStartUp, TheFirstStartUpCreatesTheFourTablesInOrder)
{
    inFreshProcess([] {
        expectLoadState();
        std::vector<std::size_t> sizes;
        // The hook serves as a recorder here: it sees the size of each request, and returning
        // false lets the allocation go ahead.
        rtl::TObject::setAllocationFailure([&](std::size_t size) {
            sizes.push_back(size);
            return false;
        });
        BarLLInitialization();
        // The hook refers to the local vector, so it is taken out before that vector goes away.
        rtl::TObject::setAllocationFailure(nullptr);

        EXPECT_EQ(sizes, (std::vector<std::size_t>{sizeof(TBarCode39), sizeof(TBarCode128), sizeof(TBarCodabar),
                                                    sizeof(TBarPostnet)}));
        // Counters run downwards: each start takes one off, so a single start leaves -1.
        EXPECT_EQ(barLLState().startCounter, -1);
        expectAllFourComplete();
    });
}

TEST(BarcodeStartUp, ASecondStartUpCreatesNothing)
{
    inFreshProcess([] {
        BarLLInitialization();
        // Copied before the second start, so the pointer comparisons below set old values against
        // new ones.
        const auto first = barLLState();
        const auto allocations = rtl::TObject::allocationCount();
        BarLLInitialization();
        const auto second = barLLState();
        EXPECT_EQ(rtl::TObject::allocationCount(), allocations);
        // The counter moves on every start, but only the one that leaves zero creates tables; the
        // second goes from -1 to -2 and keeps the same four pointers.
        EXPECT_EQ(second.startCounter, -2);
        EXPECT_EQ(second.barCode39, first.barCode39);
        EXPECT_EQ(second.barCode128, first.barCode128);
        EXPECT_EQ(second.barCodabar, first.barCodabar);
        EXPECT_EQ(second.barPostnet, first.barPostnet);
    });
}

TEST(BarcodeStartUp, ShutdownKeepsTheTablesAndBringsEveryCounterBackToZero)
{
    inFreshProcess([] {
        auto units = barcodeUnits();
        units.startUp();
        EXPECT_EQ(barLLState().startCounter, -1);
        EXPECT_EQ(barcode::detail::barHLStartCounter(), -1);
        EXPECT_EQ(barcode::detail::barcodeStartCounter(), -1);
        // Taken between start and stop, to show that shutdown neither clears nor replaces a
        // pointer.
        const auto started = barLLState();

        units.shutDown();
        const auto after = barLLState();
        EXPECT_EQ(after.startCounter, 0);
        EXPECT_EQ(barcode::detail::barHLStartCounter(), 0);
        EXPECT_EQ(barcode::detail::barcodeStartCounter(), 0);
        EXPECT_EQ(after.barCode39, started.barCode39);
        EXPECT_EQ(after.barCode128, started.barCode128);
        EXPECT_EQ(after.barCodabar, started.barCodabar);
        EXPECT_EQ(after.barPostnet, started.barPostnet);
        expectAllFourComplete();  // still allocated: reading them is sound
    });
}

TEST(BarcodeStartUp, TheOtherTwoUnitsMoveOnlyTheirCounters)
{
    inFreshProcess([] {
        const auto allocations = rtl::TObject::allocationCount();
        // BarLL is left out on purpose of the check: its pointers must still be null at the end,
        // which the load-state check confirms.
        BarHLInitialization();
        BarcodeInitialization();
        EXPECT_EQ(barcode::detail::barHLStartCounter(), -1);
        EXPECT_EQ(barcode::detail::barcodeStartCounter(), -1);
        BarcodeFinalization();
        BarHLFinalization();
        expectLoadState();
        EXPECT_EQ(rtl::TObject::allocationCount(), allocations);
    });
}

// An exhausted heap at the k-th creation: the tables made before it stay, the
// failing one and those after it are never made, and the failure ends start-up
// with only the reached unit shutting down.
TEST(BarcodeStartUp, AnAllocationFailureKeepsTheEarlierTablesAndPassesOn)
{
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("failing creation " + std::to_string(k));
        inFreshProcess([k] {
            int allocation = 0;
            // Counts first, then compares: with k = 3 the first two requests pass and the third,
            // for TBarCodabar, is refused.
            rtl::TObject::setAllocationFailure([&](std::size_t) { return ++allocation == k; });
            auto units = barcodeUnits();
            EXPECT_THROW(units.startUp(), rtl::EOutOfMemory);
            rtl::TObject::setAllocationFailure(nullptr);
            // The unit whose start-up threw already counts as reached, so the shutdown below runs
            // its finalization and brings its counter back to zero.
            EXPECT_EQ(units.progress(), 1);

            const auto s = barLLState();
            const void* made[4] = {s.barCode39, s.barCode128, s.barCodabar, s.barPostnet};
            // With k = 3, indexes 0 and 1 must be set while 2 and 3 are still null.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(made[i] != nullptr, i < k - 1) << "table " << i + 1;
            // Only tables that were made are examined. The fourth has no check, since even k = 4
            // fails on its creation.
            if (k > 1) {
                EXPECT_TRUE(isComplete(s.barCode39));
            }
            if (k > 2) {
                EXPECT_TRUE(isComplete(s.barCode128));
            }
            if (k > 3) {
                EXPECT_TRUE(isComplete(s.barCodabar));
            }

            units.shutDown();
            EXPECT_EQ(barLLState().startCounter, 0);
            EXPECT_EQ(barcode::detail::barHLStartCounter(), 0);  // never started, never shut down
            EXPECT_EQ(barcode::detail::barcodeStartCounter(), 0);
        });
    }
}
