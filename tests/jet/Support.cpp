/*
 * Gives the Jet tests their fixtures, temporary folders, shell commands and file access, and
 * checks whole databases for consistency. indexProblems compares what each index stores with what
 * the rows call for, and spaceProblems runs a Census that assigns every page an owner. Both return
 * a text with one problem per line, empty when nothing is wrong, so a test compares the result
 * with "" and a failure prints the details. engineRows and mdbRows give the same sorted form of a
 * table, one read by the engine and one by mdbtools, ready to be compared. All temporary folders
 * lie under one root that is removed when the test program exits.
 */
#include "Support.h"

#include "DataPage.h"
#include "Format.h"
#include "IndexPage.h"
#include "PageFile.h"
#include "RowCodec.h"
#include "UsageMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace jettest {

std::string fixture(const std::string& name) { return testfixtures::path(name); }

std::vector<std::string> fixtureNames()
{
    return {"V2000_empty.mdb",         "V2000_with-password.mdb", "V2003_no-password.mdb", "V2003_numeric.mdb",
            "adox_jet4.mdb",           "delColTestV2000.mdb",     "delTestV2000.mdb",      "fixedTextTestV2000.mdb",
            "general_keys.mdb",        "indexTestV2000.mdb",      "overflowTestV2000.mdb", "testV2000.mdb"};
}

