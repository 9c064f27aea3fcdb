#include "PageFile.h"

#include "Format.h"
#include "Rc4.h"
#include "Text.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

using namespace format;

namespace {

std::string systemMessage(const std::string& what, const std::string& path)
{
    return what + " '" + path + "': " + std::strerror(errno) + ".";
}

void keyBytes(uint32_t key, uint8_t out[4]) { put32(out, key); }

}  // namespace

Page PageFile::maskHeader(const Page& plain)
{
    Page p = plain;
    uint8_t key[4];
    keyBytes(kHeaderMaskKey, key);
    rc4Apply(key, 4, p.data() + kHeaderMaskedStart, kHeaderMaskedSize);
    return p;
}

PageFile::PageFile(const std::string& path, const std::string& password, OpenMode mode) : path_(path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileNotFoundError(path);
    // A file without any write bit is read-only even to a user whom the
    // system would let write (root), as it is for Access on a read-only file.
    if (mode == OpenMode::ReadWrite && (st.st_mode & 0222) == 0)
        mode = OpenMode::ReadOnly;
    if (mode == OpenMode::ReadWrite) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            readOnly_ = true;
    } else {
        readOnly_ = true;
    }
    if (fd_ < 0)
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT)
            throw FileNotFoundError(path);
        throw IoError(systemMessage("Cannot open", path));
    }
    // A writer in a folder we cannot write to could not keep its lock file or
    // replace the database either; treat the database as read-only too.
    if (!readOnly_) {
        std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
        if (folder.empty())
            folder = "/";
        struct stat fst{};
        if (::access(folder.c_str(), W_OK) != 0 || ::stat(folder.c_str(), &fst) != 0 || (fst.st_mode & 0222) == 0)
            readOnly_ = true;
    }

    header_.assign(kPageSize, 0);
    ssize_t got = ::pread(fd_, header_.data(), kPageSize, 0);
    if (got < 0) {
        int e = errno;
        ::close(fd_);
        errno = e;
        throw IoError(systemMessage("Cannot read", path));
    }
    try {
        if (got < ssize_t(kPageSize) || header_[0] != kPageHeader || header_[1] != 0x01 || header_[2] != 0 ||
            header_[3] != 0)
            throw FormatError(path);
        static const char engine[] = "Standard Jet DB";
        if (std::memcmp(header_.data() + kHeaderEngineName, engine, sizeof engine) != 0 ||
            header_[kHeaderVersion] != kVersionJet4)
            throw FormatError(path);
        header_ = maskHeader(header_);  // masking is symmetric: this unmasks
        std::memcpy(dbKey_, header_.data() + kHeaderDatabaseKey, 4);
        encoded_ = get32(dbKey_) != 0;
        if (st.st_size < off_t(2 * kPageSize))
            throw DamagedError("the file '" + path + "' is cut short.");
        checkPassword(password);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

PageFile::~PageFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void PageFile::checkPassword(const std::string& given) const
{
    // The stored password is masked again with the creation date's whole days.
    uint8_t mask[4];
    double created;
    std::memcpy(&created, header_.data() + kHeaderCreationDate, 8);
    int32_t days = 0;
    if (std::isfinite(created) && std::fabs(created) < 2.0e9)
        days = int32_t(std::floor(created));
    put32(mask, uint32_t(days));
    std::u16string stored;
    for (std::size_t i = 0; i + 1 < kHeaderPasswordSize; i += 2) {
        uint8_t lo = header_[kHeaderPassword + i] ^ mask[i % 4];
        uint8_t hi = header_[kHeaderPassword + i + 1] ^ mask[(i + 1) % 4];
        char16_t c = char16_t(lo | (hi << 8));
        if (c == 0)
            break;
        stored.push_back(c);
    }
    if (stored.empty())
        return;  // no password: any password opens it
    if (stored != utf8ToUtf16(given))
        throw PasswordError();
}

uint16_t PageFile::codePage() const { return get16(header_.data() + kHeaderCodePage); }

uint32_t PageFile::pageCount() const
{
    if (lockDepth_ > 0 && pagesAtLock_ != 0)
        return pagesAtLock_;
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        throw IoError(systemMessage("Cannot read", path_));
    uint64_t pages = uint64_t(st.st_size) / kPageSize;
    uint32_t count = pages > 0xffffffu ? 0xffffffu : uint32_t(pages);
    if (lockDepth_ > 0)
        pagesAtLock_ = count;
    return count;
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
    into.resize(kPageSize);
    ssize_t got = ::pread(fd_, into.data(), kPageSize, off_t(page) * off_t(kPageSize));
    if (got < 0)
        throw IoError(systemMessage("Cannot read", path_));
    if (got != ssize_t(kPageSize))
        return false;
    if (encoded_) {
        uint8_t key[4];
        put32(key, get32(dbKey_) ^ page);
        rc4Apply(key, 4, into.data(), kPageSize);
    }
    return true;
}

void PageFile::write(uint32_t page, const Page& data)
{
    if (readOnly_)
        throw ReadOnlyError();
    if (page == 0 || data.size() != kPageSize)
        throw InvalidValueError("Refusing to write an invalid page.");
    const Page* out = &data;
    Page encoded;
    if (encoded_) {
        encoded = data;
        uint8_t key[4];
        put32(key, get32(dbKey_) ^ page);
        rc4Apply(key, 4, encoded.data(), kPageSize);
        out = &encoded;
    }
    std::size_t done = 0;
    while (done < kPageSize) {
        ssize_t n = ::pwrite(fd_, out->data() + done, kPageSize - done, off_t(page) * off_t(kPageSize) + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(systemMessage("Cannot write", path_));
        }
        done += std::size_t(n);
    }
}

uint32_t PageFile::appendPage()
{
    uint32_t page = pageCount();
    if (page >= 0xfffffeu)
        throw IoError("The database '" + path_ + "' is full.");
    Page zero(kPageSize, 0);
    write(page, zero);
    if (lockDepth_ > 0)
        pagesAtLock_ = page + 1;
    return page;
}

PageFile::Lock::Lock(const PageFile& file, bool exclusive) : file_(file)
{
    if (file.lockDepth_ > 0) {
        if (exclusive && !file.lockExclusive_) {
            // flock converts a lock by dropping it first, so another writer
            // may get in between and grow the file: count the pages again.
            while (::flock(file.fd_, LOCK_EX) != 0) {
                if (errno != EINTR)
                    throw IoError(systemMessage("Cannot lock", file.path_));
            }
            file.lockExclusive_ = true;
            file.pagesAtLock_ = 0;
            upgraded_ = true;
        }
        ++file.lockDepth_;
        taken_ = true;
        return;
    }
    while (::flock(file.fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR)
            throw IoError(systemMessage("Cannot lock", file.path_));
    }
    file.lockDepth_ = 1;
    file.lockExclusive_ = exclusive;
    taken_ = true;
    file.pagesAtLock_ = 0;  // learnt on first use
}

PageFile::Lock::~Lock()
{
    if (!taken_)
        return;
    if (--file_.lockDepth_ == 0) {
        file_.pagesAtLock_ = 0;
        ::flock(file_.fd_, LOCK_UN);
        file_.lockExclusive_ = false;
    } else if (upgraded_) {
        while (::flock(file_.fd_, LOCK_SH) != 0 && errno == EINTR) {
        }
        file_.lockExclusive_ = false;
        file_.pagesAtLock_ = 0;  // the same gap as when it was upgraded
    }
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
