/*
 * Shows a tree of audit graphs in a scrolled viewport and lets the user edit it with mouse,
 * keyboard and context menu. m_root owns the tree, and m_shown is the graph of it on display, so
 * sub-modules are opened by moving m_shown through showGraph. Changes set m_stale and ask for a
 * repaint; onPaint then redraws an off-screen image if it is stale and copies it to the window. A
 * mouse press hit-tests the graph into m_hit and starts a drag, and the drag callbacks carry on
 * from that hit until onDragEnd resets it. Whenever the graph or session changes, listeners are
 * registered for the ECU data that the shown graph uses.
 */
#include "app/automation/audit/gui/AuditView.h"

#include "app/automation/audit/gui/AuditDialogs.h"
#include "app/automation/audit/gui/AuditModuleBar.h"
#include "app/automation/audit/gui/AuditObjectNode.h"
#include "app/editors/browser/VynObjectSelectDialog.h"
#include "app/editors/browser/base/ObjectKinds.h"
#include "app/mediator/Session.h"
#include "app/editors/tables/base/EcuObjectWatch.h"
#include "ecu/comms/engine/CommsApi.h"
#include "app/editors/browser/base/ModelManager.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "app/core/base/AutomationBoxes.h"
#include "app/core/base/ClassRegistries.h"
#include "app/workspace/docking/DockedWindow.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/App.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>

// The factory returns a plain new pointer because wxWidgets parents own and delete their child
// windows.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::AuditView), "AuditView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::AuditView(parent); }))

namespace vorn {

namespace {


// Every object node of the tree below graph, sub-modules included.
void forEachObjectNode(AuditGraph& graph, const std::function<void(AuditNodeMetaObject&)>& visit) {
    // The walk is depth first over the live node lists, so visit must not add or remove nodes
    // while it runs.
    for (const std::unique_ptr<AuditNode>& node : graph.nodes()) {
        if (auto* object = dynamic_cast<AuditNodeMetaObject*>(node.get())) visit(*object);
        if (AuditGraph* sub = node->subGraph()) forEachObjectNode(*sub, visit);
    }
}

// Two hits count as the same when node, junction and grip flag all agree; onMotion uses this to
// skip repaints while the pointer stays on one part.
bool sameHit(const AuditHit& a, const AuditHit& b) {
    return a.node == b.node && a.junction == b.junction && a.onGrip == b.onGrip;
}

}  // namespace

// Returned by reference, so a caller can replace how the configuration dialogs are run.
// addConfiguredNode goes through it and takes wxID_OK as consent.
std::function<int(AuditNodeConfigDialog&)>& AuditView::createDialogRunner() {
    static std::function<int(AuditNodeConfigDialog&)> runner = [](AuditNodeConfigDialog& dialog) {
        return dialog.ShowModal();
    };
    return runner;
}

// wxWANTS_CHARS keeps keys such as the arrows from being eaten by wxWidgets' dialog navigation, so
// that onKeyDown can see them.
AuditViewViewport::AuditViewViewport(wxWindow* parent)
    : gui::wx::Panel(parent, wxString("AuditViewViewport"), wxBORDER_NONE | wxWANTS_CHARS) {
    SetDoubleBuffered(true);
}

AuditView::AuditView(wxWindow* parent)
    : AppViewPanel(parent, wxBORDER_NONE | wxWANTS_CHARS, wxString("AuditView")),
      m_root(std::make_unique<AuditGraph>(gui::wx::dpiScalePercent(parent))) {
    const int percent = gui::wx::dpiScalePercent(this);
    // The base size is 400 by 300 at 100 percent; at 150 percent it becomes 600 by 450.
    setBestSize(wxSize(400 * percent / 100, 300 * percent / 100));
    m_bar = new AuditModuleBar(this, *this);
    m_area = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, wxString("panel"));
    auto* viewport = new AuditViewViewport(m_area);
    m_viewport = viewport;
    // The scrolled window keeps the scroll bars while the viewport is the window being scrolled.
    // The viewport itself stays as large as the visible area (see onSize), and drawing applies the
    // offset.
    m_area->SetTargetWindow(m_viewport);
    // One scroll unit is 10 pixels both ways; scrollOffset reads this rate back, so changing it
    // here needs no change there.
    m_area->SetScrollRate(10, 10);

    m_colours.bind();
    // Paired with the removeObserver loop in the destructor; both must run over the same range of
    // ids.
    for (int id = 0; id < AuditPainter::ColourCount; ++id) m_colours.at(id).addObserver(this);

    // Zoom is a factor, not a percentage: 150 percent gives 1.5.
    m_root->setZoom(percent / 100.0);
    m_root->setHost(this);
    m_shown = m_root.get();
    m_bar->setGraph(m_shown);
    m_root->changed.connect([this] { onGraphChanged(); }, static_cast<gui::wx::Panel*>(this));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_bar, 0, wxEXPAND);
    sizer->Add(m_area, 1, wxEXPAND);
    SetSizer(sizer);

    // Together with the empty erase handler this stops the background being wiped before each
    // paint, which would flicker. It obliges onPaint to cover the whole area itself.
    m_viewport->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_viewport->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    m_viewport->Bind(wxEVT_PAINT, &AuditView::onPaint, this);
    m_viewport->Bind(wxEVT_LEFT_DOWN, &AuditView::onLeftDown, this);
    m_viewport->Bind(wxEVT_MOTION, &AuditView::onMotion, this);
    m_viewport->Bind(wxEVT_LEFT_DCLICK, &AuditView::onLeftDClick, this);
    m_viewport->Bind(wxEVT_KEY_DOWN, &AuditView::onKeyDown, this);
    // Key-down events do not travel up to parent windows, so the same handler is bound to the
    // viewport, the scroll area and the view, whichever has the focus.
    m_area->Bind(wxEVT_KEY_DOWN, &AuditView::onKeyDown, this);
    Bind(wxEVT_KEY_DOWN, &AuditView::onKeyDown, this);
    m_area->Bind(wxEVT_SIZE, &AuditView::onSize, this);
    auto scrolled = [this](wxScrollWinEvent& event) {
        // Skip lets wxScrolledWindow do the actual scrolling; without it the bars would not move
        // the view.
        event.Skip();
        // The buffer holds just the visible part of the graph, so any scroll makes it out of date.
        m_stale = true;
        m_viewport->Refresh(false);
    };
    for (const wxEventType type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        m_area->Bind(wxEventTypeTag<wxScrollWinEvent>(type), scrolled);

    // The root graph carries the view's title as its name; dockedWindowChanged sets it too when
    // the view gets a docked window with a title.
    titleChanged.connect([this](const String& title) { m_root->setName(title); },
                         static_cast<gui::wx::Panel*>(this));
    m_repaintLater.connect([this] { refresh(); }, static_cast<gui::wx::Panel*>(this));
}

