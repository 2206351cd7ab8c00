/*
 * Implements the node that shows one ECU object in an audit graph, and its configuration dialog.
 * bindObject() derives the flags, the junctions and the embedded window from the object; the
 * window is rebuilt when the object, display mode or session changes. Heard values arrive through
 * a ParameterHandler driven by the shared animation tick, which asks the host for a repaint, and
 * draw() then reads the latest value. layout() has to run before draw(), as it computes the square
 * for the switch symbol. setObject() carries edges over a rebinding, while loading replaces the
 * bound junctions with the stored ones.
 */
#include "app/gui/audit/AuditObjectNode.h"

#include "app/base/browser/ObjectKinds.h"
#include "app/base/session/Session.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/gui/audit/AuditDialogs.h"
#include "app/gui/audit/AuditPainter.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/controls/ScopePanel.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/FloatFrame.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/graphs/TableGraphView.h"
#include "app/gui/instruments/BarView.h"
#include "app/gui/instruments/NumberView.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/tables/ComTypeEditor.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace vorn {

namespace {

// The position is the numeric value of the mode and the text is what serialize() stores.
// Reordering changes what a mode means, and renaming an entry makes stored nodes with the old name
// fall back to mode 0.
constexpr std::array<const char*, 10> kModeNames = {"Default", "Icon",    "Number", "Bar",  "Scope",
                                                    "Tacho",   "Control", "Pot",    "Grid", "Graph"};

bool isTableLike(vorncom::MetaObject& object) {
    return object.asMap() || object.asLogMap() || object.asLogMapTarget() || object.asTable() ||
           object.asParameterTable();
}

// Parameters with a modifier map are treated much like options: they get no "in" junction, show
// their units beside the window and open as a dial in navigate().
bool hasModifierMap(vorncom::MetaObject& object) {
    vorncom::Parameter* parameter = object.asParameter();
    return parameter && parameter->modifierMap();
}

}  // namespace

String auditDisplayModeName(AuditDisplayMode mode) {
    const size_t index = size_t(mode);
    // A negative value turns into a huge index in the cast, so it gives the empty string like one
    // past the end.
    return index < kModeNames.size() ? String(kModeNames[index]) : String();
}

AuditNodeMetaObject::AuditNodeMetaObject() = default;

AuditNodeMetaObject::~AuditNodeMetaObject() {
    // The order matters: the tick's slot holds the handler's plain pointer, so it is disconnected
    // before the handler goes. The embedded window's idle handler captures this node, and the
    // window belongs to the graph's window, so it has to be destroyed here.
    closeDialog();
    m_tick.disconnect();
    m_handler.reset();
    destroyEmbeddedWindow();
}

Session* AuditNodeMetaObject::session() const {
    // Asked from the host on each call and not kept, so a new session is seen at once. The
    // embedded window and the handler still hold the old one until sessionChanged().
    AuditWindowHost* host = auditWindowHost(graph());
    return host ? host->auditSession() : nullptr;
}

String AuditNodeMetaObject::name() const {
    vorncom::MetaObject* object = m_object.get();
    return object ? object->name() : String();
}

void AuditNodeMetaObject::attached() {
    if (w == 0 && h == 0) setInitialAuditNodeSize(*this, 128, 64);
    // An object may have been bound before the node had a graph. Its window can only be made now,
    // because the parent comes from the graph's host.
    createEmbeddedWindow();
    updateListening();
}

void AuditNodeMetaObject::addDataRanges(std::vector<vorncom::EcuDataRef>& ranges) {
    vorncom::MetaObject* object = m_object.get();
    Session* s = session();
    if (!object || !s) return;
    const vorncom::EcuDataRef ref = object->fullDataRef(s->ecu());
    // Objects without an address in the ECU or without data add no range.
    if (ref.address != vorncom::kNoEcuAddress && ref.size > 0) ranges.push_back(ref);
}

AuditJunction* AuditNodeMetaObject::findJunction(const String& idName) const {
    for (const std::unique_ptr<AuditJunction>& j : junctions())
        if (j->idName == idName) return j.get();
    return nullptr;
}

