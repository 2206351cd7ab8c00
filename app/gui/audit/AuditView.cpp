/*
 * Shows a graph of nodes and edges in a scrolled viewport and lets the user edit it by mouse,
 * keys, menu and clipboard. m_root owns the tree of graphs, while m_shown points at the one on
 * screen. Handlers change m_shown and then either flag the picture stale or, for moves, go through
 * moveDrawn, which marks damaged tiles. onPaint later turns that state into pixels, with render
 * for the whole picture or renderMoved for the damaged parts, and copies the kept picture to the
 * window. Data listeners follow the memory ranges of the shown graph, so a change of graph, nodes
 * or session must end in registerDataListeners.
 */
#include "app/gui/audit/AuditView.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectKinds.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/gui/audit/AuditDialogs.h"
#include "app/gui/audit/AuditModuleBar.h"
#include "app/gui/audit/AuditObjectNode.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/docking/DockedWindow.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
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

#if defined(__WXGTK3__)
#include <cairo.h>
#endif

#include <algorithm>
#include <tuple>
#include <unordered_set>

// The view registers under its type and the name "AuditView", with a factory that creates it
// inside a given parent. The parent window then owns it, as with any wx child.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::AuditView), "AuditView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::AuditView(parent); }))

namespace vorn {

namespace {


// Every object node of the tree below graph, sub-modules included.
void forEachObjectNode(AuditGraph& graph, const std::function<void(AuditNodeMetaObject&)>& visit) {
    for (const std::unique_ptr<AuditNode>& node : graph.nodes()) {
        if (auto* object = dynamic_cast<AuditNodeMetaObject*>(node.get())) visit(*object);
        // The descent does not depend on the cast above: a node that holds a sub-graph is usually
        // not an object node itself, and its objects would be missed otherwise.
        if (AuditGraph* sub = node->subGraph()) forEachObjectNode(*sub, visit);
    }
}

// Two hits count as the same when they name the same node, junction and grip state; the pointer's
// exact place does not matter. onMotion relies on this to redraw only when the hover target
// changes.
bool sameHit(const AuditHit& a, const AuditHit& b) {
    return a.node == b.node && a.junction == b.junction && a.onGrip == b.onGrip;
}

}  // namespace

// Hands out a reference to one function object shared by all views, so assigning to it changes how
// addConfiguredNode runs its dialogs from then on. Until then they are shown modally.
std::function<int(AuditNodeConfigDialog&)>& AuditView::createDialogRunner() {
    static std::function<int(AuditNodeConfigDialog&)> runner = [](AuditNodeConfigDialog& dialog) {
        return dialog.ShowModal();
    };
    return runner;
}

AuditViewViewport::AuditViewViewport(wxWindow* parent)
    : gui::wx::Panel(parent, wxString("AuditViewViewport"), wxBORDER_NONE | wxWANTS_CHARS) {
    SetDoubleBuffered(true);
}

AuditView::AuditView(wxWindow* parent)
    : AppViewPanel(parent, wxBORDER_NONE | wxWANTS_CHARS, wxString("AuditView")),
      m_root(std::make_unique<AuditGraph>(gui::wx::dpiScalePercent(parent))) {
    const int percent = gui::wx::dpiScalePercent(this);
    // Sizes are given for 100 percent and scaled in whole numbers: at 150 percent the best size is
    // 600 by 450.
    setBestSize(wxSize(400 * percent / 100, 300 * percent / 100));
    m_bar = new AuditModuleBar(this, *this);
    m_area = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, wxString("panel"));
    auto* viewport = new AuditViewViewport(m_area);
    m_viewport = viewport;
    // The area owns the scroll bars, but it is the viewport that is scrolled. A scroll unit is 10
    // pixels in both directions, which scrollOffset multiplies back in.
    m_area->SetTargetWindow(m_viewport);
    m_area->SetScrollRate(10, 10);

    m_colours.bind();
    // The view observes every colour of the set singly; the destructor has to remove exactly the
    // same registrations.
    for (int id = 0; id < AuditPainter::ColourCount; ++id) m_colours.at(id).addObserver(this);

    // The zoom starts at the display scale, so 150 percent gives 1.5.
    m_root->setZoom(percent / 100.0);
    m_root->setHost(this);
    m_shown = m_root.get();
    m_bar->setGraph(m_shown);
    m_root->changed.connect([this] { onGraphChanged(); }, static_cast<gui::wx::Panel*>(this));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_bar, 0, wxEXPAND);
    sizer->Add(m_area, 1, wxEXPAND);
    SetSizer(sizer);

    // onPaint covers the area itself. Letting the system erase the background first would only add
    // flicker, hence this style and the empty erase handler below.
    m_viewport->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_viewport->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    m_viewport->Bind(wxEVT_PAINT, &AuditView::onPaint, this);
    m_viewport->Bind(wxEVT_LEFT_DOWN, &AuditView::onLeftDown, this);
    m_viewport->Bind(wxEVT_MOTION, &AuditView::onMotion, this);
    m_viewport->Bind(wxEVT_LEFT_DCLICK, &AuditView::onLeftDClick, this);
    // Key events go to the focused window and do not climb to its parents, so the same handler is
    // bound on the viewport, the area and the view.
    m_viewport->Bind(wxEVT_KEY_DOWN, &AuditView::onKeyDown, this);
    m_area->Bind(wxEVT_KEY_DOWN, &AuditView::onKeyDown, this);
    Bind(wxEVT_KEY_DOWN, &AuditView::onKeyDown, this);
    m_area->Bind(wxEVT_SIZE, &AuditView::onSize, this);
    // The kept picture holds pixels at viewport places, so any scrolling outdates it as a whole.
    // Skip leaves the scrolling itself to wx.
    auto scrolled = [this](wxScrollWinEvent& event) {
        event.Skip();
        m_stale = true;
        m_viewport->Refresh(false);
    };
    // A list of plain wxEventType values loses the event class that Bind needs; wxEventTypeTag
    // supplies it again for each entry.
    for (const wxEventType type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        m_area->Bind(wxEventTypeTag<wxScrollWinEvent>(type), scrolled);

    titleChanged.connect([this](const String& title) { m_root->setName(title); },
                         static_cast<gui::wx::Panel*>(this));
    // showGraph queues this signal, so that a full refresh runs after the events already waiting.
    m_repaintLater.connect([this] { refresh(); }, static_cast<gui::wx::Panel*>(this));
}

