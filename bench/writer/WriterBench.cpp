// The writer's figures in one run:
//
// - deleting all 5,000 rows of a table with an indexed Chinese column, as
//   one change (`jettool delete ... all` makes it so): the time and the
//   file's size before and after;
// - 20,000 insert-and-delete cycles on the program's empty sales table,
//   each insert and each delete a change of its own, the database opened
//   anew every 1,000 cycles as a program started again would: the file's
//   size before and after;
// - 81 rows with memo values and two indexes, every memo replaced 100 times
//   (short, one-page and many-page values in turn), each update its own
//   change: the file's size before, after the first round and at the end;
// - the window's close over ROWS rows of the sales table (the dataset's
//   delete loop over its keyset in one transaction, as the window runs it)
//   against `jettool delete FILE xiaoshou all` on copies of the same file,
//   each a process of its own, in turn; medians of three runs.
//
//   build/bin/writer_bench [ROWS ...]    (the close's sizes; default 100000 600000)
//   build/bin/writer_bench --fill ROWS FOLDER, --close FILE: one step alone (for a profiler)

#include "Com.h"
#include "ConnectionString.h"
#include "Database.h"
#include "TADOConnection.h"
#include "TADOQuery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kPassword = "953217";

// Makes one shell word. Inside single quotes the shell takes each character literally, so a quote
// in the text has to close the word, add an escaped quote and open it again: it's becomes
// 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times a shell command, its process start included. A non-zero status ends the whole program with
// 1, since later figures would rest on a step that was not done.
double runSeconds(const std::string& command)
{
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return since(start);
}

// Takes a copy, so the caller's order stays. The vector must not be empty; of an even count the
// upper middle value is returned.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Sizes are given in pages of 4096 bytes; the division drops a partial page at the end.
long pages(const std::string& path) { return long(fs::file_size(path) / 4096); }

// The assignment in front of the command puts the password in the environment of that one process.
// The arguments are pasted in unchanged, so callers must quote paths themselves.
std::string jettool(const std::string& arguments)
{
    return "JET_PASSWORD=" + std::string(kPassword) + " " + quote(JETTOOL_PATH) + " " + arguments;
}

// The program's default database, made as the build makes it.
std::string defaultDatabase(const std::string& path)
{
    // Both paths are quoted, as they become words of a shell command. The time returned is not
    // used here.
    runSeconds(jettool("create " + quote(path) + " " + quote(DATA_RECIPE)));
    return path;
}

// Knows only the three-byte form, so c must lie from 0x800 to 0xFFFF; chineseName stays inside
// that range.
std::string utf8(char32_t c)
{
    std::string s;
    s += char(0xe0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3f));
    s += char(0x80 | (c & 0x3f));
    return s;
}

// The name follows from i alone, so each run indexes the same texts. It has two to eight
// characters from U+4E00 to U+9DFF, and the unsigned arithmetic wraps by definition. For i = 0, x
// starts at 12345, which is below 0x5000, so the first of its two characters is U+7E39.
std::string chineseName(unsigned i)
{
    std::string s;
    unsigned x = i * 2654435761u + 12345u;
    for (unsigned k = 0; k < 2 + i % 7; ++k) {
        s += utf8(char32_t(0x4e00 + x % 0x5000));
        x = x * 1103515245u + 12345u;
    }
    return s;
}

// The number needs a 64-bit literal, as 13800000000 does not fit in 32 bits. The amount runs
// through ten values and starts again, and the time advances one minute a row.
std::vector<jet::Value> sale(int i)
{
    return {jet::Value::null(), jet::Value::text(i % 3 ? "移动" : "联通"),
            jet::Value::text(std::to_string(13800000000LL + i)),
            jet::Value::currency(jet::Currency{int64_t(i % 10 + 1) * 100000}),
            jet::Value::dateTime(jet::DateTime{46000.0 + i / 1440.0})};
}

void deleteChineseRows(const std::string& dir)
{
    const std::string path = dir + "/chinese.mdb";
    jet::Database::create(path, "");
    {
        auto db = jet::Database::open(path, "");
        using T = jet::ColumnType;
        db.createTable({"销售记录",
                        {{"编号", T::Long, 0, true}, {"名称", T::Text, 100}},
                        {{"PrimaryKey", {"编号"}, true, true}, {"名称", {"名称"}}}});
        auto t = db.table("销售记录");
        jet::Database::Change change(db);
        for (int i = 0; i < 5000; ++i)
            t.insert({jet::Value::null(), jet::Value::text(chineseName(unsigned(i)))});
        change.commit();
    }
    // Measured after the block above has let go of the database, so the size is that of the
    // finished file, and jettool then opens a file that this process no longer holds.
    const long before = pages(path);
    auto start = std::chrono::steady_clock::now();
    runSeconds(jettool("delete " + quote(path) + " 销售记录 all"));
    const double s = since(start);
    const long after = pages(path);
    // A plus sign in the format shows growth and shrinkage alike: 200 pages going to 210 prints
    // +5.00%.
    std::printf("delete all 5,000 rows of a table with an indexed Chinese column (jettool delete ... all): %.3f s; "
                "file %ld -> %ld pages (%+.2f%%)\n",
                s, before, after, 100.0 * double(after - before) / double(before));
}

