// Creating databases and tables. A new file holds what the Jet provider
// itself writes into an empty database: the header, the global usage map on
// page 1, the four system tables MSysObjects (always on page 2), MSysACEs,
// MSysQueries and MSysRelationships with their indexes, a page of usage
// maps, and the catalog and permission rows. Rows go in through the normal
// writer, so their index entries are made the same way as any other.

#include "DataPage.h"
#include "Engine.h"
#include "GeneralSortOrder.h"
#include "Index.h"
#include "Text.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

using namespace format;

namespace {

constexpr uint32_t kMagicTable = 0x659;   // repeated through every definition
constexpr uint32_t kMagicIndex = 0x783;
constexpr uint16_t kGeneralSort = 0x409;  // "General" sort order
constexpr std::size_t kMapRowSize = 69;   // type, start page, 64 bytes of bits
constexpr uint8_t kTypeSystem = 0x53, kTypeUser = 0x4e;

constexpr int32_t kTablesId = 0x0f000001, kDatabasesId = 0x0f000002, kRelationshipsId = 0x0f000003;
constexpr int32_t kRootId = 0x0f000000, kMsysDbId = 0x10000000;
constexpr int32_t kSystemFlags = int32_t(0x80000000u);

struct NewColumn {
    std::string name;
    ColumnType type;
    uint16_t length = 0;  // bytes
    uint8_t flags = 0;
    uint8_t ext = 0;
};

struct NewIndex {
    std::string name;
    std::vector<uint16_t> columns;
    uint8_t flags = 0x80;
    uint8_t type = 0;  // 1 primary key
};

struct NewTable {
    std::string name;
    uint8_t tableType = kTypeUser;
    std::vector<NewColumn> columns;
    std::vector<NewIndex> indexes;
};

bool isFixedType(ColumnType t)
{
    return t != ColumnType::Text && t != ColumnType::Binary && t != ColumnType::Memo && t != ColumnType::Ole;
}

uint16_t fixedBytes(ColumnType t)
{
    Column c;
    c.type = t;
    return uint16_t(c.fixedSize());
}

NewColumn systemColumn(const std::string& name, ColumnType type)
{
    NewColumn c{name, type, 0, 0, 0};
    if (type == ColumnType::Text || type == ColumnType::Binary)
        c.length = 510;
    else if (isFixedType(type))
        c.length = type == ColumnType::Boolean ? 1 : fixedBytes(type);
    c.flags = uint8_t((isFixedType(type) ? kColFlagFixed : 0) | kColFlagNullable | kColFlagReplication);
    return c;
}

std::vector<NewTable> systemTables()
{
    using T = ColumnType;
    auto col = systemColumn;
    NewTable objects{"MSysObjects", kTypeSystem,
                     {col("Id", T::Long), col("ParentId", T::Long), col("Name", T::Text), col("Type", T::Integer),
                      col("DateCreate", T::DateTime), col("DateUpdate", T::DateTime), col("Owner", T::Binary),
                      col("Flags", T::Long), col("Database", T::Memo), col("Connect", T::Memo),
                      col("ForeignName", T::Text), col("RmtInfoShort", T::Binary), col("RmtInfoLong", T::Ole),
                      col("Lv", T::Ole), col("LvProp", T::Ole), col("LvModule", T::Ole), col("LvExtra", T::Ole)},
                     {{"ParentIdName", {1, 2}, 0x81, 0}, {"Id", {0}, 0x81, 1}}};
    NewTable aces{"MSysACEs", kTypeSystem,
                  {col("ObjectId", T::Long), col("SID", T::Binary), col("ACM", T::Long), col("FInheritable", T::Boolean)},
                  {{"ObjectId", {0}, 0x88, 0}}};
    NewTable queries{"MSysQueries", kTypeSystem,
                     {col("ObjectId", T::Long), col("Attribute", T::Byte), col("Order", T::Binary), col("Name1", T::Text),
                      col("Name2", T::Text), col("Expression", T::Memo), col("Flag", T::Integer), col("LvExtra", T::Ole)},
                     {{"ObjectIdAttribute", {0, 1, 2}, 0x81, 1}}};
    NewTable relationships{"MSysRelationships", kTypeSystem,
                           {col("szRelationship", T::Text), col("grbit", T::Long), col("ccolumn", T::Long),
                            col("icolumn", T::Long), col("szObject", T::Text), col("szColumn", T::Text),
                            col("szReferencedObject", T::Text), col("szReferencedColumn", T::Text)},
                           {{"szRelationship", {0}, 0x82, 0}, {"szObject", {4}, 0x82, 0}, {"szReferencedObject", {6}, 0x82, 0}}};
    // Access keeps this column as a Long; the field's name is historical.
    queries.columns[7].type = T::Long;
    queries.columns[7].length = 4;
    queries.columns[7].flags = uint8_t(kColFlagFixed | kColFlagNullable | kColFlagReplication);
    // The owner and permission ids carry one more flag bit in Access's files.
    objects.columns[6].flags |= 0x20;
    aces.columns[1].flags |= 0x20;
    return {objects, aces, queries, relationships};
}

// The usage-map rows a table needs: its pages and its free pages, two per
// long-value column, one per index.
std::size_t mapRowsFor(const NewTable& t)
{
    std::size_t n = 2 + t.indexes.size();
    for (const auto& c : t.columns)
        if (c.type == ColumnType::Memo || c.type == ColumnType::Ole)
            n += 2;
    return n;
}

void putUtf16Name(ByteWriter& w, const std::string& name)
{
    Bytes n = utf16Bytes(utf8ToUtf16(name));
    w.u16(uint16_t(n.size()));
    w.bytes(n);
}

// Lays out a table definition page. `maps` are row pointers in the order
// mapRowsFor counts them; `roots` the index root pages.
Page buildDefinition(const NewTable& t, const std::vector<uint32_t>& maps, const std::vector<uint32_t>& roots)
{
    Bytes d;
    ByteWriter w(d);
    w.u8(kPageTableDef);
    w.u8(0x01);
    w.u16(0);  // free space, below
    w.u32(0);  // next definition page
    w.u32(0);  // length, below
    w.u32(kMagicTable);
    w.u32(0);  // rows
    w.u32(0);  // last AutoNumber
    w.u8(0x01);
    w.zeros(3);
    w.u32(0);
    w.zeros(8);
    w.u8(t.tableType);
    uint16_t varCount = 0;
    for (const auto& c : t.columns)
        if (!isFixedType(c.type))
            ++varCount;
    w.u16(uint16_t(t.columns.size()));
    w.u16(varCount);
    w.u16(uint16_t(t.columns.size()));
    w.u32(uint32_t(t.indexes.size()));
    w.u32(uint32_t(t.indexes.size()));
    w.u32(maps[0]);
    w.u32(maps[1]);
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        w.u32(0);
        w.u32(0);  // rows in the index, kept with the table's row count
        w.u32(0);
    }
    uint16_t fixedAt = 0, varAt = 0;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        bool fixed = isFixedType(c.type);
        w.u8(uint8_t(c.type));
        w.u32(kMagicTable);
        w.u16(uint16_t(i));
        w.u16(fixed ? 0 : varAt);
        w.u16(uint16_t(i));
        if (c.type == ColumnType::Decimal) {
            w.u8(18);  // precision
            w.u8(0);   // scale
        } else {
            w.u16(kGeneralSort);
        }
        w.u16(0);
        w.u8(c.flags);
        w.u8(c.ext);
        w.u32(0);
        w.u16(fixed && c.type != ColumnType::Boolean ? fixedAt : 0);
        w.u16(c.length);
        if (fixed)
            fixedAt = uint16_t(fixedAt + (c.type == ColumnType::Boolean ? 0 : fixedBytes(c.type)));
        else
            ++varAt;
    }
    for (const auto& c : t.columns)
        putUtf16Name(w, c.name);
    std::size_t lvMaps = 2;
    std::size_t indexMaps = 2;
    for (const auto& c : t.columns)
        if (c.type == ColumnType::Memo || c.type == ColumnType::Ole)
            indexMaps += 2;
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        const auto& ix = t.indexes[i];
        w.u32(kMagicIndex);
        for (std::size_t k = 0; k < kIndexColumnSlots; ++k) {
            if (k < ix.columns.size()) {
                w.u16(ix.columns[k]);
                w.u8(0x01);
            } else {
                w.u16(0xffff);
                w.u8(0x00);
            }
        }
        w.u32(maps[indexMaps + i]);
        w.u32(roots[i]);
        w.u32(0);
        w.u8(ix.flags);
        w.zeros(5);
    }
    // Logical indexes are listed by name, each keeping its number.
    std::vector<std::size_t> byName(t.indexes.size());
    for (std::size_t i = 0; i < byName.size(); ++i)
        byName[i] = i;
    std::sort(byName.begin(), byName.end(),
              [&](std::size_t a, std::size_t b) { return t.indexes[a].name < t.indexes[b].name; });
    for (std::size_t i : byName) {
        w.u32(kMagicTable);
        w.u32(uint32_t(i));
        w.u32(uint32_t(i));
        w.u8(0);
        w.u32(0xffffffffu);
        w.u32(0);
        w.u8(0);
        w.u8(0);
        w.u8(t.indexes[i].type);
        w.u32(0);
    }
    for (std::size_t i : byName)
        putUtf16Name(w, t.indexes[i].name);
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const auto& c = t.columns[i];
        if (c.type != ColumnType::Memo && c.type != ColumnType::Ole)
            continue;
        w.u16(uint16_t(i));
        w.u32(maps[lvMaps++]);
        w.u32(maps[lvMaps++]);
    }
    w.u16(0xffff);
    if (d.size() > kPageSize)
        throw UnsupportedError("The definition of table '" + t.name + "' does not fit on one page.");
    put16(d.data() + kTdefFreeSpace, uint16_t(kPageSize - d.size() - 8));
    put32(d.data() + kTdefLength, uint32_t(d.size()));
    d.resize(kPageSize, 0);
    return d;
}

