#pragma once
// A dataset named by its table's name.

#include "TCustomADODataSet.h"

namespace ado {

class TADOTable : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOTable(vcl::TComponent* owner = nullptr) : TCustomADODataSet(owner) {}

    QString TableName() const { return tableName_; }
    // Refused while the table is open.
    void setTableName(const QString& name);

    static const vcl::StoredProperties<TADOTable> storedProperties;  // what a layout may set

protected:
    QString tableToOpen() const override;

private:
    QString tableName_;
};

}  // namespace ado
