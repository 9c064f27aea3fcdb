#pragma once
// A dataset named by its statement, "select * from <table>".

#include "SqlText.h"
#include "TCustomADODataSet.h"

namespace ado {

class TADOQuery : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOQuery(vcl::TComponent* owner = nullptr);

    // The statement; refuses to change while the query is open.
    SqlText* SQL() { return &sql_; }

    static const vcl::StoredProperties<TADOQuery> storedProperties;  // what a layout may set

protected:
    QString tableToOpen() const override;

private:
    SqlText sql_;
};

}  // namespace ado
