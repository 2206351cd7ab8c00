/*
 * Shows one row or column of a map as a graph by placing a proxy model, m_slice, between the map's
 * model and the graph panel. The selection lives in map coordinates in m_mapSelection: it is read
 * back from the graph before the axis or index changes and projected onto the new slice
 * afterwards, unless the graph follows the ECU. A watcher holds the input of the axis across the
 * slices, and m_sliceLookup, built over that same axis, turns the input's value into a slice
 * index. Both depend on the map and the slice axis, so they are renewed when either changes. The
 * properties and the follower use the same setters as other callers.
 */
#include "app/gui/graphs/MapSliceView.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/MapGraphActions.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/graphs/SliceModelProxy.h"
#include "app/base/session/Session.h"
#include "app/gui/graphs/MapSliceControls.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <algorithm>

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

CALVIX_REGISTER(vorn::registerView(typeid(MapSliceView), "MapSliceView", [](wxWindow* parent) -> wxWindow* {
    return new MapSliceView(parent);
}))

namespace {

// A function-local static is built on the first call, so the list can be used whatever order
// static objects are initialised in.
std::vector<MapSliceView*>& sliceViewList() {
    // Only the GUI thread builds, lists and destroys slice views.
    wxASSERT(wxThread::IsMain());
    static std::vector<MapSliceView*> views;
    return views;
}

// Empty until setMapPicker is called, and selectNewObject does nothing while it is empty.
MapSliceView::MapPicker& sliceMapPicker() {
    static MapSliceView::MapPicker picker;
    return picker;
}

}  // namespace

MapSliceView::MapSliceView(wxWindow* parent)
    : TableGraphHostView(parent),
      m_slice(new SliceModelProxy()),
      m_sliceWatcher([this](ParameterHandler&) { return onSliceValueChanged(); }) {
    SetWindowStyleFlag(GetWindowStyleFlag() | wxTAB_TRAVERSAL | wxWANTS_CHARS);
    SetMinSize(FromDIP(wxSize(200, 200)));
    setBestSize(FromDIP(wxSize(300, 300)));
    m_graph = new TableGraphPanelScrolled(this);
    m_controls = new MapSliceControls(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 gives the graph all the spare height, while the controls, at 0, keep their own.
    sizer->Add(m_graph, 1, wxEXPAND);
    sizer->Add(m_controls, 0, wxEXPAND);
    SetSizer(sizer);
    TableGraphPanel* graph = m_graph->graph();
    graph->selectionChanged.connect([this] { selectionChangedHere(); }, this);
    graph->settingsChanged.connect([this] { m_controls->updateFromView(); }, this);
    graph->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { onKey(event); });
    // The watcher's pending notification is delivered when the event loop is idle. Skip lets other
    // idle handlers run as well.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        m_sliceWatcher.onIdle();
        event.Skip();
    });
    sliceViewList().push_back(this);
    vorn::addLiveView(String(L"MapSliceView"), this);
    m_controls->updateFromView();
}

// The graph is a child window, destroyed by the window base class only after this class's members
// are gone. It therefore has to let go of the proxy here, while m_slice still holds it, and before
// the proxy loses its source.
MapSliceView::~MapSliceView() {
    auto& views = sliceViewList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    vorn::removeLiveView(String(L"MapSliceView"), this);
    if (TableGraphPanel* p = panel()) p->setModel(nullptr);
    m_slice->setSourceModel(nullptr);
    m_sliceWatcher.setSession(nullptr);
    m_sliceLookup.reset();
}

const std::vector<MapSliceView*>& MapSliceView::liveViews() { return sliceViewList(); }

void MapSliceView::setMapPicker(MapPicker picker) { sliceMapPicker() = std::move(picker); }

namespace {
// The lambda tests the picker each time it is called, so a picker set later is still seen.
const vorn::HookSlot kHookSlotMapSliceMapPicker("MapSliceMapPicker", [] { return bool(sliceMapPicker()); });
}  // namespace

String MapSliceView::titleSuffix() const { return tr(" Slice"); }

vorn::gui::wx::Icon MapSliceView::icon() const { return vorn::gui::wx::findThemedPng(String("map-slice.png")); }

// ---- binding ----