AuditView::~AuditView() {
    // The listener callback captures this, so the registrations must be gone before any member is
    // torn down.
    removeDataListeners();
    for (int id = 0; id < AuditPainter::ColourCount; ++id) m_colours.at(id).removeObserver(this);
    // A drag of this view that is still running is cancelled while m_shown is valid, because the
    // drag handlers work on that graph.
    if (gui::wx::DragEventHandler::instance().handler() == this) gui::wx::DragEventHandler::instance().finishDrag(true);
    // m_shown points into the tree that m_root owns. Clearing it first makes handlers that run
    // during the teardown return early, and the bar drops its path before the graphs it was given
    // are destroyed.
    m_shown = nullptr;
    m_bar->clearPath();
    m_root.reset();
}

void AuditView::dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) {
    AppViewPanel::dockedWindowChanged(dockedWindow, info);
    // info may be null, in which case the graph keeps the name it has. Later title changes arrive
    // through titleChanged.
    if (info && m_root) m_root->setName(info->title);
}

gui::wx::Icon AuditView::icon() const { return gui::wx::findThemedPng(String("audit.png")); }

AuditPainter::Colours AuditView::colours() const { return m_colours.values(); }

void AuditView::colourChanged(IColourSource* source) {
    // A change of one of the view's own colours outdates the whole picture, since colours are
    // baked into its pixels. Any other source is left to the base class.
    for (int id = 0; id < AuditPainter::ColourCount; ++id)
        if (source == &m_colours.at(id)) {
            m_stale = true;
            if (m_viewport) m_viewport->Refresh(false);
            return;
        }
    AppViewPanel::colourChanged(source);
}

// The view start is counted in scroll units, not pixels: a start of (3, 12) at 10 pixels a unit
// gives an offset of (30, 120).
wxPoint AuditView::scrollOffset() const {
    int ux = 0, uy = 0, vx = 0, vy = 0;
    m_area->GetScrollPixelsPerUnit(&ux, &uy);
    m_area->GetViewStart(&vx, &vy);
    return wxPoint(vx * ux, vy * uy);
}

// Hit tests and node positions use graph coordinates. A click at (50, 20) with the view scrolled
// by (30, 120) means the graph point (80, 140).
wxPoint AuditView::graphPoint(const wxPoint& viewportPoint) const { return viewportPoint + scrollOffset(); }

