/*
 * Draws a column of tabs in a panel that widens over the pages while the pointer rests on it, and
 * pairs it with an area that shows one page at a time. The column's grid sits in an overlay that
 * is a sibling of the panel: the panel reserves the narrow width in the layout, and the overlay
 * can grow past it. Pointer motion starts a timed widening, which moves the overlay into a popup
 * window; collapsing moves it back. Grid rows pass through a proxy that leaves out invisible
 * items, so row numbers are mapped before they index the model. An activated tab is signalled to
 * the view, which makes the page if needed, shows it and selects its tab without triggering a
 * second activation.
 */
#include "framework/gui/shell/TabSidebar.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/HelpIds.h"

#include <gtk/gtk.h>
#include <wx/dcscreen.h>
#include <wx/popupwin.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace vorn::gui::wx {

// ------------------------------------------------------------------ model

TabSidebarItemTraits::TabSidebarItemTraits() {
    // These functions read the item at the time of the query. Code that writes an item's fields
    // directly must therefore call notifyAllChanged afterwards, as setPageEnabled does, for the
    // grid to learn of it.
    auto& column = addColumn(String("Item"));
    column.displayTextFunction = [](const TabSidebarItem& item) { return item.label; };
    column.flagsFunction = [](const TabSidebarItem& item) { return item.enabled ? 0x05u : 0x41u; };
    column.roleData[TabSidebarIconRole] = [](const TabSidebarItem& item) { return Variant(item.icon); };
    column.roleData[TabSidebarWarningRole] = [](const TabSidebarItem& item) { return Variant(item.warning); };
}

void TabSidebarItemModel::append(const TabSidebarItem& item) { insert(count(), item); }

// Bounds are inclusive and clamped to the model: with 5 rows, -2 to 9 erases rows 0 to 4. In an
// empty model last becomes -1, so the range is empty and no signal goes out.
void TabSidebarItemModel::eraseRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last) return;
    // erase takes a half-open range, hence last + 1. The rows are gone before the signals go out,
    // so listeners see the new count.
    items.erase(items.begin() + first, items.begin() + last + 1);
    rowsRemoved(rootIndex(), first, last);
    notifyAllChanged();
}

void TabSidebarItemModel::replace(int row, const TabSidebarItem& item) {
    if (row < 0 || row >= count()) {
        append(item);
        return;
    }
    items[size_t(row)] = item;
    rowsInserted(rootIndex(), row, row);
    notifyAllChanged();
}

// Compares the displayed text from the top down, so the first of several equal labels wins. When
// none matches, row keeps the caller's value; check the result before using it.
bool TabSidebarItemModel::findRow(int column, const String& text, bool caseSensitive, int& row) const {
    for (int r = 0; r < count(); ++r) {
        const String cell = this->text(ModelIndex(r, column), DisplayRole);
        if (caseSensitive ? cell == text : cell.CmpNoCase(text) == 0) {
            row = r;
            return true;
        }
    }
    return false;
}

// --------------------------------------------------------------- renderer

TabSidebarItemRenderer::TabSidebarItemRenderer(TabSidebarItemModel* model)
    : ModelTraitsRenderer<TabSidebarItemModel>(model), m_warningOverlay(findThemedPng("warning-overlay")) {}

// Must give the same height as TabSidebar::rowHeight, which sets the grid's default row height and
// the size of the two buttons.
int TabSidebarItemRenderer::preferredHeight(wxWindow* grid) {
    wxScreenDC dc;
    dc.SetFont(grid->GetFont());
    return 2 * dc.GetTextExtent("Tp").y;
}

// Splits the cell into a square on the left for the icon and the rest for the label. In the narrow
// column, about one row height wide, little more than the square is visible.
void TabSidebarItemRenderer::render(GridCellRenderInfo& info) {
    prepare(info);
    Icon icon;
    bool warning = false;
    // The grid's model is the hiding proxy, and info.index() counts in its rows. The data must
    // come from that model, since the same row number in the source model can be another item.
    if (Model* shown = info.grid->model()) {
        const ModelIndex index = info.index();
        icon = shown->data(index, TabSidebarIconRole).toIcon<Icon>();
        warning = shown->data(index, TabSidebarWarningRole).toBool();
    }
    // For a cell 32 high and 200 wide, the text area starts 32 further right and is 32 narrower,
    // while a 16 pixel icon is drawn 8 pixels in from the left and the top.
    const int square = info.cellRect.height;
    info.contentRect.x += square;
    info.contentRect.width -= square;
    policy.deflateRect(info);
    policy.drawBackground(info);
    const wxBitmap bitmap = icon.hasSource() ? icon.bitmap(info.grid) : wxBitmap();
    const wxBitmap overlay = warning && m_warningOverlay.hasSource() ? m_warningOverlay.bitmap(info.grid) : wxBitmap();
    // The order matters: the warning overlay is drawn second, on top of the icon. An invalid
    // bitmap stands for a missing icon or no warning and is skipped.
    for (const wxBitmap* b : {&bitmap, &overlay}) {
        if (!b->IsOk()) continue;
        const int x = info.cellRect.x + (square - int(b->GetLogicalWidth())) / 2;
        const int y = info.cellRect.y + (square - int(b->GetLogicalHeight())) / 2;
        info.dc->DrawBitmap(*b, x, y, false);
    }
    policy.drawText(info);
}

