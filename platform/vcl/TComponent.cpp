/*
 * Builds ownership on QObject's child list: lookup and counting pick the components out of it, and
 * destruction empties it from the back. Immediate and deferred destruction both call
 * BeforeDestruction before the delete, while virtual calls still reach the derived class.
 */
#include "TComponent.h"

#include "Exception.h"
#include "StoredProperties.h"

#include <QEvent>

#include <vector>

namespace vcl {

TComponent::TComponent(TComponent* owner) : QObject(owner) {}

// Left to QObject's destructor, the owned components would go first created first and without
// BeforeDestruction.
TComponent::~TComponent() { DestroyComponents(); }

TComponent* TComponent::Owner() const { return qobject_cast<TComponent*>(parent()); }

TComponent* TComponent::FindComponent(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (QObject* child : children()) {
        auto* component = qobject_cast<TComponent*>(child);
        if (component && component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

int TComponent::ComponentCount() const
{
    int count = 0;
    for (QObject* child : children())
        if (qobject_cast<TComponent*>(child))
            ++count;
    return count;
}

TComponent* TComponent::Components(int index) const
{
    // Only components use up the index, so other child objects leave no gaps; an index out of
    // range gives null.
    for (QObject* child : children())
        if (auto* component = qobject_cast<TComponent*>(child); component && index-- == 0)
            return component;
    return nullptr;
}

void TComponent::destroy(TComponent* component)
{
    component->BeforeDestruction();
    delete component;
}

void TComponent::Free() { destroy(this); }

void TComponent::Release() { deleteLater(); }

bool TComponent::event(QEvent* e)
{
    // QObject::event deletes the object on this event, so the hook has to run first.
    if (e->type() == QEvent::DeferredDelete)
        BeforeDestruction();
    return QObject::event(e);
}

void TComponent::DestroyComponents()
{
    // The child list is read afresh each round, since destroying one component may remove or add
    // others.
    for (;;) {
        TComponent* last = nullptr;
        const auto& kids = children();
        for (auto it = kids.rbegin(); it != kids.rend() && !last; ++it)
            last = qobject_cast<TComponent*>(*it);
        if (!last)
            return;
        destroy(last);
    }
}

const StoredProperties<TComponent> TComponent::storedProperties{
    {"Name", stored::ignored<TComponent>()},  // set from the node itself
};

}  // namespace vcl
