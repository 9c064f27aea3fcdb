#pragma once
// A query over one table of the connection's database: "select * from <table>".
//
// Opening takes the keyset of the result: the ids of the table's rows as they
// are at that moment. Rows are read when they become current, so they show
// the file as it is then; rows that others add later are not in the result
// until it is opened again. Every change (post, delete) is written to the file
// at once, with no transaction around it.
//
// Invariants: while closed, table_ is empty and every field is detached. While
// open, current_ < rows_.size() unless rows_ is empty; values_ holds the current
// row as read, and buffer_/modified_ are in use only in edit or insert state.
// A failed change leaves the state, the buffer and the keyset as they were.

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>

#include "Database.h"
#include "SqlText.h"
#include "TADOConnection.h"
#include "TComponent.h"
#include "TField.h"

namespace ado {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TADOQuery : public vcl::TComponent {
    Q_OBJECT
public:
    explicit TADOQuery(vcl::TComponent* owner = nullptr);
    ~TADOQuery() override;

    TADOConnection* Connection() const { return connection_; }
    void setConnection(TADOConnection* connection);

    // The statement; refuses to change while the query is open.
    SqlText* SQL() { return &sql_; }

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

private:
    friend class TField;
    friend class TADOConnection;

    [[noreturn]] void fail(const QString& message) const;
    void checkActive() const;
    void checkInactive() const;
    void connectionGone();
    void loadCurrent();
    const jet::Column& column(int index) const { return table_->columns()[std::size_t(index)]; }
    jet::Table writableTable();

    // For TField.
    const jet::Value& valueAt(int column) const;
    void setValueAt(int column, const QString& text);

    SqlText sql_;
    QPointer<TADOConnection> connection_;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::optional<jet::Table> table_;
    std::string tableName_;
    std::vector<jet::RowId> rows_;
    std::size_t current_ = 0;
    bool eof_ = true;
    std::vector<jet::Value> values_;
    std::vector<jet::Value> buffer_;
    std::vector<bool> modified_;
    std::vector<std::unique_ptr<TField>> fields_;
};

}  // namespace ado
