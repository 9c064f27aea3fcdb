#include "Support.h"

#include "Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
struct TempRoot {
    std::string path;
    TempRoot()
    {
        std::string tmpl = (fs::temp_directory_path() / "jet-test.XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path = tmpl;
    }
    ~TempRoot()
    {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::recursive_directory_iterator(path, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};
TempRoot& root()
{
    static TempRoot r;
    return r;
}
}  // namespace

std::string tempDir()
{
    static int n = 0;
    std::string d = root().path + "/" + std::to_string(++n);
    fs::create_directories(d);
    return d;
}

std::string copyOf(const std::string& path, const std::string& name)
{
    std::string to = tempDir() + "/" + (name.empty() ? fs::path(path).filename().string() : name);
    fs::copy_file(path, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    return to;
}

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

CommandResult run(const std::string& command)
{
    CommandResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<CsvRow> parseCsv(const std::string& t)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    CsvField f;
    std::size_t i = 0;
    bool any = false;
    while (i < t.size()) {
        char c = t[i];
        if (c == '"' && f.text.empty() && !f.quoted) {
            f.quoted = true;
            ++i;
            while (i < t.size()) {
                if (t[i] == '"') {
                    if (i + 1 < t.size() && t[i + 1] == '"') {
                        f.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f.text += t[i++];
            }
            any = true;
            continue;
        }
        if (c == ',') {
            row.push_back(std::move(f));
            f = CsvField{};
            any = true;
            ++i;
            continue;
        }
        if (c == '\n') {
            row.push_back(std::move(f));
            f = CsvField{};
            rows.push_back(std::move(row));
            row.clear();
            any = false;
            ++i;
            continue;
        }
        f.text += c;
        any = true;
        ++i;
    }
    if (any) {
        row.push_back(std::move(f));
        rows.push_back(std::move(row));
    }
    return rows;
}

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
        for (const auto& e : table.indexEntries(i)) {
            ++entries[{e.key, e.row.pointer()}];
            ++keys[e.key];
        }
        const auto& ri = def.realIndexes[i];
        std::size_t expected = 0;
        for (const auto& [id, values] : rows) {
            bool allNull = true;
            for (const auto& ic : ri.columns)
                for (std::size_t k = 0; k < def.columns.size(); ++k)
                    if (def.columns[k].number == ic.columnNumber && !values[k].isNull())
                        allNull = false;
            if (allNull && (ri.flags & jet::format::kIndexIgnoreNulls))
                continue;
            ++expected;
            auto it = entries.find({table.indexKey(i, values), id.pointer()});
            if (it == entries.end() || it->second != 1)
                out += which + "row " + std::to_string(id.page) + ":" + std::to_string(id.row) + " has " +
                       std::to_string(it == entries.end() ? 0 : it->second) + " entries\n";
        }
        std::size_t held = 0;
        for (const auto& [entry, n] : entries)
            held += std::size_t(n);
        if (held != expected)
            out += which + std::to_string(held) + " entries for " + std::to_string(expected) + " rows\n";
        if (ri.unique())
            for (const auto& [key, n] : keys)
                if (n > 1)
                    out += which + "a unique key is held " + std::to_string(n) + " times\n";
    }
    return out;
}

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
    auto r = run("mdb-export -0 NULL -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' " + shellQuote(path) + " " +
                 shellQuote(table) + " 2>/dev/null");
    EXPECT_EQ(r.status, 0);
    Rows out;
    auto csv = parseCsv(r.out);
    for (std::size_t i = 1; i < csv.size(); ++i) {
        std::vector<std::string> row;
        for (auto& f : csv[i])
            row.push_back(f.text);
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void expectIndexesMatchRows(const jet::Table& t)
{
    const auto& def = t.definition();
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i) {
        SCOPED_TRACE("index " + std::to_string(i));
        std::vector<std::pair<jet::Bytes, uint32_t>> expected, actual;
        t.forEachRow([&](jet::RowId id, const std::vector<jet::Value>& values) {
            expected.emplace_back(t.indexKey(i, values), id.pointer());
        });
        for (const auto& e : t.indexEntries(i))
            actual.emplace_back(e.key, e.row.pointer());
        EXPECT_TRUE(std::is_sorted(actual.begin(), actual.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected);
    }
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

}  // namespace jettest
