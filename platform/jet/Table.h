#pragma once
// A table of an open database (Database::table): its columns, its rows by
// id, and changes one row at a time. Part of the engine's public face; the
// engine's inside never includes it.

#include "Error.h"
#include "Schema.h"
#include "Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jet {

class Engine;

class Table {
public:
    const std::string& name() const;
    const std::vector<Column>& columns() const;
    // The position of a column in columns() and in row values; -1 when absent.
    int columnIndex(const std::string& name) const;
    const Column& column(const std::string& name) const;  // throws NotFoundError

    // Row ids of the live rows, in table-scan order, as the file is now.
    std::vector<RowId> scan() const;
    // Visits every live row with its values; reads each page once.
    void forEachRow(const std::function<void(RowId, const std::vector<Value>&)>& visit) const;
    // The row's values in column order. A row that no longer exists gives RowNotFoundError.
    std::vector<Value> read(RowId row) const;
    uint32_t rowCount() const;

    // Values in column order. An AutoNumber column given NULL gets its next number.
    RowId insert(const std::vector<Value>& values);
    void update(RowId row, const std::vector<Value>& values);
    void remove(RowId row);

    // The definition as read (for checks and tools).
    const TableDef& definition() const { return *def_; }
    std::vector<IndexEntry> indexEntries(std::size_t realIndex) const;
    // The key an index would hold for these row values (for checks).
    Bytes indexKey(std::size_t realIndex, const std::vector<Value>& values) const;
    std::string checkIndex(std::size_t realIndex) const;  // empty when sound

private:
    friend class Database;
    Table(std::shared_ptr<Engine> engine, std::shared_ptr<TableDef> def) : engine_(std::move(engine)), def_(std::move(def)) {}
    std::shared_ptr<Engine> engine_;
    std::shared_ptr<TableDef> def_;
};

}  // namespace jet
