#include "TComponent.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) : QObject(owner) {}

TComponent::~TComponent() = default;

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
    for (QObject* child : children())
        if (auto* component = qobject_cast<TComponent*>(child); component && index-- == 0)
            return component;
    return nullptr;
}

void TComponent::Release() { deleteLater(); }

}  // namespace vcl