// ---------------------------------------------------------------- sidebar

TabSidebar::TabSidebar(wxWindow* parent, TabSidebarItemModel* model) : Panel(parent) {
    m_pointer = [] { return wxGetMousePosition(); };
    m_proxy = std::make_unique<ModelProxyHide>();
    // Looks at the source row, not the grid row. A row outside the model is reported as not
    // hidden.
    m_proxy->hideFilter = [this](Model*, int row) {
        TabSidebarItemModel* m = m_model.get();
        return m && row >= 0 && row < m->count() && !m->items[size_t(row)].visible;
    };
    // Created with the same parent as this panel, because a child window would be clipped to the
    // narrow column. Showing, moving and reparenting this panel do not reach the overlay by
    // themselves, so each is passed on by hand.
    m_overlay = new Panel(parent);
    m_overlayRef = m_overlay;
    m_overlay->setBackgroundSmartColour(SmartColour(5));
    m_grid = new ModelGridAuto(m_overlay, wxBORDER_NONE);
    m_grid->SetFont(m_grid->GetFont().Bold());
    m_grid->setBackgroundColour(SmartColour("Preferences/VerticalTabBackground"));
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(m_grid, 1, wxEXPAND);
    m_overlay->SetSizer(fill);

    // The buttons are children of the grid's viewport where there is one, so they lie over the
    // rows; the stretch spacer below pushes them to the bottom.
    wxWindow* corner = m_grid->viewport() ? static_cast<wxWindow*>(m_grid->viewport()) : m_grid;
    m_expandButton = new Button(corner, findThemedPng("expand-right"), wxString(), wxBORDER_NONE);
    m_lockButton = new Button(corner, findThemedPng("lock"), wxString(), wxBORDER_NONE);
    // The program's help resources name these two; a test program has none.
    if (const HelpIdData* record = HelpIds::instance().find("TabSidebar/expand")) AssignHelpId(*record, m_expandButton);
    if (const HelpIdData* record = HelpIds::instance().find("TabSidebar/lock")) AssignHelpId(*record, m_lockButton);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->AddStretchSpacer();
    auto* expandRow = new wxBoxSizer(wxHORIZONTAL);
    expandRow->Add(m_expandButton);
    buttons->Add(expandRow);
    auto* lockRow = new wxBoxSizer(wxHORIZONTAL);
    lockRow->Add(m_lockButton);
    buttons->Add(lockRow);
    corner->SetSizer(buttons);

    m_expandButton->clicked.connect([this] { setExpanded(!m_expanded); }, this);
    m_lockButton->clicked.connect([this] { setLocked(!m_locked); }, this);
    m_grid->clicked.connect([this](ModelIndex index) { onActivate(index); }, this);
    m_grid->activated.connect([this](ModelIndex index) { onActivate(index); }, this);
    m_grid->cellMouseDown.connect([this](GridCellEvent& event) { onMouseDown(event); }, this);
    m_grid->Bind(wxEVT_CONTEXT_MENU, &TabSidebar::onContextMenu, this);
    // The grid takes a press below its rows for its last row; a press of
    // any button where no tab is drawn chooses none, starts no drag and
    // opens no tab's menu (the toolkit's menu event follows only a right
    // press let through). Bound after the grid's own handlers, so this one
    // hears the press first.
    if (wxWindow* viewport = m_grid->viewport())
        for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_DCLICK,
                                wxEVT_RIGHT_DOWN, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_DCLICK,
                                wxEVT_AUX2_DOWN, wxEVT_AUX2_DCLICK})
            viewport->Bind(type, [this, viewport](wxMouseEvent& event) {
                if (sourceRowAt(viewport->ClientToScreen(event.GetPosition())) >= 0) event.Skip();
            });
    // Mouse motion does not propagate to parent windows in wx, so the buttons need the handler as
    // well as the surface under them.
    for (wxWindow* w : {corner, static_cast<wxWindow*>(m_expandButton), static_cast<wxWindow*>(m_lockButton)})
        w->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            event.Skip();
            onPointerMotion();
        });
    // The parent's sizer moves this panel alone; the overlay has to be put over it again after
    // each change of size or position.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        placeOverlay();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        placeOverlay();
    });
    // Scrolls by one row height for each step of a drag held near an edge; horizontal steps are
    // ignored.
    m_autoScroller.setStepCallback([this](const wxPoint&, int orientation, int direction) {
        if (orientation != wxVERTICAL) return;
        int x = 0, y = 0;
        m_grid->scrollPosition(x, y);
        m_grid->scrollTo(x, y + direction * rowHeight());
    });
    // Done at once so that the column has its fixed width before the parent is next laid out.
    // setModel posts a further, deferred layout.
    updateLayout();
    if (model) setModel(model);
}

