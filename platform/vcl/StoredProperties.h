#pragma once
// The stored properties of the component classes: each class has one table of
// the properties a layout may set on it, by name, with the setter that applies
// the stored value. A property is looked up in the table of the component's
// own class, then in those of its base classes; a name that ends in ".*"
// stands for every property under that prefix.
//
//     const vcl::StoredProperties<TLabel> labelProperties{
//         {"Transparent", stored::boolean(&TLabel::setTransparent)},
//     };

#include "Layout.h"
#include "TControl.h"

#include <QMetaObject>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

using PropertySetter = std::function<void(TComponent&, const layout::Value&, ReadContext&)>;

// Applies one stored property; EReadError naming the component and the
// property when no table of its classes has it.
void applyStoredProperty(TComponent& component, const std::string& name, const layout::Value& value,
                         ReadContext& context);

void registerStoredProperties(const QMetaObject& cls, std::vector<std::pair<std::string, PropertySetter>> setters);

// The table of class C, registered while the program starts.
template <class C>
class StoredProperties {
public:
    using Setter = std::function<void(C&, const layout::Value&, ReadContext&)>;

    StoredProperties(std::initializer_list<std::pair<std::string, Setter>> setters)
        : StoredProperties(std::vector<std::pair<std::string, Setter>>(setters))
    {
    }
    explicit StoredProperties(const std::vector<std::pair<std::string, Setter>>& setters)
    {
        std::vector<std::pair<std::string, PropertySetter>> erased;
        for (const auto& [name, set] : setters)
            erased.emplace_back(name, [set](TComponent& c, const layout::Value& v, ReadContext& context) {
                set(static_cast<C&>(c), v, context);
            });
        registerStoredProperties(C::staticMetaObject, std::move(erased));
    }
};

// Setters for the common kinds of value.
namespace stored {

template <class C>
using Setter = std::function<void(C&, const layout::Value&, ReadContext&)>;

template <class C>
Setter<C> integer(void (C::*set)(int))
{
    return [set](C& c, const layout::Value& v, ReadContext&) { (c.*set)(static_cast<int>(v.integer())); };
}

template <class C>
Setter<C> boolean(void (C::*set)(bool))
{
    return [set](C& c, const layout::Value& v, ReadContext&) { (c.*set)(v.boolean()); };
}

template <class C>
Setter<C> boolean(bool C::*field)
{
    return [field](C& c, const layout::Value& v, ReadContext&) { c.*field = v.boolean(); };
}

template <class C>
Setter<C> text(void (C::*set)(const QString&))
{
    return [set](C& c, const layout::Value& v, ReadContext&) { (c.*set)(v.qtext()); };
}

// A colour stored by name ("#RRGGBB" or a system colour).
template <class C>
Setter<C> color(void (C::*set)(const QColor&))
{
    return [set](C& c, const layout::Value& v, ReadContext&) { (c.*set)(colorFromName(v.text())); };
}

template <class C>
Setter<C> color(QColor C::*field)
{
    return [field](C& c, const layout::Value& v, ReadContext&) { c.*field = colorFromName(v.text()); };
}

// An event, wired to a handler of the form being read.
template <class C, class Event>
Setter<C> handler(Event C::*field)
{
    return [field](C& c, const layout::Value& v, ReadContext& context) { c.*field = context.handler<Event>(v); };
}

// What a layout stores for the designer or for the screen and has no effect here.
template <class C>
Setter<C> ignored()
{
    return [](C&, const layout::Value&, ReadContext&) {};
}

}  // namespace stored

}  // namespace vcl
