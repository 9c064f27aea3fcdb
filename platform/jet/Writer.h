#pragma once
// One change to a table's rows: an insert, an update or a delete, with all
// its index, long-value, usage-map and row-count pages. The writer orders the
// writes; what each page holds is left to the format's own parts (the row
// codec, the data page, the long-value store, the index trees, the usage
// maps and the page allocator).
//
// Invariants:
// - Each change is one change of the page file: under the exclusive lock it
//   reads the table's definition as the file holds it, checks all it can
//   (values, lengths, NULLs a key may not hold, duplicate keys) before its
//   first write, and commits; the page file puts all of it in the file or
//   none of it, so a change that fails half-way leaves nothing behind.
// - Pages are written new data first (long values, a moved row, new index
//   pages), then what points to it.
// - A row goes on a page of the table with room (the one this change or this
//   process last wrote to, then those its map of pages with room lists); a
//   new page is taken only when none has room. Space a deleted row or a
//   replaced long value gives up is listed as room again.

#include "LongValues.h"
#include "PageFile.h"
#include "Schema.h"
#include "TableRows.h"
#include "UsageMap.h"

#include <map>
#include <optional>

namespace jet {

// What a process learns of where rows go next. Only hints: checked before use.
struct WriteHints {
    std::map<uint32_t, uint32_t> lastDataPage;  // a table's definition page, the data page it last took a row
    LongValueHints longValues;
    uint64_t generation = 0;  // of the file they were learnt in

    void clear();
    void forgetOtherFiles(uint64_t fileGeneration);
};

class Writer {
public:
    // `cached` is the caller's definition of the table; it leaves with the
    // definition as this change left it.
    Writer(PageFile& file, WriteHints& hints, TableDef& cached);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    RowId insert(const std::vector<Value>& values);
    void update(RowId id, const std::vector<Value>& values);
    void remove(RowId id);

private:
    RowLocation locateLive(RowId id, Page& page) const;  // RowNotFoundError when it is gone
    std::vector<Value> complete(const std::vector<Value>& given, bool inserting);
    std::vector<std::optional<Bytes>> newKeys(const std::vector<Value>& values) const;
    std::vector<std::pair<std::optional<Bytes>, bool>> oldKeys(const std::vector<Value>& values) const;
    void checkKeys(const std::vector<Value>& values, const std::vector<std::optional<Bytes>>& keys,
                   std::optional<RowId> self) const;
    void changeIndexes(std::optional<RowId> removed, const std::vector<std::pair<std::optional<Bytes>, bool>>& before,
                       std::optional<RowId> added, const std::vector<std::optional<Bytes>>& after);
    RowId placeRow(const Bytes& row, uint16_t flags, uint32_t avoid = 0);
    void gaveUpRoom(uint32_t page);
    void dropRow(RowId id);
    void releaseLongValues(std::span<const uint8_t> oldRow, const Bytes* newRow);
    void commit();

    PageFile& file_;
    WriteHints& hints_;
    PageFile::Change change_;
    PageAllocator allocator_;
    LongValueStore longValues_;
    TableDef& cached_;
    TableDef def_;
    bool committed_ = false;
    uint32_t lastPage_ = 0;
};

}  // namespace jet
