// Rows of the command table that add a view to the current work page (the
// View menu's "Add ..." entries and the tool bar's Add drop-down), and the
// reset of the channels' observed ranges.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/RecentFilesMenu.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/gui/workspace/WorkPageSupport.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Menu.h"

#include <wx/utils.h>

#include <memory>
#include <vector>

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

using vorn::PageViewKind;

// Looks the frame up on each call, so a caller gets the session current at that moment, or null
// when there is no frame. Its address also serves as the work pages' currentSession hook, so the
// signature has to stay as that hook expects.
Session* frameSession() {
    AppMainFrame* frame = AppMainFrame::instance();
    return frame ? frame->session() : nullptr;
}

// T selects the class of objects the picker lists. An empty result covers a withheld dialog, a
// picker that could not be made, a cancelled dialog and an OK with nothing selected; callers
// cannot tell these apart and treat each as nothing to add.
template <class T>
std::vector<vorncom::MetaObject*> pickSeveral(wxWindow* parent, const String& title) {
    std::vector<vorncom::MetaObject*> picked;
    // A client's call cannot choose in a dialog, and nobody may be there to.
    if (vorn::withholdDialog(
            vorn::dialogNotShownReason(title + String(": ") + vorn::tr("the objects are chosen in a dialog"), "choose")))
        return picked;
    // The dialog is owned here and destroyed on return, so the selection has to be copied into
    // picked before the function ends.
    std::unique_ptr<VynObjectSelectDialog> dialog = createObjectPicker<T>(title, parent, frameSession());
    if (!dialog) return picked;
    // Has to be set before the dialog is shown, as ShowModal returns only once the choice is made.
    dialog->setMultipleSelection(true);
    // The selection is read after OK alone; a cancelled dialog leaves picked empty even if rows
    // were marked in it.
    if (dialog->ShowModal() == wxID_OK) dialog->selectedObjects(picked);
    return picked;
}

// The object pickers of the work pages' add commands, over the frame's
// session: several objects at a time, one for a sensor calibration; a log
// map's target is its target object, shown in views of the log map.
std::vector<vorncom::MetaObject*> pickForPage(wxWindow* parent, const String& title, vorn::AddViewPick what) {
    using Pick = vorn::AddViewPick;
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added pick that is not handled here.
    switch (what) {
        case Pick::Channels: return pickSeveral<vorncom::Parameter>(parent, title);
        case Pick::Maps: return pickSeveral<vorncom::Map>(parent, title);
        case Pick::Tables: return pickSeveral<vorncom::Table>(parent, title);
        case Pick::LogMaps: return pickSeveral<vorncom::LogMap>(parent, title);
        case Pick::LogMapTargets: {
            std::vector<vorncom::MetaObject*> targets;
            // The user picks log maps, but their targets are returned. A log map without a target
            // is dropped: three picked, one of them without a target, give two objects. Two log
            // maps sharing a target give that target twice, as nothing here removes duplicates.
            for (vorncom::MetaObject* object : pickSeveral<vorncom::LogMap>(parent, title)) {
                vorncom::LogMap* logMap = object ? object->asLogMap() : nullptr;
                if (vorncom::MetaObject* target = logMap ? logMap->target() : nullptr) targets.push_back(target);
            }
            return targets;
        }
        // This pick goes to pickTable rather than through pickSeveral, so it needs its own check
        // for a dialog that must not be shown.
        case Pick::OneTable: {
            if (vorn::withholdDialog(
                    vorn::dialogNotShownReason(title + String(": ") + vorn::tr("the table is chosen in a dialog"), "choose")))
                return {};
            vorncom::MetaObject* table = pickTable(parent, frameSession());
            // No table becomes an empty list, not a list holding one null, so that callers can
            // test for empty alone.
            return table ? std::vector<vorncom::MetaObject*>{table} : std::vector<vorncom::MetaObject*>{};
        }
    }
    // Reached only by a value outside the cases above; it counts as nothing picked.
    return {};
}

