#pragma once
// The run-time library's exception family. Every failure that the platform
// raises carries a class name (shown by the top-level error box), a message and
// the code address it was raised at.

#include <exception>
#include <stdexcept>
#include <string>

namespace rtl {

class Exception : public std::runtime_error {
public:
    // Out of line on purpose: the return address seen here is the raise site.
    explicit Exception(const std::string& message);
    const std::string message() const { return what(); }
    virtual const char* className() const { return "Exception"; }
    const void* address() const { return address_; }

private:
    const void* address_;
};

#define RTL_EXCEPTION_CLASS(Name, Base)                                 \
    class Name : public Base {                                          \
    public:                                                             \
        using BaseClass = Base;                                         \
        using BaseClass::BaseClass;                                     \
        const char* className() const override { return #Name; }        \
    }

RTL_EXCEPTION_CLASS(EOutOfMemory, Exception);
RTL_EXCEPTION_CLASS(EConvertError, Exception);
RTL_EXCEPTION_CLASS(EInvalidOperation, Exception);
RTL_EXCEPTION_CLASS(EReadError, Exception);        // a stored layout that cannot be read
RTL_EXCEPTION_CLASS(EInvalidGraphic, Exception);   // a picture that cannot be decoded
RTL_EXCEPTION_CLASS(EOutOfResources, Exception);   // the system refused a timer, a window, ...
RTL_EXCEPTION_CLASS(EComponentError, Exception);

// The class name of any exception: ours carry one, anything else is named by what it is.
const char* exceptionClassName(const std::exception& e);

// Class name, message and raise address of a caught exception of any kind.
struct ExceptionInfo {
    std::string className;
    std::string message;
    const void* address = nullptr;  // null when the exception did not record one
};
ExceptionInfo describeException(std::exception_ptr error);

}  // namespace rtl