namespace {
// Owns the folder that holds every temporary folder of the run: the constructor makes it, the
// destructor deletes it with its contents.
struct TempRoot {
    std::string path;
    TempRoot()
    {
        // mkdtemp replaces the X's in place with a unique suffix, so it needs a modifiable string,
        // and the real path is known only after the call.
        std::string tmpl = (fs::temp_directory_path() / "jet-test.XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path = tmpl;
    }
    ~TempRoot()
    {
        // Errors go into ec and are ignored, because an exception leaving a destructor would end
        // the program.
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        // Tests take write permission away from folders, and entries cannot be deleted from such a
        // folder. Each folder gets its permissions back before the iterator steps into it.
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};
TempRoot& root()
{
    // Made on first use, so a run that needs no temporary folder creates none, and destroyed at
    // normal program exit.
    static TempRoot r;
    return r;
}
}  // namespace

// Every call makes a new numbered folder. Two calls never give the same path, so a test that needs
// several files side by side must keep the returned string.
std::string tempDir()
{
    static int n = 0;
    std::string d = root().path + "/" + std::to_string(++n);
    fs::create_directories(d);
    return d;
}

// Copies into a new folder, where the copy is the only entry. An empty name keeps the original
// file name.
std::string copyOf(const std::string& path, const std::string& name)
{
    std::string to = tempDir() + "/" + (name.empty() ? fs::path(path).filename().string() : name);
    fs::copy_file(path, to);
    // copy_file carries the permissions over too, so a copy of a read-only fixture could not be
    // written without this.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    return to;
}

// Within single quotes the shell treats every character literally except the quote itself. That
// one is written by closing, escaping and reopening: a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Captures standard output only; a command that wants its error output captured or silenced must
// redirect it. If the shell cannot be started, the result is returned as constructed.
CommandResult run(const std::string& command)
{
    CommandResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buf[65536];
    std::size_t n;
    // Reads to the end before pclose, since a command with much output would otherwise block on a
    // full pipe or lose its reader.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    // A command ended by a signal has no exit code and is reported as -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

namespace {
// A key whose every column is NULL: a unique index may hold it many times.
bool nullKey(const jet::Bytes& key, std::size_t columns)
{
    // A NULL column is one marker byte in the key, so an all-NULL key has exactly as many bytes as
    // columns. Ascending and descending columns use different markers, and either counts.
    return key.size() == columns &&
           std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == jet::format::kKeyNullAscending || b == jet::format::kKeyNullDescending; });
}
}  // namespace

// Reads all rows once, then tests each index in both directions: every row that belongs in it has
// exactly one entry, and no entry is left over. Order and uniqueness are checked on the stored
// entries themselves.
std::string indexProblems(const jet::Table& table)
{
    std::vector<std::pair<jet::RowId, std::vector<jet::Value>>> rows;
    table.forEachRow([&](jet::RowId id, const std::vector<jet::Value>& values) { rows.emplace_back(id, values); });
    const jet::TableDef& def = table.definition();
    std::string out;
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i) {
        const std::string which = "index " + std::to_string(i) + " of " + table.name() + ": ";
        if (std::string problem = table.checkIndex(i); !problem.empty())
            out += which + problem + "\n";
        std::map<std::pair<jet::Bytes, uint32_t>, int> entries;
        std::map<jet::Bytes, int> keys;
        const auto stored = table.indexEntries(i);
        for (std::size_t k = 0; k < stored.size(); ++k) {
            const auto& e = stored[k];
            ++entries[{e.key, e.row.pointer()}];
            ++keys[e.key];
            // Entries sort by key and then by row pointer, and the order must be strict. The same
            // key with the same row twice in succession is therefore reported as well.
            if (k > 0 && std::pair(stored[k - 1].key, stored[k - 1].row.pointer()) >= std::pair(e.key, e.row.pointer()))
                out += which + "entry " + std::to_string(k) + " is out of key order\n";
        }
        const auto& ri = def.realIndexes[i];
        std::size_t expected = 0;
        for (const auto& [id, values] : rows) {
            bool allNull = true;
            // Index columns refer to a column by its number, which need not be its position in the
            // row, so the position is looked up in the definition.
            for (const auto& ic : ri.columns)
                for (std::size_t k = 0; k < def.columns.size(); ++k)
                    if (def.columns[k].number == ic.columnNumber && !values[k].isNull())
                        allNull = false;
            // An index that ignores NULLs holds no entry for a row whose indexed columns are all
            // NULL. One non-NULL column is enough to require an entry.
            if (allNull && (ri.flags & jet::format::kIndexIgnoreNulls))
                continue;
            ++expected;
            // The key is computed anew from the row's values, so an entry left under an old key
            // after an update shows up as 0 entries for the row.
            auto it = entries.find({table.indexKey(i, values), id.pointer()});
            if (it == entries.end() || it->second != 1)
                out += which + "row " + std::to_string(id.page) + ":" + std::to_string(id.row) + " has " +
                       std::to_string(it == entries.end() ? 0 : it->second) + " entries\n";
        }
        std::size_t held = 0;
        for (const auto& [entry, n] : entries)
            held += std::size_t(n);
        // The loop over the rows cannot see entries that point to deleted rows; the totals give
        // them away. With 5 rows and 6 entries, each row may be found and one entry is still
        // stale.
        if (held != expected)
            out += which + std::to_string(held) + " entries for " + std::to_string(expected) + " rows\n";
        if (ri.unique())
            for (const auto& [key, n] : keys)
                if (n > 1 && !nullKey(key, ri.columns.size()))
                    out += which + "a unique key is held " + std::to_string(n) + " times\n";
    }
    return out;
}

// The rows are sorted because mdbtools may list them in another order. NULL becomes the word NULL,
// the same word mdbRows asks for.
Rows engineRows(const jet::Table& t)
{
    Rows out;
    t.forEachRow([&](jet::RowId, const std::vector<jet::Value>& values) {
        std::vector<std::string> r;
        for (const auto& v : values)
            r.push_back(v.isNull() ? "NULL" : v.toText());
        out.push_back(r);
    });
    std::sort(out.begin(), out.end());
    return out;
}

