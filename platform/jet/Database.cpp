#include "Database.h"

#include "Engine.h"

namespace jet {

Database Database::open(const std::string& path, const std::string& password, OpenMode mode)
{
    return Database(std::make_shared<Engine>(path, password, mode));
}

void Database::create(const std::string& path, const std::string& password) { Engine::createDatabase(path, password); }

bool Database::readOnly() const { return engine_->readOnly(); }
const std::string& Database::path() const { return engine_->path(); }

std::vector<std::string> Database::tableNames() const
{
    std::vector<std::string> out;
    for (const auto& e : engine_->catalog())
        if (e.isUserTable())
            out.push_back(e.name);
    return out;
}

std::vector<std::string> Database::allTableNames() const
{
    std::vector<std::string> out;
    for (const auto& e : engine_->catalog())
        if (e.isTable())
            out.push_back(e.name);
    return out;
}

bool Database::hasTable(const std::string& name) const { return findTable(engine_->catalog(), name).has_value(); }

Table Database::table(const std::string& name) const
{
    return Table(engine_, std::make_shared<TableDef>(engine_->tableDefinition(name)));
}

void Database::createTable(const TableSpec& spec) { engine_->createTable(spec); }

struct Database::Snapshot::Held {
    std::unique_ptr<PageFile::Lock> lock;
};

Database::Snapshot::Snapshot(const Database& db) : engine_(db.engine_), held_(new Held{engine_->snapshot()}) {}
Database::Snapshot::~Snapshot() = default;

struct Database::Change::Held {
    std::unique_ptr<PageFile::Change> change;
};

Database::Change::Change(const Database& db) : engine_(db.engine_), held_(new Held{engine_->change()}) {}
Database::Change::~Change() = default;
void Database::Change::commit() { held_->change->commit(); }

}  // namespace jet