// The pages pick their objects, and find their session, through the frame.
void installPageHooks() {
    vorn::AddViewHooks hooks;
    // The definition the page passes is left unused: the pickers list the objects of the frame's
    // session, whichever page asks.
    hooks.pickObjects = [](wxWindow* parent, vorncom::Vyn*, const String& title, vorn::AddViewPick what) {
        return pickForPage(parent, title, what);
    };
    vorn::setAddViewHooks(std::move(hooks));
    // The page's own pick-and-add entries take the same pickers.
    vorn::setObjectPicker([](wxWindow* parent, Session*, vorn::ObjectPickKind kind, const String& title,
                             std::vector<vorncom::MetaObject*>& picked) {
        using Kind = vorn::ObjectPickKind;
        // Whatever is neither Channels nor LogMaps is taken as log map targets, so a further
        // ObjectPickKind needs its own branch here or it would offer log maps and return their
        // targets.
        const vorn::AddViewPick what = kind == Kind::Channels  ? vorn::AddViewPick::Channels
                                       : kind == Kind::LogMaps ? vorn::AddViewPick::LogMaps
                                                               : vorn::AddViewPick::LogMapTargets;
        // Replaces what the caller had in picked rather than adding to it. The result is true only
        // if at least one object came back, so a cancelled dialog reads as false.
        picked = pickForPage(parent, title, what);
        return !picked.empty();
    });
    // Works on a copy of the hooks already installed, so the others survive when the copy is set
    // again. A currentSession that is already there is kept, which also makes a second run of this
    // function leave it alone.
    vorn::WorkPageHooks pageHooks = vorn::workPageHooks();
    if (!pageHooks.currentSession) {
        pageHooks.currentSession = &frameSession;
        vorn::setWorkPageHooks(std::move(pageHooks));
    }
}

// True only if the kind has at least one view class and each of them is registered: of two classes
// with one missing, the answer is false. The empty case needs its own test, because the loop alone
// would pass a kind without classes.
bool registeredViews(PageViewKind kind) {
    const std::vector<const char*> classes = vorn::viewClassesOfKind(kind);
    if (classes.empty()) return false;
    for (const char* name : classes)
        if (!vorn::ViewRegistry::instance().entry(String(name))) return false;
    return true;
}

}  // namespace

