// The pager: locks, the file at the path, reading in runs, and atomic change.
//
// A change commits in three steps, each ended by an fdatasync:
//
//   1. Past the database's N pages it writes the pages the change adds
//      (N .. P-1), then the journal: the original bytes of every existing
//      page the change overwrites, the list of their numbers, and a 64-byte
//      trailer that ends the file (magic, N, P, the counts, a hash of the
//      journal and a hash of the trailer itself). The list and the trailer
//      are written first.
//   2. It overwrites the changed pages in place.
//   3. It cuts the file to P pages, which drops the journal: the commit.
//
// Whoever takes the lock next reads the file's last 64 bytes. A sound
// trailer there means a writer died in step 2 or 3: the originals go back,
// the file is cut to N pages, and only then is any page read. A trailer
// whose journal does not match its hash means a writer died in step 1,
// before any page was overwritten: the file is cut to N pages. A process
// that may not write the file reads the originals in place of the pages.
//
// The journal lives in the file so that no other file is ever created: a
// folder where the database may be written but no file may be made works
// like any other, and a copy of the file after a crash carries its journal.
// Between changes the file is a plain Jet file that any reader understands.
//
// The lock is flock on the descriptor. Taking it first makes sure the
// descriptor is the file the path names now (a file deleted or renamed over
// while open is never written to: the new one is opened, or the operation
// fails with "Could not find file"), and waits at most kLockWait.

#include "PageFile.h"

#include "Format.h"
#include "Rc4.h"
#include "Text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace jet {

using namespace format;

namespace {

constexpr std::size_t kTrailerSize = 64;
constexpr char kJournalMagic[17] = "VarnoctJournal01";
constexpr std::size_t kCachePages = 4096;  // clean pages kept under one lock
constexpr uint32_t kRunPages = 64;         // pages read by one system call
constexpr uint32_t kMaxPages = 0xffffffu;

std::string systemMessage(const std::string& what, const std::string& path)
{
    return what + " '" + path + "': " + std::strerror(errno) + ".";
}

void keyBytes(uint32_t key, uint8_t out[4]) { put32(out, key); }

uint64_t journalHash(const uint8_t* p, std::size_t n)
{
    uint64_t h = 0x243f6a8885a308d3ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = std::rotl(h ^ w, 29) * 0x9e3779b97f4a7c15ull;
    }
    for (; i < n; ++i)
        h = std::rotl(h ^ p[i], 29) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 31);
}

struct Trailer {
    uint32_t originalPages = 0, journalStart = 0, images = 0, listPages = 0;
    uint64_t bodyHash = 0;

    void store(uint8_t* at) const
    {
        std::memset(at, 0, kTrailerSize);
        std::memcpy(at, kJournalMagic, 16);
        put32(at + 16, originalPages);
        put32(at + 20, journalStart);
        put32(at + 24, images);
        put32(at + 28, listPages);
        uint64_t b = bodyHash;
        std::memcpy(at + 32, &b, 8);
        uint64_t t = journalHash(at, 56);
        std::memcpy(at + 56, &t, 8);
    }
    static bool load(const uint8_t* at, Trailer& out)
    {
        if (std::memcmp(at, kJournalMagic, 16) != 0)
            return false;
        uint64_t t;
        std::memcpy(&t, at + 56, 8);
        if (t != journalHash(at, 56))
            return false;
        out.originalPages = get32(at + 16);
        out.journalStart = get32(at + 20);
        out.images = get32(at + 24);
        out.listPages = get32(at + 28);
        std::memcpy(&out.bodyHash, at + 32, 8);
        return true;
    }
};

uint32_t listPagesFor(std::size_t images) { return uint32_t((4 * images + kTrailerSize + kPageSize - 1) / kPageSize); }

// Runs of neighbouring page numbers in an ascending list: (first index, count).
template <class Fn>
void forEachRun(const std::vector<uint32_t>& pages, Fn&& fn)
{
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t j = i + 1;
        while (j < pages.size() && pages[j] == pages[j - 1] + 1)
            ++j;
        fn(i, j - i);
        i = j;
    }
}

// ---------------------------------------------------------------- test seam