AuditView::~AuditView() {
    // The order matters: listeners and observers that call back into this view go first, then a
    // running drag is cancelled while the graph still exists, then the bar lets go of its path,
    // and last the tree is freed.
    removeDataListeners();
    for (int id = 0; id < AuditPainter::ColourCount; ++id) m_colours.at(id).removeObserver(this);
    if (gui::wx::DragEventHandler::instance().handler() == this) gui::wx::DragEventHandler::instance().finishDrag(true);
    m_shown = nullptr;
    m_bar->clearPath();
    m_root.reset();
}

void AuditView::dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) {
    AppViewPanel::dockedWindowChanged(dockedWindow, info);
    // info may be null, in which case the root keeps the name it had.
    if (info && m_root) m_root->setName(info->title);
}

gui::wx::Icon AuditView::icon() const { return gui::wx::findThemedPng(String("audit.png")); }

AuditPainter::Colours AuditView::colours() const { return m_colours.values(); }

// A change to one of the painter's colours needs just a redraw here and is not passed on; any
// other source goes to the base class.
void AuditView::colourChanged(IColourSource* source) {
    for (int id = 0; id < AuditPainter::ColourCount; ++id)
        if (source == &m_colours.at(id)) {
            m_stale = true;
            if (m_viewport) m_viewport->Refresh(false);
            return;
        }
    AppViewPanel::colourChanged(source);
}

// GetViewStart counts in scroll units, so it is multiplied by the pixels per unit: a start of (3,
// 5) at 10 pixels a unit gives (30, 50).
wxPoint AuditView::scrollOffset() const {
    int ux = 0, uy = 0, vx = 0, vy = 0;
    m_area->GetScrollPixelsPerUnit(&ux, &uy);
    m_area->GetViewStart(&vx, &vy);
    return wxPoint(vx * ux, vy * uy);
}

// Mouse positions are relative to the visible area while hit tests and node positions use graph
// pixels. With the view scrolled by (30, 50), a click at (100, 40) means graph point (130, 90).
wxPoint AuditView::graphPoint(const wxPoint& viewportPoint) const { return viewportPoint + scrollOffset(); }

void AuditView::showGraph(AuditGraph& graph) {
    // Asking for the graph already on show does nothing at all, so the bar and the listeners are
    // left as they are.
    if (&graph == m_shown) return;
    {
        // Holds back drawing while the embedded windows of one graph are hidden and those of the
        // next are shown. The inner block ends the lock before the listeners are registered.
        wxWindowUpdateLocker freeze(m_viewport);
        if (m_shown) m_shown->setWindowsShown(false);
        m_shown = &graph;
        m_shown->setWindowsShown(true);
        updateVirtualSize();
        m_stale = true;
        m_viewport->Refresh(false);
        m_bar->setGraph(m_shown);
    }
    // The memory of the objects now shown, and only theirs.
    registerDataListeners();
    // Once embedded windows are laid out, twice more.
    gui::wx::App::instance().callAfter(m_repaintLater);
    gui::wx::App::instance().callAfter(m_repaintLater);
}

void AuditView::showMessage(const String& text) { appMessageBox(text, wxOK, m_viewport); }

void AuditView::setLocked(bool on) {
    // Returning early when nothing changes keeps a repeated setting from marking the layout as
    // modified.
    if (on == m_root->navigationMode()) return;
    m_root->setNavigationMode(on);
    markLayoutModified();
}

// For changes to the graph itself: it marks the layout modified and recomputes the scroll range.
// Mere changes of looks, such as hover or scrolling, set m_stale and refresh the viewport instead.
void AuditView::relayout() {
    m_stale = true;
    m_viewport->Refresh(true);
    markLayoutModified();
    updateVirtualSize();
}

void AuditView::refresh() {
    relayout();
    Refresh(true);
    m_viewport->Refresh(true);
    // Refresh just queues a paint; Update carries it out at once, first for the view and then for
    // the viewport.
    Update();
    m_viewport->Update();
}

void AuditView::onGraphChanged() {
    // A changed graph can differ in extent and in the data it needs, so both the layout and the
    // listeners are brought up to date.
    relayout();
    registerDataListeners();
}

// Undoes registerDataListeners by removing the very records kept in m_dataListeners, then has the
// engine update once for the whole batch. When m_listenerComms no longer gives an engine, just the
// local list is dropped.
void AuditView::removeDataListeners() {
    vorncom::CommsApi* comms = m_listenerComms.get();
    if (comms && !m_dataListeners.empty()) {
        for (const vorncom::DataListener& listener : m_dataListeners) comms->listeners().remove(listener);
        comms->updateListeners();
    }
    m_dataListeners.clear();
    m_listenerComms = nullptr;
}

