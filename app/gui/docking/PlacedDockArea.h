#pragma once
// The dock area of a work page: a canvas on which components stand at free
// pixel positions and sizes, may overlap, and are moved, snapped, selected
// and arranged with the mouse. It is shown in its own scrolled window, whose
// virtual size grows to cover every component. In stretch mode (the
// default) each component keeps its place as fractions of the window and
// follows the window when it is resized; components that fill their parent
// always cover the client area. Pages are alternative sets of components of
// which one is shown.

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/RubberBand.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class DockDropController;
class PlacedDockAreaWindow;

class PlacedDockArea : public DockArea, public ISelectionOwner {
public:
    struct Page {
        std::string id;  // empty for the default page
        std::vector<RefCountedGuardedPtr<DockComponent>> components;
    };

    explicit PlacedDockArea(PlacedDockAreaWindow* window);
    ~PlacedDockArea() override;

    // ---- component ----
    void getChildren(std::vector<DockComponent*>& out) override;
    int childCount() const override;
    DockComponent* childAt(int index) const override;
    void serialize(Archive& ar) override;
    void updateFlags() override;
    void replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                      RefCountedGuardedPtr<DockComponent> newChild) override;
    bool insertChild(RefCountedGuardedPtr<DockComponent> child, int index) override;
    bool canContain(DockComponent* other) override;
    void dispose() override;
    void moveWindowsTo(DockedWindowList& list) override;
    DockComponent* hitTest(int x, int y, DockComponent* excluded) override;
    void show(bool visible) override;
    bool isEmpty() const override;
    DockComponent* findComponentOfInfo(DockedWindowInfo* info) override;
    DockComponent* findComponentOfWindow(wxWindow* window) override;
    int indexOfChild(DockComponent* child) const override;

    // ---- area ----
    wxWindow* hostWindow() const override;
    void clear() override;
    wxRect componentToWindow(const wxRect& rect) const override;
    wxRect windowToComponent(const wxRect& rect) const override;
    void childRaised() override;
    wxRect screenRect() const override;
    wxRect layoutRect() const override;
    bool dockComponent(DockComponent* component, int position, DockComponent* target) override;
    bool dock(IDragDockSource* source, DockComponent* target, int position) override;
    void clampPoint(int& x, int& y) override;
    void selectionChanged() override;
    bool hasSelection() override { return !m_selection.empty(); }
    wxRect constrainResize(const wxRect& rect, int edgeFlags, DockComponent* excluded) override;
    wxRect constrainMove(const wxRect& rect, int edgeFlags) override;
    void resizeFinished() override;

    // ---- hooks of the work page ----
    virtual void componentPlaced(DockComponent*, wxPoint*) {}
    virtual void copySelection() {}
    virtual void pasteComponents() {}

    // ---- drag handler: moving components ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    // The drag of source starts at the screen point.
    void startMoveDrag(IDragDockSource* source, int button, const wxPoint& screenPoint);
    // The source the next drag moves (startMoveDrag sets it; otherwise the
    // drag's own source).
    void beginMove(IDragDockSource* source);
    // From a drag's start to its drop.
    DockDropController* dropController() const { return m_dropController.get(); }

    // ---- pages ----
    // vorn::Exception "Page ID already exists" for an id in use.
    Page& addPage(const std::string& id);
    Page* findPage(const std::string& id);
    int pageIndex(const std::string& id) const;
    void movePage(const std::string& id, int newIndex);
    void removePage(int index);
    void clearPages();
    Page& currentPage();
    const Page& currentPage() const;
    int currentPageIndex() const { return m_currentPageIndex; }
    int pageCount() const { return int(m_pages.size()); }
    // The name of the page at index; empty out of range.
    std::string pageIdAt(int index) const {
        return index >= 0 && index < pageCount() ? m_pages[size_t(index)].id : std::string();
    }
    void setCurrentPage(int index);
    int setCurrentPageById(const std::string& id);
    int pageOfComponent(DockComponent* component) const;
    void showPageOf(DockComponent* component);
    void showPages(bool visible);

    // ---- layout ----
    bool isStretchMode() const { return m_stretchMode; }
    void setStretchMode(bool on);
    void applyStretchLayout();
    bool applyFillParent();
    void updateVirtualSize();
    void suspendScrollUpdates(bool suspend) override;
    void setInsertionPoint(const wxPoint& screenPoint);
    // The size a component docked here is given: its best size, at least
    // its least one (200 where it names neither), whatever room is left.
    static wxSize insertionSize(const DockComponent& component);
    // Scrolls the window by as little as shows the rectangle (in component
    // coordinates) whole, or its top-left part where it is larger.
    void scrollIntoSight(const wxRect& rect);
    wxPoint insertionPoint() const { return m_insertionPoint; }
    int virtualSizeUpdates() const { return m_virtualSizeUpdates; }
    bool isUpdatingVirtualSize() const { return m_updatingVirtualSize; }

    // ---- selection ----
    void selectComponents(const std::vector<DockComponent*>& components);
    void selectInRect(const wxRect& rect);
    void deselectAt(const wxPoint& point) override;
    void clearSelection() override;
    void closeSelection();
    void closeComponent(RefCountedGuardedPtr<DockComponent> component);
    void moveSelection(int& dx, int& dy) override;
    void refreshSelection();
    void updateSelectionFrames(bool show);
    void updateOverlays();
    void positionOverlays();
    const std::vector<GuardedPtr<DockComponent>>& selection() const { return m_selection; }
    SelectedWindowsFrame* selectionFrame() const { return m_selectionFrame.get(); }
    RubberBandSelect& rubberBand() { return m_rubberBand; }

    // ---- selection owner ----
    wxWindow* selectionWindow() const override;
    void showSelectionContextMenu() override;

    PlacedDockAreaWindow* areaWindow() const { return m_window; }

    Signal<> pageChanged;
    Signal<> selectionUpdated;

