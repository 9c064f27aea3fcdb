#pragma once
// A data grid: rows of a data source's dataset in a table. The program's only
// grid sits on the never-shown print form and is bound to a dataset that is
// never opened, so it keeps the link and draws an empty table.

#include "StdCtrls.h"

#include <QPointer>

namespace vcl {

class TDBGrid : public TWinControl {
    Q_OBJECT
public:
    explicit TDBGrid(TComponent* owner);
    TDataSource* DataSource() const { return dataSource_; }
    void setDataSource(TDataSource* source) { dataSource_ = source; }
    QFont TitleFont;
    void setStoredProperty(const std::string& name, const layout::Value& value, ReadContext& context) override;

private:
    QPointer<TDataSource> dataSource_;
};

// Makes TDBGrid known to stored layouts.
void registerDataControls();

}  // namespace vcl
