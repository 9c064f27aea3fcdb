/*
 * Builds a form's components from a tree of layout nodes. readLayout drives the work: readNode
 * creates the components depth first and applies their properties, then fields are bound,
 * references between components are resolved, and the loading state is ended before Loaded is
 * called. The tree can come from a flat table through tree(), and Value checks the kind of each
 * stored property. Classes and resources are looked up by name in registries that must be filled
 * beforehand.
 */
#include "Layout.h"

#include "StoredProperties.h"
#include "TApplication.h"
#include "TControl.h"
#include "TForm.h"

#include <map>

namespace vcl {

namespace layout {

namespace {
// Never returns, which is why the accessors below can end with a call to it instead of a return.
[[noreturn]] void wrongKind(const char* expected)
{
    throw rtl::EReadError(std::string("Invalid property value: expected ") + expected);
}
}  // namespace

// The kind must match exactly: a Value holding True is refused here, not read as 1.
long long Value::integer() const
{
    if (auto* v = std::get_if<long long>(&v_))
        return *v;
    wrongKind("a number");
}

bool Value::boolean() const
{
    if (auto* v = std::get_if<bool>(&v_))
        return *v;
    wrongKind("True or False");
}

// The reference points into the Value, so it must not outlive it.
const std::string& Value::text() const
{
    if (auto* v = std::get_if<std::string>(&v_))
        return *v;
    wrongKind("a text");
}

const std::vector<std::string>& Value::list() const
{
    if (auto* v = std::get_if<std::vector<std::string>>(&v_))
        return *v;
    wrongKind("a list");
}

const Ref& Value::ref() const
{
    if (auto* v = std::get_if<Ref>(&v_))
        return *v;
    wrongKind("a component reference");
}

namespace {
// Searches depth first, so of two nodes with the same name the earlier one in that order is found.
Node* findNode(Node& node, const std::string& name)
{
    if (node.name == name)
        return &node;
    for (Node& child : node.children)
        if (Node* found = findNode(child, name))
            return found;
    return nullptr;
}
}  // namespace

Node tree(std::vector<Declared> lines)
{
    // The first line is the root and must name no parent.
    if (lines.empty() || !lines.front().parent.empty())
        throw rtl::EReadError("A component table starts with its form");
    Node root = std::move(lines.front().node);
    for (auto line = lines.begin() + 1; line != lines.end(); ++line) {
        // Only nodes already placed can be found, so parents come before their children: Form1,
        // then Panel1 on Form1, then Button1 on Panel1. Children keep the order of the table.
        Node* parent = findNode(root, line->parent);
        if (!parent)
            throw rtl::EReadError("Component " + line->node.name + " lies on " + line->parent +
                                  ", which is not declared above it");
        parent->children.push_back(std::move(line->node));
    }
    return root;
}

}  // namespace layout

void Published::bindField(const std::string& name, TComponent* component) const
{
    // A component for which no field was published is skipped without an error.
    if (auto it = fields_.find(name); it != fields_.end())
        it->second(component);
}

const Published::Handler* Published::findHandler(const std::string& name) const
{
    auto it = handlers_.find(name);
    // The pointer leads into the map and is null for an unknown name.
    return it == handlers_.end() ? nullptr : &it->second;
}

// Puts off an assignment whose target may not be created yet, such as a reference to a component
// declared further down. readLayout runs these in the order they were added.
void ReadContext::fixup(const layout::Ref& ref, std::function<void(TComponent*)> assign)
{
    fixups_.emplace_back(ref, std::move(assign));
}

namespace {

std::map<std::string, ComponentFactory>& classes()
{
    static std::map<std::string, ComponentFactory> c;
    return c;
}

std::map<std::string, std::span<const std::uint8_t>>& resources()
{
    static std::map<std::string, std::span<const std::uint8_t>> r;
    return r;
}

// "Edit1" means a component of this form, or the form itself if the name matches. "Form2.Edit1" is
// split at the first dot. Gives null when nothing is found, which the caller reports.
TComponent* resolve(const std::string& path, TForm& root)
{
    auto dot = path.find('.');
    if (dot == std::string::npos) {
        if (root.Name().compare(QString::fromStdString(path), Qt::CaseInsensitive) == 0)
            return &root;
        return root.FindComponent(QString::fromStdString(path));
    }
    // "Form.Component": another form, found by its component name among the application's.
    QString formName = QString::fromStdString(path.substr(0, dot));
    TComponent* form = nullptr;
    if (root.Name().compare(formName, Qt::CaseInsensitive) == 0)
        form = &root;
    else if (Application)
        form = Application->FindComponent(formName);
    return form ? form->FindComponent(QString::fromStdString(path.substr(dot + 1))) : nullptr;
}

using DeclaredComponents = std::vector<std::pair<const layout::Node*, TComponent*>>;

void readNode(const layout::Node& node, TComponent& component, TForm& root, ReadContext& context,
              DeclaredComponents& declared)
{
    // A component's own properties are applied before its children exist.
    for (const auto& prop : node.props) {
        try {
            applyStoredProperty(component, prop.name, prop.value, context);
        } catch (const rtl::EReadError& e) {
            std::string message = e.what();
            // A message that already has the prefix passes unchanged, so the place is not named
            // twice.
            if (message.rfind("Error reading", 0) == 0)
                throw;
            throw rtl::EReadError("Error reading " + node.name + "." + prop.name + ": " + message);
        }
    }
    for (const auto& childNode : node.children) {
        TComponent* child = nullptr;
        // A node with its own create function needs no registered class.
        if (childNode.create) {
            // The form owns every component however deeply it is nested, so readLayout can collect
            // them all as its direct children. Nesting on screen comes from setParent below.
            child = childNode.create(&root);
        } else {
            auto it = classes().find(childNode.className);
            if (it == classes().end())
                throw rtl::EReadError("Class " + childNode.className + " not found");
            child = it->second(&root);
        }
        // The stored pointer leads into the caller's tree, which stays alive throughout
        // readLayout.
        if (childNode.bind)
            declared.emplace_back(&childNode, child);
        // Set before the name, parent and properties, so that these changes already happen in the
        // loading state.
        child->setLoading(true);
        child->setName(QString::fromStdString(childNode.name));
        // Components that are not controls need no parent window and skip this.
        if (auto* control = qobject_cast<TControl*>(child)) {
            auto* parent = qobject_cast<TWinControl*>(&component);
            if (!parent)
                throw rtl::EReadError("Control " + childNode.name + " has no parent window");
            control->setParent(parent);
        }
        // Comes after setParent, so a control has its parent when its properties are applied.
        readNode(childNode, *child, root, context, declared);
    }
}

}  // namespace

void registerClass(const std::string& className, ComponentFactory factory) { classes()[className] = std::move(factory); }
bool isClassRegistered(const std::string& className) { return classes().count(className) != 0; }

// Only the span is stored, so the bytes must outlive their registration. A repeated name replaces
// the earlier entry.
void registerResource(const std::string& name, std::span<const std::uint8_t> bytes) { resources()[name] = bytes; }

std::span<const std::uint8_t> findResource(const std::string& name)
{
    auto it = resources().find(name);
    if (it == resources().end())
        throw rtl::EReadError("Resource " + name + " not found");
    return it->second;
}

void readLayout(TForm& form, const layout::Node& root, const Published& published)
{
    ReadContext context;
    context.root_ = &form;
    context.published_ = &published;
    form.setName(QString::fromStdString(root.name));
    form.setLoading(true);
    DeclaredComponents declared;
    readNode(root, form, form, context, declared);
    // The form's fields are bound once every component exists.
    const auto components = form.findChildren<TComponent*>(QString(), Qt::FindDirectChildrenOnly);
    for (TComponent* c : components)
        published.bindField(c->Name().toStdString(), c);
    // Nodes with a bind function set their fields here, before the references below, whose field
    // functions read from the form.
    for (auto& [node, component] : declared)
        node->bind(form, component);
    for (auto& [ref, assign] : context.fixups_) {
        // A reference gives either a field function or a path; the function wins when both are
        // set.
        TComponent* target = ref.field ? ref.field(form) : resolve(ref.path, form);
        if (!target)
            throw rtl::EReadError("Invalid property path: " + ref.path + " not found");
        assign(target);
    }
    // Loading ends for all components before the first Loaded call, so none of these calls meets a
    // sibling still marked as loading. The form comes last in both passes.
    for (TComponent* c : components)
        c->setLoading(false);
    form.setLoading(false);
    for (TComponent* c : components)
        c->Loaded();
    form.Loaded();
}

}  // namespace vcl