// Edges point to junctions, so they are removed from the graph before the junctions are destroyed.
// The inner loop takes the last edge until none is left and so relies on removeEdge() taking it
// out of the junction's list.
void AuditNodeMetaObject::removeJunctions() {
    if (AuditGraph* own = graph())
        for (const std::unique_ptr<AuditJunction>& j : junctions())
            while (!j->edges().empty()) own->removeEdge(j->edges().back());
    junctions().clear();
    markLayoutStale();
}

// m_switch marks a bit without axes, m_live an object whose value is heard, and m_units one whose
// units are drawn beside the window. A plain parameter with two axes gets x, y, in and out; a bit
// parameter gets off, on, ctrl and out; an option that is no bit and has no axes gets just out.
void AuditNodeMetaObject::bindObject(vorncom::MetaObject* object) {
    m_object = object;
    m_switch = m_live = m_units = false;
    removeJunctions();
    if (object) {
        const int axes = std::max(0, object->axisCount());
        if (axes == 0 && object->isBit()) {
            m_switch = true;
            addJunction(AuditJunction::Input, String(L"off"));
            addJunction(AuditJunction::Input, String(L"on"));
        } else {
            static const wchar_t* const kAxes[] = {L"x", L"y", L"z"};
            // One input is held back for the "in" added below. The junction count equals the input
            // count here because the output is added last. Axes past the third are named by index,
            // so the fourth is "in.3" before translation.
            for (int i = 0; i < axes && int(junctions().size()) < kMaxInputs - 1; ++i)
                addJunction(AuditJunction::Input,
                            i < 3 ? String(kAxes[i]) : tr("in.%0").arg(String(std::to_wstring(i))));
        }
        if (object->asParameter()) {
            m_live = true;
            if (m_switch)
                addJunction(AuditJunction::Input, String(L"ctrl"));
            else if (hasModifierMap(*object))
                m_units = true;
            else
                addJunction(AuditJunction::Input, tr("in"));
        } else if (object->asOption()) {
            // An option gets no control input: as a switch it is live, otherwise it shows its
            // units.
            if (m_switch)
                m_live = true;
            else
                m_units = true;
        }
        addJunction(AuditJunction::Output, tr("out"));
    }
    markLayoutStale();
    // The window comes after the flags, since createEmbeddedWindow() chooses by m_switch.
    createEmbeddedWindow();
    updateListening();
    if (AuditGraph* own = graph()) own->touch();
}

// Changes the object but keeps the edges, sides and names of junctions whose idName exists again
// afterwards. Going from an object with x and y to one with only x restores the edges at x and
// out, and drops those at y.
void AuditNodeMetaObject::setObject(vorncom::MetaObject* object) {
    struct Kept {
        int side;
        String name;
        std::vector<std::pair<AuditJunction*, String>> others;
    };
    std::map<String, Kept> kept;
    for (const std::unique_ptr<AuditJunction>& j : junctions()) {
        Kept& k = kept[j->idName];
        k.side = j->side;
        k.name = j->name;
        for (AuditEdge* edge : j->edges()) {
            AuditJunction* other = edge->from == j.get() ? edge->to : edge->from;
            if (!other) continue;
            // An edge from this node to itself ends at a junction that the rebinding destroys.
            // That end is kept by idName with a null pointer and looked up again among the new
            // junctions.
            if (&other->node() == this)
                k.others.emplace_back(nullptr, other->idName);
            else
                k.others.emplace_back(other, String());
        }
    }
    // Other nodes may go while the edges are away: their ends are kept by
    // address only for the moment of rebinding, which removes no other node.
    bindObject(object);
    AuditGraph* own = graph();
    for (const std::unique_ptr<AuditJunction>& j : junctions()) {
        auto found = kept.find(j->idName);
        if (found == kept.end()) continue;
        j->side = found->second.side;
        j->name = found->second.name;
        if (!own) continue;
        for (const auto& [pointer, idName] : found->second.others) {
            AuditJunction* other = pointer ? pointer : findJunction(idName);
            // An edge joins an output to an input. Ends that are gone, or that now have the same
            // direction as this junction, are dropped.
            if (!other || other->direction == j->direction) continue;
            // addEdge() takes the output end first, whichever side the edge was recorded from.
            if (j->direction == AuditJunction::Output)
                own->addEdge(j.get(), other);
            else
                own->addEdge(other, j.get());
        }
    }
    markLayoutStale();
    invalidate();
}