void AuditView::registerDataListeners() {
    if (!m_shown) return;
    // The graph gathers its ranges afresh first; dataRanges is read after that and would otherwise
    // reflect an earlier state.
    m_shown->collectDataRanges();
    const std::vector<vorncom::EcuDataRef>& ranges = m_shown->dataRanges();
    Session* s = session();
    vorncom::CommsApi* comms = s ? commsFacadeOf(s->ecu()) : nullptr;
    // Every move of a node tells the graph changed: when the ranges and the
    // ECU are those registered, the set would come out the same.
    const bool same = comms && comms == m_listenerComms.get() && ranges.size() == m_dataListeners.size() &&
                      std::equal(ranges.begin(), ranges.end(), m_dataListeners.begin(),
                                 [](const vorncom::EcuDataRef& r, const vorncom::DataListener& l) {
                                     return r == l.range;
                                 });
    if (same) return;
    removeDataListeners();
    // By now the old listeners are gone, so having no ECU or no ranges leaves the view with none
    // registered.
    if (!comms || ranges.empty()) return;
    // One callback object serves all records and is kept for later registrations; it is created
    // the first time it is needed.
    if (!m_listenerCallback)
        m_listenerCallback = std::make_shared<vorncom::DataListenerCallback>(
            [this](const vorncom::DataNotification& n) { onListenedData(n); });
    m_dataListeners.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        vorncom::DataListener listener;
        listener.callback = m_listenerCallback;
        listener.range = ranges[i];
        // The tag is the position in the range list, so two equal ranges at positions 2 and 5
        // still give two different records.
        listener.tag = int32_t(i);
        listener.level = kListenerRateClass;
        try {
            comms->listeners().add(listener);
        } catch (const vorncom::DuplicateDataListenerException&) {
            // Distinct tags make every record distinct; kept in the list so
            // that removal stays paired with registration.
        }
        m_dataListeners.push_back(listener);
    }
    // Remembered so that removal later goes to the engine the records were added to, even if the
    // session has moved to another ECU.
    m_listenerComms = comms;
    comms->updateListeners();
}

void AuditView::updateVirtualSize() {
    if (!m_shown) return;
    // Joining with a 1 by 1 square at the origin makes the size run from the origin and never be
    // zero: bounds at (20, 30) sized 300 by 200 give 320 by 230.
    AuditRect bounds = m_shown->bounds().united({0, 0, 1, 1});
    // During a drag the area may grow but not fall below its size at the start, so the scroll
    // range does not shrink under the pointer. Locked at 800 by 600, bounds of 500 by 400 still
    // give 800 by 600.
    if (m_dragLock) bounds = bounds.united({0, 0, m_lockedSize.x, m_lockedSize.y});
    const wxSize size(bounds.x + bounds.w, bounds.y + bounds.h);
    m_virtualSize = size;
    m_viewport->SetVirtualSize(size);
    m_area->SetVirtualSize(size);
}

bool AuditView::Show(bool show) {
    // Windows embedded in nodes are told apart from the view's own visibility, so they are
    // switched along with it.
    if (m_shown) m_shown->setWindowsShown(show);
    return AppViewPanel::Show(show);
}

// ---- painting ------------------------------------------------------------------------------------

void AuditView::render() {
    // Draws the visible part of m_shown into m_buffer. onPaint must have made the buffer valid and
    // of the client size beforehand.
    ++m_renders;
    AuditPainter painter(m_buffer, m_shown->style, colours(), gui::wx::themeColour(13), m_viewport->GetFont(),
                         gui::wx::dpiScalePercent(m_viewport));
    painter.clear(painter.colour(AuditPainter::Background));
    const wxPoint offset = scrollOffset();
    // The origin moves the opposite way to the scrolling: with an offset of 30, a node at graph x
    // 130 lands at x 100 in the buffer.
    painter.setScroll(-offset.x, -offset.y);
    drawAuditGraph(*m_shown, painter);
    // The selection band is kept in graph pixels, so the offset is taken off by hand. It is drawn
    // after the graph to lie on top, with an alpha of 127 out of 255 so that the nodes show
    // through.
    if (m_band) {
        const wxColour h = gui::wx::themeColour(13);
        const int x = m_bandRect.x - offset.x, y = m_bandRect.y - offset.y;
        painter.fillRoundedRect(x, y, x + m_bandRect.width + 1, y + m_bandRect.height + 1, 0.0,
                                wxColour(h.Red(), h.Green(), h.Blue(), 127));
    }
    m_stale = false;
}

void AuditView::onPaint(wxPaintEvent&) {
    // The paint DC is created before any early return, because Windows keeps sending paint events
    // until the region has been validated by one.
    wxPaintDC dc(m_viewport);
    // Guards against a paint arriving while another is under way, which would draw into the buffer
    // in use. Each path out after the flag is set has to clear it again.
    if (m_painting) return;
    m_painting = true;
    const wxSize size = m_area->GetClientSize();
    // An image cannot be made with an empty size, so a collapsed area or a missing graph gets
    // plain background.
    if (size.x <= 0 || size.y <= 0 || !m_shown) {
        dc.SetBackground(wxBrush(colours()[AuditPainter::Background]));
        dc.Clear();
        m_painting = false;
        return;
    }
    // A new image has no content yet, so it is marked stale to force a render.
    if (!m_buffer.IsOk() || m_buffer.GetSize() != size) {
        m_buffer = wxImage(size);
        m_stale = true;
    }
    // Paints that come from uncovering the window reuse the buffer; the graph is redrawn just when
    // something has marked it stale.
    if (m_stale) render();
    dc.DrawBitmap(wxBitmap(m_buffer, 24), 0, 0, false);
    m_painting = false;
}

