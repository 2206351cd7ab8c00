/*
 * Puts a MetaGrid2 and a tool bar into a dockable view, and adapts the grid to the operations,
 * properties and archive format of the view base. CommonGridPanel holds the shared part: most
 * calls pass to the grid and then through settingChanged, which marks the layout and refreshes
 * what displays the setting. The table and map panels add their gradients, starting orientation
 * and graph commands, and complete setMetaObjectModel by binding the grid. The map panel also
 * keeps its overlay and value mode in step with an open graph of the same model. Connections are
 * cut before the grid is unbound.
 */
#include "app/gui/tables/GridViews.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelViewToolBar.h"
#include "app/gui/workspace/ViewCreation.h"
#include "ecu/definition/Table.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/SmartGradient.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cmath>
#include <utility>

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

// The name given here is the one liveModelView and the layouts of views work with, so it must stay
// equal to the class name. The factory makes an empty view; its model is set afterwards.
CALVIX_REGISTER(vorn::registerView(typeid(MapGridPanel), "MapGridPanel", [](wxWindow* parent) -> wxWindow* {
    return new MapGridPanel(parent);
}))
CALVIX_REGISTER(vorn::registerView(typeid(TableGridPanel), "TableGridPanel", [](wxWindow* parent) -> wxWindow* {
    return new TableGridPanel(parent);
}))

