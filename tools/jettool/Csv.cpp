#include "Csv.h"

namespace jettool {

std::string csvField(const jet::Value& v)
{
    if (v.kind() != jet::Value::Kind::Text)
        return v.toText();
    std::string out = "\"";
    for (char c : v.asText()) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void exportCsv(const jet::Table& table, std::ostream& out)
{
    const auto& cols = table.columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        out << (i ? "," : "") << cols[i].name;
    out << '\n';
    table.forEachRow([&](jet::RowId, const std::vector<jet::Value>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            out << (i ? "," : "") << csvField(values[i]);
        out << '\n';
    });
}

}  // namespace jettool
