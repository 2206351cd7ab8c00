/*
 * Draws and runs a strip of tabs that belong either to a built-in ungrouped list or to added
 * groups; the current group is the one laid out and painted. m_allItems owns the tabs and the
 * group lists only point at them, so both must change together, followed by renumber(). Changes to
 * the tabs, settings or size lead to layoutTabs(), which sets target positions; advance() then
 * eases towards them on timer ticks for as long as updateTickConnection() finds something moving.
 * A mouse press goes through hitTest() to select a tab, scroll or start a drag, and the other
 * buttons act when that drag ends.
 */
#include "framework/gui/shell/TabBar.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/svg/SvgDocument.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn::gui::wx {

// A fixed id lets findGroup() and groupIndex() name the built-in group in the same way as an added
// one.
const char* const TabBar::kUngroupedId = "00000000-0000-0000-0000-000000000001";

// wxWidgets sends a double click in place of the second press, so it goes to the same handler;
// otherwise every other click of a quick series on a scroll button would be lost.
wxBEGIN_EVENT_TABLE(TabBar, Panel)
    EVT_SIZE(TabBar::onSize)
    EVT_PAINT(TabBar::onPaint)
    EVT_ERASE_BACKGROUND(TabBar::onEraseBackground)
    EVT_LEFT_DOWN(TabBar::onMouseDown)
    EVT_LEFT_DCLICK(TabBar::onMouseDown)
    EVT_RIGHT_DOWN(TabBar::onMouseDown)
    EVT_LEAVE_WINDOW(TabBar::onLeave)
    EVT_MOTION(TabBar::onMotion)
wxEND_EVENT_TABLE()

namespace {

// The path is pasted into a double-quoted attribute without escaping, so it must not contain
// quotes or markup. Its coordinates are read in a 16 by 16 view box.
Icon pathIcon(const char* path) {
    auto document = std::make_unique<agg::svg::document>();
    document->parse(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d=")") +
                    path + "\"/></svg>");
    return Icon(std::make_shared<IconSourceSvg>(std::move(document), 16));
}

// The lower-case m makes the pairs relative: the corners are 4,6 then 8,10 then 12,6. The other
// shapes use absolute coordinates in the same 16 unit box.
const char* const kDownTriangle = "m 4,6 4,4 4,-4 z";
const char* const kCross =
    "M 4.7089844,3.2949219 3.2929688,4.7050781 6.5878906,8 3.2929688,11.291016 4.7089844,12.707031 8,9.4121094 "
    "11.294922,12.707031 12.705078,11.291016 9.4140625,8 12.705078,4.7050781 11.294922,3.2949219 8,6.5859375 Z";
const char* const kLeftTriangle = "M 10,12 10,4 6,8 Z";
const char* const kRightTriangle = "M 6,12 10,8 6,4 Z";

// Moves value towards its target over the animation; at 1 it is the target.
int eased(int from, int to, float progress) {
    // Returning the target itself avoids a rounding remainder at the end. Before that a quarter
    // sine wave slows the motion down as it arrives: from 100 to 200 at progress 0.5 the remaining
    // share is 1 - 0.707, about 0.293, which gives 200 - 29 = 171.
    if (progress >= 1.0f) return to;
    return to + int((1.0 - std::sin(progress * std::numbers::pi / 2)) * (from - to));
}

// Sets a new target; a layout without animation jumps there.
void retarget(int& value, int& from, int& to, float& progress, int target, bool animate) {
    // An animation already heading for this target is left to run; restarting it on each layout
    // would keep it from ever arriving. A layout without animation still cuts a running one short.
    if (to == target && (animate || progress >= 1.0f)) return;
    if (!animate) {
        value = from = to = target;
        progress = 1.0f;
    } else {
        // Starting from the value shown now, not from the old target, keeps a change of direction
        // in mid-flight free of jumps.
        from = value;
        to = target;
        progress = 0.0f;
    }
}

}  // namespace

TabBar::TabBar(wxWindow* parent) : Panel(parent) {
    // With this style wxWidgets does not erase the background before a paint event, so onPaint()
    // has to cover the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_ungrouped.label = tr("Ungrouped");
    m_ungrouped.id = Uuid(kUngroupedId);
    m_newGroup.label = tr("New Group...");
    // Must be set before the layout calls below, because computeOverflow() and layoutTabs()
    // dereference it without a check.
    m_currentGroup = &m_ungrouped;

    // Entry i of both arrays belongs to the button numbered i + 1, matching the m_buttons[which -
    // 1] lookups. The scroll buttons have no action since onMouseDown() scrolls on the press
    // itself; the other three run theirs on release, from onDragEnd().
    const char* icons[5] = {kDownTriangle, kCross, kDownTriangle, kLeftTriangle, kRightTriangle};
    void (TabBar::*actions[5])() = {&TabBar::showWindowList, &TabBar::closeCurrentPage, &TabBar::showGroupMenu,
                                    nullptr, nullptr};
    for (int i = 0; i < 5; ++i) {
        m_buttons[i].info = TabBarPage(pathIcon(icons[i]));
        m_buttons[i].info.page = TabPage(true, nullptr);
        m_buttons[i].action = actions[i];
    }
    button(TabBarButtonGroup).info.label = tr("Group");
    button(TabBarButtonGroup).info.iconOnRight = true;
    computeHeight();
    computeButtonWidths();
    m_maxTabWidth = scaleInt(this, 190);
    m_minTabWidth = scaleInt(this, 10);
    layoutButtons();
}

// The drag and the tick are ended while the tabs still exist, because onDrop() and advance() walk
// m_allItems. Tabs are deleted through m_allItems alone; the group lists hold the same pointers
// and must not delete them again.
TabBar::~TabBar() {
    if (DragEventHandler::instance().handler() == this) DragEventHandler::instance().finishDrag(true);
    m_tick.disconnect();
    for (TabBarItem* item : m_allItems) delete item;
    for (TabBarGroup* group : m_groups) delete group;
}

// ------------------------------------------------------------------ geometry

void TabBar::computeHeight() {
    // Four pixels at 100 percent, in whole numbers: 150 percent gives 4 * 150 / 100 = 6.
    const int u = 4 * dpiScalePercent(this) / 100;
    const int h = GetTextExtent("Ag").y;
    // With a margin of 2, a unit of 4 and text 15 high this is 2 + 4 + 16 + 2 = 24; the 16 keeps
    // room for an icon when the font is small.
    const int height = m_leftMargin + u + std::max(h, 16) + 2;
    SetMinSize(wxSize(-1, height));
    // Resizing only on a real difference avoids a needless size event, which would run
    // layoutButtons() again.
    if (GetClientSize().y != height) SetSize(wxSize(GetSize().x, height));
}

