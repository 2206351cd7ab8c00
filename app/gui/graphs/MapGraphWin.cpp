/*
 * Shows a map as a 3D graph: the bound model reaches the canvas through m_proxy, which applies the
 * orientation, while m_settings holds the camera, selection and options. The canvas exists only
 * while the view can be seen and its model has an object, so lasting state belongs in m_settings
 * and each use of m_canvas needs a null test. The selection is stored in source coordinates and
 * converted when it is read or set from outside. Live axis values arrive through m_follower, move
 * the selection and feed the trails. Loading restores orientation, model, base state, camera and
 * overlay in that order.
 */
#include "app/gui/graphs/MapGraphWin.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/FollowSelection.h"
#include "app/base/graphs/MapGraphActions.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/session/Session.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/graphs/MapCanvas.h"
#include "app/gui/graphs/TrailConfigDialog.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <utility>

using vorn::ModelIndex;
using vorn::String;
using vorn::tr;

// The factory returns a bare pointer because the parent window owns its children. The constructor
// and destructor use the same name, "Graph3D", for the list of live views.
CALVIX_REGISTER(vorn::registerView(typeid(MapGraphWin), "Graph3D", [](wxWindow* parent) -> wxWindow* {
    return new MapGraphWin(parent);
}))

namespace {

// The list owns nothing: the constructor adds the view and the destructor removes it, so an entry
// is valid as long as it is listed.
std::vector<MapGraphWin*>& liveList() {
    // Only the GUI thread builds, lists and destroys graph views.
    wxASSERT(wxThread::IsMain());
    static std::vector<MapGraphWin*> views;
    return views;
}

// Created on first use, so it can be reached from other static initialisers whatever their order.
// The reference lets setMapPicker replace the content.
MapGraphWin::MapPicker& mapPicker() {
    static MapGraphWin::MapPicker picker;
    return picker;
}

// A plain row of constants. The label is passed through tr when a view is built, not in the table,
// while the key is used as it stands.
struct ParameterRow {
    const char* label;
    const char* key;
    double offset;
    double scale;
    double defaultValue;
};

// The row number is the parameter index that setParameter and MapParameterProperty use. With fewer
// rows than kParameterCount the rest would be filled with null labels and zeros, so the count and
// the table must change together. Index 2, for example, is light1z with offset -40, scale 80 and
// default 40.
constexpr ParameterRow kParameterRows[MapGraphWin::kParameterCount] = {
    {"Light1 X", "light1x", -20, 40, 0},
    {"Light1 Y", "light1y", -20, 40, 0},
    {"Light1 Z", "light1z", -40, 80, 40},
    {"Light0 Ambient", "light0ambient", -1, 2, 0.5},
    {"Light0 Diffuse", "light0diffuse", -1, 2, 0.5},
    {"Light0 Specular", "light0specular", -1, 2, 0},
    {"Light1 Ambient", "light1ambient", -1, 2, 0.1},
    {"Light1 Diffuse", "light1diffuse", -1, 2, 1},
    {"Light1 Specular", "light1specular", -1, 2, 0},
    {"Model Ambient", "model_ambient", -1, 2, 0},
    {"Material Ambient", "material_ambient", -1, 2, 0},
    {"Material Diffuse", "material_diffuse", -1, 2, 0},
    {"Material Specular", "material_specular", -1, 2, 0},
    {"Material Emission", "material_emission", -1, 2, 0},
    {"Material Shininess", "material_shininess", -1, 2, 0},
};

// The rotation in column order, m00 m10 m20 m01 .. m22.
constexpr const wchar_t* kRotationNames[9] = {L"m00", L"m10", L"m20", L"m01", L"m11", L"m21", L"m02", L"m12", L"m22"};
// Index order matches m_settings.translation, as the names above match m_settings.rotation;
// changing either order would load old archives into the wrong slots.
constexpr const wchar_t* kTranslationNames[3] = {L"x", L"y", L"z"};

// A source-coordinate selection as the proxy shows it.
WeightedSelection viewSelection(const AbstractMetaObjectModelProxy& proxy, const WeightedSelection& source) {
    const ModelIndex root;
    WeightedSelection out;
    // A negative count is raised to 0 before the cast, since -1 as uint32_t would become
    // 4294967295 columns.
    out.resize(uint32_t(std::max(0, proxy.columnCount(root))), uint32_t(std::max(0, proxy.rowCount(root))));
    out.setSoftRange(source.softRange());
    // A follow point stands for a place between sites, so it is turned by hand here; whole sites
    // go through the proxy's own mapping in the other branch.
    if (source.hasFollowPoint()) {
        double x = source.followX();
        double y = source.followY();
        const uint32_t o = proxy.orientation();
        // The swap must come before the mirroring, because the counts used below are those of the
        // view. In a view of 5 columns and 3 rows, the source point (1.25, 3.0) becomes (3.0,
        // 1.25) when transposed, and mirrored columns then give x = 5 - 1 - 3 = 1.0.
        if (o & kOrientTransposed) std::swap(x, y);
        if (o & kOrientMirrorColumns) x = double(out.columns()) - 1.0 - x;
        if (o & kOrientMirrorRows) y = double(out.rows()) - 1.0 - y;
        out.setFollowPoint(x, y);
    } else {
        // Assigns the base part alone, so the soft range set above is kept.
        static_cast<vorn::ModelSelection&>(out) = proxy.mapSelectionFromSource(source);
    }
    // An invalid cursor is left unset instead of being mapped.
    if (source.cursor().isInvalid() == false) out.setCursor(proxy.mapFromSource(source.cursor()));
    // Comes last because the weights depend on the size, the range, and the sites or follow point
    // set before.
    out.rebuildWeights();
    return out;
}

// A toolkit check item: GTK fixes an item's kind when it is appended.
void appendCheck(wxMenu& menu, const String& label, bool checked, std::function<void()> choose) {
    wxMenuItem* item = menu.AppendCheckItem(wxID_ANY, label);
    item->Check(checked);
    // The handler is bound to the id that wxID_ANY produced for this item, so it does not answer
    // for its neighbours. It keeps its own copy of choose, which is called after this function has
    // returned.
    menu.Bind(wxEVT_MENU, [choose](wxCommandEvent&) { choose(); }, item->GetId());
}

}  // namespace