void AuditView::showGraph(AuditGraph& graph) {
    // Showing the graph already on screen does nothing, so the embedded windows, the bar and the
    // listeners are left as they are.
    if (&graph == m_shown) return;
    {
        // Painting is held back while the windows of one graph are hidden and those of the other
        // shown, so no mixture of both appears. The lock ends with this block, before the
        // listeners are exchanged.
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
    // An unchanged state returns early; otherwise merely setting the value again would mark the
    // layout as modified. The lock is kept at the root graph, whichever sub-module is on screen.
    if (on == m_root->navigationMode()) return;
    m_root->setNavigationMode(on);
    markLayoutModified();
}

void AuditView::relayout() {
    // A move marks what it changed once it is done.
    if (m_moving) return;
    // This is the path for changes whose extent is not tracked: the next paint draws everything.
    // Moves of nodes use moveDrawn instead.
    m_stale = true;
    m_viewport->Refresh(true);
    markLayoutModified();
    updateVirtualSize();
}

void AuditView::refresh() {
    relayout();
    Refresh(true);
    m_viewport->Refresh(true);
    // Update carries out the pending paints at once rather than when the event loop next gets to
    // them.
    Update();
    m_viewport->Update();
}

void AuditView::onGraphChanged() {
    // Moving nodes changes neither the picture's layout nor what memory the
    // nodes show until the move is done.
    if (m_moving) return;
    relayout();
    // Nodes may have come, gone or changed their object, so the memory being listened to is worked
    // out again. registerDataListeners returns early if it comes out the same.
    registerDataListeners();
}

void AuditView::removeDataListeners() {
    // The listeners are removed from the comms they were added to, not from those of the current
    // session, which may have changed since. If those comms no longer exist, only the records here
    // are dropped.
    vorncom::CommsApi* comms = m_listenerComms.get();
    if (comms && !m_dataListeners.empty()) {
        for (const vorncom::DataListener& listener : m_dataListeners) comms->listeners().remove(listener);
        // Called once after the whole batch, as registerDataListeners does after adding.
        comms->updateListeners();
    }
    m_dataListeners.clear();
    m_listenerComms = nullptr;
}

void AuditView::registerDataListeners() {
    if (!m_shown) return;
    // The ranges must be collected afresh before they are read; dataRanges only hands out the
    // result of the last collection.
    m_shown->collectDataRanges();
    const std::vector<vorncom::EcuDataRef>& ranges = m_shown->dataRanges();
    Session* s = session();
    // Without a session or comms this is null. The old listeners are then still removed below, but
    // no new ones are added.
    vorncom::CommsApi* comms = s ? commsFacadeOf(s->ecu()) : nullptr;
    // Every move of a node tells the graph changed: when the ranges and the
    // ECU are those registered, the set would come out the same.
    const bool same = comms && comms == m_listenerComms.get() && ranges.size() == m_dataListeners.size() &&
                      std::equal(ranges.begin(), ranges.end(), m_dataListeners.begin(),
                                 [](const vorncom::EcuDataRef& r, const vorncom::DataListener& l) {
                                     // The comparison is by position, which works because
                                     // m_dataListeners is filled in the order of the ranges. The
                                     // same ranges in another order count as a change, since their
                                     // tags would differ.
                                     return r == l.range;
                                 });
    if (same) return;
    removeDataListeners();
    if (!comms || ranges.empty()) return;
    // One callback object is made on first use and shared by all listeners, also across later
    // registrations.
    if (!m_listenerCallback)
        m_listenerCallback = std::make_shared<vorncom::DataListenerCallback>(
            [this](const vorncom::DataNotification& n) { onListenedData(n); });
    m_dataListeners.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        vorncom::DataListener listener;
        listener.callback = m_listenerCallback;
        listener.range = ranges[i];
        // The tag is the index of the range in the shown graph's list, so it is valid just for
        // this set of ranges and gets renumbered with the next.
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
    // Remembered only after registration, so that removal and the comparison above refer to the
    // comms that really hold these listeners.
    m_listenerComms = comms;
    comms->updateListeners();
}

void AuditView::updateVirtualSize() {
    if (!m_shown) return;
    // Joining with a one-pixel rectangle at the origin makes the size count from (0, 0) and never
    // be empty. Bounds at (50, 40) of 200 by 100 give a size of 250 by 140.
    AuditRect bounds = m_shown->bounds().united({0, 0, 1, 1});
    // During a drag the area may grow but not shrink below its size at the start. Otherwise the
    // scroll range could contract and shift the graph under the pointer.
    if (m_dragLock) bounds = bounds.united({0, 0, m_lockedSize.x, m_lockedSize.y});
    const wxSize size(bounds.x + bounds.w, bounds.y + bounds.h);
    m_virtualSize = size;
    m_viewport->SetVirtualSize(size);
    m_area->SetVirtualSize(size);
}

bool AuditView::Show(bool show) {
    // Windows embedded in nodes follow the visibility of the view. Those of graphs not on screen
    // are not touched here.
    if (m_shown) m_shown->setWindowsShown(show);
    return AppViewPanel::Show(show);
}

// ---- painting ------------------------------------------------------------------------------------

namespace {

// Edges are half open and empty rectangles meet nothing: one that covers x 0 to 9 does not meet
// one that starts at x 10.
bool meets(const AuditRect& a, const wxRect& b) {
    return !a.empty() && !b.IsEmpty() && a.x < b.x + b.width && b.x < a.x + a.w && a.y < b.y + b.height &&
           b.y < a.y + a.h;
}

// Shifts the rectangle and then widens it on all four sides: (10, 10) of 20 by 20, moved by (5, 0)
// with grow 2, becomes (13, 8) of 24 by 24.
AuditRect moved(const AuditRect& r, int dx, int dy, int grow) {
    return {r.x + dx - grow, r.y + dy - grow, r.w + 2 * grow, r.h + 2 * grow};
}

// A node's junctions lie a truncated zoom product from its corner, which
// may round a pixel differently at another place.
constexpr int kMovedNodeSlack = 2;

#if defined(__WXGTK3__)
// The bitmap's own Cairo image surface in a 32-bit RGB layout, of the size.
cairo_surface_t* usableSurface(cairo_t* cr, const wxSize& size) {
    // The surface is borrowed from the Cairo context, so the caller must not destroy it.
    cairo_surface_t* surface = cairo_get_target(cr);
    // Only an image surface has pixels in memory that can be written directly. For other kinds
    // null is returned and the view keeps its picture in a wxImage.
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return nullptr;
    // The painter works with the bitmap's own width and height, so a surface with other pixel
    // dimensions would not match its coordinates.
    if (cairo_image_surface_get_width(surface) != size.x || cairo_image_surface_get_height(surface) != size.y)
        return nullptr;
    return surface;
}
#endif

}  // namespace

bool AuditView::withPixels(const std::function<void(const AuditPixels&)>& draw) {
#if defined(__WXGTK3__)
    // The picture lives either in the bitmap's Cairo surface or in m_buffer, and m_onSurface tells
    // which. Callers draw through AuditPixels and need not know; false means that draw was not
    // called.
    if (m_onSurface && m_screen.IsOk()) {
        cairo_t* cr = m_screen.CairoCreate();
        cairo_surface_t* surface = cr ? usableSurface(cr, m_screen.GetSize()) : nullptr;
        if (surface) {
            // Cairo requires a flush before its pixels are touched directly and a dirty mark
            // afterwards. Without them, drawing still pending could land on top, or cached
            // contents could hide the new pixels.
            cairo_surface_flush(surface);
            draw(AuditPixels{cairo_image_surface_get_data(surface), m_screen.GetWidth(), m_screen.GetHeight(),
                             cairo_image_surface_get_stride(surface), AuditPixels::Bgrx});
            cairo_surface_mark_dirty(surface);
        }
        if (cr) cairo_destroy(cr);
        if (surface) return true;
        m_onSurface = false;
        m_buffer = wxImage(m_screen.GetSize());
    }
#endif
    if (!m_buffer.IsOk()) return false;
    // wxImage packs its rows without padding, three bytes a pixel, so a picture 100 pixels wide
    // has a stride of 300 bytes.
    draw(AuditPixels{m_buffer.GetData(), m_buffer.GetWidth(), m_buffer.GetHeight(), m_buffer.GetWidth() * 3,
                     AuditPixels::Rgb});
    return true;
}

void AuditView::paintGraph(AuditPainter& painter, const std::vector<wxRect>* only) {
    // Stale nodes are laid out before anything is drawn, edges included, because edges end at the
    // nodes' junctions. The node's font scale has to be set first, since the layout measures text
    // with it.
    for (const std::unique_ptr<AuditNode>& node : m_shown->nodes()) {
        if (!node->layoutStale()) continue;
        painter.setFontScale(node->fontScale);
        node->layout(painter.metrics());
    }
    const auto& edges = m_shown->edges();
    const auto& nodes = m_shown->nodes();
    // A null list means the whole picture, and the notes about each drawn item are rebuilt.
    // Otherwise only the given rectangles are redrawn, and the notes must already match the
    // graph's items one by one, which moveDrawn checks.
    if (!only) {
        // Everything, each item's pixels noted.
        m_drawnEdges.assign(edges.size(), Drawn());
        m_drawnNodes.assign(nodes.size(), Drawn());
        // Edges come before nodes, so nodes cover the ends of the edges. The partial path below
        // keeps the same order, or overlaps would look different there.
        for (std::size_t k = 0; k < edges.size(); ++k) {
            Drawn& d = m_drawnEdges[k];
            d.item = edges[k].get();
            // While tracking is on, the painter records the pixels the item covers. moveDrawn
            // later uses them to know what to repaint once the item leaves its place.
            painter.trackBounds(&d.rect);
            drawAuditEdge(*edges[k], painter);
            // Besides its bounds an edge keeps its tube, a row of small rectangles along the
            // curve. The bounds of a long diagonal edge would take in far more of the picture than
            // the line touches.
            auditEdgeTube(*edges[k], m_shown->style, painter.scrollX(), painter.scrollY(), d.tube);
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            Drawn& d = m_drawnNodes[i];
            d.item = nodes[i].get();
            // The position at the time of drawing; moveDrawn measures later moves from here.
            std::tie(d.x, d.y) = nodes[i]->positionPx();
            painter.trackBounds(&d.rect);
            painter.setFontScale(nodes[i]->fontScale);
            nodes[i]->draw(painter);
        }
        painter.trackBounds(nullptr);
        m_drawnGraph = m_shown;
        // The painter holds the negated offset, so turning the sign again gives a value comparable
        // with scrollOffset.
        m_drawnScroll = wxPoint(-painter.scrollX(), -painter.scrollY());
        return;
    }
    // Where moved items are now: edges by their curves, nodes by their
    // last pixels moved along; what drawing them now covers replaces that.
    std::vector<AuditRect> edgeNow(edges.size()), nodeNow(nodes.size());
    std::vector<AuditRect> edgeDrawn(edges.size()), nodeDrawn(nodes.size());
    for (std::size_t k = 0; k < edges.size(); ++k)
        edgeNow[k] = m_drawnEdges[k].moved ? auditEdgeReach(*edges[k], m_shown->style, painter.scrollX(),
                                                            painter.scrollY())
                                           : m_drawnEdges[k].rect;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Drawn& d = m_drawnNodes[i];
        if (!d.moved) {
            nodeNow[i] = d.rect;
            continue;
        }
        const auto [x, y] = nodes[i]->positionPx();
        // The bounds include whatever the node drew outside its box, so shifting them is a good
        // guess at its new extent. The slack covers junctions that round differently there.
        nodeNow[i] = moved(d.rect, x - d.x, y - d.y, kMovedNodeSlack);
    }
    const wxColour background = painter.colour(AuditPainter::Background);
    // Each rectangle is cleared and then everything that meets it is drawn again, clipped to it.
    // Items that never moved are included, because clearing wiped their part too.
    for (const wxRect& rect : *only) {
        painter.limitTo(rect);
        painter.clear(background);
        for (std::size_t k = 0; k < edges.size(); ++k) {
            if (!meets(edgeNow[k], rect)) continue;
            // Only moved items collect new bounds; the others keep those they have, as clipping
            // would show only a part of them.
            painter.trackBounds(m_drawnEdges[k].moved ? &edgeDrawn[k] : nullptr);
            drawAuditEdge(*edges[k], painter);
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (!meets(nodeNow[i], rect)) continue;
            painter.trackBounds(m_drawnNodes[i].moved ? &nodeDrawn[i] : nullptr);
            painter.setFontScale(nodes[i]->fontScale);
            nodes[i]->draw(painter);
        }
    }
    painter.trackBounds(nullptr);
    painter.limitTo(std::nullopt);
    for (std::size_t k = 0; k < edges.size(); ++k) {
        Drawn& d = m_drawnEdges[k];
        if (!d.moved) continue;
        // A moved item that met none of the rectangles, for instance one now outside the visible
        // part, has drawn nothing. Its estimated place is kept instead, so a later move still
        // knows where it is.
        d.rect = edgeDrawn[k].empty() ? edgeNow[k] : edgeDrawn[k];
        // auditEdgeTube adds to the list it is given, so the old curve's rectangles must go first.
        d.tube.clear();
        auditEdgeTube(*edges[k], m_shown->style, painter.scrollX(), painter.scrollY(), d.tube);
        d.moved = false;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Drawn& d = m_drawnNodes[i];
        if (!d.moved) continue;
        d.rect = nodeDrawn[i].empty() ? nodeNow[i] : nodeDrawn[i];
        // From here on the noted position is the painted one again, and the moved flag is cleared
        // with it.
        std::tie(d.x, d.y) = nodes[i]->positionPx();
        d.moved = false;
    }
}

