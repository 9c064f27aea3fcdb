/*
 * Forwards a field's reads and writes to its dataset by column index; a negative index, which a
 * close leaves behind, raises the closed-dataset error before it could index the dataset's
 * vectors.
 */
#include "TField.h"

#include "AdoErrors.h"
#include "TCustomADODataSet.h"

namespace ado {

QString TField::AsString() const
{
    if (column_ < 0)
        dataSet_->fail(messages::datasetClosed());
    return QString::fromStdString(dataSet_->valueAt(column_).toText());
}

void TField::setAsString(const QString& text)
{
    if (column_ < 0)
        dataSet_->fail(messages::datasetClosed());
    dataSet_->setValueAt(column_, text);
}

bool TField::IsNull() const
{
    if (column_ < 0)
        dataSet_->fail(messages::datasetClosed());
    return dataSet_->valueAt(column_).isNull();
}

}  // namespace ado
