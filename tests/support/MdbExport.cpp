/*
 * Runs mdb-export as a child process, collects its output, error text and exit status, and turns
 * the CSV into cells that the tests can compare. Data flows from mdbExport, which captures the raw
 * text, through parseCsv, which splits it into fields, to exportedRows and exportedColumns, which
 * leave out or pick the header line. Nothing is kept between calls, so asking for both the rows
 * and the columns of a table runs the tool twice.
 */
#include "MdbExport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

std::vector<CsvRow> parseCsv(std::string_view t)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    CsvField f;
    std::size_t i = 0;
    bool any = false;
    while (i < t.size()) {
        const char c = t[i];
        // A quote opens a quoted field only at the field's very start; after other text it is an
        // ordinary character.
        if (c == '"' && f.text.empty() && !f.quoted) {
            f.quoted = true;
            ++i;
            while (i < t.size()) {
                // A doubled quote stands for one and the field goes on, so "a""b" in the input
                // yields a"b; a single one ends the quoted part.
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
        if (c == ',' || c == '\n') {
            row.push_back(std::move(f));
            f = CsvField{};
            if (c == '\n') {
                rows.push_back(std::move(row));
                row.clear();
            }
            // After a comma one more field is due even if nothing follows, so "a," yields two
            // fields. After a newline nothing is due, so a closing newline adds no empty row.
            any = c == ',';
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

MdbExport mdbExport(const std::string& file, const std::string& table, const std::vector<std::string>& options)
{
    MdbExport result;
    std::vector<std::string> args{"mdb-export"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    args.push_back(table);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The list must end in a null pointer. The entries point into args, which therefore must not
    // change before the spawn.
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0)
        return result;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "mdb-export", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write ends, or the reads below would never see the end of the
    // streams.
    close(out[1]);
    close(err[1]);
    // posix_spawnp returns the error number itself. The status stays -1 here, so ok() is false.
    if (spawned != 0) {
        result.errors = std::string("mdb-export could not be started: ") + std::strerror(spawned);
        close(out[0]);
        close(err[0]);
        return result;
    }
    // Both pipes at once: a reader that waits on one while the other fills would hang.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.csv, &result.errors};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // A hang-up counts as readable too: when the child has closed its end, only a read
            // that returns 0 tells that the stream is finished.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                // poll skips negative descriptors, so a finished stream can keep its place in the
                // array.
                fds[k].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {
std::vector<CsvRow> linesOf(const std::string& file, const std::string& table)
{
    const MdbExport exported = mdbExport(file, table, {"-D", "%Y-%m-%d %H:%M:%S"});
    EXPECT_TRUE(exported.ok()) << "mdb-export " << file << " " << table << ": " << exported.errors;
    return exported.lines();
}
}  // namespace

std::vector<Row> exportedRows(const std::string& file, const std::string& table)
{
    std::vector<Row> rows;
    const std::vector<CsvRow> lines = linesOf(file, table);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Row row;
        // The quotes tell NULL from empty text: the line a,,"" becomes "a", nullopt and an empty
        // string.
        for (const CsvField& f : lines[i])
            row.push_back(f.quoted || !f.text.empty() ? Cell(f.text) : std::nullopt);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> exportedColumns(const std::string& file, const std::string& table)
{
    std::vector<std::string> names;
    const std::vector<CsvRow> lines = linesOf(file, table);
    if (!lines.empty())
        for (const CsvField& f : lines.front())
            names.push_back(f.text);
    return names;
}

}  // namespace testsupport