// The order is the order in the dialog's list. A read-only parameter gets Default, Number, Bar,
// Tacho and Scope; a writable one has Control and Pot right after Default. An empty list means no
// object, and the dialog then hides its choice.
std::vector<AuditDisplayMode> AuditNodeMetaObject::displayModes() const {
    using M = AuditDisplayMode;
    vorncom::MetaObject* object = m_object.get();
    if (!object) return {};
    if (object->asParameter()) {
        if (m_switch) return {M::Default};
        if (hasModifierMap(*object)) return {M::Default, M::Number, M::Control, M::Pot};
        std::vector<M> modes{M::Default};
        if (object->isWritable()) modes.insert(modes.end(), {M::Control, M::Pot});
        modes.insert(modes.end(), {M::Number, M::Bar, M::Tacho, M::Scope});
        return modes;
    }
    if (object->asOption()) {
        if (m_switch) return {M::Default};
        return {M::Default, M::Control, M::Pot};
    }
    if (isTableLike(*object)) return {M::Default, M::Icon, M::Grid, M::Graph};
    return {M::Default};
}

void AuditNodeMetaObject::setDisplayMode(AuditDisplayMode mode) {
    // Setting the same mode again must not rebuild the window, which would lose its state. The
    // mode isn't checked against displayModes(): one that doesn't fit the object ends in a
    // fallback branch of createEmbeddedWindow().
    if (int(mode) == displayMode) return;
    displayMode = int(mode);
    createEmbeddedWindow();
    markLayoutStale();
    invalidate();
}

void AuditNodeMetaObject::destroyEmbeddedWindow() {
    if (wxWindow* window = m_window.get()) window->Destroy();
    m_window = nullptr;
}

wxWindow* AuditNodeMetaObject::createValueEditor(wxWindow* parent, uint32_t flags) {
    vorncom::ComType* type = m_object ? m_object->asComType() : nullptr;
    wxWindow* editor = CreateComTypeEditor(type, parent, vorncom::SiteIndex::empty(), nullptr, flags, String(), 0);
    // Marks the window as an editor, which keeps its own best height; gauges, grids and graphs
    // fill the content. embeddedHeight() and the idle handler go by this flag.
    m_editor = editor != nullptr;
    return editor;
}