Bytes emptyMapRow()
{
    return Bytes(kMapRowSize, 0);
}

Page dataPage(uint32_t owner, const std::vector<Bytes>& rows)
{
    DataPage d;
    d.owner = owner;
    d.rows = rows;
    d.flags.assign(rows.size(), 0);
    return d.build();
}

double nowDays()
{
    using namespace std::chrono;
    double secs = double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
    // Local time, as Access stamps its rows.
    time_t t = time_t(secs);
    struct tm local{};
    localtime_r(&t, &local);
    return kUnixEpochDays + (secs + double(local.tm_gmtoff)) / 86400.0;
}

Page buildHeader(const std::string& password, double created)
{
    Page h(kPageSize, 0);
    h[0] = 0x00;
    h[1] = 0x01;
    static const char engine[] = "Standard Jet DB";
    std::memcpy(h.data() + kHeaderEngineName, engine, sizeof engine);
    h[kHeaderVersion] = kVersionJet4;
    static const uint8_t fixedPart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                        0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(h.data() + kHeaderMaskedStart, fixedPart, sizeof fixedPart);
    put16(h.data() + kHeaderCodePage, 1252);
    std::u16string pw = utf8ToUtf16(password);
    if (pw.size() > kHeaderPasswordSize / 2)
        throw InvalidValueError("A database password has at most 20 characters.");
    uint8_t mask[4];
    put32(mask, uint32_t(int32_t(std::floor(created))));
    for (std::size_t i = 0; i < kHeaderPasswordSize; ++i) {
        std::size_t ch = i / 2;
        uint8_t b = ch < pw.size() ? uint8_t(i % 2 ? pw[ch] >> 8 : pw[ch]) : 0;
        h[kHeaderPassword + i] = b ^ mask[i % 4];
    }
    put32(h.data() + kHeaderSortOrder, kGeneralSort);
    uint64_t bits;
    std::memcpy(&bits, &created, 8);
    put64(h.data() + kHeaderCreationDate, bits);
    static const uint8_t tail[] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2e, 0x30, 0x00};
    std::memcpy(h.data() + kHeaderMaskedStart + kHeaderMaskedSize, tail, sizeof tail);
    h[0xe00] = 0x01;
    h[0xe01] = 0x01;
    for (std::size_t i = 0xe02; i < kPageSize; i += 2)
        h[i + 1] = 0x01;
    return h;
}

