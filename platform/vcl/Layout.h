#pragma once
// Stored layouts: a form's components, their properties and the wiring of
// their events, kept as data apart from the form's handlers.
//
// A layout is a tree of nodes. Each node names a registered class and a
// component name and lists property assignments in the order they are
// applied. Reading a layout creates every component with the form as owner,
// puts controls into the control of the enclosing node, binds the form's
// published fields by name, applies the properties, resolves component
// references once everything exists, and then tells each component it has
// been loaded. Anything that does not fit (an unknown class or property, a
// value of the wrong kind, a handler or reference that does not exist) raises
// EReadError naming the component and the property.

#include "Exception.h"
#include "Types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vcl {

class TComponent;
class TForm;

namespace layout {

// A reference to another component: "Name" on the same form, or "Form.Name".
struct Ref {
    std::string path;
};

class Value {
public:
    Value(int v) : v_(static_cast<long long>(v)) {}  // NOLINT: layout tables read like the values they hold
    Value(long long v) : v_(v) {}                    // NOLINT
    Value(bool v) : v_(v) {}                         // NOLINT
    Value(const char* v) : v_(std::string(v)) {}     // NOLINT
    Value(std::string v) : v_(std::move(v)) {}       // NOLINT
    Value(std::vector<std::string> v) : v_(std::move(v)) {}  // NOLINT
    Value(Ref v) : v_(std::move(v)) {}               // NOLINT

    // Each accessor raises EReadError when the value is of another kind.
    long long integer() const;
    bool boolean() const;
    const std::string& text() const;  // UTF-8
    QString qtext() const { return QString::fromStdString(text()); }
    const std::vector<std::string>& list() const;
    const Ref& ref() const;
    bool isRef() const { return std::holds_alternative<Ref>(v_); }

private:
    std::variant<long long, bool, std::string, std::vector<std::string>, Ref> v_;
};

struct Prop {
    std::string name;
    Value value;
};

struct Node {
    std::string className;
    std::string name;
    std::vector<Prop> props;
    std::vector<Node> children;
};

}  // namespace layout

// The fields and handlers a form publishes, found by name while its layout is read.
class Published {
public:
    using Handler = std::variant<TNotifyEvent, TKeyEvent, TKeyPressEvent, TCloseEvent, TCloseQueryEvent>;

    template <class T>
    void field(const std::string& name, T*& slot)
    {
        fields_[name] = [&slot, name](TComponent* component) {
            auto* typed = dynamic_cast<T*>(component);
            if (component && !typed)
                throw rtl::EReadError("Field " + name + " has the wrong class");
            slot = typed;
        };
    }

    template <class C>
    void handler(const std::string& name, C* self, void (C::*method)(TComponent*))
    {
        handlers_[name] = TNotifyEvent([self, method](TComponent* s) { (self->*method)(s); });
    }
    template <class C>
    void handler(const std::string& name, C* self, void (C::*method)(TComponent*, std::uint16_t&, TShiftState))
    {
        handlers_[name] = TKeyEvent([self, method](TComponent* s, std::uint16_t& k, TShiftState sh) { (self->*method)(s, k, sh); });
    }
    template <class C>
    void handler(const std::string& name, C* self, void (C::*method)(TComponent*, char16_t&))
    {
        handlers_[name] = TKeyPressEvent([self, method](TComponent* s, char16_t& k) { (self->*method)(s, k); });
    }
    template <class C>
    void handler(const std::string& name, C* self, void (C::*method)(TComponent*, TCloseAction&))
    {
        handlers_[name] = TCloseEvent([self, method](TComponent* s, TCloseAction& a) { (self->*method)(s, a); });
    }
    template <class C>
    void handler(const std::string& name, C* self, void (C::*method)(TComponent*, bool&))
    {
        handlers_[name] = TCloseQueryEvent([self, method](TComponent* s, bool& c) { (self->*method)(s, c); });
    }

    // A handler that is not a method, for forms put together in code.
    void handler(const std::string& name, Handler h) { handlers_[name] = std::move(h); }

    // Binds the field of that name, if the form has one.
    void bindField(const std::string& name, TComponent* component) const;
    const Handler* findHandler(const std::string& name) const;

private:
    std::map<std::string, std::function<void(TComponent*)>> fields_;
    std::map<std::string, Handler> handlers_;
};

// What a component needs while one of its properties is read.
class ReadContext {
public:
    // The event of the stored handler name; EReadError when the form has no
    // such handler or it has another signature.
    template <class Event>
    Event handler(const std::string& name) const
    {
        const auto* found = published_ ? published_->findHandler(name) : nullptr;
        if (!found)
            throw rtl::EReadError("Invalid property value: no handler " + name);
        if (const auto* event = std::get_if<Event>(found))
            return *event;
        throw rtl::EReadError("Invalid property value: handler " + name + " has another signature");
    }

    // Delays the assignment of a reference until every component exists.
    void fixup(const layout::Ref& ref, std::function<void(TComponent*)> assign);

    TForm* root() const { return root_; }

private:
    friend void readLayout(TForm& form, const layout::Node& root, const Published& published);
    TForm* root_ = nullptr;
    const Published* published_ = nullptr;
    std::vector<std::pair<layout::Ref, std::function<void(TComponent*)>>> fixups_;
};

// Classes that a layout may name.
using ComponentFactory = std::function<TComponent*(TComponent* owner)>;
void registerClass(const std::string& className, ComponentFactory factory);
template <class T>
void registerClass(const std::string& className)
{
    registerClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
bool isClassRegistered(const std::string& className);

// Named binary resources that layouts refer to (pictures, icons).
void registerResource(const std::string& name, std::span<const std::uint8_t> bytes);
std::span<const std::uint8_t> findResource(const std::string& name);  // EReadError when missing

// Reads the layout into the form: the root node's properties apply to the form itself.
void readLayout(TForm& form, const layout::Node& root, const Published& published);

}  // namespace vcl
