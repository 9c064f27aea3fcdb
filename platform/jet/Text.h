#pragma once
// Text at the engine's interface is UTF-8; in the file it is UTF-16LE, either
// plain or in Jet's compressed form (FF FE, then runs of one-byte characters
// and of two-byte characters, switched by a zero byte).

#include "Bytes.h"

#include <string>
#include <string_view>

namespace jet {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Decodes a stored text value (compressed or not) to UTF-8.
std::string decodeStoredTextUtf8(std::span<const uint8_t> bytes);
// Encodes for storage; compresses when the column allows it and it saves room.
Bytes encodeStoredText(std::u16string_view text, bool compress);
Bytes utf16Bytes(std::u16string_view text);
std::u16string utf16FromBytes(std::span<const uint8_t> bytes);

// Names compare as Jet compares them: without regard to letter case.
bool sameName(std::string_view a, std::string_view b);

}  // namespace jet