void AuditView::render() {
    const wxPoint offset = scrollOffset();
    withPixels([&](const AuditPixels& pixels) {
        ++m_renders;
        AuditPainter painter(pixels, m_shown->style, colours(), gui::wx::themeColour(13), m_viewport->GetFont(),
                             gui::wx::dpiScalePercent(m_viewport));
        painter.clear(painter.colour(AuditPainter::Background));
        // Scrolling right and down moves the picture left and up, hence the negative offset.
        painter.setScroll(-offset.x, -offset.y);
        paintGraph(painter, nullptr);
        if (m_band) {
            const wxColour h = gui::wx::themeColour(13);
            const int x = m_bandRect.x - offset.x, y = m_bandRect.y - offset.y;
            // The selection band is kept in graph coordinates and drawn last. An alpha of 127 out
            // of 255 lets the nodes below show through.
            painter.fillRoundedRect(x, y, x + m_bandRect.width + 1, y + m_bandRect.height + 1, 0.0,
                                    wxColour(h.Red(), h.Green(), h.Blue(), 127));
        }
    });
    m_stale = false;
    // The whole picture has just been drawn, so tiles marked before have nothing left to repair.
    clearDamage();
}

int AuditView::markDamage(const AuditRect& rect) {
    // Tile indices are clamped to the picture. If kTile were 32, a rectangle at x 30 with width 40
    // would cover pixels 30 to 69 and so tiles 0 to 2.
    const int x1 = std::max(0, rect.x / kTile), y1 = std::max(0, rect.y / kTile);
    const int x2 = std::min(m_damageTiles.x - 1, (rect.x + rect.w - 1) / kTile);
    const int y2 = std::min(m_damageTiles.y - 1, (rect.y + rect.h - 1) / kTile);
    // Needed besides the clamping, because integer division rounds towards zero: a rectangle
    // ending just left of the picture would otherwise mark tile 0. Past the right or bottom side
    // the loops simply do not run.
    if (rect.empty() || rect.x + rect.w <= 0 || rect.y + rect.h <= 0) return 0;
    int fresh = 0;
    for (int ty = y1; ty <= y2; ++ty)
        for (int tx = x1; tx <= x2; ++tx) {
            uint8_t& tile = m_damage[std::size_t(ty) * std::size_t(m_damageTiles.x) + std::size_t(tx)];
            // Only tiles not marked before are counted, so the result tells whether this call
            // added anything.
            fresh += tile == 0;
            tile = 1;
        }
    m_damaged = m_damaged || fresh > 0;
    return fresh;
}

std::vector<wxRect> AuditView::damageRects() const {
    std::vector<wxRect> rects;
    // The rectangles that end on the row above, to be carried down.
    std::vector<std::size_t> open;
    for (int ty = 0; ty < m_damageTiles.y; ++ty) {
        std::vector<std::size_t> next;
        const uint8_t* row = m_damage.data() + std::size_t(ty) * std::size_t(m_damageTiles.x);
        // There is no step in the loop head: a blank tile advances by one, and a run of marked
        // tiles is jumped over as a whole.
        for (int tx = 0; tx < m_damageTiles.x;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < m_damageTiles.x && row[end]) ++end;
            const wxRect run(tx * kTile, ty * kTile, (end - tx) * kTile, kTile);
            // A run continues a rectangle from the row above only if left side and width both
            // agree. Tiles 2 to 4 in two rows give one rectangle two tiles high; tiles 2 to 5 in a
            // third row start a new one. The results never overlap.
            const auto same = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                return rects[i].x == run.x && rects[i].width == run.width;
            });
            if (same != open.end()) {
                rects[*same].height += kTile;
                next.push_back(*same);
            } else {
                rects.push_back(run);
                next.push_back(rects.size() - 1);
            }
            tx = end;
        }
        open = std::move(next);
    }
    return rects;
}

