/*
 * Builds the docked views of the workspace and puts them on pages. Nearly all creators end in
 * createDockedView, which makes the window from its registered class name, gives it session and
 * title and wraps it in a DockedWindow; helpers above it then hand over a model, channel, caption
 * or slice. The add functions place the result on a given or the current page, and the showOrAdd
 * functions first look for a live view of the same model. What this layer cannot do itself, such
 * as picking an object, goes through a shared set of hooks. An empty pointer means that no new
 * view was made.
 */
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Exception.h"

#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

#include <map>
#include <memory>

namespace vorn {

namespace {

// A function static is built on first use, so code that runs during static initialisation can
// already set or read the hooks, whichever source file is initialised first.
ViewCreationHooks& creationHooks() {
    static ViewCreationHooks hooks;
    return hooks;
}

// Windows belong to their parents and can vanish at any time. The weak references turn null when
// that happens, so a list may hold dead entries but no dangling pointers.
std::map<String, std::vector<wxWeakRef<wxWindow>>>& liveViewLists() {
    static std::map<String, std::vector<wxWeakRef<wxWindow>>> lists;
    return lists;
}

// Null for a null view and also for a window without the interface. This is why the callers test
// the result before each setter and carry on without it.
ICreatedView* createdView(AppView* view) { return view ? dynamic_cast<ICreatedView*>(view->viewWindow()) : nullptr; }

String objectName(IMetaObjectModel* model) {
    if (!model) return String();
    if (vorncom::MetaObject* object = model->object()) return object->name();
    return model->title();
}

// One axis selects the table class and any other count the map class, including a model without
// axes.
bool isTable(IMetaObjectModel* model) { return model && model->axisCount() == 1; }

// A model view: the class by the model's dimension, the title from the
// object's name, the model handed to the view.
DockedViewPtr createModelView(Session* session, wxWindow* parent, IMetaObjectModel* model, const char* tableClass,
                              const char* mapClass, const char* suffix, AppView** out) {
    if (!model) return DockedViewPtr();
    AppView* view = nullptr;
    DockedViewPtr docked;
    // A view of an object that cannot be built is a warning, not a failure
    // of the command that asked for it.
    try {
        // For a one-axis model whose object is named Boost, createGridView arrives here as class
        // "TableGridPanel" with the title "Boost Grid"; with two axes the class is "MapGridPanel"
        // and the title stays the same.
        docked = createDockedView(String(isTable(model) ? tableClass : mapClass), session, parent,
                                  objectName(model) + String(suffix), &view);
    } catch (const Exception& e) {
        // Only the application's own Exception is turned into a message box. Other exception types
        // still reach the caller.
        appMessageBox(e.message(), wxOK);
        return DockedViewPtr();
    }
    if (!docked) return docked;
    if (ICreatedView* created = createdView(view)) created->setObjectModel(model);
    // The view knows the size it needs only once it has its model: a grid
    // asks for the room its map takes. The window is placed at that size.
    AppView::storeDockedSize(docked.get(), view);
    // Filled in on success alone. A caller has to start with a null pointer of its own if it wants
    // to tell the cases apart.
    if (out) *out = view;
    return docked;
}

// A captioned control: with a caption, the title, the control's own
// caption where the kind shows one, the docked window's caption and the
// script identifier come from it.
DockedViewPtr createCaptioned(const char* creator, Session* session, wxWindow* parent, AppView** out,
                              const String& caption, bool controlCaption) {
    // The creator must be a name from the viewKinds table, as the title, class and script prefix
    // are all read from the row found here.
    const ViewKind* kind = findViewKind(creator);
    const String title = caption.empty() ? String(kind->defaultTitle) : caption;
    AppView* view = nullptr;
    DockedViewPtr docked = createDockedView(String(kind->className), session, parent, title, &view);
    if (!docked) return docked;
    // With the caption Start, a button gets the title "Start" and a script identifier made of
    // "button_" and the identifier form of the caption. With no caption it is titled "Button" and
    // keeps the identifier it was created with.
    if (!caption.empty()) {
        if (controlCaption)
            if (ICreatedView* created = createdView(view)) created->setCaption(caption);
        docked->setTitle(title);
        view->setScriptId(std::string(kind->scriptPrefix) + AppView::makeScriptIdentifier(caption));
    }
    if (out) *out = view;
    return docked;
}

DockedViewPtr createGauge(const char* creator, Session* session, wxWindow* parent, vorncom::MetaObject*& channel,
                          AppView** out) {
    // The channel is taken from the reference and the reference nulled at once, so the caller's
    // variable is null after the call whichever way it ends. Code that still needs the channel
    // must keep its own copy.
    vorncom::MetaObject* chosen = channel;
    channel = nullptr;
    // Checked before the picker opens, so the user is not asked for a channel when no gauge could
    // be made.
    if (!parent || !session || !session->vyn()) return DockedViewPtr();
    if (!chosen) {
        wxWindow* top = wxGetTopLevelParent(parent);
        chosen = pickChannel(top ? top : parent, session->vyn());
    }
    // Nothing was picked, or the pick was not a channel: no gauge is created.
    if (!chosen) return DockedViewPtr();
    AppView* view = nullptr;
    DockedViewPtr docked = createViewOfKind(creator, session, parent, &view);
    if (!docked) return docked;
    if (ICreatedView* created = createdView(view)) created->setChannel(chosen);
    // The gauge's title now names the channel.
    view->updateTitle();
    docked->setTitle(view->title());
    if (out) *out = view;
    return docked;
}

WorkPage* pageOrCurrent(WorkPage* page) {
    if (page) return page;
    const ViewCreationHooks& hooks = creationHooks();
    return hooks.currentWorkPage ? hooks.currentWorkPage() : nullptr;
}

// Passes an empty pointer through, so creators can be nested directly in the call. When the page
// does not accept the window, the result is empty too, and activate runs just for a window that
// has been placed.
DockedViewPtr placeAndActivate(WorkPage* page, DockedViewPtr docked) {
    if (!docked) return docked;
    if (!placeInPage(page, docked.get())) return DockedViewPtr();
    docked->activate();
    return docked;
}

using ModelCreator = DockedViewPtr (*)(Session*, wxWindow*, IMetaObjectModel*, AppView**);

// The page is settled first because it has two roles: it is the parent the view is created under
// and the place it is docked in. Without a page nothing is created.
DockedViewPtr addModelViewToPage(ModelCreator create, Session* session, IMetaObjectModel* model, WorkPage* page) {
    page = pageOrCurrent(page);
    if (!page) return DockedViewPtr();
    return placeAndActivate(page, create(session, page, model, nullptr));
}

// A missing session or object becomes a null model, which createModelView answers with an empty
// pointer, so the object creators need no checks of their own.
IMetaObjectModel* modelOf(Session* session, vorncom::MetaObject* object) {
    return session && object ? session->metaObjectModel(object) : nullptr;
}

// The live view of the class that shows the model in a dock area.
AppView* findLiveView(const char* className, IMetaObjectModel* model) {
    for (wxWindow* window : liveViews(String(className))) {
        auto* view = dynamic_cast<AppView*>(window);
        auto* created = dynamic_cast<ICreatedView*>(window);
        // Models are compared by address, so the view must show this very model object. A view
        // without a dock area is passed over, since activating it would bring nothing into sight.
        if (view && created && created->objectModel() == model && view->dockArea()) return view;
    }
    return nullptr;
}

// A null result is no failure: pageOrCurrent then falls back to the current page.
WorkPage* pageOfRequester(AppView* requester) {
    return requester ? WorkPage::pageOfWindow(requester->viewWindow()) : nullptr;
}

// Opens at most one new view per call. An empty pointer is also what comes back when a live view
// was brought forward, so callers must not read it as an error.
DockedViewPtr showOrAdd(const char* className, ModelCreator create, Session* session, IMetaObjectModel* model,
                        AppView* requester) {
    if (AppView* live = findLiveView(className, model)) {
        live->activate();
        live->viewWindow()->SetFocus();
        return DockedViewPtr();
    }
    return addModelViewToPage(create, session, model, pageOfRequester(requester));
}

}  // namespace

// Replaces the whole set. To change one hook and keep the others, start from a copy of
// viewCreationHooks().
void setViewCreationHooks(ViewCreationHooks hooks) { creationHooks() = std::move(hooks); }

namespace {
const vorn::HookSlot kHookSlotViewCreationHooks("ViewCreationHooks", [] {
    // True as soon as one of these hooks is set. It does not say that the set is complete, so each
    // use still tests the hook it needs.
    const auto& h = creationHooks();
    return bool(h.currentWorkPage) || bool(h.pickObject) || bool(h.commandLabel) || bool(h.wizardTree);
});
}  // namespace

const ViewCreationHooks& viewCreationHooks() { return creationHooks(); }

// ---- the per-class creator ----

DockedViewPtr createDockedView(const String& className, Session* session, wxWindow* parent, const String& title,
                               AppView** out) {
    // A session without a calibration gets no views at all, and the check comes before anything is
    // created.
    if (!parent || !session || !session->calibration()) return DockedViewPtr();
    wxWindow* top = wxGetTopLevelParent(parent);
    // Holds back repainting of the whole top-level window while the view is built and wrapped. The
    // destructor releases it on each way out, including a throw.
    wxWindowUpdateLocker freeze(top ? top : parent);
    wxWindow* window = ViewRegistry::instance().create(className, parent);
    auto* view = dynamic_cast<AppView*>(window);
    if (!view) {
        // The name was registered, but its window is no AppView. It already hangs under the parent
        // and has to be destroyed here, as nobody else will learn of it. An unknown name gives a
        // null window and ends here as well.
        if (window) window->Destroy();
        return DockedViewPtr();
    }
    // The session is set before the title and icon are read for the docked window, so a view that
    // derives either from its session can do so.
    view->setSession(session);
    view->setTitle(title);
    if (out) *out = view;
    try {
        return DockedViewPtr(new DockedWindow(window, view->title(), view->icon(), 0));
    } catch (...) {
        // The docked window did not come into being and so cannot look after the view. The
        // caller's pointer is nulled before the window goes, so that it does not outlive what it
        // points to.
        if (out) *out = nullptr;
        window->Destroy();
        throw;
    }
}

// Each row gives the creator name, the registered window class, the default title and the prefix
// of script identifiers. Creator names must be unique, since the search stops at the first match;
// classes may repeat, as "ButtonView" does. The names have to match the ones that catalogue
// entries and the functions below ask for.
const std::vector<ViewKind>& viewKinds() {
    static const std::vector<ViewKind> kinds = {
        {"createChannelListView", "ParameterGridPanel", "Channels", ""},
        {"createOptionSelectionListView", "OptionSelectGridPanel", "Option Selection List", ""},
        // The full list is registered under the name layouts carry.
        {"createOptionsFullListView", "OptionsGridPanel", "Option Full List", ""},
        {"createButtonView", "ButtonView", "Button", "button_"},
        {"createActionButtonView", "ButtonView", "", "button_"},
        {"createCheckBoxView", "CheckBoxView", "Check Box", "checkbox_"},
        {"createRadioButtonView", "RadioButtonView", "Radio Button", "radio_"},
        {"createToggleButtonView", "ToggleButtonView", "Toggle Button", "toggle_"},
        {"createComboBoxView", "ComboBoxView", "ComboBox", "cbox_"},
        {"createLabelView", "LabelView", "Label", "label_"},
        {"createScriptGridView", "GridView", "Grid", ""},
        {"createNumberEditView", "NumberEditView", "Number Edit", ""},
        {"createPotView", "PotView", "Dial", ""},
        {"createSignalGeneratorView", "SignalGenView", "Signal Generator", ""},
        {"createOptionEditorView", "OptionEditorView", "Option Editor", ""},
        {"createGroupView", "GroupPanel", "Group", ""},
        {"createWizardListView", "WizardListView", "Wizard List", ""},
        {"createWizardView", "WizardView", "Wizard", ""},
        {"createMediaView", "MediaView", "Media", ""},
        {"createNotesView", "NotesView", "Notes", ""},
        {"createImageView", "BitmapView", "Image", ""},
        {"createCanTelemetryView", "CanTelemetrySetupView", "CAN Telemetry", ""},
        {"createCanReceiveView", "CANRxSetupView", "CAN Receive", ""},
        {"createSequencerView", "SequencerView", "Sequencer", ""},
        {"createAuditView", "AuditView", "Audit", ""},
        {"createAspectSelectorView", "AspectSelectorView", "Aspect", ""},
        {"createPinoutView", "PinoutView", "Pinout", ""},
        {"createUnitSelectorView", "UnitSelectorView", "Unit Selector", ""},
        {"createUnitPreferenceView", "UnitPreferenceView", "Unit Preference", ""},
        {"createSensorCalibrationView", "SensorCalibrationView", "Sensor Calibration", ""},
        {"createBarGaugeView", "BarView", "Bar Gauge", ""},
        {"createTachoView", "TachoView", "Tacho", ""},
        {"createScopeView", "ScopePanel", "Scope", ""},
        {"createNumberGaugeView", "NumberView", "Number Gauge", ""},
    };
    return kinds;
}

// The returned pointer leads into the static table and stays valid as long as the program runs. An
// unknown name gives null.
const ViewKind* findViewKind(const std::string& creator) {
    for (const ViewKind& kind : viewKinds())
        if (creator == kind.creator) return &kind;
    return nullptr;
}

// For "createTachoView" this makes the class "TachoView" with the title "Tacho". The script prefix
// of the row is not used here; createCaptioned is the one that applies it.
DockedViewPtr createViewOfKind(const std::string& creator, Session* session, wxWindow* parent, AppView** out) {
    const ViewKind* kind = findViewKind(creator);
    if (!kind) return DockedViewPtr();
    return createDockedView(String(kind->className), session, parent, String(kind->defaultTitle), out);
}

// ---- views of an object model ----

DockedViewPtr createGridView(Session* session, wxWindow* parent, IMetaObjectModel* model, AppView** out) {
    return createModelView(session, parent, model, "TableGridPanel", "MapGridPanel", " Grid", out);
}

DockedViewPtr createGraphView(Session* session, wxWindow* parent, IMetaObjectModel* model, AppView** out) {
    return createModelView(session, parent, model, "TableGraphView", "Graph3D", " Graph", out);
}

DockedViewPtr createSliceView(Session* session, wxWindow* parent, IMetaObjectModel* model, int axis, int index,
                              AppView** out) {
    AppView* view = nullptr;
    // The same class is given for tables and maps, so the number of axes makes no difference. The
    // view is caught in a local because the slice has to be set even when the caller passed no out
    // pointer.
    DockedViewPtr docked = createModelView(session, parent, model, "MapSliceView", "MapSliceView", " Slice", &view);
    // The slice is set after createModelView has handed over the model, since axis and index refer
    // to that model. With -1 the view keeps the slice it starts with.
    if (docked && axis != -1)
        if (ICreatedView* created = createdView(view)) created->setSlice(axis, index);
    if (out) *out = view;
    return docked;
}

DockedViewPtr createSiteTargetView(Session* session, wxWindow* parent, IMetaObjectModel* model, AppView** out) {
    return createModelView(session, parent, model, "MapSiteTargetView", "MapSiteTargetView", " Site Target", out);
}

DockedViewPtr createLogMapControlView(Session* session, wxWindow* parent, vorncom::MetaObject* logMap,
                                      AppView** out) {
    return createModelView(session, parent, modelOf(session, logMap), "LogMapControlView", "LogMapControlView",
                           " Log Map Control", out);
}

namespace {

// A log map's target has no cells of its own: its views are the log map's,
// showing the targets.
vorncom::MetaObject* shownObject(vorncom::MetaObject* object) {
    // Any other object, a null one, and a target without a log map come back unchanged. For a
    // target of log map L the model, and with it the title, is that of L.
    if (!object || !object->asLogMapTarget() || !object->logMap()) return object;
    return object->logMap();
}

DockedViewPtr showingTargetsOf(vorncom::MetaObject* object, DockedViewPtr docked, AppView* view) {
    // Asks the object the caller wanted and not the one from shownObject: after the swap the log
    // map itself no longer tells that its targets were meant.
    if (docked && object && object->asLogMapTarget())
        if (ICreatedView* created = createdView(view)) created->showTargets();
    return docked;
}

}  // namespace

DockedViewPtr createGridViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object) {
    AppView* view = nullptr;
    DockedViewPtr docked = createGridView(session, parent, modelOf(session, shownObject(object)), &view);
    return showingTargetsOf(object, std::move(docked), view);
}

