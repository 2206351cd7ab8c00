#pragma once
// The leaf of a docking tree that shows user content: one or more view
// windows stacked in one place, one of them active and visible. Each view is
// described by a counted DockedWindowInfo, which reaches the view window only
// through a DockedWindowTarget, so docking never needs to know what a view
// is. The docked window owns the panel that carries the views and its frame,
// moves it with its state, follows the keyboard focus, and defers its own
// destruction when its last view closes.

#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockComponent.h"
#include "app/gui/docking/DockEvents.h"
#include "app/gui/docking/ResizeHandle.h"
#include "framework/core/Signal.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <climits>
#include <string>
#include <vector>

class wxBoxSizer;
class wxContextMenuEvent;

namespace vorn {

class DockedWindowPanel;
class DockTabStrip;
class FloatFrame;

// How a view window is reached from the docking tree.
class DockedWindowTarget : public RCObject {
public:
    virtual bool isSameTarget(const DockedWindowTarget* other) const = 0;
    virtual void focus() = 0;
    virtual wxWindow* window() const = 0;
    virtual void handleContextMenu(wxContextMenuEvent& event) = 0;
    virtual void handleDockQuery(DockQueryEvent& event) = 0;
    virtual void handleDockSourceQuery(DockSourceQueryEvent& event) = 0;
    virtual void handleDockInsert(DockInsertEvent& event) = 0;
    virtual void handleNotify(NotifyDockedWindowEvent& event) = 0;
    virtual void handleFlags(DockedWindowFlagsEvent& event) = 0;
    virtual void show(bool visible) = 0;
    virtual wxSize minSize() const = 0;
    virtual wxSize maxSize() const = 0;
    virtual wxPoint position() const = 0;
    virtual wxRect rect() const = 0;
    virtual void setRect(const wxRect& rect) = 0;
};

// The target of a plain window: every event goes to the window's own event
// handler. The window is watched, so a window the toolkit destroyed reads as
// null instead of dangling.
class DockedWindowTargetWindow : public DockedWindowTarget {
public:
    explicit DockedWindowTargetWindow(wxWindow* window) : m_window(window) {}

    bool isSameTarget(const DockedWindowTarget* other) const override;
    void focus() override;
    wxWindow* window() const override { return m_window.get(); }
    void handleContextMenu(wxContextMenuEvent& event) override;
    void handleDockQuery(DockQueryEvent& event) override;
    void handleDockSourceQuery(DockSourceQueryEvent& event) override;
    void handleDockInsert(DockInsertEvent& event) override;
    void handleNotify(NotifyDockedWindowEvent& event) override;
    void handleFlags(DockedWindowFlagsEvent& event) override;
    void show(bool visible) override;
    wxSize minSize() const override;
    wxSize maxSize() const override;
    wxPoint position() const override;
    wxRect rect() const override;
    void setRect(const wxRect& rect) override;

private:
    void pass(wxEvent& event);
    wxWeakRef<wxWindow> m_window;
};

enum DockedWindowAttributes : int32_t {
    DockedWindowAttributesNone = 0,
    // Closing the view only hides it; view and info stay.
    DockedWindowNonDestructiveClose = 1,
};

// One view window of a docked window.
class DockedWindowInfo : public RCObject {
public:
    DockedWindowInfo(wxWindow* window, const String& title, const gui::wx::Icon& icon, int32_t attributes);
    ~DockedWindowInfo() override;

    wxWindow* window() const { return target ? target->window() : nullptr; }

    // Moves the info to the front of the process-wide recently-used list.
    void touch();
    // 0 for the front; INT_MAX until first touched.
    int mruRank();

    // The geometry the view would have dragged out alone.
    void layoutFor(DockLayoutRecord& out) const;

    // Forwarders to the target; each does nothing without one.
    void focus();
    void show(bool visible);
    wxSize minSize() const;
    wxSize maxSize() const;
    wxRect rect() const;
    void notify(NotifyDockedWindowEvent& event);
    void flags(DockedWindowFlagsEvent& event);
    void dockQuery(DockQueryEvent& event);
    void dockSourceQuery(DockSourceQueryEvent& event);
    void dockInsert(DockInsertEvent& event);

