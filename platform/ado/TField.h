#pragma once
// One column of an open query, read and written as text through the query's
// current row. A field outlives a close of its query (a caller may still hold
// it) but then belongs to no result and refuses to be read or written.

#include <QString>

namespace ado {

class TCustomADODataSet;

class TField {
public:
    QString FieldName() const { return name_; }

    // The current row's value as text; empty for NULL and when there is no current row.
    QString AsString() const;
    // Puts the text into the edit buffer; the query must be in edit or insert mode.
    void setAsString(const QString& text);

    bool IsNull() const;

private:
    friend class TCustomADODataSet;
    TField(TCustomADODataSet* dataSet, QString name) : dataSet_(dataSet), name_(std::move(name)) {}

    TCustomADODataSet* dataSet_;
    QString name_;
    int column_ = -1;  // in the open result's columns; -1 while the query is closed
};

}  // namespace ado