// The order matters. The rows are set up first, because the drop-down afterwards offers only
// actions that have an owner by then. The view classes must be registered before this runs, since
// each kind is looked up once, here, and not again when a menu opens.
void AppActions::setupAddViewRows(AppMainFrame* frame) {
    installPageHooks();
    // One command: the action member to set up, its texts and icon, and the kind of view it adds.
    // The name may be null, as for the dial and the sequencer. In a label, "&" marks the mnemonic
    // and the text after the tab is the shortcut.
    struct Row {
        gw::Action* action;
        const char* helpId;
        const char* label;
        const char* name;
        const char* icon;
        PageViewKind kind;
    };
    using K = PageViewKind;
    // The table lives only during this call, while the actions it points to are members and stay.
    // A new command needs a row here, and also an entry in the drop-down's list below if it is to
    // be offered there.
    const Row rows[] = {
        {&addMapGraph, "actions/addMapGraph", "Add Map Graph...", "layout_add_map_graph_", "map-graph.png", K::MapGraph},
        {&addMapGrid, "actions/addMapGrid", "Add Map Grid...", "layout_add_map_grid_", "map-grid.png", K::MapGrid},
        {&addMapSlice, "actions/addMapSlice", "Add Map Slice...", "layout_add_map_slice_", "map-slice.png", K::MapSlice},
        {&addMapSiteTarget, "actions/addMapSiteTarget", "Add Map Site Target...", "layout_add_map_site_target_",
         "map-target.png", K::MapSiteTarget},
        {&addTableGraph, "actions/addTableGraph", "Add Table Graph...", "layout_add_table_graph_", "table-graph.png",
         K::TableGraph},
        {&addTableGrid, "actions/addTableGrid", "Add Table Grid...", "layout_add_table_grid_", "table-grid.png",
         K::TableGrid},
        {&addLogMapController, "actions/addLogMapController", "Add Log Map Controller...",
         "layout_add_logmap_controller_", "logmap-graph.png", K::LogMapController},
        {&addLogMapGraph, "actions/addLogMapGraph", "Add Log Map Graph...", "layout_add_logmap_graph_",
         "logmap-graph.png", K::LogMapGraph},
        {&addLogMapGrid, "actions/addLogMapGrid", "Add Log Map Grid...", "layout_add_logmap_grid_", "logmap-grid.png",
         K::LogMapGrid},
        {&addLogMapSlice, "actions/addLogMapSlice", "Add Log Map Slice...", "layout_add_logmap_slice_",
         "logmap-slice.png", K::LogMapSlice},
        {&addLogMapSiteTarget, "actions/addLogMapSiteTarget", "Add Log Map Site Target...",
         "layout_add_logmap_site_target_", "map-target.png", K::LogMapSiteTarget},
        {&addLogMapTargetGraph, "actions/addLogMapTargetGraph", "Add Log Map Target Graph...",
         "layout_add_logmap_target_graph_", "logmap-graph.png", K::LogMapTargetGraph},
        {&addLogMapTargetGrid, "actions/addLogMapTargetGrid", "Add Log Map Target Grid...",
         "layout_add_logmap_target_grid_", "logmap-grid.png", K::LogMapTargetGrid},
        {&addLogMapTargetSlice, "actions/addLogMapTargetSlice", "Add Log Map Target Slice...",
         "layout_add_logmap_target_slice_", "logmap-slice.png", K::LogMapTargetSlice},
        {&addNotes, "actions/addNotes", "Add Notes...", "layout_add_notes_", "notes.png", K::Notes},
        {&addOptions, "actions/addOptions", "Add Option Selection List\tCtrl-Shift-L", "layout_add_options_",
         "option.png", K::OptionSelectionList},
        {&addOptionsFull, "actions/addOptionsFull", "Add Option Full List\tCtrl-L", "layout_add_options_full_",
         "options-all.png", K::OptionsFullList},
        {&addChannelList, "actions/addChannelList", "Add Channel List\tCtrl-P", "layout_add_parameters_",
         "parameter.png", K::ChannelList},
        {&addAuditView, "actions/addAuditView", "Add Audit View", "layout_add_audit_", "audit.png", K::Audit},
        {&addAspectSelector, "actions/addAspectSelector", "Add Aspect Selector", "layout_add_aspect_selector_",
         "aspect.png", K::AspectSelector},
        {&addBarGauge, "actions/addBarGauge", "Add &Bar Gauge...", "layout_add_bar_", "gauge-bar.png", K::BarGauge},
        {&addNumberGauge, "actions/addNumberGauge", "Add Number Gauge...", "layout_add_number_", "gauge-value.png",
         K::NumberGauge},
        {&addScope, "actions/addScope", "Add Scope...", "layout_add_scope_", "gauge-graph.png", K::Scope},
        {&addTacho, "actions/addTacho", "Add &Tacho...", "layout_add_tacho_", "gauge-needle.png", K::Tacho},
        {&addImage, "actions/addImage", "Add Image...", "layout_add_image_", "gauge-image.png", K::Image},
        {&addLabel, "actions/addLabel", "Add Label...", "layout_add_label_", "gauge-text.png", K::Label},
        {&addGroup, "actions/addGroup", "Add &Group...", "layout_add_group_", "gauge-group.png", K::Group},
        {&addButton, "actions/addButton", "Add Button...", "layout_add_button_", "button.png", K::Button},
        {&addCheckBox, "actions/addCheckBox", "Add Check Box...", "layout_add_checkbox_", "checkbox.png", K::CheckBox},
        {&addRadioButton, "actions/addRadioButton", "Add Radio Button...", "layout_add_radiobutton_",
         "radio-checked.png", K::RadioButton},
        {&addToggleButton, "actions/addToggleButton", "Add Toggle Button...", "layout_add_togglebutton_",
         "toggle-button.png", K::ToggleButton},
        {&addComboBox, "actions/addComboBox", "Add &ComboBox...", "layout_add_combobox_", "drop-down.png",
         K::ComboBox},
        {&addNumberEdit, "actions/addNumberEdit", "Add Number Edit...", "layout_add_numberedit_", "numberedit.png",
         K::NumberEdit},
        {&addDial, "actions/addDial", "Add Dial...", nullptr, "potbox.png", K::Dial},
        {&addOptionEditor, "actions/addOptionEditor", "Add Option Editor...", "layout_add_option_editor_",
         "option.png", K::OptionEditor},
        {&addGridView, "actions/addGridView", "Add &GridView...", "layout_add_grid_view_", "grid.png", K::GridView},
        {&addSequencer, "actions/addSequencer", "Add Sequencer...", nullptr, "sequencer.png", K::Sequencer},
        {&addSigGen, "actions/addSigGen", "Add Signal Generator...", nullptr, "generator.png", K::SignalGenerator},
        {&addPinoutView, "actions/addPinoutView", "Add Pinout View...", nullptr, "ecu.png", K::Pinout},
        {&addWizardListView, "actions/addWizardListView", "Add &Wizard List View...", "layout_add_wizard_list_view_",
         "wizard-list.png", K::WizardList},
        {&addWizardView, "actions/addWizardView", "Add &Wizard View...", "layout_add_wizard_view_", "wizard.png",
         K::Wizard},
        {&addCanTelemetryView, "actions/addCanTelemetryView", "Add CAN Telemetry...", "layout_add_can_telemetry_",
         "can-bus.png", K::CanTelemetry},
        {&addCanRxView, "actions/addCanRxView", "Add CAN Rx...", "layout_add_can_rx_", "can-signal.png", K::CanReceive},
    };
    // A command whose view does not exist in the program is not set up, so
    // the menus leave it out rather than offer an entry that adds nothing.
    for (const Row& row : rows) {
        if (!registeredViews(row.kind)) continue;
        // The handler copies kind and label, as the row is gone when it runs; the label's text is
        // a literal and stays. It keeps a plain pointer to the frame, which must therefore outlive
        // the action.
        setupAction(*row.action, row.helpId, row.label, row.name, row.icon,
                    [frame, kind = row.kind, label = row.label](bool, gw::ActionEventArgs& event) {
                        // The page is looked up when the command runs, so the view goes to the
                        // page current then, not to the one current at set-up.
                        vorn::MainDocumentPanel* area = frame->documentArea();
                        vorn::WorkPage* page = area ? area->currentWorkPage() : nullptr;
                        // Translated first, with its menu codes still in the key, and stripped
                        // afterwards: "Add Channel List\tCtrl-P" gives "Add Channel List: there is
                        // no page to add the view to." in an untranslated program.
                        const String command = String(wxStripMenuCodes(vorn::tr(label)));
                        if (!page) {
                            event.handled = false;
                            event.refused = true;
                            event.refusal = command + String(": ") + vorn::tr("there is no page to add the view to.");
                            return;
                        }
                        // Tested before any picker opens, so nobody chooses objects for a page
                        // that cannot take them.
                        if (page->isLayoutLocked()) {
                            event.handled = false;
                            event.refused = true;
                            event.refusal = command + String(": ") + vorn::tr("the page's layout is locked.");
                            return;
                        }
                        // What a question withheld from a client kept says
                        // why nothing came of it.
                        vorn::lastAutomationError() = String();
                        // This call may open a picker through the hooks installed above, and may
                        // therefore last as long as the user takes to choose.
                        event.handled = vorn::addViewOfKind(*page, frame->session(), kind);
                        if (!event.handled) {
                            event.refused = true;
                            // A recorded error is passed on as it stands, without the command in
                            // front. With none recorded, as after a cancelled picker, the text is
                            // the general one: "Add Channel List: nothing was added."
                            event.refusal = vorn::lastAutomationError().empty()
                                                ? command + String(": ") + vorn::tr("nothing was added.")
                                                : vorn::lastAutomationError();
                        }
                    });
    }

    // The Add drop-down: the arrow lists these commands, and the one chosen
    // (when it added something) becomes what the button itself runs.
    std::vector<gw::Action*> offered;
    // The order of this list is the order of the drop-down menu. Commands whose row was skipped
    // have no owner and are left out; some that were set up, such as the dial, are not offered
    // here at all.
    for (gw::Action* action :
         {&addOptionsFull, &addOptions, &addChannelList, &addBarGauge, &addNumberGauge, &addScope, &addTacho,
          &addImage, &addNotes, &addTableGraph, &addTableGrid, &addMapGraph, &addMapGrid, &addMapSlice,
          &addMapSiteTarget, &addLogMapController, &addLogMapGraph, &addLogMapGrid, &addLogMapSlice,
          &addLogMapSiteTarget, &addLogMapTargetGraph, &addLogMapTargetGrid, &addLogMapTargetSlice})
        if (action->owner()) offered.push_back(action);
    // With nothing to offer, the drop-down itself is not set up; past this line offered.front() is
    // valid.
    if (offered.empty()) return;
    // The handler keeps its own copy of the offered list, since the local one ends with this
    // method, and uses both this object and the frame, which must outlive the action.
    setupAction(addDropdown, "actions/addDropdown", "&Add", nullptr, "map-graph.png",
                [this, frame, offered](bool, gw::ActionEventArgs& event) {
                    // A menu or a shortcut brings no tool to drop down from.
                    if (!event.toolbarEvent) return;
                    gw::ActionHandler& router = gw::ActionHandler::instance();
                    // Without the drop-down flag the press was on the button itself, which runs
                    // the remembered command at once and shows no menu.
                    if (!(event.flags & gw::ActionEventArgs::kDropDownPart)) {
                        // The target is remembered as an id and looked up on each press; an id
                        // that finds no action, or one that was not set up, makes the press do
                        // nothing.
                        gw::Action* target = router.findAction(m_addDropdownTarget);
                        if (!target || !target->owner()) return;
                        // The target gets fresh arguments naming only itself, not this button's
                        // tool bar event or flags. Its result is handed back as the button's own.
                        gw::ActionEventArgs args;
                        args.action = target;
                        event.handled = router.invoke(args);
                        return;
                    }
                    gw::MenuPopup menu;
                    for (gw::Action* action : offered) AppMainFrame::appendAction(menu, action);
                    // Clears the result of any earlier command, so that what is read after the
                    // menu closes can only come from this menu.
                    router.resetLastResult();
                    frame->PopupMenu(&menu, dropDownPosition(frame, event));
                    const int chosen = menu.selectedId();
                    // The default changes only if an entry was chosen (-1 means none), the last
                    // command run was that entry, and it succeeded. Choosing "Add Scope..." and
                    // cancelling its picker thus leaves the button as it was.
                    if (chosen == -1 || router.lastCommandId() != chosen || !router.lastResult()) return;
                    setAddDropdownDefault(router.findAction(chosen));
                    router.update();
                    // The new default shows on the button only after a repaint; a frame without a
                    // tool bar has nothing to repaint.
                    if (gw::AuiToolBar* bar = frame->toolBar()) bar->Refresh();
                });
    addDropdown.setDropDown();
    // The button starts with the map graph; if that view is not registered, it takes the first
    // command offered, which is the full option list when that one is set up.
    setAddDropdownDefault(addMapGraph.owner() ? &addMapGraph : offered.front());
}

// Sets up the command that clears the observed ranges through the session's definition. Session
// and definition are looked up on each use, and without either of them the command does nothing.
void AppActions::setupChannelRows(AppMainFrame* frame) {
    setupAction(resetChannelMinMax, "actions/resetChannelMinMax", "&Reset Channel Mins/Maxes\tF7",
                "tools_reset_param_min_max_", nullptr, [frame](bool, gw::ActionEventArgs&) {
                    Session* session = frame->session();
                    if (vorncom::Vyn* definition = session ? session->vyn() : nullptr)
                        definition->resetObservedRanges();
                });
}