// ---- construction ----

MapGraphWin::MapGraphWin(wxWindow* parent)
    : MetaModelView(parent, wxT("MetaModelView")), m_proxy(new MetaObjectModelProxy()), m_settings(this) {
    // Copies the fixed part of each parameter. The values follow further down through
    // setParameter, once the settings and windows are in place.
    for (int i = 0; i < kParameterCount; ++i) {
        MapParameter& p = m_parameters[std::size_t(i)];
        p.key = String(kParameterRows[i].key);
        p.label = tr(kParameterRows[i].label);
        p.offset = kParameterRows[i].offset;
        p.scale = kParameterRows[i].scale;
    }
    m_settings.trailValue = [this](int column, int row) { return trailValue(column, row); };
    // The cast selects which of the view's base classes is registered. The destructor passes the
    // same pair to removeObservers.
    m_settings.addObservers(static_cast<vorn::IColourObserver*>(this), this);
    // Gives the proxy its orientation before there is any model, so it never works with one that
    // differs from m_orientation.
    m_proxy->setSource(nullptr, m_orientation);
    m_settings.resetView();

    SetWindowStyleFlag(GetWindowStyleFlag() | wxCLIP_SIBLINGS);
    SetMinSize(wxSize(200, 200));
    setBestSize(FromDIP(wxSize(440, 330)));

    // m_settings keeps a copy of the mode for the canvas, so it is updated before the trails are
    // requested. The connection is stored because the destructor has to cut it.
    m_trailConnection = m_trails.changed.connect(
        [this] {
            m_settings.trailMode = m_trails.mode();
            requestTrailUpdate();
            MetaModelView::refreshView();
        },
        this);

    // Stays empty until updateCanvas puts a canvas in it; the sizer keeps the canvas's place below
    // the toolbar while there is none.
    m_canvasSizer = new wxBoxSizer(wxVERTICAL);
    m_toolbar = new MetaModelViewToolBar(this, this);
    setToolBar(m_toolbar);
    m_outer = new wxBoxSizer(wxVERTICAL);
    m_outer->Add(m_toolbar, 0, wxEXPAND | wxALL, 0);
    m_outer->Add(m_canvasSizer, 1, wxEXPAND);
    SetSizer(m_outer);
    Layout();
    // Replaces the larger minimum that was set before the first layout, so that the view can later
    // shrink to 100 by 100.
    SetMinSize(wxSize(100, 100));

    // m_constructed is still false, so these calls do not mark the layout as modified.
    for (int i = 0; i < kParameterCount; ++i) setParameter(i, kParameterRows[i].defaultValue);
    // Taken from the values just set, which makes each default equal to the table's:
    // light1ambient, for example, gets 0.1.
    for (MapParameter& p : m_parameters) p.defaultValue = p.value;

    liveList().push_back(this);
    vorn::addLiveView(String(L"Graph3D"), this);
    m_toolbar->updateTools();
    m_toolbar->updateValueModes();
    // The toolbar's item starts shown; the flag decides once a canvas is there.
    m_showToolbar = false;
    // There is no canvas yet, so this hides the toolbar item but remembers the wish; updateCanvas
    // shows the bar together with the canvas.
    setShowToolbar(true);

    // A page hidden by its container calls no Show of the view: the idle
    // pass after the events that hid or showed it catches the canvas up with
    // the effective visibility, without a timer waking an idle program.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        catchUpVisibility();
        // Skipping lets other idle handlers have the event as well.
        event.Skip();
    });
    // From here on catchUpVisibility may create or remove the canvas, and setParameter marks the
    // layout as modified.
    m_constructed = true;
    if (vorn::isShownWithAncestors(this)) updateCanvas(model() && model()->object());
}

MapGraphWin::~MapGraphWin() {
    // The trail dialog is a child window, which the toolkit would destroy
    // only after the trail handler it uses is gone.
    if (auto* dialog = dynamic_cast<wxWindow*>(m_trails.dialog())) {
        // The handler forgets the dialog before it is deleted, so m_trails holds no pointer to it
        // at any moment.
        m_trails.setDialog(nullptr, nullptr);
        delete dialog;
    }
    // The connected closures use this, so they are cut before the members they touch are
    // destroyed.
    m_trailConnection.disconnect();
    m_managerConnection.disconnect();
    auto& views = liveList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    vorn::removeLiveView(String(L"Graph3D"), this);
    m_follower.bind(nullptr, nullptr);
    m_settings.removeObservers(static_cast<vorn::IColourObserver*>(this), this);
    // The canvas is a child window, which the base class destroys after this class's members,
    // m_proxy among them, have gone. It lets go of both proxies while they still exist.
    if (m_canvas) {
        m_canvas->setModel(nullptr);
        m_canvas->setOverlay(nullptr);
    }
    m_proxy->setSource(nullptr, 0);
}

const std::vector<MapGraphWin*>& MapGraphWin::liveViews() { return liveList(); }

// Shared by all graph views. A picker that tests false makes selectNewObject return without doing
// anything.
void MapGraphWin::setMapPicker(MapPicker picker) { mapPicker() = std::move(picker); }

namespace {
// The test runs when the slot is asked, so it reports the picker set at that moment.
const vorn::HookSlot kHookSlotMapGraphMapPicker("MapGraphMapPicker", [] { return bool(mapPicker()); });
}  // namespace

// Brings up the graph of a model, with at most one search before and one after creation. The
// opener's result is not used; a new view is found because its constructor entered it in the list.
// Null comes back for a null model, or when no listed view has the model after the call.
MapGraphWin* MapGraphWin::openGraphOf(Session* session, IMetaObjectModel* model, vorn::AppView* requester) {
    if (!model) return nullptr;
    for (MapGraphWin* view : liveList())
        if (view->model() == model) {
            view->activate();
            view->SetFocus();
            return view;
        }
    vorn::showOrAddMapGraphView(session, model, requester);
    for (MapGraphWin* view : liveList())
        if (view->model() == model) return view;
    return nullptr;
}

