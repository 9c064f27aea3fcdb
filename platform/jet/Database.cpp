/*
 * Connects callers to the Engine: Database finds tables, and Table reads and changes their rows.
 * Table, Snapshot and Change each share the Engine through a shared_ptr, so they may outlive the
 * Database they came from. Reads of rows and stored indexes take a shared lock, bring the table
 * definition up to date under it, and then let the engine walk pages or decode rows. Inserts,
 * updates and removals go straight to the engine.
 */
#include "Database.h"

#include "Engine.h"
#include "Text.h"

namespace jet {

Database Database::open(const std::string& path, const std::string& password, OpenMode mode)
{
    return Database(std::make_shared<Engine>(path, password, mode));
}

bool Database::readOnly() const { return engine_->file.readOnly(); }
const std::string& Database::path() const { return engine_->file.path(); }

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
        if (e.type == 1)
            out.push_back(e.name);
    return out;
}

bool Database::hasTable(const std::string& name) const { return engine_->findTable(name).has_value(); }

Table Database::table(const std::string& name) const
{
    // One lock spans the catalog lookup and the definition read, so the entry found still fits the
    // file when its definition is loaded.
    PageFile::Lock lock(engine_->file, false);
    auto e = engine_->findTable(name);
    if (!e)
        throw NotFoundError("The Microsoft Jet database engine cannot find the input table or query '" + name +
                            "'. Make sure it exists and that its name is spelled correctly.");
    return Table(engine_, std::make_shared<TableDef>(engine_->readTableDef(e->tdefPage(), e->name)));
}

void Database::createTable(const TableSpec& spec) { engine_->createTable(spec); }

// engine_ is declared before lock_, so it is ready when the lock is taken and is still there when
// the lock is released.
Database::Snapshot::Snapshot(const Database& db)
    : engine_(db.engine_), lock_(std::make_unique<PageFile::Lock>(engine_->file, false))
{
}
Database::Snapshot::~Snapshot() = default;

Database::Change::Change(const Database& db)
    : engine_(db.engine_), change_(std::make_unique<PageFile::Change>(engine_->file))
{
}
Database::Change::~Change() = default;
void Database::Change::commit() { change_->commit(); }

// ---------------------------------------------------------------- Table

const std::string& Table::name() const { return def_->name; }
const std::vector<Column>& Table::columns() const { return def_->columns; }

int Table::columnIndex(const std::string& n) const
{
    for (std::size_t i = 0; i < def_->columns.size(); ++i)
        if (sameName(def_->columns[i].name, n))
            return int(i);
    return -1;
}

// The reference points into def_, whose contents current() may replace, so do not keep it across a
// read.
const Column& Table::column(const std::string& n) const
{
    int i = columnIndex(n);
    if (i < 0)
        throw NotFoundError("Field '" + n + "' not found");
    return def_->columns[std::size_t(i)];
}

// The definition for a read under the caller's lock: the one known, unless
// the path names another file now.
static const TableDef& current(Engine& engine, TableDef& def)
{
    // The caller's def_ is overwritten here, so later reads need no refresh while the generation
    // stays the same.
    if (def.generation != engine.file.generation())
        def = engine.currentDef(def);
    return def;
}

std::vector<RowId> Table::scan() const
{
    std::vector<RowId> ids;
    PageFile::Lock lock(engine_->file, false);
    TableDef def = engine_->currentDef(*def_);
    engine_->scanPages(def, [&](uint32_t pageNo, const Page& page) {
        std::size_t n = Engine::rowCountOnPage(page);
        // This also leaves out a slot flagged only deleted, which may hold a moved row's data. The
        // moved row itself is listed once, under the overflow slot that keeps its id.
        for (std::size_t s = 0; s < n; ++s)
            if (!(get16(page.data() + format::kDataRowTable + 2 * s) & format::kRowDeleted))
                ids.push_back(RowId{pageNo, uint16_t(s)});
    });
    return ids;
}