void TabBar::computeButtonWidths() {
    const int u = 4 * dpiScalePercent(this) / 100;
    // The group button is left out because layoutButtons() sizes it from text instead of from its
    // icon.
    for (int which : {TabBarButtonWindowList, TabBarButtonClose, TabBarButtonScrollLeft, TabBarButtonScrollRight}) {
        const wxBitmap b = button(which).info.icon.bitmap(this);
        button(which).width = button(which).toWidth = u + (b.IsOk() ? b.GetWidth() : 16);
    }
}

bool TabBar::isButtonShown(int which) const {
    switch (which) {
    case TabBarButtonWindowList: return m_showWindowListButton;
    case TabBarButtonClose: return m_showCloseButton;
    case TabBarButtonGroup: return m_showGroupButton;
    case TabBarButtonScrollLeft:
    case TabBarButtonScrollRight: return m_showScrollButtons;
    default: return false;
    }
}

// Works inwards from both edges, so the order of the blocks is the order on screen. For a client
// width of 400, a margin of 2 and right-hand buttons 20 wide, close lands at 378, the window list
// at 358 and scroll right at 338. A hidden button takes no room. computeButtonWidths() must have
// run before.
void TabBar::layoutButtons() {
    TabBarItem& group = button(TabBarButtonGroup);
    // A fixed sample text sets the width, so switching to a group with a longer or shorter label
    // does not shift the tabs.
    group.width = GetTextExtent("Ungrouped12345").x;
    group.x = m_leftMargin;
    int right = GetClientSize().x - m_leftMargin;
    if (m_showCloseButton) {
        right -= button(TabBarButtonClose).width;
        button(TabBarButtonClose).x = right;
    }
    if (m_showWindowListButton) {
        right -= button(TabBarButtonWindowList).width;
        button(TabBarButtonWindowList).x = right;
    }
    if (m_showScrollButtons) {
        button(TabBarButtonScrollLeft).x = m_showGroupButton ? group.x + group.width : 0;
        button(TabBarButtonScrollRight).x = right - button(TabBarButtonScrollRight).width;
    }
    // Buttons jump to their places: with start and target equal to the present value there is
    // nothing to animate.
    for (TabBarItem& b : m_buttons) {
        b.toX = b.fromX = b.x;
        b.toWidth = b.fromWidth = b.width;
    }
    computeOverflow();
    // A change of the tab area takes effect at once, so the tabs keep up with the window edge
    // while it is being resized.
    layoutTabs(false);
}

// The tabs begin after the innermost button shown on the left. This reads the places
// layoutButtons() stored, so a changed button setting counts only after that has run.
int TabBar::tabsStart() const {
    const TabBarItem& left = m_buttons[TabBarButtonScrollLeft - 1];
    const TabBarItem& group = m_buttons[TabBarButtonGroup - 1];
    if (m_showScrollButtons) return left.x + left.width;
    if (m_showGroupButton) return group.x + group.width;
    return m_leftMargin;
}

int TabBar::tabsEnd() const {
    if (m_showScrollButtons) return m_buttons[TabBarButtonScrollRight - 1].x;
    if (m_showWindowListButton) return m_buttons[TabBarButtonWindowList - 1].x;
    return GetClientSize().x;
}

// Both styles leave the last pixel row free for the base line the paint methods draw. At a height
// of 24 the gradient style covers rows 3 to 22 and the flat style rows -1 to 22. The gradient
// style also gives up one column as a gap between neighbours.
wxRect TabBar::tabRect(const TabBarItem& tab) const {
    const int m = m_flat ? 0 : 4;
    return {tab.x, m - 1, tab.width - (m_flat ? 0 : 1), GetClientSize().y - m};
}

int TabBar::measure(const TabBarItem& tab) const {
    const int u = 4 * dpiScalePercent(const_cast<TabBar*>(this)) / 100;
    // A screen DC allows measuring outside a paint event; it needs the bar's font set, since it
    // starts with its own.
    wxScreenDC dc;
    dc.SetFont(GetFont());
    int width = dc.GetTextExtent(wxString(tab.info.label)).x;
    const wxBitmap icon = tab.info.icon.bitmap(const_cast<TabBar*>(this));
    if (icon.IsOk()) width += icon.GetWidth() + 2;
    // With a unit of 4, a 50 pixel label and a 16 pixel icon in the gradient style, the sum is 50
    // + 18 + 10 + 1 = 79.
    width += 2 * u + 2 + (m_flat ? 0 : 1);
    width = std::max(width, m_minTabWidth);
    // The upper limit counts only when it is above the lower one; a maximum at or below the
    // minimum means no limit.
    if (m_minTabWidth < m_maxTabWidth) width = std::min(width, m_maxTabWidth);
    return width;
}

// Finds the first tab to show so that lastIndex still fits, by adding measured widths from right
// to left. With an area of 300 and five tabs of 100, starting at index 4, the sum passes 300 at
// index 1, so the result is 2. It returns 0 when everything up to lastIndex fits.
int TabBar::overflowFrom(int lastIndex) const {
    const auto& items = m_currentGroup->items;
    const int area = tabsEnd() - tabsStart();
    int sum = 0;
    for (int i = std::min(lastIndex, int(items.size()) - 1); i >= 0; --i) {
        sum += measure(*items[size_t(i)]);
        if (sum > area) return i + 1;
    }
    return 0;
}

// The one place that brings firstVisible back into range. Code that removes tabs or scrolls may
// leave it too low or too high, as layoutTabs() calls this before using it.
void TabBar::computeOverflow() {
    m_maxFirstVisible = overflowFrom(int(m_currentGroup->items.size()) - 1);
    m_currentGroup->firstVisible = std::clamp(m_currentGroup->firstVisible, 0, m_maxFirstVisible);
}

