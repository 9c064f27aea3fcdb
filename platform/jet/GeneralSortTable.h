#pragma once
// The General sort order's code table, generated at build time from
// sortorder/general-1033.txt (see there for where the codes come from).
//
// Each character of the Basic Multilingual Plane names a record in a shared
// pool: its class, its first-pass bytes, its second bytes and a flag. The
// second bytes are the extra bytes of accented letters and kana, the code of
// an unprintable character, or the one-byte addend of a combining mark.

#include <cstdint>

namespace jet::sorttable {

enum class CharClass : uint8_t {
    Ignored = 0,     // adds nothing to the key
    Plain = 1,       // first-pass bytes only
    Accented = 2,    // first-pass bytes and extra bytes
    Unprintable = 3, // no first-pass bytes; a code in the unprintable part
    Modifier = 4,    // changes the extra byte of the character before
    Kana = 5,        // first-pass bytes, extra bytes (maybe none) and a kana flag
};

// Record layout: class, first-pass length, first-pass bytes, second
// length, second bytes, flag.
extern const uint8_t kPool[];
// Each UTF-16 code unit's record in kPool; surrogates name the ignored
// record, their codes being computed.
extern const uint32_t kRecordOf[0x10000];

}  // namespace jet::sorttable