DockedViewPtr createGraphViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object) {
    AppView* view = nullptr;
    DockedViewPtr docked = createGraphView(session, parent, modelOf(session, shownObject(object)), &view);
    return showingTargetsOf(object, std::move(docked), view);
}

// Takes the object as it is, without the swap to the log map that the grid, graph and slice views
// make.
DockedViewPtr createSiteTargetViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object) {
    return createSiteTargetView(session, parent, modelOf(session, object));
}

DockedViewPtr createSliceViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object, int axis,
                                       int index) {
    AppView* view = nullptr;
    DockedViewPtr docked = createSliceView(session, parent, modelOf(session, shownObject(object)), axis, index, &view);
    return showingTargetsOf(object, std::move(docked), view);
}

// ---- lists, controls and the rest ----

DockedViewPtr createChannelListView(Session* session, wxWindow* parent, const String& title, AppView** out) {
    // Passes the title explicitly instead of going through createViewOfKind, which knows just the
    // default one. The fallback text equals the default in viewKinds, and the two should be kept
    // the same.
    return createDockedView(String("ParameterGridPanel"), session, parent, title.empty() ? String("Channels") : title,
                            out);
}

DockedViewPtr createOptionSelectionListView(Session* session, wxWindow* parent, const String& title, AppView** out) {
    return createDockedView(String("OptionSelectGridPanel"), session, parent,
                            title.empty() ? String("Option Selection List") : title, out);
}

