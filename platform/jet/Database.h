#pragma once
// The engine's public face: open an Access (Jet 4) file with its password,
// find tables by name (Table.h), scan and read rows, and change them one row
// at a time. The engine's inside never includes this header.
//
// Each change (one insert, update or delete, a table's creation) is atomic and
// durable: when it returns it is on disk whole, and a process that dies, a
// full disk or an I/O error leaves the file as it was before. A Change groups
// several into one. Every call reads under one shared lock, so it sees one
// state of the file; a Snapshot makes several calls one read.
// A scan is a snapshot of row ids; reading a row reads it as it is now.

#include "Error.h"
#include "OpenMode.h"
#include "Schema.h"
#include "Table.h"
#include "Value.h"

#include <memory>
#include <string>
#include <vector>

namespace jet {

class Engine;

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
        struct Held;
        std::shared_ptr<Engine> engine_;
        std::unique_ptr<Held> held_;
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
        struct Held;
        std::shared_ptr<Engine> engine_;
        std::unique_ptr<Held> held_;
    };

private:
    explicit Database(std::shared_ptr<Engine> e) : engine_(std::move(e)) {}
    std::shared_ptr<Engine> engine_;
};

}  // namespace jet
