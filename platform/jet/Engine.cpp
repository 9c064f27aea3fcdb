#include "Engine.h"

#include "Format.h"
#include "IndexTree.h"
#include "TableDefinition.h"
#include "TableRows.h"

namespace jet {

using namespace format;

Engine::Engine(const std::string& path, const std::string& password, OpenMode mode) : file_(path, password, mode)
{
    // The catalog must be readable for the file to count as a database at all.
    PageFile::Lock lock(file_, false);
    if (file_.read(kCatalogPage)[0] != kPageTableDef)
        throw DamagedError("the catalog's table definition is missing.");
}

void Engine::requireWritable() const
{
    if (file_.readOnly())
        throw ReadOnlyError();
}

std::unique_ptr<PageFile::Lock> Engine::snapshot() const { return std::make_unique<PageFile::Lock>(file_, false); }
std::unique_ptr<PageFile::Change> Engine::change() { return std::make_unique<PageFile::Change>(file_); }

std::vector<CatalogEntry> Engine::catalog() const { return readCatalog(file_); }

TableDef Engine::tableDefinition(const std::string& name) const { return jet::tableDefinition(file_, name); }

const TableDef& Engine::current(TableDef& def) const
{
    if (def.generation != file_.generation())
        def = currentDefinition(file_, def);
    return def;
}

std::vector<RowId> Engine::rowIds(TableDef& def) const
{
    PageFile::Lock lock(file_, false);
    const TableDef fresh = currentDefinition(file_, def);
    return TableRows(file_, fresh).ids();
}

void Engine::forEachRow(TableDef& def, const std::function<void(RowId, const std::vector<Value>&)>& visit) const
{
    // One shared lock from the first page to the last: the rows are one
    // state of the file, read in runs of pages.
    PageFile::Lock lock(file_, false);
    TableRows(file_, current(def)).forEachRow(visit);
}

std::vector<Value> Engine::readRow(TableDef& def, RowId row) const
{
    PageFile::Lock lock(file_, false);
    return TableRows(file_, current(def)).read(row);
}

uint32_t Engine::rowCount(const TableDef& def) const
{
    PageFile::Lock lock(file_, false);
    return currentDefinition(file_, def).rowCount;
}

std::vector<IndexEntry> Engine::indexEntries(const TableDef& def, std::size_t realIndex) const
{
    PageFile::Lock lock(file_, false);
    const TableDef fresh = currentDefinition(file_, def);
    if (realIndex >= fresh.realIndexes.size())
        throw NotFoundError("No such index.");
    return IndexTree(file_, fresh, fresh.realIndexes[realIndex]).entries();
}

std::string Engine::checkIndex(const TableDef& def, std::size_t realIndex) const
{
    PageFile::Lock lock(file_, false);
    const TableDef fresh = currentDefinition(file_, def);
    if (realIndex >= fresh.realIndexes.size())
        throw NotFoundError("No such index.");
    return IndexTree(file_, fresh, fresh.realIndexes[realIndex]).check();
}

RowId Engine::insert(TableDef& def, const std::vector<Value>& values)
{
    requireWritable();
    return Writer(file_, hints_, def).insert(values);
}

void Engine::update(TableDef& def, RowId id, const std::vector<Value>& values)
{
    requireWritable();
    Writer(file_, hints_, def).update(id, values);
}

void Engine::remove(TableDef& def, RowId id)
{
    requireWritable();
    Writer(file_, hints_, def).remove(id);
}

}  // namespace jet