void AuditView::clearDamage() {
    std::fill(m_damage.begin(), m_damage.end(), uint8_t(0));
    m_damaged = false;
}

void AuditView::renderMoved() {
    const wxRect whole(m_onSurface ? m_screen.GetSize() : m_buffer.GetSize());
    std::vector<wxRect> rects = damageRects();
    // Tiles in the last column and row may reach past the picture. With tiles of 32, a width of
    // 100 needs four, which end at 128, so the rectangles are cut back.
    for (wxRect& rect : rects) rect.Intersect(whole);
    // The rectangles are already copied out, so the tiles can be freed for the next move.
    clearDamage();
    const wxPoint offset = scrollOffset();
    withPixels([&](const AuditPixels& pixels) {
        ++m_renders;
        ++m_partialRenders;
        AuditPainter painter(pixels, m_shown->style, colours(), gui::wx::themeColour(13), m_viewport->GetFont(),
                             gui::wx::dpiScalePercent(m_viewport));
        painter.setScroll(-offset.x, -offset.y);
        paintGraph(painter, &rects);
    });
}

void AuditView::moveDrawn(const std::function<void()>& move) {
    // While this flag is set, relayout and onGraphChanged do nothing, so the graph's change
    // signals cannot force a full redraw. What they would have done for a move is made up for
    // afterwards.
    m_moving = true;
    move();
    m_moving = false;
    markLayoutModified();
    updateVirtualSize();
    const auto& nodes = m_shown->nodes();
    const auto& edges = m_shown->edges();
    const wxPoint offset = scrollOffset();
    const wxSize size = m_onSurface ? m_screen.GetSize() : m_buffer.IsOk() ? m_buffer.GetSize() : wxSize();
    // Repairing parts only works on a picture that still shows this graph at this scroll offset
    // and size. A selection band rules it out too, since only render draws the band.
    bool current = !m_stale && !m_band && m_drawnGraph == m_shown && m_drawnScroll == offset &&
                   size == m_viewport->GetClientSize() && m_drawnNodes.size() == nodes.size() &&
                   m_drawnEdges.size() == edges.size();
    // The notes belong to items by index. Equal counts are not enough: a reordered or replaced
    // item would be matched with another one's pixels.
    for (std::size_t i = 0; current && i < nodes.size(); ++i) current = m_drawnNodes[i].item == nodes[i].get();
    for (std::size_t k = 0; current && k < edges.size(); ++k) current = m_drawnEdges[k].item == edges[k].get();
    if (current) {
        // Rounded up so that a partial tile at the edge counts: with tiles of 32, 100 pixels give
        // (100 + 31) / 32 = 4.
        const wxSize tiles((size.x + kTile - 1) / kTile, (size.y + kTile - 1) / kTile);
        if (tiles != m_damageTiles) {
            m_damageTiles = tiles;
            m_damage.assign(std::size_t(tiles.x) * std::size_t(tiles.y), 0);
            m_damaged = false;
        }
        std::unordered_set<const AuditNode*> shifted;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            Drawn& d = m_drawnNodes[i];
            const auto [x, y] = nodes[i]->positionPx();
            // The noted position is that of the last paint, so several moves before the next paint
            // are measured from there. A node still flagged stays included even if it has come
            // back to its old place, because its earlier damage is still pending.
            if (!d.moved && x == d.x && y == d.y) continue;
            d.moved = true;
            shifted.insert(nodes[i].get());
            // Both places need repainting: the old one to uncover what lies behind, the new one to
            // show the node.
            markDamage(d.rect);
            markDamage(moved(d.rect, x - d.x, y - d.y, kMovedNodeSlack));
        }
        std::vector<AuditRect> tube;
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const AuditEdge& edge = *edges[k];
            Drawn& d = m_drawnEdges[k];
            // An edge is affected when either end sits on a shifted node, though the edge itself
            // was not moved. An unresolved edge is not asked for its ends.
            if (!d.moved &&
                !(edge.resolved() && (shifted.count(&edge.from->node()) || shifted.count(&edge.to->node()))))
                continue;
            d.moved = true;
            // The old curve is taken from the notes and the new one computed, since moving one end
            // bends the whole edge rather than shifting it.
            for (const AuditRect& r : d.tube) markDamage(r);
            tube.clear();
            auditEdgeTube(edge, m_shown->style, -offset.x, -offset.y, tube);
            for (const AuditRect& r : tube) markDamage(r);
        }
        // Past half the picture, drawing it whole costs less.
        const auto marked = std::count(m_damage.begin(), m_damage.end(), uint8_t(1));
        // Exactly half still counts as partial: of 200 tiles, 100 marked ones are repaired singly,
        // while 101 lead to a full redraw.
        current = double(marked) <= 0.5 * double(m_damage.size());
    }
    if (!current) {
        m_stale = true;
        // The stale flag makes onPaint draw everything, so the single tiles no longer matter.
        clearDamage();
        m_viewport->Refresh(false);
        return;
    }
    // Reached when nothing visible changed, for instance when snapping held the nodes in place or
    // they moved outside the visible part.
    if (!m_damaged) return;
    // The tiles stay marked until the paint arrives; onPaint sees m_damaged and calls renderMoved,
    // which reads them again. More moves before then just add to them.
    for (const wxRect& rect : damageRects()) m_viewport->RefreshRect(rect, false);
}

wxImage AuditView::picture() const {
    // wxImage shares its pixels between copies, so Copy is needed to give the caller a picture
    // that later painting cannot alter.
    if (!m_onSurface) return m_buffer.IsOk() ? m_buffer.Copy() : wxImage();
    wxImage image(m_screen.GetSize());
#if defined(__WXGTK3__)
    cairo_t* cr = m_screen.CairoCreate();
    if (cairo_surface_t* surface = cr ? usableSurface(cr, m_screen.GetSize()) : nullptr) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        unsigned char* out = image.GetData();
        for (int y = 0; y < image.GetHeight(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride);
            for (int x = 0; x < image.GetWidth(); ++x, out += 3) {
                // Cairo stores each pixel as one 32-bit number with red in the upper middle byte,
                // so shifting works in either byte order: 0x00336699 gives 0x33, 0x66, 0x99.
                out[0] = uint8_t(row[x] >> 16);
                out[1] = uint8_t(row[x] >> 8);
                out[2] = uint8_t(row[x]);
            }
        }
    }
    if (cr) cairo_destroy(cr);