    RCPtr<DockedWindowTarget> target;
    String title;
    std::string id;
    gui::wx::Icon icon;
    int32_t attributes = DockedWindowAttributesNone;
    bool hidden = false;
    int32_t bestWidth = -1;
    int32_t bestHeight = -1;
    // Buttons the view adds to the caption while it is the active one.
    std::vector<RCPtr<DockButton>> captionButtons;

private:
    friend struct DockedWindowMru;
    DockedWindowInfo* m_mruPrev = nullptr;
    DockedWindowInfo* m_mruNext = nullptr;
    bool m_mruLinked = false;
    int m_mruRank = INT_MAX;
};

// The views of one docked window in tab order, and the active one.
class DockedWindowList {
public:
    const std::vector<RCPtr<DockedWindowInfo>>& infos() const { return m_infos; }
    DockedWindowInfo* active() const { return m_active.get(); }
    bool empty() const { return m_infos.empty(); }
    int size() const { return int(m_infos.size()); }
    bool contains(const DockedWindowInfo* info) const;

    void add(RCPtr<DockedWindowInfo> info);
    // Clears the info's hidden mark; null empties the active view.
    void setActive(RCPtr<DockedWindowInfo> info);
    bool activateIfContained(DockedWindowInfo* info);
    bool activateWindow(wxWindow* window);
    // The first visible info after info, else the last visible one before.
    DockedWindowInfo* neighbourOf(const DockedWindowInfo* info) const;
    void hide(DockedWindowInfo* info);
    void remove(DockedWindowInfo* info);
    // Every info joins other; this list ends empty.
    void moveAllTo(DockedWindowList& other);
    int visibleCount() const;
    DockedWindowInfo* findByWindow(wxWindow* window) const;

    // (-1, -1) when no target gives one.
    wxSize minSize() const;
    wxSize maxSize() const;
    wxSize bestSize() const;

    // (old, new)
    Signal<DockedWindowInfo*, DockedWindowInfo*> activeChanged;

private:
    std::vector<RCPtr<DockedWindowInfo>> m_infos;
    RCPtr<DockedWindowInfo> m_active;
};

class DockedWindow : public DockComponent, public IDragDockSource, public IDragResizable {
public:
    DockedWindow();
    DockedWindow(wxWindow* view, const String& title, const gui::wx::Icon& icon, int32_t attributes);
    ~DockedWindow() override;

    // ---- component ----
    void getChildren(std::vector<DockComponent*>& out) override { out.clear(); }
    int childCount() const override { return 0; }
    DockComponent* childAt(int) const override { return nullptr; }
    void updateSizeHints() override;
    void applyGeometry() override;
    DockedWindow* asDockedWindow() override { return this; }
    void areaChanged(DockArea* oldArea, DockArea* newArea) override;
    void updateFlags() override;
    void setContent(RefCountedGuardedPtr<DockComponent>) override {}
    void replaceChild(RefCountedGuardedPtr<DockComponent>, RefCountedGuardedPtr<DockComponent>) override {}
    bool canDrop(int position, const gui::wx::DragInfo& info, wxRect* rect) override;
    bool drop(IDragDockSource* source, int position) override;
    void stateChanged(DockState newState, DockState oldState) override;
    void dispose() override;
    void moveWindowsTo(DockedWindowList& list) override;
    String title() const override;
    gui::wx::Icon icon() const override;
    void show(bool visible) override;
    void activate() override;
    bool activateWindow(wxWindow* window) override;
    bool activateInfo(DockedWindowInfo* info) override;
    void setWindowTitle(RCPtr<DockedWindowInfo> info, const String& title) override;
    bool setTitle(const String& title) override;
    void setWindowId(RCPtr<DockedWindowInfo> info, const std::string& id) override;
    RCPtr<DockedWindowInfo> findInfo(wxWindow* window) override;
    DockComponent* findComponentOfInfo(DockedWindowInfo* info) override;
    DockComponent* findComponentOfWindow(wxWindow* window) override;
    void setShowTitleBar(bool shown) override;
    void setShowBorder(bool shown) override;
    bool showTitleBar() const override { return m_titleBarShown; }
    bool showBorder() const override { return m_borderShown; }
    void bringToFront() override;
    wxWindow* window() const override;
    RCPtr<DockedWindowInfo> findInfoByTitle(const String& title) override;
    RCPtr<DockedWindowInfo> findInfoById(const std::string& id) override;
    wxSize decorationSize() const override;
    void serialize(Archive& ar) override;

