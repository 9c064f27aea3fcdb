#pragma once
// Comparisons shared by the barcode table tests.

#include "BarLL.h"

#include <gtest/gtest.h>

inline bool sameTable(const TBarCode39& a, const TBarCode39& b)
{
    return a.SymbolChars == b.SymbolChars && a.SymbolPatterns == b.SymbolPatterns;
}
inline bool sameTable(const TBarCode128& a, const TBarCode128& b)
{
    return a.SymbolChars == b.SymbolChars && a.SymbolPatterns == b.SymbolPatterns;
}
inline bool sameTable(const TBarCodabar& a, const TBarCodabar& b)
{
    return a.SymbolChars == b.SymbolChars && a.SymbolPatterns == b.SymbolPatterns;
}
inline bool sameTable(const TBarPostnet& a, const TBarPostnet& b)
{
    return a.SymbolChars == b.SymbolChars && a.SymbolPatterns == b.SymbolPatterns && a.FimPatterns == b.FimPatterns;
}

// A table object is complete when it holds what a freshly built one holds.
template <class Table>
::testing::AssertionResult isComplete(const Table* table)
{
    if (!table)
        return ::testing::AssertionFailure() << "no table";
    const Table fresh;
    if (!sameTable(*table, fresh))
        return ::testing::AssertionFailure() << "table differs from a freshly built one";
    return ::testing::AssertionSuccess();
}
