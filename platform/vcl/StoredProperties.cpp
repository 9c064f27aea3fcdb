/*
 * Keeps one table of setters for each registered class, keyed by its QMetaObject, and applies a
 * stored value by walking from the component's own class up through its superclasses. The first
 * table that knows the name wins, so a class can replace a setter of its base.
 */
#include "StoredProperties.h"

#include "Exception.h"

#include <map>

namespace vcl {

namespace {

using Table = std::map<std::string, PropertySetter>;

std::map<const QMetaObject*, Table>& tables()
{
    // Created on the first call, because tables are registered from static objects in other source
    // files, whose order of initialisation is not fixed.
    static std::map<const QMetaObject*, Table> t;
    return t;
}

const PropertySetter* find(const Table& table, const std::string& name)
{
    if (auto it = table.find(name); it != table.end())
        return &it->second;
    // An exact name goes before a prefix. "Font.Name" then tries "Font.*"; with several dots the
    // shortest prefix is tried first.
    for (auto dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
        if (auto it = table.find(name.substr(0, dot + 1) + "*"); it != table.end())
            return &it->second;
    return nullptr;
}

}  // namespace

void registerStoredProperties(const QMetaObject& cls, std::vector<std::pair<std::string, PropertySetter>> setters)
{
    Table& table = tables()[&cls];
    for (auto& [name, set] : setters)
        table[name] = std::move(set);
}

void applyStoredProperty(TComponent& component, const std::string& name, const layout::Value& value,
                         ReadContext& context)
{
    for (const QMetaObject* cls = component.metaObject(); cls; cls = cls->superClass()) {
        auto table = tables().find(cls);
        if (table == tables().end())
            continue;
        if (const PropertySetter* set = find(table->second, name)) {
            (*set)(component, value, context);
            return;
        }
    }
    throw rtl::EReadError("Error reading " + component.Name().toStdString() + "." + name + ": Property " + name +
                          " does not exist");
}

}  // namespace vcl