DockedViewPtr createOptionsFullListView(Session* session, wxWindow* parent) {
    return createViewOfKind("createOptionsFullListView", session, parent);
}

DockedViewPtr createButtonView(Session* session, wxWindow* parent, AppView** out, const String& caption) {
    return createCaptioned("createButtonView", session, parent, out, caption, true);
}

DockedViewPtr createActionButtonView(Session* session, wxWindow* parent, AppView** out, const String& commandName) {
    const ViewCreationHooks& hooks = creationHooks();
    String title;
    const String wizardPrefix("wizard/");
    // For the command name "wizard/Setup/Idle" the tree is asked for the title of "Setup/Idle".
    // Other names get their label from the commandLabel hook. Where the hook needed is not set,
    // the title stays empty and the button is still created.
    if (commandName.StartsWith(wizardPrefix)) {
        if (IWizardTree* tree = hooks.wizardTree ? hooks.wizardTree() : nullptr)
            title = tree->wizardTitle(commandName.Mid(wizardPrefix.length()));
    } else if (hooks.commandLabel) {
        title = hooks.commandLabel(commandName);
    }
    AppView* view = nullptr;
    DockedViewPtr docked = createDockedView(String("ButtonView"), session, parent, title, &view);
    if (!docked) return docked;
    // The button receives the full command name, with the "wizard/" prefix that was cut off for
    // the title lookup.
    if (ICreatedView* created = createdView(view)) created->setCommandName(commandName);
    view->setScriptId("button_" + AppView::makeScriptIdentifier(title));
    if (out) *out = view;
    return docked;
}