// ---- binding and the canvas ----

void MapGraphWin::setModel(IMetaObjectModel* map) {
    // Both pointers have to match before the call is skipped; if only the base or only the proxy
    // holds the map, the binding is done again.
    if (map == model() && m_proxy->sourceMetaModel() == map) return;
    // Decided before attachModel changes the model: a title that is empty, stored or built follows
    // the new map, while one the user typed is kept.
    const bool titleFollows = title().IsEmpty() || title() == storedTitle() || title() == buildTitle();
    attachModel(map);
    m_proxy->setSource(map, m_orientation);
    m_settings.orientation = m_orientation;
    // With a null map the canvas is not updated here, as updateCanvas(false) below removes it
    // altogether.
    if (m_canvas && map) m_canvas->setModel(m_proxy.get());
    m_follower.bind(map, map ? this : nullptr);
    // bind may have started the follower, but it should run only with a canvas. This has to
    // precede updateCanvas, which subscribes when it creates one; done afterwards, it would cancel
    // that subscription.
    if (!m_canvas) m_follower.unsubscribe();
    m_trails.bind(map);
    if (map && m_outer) {
        const bool shows = map->object() != nullptr && vorn::isShownWithAncestors(this);
        updateCanvas(shows);
        // Called for every non-null map, so a notice for a map without an object is put up or
        // taken down according to its first argument.
        showNotAvailable(!map->object(), m_canvas, m_canvasSizer, map);
        if (m_toolbar) {
            const bool bar = m_canvas && m_showToolbar;
            if (m_outer->IsShown(m_toolbar) != bar) {
                m_outer->Show(m_toolbar, bar);
                Layout();
            }
        }
    } else if (!map) {
        // Without a model there is nothing to draw, so the canvas and its live subscription go.
        updateCanvas(false);
    }
    if (titleFollows) updateTitle();
    markLayoutModified();
    if (m_toolbar) m_toolbar->updateTools();
}

void MapGraphWin::selectNewObject() {
    Session* s = session();
    if (!s || !mapPicker()) return;
    vorncom::MetaObject* chosen = mapPicker()(this, s, tr("Pick Map"));
    if (!chosen) return;
    // A cancelled pick ended above. Choosing the map already shown ends on the next line, so its
    // title is left as it is.
    IMetaObjectModel* next = s->metaObjectModel(chosen);
    if (!next || next == model()) return;
    setModel(next);
    // Set after setModel, which may have given the view a built title; the chosen object's name is
    // the one that stays.
    setTitle(chosen->text(0) + titleSuffix());
    markLayoutModified();
}

// The single place where the canvas is created and destroyed. Toolbar, canvas and live
// subscription change together, and a call for the state already reached only lays the view out
// again.
void MapGraphWin::updateCanvas(bool show) {
    if (m_toolbar && m_outer) {
        const bool bar = show && m_showToolbar;
        if (m_outer->IsShown(m_toolbar) != bar) m_outer->Show(m_toolbar, bar);
    }
    if (show && !m_canvas) {
        // The canvas works on the view's own m_settings, so camera, options and selection carry
        // over when it is destroyed and created again.
        m_canvas = new MapCanvasAgg(this, m_settings);
        m_canvas->setModel(m_proxy.get());
        if (overlayObject()) m_canvas->setOverlay(&overlayProxy());
        m_canvas->viewKeyDown = [this](wxKeyEvent& event) {
            // Clears the skip flag before asking onKey, so that the flag afterwards tells the
            // answer: still clear means the key was used and the canvas stops, set means that
            // nobody wanted it.
            event.Skip(false);
            onKey(event);
            return !event.GetSkipped();
        };
        m_canvas->selectionPassedOn.connect([this] { propagateSelection(); }, this);
        m_canvasSizer->Add(m_canvas, 1, wxEXPAND);
        m_follower.subscribe();
    } else if (!show && m_canvas) {
        // Stops the live values first, then clears the member, so that repaint requests made
        // during the teardown find no canvas. Detach takes the window out of the sizer without
        // deleting it; Destroy does that.
        m_follower.unsubscribe();
        MapCanvasAgg* gone = m_canvas;
        m_canvas = nullptr;
        m_canvasSizer->Detach(gone);
        gone->setModel(nullptr);
        gone->Destroy();
    }
    Layout();
}

void MapGraphWin::setShowToolbar(bool show) {
    // Stores the wish even if it cannot be met now. The bar itself is shown only along with a
    // canvas.
    m_showToolbar = show;
    if (!m_toolbar || !m_outer) return;
    const bool bar = show && m_canvas;
    if (m_outer->IsShown(m_toolbar) != bar) {
        m_outer->Show(m_toolbar, bar);
        Layout();
    }
    // The caption button shows the wish and not the bar's current state, so it stays checked while
    // a hidden page has no canvas.
    if (m_toolbarButton) m_toolbarButton->setChecked(show);
}

// Runs on each idle pass, so it compares first and touches the canvas only on a difference. It
// does nothing during construction or while a notice panel takes the canvas's place.
void MapGraphWin::catchUpVisibility() {
    if (!m_constructed || noticePanel()) return;
    const bool wanted = model() && model()->object() && vorn::isShownWithAncestors(this);
    if (wanted != (m_canvas != nullptr)) {
        updateCanvas(wanted);
        m_trails.clearFresh();
    }
    // Refreshed here by polling, so a new connection state reaches the settings at the next idle
    // pass.
    m_settings.ecuConnected = session() && session()->isConnected();
}

bool MapGraphWin::Show(bool show) {
    m_trails.showDialog(show);
    if (noticePanel()) return MetaModelView::Show(show);
    const bool effective = vorn::isShownWithAncestors(this);
    // Both the view's own flag and its visibility with its ancestors must match. In a hidden
    // container, Show(true) on a view already flagged as shown goes on, because its effective
    // state is still hidden.
    if (show == effective && show == IsShown()) return false;
    const bool changed = MetaModelView::Show(show);
    // Visibility is asked again after the base call: show alone is not enough for a canvas if an
    // ancestor is hidden.
    updateCanvas(show && model() && model()->object() && vorn::isShownWithAncestors(this));
    m_trails.clearFresh();
    return changed;
}