// Cuts the callbacks into this object first: the drag, the event filter, the timer and the model
// signal.
TabSidebar::~TabSidebar() {
    if (DragEventHandler::instance().handler() == this) DragEventHandler::instance().finishDrag(true);
    m_filter.reset();
    m_tick.disconnect();
    m_modelConnection.disconnect();
    // The overlay is a sibling: the parent may have deleted it already.
    if (Panel* overlay = m_overlayRef.get()) {
        // The grid is reached only while the overlay that holds it is alive. It lets go of m_proxy
        // here because the proxy is owned by this object and dies with it.
        m_grid->setModel(nullptr);
        overlay->Destroy();
    }
    if (wxWindow* hover = m_hoverWindow.get()) hover->Destroy();
}

// Null detaches the current model. The old connection goes first, so changes in the previous model
// no longer reach this sidebar.
void TabSidebar::setModel(TabSidebarItemModel* model) {
    m_modelConnection.disconnect();
    m_model = model;
    m_proxy->setSourceModel(model);
    if (model) {
        m_grid->setModel(m_proxy.get());
        m_grid->setDefaultRenderer(new TabSidebarItemRenderer(model), true);
        // A data change can alter both visibility and labels: the proxy is told at once, and the
        // layout follows because the expanded width depends on the labels.
        m_modelConnection = model->dataChanged->connect(
            [this](const ModelSelection&, const Model*) {
                m_proxy->notifySourceModelChanged(m_model.get());
                updateLayoutDeferred();
            },
            this);
    } else {
        m_grid->setModel(nullptr);
        m_grid->setDefaultRenderer(nullptr, false);
    }
    updateLayoutDeferred();
}

// With items A, B and C where B is invisible, grid row 1 is source row 2. Use this before indexing
// the model's items with a row from the grid.
int TabSidebar::sourceRowOfGridRow(int gridRow) const {
    if (gridRow < 0) return -1;
    const ModelIndex source = m_proxy->mapToSource(m_proxy->index(gridRow, 0, ModelIndex()));
    return source.row();
}

// The opposite mapping. Callers must check for a negative result before using it as a grid row.
int TabSidebar::gridRowOfSourceRow(int sourceRow) const {
    if (sourceRow < 0) return -1;
    return m_proxy->mapFromSource(ModelIndex(sourceRow, 0)).row();
}

// Returns the model's own element, not a copy, so writing to it changes the model. Do not keep the
// pointer across an insertion, removal or move of rows.
TabSidebarItem* TabSidebar::item(TabPage page) const {
    const int row = indexOf(page);
    return row < 0 ? nullptr : &m_model->items[size_t(row)];
}

// Pages are compared by kind and address. An empty page equals that of an item whose page has not
// been made yet, so searching for one finds the first such item.
int TabSidebar::indexOf(TabPage page) const {
    TabSidebarItemModel* m = m_model.get();
    if (!m) return -1;
    for (int row = 0; row < m->count(); ++row)
        if (m->items[size_t(row)].page == page) return row;
    return -1;
}

TabSidebarItem* TabSidebar::currentItem() const {
    TabSidebarItemModel* m = m_model.get();
    const int row = sourceRowOfGridRow(m_grid->currentRow());
    return m && row >= 0 && row < m->count() ? &m->items[size_t(row)] : nullptr;
}

TabPage TabSidebar::currentPage() const {
    TabSidebarItem* current = currentItem();
    return current ? current->page : TabPage();
}

