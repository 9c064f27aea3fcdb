/*
 * Opens the Jet database named by a connection string and shares it with the datasets attached
 * here. Open() checks the start-up state, takes path and password from the string and hands them
 * to the engine; database() and writableDatabase() call it on demand. Transactions form a stack of
 * engine changes bound to the current database object, so Close() shuts the datasets, then ends
 * the changes, then releases the database.
 */
#include "TADOConnection.h"

#include <QFile>

#include "AdoErrors.h"
#include "Com.h"
#include "Layout.h"
#include "StoredProperties.h"
#include "ConnectionString.h"
#include "Database.h"
#include "EngineCall.h"
#include "TCustomADODataSet.h"

namespace ado {
namespace {

const QString kJetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

struct OpenArguments {
    std::string path;
    std::string password;
};

OpenArguments openArguments(const QString& connectionString, const QString& providerProperty)
{
    const ConnectionString parsed = ConnectionString::parse(connectionString);
    // The property serves only when the key is absent: "Provider=" yields an empty name, which is
    // refused below.
    const QString provider = parsed.value("Provider").value_or(providerProperty).trimmed();
    if (provider.compare(kJetProvider, Qt::CaseInsensitive) != 0)
        raiseProvider(messages::providerNotFound(provider));
    OpenArguments args;
    // The path goes to the engine in the file system's own encoding, the password as UTF-8.
    // Without a "Data Source" the path is empty.
    args.path = QFile::encodeName(parsed.value("Data Source").value_or(QString())).toStdString();
    args.password = parsed.value("Jet OLEDB:Database Password").value_or(QString()).toStdString();
    return args;
}

}  // namespace

TADOConnection::TADOConnection(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TADOConnection::~TADOConnection()
{
    Close();
    // A null entry is a dataset that was destroyed before the connection.
    for (const auto& dataSet : dataSets_)
        if (dataSet)
            dataSet->connectionGone();
}

void TADOConnection::setConnectionString(const QString& text)
{
    if (text == connectionString_)
        return;
    if (Connected())
        raiseProvider(QStringLiteral("Operation is not allowed when the object is open."));
    connectionString_ = text;
}

void TADOConnection::setConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void TADOConnection::Open()
{
    if (Connected())
        return;
    if (!rtl::comInitialized())
        raiseProvider(messages::notInitialized());
    const OpenArguments args = openArguments(connectionString_, provider_);
    // The assignment happens only after both engine calls succeed, so a throw leaves database_
    // null.
    database_ = engineCall([&] {
        auto database = std::make_unique<jet::Database>(jet::Database::open(args.path, args.password));
        // A file whose catalog cannot be read is no database to work with: it
        // fails here, at the connect, and not only at the first query.
        (void)database->allTableNames();
        return database;
    });
    ++openings_;
}

void TADOConnection::Close()
{
    if (!Connected())
        return;
    // Looping over a copy stays valid even if a dataset's Close() leads to attach() or detach().
    for (const auto& dataSet : std::vector(dataSets_))
        if (dataSet)
            dataSet->Close();
    // Popping from the back ends the innermost change first, an order that clearing the vector
    // would not promise.
    while (!transactions_.empty())
        transactions_.pop_back();
    database_.reset();
}

int TADOConnection::BeginTrans()
{
    // This has to come before the push: once a transaction is open, writableDatabase() no longer
    // swaps the database. The first call returns 1, a nested one 2.
    jet::Database& db = writableDatabase();
    transactions_.push_back(engineCall([&] { return std::make_unique<jet::Database::Change>(db); }));
    return int(transactions_.size());
}

void TADOConnection::CommitTrans()
{
    if (transactions_.empty())
        raiseProvider(QStringLiteral("No transaction is active."));
    // A commit that fails ends the transaction too: its changes are gone.
    std::unique_ptr<jet::Database::Change> change = std::move(transactions_.back());
    transactions_.pop_back();
    engineCall([&] { change->commit(); });
}

void TADOConnection::RollbackTrans()
{
    if (transactions_.empty())
        raiseProvider(QStringLiteral("No transaction is active."));
    // Destroying the innermost change without commit() is the rollback; outer transactions stay
    // open.
    transactions_.pop_back();
}

// "Connected" goes to a flag and not to setConnected(), since a layout may list it before the
// string or the provider that opening needs. Loaded() acts on the flag.
const vcl::StoredProperties<TADOConnection> TADOConnection::storedProperties{
    {"ConnectionString", vcl::stored::text(&TADOConnection::setConnectionString)},
    {"Connected", vcl::stored::boolean(&TADOConnection::connectWhenLoaded_)},
    {"LoginPrompt", vcl::stored::boolean(&TADOConnection::setLoginPrompt)},
    {"KeepConnection", vcl::stored::boolean(&TADOConnection::setKeepConnection)},
    {"Provider", vcl::stored::text(&TADOConnection::setProvider)},
};

void TADOConnection::Loaded()
{
    vcl::TComponent::Loaded();
    if (connectWhenLoaded_)
        Open();
}

jet::Database& TADOConnection::database()
{
    Open();
    return *database_;
}

jet::Database& TADOConnection::writableDatabase()
{
    jet::Database& current = database();
    // Inside a transaction the object must stay, because the open changes were built on it.
    if (!current.readOnly() || InTransaction())
        return current;
    const OpenArguments args = openArguments(connectionString_, provider_);
    auto reopened = engineCall([&] { return std::make_unique<jet::Database>(jet::Database::open(args.path, args.password)); });
    // If the file is still read-only, the second database is dropped and the caller gets the old
    // one, with openings_ unchanged.
    if (!reopened->readOnly()) {
        database_ = std::move(reopened);
        ++openings_;
    }
    return *database_;
}

void TADOConnection::attach(TCustomADODataSet* dataSet)
{
    // Attaching the same dataset twice leaves one entry.
    for (const auto& known : dataSets_)
        if (known == dataSet)
            return;
    dataSets_.emplace_back(dataSet);
}

void TADOConnection::detach(TCustomADODataSet* dataSet)
{
    // Entries of datasets already destroyed are swept out along with the one asked for.
    std::erase_if(dataSets_, [dataSet](const QPointer<TCustomADODataSet>& known) { return !known || known == dataSet; });
}

void TADOConnection::dataSetClosed()
{
    if (keepConnection_)
        return;
    // One dataset that is still active is enough to keep the database open.
    for (const auto& dataSet : dataSets_)
        if (dataSet && dataSet->Active())
            return;
    database_.reset();
}

}  // namespace ado