// ---- state ----

bool MapGraphWin::renderOption(int index) const {
    // An index outside the options reads as false instead of reaching past the array.
    return index >= 0 && index < kMapRenderOptionCount && m_settings.renderOption(index);
}

bool MapGraphWin::defaultRenderOption(int index) {
    return index >= 0 && index < kMapRenderOptionCount && defaultMapRenderOptions()[std::size_t(index)];
}

bool MapGraphWin::setRenderOption(int index, bool value) {
    bool changed = false;
    if (index >= 0 && index < kMapRenderOptionCount && m_settings.renderOptions[std::size_t(index)] != value) {
        m_settings.renderOptions[std::size_t(index)] = value;
        refreshCanvas();
        changed = true;
    }
    // Runs whether or not the value changed; the return value alone tells the caller about a
    // change.
    markLayoutModified();
    return changed;
}

bool MapGraphWin::setParameter(int index, double value) {
    if (index < 0 || index >= kParameterCount) return false;
    MapParameter& p = m_parameters[std::size_t(index)];
    // The exact comparison also ends the write-back of an unchanged value before it redraws or
    // marks the layout.
    if (p.value == value) return false;
    p.value = value;
    refreshCanvas();
    if (m_constructed) markLayoutModified();
    return true;
}

// Keeps m_orientation, the settings and the proxy on the same flags. The proxy is turned before
// the canvas gets it again, since the rebuild reads the map through it.
void MapGraphWin::setOrientation(uint32_t flags) {
    if (flags == m_orientation) return;
    m_orientation = flags;
    m_settings.orientation = flags;
    m_proxy->setSource(model(), flags);
    if (m_canvas) {
        m_canvas->setModel(m_proxy.get());
        m_canvas->requestRebuild();
    }
    // Sets the overlay's present source again, so that the overlay is taken through the change of
    // orientation too.
    setOverlayModel(overlayProxy().sourceMetaModel());
    markLayoutModified();
}

double MapGraphWin::trailValue(int column, int row) const {
    if (!model()) return 0.0;
    return m_trails.value(column, row);
}

// ---- frames ----

void MapGraphWin::requestRepaint() {
    // The three request methods count even without a canvas, so the counter shows what was asked
    // for and not what was drawn. A later canvas starts from m_settings and needs no replay.
    ++m_repaintRequests;
    if (m_canvas) m_canvas->requestRepaint();
}

void MapGraphWin::requestRebuild() {
    ++m_repaintRequests;
    if (m_canvas) m_canvas->requestRebuild();
}

void MapGraphWin::requestTrailUpdate() {
    ++m_repaintRequests;
    if (m_canvas) m_canvas->requestTrailUpdate();
}

// Only invalidates the window, without counting a request or asking for a rebuild.
void MapGraphWin::refreshCanvas() {
    if (m_canvas) m_canvas->Refresh();
}

void MapGraphWin::refresh() {
    Refresh();
    refreshCanvas();
}

void MapGraphWin::refreshView() {
    // Without a canvas the base part is all there is to refresh.
    if (m_canvas) {
        m_canvas->requestRebuild();
        Refresh();
    }
    MetaModelView::refreshView();
}

void MapGraphWin::onModelDataChanged() {
    if (m_canvas) m_canvas->requestRebuild();
}

// The common end of a settings change that needs no rebuild: panel, canvas and layout mark. The
// display flags in the property set use it.
void MapGraphWin::modified() {
    refreshPropertiesIfShown();
    refreshCanvas();
    markLayoutModified();
}

void MapGraphWin::refreshPropertiesIfShown() { vorn::refreshPropertiesPanelFor(*this); }

void MapGraphWin::colourChanged(vorn::IColourSource* source) {
    MetaModelView::colourChanged(source);
    refreshCanvas();
}
void MapGraphWin::sourceReplaced(vorn::IColourSource* old, vorn::IColourSource* replacement) {
    MetaModelView::sourceReplaced(old, replacement);
    refreshCanvas();
}
void MapGraphWin::gradientChanged(vorn::IGradientSource*) {
    // A changed gradient asks for a rebuild, where a changed colour above is content with a
    // redraw.
    if (m_canvas) m_canvas->requestRebuild();
    refreshCanvas();
}
void MapGraphWin::sourceReplaced(vorn::IGradientSource*, vorn::IGradientSource*) { refreshCanvas(); }

// ---- selection ----

WeightedSelection MapGraphWin::selection() const {
    // With no source the proxy has nothing to map with, so the stored selection is returned as it
    // is.
    if (!m_proxy->sourceMetaModel()) return m_settings.selection;
    return viewSelection(*m_proxy, m_settings.selection);
}

// The reverse of selection(): takes view coordinates and stores source ones. It does not propagate
// the result, in contrast to the moving and selecting methods below.
void MapGraphWin::setSelection(const WeightedSelection& selection) {
    if (!model()) return;
    WeightedSelection source;
    m_proxy->makeSourceSelection(source, selection);
    if (selection.cursor().isInvalid() == false) source.setCursor(m_proxy->mapToSource(selection.cursor()));
    m_settings.selection = source;
    requestRepaint();
    refreshCanvas();
}

// The step is given in view directions and the stored selection is in source ones, so the proxy
// does the conversion. Only a real change is drawn and passed on, so a move against the border of
// the map tells nobody.
bool MapGraphWin::moveSelection(int dx, int dy) {
    const bool changed = model() && m_proxy->moveSelection(m_settings.selection, dx, dy);
    if (changed) {
        refreshCanvas();
        propagateSelection();
    }
    return changed;
}

bool MapGraphWin::extendSelection(int dx, int dy) {
    const bool changed = model() && m_proxy->extendSelection(m_settings.selection, dx, dy);
    if (changed) {
        refreshCanvas();
        propagateSelection();
    }
    return changed;
}