struct Seam {
    testseam::WriteFault fault;
    long steps = 0;
    bool tripped = false;
};
Seam& seam()
{
    static Seam s;
    return s;
}

// How many of the next `n` steps may be taken before the armed fault.
long stepsAllowed(long n)
{
    Seam& s = seam();
    if (s.fault.action == testseam::WriteFault::Action::None)
        return s.steps += n, n;
    if (s.tripped)
        return s.fault.lasting ? 0 : (s.steps += n, n);
    long room = s.fault.at - 1 - s.steps;
    long take = std::clamp(room, 0L, n);
    s.steps += take;
    return take;
}

// The armed fault strikes: the process dies, or errno is set for the caller to report.
void strike()
{
    Seam& s = seam();
    s.tripped = true;
    ++s.steps;
    if (s.fault.action == testseam::WriteFault::Action::Kill)
        ::kill(::getpid(), SIGKILL);
    errno = s.fault.error;
}

bool passPasswordCheck(const Page& header, const std::string& given)
{
    // The stored password is masked again with the creation date's whole days.
    uint8_t mask[4];
    double created;
    std::memcpy(&created, header.data() + kHeaderCreationDate, 8);
    int32_t days = 0;
    if (std::isfinite(created) && std::fabs(created) < 2.0e9)
        days = int32_t(std::floor(created));
    put32(mask, uint32_t(days));
    std::u16string stored;
    for (std::size_t i = 0; i + 1 < kHeaderPasswordSize; i += 2) {
        uint8_t lo = header[kHeaderPassword + i] ^ mask[i % 4];
        uint8_t hi = header[kHeaderPassword + i + 1] ^ mask[(i + 1) % 4];
        char16_t c = char16_t(lo | (hi << 8));
        if (c == 0)
            break;
        stored.push_back(c);
    }
    return stored.empty() || stored == utf8ToUtf16(given);  // no password: any password opens it
}

}  // namespace

namespace testseam {
void armWriteFault(const WriteFault& fault)
{
    seam() = Seam{fault, 0, false};
}
long writeSteps() { return seam().steps; }
}  // namespace testseam

// ---------------------------------------------------------------- opening

struct PageFile::Opened {
    int fd = -1;
    bool readOnly = false;
    bool fdWritable = false;
    Page header;
    Opened() = default;
    Opened(const Opened&) = delete;
    ~Opened()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Page PageFile::maskHeader(const Page& plain)
{
    Page p = plain;
    uint8_t key[4];
    keyBytes(kHeaderMaskKey, key);
    rc4Apply(key, 4, p.data() + kHeaderMaskedStart, kHeaderMaskedSize);
    return p;
}

void PageFile::openFile(Opened& o, const std::string& path, const std::string& password, OpenMode mode)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileNotFoundError(path);
    // A file without any write bit is read-only even to a user whom the
    // system would let write (root), as it is for Access on a read-only file.
    // A reader opens for writing too where it may, so that it can roll back
    // what a writer that died left behind.
    if ((st.st_mode & 0222) != 0) {
        o.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        o.fdWritable = o.fd >= 0;
        if (o.fd < 0 && errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY) {
            if (errno == ENOENT)
                throw FileNotFoundError(path);
            throw IoError(systemMessage("Cannot open", path));
        }
    }
    if (o.fd < 0)
        o.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (o.fd < 0) {
        if (errno == ENOENT)
            throw FileNotFoundError(path);
        throw IoError(systemMessage("Cannot open", path));
    }
    o.readOnly = mode == OpenMode::ReadOnly || !o.fdWritable;

    Page& h = o.header;
    h.assign(kPageSize, 0);
    ssize_t got = ::pread(o.fd, h.data(), kPageSize, 0);
    if (got < 0)
        throw IoError(systemMessage("Cannot read", path));
    if (got < ssize_t(kPageSize) || h[0] != kPageHeader || h[kPageMarker] != kPageMarkerValue || h[2] != 0 || h[3] != 0)
        throw FormatError(path);
    static const char engine[] = "Standard Jet DB";
    if (std::memcmp(h.data() + kHeaderEngineName, engine, sizeof engine) != 0 || h[kHeaderVersion] != kVersionJet4)
        throw FormatError(path);
    h = PageFile::maskHeader(h);  // masking is symmetric: this unmasks
    if (st.st_size < off_t(2 * kPageSize))
        throw DamagedError("the file '" + path + "' is cut short.");
    if (!passPasswordCheck(h, password))
        throw PasswordError();
}

