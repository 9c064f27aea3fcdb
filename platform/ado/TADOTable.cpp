#include "TADOTable.h"

#include "AdoErrors.h"
#include "Layout.h"

namespace ado {

void TADOTable::setTableName(const QString& name)
{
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

void TADOTable::setStoredProperty(const std::string& name, const vcl::layout::Value& value, vcl::ReadContext& context)
{
    if (name == "TableName")
        setTableName(value.qtext());
    else
        TCustomADODataSet::setStoredProperty(name, value, context);
}

}  // namespace ado
