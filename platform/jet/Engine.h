#pragma once
// The engine's inner layer, over PageFile: table definitions, the catalog,
// usage maps, rows and long values, indexes and writes. Database and Table
// are thin handles on it. Nothing here trusts a number read from the file.

#include "Database.h"
#include "Format.h"
#include "PageFile.h"
#include "Schema.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace jet {

struct CatalogEntry {
    std::string name;
    int32_t id = 0;
    int32_t parentId = 0;
    int16_t type = 0;
    int32_t flags = 0;
    RowId row;
    uint32_t tdefPage() const { return uint32_t(id) & 0x00ffffffu; }
    bool isUserTable() const { return type == 1 && (uint32_t(flags) & 0x80000002u) == 0; }
};

// A located row: which page holds its bytes and where.
struct RowLocation {
    RowId header;   // the slot the row id names
    RowId data;     // where the bytes are (differs after an overflow)
    std::size_t start = 0, end = 0;
};

class Engine {
public:
    Engine(const std::string& path, const std::string& password, OpenMode mode);

    PageFile file;

    // Catalog and definitions.
    std::vector<CatalogEntry> catalog() const;
    std::optional<CatalogEntry> findTable(const std::string& name) const;
    TableDef readTableDef(uint32_t page, const std::string& name) const;
    // The definition as the file holds it now; found again by name when the
    // one known was read from a file that another has since replaced.
    TableDef currentDef(const TableDef& known) const;

    // Usage maps.
    std::vector<uint32_t> mapPages(uint32_t mapPointer) const;

    // Rows.
    static std::size_t rowCountOnPage(const Page& page);
    static void rowBounds(const Page& page, std::size_t slot, std::size_t& start, std::size_t& end);
    std::optional<RowLocation> locate(const TableDef& def, RowId id, Page& page) const;
    std::vector<Value> decodeRow(const TableDef& def, std::span<const uint8_t> row) const;
    void scanPages(const TableDef& def, const std::function<void(uint32_t, const Page&)>& visit) const;
    Bytes readLongValue(std::span<const uint8_t> field) const;
    Bytes readRowPointer(uint32_t pointer) const;  // a whole row addressed by a row pointer

    // Indexes.
    std::vector<IndexEntry> indexEntries(const TableDef& def, const RealIndex& index) const;
    Bytes indexKey(const TableDef& def, const RealIndex& index, const std::vector<Value>& values) const;
    // What is wrong with an index's tree (empty when nothing): every node
    // entry names its child's last entry, leaves chain in tree order.
    std::string checkIndex(const TableDef& def, const RealIndex& index) const;

    // Writes; each is one change of the file (or joins the change open).
    RowId insert(TableDef& def, const std::vector<Value>& values);
    void update(TableDef& def, RowId id, const std::vector<Value>& values);
    void remove(TableDef& def, RowId id);
    void createTable(const TableSpec& spec);

    void requireWritable() const;
    // A new page at the end of the file, taken out of the global map of
    // free pages so that no other writer hands it out again.
    uint32_t allocatePage();
    // Marks a page that nothing reaches any more as free in the global map.
    void releasePage(uint32_t page);

    // The data page each table last wrote a row to: where the next row
    // goes when it has room. Only a hint; checked before use.
    std::map<uint32_t, uint32_t> lastDataPage;
    // Long-value pages that gave up rows in this process, to fill again.
    std::set<uint32_t> longValuePagesWithRoom;
    // The hints above name pages of the file they were learnt in.
    void forgetHintsOfOtherFiles();

private:
    uint64_t hintsGeneration_ = 0;
    friend class Writer;
};

// Raises the damaged-file error with a description.
[[noreturn]] void damaged(const std::string& what);

}  // namespace jet
