#pragma once
// A component: a name, an owner and the components it owns. An owner destroys
// what it owns. Built on QObject, whose parent is the owner: ownership, names
// and lookup by name come from Qt. A control's widget is a separate object with
// its own visual parent; the component that wraps it is what the owner owns.

#include <QObject>
#include <QString>

namespace vcl {

class TComponent : public QObject {
    Q_OBJECT
public:
    explicit TComponent(TComponent* owner = nullptr);
    ~TComponent() override;

    QString Name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }

    TComponent* Owner() const;

    // The directly owned component of that name (names compare without case, as
    // the class library compares them), or null.
    TComponent* FindComponent(const QString& name) const;

    int ComponentCount() const;
    TComponent* Components(int index) const;

    // Destroys the component on a later turn of the event loop.
    void Release();
};

}  // namespace vcl