void AuditView::onSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = m_area->GetClientSize();
    // A child's layout raises size events at the same size: nothing new to
    // draw then.
    if (m_buffer.IsOk() && m_buffer.GetSize() == size && m_viewport->GetSize() == size) return;
    // The viewport is held at the client size and not at the graph's size; the virtual size tells
    // the scroll bars how far the graph reaches.
    m_viewport->SetSize(size);
    m_stale = true;
    updateVirtualSize();
    m_viewport->Refresh(false);
}

// ---- the mouse -----------------------------------------------------------------------------------

void AuditView::onMotion(wxMouseEvent& event) {
    event.Skip();
    // While this view is dragging, m_hit belongs to the drag and must not be replaced by hover
    // hits. In a locked layout there is no hover feedback.
    if (locked() || !m_shown || gui::wx::DragEventHandler::instance().handler() == this) return;
    const wxPoint p = graphPoint(event.GetPosition());
    const AuditHit hit = m_shown->hitTest(p.x, p.y);
    if (!sameHit(hit, m_hit)) {
        m_hit = hit;
        m_stale = true;
        m_viewport->Refresh(false);
    }
    // The grip wins over a junction, and everything else gets the plain arrow.
    m_viewport->SetCursor(hit.onGrip     ? wxCursor(wxCURSOR_SIZENWSE)
                          : hit.junction ? wxCursor(wxCURSOR_HAND)
                                         : wxCursor(wxCURSOR_ARROW));
}

void AuditView::onLeftDown(wxMouseEvent& event) {
    m_viewport->SetFocus();
    if (!m_shown) return;
    // Band and connection state left from an earlier press is cleared here, since onDragMove and
    // onDrop choose what to do by m_band and m_connectFrom.
    m_band = false;
    m_connectFrom = nullptr;
    const wxPoint p = graphPoint(event.GetPosition());
    m_hit = m_shown->hitTest(p.x, p.y);
    AuditNode* node = m_hit.node;
    // In a locked layout a click just selects and hands the node's object to the session as the
    // current one. It returns before startDrag, so nothing can be moved, resized or connected.
    if (locked()) {
        if (node && node->selected) return;
        if (node) {
            m_shown->selectOnly(node);
            m_shown->bringToFront(node);
        } else {
            m_shown->clearSelection();
        }
        relayout();
        if (vorncom::MetaObject* object = currentObject())
            if (Session* s = session()) s->setCurrentObject(object);
        return;
    }
    // Pressing on empty ground starts a selection band from an empty rectangle at the pointer.
    if (!node && !m_hit.junction) {
        m_anchor = p;
        m_bandRect = wxRect(p, wxSize(0, 0));
        m_band = true;
        m_shown->selectInRect({p.x, p.y, 0, 0});
        relayout();
    } else if (m_hit.junction) {
        m_connectFrom = m_hit.junction;
        const auto [jx, jy] = m_connectFrom->positionPx();
        m_pressedPos = wxPoint(jx, jy);
        AuditNodeMouse& mouse = m_shown->mouseNode();
        if (m_connectFrom->direction == AuditJunction::Output)
            m_shown->addEdge(m_connectFrom, &mouse.input());
        else
            m_shown->addEdge(&mouse.output(), m_connectFrom);
        mouse.setPositionPx(p.x, p.y);
        m_stale = true;
        m_viewport->Refresh(false);
    } else {
        const auto [nx, ny] = node->positionPx();
        const auto [nw, nh] = node->sizePx();
        m_pressedPos = wxPoint(nx, ny);
        // The size at the press is the base for resizing, as onDragMove adds the whole distance
        // dragged so far and not the latest step.
        m_pressedSize = wxPoint(nw, nh);
        // A node that is already selected leaves the selection alone, so that pressing on one of
        // several selected nodes drags the whole group.
        if (!node->selected) {
            if (event.ControlDown())
                node->selected = true;
            else
                m_shown->selectOnly(node);
            m_shown->bringToFront(node);
            relayout();
        }
        // Has to follow the selection changes above, so that the move starts from the final set of
        // nodes.
        m_shown->beginMoveSelection();
    }
    // From here the drag handler calls back into onDragStart, onDragMove, onDrop and onDragEnd,
    // with positions in screen coordinates.
    gui::wx::DragEventHandler::instance().startDrag(this, 1, m_viewport->ClientToScreen(event.GetPosition()),
                                                    nullptr);
}

void AuditView::onDragStart(const wxPoint&) {
    // Taken before anything moves; updateVirtualSize uses it as the lower limit until onDragEnd.
    m_lockedSize = m_area->GetVirtualSize();
    m_dragLock = true;
}