void TabBar::layoutTabs(bool animate) {
    computeOverflow();
    auto& items = m_currentGroup->items;
    if (items.empty()) {
        // With no tabs in the group nothing is left to move, so the timer may be let go.
        m_layoutAnimating = false;
        updateTickConnection();
        Refresh();
        return;
    }
    const int n = int(items.size());
    const int area = tabsEnd() - tabsStart();
    // Without fitting to text the tabs share the area evenly within the width limits: 4 tabs in
    // 300 pixels get 75 each.
    float equal = float(area) / float(n);
    equal = std::max(equal, float(m_minTabWidth));
    if (m_minTabWidth < m_maxTabWidth) equal = std::min(equal, float(m_maxTabWidth));
    float cursor = float(tabsStart());
    std::vector<int> widths(size_t(n), 0);
    for (int i = 0; i < n; ++i) widths[size_t(i)] = m_fitTabsToText ? measure(*items[size_t(i)]) : int(equal);
    // Moves the start left by the widths of the tabs scrolled off. With firstVisible 2, widths of
    // 100 and a tab area starting at 50, the cursor begins at -150 and the third tab lands on 50.
    // Hidden tabs are skipped as they take no slot.
    for (int i = 0; i < m_currentGroup->firstVisible && i < n; ++i)
        if (!items[size_t(i)]->hidden) cursor -= float(widths[size_t(i)]);
    for (int i = 0; i < n; ++i) {
        TabBarItem& tab = *items[size_t(i)];
        if (tab.hidden) {
            retarget(tab.width, tab.fromWidth, tab.toWidth, tab.widthProgress, 0, animate);
            cursor += float(tab.width);
            continue;
        }
        const float w = m_fitTabsToText ? float(widths[size_t(i)]) : equal;
        // The cursor keeps its fraction and only the edges are rounded down, so neighbours meet
        // without gaps or drift. At 42.857 pixels per tab from 0 the edges are 0, 42, 85 and 128,
        // giving widths of 42, 43 and 43.
        const int x = int(std::floor(cursor));
        const int width = int(std::floor(cursor + w)) - x;
        // While a tab is dragged its x follows the pointer in onDragMove(), so the layout may
        // record only the slot, not move the tab.
        if (!tab.dragging) retarget(tab.x, tab.fromX, tab.toX, tab.xProgress, x, animate);
        else tab.toX = x;
        retarget(tab.width, tab.fromWidth, tab.toWidth, tab.widthProgress, width, animate);
        cursor += w;
    }
    m_layoutAnimating = std::any_of(items.begin(), items.end(), [](const TabBarItem* t) {
        return t->xProgress < 1.0f || t->widthProgress < 1.0f;
    });
    updateTickConnection();
    Refresh();
}

// ----------------------------------------------------------------- animation

void TabBar::updateTickConnection() {
    // The timer is held only while something moves, so an idle bar causes no ticks. Code that
    // changes one of these three conditions has to call this method afterwards.
    const bool needed = m_hoverAnimating || m_layoutAnimating || m_autoScrollDirection != 0;
    if (needed && !m_tickConnected) {
        m_timer = AnimTimer::instance();
        m_tick = m_timer->tick.connect(this, &TabBar::onTick);
        // Restarting the clock on connecting keeps the idle time before it out of the first step,
        // which would otherwise finish the animation in one tick.
        m_clock.restart();
        m_lastClock = m_clock.update();
        m_tickConnected = true;
    } else if (!needed && m_tickConnected) {
        m_tick.disconnect();
        m_timer = RefCountedGuardedPtr<AnimTimer>();
        m_tickConnected = false;
    }
}

void TabBar::onTick() {
    const int now = m_clock.update();
    int elapsed = now - m_lastClock;
    m_lastClock = now;
    // A negative step would run the animations backwards.
    if (elapsed < 0) elapsed = 0;
    advance(elapsed);
    // Paints what advance() has invalidated now instead of waiting for the event queue to become
    // idle.
    Update();
}

void TabBar::advance(double elapsedMs) {
    const float step = float(elapsedMs / kAnimationMs);
    // Clamping to the goal makes the amount hit 0 or 1 exactly, so the plain comparison below can
    // tell that the fade has ended.
    auto moveHover = [step](TabBarItem& item) {
        const float goal = item.hovered ? 1.0f : 0.0f;
        if (item.hoverAmount < goal) item.hoverAmount = std::min(goal, item.hoverAmount + step);
        else if (item.hoverAmount > goal) item.hoverAmount = std::max(goal, item.hoverAmount - step);
        return item.hoverAmount != goal;
    };
    bool hover = false;
    for (TabBarItem* tab : m_currentGroup->items) hover |= moveHover(*tab);
    for (int which = 1; which <= 5; ++which)
        if (isButtonShown(which)) hover |= moveHover(button(which));
    bool layout = false;
    // Goes through the tabs of all groups, not just the shown one, so a move begun before a group
    // switch still finishes.
    for (TabBarItem* tab : m_allItems) {
        // The pointer sets the position of a dragged tab; easing it as well would pull it away.
        if (tab->dragging) continue;
        if (tab->xProgress < 1.0f) {
            tab->xProgress = std::min(1.0f, tab->xProgress + step);
            tab->x = eased(tab->fromX, tab->toX, tab->xProgress);
        }
        if (tab->widthProgress < 1.0f) {
            tab->widthProgress = std::min(1.0f, tab->widthProgress + step);
            tab->width = eased(tab->fromWidth, tab->toWidth, tab->widthProgress);
        }
        layout |= tab->xProgress < 1.0f || tab->widthProgress < 1.0f;
    }
    // Both flags are stored before the auto-scroll below, because scrolling calls layoutTabs(),
    // which may set m_layoutAnimating again.
    m_hoverAnimating = hover;
    m_layoutAnimating = layout;
    if (m_autoScrollDirection != 0) {
        // Repeats the scroll while a direction is set. The rest of a period is carried over to
        // keep the pace, but a long stall is not made up for: after 1.5 periods half a period
        // remains, after 2.5 the remaining 1.5 is dropped to 0.
        m_autoScrollElapsed += elapsedMs;
        if (m_autoScrollElapsed > kAutoScrollMs) {
            m_autoScrollElapsed -= kAutoScrollMs;
            if (m_autoScrollElapsed > kAutoScrollMs) m_autoScrollElapsed = 0;
            if (m_autoScrollDirection < 0) scrollLeft();
            else scrollRight();
        }
    }
    updateTickConnection();
    Refresh();
}

// -------------------------------------------------------------------- pages

TabBarItem* TabBar::itemOf(TabPage page) const {
    for (TabBarItem* item : m_allItems)
        if (item->info.page == page) return item;
    return nullptr;
}

// The result is never null: no item, or an item without a group, counts as ungrouped.
TabBarGroup* TabBar::groupOf(const TabBarItem* item) {
    return item && item->group ? item->group : &m_ungrouped;
}

// The index of -1 asks insertPage() to append.
void TabBar::addPage(wxWindow* window, const TabBarPage& info) { insertPage(info, -1, TabPage(true, window)); }

// The index counts within the current group; a negative one, or one past the end, appends. The new
// tab is not made current, so a caller that wants it shown has to select it.
void TabBar::insertPage(const TabBarPage& info, int index, TabPage page) {
    if (!m_currentGroup) return;
    auto* item = new TabBarItem;
    item->info = info;
    item->info.page = page;
    item->window = page.window();
    auto& items = m_currentGroup->items;
    const bool append = index < 0 || index >= int(items.size());
    // A new tab starts at the minimum width against the right edge of its left neighbour, from
    // where the animated layout lets it grow into its slot.
    int startX = tabsStart();
    if (append) {
        if (!items.empty()) startX = items.back()->x + items.back()->width;
        // Relies on each tab of a group also being in m_allItems; if it were not, stepping one
        // past the result of find() would be invalid. The place chosen here is provisional for an
        // empty group, since renumber() sorts the list by group.
        auto at = items.empty() ? m_allItems.end()
                                : std::find(m_allItems.begin(), m_allItems.end(), items.back()) + 1;
        m_allItems.insert(at, item);
        items.push_back(item);
    } else {
        if (index > 0) startX = items[size_t(index) - 1]->x + items[size_t(index) - 1]->width;
        m_allItems.insert(std::find(m_allItems.begin(), m_allItems.end(), items[size_t(index)]), item);
        items.insert(items.begin() + index, item);
    }
    item->x = item->fromX = item->toX = startX;
    item->width = item->fromWidth = item->toWidth = m_minTabWidth;
    item->group = m_currentGroup;
    renumber();
    pageAdded(page);
    windowAdded(page.window());
    layoutTabs(true);
}