#endif
    return image;
}

// Draws the shown graph from scratch into an image of its own, at the current size and scroll
// offset. The kept picture and the render counters are left alone, and the selection band is not
// included.
wxImage AuditView::pictureDrawnWhole() {
    const wxSize size = m_onSurface ? m_screen.GetSize() : m_buffer.IsOk() ? m_buffer.GetSize() : wxSize();
    if (size.x <= 0 || size.y <= 0 || !m_shown) return wxImage();
    wxImage image(size);
    // What the picture notes of its items stays as it is.
    const auto edges = m_drawnEdges;
    const auto nodes = m_drawnNodes;
    const AuditGraph* graph = m_drawnGraph;
    const wxPoint scroll = m_drawnScroll;
    AuditPainter painter(image, m_shown->style, colours(), gui::wx::themeColour(13), m_viewport->GetFont(),
                         gui::wx::dpiScalePercent(m_viewport));
    painter.clear(painter.colour(AuditPainter::Background));
    const wxPoint offset = scrollOffset();
    painter.setScroll(-offset.x, -offset.y);
    paintGraph(painter, nullptr);
    // The full pass rewrote the notes for an image that is not on screen. Left so, moveDrawn would
    // repair the kept picture from places it never showed.
    m_drawnEdges = edges;
    m_drawnNodes = nodes;
    m_drawnGraph = graph;
    m_drawnScroll = scroll;
    return image;
}

void AuditView::onPaint(wxPaintEvent&) {
    // The paint device must be created even when the handler returns early, or the area stays
    // invalid and the system keeps sending paint events.
    wxPaintDC dc(m_viewport);
    // Guards against a paint that arrives while another is still drawing, for instance through a
    // child window's layout.
    if (m_painting) return;
    m_painting = true;
    const wxSize size = m_area->GetClientSize();
    if (size.x <= 0 || size.y <= 0 || !m_shown) {
        dc.SetBackground(wxBrush(colours()[AuditPainter::Background]));
        dc.Clear();
        m_painting = false;
        return;
    }
    const wxSize held = m_onSurface ? m_screen.GetSize() : m_buffer.IsOk() ? m_buffer.GetSize() : wxSize();
    // The picture always has the area's client size. After a change it starts empty, in the
    // bitmap's surface if that is usable and otherwise in m_buffer, and has to be drawn whole.
    if (held != size) {
        m_screen = wxBitmap(size, 24);
        m_onSurface = false;
#if defined(__WXGTK3__)
        if (cairo_t* cr = m_screen.IsOk() ? m_screen.CairoCreate() : nullptr) {
            m_onSurface = usableSurface(cr, size) != nullptr;
            cairo_destroy(cr);
        }
#endif
        m_buffer = m_onSurface ? wxImage() : wxImage(size);
        m_stale = true;
    }
    // Stale takes precedence over damaged, since a full render covers the tiles as well. If
    // neither holds, the kept picture is just copied again.
    if (m_stale)
        render();
    else if (m_damaged)
        renderMoved();
    if (m_onSurface) {
        // The device shows only what the paint updates.
        dc.DrawBitmap(m_screen, 0, 0, false);
    } else {
        // Turning an image into a bitmap costs time for every pixel, so only the box around the
        // region to update is converted. An empty box falls back to the whole picture.
        wxRect box = m_viewport->GetUpdateRegion().GetBox();
        box.Intersect(wxRect(m_buffer.GetSize()));
        if (box.IsEmpty()) box = wxRect(m_buffer.GetSize());
        dc.DrawBitmap(wxBitmap(m_buffer.GetSubImage(box), 24), box.x, box.y, false);
    }
    m_painting = false;
}

void AuditView::onSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = m_area->GetClientSize();
    // A child's layout raises size events at the same size: nothing new to
    // draw then.
    const wxSize held = m_onSurface ? m_screen.GetSize() : m_buffer.IsOk() ? m_buffer.GetSize() : wxSize();
    if (held == size && m_viewport->GetSize() == size) return;
    // The viewport is kept as large as the visible area, not as the graph; the scroll offset is
    // applied while drawing.
    m_viewport->SetSize(size);
    m_stale = true;
    updateVirtualSize();
    m_viewport->Refresh(false);
}

// ---- the mouse -----------------------------------------------------------------------------------

void AuditView::onMotion(wxMouseEvent& event) {
    event.Skip();
    // Hovering has no effect in a locked layout, and during a drag of this view onDragMove keeps
    // m_hit up to date.
    if (locked() || !m_shown || gui::wx::DragEventHandler::instance().handler() == this) return;
    const wxPoint p = graphPoint(event.GetPosition());
    const AuditHit hit = m_shown->hitTest(p.x, p.y);
    if (!sameHit(hit, m_hit)) {
        m_hit = hit;
        m_stale = true;
        m_viewport->Refresh(false);
    }
    // The grip takes precedence over a junction when a hit reports both.
    m_viewport->SetCursor(hit.onGrip     ? wxCursor(wxCURSOR_SIZENWSE)
                          : hit.junction ? wxCursor(wxCURSOR_HAND)
                                         : wxCursor(wxCURSOR_ARROW));
}

