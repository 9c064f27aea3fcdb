#pragma once
// Stored layouts: a form's components, their properties and the wiring of
// their events, kept as data apart from the form's handlers.
//
// A layout is a tree of nodes. Each node names a class (or carries the
// factory of one) and a component name and lists property assignments in the
// order they are applied. Reading a layout creates every component with the
// form as owner, puts controls into the control of the enclosing node, binds
// the form's fields, applies the properties through the classes' tables of
// stored properties, resolves component references once everything exists,
// and then tells each component it has been loaded. Anything that does not
// fit (an unknown class or property, a value of the wrong kind, a handler or
// reference that does not exist) raises EReadError naming the component and
// the property.
//
// A program's form declares its components in one table (one line per
// component: class, name, parent, properties) that yields its fields and,
// through layout::form() and layout::component(), its layout; handlers and
// references in that table are the form's own members, so a misspelt one
// does not compile.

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

using EventHandler = std::variant<TNotifyEvent, TKeyEvent, TKeyPressEvent, TCloseEvent, TCloseQueryEvent>;
using ComponentFactory = std::function<TComponent*(TComponent* owner)>;

namespace layout {

// A reference to another component: "Name" on the same form, "Form.Name", or
// a field of the form being read (set once every component exists).
struct Ref {
    std::string path;
    std::function<TComponent*(TForm&)> field = {};
};

// A handler of the form being read, bound to the form when it is read.
struct BoundHandler {
    std::function<EventHandler(TForm&)> bind;
};

namespace detail {
template <class F>
F& formAs(TForm& form);
}  // namespace detail

class Value {
public:
    Value(int v) : v_(static_cast<long long>(v)) {}  // NOLINT: layout tables read like the values they hold
    Value(long long v) : v_(v) {}                    // NOLINT
    Value(bool v) : v_(v) {}                         // NOLINT
    Value(const char* v) : v_(std::string(v)) {}     // NOLINT
    Value(std::string v) : v_(std::move(v)) {}       // NOLINT
    Value(std::vector<std::string> v) : v_(std::move(v)) {}  // NOLINT
    Value(Ref v) : v_(std::move(v)) {}               // NOLINT

    // A field of the form: a reference to the component it holds.
    template <class F, class C>
    Value(C* F::*field)  // NOLINT
        : v_(Ref{{}, [field](TForm& form) -> TComponent* { return detail::formAs<F>(form).*field; }})
    {
    }
    // A handler of the form, in any of the events' signatures.
    template <class F>
    Value(void (F::*method)(TComponent*))  // NOLINT
        : v_(bound<F>([method](F* self) { return TNotifyEvent([self, method](TComponent* s) { (self->*method)(s); }); }))
    {
    }
    template <class F>
    Value(void (F::*method)(TComponent*, std::uint16_t&, TShiftState))  // NOLINT
        : v_(bound<F>([method](F* self) {
              return TKeyEvent([self, method](TComponent* s, std::uint16_t& k, TShiftState sh) { (self->*method)(s, k, sh); });
          }))
    {
    }
    template <class F>
    Value(void (F::*method)(TComponent*, char16_t&))  // NOLINT
        : v_(bound<F>([method](F* self) {
              return TKeyPressEvent([self, method](TComponent* s, char16_t& k) { (self->*method)(s, k); });
          }))
    {
    }
    template <class F>
    Value(void (F::*method)(TComponent*, TCloseAction&))  // NOLINT
        : v_(bound<F>([method](F* self) {
              return TCloseEvent([self, method](TComponent* s, TCloseAction& a) { (self->*method)(s, a); });
          }))
    {
    }
    template <class F>
    Value(void (F::*method)(TComponent*, bool&))  // NOLINT
        : v_(bound<F>([method](F* self) {
              return TCloseQueryEvent([self, method](TComponent* s, bool& c) { (self->*method)(s, c); });
          }))
    {
    }

    // Each accessor raises EReadError when the value is of another kind.
    long long integer() const;
    bool boolean() const;
    const std::string& text() const;  // UTF-8
    QString qtext() const { return QString::fromStdString(text()); }
    const std::vector<std::string>& list() const;
    const Ref& ref() const;
    bool isRef() const { return std::holds_alternative<Ref>(v_); }
    const BoundHandler* boundHandler() const { return std::get_if<BoundHandler>(&v_); }

private:
    template <class F, class Make>
    static BoundHandler bound(Make make)
    {
        return {[make](TForm& form) -> EventHandler { return make(&detail::formAs<F>(form)); }};
    }

    std::variant<long long, bool, std::string, std::vector<std::string>, Ref, BoundHandler> v_;
};

struct Prop {
    std::string name;
    Value value;
};

using Props = std::vector<Prop>;

// Properties in the order given: a's, then b's.
inline Props operator+(Props a, const Props& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Node {
    std::string className;
    std::string name;
    std::vector<Prop> props;
    std::vector<Node> children;
    // A declared component: how it is made and the form's field that holds it.
    ComponentFactory create = {};
    std::function<void(TForm&, TComponent*)> bind = {};
};

// One line of a form's component table, before the lines are put into a tree.
struct Declared {
    Node node;
    std::string parent;
};

// The form's own line: its class and name and its window's properties.
inline Declared formLine(const char* className, const char* name, std::vector<Prop> props)
{
    return {Node{className, name, std::move(props), {}}, {}};
}

// A component line: the form's field that holds it (whose class is the
// component's), its name, the component it lies on and its properties.
template <class F, class C>
Declared component(C* F::*field, const char* name, const char* parent, std::vector<Prop> props)
{
    Node node{C::staticMetaObject.className(), name, std::move(props), {}};
    node.create = [](TComponent* owner) -> TComponent* { return new C(owner); };
    node.bind = [field](TForm& form, TComponent* c) { detail::formAs<F>(form).*field = static_cast<C*>(c); };
    return {std::move(node), parent};
}

// The layout of a component table: the first line is the form's own, every
// other line lies on a component declared above it. EReadError names a line
// whose parent is not.
Node tree(std::vector<Declared> lines);

}  // namespace layout

// The fields and handlers a form publishes by name, for layouts that name them.
class Published {
public:
    using Handler = EventHandler;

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
    // The event of a stored handler: a member of the form, or the name of a
    // published handler. EReadError when the form has no such handler or it
    // has another signature.
    template <class Event>
    Event handler(const layout::Value& value) const
    {
        if (const auto* bound = value.boundHandler()) {
            EventHandler h = bound->bind(*root_);
            if (auto* event = std::get_if<Event>(&h))
                return std::move(*event);
            throw rtl::EReadError("Invalid property value: the handler has another signature");
        }
        const std::string& name = value.text();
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

namespace layout::detail {
// The form being read as the class whose table declared the member.
template <class F>
F& formAs(TForm& form)
{
    auto* typed = dynamic_cast<F*>(&form);
    if (!typed)
        throw rtl::EReadError("Invalid property value: a member of another form");
    return *typed;
}
}  // namespace layout::detail

}  // namespace vcl