// Starts from nothing each time: the old window, the icon and the editor flag are cleared first,
// so an early return can't leave parts of the previous object. The result is an embedded window,
// an icon for a table-like object, or neither.
void AuditNodeMetaObject::createEmbeddedWindow() {
    destroyEmbeddedWindow();
    m_icon = wxBitmap();
    m_editor = false;
    vorncom::MetaObject* object = m_object.get();
    wxWindow* parent = auditGraphWindow(graph());
    if (!object) return;
    Session* s = session();
    const AuditDisplayMode shown = mode();
    using M = AuditDisplayMode;

    if (isTableLike(*object)) {
        const bool mapLike = object->asMap() || object->asLogMap() || object->asLogMapTarget();
        // Grid and Graph need a window, a session and a model. If one is missing, or for another
        // mode, the code falls through to the icon.
        if (parent && s && (shown == M::Grid || shown == M::Graph)) {
            if (IMetaObjectModel* model = s->metaObjectModel(object)) {
                MetaModelView* view = nullptr;
                if (shown == M::Grid)
                    view = mapLike ? static_cast<MetaModelView*>(new MapGridPanel(parent)) : new TableGridPanel(parent);
                else if (mapLike)
                    view = new MapGraphWin(parent);
                else
                    view = new TableGraphView(parent);
                // wxWidgets shows a child window as soon as it is made. Hiding it keeps it from
                // flashing in the corner before it is placed.
                view->Hide();
                view->setSession(s);
                view->setMetaObjectModel(model);
                if (auto* graph3d = dynamic_cast<MapGraphWin*>(view)) {
                    // Only the surface: the node is too small for the tools,
                    // legends and labels, and a drag turns it round.
                    graph3d->setShowToolbar(false);
                    MapGraphSettings& settings = graph3d->settings();
                    settings.showGradientBar = false;
                    settings.showAxisLegend = false;
                    settings.showAxisLabels = false;
                    settings.showValueLabels = false;
                    graph3d->SetMinSize(wxSize(32, 32));
                    graph3d->setRotationMode(true);
                }
                showEmbeddedWindow(view);
                return;
            }
        }
        // Log maps are map-like too, so they are tested first; otherwise they would get the plain
        // map icon.
        const char* icon = object->asLogMap() || object->asLogMapTarget() ? "logmap-graph.png"
                           : mapLike                                      ? "map-graph.png"
                                                                          : "table-graph.png";
        m_icon = gui::wx::findPngSilently(String(icon)).bitmap(parent);
        return;
    }
    if (!parent) return;

    wxWindow* made = nullptr;
    // Sets up a gauge while it is hidden. The pot helper below does the same and also turns off
    // the selector and label.
    auto gauge = [&](GaugeView* view) {
        view->Hide();
        view->setSession(s);
        view->setObject(object);
        return view;
    };
    auto pot = [&] {
        auto* view = new PotView(parent);
        view->Hide();
        view->setSession(s);
        view->setObject(object);
        view->setShowSelector(false);
        view->setShowLabel(false);
        return view;
    };
    if (object->asParameter()) {
        // Default and Control both end in the value editor, here and in the writable branch below,
        // so Default needs no case of its own.
        if (hasModifierMap(*object)) {
            if (shown == M::Number)
                made = gauge(new NumberView(parent));
            else if (shown == M::Pot)
                made = pot();
            else
                made = createValueEditor(parent, 0);
        } else if (shown == M::Number) {
            made = gauge(new NumberView(parent));
        } else if (shown == M::Bar) {
            made = gauge(new BarView(parent));
        } else if (shown == M::Tacho) {
            made = gauge(new TachoView(parent));
        } else if (shown == M::Scope) {
            auto* scope = new ScopePanel(parent);
            scope->Hide();
            scope->setSession(s);
            scope->setParameterObject(object);
            made = scope;
        } else if (object->isWritable()) {
            made = shown == M::Pot ? static_cast<wxWindow*>(pot()) : createValueEditor(parent, 0);
        } else if (!m_switch) {
            // A switch shows a read-only value by its lever; any other
            // read-only value as a number.
            made = gauge(new NumberView(parent));
        }
    } else if (object->asOption()) {
        // A switch keeps its editor even when the mode is Pot, matching displayModes(), which
        // offers a switch only Default.
        made = !m_switch && shown == M::Pot ? static_cast<wxWindow*>(pot()) : createValueEditor(parent, kEditorNativeCombo);
    }
    if (made) showEmbeddedWindow(made);
}

// Takes over a new window in a provisional size; draw() gives it its real place. Its visibility
// follows the graph's, so a node in a hidden graph brings up no window.
void AuditNodeMetaObject::showEmbeddedWindow(wxWindow* window) {
    window->Hide();
    m_window = window;
    // -1 means that no height has been recorded by draw() yet, and the idle handler does nothing
    // until then.
    m_placedBestHeight = -1;
    window->SetSize(window->GetBestSize());
    window->Show(graph() && graph()->windowsShown());
    // An editor's best height can change after it was placed (the toolkit
    // knows its real size only once the editor is shown on the screen):
    // the node is drawn again so that the editor gets its new height.
    window->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Passed on so that the window's own idle processing still runs.
        event.Skip();
        wxWindow* shown = m_window.get();
        if (!shown || !m_editor || m_placedBestHeight < 0) return;
        if (shown->GetBestSize().y == m_placedBestHeight) return;
        // Idle events come again and again, so the mark is cleared to ask for one repaint only. If
        // the editor was placed at 24 and now wants 30, this requests a repaint, draw() records
        // 30, and the next idle finds them equal.
        m_placedBestHeight = -1;
        markLayoutStale();
        if (AuditWindowHost* host = auditWindowHost(graph())) host->contentChanged(*graph());
    });
}

void AuditNodeMetaObject::sessionChanged() {
    // Views and editors were made for the old session's models: new ones.
    createEmbeddedWindow();
    markLayoutStale();
    // The session has to be set here: updateListening() passes it on only when the object differs,
    // and a new session can come with the same object.
    if (m_handler) m_handler->setSession(session());
    if (m_handler) m_handler->setObject(m_object.get());
    updateListening();
}