PageFile::PageFile(const std::string& path, const std::string& password, OpenMode mode)
    : path_(path), password_(password), mode_(mode)
{
    Opened o;
    openFile(o, path_, password_, mode_);
    adopt(std::move(o));
}

void PageFile::adopt(Opened&& o) const
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = o.fd;
    o.fd = -1;
    readOnly_ = o.readOnly;
    fdWritable_ = o.fdWritable;
    header_ = std::move(o.header);
    std::memcpy(dbKey_, header_.data() + kHeaderDatabaseKey, 4);
    encoded_ = get32(dbKey_) != 0;
}

PageFile::~PageFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

uint16_t PageFile::codePage() const { return get16(header_.data() + kHeaderCodePage); }

// ---------------------------------------------------------------- the file at the path

bool PageFile::stillAtPath() const
{
    struct stat at{}, mine{};
    if (::stat(path_.c_str(), &at) != 0 || ::fstat(fd_, &mine) != 0)
        return false;
    return at.st_dev == mine.st_dev && at.st_ino == mine.st_ino && mine.st_nlink > 0;
}

void PageFile::followPath() const
{
    struct stat at{};
    if (::stat(path_.c_str(), &at) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw FileNotFoundError(path_);
        throw IoError(systemMessage("Cannot open", path_));
    }
    if (!S_ISREG(at.st_mode))
        throw FileNotFoundError(path_);
    if (stillAtPath())
        return;
    // Deleted and put back, restored, or renamed over: what the path names
    // now is the operator's database.
    Opened o;
    openFile(o, path_, password_, mode_);
    adopt(std::move(o));
    ++generation_;
}

// ---------------------------------------------------------------- locking

void PageFile::waitForLock(int operation) const
{
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        if (::flock(fd_, operation | LOCK_NB) == 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            throw IoError(systemMessage("Cannot lock", path_));
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw FileInUseError(path_);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(50000));
    }
}

void PageFile::startLockedState() const
{
    cache_.clear();
    overlay_.clear();
    journalPending_ = false;
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        throw IoError(systemMessage("Cannot read", path_));
    uint64_t pages = uint64_t(st.st_size) / kPageSize;
    diskPages_ = pages > kMaxPages ? kMaxPages : uint32_t(pages);
}

void PageFile::acquire(bool exclusive) const
{
    bool escalate = false;
    for (int round = 0;; ++round) {
        followPath();
        const bool ex = exclusive || escalate;
        waitForLock(ex ? LOCK_EX : LOCK_SH);
        if (!stillAtPath() && round < 8) {
            ::flock(fd_, LOCK_UN);  // replaced while we waited: lock the new one
            continue;
        }
        lockDepth_ = 1;
        lockExclusive_ = ex;
        try {
            startLockedState();
            // A reader that finds a journal it could roll back takes the
            // exclusive lock to do so, then starts again as a reader.
            const bool found = recoverJournal();
            if (found && !ex && fdWritable_ && round < 8) {
                lockDepth_ = 0;
                ::flock(fd_, LOCK_UN);
                escalate = true;
                continue;
            }
            if (escalate && !exclusive && round < 8) {
                lockDepth_ = 0;
                ::flock(fd_, LOCK_UN);
                escalate = false;
                continue;
            }
        } catch (...) {
            lockDepth_ = 0;
            lockExclusive_ = false;
            cache_.clear();
            overlay_.clear();
            ::flock(fd_, LOCK_UN);
            throw;
        }
        return;
    }
}

PageFile::Lock::Lock(const PageFile& file, bool exclusive) : file_(file)
{
    if (file.lockDepth_ == 0) {
        file.acquire(exclusive);
        taken_ = true;
        return;
    }
    if (exclusive && !file.lockExclusive_) {
        // flock converts a lock by dropping it first, so another writer may
        // get in between: what was read under the shared lock is read again.
        try {
            file.waitForLock(LOCK_EX);
            file.lockExclusive_ = true;
            file.startLockedState();
            file.recoverJournal();
        } catch (...) {
            file.lockExclusive_ = false;
            try {
                file.waitForLock(LOCK_SH);
                file.startLockedState();
            } catch (...) {
            }
            throw;
        }
        upgraded_ = true;
    }
    ++file.lockDepth_;
    taken_ = true;
}