void AuditView::onDragMove(const wxPoint& screen) {
    if (!m_shown) return;
    const wxPoint p = graphPoint(m_viewport->ScreenToClient(screen));
    if (m_band) {
        // Sorting the corners lets the band be pulled in any direction, and the added 1 includes
        // both end pixels. From anchor (100, 80) to (40, 120) it is at (40, 80), 61 wide and 41
        // high.
        const int left = std::min(m_anchor.x, p.x), top = std::min(m_anchor.y, p.y);
        const int right = std::max(m_anchor.x, p.x), bottom = std::max(m_anchor.y, p.y);
        m_bandRect = wxRect(left, top, right - left + 1, bottom - top + 1);
        m_shown->selectInRect({m_bandRect.x, m_bandRect.y, m_bandRect.width, m_bandRect.height});
        relayout();
        return;
    }
    if (m_connectFrom) {
        m_hit = m_shown->hitTest(p.x, p.y);
        AuditNodeMouse& mouse = m_shown->mouseNode();
        // Over another junction of the opposite direction the loose end jumps onto it, showing
        // that a drop there will connect. Elsewhere it follows the pointer.
        if (m_hit.junction && m_hit.junction != m_connectFrom &&
            m_hit.junction->direction != m_connectFrom->direction) {
            const auto [jx, jy] = m_hit.junction->positionPx();
            mouse.setPositionPx(jx, jy);
        } else {
            mouse.setPositionPx(p.x, p.y);
        }
        m_stale = true;
        m_viewport->Refresh(false);
        updateVirtualSize();
        return;
    }
    // The distance is measured from the start of the drag, so a pointer going 30 right and then 10
    // back gives 20.
    const wxPoint offset = screen - gui::wx::DragEventHandler::instance().info().startPosition;
    // m_hit still holds what was pressed, because this path makes no new hit test; the node stays
    // the target even if the pointer leaves it.
    if (m_hit.onGrip && m_hit.node)
        m_shown->resizeNodeTo(m_hit.node, m_pressedSize.x + offset.x, m_pressedSize.y + offset.y);
    else if (m_hit.node)
        m_shown->moveSelection(offset.x, offset.y);
    m_stale = true;
    m_viewport->Refresh(false);
    updateVirtualSize();
}

bool AuditView::onDrop(bool cancelled, const wxPoint&) {
    // Escape takes the drag back: the loose edge must not land on the
    // junction it happened to hover over.
    if (cancelled || !m_shown || !m_connectFrom) return true;
    // m_hit comes from the last onDragMove. The check against the mouse node matters because that
    // node sits at the pointer and its own junctions could be hit.
    AuditJunction* target = m_hit.junction;
    if (target && target != m_connectFrom && target->direction != m_connectFrom->direction &&
        &target->node() != &m_shown->mouseNode()) {
        // Whichever end the drag began from, the edge is stored from output to input.
        if (m_connectFrom->direction == AuditJunction::Output)
            m_shown->addEdge(m_connectFrom, target);
        else
            m_shown->addEdge(target, m_connectFrom);
    }
    return true;
}

void AuditView::removeLooseEdge() {
    if (!m_shown) return;
    AuditNodeMouse& mouse = m_shown->mouseNode();
    // Both ends are cleared, as the loose edge hangs on the mouse node's input or output depending
    // on where the drag began.
    for (AuditJunction* end : {&mouse.input(), &mouse.output()}) {
        // A copy of the list, because removeEdge alters the junction's own list while the loop
        // runs.
        const std::vector<AuditEdge*> loose = end->edges();
        for (AuditEdge* edge : loose) m_shown->removeEdge(edge);
    }
}

// Cleans up after finished and cancelled drags alike. The loose edge goes in both cases; a
// connection made by onDrop is an edge of its own and stays.
void AuditView::onDragEnd(bool, const wxPoint&) {
    m_dragLock = false;
    m_band = false;
    // The cursor depends on m_hit, so it is chosen before m_hit is reset.
    m_viewport->SetCursor(m_hit.onGrip ? wxCursor(wxCURSOR_SIZENWSE) : wxCursor(wxCURSOR_ARROW));
    m_hit = AuditHit();
    removeLooseEdge();
    updateVirtualSize();
    m_stale = true;
    m_viewport->Refresh(false);
}

void AuditView::onLeftDClick(wxMouseEvent& event) {
    if (!m_shown) return;
    const wxPoint p = graphPoint(event.GetPosition());
    const AuditHit hit = m_shown->hitTest(p.x, p.y);
    if (hit.junction) {
        // Copied for the same reason as in removeLooseEdge: the edges are taken off the junction
        // during the loop.
        const std::vector<AuditEdge*> attached = hit.junction->edges();
        for (AuditEdge* edge : attached) m_shown->removeEdge(edge);
        relayout();
    } else if (hit.node) {
        hit.node->activate();
    }
}

void AuditView::onKeyDown(wxKeyEvent& event) {
    // Escape takes back a drag of this view wherever the key was heard.
    if (event.GetKeyCode() == WXK_ESCAPE && gui::wx::DragEventHandler::instance().handler() == this) {
        gui::wx::DragEventHandler::instance().finishDrag(true);
        return;
    }
    // With no node selected the key is passed on, so other handlers can still use it, for instance
    // for scrolling.
    if (!m_shown || m_shown->selectedCount() == 0) return event.Skip();
    int dx = 0, dy = 0;
    switch (event.GetKeyCode()) {
        case WXK_LEFT: dx = -1; break;
        case WXK_RIGHT: dx = 1; break;
        case WXK_UP: dy = -1; break;
        case WXK_DOWN: dy = 1; break;
        default: return event.Skip();
    }
    // The arrows move the selection by one step in their direction; with Ctrl held they change its
    // size by the same step.
    if (event.ControlDown())
        m_shown->resizeSelection(dx, dy);
    else
        m_shown->nudgeSelection(dx, dy);
}

// ---- commands ------------------------------------------------------------------------------------

void AuditView::addNotes() {
    if (!m_shown) return;
    auto node = std::make_unique<AuditNodeNotes>();
    AuditNode& added = m_shown->addNode(std::move(node));
    // m_contextPoint is in graph pixels and was set when the context menu was built, so the note
    // appears where the user clicked.
    added.setPositionPx(m_contextPoint.x, m_contextPoint.y);
    relayout();
}