void AuditView::onLeftDown(wxMouseEvent& event) {
    // Without the focus, arrow keys and Escape would not reach onKeyDown.
    m_viewport->SetFocus();
    if (!m_shown) return;
    // Band and connection left from an earlier press are reset, because onDragMove and onDrop
    // decide by them what kind of drag is running.
    m_band = false;
    m_connectFrom = nullptr;
    const wxPoint p = graphPoint(event.GetPosition());
    m_hit = m_shown->hitTest(p.x, p.y);
    AuditNode* node = m_hit.node;
    // In a locked layout a press only selects and makes the object current in the session; it
    // returns before a drag can start.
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
    // Three kinds of drag begin below: on empty ground a selection band, on a junction a new edge,
    // and on a node a move or, at its grip, a resize.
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
        // The mouse node stands in for the missing end of the new edge. Edges run from an output
        // to an input, so the side that was pressed decides which argument the junction becomes.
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
        // The size at the press; onDragMove adds the whole offset to it rather than adding up
        // single steps.
        m_pressedSize = wxPoint(nw, nh);
        // A press on a node already selected leaves the selection alone, so that a group can be
        // dragged by any of its nodes. Otherwise Control adds the node, and a plain press selects
        // it alone.
        if (!node->selected) {
            if (event.ControlDown())
                node->selected = true;
            else
                m_shown->selectOnly(node);
            m_shown->bringToFront(node);
            relayout();
        }
        // Must come before the first onDragMove, which passes offsets counted from the start of
        // the drag.
        m_shown->beginMoveSelection();
    }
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
        // The pointer may go any way from the anchor, so the corners are sorted. Both end pixels
        // count: from (100, 80) to (40, 120) gives (40, 80) with a size of 61 by 41.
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
        // Over a junction that could take the edge, the loose end jumps to it as a preview. Two
        // inputs or two outputs cannot be joined, so there the end just follows the pointer.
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
    const wxPoint offset = screen - gui::wx::DragEventHandler::instance().info().startPosition;
    if (m_hit.node && !m_hit.onGrip) {
        moveDrawn([&] { m_shown->moveSelection(offset.x, offset.y); });
        return;
    }
    if (m_hit.onGrip && m_hit.node)
        m_shown->resizeNodeTo(m_hit.node, m_pressedSize.x + offset.x, m_pressedSize.y + offset.y);
    m_stale = true;
    m_viewport->Refresh(false);
    updateVirtualSize();
}

bool AuditView::onDrop(bool cancelled, const wxPoint&) {
    // Escape takes the drag back: the loose edge must not land on the
    // junction it happened to hover over.
    if (cancelled || !m_shown || !m_connectFrom) return true;
    AuditJunction* target = m_hit.junction;
    // The target must lie at the opposite direction and not belong to the mouse node, whose own
    // junctions sit right under the pointer. The edge added here is a new one; the loose one goes
    // in onDragEnd.
    if (target && target != m_connectFrom && target->direction != m_connectFrom->direction &&
        &target->node() != &m_shown->mouseNode()) {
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
    for (AuditJunction* end : {&mouse.input(), &mouse.output()}) {
        // A copy of the list, since removeEdge changes the junction's own list while the loop
        // runs.
        const std::vector<AuditEdge*> loose = end->edges();
        for (AuditEdge* edge : loose) m_shown->removeEdge(edge);
    }
}

void AuditView::onDragEnd(bool, const wxPoint&) {
    // Released before updateVirtualSize below, so the area may now shrink to what the graph needs.
    m_dragLock = false;
    m_band = false;
    m_viewport->SetCursor(m_hit.onGrip ? wxCursor(wxCURSOR_SIZENWSE) : wxCursor(wxCURSOR_ARROW));
    m_hit = AuditHit();
    // Runs after cancelled drags too, so an edge to the mouse node never outlives the drag.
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
        // Copied for the same reason as in removeLooseEdge: each removal alters the list being
        // walked.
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
    // With nothing selected the key is passed on, so the arrow keys can still scroll the area.
    if (!m_shown || m_shown->selectedCount() == 0) return event.Skip();
    int dx = 0, dy = 0;
    switch (event.GetKeyCode()) {
        case WXK_LEFT: dx = -1; break;
        case WXK_RIGHT: dx = 1; break;
        case WXK_UP: dy = -1; break;
        case WXK_DOWN: dy = 1; break;
        default: return event.Skip();
    }
    // Control with an arrow key resizes the selection instead of moving it. Only the move can use
    // moveDrawn, which knows how to repaint shifted nodes but not resized ones.
    if (event.ControlDown())
        m_shown->resizeSelection(dx, dy);
    else
        moveDrawn([&] { m_shown->nudgeSelection(dx, dy); });
}

// ---- commands ------------------------------------------------------------------------------------

void AuditView::addNotes() {
    // The note is placed where the context menu was last opened, with no grid applied here.
    if (!m_shown) return;
    auto node = std::make_unique<AuditNodeNotes>();
    AuditNode& added = m_shown->addNode(std::move(node));
    added.setPositionPx(m_contextPoint.x, m_contextPoint.y);
    relayout();
}

void AuditView::addConfiguredNode(std::unique_ptr<AuditNode> node, AuditNodeConfigDialog* dialog) {
    // The dialog may be destroyed while it runs, for instance together with the view's window, so
    // it is destroyed here only if it still exists.
    GuardedPtr<AuditNodeConfigDialog> alive(dialog);
    const int result = createDialogRunner()(*dialog);
    if (AuditNodeConfigDialog* open = alive.get()) open->Destroy();
    // On any result but OK the node is never added and is freed with the unique_ptr.
    if (result != wxID_OK || !m_shown) return;
    AuditNode& added = m_shown->addNode(std::move(node));
    added.setPositionPx(m_contextPoint.x, m_contextPoint.y);
    relayout();
}

wxPoint AuditView::newNodePosition() const {
    // At least 1, because the step is used as a divisor below.
    const int step = std::max(1, m_root->gridSize);
    wxPoint p(std::max(m_contextPoint.x, step), std::max(m_contextPoint.y, step));
    // With a grid of 20, a context point of (47, 5) is first raised to (47, 20) and then rounded
    // down to (40, 20).
    if (m_root->snapToGrid) p = wxPoint(step * (p.x / step), step * (p.y / step));
    return p;
}

VynObjectSelectDialog* AuditView::ensureObjectPicker() {
    Session* s = session();
    vorncom::Vyn* definition = s ? s->vyn() : nullptr;
    if (!definition) return nullptr;
    GuardedObject* key = static_cast<GuardedObject*>(definition);
    // The dialog is kept between uses, but its lists belong to one definition. When the session
    // has another, the old dialog is dropped and a new one built.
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
            if (!lists.empty()) picker->setModels(lists);
        }
        picker->setMultipleSelection(true);
        m_picker = picker;
        m_pickerDefinition = GuardedPtr<GuardedObject>(key);
    }
    return m_picker.get();
}

