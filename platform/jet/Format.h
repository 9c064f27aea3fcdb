#pragma once
// Every offset and size of the Jet 4 file format that the engine uses, in one
// place. Multi-byte numbers are little-endian unless a comment says otherwise.

#include <cstddef>
#include <cstdint>

namespace jet::format {

inline constexpr std::size_t kPageSize = 4096;

// Page types: the first byte of every page. The second byte of every page
// but the header is always 01.
inline constexpr uint8_t kPageHeader = 0x00;  // page 0; any other page of type 00 is blank (free)
inline constexpr uint8_t kPageData = 0x01;
inline constexpr uint8_t kPageTableDef = 0x02;
inline constexpr uint8_t kPageIndexNode = 0x03;
inline constexpr uint8_t kPageIndexLeaf = 0x04;
inline constexpr uint8_t kPageUsageMap = 0x05;
inline constexpr std::size_t kPageMarker = 0x01;
inline constexpr uint8_t kPageMarkerValue = 0x01;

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
inline constexpr std::size_t kHeaderEndMarks = 0xe00;     // 01 01, then 00 01 to the page's end, as Access writes it

// Data pages (also long-value pages).
inline constexpr std::size_t kDataFreeSpace = 0x02;
inline constexpr std::size_t kDataOwner = 0x04;  // table definition page, or "LVAL"
inline constexpr std::size_t kDataRowCount = 0x0c;
inline constexpr std::size_t kDataRowTable = 0x0e;  // a slot a row
inline constexpr std::size_t kDataSlotSize = 2;      // the row's start and its flags
inline constexpr uint16_t kRowDeleted = 0x8000;
inline constexpr uint16_t kRowOverflow = 0x4000;  // row holds a 4-byte pointer to the real row
inline constexpr uint16_t kRowOffsetMask = 0x1fff;
inline constexpr std::size_t kMaxRowsPerPage = 255;
inline constexpr std::size_t kMaxRowSize = 4060;
inline constexpr uint32_t kLongValueOwner = 0x4c41564c;  // "LVAL"
inline constexpr std::size_t kRowPointerSize = 4;  // page << 8 | slot, in an overflow row and elsewhere

// Rows: the column count first; from the row's end backwards the null mask
// (a bit a column), the variable-column count, their offsets and the offset
// where the variable data ends.
inline constexpr std::size_t kRowColumnCount = 0;
inline constexpr std::size_t kRowFixedStart = 2;  // fixed columns lie at their offset after the count
inline constexpr std::size_t kRowVarCountSize = 2;
inline constexpr std::size_t kRowVarOffsetSize = 2;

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
inline constexpr uint32_t kTdefMagic = 0x659;         // at kTdefLength + 4, and in columns and logical indexes
inline constexpr uint8_t kTableTypeSystem = 0x53;
inline constexpr uint8_t kTableTypeUser = 0x4e;
// After the block: one entry a real index (its row count), the columns, the
// column names, the real indexes, the logical indexes, their names, then the
// usage maps of each long-value column, ended by kTdefListEnd.
inline constexpr std::size_t kTdefRealIndexEntrySize = 12;
inline constexpr std::size_t kTdefRealIndexEntryRows = 4;
inline constexpr std::size_t kTdefColumnSize = 25;
inline constexpr std::size_t kTdefRealIndexDefSize = 52;
inline constexpr std::size_t kTdefLogicalIndexSize = 28;
inline constexpr std::size_t kTdefNameLength = 2;  // before each name (UTF-16, unterminated)
inline constexpr uint16_t kTdefListEnd = 0xffff;
inline constexpr std::size_t kTdefColumnMapSize = 10;  // column number (2), then:
inline constexpr std::size_t kTdefColumnMapPages = 2;    // the map of its pages
inline constexpr std::size_t kTdefColumnMapFreePages = 6;  // the map of its pages with room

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
inline constexpr std::size_t kColMagic = 1;   // kTdefMagic

inline constexpr uint8_t kColFlagFixed = 0x01;
inline constexpr uint8_t kColFlagNullable = 0x02;
inline constexpr uint8_t kColFlagAutoLong = 0x04;
inline constexpr uint8_t kColFlagReplication = 0x10;
inline constexpr uint8_t kColFlagAccessIds = 0x20;  // on the owner and permission ids of Access's own tables
inline constexpr uint8_t kColFlagAutoGuid = 0x40;
inline constexpr uint8_t kColFlagHyperlink = 0x80;
inline constexpr uint8_t kColExtCompressed = 0x01;

// Within a real index definition.
inline constexpr std::size_t kRealIndexMagic = 0;  // kRealIndexMagicValue
inline constexpr uint32_t kRealIndexMagicValue = 0x783;
inline constexpr std::size_t kRealIndexColumns = 4;  // kIndexColumnSlots of: column number (2), order (1)
inline constexpr std::size_t kRealIndexColumnSlotSize = 3;
inline constexpr std::size_t kRealIndexColumnOrder = 2;  // within a slot
inline constexpr std::size_t kIndexColumnSlots = 10;
inline constexpr uint16_t kIndexColumnUnused = 0xffff;
inline constexpr uint8_t kIndexOrderAscending = 0x01;
inline constexpr std::size_t kRealIndexUsageMap = 34;  // row pointer
inline constexpr std::size_t kRealIndexRootPage = 38;
inline constexpr std::size_t kRealIndexFlags = 46;

// Index flags in a real index definition.
inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;
inline constexpr uint8_t kIndexAccess2000 = 0x80;  // set on every index Access 2000 and later write

// Within a logical index definition.
inline constexpr std::size_t kLogicalIndexNumber = 4;
inline constexpr std::size_t kLogicalIndexRealIndex = 8;
inline constexpr std::size_t kLogicalIndexRelatedIndex = 13;
inline constexpr uint32_t kLogicalIndexNone = 0xffffffffu;
inline constexpr std::size_t kLogicalIndexType = 23;
inline constexpr uint8_t kLogicalIndexPrimaryKey = 1;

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
// An entry: the key, then the row's page (3 bytes, big-endian) and slot;
// in a node, then the child page (4 bytes, big-endian).
inline constexpr std::size_t kIndexEntryRowSize = 4;
inline constexpr std::size_t kIndexEntryChildSize = 4;
// The first byte of a key column: present (by direction) or NULL.
inline constexpr uint8_t kKeyStartAscending = 0x7f;
inline constexpr uint8_t kKeyStartDescending = 0x80;
inline constexpr uint8_t kKeyNullAscending = 0x00;
inline constexpr uint8_t kKeyNullDescending = 0xff;

// Usage maps: a row of a data page.
inline constexpr std::size_t kMapType = 0;
inline constexpr uint8_t kMapInline = 0x00;     // start page (4), then a bitmap
inline constexpr uint8_t kMapReference = 0x01;  // page numbers of usage-map pages
inline constexpr std::size_t kMapInlineStart = 1;
inline constexpr std::size_t kMapInlineBits = 5;
inline constexpr std::size_t kMapReferencePages = 1;  // a page number a usage-map page
inline constexpr std::size_t kMapReferenceSize = 4;
inline constexpr std::size_t kMapRowSize = 69;        // as Access makes a map: 64 bytes of bits
inline constexpr std::size_t kMapPageBits = 4;  // bitmap offset inside a usage-map page
inline constexpr std::size_t kMapPageCapacity = (kPageSize - kMapPageBits) * 8;
// The global map of free pages: row 0 of page 1. Pages past its bitmap,
// and pages past the end of the file, count as free.
inline constexpr uint32_t kGlobalMapPage = 1;
inline constexpr std::size_t kGlobalMapRow = 0;

// Long-value (memo/OLE) field descriptor inside a row: the length and its
// form (4), a row pointer (4), 4 unused; an inline value's bytes follow.
inline constexpr std::size_t kLongValueHeader = 12;
inline constexpr std::size_t kLongValuePointer = 4;
inline constexpr uint32_t kLongValueInline = 0x80000000;
inline constexpr uint32_t kLongValueSinglePage = 0x40000000;
inline constexpr uint32_t kLongValueLengthMask = 0x3fffffff;
inline constexpr std::size_t kLongValueChainNext = 0;  // a chained row's pointer to the next, then its bytes
inline constexpr std::size_t kLongValueChainData = 4;

// Decimal values: a sign byte, then the magnitude as four 32-bit words, the highest first.
inline constexpr std::size_t kDecimalSign = 0;
inline constexpr uint8_t kDecimalNegative = 0x80;
inline constexpr std::size_t kDecimalMagnitude = 1;

// Stored text: compressed text starts with these two bytes.
inline constexpr uint8_t kCompressedText0 = 0xff;
inline constexpr uint8_t kCompressedText1 = 0xfe;

// The catalog table always starts on this page.
inline constexpr uint32_t kCatalogPage = 2;
// Catalog rows: object types and the ids and flags of Access's own objects.
inline constexpr int16_t kObjectTable = 1;
inline constexpr uint32_t kObjectIdPage = 0x00ffffffu;  // a table's id: its definition page in the low bits
inline constexpr int32_t kTablesId = 0x0f000001, kDatabasesId = 0x0f000002, kRelationshipsId = 0x0f000003;
inline constexpr int32_t kRootId = 0x0f000000, kMsysDbId = 0x10000000;
inline constexpr uint32_t kObjectSystemFlags = 0x80000002u;  // either bit: a system object
inline constexpr uint32_t kObjectSystem = 0x80000000u;       // as Access marks its own

// Days between the Jet epoch (1899-12-30) and 1970-01-01.
inline constexpr double kUnixEpochDays = 25569.0;

}  // namespace jet::format
