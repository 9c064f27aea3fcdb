#pragma once
// The run-time library's exception family. Every failure that the platform
// raises carries a class name (shown by the top-level error box) and a message.

#include <stdexcept>
#include <string>

namespace rtl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const std::string message() const { return what(); }
    virtual const char* className() const { return "Exception"; }
};

#define RTL_EXCEPTION_CLASS(Name, Base)                                 \
    class Name : public Base {                                          \
    public:                                                             \
        using Base::Base;                                               \
        const char* className() const override { return #Name; }        \
    }

RTL_EXCEPTION_CLASS(EOutOfMemory, Exception);
RTL_EXCEPTION_CLASS(EConvertError, Exception);
RTL_EXCEPTION_CLASS(EInvalidOperation, Exception);

// The class name of any exception: ours carry one, anything else is named by what it is.
const char* exceptionClassName(const std::exception& e);

}  // namespace rtl