DockedViewPtr createCheckBoxView(Session* session, wxWindow* parent, AppView** out, const String& caption) {
    return createCaptioned("createCheckBoxView", session, parent, out, caption, true);
}

DockedViewPtr createRadioButtonView(Session* session, wxWindow* parent, AppView** out, const String& caption) {
    return createCaptioned("createRadioButtonView", session, parent, out, caption, true);
}

DockedViewPtr createToggleButtonView(Session* session, wxWindow* parent, AppView** out, const String& caption) {
    return createCaptioned("createToggleButtonView", session, parent, out, caption, true);
}

DockedViewPtr createComboBoxView(Session* session, wxWindow* parent, AppView** out, const String& caption) {
    // The last argument is false, so the caption is not handed to the control itself; it still
    // names the docked window and the script identifier.
    return createCaptioned("createComboBoxView", session, parent, out, caption, false);
}

DockedViewPtr createLabelView(Session* session, wxWindow* parent, AppView** out, const String& caption) {
    return createCaptioned("createLabelView", session, parent, out, caption, true);
}

DockedViewPtr createScriptGridView(Session* session, wxWindow* parent, AppView** out, const String& caption) {
    const String title = caption.empty() ? String("Grid") : caption;
    AppView* view = nullptr;
    DockedViewPtr docked = createDockedView(String("GridView"), session, parent, title, &view);
    if (!docked) return docked;
    docked->setTitle(title);
    view->setScriptId(std::string(caption.utf8_str()));
    if (out) *out = view;
    return docked;
}

