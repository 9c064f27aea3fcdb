#pragma once
// A component: a name, an owner and the components it owns. An owner destroys
// what it owns. Built on QObject, whose parent is the owner: ownership, names
// and lookup by name come from Qt. A control's widget is a separate object with
// its own visual parent; the component that wraps it is what the owner owns.
//
// Destruction goes through Free(), Release() or the owner: each runs
// BeforeDestruction() (where a form fires OnDestroy) while the whole object
// still exists, then destroys the owned components, last created first.

#include <QObject>
#include <QString>

#include <string>

namespace vcl {

template <class C>
class StoredProperties;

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

    // Destroys the component now.
    void Free();
    // Destroys the component on a later turn of the event loop.
    void Release();

    static const StoredProperties<TComponent> storedProperties;  // what a layout may set
    // Called once the whole layout has been read and references are resolved.
    virtual void Loaded() {}
    // True while a layout is being read into the component.
    bool Loading() const { return loading_; }
    void setLoading(bool on) { loading_ = on; }

protected:
    virtual void BeforeDestruction() {}
    // Destroys every owned component, last created first.
    void DestroyComponents();
    bool event(QEvent* event) override;

private:
    static void destroy(TComponent* component);
    bool loading_ = false;
};

}  // namespace vcl
