/*
 * Builds the grid on an empty table widget and loads its stored properties, passing names it does
 * not handle to the base class.
 */
#include "DBGrids.h"

#include "Layout.h"

#include <QTableWidget>

namespace vcl {

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner)
{
    setWidget(new QTableWidget(0, 0));
}

void TDBGrid::setStoredProperty(const std::string& name, const layout::Value& value, ReadContext& context)
{
    if (name == "DataSource") {
        // The type check sits in the callback, which gets the component itself; the path is
        // captured by value for the error message.
        context.fixup(value.ref(), [this, path = value.ref().path](TComponent* c) {
            auto* source = qobject_cast<TDataSource*>(c);
            if (!source)
                throw rtl::EReadError("Invalid property value: " + path + " is no data source");
            dataSource_ = source;
        });
    } else if (name == "TitleFont.Name") {
        TitleFont.setFamily(value.qtext());
    } else if (name == "TitleFont.Height") {
        // The sign is dropped, so a stored -11 becomes 11 pixels.
        TitleFont.setPixelSize(static_cast<int>(std::abs(value.integer())));
    } else if (name == "TitleFont.Charset" || name == "TitleFont.Color" || name == "TitleFont.Style") {
        // The title font's glyphs come from Unicode text like every other font's.
    } else {
        TWinControl::setStoredProperty(name, value, context);
    }
}

void registerDataControls()
{
    // Lets callers register repeatedly without a second registration.
    if (!isClassRegistered("TDBGrid"))
        registerClass<TDBGrid>("TDBGrid");
}

}  // namespace vcl
