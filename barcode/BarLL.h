#pragma once
// The four barcode symbol tables. Each object holds, inside itself, the
// characters of its symbology in symbol-value order and one bar/space pattern
// per character at the same position, so a character's position is its value.
// The constructor fills every field; nothing writes them afterwards. The fill
// methods are public only so that a caller can see that filling again changes
// nothing.

#include "ShortString.h"
#include "TObject.h"

#include <array>

// Code 39: nine elements per character (bar, space, ... bar); '1' wide, '0'
// narrow. The start/stop character "*" comes last, having no value of its own.
class TBarCode39 : public rtl::TObject {
public:
    TBarCode39();
    void InitPatterns();

    rtl::ShortString<44> SymbolChars;
    std::array<rtl::ShortString<9>, 44> SymbolPatterns;
};

// Code 128: the byte of value v is 32 + v; each pattern is eleven modules,
// '1' dark and '0' light, built from the element widths in Code128Widths.
class TBarCode128 : public rtl::TObject {
public:
    TBarCode128();
    void BuildPatterns();

    rtl::ShortString<107> SymbolChars;
    std::array<rtl::ShortString<11>, 107> SymbolPatterns;
};

// Widths in modules of the six elements (bar first) of every Code 128 value.
// The Stop entry holds only its first six widths; a drawing of a whole symbol
// must add the closing two-module bar itself.
extern const std::array<rtl::ShortString<6>, 107> Code128Widths;

// Codabar: seven elements per character (bar first and last); '1' wide.
class TBarCodabar : public rtl::TObject {
public:
    TBarCodabar();
    void InitPatterns();

    rtl::ShortString<20> SymbolChars;
    std::array<rtl::ShortString<7>, 20> SymbolPatterns;
};

// POSTNET: five bars per digit, '1' full height and '0' half height; and the
// three facing identification marks, '1' a bar at that position.
class TBarPostnet : public rtl::TObject {
public:
    TBarPostnet();
    void InitPatterns();

    rtl::ShortString<10> SymbolChars;
    std::array<rtl::ShortString<5>, 10> SymbolPatterns;
    std::array<rtl::ShortString<9>, 3> FimPatterns;  // FIM A, FIM B, FIM C
};
