#pragma once
// The file as a row of 4096-byte pages. Owns the descriptor, the header page
// (page 0, kept unmasked in memory), page encoding with a database key, and
// the advisory lock that serialises writers across processes.
//
// Invariants: every page handed out is exactly one page long; a page number
// at or past the end of the file is a damaged file, never a short read.

#include "Bytes.h"

#include <cstdint>
#include <string>

namespace jet {

enum class OpenMode { ReadOnly, ReadWrite };

using Page = Bytes;  // always format::kPageSize bytes

class PageFile {
public:
    // Opens and checks the header and the password. A file that cannot be
    // opened for writing is opened read-only even when ReadWrite was asked.
    PageFile(const std::string& path, const std::string& password, OpenMode mode);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    uint32_t pageCount() const;

    Page read(uint32_t page) const;
    void read(uint32_t page, Page& into) const;
    // As read, but false for a page past the end of the file.
    bool tryRead(uint32_t page, Page& into) const;
    void write(uint32_t page, const Page& data);
    // Appends a zeroed page and returns its number. The caller writes it.
    uint32_t appendPage();

    const Page& header() const { return header_; }
    uint16_t codePage() const;

    // Shared while reading, exclusive while a change is written. Held by
    // scope; nests (an inner lock of the same or weaker kind is a no-op).
    class Lock {
    public:
        Lock(const PageFile& file, bool exclusive);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    private:
        const PageFile& file_;
        bool taken_ = false;
        bool upgraded_ = false;
    };

    // Writes page 0 of a new file (header given unmasked) and creates the file.
    static void writeNewFile(const std::string& path, const Page& header);
    static Page maskHeader(const Page& plain);

private:
    void checkPassword(const std::string& password) const;

    std::string path_;
    int fd_ = -1;
    bool readOnly_ = false;
    Page header_;
    uint8_t dbKey_[4]{};
    bool encoded_ = false;
    mutable int lockDepth_ = 0;
    mutable bool lockExclusive_ = false;
    mutable uint32_t pagesAtLock_ = 0;  // while locked nobody else can grow the file
    friend class Lock;
};

}  // namespace jet