void insertDeleteCycles(const std::string& dir)
{
    const std::string path = defaultDatabase(dir + "/cycles.mdb");
    const long before = pages(path);
    auto start = std::chrono::steady_clock::now();
    constexpr int kCycles = 20000;
    // Twenty rounds of 1,000 cycles. The database object lives for one round, so the next round
    // starts from what the file itself holds and not from state kept in memory.
    for (int round = 0; round < kCycles / 1000; ++round) {
        auto db = jet::Database::open(path, kPassword);
        auto t = db.table("xiaoshou");
        // insert returns the id of the new row, which goes straight to remove. No Change object is
        // open here, which is what makes each of the two calls a change of its own; one around the
        // loop would measure something else.
        for (int i = 0; i < 1000; ++i)
            t.remove(t.insert(sale(i)));
    }
    const double s = since(start);
    std::printf("20,000 insert-and-delete cycles on the empty sales table, each a change: %.1f s; file %ld -> %ld "
                "pages (%+ld)\n",
                s, before, pages(path), pages(path) - before);
}

void memoUpdates(const std::string& dir)
{
    const std::string path = dir + "/memo.mdb";
    jet::Database::create(path, "");
    using T = jet::ColumnType;
    // Picks the length by round plus row, so a row meets a different length in each round and
    // neighbouring rows differ within a round. Row 0 starts at 20 and goes on to 900, 3000, 9000
    // and 40. Text is added in whole pieces, so the result may run a little past the chosen
    // length.
    auto memo = [](int round, int row) {
        static const std::size_t lengths[] = {20, 900, 3000, 9000, 40};
        std::string s;
        const std::size_t n = lengths[std::size_t(round + row) % 5];
        while (s.size() < n)
            s += "备注 " + std::to_string(round) + "-" + std::to_string(row) + " ";
        return s;
    };
    {
        auto db = jet::Database::open(path, "");
        db.createTable({"notes",
                        {{"id", T::Long, 0, true}, {"name", T::Text, 50}, {"body", T::Memo}},
                        {{"PrimaryKey", {"id"}, true, true}, {"name", {"name"}}}});
        auto t = db.table("notes");
        jet::Database::Change change(db);
        for (int i = 0; i < 81; ++i)
            t.insert({jet::Value::null(), jet::Value::text("note " + std::to_string(i)), jet::Value::text(memo(0, i))});
        change.commit();
    }
    // The starting size already includes the memos of round 0; the loop below therefore begins at
    // round 1, whose lengths differ from those stored.
    const long before = pages(path);
    long afterFirst = 0;
    auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 100;
    for (int round = 1; round <= kRounds; ++round) {
        auto db = jet::Database::open(path, "");
        auto t = db.table("notes");
        int row = 0;
        for (auto id : t.scan()) {
            // The whole row is read and written back with just the memo, at position 2, exchanged,
            // so the values of the two indexed columns stay the same.
            auto values = t.read(id);
            values[2] = jet::Value::text(memo(round, row++));
            t.update(id, values);
        }
        // Keeping this size apart separates the growth of the first replacement from growth that
        // goes on in later rounds.
        if (round == 1)
            afterFirst = pages(path);
    }
    const double s = since(start);
    std::printf("81 rows with memo values and two indexes, every memo replaced %d times, each a change: %.1f s; "
                "file %ld -> %ld pages (%+ld; %ld after the first round)\n",
                kRounds, s, before, pages(path), pages(path) - before, afterFirst);
}

