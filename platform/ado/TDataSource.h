#pragma once
// Joins a dataset to the controls that show it. Nothing here is bound to
// controls, so it only names its dataset.

#include <QPointer>

#include "TADOQuery.h"
#include "TComponent.h"

namespace ado {

class TDataSource : public vcl::TComponent {
    Q_OBJECT
public:
    explicit TDataSource(vcl::TComponent* owner = nullptr) : vcl::TComponent(owner) {}

    TADOQuery* DataSet() const { return dataSet_; }
    void setDataSet(TADOQuery* dataSet) { dataSet_ = dataSet; }

private:
    QPointer<TADOQuery> dataSet_;
};

}  // namespace ado