std::vector<Value> catalogRow(const TableDef& def, int32_t id, int32_t parent, const std::string& name, int16_t type,
                              double when, Bytes owner, int32_t flags)
{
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

const Bytes kAdminOwner{0x65, 0x89};
const Bytes kEngineOwner{0x64, 0x8b};
const Bytes kAdminsGroup{0x65, 0x8e};
const Bytes kUsersGroup{0x65, 0x8b};

// Flushes a file or a folder to the disk; errno tells why not.
bool syncFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

}  // namespace

void Database::create(const std::string& path, const std::string& password)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0)
        throw IoError("The file '" + path + "' already exists.");
    const double created = nowDays();
    std::vector<NewTable> tables = systemTables();

    // Page plan: 0 header, 1 global map, 2.. definitions, then the usage-map
    // page, then one empty leaf page per index.
    const uint32_t mapPage = 2 + uint32_t(tables.size());
    uint32_t next = mapPage + 1;
    std::vector<Page> pages(mapPage + 1);
    std::vector<Bytes> mapRows;
    std::vector<Page> leaves;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        std::vector<uint32_t> maps, roots;
        for (std::size_t k = 0; k < mapRowsFor(tables[t]); ++k) {
            maps.push_back(mapPage << 8 | uint32_t(mapRows.size()));
            mapRows.push_back(emptyMapRow());
        }
        for (std::size_t k = 0; k < tables[t].indexes.size(); ++k) {
            IndexPage empty;
            empty.type = kPageIndexLeaf;
            Page leaf;
            buildIndexPage(empty, 2 + uint32_t(t), leaf);
            uint32_t n = next++;
            roots.push_back(n);
            leaves.push_back(leaf);
            // The index's own map holds its page.
            Bytes& row = mapRows[(maps[mapRowsFor(tables[t]) - tables[t].indexes.size() + k]) & 0xff];
            row[kMapInlineBits + n / 8] |= uint8_t(1 << (n % 8));
        }
        pages[2 + t] = buildDefinition(tables[t], maps, roots);
    }
    const uint32_t total = next;
    // The global map marks free pages; everything past the end is free.
    Bytes global = emptyMapRow();
    for (uint32_t p = total; p < (kMapRowSize - kMapInlineBits) * 8; ++p)
        global[kMapInlineBits + p / 8] |= uint8_t(1 << (p % 8));
    pages[1] = dataPage(1, {global, emptyMapRow()});
    pages[mapPage] = dataPage(0, mapRows);
    pages.insert(pages.end(), leaves.begin(), leaves.end());
    pages[0] = buildHeader(password, created);

    // Written under a temporary name and linked into place, so a half-made
    // file never carries the name and an existing file is never replaced.
    std::string tmp = path + ".creating." + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    PageFile::writeNewFile(tmp, pages[0]);
    {
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CLOEXEC);
        bool ok = fd >= 0;
        for (std::size_t p = 1; ok && p < pages.size(); ++p)
            ok = ::pwrite(fd, pages[p].data(), kPageSize, off_t(p * kPageSize)) == ssize_t(kPageSize);
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            ::unlink(tmp.c_str());
            throw IoError("Cannot write the new database '" + path + "'.");
        }
    }
    try {
        Engine engine(tmp, password, OpenMode::ReadWrite);
        PageFile::Change change(engine.file);
        TableDef def = engine.readTableDef(kCatalogPage, "MSysObjects");
        struct Obj { int32_t id, parent; const char* name; int16_t type; const Bytes& owner; };
        const Obj objs[] = {
            {kTablesId, kRootId, "Tables", 3, kAdminOwner},
            {kDatabasesId, kRootId, "Databases", 3, kAdminOwner},
            {kRelationshipsId, kRootId, "Relationships", 3, kAdminOwner},
            {kMsysDbId, kDatabasesId, "MSysDb", 2, kEngineOwner},
            {2, kTablesId, "MSysObjects", 1, kAdminOwner},
            {3, kTablesId, "MSysACEs", 1, kAdminOwner},
            {4, kTablesId, "MSysQueries", 1, kAdminOwner},
            {5, kTablesId, "MSysRelationships", 1, kAdminOwner},
        };
        for (const auto& o : objs)
            engine.insert(def, catalogRow(def, o.id, o.parent, o.name, o.type, created, o.owner, kSystemFlags));
        // Permissions, as the provider grants them in a new database.
        TableDef aces = engine.readTableDef(3, "MSysACEs");
        struct Ace { int32_t id; const Bytes& sid; int32_t acm; bool inherit; };
        const Ace grants[] = {
            {2, kEngineOwner, 393216, false}, {3, kEngineOwner, 393216, false}, {4, kEngineOwner, 393216, false},
            {5, kEngineOwner, 917504, false}, {kTablesId, kAdminsGroup, 983294, true},
            {kTablesId, kEngineOwner, 393217, false}, {kRelationshipsId, kAdminsGroup, 983294, true},
            {kRelationshipsId, kEngineOwner, 393217, false}, {kDatabasesId, kEngineOwner, 393216, false},
            {kMsysDbId, kEngineOwner, 393230, false}, {kMsysDbId, kUsersGroup, 14, false}, {4, kUsersGroup, 20, false},
            {5, kUsersGroup, 20, false}, {2, kUsersGroup, 20, false}, {kTablesId, kUsersGroup, 1048319, true},
            {kRelationshipsId, kUsersGroup, 1048575, true},
        };
        for (const auto& g : grants)
            engine.insert(aces, {Value::longInt(g.id), Value::binary(g.sid), Value::longInt(g.acm), Value::boolean(g.inherit)});
        change.commit();
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    // On disk before it gets its name, catalog rows included: after a power
    // cut the name must not stand for a file without its tables.
    if (!syncFile(tmp)) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw IoError("Cannot write the new database '" + path + "': " + std::strerror(e) + ".");
    }
    if (::link(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw IoError("Cannot create '" + path + "': " + std::strerror(e) + ".");
    }
    ::unlink(tmp.c_str());
    const auto slash = path.rfind('/');
    syncFile(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));  // the new name
}