void TabBar::removePage(TabPage page) {
    // Has to be read before the tab leaves the list, after which its index can no longer be found.
    const int remembered = currentIndex();
    bool currentRemoved = false;
    auto dropFrom = [&](TabBarGroup& group) {
        std::erase_if(group.items, [&](TabBarItem* t) { return t->info.page == page; });
        if (group.selected && group.selected->info.page == page) group.selected = nullptr;
    };
    // The pointers leave the group lists before the item is deleted, so no list is left holding a
    // deleted tab.
    dropFrom(m_ungrouped);
    for (TabBarGroup* group : m_groups) dropFrom(*group);
    bool removed = false;
    for (auto it = m_allItems.begin(); it != m_allItems.end();) {
        if ((*it)->info.page != page) {
            ++it;
            continue;
        }
        if (*it == m_current) {
            m_current = nullptr;
            currentRemoved = true;
        }
        delete *it;
        it = m_allItems.erase(it);
        removed = true;
    }
    // An unknown page ends here, without signals or a layout.
    if (!removed) return;
    renumber();
    // The tab that takes the removed current tab's place becomes current; a
    // current tab that stays keeps its place.
    if (currentRemoved) select(remembered);
    // The tab is already gone when these signals go out, so a handler that calls pageInfo() for
    // the page gets the empty info. If the current tab was removed, the change of current page has
    // been signalled before.
    pageRemoved(page);
    windowRemoved(page.window());
    layoutTabs(true);
}

// Drops the groups along with the tabs and sends neither removal nor current-page signals, unlike
// repeated calls of removePage().
void TabBar::removeAllPages() {
    m_current = nullptr;
    // Must leave the current group before the groups are deleted, as layoutTabs() at the end reads
    // through this pointer.
    m_currentGroup = &m_ungrouped;
    button(TabBarButtonGroup).info.label = m_ungrouped.label;
    for (TabBarItem* item : m_allItems) delete item;
    m_allItems.clear();
    for (TabBarGroup* group : m_groups) delete group;
    m_groups.clear();
    m_ungrouped.items.clear();
    m_ungrouped.scratch.clear();
    m_ungrouped.selected = nullptr;
    m_ungrouped.firstVisible = 0;
    layoutTabs(true);
}

// Numbers the tabs through the ungrouped list and then each group, and sorts m_allItems to match:
// ungrouped A and B with C in a group get 0, 1 and 2. pageAt() and the choice of tabs by position
// depend on this order, so it must follow each change to a list.
void TabBar::renumber() {
    int order = 0;
    for (TabBarItem* item : m_allItems) item->order = 0;
    for (TabBarItem* item : m_ungrouped.items) item->order = order++;
    for (TabBarGroup* group : m_groups)
        for (TabBarItem* item : group->items) item->order = order++;
    std::stable_sort(m_allItems.begin(), m_allItems.end(),
                     [](const TabBarItem* a, const TabBarItem* b) { return a->order < b->order; });
}

void TabBar::moveInList(std::vector<TabBarItem*>& list, TabBarItem* tab, int target) {
    auto it = std::find(list.begin(), list.end(), tab);
    // A tab that is not in the list, or a target outside it, leaves the order alone; so an index
    // of -1 moves nothing within a group.
    if (it == list.end() || target < 0 || target >= int(list.size())) return;
    const int from = int(it - list.begin());
    if (from == target) return;
    if (target < from)
        std::rotate(list.begin() + target, it, it + 1);
    else
        std::rotate(it, it + 1, list.begin() + target);
}

// Without a current tab the listeners get a default TabPage and a null window.
void TabBar::emitCurrent() {
    const TabPage page = m_current ? m_current->info.page : TabPage();
    currentPageChanged(page);
    currentWindowChanged(m_current ? m_current->window : nullptr);
}

// The index counts in the current group and is clamped, which lets removePage() pass the old
// index: after removing the last of three tabs, 2 becomes 1. An empty group changes nothing.
void TabBar::select(int index) {
    auto& items = m_currentGroup->items;
    if (items.empty()) return;
    index = std::clamp(index, 0, int(items.size()) - 1);
    TabBarItem* tab = items[size_t(index)];
    tab->hoverAmount = 0;
    // Recorded even when the tab is already current, so makeGroupCurrent() can return to it later.
    m_currentGroup->selected = tab;
    if (tab == m_current) return;
    m_current = tab;
    // The tab comes from the current group, so this call does not switch groups and re-enter
    // select(). It runs before the signals, which lets listeners see the new scroll position.
    ensureVisible(tab->info.page);
    emitCurrent();
    Refresh();
}

bool TabBar::selectPage(TabPage page) {
    TabBarItem* item = itemOf(page);
    if (!item) return false;
    TabBarGroup* group = groupOf(item);
    // The group has to be switched first because indexOfPage() searches the current group only.
    if (group != m_currentGroup) makeGroupCurrent(group);
    select(indexOfPage(page));
    return true;
}

// Gives -1 when there is no current tab or it is not in the current group.
int TabBar::currentIndex() const {
    const auto& items = m_currentGroup->items;
    auto it = std::find(items.begin(), items.end(), m_current);
    return it == items.end() ? -1 : int(it - items.begin());
}

TabPage TabBar::currentPage() const { return m_current ? m_current->info.page : TabPage(); }

// Counts across all groups in the order set by renumber(), whereas indexOfPage() and select()
// count within the current group.
TabPage TabBar::pageAt(int index) const {
    if (index < 0 || index >= int(m_allItems.size())) return TabPage();
    return m_allItems[size_t(index)]->info.page;
}

int TabBar::indexOfPage(TabPage page) const {
    const auto& items = m_currentGroup->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->info.page == page) return int(i);
    return -1;
}

// The reference points into the tab itself and ends with it, so it must not be kept across
// removePage(). An unknown page yields a shared empty info.
const TabBarPage& TabBar::pageInfo(TabPage page) const {
    static const TabBarPage empty;
    TabBarItem* item = itemOf(page);
    return item ? item->info : empty;
}

