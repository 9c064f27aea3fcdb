#pragma once
// A dataset over one table of the connection's database. TADOQuery names the
// table with its statement, "select * from <table>"; TADOTable by its name.
//
// Opening takes the keyset of the result: the ids of the table's rows as they
// are at that moment. Rows are read when they become current, so they show
// the file as it is then; rows that others add later are not in the result
// until it is opened again. Every change (post, delete) is written to the file
// at once, unless the connection holds a transaction (BeginTrans), which
// then writes them all at its commit. Opening reads under one lock, and so
// does posting an edited row, from reading the row to writing it.
//
// Invariants: while closed, table_ is empty and every field is detached. While
// open, current_ < rows_.size() unless rows_ is empty; values_ holds the current
// row as read, and buffer_/modified_ are in use only in edit or insert state.
// A failed change leaves the state, the buffer and the keyset as they were.

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>

#include "Database.h"
#include "TADOConnection.h"
#include "TComponent.h"
#include "TField.h"

namespace ado {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TCustomADODataSet : public vcl::TComponent {
    Q_OBJECT
public:
    explicit TCustomADODataSet(vcl::TComponent* owner = nullptr);
    ~TCustomADODataSet() override;

    TADOConnection* Connection() const { return connection_; }
    void setConnection(TADOConnection* connection);

    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void setActive(bool active);
    TDataSetState State() const { return state_; }

    TField* FieldByName(const QString& name);
    TField* FindField(const QString& name);  // null when the result has no such field
    int FieldCount() const;

    void First();
    void Next();
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return rows_.empty(); }
    int RecordCount() const { return int(rows_.size()); }

    // Edit turns into insert on a result without rows.
    void Edit();
    void Append();
    void Post();
    void Cancel();
    void Delete();

    // Layouts set Connection, Active (applied once the layout is read) and the
    // statement's source of each kind.
    static const vcl::StoredProperties<TCustomADODataSet> storedProperties;  // what a layout may set
    void Loaded() override;

protected:
    // The name of the table to open; raises the provider's syntax error when
    // the dataset's own text does not name one.
    virtual QString tableToOpen() const = 0;

    [[noreturn]] void fail(const QString& message) const;
    void checkInactive() const;

private:
    friend class TField;
    friend class TADOConnection;

    void checkActive() const;
    // Moving away from a row in edit or insert mode posts what was set, or
    // drops an untouched buffer; a refused post keeps the row and its mode.
    void checkBrowseMode();
    void connectionGone();
    void loadCurrent();
    const jet::Column& column(int index) const { return table_->columns()[std::size_t(index)]; }
    // table_, on the database that changes go to: looked up again only when
    // the connection had to open the file anew for writing.
    jet::Table& writableTable();

    // For TField.
    const jet::Value& valueAt(int column) const;
    void setValueAt(int column, const QString& text);

    QPointer<TADOConnection> connection_;
    bool activeWhenLoaded_ = false;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::optional<jet::Table> table_;
    uint64_t tableOpening_ = 0;  // the connection's opening table_ belongs to
    std::string tableName_;
    std::deque<jet::RowId> rows_;  // deletions at the front, as a close makes them, cost nothing
    std::size_t current_ = 0;
    bool eof_ = true;
    std::vector<jet::Value> values_;
    std::vector<jet::Value> buffer_;
    std::vector<bool> modified_;
    std::vector<std::unique_ptr<TField>> fields_;
};

}  // namespace ado