// The title's value is heard only while the graph is shown and the node
// shows a live value: a hidden graph costs no listener and no repaint.
void AuditNodeMetaObject::updateListening(bool painting) {
    Session* s = session();
    vorncom::MetaObject* object = m_object.get();
    // A paint counts as proof that the graph is shown, even if its windowsShown() doesn't say so
    // yet.
    const bool wanted = object && s && graph() && (painting || graph()->windowsShown());
    if (!wanted) {
        // The handler is switched off but kept, so listening can resume without making and
        // connecting a new one.
        if (m_handler) m_handler->setEnabled(false);
        return;
    }
    if (!m_handler) {
        m_handler = std::make_unique<ParameterHandler>([this](ParameterHandler&) {
            // A host is found only through a graph, so graph() can't be null once the test has
            // passed.
            if (AuditWindowHost* host = auditWindowHost(graph())) host->contentChanged(*graph());
            return true;
        });
        // The program-wide animation tick hands heard values on, at most
        // one repaint a tick whatever the data rate.
        m_timer = gui::wx::AnimTimer::instance();
        if (gui::wx::AnimTimer* timer = m_timer.get()) {
            ParameterHandler* handler = m_handler.get();
            m_tick = timer->tick.connect([handler] { handler->onTick(); }, static_cast<GuardedObject*>(handler));
        }
    }
    // The handler may still hold an earlier object. The session goes in first, together with the
    // new object.
    if (m_handler->object() != object) {
        m_handler->setSession(s);
        m_handler->setObject(object);
    }
    // Parameters are live, and options are heard whether they are switches or not. For tables and
    // other kinds the handler stays off.
    m_handler->setEnabled(m_live || object->asOption() != nullptr);
}

void AuditNodeMetaObject::setWindowsShown(bool on) {
    if (wxWindow* window = m_window.get())
        if (window->IsShown() != on) window->Show(on);
    updateListening();
}

String AuditNodeMetaObject::valueText() const {
    vorncom::MetaObject* object = m_object.get();
    if (!object) return {};
    String text;
    // While the node wasn't listening, the handler may have kept an earlier object; its value must
    // not appear under this object's name.
    if (m_handler && m_handler->object() == object) {
        // The value heard last, else the session's own.
        const vorncom::Var live = m_handler->lastLiveValue();
        if (live.isDefined())
            object->realToText(text, live, vorncom::SiteIndex::empty(), -1, m_handler->ecu());
        else
            text = m_handler->valueText();
    } else if (Session* s = session(); s && s->ecu()) {
        object->getText(text, vorncom::SiteIndex::empty(), nullptr, s->ecu());
    }
    // The space separates the value from the name in the title. An empty value stays empty, so no
    // stray space is added.
    return text.empty() ? text : String(L" ") + text;
}

// Same order of sources as valueText(): the last value heard, then the session's. Without an
// object, session or ECU the result is 0, which draw() shows as a switch that is off.
double AuditNodeMetaObject::rawValue() const {
    vorncom::MetaObject* object = m_object.get();
    if (!object) return 0;
    if (m_handler && m_handler->object() == object) {
        const vorncom::Var live = m_handler->lastLiveValue();
        if (live.isDefined()) return object->realToRaw(live, vorncom::SiteIndex::empty(), m_handler->ecu()).toDouble();
    }
    Session* s = session();
    if (!s || !s->ecu()) return 0;
    return object->getRaw(vorncom::SiteIndex::empty(), nullptr, s->ecu()).toDouble();
}

int AuditNodeMetaObject::embeddedHeight(int contentHeight) const {
    wxWindow* window = m_window.get();
    if (!window || !m_editor) return contentHeight;
    const int best = window->GetBestSize().y;
    // An editor takes its best height but never more than the content. In a content of 60, a best
    // height of 24 gives 24, while 80 or 0 gives 60.
    return best > 0 && best < contentHeight ? best : contentHeight;
}