bool MapGraphWin::moveSelectionToEdge(int dx, int dy) {
    const bool changed = model() && m_proxy->moveSelectionToEdge(m_settings.selection, dx, dy);
    if (changed) {
        refreshCanvas();
        propagateSelection();
    }
    return changed;
}

bool MapGraphWin::extendSelectionToEdge(int dx, int dy) {
    const bool changed = model() && m_proxy->extendSelectionToEdge(m_settings.selection, dx, dy);
    if (changed) {
        refreshCanvas();
        propagateSelection();
    }
    return changed;
}

void MapGraphWin::collapseSelection() {
    m_settings.selection.collapseToCursor();
    refreshCanvas();
}

void MapGraphWin::selectAll() {
    if (!model()) return;
    m_settings.selection.selectAll();
    m_settings.selection.rebuildWeights();
    refreshCanvas();
    propagateSelection();
}

void MapGraphWin::selectNone() {
    m_settings.selection.clearAll();
    refreshCanvas();
    propagateSelection();
}

// Selects the rows as seen on screen for all sites already selected. In source coordinates a seen
// row is a row, or a column if the axes are swapped. On a map of 4 columns and 3 rows, the site at
// row 1, column 2 adds (1,0) to (1,3), or (0,2) to (2,2) when swapped.
void MapGraphWin::selectRow() {
    WeightedSelection& s = m_settings.selection;
    if (!model() || s.columns() == 0 || s.rows() == 0) return;
    if (s.cursor().isInvalid() == false) s.add(s.cursor());
    // With neither a cursor nor a selection the first site serves as the start, so the command has
    // an effect on any map that has sites.
    if (s.isEmpty()) s.add(ModelIndex(0, 0));
    const bool columns = (m_orientation & kModelOrientSwapped) != 0;
    // Loops over a copy, because the body adds to s and would otherwise change the collection it
    // is walking through.
    const vorn::ModelSelection sites = s;
    for (const ModelIndex& site : sites) {
        if (columns)
            for (uint32_t r = 0; r < s.rows(); ++r) s.add(ModelIndex(int(r), site.column()));
        else
            for (uint32_t c = 0; c < s.columns(); ++c) s.add(ModelIndex(site.row(), int(c)));
    }
    s.rebuildWeights();
    refreshCanvas();
    propagateSelection();
}

// The counterpart of selectRow with the two loops exchanged: swapped axes make a seen column a
// source row. The start site and the copy follow the same rules as there.
void MapGraphWin::selectColumn() {
    WeightedSelection& s = m_settings.selection;
    if (!model() || s.columns() == 0 || s.rows() == 0) return;
    if (s.cursor().isInvalid() == false) s.add(s.cursor());
    if (s.isEmpty()) s.add(ModelIndex(0, 0));
    const bool rows = (m_orientation & kModelOrientSwapped) != 0;
    const vorn::ModelSelection sites = s;
    for (const ModelIndex& site : sites) {
        if (rows)
            for (uint32_t c = 0; c < s.columns(); ++c) s.add(ModelIndex(site.row(), int(c)));
        else
            for (uint32_t r = 0; r < s.rows(); ++r) s.add(ModelIndex(int(r), site.column()));
    }
    s.rebuildWeights();
    refreshCanvas();
    propagateSelection();
}

void MapGraphWin::setSoftSelectionRange(double range) {
    WeightedSelection& s = m_settings.selection;
    if (range == s.softRange()) return;
    // Zero and negative numbers all become the one value kHardRange, while 2.5 is stored as 2.5.
    s.setSoftRange(range <= 0.0 ? WeightedSelection::kHardRange : range);
    s.rebuildWeights();
    refreshCanvas();
    if (m_toolbar) m_toolbar->updateTools();
    propagateSelection();
    markLayoutModified();
}

double MapGraphWin::softSelectionRange() const { return m_settings.selection.softRange(); }

String MapGraphWin::selectionText() const {
    // Written from the stored source coordinates with the source model, so the text does not
    // depend on the orientation.
    IMetaObjectModel* source = model();
    return source ? m_settings.selection.toJson(source) : String();
}

void MapGraphWin::setSelectionText(const String& text) {
    IMetaObjectModel* source = model();
    if (!source) return;
    // Parsed into a separate object, so text that fails to parse leaves the present selection
    // untouched.
    vorn::ModelSelection parsed;
    if (!parsed.fromJson(text.ToStdString(wxConvUTF8), source).ok) return;
    WeightedSelection& s = m_settings.selection;
    // Replaces the base part and keeps the soft range; the weights are then worked out anew from
    // both.
    static_cast<vorn::ModelSelection&>(s) = parsed;
    s.rebuildWeights();
    requestRepaint();
    propagateSelection();
    markLayoutModified();
}

// ---- following ----

void MapGraphWin::setFollowMode(int mode) {
    // Any number other than the two selection modes ends as kFollowDisabled, so a stray value
    // turns following off.
    const FollowMode next = mode == kFollowHardSelection ? kFollowHardSelection
                            : mode == kFollowSoftSelection ? kFollowSoftSelection
                                                           : kFollowDisabled;
    if (!m_follower.setFollowMode(next)) return;
    // Applies the latest position at once instead of waiting for the next axis value.
    updateFollow();
    if (m_toolbar) m_toolbar->updateTools();
    markLayoutModified();
}

bool MapGraphWin::applyFollow(int mode) {
    // followSelection works on local copies, so the position kept in m_settings stays as
    // updateFollow stored it.
    int i = m_settings.ecuXIndex;
    int j = m_settings.ecuYIndex;
    double fx = m_settings.ecuXFraction;
    double fy = m_settings.ecuYFraction;
    return followSelection(mode, m_settings.selection, i, j, fx, fy);
}