void TabSidebar::selectPage(TabPage page) {
    // currentPage() is also empty when nothing is selected, so an empty page does not count as
    // already selected.
    if (currentPage() == page && !page.isNull()) return;
    const int row = gridRowOfSourceRow(indexOf(page));
    if (row < 0) return;
    // onActivate returns early while m_selecting is set. Without it, a grid signal raised by this
    // selection could run showItem again, which itself calls selectPage.
    m_selecting = true;
    m_grid->setSelection(ModelSelection(m_grid->index(row, 0)));
    m_selecting = false;
}

// Any hover widening is ended first, so the deferred layout starts from the overlay in its normal
// place.
void TabSidebar::setExpanded(bool expanded) {
    m_expanded = expanded;
    collapse();
    updateLayoutDeferred();
}

// Locking blocks the hover widening in onPointerMotion; a column that is already expanded keeps
// its width.
void TabSidebar::setLocked(bool locked) {
    m_locked = locked;
    if (locked) collapse();
    updateLayoutDeferred();
}

void TabSidebar::setButtonsShown(bool shown) {
    m_expandButton->Show(shown);
    m_lockButton->Show(shown);
    updateLayoutDeferred();
}

// Merges requests: three model changes in a row lead to one updateLayout. The guarded pointer
// covers a sidebar destroyed before the message arrives.
void TabSidebar::updateLayoutDeferred() {
    if (m_layoutPending) return;
    m_layoutPending = true;
    GuardedPtr<TabSidebar> self(this);
    MessageDelegateServer::instance().post(new MessageDelegate0([self] {
        TabSidebar* sidebar = self.get();
        if (!sidebar) return;
        // Cleared before the layout runs, so a request made during it posts a new message instead
        // of being lost.
        sidebar->m_layoutPending = false;
        sidebar->updateLayout();
    }));
}

int TabSidebar::rowHeight() const {
    wxScreenDC dc;
    dc.SetFont(m_grid->GetFont());
    return 2 * dc.GetTextExtent("Tp").y;
}

// Adds one and a half row heights to the widest label: one for the icon square, the rest as
// margin. With a label of 120 and rows of 32 that is 120 + 48 = 168. The sample text sets a
// minimum for an empty model, and labels of invisible items count too.
int TabSidebar::expandedWidth() const {
    wxScreenDC dc;
    dc.SetFont(m_grid->GetFont());
    int widest = dc.GetTextExtent("Tab Sidebar Item").x;
    if (TabSidebarItemModel* m = m_model.get())
        for (const TabSidebarItem& item : m->items) widest = std::max(widest, dc.GetTextExtent(wxString(item.label)).x);
    return widest + rowHeight() * 3 / 2;
}

void TabSidebar::updateLayout() {
    ++m_layoutCount;
    const int r = rowHeight();
    m_grid->setDefaultRowHeight(float(r));
    m_grid->relayout();
    const int w = m_expanded ? expandedWidth() : r;
    // Equal minimum and maximum fix the width, whatever the parent's sizer has to give away. With
    // rows of 32 the narrow column is 33 wide.
    SetMinSize(wxSize(w + 1, -1));
    SetMaxSize(wxSize(w + 1, -1));
    for (Button* b : {m_expandButton, m_lockButton}) {
        b->SetMinSize(wxSize(r, r));
        b->SetMaxSize(wxSize(r, r));
    }
    m_expandButton->setIcon(findThemedPng(m_expanded ? "collapse-left" : "expand-right"));
    m_lockButton->SetBackgroundColour(m_locked ? toWxColour(SmartColour(16)) : m_grid->GetBackgroundColour());
    if (wxWindow* corner = m_expandButton->GetParent()) corner->Layout();
    // The parent's layout gives this panel its new rectangle, which placeOverlay then copies; the
    // other order would use the old one.
    if (GetParent()) GetParent()->Layout();
    placeOverlay();
}

void TabSidebar::placeOverlay() {
    Panel* overlay = m_overlayRef.get();
    if (!overlay) return;
    const wxRect own = GetRect();
    // Outside a hover widening the overlay covers this panel exactly. During one, its current
    // width is kept and only position and height follow the panel.
    if (!m_hoverExpanding) {
        overlay->SetSize(own);
        return;
    }
    const int width = overlay->GetSize().x;
    // A lifted overlay is placed relative to the popup, which itself needs screen coordinates;
    // otherwise the overlay shares the parent's coordinates with this panel.
    if (wxWindow* hover = overlayLifted() ? m_hoverWindow.get() : nullptr) {
        const wxPoint screen = GetScreenPosition();
        hover->SetSize(screen.x, screen.y, width, own.height);
        overlay->SetSize(0, 0, width, own.height);
    } else {
        overlay->SetSize(own.x, own.y, width, own.height);
    }
}