void AuditNodeMetaObject::layout(const AuditLayoutMetrics& metrics) {
    // Read before the base layout runs, because that may clear the mark.
    const bool stale = layoutStale();
    AuditNode::layout(metrics);
    if (!stale) return;
    m_switchRect = {};
    if (!m_switch) return;
    AuditRect body = bodyRect();
    AuditRect content = contentRect();
    if (m_window.get()) {
        // The height the window is given when it is placed, not the one it
        // has now: a window's best height is only known once it is shown.
        const int shrink = embeddedHeight(content.h) + metrics.padding;
        body.h = std::max(0, body.h - shrink);
        content.h = std::max(0, content.h - shrink);
    }
    // The square has to fit between the pins at both sides and above the editor. With a content of
    // 100 by 80, a pin radius of 4, padding of 4 and an editor 24 high, 52 of height remain; the
    // width allows 92, so the side is 52.
    const int side = std::max(0, std::min(int(std::trunc(content.w - 2 * metrics.pinRadius)), content.h));
    m_switchRect = {body.x + (body.w - side) / 2, body.y + (body.h - side) / 2, side, side};
}

// Draws the frame first, then places the window, then adds the switch symbol or icon and last the
// units. The units come after the window because their position is taken from its rectangle.
void AuditNodeMetaObject::draw(AuditPainter& painter) {
    // A paint means the graph is shown: its values are heard from now on.
    if (!m_handler || !m_handler->isEnabled()) updateListening(true);
    drawAuditNodeFrame(*this, painter, name(), m_object ? valueText() : String());
    const auto [px, py] = positionPx();
    const int sx = painter.scrollX(), sy = painter.scrollY();
    const int padding = painter.style().padding;
    const wxColour& outline = painter.colour(AuditPainter::NodeOutline);

    wxWindow* window = m_window.get();
    String units;
    if (window && m_units && m_object) units = m_object->units(session() ? session()->ecu() : nullptr);
    if (window) {
        AuditRect content = contentRectPx();
        // Room for the units is taken off before the window is placed: a content width of 120 with
        // units 20 wide and padding 4 leaves 96.
        if (!units.empty()) content.w = std::max(0, content.w - painter.textExtent(units, false).x - padding);
        if (content.w <= 0 || content.h <= 0) {
            if (window->IsShown()) window->Hide();
        } else {
            const int height = embeddedHeight(content.h);
            // Records the height this placement is based on, for the idle handler to compare with
            // later.
            if (m_editor) m_placedBestHeight = window->GetBestSize().y;
            // Under a switch symbol the window sits at the bottom.
            const int top = m_switch ? content.y + content.h - height : content.y;
            const wxRect place(content.x + sx, top + sy, content.w, height);
            if (window->GetRect() != place) window->SetSize(place);
            if (!window->IsShown()) window->Show();
        }
    }

    // A square of 5 pixels or less is too small for the contacts and lever, so nothing is drawn.
    if (m_switch && m_object && std::min(m_switchRect.w, m_switchRect.h) > 5) {
        const double left = px + m_switchRect.x + sx, top = py + m_switchRect.y + sy;
        const double right = left + m_switchRect.w, bottom = top + m_switchRect.h;
        const double hgt = m_switchRect.h;
        const double contact = painter.style().pinRadius / 2;
        painter.strokeRoundedRect(left, top, right, bottom, 5, 1.0, outline);
        // The contacts sit at a quarter and three quarters of the height, and the lever turns in
        // the middle: 10, 30 and 20 for a square of 40.
        const double upperY = top + hgt / 4, lowerY = bottom - hgt / 4, midY = top + hgt / 2;
        painter.fillCircle(left, upperY, contact, outline);
        painter.fillCircle(left, lowerY, contact, outline);
        painter.fillCircle(right, midY, contact, outline);
        const double cx = (left + right) / 2;
        painter.line(cx, midY, right, midY, 1.0, outline);
        m_drawnOn = rawValue() != 0;
        // Off points to the upper contact and on to the lower, the same order in which
        // bindObject() adds the "off" and "on" inputs.
        painter.line(left, m_drawnOn ? lowerY : upperY, cx, midY, 1.0, outline);
    } else if (m_icon.IsOk()) {
        drawAuditNodeIcon(*this, painter, m_icon);
    }

    if (window && !units.empty()) {
        const wxRect r = window->GetRect();
        const int th = painter.textExtent(units, false).y;
        painter.drawText(units, r.x + r.width + padding, r.y + (r.height - th) / 2,
                         false, painter.colour(AuditPainter::NodeText));
    }
}