// Takes over the node and runs the dialog that edits it. The node joins the graph on wxID_OK;
// otherwise it is freed on return and the graph is untouched.
void AuditView::addConfiguredNode(std::unique_ptr<AuditNode> node, AuditNodeConfigDialog* dialog) {
    // The modal loop handles other events, so the dialog may already be gone when it returns. The
    // guard prevents destroying it twice.
    GuardedPtr<AuditNodeConfigDialog> alive(dialog);
    const int result = createDialogRunner()(*dialog);
    if (AuditNodeConfigDialog* open = alive.get()) open->Destroy();
    if (result != wxID_OK || !m_shown) return;
    AuditNode& added = m_shown->addNode(std::move(node));
    added.setPositionPx(m_contextPoint.x, m_contextPoint.y);
    relayout();
}

wxPoint AuditView::newNodePosition() const {
    // The step is at least 1, which keeps the divisions below from dividing by zero.
    const int step = std::max(1, m_root->gridSize);
    wxPoint p(std::max(m_contextPoint.x, step), std::max(m_contextPoint.y, step));
    // Integer division rounds down to the grid: with a step of 10, a click at (47, 3) is first
    // raised to (47, 10) and then becomes (40, 10).
    if (m_root->snapToGrid) p = wxPoint(step * (p.x / step), step * (p.y / step));
    return p;
}

// The picker is built on first use and kept for later calls. It belongs to one definition, so a
// session with another definition gets a new one; without a definition the result is null.
VynObjectSelectDialog* AuditView::ensureObjectPicker() {
    Session* s = session();
    vorncom::Vyn* definition = s ? s->vyn() : nullptr;
    if (!definition) return nullptr;
    GuardedObject* key = static_cast<GuardedObject*>(definition);
    if (m_picker && m_pickerDefinition.get() != key) {
        m_picker->Destroy();
        m_picker = nullptr;
    }
    if (!m_picker) {
        auto* picker = new VynObjectSelectDialog(this, tr("Add Object..."), definition);
        // One page a kind the node can stand for; the user's own objects
        // first when there are any.
        if (ModelManager* manager = s->modelManager()) {
            VynObjectSelectDialog::ListModels lists;
            auto add = [&lists](AbstractMetaObjectListModel* list) {
                if (list) lists.emplace_back(list);
            };
            if (MetaObjectListModel* own = manager->userObjectList(); own && own->objectCount() > 0) add(own);
            add(manager->vynObjectModelFor<vorncom::Parameter>());
            add(manager->vynObjectModelFor<vorncom::Option>());
            add(manager->vynObjectModelFor<vorncom::Table>());
            add(manager->vynObjectModelFor<vorncom::Map>());
            add(manager->vynObjectModelFor<vorncom::LogMap>());
            add(manager->vynObjectModelFor<vorncom::ParameterTable>());
            // With no lists to offer, setModels is not called and the picker keeps what it was
            // built with.
            if (!lists.empty()) picker->setModels(lists);
        }
        picker->setMultipleSelection(true);
        m_picker = picker;
        m_pickerDefinition = GuardedPtr<GuardedObject>(key);
    }
    return m_picker.get();
}

// Cancelling returns the current object, so a caller sees no change. Null comes back when there is
// no picker to show, or from the picker itself.
vorncom::MetaObject* AuditView::pickObject(vorncom::MetaObject* current) {
    VynObjectSelectDialog* picker = ensureObjectPicker();
    if (!picker) return nullptr;
    GuardedPtr<VynObjectSelectDialog> alive(picker);
    // The picker is shared with addObjects, so each of the two sets the selection mode it needs
    // before showing it.
    picker->setMultipleSelection(false);
    picker->selectObject(current);
    // The result is checked before the guard is relied on; when the picker has vanished during the
    // modal loop, it must not be asked for a selection.
    if (picker->ShowModal() != wxID_OK || !alive) return current;
    return picker->selectedObject();
}

void AuditView::addObjects() {
    VynObjectSelectDialog* picker = ensureObjectPicker();
    if (!picker) return;
    GuardedPtr<VynObjectSelectDialog> alive(picker);
    picker->setMultipleSelection(true);
    if (picker->ShowModal() != wxID_OK || !alive) return;
    std::vector<vorncom::MetaObject*> objects;
    picker->selectedObjects(objects);
    addObjectsOf(objects);
}

void AuditView::addObjectsOf(const std::vector<vorncom::MetaObject*>& objects) {
    if (!m_shown) return;
    wxPoint position = newNodePosition();
    bool added = false;
    // Null entries are skipped without using up a place. The others are placed 10 pixels below one
    // another, so three objects from (40, 10) go to y 10, 20 and 30.
    for (vorncom::MetaObject* object : objects) {
        if (!object) continue;
        auto node = std::make_unique<AuditNodeMetaObject>();
        auto& made = static_cast<AuditNodeMetaObject&>(m_shown->addNode(std::move(node)));
        made.bindObject(object);
        made.setPositionPx(position.x, position.y);
        position.y += 10;
        added = true;
    }
    // Nothing added means nothing changed, so the layout is not marked modified and the listeners
    // stay.
    if (!added) return;
    onGraphChanged();
    m_viewport->Update();
}

// Works on the node in m_hit, which the context menu set when it opened.
void AuditView::switchObject() {
    auto* node = dynamic_cast<AuditNodeMetaObject*>(m_hit.node);
    if (!node || !node->metaObject() || !m_shown) return;
    GuardedPtr<gui::wx::Panel> alive(this);
    vorncom::MetaObject* picked = pickObject(node->metaObject());
    if (!alive || !m_shown) return;
    // The node may have gone while the picker was open.
    const bool present = std::any_of(m_shown->nodes().begin(), m_shown->nodes().end(),
                                     [node](const std::unique_ptr<AuditNode>& n) { return n.get() == node; });
    // present must be tested first: until it is known to be true, node is used just as an address
    // to compare and never followed.
    if (!present || !picked || picked == node->metaObject()) return;
    node->setObject(picked);
    onGraphChanged();
}