namespace {

Bytes nameKey(const std::string& name)
{
    Bytes key;
    appendGeneralTextKey(key, utf8ToUtf16(name), true);
    return key;
}

// The catalog's unique index on (ParentId, Name) tells names apart by their
// General sort key, so names that differ only where that order does not look
// (letter case, width, trailing blanks) are one name to it.
bool nameTaken(const std::vector<CatalogEntry>& catalog, const std::string& name)
{
    const Bytes key = nameKey(name);
    for (const auto& e : catalog)
        if (e.parentId == kTablesId && nameKey(e.name) == key)
            return true;
    return false;
}

}  // namespace

void Engine::createTable(const TableSpec& spec)
{
    requireWritable();
    if (spec.name.empty() || spec.columns.empty())
        throw InvalidValueError("A new table needs a name and at least one column.");
    // From the check that the name is free to the catalog row that takes it.
    PageFile::Change change(file);
    if (findTable(spec.name) || nameTaken(catalog(), spec.name))
        throw InvalidValueError("Table '" + spec.name + "' already exists.");
    NewTable t;
    t.name = spec.name;
    for (const auto& c : spec.columns) {
        NewColumn nc{c.name, c.type, 0, 0, 0};
        bool fixed = isFixedType(c.type);
        if (c.type == ColumnType::Text)
            nc.length = uint16_t(2 * (c.length ? std::min<uint16_t>(c.length, 255) : 255));
        else if (c.type == ColumnType::Binary)
            nc.length = c.length ? std::min<uint16_t>(c.length, 510) : 510;
        else if (fixed)
            nc.length = c.type == ColumnType::Boolean ? 1 : fixedBytes(c.type);
        nc.flags = uint8_t((fixed ? kColFlagFixed : 0) | kColFlagNullable);
        if (c.autoNumber) {
            if (c.type == ColumnType::Long)
                nc.flags |= kColFlagAutoLong;
            else if (c.type == ColumnType::Guid)
                nc.flags |= kColFlagAutoGuid;
            else
                throw InvalidValueError("Only Long Integer and Replication ID columns can be AutoNumbers.");
        }
        if (c.type == ColumnType::Text || c.type == ColumnType::Memo)
            nc.ext = kColExtCompressed;
        for (const auto& other : t.columns)
            if (sameName(other.name, c.name))
                throw InvalidValueError("Column '" + c.name + "' appears twice.");
        t.columns.push_back(nc);
    }
    for (const auto& ix : spec.indexes) {
        NewIndex ni;
        ni.name = ix.name;
        for (const auto& cn : ix.columns) {
            std::size_t k = 0;
            while (k < spec.columns.size() && !sameName(spec.columns[k].name, cn))
                ++k;
            if (k == spec.columns.size())
                throw InvalidValueError("Index '" + ix.name + "' names a missing column '" + cn + "'.");
            ni.columns.push_back(uint16_t(k));
        }
        if (ni.columns.empty() || ni.columns.size() > kIndexColumnSlots)
            throw InvalidValueError("Index '" + ix.name + "' needs one to ten columns.");
        ni.flags = ix.primaryKey ? 0x89 : ix.unique ? 0x81 : 0x80;
        ni.type = ix.primaryKey ? 1 : 0;
        t.indexes.push_back(ni);
    }

    // New pages first: usage maps, index leaves, the definition; the
    // catalog row that makes the table exist comes last.
    std::size_t need = mapRowsFor(t);
    std::vector<Bytes> rows(need, emptyMapRow());
    const uint32_t mapPage = allocatePage();
    const uint32_t tdefPage = allocatePage();
    std::vector<uint32_t> maps, roots;
    for (std::size_t k = 0; k < need; ++k)
        maps.push_back(mapPage << 8 | uint32_t(k));
    for (std::size_t k = 0; k < t.indexes.size(); ++k) {
        IndexPage empty;
        empty.type = kPageIndexLeaf;
        Page leaf;
        buildIndexPage(empty, tdefPage, leaf);
        uint32_t n = allocatePage();
        file.write(n, leaf);
        roots.push_back(n);
        Bytes& row = rows[need - t.indexes.size() + k];
        if (n < (kMapRowSize - kMapInlineBits) * 8) {
            row[kMapInlineBits + n / 8] |= uint8_t(1 << (n % 8));
        } else {
            put32(row.data() + 1, n & ~7u);
            row[kMapInlineBits + (n % 8) / 8] |= uint8_t(1 << (n % 8));
        }
    }
    file.write(mapPage, dataPage(0, rows));
    file.write(tdefPage, buildDefinition(t, maps, roots));

    TableDef catalogDef = readTableDef(kCatalogPage, "MSysObjects");
    double when = nowDays();
    insert(catalogDef, catalogRow(catalogDef, int32_t(tdefPage), kTablesId, spec.name, 1, when, kAdminOwner, 0));
    change.commit();
}

}  // namespace jet

