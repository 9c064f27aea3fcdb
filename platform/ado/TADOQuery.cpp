/*
 * Parses the statement afresh whenever the base class asks for a table, so no table name is stored
 * here; a layout's SQL list replaces the old lines rather than adding to them.
 */
#include "TADOQuery.h"

#include "Layout.h"
#include "StoredProperties.h"
#include "SelectStatement.h"

namespace ado {

TADOQuery::TADOQuery(vcl::TComponent* owner) : TCustomADODataSet(owner), sql_([this] { checkInactive(); }) {}

QString TADOQuery::tableToOpen() const { return SelectStatement::parse(sql_.Text()).table; }

const vcl::StoredProperties<TADOQuery> TADOQuery::storedProperties{
    {"SQL",
     [](TADOQuery& q, const vcl::layout::Value& v, vcl::ReadContext&) {
         q.sql_.Clear();
         for (const std::string& line : v.list())
             q.sql_.Add(QString::fromStdString(line));
     }},
};

}  // namespace ado