void AuditNodeMetaObject::serialize(Archive& archive) {
    String modeName = auditDisplayModeName(mode());
    archiveStringAttribute(archive, L"display_mode", modeName);
    if (!archive.isLoading()) {
        vorncom::MetaObject* object = m_object.get();
        archiveObjectReference(archive, object);
        serializeJunctions(archive);
        serializeGeometry(archive);
        return;
    }
    // A name that matches no entry leaves mode 0. The mode has to be known before bindObject(),
    // which makes the window for it.
    displayMode = 0;
    for (size_t i = 0; i < kModeNames.size(); ++i)
        if (modeName == String(kModeNames[i])) displayMode = int(i);
    vorncom::MetaObject* object = nullptr;
    String missing;
    // Without a session the reference can't be resolved to an object. The stored name is read
    // instead, so that the exception can say what was not found.
    if (archiveSession(archive)) {
        archiveObjectReference(archive, object);
    } else {
        ArchiveElement element(archive, L"object");
        if (element) archiveStringAttribute(archive, L"name", missing);
    }
    // Thrown before the binding, so no junctions or window are made for an object that isn't
    // there.
    if (!object) throw AuditNodeObjectNotFound(missing);
    bindObject(object);
    // The stored junctions replace those the binding made (no edges yet).
    junctions().clear();
    serializeJunctions(archive);
    serializeGeometry(archive);
}

namespace {

// The view of that kind that the page's dock area already shows the object
// in, docked on the page or floating in a frame of its own.
AppView* openViewOf(WorkPage* page, vorncom::MetaObject* object, const std::function<bool(wxWindow*)>& ofKind) {
    // Searches depth first and stops at the first match. The page is searched before the top-level
    // windows, so a docked view is preferred to a floating one.
    AppView* found = nullptr;
    std::function<void(wxWindow*)> visit = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (found) return;
            auto* view = dynamic_cast<AppView*>(child);
            if (view && ofKind(child)) {
                auto* pot = dynamic_cast<PotView*>(child);
                // A pot is asked for its own object, other views for their current one.
                vorncom::MetaObject* shown = pot ? pot->object() : view->currentObject();
                // A view of the same object that belongs to another page's dock area doesn't
                // count.
                if (shown == object && view->dockArea() == static_cast<DockArea*>(&page->dockArea())) {
                    found = view;
                    return;
                }
            }
            visit(child);
        }
    };
    visit(page);
    for (wxWindow* top : wxTopLevelWindows)
        if (!found) visit(top);
    return found;
}

}  // namespace

// Opens the object in a floating view beside the graph, or brings an open one to the front.
// Without an object, a session or a page around the graph's window nothing happens.
void AuditNodeMetaObject::navigate() {
    vorncom::MetaObject* object = m_object.get();
    Session* s = session();
    wxWindow* viewport = auditGraphWindow(graph());
    WorkPage* page = viewport ? WorkPage::pageOfWindow(viewport) : nullptr;
    if (!object || !s || !page) return;
    const bool dial = (object->asParameter() && hasModifierMap(*object)) || object->asOption();
    // A second Display View brings the window the first opened to the front.
    const auto ofKind = [dial, parameter = object->asParameter() != nullptr](wxWindow* window) {
        // These kinds must match the views made further down: a dial for options and parameters
        // with a modifier map, a number for other parameters, a grid for the rest. If they
        // differed, a second call would open another window instead of finding the first.
        if (dial) return dynamic_cast<PotView*>(window) != nullptr;
        if (parameter) return dynamic_cast<NumberView*>(window) != nullptr;
        return dynamic_cast<MapGridPanel*>(window) != nullptr || dynamic_cast<TableGridPanel*>(window) != nullptr;
    };
    if (AppView* open = openViewOf(page, object, ofKind)) {
        open->activate();
        if (FloatFrame* frame = open->dockedWindow()->floatFrame()) frame->Raise();
        open->viewWindow()->SetFocus();
        return;
    }
    AppView* made = nullptr;
    DockedViewPtr docked;
    if (dial) {
        docked = createViewOfKind("createPotView", s, page, &made);
        if (auto* pot = dynamic_cast<PotView*>(made)) {
            // The pot is made without an object, so it is given one here. Unlike the embedded pot
            // it shows its selector.
            pot->setObject(object);
            pot->setShowSelector(true);
            pot->setShowLabel(false);
        }
    } else if (object->asParameter()) {
        vorncom::MetaObject* channel = object;
        docked = createNumberGaugeView(s, page, channel, &made);
    } else {
        docked = createGridView(s, page, s->metaObjectModel(object), &made);
    }
    // The view is placed in the page before it is made to float, since openViewOf() later
    // recognises it by the page's dock area.
    if (!docked || !placeInPage(page, docked.get())) return;
    docked->setState(DockState::Floating);
    FloatFrame* frame = docked->floatFrame();
    if (!frame) return;
    // Beside the view, kept on the view's display.
    const wxRect beside = viewport->GetScreenRect();
    wxPoint at(beside.GetRight() + 1, beside.y);
    const int display = wxDisplay::GetFromWindow(viewport);
    if (display != wxNOT_FOUND) {
        const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
        const wxSize size = frame->GetSize();
        // GetRight() is the last pixel inside, hence the + 1. On an area from 0 with width 1920, a
        // frame 400 wide starts at 1520 at most. The outer max comes last, so a frame wider than
        // the display keeps its left edge visible.
        at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
        at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
    }
    frame->Move(at);
}