DockedViewPtr createOptionEditorView(Session* session, wxWindow* parent, AppView** out) {
    AppView* view = nullptr;
    DockedViewPtr docked = createViewOfKind("createOptionEditorView", session, parent, &view);
    if (!docked) return docked;
    // The editor is titled after the object the user picks for it.
    if (ICreatedView* created = createdView(view)) created->selectObject();
    // The docked window was built with the default title, so it has to be given the view's title
    // again after the selection.
    docked->setTitle(view->title());
    if (out) *out = view;
    return docked;
}

DockedViewPtr createWizardView(Session* session, wxWindow* parent, AppView** out, const String& wizardPath) {
    AppView* view = nullptr;
    DockedViewPtr docked = createViewOfKind("createWizardView", session, parent, &view);
    if (!docked) return docked;
    if (ICreatedView* created = createdView(view)) created->setWizardPath(wizardPath);
    // The view takes its wizard's title.
    docked->setTitle(view->title());
    if (out) *out = view;
    return docked;
}

DockedViewPtr createSensorCalibrationView(Session* session, wxWindow* parent, vorncom::MetaObject* channel,
                                          AppView** out) {
    // A channel named Boost gives "Boost Calibration", and the script identifier is formed from
    // the same text. Without a channel the general title is used.
    const String title = channel ? channel->name() + String(" Calibration") : String("Sensor Calibration");
    AppView* view = nullptr;
    DockedViewPtr docked = createDockedView(String("SensorCalibrationView"), session, parent, title, &view);
    if (!docked) return docked;
    if (ICreatedView* created = createdView(view)) created->setChannel(channel);
    docked->setTitle(title);
    view->setScriptId(AppView::makeScriptIdentifier(title));
    if (out) *out = view;
    return docked;
}

