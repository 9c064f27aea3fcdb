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
    auto e = engine_->findTable(name);
    if (!e)
        throw NotFoundError("The Microsoft Jet database engine cannot find the input table or query '" + name +
                            "'. Make sure it exists and that its name is spelled correctly.");
    PageFile::Lock lock(engine_->file, false);
    return Table(engine_, std::make_shared<TableDef>(engine_->readTableDef(e->tdefPage(), e->name)));
}

void Database::createTable(const TableSpec& spec) { engine_->createTable(spec); }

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

const Column& Table::column(const std::string& n) const
{
    int i = columnIndex(n);
    if (i < 0)
        throw NotFoundError("Field '" + n + "' not found");
    return def_->columns[std::size_t(i)];
}

std::vector<RowId> Table::scan() const
{
    std::vector<RowId> ids;
    PageFile::Lock lock(engine_->file, false);
    TableDef def = engine_->readTableDef(def_->page, def_->name);
    engine_->scanPages(def, [&](uint32_t pageNo, const Page& page) {
        std::size_t n = Engine::rowCountOnPage(page);
        for (std::size_t s = 0; s < n; ++s)
            if (!(get16(page.data() + format::kDataRowTable + 2 * s) & format::kRowDeleted))
                ids.push_back(RowId{pageNo, uint16_t(s)});
    });
    return ids;
}

void Table::forEachRow(const std::function<void(RowId, const std::vector<Value>&)>& visit) const
{
    std::vector<std::pair<RowId, std::vector<Value>>> batch;
    std::vector<uint32_t> pages;
    {
        PageFile::Lock lock(engine_->file, false);
        TableDef def = engine_->readTableDef(def_->page, def_->name);
        pages = engine_->mapPages(def.ownedPages);
    }
    Page page, other;
    for (uint32_t pageNo : pages) {
        batch.clear();
        {
            // One page at a time under the shared lock: a writer never waits long,
            // and every row comes from a page as a writer left it.
            PageFile::Lock lock(engine_->file, false);
            engine_->file.read(pageNo, page);
            if (page[0] != format::kPageData || get32(page.data() + format::kDataOwner) != def_->page)
                continue;
            std::size_t n = Engine::rowCountOnPage(page);
            for (std::size_t s = 0; s < n; ++s) {
                uint16_t slot = get16(page.data() + format::kDataRowTable + 2 * s);
                if (slot & format::kRowDeleted)
                    continue;
                RowId id{pageNo, uint16_t(s)};
                std::size_t start, end;
                if (slot & format::kRowOverflow) {
                    auto loc = engine_->locate(*def_, id, other);
                    if (!loc)
                        continue;
                    batch.emplace_back(id, engine_->decodeRow(*def_, std::span(other.data() + loc->start,
                                                                                 loc->end - loc->start)));
                    continue;
                }
                Engine::rowBounds(page, s, start, end);
                batch.emplace_back(id, engine_->decodeRow(*def_, std::span(page.data() + start, end - start)));
            }
        }
        for (auto& [id, values] : batch)
            visit(id, values);
    }
}

std::vector<Value> Table::read(RowId row) const
{
    PageFile::Lock lock(engine_->file, false);
    Page page;
    auto loc = engine_->locate(*def_, row, page);
    if (!loc)
        throw RowNotFoundError("Row handle referred to a deleted row or a row marked for deletion.");
    return engine_->decodeRow(*def_, std::span(page.data() + loc->start, loc->end - loc->start));
}

uint32_t Table::rowCount() const
{
    PageFile::Lock lock(engine_->file, false);
    return engine_->readTableDef(def_->page, def_->name).rowCount;
}

RowId Table::insert(const std::vector<Value>& values) { return engine_->insert(*def_, values); }
void Table::update(RowId row, const std::vector<Value>& values) { engine_->update(*def_, row, values); }
void Table::remove(RowId row) { engine_->remove(*def_, row); }

std::vector<IndexEntry> Table::indexEntries(std::size_t realIndex) const
{
    PageFile::Lock lock(engine_->file, false);
    TableDef def = engine_->readTableDef(def_->page, def_->name);
    if (realIndex >= def.realIndexes.size())
        throw NotFoundError("No such index.");
    return engine_->indexEntries(def, def.realIndexes[realIndex]);
}

Bytes Table::indexKey(std::size_t realIndex, const std::vector<Value>& values) const
{
    if (realIndex >= def_->realIndexes.size())
        throw NotFoundError("No such index.");
    return engine_->indexKey(*def_, def_->realIndexes[realIndex], values);
}

std::string Table::checkIndex(std::size_t realIndex) const
{
    PageFile::Lock lock(engine_->file, false);
    TableDef def = engine_->readTableDef(def_->page, def_->name);
    if (realIndex >= def.realIndexes.size())
        throw NotFoundError("No such index.");
    return engine_->checkIndex(def, def.realIndexes[realIndex]);
}

}  // namespace jet