void MapGraphWin::updateFollow() {
    // The position of each axis from the latest inputs; a lookup that fails
    // leaves index 0 and fraction 0.
    int i = 0, j = 0;
    double fx = 0.0, fy = 0.0;
    // Axis 0 is X and axis 1 is Y, the same numbering that onEcuAxisValue accepts.
    m_follower.position(0, &i, &fx);
    m_follower.position(1, &j, &fy);
    const bool moved = i != m_settings.ecuXIndex || j != m_settings.ecuYIndex || fx != m_settings.ecuXFraction ||
                       fy != m_settings.ecuYFraction;
    if (moved) {
        m_settings.ecuXIndex = i;
        m_settings.ecuXFraction = fx;
        m_settings.ecuYIndex = j;
        m_settings.ecuYFraction = fy;
    }
    const FollowMode mode = m_follower.followMode();
    // Must follow the storing above, because applyFollow reads the position from m_settings.
    const bool selectionChanged = applyFollow(mode);
    if (selectionChanged) requestRepaint();
    // Covers a position that moved without changing the selection, and only if something shows it.
    // With following disabled, a fraction going from 0.25 to 0.40 repaints if Show ECU Position is
    // on and costs nothing if it is off.
    if (moved && !selectionChanged && (mode != kFollowDisabled || m_settings.renderOption(kRenderShowEcuPosition)))
        requestRepaint();
}

void MapGraphWin::followValue(const FollowUpdate& update) { onEcuAxisValue(update); }

void MapGraphWin::onEcuAxisValue(const FollowUpdate& update) {
    // Comes before the trail test, so following also works with trails switched off.
    updateFollow();
    IMetaObjectModel* bound = model();
    if (!m_trails.enabled() || !bound || (update.axis != 0 && update.axis != 1)) return;
    const ModelIndex root;
    // The trails use the source model's own column and row counts, set before each input so that a
    // resized map is noticed.
    m_trails.setGridSize(bound->columnCount(root), bound->rowCount(root));
    if (m_trails.setInput(update.axis, update.value, update.timeStamp)) requestTrailUpdate();
}

void MapGraphWin::selectSiteAtCursor() {
    WeightedSelection& s = m_settings.selection;
    // Uses the hard mode for this one call, whatever follow mode is set, and stops if the
    // selection did not change.
    if (!applyFollow(kFollowHardSelection)) return;
    if (s.isEmpty()) {
        // Saved first because s refers to the stored selection, and selectNone clears it together
        // with the follow point. The point is then put back and its weights rebuilt.
        const double x = s.followX();
        const double y = s.followY();
        selectNone();
        s.setFollowPoint(x, y);
        s.rebuildWeights();
        refreshView();
        return;
    }
    auto* bound = dynamic_cast<MetaObjectModel*>(model());
    if (!bound) return;
    s.rebuildWeights();
    refreshCanvas();
    propagateSelection();
}

// ---- trails ----

void MapGraphWin::setTrailMode(int mode) {
    // Numbers other than the modes for yes and no become kTrailDefault.
    m_trails.setMode(mode == kTrailYes ? kTrailYes : mode == kTrailNo ? kTrailNo : kTrailDefault);
}

// Goes by whether trails are enabled, not by the mode: from kTrailDefault it moves to kTrailNo if
// they are on and to kTrailYes if they are off.
void MapGraphWin::toggleTrails() { m_trails.setMode(m_trails.enabled() ? kTrailNo : kTrailYes); }

void MapGraphWin::configureTrails() {
    // Created at the first request and reused afterwards. It is a child of this view, and the
    // destructor deletes it ahead of the trail handler.
    if (!m_trails.dialog()) {
        auto* dialog = new TrailConfigDialog(this, m_trails);
        m_trails.setDialog(dialog, static_cast<vorn::gui::wx::Dialog*>(dialog));
    }
    m_trails.showDialog(true);
}

void MapGraphWin::resetTrails() { m_trails.reset(); }

void MapGraphWin::addTrailMenuItems(wxMenu& menu) {
    // addActionItem needs the framework's own menu type; a plain toolkit menu is left unchanged.
    auto* popup = dynamic_cast<vorn::gui::wx::MenuPopup*>(&menu);
    if (!popup) return;
    for (const char* name : {"object_reset_trails_", "object_configure_trails_"}) addActionItem(*popup, name, false, false);
}

// ---- commands ----

void MapGraphWin::resetRotation() {
    // Without a canvas the stored camera is kept too, not just left undrawn.
    if (!m_canvas) return;
    m_settings.resetView();
    m_canvas->applyRotation();
    refreshCanvas();
}

void MapGraphWin::toggleFill() { setRenderOption(kRenderFill, !renderOption(kRenderFill)); }

void MapGraphWin::setRotationMode(bool rotate) {
    if (m_settings.rotateMode == rotate) return;
    m_settings.rotateMode = rotate;
    if (m_toolbar) m_toolbar->updateTools();
    markLayoutModified();
}

// Returns true for any action of the map graph, even one with no effect at present, such as a zoom
// without a canvas. False tells the caller to look elsewhere.
bool MapGraphWin::runObjectAction(const std::string& key) {
    const ObjectActionRecord* record = findMapGraphAction(key);
    if (!record) return false;
    const std::string name = record->name;
    if (name == "object_toggle_follow_hard_" || name == "object_toggle_follow_soft_") {
        const FollowMode mode = name == "object_toggle_follow_hard_" ? kFollowHardSelection : kFollowSoftSelection;
        // Choosing the active mode again turns following off, while choosing the other mode
        // switches straight over: soft, then the hard command, gives hard.
        setFollowMode(followMode() == mode ? kFollowDisabled : mode);
        markLayoutModified();
        refreshPropertiesIfShown();
    } else if (name == "object_reset_trails_") {
        if (m_trails.enabled()) {
            m_trails.reset();
            refreshCanvas();
        }
    } else if (name == "object_configure_trails_") {
        configureTrails();
    } else if (name == "object_select_site_at_cursor_") {
        selectSiteAtCursor();
    } else if (name == "object_toggle_rotation_mode_") {
        setRotationMode(!m_settings.rotateMode);
        markLayoutModified();
    } else {
        // Every name not handled above ends here, and what is none of the three listed zooms
        // becomes -0.1. A new action therefore needs its own branch, or it would zoom out.
        const float step = name == "object_zoom_in_fine_"     ? 0.01f
                           : name == "object_zoom_in_coarse_" ? 0.1f
                           : name == "object_zoom_out_fine_"  ? -0.01f
                                                              : -0.1f;
        if (m_canvas) m_canvas->zoomBy(step);
    }
    return true;
}