AuditNodeConfigDialog* AuditNodeMetaObject::createDialog(wxWindow* parent) {
    return new AuditObjectNodeDialog(parent, this);
}

// ---- the dialog ------------------------------------------------------------------------------------

AuditObjectNodeDialog::AuditObjectNodeDialog(wxWindow* parent, AuditNodeMetaObject* node)
    : AuditNodeConfigDialog(parent, node, tr("Configure Node"), EditJunctions | SelectObject, false),
      m_objectNode(node) {
    // Fit() follows the two fills because they decide which controls are shown and how large they
    // get.
    loadFromNode();
    fillModes();
    Fit();
}

void AuditObjectNodeDialog::fillModes() {
    // Without a node the list is empty, so the loop below never touches m_objectNode. Entries of
    // m_modes and of the choice share their index, which apply() relies on.
    m_modes = node() ? m_objectNode->displayModes() : std::vector<AuditDisplayMode>();
    wxChoice* choice = modeChoice();
    if (!choice) return;
    choice->Clear();
    for (AuditDisplayMode mode : m_modes) {
        // Only the label differs: the mode is still stored under its name "Pot".
        const String text = mode == AuditDisplayMode::Pot ? tr("Dial") : tr(auditDisplayModeName(mode));
        choice->Append(wxString(text.ToStdWstring()));
        if (mode == m_objectNode->mode()) choice->SetSelection(choice->GetCount() - 1);
    }
    // If the current mode isn't offered, nothing is selected and apply() leaves the mode alone.
    const bool shown = !m_modes.empty();
    choice->Show(shown);
    if (m_displayCaption) m_displayCaption->Show(shown);
    Layout();
}

void AuditObjectNodeDialog::apply() {
    AuditNodeConfigDialog::apply();
    // Checked after the base class has applied its part, before the node is used here. No
    // selection is negative and fails the range test below.
    if (!node()) return;
    const int chosen = modeChoice() ? modeChoice()->GetSelection() : wxNOT_FOUND;
    if (chosen >= 0 && size_t(chosen) < m_modes.size()) m_objectNode->setDisplayMode(m_modes[size_t(chosen)]);
}

void AuditObjectNodeDialog::onSelectObject() {
    if (!node()) return;
    AuditWindowHost* host = auditWindowHost(m_objectNode->graph());
    if (!host) return;
    // The node can go while the picker is open and take this dialog with it. The guard is a local,
    // so it can still be tested when the dialog's members can't.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    vorncom::MetaObject* picked = host->pickObject(m_objectNode->metaObject());
    if (alive) selectObject(picked);
}

void AuditObjectNodeDialog::selectObject(vorncom::MetaObject* picked) {
    // Null means there was nothing to pick from, and the current object means the picker was
    // cancelled; neither may rebuild the node.
    if (!node() || !picked || picked == m_objectNode->metaObject()) return;
    // Both lists describe the old object's junctions, which setObject() destroys. They are emptied
    // before that, and loadFromNode() fills them from the new junctions.
    inputs().clear();
    outputs().clear();
    m_objectNode->setObject(picked);
    loadFromNode();
    // The new object may offer other modes, so the choice is filled again.
    fillModes();
}

}  // namespace vorn
