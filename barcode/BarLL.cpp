// The four symbol tables and the start-up of their unit.
//
// Every pattern below is a constant copied whole into its object, so a table
// cannot come out partly built; only Code 128 computes its patterns, because
// its standard publishes element widths. The four globals are written once,
// each as soon as its object is complete, and never freed: the tables live
// until the process ends.

#include "BarLL.h"

#include "BarcodeInspection.h"
#include "BarcodeUnits.h"
#include "UnitTable.h"

#include <string_view>

using namespace std::string_view_literals;

namespace {

constexpr std::string_view code39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";

// bar space bar space bar space bar space bar; '1' wide
constexpr std::array<std::string_view, 44> code39Patterns = {
    "000110100",  //  0  0
    "100100001",  //  1  1
    "001100001",  //  2  2
    "101100000",  //  3  3
    "000110001",  //  4  4
    "100110000",  //  5  5
    "001110000",  //  6  6
    "000100101",  //  7  7
    "100100100",  //  8  8
    "001100100",  //  9  9
    "100001001",  // 10  A
    "001001001",  // 11  B
    "101001000",  // 12  C
    "000011001",  // 13  D
    "100011000",  // 14  E
    "001011000",  // 15  F
    "000001101",  // 16  G
    "100001100",  // 17  H
    "001001100",  // 18  I
    "000011100",  // 19  J
    "100000011",  // 20  K
    "001000011",  // 21  L
    "101000010",  // 22  M
    "000010011",  // 23  N
    "100010010",  // 24  O
    "001010010",  // 25  P
    "000000111",  // 26  Q
    "100000110",  // 27  R
    "001000110",  // 28  S
    "000010110",  // 29  T
    "110000001",  // 30  U
    "011000001",  // 31  V
    "111000000",  // 32  W
    "010010001",  // 33  X
    "110010000",  // 34  Y
    "011010000",  // 35  Z
    "010000101",  // 36  -
    "110000100",  // 37  .
    "011000100",  // 38  blank
    "010101000",  // 39  $
    "010100010",  // 40  /
    "010001010",  // 41  +
    "000101010",  // 42  %
    "010010100",  // 43  *  start/stop, no value
};

constexpr std::string_view codabarChars = "0123456789-$:/.+ABCD";

// bar space bar space bar space bar; '1' wide
constexpr std::array<std::string_view, 20> codabarPatterns = {
    "0000011",  //  0  0
    "0000110",  //  1  1
    "0001001",  //  2  2
    "1100000",  //  3  3
    "0010010",  //  4  4
    "1000010",  //  5  5
    "0100001",  //  6  6
    "0100100",  //  7  7
    "0110000",  //  8  8
    "1001000",  //  9  9
    "0001100",  // 10  -
    "0011000",  // 11  $
    "1000101",  // 12  :
    "1010001",  // 13  /
    "1010100",  // 14  .
    "0010101",  // 15  +
    "0011010",  // 16  A
    "0101001",  // 17  B
    "0001011",  // 18  C
    "0001110",  // 19  D
};

constexpr std::string_view postnetChars = "0123456789";

// five bars weighing 7 4 2 1 0, '1' full height; the two full bars add up to
// the digit, and 0 is written as 7 + 4
constexpr std::array<std::string_view, 10> postnetPatterns = {
    "11000",  // 0
    "00011",  // 1
    "00101",  // 2
    "00110",  // 3
    "01001",  // 4
    "01010",  // 5
    "01100",  // 6
    "10001",  // 7
    "10010",  // 8
    "10100",  // 9
};

// nine bar positions, '1' a bar
constexpr std::array<std::string_view, 3> fimPatterns = {
    "110010011",  // FIM A
    "101101101",  // FIM B
    "110101011",  // FIM C
};

}  // namespace