bool MapGraphWin::onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) {
    // The graph's own actions come first, then the two selection commands, and the base class gets
    // what is left.
    if (runObjectAction(actionId)) return true;
    if (actionId == "actions/selectRow") {
        selectRow();
        return true;
    }
    if (actionId == "actions/selectColumn") {
        selectColumn();
        return true;
    }
    return MetaModelView::onContextAction(actionId, checked, args);
}

void MapGraphWin::onKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    IObjectActionTable* table = objectActionTable();
    for (const ObjectActionRecord& record : mapGraphActionRecords()) {
        // The application's table is preferred, so its shortcut counts over the built-in one; an
        // action it does not know has no shortcut here.
        const ObjectActionRecord* shown = table ? table->findObjectAction(record.name) : &record;
        if (!shown) continue;
        int wantedModifiers = 0, wantedKey = 0;
        if (!parseActionShortcut(shown->shortcut, wantedModifiers, wantedKey)) continue;
        // Folds small letters to capitals to match the shortcut's key: 'g' is 103, and 103 - 97 +
        // 65 = 71 is 'G'. Other keys pass unchanged.
        const int pressed = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
        // Modifiers must match exactly, so Ctrl+Shift with a key does not trigger an action set to
        // Ctrl with that key.
        if (pressed != wantedKey || modifiers != wantedModifiers) continue;
        // The application routes the command to the current view; without
        // its table this view is the current one.
        if (table)
            table->routeObjectAction(record.name);
        else
            runObjectAction(record.name);
        return;
    }
    MetaModelView::onKey(event);
}

void MapGraphWin::addActionItem(vorn::gui::wx::MenuPopup& menu, const char* name, bool checkable, bool checked) {
    IObjectActionTable* table = objectActionTable();
    const ObjectActionRecord* record = table ? table->findObjectAction(name) : findMapGraphAction(name);
    // An unknown name adds no item, so callers may pass names without checking them.
    if (!record) return;
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    String label = tr(record->label);
    // A tab in a menu label separates the text from the shortcut column. An action without a
    // shortcut gets no tab.
    if (record->shortcut && *record->shortcut) label += String(L"\t") + String(record->shortcut);
    // A copy of the name goes into the closure, which then does not depend on the record staying
    // where it is.
    const std::string id = record->name;
    auto run = [this, alive, id] {
        if (alive) runObjectAction(id);
    };
    if (checkable) {
        appendCheck(menu, label, checked, run);
        return;
    }
    vorn::gui::wx::MenuItem* item = menu.append(label, String(), vorn::gui::wx::Icon(), run);
    item->setHelpId(record->helpId);
    if (record->icon && *record->icon) item->setIcon(vorn::gui::wx::findThemedPng(String(record->icon)));
}

void MapGraphWin::addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style,
                                      wxContextMenuEvent* event) {
    // The chosen command may run after the view has been closed, so each closure tests this guard
    // before it uses this.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    using vorn::gui::wx::findThemedPng;
    if (windowCommandsEnabled()) {
        vorn::gui::wx::MenuPopup* view = menu.appendSubMenu(tr("View"), findThemedPng(String("map-grid.png")));
        view->append(tr("View Grid"), tr("Display the grid view for this map."), findThemedPng(String("map-grid.png")),
                     [this, alive] {
                         if (alive) openGridView();
                     });
        view->append(tr("View Slice"), tr("Display a slice view for this map."), findThemedPng(String("map-slice.png")),
                     [this, alive] {
                         if (alive && model()) vorn::showOrAddSliceView(session(), model(), this, -1, 0);
                     });
        view->append(tr("View Site Target"), tr("Display the site target for this map."),
                     findThemedPng(String("map-target.png")), [this, alive] {
                         if (alive && model()) vorn::showOrAddSiteTargetView(session(), model(), this);
                     });
    }
    // The base items are placed between the View submenu and the graph's own entries; moving the
    // call changes the order of the menu.
    MetaModelView::addContextMenuItems(menu, style, event);

    vorn::gui::wx::MenuPopup* follow = menu.appendSubMenu(tr("Follow ECU Mode"), vorn::gui::wx::Icon());
    const struct {
        const char* label;
        FollowMode mode;
    } modes[] = {{"Off", kFollowDisabled}, {"Hard Selection", kFollowHardSelection}, {"Soft Selection", kFollowSoftSelection}};
    for (const auto& m : modes) {
        const FollowMode mode = m.mode;
        auto choose = [this, alive, mode] {
            if (!alive) return;
            setFollowMode(mode);
            refreshPropertiesIfShown();
            markLayoutModified();
        };
        // Only the active mode is a check item; the others are plain entries, as an item's kind
        // cannot change after it has been added. The menu is built anew with each call, so the
        // mark follows the mode.
        if (followMode() == mode)
            appendCheck(*follow, tr(m.label), true, choose);
        else
            follow->append(tr(m.label), choose);
    }
    menu.appendSeparator();
    for (const char* name : {"object_toggle_follow_hard_", "object_toggle_follow_soft_", "object_select_site_at_cursor_"})
        addActionItem(menu, name, false, false);

    vorn::gui::wx::MenuPopup* trails = menu.appendSubMenu(tr("&Trails"), findThemedPng(String("trails.png")));
    const struct {
        const char* label;
        TrailMode mode;
    } trailModes[] = {{"Default", kTrailDefault}, {"Enabled", kTrailYes}, {"Disabled", kTrailNo}};
    for (const auto& t : trailModes) {
        const TrailMode mode = t.mode;
        String label = tr(t.label);
        // The default entry also tells what the default amounts to now, "Default (Enabled)" or
        // "Default (Disabled)".
        if (mode == kTrailDefault) label = trailsShown(kTrailDefault) ? tr("Default (Enabled)") : tr("Default (Disabled)");
        appendCheck(*trails, label, trailMode() == mode, [this, alive, mode] {
            if (alive) setTrailMode(mode);
        });
    }
    trails->appendSeparator();
    addTrailMenuItems(*trails);

    menu.append(tr("&Reset Rotation/Translation"), tr("Set translation to default."), vorn::gui::wx::Icon(),
                [this, alive] {
                    if (alive) resetRotation();
                });
    addActionItem(menu, "object_toggle_rotation_mode_", true, m_settings.rotateMode);
}