void AuditView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    // Goes through the whole tree and not just the graph on show, so sub-modules are right when
    // they are opened later.
    if (m_root) forEachObjectNode(*m_root, [](AuditNodeMetaObject& node) { node.sessionChanged(); });
    registerDataListeners();
}

// With several nodes selected, the first in the graph's node order that has an object bound wins.
vorncom::MetaObject* AuditView::currentObject() {
    if (!m_shown) return nullptr;
    for (const std::unique_ptr<AuditNode>& node : m_shown->nodes())
        if (node->selected)
            if (auto* object = dynamic_cast<AuditNodeMetaObject*>(node.get()); object && object->metaObject())
                return object->metaObject();
    return nullptr;
}

void AuditView::contentChanged(AuditGraph& graph) {
    // Graphs not on display need no repaint, since showGraph marks the buffer stale when they are
    // opened.
    if (&graph != m_shown) return;
    m_stale = true;
    m_viewport->Refresh(false);
}

// Keeps the archive's link to the session's objects alive for as long as the caller holds the
// returned pointer. Without a session there is nothing to look objects up in and the pointer is
// empty.
std::shared_ptr<void> AuditView::archiveContext(Archive& archive) {
    Session* s = session();
    if (!s) return {};
    return std::make_shared<ObjectModelArchiveScope>(archive, s);
}

void AuditView::addOperator() {
    auto node = std::make_unique<AuditNodeOperator>();
    // The dialog keeps a raw pointer to the node. It stays good when the unique_ptr is moved
    // below, as moving changes the owner and not the node's address.
    auto* dialog = new AuditOperatorDialog(this, node.get(), true);
    addConfiguredNode(std::move(node), dialog);
}

void AuditView::addSubmodule() {
    auto node = std::make_unique<AuditNodeSubmodule>();
    auto* dialog = new AuditSubmoduleDialog(this, node.get(), true);
    addConfiguredNode(std::move(node), dialog);
}

void AuditView::addJumpModule() {
    if (!m_shown) return;
    auto node = std::make_unique<AuditNodeJumpModule>();
    // The dialog offers the tree the node is about to join.
    auto* dialog = new AuditJumpModuleDialog(this, node.get(), true);
    dialog->setTreeRoot(m_shown->root());
    addConfiguredNode(std::move(node), dialog);
}

void AuditView::copySelection() {
    if (!m_shown) return;
    const String text = m_shown->copyText(*m_shown->root());
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(wxString(text.ToStdWstring())));
        wxTheClipboard->Close();
    }
}

void AuditView::paste() {
    if (!m_shown) return;
    wxString text;
    if (wxTheClipboard->Open()) {
        // Anything that is not text leaves the string empty, and the paste then ends without a
        // message.
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = data.GetText();
        }
        wxTheClipboard->Close();
    }
    if (text.empty()) return;
    try {
        m_shown->pasteText(String(text.ToStdWstring()), *m_shown->root());
    } catch (const Exception& e) {
        showMessage(tr("The clipboard holds no audit graph that can be pasted: ") + e.message());
    }
    // Reached after a failed paste too, so the display and the listeners match whatever the graph
    // holds by then.
    onGraphChanged();
}

bool AuditView::deleteSelection() {
    if (!m_shown) return true;
    m_shown->deleteSelection();
    onGraphChanged();
    // The hit may point to a node that has just been deleted, so it must not be kept.
    m_hit = AuditHit();
    return true;
}

