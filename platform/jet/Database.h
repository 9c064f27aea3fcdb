#pragma once
// The engine's public face: open an Access (Jet 4) file with its password,
// find tables by name, scan and read rows, and change them one row at a time.
//
// Each change (one insert, update or delete, a table's creation) is atomic and
// durable: when it returns it is on disk whole, and a process that dies, a
// full disk or an I/O error leaves the file as it was before. A Change groups
// several into one. Every call reads under one shared lock, so it sees one
// state of the file; a Snapshot makes several calls one read.
// A scan is a snapshot of row ids; reading a row reads it as it is now.

#include "Error.h"
#include "PageFile.h"
#include "Schema.h"
#include "Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jet {

class Engine;

// An index's entries as stored, in key order (for checks and tools).
struct IndexEntry {
    Bytes key;
    RowId row;
};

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

// What a new table holds; used to create databases.
struct ColumnSpec {
    std::string name;
    ColumnType type = ColumnType::Text;
    uint16_t length = 0;  // Text: characters (default 255); Binary: bytes
    bool autoNumber = false;
    bool required = false;
};

struct IndexSpec {
    std::string name;
    std::vector<std::string> columns;
    bool primaryKey = false;
    bool unique = false;
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::vector<IndexSpec> indexes;
};

class Database {
public:
    static Database open(const std::string& path, const std::string& password, OpenMode mode = OpenMode::ReadWrite);
    // Writes a new, empty Jet 4 file with the system tables Access expects;
    // refuses to replace an existing file.
    static void create(const std::string& path, const std::string& password);

    bool readOnly() const;
    const std::string& path() const;
    // The user tables, in catalog order.
    std::vector<std::string> tableNames() const;
    // Every table, system ones included.
    std::vector<std::string> allTableNames() const;
    Table table(const std::string& name) const;  // case-insensitive; NotFoundError
    bool hasTable(const std::string& name) const;
    void createTable(const TableSpec& spec);

    // While one lives, every read of this database sees the same state of
    // the file: it holds the shared lock (waiting at most kLockWait).
    class Snapshot {
    public:
        explicit Snapshot(const Database& db);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
    private:
        std::shared_ptr<Engine> engine_;
        std::unique_ptr<PageFile::Lock> lock_;
    };

    // Every change made through this database while one lives joins it: all
    // of them reach the file at commit(), or none does. Reads inside see the
    // changes made so far. Holds the exclusive lock from construction on.
    class Change {
    public:
        explicit Change(const Database& db);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        void commit();
    private:
        std::shared_ptr<Engine> engine_;
        std::unique_ptr<PageFile::Change> change_;
    };

private:
    explicit Database(std::shared_ptr<Engine> e) : engine_(std::move(e)) {}
    std::shared_ptr<Engine> engine_;
};

}  // namespace jet
