/*
 * Turns failures into exceptions with ready texts. The two raise functions convert a QString to a
 * std::string and throw, while the functions in messages only build wording. A caller picks a text
 * and passes it to raiseProvider or raiseDataset, from which control does not come back.
 */
#include "AdoErrors.h"

namespace ado {

void raiseProvider(const QString& message) { throw EOleException(message.toStdString()); }

void raiseDataset(const QString& componentName, const QString& message)
{
    // With the name Query1 and datasetClosed() the text is "Query1: Cannot perform this operation
    // on a closed dataset"; an empty name drops the colon as well.
    const QString text = componentName.isEmpty() ? message : componentName + QStringLiteral(": ") + message;
    throw EDatabaseError(text.toStdString());
}

namespace messages {

QString datasetOpen() { return QStringLiteral("Cannot perform this operation on an open dataset"); }
QString datasetClosed() { return QStringLiteral("Cannot perform this operation on a closed dataset"); }
QString datasetEmpty() { return QStringLiteral("Cannot perform this operation on an empty dataset"); }
QString fieldNotFound(const QString& fieldName) { return QStringLiteral("Field '%1' not found").arg(fieldName); }
QString notEditing() { return QStringLiteral("Dataset not in edit or insert mode"); }

QString providerNotFound(const QString& provider)
{
    // An empty name gets its own sentence, since the general one would show a pair of empty
    // quotes.
    if (provider.isEmpty())
        return QStringLiteral("Provider cannot be found: the connection string names no provider.");
    return QStringLiteral("Provider cannot be found: '%1' is not installed; the only provider here is "
                          "'Microsoft.Jet.OLEDB.4.0'.")
        .arg(provider);
}

QString tableNotFound(const QString& table)
{
    return QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it exists "
                          "and that its name is spelled correctly.")
        .arg(table);
}

QString notInitialized()
{
    return QStringLiteral("The data access layer has not been initialised: the application must be "
                          "initialised before a connection is opened.");
}

QString noConnection() { return QStringLiteral("Missing Connection or ConnectionString"); }

}  // namespace messages
}  // namespace ado
