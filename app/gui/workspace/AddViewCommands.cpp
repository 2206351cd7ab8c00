/*
 * Turns a menu entry or a view kind into a command that creates one or more views and places them
 * on a work page. Small factories (single, ofKind, perChannel, perObject, labelled) wrap the view
 * creators into one PageCommand shape, and addSingle or addObjectView does the placing. The menu
 * functions store these commands through bind, which looks up the page and the session again when
 * the entry is run; addViewOfKind builds one and runs it at once with the session it is given.
 * Questions to the user go through a shared set of replaceable hooks, some of which fall back to a
 * real dialog. A command returns true when at least one view was added.
 */
#include "app/gui/workspace/AddViewCommands.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/BitmapPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <initializer_list>
#include <memory>

namespace vorn {

namespace gw = gui::wx;

namespace {

// A function-local static is constructed on first use, so code that runs during the static
// initialisation of another source file still finds a constructed set of hooks.
AddViewHooks& addViewHookStore() {
    static AddViewHooks hooks;
    return hooks;
}

gw::Icon icon(const char* name) { return gw::findThemedPng(String(name)); }

// Null when no hook is set or the hook has no session to give, so a command run from the menu has
// to cope with a null session.
Session* currentSession() {
    const WorkPageHooks& hooks = workPageHooks();
    return hooks.currentSession ? hooks.currentSession() : nullptr;
}

// Dialogs are parented to the top-level window around the page; the page itself stands in when
// wxWidgets finds none.
wxWindow* dialogParent(WorkPage& page) {
    wxWindow* top = wxGetTopLevelParent(&page);
    return top ? top : &page;
}

// A command over the page, which may be gone when the menu runs it.
using PageCommand = std::function<bool(WorkPage& page, Session* session)>;

// Wraps a command for a menu entry. The page is held by weak reference, so an entry that is run
// after the page was destroyed does nothing instead of using a dangling reference.
std::function<void()> bind(WorkPage& page, PageCommand command) {
    wxWeakRef<WorkPage> alive(&page);
    return [alive, command = std::move(command)] {
        // The session is asked for here, at the click, not when the menu was filled, so a session
        // change in between is seen. The command's result is dropped, as a menu entry has no one
        // to report it to.
        if (WorkPage* target = alive.get()) command(*target, currentSession());
    };
}

// Gauges and controls take the page's border and title switches.
bool addSingle(WorkPage& page, const DockedViewPtr& docked) {
    if (!docked) return false;
    // The guarded pointer is tested after addWindow, so true means that the window outlived being
    // added, not merely that it was created.
    RefCountedGuardedPtr<DockedWindow> keep = docked;
    page.addWindow(docked.get());
    return static_cast<bool>(keep);
}

// Map and table views keep their own border and title.
bool addObjectView(WorkPage& page, const DockedViewPtr& docked) {
    if (!docked) return false;
    RefCountedGuardedPtr<DockedWindow> keep = docked;
    // The window must be on the page and still exist before it is given a position; a refusal by
    // placeInPage or a window gone by then ends the command as not added.
    if (!placeInPage(&page, docked.get()) || !keep) return false;
    placeInFreeSpace(page.dockArea(), docked.get());
    return true;
}

// Asks for the objects a command works on. Without a session, its vyn() or a pickObjects hook the
// result is empty, which callers treat like a dialog left without a choice: nothing is added.
// Unlike prompt, there is no built-in dialog to fall back on.
std::vector<vorncom::MetaObject*> pick(WorkPage& page, Session* session, const char* title, AddViewPick what) {
    const AddViewHooks& hooks = addViewHookStore();
    if (!session || !session->vyn() || !hooks.pickObjects) return {};
    return hooks.pickObjects(dialogParent(page), session->vyn(), tr(title), what);
}

// A client's call cannot answer a dialog, and nobody may be there to: the
// dialog is withheld, saying why, and the command adds nothing.
bool withheld(const char* caption) {
    // The caption leads the reason, so a withheld label prompt is explained, before translation,
    // with "Label: the command asks in a dialog".
    return withholdDialog(dialogNotShownReason(tr(caption) + String(": ") + tr("the command asks in a dialog"), "answer"));
}

// Returns an empty string when the dialog is withheld. Callers cannot tell that from an empty
// answer and give up in both cases. The check comes before the hook, so an installed promptText is
// not asked either when dialogs are withheld.
String prompt(WorkPage& page, const char* caption, const char* message) {
    if (withheld(caption)) return String();
    const AddViewHooks& hooks = addViewHookStore();
    if (hooks.promptText) return hooks.promptText(dialogParent(page), tr(caption), tr(message));
    return gw::msgbox::AppGetTextFromUser(tr(message), tr(caption), icon("rename.png"), dialogParent(page), String());
}

// For creators that need nothing but the session and the parent. The creator is called when the
// command runs, so filling a menu creates no view.
PageCommand single(DockedViewPtr (*create)(Session*, wxWindow*)) {
    return [create](WorkPage& page, Session* session) { return addSingle(page, create(session, &page)); };
}

// For creators known by name to createViewOfKind. The lambda keeps only the pointer, so the name
// has to outlive the menu; string literals do.
PageCommand ofKind(const char* creator) {
    return [creator](WorkPage& page, Session* session) {
        return addSingle(page, createViewOfKind(creator, session, &page));
    };
}

using GaugeCreator = DockedViewPtr (*)(Session*, wxWindow*, vorncom::MetaObject*&, AppView**);

// Makes one gauge for each picked channel. A channel that yields no view does not stop the others,
// and the command succeeds when at least one gauge was added.
PageCommand perChannel(GaugeCreator create) {
    return [create](WorkPage& page, Session* session) {
        bool added = false;
        for (vorncom::MetaObject* channel : pick(page, session, "Pick Channel(s)", AddViewPick::Channels)) {
            // The creator takes the pointer by non-const reference and may change it, so it gets a
            // variable of its own.
            vorncom::MetaObject* chosen = channel;
            if (!chosen) continue;
            // addSingle stands left of the || on purpose: with "added || addSingle(...)" the short
            // circuit would skip every channel after the first success, and picking three channels
            // would give one gauge.
            added = addSingle(page, create(session, &page, chosen, nullptr)) || added;
        }
        return added;
    };
}

using ObjectCreator = std::function<DockedViewPtr(Session*, wxWindow*, vorncom::MetaObject*)>;

// The object counterpart of perChannel: one view per picked object, skipping nulls, placed by
// addObjectView. The title is kept as a bare pointer and translated only when the command runs, so
// it must be a literal or live as long as the menu.
PageCommand perObject(const char* title, AddViewPick what, ObjectCreator create) {
    return [title, what, create = std::move(create)](WorkPage& page, Session* session) {
        bool added = false;
        for (vorncom::MetaObject* object : pick(page, session, title, what))
            if (object) added = addObjectView(page, create(session, &page, object)) || added;
        return added;
    };
}

using CaptionedCreator = DockedViewPtr (*)(Session*, wxWindow*, AppView**, const String&);

// Asks for one text and hands it to the creator, which takes it as its last argument. Caption and
// message are stored as pointers, so they need the lifetime of a literal.
PageCommand labelled(CaptionedCreator create, const char* caption, const char* message) {
    return [create, caption, message](WorkPage& page, Session* session) {
        const String text = prompt(page, caption, message);
        // An empty text means cancelled, withheld or left blank; in each case no view is created.
        if (text.empty()) return false;
        return addSingle(page, create(session, &page, nullptr, text));
    };
}

// These wrappers bring creators with differing parameter lists to the one three-argument shape
// that perObject stores, so the same creator can serve maps, tables, log maps and targets.
DockedViewPtr graphOf(Session* s, wxWindow* p, vorncom::MetaObject* o) { return createGraphViewForObject(s, p, o); }
DockedViewPtr gridOf(Session* s, wxWindow* p, vorncom::MetaObject* o) { return createGridViewForObject(s, p, o); }
DockedViewPtr sliceOf(Session* s, wxWindow* p, vorncom::MetaObject* o) {
    return createSliceViewForObject(s, p, o, -1, 0);
}
DockedViewPtr targetOf(Session* s, wxWindow* p, vorncom::MetaObject* o) {
    return createSiteTargetViewForObject(s, p, o);
}
DockedViewPtr controllerOf(Session* s, wxWindow* p, vorncom::MetaObject* o) {
    return createLogMapControlView(s, p, o);
}

// Runs the button dialog and creates the kind of button that was asked for. The label may be empty
// here, unlike in the labelled commands, because an immediate OK is a valid answer.
bool addButton(WorkPage& page, Session* session) {
    const AddViewHooks& hooks = addViewHookStore();
    const AddButtonCommands commands = hooks.buttonCommands ? hooks.buttonCommands() : AddButtonCommands();
    if (withheld("Add Button")) return false;
    auto dialog = std::make_unique<AddButtonDialog>(dialogParent(page), commands);
    // The runButtonDialog hook replaces the modal loop but gets the real dialog, so it can fill in
    // the controls and the answer is read from them in the same way.
    const bool ok = hooks.runButtonDialog ? hooks.runButtonDialog(*dialog) : dialog->ShowModal() == wxID_OK;
    DockedViewPtr docked;
    if (ok) {
        if (dialog->labelChosen())
            docked = createButtonView(session, &page, nullptr, dialog->label());
        else
            docked = createActionButtonView(session, &page, nullptr, dialog->commandKey());
    }
    // The dialog is destroyed only after its label or key was read and before the button goes on
    // the page. After a cancel docked is still empty, and addSingle turns that into false.
    dialog.reset();
    return addSingle(page, docked);
}

// The image view asks for its picture once it stands on the page.
bool addImage(WorkPage& page, Session* session) {
    // Checked before anything is created, so a withheld question does not leave an image view
    // without a picture on the page.
    if (withheld("Select image")) return false;
    DockedViewPtr docked = createViewOfKind("createImageView", session, &page);
    if (!addSingle(page, docked)) return false;
    RCPtr<DockedWindowInfo> info = docked->activeInfo();
    // The view is already on the page, so the outcome of the question does not alter the result:
    // the command returns true even if no picture is chosen. A window of another class is simply
    // not asked for one.
    if (auto* view = info ? dynamic_cast<BitmapPanelBase*>(info->window()) : nullptr) askForImage(*view);
    return true;
}

bool addSensorCalibration(WorkPage& page, Session* session) {
    const std::vector<vorncom::MetaObject*> picked = pick(page, session, "Pick Table", AddViewPick::OneTable);
    // One view is made from one table, so only the first picked object is used, and a null there
    // counts as nothing picked.
    if (picked.empty() || !picked.front()) return false;
    return addSingle(page, createSensorCalibrationView(session, &page, picked.front()));
}

bool addWizard(WorkPage& page, Session* session) {
    if (withheld("Add Wizard View")) return false;
    const String path = selectWizard(dialogParent(page));
    // An empty path means that no wizard was selected, and no view is created.
    if (path.empty()) return false;
    return addSingle(page, createWizardView(session, &page, nullptr, path));
}

// helpId names the add command the entry does the work of: F1 on the entry
// finds that command's page, which names the entry as this menu shows it.
void entry(WorkPage& page, gw::MenuPopup& menu, const char* label, const char* iconName, PageCommand command,
           const char* helpId = nullptr) {
    // The command is moved into the bound closure, so each entry owns its own copy. The help id is
    // set only when append returned an item and the caller gave an id.
    gw::MenuItem* item = menu.append(tr(label), icon(iconName), bind(page, std::move(command)));
    if (item && helpId) item->setHelpId(helpId);
}

PageCommand channelList() {
    return [](WorkPage& p, Session* s) { return addSingle(p, createChannelListView(s, &p, String())); };
}
PageCommand optionSelectionList() {
    return [](WorkPage& p, Session* s) { return addSingle(p, createOptionSelectionListView(s, &p, String())); };
}
PageCommand optionEditor() {
    return [](WorkPage& p, Session* s) { return addSingle(p, createOptionEditorView(s, &p)); };
}

// Maps a kind to the command that adds it, built from the same factories as the menu entries. A
// kind added to PageViewKind needs a case here and also one in creatorOfKind or viewClassesOfKind,
// or its view classes stay unknown.
PageCommand commandOfKind(PageViewKind kind) {
    using K = PageViewKind;
    switch (kind) {
        case K::MapGraph: return perObject("Pick Map(s)", AddViewPick::Maps, graphOf);
        case K::MapGrid: return perObject("Pick Map(s)", AddViewPick::Maps, gridOf);
        case K::MapSlice: return perObject("Pick Map(s)", AddViewPick::Maps, sliceOf);
        case K::MapSiteTarget: return perObject("Pick Map(s)", AddViewPick::Maps, targetOf);
        case K::TableGraph: return perObject("Pick Table(s)", AddViewPick::Tables, graphOf);
        case K::TableGrid: return perObject("Pick Table(s)", AddViewPick::Tables, gridOf);
        case K::LogMapController: return perObject("Pick Log Map(s)", AddViewPick::LogMaps, controllerOf);
        case K::LogMapGraph: return perObject("Pick Log Map(s)", AddViewPick::LogMaps, graphOf);
        case K::LogMapGrid: return perObject("Pick Log Map(s)", AddViewPick::LogMaps, gridOf);
        case K::LogMapSlice: return perObject("Pick Log Map(s)", AddViewPick::LogMaps, sliceOf);
        case K::LogMapSiteTarget: return perObject("Pick Log Map(s)", AddViewPick::LogMaps, targetOf);
        case K::LogMapTargetGraph: return perObject("Pick Log Map Target(s)", AddViewPick::LogMapTargets, graphOf);
        case K::LogMapTargetGrid: return perObject("Pick Log Map Target(s)", AddViewPick::LogMapTargets, gridOf);
        case K::LogMapTargetSlice: return perObject("Pick Log Map Target(s)", AddViewPick::LogMapTargets, sliceOf);
        case K::Notes: return ofKind("createNotesView");
        case K::OptionSelectionList: return optionSelectionList();
        case K::OptionsFullList: return single(&createOptionsFullListView);
        case K::ChannelList: return channelList();
        case K::Audit: return ofKind("createAuditView");
        case K::AspectSelector: return ofKind("createAspectSelectorView");
        case K::BarGauge: return perChannel(&createBarGaugeView);
        case K::NumberGauge: return perChannel(&createNumberGaugeView);
        case K::Scope: return perChannel(&createScopeView);
        case K::Tacho: return perChannel(&createTachoView);
        case K::Image: return &addImage;
        case K::Label: return labelled(&createLabelView, "Label", "Enter Label Text");
        case K::Group: return ofKind("createGroupView");
        case K::Button: return &addButton;
        case K::CheckBox: return labelled(&createCheckBoxView, "Check Box", "Enter Label");
        case K::RadioButton: return labelled(&createRadioButtonView, "Radio Button", "Enter Label");
        case K::ToggleButton: return labelled(&createToggleButtonView, "Toggle Button", "Enter Label");
        // The prompted text is passed on the same way as a label, but here, as for GridView, the
        // user is asked for a script ID.
        case K::ComboBox: return labelled(&createComboBoxView, "ComboBox", "Enter Script ID");
        case K::NumberEdit: return ofKind("createNumberEditView");
        case K::Dial: return ofKind("createPotView");
        case K::OptionEditor: return optionEditor();
        case K::GridView: return labelled(&createScriptGridView, "GridView", "Enter Script ID");
        case K::Sequencer: return ofKind("createSequencerView");
        case K::SignalGenerator: return ofKind("createSignalGeneratorView");
        case K::Pinout: return ofKind("createPinoutView");
        case K::WizardList: return ofKind("createWizardListView");
        case K::Wizard: return &addWizard;
        case K::CanTelemetry: return ofKind("createCanTelemetryView");
        case K::CanReceive: return ofKind("createCanReceiveView");
    }
    // Reached by a value without a case. The empty command is what addViewOfKind tests for.
    return {};
}

// The creator of the view kind behind a kind of fixed class.
const char* creatorOfKind(PageViewKind kind) {
    using K = PageViewKind;
    switch (kind) {
        case K::Notes: return "createNotesView";
        case K::OptionSelectionList: return "createOptionSelectionListView";
        case K::OptionsFullList: return "createOptionsFullListView";
        case K::ChannelList: return "createChannelListView";
        case K::Audit: return "createAuditView";
        case K::AspectSelector: return "createAspectSelectorView";
        case K::BarGauge: return "createBarGaugeView";
        case K::NumberGauge: return "createNumberGaugeView";
        case K::Scope: return "createScopeView";
        case K::Tacho: return "createTachoView";
        case K::Image: return "createImageView";
        case K::Label: return "createLabelView";
        case K::Group: return "createGroupView";
        case K::Button: return "createButtonView";
        case K::CheckBox: return "createCheckBoxView";
        case K::RadioButton: return "createRadioButtonView";
        case K::ToggleButton: return "createToggleButtonView";
        case K::ComboBox: return "createComboBoxView";
        case K::NumberEdit: return "createNumberEditView";
        case K::Dial: return "createPotView";
        case K::OptionEditor: return "createOptionEditorView";
        case K::GridView: return "createScriptGridView";
        case K::Sequencer: return "createSequencerView";
        case K::SignalGenerator: return "createSignalGeneratorView";
        case K::Pinout: return "createPinoutView";
        case K::WizardList: return "createWizardListView";
        case K::Wizard: return "createWizardView";
        case K::CanTelemetry: return "createCanTelemetryView";
        case K::CanReceive: return "createCanReceiveView";
        // The map, log map and table kinds end here: they are made per object, and
        // viewClassesOfKind names their classes itself before asking this function.
        default: return nullptr;
    }
}

}  // namespace

std::vector<const char*> viewClassesOfKind(PageViewKind kind) {
    using K = PageViewKind;
    switch (kind) {
        // The class depends on the object as well as the view: maps, log maps and log map targets
        // share "Graph3D", while a table graph, though added through the same graphOf, is a
        // "TableGraphView".
        case K::MapGraph: case K::LogMapGraph: case K::LogMapTargetGraph: return {"Graph3D"};
        case K::MapGrid: case K::LogMapGrid: case K::LogMapTargetGrid: return {"MapGridPanel"};
        case K::MapSlice: case K::LogMapSlice: case K::LogMapTargetSlice: return {"MapSliceView"};
        case K::MapSiteTarget: case K::LogMapSiteTarget: return {"MapSiteTargetView"};
        case K::TableGraph: return {"TableGraphView"};
        case K::TableGrid: return {"TableGridPanel"};
        case K::LogMapController: return {"LogMapControlView"};
        default: break;
    }
    // The remaining kinds go through the view kind table: Notes gives "createNotesView", and the
    // class name comes from the entry findViewKind returns for it. A kind without a creator, or a
    // creator without an entry, gives an empty list.
    const char* creator = creatorOfKind(kind);
    const ViewKind* fixed = creator ? findViewKind(creator) : nullptr;
    if (!fixed) return {};
    return {fixed->className};
}

// Adds a view without a menu, for the session passed in rather than the current one. The layout
// lock is tested here because the commands themselves do not look at it.
bool addViewOfKind(WorkPage& page, Session* session, PageViewKind kind) {
    if (page.isLayoutLocked()) return false;
    const PageCommand command = commandOfKind(kind);
    // The command is tested first because calling an empty std::function throws
    // std::bad_function_call.
    return command && command(page, session);
}

// Replaces the whole set, so a hook left empty in the argument is cleared even if it was set
// before.
void setAddViewHooks(AddViewHooks hooks) { addViewHookStore() = std::move(hooks); }

// Gives the same lists that addButton passes to its dialog; both are empty without a
// buttonCommands hook.
AddButtonCommands addViewButtonCommands() {
    const AddViewHooks& hooks = addViewHookStore();
    return hooks.buttonCommands ? hooks.buttonCommands() : AddButtonCommands();
}

namespace {
// Reports the slot as filled as soon as one of the four hooks is set, so a true answer does not
// say which of them is there.
const vorn::HookSlot kHookSlotAddViewHooks("AddViewHooks", [] {
    const auto& h = addViewHookStore();
    return bool(h.pickObjects) || bool(h.promptText) || bool(h.buttonCommands) || bool(h.runButtonDialog);
});
}  // namespace

void addAddViewMenuItems(WorkPage& page, gw::MenuPopup& menu) {
    // With a locked layout the menu gets no add entries at all. The lock is read while the menu is
    // filled, and the bound commands do not read it again.
    if (page.isLayoutLocked()) return;
    entry(page, menu, "Aspect Selector", "aspect.png", ofKind("createAspectSelectorView"), "actions/addAspectSelector");
    entry(page, menu, "Audit", "audit.png", ofKind("createAuditView"), "actions/addAuditView");
    entry(page, menu, "Bar Gauge...", "gauge-bar.png", perChannel(&createBarGaugeView), "actions/addBarGauge");
    entry(page, menu, "Button", "button.png", &addButton, "actions/addButton");
    entry(page, menu, "CAN Telemetry", "can-bus.png", ofKind("createCanTelemetryView"), "actions/addCanTelemetryView");
    entry(page, menu, "CAN Rx", "can-signal.png", ofKind("createCanReceiveView"), "actions/addCanRxView");
    entry(page, menu, "&Channel List", "parameter.png", channelList(), "actions/addChannelList");
    entry(page, menu, "&Check Box", "checkbox.png", labelled(&createCheckBoxView, "Check Box", "Enter Label"),
          "actions/addCheckBox");
    entry(page, menu, "&Combo Box", "drop-down.png", labelled(&createComboBoxView, "ComboBox", "Enter Script ID"),
          "actions/addComboBox");
    entry(page, menu, "Dial", "potbox.png", ofKind("createPotView"), "actions/addDial");
    entry(page, menu, "&Grid View", "grid.png", labelled(&createScriptGridView, "GridView", "Enter Script ID"),
          "actions/addGridView");
    entry(page, menu, "Group", "gauge-group.png", ofKind("createGroupView"), "actions/addGroup");
    entry(page, menu, "Image", "gauge-image.png", &addImage, "actions/addImage");
    entry(page, menu, "Label", "gauge-text.png", labelled(&createLabelView, "Label", "Enter Label Text"),
          "actions/addLabel");

    // The entries that ask for objects of one kind, each a view per object.
    struct ObjectEntry {
        // The texts are plain pointers to literals. The title in particular is still used when the
        // entry is run, long after this table is gone.
        const char* label;
        const char* icon;
        const char* title;
        AddViewPick pick;
        ObjectCreator create;
        const char* helpId;
    };
    // Each entry's creator is copied into its command, because the initializer list lives only for
    // the duration of the call. The page is captured by reference for that same short time; the
    // stored commands hold it weakly through bind.
    const auto objectEntries = [&page](gw::MenuPopup& into, std::initializer_list<ObjectEntry> entries) {
        for (const ObjectEntry& e : entries)
            entry(page, into, e.label, e.icon, perObject(e.title, e.pick, e.create), e.helpId);
    };
    const char* const logMapsTitle = "Pick Log Map(s)";
    const char* const targetsTitle = "Pick Log Map Target(s)";
    // The target entries at the end of this submenu pick from LogMapTargets instead of LogMaps but
    // reuse the same creators, so the title and the pick kind have to be changed together.
    objectEntries(*menu.appendSubMenu(tr("&Log Map (Automapping)"), icon("logmap-graph.png")),
                  {{"Controller...", "logmap-graph.png", logMapsTitle, AddViewPick::LogMaps, controllerOf,
                    "actions/addLogMapController"},
                   {"Graph...", "logmap-graph.png", logMapsTitle, AddViewPick::LogMaps, graphOf,
                    "actions/addLogMapGraph"},
                   {"Grid...", "logmap-grid.png", logMapsTitle, AddViewPick::LogMaps, gridOf, "actions/addLogMapGrid"},
                   {"Slice...", "logmap-slice.png", logMapsTitle, AddViewPick::LogMaps, sliceOf,
                    "actions/addLogMapSlice"},
                   {"Site Target...", "map-target.png", logMapsTitle, AddViewPick::LogMaps, targetOf,
                    "actions/addLogMapSiteTarget"},
                   {"Target Graph...", "map-graph.png", targetsTitle, AddViewPick::LogMapTargets, graphOf,
                    "actions/addLogMapTargetGraph"},
                   {"Target Grid...", "map-grid.png", targetsTitle, AddViewPick::LogMapTargets, gridOf,
                    "actions/addLogMapTargetGrid"},
                   {"Target Slice...", "map-slice.png", targetsTitle, AddViewPick::LogMapTargets, sliceOf,
                    "actions/addLogMapTargetSlice"}});
    const char* const mapsTitle = "Pick Map(s)";
    objectEntries(*menu.appendSubMenu(tr("&Map"), icon("map-graph.png")),
                  {{"Graph...", "map-graph.png", mapsTitle, AddViewPick::Maps, graphOf, "actions/addMapGraph"},
                   {"Grid...", "map-grid.png", mapsTitle, AddViewPick::Maps, gridOf, "actions/addMapGrid"},
                   {"Slice...", "map-slice.png", mapsTitle, AddViewPick::Maps, sliceOf, "actions/addMapSlice"},
                   {"Site Target...", "map-target.png", mapsTitle, AddViewPick::Maps, targetOf,
                    "actions/addMapSiteTarget"}});

    entry(page, menu, "Notes", "notes.png", ofKind("createNotesView"), "actions/addNotes");
    entry(page, menu, "Number Edit", "numberedit.png", ofKind("createNumberEditView"), "actions/addNumberEdit");
    entry(page, menu, "Number Gauge...", "gauge-value.png", perChannel(&createNumberGaugeView),
          "actions/addNumberGauge");
    entry(page, menu, "&Option Editor", "option.png", optionEditor(), "actions/addOptionEditor");
    entry(page, menu, "Option &Full List", "options-all.png", single(&createOptionsFullListView),
          "actions/addOptionsFull");
    entry(page, menu, "&Option Selection List", "option.png", optionSelectionList(), "actions/addOptions");
    entry(page, menu, "Pinout View", "ecu.png", ofKind("createPinoutView"), "actions/addPinoutView");
    entry(page, menu, "Radio Button", "radio-checked.png",
          labelled(&createRadioButtonView, "Radio Button", "Enter Label"), "actions/addRadioButton");
    // No help id is given here, nor for the two unit entries further down, so entry leaves theirs
    // unset. These three also have no case in commandOfKind.
    entry(page, menu, "Sensor Calibration", "sensor.png", &addSensorCalibration);
    entry(page, menu, "Sequencer", "sequencer.png", ofKind("createSequencerView"), "actions/addSequencer");
    entry(page, menu, "Scope...", "scope.png", perChannel(&createScopeView), "actions/addScope");
    entry(page, menu, "Signal Generator", "generator.png", ofKind("createSignalGeneratorView"), "actions/addSigGen");

    const char* const tablesTitle = "Pick Table(s)";
    objectEntries(*menu.appendSubMenu(tr("&Table"), icon("table-graph.png")),
                  {{"Graph...", "table-graph.png", tablesTitle, AddViewPick::Tables, graphOf, "actions/addTableGraph"},
                   {"Grid...", "table-grid.png", tablesTitle, AddViewPick::Tables, gridOf, "actions/addTableGrid"}});

    entry(page, menu, "Tacho...", "gauge-needle.png", perChannel(&createTachoView), "actions/addTacho");
    entry(page, menu, "Toggle Button", "toggle-button.png",
          labelled(&createToggleButtonView, "Toggle Button", "Enter Label"), "actions/addToggleButton");
    entry(page, menu, "Unit Selector", "units.png", ofKind("createUnitSelectorView"));
    entry(page, menu, "Unit Preference", "units.png", ofKind("createUnitPreferenceView"));
    entry(page, menu, "Wizard List", "wizard.png", ofKind("createWizardListView"), "actions/addWizardListView");
    entry(page, menu, "Wizard", "wizard.png", &addWizard, "actions/addWizardView");
}

// A short, flat choice of the entries above, with "Add" in the labels because no submenu gives the
// context. Commands and help ids are the same as in the full menu, so a change to one of them
// belongs in both places.
void addAddCommonViewMenuItems(WorkPage& page, gw::MenuPopup& menu) {
    if (page.isLayoutLocked()) return;
    entry(page, menu, "Add &Channel List", "parameter.png", channelList(), "actions/addChannelList");
    entry(page, menu, "Add Option &Full List", "options-all.png", single(&createOptionsFullListView),
          "actions/addOptionsFull");
    entry(page, menu, "Add &Option Selection List", "option.png", optionSelectionList(), "actions/addOptions");
    entry(page, menu, "Add Table Graph...", "table-graph.png", perObject("Pick Table(s)", AddViewPick::Tables, graphOf),
          "actions/addTableGraph");
    entry(page, menu, "Add Table Grid...", "table-grid.png", perObject("Pick Table(s)", AddViewPick::Tables, gridOf),
          "actions/addTableGrid");
    entry(page, menu, "Add Map Graph...", "map-graph.png", perObject("Pick Map(s)", AddViewPick::Maps, graphOf),
          "actions/addMapGraph");
    entry(page, menu, "Add Map Grid...", "map-grid.png", perObject("Pick Map(s)", AddViewPick::Maps, gridOf),
          "actions/addMapGrid");
}

}  // namespace vorn
