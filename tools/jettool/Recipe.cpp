/*
 * Reads a recipe line by line and builds its tables in a database. Each line is split into fields,
 * and the first field chooses the statement. Columns, indexes and rows are only collected while a
 * table is being described; the table is created and filled when the next table statement or the
 * end of the input is reached. Errors are thrown at once and nothing is undone here, so a caller
 * that wants all or nothing has to wrap the call in a change.
 */
#include "Recipe.h"

#include <charconv>
#include <map>
#include <optional>

namespace jettool {

// A quote opens a quoted field only at the start of a field: a"b stays one field with the quote in
// it. A quoted field may be empty, which is how an empty value is written.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string f;
        if (line[i] == '"') {
            ++i;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // A doubled quote stands for one quote and the field goes on; a single one
                    // ends it. So "a ""b""" gives a "b".
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        f += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f += line[i++];
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                f += line[i++];
        }
        out.push_back(std::move(f));
    }
    return out;
}

namespace {

jet::ColumnType typeNamed(const std::string& n)
{
    // Names must match exactly, upper and lower case included.
    static const std::map<std::string, jet::ColumnType> types = {
        {"Boolean", jet::ColumnType::Boolean}, {"Byte", jet::ColumnType::Byte},
        {"Integer", jet::ColumnType::Integer}, {"Long", jet::ColumnType::Long},
        {"Currency", jet::ColumnType::Currency}, {"Single", jet::ColumnType::Single},
        {"Double", jet::ColumnType::Double}, {"DateTime", jet::ColumnType::DateTime},
        {"Binary", jet::ColumnType::Binary}, {"Text", jet::ColumnType::Text},
        {"OLE", jet::ColumnType::Ole}, {"Memo", jet::ColumnType::Memo},
        {"Guid", jet::ColumnType::Guid}, {"Decimal", jet::ColumnType::Decimal},
    };
    auto it = types.find(n);
    if (it == types.end())
        throw jet::InvalidValueError("Unknown column type '" + n + "' in the recipe.");
    return it->second;
}

// A length that does not fit is refused, never cut down to another one.
uint16_t lengthOf(const std::string& text, const std::string& where)
{
    uint16_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Three checks: the number must parse and fit 16 bits (65536 does not), it must use up the
    // whole text (so 12x is refused), and it must not be 0.
    if (ec != std::errc() || end != text.data() + text.size() || n == 0)
        throw jet::InvalidValueError("The column length '" + text + "' is not understood" + where + ".");
    return n;
}

}  // namespace

void applyRecipe(jet::Database& db, std::istream& in)
{
    std::optional<jet::TableSpec> spec;
    std::vector<std::vector<std::string>> rows;
    // Creates the collected table, inserts its rows and clears both for the next one. It does
    // nothing before the first table statement.
    auto flush = [&]() {
        if (!spec)
            return;
        db.createTable(*spec);
        auto t = db.table(spec->name);
        for (const auto& r : rows) {
            // Checked before the loop below, which takes the column type by the position of the
            // value. Rows are compared only now, when all columns are known, so a row line may
            // stand before a column line.
            if (r.size() != t.columns().size())
                throw jet::InvalidValueError("A row of table '" + spec->name + "' in the recipe has " +
                                             std::to_string(r.size()) + " values.");
            std::vector<jet::Value> values;
            for (std::size_t i = 0; i < r.size(); ++i)
                values.push_back(r[i] == "NULL" ? jet::Value::null() : jet::valueFromText(t.columns()[i].type, r[i]));
            t.insert(values);
        }
        spec.reset();
        rows.clear();
    };
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // getline leaves the carriage return of a Windows line end, which would otherwise become
        // part of the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto f = splitFields(line);
        if (f.empty() || f[0][0] == '#')
            continue;
        // Skipped lines are counted too, so the number matches the line in the recipe. The leading
        // space lets the text be appended directly to a message.
        const std::string where = " (recipe line " + std::to_string(lineNo) + ")";
        if (f[0] == "table" && f.size() == 2) {
            flush();
            spec = jet::TableSpec{f[1], {}, {}};
        } else if (!spec) {
            throw jet::InvalidValueError("A recipe statement comes before any table" + where + ".");
        } else if (f[0] == "column" && f.size() >= 3) {
            jet::ColumnSpec c;
            c.name = f[1];
            c.type = typeNamed(f[2]);
            for (std::size_t i = 3; i < f.size(); ++i) {
                // The words after the type may come in any order. Whatever is not a known word is
                // taken as a length, so a misspelt word is reported by lengthOf.
                if (f[i] == "autonumber") c.autoNumber = true;
                else if (f[i] == "required") c.required = true;
                else c.length = lengthOf(f[i], where);
            }
            spec->columns.push_back(c);
        } else if (f[0] == "index" && f.size() >= 3) {
            jet::IndexSpec ix;
            ix.name = f[1];
            for (std::size_t i = 2; i < f.size(); ++i) {
                // A primary key is also marked unique. Other words are column names, kept in the
                // order written.
                if (f[i] == "primary") ix.primaryKey = ix.unique = true;
                else if (f[i] == "unique") ix.unique = true;
                else ix.columns.push_back(f[i]);
            }
            spec->indexes.push_back(ix);
        } else if (f[0] == "row") {
            // Kept as text without the leading word; the conversion needs the column types and
            // waits for flush.
            rows.emplace_back(f.begin() + 1, f.end());
        } else {
            throw jet::InvalidValueError("The recipe statement '" + f[0] + "' is not understood" + where + ".");
        }
    }
    // No table statement follows the last table, so it is created here.
    flush();
}

}  // namespace jettool