// Derived from the overlay's actual parent, so there is no separate flag to keep in step.
bool TabSidebar::overlayLifted() const {
    Panel* overlay = m_overlayRef.get();
    return overlay && m_hoverWindow && overlay->GetParent() == m_hoverWindow.get();
}

// Widened, the column lies over the pages. Sibling child windows overlap
// only by the toolkit's drawing and hit-test orders, which it keeps apart
// and which a page's own native windows escape; a window of its own, as a
// menu or a tool tip is, is drawn and clicked by the X server's stacking
// alone. The column moves into it for the widening and back for the
// collapse.
void TabSidebar::liftOverlay() {
    Panel* overlay = m_overlayRef.get();
    // Does nothing when already lifted, which lets each animation step call it.
    if (!overlay || overlayLifted() || !GetParent()) return;
    if (!m_hoverWindow) m_hoverWindow = new wxPopupWindow(GetParent(), wxBORDER_NONE);
    wxWindow* hover = m_hoverWindow.get();
    // Measured before the move, so the popup appears exactly where the overlay was.
    const wxRect rect(GetScreenPosition(), overlay->GetSize());
    hover->SetSize(rect);
    overlay->Reparent(hover);
    overlay->SetSize(0, 0, rect.width, rect.height);
    // A window moved into a hidden parent stays shown in the toolkit.
    hover->Show();
}

void TabSidebar::lowerOverlay() {
    Panel* overlay = m_overlayRef.get();
    wxWindow* parent = GetParent();
    if (!overlay || !overlayLifted() || !parent) return;
    m_hoverWindow->Hide();
    // The overlay returns with the size it had in the popup; collapse calls placeOverlay next to
    // put it right.
    overlay->Reparent(parent);
    // The toolkit would show a window moved into a shown parent only at
    // idle time: the narrow column is back at once.
    if (IsShown()) gtk_widget_show(static_cast<GtkWidget*>(overlay->GetHandle()));
    restackOnTop(overlay);
}

bool TabSidebar::pointerOverSidebar() const {
    const wxPoint p = m_pointer();
    return GetScreenRect().Contains(p) || (m_overlay && m_overlay->GetScreenRect().Contains(p));
}

void TabSidebar::onPointerMotion() {
    // m_animating keeps further motion from restarting the clock, and m_hoverExpanding does the
    // same once the column is wide. An expanded, locked or hidden column, or one with its menu
    // open, does not widen.
    if (!IsShown() || m_expanded || m_locked || m_hoverExpanding || m_animating || m_menuOpen) return;
    m_fromRect = GetRect();
    m_fromRect.width += 1;
    m_toRect = m_fromRect;
    m_toRect.width = expandedWidth() + 1;
    m_animating = true;
    m_animationClock.Start();
    m_timer = AnimTimer::fastInstance();
    m_tick = m_timer->tick.connect(this, &TabSidebar::onTick);
}

void TabSidebar::onTick() {
    // Capped at 1, so a late tick still ends on the full width.
    const double t = std::min(1.0, double(m_animationClock.Time()) / kExpandMs);
    onExpandStep(t);
    if (t >= 1.0) stopAnimation();
}

void TabSidebar::stopAnimation() {
    m_animating = false;
    m_tick.disconnect();
    m_timer = RefCountedGuardedPtr<AnimTimer>();
}

// The first two thirds of the time are a delay: leaving the column during it cancels the widening
// before anything has moved.
void TabSidebar::onExpandStep(double t) {
    if (!pointerOverSidebar()) {
        collapse();
        return;
    }
    const double c = double(kExpandDelayMs) / kExpandMs;
    if (t < c) return;
    // Rescales the time after the delay to 0 to 1 and squares it for a slow start. At 125 ms t is
    // 0.833 and g is 0.5, so a widening from 34 to 169 stands at 34 + int(135 * 0.25) = 67; at t =
    // 1 it reaches 169.
    const double g = (t - c) / (1.0 - c);
    const int width = m_fromRect.width + int((m_toRect.width - m_fromRect.width) * g * g);
    liftOverlay();
    if (overlayLifted()) {
        const wxPoint screen = GetScreenPosition();
        m_hoverWindow->SetSize(screen.x, screen.y, width, m_fromRect.height);
        m_overlay->SetSize(0, 0, width, m_fromRect.height);
    } else {
        // Fallback when the overlay could not be lifted: it widens inside the parent and has to be
        // raised above its siblings.
        m_overlay->SetSize(m_fromRect.x, m_fromRect.y, width, m_fromRect.height);
        restackOnTop(m_overlay);
    }
    // Installed on the first visible step and kept after the animation until the collapse. The
    // pointer position is stored first, so that the first event is not taken for a movement.
    if (!m_filter) {
        m_lastPointer = m_pointer();
        m_filter = std::make_unique<AppEventFilter>([this](wxEvent& event) { return filterEvent(event); });
    }
    m_hoverExpanding = true;
}