void TabBar::setPageInfo(TabPage page, const TabBarPage& info) {
    TabBarItem* item = itemOf(page);
    if (!item) return;
    item->info = info;
    // The page is the key itemOf() searches by, so the one inside the passed info must not replace
    // it.
    item->info.page = page;
    layoutTabs(true);
}

void TabBar::setPageLabel(TabPage page, const String& label) {
    TabBarItem* item = itemOf(page);
    if (!item) return;
    item->info.label = label;
    layoutTabs(true);
}

void TabBar::setPageLabel(wxWindow* window, const String& label) { setPageLabel(TabPage(true, window), label); }

void TabBar::setPageEnabled(bool enabled, TabPage page) {
    TabBarItem* item = itemOf(page);
    if (!item) return;
    item->enabled = enabled;
    if (wxWindow* window = page.window()) window->Enable(enabled);
    layoutTabs(true);
}

void TabBar::ensureVisible(TabPage page) {
    TabBarItem* item = itemOf(page);
    if (!item) return;
    TabBarGroup* group = groupOf(item);
    if (group != m_currentGroup) makeGroupCurrent(group);
    const int index = indexOfPage(page);
    // Compares the target positions, not the animated ones, so a tab still on its way is judged by
    // where it will be. A tab off to the left becomes the first one shown; one off to the right
    // gets the smallest scroll that fits it, for example firstVisible 2 for index 4 with tabs of
    // 100 in an area of 300.
    if (item->toX < tabsStart())
        m_currentGroup->firstVisible = index;
    else if (item->toX + item->toWidth > tabsEnd())
        m_currentGroup->firstVisible = overflowFrom(index);
    layoutTabs(true);
}

// Steps without a check of its own: going below 0 here, or past the last position in
// scrollRight(), is undone by computeOverflow() at the start of layoutTabs().
void TabBar::scrollLeft() {
    --m_currentGroup->firstVisible;
    layoutTabs(true);
}

void TabBar::scrollRight() {
    ++m_currentGroup->firstVisible;
    layoutTabs(true);
}

// ------------------------------------------------------------------- groups

void TabBar::makeGroupCurrent(TabBarGroup* group) {
    m_currentGroup = group;
    button(TabBarButtonGroup).info.label = group->label;
    const auto& items = group->items;
    // The group may have no remembered tab, or one that has since left it; either way its first
    // tab is selected.
    auto it = std::find(items.begin(), items.end(), group->selected);
    select(it == items.end() ? 0 : int(it - items.begin()));
    // A different set of tabs appears, so they are put in place without sliding.
    layoutTabs(false);
}

void TabBar::selectGroup(const Uuid& id) {
    // The entry for a new group is not a real group: choosing it only sends the request, and the
    // current group stays.
    if (id == m_newGroup.id) {
        newGroupRequested();
        return;
    }
    if (TabBarGroup* group = findGroup(id)) makeGroupCurrent(group);
}

void TabBar::selectGroupAt(int index) {
    if (TabBarGroup* group = groupAt(std::max(index, 0))) makeGroupCurrent(group);
}

TabBarGroup* TabBar::findGroup(const Uuid& id) {
    if (id == m_ungrouped.id) return &m_ungrouped;
    for (TabBarGroup* group : m_groups)
        if (group->id == id) return group;
    return nullptr;
}

// Index 0 is the ungrouped list and added groups start at 1. Too large an index is clamped: with
// three groups, 9 gives the third. groupIndex() is the inverse and returns -1 for an unknown id.
TabBarGroup* TabBar::groupAt(int index) {
    if (index <= 0 || m_groups.empty()) return &m_ungrouped;
    return m_groups[size_t(std::min(index, int(m_groups.size()))) - 1];
}

int TabBar::groupIndex(const Uuid& id) const {
    if (id == m_ungrouped.id) return 0;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->id == id) return int(i) + 1;
    return -1;
}

// The bar owns the group; the returned pointer lasts until removeGroup() or removeAllPages(). The
// new group is empty and does not become current.
TabBarGroup* TabBar::addGroup(const String& label) {
    auto* group = new TabBarGroup;
    group->label = label;
    m_groups.push_back(group);
    return group;
}

void TabBar::setGroupLabel(const Uuid& id, const String& label) {
    TabBarGroup* group = findGroup(id);
    if (!group) return;
    group->label = label;
    if (group == m_currentGroup) button(TabBarButtonGroup).info.label = label;
    Refresh();
}

void TabBar::removeGroup(const Uuid& id) {
    const int index = groupIndex(id);
    // Refuses both an unknown id (-1) and the ungrouped list (0), which is a member and must not
    // be deleted.
    if (index <= 0) return;
    TabBarGroup* group = m_groups[size_t(index) - 1];
    // The tabs outlive their group: they go to the end of the ungrouped list, and their back
    // pointers are changed before the group is deleted.
    for (TabBarItem* item : group->items) {
        item->group = &m_ungrouped;
        m_ungrouped.items.push_back(item);
    }
    const bool wasCurrent = group == m_currentGroup;
    m_groups.erase(m_groups.begin() + index - 1);
    delete group;
    renumber();
    if (wasCurrent) {
        m_currentGroup = &m_ungrouped;
        // The group that moved up into the removed one's place becomes current. With three groups,
        // removing the second shows the former third; removing the third shows the second;
        // removing the only one shows the ungrouped tabs.
        makeGroupCurrent(groupAt(index));
    } else {
        layoutTabs(true);
    }
}

void TabBar::movePageToGroup(const Uuid& id, int index, TabPage page) {
    TabBarGroup* target = findGroup(id);
    TabBarItem* item = itemOf(page);
    if (!target || !item) return;
    TabBarGroup* present = groupOf(item);
    if (present == target) {
        moveInList(target->items, item, index);
    } else {
        std::erase(present->items, item);
        // The group left behind must not remember a tab it no longer holds.
        if (present->selected == item) present->selected = nullptr;
        // An index equal to the size is a valid insertion point; anything outside the range
        // appends.
        if (index >= 0 && index <= int(target->items.size()))
            target->items.insert(target->items.begin() + index, item);
        else
            target->items.push_back(item);
        item->group = target;
    }
    renumber();
    layoutTabs(true);
    if (item == m_current) {
        // Set before makeGroupCurrent(), which selects the remembered tab. As that is already the
        // current one, the bar follows it into the new group without signalling a change of page.
        target->selected = item;
        if (target != m_currentGroup) makeGroupCurrent(target);
        ensureVisible(page);
    }
    pageMovedToGroup(page);
}