void Table::forEachRow(const std::function<void(RowId, const std::vector<Value>&)>& visit) const
{
    // One shared lock from the first page to the last: the rows are one
    // state of the file, read in runs of pages.
    PageFile::Lock lock(engine_->file, false);
    const TableDef& def = current(*engine_, *def_);
    // locate() loads a moved row's page here, apart from the page being scanned, whose remaining
    // slots are still needed.
    Page other;
    engine_->scanPages(def, [&](uint32_t pageNo, const Page& page) {
        std::size_t n = Engine::rowCountOnPage(page);
        for (std::size_t s = 0; s < n; ++s) {
            uint16_t slot = get16(page.data() + format::kDataRowTable + 2 * s);
            if (slot & format::kRowDeleted)
                continue;
            RowId id{pageNo, uint16_t(s)};
            if (slot & format::kRowOverflow) {
                auto loc = engine_->locate(def, id, other);
                // The bounds belong to the page locate() filled, not to the scanned one. An
                // overflow row that is not found is passed over, whereas read() throws.
                if (loc)
                    visit(id, engine_->decodeRow(def, std::span(other.data() + loc->start, loc->end - loc->start)));
                continue;
            }
            std::size_t start, end;
            Engine::rowBounds(page, s, start, end);
            // The callback gets the row while the shared lock is still held, so slow work in it
            // keeps writers waiting.
            visit(id, engine_->decodeRow(def, std::span(page.data() + start, end - start)));
        }
    });
}

std::vector<Value> Table::read(RowId row) const
{
    PageFile::Lock lock(engine_->file, false);
    const TableDef& def = current(*engine_, *def_);
    Page page;
    auto loc = engine_->locate(def, row, page);
    if (!loc)
        throw RowNotFoundError("Row handle referred to a deleted row or a row marked for deletion.");
    return engine_->decodeRow(def, std::span(page.data() + loc->start, loc->end - loc->start));
}

uint32_t Table::rowCount() const
{
    PageFile::Lock lock(engine_->file, false);
    // Takes the count stored in the definition instead of counting rows. It asks currentDef() each
    // time, since current() would return the known definition, old count included, while the
    // generation matches.
    return engine_->currentDef(*def_).rowCount;
}

// This and the next two take no lock here; they hand the engine the held definition and leave the
// atomic write to it.
RowId Table::insert(const std::vector<Value>& values) { return engine_->insert(*def_, values); }
void Table::update(RowId row, const std::vector<Value>& values) { engine_->update(*def_, row, values); }
void Table::remove(RowId row) { engine_->remove(*def_, row); }

std::vector<IndexEntry> Table::indexEntries(std::size_t realIndex) const
{
    PageFile::Lock lock(engine_->file, false);
    TableDef def = engine_->currentDef(*def_);
    // The position is checked against the same refreshed definition that the engine is then given,
    // not against def_.
    if (realIndex >= def.realIndexes.size())
        throw NotFoundError("No such index.");
    return engine_->indexEntries(def, def.realIndexes[realIndex]);
}

Bytes Table::indexKey(std::size_t realIndex, const std::vector<Value>& values) const
{
    // The key comes from the caller's values and the held definition, with no lock or refresh, so
    // def_ sets the bound.
    if (realIndex >= def_->realIndexes.size())
        throw NotFoundError("No such index.");
    return engine_->indexKey(*def_, def_->realIndexes[realIndex], values);
}

std::string Table::checkIndex(std::size_t realIndex) const
{
    PageFile::Lock lock(engine_->file, false);
    TableDef def = engine_->currentDef(*def_);
    // As in indexEntries(), the lock covers the refresh, this check and the engine's whole walk,
    // so they see one state.
    if (realIndex >= def.realIndexes.size())
        throw NotFoundError("No such index.");
    return engine_->checkIndex(def, def.realIndexes[realIndex]);
}

}  // namespace jet