protected:
    void layoutContent() override;

private:
    void init();
    void serializePage(Archive& ar, Page& page);
    void finishLoad();
    wxRect rectOf(const DockComponent* component) const;
    bool isInComponents(const DockComponent* component) const;
    void removeDead();
    void postVirtualSizeUpdate();

    PlacedDockAreaWindow* m_window;
    std::vector<Page> m_pages;
    Page m_defaultPage;
    int m_currentPageIndex = -1;
    std::vector<RefCountedGuardedPtr<DockComponent>> m_components;
    wxPoint m_dragStart;
    wxPoint m_dragMouseStart;
    IDragDockSource* m_dragSource = nullptr;
    RefCountedGuardedPtr<DockComponent> m_dragged;
    std::unique_ptr<DockDropController> m_dropController;
    wxPoint m_insertionPoint{-1, -1};
    wxPoint m_cascadePoint{0, 0};
    bool m_disposing = false;
    bool m_updatingVirtualSize = false;
    bool m_stretchMode = true;
    bool m_virtualSizeUpdatePosted = false;
    int m_scrollUpdateSuspension = 0;
    int m_virtualSizeUpdates = 0;
    RubberBandSelect m_rubberBand;
    wxWeakRef<SelectedWindowsFrame> m_selectionFrame;
    std::vector<GuardedPtr<DockComponent>> m_selection;
};

// The scrolled window that shows a placed area; it creates the area and
// destroys it with itself.
class PlacedDockAreaWindow : public gui::wx::ScrolledWindow {
public:
    explicit PlacedDockAreaWindow(wxWindow* parent);
    ~PlacedDockAreaWindow() override;

    PlacedDockArea* area() const { return m_area; }
    bool Show(bool show = true) override;

private:
    friend class PlacedDockArea;
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onScroll(wxScrollWinEvent& event);
    void onKey(wxKeyEvent& event);
    void onIdle(wxIdleEvent& event);

    PlacedDockArea* m_area = nullptr;
    wxPoint m_lastScreenPosition{-1, -1};
    int m_lineStep = 1;
};

}  // namespace vorn
