#include "FuzzOne.h"

#include "Database.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace jettest {

void openAndReadAll(const uint8_t* data, std::size_t size)
{
    int fd = memfd_create("fuzz.mdb", 0);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        auto db = jet::Database::open(path, "", jet::OpenMode::ReadOnly);
        for (const auto& name : db.allTableNames()) {
            try {
                auto t = db.table(name);
                for (auto id : t.scan())
                    t.read(id);
                t.forEachRow([](jet::RowId, const std::vector<jet::Value>& values) {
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
    ::close(fd);
}

}  // namespace jettest
