#include "TADOQuery.h"

#include "Layout.h"
#include "SelectStatement.h"

namespace ado {

TADOQuery::TADOQuery(vcl::TComponent* owner) : TCustomADODataSet(owner), sql_([this] { checkInactive(); }) {}

QString TADOQuery::tableToOpen() const { return SelectStatement::parse(sql_.Text()).table; }

void TADOQuery::setStoredProperty(const std::string& name, const vcl::layout::Value& value, vcl::ReadContext& context)
{
    if (name == "SQL") {
        sql_.Clear();
        for (const std::string& line : value.list())
            sql_.Add(QString::fromStdString(line));
    } else {
        TCustomADODataSet::setStoredProperty(name, value, context);
    }
}

}  // namespace ado
