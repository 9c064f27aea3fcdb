// Creating databases and tables. A new file holds what the Jet provider
// itself writes into an empty database: the header, the global usage map on
// page 1, the four system tables MSysObjects (always on page 2), MSysACEs,
// MSysQueries and MSysRelationships with their indexes, a page of usage
// maps, and the catalog and permission rows. Rows go in through the normal
// writer, so their index entries are made the same way as any other.
//
// A new table is one change: its pages (usage maps, empty index leaves, the
// definition) come from the page allocator and the catalog row that makes it
// exist is written last, so a creation that fails anywhere leaves neither
// the table nor any of its pages behind.

#include "Catalog.h"
#include "DataPage.h"
#include "Engine.h"
#include "Format.h"
#include "GeneralSortOrder.h"
#include "IndexPage.h"
#include "TableDefinition.h"
#include "Text.h"
#include "UsageMap.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

using namespace format;

namespace {

constexpr uint8_t kUnique = kIndexAccess2000 | kIndexUnique;
constexpr uint8_t kRequired = kIndexAccess2000 | kIndexRequired;
constexpr uint8_t kIgnoreNulls = kIndexAccess2000 | kIndexIgnoreNulls;
constexpr uint8_t kPrimaryKey = kIndexAccess2000 | kIndexUnique | kIndexRequired;
constexpr int32_t kSystemFlags = int32_t(kObjectSystem);

NewColumn systemColumn(const std::string& name, ColumnType type)
{
    NewColumn c{name, type, 0, 0, 0};
    if (type == ColumnType::Text || type == ColumnType::Binary)
        c.length = 510;
    else if (isFixedType(type))
        c.length = type == ColumnType::Boolean ? 1 : fixedSizeOf(type);
    c.flags = uint8_t((isFixedType(type) ? kColFlagFixed : 0) | kColFlagNullable | kColFlagReplication);
    return c;
}

std::vector<NewTable> systemTables()
{
    using T = ColumnType;
    auto col = systemColumn;
    NewTable objects{"MSysObjects", kTableTypeSystem,
                     {col("Id", T::Long), col("ParentId", T::Long), col("Name", T::Text), col("Type", T::Integer),
                      col("DateCreate", T::DateTime), col("DateUpdate", T::DateTime), col("Owner", T::Binary),
                      col("Flags", T::Long), col("Database", T::Memo), col("Connect", T::Memo),
                      col("ForeignName", T::Text), col("RmtInfoShort", T::Binary), col("RmtInfoLong", T::Ole),
                      col("Lv", T::Ole), col("LvProp", T::Ole), col("LvModule", T::Ole), col("LvExtra", T::Ole)},
                     {{"ParentIdName", {1, 2}, kUnique, 0}, {"Id", {0}, kUnique, kLogicalIndexPrimaryKey}}};
    NewTable aces{"MSysACEs", kTableTypeSystem,
                  {col("ObjectId", T::Long), col("SID", T::Binary), col("ACM", T::Long), col("FInheritable", T::Boolean)},
                  {{"ObjectId", {0}, kRequired, 0}}};
    NewTable queries{"MSysQueries", kTableTypeSystem,
                     {col("ObjectId", T::Long), col("Attribute", T::Byte), col("Order", T::Binary), col("Name1", T::Text),
                      col("Name2", T::Text), col("Expression", T::Memo), col("Flag", T::Integer), col("LvExtra", T::Ole)},
                     {{"ObjectIdAttribute", {0, 1, 2}, kUnique, kLogicalIndexPrimaryKey}}};
    NewTable relationships{"MSysRelationships", kTableTypeSystem,
                           {col("szRelationship", T::Text), col("grbit", T::Long), col("ccolumn", T::Long),
                            col("icolumn", T::Long), col("szObject", T::Text), col("szColumn", T::Text),
                            col("szReferencedObject", T::Text), col("szReferencedColumn", T::Text)},
                           {{"szRelationship", {0}, kIgnoreNulls, 0}, {"szObject", {4}, kIgnoreNulls, 0},
                            {"szReferencedObject", {6}, kIgnoreNulls, 0}}};
    // Access keeps this column as a Long; the field's name is historical.
    queries.columns[7].type = T::Long;
    queries.columns[7].length = 4;
    queries.columns[7].flags = uint8_t(kColFlagFixed | kColFlagNullable | kColFlagReplication);
    // The owner and permission ids carry one more flag bit in Access's files.
    objects.columns[6].flags |= kColFlagAccessIds;
    aces.columns[1].flags |= kColFlagAccessIds;
    return {objects, aces, queries, relationships};
}

Page dataPage(uint32_t owner, const std::vector<Bytes>& rows)
{
    DataPage d = DataPage::empty(owner);
    for (const auto& r : rows)
        d.add(r);
    return d.build();
}

Page emptyLeaf(uint32_t owner)
{
    IndexPage empty;
    empty.type = kPageIndexLeaf;
    Page leaf;
    buildIndexPage(empty, owner, leaf);
    return leaf;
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
    h[0] = kPageHeader;
    h[kPageMarker] = kPageMarkerValue;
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
    put32(h.data() + kHeaderSortOrder, kGeneralSortOrder);
    uint64_t bits;
    std::memcpy(&bits, &created, 8);
    put64(h.data() + kHeaderCreationDate, bits);
    static const uint8_t tail[] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2e, 0x30, 0x00};
    std::memcpy(h.data() + kHeaderMaskedStart + kHeaderMaskedSize, tail, sizeof tail);
    h[kHeaderEndMarks] = 0x01;
    h[kHeaderEndMarks + 1] = 0x01;
    for (std::size_t i = kHeaderEndMarks + 2; i < kPageSize; i += 2)
        h[i + 1] = 0x01;
    return h;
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

void Engine::createDatabase(const std::string& path, const std::string& password)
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
            mapRows.push_back(UsageMap::emptyRow());
        }
        for (std::size_t k = 0; k < tables[t].indexes.size(); ++k) {
            const uint32_t n = next++;
            roots.push_back(n);
            leaves.push_back(emptyLeaf(2 + uint32_t(t)));
            // The index's own map holds its page.
            mapRows[maps[firstIndexMap(tables[t]) + k] & 0xff] = UsageMap::inlineRow({n});
        }
        pages[2 + t] = layoutTableDefinition(tables[t], maps, roots);
    }
    const uint32_t total = next;
    // The global map marks free pages; everything past the end is free.
    std::vector<uint32_t> free;
    for (uint32_t p = total; p < (kMapRowSize - kMapInlineBits) * 8; ++p)
        free.push_back(p);
    pages[kGlobalMapPage] = dataPage(1, {UsageMap::inlineRow(free), UsageMap::emptyRow()});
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
        auto change = engine.change();
        TableDef def = readTableDefinition(engine.file_, kCatalogPage, "MSysObjects");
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
        TableDef aces = readTableDefinition(engine.file_, 3, "MSysACEs");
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
        change->commit();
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

