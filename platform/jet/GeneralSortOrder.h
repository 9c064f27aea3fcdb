#pragma once
// Text index keys in Access's General sort order: sort order 1033 as Access
// 2000 to 2003 (Jet 4) write it, for every UTF-16 code unit.
//
// A key has up to four parts, each after the one before:
//  - the first pass: each character's sort bytes; letter case and width are
//    left out, accents are told apart only later, and unprintable characters
//    (the hyphen, the apostrophe and most control characters) are left out,
//    which is why "co-op" sorts right after "coop";
//  - after a 01, the extra bytes that tell accents, case and width apart, one
//    position per first-pass character (02 where a character has none);
//  - after 01 01, when kana are present, their flags, three to a byte;
//  - after a further 01, each unprintable character as its position and
//    its code.
// The key ends in 00. A descending index holds the same bytes inverted, with
// an inverted 00 before that end.

#include "Bytes.h"

#include <cstdint>
#include <string_view>

namespace jet {

// The sort order a text column stores for General. 0 is what some third-party
// writers leave there; they mean General too.
constexpr uint16_t kGeneralSortOrder = 1033;
inline bool isGeneralSortOrder(uint16_t sortOrder) { return sortOrder == kGeneralSortOrder || sortOrder == 0; }

// Only the first 255 code units of a text count, without trailing blanks.
constexpr std::size_t kTextKeyLength = 255;

// Appends the key of a non-NULL text value (after the entry's start flag).
void appendGeneralTextKey(Bytes& out, std::u16string_view text, bool ascending);

}  // namespace jet
