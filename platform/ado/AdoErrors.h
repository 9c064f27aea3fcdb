#pragma once
// The two kinds of failure the data layer raises. EOleException carries the
// provider's own message (connection strings, statements, the file itself);
// EDatabaseError is a dataset used in a state that does not allow the call, and
// its message names the dataset so the operator can tell which one refused.

#include <string>

#include <QString>

#include "Exception.h"

namespace ado {

class EOleException : public rtl::Exception {
public:
    using Exception::Exception;
    const char* className() const override { return "EOleException"; }
};

class EDatabaseError : public rtl::Exception {
public:
    using Exception::Exception;
    const char* className() const override { return "EDatabaseError"; }
};

[[noreturn]] void raiseProvider(const QString& message);

// "Name: message", or the bare message for a component without a name.
[[noreturn]] void raiseDataset(const QString& componentName, const QString& message);

namespace messages {
QString datasetOpen();
QString datasetClosed();
QString datasetEmpty();
QString fieldNotFound(const QString& fieldName);
QString notEditing();
QString providerNotFound(const QString& provider);
QString tableNotFound(const QString& table);
QString notInitialized();
QString noConnection();
}  // namespace messages

}  // namespace ado