// Places the pages as a block, in the given order, in front of another page. Moving D and B before
// C in A B C D first leaves A C and then gives A D B C. Unknown pages and repeats are skipped, as
// a repeat would put one tab into the list twice.
void TabBar::movePages(const std::vector<TabPage>& pages, TabPage before) {
    std::vector<TabBarItem*> moving;
    for (const TabPage& page : pages)
        if (TabBarItem* item = itemOf(page); item && std::find(moving.begin(), moving.end(), item) == moving.end())
            moving.push_back(item);
    if (moving.empty()) return;
    TabBarItem* anchor = itemOf(before);
    // A tab that is itself moving cannot mark the place, since it is taken out first. The block
    // then goes to the end of the current group, as it does for an unknown page.
    if (std::find(moving.begin(), moving.end(), anchor) != moving.end()) anchor = nullptr;
    TabBarGroup* target = anchor ? groupOf(anchor) : m_currentGroup;
    auto take = [&](TabBarGroup& group) {
        std::erase_if(group.items, [&](TabBarItem* t) {
            return std::find(moving.begin(), moving.end(), t) != moving.end();
        });
    };
    take(m_ungrouped);
    for (TabBarGroup* group : m_groups) take(*group);
    // Looked up only after the tabs have been taken out, because erasing shifts the positions and
    // invalidates iterators.
    auto at = anchor ? std::find(target->items.begin(), target->items.end(), anchor) : target->items.end();
    target->items.insert(at, moving.begin(), moving.end());
    for (TabBarItem* item : moving) item->group = target;
    renumber();
    layoutTabs(true);
    Refresh();
    // Paints the new order before the listeners run, so a slow handler does not hold back the
    // picture.
    Update();
    pagesReordered();
}

// -------------------------------------------------------------------- menus

namespace {

// The icon on a square 4 pixels larger each way; the current tab's in a
// translucent blue box with a solid rim.
Icon framedMenuIcon(const wxBitmap& icon, bool current) {
    const int w = (icon.IsOk() ? icon.GetWidth() : 16) + 4;
    const int h = (icon.IsOk() ? icon.GetHeight() : 16) + 4;
    wxImage image(w, h);
    image.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            image.SetRGB(x, y, 51, 94, 168);
            // Other tabs get the same larger square fully transparent, which keeps the labels of
            // the menu aligned.
            image.SetAlpha(x, y, !current ? 0 : rim ? 255 : 127);
        }
    if (icon.IsOk()) {
        wxImage source = icon.ConvertToImage();
        // GetAlpha() needs an alpha channel, so an icon without one is given one first.
        if (!source.HasAlpha()) source.InitAlpha();
        for (int y = 0; y < source.GetHeight(); ++y)
            for (int x = 0; x < source.GetWidth(); ++x) {
                const double a = source.GetAlpha(x, y) / 255.0;
                const double b = image.GetAlpha(x + 2, y + 2) / 255.0;
                // Source-over blending with the icon on top. An icon alpha of 128 on the box's 127
                // gives 0.502 + 0.498 * 0.498 = 0.75, stored as 191; the colours are weighted by
                // the same shares and divided by that sum.
                const double out = a + b * (1 - a);
                // Also keeps the division in mix() away from zero where both layers are
                // transparent.
                if (out <= 0) continue;
                auto mix = [&](int s, int d) { return int(std::lround((s * a + d * b * (1 - a)) / out)); };
                image.SetRGB(x + 2, y + 2, mix(source.GetRed(x, y), image.GetRed(x + 2, y + 2)),
                             mix(source.GetGreen(x, y), image.GetGreen(x + 2, y + 2)),
                             mix(source.GetBlue(x, y), image.GetBlue(x + 2, y + 2)));
                image.SetAlpha(x + 2, y + 2, static_cast<unsigned char>(std::lround(out * 255)));
            }
    }
    return Icon(wxBitmap(image, 32));
}

}  // namespace

// The caller owns the returned menu. The current group's tabs stand at the top level; when groups
// have been added, a submenu follows for the ungrouped tabs and one for each group, including the
// current one.
MenuPopup* TabBar::buildWindowList() {
    auto* menu = new MenuPopup();
    if (m_showGroupButton && !m_currentGroup->label.empty()) menu->setTitle(m_currentGroup->label);
    auto addTabs = [this](MenuPopup* target, TabBarGroup& group) {
        for (TabBarItem* item : group.items) {
            // The callback keeps the page and not the item pointer, so a tab removed in the
            // meantime just makes selectPage() return false.
            const TabPage page = item->info.page;
            target->append(item->info.label, framedMenuIcon(item->info.icon.bitmap(this), item == m_current),
                           [this, page] { selectPage(page); });
        }
    };
    addTabs(menu, *m_currentGroup);
    if (!m_groups.empty()) {
        menu->appendSeparator();
        addTabs(menu->appendSubMenu(m_ungrouped.label, Icon()), m_ungrouped);
        for (TabBarGroup* group : m_groups) addTabs(menu->appendSubMenu(group->label, Icon()), *group);
    }
    return menu;
}

void TabBar::showWindowList() {
    if (!m_showWindowListButton) return;
    std::unique_ptr<MenuPopup> menu(buildWindowList());
    // PopupMenu() returns once the menu is dismissed, so the menu may be freed at the end of this
    // method.
    PopupMenu(menu.get(), button(TabBarButtonWindowList).x, GetClientSize().y);
}

MenuPopup* TabBar::buildGroupMenu() {
    auto* menu = new MenuPopup();
    if (m_showNewGroupItem) {
        const Uuid id = m_newGroup.id;
        menu->append(m_newGroup.label, [this, id] { selectGroup(id); });
    }
    if (m_showManageGroupsItem) menu->append(tr("Manage..."), [this] { manageGroupsRequested(); });
    // The separator is added only when there is an entry above it to set apart.
    if (m_showNewGroupItem || m_showManageGroupsItem) menu->appendSeparator();
    auto addGroupItem = [&](TabBarGroup& group) {
        // The callback captures the id, which selectGroup() looks up again, instead of a reference
        // to a group that could be deleted.
        const Uuid id = group.id;
        auto* item = new MenuItem(menu, wxID_ANY, group.label, String());
        item->setCallback([this, id] { selectGroup(id); });
        item->SetCheckable(true);
        menu->Append(item);
        item->Check(&group == m_currentGroup);
    };
    addGroupItem(m_ungrouped);
    for (TabBarGroup* group : m_groups) addGroupItem(*group);
    return menu;
}

void TabBar::showGroupMenu() {
    std::unique_ptr<MenuPopup> menu(buildGroupMenu());
    PopupMenu(menu.get(), button(TabBarButtonGroup).x, GetClientSize().y);
}

// Only asks for the close; the tab stays until someone calls removePage(). The page signal has
// precedence, and the window signal is sent only when the first has no live listener.
void TabBar::closeCurrentPage() {
    if (!m_current) return;
    if (closePageRequested.hasLiveSlots())
        closePageRequested(m_current->info.page);
    else if (closeWindowRequested.hasLiveSlots())
        closeWindowRequested(m_current->window);
}

