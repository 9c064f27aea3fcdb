#pragma once
// A form: a top-level window built from its stored layout, with its handlers.
//
// Building (Create) reads the class's stored layout into the new object, then
// runs OnCreate; a failure in OnCreate goes to the application's handler and
// the form still comes into being, a failure while reading destroys it again.
// Closing asks OnCloseQuery, then OnClose with the action "hide"; the action
// decides: none keeps the form, the main form ends the application, any other
// form hides, minimises or frees itself on a later turn of the event loop.

#include "Desktop.h"
#include "Layout.h"
#include "TControl.h"

#include <QIcon>
#include <QMargins>
#include <QSize>

#include <optional>

namespace vcl {

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TWinControl {
    Q_OBJECT
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Allocates the form, stores it into *reference before it is built and
    // empties the reference again when building fails.
    template <class T>
    static T* Create(TComponent* owner, T** reference = nullptr)
    {
        void* memory = ::operator new(sizeof(T));
        if (reference)
            *reference = static_cast<T*>(memory);
        T* form = nullptr;
        try {
            form = new (memory) T(owner);
        } catch (...) {
            if (reference)
                *reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        try {
            form->construct();
        } catch (...) {
            if (reference)
                *reference = nullptr;
            delete form;
            throw;
        }
        return form;
    }

    QWidget* window() const;
    QWidget* clientWidget() const override;
    QRect clientRect() const override;

    bool KeyPreview = false;
    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void setVisible(bool visible) override;
    void SetBounds(int left, int top, int width, int height) override;  // outer frame, in screen coordinates
    void Close();
    bool CloseQuery();

    unsigned BorderIcons() const { return borderIcons_; }
    void setBorderIcons(unsigned icons);
    TWindowState WindowState() const;
    void setWindowState(TWindowState state);
    bool Active() const;
    // The control inside this form that has the focus, or null.
    TWinControl* ActiveControl() const;
    QIcon Icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    // The size of the area inside the frame; the outer size follows.
    void setClientSize(int width, int height);
    void setAutoScroll(bool on);

    static const StoredProperties<TForm> storedProperties;  // what a layout may set
    void Loaded() override;

protected:
    virtual const layout::Node* StoredLayout() const { return nullptr; }
    virtual void DeclarePublished(Published&) {}
    void BeforeDestruction() override;
    void captionChanged() override;
    void appearanceChanged() override;

private:
    friend class FormWindow;
    void construct();
    void applyWindowFlags();
    void updateScrollExtent();
    void windowShown();
    // The frame around the window as it stands now (the window manager's word where there is one).
    QMargins frame() const;
    void applyOuterSize(std::optional<QMargins> frameNow = std::nullopt);
    void desktopChanged(desktop::Change change);

    QWidget* content_ = nullptr;
    unsigned borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    std::string borderStyle_ = "bsSizeable";
    int clientWidth_ = 0, clientHeight_ = 0;
    QIcon icon_;
    QSize appliedClientSize_;
    bool maximiseRequested_ = false;
    bool maximisedSeen_ = false;
    bool destroying_ = false;
};

}  // namespace vcl
