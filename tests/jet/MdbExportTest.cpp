// Every table of every fixture reads as mdbtools reads it. Values are
// compared in a canonical form per column type; where mdbtools 1.0 is wrong
// the canonical form forgives exactly its known faults, named below:
//  - an empty Text or Memo and a zero-length Binary show as NULL;
//  - text is cut at its first NUL character, Binary at its first zero byte;
//  - a character beyond U+FFFF shows as "??": it decodes Jet 4 text as UCS-2,
//    which has no surrogate pairs, and puts '?' for each half;
//  - a Replication ID lacks its fourth dash (and comes hex-encoded as text);
//  - dates before 1899-12-30 and from 9999-12-31 23:59:59 show as
//    1900-01-00 00:00:00, and 23:59:59.5 rounds to 24:00:00;
//  - a Double has 16 significant digits;
//  - an OLE value, and any value of the undocumented type 0x11, is not
//    exported at all (an empty field);
//  - rows moved to an overflow page are listed where their data lies, not in
//    table-scan order (so rows are compared as sorted lists).

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using namespace jettest;

namespace {

const std::string kNull = "\x01NULL";

std::string passwordFor(const std::string& file) { return file == "V2000_with-password.mdb" ? "password" : ""; }

std::string hexDecodeIfText(const std::string& s)
{
    // mdb-export -b hex turns the GUID's text into hex as well.
    if (s.size() % 2 || s.empty() || s[0] == '{')
        return s;
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 2)
        out.push_back(char(std::stoi(s.substr(i, 2), nullptr, 16)));
    return out;
}

std::string canonicalDouble(const std::string& s, int digits)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, std::strtod(s.c_str(), nullptr));
    return buf;
}

std::string canonicalDecimal(std::string s)
{
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string canonicalDate(const std::string& s)
{
    if (s.size() >= 19 && s.compare(11, 8, "24:00:00") == 0) {
        jet::DateTime d;
        if (jet::parseDateTime(s.substr(0, 10), d))
            return jet::formatDateTime(jet::DateTime{d.days + 1});
    }
    if (s < "1899-12-30" || s >= "9999-12-31 23:59:59")
        return "1900-01-00 00:00:00";
    return s;
}

std::string canonical(jet::ColumnType type, const CsvField& f, bool ours)
{
    using T = jet::ColumnType;
    if (!f.quoted && f.text.empty())
        return kNull;
    std::string s = f.text;
    switch (type) {
    case T::Text:
    case T::Memo: {
        auto nul = s.find('\0');
        if (nul != std::string::npos)
            s.resize(nul);
        if (ours)
            s = asMdbtoolsShowsIt(s);
        return s.empty() ? kNull : s;
    }
    case T::Ole:
        return kNull;
    case T::Binary: {
        for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        for (std::size_t i = 0; i + 1 < s.size(); i += 2)
            if (s[i] == '0' && s[i + 1] == '0') { s.resize(i); break; }
        return s.empty() ? kNull : s;
    }
    case T::Guid: {
        if (!ours) s = hexDecodeIfText(s);
        std::string out;
        for (char c : s) if (c != '-') out += char(std::toupper(static_cast<unsigned char>(c)));
        return out;
    }
    case T::Double: return canonicalDouble(s, 15);
    case T::Single: return canonicalDouble(s, 6);
    case T::Currency: return canonicalDouble(s, 18);
    case T::Decimal: return canonicalDecimal(s);
    case T::DateTime: return canonicalDate(s);
    case T::Boolean: case T::Byte: case T::Integer: case T::Long: return s;
    default: return kNull;
    }
}

std::vector<std::string> canonicalRows(const std::vector<CsvRow>& rows, const std::vector<jet::Column>& cols, bool ours)
{
    std::vector<std::string> out;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t i = 0; i < rows[r].size(); ++i)
            line += (i < cols.size() ? canonical(cols[i].type, rows[r][i], ours) : rows[r][i].text) + "\x1f";
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> mdbTables(const std::string& path)
{
    auto r = run("mdb-tables -S -1 " + shellQuote(path) + " 2>/dev/null");
    std::vector<std::string> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

class MdbExport : public ::testing::TestWithParam<std::string> {};

TEST_P(MdbExport, EveryTableReadsAsMdbtoolsReadsIt)
{
    REQUIRE_FIXTURES();
    const std::string path = fixture(GetParam());
    auto db = jet::Database::open(path, passwordFor(GetParam()), jet::OpenMode::ReadOnly);
    auto tables = mdbTables(path);
    ASSERT_FALSE(tables.empty());
    auto ours = db.allTableNames();
    std::sort(ours.begin(), ours.end());
    auto theirs = tables;
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
    for (const auto& name : tables) {
        SCOPED_TRACE(name);
        auto table = db.table(name);
        auto mine = run("JET_PASSWORD=" + shellQuote(passwordFor(GetParam())) + " " + JETTOOL_PATH + " export " +
                        shellQuote(path) + " " + shellQuote(name));
        ASSERT_EQ(mine.status, 0) << mine.out;
        const auto other = mdbExport(path, name, {"-b", "hex", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S"});
        ASSERT_EQ(other.status, 0) << other.errors;
        auto a = parseCsv(mine.out), b = other.lines();
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        std::vector<std::string> ha, hb;
        for (auto& f : a[0]) ha.push_back(f.text);
        for (auto& f : b[0]) hb.push_back(f.text);
        EXPECT_EQ(ha, hb);
        // Access keeps the row count of its own system tables only loosely.
        if (name.rfind("MSys", 0) != 0) {
            EXPECT_EQ(a.size() - 1, table.rowCount());
        }
        auto ra = canonicalRows(a, table.columns(), true), rb = canonicalRows(b, table.columns(), false);
        ASSERT_EQ(ra.size(), rb.size());
        for (std::size_t i = 0; i < ra.size(); ++i) {
            if (ra[i] == rb[i])
                continue;
            std::size_t k = 0;
            while (k < ra[i].size() && k < rb[i].size() && ra[i][k] == rb[i][k]) ++k;
            ADD_FAILURE() << "row " << i << " differs at byte " << k << ":\n ours   " << ra[i].substr(k, 120)
                          << "\n theirs " << rb[i].substr(k, 120);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MdbExport, ::testing::ValuesIn(fixtureNames()),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (auto& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(MdbExport, JettoolTablesListsTheUserTablesAsMdbtoolsDoes)
{
    REQUIRE_FIXTURES();
    for (const auto& f : fixtureNames()) {
        SCOPED_TRACE(f);
        auto mine = run("JET_PASSWORD=" + shellQuote(passwordFor(f)) + " " + JETTOOL_PATH + " tables " + shellQuote(fixture(f)));
        auto other = run("mdb-tables -1 " + shellQuote(fixture(f)) + " 2>/dev/null");
        ASSERT_EQ(mine.status, 0);
        EXPECT_EQ(mine.out, other.out);
    }
}

}  // namespace
