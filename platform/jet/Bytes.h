/*
 * Turns raw file bytes into numbers and back. ByteReader is a view that checks the range before
 * its reads, with u64 and the floating-point reads building on u32. The put and get functions work
 * on bare pointers and check nothing, so their callers must know the room is there. ByteWriter
 * grows a vector the caller owns.
 */
#pragma once
// Little-endian reads and writes over a byte buffer. Reads are bounds-checked
// and report a damaged file instead of reading past the end: every offset that
// comes from the file goes through here.

#include "Error.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace jet {

using Bytes = std::vector<uint8_t>;

class ByteReader {
public:
    // Copies neither the bytes nor the label, so both must outlive the reader.
    ByteReader(std::span<const uint8_t> data, const char* what) : data_(data), what_(what) {}

    std::size_t size() const { return data_.size(); }
    const uint8_t* data() const { return data_.data(); }

    void need(std::size_t offset, std::size_t length) const
    {
        // Written as a subtraction because offset + length could wrap around. With 10 bytes,
        // offset 8 and length 4 fail since 4 > 2, while offset 10 with length 0 passes.
        if (offset > data_.size() || length > data_.size() - offset)
            throw DamagedError(std::string(what_) + " is shorter than it claims.");
    }
    uint8_t u8(std::size_t at) const { need(at, 1); return data_[at]; }
    uint16_t u16(std::size_t at) const
    {
        need(at, 2);
        return uint16_t(data_[at] | (data_[at + 1] << 8));
    }
    uint32_t u24(std::size_t at) const
    {
        need(at, 3);
        return uint32_t(data_[at]) | (uint32_t(data_[at + 1]) << 8) | (uint32_t(data_[at + 2]) << 16);
    }
    uint32_t u32(std::size_t at) const
    {
        need(at, 4);
        // Without the casts a byte would be promoted to int, and shifting it by 24 could reach the
        // sign bit.
        return uint32_t(data_[at]) | (uint32_t(data_[at + 1]) << 8) | (uint32_t(data_[at + 2]) << 16) |
               (uint32_t(data_[at + 3]) << 24);
    }
    uint64_t u64(std::size_t at) const { return uint64_t(u32(at)) | (uint64_t(u32(at + 4)) << 32); }
    double f64(std::size_t at) const
    {
        uint64_t bits = u64(at);
        double v;
        // memcpy carries the bit pattern over without breaking the aliasing rules, as a pointer
        // cast would.
        std::memcpy(&v, &bits, 8);
        return v;
    }
    float f32(std::size_t at) const
    {
        uint32_t bits = u32(at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    std::span<const uint8_t> slice(std::size_t at, std::size_t length) const
    {
        need(at, length);
        // A view into the same buffer, valid no longer than those bytes.
        return data_.subspan(at, length);
    }

private:
    std::span<const uint8_t> data_;
    const char* what_;
};

inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put24(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); }
inline void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void put64(uint8_t* p, uint64_t v) { put32(p, uint32_t(v)); put32(p + 4, uint32_t(v >> 32)); }
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Appending writer used to build rows, definitions and pages.
class ByteWriter {
public:
    // The caller's vector itself: it must stay alive, and what it already holds is kept.
    Bytes& out;
    explicit ByteWriter(Bytes& o) : out(o) {}
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); }
    void u32(uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); }
    void u64(uint64_t v) { u32(uint32_t(v)); u32(uint32_t(v >> 32)); }
    void bytes(std::span<const uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    void zeros(std::size_t n) { out.insert(out.end(), n, 0); }
};

}  // namespace jet
