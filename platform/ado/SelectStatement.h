#pragma once
// The one statement the data layer runs: "select * from <table>", keywords in
// any case, any white space between the words, the table bare or in [brackets].
// Everything else is refused with a syntax error (EOleException), so that no
// statement text can make the layer do more than read one whole table.

#include <QString>

namespace ado {

struct SelectStatement {
    QString table;

    static SelectStatement parse(const QString& text);
};

}  // namespace ado
