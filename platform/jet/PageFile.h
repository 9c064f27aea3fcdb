#pragma once
// The file as a row of 4096-byte pages: the pager. Owns the descriptor, the
// header page (page 0, kept unmasked in memory), page encoding with a
// database key, the advisory lock that serialises writers across processes,
// and atomic change.
//
// Invariants:
// - Every page handed out is exactly one page long; a page number at or past
//   the end of the file is a damaged file, never a short read.
// - Pages are read and written only under the lock (shared to read,
//   exclusive to change). Taking the lock makes the descriptor the file the
//   path names now, and rolls back a journal left by a writer that died,
//   before any page is read.
// - A change keeps its pages in memory until it commits; then the file is
//   changed whole or not at all, through a rollback journal kept in the file
//   itself, past its last page (see PageFile.cpp). Between changes the file
//   is a plain Jet file.
// - Nothing is written to a file that no longer has a name.

#include "Bytes.h"
#include "OpenMode.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace jet {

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
    // Pages in the file, those a change has added included.
    uint32_t pageCount() const;
    // Counts the times the path was found to name another file than the one
    // open, which was then opened in its place. What was read from the file
    // before (table definitions, row ids) belongs to an older generation.
    uint64_t generation() const { return generation_; }

    Page read(uint32_t page) const;
    void read(uint32_t page, Page& into) const;
    // As read, but false for a page past the end of the file.
    bool tryRead(uint32_t page, Page& into) const;
    // The page as the open change has written it, read in place; null when
    // the change has not written it. Valid until the change writes again.
    const Page* written(uint32_t page) const;
    // Reads these pages ahead, in runs of neighbours, so that the reads that
    // follow under the same lock make no system call each.
    void readAhead(std::span<const uint32_t> pages) const;
    // As read, for a page a scan reads once: it leaves the read-ahead cache.
    void readOnce(uint32_t page, Page& into) const;

    // Only inside a change (below).
    void write(uint32_t page, const Page& data);
    // Appends a zeroed page and returns its number. The caller writes it.
    uint32_t appendPage();

    const Page& header() const { return header_; }
    uint16_t codePage() const;

    // Shared while reading, exclusive while a change is written. Held by
    // scope; nests (an inner lock of the same or weaker kind is a no-op, an
    // exclusive one inside a shared one upgrades it for its time). Waits at
    // most kLockWait for another process's lock.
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

    // One change, under the exclusive lock: its writes reach the file at
    // commit(), all of them or none; without commit() they are dropped.
    // Nests: an inner change that commits joins the outer one, an inner one
    // that does not is undone alone, and only the outermost writes the file.
    // A commit that returns is on disk (fsync); one that fails leaves the
    // file as it was.
    class Change {
    public:
        explicit Change(PageFile& file);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        void commit();
    private:
        PageFile& file_;
        Lock lock_;
        bool done_ = false;
    };

    // Writes page 0 of a new file (header given unmasked) and creates the file.
    static void writeNewFile(const std::string& path, const Page& header);
    static Page maskHeader(const Page& plain);

private:
    struct Opened;
    static void openFile(Opened& into, const std::string& path, const std::string& password, OpenMode mode);
    void adopt(Opened&& o) const;

    // The lock's work: following the path, waiting, recovering.
    void acquire(bool exclusive) const;
    void followPath() const;
    bool stillAtPath() const;
    void waitForLock(int operation) const;
    void startLockedState() const;
    // What a journal at the file's end asks for; false when there is none.
    bool recoverJournal() const;

    void beginChange();
    void commitChange();
    void rollbackChange();
    void writeChange();

    void encode(uint32_t page, uint8_t* data) const;
    void readRaw(uint32_t first, uint32_t count, uint8_t* into) const;

    std::string path_;
    std::string password_;
    OpenMode mode_;
    mutable int fd_ = -1;
    mutable bool readOnly_ = false;
    mutable bool fdWritable_ = false;
    mutable Page header_;
    mutable uint8_t dbKey_[4]{};
    mutable bool encoded_ = false;
    mutable uint64_t generation_ = 0;

    mutable int lockDepth_ = 0;
    mutable bool lockExclusive_ = false;
    mutable uint32_t diskPages_ = 0;  // pages of the database on disk, learnt at lock time
    mutable std::unordered_map<uint32_t, Page> cache_;  // clean pages read under this lock
    // A journal this process could not roll back (a file it may not write):
    // its pages are read in place of the file's.
    mutable std::unordered_map<uint32_t, Page> overlay_;
    // A whole journal is in the file that nobody could roll back yet: no
    // change may be written over it.
    mutable bool journalPending_ = false;

    int changeDepth_ = 0;
    uint32_t pages_ = 0;  // pages of the file as the open change leaves it
    std::map<uint32_t, Page> dirty_;
    struct Savepoint {
        std::map<uint32_t, std::optional<Page>> before;
        uint32_t pages = 0;
    };
    std::vector<Savepoint> savepoints_;  // one for each change inside the outermost
    friend class Lock;
    friend class Change;
};

// Test seam: every write of the page layer to disk passes one counter,
// counting each page written, each fsync and each truncation as one step.
// A test arms a fault at a step: that step and, with `lasting`, every later
// one fail with `error` (ENOSPC, EIO), or the process is killed right before
// it. Never armed outside tests.
namespace testseam {
struct WriteFault {
    enum class Action { None, Fail, Kill };
    Action action = Action::None;
    long at = 0;  // the step, counted from 1 after the fault is armed
    int error = 0;
    bool lasting = false;
};
void armWriteFault(const WriteFault& fault);
// Steps taken since the last armWriteFault.
long writeSteps();
}  // namespace testing

}  // namespace jet
