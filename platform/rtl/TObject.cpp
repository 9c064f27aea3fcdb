/*
 * Gives plain objects one allocation path: an optional hook may refuse first, then malloc supplies
 * memory that is zeroed and counted. Either refusal surfaces as EOutOfMemory before a constructor
 * runs.
 */
#include "TObject.h"

#include "Exception.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

namespace rtl {

namespace {
TObject::AllocationFailure& failureHook()
{
    static TObject::AllocationFailure hook;
    return hook;
}
std::size_t allocations = 0;
}  // namespace

void* TObject::operator new(std::size_t size)
{
    if (failureHook() && failureHook()(size))
        throw EOutOfMemory("Out of memory");
    void* memory = std::malloc(size);
    if (!memory)
        throw EOutOfMemory("Out of memory");
    std::memset(memory, 0, size);  // objects start zero-filled
    // Counts successes only, and is not lowered by delete.
    ++allocations;
    return memory;
}

// Pairs with the malloc in operator new.
void TObject::operator delete(void* memory) noexcept { std::free(memory); }

void TObject::setAllocationFailure(AllocationFailure failure) { failureHook() = std::move(failure); }

std::size_t TObject::allocationCount() { return allocations; }


}  // namespace rtl
