#pragma once
// The root class of the program's plain objects. Construction allocates through
// one seam, so that a test can make allocation fail the way an exhausted heap
// does: with EOutOfMemory before the object exists.

#include <cstddef>
#include <functional>

namespace rtl {

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;

    // Destroys a possibly empty reference, as Free does.
    static void Free(TObject* object) { delete object; }

    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;

    // Test seam: when set, it is asked before every allocation and a true
    // answer makes the allocation fail with EOutOfMemory.
    using AllocationFailure = std::function<bool(std::size_t size)>;
    static void setAllocationFailure(AllocationFailure failure);

    // Allocations made through the seam, for tests that count them.
    static std::size_t allocationCount();
};

}  // namespace rtl