void Engine::createTable(const TableSpec& spec)
{
    requireWritable();
    if (spec.name.empty() || spec.columns.empty())
        throw InvalidValueError("A new table needs a name and at least one column.");
    // From the check that the name is free to the catalog row that takes it.
    PageFile::Change change(file_);
    if (tableNameTaken(readCatalog(file_), spec.name))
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
            nc.length = c.type == ColumnType::Boolean ? 1 : fixedSizeOf(c.type);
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
            nc.extFlags = kColExtCompressed;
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
        ni.flags = ix.primaryKey ? kPrimaryKey : ix.unique ? kUnique : kIndexAccess2000;
        ni.type = ix.primaryKey ? kLogicalIndexPrimaryKey : 0;
        t.indexes.push_back(ni);
    }

    // New pages first: usage maps, index leaves, the definition; the
    // catalog row that makes the table exist comes last.
    PageAllocator allocator(file_);
    const std::size_t need = mapRowsFor(t);
    std::vector<Bytes> rows(need, UsageMap::emptyRow());
    const uint32_t mapPage = allocator.allocate();
    const uint32_t tdefPage = allocator.allocate();
    std::vector<uint32_t> maps, roots;
    for (std::size_t k = 0; k < need; ++k)
        maps.push_back(mapPage << 8 | uint32_t(k));
    for (std::size_t k = 0; k < t.indexes.size(); ++k) {
        const uint32_t n = allocator.allocate();
        file_.write(n, emptyLeaf(tdefPage));
        roots.push_back(n);
        rows[firstIndexMap(t) + k] = UsageMap::inlineRow({n});
    }
    file_.write(mapPage, dataPage(0, rows));
    file_.write(tdefPage, layoutTableDefinition(t, maps, roots));

    TableDef catalogDef = readTableDefinition(file_, kCatalogPage, "MSysObjects");
    insert(catalogDef, catalogRow(catalogDef, int32_t(tdefPage), kTablesId, spec.name, kObjectTable, nowDays(),
                                  kAdminOwner, 0));
    change.commit();
}

}  // namespace jet
