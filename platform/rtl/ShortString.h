#pragma once
// A fixed-room 8-bit string held inside its owner: one length byte and room for
// N characters, with no storage of its own. Assigning or appending never writes
// past the room; what does not fit is dropped, as the classic short string does.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

template <std::size_t N>
class ShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

public:
    constexpr ShortString() = default;
    constexpr ShortString(std::string_view text) { assign(text); }  // NOLINT: reads like the literal it holds

    static constexpr std::size_t capacity() { return N; }
    constexpr std::size_t length() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }

    constexpr void clear() { length_ = 0; }

    constexpr void assign(std::string_view text)
    {
        length_ = 0;
        append(text);
    }

    // Appends as much of text as there is room for.
    constexpr void append(std::string_view text)
    {
        for (char c : text) {
            if (length_ == N)
                return;
            chars_[length_++] = c;
        }
    }

    constexpr char operator[](std::size_t index) const { return chars_[index]; }
    constexpr std::string_view view() const { return {chars_.data(), length_}; }
    std::string str() const { return std::string(view()); }

    // 0-based position of c, or -1 where the string does not hold it.
    constexpr int indexOf(char c) const
    {
        for (std::size_t i = 0; i < length_; ++i)
            if (chars_[i] == c)
                return static_cast<int>(i);
        return -1;
    }

    friend constexpr bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
    friend constexpr bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

private:
    unsigned char length_ = 0;
    std::array<char, N> chars_{};
};

}  // namespace rtl