    // ---- drag source ----
    void dragEnded(bool notDropped) override;
    int32_t dragData() override;
    void takeComponents(DockArea* area, bool peek, std::vector<RefCountedGuardedPtr<DockComponent>>& out) override;
    // Leaves the layout for the drag (closing an open flyout) and gives the
    // caption frame that follows the pointer.
    wxWindow* createDragFrame(DockArea* area) override;
    void dragLayout(DockLayoutRecord& out) override { out = layout(); }
    // Only a window with exactly one view asks it.
    void querySource(DockSourceQueryEvent& event) override;

    // ---- edge resizing (screen rectangles) ----
    // Takes the edges' new places through the area's clamps and limits
    // (Alt, ResizeIgnoreConstraints, skips the neighbours' limits).
    void resize(int edgeFlags, const wxRect& rect) override;
    wxRect rect() override;
    void resizeEnded() override;
    bool beginMove(int button, const wxPoint& screenPoint) override;

    // ---- dragging ----
    // Starts a docking drag of this window through the area's drag handler,
    // where the area allows one and the window may move.
    void beginDrag(int button, const wxPoint& screenPoint);

    // ---- own ----
    RCPtr<DockedWindowInfo> activeInfo() const { return RCPtr<DockedWindowInfo>(m_windows.active()); }
    const DockedWindowList& windows() const { return m_windows; }
    DockedWindowList& windowList() { return m_windows; }
    DockTabStrip* tabStrip() const { return m_tabStrip.get(); }
    // Shown while more than one view has a tab, never while auto-hidden.
    void updateTabStrip();
    DockedWindowPanel* panel() const { return m_panel; }
    // The tool window the panel lives in while the window floats.
    FloatFrame* floatFrame() const;
    DockCaption* caption() const { return m_caption.get(); }
    DockButton* closeButton() const { return m_closeButton; }
    DockButton* pinButton() const { return m_pinButton; }
    // The pin button shows where auto-hiding is allowed outside placed
    // areas, the close button where closing is allowed.
    void updatePinButton();
    void updateCloseButton();
    bool isFocused() const { return m_focused; }
    // Only while the area exists and allows closing.
    void closeInfo(RCPtr<DockedWindowInfo> info);
    void closeActive() { closeInfo(activeInfo()); }
    // The first view that is w or lies inside it; false when there is none.
    bool closeWindow(wxWindow* window);
    void adoptWindows(DockedWindowList& list);
    // A view lives in one docked window at a time: the others that still
    // list it (the place it was moved away from, by a layout, the view
    // registry or a command) drop it, and go when it was their last.
    void releaseFromOtherWindows(wxWindow* view);
    // Drops the view's record without touching the view, which lives
    // elsewhere now.
    void forgetView(wxWindow* view);
    void applyDecorations();
    void updateStyleFallback();
    void notifyAreaChanged();

private:
    friend class DockedWindowPanel;
    void setUpPanel();
    void createPanel();
    void buildPanelContents();
    void panelDestroyed() {
        m_panel = nullptr;
        m_contentSizer = nullptr;
        m_outerSizer = nullptr;
        m_closeButton = m_pinButton = nullptr;
    }
    void createCaption(const String& title);
    FloatFrame* createFloatFrame();
    // The floating frame's geometry in a layout, while there is a frame.
    void serializeFloatGeometry(Archive& ar);
    void destroyFloatFrame();
    bool captionShown() const;
    bool tabStripWanted() const;
    wxWindow* parentWindowForPanel() const;
    void onFocusChanged(wxWindow* lost, wxWindow* gained);
    static int onPress(void* context, wxEvent& event);
    void onActiveChanged(DockedWindowInfo* oldInfo, DockedWindowInfo* newInfo);
    void sendNotify(DockedWindowInfo* info);

    DockedWindowPanel* m_panel = nullptr;
    GuardedPtr<FloatFrame> m_floatFrame;
    GuardedPtr<DockCaption> m_caption;
    GuardedPtr<DockTabStrip> m_tabStrip;
    DockButton* m_closeButton = nullptr;
    DockButton* m_pinButton = nullptr;
    wxBoxSizer* m_outerSizer = nullptr;
    wxBoxSizer* m_contentSizer = nullptr;
    DockedWindowList m_windows;
    bool m_focused = false;
    bool m_titleBarShown = true;
    bool m_borderShown = true;
    bool m_contentsBuilt = false;
    bool m_focusConnected = false;
};

// A view window's own style values, offered to its docked window as the
// fallback of the window's style sheet.
class IDefaultStyleProvider {
public:
    virtual ~IDefaultStyleProvider() = default;
    virtual gui::wx::StyleSheet* defaultStyleSheet() = 0;
};

}  // namespace vorn
