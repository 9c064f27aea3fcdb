// jettool: list tables, export rows as CSV, create databases and change rows.
// The password comes from the environment (JET_PASSWORD) or, with
// --password-stdin, from the first line of standard input; never from the
// command line, where other users could read it, and it is never printed.

#include "Csv.h"
#include "Database.h"
#include "Recipe.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Returns the exit code for a wrong call, 2, so that scripts can tell it from a failed command,
// which gives 1.
int usage()
{
    std::cerr << "usage: jettool [--password-stdin] COMMAND FILE ...\n"
                 "  tables FILE                 user tables, one a line\n"
                 "  export FILE TABLE           rows as CSV\n"
                 "  rows FILE TABLE             row ids (page:row) and CSV rows\n"
                 "  create FILE [RECIPE]        a new database, tables and rows from a recipe\n"
                 "  insert FILE TABLE V...      one row; an argument NULL is a NULL value\n"
                 "  update FILE TABLE ID V...   the row page:row gets the values\n"
                 "  delete FILE TABLE ID|all    one row, or every row one at a time in one change\n"
                 "The password is read from JET_PASSWORD or, with --password-stdin, standard input.\n";
    return 2;
}

// A number that does not fit is refused, never cut down: "1:65537" must not
// name row 1 and change a row nobody asked for.
jet::RowId parseRowId(const std::string& s)
{
    // Only builds the exception; the throw stays with the caller.
    auto bad = [&] { return jet::InvalidValueError("A row id is written page:row, not '" + s + "'."); };
    auto colon = s.find(':');
    if (colon == std::string::npos)
        throw bad();
    // The type of out sets the range that from_chars accepts. The whole text must be used up, so
    // in 1:2:3 the row part 2:3 is refused at its colon.
    auto number = [&](std::string_view text, auto& out) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size())
            throw bad();
    };
    // 12:3 gives page 12 and row 3.
    jet::RowId id;
    number(std::string_view(s).substr(0, colon), id.page);
    number(std::string_view(s).substr(colon + 1), id.row);
    return id;
}

std::vector<jet::Value> parseValues(const jet::Table& t, const std::vector<std::string>& args)
{
    const auto& cols = t.columns();
    // The counts must match before the loop, which uses one index for both lists. A value is
    // needed for every column, with NULL where there is none.
    if (args.size() != cols.size())
        throw jet::InvalidValueError("Table '" + t.name() + "' has " + std::to_string(cols.size()) + " columns, " +
                                     std::to_string(args.size()) + " values given.");
    std::vector<jet::Value> out;
    for (std::size_t i = 0; i < cols.size(); ++i)
        out.push_back(args[i] == "NULL" ? jet::Value::null() : jet::valueFromText(cols[i].type, args[i]));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string password;
    if (const char* env = std::getenv("JET_PASSWORD"))
        password = env;
    // The option counts only as the first argument. It is removed so that the command and the file
    // are at positions 0 and 1 either way, and the line read replaces a password from the
    // environment.
    if (!args.empty() && args[0] == "--password-stdin") {
        args.erase(args.begin());
        std::getline(std::cin, password);
        // Input with Windows line ends would otherwise add a carriage return to the password.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    }
    // Every command needs a file, and the two references below need both elements to exist. They
    // point into args, which must not change from here on.
    if (args.size() < 2)
        return usage();
    const std::string& cmd = args[0];
    const std::string& file = args[1];
    try {
        if (cmd == "tables") {
            auto db = jet::Database::open(file, password, jet::OpenMode::ReadOnly);
            for (const auto& n : db.tableNames())
                std::cout << n << '\n';
        } else if (cmd == "export" && args.size() == 3) {
            auto db = jet::Database::open(file, password, jet::OpenMode::ReadOnly);
            jettool::exportCsv(db.table(args[2]), std::cout);
        } else if (cmd == "rows" && args.size() == 3) {
            auto db = jet::Database::open(file, password, jet::OpenMode::ReadOnly);
            // Puts page:row before the fields, the form that update and delete take as an ID.
            // Unlike export, it prints no line of column names.
            db.table(args[2]).forEachRow([](jet::RowId id, const std::vector<jet::Value>& values) {
                std::cout << id.page << ':' << id.row;
                for (const auto& v : values)
                    std::cout << ',' << jettool::csvField(v);
                std::cout << '\n';
            });
        } else if (cmd == "create" && (args.size() == 2 || args.size() == 3)) {
            std::ifstream in;
            // The recipe is opened before the database is created, so a wrong recipe path leaves
            // no new file behind.
            if (args.size() == 3) {
                in.open(args[2]);
                if (!in)
                    throw jet::FileNotFoundError(args[2]);
            }
            // Stays outside the try block below: if create itself throws, the file is not removed.
            jet::Database::create(file, password);
            if (args.size() == 3) {
                // A recipe that fails half-way leaves no half-made database.
                try {
                    // db and change live inside the try block, so both are destroyed before the
                    // handler removes the file.
                    auto db = jet::Database::open(file, password, jet::OpenMode::ReadWrite);
                    jet::Database::Change change(db);
                    jettool::applyRecipe(db, in);
                    // Reached only when the whole recipe was applied; an error in any line skips
                    // it.
                    change.commit();
                } catch (...) {
                    std::remove(file.c_str());
                    // Passed on to the outer handler, which prints the message and sets the exit
                    // code.
                    throw;
                }
            }
        } else if (cmd == "insert" && args.size() >= 3) {
            auto db = jet::Database::open(file, password, jet::OpenMode::ReadWrite);
            auto t = db.table(args[2]);
            // The values are checked and converted before insert is called, so a bad argument adds
            // no row. The new row's id is printed for use with update or delete.
            auto id = t.insert(parseValues(t, {args.begin() + 3, args.end()}));
            std::cout << id.page << ':' << id.row << '\n';
        } else if (cmd == "update" && args.size() >= 4) {
            auto db = jet::Database::open(file, password, jet::OpenMode::ReadWrite);
            auto t = db.table(args[2]);
            // Both the id and the values are parsed before the row is touched. A value is needed
            // for each column, not just for those that change.
            t.update(parseRowId(args[3]), parseValues(t, {args.begin() + 4, args.end()}));
        } else if (cmd == "delete" && args.size() == 4) {
            auto db = jet::Database::open(file, password, jet::OpenMode::ReadWrite);
            auto t = db.table(args[2]);
            // Tested first, because parseRowId would refuse the word for having no colon.
            if (args[3] == "all") {
                // One change, as the window's close makes it: every row or none.
                jet::Database::Change change(db);
                for (auto id : t.scan())
                    t.remove(id);
                // Comes after the loop, so a remove that throws leaves the change uncommitted.
                change.commit();
            } else {
                t.remove(parseRowId(args[3]));
            }
        } else {
            // Reached for an unknown command and also for a known one with the wrong number of
            // arguments.
            return usage();
        }
    } catch (const std::exception& e) {
        // Errors go to standard error, so they do not mix with CSV or ids that a script reads from
        // standard output.
        std::cerr << "jettool: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
