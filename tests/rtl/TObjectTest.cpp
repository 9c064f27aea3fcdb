/*
 * Checks how TObject allocates its descendants: memory arrives filled with zeros, and a refused
 * allocation raises EOutOfMemory before a constructor runs. A replaceable hook makes the
 * allocation fail on demand.
 */
#include "Exception.h"
#include "TObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct Probe : rtl::TObject {
    int fields[4];
};
}  // namespace

TEST(TObject, StartsZeroFilled)
{
    // Without parentheses, new leaves plain int fields uninitialised, so the zeros must come from
    // the allocation itself.
    auto* p = new Probe;
    for (int f : p->fields)
        EXPECT_EQ(f, 0);
    rtl::TObject::Free(p);
}

namespace {
// Counts its constructions, so a test sees whether one ran.
struct Counted : rtl::TObject {
    static inline int constructed = 0;
    Counted() { ++constructed; }
    int fields[4];
};
}  // namespace

TEST(TObject, AFailedAllocationRaisesOutOfMemoryBeforeTheObjectExists)
{
    std::vector<std::size_t> asked;
    // Returning true refuses the allocation; the size is noted to show who asked and how often.
    rtl::TObject::setAllocationFailure([&](std::size_t size) {
        asked.push_back(size);
        return true;
    });
    Counted::constructed = 0;
    const std::size_t before = rtl::TObject::allocationCount();
    try {
        new Counted;
        ADD_FAILURE() << "allocation should have failed";
    } catch (const rtl::EOutOfMemory& e) {
        EXPECT_STREQ(e.className(), "EOutOfMemory");
    }
    // The hook is shared by all objects and refers to a local vector, so it is removed before the
    // test goes on.
    rtl::TObject::setAllocationFailure(nullptr);
    EXPECT_EQ(asked, std::vector<std::size_t>{sizeof(Counted)}) << "the seam is asked once, for the object's size";
    EXPECT_EQ(Counted::constructed, 0) << "no constructor runs on memory that was never given";
    EXPECT_EQ(rtl::TObject::allocationCount(), before) << "nothing was allocated";

    // Without the seam the same class is made as usual.
    auto* p = new Counted;
    EXPECT_EQ(Counted::constructed, 1);
    rtl::TObject::Free(p);
}