Rows mdbRows(const std::string& path, const std::string& table)
{
    // With -0 NULL the export marks NULL explicitly, so it differs from an empty text. The date
    // formats match the engine's own text form.
    const auto r = mdbExport(path, table, {"-0", "NULL", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S"});
    EXPECT_EQ(r.status, 0) << r.errors;
    Rows out;
    auto csv = r.lines();
    for (std::size_t i = 1; i < csv.size(); ++i) {
        std::vector<std::string> row;
        for (auto& f : csv[i])
            row.push_back(f.text);
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string asMdbtoolsShowsIt(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xf8) == 0xf0) {
            out += "??";
            i += 3;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// Opens at the end so that the position gives the size. A file that cannot be opened gives empty
// bytes, the same as an empty file.
jet::Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    jet::Bytes data(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    return data;
}

void writeFile(const std::string& path, const jet::Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

namespace {

namespace fmt = jet::format;

// Gives each page of a file one owner, described in words, and reports pages with two owners. With
// ours set it also applies the stricter rules the engine's own files must meet, such as no lost
// pages; files from other programs may break those.
class Census {
public:
    Census(const std::string& path, bool ours) : file_(path, "", jet::OpenMode::ReadOnly), ours_(ours)
    {
        // The lock is taken before the pages are counted and held as long as the census lives,
        // since owner_ is sized once from that count.
        lock_.emplace(file_, false);
        count_ = file_.pageCount();
        owner_.assign(count_, "");
    }

    // The order matters: tables claim their pages first, then the free map is compared with those
    // claims, and only then can a page without an owner be called lost.
    std::string run(const std::string& path)
    {
        claim(0, "the header");
        claim(fmt::kGlobalMapPage, "the map of free pages");
        auto db = jet::Database::open(path, "", jet::OpenMode::ReadOnly);
        for (const auto& name : db.allTableNames())
            table(db.table(name).definition());
        // Each live long-value row must be named by exactly one field. A count of 0 is a leaked
        // row; 2 or more means that fields share a row, so that freeing one would damage the
        // other.
        for (auto& [page, refs] : longValueRows_)
            for (auto& [slot, n] : refs)
                if (n != 1)
                    problem("long-value row " + std::to_string(page) + ":" + std::to_string(slot) + " is named by " +
                            std::to_string(n) + " rows");
        freePages();
        if (ours_)
            for (uint32_t p = 0; p < count_; ++p)
                if (owner_[p].empty())
                    problem("page " + std::to_string(p) + " is neither free nor reachable");
        return out_;
    }

private:
    void problem(const std::string& what) { out_ += what + "\n"; }

    void claim(uint32_t page, const std::string& what)
    {
        if (page >= count_) {
            problem(what + " names page " + std::to_string(page) + ", past the end");
            return;
        }
        // Claiming a page again with the same words is allowed, as several usage maps may share a
        // page and many rows may lie on one. Different words are a conflict, after which the later
        // claim stands.
        if (!owner_[page].empty() && owner_[page] != what)
            problem("page " + std::to_string(page) + " is " + owner_[page] + " and " + what);
        owner_[page] = what;
    }

    std::vector<uint32_t> mapOf(uint32_t pointer, const std::string& what)
    {
        // A row pointer holds the page in its upper 24 bits and the slot in the low byte:
        // 0x00000501 is page 5, slot 1.
        claim(pointer >> 8, "usage maps");
        jet::Bytes row = jet::readRowAt(file_, pointer);
        // A reference map lists further pages that hold the bits. Those pages are used up too and
        // need an owner; a zero entry means that no page is assigned.
        if (!row.empty() && row[0] == fmt::kMapReference)
            for (std::size_t at = fmt::kMapReferencePages; at + 4 <= row.size(); at += 4)
                if (uint32_t n = jet::get32(row.data() + at))
                    claim(n, "a usage map's page of " + what);
        return jet::UsageMap(file_, pointer).pages();
    }

    // Claims everything reachable from one definition: its own pages, the usage maps, the data
    // pages, the index trees and the long values.
    void table(const jet::TableDef& def)
    {
        const std::string t = "table '" + def.name + "'";
        for (uint32_t p : def.pages)
            claim(p, "the definition of " + t);
        const auto owned = mapOf(def.ownedPages, t);
        const std::set<uint32_t> ownedSet(owned.begin(), owned.end());
        for (uint32_t p : owned) {
            const jet::Page page = file_.read(p);
            // The map alone is not believed: the page itself must name this table as its owner.
            // Otherwise it stays unclaimed here.
            if (jet::DataPageView(page).holds(def.page))
                claim(p, "rows of " + t);
            else if (ours_)
                problem(t + " lists page " + std::to_string(p) + ", which holds none of its rows");
        }
        if (def.freePages)
            for (uint32_t p : mapOf(def.freePages, t))
                if (ours_ && !ownedSet.count(p))
                    problem(t + " has room on page " + std::to_string(p) + ", which is not its");
        for (std::size_t i = 0; i < def.realIndexes.size(); ++i)
            index(def, i, t + "'s index " + std::to_string(i));
        for (const auto& c : def.columns)
            if (c.isLongValue())
                longValues(def, c, owned, t + "'s column '" + c.name + "'");
    }

    // Walks the tree from its root with a list of pages still to visit, then compares the pages
    // found with the index's usage map.
    void index(const jet::TableDef& def, std::size_t i, const std::string& what)
    {
        const auto& ri = def.realIndexes[i];
        std::set<uint32_t> tree;
        std::vector<uint32_t> todo{ri.rootPage};
        while (!todo.empty()) {
            const uint32_t n = todo.back();
            todo.pop_back();
            // Page 0 means no page. A page already in the set is not visited again, so a damaged
            // tree that points back to itself still ends the walk.
            if (n == 0 || n >= count_ || !tree.insert(n).second)
                continue;
            const jet::IndexPageImage p(file_.read(n));
            claim(n, what);
            if (p.isNode()) {
                for (std::size_t k = 0; k < p.size(); ++k)
                    todo.push_back(p.child(k));
                // The tail is a child stored apart from the entries; without it, the pages below
                // it would seem lost.
                todo.push_back(p.tail());
            }
        }
        if (!ri.usageMap)
            return;
        const auto listed = mapOf(ri.usageMap, what);
        // Comparing sets catches both a tree page missing from the map and a mapped page no longer
        // in the tree.
        if (std::set<uint32_t>(listed.begin(), listed.end()) != tree)
            problem(what + "'s map does not list exactly the pages of its tree");
    }

    void longValues(const jet::TableDef& def, const jet::Column& c, const std::vector<uint32_t>& owned,
                    const std::string& what)
    {
        const jet::RowCodec codec(def);
        const std::string pages = "long values of " + what;
        // Follows one pointer: claims the page, counts the reference and returns the row's bytes,
        // from which a chain takes its next pointer.
        auto name = [&](uint32_t pointer) {
            const jet::RowId at = jet::RowId::fromPointer(pointer);
            claim(at.page, pages);
            ++longValueRows_[at.page][at.row];
            return jet::readRowAt(file_, pointer);
        };
        // A moved row's bytes lie in a slot flagged deleted that its own slot points to.
        std::set<std::pair<uint32_t, std::size_t>> moved;
        for (uint32_t p : owned) {
            const jet::Page page = file_.read(p);
            const jet::DataPageView view(page);
            for (std::size_t s = 0; view.holds(def.page) && s < view.rowCount(); ++s)
                if (const jet::RowSlot slot = view.slot(s); slot.overflow() && !slot.deleted()) {
                    const jet::RowId to = jet::RowId::fromPointer(jet::get32(page.data() + slot.start));
                    moved.insert({to.page, to.row});
                }
        }
        for (uint32_t p : owned) {
            const jet::Page page = file_.read(p);
            const jet::DataPageView view(page);
            for (std::size_t s = 0; view.holds(def.page) && s < view.rowCount(); ++s) {
                const jet::RowSlot slot = view.slot(s);
                // An overflow slot holds only a pointer, so the row is read where its bytes lie,
                // in a slot flagged deleted. Other deleted slots are dead, and their old pointers
                // may name rows that have been reused.
                if (slot.overflow() || (slot.deleted() && !moved.count({p, s})))
                    continue;
                auto field = codec.field(view.row(slot), c);
                // A NULL field has no value, and one shorter than the header has no pointer to
                // follow.
                if (!field || field->size() < fmt::kLongValueHeader)
                    continue;
                const uint32_t head = jet::get32(field->data());
                // An inline value lies in the table row itself and takes no other page.
                if (head & fmt::kLongValueInline)
                    continue;
                uint32_t ptr = jet::get32(field->data() + fmt::kLongValuePointer);
                if (head & fmt::kLongValueSinglePage) {
                    name(ptr);
                    continue;
                }
                // Each row of a chained value begins with the pointer to the next, and 0 ends the
                // chain. The limit on hops stops a chain that loops.
                for (std::size_t hops = 0; ptr != 0 && hops < 100000; ++hops) {
                    const jet::Bytes row = name(ptr);
                    ptr = row.size() >= 4 ? jet::get32(row.data()) : 0;
                }
            }
        }
        if (!c.longValuePages)
            return;
        for (uint32_t p : mapOf(c.longValuePages, what)) {
            const jet::Page page = file_.read(p);
            const jet::DataPageView view(page);
            if (!view.holds(fmt::kLongValueOwner)) {
                problem(what + "'s long values list page " + std::to_string(p) + ", which holds none");
                continue;
            }
            claim(p, pages);
            for (std::size_t s = 0; s < view.rowCount(); ++s)
                if (!view.slot(s).deleted())
                    longValueRows_[p][s] += 0;
        }
        if (c.longValueFreePages)
            mapOf(c.longValueFreePages, what);
    }

    void freePages()
    {
        const jet::Page p1 = file_.read(fmt::kGlobalMapPage);
        const jet::DataPageView view(p1);
        const jet::Bytes row(view.row(fmt::kGlobalMapRow).begin(), view.row(fmt::kGlobalMapRow).end());
        // Only the inline form is read here; with any other form, no page is marked free.
        if (row.empty() || row[0] != fmt::kMapInline)
            return;
        const uint32_t first = jet::get32(row.data() + fmt::kMapInlineStart);
        // Bit b, lowest bit of each byte first, stands for page first + b. With first 0, a bit set
        // as 0x04 in the second byte is b = 10, page 10.
        for (std::size_t b = 0; b < (row.size() - fmt::kMapInlineBits) * 8; ++b) {
            // Added in 64 bits, because a high first page plus b could wrap round in 32 bits and
            // name a low page. Bits past the end of the file are skipped.
            const uint64_t page = uint64_t(first) + b;
            if (page >= count_ || !((row[fmt::kMapInlineBits + b / 8] >> (b % 8)) & 1))
                continue;
            const uint32_t n = uint32_t(page);
            if (!owner_[n].empty())
                problem("page " + std::to_string(n) + " is free and " + owner_[n]);
            else if (ours_ && file_.read(n)[0] != fmt::kPageHeader)
                problem("free page " + std::to_string(n) + " is not blank");
            // Marks the page as accounted for, so that run() does not call it lost.
            owner_[n] = "free";
        }
    }

    jet::PageFile file_;
    // Declared after file_, so it is destroyed first and the lock is released while the file is
    // still open.
    std::optional<jet::PageFile::Lock> lock_;
    bool ours_;
    uint32_t count_ = 0;
    std::vector<std::string> owner_;
    // Page, then slot, then the number of fields or chain rows that name it.
    std::map<uint32_t, std::map<std::size_t, int>> longValueRows_;
    std::string out_;
};

}  // namespace

// Opens the file with an empty password, so it must not have another one. An engine error, such as
// one from a damaged page, becomes part of the returned text, and the test fails with a message
// instead of an exception.
std::string spaceProblems(const std::string& path, bool ours)
{
    try {
        return Census(path, ours).run(path);
    } catch (const jet::Error& e) {
        return std::string("the census failed: ") + e.what() + "\n";
    }
}

}  // namespace jettest