void MapSliceView::setModel(IMetaObjectModel* map) {
    // Decided before the new map is attached, so that the comparison is with the old map's title.
    // An empty, stored or built title counts as automatic and is renewed at the end; any other
    // title is kept.
    const bool titleFollows = title().IsEmpty() || title() == storedTitle() || title() == buildTitle();
    // The graph is unbound while the proxy changes its source, so it does not draw or map a
    // selection from a half-changed proxy.
    panel()->setModel(nullptr);
    attachModel(map);
    m_slice->setSourceModel(map);
    panel()->setModel(m_slice.get());
    // The lookup runs over the axis across the slices, whose positions number the slices, not over
    // the axis drawn along the graph. Without a map there is no lookup.
    m_sliceLookup = map ? std::make_unique<AxisLookup>(map, sliceCrossAxis(m_slice->sliceAxis())) : nullptr;
    if (map) {
        m_sliceWatcher.setSession(map->session());
        rebindSliceParameter();
        if (GetSizer()) {
            // A model can exist without its object. The notice then takes the place of the graph
            // and controls. Testing panel()->IsShown() as well keeps a view hidden by Show from
            // having its parts uncovered by a new map.
            const bool missing = map->object() == nullptr;
            showNotAvailable(missing, m_graph, GetSizer(), map);
            m_graph->Show(!missing && panel()->IsShown());
            m_controls->Show(!missing && panel()->IsShown());
            Layout();
        }
    } else {
        m_sliceWatcher.setSession(nullptr);
    }
    m_controls->updateFromView();
    updateSliceTexts();
    if (titleFollows) updateTitle();
}

// Without a session or picker, or when the picker returns null, the current map and title stay as
// they are. Otherwise the title is set even if the user had typed one, with the object's name
// standing in for an empty model title.
void MapSliceView::selectNewObject() {
    Session* s = session();
    if (!s || !sliceMapPicker()) return;
    vorncom::MetaObject* chosen = sliceMapPicker()(this, s, tr("Pick Map"));
    if (!chosen) return;
    IMetaObjectModel* next = s->metaObjectModel(chosen);
    if (!next) return;
    setModel(next);
    setTitle(next->title().IsEmpty() ? chosen->name() : next->title());
    markLayoutModified();
}

void MapSliceView::setObjectByName(const String& name) { MetaModelView::setObjectByName(name); }

// A negative axis means no slice was asked for, and the index is then ignored too. The axis goes
// first so that the index counts slices along the new axis.
void MapSliceView::setSlice(int axis, int index) {
    if (axis < 0) return;
    setSliceAxis(axis);
    setSliceIndex(index);
}

// ---- slices ----

int MapSliceView::sliceAxis() const { return m_slice->sliceAxis(); }

int MapSliceView::sliceIndex() const { return m_slice->sliceIndex(); }

// Any value other than kSliceY is taken as kSliceX, so the proxy receives one of these two only.
void MapSliceView::setSliceAxis(int axis) {
    axis = axis == kSliceY ? kSliceY : kSliceX;
    if (axis == m_slice->sliceAxis()) return;
    // Must come before the proxy changes: the graph's selection is in slice coordinates and can be
    // mapped back to the right cells only through the old axis.
    syncMapSelection();
    panel()->setModel(nullptr);
    m_slice->setSliceAxis(axis);
    panel()->setModel(m_slice.get());
    IMetaObjectModel* map = model();
    m_sliceLookup = map ? std::make_unique<AxisLookup>(map, sliceCrossAxis(axis)) : nullptr;
    rebindSliceParameter();
    m_controls->updateFromView();
    followEcuOrSyncSelection();
    updateSliceTexts();
    updateValueText();
}

// The early return makes repeated calls cheap, as when the followed input moves but stays within
// the same slice. As with the axis, the selection is read back before the index changes.
void MapSliceView::setSliceIndex(int index) {
    if (index == m_slice->sliceIndex()) return;
    syncMapSelection();
    m_slice->setSliceIndex(index);
    m_controls->updateFromView();
    followEcuOrSyncSelection();
    updateSliceTexts();
}

void MapSliceView::setFollowSlice(bool on) {
    if (on == m_followSlice) return;
    m_followSlice = on;
    rebindSliceParameter();
    m_controls->updateFromView();
}

// Binds the watcher to the channel that feeds the axis across the slices. It has to run again
// after a change of map or axis. It is bound even when following is off, because the graph shows
// the input's name, units and value either way.
void MapSliceView::rebindSliceParameter() {
    IMetaObjectModel* map = model();
    vorncom::MetaObject* object = map ? map->object() : nullptr;
    if (map) m_sliceWatcher.setObject(object ? object->axisChannel(sliceCrossAxis(m_slice->sliceAxis()), map->calibration())
                                             : nullptr);
    if (vorncom::MetaObject* parameter = m_sliceWatcher.object()) {
        panel()->setCurrentCaption(parameter->name());
        String units;
        m_sliceWatcher.units(units);
        panel()->setUnitsText(units);
    } else {
        panel()->setCurrentCaption(String());
        panel()->setUnitsText(String());
    }
    updateSliceTexts();
    updateValueText();
}

