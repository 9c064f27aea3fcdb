/*
 * Answers questions about a column or an index from its stored type and flag bits, and finds a
 * column by name; nothing here changes a definition.
 */
#include "Schema.h"

#include "Format.h"
#include "Text.h"

namespace jet {

using namespace format;

std::size_t Column::fixedSize() const
{
    switch (type) {
    case ColumnType::Boolean: return 0;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: return 4;
    case ColumnType::Currency: return 8;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Decimal: return 17;
    // The types not listed have no size of their own, so the stored length counts.
    default: return length;
    }
}

bool Column::isFixed() const { return (flags & kColFlagFixed) != 0; }
bool Column::isAutoNumber() const { return (flags & kColFlagAutoLong) != 0; }
bool Column::isAutoGuid() const { return (flags & kColFlagAutoGuid) != 0; }
bool Column::compressedUnicode() const { return (extFlags & kColExtCompressed) != 0; }
bool RealIndex::unique() const { return (flags & kIndexUnique) != 0; }

// The first match wins. The pointer leads into columns, so it must not be kept across a change to
// that vector.
const Column* TableDef::findColumn(const std::string& n) const
{
    for (const auto& c : columns)
        if (sameName(c.name, n))
            return &c;
    return nullptr;
}

}  // namespace jet