// ---- gauges ----

DockedViewPtr createBarGaugeView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel, AppView** out) {
    // The four gauge creators differ in the table row alone; the channel handling, the picker and
    // the titles are those of createGauge.
    return createGauge("createBarGaugeView", session, parent, channel, out);
}

DockedViewPtr createTachoView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel, AppView** out) {
    return createGauge("createTachoView", session, parent, channel, out);
}

DockedViewPtr createScopeView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel, AppView** out) {
    return createGauge("createScopeView", session, parent, channel, out);
}

DockedViewPtr createNumberGaugeView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel,
                                    AppView** out) {
    return createGauge("createNumberGaugeView", session, parent, channel, out);
}

// ---- pickers ----

vorncom::MetaObject* pickChannel(wxWindow* parent, vorncom::Vyn* definition) {
    const ViewCreationHooks& hooks = creationHooks();
    if (!hooks.pickObject || !definition) return nullptr;
    vorncom::MetaObject* chosen = hooks.pickObject(parent, definition, String("Pick Channel"));
    // An object that is no parameter is treated like a cancelled pick, so callers get either a
    // usable channel or null.
    return chosen && chosen->asParameter() ? chosen : nullptr;
}

String selectWizard(wxWindow* parent) {
    const ViewCreationHooks& hooks = creationHooks();
    IWizardTree* tree = hooks.wizardTree ? hooks.wizardTree() : nullptr;
    // A missing tree and a selection left empty look the same to the caller: an empty path.
    return tree ? tree->pickWizard(parent) : String();
}

DockedViewPtr createWizardViewBySelection(Session* session, wxWindow* parent) {
    // The wizard is chosen before anything is created, so cancelling leaves no empty view behind.
    const String path = selectWizard(parent);
    if (path.empty()) return DockedViewPtr();
    return createWizardView(session, parent, nullptr, path);
}

// ---- placing and reusing ----

DockedViewPtr addGridViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page) {
    return addModelViewToPage(&createGridView, session, model, page);
}

DockedViewPtr addGraphViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page) {
    return addModelViewToPage(&createGraphView, session, model, page);
}

DockedViewPtr addSiteTargetViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page) {
    return addModelViewToPage(&createSiteTargetView, session, model, page);
}

// Axis and index do not fit the ModelCreator signature, so the steps of addModelViewToPage are
// repeated here: settle the page, create the view under it, place it.
DockedViewPtr addSliceViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page, int axis, int index) {
    page = pageOrCurrent(page);
    if (!page) return DockedViewPtr();
    return placeAndActivate(page, createSliceView(session, page, model, axis, index));
}