// ---------------------------------------------------------------- settings

void TabBar::setFlat(bool flat) {
    m_flat = flat;
    // The margin is part of the height and of the button places, so it is set before both are
    // computed again.
    m_leftMargin = flat ? 0 : 2;
    computeHeight();
    layoutButtons();
    Refresh();
}

void TabBar::setShowCloseButton(bool on) {
    m_showCloseButton = on;
    layoutButtons();
}

void TabBar::setShowGroupButton(bool on) {
    m_showGroupButton = on;
    layoutButtons();
}

void TabBar::setShowScrollButtons(bool on) {
    m_showScrollButtons = on;
    layoutButtons();
}

void TabBar::setShowWindowListButton(bool on) {
    m_showWindowListButton = on;
    layoutButtons();
}

// -------------------------------------------------------------------- mouse

TabBar::HitResult TabBar::hitTest(const wxPoint& client) const {
    // Buttons are tested first because tabs scrolled out of the area still have rectangles, which
    // can lie beneath them. The check against the tab area then rejects the parts of tabs that
    // stick out of it.
    HitResult result;
    for (int which : {TabBarButtonWindowList, TabBarButtonClose, TabBarButtonGroup, TabBarButtonScrollLeft,
                      TabBarButtonScrollRight})
        if (isButtonShown(which) && tabRect(m_buttons[which - 1]).Contains(client)) {
            result.button = which;
            return result;
        }
    if (client.x < tabsStart() || client.x > tabsEnd()) return result;
    const auto& items = m_currentGroup->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i]->hidden && tabRect(*items[i]).Contains(client)) {
            result.tabIndex = int(i);
            break;
        }
    return result;
}

void TabBar::updateHover(const wxPoint& client, bool inside) {
    const HitResult hit = inside ? hitTest(client) : HitResult{};
    const auto& items = m_currentGroup->items;
    bool moving = false;
    for (size_t i = 0; i < items.size(); ++i) {
        TabBarItem& tab = *items[i];
        // The current tab does not take part in hovering; its amount is reset so that no
        // half-finished fade remains after it was selected.
        tab.hovered = int(i) == hit.tabIndex && &tab != m_current;
        if (&tab == m_current) tab.hoverAmount = 0;
        // Only an amount that still differs from its goal needs the timer, so moving about within
        // one tab does not keep it running.
        moving |= tab.hoverAmount != (tab.hovered ? 1.0f : 0.0f);
    }
    for (int which = 1; which <= 5; ++which) {
        TabBarItem& b = button(which);
        b.hovered = isButtonShown(which) && which == hit.button;
        moving |= isButtonShown(which) && b.hoverAmount != (b.hovered ? 1.0f : 0.0f);
    }
    String tip;
    if (hit.tabIndex >= 0)
        tip = items[size_t(hit.tabIndex)]->info.toolTip;
    else if (hit.button == TabBarButtonWindowList)
        tip = tr("Tabs...");
    else if (hit.button == TabBarButtonScrollLeft)
        tip = tr("Scroll Left");
    else if (hit.button == TabBarButtonScrollRight)
        tip = tr("Scroll Right");
    else if (hit.button == TabBarButtonClose)
        tip = tr("Close Selected Tab");
    // Set only when the text changes, since this runs on each mouse movement. The group button has
    // no text here, so it clears the tip.
    if (tip != m_toolTip) {
        m_toolTip = tip;
        if (tip.empty()) UnsetToolTip();
        else SetToolTip(wxString(tip));
    }
    m_hoverAnimating = moving;
    updateTickConnection();
}

void TabBar::onMouseDown(wxMouseEvent& event) {
    const HitResult hit = hitTest(event.GetPosition());
    if (hit.tabIndex >= 0) select(hit.tabIndex);
    m_autoScrollDirection = 0;
    m_autoScrollElapsed = 0;
    // The press scrolls one tab at once; the direction then makes advance() repeat it until
    // onDrop() clears it.
    if (hit.button == TabBarButtonScrollLeft) {
        scrollLeft();
        m_autoScrollDirection = -1;
    } else if (hit.button == TabBarButtonScrollRight) {
        scrollRight();
        m_autoScrollDirection = 1;
    }
    if (event.GetButton() == wxMOUSE_BTN_LEFT) {
        // Releases a button that is still marked from an earlier press before the new one is
        // noted.
        if (m_pressedButton) button(m_pressedButton).pressed = false;
        m_pressedButton = hit.button;
        if (m_pressedButton) button(m_pressedButton).pressed = true;
        m_pressedOnTab = hit.tabIndex >= 0;
        Refresh();
        // A press on a button starts a drag too, because its release is handled in onDragEnd(),
        // where the action runs.
        startDrag(this, 1, ClientToScreen(event.GetPosition()), nullptr);
    }
    updateHover(event.GetPosition(), true);
    updateTickConnection();
}

void TabBar::onMotion(wxMouseEvent& event) {
    event.Skip();
    updateHover(event.GetPosition(), true);
}

void TabBar::onLeave(wxMouseEvent& event) {
    event.Skip();
    // The point is ignored when the pointer is outside; the call fades out what was hovered and
    // clears the tip.
    updateHover(wxPoint(), false);
    layoutTabs(true);
}

// --------------------------------------------------------------------- drag

void TabBar::onDragStart(const wxPoint&) {
    if (!m_dragReorder || !m_current) return;
    m_dragStartX = m_current->x;
    // onMouseDown() has already made the pressed tab current. After a press on a button or on
    // empty space the flag stays off, and onDragMove() then does nothing.
    if (m_pressedOnTab) m_current->dragging = true;
}

void TabBar::onDragMove(const wxPoint& point) {
    if (!m_current || !m_current->dragging) return;
    TabBarItem& tab = *m_current;
    const wxPoint start = DragEventHandler::instance().info().startPosition;
    // Keeps the grip under the pointer: a tab at 100 pressed at 130 stands at 140 when the pointer
    // reaches 170. It may not leave the tab area on either side.
    tab.x = std::max(point.x + m_dragStartX - start.x, tabsStart());
    if (tab.x + tab.width > tabsEnd()) tab.x = tabsEnd() - tab.width;
    const int centre = tab.x + tab.width / 2;
    auto& items = m_currentGroup->items;
    const int own = currentIndex();
    for (size_t i = 0; i < items.size(); ++i) {
        const TabBarItem& other = *items[i];
        // The centre is compared with the slots the other tabs are heading for. Their animated
        // positions would still lie under the pointer just after a swap and could trigger it back
        // again.
        if (&other == &tab || centre < other.toX || centre >= other.toX + other.toWidth) continue;
        if (int(i) != own) {
            std::swap(items[i], items[size_t(own)]);
            renumber();
            layoutTabs(true);
        }
        // The order has just changed, so the index in own is out of date and the search must stop.
        break;
    }
    Refresh();
}

