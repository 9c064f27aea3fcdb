/*
 * Writes the input bytes to a scratch file and runs the engine over it twice, first read-only and
 * then read-write. The passes share nothing but that file, so an error that ends the first still
 * lets the second run. Within a pass, an engine error in one table skips the rest of that table
 * only.
 */
#include "FuzzOne.h"

#include "Database.h"

#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace jettest {

void openAndReadAll(const uint8_t* data, std::size_t size)
{
    // A real file in a writable folder, so the writer can run on it too.
    static const std::string path = [] {
        const char* shm = "/dev/shm";
        std::string folder = ::access(shm, W_OK) == 0 ? shm : "/tmp";
        // Fixed once per process, so calls reuse one name while parallel processes get different
        // ones.
        return folder + "/jet-fuzz-" + std::to_string(::getpid()) + ".mdb";
    }();
    // Truncating keeps the tail of a longer earlier input from following a shorter one.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    try {
        auto db = jet::Database::open(path, "", jet::OpenMode::ReadOnly);
        for (const auto& name : db.allTableNames()) {
            try {
                auto t = db.table(name);
                for (auto id : t.scan())
                    t.read(id);
                t.forEachRow([](jet::RowId, const std::vector<jet::Value>& values) {
                    // The text is discarded; converting each value is the point.
                    for (const auto& v : values)
                        (void)v.toText();
                });
                for (std::size_t i = 0; i < t.definition().realIndexes.size(); ++i)
                    t.indexEntries(i);
            } catch (const jet::Error&) {
            }
        }
    } catch (const jet::Error&) {
    }
    // Then change it: a damaged file must refuse a change, never crash on it.
    try {
        auto db = jet::Database::open(path, "", jet::OpenMode::ReadWrite);
        for (const auto& name : db.allTableNames()) {
            try {
                auto t = db.table(name);
                auto ids = t.scan();
                std::vector<jet::Value> blank(t.columns().size());
                if (!ids.empty()) {
                    auto v = t.read(ids.front());
                    // If this throws, the delete and insert below are skipped for this table.
                    t.update(ids.front(), v);
                    t.remove(ids.front());
                }
                t.insert(blank);
            } catch (const jet::Error&) {
            }
        }
    } catch (const jet::Error&) {
    }
    ::close(fd);
    ::unlink(path.c_str());
}

}  // namespace jettest
