#pragma once
// The one database connection of a window: an OLE DB connection string naming
// the Jet 4 provider, a data source and the database password, opened through
// the engine. Datasets that use it open it on demand; closing it closes them.
//
// Invariants: database_ is set exactly while Connected(); a failed open leaves
// the connection closed and its string unchanged. The password lives only in
// the connection string and is never put into a message.

#include <memory>
#include <vector>

#include <QPointer>
#include <QString>

#include "Database.h"
#include "TComponent.h"

namespace ado {

class TCustomADODataSet;

class TADOConnection : public vcl::TComponent {
    Q_OBJECT
public:
    explicit TADOConnection(vcl::TComponent* owner = nullptr);
    ~TADOConnection() override;

    QString ConnectionString() const { return connectionString_; }
    // Refused with the provider's message while open, unless the text is unchanged.
    void setConnectionString(const QString& text);

    bool Connected() const { return database_ != nullptr; }
    void setConnected(bool connected);
    void Open();
    void Close();

    // There is no login dialog here: the string's password is always used.
    bool LoginPrompt() const { return loginPrompt_; }
    void setLoginPrompt(bool prompt) { loginPrompt_ = prompt; }

    // Off: the connection closes when its last open dataset closes.
    bool KeepConnection() const { return keepConnection_; }
    void setKeepConnection(bool keep) { keepConnection_ = keep; }

    // From BeginTrans to CommitTrans every change made through this
    // connection is one change of the file: it reaches the file whole at
    // CommitTrans, or not at all at RollbackTrans (or when the connection
    // closes). The database stays locked for others meanwhile. Opens the
    // connection when it is closed; returns the nesting level.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return !transactions_.empty(); }

    // Used only when the connection string names no provider of its own.
    QString Provider() const { return provider_; }
    void setProvider(const QString& provider) { provider_ = provider; }

    // Layouts set the properties above; Connected is applied once the layout is read.
    static const vcl::StoredProperties<TADOConnection> storedProperties;  // what a layout may set
    void Loaded() override;

private:
    friend class TCustomADODataSet;

    jet::Database& database();
    // The database opened for writing. A file that was read-only when the
    // connection opened is tried again, so that a change refused once goes
    // through after the file has been made writable.
    jet::Database& writableDatabase();

    void attach(TCustomADODataSet* dataSet);
    void detach(TCustomADODataSet* dataSet);
    void dataSetClosed();

    QString connectionString_;
    QString provider_;
    bool loginPrompt_ = true;
    bool keepConnection_ = true;
    bool connectWhenLoaded_ = false;
    std::unique_ptr<jet::Database> database_;
    uint64_t openings_ = 0;  // counts the databases database_ has held, so a dataset knows its table's
    std::vector<std::unique_ptr<jet::Database::Change>> transactions_;  // innermost last
    std::vector<QPointer<TCustomADODataSet>> dataSets_;
};

}  // namespace ado