// Can be called in any state. m_hoverExpanding must be cleared before placeOverlay, which would
// otherwise keep the wide size, and the overlay must be back in the parent before it is given the
// panel's rectangle.
void TabSidebar::collapse() {
    stopAnimation();
    m_filter.reset();
    m_hoverExpanding = false;
    lowerOverlay();
    placeOverlay();
}

// Only observes: each path returns -1, which in wx's event filters lets the event be processed as
// usual.
int TabSidebar::filterEvent(wxEvent& event) {
    if (!IsShown() || !m_hoverExpanding) return -1;
    restackOnTop(m_overlay);
    const wxEventType type = event.GetEventType();
    const wxRect overlay = m_overlay->GetScreenRect();
    // A press counts as outside only if neither the window's chain of parents leads to the column
    // nor the pointer lies over the overlay.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN) {
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        bool inside = false;
        for (wxWindow* w = window; w; w = w->GetParent())
            if (w == this || w == m_overlay) inside = true;
        if (!inside && !overlay.Contains(m_pointer())) {
            collapse();
            return -1;
        }
    }
    // Another application may take over without the pointer moving, so the movement check below
    // would not notice it.
    if (type == wxEVT_ACTIVATE_APP && !static_cast<wxActivateEvent&>(event).GetActive()) {
        collapse();
        return -1;
    }
    const wxPoint pointer = m_pointer();
    // The position is polled on whatever event comes by, so leaving the overlay is noticed without
    // a motion event from the column itself. A pointer at rest does not collapse it.
    if (pointer != m_lastPointer) {
        m_lastPointer = pointer;
        if (!overlay.Contains(pointer)) collapse();
    }
    return -1;
}

// The signal carries a pointer to the model's own item, so showItem can store a newly made page in
// it. Afterwards the column collapses if the pointer is elsewhere, as after an activation by
// keyboard.
void TabSidebar::onActivate(const ModelIndex& index) {
    if (m_selecting) return;
    TabSidebarItemModel* m = m_model.get();
    const int row = sourceRowOfGridRow(index.row());
    if (m && row >= 0 && row < m->count()) itemActivated(&m->items[size_t(row)]);
    restackOnTop(m_overlay);
    if (!pointerOverSidebar()) collapse();
}

void TabSidebar::onContextMenu(wxContextMenuEvent& event) {
    // A menu asked for with the pointer where no tab is drawn is nobody's;
    // one from the keyboard (no position) is the selected tab's.
    const bool fromPointer = event.GetPosition() != wxDefaultPosition;
    const wxPoint at = fromPointer ? m_grid->viewport()->ScreenToClient(event.GetPosition()) : wxPoint(-1, -1);
    const ModelIndex index = m_grid->indexAtClientPoint(at.x, at.y);
    if (fromPointer && sourceRowAt(event.GetPosition()) < 0) return;
    if (index.row() >= 0) {
        // The tab under the menu becomes the selected one, but m_selecting keeps its page from
        // being shown.
        m_selecting = true;
        m_grid->setSelection(ModelSelection(index));
        m_selecting = false;
    }
    if (contextMenuRequested.hasLiveSlots()) {
        // A menu is a window of its own, which the X server stacks with the
        // widened column's own window: the column narrows and stays so while
        // the menu is open, so that nothing of it lies over the menu.
        collapse();
        // A command of the menu may take the column away.
        const wxWeakRef<wxWindow> self(this);
        m_menuOpen = true;
        contextMenuRequested(event);
        if (self) m_menuOpen = false;
    } else {
        event.Skip();
    }
}

void TabSidebar::onMouseDown(GridCellEvent& event) {
    if (!m_dragReorder || !event.event) return;
    const int button = event.event->GetButton();
    // Buttons 1 to 3 are left, middle and right in wx; the auxiliary buttons start no drag.
    if (button < 1 || button > 3) return;
    wxWindow* source = static_cast<wxWindow*>(event.event->GetEventObject());
    const wxPoint screen = source ? source->ClientToScreen(event.event->GetPosition()) : wxGetMousePosition();
    startDrag(this, button, screen, this);
}