namespace {

vorn::RealPropertyPolicy realPolicy(double defaultValue, double minimum, double maximum, int decimals) {
    vorn::RealPropertyPolicy policy(defaultValue, PropertyPolicy::SaveIfChanged);
    policy.minimum = minimum;
    // The policy wants the width of the range, not its upper end: limits 7 and 24 give a minimum
    // of 7 and a range of 17.
    policy.range = maximum - minimum;
    policy.maxDecimals = decimals;
    return policy;
}

// Layouts keep the value whatever it is.
vorn::RealPropertyPolicy storedAlways(vorn::RealPropertyPolicy policy) {
    policy.saveMode = PropertyPolicy::SaveAlways;
    return policy;
}

// For enum settings: the value is saved only when it differs from the default given here.
template <class E>
vorn::PropertyPolicyWithDefault<E, vorn::EnumPolicy<E>> enumPolicy(E defaultValue) {
    return vorn::PropertyPolicyWithDefault<E, vorn::EnumPolicy<E>>(defaultValue, PropertyPolicy::SaveIfChanged);
}

// The grid switch of a three-way setting: Default takes the preference, and
// a preference that itself reads Default counts as on.
bool yesNoFlag(vorn::YesNoDefault value, bool (*preference)(int)) { return preference(int(value)); }

// "Preferences/<entry>" as a following gradient.
vorn::SmartGradient preferenceGradient(const wchar_t* entry) {
    vorn::SmartGradient gradient;
    parseSmartGradient(String(L"Preferences/") + entry, gradient);
    return gradient;
}

// The open view of that class showing the model in the session; null for
// none.
MetaModelView* liveModelView(const wchar_t* className, IMetaObjectModel* model, Session* session) {
    // Without this test a null model would match a view of that class that has no model bound yet.
    if (!model) return nullptr;
    for (wxWindow* window : vorn::liveViews(String(className))) {
        auto* view = dynamic_cast<MetaModelView*>(window);
        // Both model and session are compared by identity, so a view of the same model in another
        // session is not taken.
        if (view && view->model() == model && view->session() == session) return view;
    }
    return nullptr;
}

// Makes the new view of the model float, with the top window frozen while
// it moves out.
void floatNewView(const wchar_t* className, IMetaObjectModel* model, Session* session) {
    // The view is looked up again by class and model, because the caller does not hold a pointer
    // to it. Nothing happens when no view came up or it has no docked window to float.
    MetaModelView* created = liveModelView(className, model, session);
    if (!created || !created->dockedWindow()) return;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // Held by pointer because there may be no top window to freeze. The lock ends with this
    // function, after toggleFloat, and the window repaints then.
    std::unique_ptr<wxWindowUpdateLocker> frozen;
    if (top) frozen = std::make_unique<wxWindowUpdateLocker>(top);
    created->toggleFloat();
}

// One list for each view class, since each instantiation has its own static. The pointers own
// nothing: constructors add and destructors remove.
template <class View>
std::vector<View*>& registry() {
    static std::vector<View*> views;
    return views;
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------------------------

CommonGridPanel::CommonGridPanel(wxWindow* parent, uint32_t initialOrientation)
    : MetaModelView(parent, wxT("MetaModelView")), m_initialOrientation(initialOrientation) {
    // The grid first: the tool bar asks the view for its value model.
    m_grid = new MetaGrid2(this);
    m_grid->setOrientation(initialOrientation);
    // Finite trails unless the view says otherwise; a change made in the
    // trails dialog shows in the properties and the tool bar.
    m_grid->trails().setInfinite(false);
    // The connection is kept in a member so that the destructor can cut it before this object's
    // members are gone.
    m_trailConnection = m_grid->trails().changed.connect([this] {
        refreshProperties();
        if (toolBar()) toolBar()->updateTools();
    });
    auto* bar = new MetaModelViewToolBar(this, this);
    setToolBar(bar);
    m_selectionConnection = m_grid->selectionChanged.connect([this] {
        updateStatus();
        // A selection made in the grid (mouse or keys) reaches the view's
        // listeners and the linked views.
        if (!m_applyingSelection) propagateSelection();
    });
    // The view base gets the address of the record inside the grid, so both work on the same
    // increments and the record lives as long as the grid.
    setIncrementsRecord(&m_grid->incrementsRecord());
    // The view asks for the room its grid needs, so that a docked window
    // made for it opens showing the whole map.
    m_bestSizeConnection = m_grid->bestSizeChanged.connect([this] { setBestSize(m_grid->GetBestSize()); });

    m_sizer = new wxBoxSizer(wxVERTICAL);
    m_sizer->Add(bar, 0, wxEXPAND);
    m_sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(m_sizer);
    // Both settings may stand at Default, so the preferences are read once here and again in
    // refresh().
    applyGridPreferences();
    bar->updateTools();
    // Shown state starts apart from the stored flag, so the first call lays
    // the view out without it.
    m_showToolbar = true;
    setShowToolbar(false);
}

CommonGridPanel::~CommonGridPanel() {
    // Cut first, so that unbinding the grid below cannot call handlers of a view that is being
    // destroyed.
    m_selectionConnection.disconnect();
    m_trailConnection.disconnect();
    m_bestSizeConnection.disconnect();
    // The base unbinds the model after the grid is gone; the grid must not
    // hear it.
    if (m_grid) m_grid->setModel(nullptr);
}

// Works out the effective switches from this view's settings and the preferences. Called whenever
// either may have changed; the stored settings themselves stay as they are.
void CommonGridPanel::applyGridPreferences() {
    m_grid->setAutoFontSize(yesNoFlag(m_autoFontSize, autoSizeGridsOn));
    m_grid->setStretchAxes(yesNoFlag(m_stretchAxes, autoStretchGridAxesOn));
}

void CommonGridPanel::setShowToolbar(bool show) {
    // The flag and the window's real state are compared separately: the sizer is touched only if
    // the bar's visibility differs, and the layout is marked only if the flag differs.
    const bool changed = show != m_showToolbar;
    m_showToolbar = show;
    MetaModelViewToolBar* bar = toolBar();
    if (bar && bar->IsShown() != show) {
        m_sizer->Show(bar, show);
        Layout();
    }
    // The button exists only after the view was given a docked window. It is set here too, so that
    // a change from the properties or an archive shows in the caption.
    if (m_toolbarButton) m_toolbarButton->setChecked(show);
    if (changed) markLayoutModified();
}

void CommonGridPanel::setAutoFontSize(vorn::YesNoDefault value) {
    m_autoFontSize = value;
    applyGridPreferences();
    settingChanged(false);
}

void CommonGridPanel::setStretchAxes(vorn::YesNoDefault value) {
    m_stretchAxes = value;
    applyGridPreferences();
    settingChanged(false);
}

void CommonGridPanel::setOrientation(uint32_t flags) {
    // Only the low three bits count as orientation. Setting the current one again returns early,
    // so it neither rebuilds the grid nor marks the layout as modified.
    if ((flags & 7u) == orientation()) return;
    m_grid->setOrientation(flags);
    // Tells the view base after the grid has changed, so that whoever asks for orientation() from
    // there gets the new flags.
    orientationChanged();
    settingChanged(false);
}

// Describes the selection of the block that is selected at the moment, cells or one axis; an empty
// selection gives an empty text.
void CommonGridPanel::updateStatus() {
    const WeightedSelection& cells = m_grid->selection(MetaGrid2::BlockKind::Cells);
    const MetaGrid2::BlockKind kind = m_grid->selectedBlock();
    const WeightedSelection& shown = m_grid->selection(kind);
    String text;
    if (!shown.isEmpty()) {
        // A selection may have no current index, in which case its first one is named instead. The
        // test for an empty selection above is what makes reading begin() valid.
        const vorn::ModelIndex current = shown.current().isInvalid() ? *shown.begin() : shown.current();
        if (kind == MetaGrid2::BlockKind::Cells) {
            // Indices count from 0 and the text from 1: the current cell at row 0, column 2 reads
            // as row 1, column 3.
            text = String::Format(L"%d selected (row %d, column %d)", cells.count(), current.row() + 1,
                                  current.column() + 1);
        } else {
            text = String::Format(kind == MetaGrid2::BlockKind::XAxis ? L"%d selected on the X axis"
                                                                    : L"%d selected on the Y axis",
                                  shown.count());
        }
    }
    m_status = text;
}

// The common end of the setters. Pass true when the setting is also reflected by the tool bar, as
// for trails, follow mode and colour mode.
void CommonGridPanel::settingChanged(bool resetToolBar) {
    markLayoutModified();
    refreshProperties();
    if (resetToolBar && toolBar()) toolBar()->updateTools();
}

void CommonGridPanel::setTrailTime(double seconds) {
    // An endless or NaN time is not stored; it becomes 0, as do negative times. Endless trails
    // have their own switch, setTrailsInfinite.
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    m_grid->trails().setTime(seconds);
    settingChanged(true);
}

double CommonGridPanel::trailTime() const { return m_grid->trails().time(); }

void CommonGridPanel::setTrailsInfinite(bool on) {
    m_grid->trails().setInfinite(on);
    settingChanged(true);
}

bool CommonGridPanel::trailsInfinite() const { return m_grid->trails().infinite(); }

void CommonGridPanel::setColourMode(int mode) {
    m_grid->setColourMode(mode);
    settingChanged(true);
}

// ---- binding ----------------------------------------------------------------------------------------------------

void CommonGridPanel::setMetaObjectModel(IMetaObjectModel* model) {
    // The view base takes the model first. The grid itself is not bound here: the derived panels
    // do that with bindGridModel after this method returns.
    attachModel(model);
    // gridModel() and the property functions read this member, so it changes together with the
    // attached model.
    m_gridModel = model;
    // A model may exist while its object does not. The view then shows a notice for the model in
    // place of the grid; with no model at all the notice is off.
    if (m_sizer) showNotAvailable(model && !model->object(), m_grid, m_sizer, model);
    markLayoutModified();
    if (toolBar()) toolBar()->updateTools();
}

void CommonGridPanel::bindGridModel(IMetaObjectModel* model) {
    m_grid->setModel(model);
    // Laid out at once, so that the size the model needs is known before a
    // window is made for the view.
    m_grid->layoutNow();
    updateStatus();
}

// ---- the operations of the view base, on the grid ------------------------------------------------------------------

WeightedSelection CommonGridPanel::selection() const { return m_grid->selection(MetaGrid2::BlockKind::Cells); }

void CommonGridPanel::setSelection(const WeightedSelection& selection) {
    // The flag stops an echo. Setting the cells makes the grid report a change, whose handler
    // would send the selection on to the linked views, and they would set it here again.
    if (!m_grid->model() || m_applyingSelection) return;
    m_applyingSelection = true;
    m_grid->setCellsSelection(selection);
    m_applyingSelection = false;
}

bool CommonGridPanel::moveSelection(int dx, int dy) { return m_grid->moveSelection(dx, dy); }
bool CommonGridPanel::extendSelection(int dx, int dy) { return m_grid->extendSelection(dx, dy); }

// Reduces the cell selection to a single cell, the current one or else the first. An empty
// selection stays empty.
void CommonGridPanel::collapseSelection() {
    const WeightedSelection& cells = m_grid->selection(MetaGrid2::BlockKind::Cells);
    if (cells.isEmpty()) return;
    const vorn::ModelIndex keep = cells.current().isInvalid() ? *cells.begin() : cells.current();
    m_grid->setCellsSelection(vorn::ModelSelection(keep));
}

bool CommonGridPanel::moveSelectionToEdge(int dx, int dy) { return m_grid->moveSelectionToEdge(dx, dy); }
bool CommonGridPanel::extendSelectionToEdge(int dx, int dy) { return m_grid->extendSelectionToEdge(dx, dy); }

// Null while there is no grid, which is why the constructor makes the grid before the tool bar.
AbstractMetaObjectModelProxy* CommonGridPanel::valueModel() {
    return m_grid ? m_grid->proxy(MetaGrid2::BlockKind::Cells) : nullptr;
}

void CommonGridPanel::onModelDataChanged() {
    // False leaves the background unerased, since the grid is only being redrawn with new values.
    m_grid->Refresh(false);
    MetaModelView::onModelDataChanged();
}

void CommonGridPanel::interpolate(int kind) {
    // Rows and columns on screen are the object's columns and rows when the
    // axes are swapped.
    if (orientation() & kOrientTransposed) {
        // Kinds 1 and 2 are the two single-axis directions and change places; other kinds do not
        // depend on the swap and pass through unchanged.
        if (kind == 1) kind = 2;
        else if (kind == 2) kind = 1;
    }
    MetaModelView::interpolate(kind);
}

// Falls back to the constructor's value as long as no grid exists, so the question has an answer
// during construction too.
uint32_t CommonGridPanel::orientation() const { return m_grid ? m_grid->orientation() : m_initialOrientation; }

void CommonGridPanel::refreshAppearance() {
    // Rebinding at the same orientation re-reads the axis lookups.
    m_grid->setOrientation(m_grid->orientation());
}

void CommonGridPanel::setSoftSelectionRange(double range) {
    // NaN, infinite and negative ranges become 0 and larger ones stop at 16, the limits the range
    // property also states: -2 gives 0 and 20 gives 16.
    if (!std::isfinite(range) || range < 0.0) range = 0.0;
    m_grid->setSoftSelectionRange(std::min(range, 16.0));
    settingChanged(false);
}

double CommonGridPanel::softSelectionRange() const { return m_grid->softSelectionRange(); }

void CommonGridPanel::setFollowMode(int mode) {
    // Accepts the modes from kFollowDisabled to kFollowSoftSelection and turns anything else into
    // disabled, for instance a number cast from a property value. A new mode must lie between
    // these two to be accepted.
    m_grid->setFollowMode(mode >= kFollowDisabled && mode <= kFollowSoftSelection ? mode : kFollowDisabled);
    settingChanged(true);
}

int CommonGridPanel::followMode() const { return m_grid->followMode(); }

// Goes by whether trails are really on, not by the stored mode. From the default mode this
// therefore leads to an explicit yes or no, and toggling again does not bring the default back.
void CommonGridPanel::toggleTrails() { setTrailMode(trailsEnabled() ? kTrailNo : kTrailYes); }

void CommonGridPanel::configureTrails() { m_grid->configureTrails(this); }

void CommonGridPanel::resetTrails() { m_grid->trails().reset(); }

bool CommonGridPanel::trailsEnabled() const { return m_grid->trails().enabled(); }

void CommonGridPanel::setTrailMode(int mode) {
    // Numbers outside kTrailDefault to kTrailNo fall back to the default mode.
    m_grid->setTrailMode(mode >= kTrailDefault && mode <= kTrailNo ? mode : kTrailDefault);
    settingChanged(true);
}

int CommonGridPanel::trailMode() const { return m_grid->trailMode(); }

// The proxy goes along because the indices are written in terms of the cells' model;
// setSelectionText reads them back against the same proxy.
String CommonGridPanel::selectionText() const {
    AbstractMetaObjectModelProxy* proxy = m_grid->proxy(MetaGrid2::BlockKind::Cells);
    return m_grid->selection(MetaGrid2::BlockKind::Cells).toJson(proxy);
}

void CommonGridPanel::setSelectionText(const String& text) {
    AbstractMetaObjectModelProxy* proxy = m_grid->proxy(MetaGrid2::BlockKind::Cells);
    if (!proxy || !m_grid->model()) return;
    vorn::ModelSelection parsed;
    // Text that does not parse leaves the present selection as it was.
    if (!parsed.fromJson(text.ToStdString(wxConvUTF8), proxy).ok) return;
    // The handler's own forwarding is held back while the grid is set, and the finished selection
    // is then passed on once, explicitly.
    m_applyingSelection = true;
    m_grid->setCellsSelection(parsed);
    m_applyingSelection = false;
    propagateSelection();
}

String CommonGridPanel::axisSelectionText(int axis) const {
    // Axis 0 is the grid's X block and 1 its Y block, as seen on screen and regardless of a swap.
    // Other numbers give an empty text here and are ignored by the setter.
    if (axis != 0 && axis != 1) return String();
    const MetaGrid2::BlockKind kind = axis == 0 ? MetaGrid2::BlockKind::XAxis : MetaGrid2::BlockKind::YAxis;
    return m_grid->selection(kind).toJson(m_grid->proxy(kind));
}

void CommonGridPanel::setAxisSelectionText(const String& text, int axis) {
    if (axis != 0 && axis != 1) return;
    const MetaGrid2::BlockKind kind = axis == 0 ? MetaGrid2::BlockKind::XAxis : MetaGrid2::BlockKind::YAxis;
    AbstractMetaObjectModelProxy* proxy = m_grid->proxy(kind);
    if (!proxy) return;
    vorn::ModelSelection parsed;
    // Parsed in full before the grid is touched, so a bad text changes nothing.
    if (!parsed.fromJson(text.ToStdString(wxConvUTF8), proxy).ok) return;
    if (axis == 0) m_grid->setXAxisSelection(parsed);
    else m_grid->setYAxisSelection(parsed);
}

// ---- the host's operations ----------------------------------------------------------------------------------------

void CommonGridPanel::refresh() {
    MetaModelView::refresh();
    // Settings that stand at Default follow the preferences, which may have changed since the last
    // call.
    applyGridPreferences();
}

void CommonGridPanel::copy() { m_grid->copySelectionToClipboard(); }
void CommonGridPanel::paste() { m_grid->pasteFromClipboard(); }
void CommonGridPanel::selectAll() { m_grid->selectAll(); }
void CommonGridPanel::selectNone() { m_grid->clearSelections(); }

void CommonGridPanel::dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) {
    MetaModelView::dockedWindowChanged(dockedWindow, info);
    // The button calls setShowToolbar, which sets the button's checked state in turn, so caption,
    // properties and tool bar agree whichever of them started the change.
    addToolbarCaptionButton(info, m_toolbarButton, m_showToolbar, [this](bool checked) { setShowToolbar(checked); });
}

// The ids of the context and selection actions that a grid offers. Those handled in
// onContextAction below must be spelled the same there; selectSiteAtCursor is passed on to the
// view base.
const std::vector<std::string>& CommonGridPanel::gridActionIds() {
    static const std::vector<std::string> ids{
        "actions/context/showRawValues",         "actions/context/followHard",
        "actions/context/followSoft",            "actions/context/resetTrails",
        "actions/context/configureTrails",       "actions/context/selectSiteAtCursor",
        "actions/context/colourModeDefault",     "actions/context/colourModeNone",
        "actions/context/colourModeState",       "actions/context/colourModeStateText",
        "actions/context/colourModeGradient",    "actions/context/colourModeStateAndGradient",
        "actions/selectAll",                     "actions/selectNone",
        "actions/selectRow",                     "actions/selectColumn"};
    return ids;
}

bool CommonGridPanel::onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) {
    // The position in this list is the colour mode number: colourModeDefault is 0, colourModeState
    // is 2. The order must therefore follow the enum that setColourMode takes.
    static const std::vector<std::string> colourIds{
        "actions/context/colourModeDefault",  "actions/context/colourModeNone",     "actions/context/colourModeState",
        "actions/context/colourModeStateText", "actions/context/colourModeGradient",
        "actions/context/colourModeStateAndGradient"};
    const auto colour = std::find(colourIds.begin(), colourIds.end(), actionId);
    if (colour != colourIds.end()) {
        setColourMode(int(colour - colourIds.begin()));
        return true;
    }
    if (actionId == "actions/context/showRawValues") {
        if (AbstractMetaObjectModelProxy* proxy = valueModel()) {
            // The raw display is a state of the proxy, not of the grid, so the grid has to be told
            // to redraw.
            proxy->setShowRaw(!proxy->showRaw());
            m_grid->Refresh(false);
        }
    } else if (actionId == "actions/context/followHard") {
        // Choosing the active follow action again turns following off. Choosing the other one
        // switches directly, so hard and soft are never on together.
        setFollowMode(followMode() == kFollowHardSelection ? kFollowDisabled : kFollowHardSelection);
    } else if (actionId == "actions/context/followSoft") {
        setFollowMode(followMode() == kFollowSoftSelection ? kFollowDisabled : kFollowSoftSelection);
    } else if (actionId == "actions/context/resetTrails") {
        // With trails off there is nothing to reset, but the action still counts as handled.
        if (trailsEnabled()) resetTrails();
    } else if (actionId == "actions/context/configureTrails") {
        configureTrails();
    } else if (actionId == "actions/selectAll") {
        m_grid->selectAll();
    } else if (actionId == "actions/selectNone") {
        m_grid->clearSelections();
    } else if (actionId == "actions/selectRow") {
        m_grid->selectRow();
    } else if (actionId == "actions/selectColumn") {
        m_grid->selectColumn();
    } else {
        // Ids not known here go to the view base, whose answer says whether the action was
        // handled.
        return MetaModelView::onContextAction(actionId, checked, args);
    }
    return true;
}

