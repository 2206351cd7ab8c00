#pragma once
// The vertical alternative to the tab bar: a narrow column of page icons
// down the left of a work area that widens over the content while the
// pointer rests on it (or stays wide when expanded), with lock and expand
// buttons and drag reordering. TabSidebarView pairs it with a page area and
// makes each page on its first activation.
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AutoScroller.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"
#include "framework/gui/grids/PageContainerSizer.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/gui/shell/TabPage.h"

#include <wx/sizer.h>
#include <wx/stopwatch.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

namespace vorn::gui::wx {

class AnimTimer;
class AppEventFilter;
class Button;
class ModelGridAuto;

struct TabSidebarItem : TabBarPage {
    bool enabled = true;

    TabSidebarItem() = default;
    TabSidebarItem(const TabBarPage& page) : TabBarPage(page) {}
    TabSidebarItem(const String& text, const Icon& i) : TabBarPage(text, i) {}
};

// Model roles of the sidebar's rows.
enum TabSidebarRole { TabSidebarWarningRole = 9, TabSidebarIconRole = 10 };

struct TabSidebarItemTraits : FieldTraits<TabSidebarItemTraits, TabSidebarItem> {
    TabSidebarItemTraits();
    String getDisplayText(const TabSidebarItem& item, int) const { return item.label; }
};

class TabSidebarItemModel : public VectorModel<TabSidebarItem, TabSidebarItemTraits> {
public:
    void append(const TabSidebarItem& item);
    // Rows first to last; nothing for an empty range.
    void eraseRows(int first, int last);
    // A row outside the model appends instead.
    void replace(int row, const TabSidebarItem& item);
    // The first row whose text in column equals text; false when none.
    bool findRow(int column, const String& text, bool caseSensitive, int& row) const;
};

class TabSidebarItemRenderer : public ModelTraitsRenderer<TabSidebarItemModel> {
public:
    explicit TabSidebarItemRenderer(TabSidebarItemModel* model);
    int preferredHeight(wxWindow* grid) override;
    void render(GridCellRenderInfo& info) override;
    const Icon& warningOverlay() const { return m_warningOverlay; }

private:
    Icon m_warningOverlay;
};

class TabSidebar : public Panel, public IDragSource, public IDragHandler {
public:
    static constexpr int kExpandMs = 150;
    static constexpr int kExpandDelayMs = 100;

    explicit TabSidebar(wxWindow* parent, TabSidebarItemModel* model = nullptr);
    ~TabSidebar() override;

    void setModel(TabSidebarItemModel* model);
    TabSidebarItemModel* model() const { return m_model.get(); }
    TabSidebarItem* item(TabPage page) const;
    int indexOf(TabPage page) const;
    TabSidebarItem* currentItem() const;
    TabPage currentPage() const;
    void selectPage(TabPage page);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void setButtonsShown(bool shown);
    void setDragReorder(bool on) { m_dragReorder = on; }
    void updateLayoutDeferred();
    void updateLayout();
    int rowHeight() const;
    int expandedWidth() const;

    Signal<TabSidebarItem*> itemActivated;
    Signal<wxContextMenuEvent&> contextMenuRequested;

    bool Show(bool show = true) override;
    bool Enable(bool enable = true) override;
    bool Reparent(wxWindowBase* parent) override;

    // Hover expansion: the pointer came over the column; one step of the
    // animation (t from 0 to 1 over 150 ms); the collapse.
    void onPointerMotion();
    void onExpandStep(double t);
    void collapse();
    bool isHoverExpanding() const { return m_hoverExpanding; }
    bool isAnimating() const { return m_animating; }
    // Where the pointer is, in screen coordinates; tests replace it.
    void setPointerSource(std::function<wxPoint()> source) { m_pointer = std::move(source); }
    // Whether the pointer lies over the column or its overlay.
    bool pointerOverSidebar() const;

    Panel* overlay() const { return m_overlay; }
    ModelGridAuto* grid() const { return m_grid; }
    Button* lockButton() const { return m_lockButton; }
    Button* expandButton() const { return m_expandButton; }
    int layoutCount() const { return m_layoutCount; }

    // IDragHandler / IDragSource
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    void onDragSourceEnd(bool) override {}
    TabPage draggedPage() const { return m_draggedPage; }
    TabPage targetPage() const { return m_targetPage; }
    bool insertBefore() const { return m_insertBefore; }

private:
    int sourceRowAt(const wxPoint& screen, wxRect* rowRect = nullptr) const;
    int sourceRowOfGridRow(int gridRow) const;
    int gridRowOfSourceRow(int sourceRow) const;
    void placeOverlay();
    void liftOverlay();
    void lowerOverlay();
    bool overlayLifted() const;
    void onActivate(const ModelIndex& index);
    void onContextMenu(wxContextMenuEvent& event);
    void onMouseDown(GridCellEvent& event);
    void onTick();
    void stopAnimation();
    int filterEvent(wxEvent& event);

    GuardedPtr<TabSidebarItemModel> m_model;
    SignalConnection m_modelConnection;
    std::unique_ptr<ModelProxyHide> m_proxy;
    Panel* m_overlay = nullptr;
    wxWeakRef<Panel> m_overlayRef;
    wxWeakRef<wxWindow> m_hoverWindow;
    ModelGridAuto* m_grid = nullptr;
    Button* m_lockButton = nullptr;
    Button* m_expandButton = nullptr;
    bool m_expanded = false;
    bool m_locked = false;
    bool m_hoverExpanding = false;
    bool m_animating = false;
    // While a menu of the column is open.
    bool m_menuOpen = false;
    wxStopWatch m_animationClock;
    RefCountedGuardedPtr<AnimTimer> m_timer;
    SignalConnection m_tick;
    wxRect m_fromRect, m_toRect;
    bool m_dragReorder = true;
    TabPage m_draggedPage, m_targetPage;
    bool m_insertBefore = false;
    AutoScroller m_autoScroller;
    bool m_layoutPending = false;
    int m_layoutCount = 0;
    bool m_selecting = false;
    wxPoint m_lastPointer{-1, -1};
    std::unique_ptr<AppEventFilter> m_filter;
    std::function<wxPoint()> m_pointer;
};

class TabSidebarView : public wxBoxSizer, public GuardedObject, public IEnable {
public:
    explicit TabSidebarView(wxWindow* parent);
    ~TabSidebarView() override;

    virtual void showItem(TabSidebarItem* item);
    void showPage(TabPage page);
    virtual void setPageEnabled(TabPage page, bool enabled);
    TabSidebar* sidebar() const { return m_sidebar; }
    TabSidebarItemModel* model() const { return m_sidebar ? m_sidebar->model() : nullptr; }
    PageContainerSizer* pages() const { return m_pages; }
    Panel* blankPanel() const { return m_blank; }

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool Detach(wxSizer* sizer) override;
    bool Detach(wxWindow* window) override;
    void Clear(bool deleteWindows = false) override;

    Signal<TabPage> pageShown;

private:
    TabSidebar* m_sidebar = nullptr;
    PageContainerSizer* m_pages = nullptr;
    Panel* m_blank = nullptr;
};

class TabSidebarWidget : public TabSidebarView {
public:
    explicit TabSidebarWidget(wxWindow* parent);
    ~TabSidebarWidget() override;
    TabSidebarItemModel& ownModel() { return *m_model; }

private:
    std::unique_ptr<TabSidebarItemModel> m_model;
};

}  // namespace vorn::gui::wx