// bar space bar space bar space, in modules
constexpr std::array<rtl::ShortString<6>, 107> Code128Widths = {
    "212222"sv,  //   0  space
    "222122"sv,  //   1  !
    "222221"sv,  //   2  "
    "121223"sv,  //   3  #
    "121322"sv,  //   4  $
    "131222"sv,  //   5  %
    "122213"sv,  //   6  &
    "122312"sv,  //   7  '
    "132212"sv,  //   8  (
    "221213"sv,  //   9  )
    "221312"sv,  //  10  *
    "231212"sv,  //  11  +
    "112232"sv,  //  12  ,
    "122132"sv,  //  13  -
    "122231"sv,  //  14  .
    "113222"sv,  //  15  /
    "123122"sv,  //  16  0
    "123221"sv,  //  17  1
    "223211"sv,  //  18  2
    "221132"sv,  //  19  3
    "221231"sv,  //  20  4
    "213212"sv,  //  21  5
    "223112"sv,  //  22  6
    "312131"sv,  //  23  7
    "311222"sv,  //  24  8
    "321122"sv,  //  25  9
    "321221"sv,  //  26  :
    "312212"sv,  //  27  ;
    "322112"sv,  //  28  <
    "322211"sv,  //  29  =
    "212123"sv,  //  30  >
    "212321"sv,  //  31  ?
    "232121"sv,  //  32  @
    "111323"sv,  //  33  A
    "131123"sv,  //  34  B
    "131321"sv,  //  35  C
    "112313"sv,  //  36  D
    "132113"sv,  //  37  E
    "132311"sv,  //  38  F
    "211313"sv,  //  39  G
    "231113"sv,  //  40  H
    "231311"sv,  //  41  I
    "112133"sv,  //  42  J
    "112331"sv,  //  43  K
    "132131"sv,  //  44  L
    "113123"sv,  //  45  M
    "113321"sv,  //  46  N
    "133121"sv,  //  47  O
    "313121"sv,  //  48  P
    "211331"sv,  //  49  Q
    "231131"sv,  //  50  R
    "213113"sv,  //  51  S
    "213311"sv,  //  52  T
    "213131"sv,  //  53  U
    "311123"sv,  //  54  V
    "311321"sv,  //  55  W
    "331121"sv,  //  56  X
    "312113"sv,  //  57  Y
    "312311"sv,  //  58  Z
    "332111"sv,  //  59  [
    "314111"sv,  //  60  backslash
    "221411"sv,  //  61  ]
    "431111"sv,  //  62  ^
    "111224"sv,  //  63  _
    "111422"sv,  //  64  ` (B), NUL (A)
    "121124"sv,  //  65  a (B), SOH (A)
    "121421"sv,  //  66  b (B), STX (A)
    "141122"sv,  //  67  c (B), ETX (A)
    "141221"sv,  //  68  d (B), EOT (A)
    "112214"sv,  //  69  e (B), ENQ (A)
    "112412"sv,  //  70  f (B), ACK (A)
    "122114"sv,  //  71  g (B), BEL (A)
    "122411"sv,  //  72  h (B), BS (A)
    "142112"sv,  //  73  i (B), HT (A)
    "142211"sv,  //  74  j (B), LF (A)
    "241211"sv,  //  75  k (B), VT (A)
    "221114"sv,  //  76  l (B), FF (A)
    "413111"sv,  //  77  m (B), CR (A)
    "241112"sv,  //  78  n (B), SO (A)
    "134111"sv,  //  79  o (B), SI (A)
    "111242"sv,  //  80  p (B), DLE (A)
    "121142"sv,  //  81  q (B), DC1 (A)
    "121241"sv,  //  82  r (B), DC2 (A)
    "114212"sv,  //  83  s (B), DC3 (A)
    "124112"sv,  //  84  t (B), DC4 (A)
    "124211"sv,  //  85  u (B), NAK (A)
    "411212"sv,  //  86  v (B), SYN (A)
    "421112"sv,  //  87  w (B), ETB (A)
    "421211"sv,  //  88  x (B), CAN (A)
    "212141"sv,  //  89  y (B), EM (A)
    "214121"sv,  //  90  z (B), SUB (A)
    "412121"sv,  //  91  { (B), ESC (A)
    "111143"sv,  //  92  | (B), FS (A)
    "111341"sv,  //  93  } (B), GS (A)
    "131141"sv,  //  94  ~ (B), RS (A)
    "114113"sv,  //  95  DEL (B), US (A)
    "114311"sv,  //  96  FNC 3
    "411113"sv,  //  97  FNC 2
    "411311"sv,  //  98  Shift
    "113141"sv,  //  99  Code C
    "114131"sv,  // 100  Code B (A), FNC 4 (B)
    "311141"sv,  // 101  FNC 4 (A), Code A (B)
    "411131"sv,  // 102  FNC 1
    "211412"sv,  // 103  Start A
    "211214"sv,  // 104  Start B
    "211232"sv,  // 105  Start C
    "233111"sv,  // 106  Stop, without its closing bar
};

