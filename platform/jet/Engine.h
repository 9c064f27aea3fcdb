#pragma once
// The engine's inside as the public interface (Database, Table) uses it: a
// database file opened through the pager, its catalog and table
// definitions, the reading of rows and indexes, and the changes, each made
// by a Writer.
//
// Invariants: every read runs under the file's shared lock and every change
// in a change of the page file, under its exclusive lock; a definition read
// from another file than the one the path names now is found again by name
// before it is used; what the engine keeps between changes (where rows went
// last) is only a hint, checked before use and forgotten when the file at
// the path changes.

#include "Catalog.h"
#include "PageFile.h"
#include "Schema.h"
#include "Writer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jet {

class Engine {
public:
    Engine(const std::string& path, const std::string& password, OpenMode mode);

    bool readOnly() const { return file_.readOnly(); }
    const std::string& path() const { return file_.path(); }

    // While one lives, every read sees one state of the file, or every
    // change joins one change of it.
    std::unique_ptr<PageFile::Lock> snapshot() const;
    std::unique_ptr<PageFile::Change> change();

    std::vector<CatalogEntry> catalog() const;
    TableDef tableDefinition(const std::string& name) const;  // NotFoundError

    // Reads of a table's rows; `def` is made current first when the path
    // names another file now.
    std::vector<RowId> rowIds(TableDef& def) const;
    void forEachRow(TableDef& def, const std::function<void(RowId, const std::vector<Value>&)>& visit) const;
    std::vector<Value> readRow(TableDef& def, RowId row) const;
    uint32_t rowCount(const TableDef& def) const;
    std::vector<IndexEntry> indexEntries(const TableDef& def, std::size_t realIndex) const;
    std::string checkIndex(const TableDef& def, std::size_t realIndex) const;

    // Changes, each one change of the file (or part of the one open).
    RowId insert(TableDef& def, const std::vector<Value>& values);
    void update(TableDef& def, RowId id, const std::vector<Value>& values);
    void remove(TableDef& def, RowId id);
    void createTable(const TableSpec& spec);

    // Writes a new, empty Jet 4 file with the system tables Access expects;
    // refuses to replace an existing file.
    static void createDatabase(const std::string& path, const std::string& password);

private:
    void requireWritable() const;
    const TableDef& current(TableDef& def) const;

    PageFile file_;
    WriteHints hints_;
};

}  // namespace jet
