#pragma once
// The root of one docking tree: one content component plus the floating
// ones, the area-wide switches its docked windows consult, and the layout
// of the whole tree, done once per burst of changes. The class has no window
// of its own: the concrete areas (the main frame's workspace, a work page's
// placed area) derive from a window class too, own the area and lay it out.

#include "app/gui/docking/DockComponent.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/DragDrop.h"

#include <any>
#include <functional>
#include <vector>

namespace vorn {

class Archive;
class IDragDockSource;

class DockArea : public DockComponent, public gui::wx::IDragHandler {
public:
    // 0: the workspace; 1: a placed area.
    enum Kind : int { Workspace = 0, Placed = 1 };

    explicit DockArea(int kind);
    ~DockArea() override;

    // ---- component ----
    void getChildren(std::vector<DockComponent*>& out) override;
    int childCount() const override;
    DockComponent* childAt(int index) const override;
    void updateSizeHints() override {}
    // Lays the tree out now, or, while layout is disabled, only notes that
    // one was asked for.
    void applyGeometry() final;
    void areaChanged(DockArea* oldArea, DockArea* newArea) override {}
    void updateFlags() override;
    void setContent(RefCountedGuardedPtr<DockComponent> content) override;
    void replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                      RefCountedGuardedPtr<DockComponent> newChild) override;
    bool canDrop(int position, const gui::wx::DragInfo& info, wxRect* rect) override;
    bool drop(IDragDockSource* source, int position) override;
    void dispose() override;
    void moveWindowsTo(DockedWindowList& list) override;
    DockComponent* hitTest(int x, int y, DockComponent* excluded) override;
    void show(bool visible) override;
    bool isEmpty() const override { return !m_content; }
    DockComponent* findComponentOfInfo(DockedWindowInfo* info) override;
    DockComponent* findComponentOfWindow(wxWindow* window) override;
    RCPtr<DockedWindowInfo> findInfoByTitle(const String& title) override;
    RCPtr<DockedWindowInfo> findInfoById(const std::string& id) override;
    int indexOfChild(DockComponent* child) const override;
    void serialize(Archive& ar) override;
    wxWindow* window() const override { return hostWindow(); }

    // ---- area ----
    virtual wxWindow* hostWindow() const = 0;
    // Every docked window of the tree leaves it; the content goes.
    virtual void clear();
    virtual wxRect componentToWindow(const wxRect& rect) const { return rect; }
    virtual wxRect windowToComponent(const wxRect& rect) const { return rect; }
    virtual wxRect componentToScreen(const wxRect& rect) const;
    virtual void childRaised() {}
    virtual void emitChanged() { changed(); }
    virtual std::any archiveContext(Archive& archive);
    // Where the content is laid out: on the screen, and in the coordinates
    // of the host window's parent.
    virtual wxRect screenRect() const;
    virtual wxRect layoutRect() const;
    // Docks an existing component at the position of the target (the area
    // itself when null).
    virtual bool dockComponent(DockComponent* component, int position, DockComponent* target);
    virtual bool dock(IDragDockSource* source, DockComponent* target, int position) = 0;
    virtual void clampPoint(int& x, int& y) {}
    virtual bool setAutoHide(DockComponent* component, bool on, bool restoreState) { return false; }
    virtual void closeAutoHidePanel(bool animate) {}
    virtual void removeAutoHide(DockComponent* component) {}
    virtual bool isAutoHidden(DockComponent* component) { return false; }
    virtual void selectionChanged() {}
    virtual bool hasSelection() { return false; }
    virtual bool isAutoHidePanelShowing(DockComponent* component) { return false; }
    virtual void startAutoHideTimer(int ms) {}
    virtual wxRect constrainResize(const wxRect& rect, int edgeFlags, DockComponent* component) { return rect; }
    virtual wxRect constrainMove(const wxRect& rect, int edgeFlags) { return rect; }
    virtual void resizeFinished() {}

    // ---- drag handler ----
    bool isImmediateDrag(const wxPoint&) override { return false; }

    // ---- switches and deferred layout ----
    // Coalesced: one queued layout serves any number of requests.
    void updateLayoutLater() override;
    bool isLayoutUpdateQueued() const { return m_layoutUpdateQueued; }
    void setLayoutEnabled(bool enabled);
    bool layoutEnabled() const { return m_layoutEnabled; }
    bool layoutRequested() const { return m_layoutRequested; }
    void setDragDockingAllowed(bool allowed);
    void setResizeAllowed(bool allowed);
    void setCloseAllowed(bool allowed);
    void setAutoHideAllowed(bool allowed);
    bool dragDockingAllowed() const { return m_dragDockingAllowed; }
    bool resizeAllowed() const { return m_resizeAllowed; }
    bool closeAllowed() const { return m_closeAllowed; }
    bool autoHideAllowed() const { return m_autoHideAllowed; }
    bool resizeHandlesAllowed() const { return m_resizeHandlesAllowed; }
    // One way: a side drop floats from then on.
    void setSideDropFloats();
    bool sideDropFloats() const { return m_sideDropFloats; }
    void setArchiveContextProvider(std::function<std::any(Archive&)> provider);
    int kind() const { return m_kind; }
    // The document placeholder of the tree, set by the placeholder itself.
    void setDocument(DockComponent* document) { m_document = document; }
    DockComponent* document() const { return m_document.get(); }

    DockComponent* content() const { return m_content.get(); }
    const std::vector<RefCountedGuardedPtr<DockComponent>>& floatingComponents() const { return m_floating; }
    void addFloating(RefCountedGuardedPtr<DockComponent> component);

    // Every living area, in creation order.
    static const std::vector<DockArea*>& allAreas();
    static DockComponent* findComponentOfWindowInAllAreas(wxWindow* window);

    // After the content was replaced.
    Signal<> changed;

protected:
    // Leaves the list of living areas: a concrete area calls it first as it
    // goes, so that a view destroyed with its components finds no half-torn
    // area when it asks for its docked window.
    void withdrawFromAllAreas();
    // The concrete area's layout of its tree; runs only while layout is
    // enabled, and clears the request afterwards.
    virtual void layoutContent() = 0;
    // Every request of a layout, also while layout is disabled.
    virtual void geometryRequested() {}

private:
    RefCountedGuardedPtr<DockComponent> m_content;
    std::vector<RefCountedGuardedPtr<DockComponent>> m_floating;
    bool m_layoutRequested = true;
    bool m_layoutEnabled = true;
    bool m_layoutUpdateQueued = false;
    bool m_dragDockingAllowed = true;
    bool m_resizeAllowed = true;
    bool m_closeAllowed = true;
    bool m_autoHideAllowed = true;
    bool m_resizeHandlesAllowed = true;
    bool m_sideDropFloats = false;
    std::function<std::any(Archive&)> m_archiveContextProvider;
    int m_kind;
    GuardedPtr<DockComponent> m_document;
    // The one reference the area holds on itself; never given back, so it
    // is never destroyed with the area.
    union SelfReference {
        SelfReference() {}
        ~SelfReference() {}
        RCPtr<DockArea> pointer;
    } m_selfReference;
};

}  // namespace vorn