namespace {

constexpr bool everyCode128EntryIsElevenModules()
{
    for (const auto& widths : Code128Widths) {
        int modules = 0;
        for (std::size_t j = 0; j < widths.capacity(); ++j)
            modules += widths[j] - '0';
        if (widths.length() != widths.capacity() || modules != 11)
            return false;
    }
    return true;
}
static_assert(everyCode128EntryIsElevenModules());

// Copies the constants whole, entry for entry.
template <std::size_t N, std::size_t M>
void copyPatterns(std::array<rtl::ShortString<N>, M>& to, const std::array<std::string_view, M>& from)
{
    for (std::size_t i = 0; i < M; ++i)
        to[i].assign(from[i]);
}

// The unit's private state, zero at load.
rtl::UnitStartCounter startCounter;
TBarCode39* BarCode39 = nullptr;
TBarCode128* BarCode128 = nullptr;
TBarCodabar* BarCodabar = nullptr;
TBarPostnet* BarPostnet = nullptr;

}  // namespace

TBarCode39::TBarCode39() { InitPatterns(); }

void TBarCode39::InitPatterns()
{
    SymbolChars.assign(code39Chars);
    copyPatterns(SymbolPatterns, code39Patterns);
}

TBarCode128::TBarCode128()
{
    // The bytes 32 to 138, so that a byte's position is its symbol value.
    for (std::size_t v = 0; v < SymbolChars.capacity(); ++v) {
        const char byte = static_cast<char>(32 + v);
        SymbolChars.append(std::string_view(&byte, 1));
    }
    BuildPatterns();
}

void TBarCode128::BuildPatterns()
{
    for (std::size_t v = 0; v < SymbolPatterns.size(); ++v) {
        auto& pattern = SymbolPatterns[v];
        pattern.clear();
        // Odd elements are bars, even ones spaces. The digits are read as they
        // stand; a run that would not fit is dropped by the bounded append.
        for (std::size_t j = 0; j < 6; ++j) {
            const int count = Code128Widths[v][j] - '0';
            for (int k = 0; k < count; ++k)
                pattern.append(j % 2 == 0 ? "1"sv : "0"sv);
        }
    }
}

TBarCodabar::TBarCodabar()
{
    SymbolChars.assign(codabarChars);
    InitPatterns();
}

void TBarCodabar::InitPatterns()
{
    copyPatterns(SymbolPatterns, codabarPatterns);
}

TBarPostnet::TBarPostnet()
{
    SymbolChars.assign(postnetChars);
    InitPatterns();
}

void TBarPostnet::InitPatterns()
{
    copyPatterns(SymbolPatterns, postnetPatterns);
    copyPatterns(FimPatterns, fimPatterns);
}

// Nothing here catches: an exhausted heap ends start-up, and the tables made
// before it stay as they are.
void BarLLInitialization()
{
    if (!startCounter.enter())
        return;
    BarCode39 = new TBarCode39;
    BarCode128 = new TBarCode128;
    BarCodabar = new TBarCodabar;
    BarPostnet = new TBarPostnet;
}

void BarLLFinalization() { startCounter.leave(); }

namespace barcode::detail {

BarLLState barLLState() { return {startCounter.value(), BarCode39, BarCode128, BarCodabar, BarPostnet}; }

}  // namespace barcode::detail