// Takes screen coordinates and returns a row of the source model, or -1 where there is no row.
// rowRect is in the viewport's coordinates and is left untouched when no row is hit.
int TabSidebar::sourceRowAt(const wxPoint& screen, wxRect* rowRect) const {
    wxWindow* viewport = m_grid->viewport();
    const wxPoint client = viewport->ScreenToClient(screen);
    const ModelIndex index = m_grid->indexAtClientPoint(client.x, client.y);
    if (index.row() < 0) return -1;
    if (rowRect) *rowRect = m_grid->clientCellRect(index.row(), 0);
    return sourceRowOfGridRow(index.row());
}

// Remembers the page, not the row, so onDrop can look up where the item is at that moment.
void TabSidebar::onDragStart(const wxPoint& point) {
    const int row = sourceRowAt(point);
    TabSidebarItemModel* m = m_model.get();
    if (!m || row < 0) return;
    m_draggedPage = m->items[size_t(row)].page;
    onDragMove(point);
}

void TabSidebar::onDragMove(const wxPoint& point) {
    m_autoScroller.start(m_grid->viewport(), point);
    m_grid->clearDropIndicators();
    wxWindow* under = wxFindWindowAtPoint(point);
    TabSidebarItemModel* m = m_model.get();
    if (m && (under == m_grid->viewport() || under == m_grid)) {
        wxRect rect;
        const int row = sourceRowAt(point, &rect);
        m_targetPage = row >= 0 ? m->items[size_t(row)].page : TabPage();
        const int y = m_grid->viewport()->ScreenToClient(point).y;
        // The upper part of the row means before it, the rest after it: for a row at y 64 with
        // height 32, 78 is before and 79 is after. Without a row the value has no effect, because
        // the target page is empty.
        m_insertBefore = y < rect.y + (rect.height - 1) / 2;
        if (row >= 0) m_grid->setDropIndicator(m_grid->index(gridRowOfSourceRow(row), 0), m_insertBefore);
        wxSetCursor(*wxSTANDARD_CURSOR);
    } else {
        m_targetPage = TabPage();
        wxSetCursor(wxCursor(wxCURSOR_NO_ENTRY));
    }
}

bool TabSidebar::onDrop(bool cancelled, const wxPoint&) {
    m_autoScroller.stop();
    TabSidebarItemModel* m = m_model.get();
    bool moved = false;
    // Both ends need a page that exists, and dropping a tab on itself changes nothing.
    if (!cancelled && m && !m_draggedPage.isNull() && !m_targetPage.isNull() && m_draggedPage != m_targetPage) {
        const int from = indexOf(m_draggedPage);
        const int target = indexOf(m_targetPage);
        if (from >= 0 && target >= 0) {
            // The destination is counted in the order before the move: dropped on row 2, the tab
            // goes to 2 for before and to 3 for after. A negative result from moveRows counts as
            // not moved.
            const int destination = m_insertBefore ? target : target + 1;
            const int row = m->moveRows(ModelSelection(ModelIndex(from, 0)), destination);
            moved = row >= 0;
            if (moved) {
                // The proxy must know the new order before the row is mapped to the grid. The
                // moved tab is then selected without being activated.
                m_proxy->notifySourceModelChanged(m);
                const int gridRow = gridRowOfSourceRow(row);
                if (gridRow >= 0) {
                    m_selecting = true;
                    m_grid->setSelection(ModelSelection(m_grid->index(gridRow, 0)));
                    m_selecting = false;
                }
            }
        }
    }
    m_draggedPage = m_targetPage = TabPage();
    return moved;
}

// Clears what onDragMove leaves behind: scrolling, cursor, drop indicator and both pages.
void TabSidebar::onDragEnd(bool, const wxPoint&) {
    m_autoScroller.stop();
    wxSetCursor(wxNullCursor);
    m_grid->clearDropIndicators();
    m_draggedPage = m_targetPage = TabPage();
}

// Collapsing before hiding closes the popup, which would otherwise stay on the screen, and returns
// the overlay to the parent.
bool TabSidebar::Show(bool show) {
    if (!show) collapse();
    const bool changed = Panel::Show(show);
    if (m_overlay) m_overlay->Show(show);
    return changed;
}

// The grid is not a child of this panel, so it has to be switched separately; the buttons inside
// it follow.
bool TabSidebar::Enable(bool enable) {
    const bool changed = Panel::Enable(enable);
    if (m_grid) m_grid->Enable(enable);
    return changed;
}

// Collapses while the old parent is still in place, since lowerOverlay moves the overlay to the
// current parent. Both siblings then go to the new one.
bool TabSidebar::Reparent(wxWindowBase* parent) {
    collapse();
    const bool done = Panel::Reparent(parent);
    if (m_overlay) m_overlay->Reparent(parent);
    // The widening's window belongs to the old parent's window.
    if (wxWindow* hover = m_hoverWindow.get()) hover->Destroy();
    return done;
}