// ---- properties and archive ----------------------------------------------------------------------------------------

void CommonGridPanel::defineProperties(vorn::PropertyModel& model) {
    MetaModelView::defineProperties(model);
    // The property model may keep these functions longer than the view lives. Each getter and
    // setter asks the guard first and touches the view or the raw grid pointer only when it still
    // holds.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    MetaGrid2* g = m_grid;
    auto live = [alive] { return bool(alive); };

    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    const String fontHelp = tr("Automatically determine the font size based on the size of the grid.");
    // The default follows the system's GUI font and can differ between machines. That is why this
    // property is stored even when it equals the default.
    const double guiFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "font_size", tr("Font Size"), tr("Size of the text used in the grid."),
                          storedAlways(realPolicy(guiFont, 7.0, 24.0, 2)),
                          [g, live] { return live() ? g->fontSize() : 0.0; },
                          [this, g, live](const double& v) {
                              if (!live()) return;
                              // The policy describes the limits for editing; the setter enforces
                              // them again for values from elsewhere. A size of 30 becomes 24.
                              g->setFontSize(std::clamp(v, 7.0, 24.0));
                              settingChanged(false);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "min_font_size", tr("Minimum Font Size"),
                          tr("Minimum size of the text used in the grid with auto font size."),
                          realPolicy(7.0, 7.0, 24.0, 2), [g, live] { return live() ? g->minimumFontSize() : 7.0; },
                          [this, g, live](const double& v) {
                              if (!live()) return;
                              g->setMinimumFontSize(std::clamp(v, 7.0, 24.0));
                              settingChanged(false);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<vorn::YesNoDefault>(
                          "auto_font_size", tr("Auto Font Size"), fontHelp, enumPolicy(vorn::YesNoDefaultDefault),
                          [this, live] { return live() ? m_autoFontSize : vorn::YesNoDefaultDefault; },
                          [this, live](const vorn::YesNoDefault& v) {
                              // Uses the view's setter rather than the grid's, because the grid
                              // takes only the resolved switch and the three-way value is kept in
                              // the view.
                              if (live()) setAutoFontSize(v);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<UserTextAlign>(
                          "text_align", tr("Text Align"), fontHelp, enumPolicy(kTextAlignCenter),
                          [g, live] { return live() ? UserTextAlign(g->textAlignment()) : kTextAlignCenter; },
                          [this, g, live](const UserTextAlign& v) {
                              if (!live()) return;
                              g->setTextAlignment(int(v));
                              settingChanged(false);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<vorn::YesNoDefault>(
                          "stretch_axes", tr("Stretch Axes"), fontHelp, enumPolicy(vorn::YesNoDefaultDefault),
                          [this, live] { return live() ? m_stretchAxes : vorn::YesNoDefaultDefault; },
                          [this, live](const vorn::YesNoDefault& v) {
                              if (live()) setStretchAxes(v);
                          }),
                      appearance);
    const String cellHelp = tr("Cell size control.");
    // One row for each cell size property: which of the grid's two size pairs it belongs to, and
    // which half of the pair it is.
    struct CellSize {
        const char* key;
        const char* label;
        bool maximum;
        bool height;
    };
    static const CellSize sizes[] = {{"min_cell_w", "Min Cell Width", false, false},
                                     {"min_cell_h", "Min Cell Height", false, true},
                                     {"max_cell_w", "Max Cell Width", true, false},
                                     {"max_cell_h", "Max Cell Height", true, true}};
    for (const CellSize& s : sizes) {
        model.addProperty(vorn::makeFunctionProperty<int>(
                              s.key, tr(s.label), cellHelp,
                              vorn::PropertyPolicyWithDefault<int, vorn::SignedIntPolicy>(-1, PropertyPolicy::SaveAlways),
                              [g, live, s] {
                                  // The loop's row is captured by value, so each function keeps
                                  // its own copy after the loop has moved on.
                                  if (!live()) return -1;
                                  const wxSize size = s.maximum ? g->maximumCellSize() : g->minimumCellSize();
                                  return s.height ? size.y : size.x;
                              },
                              [this, g, live, s](const int& v) {
                                  if (!live()) return;
                                  // The grid takes width and height together, so the pair is read,
                                  // one half replaced and the pair written back. With a minimum of
                                  // 40 by 10, setting the height to 20 gives 40 by 20.
                                  wxSize size = s.maximum ? g->maximumCellSize() : g->minimumCellSize();
                                  (s.height ? size.y : size.x) = v;
                                  if (s.maximum) g->setMaximumCellSize(size.x, size.y);
                                  else g->setMinimumCellSize(size.x, size.y);
                                  settingChanged(false);
                              }),
                          appearance);
    }
    IMetaObjectModel* shown = m_gridModel.get();
    // Decided for the model bound while the properties are being defined: without a model, or for
    // another kind of object, the property is not offered.
    auto* fuelMap = shown ? dynamic_cast<vorncom::Map*>(shown->object()) : nullptr;
    if (fuelMap && fuelMap->isFuelMap()) {
        model.addProperty(vorn::makeFunctionProperty<ScalingMode>(
                              "scaling_mode", tr("Scaling Mode"), tr("Scaling mode of the fuel map."),
                              enumPolicy(kScalingNormal),
                              [this, live] {
                                  // The model is fetched from the guarded member at each call, not
                                  // captured, so the functions follow a rebinding and cope with a
                                  // model that has gone.
                                  IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                                  return m ? ScalingMode(m->scalingMode()) : kScalingNormal;
                              },
                              [this, live](const ScalingMode& v) {
                                  IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                                  if (!m) return;
                                  m->setScalingMode(int(v));
                                  settingChanged(false);
                              }),
                          appearance);
    }
    model.addProperty(vorn::makeFunctionProperty<vorn::ColourMode>(
                          "colour_mode", tr("Colour Mode"), tr("Control how colours are displayed for this object."),
                          enumPolicy(vorn::ColourModeDefault),
                          [g, live] { return live() ? vorn::ColourMode(g->colourMode()) : vorn::ColourModeDefault; },
                          [this, live](const vorn::ColourMode& v) {
                              if (live()) setColourMode(int(v));
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<TextContrastMode>(
                          "auto_text_contrast", tr("Auto Text Contrast"),
                          tr("Picks an appropriate text colour based upon the background colour automatically."),
                          enumPolicy(kTextContrastDefault),
                          [g, live] { return live() ? TextContrastMode(g->textContrastMode()) : kTextContrastDefault; },
                          [this, g, live](const TextContrastMode& v) {
                              if (!live()) return;
                              g->setTextContrastMode(int(v));
                              settingChanged(false);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<PositionBoxMode>(
                          "position_box", tr("Position Box"), tr("Box displaying the current site location when online."),
                          enumPolicy(kPositionBoxDefault),
                          [g, live] { return live() ? PositionBoxMode(g->positionBoxMode()) : kPositionBoxDefault; },
                          [this, g, live](const PositionBoxMode& v) {
                              if (!live()) return;
                              g->setPositionBoxMode(int(v));
                              settingChanged(false);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<TrailMode>(
                          "motion_trails", tr("Show Trails"),
                          tr("Display trails of where the site position has been over time when online."),
                          enumPolicy(kTrailDefault), [this, live] { return live() ? TrailMode(trailMode()) : kTrailDefault; },
                          [this, live](const TrailMode& v) {
                              if (live()) setTrailMode(int(v));
                          }),
                      appearance);
    // Has no upper or lower limit in the policy; setTrailTime turns negative and non-finite values
    // into 0.
    vorn::RealPropertyPolicy timePolicy(2.0, PropertyPolicy::SaveIfChanged);
    timePolicy.maxDecimals = 2;
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "motion_trail_time", tr("Trail Time [s]"),
                          tr("Time that motion trails display for when online, in seconds."), timePolicy,
                          [this, live] { return live() ? trailTime() : 2.0; },
                          [this, live](const double& v) {
                              if (live()) setTrailTime(v);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<bool>(
                          "motion_trail_infinite", tr("Trails Infinite Time"), tr("Motion trails set to infinite time."),
                          vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>(false, PropertyPolicy::SaveIfChanged),
                          [this, live] { return live() && trailsInfinite(); },
                          [this, live](const bool& v) {
                              if (live()) setTrailsInfinite(v);
                          }),
                      appearance);

    vorn::PropertyCategory* value = model.findOrAddCategory(String("value"), tr("Value"));
    model.addProperty(vorn::makeFunctionProperty<vorn::DecimalPlaces>(
                          "decimal_places", tr("Decimal Places"), tr("Overrides automatic decimal places."),
                          enumPolicy(vorn::DecimalPlacesAuto),
                          [g, live] { return live() ? vorn::DecimalPlaces(g->decimalPlaces()) : vorn::DecimalPlacesAuto; },
                          [this, g, live](const vorn::DecimalPlaces& v) {
                              if (!live()) return;
                              g->setDecimalPlaces(int(v));
                              settingChanged(false);
                          }),
                      value);

    vorn::PropertyCategory* selectionCategory = model.findOrAddCategory(String("selection"), tr("Selection"));
    // The same limits as in setSoftSelectionRange, 0 to 16.
    vorn::RealPropertyPolicy rangePolicy = realPolicy(0.0, 0.0, 16.0, -1);
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "range", tr("Soft Selection Range"), tr("Sets the 'soft' range of partially selected points."),
                          rangePolicy, [this, live] { return live() ? softSelectionRange() : 0.0; },
                          [this, live](const double& v) {
                              if (live()) setSoftSelectionRange(v);
                          }),
                      selectionCategory);
    model.addProperty(vorn::makeFunctionProperty<FollowMode>(
                          "follow_mode", tr("Follow ECU Mode"), tr("Follows the current site with the selection."),
                          enumPolicy(kFollowDisabled),
                          [this, live] { return live() ? FollowMode(followMode()) : kFollowDisabled; },
                          [this, live](const FollowMode& v) {
                              if (live()) setFollowMode(int(v));
                          }),
                      selectionCategory);

    vorn::PropertyCategory* orientationCategory = model.findOrAddCategory(String("orientation"), tr("Orientation"));
    // Ties one orientation flag to its property. The three switches differ only in these fields.
    struct Bit {
        const char* key;
        const char* label;
        const char* help;
        uint32_t bit;
    };
    static const Bit bits[] = {{"swap_xy", "Swap X and Y", "Swaps X and Y axes.", kOrientTransposed},
                               {"invert_x", "Invert X", "Inverts the X axis.", kOrientMirrorColumns},
                               {"invert_y", "Invert Y", "Inverts the Y axis.", kOrientMirrorRows}};
    for (const Bit& b : bits) {
        // The starting orientation of the panel kind is the default. A map grid starts swapped, so
        // its swap property is saved when it is switched off; for a table grid it is saved when
        // switched on.
        const bool initial = (m_initialOrientation & b.bit) != 0;
        model.addProperty(vorn::makeFunctionProperty<bool>(
                              b.key, tr(b.label), tr(b.help),
                              vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>(initial, PropertyPolicy::SaveIfChanged),
                              [this, live, b] { return live() && (orientation() & b.bit) != 0; },
                              [this, live, b](const bool& on) {
                                  // Changes one flag and keeps the other two, starting from the
                                  // orientation at the time of the call.
                                  if (live()) setOrientation(on ? (orientation() | b.bit) : (orientation() & ~b.bit));
                              }),
                          orientationCategory);
    }

    vorn::PropertyCategory* colours = model.findOrAddCategory(String("colours"), tr("Colours"));
    // Makes one gradient property; the last argument picks the cells or the axes. The helper
    // itself is used only within this method, but the functions it stores capture by value because
    // they live on in the property model.
    auto gradientProperty = [&](const char* key, const String& label, const String& help, bool cells) {
        model.addProperty(vorn::makeFunctionProperty<String>(
                              key, label, help, vorn::StringPropertyPolicy(PropertyPolicy::SaveIfChanged),
                              [g, live, cells] {
                                  if (!live()) return String();
                                  return cells ? g->cellsGradient().text() : g->axisGradient().text();
                              },
                              [this, g, live, cells](const String& text) {
                                  if (!live()) return;
                                  vorn::SmartGradient gradient;
                                  // Text that is no valid gradient is dropped, and the gradient in
                                  // use stays with the layout unmarked.
                                  if (!parseSmartGradient(text, gradient)) return;
                                  if (cells) g->setCellsGradient(gradient);
                                  else g->setAxisGradient(gradient);
                                  settingChanged(false);
                              }),
                          colours);
    };
    gradientProperty("gradient_fill", tr("Fill Gradient"), tr("Gradient used for the fill depending upon value"), true);
    gradientProperty("gradient_axis", tr("Axis Gradient"), tr("Gradient used for the axis fill depending upon value"),
                     false);

    addOverlayProperty(model);

    vorn::PropertyCategory* range = model.findOrAddCategory(String("range"), tr("Range"));
    model.addProperty(vorn::makeFunctionProperty<vorn::RangeMode>(
                          "range_mode", tr("Range Mode"), String(), enumPolicy(vorn::RangeModeDefault),
                          [this, live] {
                              IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                              return m ? vorn::RangeMode(m->displayRange().mode()) : vorn::RangeModeDefault;
                          },
                          [this, live](const vorn::RangeMode& v) {
                              IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                              if (!m) return;
                              // The range belongs to the model, not to this view, so the grid is
                              // redrawn here explicitly.
                              m->setDisplayRangeMode(int(v));
                              m_grid->Refresh(false);
                              settingChanged(false);
                          }),
                      range);
    // Shared by both limits below, which can be edited in any mode.
    const String userHelp = tr("Range Mode must be set to \"User\".");
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "range_min", tr("Minimum"), tr("Minimum for user defined range.") + L"\n" + userHelp,
                          vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveIfChanged),
                          [this, live] {
                              IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                              return m ? m->displayRange().userMinimum() : 0.0;
                          },
                          [this, live](const double& v) {
                              IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                              if (!m) return;
                              // Stores the user's lower limit in the model without changing the
                              // range mode.
                              m->setDisplayMinimum(vorncom::Var(v));
                              m_grid->Refresh(false);
                              settingChanged(false);
                          }),
                      range);
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "range_max", tr("Maximum"), tr("Maximum for user defined range.") + L"\n" + userHelp,
                          vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveIfChanged),
                          [this, live] {
                              IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                              return m ? m->displayRange().userMaximum() : 0.0;
                          },
                          [this, live](const double& v) {
                              IMetaObjectModel* m = live() ? m_gridModel.get() : nullptr;
                              if (!m) return;
                              m->setDisplayMaximum(vorncom::Var(v));
                              m_grid->Refresh(false);
                              settingChanged(false);
                          }),
                      range);
}

// Reads and writes in one fixed order: the grid, the tool bar flag, the view base, then the
// overlay. Saving and loading share the code, so the two stay matched.
void CommonGridPanel::serialize(vorn::Archive& archive) {
    const bool loading = archive.isLoading();
    m_grid->serialize(archive);
    // A copy goes to the archive, not the member. If loading wrote the member directly,
    // setShowToolbar would see no change of the flag.
    bool show = m_showToolbar;
    vorn::archiveBoolAttribute(archive, L"show_toolbar", show);
    if (loading) {
        setShowToolbar(show);
        // The grid has read its own model reference by now. Setting it again through the view
        // brings the view base, the tool bar and the notice for a missing object into line.
        setMetaObjectModel(m_grid->model());
    }
    MetaModelView::serialize(archive);

    IMetaObjectModel* overlay = nullptr;
    if (!loading) {
        // The session's model for the overlay object is what gets written. Without a session, an
        // overlay or a model for it, nothing is written, and loading then finds no entry.
        if (vorncom::MetaObject* object = overlayObject())
            if (Session* bound = session()) overlay = bound->metaObjectModel(object);
        if (overlay) archiveModelReference(archive, L"overlay_model", overlay);
    } else {
        // Separates two cases on loading. With no entry the overlay is left alone; with an entry
        // whose object is missing it is cleared.
        bool found = false;
        try {
            found = archiveModelReference(archive, L"overlay_model", overlay);
        } catch (const ArchiveMissingObjectException&) {
            // A lost overlay object must not make the whole layout fail to load, so the exception
            // ends here and counts as an empty overlay.
            found = true;
            overlay = nullptr;
        }
        if (found) {
            setOverlayModel(overlay);
            if (toolBar()) toolBar()->updateTools();
        }
    }
    // Done in both directions, after the grid, model and overlay have settled.
    updateStatus();
}

// ---- the two kinds -----------------------------------------------------------------------------------------------

TableGridPanel::TableGridPanel(wxWindow* parent) : CommonGridPanel(parent, 0) {
    grid()->setCellsGradient(preferenceGradient(L"TableGrid"));
    grid()->setAxisGradient(preferenceGradient(L"TableGridAxis"));
    updateStatus();
    // Entered once the panel is set up; the destructor takes it out, so openViews() lists living
    // panels.
    registry<TableGridPanel>().push_back(this);
    setShowToolbar(false);
}

TableGridPanel::~TableGridPanel() {
    auto& views = registry<TableGridPanel>();
    // The usual erase and remove pair: it keeps the order of the other views and does nothing if
    // this one is not in the list.
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void TableGridPanel::setMetaObjectModel(IMetaObjectModel* model) {
    CommonGridPanel::setMetaObjectModel(model);
    // After the common part, so that the view base already knows the model when the grid lays
    // itself out and reports its best size.
    bindGridModel(model);
}

String TableGridPanel::titleSuffix() const { return String(L" Grid"); }

vorn::gui::wx::Icon TableGridPanel::icon() const { return vorn::gui::wx::findThemedPng("table-grid"); }

const std::vector<TableGridPanel*>& TableGridPanel::openViews() { return registry<TableGridPanel>(); }

void TableGridPanel::viewGraph() {
    if (IMetaObjectModel* m = gridModel()) vorn::showOrAddGraphView(session(), m, this);
}

// Shows the graph of this table in a window of its own. One that is already open is brought to the
// front wherever it is docked; only a newly made one is floated.
void TableGridPanel::showGraphPopup() {
    IMetaObjectModel* m = gridModel();
    if (!m) return;
    if (MetaModelView* open = liveModelView(L"TableGraphView", m, session())) {
        open->activate();
        open->SetFocus();
        return;
    }
    vorn::showOrAddGraphView(session(), m, this);
    floatNewView(L"TableGraphView", m, session());
}

void TableGridPanel::dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) {
    CommonGridPanel::dockedWindowChanged(dockedWindow, info);
    if (!info) return;
    // The button is made once and kept, so a view that moves to another docked window takes the
    // same button along.
    if (!m_graphButton) {
        vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
        m_graphButton = vorn::RCPtr<vorn::DockButton>(
            new vorn::DockButton(vorn::gui::wx::findThemedPng("dock_graph"), [this, alive] {
                if (alive) showGraphPopup();
            }));
        m_graphButton->setToolTip(tr("Show graph view popup"));
    }
    // This can run more than once for the same window, and a second entry would show the button
    // twice.
    for (const vorn::RCPtr<vorn::DockButton>& button : info->captionButtons)
        if (button.get() == m_graphButton.get()) return;
    info->captionButtons.push_back(m_graphButton);
}

// Maps start with their axes swapped, which is also the default that the orientation properties
// compare against.
MapGridPanel::MapGridPanel(wxWindow* parent) : CommonGridPanel(parent, kOrientTransposed) {
    grid()->setCellsGradient(preferenceGradient(L"MapGrid"));
    grid()->setAxisGradient(preferenceGradient(L"MapGridAxis"));
    updateStatus();
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    grid()->cornerButtonActivated.connect(
        [this, alive] {
            if (alive) openLinkedGraph();
        },
        this);
    registry<MapGridPanel>().push_back(this);
}

MapGridPanel::~MapGridPanel() {
    // The connection is made to another view's signal, so it is cut before this panel leaves the
    // list and its members go.
    m_graphOverlayConnection.disconnect();
    auto& views = registry<MapGridPanel>();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void MapGridPanel::setMetaObjectModel(IMetaObjectModel* model) {
    CommonGridPanel::setMetaObjectModel(model);
    bindGridModel(model);
}

String MapGridPanel::titleSuffix() const { return String(L" Graph"); }

vorn::gui::wx::Icon MapGridPanel::icon() const { return vorn::gui::wx::findThemedPng("map-grid"); }

const std::vector<MapGridPanel*>& MapGridPanel::openViews() { return registry<MapGridPanel>(); }

// Looked up anew at each call and not stored, so a graph that was closed or bound to another model
// is no longer found. Null without a model.
MetaModelView* MapGridPanel::linkedGraph() const { return liveModelView(L"Graph3D", gridModel(), session()); }

void MapGridPanel::viewGraph() {
    if (IMetaObjectModel* m = gridModel()) vorn::showOrAddMapGraphView(session(), m, this);
}

// Turns an axis selection into the object axis and entry for a slice. The X block is asked first,
// so it wins if both have a selection; with neither the result is axis -1, entry 0.
std::pair<int, int> MapGridPanel::slicePosition() const {
    const uint32_t flags = orientation();
    const bool swapped = (flags & kOrientTransposed) != 0;
    struct Axis {
        MetaGrid2::BlockKind kind;
        bool vertical;
    };
    for (const Axis axis : {Axis{MetaGrid2::BlockKind::XAxis, false}, Axis{MetaGrid2::BlockKind::YAxis, true}}) {
        const WeightedSelection& selected = grid()->selection(axis.kind);
        if (selected.isEmpty()) continue;
        const WeightedSelection::Box box = WeightedSelection::boundingBox(selected);
        // Along the X block the entries are columns, along the Y block rows.
        int index = axis.vertical ? box.minRow : box.minColumn;
        // The number of entries along the block, needed to count from the other end when the axis
        // is inverted.
        const int count = int(axis.vertical ? selected.rows() : selected.columns());
        const bool inverted = (flags & (axis.vertical ? kOrientMirrorRows : kOrientMirrorColumns)) != 0;
        // An inverted axis shows its entries back to front. With 10 entries, index 2 becomes 10 -
        // 1 - 2 = 7.
        if (inverted && count > 0) index = count - 1 - index;
        // The grid's X shows the object's second axis when swapped.
        const int objectAxis = (axis.vertical ? 1 : 0) ^ (swapped ? 1 : 0);
        // The exclusive or exchanges the axes under a swap: a selection on the grid's X gives
        // object axis 0 normally and 1 when swapped, and one on its Y gives 1 and 0.
        return {objectAxis, index};
    }
    return {-1, 0};
}

void MapGridPanel::viewSlice() {
    IMetaObjectModel* m = gridModel();
    if (!m) return;
    const std::pair<int, int> position = slicePosition();
    // Without an axis selection the axis passed on is -1, so the slice view has to choose for
    // itself.
    vorn::showOrAddSliceView(session(), m, this, position.first, position.second);
}

void MapGridPanel::viewSiteTarget() {
    if (IMetaObjectModel* m = gridModel()) vorn::showOrAddSiteTargetView(session(), m, this);
}

// Brings up the graph of this map, floating it if it had to be made, and then joins the overlays
// of the two views.
void MapGridPanel::openLinkedGraph() {
    IMetaObjectModel* m = gridModel();
    if (!m) return;
    MetaModelView* graph = linkedGraph();
    if (graph) {
        graph->activate();
        graph->Raise();
    } else {
        vorn::showOrAddMapGraphView(session(), m, this);
        floatNewView(L"Graph3D", m, session());
        // Looked up again, since the graph did not exist before. It can still be null if none was
        // made, and then there is nothing to link.
        graph = linkedGraph();
    }
    if (!graph) return;
    // The grid's overlay wins at the moment of linking; from then on a change on either side is
    // carried to the other.
    graph->bindOverlay(overlayReference());
    linkGraphOverlay();
}

void MapGridPanel::linkGraphOverlay() {
    // Dropping the former connection first means that repeated calls leave one connection, and
    // that a graph no longer linked is not listened to.
    m_graphOverlayConnection.disconnect();
    MetaModelView* graph = linkedGraph();
    if (!graph) return;
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    m_graphOverlayConnection = graph->overlayChanged.connect(
        [this, alive] {
            if (alive) followGraphOverlay();
        },
        this);
}

void MapGridPanel::followGraphOverlay() {
    MetaModelView* graph = linkedGraph();
    // Comparing the objects ends the exchange. Binding here leads to onOverlayModelChanged, which
    // finds both overlays equal and does not bind the graph again.
    if (!graph || graph->overlayObject() == overlayObject()) return;
    bindOverlay(graph->overlayReference());
}

// The other direction, from grid to graph, with the same comparison to stop the echo.
void MapGridPanel::onOverlayModelChanged() {
    MetaModelView* graph = linkedGraph();
    if (!graph || graph->overlayObject() == overlayObject()) return;
    graph->bindOverlay(overlayReference());
}

void MapGridPanel::setValueMode(ValueMode mode) {
    CommonGridPanel::setValueMode(mode);
    MetaModelView* graph = linkedGraph();
    AbstractMetaObjectModelProxy* shown = graph ? graph->valueModel() : nullptr;
    // Passed on only if the graph shows another mode, so an equal one causes no further change. A
    // graph without a value model is left alone.
    if (shown && shown->valueMode() != mode) graph->setValueMode(mode);
}

void MapGridPanel::serialize(vorn::Archive& archive) {
    CommonGridPanel::serialize(archive);
    // Saving needs no more than the common part, because the link to the graph is found again by
    // model and session and is not stored.
    if (!archive.isLoading()) return;
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    // The graph of a loaded layout may be read after this grid.
    CallAfter([this, alive] {
        if (alive) linkGraphOverlay();
    });
}