// The close as the window makes it.
int closeWindow(const std::string& path)
{
    // COM is started before the first ADO object is made.
    rtl::comInitialize(rtl::ComModel::ApartmentThreaded);
    ado::TADOConnection connection;
    // No one is there to answer a password prompt, and the connection string already carries the
    // password.
    connection.setLoginPrompt(false);
    // The path and the password are quoted for the connection string, where a semicolon would
    // otherwise end the value.
    connection.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                   ado::ConnectionString::quoteValue(QString::fromStdString(path)) +
                                   QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") +
                                   ado::ConnectionString::singleQuoted(QString::fromLatin1(kPassword)));
    connection.setConnected(true);
    ado::TADOQuery query;
    query.setConnection(&connection);
    // The transaction opens before the query does and is committed after the loop, so the
    // deletions become one change and not one for each row.
    connection.BeginTrans();
    query.Close();
    query.SQL()->Clear();
    query.SQL()->Add(QStringLiteral("select * from xiaoshou"));
    query.Open();
    query.First();
    // Delete leaves the dataset on the following record, so the loop needs no Next; calling it as
    // well would skip every second row. An empty table is at Eof at once and the loop does not
    // run.
    while (!query.Eof())
        query.Delete();
    connection.CommitTrans();
    query.Close();
    connection.setConnected(false);
    rtl::comUninitialize();
    return 0;
}

std::string filled(const std::string& dir, int rows)
{
    // The row count is part of the name, so files of different sizes do not collide in one folder.
    // The database is closed on return, and the caller can then copy the file.
    const std::string path = defaultDatabase(dir + "/filled-" + std::to_string(rows) + ".mdb");
    auto db = jet::Database::open(path, kPassword);
    auto t = db.table("xiaoshou");
    jet::Database::Change change(db);
    for (int i = 0; i < rows; ++i)
        t.insert(sale(i));
    change.commit();
    return path;
}

void closeAgainstJettool(const std::string& dir, const std::vector<int>& sizes)
{
    // Resolved here because the close runs as a child process: /proc/self, looked up by the shell,
    // would name the shell and not this program.
    const std::string self = fs::canonical("/proc/self/exe").string();
    constexpr int kRuns = 3;
    std::printf("the window's close against jettool delete ... all, medians of %d runs:\n", kRuns);
    std::printf("%9s %10s %10s %7s %13s %13s\n", "rows", "close s", "jettool s", "ratio", "close us/row",
                "jettool us/row");
    for (int rows : sizes) {
        const std::string source = filled(dir, rows);
        const std::string work = dir + "/work.mdb";
        std::vector<double> closeTimes, toolTimes;
        // Guards the comparison: a run that left rows behind would look fast, so it ends the
        // program instead. The check comes after the timed command and adds nothing to its figure.
        auto emptied = [&] {
            auto db = jet::Database::open(work, kPassword, jet::OpenMode::ReadOnly);
            if (db.table("xiaoshou").rowCount() != 0) {
                std::fprintf(stderr, "rows are left\n");
                std::exit(1);
            }
        };
        for (int run = 0; run < kRuns; ++run) {
            // Each run empties the file, so each needs a new copy, which replaces the one left by
            // the run before. The copying is outside the measured time.
            fs::copy_file(source, work, fs::copy_options::overwrite_existing);
            closeTimes.push_back(runSeconds(quote(self) + " --close " + quote(work)));
            emptied();
            fs::copy_file(source, work, fs::copy_options::overwrite_existing);
            toolTimes.push_back(runSeconds(jettool("delete " + quote(work) + " xiaoshou all")));
            emptied();
        }
        // A ratio above 1 means that the close is slower than jettool. Per row, 3 seconds over
        // 600,000 rows are 5 microseconds.
        const double c = median(closeTimes), j = median(toolTimes);
        std::printf("%9d %10.3f %10.3f %7.2f %13.2f %13.2f\n", rows, c, j, c / j, c * 1e6 / rows, j * 1e6 / rows);
        // Output to a pipe or file is buffered in blocks; flushing shows this line before the
        // next, possibly long, size begins.
        std::fflush(stdout);
        // Removed before the next size is built, so the large source files do not pile up on the
        // disk.
        fs::remove(source);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The single-step modes are handled before any folder is made. closeAgainstJettool starts this
    // program again with --close, so the two must agree on the argument.
    if (argc == 3 && std::string(argv[1]) == "--close")
        return closeWindow(argv[2]);
    // Prints the path of the filled file, which stays in the given folder. The comparison turns a
    // failed print into exit status 1 and success into 0.
    if (argc == 4 && std::string(argv[1]) == "--fill")
        return std::printf("%s\n", filled(argv[3], std::atoi(argv[2])).c_str()) < 0;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100000, 600000};

    // mkdtemp writes the folder's name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/writer-bench.XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string dir = tmpl;
    deleteChineseRows(dir);
    std::fflush(stdout);
    insertDeleteCycles(dir);
    std::fflush(stdout);
    memoUpdates(dir);
    std::fflush(stdout);
    closeAgainstJettool(dir, sizes);
    // The figures are already printed, so a failed clean-up is ignored and does not throw.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
