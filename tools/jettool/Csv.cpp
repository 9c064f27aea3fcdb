/*
 * Writes a table as CSV: a line of column names, then a line for each row. A single field and a
 * whole export format their values through the same helper, which quotes text and leaves other
 * kinds as they print, so the two agree.
 */
#include "Csv.h"

namespace jettool {

namespace {

void appendField(std::string& out, const jet::Value& v)
{
    if (v.kind() != jet::Value::Kind::Text) {
        out += v.toText();
        return;
    }
    const std::string& s = v.asText();
    out += '"';
    for (std::size_t from = 0;;) {
        const std::size_t quote = s.find('"', from);
        if (quote == std::string::npos) {
            out.append(s, from);
            break;
        }
        // Copies up to and including the quote, then adds a second one: a"b ends up as "a""b".
        out.append(s, from, quote + 1 - from);
        out += '"';
        from = quote + 1;
    }
    out += '"';
}

}  // namespace

std::string csvField(const jet::Value& v)
{
    std::string out;
    appendField(out, v);
    return out;
}

void exportCsv(const jet::Table& table, std::ostream& out)
{
    // Rows are gathered into large writes: the stream's own buffering costs
    // more than reading the table.
    constexpr std::size_t kFlushAt = 1 << 17;
    std::string text;
    // The extra 16 KB lets the row that crosses the limit fit without the string growing, unless
    // that row is longer.
    text.reserve(kFlushAt + 16 * 1024);
    const auto& cols = table.columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        (text += i ? "," : "") += cols[i].name;
    text += '\n';
    table.forEachRow([&](jet::RowId, const std::vector<jet::Value>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i)
                text += ',';
            appendField(text, values[i]);
        }
        text += '\n';
        if (text.size() >= kFlushAt) {
            out.write(text.data(), std::streamsize(text.size()));
            text.clear();
        }
    });
    // Writes what stayed below the limit; for a table without rows that is just the header line.
    out.write(text.data(), std::streamsize(text.size()));
}

}  // namespace jettool