void AuditView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    if (!m_shown) return;
    // A menu opened from the keyboard, or without an event, has no position of its own; the
    // pointer's position is used instead.
    const wxPoint screen = event && event->GetPosition() != wxDefaultPosition ? event->GetPosition()
                                                                              : wxGetMousePosition();
    // Both values outlive this call: the add and paste entries run later and use the point, and
    // switchObject uses the hit.
    m_contextPoint = graphPoint(m_viewport->ScreenToClient(screen));
    m_hit = m_shown->hitTest(m_contextPoint.x, m_contextPoint.y);
    GuardedPtr<gui::wx::Panel> alive(this);
    // Wraps a member function for the menu. The guard is captured too, because the entry may be
    // chosen after the view has gone.
    auto run = [this, alive](void (AuditView::*command)()) {
        return [this, alive, command] {
            if (alive) (this->*command)();
        };
    };
    using gui::wx::findThemedPng;
    menu.appendSeparator();
    const gui::wx::Icon lockIcon = findThemedPng("layout-lock.png");
    menu.append(locked() ? tr("Unlock Layout") : tr("Lock Layout"),
                locked() ? gui::wx::makeBackgroundIcon(lockIcon) : lockIcon, run(&AuditView::toggleLocked));
    AuditNode* node = m_hit.node;
    if (node) {
        // A right click on an unselected node selects it alone, while a click on one of several
        // selected nodes keeps them all for copying or deleting.
        if (!node->selected) {
            m_shown->selectOnly(node);
            relayout();
        }
        if (m_shown->bringToFront(node)) relayout();
    }
    // Entries that edit the graph are left out while the layout is locked; unlocking and
    // navigating stay available.
    if (!locked()) {
        const gui::wx::Icon tick = findThemedPng("tick.png");
        menu.append(tr("Snap to Grid"), m_root->snapToGrid ? gui::wx::makeBackgroundIcon(tick) : gui::wx::Icon(),
                    [this, alive] {
                        if (alive) m_root->setSnapToGrid(!m_root->snapToGrid);
                    });
        menu.append(tr("Snap to Objects"),
                    m_root->snapToNodesOn ? gui::wx::makeBackgroundIcon(tick) : gui::wx::Icon(), [this, alive] {
                        if (alive) m_root->setAlignToNodes(!m_root->snapToNodesOn);
                    });
        menu.appendSeparator();
        menu.append(tr("Copy Selected"), findThemedPng("copy.png"), run(&AuditView::copySelection));
        menu.append(tr("Paste"), findThemedPng("paste.png"), run(&AuditView::paste));
        menu.appendSeparator();
        menu.append(tr("Add Object..."), findThemedPng("plus.png"), run(&AuditView::addObjects));
        menu.append(tr("Add Operator..."), findThemedPng("plus.png"), run(&AuditView::addOperator));
        menu.append(tr("Add Submodule..."), findThemedPng("audit.png"), run(&AuditView::addSubmodule));
        menu.append(tr("Add Jump Module (Shortcut)..."), findThemedPng("audit-go.png"),
                    run(&AuditView::addJumpModule));
        menu.append(tr("Add Notes"), findThemedPng("notes.png"), run(&AuditView::addNotes));
        if (node) {
            menu.appendSeparator();
            if (node->isConfigurable() && dynamic_cast<AuditNodeMetaObject*>(node) &&
                static_cast<AuditNodeMetaObject*>(node)->metaObject())
                menu.append(tr("Switch Object..."), findThemedPng("swap-horiz.png"), run(&AuditView::switchObject));
            menu.append(m_shown->selectedCount() < 2 ? tr("Delete Node") : tr("Delete Nodes"),
                        findThemedPng("cross.png"), [this, alive] {
                            if (alive) deleteSelection();
                        });
            if (node->isConfigurable()) {
                menu.appendSeparator();
                AuditNode* target = node;
                menu.append(tr("Configure Node..."), findThemedPng("dock_config.png"), [this, alive, target] {
                    if (!alive || !m_shown) return;
                    // The pointer kept for the menu may be out of date when the entry is chosen.
                    // It is looked up among the nodes on show and used just when found there.
                    for (const std::unique_ptr<AuditNode>& n : m_shown->nodes())
                        if (n.get() == target) return target->configure();
                });
            }
        }
    }
    // Stands outside the lock test, so modules and views can be opened from a locked layout.
    if (node && node->canNavigate()) {
        menu.appendSeparator();
        const bool module = node->subGraph() || node->jumpTarget();
        AuditNode* target = node;
        menu.append(module ? tr("Open Module") : tr("Display View"),
                    findThemedPng(module ? "audit.png" : "map-graph.png"), [this, alive, target] {
                        if (!alive || !m_shown) return;
                        // Returning straight after navigate matters: it may switch m_shown, and
                        // the loop must not go on over the former graph's nodes.
                        for (const std::unique_ptr<AuditNode>& n : m_shown->nodes())
                            if (n.get() == target) return target->navigate();
                    });
    }
}

// ---- properties and persistence ------------------------------------------------------------------

void AuditView::defineProperties(PropertyModel& model) {
    // Exposes the lock and the two snap settings as properties that are saved even at their
    // default values. Getters and setters check the guard, so a property model that outlives the
    // view reads false and writes nothing.
    AppViewPanel::defineProperties(model);
    PropertyCategory* layout = model.findOrAddCategory(String("layout"), tr("Layout"));
    GuardedPtr<gui::wx::Panel> alive(this);
    using YesNo = PropertyPolicyWithDefault<bool, YesNoPolicy>;
    model.addProperty(makeFunctionProperty<bool, YesNo>(
                          "locked", tr("Locked Layout"), tr("Locks the layout from being modified with the mouse."),
                          YesNo(false, PropertyPolicy::SaveAlways), [this, alive] { return alive && locked(); },
                          [this, alive](const bool& on) {
                              if (alive) setLocked(on);
                          }),
                      layout);
    model.addProperty(makeFunctionProperty<bool, YesNo>(
                          "snap_to_grid", tr("Snap To Grid"), tr("Snap positions to grid."),
                          YesNo(true, PropertyPolicy::SaveAlways), [this, alive] { return alive && m_root->snapToGrid; },
                          [this, alive](const bool& on) {
                              if (alive) m_root->setSnapToGrid(on);
                          }),
                      layout);
    model.addProperty(makeFunctionProperty<bool, YesNo>(
                          "snap_to_objects", tr("Snap To Objects"), tr("Snap edges to objects."),
                          YesNo(true, PropertyPolicy::SaveAlways),
                          [this, alive] { return alive && m_root->snapToNodesOn; },
                          [this, alive](const bool& on) {
                              if (alive) m_root->setAlignToNodes(on);
                          }),
                      layout);
}

void AuditView::serialize(Archive& archive) {
    AppViewPanel::serialize(archive);
    {
        ArchiveElement element(archive, L"graph");
        if (element) {
            if (archive.isLoading()) {
                // Loading replaces the content of the tree, so the view goes back to the root
                // first; a sub-module on show could otherwise vanish while m_shown points to it.
                showGraph(*m_root);
                m_bar->clearPath();
            }
            // Object nodes find their objects through the session.
            std::unique_ptr<ObjectModelArchiveScope> scope;
            if (Session* s = session()) scope = std::make_unique<ObjectModelArchiveScope>(archive, s);
            m_root->serialize(archive);
            // The bar's path was cleared before loading and is set again from the root once its
            // content has been read.
            if (archive.isLoading()) m_bar->setGraph(m_root.get());
        }
    }
    // A restored layout starts locked, whatever it stored.
    if (archive.isLoading()) m_root->setNavigationMode(true);
    // Comes last, so that the scroll range and the data listeners are worked out from the loaded
    // graph.
    if (archive.isLoading()) onGraphChanged();
}

}  // namespace vorn