// Can run more than once for one drag, as onDragEnd() calls it as well; a repeat finds the flags
// already cleared.
bool TabBar::onDrop(bool, const wxPoint&) {
    m_autoScrollDirection = 0;
    m_autoScrollElapsed = 0;
    for (TabBarItem* item : m_allItems) item->dragging = false;
    layoutTabs(true);
    updateTickConnection();
    return true;
}

void TabBar::onDragEnd(bool notDropped, const wxPoint& point) {
    onDrop(notDropped, point);
    const int pressed = m_pressedButton;
    // Cleared before the action runs, since an action may open a menu and handle further events
    // while this method is still active.
    m_pressedButton = TabBarButtonNone;
    if (pressed) {
        TabBarItem& b = button(pressed);
        b.pressed = false;
        Refresh();
        // Releasing the mouse away from the button cancels it. The scroll buttons have a null
        // action and did their work on the press.
        if (b.action && tabRect(b).Contains(ScreenToClient(point))) (this->*b.action)();
    }
    Refresh();
    updateTickConnection();
}

// ------------------------------------------------------------------- events

void TabBar::onSize(wxSizeEvent& event) {
    layoutButtons();
    event.Skip();
}

void TabBar::onEraseBackground(wxEraseEvent& event) {
    if (GetBackgroundStyle() == wxBG_STYLE_PAINT) return;
    if (wxDC* dc = event.GetDC()) {
        dc->SetBackground(wxBrush(paintBackgroundColour()));
        dc->Clear();
        paintAll(*dc);
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void TabBar::onPaint(wxPaintEvent&) {
    const wxSize size = GetClientSize();
    // The buffer only grows, so making the window smaller and larger again does not allocate each
    // time. The minimum of 1 avoids an invalid bitmap for an empty client area.
    if (!m_buffer.IsOk() || m_buffer.GetWidth() < size.x || m_buffer.GetHeight() < size.y)
        m_buffer = wxBitmap(std::max(size.x, 1), std::max(size.y, 1));
    wxBufferedPaintDC dc(this, m_buffer);
    paintAll(dc);
}

void TabBar::paintAll(wxDC& dc) {
    dc.SetFont(GetFont());
    if (m_flat) paintFlat(dc);
    else paintGradient(dc);
}

void TabBar::paintGradient(wxDC& dc) {
    const wxSize size = GetClientSize();
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetTextForeground(*wxBLACK);
    dc.GradientFillLinear(wxRect(size), wxColour(170, 170, 170), wxColour(187, 187, 187), wxNORTH);
    const GradientColours colours = buildGradientColours();
    const wxRect area(tabsStart(), 0, tabsEnd() - tabsStart(), size.y);
    const auto& items = m_currentGroup->items;
    {
        // Shadows are clipped to the tab area so that they do not darken the buttons beside it.
        // The painting order matters: the current tab comes after the others and covers their
        // edges, and the buttons come last.
        wxDCClipper clip(dc, area);
        for (TabBarItem* tab : items)
            if (tab != m_current && !tab->hidden) drawTabShadow(dc, *tab, m_shadows);
    }
    for (TabBarItem* tab : items)
        if (tab != m_current && tab->x + tab->width > area.x && tab->x < area.GetRight())
            drawGradientTab(dc, *tab, false, area, colours);
    for (int which : {TabBarButtonGroup, TabBarButtonScrollLeft})
        if (isButtonShown(which)) drawTabShadow(dc, button(which), m_shadows);
    if (m_current) {
        {
            wxDCClipper clip(dc, area);
            drawTabShadow(dc, *m_current, m_shadows);
        }
        drawGradientTab(dc, *m_current, true, area, colours);
    }
    for (int which : {TabBarButtonWindowList, TabBarButtonClose, TabBarButtonScrollRight})
        if (isButtonShown(which)) drawTabShadow(dc, button(which), m_shadows);
    // An arrow is drawn only when there is something to scroll to in its direction; this has to be
    // set before the buttons are drawn below.
    button(TabBarButtonScrollLeft).iconShown = m_currentGroup->firstVisible >= 1;
    button(TabBarButtonScrollRight).iconShown = m_currentGroup->firstVisible < m_maxFirstVisible;
    for (int which : {TabBarButtonWindowList, TabBarButtonClose, TabBarButtonGroup, TabBarButtonScrollLeft,
                      TabBarButtonScrollRight})
        if (isButtonShown(which)) drawGradientButton(dc, button(which), colours);

    const int bottom = size.y - 1;
    dc.SetPen(wxPen(wxColour(255, 255, 255)));
    dc.DrawLine(0, bottom, size.x, bottom);
    dc.SetPen(wxPen(wxColour(170, 170, 170)));
    if (m_current) {
        // The line is left open under the current tab so that it joins the page below. For a tab
        // scrolled out, the two parts overlap and close the gap: at x -150, 100 wide, with the
        // area from 50, they run up to 50 and from -50 on.
        const int gapStart = std::max(area.x, m_current->x);
        const int gapEnd = std::min(m_current->x + m_current->width, tabsEnd());
        dc.DrawLine(0, bottom - 1, gapStart, bottom - 1);
        dc.DrawLine(gapEnd, bottom - 1, size.x, bottom - 1);
    } else {
        dc.DrawLine(0, bottom - 1, size.x, bottom - 1);
    }
}

void TabBar::paintFlat(wxDC& dc) {
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(paintBackgroundColour()));
    dc.SetTextForeground(GetForegroundColour());
    dc.Clear();
    const FlatColours colours = buildFlatColours(this);
    const wxRect area(tabsStart(), 0, tabsEnd() - tabsStart(), size.y);
    // Skips tabs with no width, such as hidden ones that have finished shrinking.
    for (TabBarItem* tab : m_currentGroup->items)
        if (tab != m_current && tab->width >= 1) drawFlatTab(dc, *tab, false, area, colours);
    if (m_current && m_current->width >= 1) drawFlatTab(dc, *m_current, true, area, colours);
    // This style always shows the arrows, whatever the scroll position; the flags are shared with
    // paintGradient(), so they must be set here too.
    button(TabBarButtonScrollLeft).iconShown = true;
    button(TabBarButtonScrollRight).iconShown = true;
    for (int which : {TabBarButtonWindowList, TabBarButtonClose, TabBarButtonGroup, TabBarButtonScrollLeft,
                      TabBarButtonScrollRight})
        if (isButtonShown(which)) drawFlatButton(dc, button(which), colours);
    // Drawn last, in the pixel row tabRect() leaves free below the tabs.
    dc.SetPen(wxPen(colours.palette[0].selected));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
}

}  // namespace vorn::gui::wx