namespace jet {

namespace {

// The global map's bit of a page on page 1, or null when it has none.
uint8_t* globalBit(Page& p, uint32_t page, uint8_t& mask)
{
    if (p[0] != format::kPageData || Engine::rowCountOnPage(p) == 0)
        return nullptr;
    std::size_t start, end;
    Engine::rowBounds(p, 0, start, end);
    if (end - start < format::kMapInlineBits || p[start] != format::kMapInline)
        return nullptr;
    uint32_t first = get32(p.data() + start + 1);
    std::size_t bits = (end - start - format::kMapInlineBits) * 8;
    if (page < first || page - first >= bits)
        return nullptr;
    mask = uint8_t(1 << ((page - first) % 8));
    return &p[start + format::kMapInlineBits + (page - first) / 8];
}

}  // namespace

uint32_t Engine::allocatePage()
{
    uint32_t page = file.appendPage();
    Page p = file.read(1);
    uint8_t mask = 0;
    uint8_t* b = globalBit(p, page, mask);
    if (b && (*b & mask)) {
        *b = uint8_t(*b & ~mask);
        file.write(1, p);
    }
    return page;
}

void Engine::releasePage(uint32_t page)
{
    Page p = file.read(1);
    uint8_t mask = 0;
    uint8_t* b = globalBit(p, page, mask);
    if (b && !(*b & mask)) {
        *b = uint8_t(*b | mask);
        file.write(1, p);
    }
}

}  // namespace jet
