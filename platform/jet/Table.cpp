/*
 * Hands row and index operations to the shared engine together with this table's definition, and
 * answers questions about names and columns from that definition alone. The engine gets the same
 * definition object on each call, so what one call changes in it the next one sees.
 */
#include "Table.h"

#include "Engine.h"
#include "IndexKey.h"
#include "Text.h"

namespace jet {

const std::string& Table::name() const { return def_->name; }
const std::vector<Column>& Table::columns() const { return def_->columns; }

int Table::columnIndex(const std::string& n) const
{
    for (std::size_t i = 0; i < def_->columns.size(); ++i)
        if (sameName(def_->columns[i].name, n))
            return int(i);
    return -1;
}

const Column& Table::column(const std::string& n) const
{
    const int i = columnIndex(n);
    // columnIndex reports a miss as -1, which has to be caught before the cast to size_t turns it
    // into a huge position.
    if (i < 0)
        throw NotFoundError("Field '" + n + "' not found");
    return def_->columns[std::size_t(i)];
}

std::vector<RowId> Table::scan() const { return engine_->rowIds(*def_); }

void Table::forEachRow(const std::function<void(RowId, const std::vector<Value>&)>& visit) const
{
    engine_->forEachRow(*def_, visit);
}

std::vector<Value> Table::read(RowId row) const { return engine_->readRow(*def_, row); }
uint32_t Table::rowCount() const { return engine_->rowCount(*def_); }

RowId Table::insert(const std::vector<Value>& values) { return engine_->insert(*def_, values); }
void Table::update(RowId row, const std::vector<Value>& values) { engine_->update(*def_, row, values); }
void Table::remove(RowId row) { engine_->remove(*def_, row); }

std::vector<IndexEntry> Table::indexEntries(std::size_t realIndex) const
{
    return engine_->indexEntries(*def_, realIndex);
}

Bytes Table::indexKey(std::size_t realIndex, const std::vector<Value>& values) const
{
    if (realIndex >= def_->realIndexes.size())
        throw NotFoundError("No such index.");
    // The jet:: prefix is needed: inside the class the plain name finds this member, not the free
    // function.
    return jet::indexKey(*def_, def_->realIndexes[realIndex], values);
}

std::string Table::checkIndex(std::size_t realIndex) const { return engine_->checkIndex(*def_, realIndex); }

}  // namespace jet