void MapGraphWin::openGridView() {
    if (model()) vorn::showOrAddGridView(session(), model(), this);
}

vorn::gui::wx::Icon MapGraphWin::icon() const { return vorn::gui::wx::findThemedPng(String("map-graph.png")); }

void MapGraphWin::dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) {
    MetaModelView::dockedWindowChanged(dockedWindow, info);
    // The button's handler calls setShowToolbar, which in turn sets the button's check, so both
    // show the same wish.
    addToolbarCaptionButton(info, m_toolbarButton, m_showToolbar, [this](bool checked) { setShowToolbar(checked); });
}

// ---- session and persistence ----

void MapGraphWin::setSession(Session* s) { MetaModelView::setSession(s); }

void MapGraphWin::serialize(vorn::Archive& archive) {
    const bool loading = archive.isLoading();
    String orient = modelOrientText(m_orientation);
    vorn::archiveStringAttribute(archive, L"orient", orient);
    // Read before the model, so that setModel binds the proxy with the right orientation from the
    // start.
    if (loading) setOrientation(modelOrientFromText(orient));

    IMetaObjectModel* bound = model();
    if (!loading) {
        if (bound && bound->object()) archiveModelReference(archive, L"model", bound);
    } else {
        IMetaObjectModel* read = nullptr;
        bool found = false;
        try {
            found = archiveModelReference(archive, L"model", read);
        } catch (const ArchiveMissingObjectException&) {
            found = false;
        }
        // A reference that cannot be resolved leaves the view with the model it had; loading goes
        // on with the remaining state.
        if (found && read) setModel(read);
    }

    IMetaObjectModel* overlay = nullptr;
    // Records whether the overlay reference was dealt with, since a null overlay alone could mean
    // either "none stored" or "stored, but its object is gone". The second case sets it to true
    // and so clears the overlay at the end.
    bool overlayRead = false;
    if (!loading) {
        if (vorncom::MetaObject* object = overlayObject())
            if (Session* s = session()) overlay = s->metaObjectModel(object);
        if (overlay) archiveModelReference(archive, L"overlay_model", overlay);
    } else {
        try {
            overlayRead = archiveModelReference(archive, L"overlay_model", overlay);
        } catch (const ArchiveMissingObjectException&) {
            overlayRead = true;
            overlay = nullptr;
        }
    }

    MetaModelView::serialize(archive);

    // The archive works in double and the settings in float, so both arrays are copied. When
    // loading, they start with the current camera.
    std::array<double, 9> rotation{};
    std::array<double, 3> translation{};
    for (int i = 0; i < 9; ++i) rotation[std::size_t(i)] = m_settings.rotation[std::size_t(i)];
    for (int i = 0; i < 3; ++i) translation[std::size_t(i)] = m_settings.translation[std::size_t(i)];
    bool rotationRead = true;
    bool translationRead = true;
    {
        // The inner block ends this object's life before the translation element is opened, so the
        // two do not overlap.
        vorn::ArchiveElement element(archive, L"rotation");
        rotationRead = element.entered();
        // In the loop the archive call stands before && rotationRead, so it runs for all nine
        // names even after one has failed. The other way round, the first failure would skip the
        // rest.
        if (rotationRead)
            for (int i = 0; i < 9; ++i)
                rotationRead = vorn::archiveDoubleAttribute(archive, kRotationNames[i], rotation[std::size_t(i)]) &&
                               rotationRead;
    }
    {
        vorn::ArchiveElement element(archive, L"translation");
        translationRead = element.entered();
        if (translationRead)
            for (int i = 0; i < 3; ++i)
                translationRead =
                    vorn::archiveDoubleAttribute(archive, kTranslationNames[i], translation[std::size_t(i)]) &&
                    translationRead;
    }
    // Rotation and translation are taken together or not at all; one unread attribute in either
    // keeps the whole present camera.
    if (loading && rotationRead && translationRead) {
        bool finite = true;
        for (double v : rotation) finite = finite && std::isfinite(v);
        for (double v : translation) finite = finite && std::isfinite(v);
        // A damaged camera keeps the view it had rather than a lost one.
        if (finite) {
            for (int i = 0; i < 9; ++i) m_settings.rotation[std::size_t(i)] = float(rotation[std::size_t(i)]);
            for (int i = 0; i < 3; ++i) m_settings.translation[std::size_t(i)] = float(translation[std::size_t(i)]);
            if (m_canvas && IsShown()) m_canvas->applyRotation();
        }
        if (m_toolbar) m_toolbar->updateTools();
    }

    bool show = m_showToolbar;
    bool rotate = m_settings.rotateMode;
    // Both locals start from the current state, and one call serves for writing and reading alike.
    vorn::archiveBoolAttribute(archive, L"show_toolbar", show);
    vorn::archiveBoolAttribute(archive, L"rotate_mode", rotate);
    if (loading) {
        m_settings.rotateMode = rotate;
        // Goes through the setter so that the bar, the layout and the caption button follow the
        // loaded value.
        setShowToolbar(show);
        // Applied at the end, after the model and the base state. The canvas may have been created
        // by setModel before the overlay was known, so it is given the overlay, or null, on the
        // next line.
        if (overlayRead) setOverlayModel(overlay);
        if (m_canvas) m_canvas->setOverlay(overlayObject() ? &overlayProxy() : nullptr);
        if (m_toolbar) m_toolbar->updateTools();
    }
}

void MapGraphWin::defineProperties(vorn::PropertyModel& model) {
    // The base class defines its properties first, and the graph then adds its own to the same
    // model.
    MetaModelView::defineProperties(model);
    defineGraphProperties(model);
}

AbstractMetaObjectModelProxy* MapGraphWin::valueModel() { return m_proxy.get(); }