// The index is shown as counted by the proxy, from zero, beside the axis value at that slice.
void MapSliceView::updateSliceTexts() {
    panel()->setSliceIndexText(String::Format(wxT("%d"), m_slice->sliceIndex()));
    panel()->setSliceValueText(m_slice->sliceAxisValueText());
}

void MapSliceView::updateValueText() {
    vorncom::MetaObject* parameter = m_sliceWatcher.object();
    if (!parameter) {
        panel()->setCurrentValueText(String());
        return;
    }
    // The last live value is preferred; the watcher is asked for a value only when none has
    // arrived yet. A negative number of decimal places is treated as 0.
    vorncom::Var value = m_sliceWatcher.lastLiveValue();
    if (!value.isDefined()) m_sliceWatcher.value(value);
    panel()->setCurrentValueText(vorn::formatDouble(value.toDouble(), 'f', std::max(0, parameter->decimalPlaces())));
}

bool MapSliceView::onSliceValueChanged() {
    updateValueText();
    // Not following, the value's text is all there is to show; a hidden
    // view that follows catches up once shown.
    if (!m_followSlice) return true;
    // IsShownOnScreen also looks at the parent windows, so a view on a hidden page counts as
    // hidden even if its own flag is set. The value's text has already been updated by then.
    if (!IsShownOnScreen()) return false;
    followSliceNow();
    return true;
}

// The index stays 0 when there is no lookup, no channel or no match, so the view then goes to the
// first slice.
void MapSliceView::followSliceNow() {
    int index = 0;
    vorncom::Var value = m_sliceWatcher.lastLiveValue();
    if (!value.isDefined()) m_sliceWatcher.value(value);
    if (m_sliceLookup && m_sliceWatcher.object()) {
        double fraction = 0.0;
        int found = -1;
        m_sliceLookup->lookupReal(value, &found, &fraction);
        if (found >= 0) index = found;
    }
    const int count = m_slice->sliceCount();
    // With 16 slices, an index of 17 becomes 15. The count is tested first because std::clamp with
    // an upper bound of -1 is undefined.
    if (count > 0) index = std::clamp(index, 0, count - 1);
    setSliceIndex(index);
}

// While the graph follows the ECU the stored selection is not pushed onto it. The current mode is
// set again instead, since the slice beneath it has changed.
void MapSliceView::followEcuOrSyncSelection() {
    TableGraphPanel* p = panel();
    if (p->isFollowingEcu()) {
        p->setFollowMode(p->followMode());
        return;
    }
    if (!model()) return;
    WeightedSelection slice;
    m_slice->mapSelectionFromSource(m_mapSelection, slice);
    p->setSelection(slice);
}

// m_mapSelection is handed to the proxy as it stands and updated in place, not cleared first.
// Without a map there is nothing to map it by.
void MapSliceView::syncMapSelection() {
    if (!model()) return;
    m_slice->mapSelectionToSource(panel()->selection(), m_mapSelection);
}

void MapSliceView::selectionChangedHere() {
    syncMapSelection();
    propagateSelection();
}

bool MapSliceView::Show(bool show) {
    // While the notice is up the parts are left alone, so that showing the view does not bring the
    // graph back for a map that is not available.
    if (!noticePanel()) {
        m_graph->Show(show);
        panel()->Show(show);
        m_controls->Show(show);
    }
    m_sliceWatcher.setEnabled(show);
    const bool result = MetaModelView::Show(show);
    // A hidden view does not move its slice when the input changes, so it catches up here, after
    // the base class has shown it.
    if (show && m_followSlice) followSliceNow();
    return result;
}

void MapSliceView::refresh() {
    MetaModelView::refresh();
    panel()->updateRange();
    rebindSliceParameter();
    m_controls->updateFromView();
}

void MapSliceView::setToolTip(const String& text) {
    MetaModelView::setToolTip(text);
    panel()->SetToolTip(text);
}

// ---- selection ----

WeightedSelection MapSliceView::selection() const {
    // Works on a copy, so that a const call gives the graph's present selection without changing
    // the stored one.
    WeightedSelection out = m_mapSelection;
    if (model()) m_slice->mapSelectionToSource(panel()->selection(), out);
    return out;
}

// The whole selection is stored and the graph gets only the part in its slice. Later slice changes
// project from the stored one.
void MapSliceView::setSelection(const WeightedSelection& selection) {
    m_mapSelection = selection;
    WeightedSelection slice;
    m_slice->mapSelectionFromSource(m_mapSelection, slice);
    panel()->setSelection(slice);
}