PageFile::Lock::~Lock()
{
    if (!taken_)
        return;
    if (--file_.lockDepth_ == 0) {
        file_.cache_.clear();
        file_.overlay_.clear();
        ::flock(file_.fd_, LOCK_UN);
        file_.lockExclusive_ = false;
    } else if (upgraded_) {
        while (::flock(file_.fd_, LOCK_SH) != 0 && errno == EINTR) {
        }
        file_.lockExclusive_ = false;
        try {
            file_.startLockedState();
            file_.recoverJournal();
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------- reading

void PageFile::encode(uint32_t page, uint8_t* data) const
{
    if (!encoded_)
        return;
    uint8_t key[4];
    put32(key, get32(dbKey_) ^ page);
    rc4Apply(key, 4, data, kPageSize);
}

void PageFile::readRaw(uint32_t first, uint32_t count, uint8_t* into) const
{
    const std::size_t want = std::size_t(count) * kPageSize;
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = ::pread(fd_, into + done, want - done, off_t(first) * off_t(kPageSize) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw IoError(systemMessage("Cannot read", path_));
        if (n == 0)
            throw DamagedError("page " + std::to_string(first + done / kPageSize) + " lies past the end of the file.");
        done += std::size_t(n);
    }
}

uint32_t PageFile::pageCount() const
{
    if (changeDepth_ > 0)
        return pages_;
    if (lockDepth_ > 0)
        return diskPages_;
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        throw IoError(systemMessage("Cannot read", path_));
    uint64_t pages = uint64_t(st.st_size) / kPageSize;
    return pages > kMaxPages ? kMaxPages : uint32_t(pages);
}

Page PageFile::read(uint32_t page) const
{
    Page p;
    read(page, p);
    return p;
}

void PageFile::read(uint32_t page, Page& into) const
{
    if (!tryRead(page, into))
        throw DamagedError("page " + std::to_string(page) + " lies past the end of the file.");
}

bool PageFile::tryRead(uint32_t page, Page& into) const
{
    if (page == 0) {
        into = header_;
        return true;
    }
    if (changeDepth_ > 0) {
        auto d = dirty_.find(page);
        if (d != dirty_.end()) {
            into = d->second;
            return true;
        }
    }
    if (page >= pageCount())
        return false;
    if (lockDepth_ > 0) {
        if (auto o = overlay_.find(page); o != overlay_.end()) {
            into = o->second;
            return true;
        }
        if (auto c = cache_.find(page); c != cache_.end()) {
            into = c->second;
            return true;
        }
    }
    into.resize(kPageSize);
    ssize_t got;
    do
        got = ::pread(fd_, into.data(), kPageSize, off_t(page) * off_t(kPageSize));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw IoError(systemMessage("Cannot read", path_));
    if (got != ssize_t(kPageSize))
        return false;
    encode(page, into.data());
    if (lockDepth_ > 0) {
        if (cache_.size() >= kCachePages)
            cache_.clear();
        cache_.emplace(page, into);
    }
    return true;
}

const Page* PageFile::written(uint32_t page) const
{
    if (changeDepth_ == 0)
        return nullptr;
    auto d = dirty_.find(page);
    return d == dirty_.end() ? nullptr : &d->second;
}

void PageFile::readOnce(uint32_t page, Page& into) const
{
    if (lockDepth_ > 0 && changeDepth_ == 0 && !overlay_.count(page)) {
        if (auto c = cache_.find(page); c != cache_.end()) {
            into.swap(c->second);
            cache_.erase(c);
            return;
        }
    }
    read(page, into);
}

void PageFile::readAhead(std::span<const uint32_t> pages) const
{
    if (lockDepth_ == 0)
        return;
    std::vector<uint32_t> want;
    for (uint32_t p : pages)
        if (p != 0 && p < diskPages_ && !cache_.count(p) && !overlay_.count(p) && !dirty_.count(p))
            want.push_back(p);
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    if (cache_.size() + want.size() > kCachePages)
        cache_.clear();
    Bytes buffer;
    forEachRun(want, [&](std::size_t at, std::size_t count) {
        for (std::size_t k = 0; k < count; k += kRunPages) {
            const uint32_t n = uint32_t(std::min<std::size_t>(kRunPages, count - k));
            buffer.resize(std::size_t(n) * kPageSize);
            readRaw(want[at + k], n, buffer.data());
            for (uint32_t i = 0; i < n && cache_.size() < kCachePages; ++i) {
                Page p(buffer.begin() + long(i * kPageSize), buffer.begin() + long((i + 1) * kPageSize));
                encode(want[at + k + i], p.data());
                cache_.emplace(want[at + k + i], std::move(p));
            }
        }
    });
}

// ---------------------------------------------------------------- the journal

namespace {

class Disk {
public:
    Disk(int fd, const std::string& path) : fd_(fd), path_(path) {}

    // Whole pages at a page boundary; a fault may cut the write short.
    void write(uint32_t page, const uint8_t* data, std::size_t pages) const
    {
        const std::size_t allowed = std::size_t(stepsAllowed(long(pages)));
        put(page, data, allowed * kPageSize);
        if (allowed < pages) {
            strike();
            fail();
        }
    }
    void sync() const
    {
        if (stepsAllowed(1) == 0) {
            strike();
            fail();
        }
        if (::fdatasync(fd_) != 0)
            fail();
    }
    void truncate(uint32_t pages) const
    {
        if (stepsAllowed(1) == 0) {
            strike();
            fail();
        }
        if (::ftruncate(fd_, off_t(pages) * off_t(kPageSize)) != 0)
            fail();
    }

private:
    void put(uint32_t page, const uint8_t* data, std::size_t length) const
    {
        std::size_t done = 0;
        while (done < length) {
            ssize_t n = ::pwrite(fd_, data + done, length - done, off_t(page) * off_t(kPageSize) + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail();
            done += std::size_t(n);
        }
    }
    [[noreturn]] void fail() const { throw IoError(systemMessage("Cannot write", path_)); }

    int fd_;
    const std::string& path_;
};

}  // namespace

bool PageFile::recoverJournal() const
{
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        throw IoError(systemMessage("Cannot read", path_));
    if (st.st_size < off_t(3 * kPageSize) || st.st_size % off_t(kPageSize) != 0)
        return false;
    uint8_t tail[kTrailerSize];
    if (::pread(fd_, tail, kTrailerSize, st.st_size - off_t(kTrailerSize)) != ssize_t(kTrailerSize))
        return false;
    Trailer t;
    if (!Trailer::load(tail, t))
        return false;
    const uint64_t filePages = uint64_t(st.st_size) / kPageSize;
    if (t.originalPages < 2 || t.originalPages > t.journalStart || t.listPages != listPagesFor(t.images) ||
        uint64_t(t.journalStart) + t.images + t.listPages != filePages)
        return false;

    Bytes body(std::size_t(t.images + t.listPages) * kPageSize);
    readRaw(t.journalStart, t.images + t.listPages, body.data());
    const bool whole = journalHash(body.data(), body.size() - kTrailerSize) == t.bodyHash;
    std::vector<uint32_t> numbers;
    if (whole) {
        const uint8_t* list = body.data() + std::size_t(t.images) * kPageSize;
        for (uint32_t i = 0; i < t.images; ++i)
            numbers.push_back(get32(list + 4 * i));
        for (uint32_t i = 0; i < t.images; ++i)
            if (numbers[i] == 0 || numbers[i] >= t.originalPages || (i > 0 && numbers[i] <= numbers[i - 1]))
                return false;  // not a journal this pager wrote
    }
    if (!lockExclusive_ || !fdWritable_) {
        // Nobody writes under our shared lock; read the file as it was.
        journalPending_ = whole;
        overlay_.clear();
        cache_.clear();
        for (uint32_t i = 0; whole && i < t.images; ++i) {
            Page p(body.begin() + long(i * kPageSize), body.begin() + long((i + 1) * kPageSize));
            encode(numbers[i], p.data());
            overlay_.emplace(numbers[i], std::move(p));
        }
        diskPages_ = t.originalPages;
        return true;
    }
    Disk disk(fd_, path_);
    try {
        if (whole) {
            forEachRun(numbers, [&](std::size_t at, std::size_t count) {
                disk.write(numbers[at], body.data() + at * kPageSize, count);
            });
            disk.sync();
        }
        disk.truncate(t.originalPages);
        disk.sync();
    } catch (const Error&) {
        // Left for the next process that takes the lock; meanwhile this one
        // reads the file as it was before the change.
        lockExclusive_ = false;
        const bool written = fdWritable_;
        fdWritable_ = false;
        try {
            recoverJournal();
        } catch (...) {
        }
        fdWritable_ = written;
        lockExclusive_ = true;
        // Torn or whole, the journal is still the file's last word: a change
        // written now would lay its own journal under that trailer.
        journalPending_ = true;
        return true;
    }
    cache_.clear();
    overlay_.clear();
    journalPending_ = false;
    diskPages_ = t.originalPages;
    return true;
}

// ---------------------------------------------------------------- changes

PageFile::Change::Change(PageFile& file) : file_(file), lock_(file, true) { file_.beginChange(); }

PageFile::Change::~Change()
{
    if (!done_)
        file_.rollbackChange();
}

void PageFile::Change::commit()
{
    if (done_)
        return;
    done_ = true;
    file_.commitChange();
}

void PageFile::beginChange()
{
    if (changeDepth_ == 0) {
        pages_ = diskPages_;
        dirty_.clear();
        savepoints_.clear();
    } else {
        savepoints_.push_back(Savepoint{{}, pages_});
    }
    ++changeDepth_;
}

void PageFile::rollbackChange()
{
    if (changeDepth_ > 1) {
        Savepoint& s = savepoints_.back();
        for (auto& [page, before] : s.before) {
            if (before)
                dirty_[page] = std::move(*before);
            else
                dirty_.erase(page);
        }
        pages_ = s.pages;
        savepoints_.pop_back();
        --changeDepth_;
        return;
    }
    dirty_.clear();
    savepoints_.clear();
    changeDepth_ = 0;
}

void PageFile::commitChange()
{
    if (changeDepth_ > 1) {
        Savepoint s = std::move(savepoints_.back());
        savepoints_.pop_back();
        if (!savepoints_.empty())
            for (auto& [page, before] : s.before)
                savepoints_.back().before.emplace(page, std::move(before));  // keeps the older state
        --changeDepth_;
        return;
    }
    try {
        writeChange();
    } catch (...) {
        dirty_.clear();
        savepoints_.clear();
        changeDepth_ = 0;
        throw;
    }
    dirty_.clear();
    savepoints_.clear();
    changeDepth_ = 0;
}

void PageFile::write(uint32_t page, const Page& data)
{
    if (readOnly_)
        throw ReadOnlyError();
    if (changeDepth_ == 0 || !lockExclusive_)
        throw std::logic_error("a page is written outside a change");
    if (page == 0 || page >= pages_ || data.size() != kPageSize)
        throw InvalidValueError("Refusing to write an invalid page.");
    auto d = dirty_.find(page);
    if (!savepoints_.empty()) {
        auto& before = savepoints_.back().before;
        if (!before.count(page)) {
            // The page as the enclosing change left it goes to the savepoint;
            // it is replaced just below.
            before.emplace(page, d == dirty_.end() ? std::nullopt : std::optional<Page>(std::move(d->second)));
        }
    }
    if (d == dirty_.end())
        dirty_.emplace(page, data);
    else
        d->second = data;
}

uint32_t PageFile::appendPage()
{
    if (readOnly_)
        throw ReadOnlyError();
    if (changeDepth_ == 0)
        throw std::logic_error("a page is added outside a change");
    const uint32_t page = pages_;
    if (page >= 0xfffffeu)
        throw IoError("The database '" + path_ + "' is full.");
    ++pages_;
    write(page, Page(kPageSize, 0));
    return page;
}

void PageFile::writeChange()
{
    if (dirty_.empty())
        return;
    if (journalPending_) {
        journalPending_ = false;
        recoverJournal();
        if (journalPending_) {
            errno = EIO;
            throw IoError(systemMessage("Cannot write", path_));
        }
    }
    if (!stillAtPath()) {
        struct stat st{};
        if (::stat(path_.c_str(), &st) != 0)
            throw FileNotFoundError(path_);
        throw IoError("The file '" + path_ + "' was replaced while a change to it was being written; nothing was changed.");
    }
    const uint32_t n = diskPages_, p = pages_;
    std::vector<uint32_t> changed;
    for (const auto& entry : dirty_)
        if (entry.first < n)
            changed.push_back(entry.first);
    const std::size_t images = changed.size();
    const uint32_t listPages = listPagesFor(images);
    const std::size_t added = p - n;

    // Step 1: the added pages, the originals, their list and the trailer.
    Bytes tail((added + images + listPages) * kPageSize, 0);
    for (uint32_t page = n; page < p; ++page) {
        uint8_t* at = tail.data() + std::size_t(page - n) * kPageSize;
        if (auto d = dirty_.find(page); d != dirty_.end())
            std::memcpy(at, d->second.data(), kPageSize);
        encode(page, at);
    }
    uint8_t* originals = tail.data() + added * kPageSize;
    forEachRun(changed, [&](std::size_t at, std::size_t count) {
        readRaw(changed[at], uint32_t(count), originals + at * kPageSize);
    });
    uint8_t* list = originals + images * kPageSize;
    for (std::size_t i = 0; i < images; ++i)
        put32(list + 4 * i, changed[i]);
    Trailer t{n, p, uint32_t(images), listPages, 0};
    t.bodyHash = journalHash(originals, (images + listPages) * kPageSize - kTrailerSize);
    t.store(tail.data() + tail.size() - kTrailerSize);

    Disk disk(fd_, path_);
    try {
        // The trailer first: a writer stopped in this step then leaves a
        // trailer whose journal does not match it, which names the pages
        // to cut, rather than pages nobody can tell from the database's.
        const std::size_t front = added + images;
        disk.write(uint32_t(n + front), tail.data() + front * kPageSize, listPages);
        disk.write(n, tail.data(), front);
        disk.sync();
    } catch (const Error&) {
        // Nothing of the database was touched: drop what was added.
        try {
            disk.truncate(n);
        } catch (const Error&) {
        }
        cache_.clear();
        throw;
    }

    // Steps 2 and 3: the pages in place, then the cut that commits.
    try {
        Bytes run;
        forEachRun(changed, [&](std::size_t at, std::size_t count) {
            run.resize(count * kPageSize);
            for (std::size_t i = 0; i < count; ++i) {
                std::memcpy(run.data() + i * kPageSize, dirty_.at(changed[at + i]).data(), kPageSize);
                encode(changed[at + i], run.data() + i * kPageSize);
            }
            disk.write(changed[at], run.data(), count);
        });
        disk.sync();
        disk.truncate(p);
    } catch (const Error&) {
        cache_.clear();
        try {
            forEachRun(changed, [&](std::size_t at, std::size_t count) {
                disk.write(changed[at], originals + at * kPageSize, count);
            });
            disk.sync();
            disk.truncate(n);
            disk.sync();
            diskPages_ = n;
        } catch (const Error&) {
            // The journal stays in the file; read through it until the next lock rolls it back.
            try {
                recoverJournal();
            } catch (...) {
            }
        }
        throw;
    }
    // The change stands in the file from here; a failed sync is still
    // reported, though the next reader finds the change made.
    diskPages_ = p;
    cache_.clear();
    disk.sync();
}

void PageFile::writeNewFile(const std::string& path, const Page& plainHeader)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw IoError(systemMessage("Cannot create", path));
    Page masked = maskHeader(plainHeader);
    ssize_t n = ::pwrite(fd, masked.data(), kPageSize, 0);
    int e = errno;
    ::close(fd);
    if (n != ssize_t(kPageSize)) {
        errno = e;
        ::unlink(path.c_str());
        throw IoError(systemMessage("Cannot write", path));
    }
}

}  // namespace jet
