/*
 * Reads the catalog table into entries, and finds, checks and prepares rows of it. Lookups by name
 * run over a list from readCatalog; tableDefinition chains that list, findTable and the entry's
 * page number to reach a table's definition, and currentDefinition goes straight to the page when
 * the file's generation still matches. catalogRow works the other way and lays out a new object's
 * values for a writer to insert.
 */
#include "Catalog.h"

#include "Format.h"
#include "GeneralSortOrder.h"
#include "TableDefinition.h"
#include "TableRows.h"
#include "Text.h"

namespace jet {

using namespace format;

// An id of 0x02000005 gives page 5; the cast makes the mask work on unsigned bits.
uint32_t CatalogEntry::tdefPage() const { return uint32_t(id) & kObjectIdPage; }
bool CatalogEntry::isTable() const { return type == kObjectTable; }
bool CatalogEntry::isUserTable() const { return isTable() && (uint32_t(flags) & kObjectSystemFlags) == 0; }

std::vector<CatalogEntry> readCatalog(const PageFile& file)
{
    PageFile::Lock lock(file, false);
    // The catalog's own definition sits on a fixed page, so it is read without a lookup that would
    // itself need the catalog.
    const TableDef def = readTableDefinition(file, kCatalogPage, "MSysObjects");
    int cId = -1, cParent = -1, cName = -1, cType = -1, cFlags = -1;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const auto& n = def.columns[i].name;
        if (n == "Id") cId = int(i);
        else if (n == "ParentId") cParent = int(i);
        else if (n == "Name") cName = int(i);
        else if (n == "Type") cType = int(i);
        else if (n == "Flags") cFlags = int(i);
    }
    // ParentId and Flags may be absent and then read as 0; without the other three no entry could
    // be found or classified.
    if (cId < 0 || cName < 0 || cType < 0)
        throw DamagedError("the catalog lacks its Id, Name or Type column.");
    std::vector<CatalogEntry> out;
    TableRows(file, def).forEachRow([&](RowId id, const std::vector<Value>& values) {
        auto asInt = [&](int c) -> int64_t {
            if (c < 0)
                return 0;
            const Value& v = values[std::size_t(c)];
            switch (v.kind()) {
            case Value::Kind::Long: return v.asLong();
            case Value::Kind::Integer: return v.asInteger();
            case Value::Kind::Byte: return v.asByte();
            default: return 0;
            }
        };
        CatalogEntry e;
        e.row = id;
        e.id = int32_t(asInt(cId));
        e.parentId = int32_t(asInt(cParent));
        e.type = int16_t(asInt(cType));
        e.flags = int32_t(asInt(cFlags));
        // A name that is null or not text leaves e.name empty, but the entry is kept.
        const Value& nv = values[std::size_t(cName)];
        if (nv.kind() == Value::Kind::Text)
            e.name = nv.asText();
        out.push_back(std::move(e));
    });
    return out;
}

std::optional<CatalogEntry> findTable(const std::vector<CatalogEntry>& catalog, const std::string& name)
{
    for (const auto& e : catalog)
        if (e.isTable() && sameName(e.name, name))
            return e;
    return std::nullopt;
}

namespace {

Bytes nameKey(const std::string& name)
{
    Bytes key;
    appendGeneralTextKey(key, utf8ToUtf16(name), true);
    return key;
}

}  // namespace

// The catalog's unique index on (ParentId, Name) tells names apart by their
// General sort key, so names that differ only where that order does not look
// (letter case, width, trailing blanks) are one name to it.
bool tableNameTaken(const std::vector<CatalogEntry>& catalog, const std::string& name)
{
    // findTable looks at tables under any parent, the loop below at objects of every type under
    // kTablesId, so an object that is no table can block the name too.
    if (findTable(catalog, name))
        return true;
    const Bytes key = nameKey(name);
    for (const auto& e : catalog)
        if (e.parentId == kTablesId && nameKey(e.name) == key)
            return true;
    return false;
}

TableDef tableDefinition(const PageFile& file, const std::string& name)
{
    // Held across both reads, so the page number found in the catalog still belongs to this table
    // when its definition is read.
    PageFile::Lock lock(file, false);
    auto e = findTable(readCatalog(file), name);
    if (!e)
        throw NotFoundError("The Microsoft Jet database engine cannot find the input table or query '" + name +
                            "'. Make sure it exists and that its name is spelled correctly.");
    return readTableDefinition(file, e->tdefPage(), e->name);
}

TableDef currentDefinition(const PageFile& file, const TableDef& known)
{
    // A page number means something only in the file it was read from, hence the check before
    // known.page is used.
    if (known.generation == file.generation())
        return readTableDefinition(file, known.page, known.name);
    return tableDefinition(file, known.name);
}

std::vector<Value> catalogRow(const TableDef& def, int32_t id, int32_t parent, const std::string& name, int16_t type,
                              double when, Bytes owner, int32_t flags)
{
    // Columns not named below stay null, and a name the definition lacks is skipped without an
    // error.
    std::vector<Value> v(def.columns.size());
    auto set = [&](const char* col, Value x) {
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].name == col)
                v[i] = std::move(x);
    };
    set("Id", Value::longInt(id));
    set("ParentId", Value::longInt(parent));
    set("Name", Value::text(name));
    set("Type", Value::integer(type));
    set("DateCreate", Value::dateTime(DateTime{when}));
    set("DateUpdate", Value::dateTime(DateTime{when}));
    set("Owner", Value::binary(std::move(owner)));
    set("Flags", Value::longInt(flags));
    return v;
}

}  // namespace jet
