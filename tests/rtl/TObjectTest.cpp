#include "Exception.h"
#include "TObject.h"

#include <gtest/gtest.h>

namespace {
struct Probe : rtl::TObject {
    int fields[4];
};
}  // namespace

TEST(TObject, StartsZeroFilled)
{
    auto* p = new Probe;
    for (int f : p->fields)
        EXPECT_EQ(f, 0);
    rtl::TObject::Free(p);
}

TEST(TObject, AFailedAllocationRaisesOutOfMemoryBeforeTheObjectExists)
{
    rtl::TObject::setAllocationFailure([](std::size_t) { return true; });
    Probe* p = nullptr;
    try {
        p = new Probe;
        FAIL() << "allocation should have failed";
    } catch (const rtl::EOutOfMemory& e) {
        EXPECT_STREQ(e.className(), "EOutOfMemory");
    }
    EXPECT_EQ(p, nullptr);
    rtl::TObject::setAllocationFailure(nullptr);
}