DockedViewPtr addGridViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page) {
    page = pageOrCurrent(page);
    if (!page) return DockedViewPtr();
    // Goes through the object creator, not through a model, because that is where a log map target
    // is swapped for its log map and told to show the targets.
    return placeAndActivate(page, createGridViewForObject(session, page, object));
}

DockedViewPtr addGraphViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page) {
    page = pageOrCurrent(page);
    if (!page) return DockedViewPtr();
    return placeAndActivate(page, createGraphViewForObject(session, page, object));
}

DockedViewPtr addSiteTargetViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page) {
    // The shorter way through the model is enough here, since site target views make no such swap.
    return addSiteTargetViewToPage(session, modelOf(session, object), page);
}

DockedViewPtr addSliceViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page, int axis,
                                          int index) {
    page = pageOrCurrent(page);
    if (!page) return DockedViewPtr();
    return placeAndActivate(page, createSliceViewForObject(session, page, object, axis, index));
}

DockedViewPtr placeLogMapControlView(Session* session, vorncom::MetaObject* logMap, WorkPage* page) {
    page = pageOrCurrent(page);
    if (!page) return DockedViewPtr();
    return placeAndActivate(page, createLogMapControlView(session, page, logMap));
}

// Differs from showOrAddMapGraphView in the class it looks for; a new view gets its class from the
// model's axes either way. Use this one for one-axis models: with any other, the open graph is of
// class "Graph3D", is not found, and a second one is added.
DockedViewPtr showOrAddGraphView(Session* session, IMetaObjectModel* model, AppView* requester) {
    return showOrAdd("TableGraphView", &createGraphView, session, model, requester);
}

DockedViewPtr showOrAddMapGraphView(Session* session, IMetaObjectModel* model, AppView* requester) {
    return showOrAdd("Graph3D", &createGraphView, session, model, requester);
}

DockedViewPtr showOrAddGridView(Session* session, IMetaObjectModel* model, AppView* requester) {
    return showOrAdd("MapGridPanel", &createGridView, session, model, requester);
}

DockedViewPtr showOrAddSliceView(Session* session, IMetaObjectModel* model, AppView* requester, int axis,
                                 int index) {
    if (AppView* live = findLiveView("MapSliceView", model)) {
        // A live slice view is moved to the requested slice before it is brought forward. With -1
        // it stays on the slice the user last had.
        if (axis != -1)
            if (ICreatedView* created = createdView(live)) created->setSlice(axis, index);
        live->activate();
        live->viewWindow()->SetFocus();
        return DockedViewPtr();
    }
    return addSliceViewToPage(session, model, pageOfRequester(requester), axis, index);
}

DockedViewPtr showOrAddSiteTargetView(Session* session, IMetaObjectModel* model, AppView* requester) {
    return showOrAdd("MapSiteTargetView", &createSiteTargetView, session, model, requester);
}

// ---- live views ----

void addLiveView(const String& className, wxWindow* view) {
    // The list is made on first use. A view added twice is listed twice, so registration should
    // happen once per view.
    if (view) liveViewLists()[className].emplace_back(view);
}

void removeLiveView(const String& className, wxWindow* view) {
    auto it = liveViewLists().find(className);
    if (it == liveViewLists().end()) return;
    // Drops each entry of the view, duplicates included, and clears out dead references on the
    // same pass.
    std::erase_if(it->second, [view](const wxWeakRef<wxWindow>& w) { return !w.get() || w.get() == view; });
}

// Returns a copy, so the caller may open or close views while looping without upsetting the stored
// list. Dead references are removed first, so the result holds no nulls. The pointers are plain
// ones and must not be kept beyond the moment, as a window may be destroyed later.
std::vector<wxWindow*> liveViews(const String& className) {
    std::vector<wxWindow*> out;
    auto it = liveViewLists().find(className);
    if (it == liveViewLists().end()) return out;
    std::erase_if(it->second, [](const wxWeakRef<wxWindow>& w) { return !w.get(); });
    for (const wxWeakRef<wxWindow>& w : it->second) out.push_back(w.get());
    return out;
}

}  // namespace vorn
