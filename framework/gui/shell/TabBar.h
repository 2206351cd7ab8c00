#pragma once
// The owner-drawn strip of tabs above a set of pages. The bar names the
// pages (windows or sizers) but does not own them: whoever shows the pages
// follows currentPageChanged. Tabs animate their positions, widths and hover
// highlights on the process-wide animation clock, reorder by dragging (through
// the drag tracker), scroll when they do not fit and fall into named groups
// of which one is shown at a time. Two looks: grey gradients with soft side
// shadows, and flat fills from the theme.
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/gui/shell/TabPage.h"
#include "framework/services/system/Uuid.h"
#include "framework/services/threads/Timer.h"

#include <wx/bitmap.h>

#include <vector>

namespace vorn::gui::wx {

class AnimTimer;
class MenuPopup;
class TabBar;
struct TabBarGroup;

// The bar's own buttons; 0 is none.
enum TabBarButton { TabBarButtonNone = 0, TabBarButtonWindowList = 1, TabBarButtonClose, TabBarButtonGroup,
                    TabBarButtonScrollLeft, TabBarButtonScrollRight };

struct TabBarItem {
    wxWindow* window = nullptr;
    TabBarPage info;
    bool hidden = false;
    bool enabled = true;
    int x = 0, width = 0;
    int fromX = 0, toX = 0, fromWidth = 0, toWidth = 0;
    float xProgress = 1.0f, widthProgress = 1.0f;
    bool hovered = false;
    float hoverAmount = 0.0f;
    bool dragging = false;
    bool pressed = false;
    // Selects the darker half of the colour sets.
    bool shaded = false;
    TabBarGroup* group = nullptr;
    bool iconShown = true;
    int order = 0;
    // What a click does; set only for the bar's buttons.
    void (TabBar::*action)() = nullptr;

    TabPage page() const { return info.page; }
};

struct TabBarGroup {
    String label;
    Uuid id{Uuid::Create};
    std::vector<TabBarItem*> items;
    std::vector<TabBarItem*> scratch;
    TabBarItem* selected = nullptr;
    int firstVisible = 0;
};

class TabBar : public Panel, public IDragHandler {
public:
    // Two palettes of five: [0] for plain tabs, [1] for shaded ones.
    struct GradientColours {
        struct Palette {
            wxColour normalLower, normalUpper, hoverLower, hoverUpper, selected;
        } palette[2];
    };
    struct FlatColours {
        struct Palette {
            wxColour normal, hover, selected, selectedText;
        } palette[2];
    };
    // The side-shadow slices, each 6 pixels wide and as tall as the client.
    struct ShadowCache {
        wxBitmap left, right, middle;
    };

    static constexpr int kAnimationMs = 200;
    static constexpr int kAutoScrollMs = 400;
    static const char* const kUngroupedId;

    explicit TabBar(wxWindow* parent);
    ~TabBar() override;

    // Pages; indexes count within the current group unless said otherwise.
    void addPage(wxWindow* window, const TabBarPage& info);
    void insertPage(const TabBarPage& info, int index, TabPage page);
    void removePage(TabPage page);
    void removeAllPages();
    bool selectPage(TabPage page);
    void select(int index);
    int currentIndex() const;
    TabPage currentPage() const;
    // Index into every tab of every group.
    TabPage pageAt(int index) const;
    int pageCount() const { return int(m_allItems.size()); }
    int indexOfPage(TabPage page) const;
    const TabBarPage& pageInfo(TabPage page) const;
    void setPageInfo(TabPage page, const TabBarPage& info);
    void setPageLabel(TabPage page, const String& label);
    void setPageLabel(wxWindow* window, const String& label);
    void setPageEnabled(bool enabled, TabPage page);
    void ensureVisible(TabPage page);
    void scrollLeft();
    void scrollRight();

    // Button actions.
    void showGroupMenu();
    void closeCurrentPage();

    void setFlat(bool flat);
    bool isFlat() const { return m_flat; }
    void setDragReorder(bool on) { m_dragReorder = on; }
    void setShowNewGroupItem(bool on) { m_showNewGroupItem = on; }
    void setShowManageGroupsItem(bool on) { m_showManageGroupsItem = on; }
    void setShowCloseButton(bool on);
    void setShowGroupButton(bool on);
    void setShowScrollButtons(bool on);
    void setShowWindowListButton(bool on);

    // Groups: index 0 is "Ungrouped", i the i-th further group.
    void selectGroup(const Uuid& id);
    void selectGroupAt(int index);
    TabBarGroup* findGroup(const Uuid& id);
    TabBarGroup* groupAt(int index);
    int groupIndex(const Uuid& id) const;
    int groupCount() const { return int(m_groups.size()) + 1; }
    void setGroupLabel(const Uuid& id, const String& label);
    void removeGroup(const Uuid& id);
    void movePageToGroup(const Uuid& id, int index, TabPage page);
    void movePages(const std::vector<TabPage>& pages, TabPage before);
    // Further groups come from the owner (after newGroupRequested); the bar
    // takes ownership.
    TabBarGroup* addGroup(const String& label);
    TabBarGroup& ungrouped() { return m_ungrouped; }
    TabBarGroup* currentGroup() const { return m_currentGroup; }
    const Uuid& newGroupId() const { return m_newGroup.id; }

