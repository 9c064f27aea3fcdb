#pragma once
// Every offset and size of the Jet 4 file format that the engine uses, in one
// place. Multi-byte numbers are little-endian unless a comment says otherwise.

#include <cstddef>
#include <cstdint>

namespace jet::format {

inline constexpr std::size_t kPageSize = 4096;

// Page types: the first byte of every page.
inline constexpr uint8_t kPageHeader = 0x00;
inline constexpr uint8_t kPageData = 0x01;
inline constexpr uint8_t kPageTableDef = 0x02;
inline constexpr uint8_t kPageIndexNode = 0x03;
inline constexpr uint8_t kPageIndexLeaf = 0x04;
inline constexpr uint8_t kPageUsageMap = 0x05;

// Database definition page (page 0).
inline constexpr std::size_t kHeaderMagic = 0x00;        // 00 01 00 00
inline constexpr std::size_t kHeaderEngineName = 0x04;   // "Standard Jet DB\0"
inline constexpr std::size_t kHeaderVersion = 0x14;      // 0 Jet 3, 1 Jet 4, 2.. ACE
inline constexpr uint8_t kVersionJet4 = 0x01;
inline constexpr std::size_t kHeaderMaskedStart = 0x18;  // RC4-masked region
inline constexpr std::size_t kHeaderMaskedSize = 128;
inline constexpr uint32_t kHeaderMaskKey = 0x6b39dac7;
inline constexpr std::size_t kHeaderCodePage = 0x3c;
inline constexpr std::size_t kHeaderDatabaseKey = 0x3e;  // non-zero: pages are RC4-encoded
inline constexpr std::size_t kHeaderPassword = 0x42;
inline constexpr std::size_t kHeaderPasswordSize = 40;  // 20 UTF-16 units
inline constexpr std::size_t kHeaderSortOrder = 0x6e;
inline constexpr std::size_t kHeaderCreationDate = 0x72;  // double, masks the password

// Data pages (also long-value pages).
inline constexpr std::size_t kDataFreeSpace = 0x02;
inline constexpr std::size_t kDataOwner = 0x04;  // table definition page, or "LVAL"
inline constexpr std::size_t kDataRowCount = 0x0c;
inline constexpr std::size_t kDataRowTable = 0x0e;  // 2 bytes per row
inline constexpr uint16_t kRowDeleted = 0x8000;
inline constexpr uint16_t kRowOverflow = 0x4000;  // row holds a 4-byte pointer to the real row
inline constexpr uint16_t kRowOffsetMask = 0x1fff;
inline constexpr std::size_t kMaxRowsPerPage = 255;
inline constexpr std::size_t kMaxRowSize = 4060;
inline constexpr uint32_t kLongValueOwner = 0x4c41564c;  // "LVAL"

// Table definition pages.
inline constexpr std::size_t kTdefFreeSpace = 0x02;
inline constexpr std::size_t kTdefNextPage = 0x04;
inline constexpr std::size_t kTdefHeaderSize = 8;  // continuation pages carry their data after it
inline constexpr std::size_t kTdefLength = 0x08;
inline constexpr std::size_t kTdefRowCount = 0x10;
inline constexpr std::size_t kTdefNextAutoNumber = 0x14;
inline constexpr std::size_t kTdefTableType = 0x28;
inline constexpr std::size_t kTdefMaxColumns = 0x29;
inline constexpr std::size_t kTdefVarColumns = 0x2b;
inline constexpr std::size_t kTdefColumns = 0x2d;
inline constexpr std::size_t kTdefLogicalIndexes = 0x2f;
inline constexpr std::size_t kTdefRealIndexes = 0x33;
inline constexpr std::size_t kTdefOwnedPages = 0x37;  // row pointer to a usage map
inline constexpr std::size_t kTdefFreePages = 0x3b;
inline constexpr std::size_t kTdefBlockEnd = 0x3f;  // real index entries follow
inline constexpr std::size_t kTdefRealIndexEntrySize = 12;
inline constexpr std::size_t kTdefColumnSize = 25;
inline constexpr std::size_t kTdefRealIndexDefSize = 52;
inline constexpr std::size_t kTdefLogicalIndexSize = 28;
inline constexpr std::size_t kIndexColumnSlots = 10;

// Within a column definition.
inline constexpr std::size_t kColType = 0;
inline constexpr std::size_t kColNumber = 5;
inline constexpr std::size_t kColVarIndex = 7;
inline constexpr std::size_t kColIndex = 9;
inline constexpr std::size_t kColPrecision = 11;  // also the text sort order (2 bytes)
inline constexpr std::size_t kColScale = 12;
inline constexpr std::size_t kColSortVersion = 13;
inline constexpr std::size_t kColFlags = 15;
inline constexpr std::size_t kColExtFlags = 16;
inline constexpr std::size_t kColFixedOffset = 21;
inline constexpr std::size_t kColLength = 23;

inline constexpr uint8_t kColFlagFixed = 0x01;
inline constexpr uint8_t kColFlagNullable = 0x02;
inline constexpr uint8_t kColFlagAutoLong = 0x04;
inline constexpr uint8_t kColFlagReplication = 0x10;
inline constexpr uint8_t kColFlagAutoGuid = 0x40;
inline constexpr uint8_t kColFlagHyperlink = 0x80;
inline constexpr uint8_t kColExtCompressed = 0x01;

// Index flags in a real index definition.
inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;

// Index pages.
inline constexpr std::size_t kIndexFreeSpace = 0x02;
inline constexpr std::size_t kIndexOwner = 0x04;
inline constexpr std::size_t kIndexPrevPage = 0x0c;
inline constexpr std::size_t kIndexNextPage = 0x10;
inline constexpr std::size_t kIndexTailPage = 0x14;
inline constexpr std::size_t kIndexPrefixLength = 0x18;
inline constexpr std::size_t kIndexEntryMask = 0x1b;
inline constexpr std::size_t kIndexEntryMaskSize = 453;
inline constexpr std::size_t kIndexFirstEntry = kIndexEntryMask + kIndexEntryMaskSize;  // 0x1e0

// Usage maps: a row of a data page.
inline constexpr uint8_t kMapInline = 0x00;     // start page (4), then a bitmap
inline constexpr uint8_t kMapReference = 0x01;  // page numbers of usage-map pages
inline constexpr std::size_t kMapInlineBits = 5;
inline constexpr std::size_t kMapPageBits = 4;  // bitmap offset inside a usage-map page
inline constexpr std::size_t kMapPageCapacity = (kPageSize - kMapPageBits) * 8;

// Long-value (memo/OLE) field descriptor inside a row.
inline constexpr std::size_t kLongValueHeader = 12;
inline constexpr uint32_t kLongValueInline = 0x80000000;
inline constexpr uint32_t kLongValueSinglePage = 0x40000000;
inline constexpr uint32_t kLongValueLengthMask = 0x3fffffff;

// The catalog table always starts on this page.
inline constexpr uint32_t kCatalogPage = 2;

// Days between the Jet epoch (1899-12-30) and 1970-01-01.
inline constexpr double kUnixEpochDays = 25569.0;

}  // namespace jet::format
