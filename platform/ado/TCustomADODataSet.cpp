/*
 * Opens a table through the connection and walks, edits and deletes its rows by a list of row ids.
 * Open gathers its results in locals and moves them into the members last; after that current_
 * picks the id, loadCurrent reads that row into values_, and fields reach it by column index
 * through valueAt. Edit and Append start a buffer beside values_, setValueAt fills it and marks
 * the columns, and Post writes the marked ones or Cancel drops them. Moves call checkBrowseMode
 * first, so a pending buffer is settled before current_ changes.
 */
#include "TCustomADODataSet.h"

#include <algorithm>

#include "AdoErrors.h"
#include "EngineCall.h"
#include "Layout.h"
#include "StoredProperties.h"
#include "TADOConnection.h"
#include "Text.h"

namespace ado {
namespace {

// valueAt returns a reference, so the null it gives for an empty result has to outlive the call.
const jet::Value kNull;

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

TCustomADODataSet::TCustomADODataSet(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TCustomADODataSet::~TCustomADODataSet()
{
    // connection_ is a QPointer and reads null once the connection is destroyed, so a connection
    // that went first is not touched.
    if (connection_)
        connection_->detach(this);
}

void TCustomADODataSet::fail(const QString& message) const { raiseDataset(Name(), message); }

void TCustomADODataSet::checkActive() const
{
    if (!Active())
        fail(messages::datasetClosed());
}

void TCustomADODataSet::checkInactive() const
{
    if (Active())
        fail(messages::datasetOpen());
}

void TCustomADODataSet::setConnection(TADOConnection* connection)
{
    // Assigning the connection already held is accepted even while open; a real change needs a
    // closed dataset.
    if (connection == connection_)
        return;
    checkInactive();
    if (connection_)
        connection_->detach(this);
    connection_ = connection;
    if (connection_)
        connection_->attach(this);
}

const vcl::StoredProperties<TCustomADODataSet> TCustomADODataSet::storedProperties{
    {"Connection",
     [](TCustomADODataSet& d, const vcl::layout::Value& v, vcl::ReadContext& context) {
         // A null target clears the connection, while a component of another class is refused; the
         // cast alone would turn both into null.
         context.fixup(v.ref(), [&d](vcl::TComponent* target) {
             auto* connection = qobject_cast<TADOConnection*>(target);
             if (target && !connection)
                 throw rtl::EReadError("Invalid property value: " + d.Name().toStdString() + ".Connection"
                                       " is no TADOConnection");
             d.setConnection(connection);
         });
     }},
    {"Active", vcl::stored::boolean(&TCustomADODataSet::activeWhenLoaded_)},
};

void TCustomADODataSet::Loaded()
{
    vcl::TComponent::Loaded();
    if (activeWhenLoaded_)
        Open();
}

void TCustomADODataSet::setActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TCustomADODataSet::Open()
{
    if (Active())
        return;
    if (!connection_)
        fail(messages::noConnection());
    jet::Database& database = connection_->database();
    std::optional<jet::Table> table;
    std::vector<jet::RowId> rows;
    std::vector<jet::Value> first;
    try {
        const QString tableName = tableToOpen();
        const std::string name = utf8(tableName);
        engineCall([&] {
            // The table, its keyset and its first row are one state of the file.
            jet::Database::Snapshot snapshot(database);
            try {
                table = database.table(name);  // one read of the catalog, not two
            } catch (const jet::NotFoundError&) {
                raiseProvider(messages::tableNotFound(tableName));
            }
            rows = table->scan();
            if (!rows.empty())
                first = table->read(rows.front());
        });
    } catch (...) {
        connection_->dataSetClosed();  // a connection kept for nobody closes again
        throw;
    }

    // Nothing below can fail: the query opens whole or not at all.
    table_ = std::move(table);
    tableOpening_ = connection_->openings_;
    tableName_ = table_->name();
    rows_.assign(rows.begin(), rows.end());
    current_ = 0;
    eof_ = rows_.empty();
    values_ = std::move(first);
    if (values_.empty())
        values_.assign(table_->columns().size(), jet::Value());
    // Fields from an earlier opening are bound again by name, which keeps pointers that callers
    // hold usable. The loop after this one adds a field just for columns FindField does not find:
    // with a field for A kept and columns A and B opened, only B gets a new one.
    for (auto& field : fields_)
        field->column_ = table_->columnIndex(utf8(field->name_));
    for (std::size_t i = 0; i < table_->columns().size(); ++i) {
        const QString columnName = QString::fromStdString(table_->columns()[i].name);
        if (!FindField(columnName)) {
            fields_.push_back(std::unique_ptr<TField>(new TField(this, columnName)));
            fields_.back()->column_ = int(i);
        }
    }
    state_ = TDataSetState::dsBrowse;
}

void TCustomADODataSet::Close()
{
    if (!Active())
        return;
    // A pending edit is dropped here, not posted. The connection is told last, when the dataset
    // already counts as closed, so a Close called back from there returns at once.
    state_ = TDataSetState::dsInactive;
    table_.reset();
    rows_.clear();
    values_.clear();
    buffer_.clear();
    modified_.clear();
    current_ = 0;
    eof_ = true;
    for (auto& field : fields_)
        field->column_ = -1;
    if (connection_)
        connection_->dataSetClosed();
}

void TCustomADODataSet::connectionGone()
{
    // Close comes first because it reports to the connection through connection_, which must still
    // be set.
    Close();
    connection_ = nullptr;
}

TField* TCustomADODataSet::FindField(const QString& name)
{
    for (auto& field : fields_)
        if (field->column_ >= 0 && jet::sameName(utf8(field->name_), utf8(name)))
            return field.get();
    return nullptr;
}

TField* TCustomADODataSet::FieldByName(const QString& name)
{
    TField* field = FindField(name);
    if (!field)
        fail(messages::fieldNotFound(name));
    return field;
}

int TCustomADODataSet::FieldCount() const { return table_ ? int(table_->columns().size()) : 0; }

void TCustomADODataSet::loadCurrent()
{
    // Nulls go in first, so an empty result and a row that is gone both leave one null per column.
    values_.assign(table_->columns().size(), jet::Value());
    if (rows_.empty())
        return;
    try {
        values_ = table_->read(rows_[current_]);
    } catch (const jet::RowNotFoundError&) {
        // Deleted by someone else since the keyset was taken: it shows empty,
        // as a keyset shows a row that is gone; changing it will fail.
    } catch (const jet::Error& e) {
        raiseProvider(QString::fromStdString(e.what()));
    }
}

void TCustomADODataSet::checkBrowseMode()
{
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    // A single marked column is enough to post. If Post throws, the caller stops before it moves
    // current_, and the buffer survives.
    if (std::find(modified_.begin(), modified_.end(), true) != modified_.end())
        Post();
    else
        Cancel();
}

void TCustomADODataSet::First()
{
    checkActive();
    checkBrowseMode();
    current_ = 0;
    eof_ = rows_.empty();
    loadCurrent();
}

void TCustomADODataSet::Next()
{
    checkActive();
    checkBrowseMode();
    // With three rows and current_ at 2, 3 >= 3 sets eof_ and the last row stays current. Adding
    // on the left also handles an empty result, where size() - 1 would wrap around.
    if (current_ + 1 >= rows_.size()) {
        eof_ = true;
        return;
    }
    ++current_;
    loadCurrent();
}

void TCustomADODataSet::Edit()
{
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    if (rows_.empty()) {
        Append();
        return;
    }
    buffer_ = values_;
    modified_.assign(buffer_.size(), false);
    state_ = TDataSetState::dsEdit;
}

void TCustomADODataSet::Append()
{
    checkActive();
    checkBrowseMode();
    // current_ and values_ keep the row shown before, so Cancel returns to it without reading the
    // file.
    buffer_.assign(table_->columns().size(), jet::Value());
    modified_.assign(buffer_.size(), false);
    state_ = TDataSetState::dsInsert;
}

jet::Table& TCustomADODataSet::writableTable()
{
    if (!connection_)
        fail(messages::noConnection());
    // Asked for before the comparison, since getting the writable database may change openings_; a
    // table_ from an older opening is then looked up anew.
    jet::Database& database = connection_->writableDatabase();
    if (table_ && tableOpening_ == connection_->openings_)
        return *table_;
    table_ = engineCall([&] { return database.table(tableName_); });
    tableOpening_ = connection_->openings_;
    return *table_;
}

void TCustomADODataSet::Post()
{
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        fail(messages::notEditing());
    if (state_ == TDataSetState::dsEdit) {
        if (!connection_)
            fail(messages::noConnection());
        std::optional<jet::Table> table;
        jet::Database& database = connection_->writableDatabase();
        const jet::RowId row = rows_[current_];
        engineCall([&] {
            // Only the fields set here change; the rest stay as the file has
            // them, read under the same lock as the update, so that nobody
            // else's change comes in between.
            jet::Database::Change change(database);
            jet::Table target = database.table(tableName_);
            std::vector<jet::Value> values = target.read(row);
            // Example: the file holds {1, a, 7}, the buffer {1, b, 5} and only the second column
            // is marked, so {1, b, 7} is written and the 7 somebody else stored survives.
            for (std::size_t i = 0; i < values.size() && i < buffer_.size(); ++i)
                if (modified_[i])
                    values[i] = buffer_[i];
            target.update(row, values);
            change.commit();
            table = std::move(target);
        });
        table_ = std::move(table);
        tableOpening_ = connection_->openings_;
    } else {
        jet::Table& target = writableTable();
        std::vector<jet::Value> values(target.columns().size());
        for (std::size_t i = 0; i < values.size() && i < buffer_.size(); ++i)
            if (modified_[i])
                values[i] = buffer_[i];
        const jet::RowId row = engineCall([&] { return target.insert(values); });
        rows_.push_back(row);
        current_ = rows_.size() - 1;
    }
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    modified_.clear();
    eof_ = false;
    loadCurrent();
}

void TCustomADODataSet::Cancel()
{
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    modified_.clear();
}

void TCustomADODataSet::Delete()
{
    checkActive();
    // An unposted row exists just in the buffer, so deleting it is a cancel; in edit state the
    // buffer is dropped and the stored row goes.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (rows_.empty())
        fail(messages::datasetEmpty());
    jet::Table& table = writableTable();
    engineCall([&] { table.remove(rows_[current_]); });
    rows_.erase(rows_.begin() + std::ptrdiff_t(current_));
    // After the erase current_ already points at the following row; only past the end does it step
    // back, as from 2 to 1 when the last of three rows goes.
    if (current_ >= rows_.size() && current_ > 0)
        --current_;
    eof_ = rows_.empty();
    loadCurrent();
}

const jet::Value& TCustomADODataSet::valueAt(int column) const
{
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return buffer_[std::size_t(column)];
    if (rows_.empty())
        return kNull;
    return values_[std::size_t(column)];
}

void TCustomADODataSet::setValueAt(int column, const QString& text)
{
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        fail(messages::notEditing());
    const jet::ColumnType type = this->column(column).type;
    // If the conversion throws, both the old buffer value and its mark stay as they were.
    buffer_[std::size_t(column)] = engineCall([&] { return jet::valueFromText(type, utf8(text)); });
    modified_[std::size_t(column)] = true;
}

}  // namespace ado