vorncom::MetaObject* AuditView::pickObject(vorncom::MetaObject* current) {
    VynObjectSelectDialog* picker = ensureObjectPicker();
    if (!picker) return nullptr;
    GuardedPtr<VynObjectSelectDialog> alive(picker);
    // The same dialog also serves addObjects, so each caller sets the selection mode before
    // showing it.
    picker->setMultipleSelection(false);
    picker->selectObject(current);
    // Cancelling gives back the current object, which switchObject takes as no change. Null comes
    // back when there is no definition to pick from.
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
    for (vorncom::MetaObject* object : objects) {
        if (!object) continue;
        auto node = std::make_unique<AuditNodeMetaObject>();
        auto& made = static_cast<AuditNodeMetaObject&>(m_shown->addNode(std::move(node)));
        made.bindObject(object);
        made.setPositionPx(position.x, position.y);
        // Several nodes are stepped down by 10 pixels so they do not hide one another completely:
        // (40, 20), then (40, 30), and so on.
        position.y += 10;
        added = true;
    }
    if (!added) return;
    // One call after the loop repaints and registers the memory of all the new objects together.
    onGraphChanged();
    m_viewport->Update();
}

void AuditView::switchObject() {
    // m_hit was set when the context menu opened and tells which node is meant; anything but an
    // object node with an object is ignored.
    auto* node = dynamic_cast<AuditNodeMetaObject*>(m_hit.node);
    if (!node || !node->metaObject() || !m_shown) return;
    GuardedPtr<gui::wx::Panel> alive(this);
    vorncom::MetaObject* picked = pickObject(node->metaObject());
    if (!alive || !m_shown) return;
    // The node may have gone while the picker was open.
    const bool present = std::any_of(m_shown->nodes().begin(), m_shown->nodes().end(),
                                     [node](const std::unique_ptr<AuditNode>& n) { return n.get() == node; });
    if (!present || !picked || picked == node->metaObject()) return;
    node->setObject(picked);
    onGraphChanged();
}

void AuditView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    // Nodes of the whole tree are told, also those in sub-modules not on screen, since they may be
    // shown later. The listeners then move to the new session's ECU.
    if (m_root) forEachObjectNode(*m_root, [](AuditNodeMetaObject& node) { node.sessionChanged(); });
    registerDataListeners();
}

vorncom::MetaObject* AuditView::currentObject() {
    if (!m_shown) return nullptr;
    // With several nodes selected, the first one in the graph's order that has an object wins.
    for (const std::unique_ptr<AuditNode>& node : m_shown->nodes())
        if (node->selected)
            if (auto* object = dynamic_cast<AuditNodeMetaObject*>(node.get()); object && object->metaObject())
                return object->metaObject();
    return nullptr;
}

void AuditView::contentChanged(AuditGraph& graph) {
    // Changes in a graph that is not on screen need no repaint; showGraph draws it whole when it
    // is opened.
    if (&graph != m_shown) return;
    m_stale = true;
    m_viewport->Refresh(false);
}

std::shared_ptr<void> AuditView::archiveContext(Archive& archive) {
    Session* s = session();
    if (!s) return {};
    // The scope lasts as long as the caller keeps the pointer, whose void type hides what it
    // holds. Without a session the pointer is empty.
    return std::make_shared<ObjectModelArchiveScope>(archive, s);
}

void AuditView::addOperator() {
    auto node = std::make_unique<AuditNodeOperator>();
    // The dialog gets a plain pointer to the node before ownership moves on. Moving the unique_ptr
    // does not move the node, so the pointer stays good.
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
    // Also runs after a failed paste, so the view shows whatever the graph holds by then.
    onGraphChanged();
}

bool AuditView::deleteSelection() {
    if (!m_shown) return true;
    m_shown->deleteSelection();
    onGraphChanged();
    // m_hit may point at one of the nodes just deleted.
    m_hit = AuditHit();
    return true;
}

void AuditView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    if (!m_shown) return;
    // A menu opened from the keyboard carries no position, and the mouse position is used instead.
    const wxPoint screen = event && event->GetPosition() != wxDefaultPosition ? event->GetPosition()
                                                                              : wxGetMousePosition();
    // Kept beyond this call, because the Add commands place their nodes here once an entry is
    // chosen.
    m_contextPoint = graphPoint(m_viewport->ScreenToClient(screen));
    m_hit = m_shown->hitTest(m_contextPoint.x, m_contextPoint.y);
    GuardedPtr<gui::wx::Panel> alive(this);
    // An entry may run after the view is gone, so each command goes through a guarded pointer that
    // is checked first.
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
        // A right click on a node outside the selection selects it alone; one inside keeps the
        // group, so that Delete Nodes applies to all of it.
        if (!node->selected) {
            m_shown->selectOnly(node);
            relayout();
        }
        if (m_shown->bringToFront(node)) relayout();
    }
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
                    // The node is searched for by address when the entry runs, as it may have been
                    // removed since the menu was built.
                    for (const std::unique_ptr<AuditNode>& n : m_shown->nodes())
                        if (n.get() == target) return target->configure();
                });
            }
        }
    }
    // Placed outside the unlocked part, so modules and views can be opened in a locked layout too.
    if (node && node->canNavigate()) {
        menu.appendSeparator();
        const bool module = node->subGraph() || node->jumpTarget();
        AuditNode* target = node;
        menu.append(module ? tr("Open Module") : tr("Display View"),
                    findThemedPng(module ? "audit.png" : "map-graph.png"), [this, alive, target] {
                        if (!alive || !m_shown) return;
                        for (const std::unique_ptr<AuditNode>& n : m_shown->nodes())
                            if (n.get() == target) return target->navigate();
                    });
    }
}

// ---- properties and persistence ------------------------------------------------------------------

void AuditView::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    PropertyCategory* layout = model.findOrAddCategory(String("layout"), tr("Layout"));
    GuardedPtr<gui::wx::Panel> alive(this);
    using YesNo = PropertyPolicyWithDefault<bool, YesNoPolicy>;
    // The three settings are read from and written to the root graph through guarded lambdas: once
    // the view is gone, reading gives false and writing does nothing.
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
                // Loading may replace the sub-modules, and m_shown could be pointing at one of
                // them. The view therefore returns to the root, which stays, before anything is
                // read.
                showGraph(*m_root);
                m_bar->clearPath();
            }
            // Object nodes find their objects through the session.
            std::unique_ptr<ObjectModelArchiveScope> scope;
            // The scope must stay alive until the graph has been serialized, hence the pointer
            // declared outside the condition.
            if (Session* s = session()) scope = std::make_unique<ObjectModelArchiveScope>(archive, s);
            m_root->serialize(archive);
            if (archive.isLoading()) m_bar->setGraph(m_root.get());
        }
    }
    // A restored layout starts locked, whatever it stored.
    if (archive.isLoading()) m_root->setNavigationMode(true);
    // Comes last, when nodes and lock state are in place, so the new content is measured, painted
    // and listened to.
    if (archive.isLoading()) onGraphChanged();
}

}  // namespace vorn