// ------------------------------------------------------------------- view

TabSidebarView::TabSidebarView(wxWindow* parent) : wxBoxSizer(wxHORIZONTAL) {
    m_sidebar = new TabSidebar(parent);
    m_pages = new PageContainerSizer;
    m_blank = new Panel(parent);
    m_blank->setBackgroundSmartColour(SmartColour(12));
    // The blank panel fills the page area until a first item is shown.
    m_pages->addPage(m_blank);
    m_pages->setCurrent(m_blank);
    Add(m_sidebar, 0, wxEXPAND);
    Add(m_pages, 1, wxEXPAND);
    m_sidebar->itemActivated.connect([this](TabSidebarItem* item) { showItem(item); }, this);
}

TabSidebarView::~TabSidebarView() = default;

// Makes the page on the first activation and stores it in the item, so later ones reuse it. The
// top-level window is frozen until return, so making and switching pages appears as one change.
void TabSidebarView::showItem(TabSidebarItem* item) {
    if (!item || !m_sidebar) return;
    wxWindow* top = wxGetTopLevelParent(m_sidebar);
    wxWindowUpdateLocker freeze(top);
    if (item->page.isNull() && item->pageFactory) item->page = item->pageFactory();
    const TabPage page = item->page;
    if (wxWindow* window = page.window()) {
        // Looks among the direct children only; a page is added once and merely made current from
        // then on.
        if (!m_pages->GetItem(window, false)) m_pages->addPage(window);
        m_pages->setCurrent(window);
    } else if (wxSizer* sizer = page.sizer()) {
        if (!m_pages->GetItem(sizer, false)) m_pages->addPage(sizer);
        m_pages->setCurrent(sizer);
    }
    // Returns early when the tab is already selected, as after a click. pageShown comes last, so
    // its listeners find the page current.
    m_sidebar->selectPage(page);
    pageShown(page);
}

// A page that no item has is ignored. Going through the virtual showItem lets derived views take
// part.
void TabSidebarView::showPage(TabPage page) {
    if (TabSidebarItem* item = m_sidebar ? m_sidebar->item(page) : nullptr) showItem(item);
}

// Switches both the tab and its content. A sizer page is switched only if it implements IEnable;
// an item with no page yet just gets its flag.
void TabSidebarView::setPageEnabled(TabPage page, bool enabled) {
    TabSidebarItem* item = m_sidebar ? m_sidebar->item(page) : nullptr;
    if (!item) return;
    item->enabled = enabled;
    if (wxWindow* window = page.window())
        window->Enable(enabled);
    else if (auto* enable = dynamic_cast<IEnable*>(page.sizer()))
        enable->setEnabled(enabled);
    if (TabSidebarItemModel* m = model()) m->notifyAllChanged();
}

bool TabSidebarView::isEnabled() const {
    if (m_pages) return m_pages->isEnabled();
    return m_sidebar && m_sidebar->IsEnabled();
}

void TabSidebarView::setEnabled(bool enabled) {
    if (m_sidebar) m_sidebar->Enable(enabled);
    if (m_pages) m_pages->setEnabled(enabled);
}

// Forgets the page area before it leaves the sizer, since the other methods test this pointer
// before using it.
bool TabSidebarView::Detach(wxSizer* sizer) {
    if (sizer == m_pages) m_pages = nullptr;
    return wxBoxSizer::Detach(sizer);
}

bool TabSidebarView::Detach(wxWindow* window) {
    if (window == m_sidebar) m_sidebar = nullptr;
    return wxBoxSizer::Detach(window);
}

// The members are cleared first because the base call may delete what they point to. When windows
// are kept, the base only drops its entries, so the sidebar is destroyed here through the saved
// pointer.
void TabSidebarView::Clear(bool deleteWindows) {
    TabSidebar* sidebar = m_sidebar;
    m_sidebar = nullptr;
    m_pages = nullptr;
    wxBoxSizer::Clear(deleteWindows);
    if (sidebar && !deleteWindows) sidebar->Destroy();
}

TabSidebarWidget::TabSidebarWidget(wxWindow* parent)
    : TabSidebarView(parent), m_model(std::make_unique<TabSidebarItemModel>()) {
    sidebar()->setModel(m_model.get());
}

TabSidebarWidget::~TabSidebarWidget() {
    // The sidebar is a window of the parent and can outlive this sizer, so it must let go of the
    // model owned here. It is null after Detach or Clear.
    if (sidebar()) sidebar()->setModel(nullptr);
}

}  // namespace vorn::gui::wx