void MapSliceView::paste() {
    wxTextDataObject data;
    {
        // The inner scope closes the clipboard before the text is pasted, so it is not held open
        // during the edit. The locker tests false if the clipboard could not be opened.
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return;
    }
    panel()->pasteText(String(data.GetText()));
    selectionChangedHere();
}

void MapSliceView::setSoftSelectionRange(double range) {
    // The stored selection and the panel each hold a range, so both are set to keep them equal.
    m_mapSelection.setSoftRange(range);
    panel()->setSoftSelectionRange(range);
    m_controls->updateFromView();
}

bool MapSliceView::onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) {
    if (runAction(actionId)) return true;
    // These two stop here and never reach the base class, which would otherwise be given the
    // chance to handle them.
    if (actionId == "actions/selectRow" || actionId == "actions/selectColumn") return false;
    return MetaModelView::onContextAction(actionId, checked, args);
}

// ---- menu ----

void MapSliceView::addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style,
                                       wxContextMenuEvent* event) {
    // A menu command can run after the view is destroyed, so each handler tests the guard before
    // touching this. The model is tested then too, as the map may have been unbound meanwhile.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    using vorn::gui::wx::findThemedPng;
    if (windowCommandsEnabled()) {
        vorn::gui::wx::MenuPopup* view = menu.appendSubMenu(tr("View"), findThemedPng(String("map-grid.png")));
        view->append(tr("View Grid"), tr("Display the grid view for this map."), findThemedPng(String("map-grid.png")),
                     [this, alive] {
                         if (alive && model()) vorn::showOrAddGridView(session(), model(), this);
                     });
        view->append(tr("View Graph"), tr("Display a graph view for this map."), findThemedPng(String("map-graph.png")),
                     [this, alive] {
                         if (alive && model()) vorn::showOrAddMapGraphView(session(), model(), this);
                     });
        view->append(tr("View Site Target"), tr("Display the site target for this map."),
                     findThemedPng(String("map-target.png")), [this, alive] {
                         if (alive && model()) vorn::showOrAddSiteTargetView(session(), model(), this);
                     });
    }
    MetaModelView::addContextMenuItems(menu, style, event);

    appendFollowItems(menu);
}

// ---- properties and persistence ----

void MapSliceView::defineProperties(vorn::PropertyModel& model) {
    MetaModelView::defineProperties(model);
    panel()->defineProperties(model);
    // The property model may outlive the view. With the guard gone the getters return 0, kSliceX
    // and false, and the setters do nothing.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    model.addProperty(vorn::makeFunctionProperty<unsigned int>(
        "slice_number", tr("Slice Number"), tr("Sets the slice number that you are viewing."),
        vorn::UnsignedIntPolicy(PropertyPolicy::SaveAlways),
        [this, alive] { return alive ? unsigned(std::max(0, sliceIndex())) : 0u; },
        [this, alive](const unsigned int& n) {
            if (alive) setSliceIndex(int(n));
        }));
    // kSliceX is not written, so saved layouts without this entry rely on the default staying the
    // same.
    model.addProperty(vorn::makeFunctionProperty<SliceAxis>(
        "slice_axis", tr("Slice Axis"), tr("Sets the slice axis."),
        vorn::PropertyPolicyWithDefault<SliceAxis, vorn::EnumPolicy<SliceAxis>>(kSliceX, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? SliceAxis(sliceAxis()) : kSliceX; },
        [this, alive](const SliceAxis& axis) {
            if (alive) setSliceAxis(axis);
        }));
    model.addProperty(vorn::makeFunctionProperty<bool>(
        "slice_follow", tr("Follow Slice"), tr("Slice number follows closest site to ECU"),
        vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>(false, PropertyPolicy::SaveAlways),
        [this, alive] { return alive && m_followSlice; },
        [this, alive](const bool& on) {
            if (alive) setFollowSlice(on);
        }));
}

// The reference comes before the base class's data in both directions, since reading must follow
// the order of writing. It also means the map is bound before the slice properties are applied.
void MapSliceView::serialize(vorn::Archive& archive) {
    IMetaObjectModel* bound = model();
    if (archive.isLoading()) {
        IMetaObjectModel* read = nullptr;
        try {
            serializeModelReference(archive, read);
        } catch (const ArchiveMissingObjectException&) {
            read = nullptr;
        }
        if (read) setModel(read);
    } else {
        serializeModelReference(archive, bound);
    }
    MetaModelView::serialize(archive);
}
