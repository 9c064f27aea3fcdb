/*
 * Reduces a caught exception of any type to a class name, message and raise address for error
 * reports.
 */
#include "Exception.h"

#include <new>

namespace rtl {

__attribute__((noinline)) Exception::Exception(const std::string& message)
    : std::runtime_error(message), address_(__builtin_return_address(0))
{
}

const char* exceptionClassName(const std::exception& e)
{
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->className();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "EOutOfMemory";
    return "Exception";
}

ExceptionInfo describeException(std::exception_ptr error)
{
    ExceptionInfo info;
    try {
        // Rethrowing a null pointer is undefined, so an empty one skips to the generic name with
        // an empty message and no address.
        if (error)
            std::rethrow_exception(error);
        info.className = "Exception";
    } catch (const Exception& e) {
        // Must precede the std::exception handler, which would also match and lose the address.
        info = {e.className(), e.what(), e.address()};
    } catch (const std::exception& e) {
        info = {exceptionClassName(e), e.what(), nullptr};
    } catch (...) {
        info = {"Exception", "Unknown failure", nullptr};
    }
    return info;
}

}  // namespace rtl