    Signal<TabPage> currentPageChanged;
    Signal<wxWindow*> currentWindowChanged;
    Signal<TabPage> pageAdded;
    Signal<wxWindow*> windowAdded;
    Signal<TabPage> pageRemoved;
    Signal<wxWindow*> windowRemoved;
    Signal<TabPage> closePageRequested;
    Signal<wxWindow*> closeWindowRequested;
    Signal<TabPage> pageMovedToGroup;
    Signal<> pagesReordered;
    Signal<> newGroupRequested;
    Signal<> manageGroupsRequested;

    // Drawing primitives and colour sets of the two looks.
    static GradientColours buildGradientColours();
    static FlatColours buildFlatColours(wxWindow* window);
    void drawGradientTab(wxDC& dc, const TabBarItem& tab, bool selected, const wxRect& clip,
                         const GradientColours& colours);
    void drawFlatTab(wxDC& dc, const TabBarItem& tab, bool selected, const wxRect& clip, const FlatColours& colours);
    void drawGradientButton(wxDC& dc, const TabBarItem& button, const GradientColours& colours);
    void drawFlatButton(wxDC& dc, const TabBarItem& button, const FlatColours& colours);
    void drawTabShadow(wxDC& dc, const TabBarItem& tab, ShadowCache& cache);
    // The three slices for a client height H and an item height h: columns
    // 0-5, 11-16 and 6-11 of the blurred bar.
    static ShadowCache buildShadows(int clientHeight, int itemHeight);
    wxRect tabRect(const TabBarItem& tab) const;
    String tabLabel(const TabBarItem& tab) const { return tab.info.label; }
    // Moves the tab within the list: toward the front it lands at target,
    // toward the back just before the tab that held target.
    static void moveInList(std::vector<TabBarItem*>& list, TabBarItem* tab, int target);

    // Inspection, used by the tab control and by tests.
    struct HitResult {
        int tabIndex = -1;
        int button = TabBarButtonNone;
    };
    HitResult hitTest(const wxPoint& client) const;
    const std::vector<TabBarItem*>& allItems() const { return m_allItems; }
    const std::vector<TabBarItem*>& groupItems() const { return m_currentGroup->items; }
    TabBarItem* currentItem() const { return m_current; }
    TabBarItem& button(int which) { return m_buttons[which - 1]; }
    bool isButtonShown(int which) const;
    int tabsStart() const;
    int tabsEnd() const;
    int maxFirstVisible() const { return m_maxFirstVisible; }
    int measure(const TabBarItem& tab) const;
    int minTabWidth() const { return m_minTabWidth; }
    int maxTabWidth() const { return m_maxTabWidth; }
    bool isAnimating() const { return m_hoverAnimating || m_layoutAnimating || m_autoScrollDirection != 0; }
    bool isTimerConnected() const { return m_tickConnected; }
    int autoScrollDirection() const { return m_autoScrollDirection; }
    // One animation step of that many milliseconds.
    void advance(double elapsedMs);
    void layoutTabs(bool animate);
    // The window list as it would open (built, not shown).
    MenuPopup* buildWindowList();
    MenuPopup* buildGroupMenu();
    void showWindowList();
    // The tool tip the bar shows now.
    String currentToolTip() const { return m_toolTip; }

    // IDragHandler
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;

private:
    TabBarItem* itemOf(TabPage page) const;
    TabBarGroup* groupOf(const TabBarItem* item);
    void makeGroupCurrent(TabBarGroup* group);
    void renumber();
    void computeHeight();
    void computeButtonWidths();
    void layoutButtons();
    void computeOverflow();
    int overflowFrom(int lastIndex) const;
    void updateHover(const wxPoint& client, bool inside);
    void updateTickConnection();
    void onTick();
    void paintAll(wxDC& dc);
    void paintGradient(wxDC& dc);
    void paintFlat(wxDC& dc);
    void emitCurrent();

    void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onMouseDown(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);

    std::vector<TabBarItem*> m_allItems;
    TabBarItem m_buttons[5];
    TabBarGroup m_ungrouped;
    std::vector<TabBarGroup*> m_groups;
    TabBarGroup m_newGroup;
    TabBarItem* m_current = nullptr;
    TabBarGroup* m_currentGroup = nullptr;
    int m_maxTabWidth = 190;
    int m_minTabWidth = 10;
    bool m_flat = false;
    int m_leftMargin = 2;
    bool m_dragReorder = true;
    bool m_showCloseButton = true;
    bool m_showNewGroupItem = true;
    bool m_showManageGroupsItem = true;
    bool m_showGroupButton = true;
    bool m_showScrollButtons = true;
    bool m_showWindowListButton = true;
    bool m_fitTabsToText = true;
    int m_pressedButton = TabBarButtonNone;
    bool m_pressedOnTab = false;
    int m_dragStartX = 0;
    int m_maxFirstVisible = 0;
    int m_autoScrollDirection = 0;
    double m_autoScrollElapsed = 0;
    bool m_hoverAnimating = false;
    bool m_layoutAnimating = false;
    FrameTimer m_clock;
    int m_lastClock = 0;
    RefCountedGuardedPtr<AnimTimer> m_timer;
    SignalConnection m_tick;
    bool m_tickConnected = false;
    ShadowCache m_shadows;
    wxBitmap m_buffer;
    String m_toolTip;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace vorn::gui::wx
