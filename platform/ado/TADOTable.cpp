/*
 * Supplies the base class's opening with a stored table name, which may be blank until then.
 */
#include "TADOTable.h"

#include "AdoErrors.h"
#include "Layout.h"
#include "StoredProperties.h"

namespace ado {

void TADOTable::setTableName(const QString& name)
{
    // Setting the same name again passes even while the table is open.
    if (name == tableName_)
        return;
    checkInactive();
    tableName_ = name;
}

QString TADOTable::tableToOpen() const
{
    if (tableName_.trimmed().isEmpty())
        raiseProvider(QStringLiteral("No table name has been given to open."));
    return tableName_;
}

const vcl::StoredProperties<TADOTable> TADOTable::storedProperties{
    {"TableName", vcl::stored::text(&TADOTable::setTableName)},
};

}  // namespace ado
