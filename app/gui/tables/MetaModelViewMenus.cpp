// The context menus of the map and table views and of their grid kinds,
// built each time they open.
#include "app/base/browser/UserLogMap.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// A check item, made checkable before it is appended (GTK fixes an item's
// kind then); helpId names the command whose entry it is, when it is one.
wxMenuItem* appendCheckEntry(wxMenu& menu, const String& label, const String& help, bool checked,
                             std::function<void()> choose, const char* helpId = nullptr) {
    // wxID_ANY makes the item generate its own id, so entries built here cannot collide with one
    // another. The Bind below filters on that id, which is why it has to read it back with GetId.
    auto* item = new gw::MenuItem(&menu, wxID_ANY, wxString(label), wxString(help));
    item->SetCheckable(true);
    if (helpId) item->setHelpId(helpId);
    menu.Append(item);
    // The tick is set only after Append, once the item has its place in a native menu.
    item->Check(checked);
    // The handler sits on the menu and not on a window, so it goes when the menu goes. The choose
    // callback is copied into it and must do its own check that the view is still there.
    menu.Bind(wxEVT_MENU, [choose](wxCommandEvent&) { choose(); }, item->GetId());
    return item;
}

// wxWidgets takes what follows a tab in an item's text as its accelerator: "Fill" with "Ctrl-F"
// gives "Fill", a tab, then "Ctrl-F". With no accelerator the label is returned without a tab.
String withAccelerator(const String& label, const String& accelerator) {
    return accelerator.IsEmpty() ? label : label + L"\t" + accelerator;
}

// The entry of a view command: its texts from the command records, run
// through the view's command handling.
gw::MenuItem* appendCommand(gw::MenuPopup& menu, MetaModelView& view, const std::string& id, bool enabled = true) {
    const ViewCommandText text = viewCommandText(id);
    // The callback may run after the view has gone, so it carries this guarded pointer beside the
    // raw one. The raw pointer may be used only after the guard has been tested.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(&view));
    MetaModelView* target = &view;
    // A command record without an icon name gets an empty icon and skips the themed lookup.
    gw::MenuItem* item = menu.append(withAccelerator(text.label, text.accelerator), text.help,
                                     text.icon.IsEmpty() ? gw::Icon() : gw::findThemedPng(text.icon),
                                     [alive, target, id] {
                                         if (!alive) return;
                                         gw::ActionEventArgs args;
                                         // The checked argument is fixed at false here and in
                                         // appendCheckCommand, so a command is told only its id.
                                         // One that switches something has to work out the new
                                         // state from the id or from the view.
                                         target->onContextAction(id, false, args);
                                     });
    item->setHelpId(id);
    item->Enable(enabled);
    return item;
}

// A check entry of a view command: a program item that knows its help id,
// made checkable before it enters the menu.
wxMenuItem* appendCheckCommand(wxMenu& menu, MetaModelView& view, const std::string& id, bool checked) {
    const ViewCommandText text = viewCommandText(id);
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(&view));
    MetaModelView* target = &view;
    auto* item = new gw::MenuItem(&menu, wxID_ANY, withAccelerator(text.label, text.accelerator), text.help);
    item->SetCheckable(true);
    item->setHelpId(id);
    menu.Append(item);
    item->Check(checked);
    // An item built by hand has no callback of its own, unlike one from MenuPopup::append, so its
    // click is bound here by the generated id. The id string is captured by value because the
    // caller's string is gone by the time of the click.
    menu.Bind(
        wxEVT_MENU,
        [alive, target, id](wxCommandEvent&) {
            if (!alive) return;
            gw::ActionEventArgs args;
            target->onContextAction(id, false, args);
        },
        item->GetId());
    return item;
}

// The 12 x 12 square of a site state's colour with a black outline.
gw::Icon stateIcon(int state) {
    // The colour is packed with red in the top byte, then green, then blue; the lowest byte is not
    // used. For 0xFF8000FF the shifts and the casts to eight bits give red 255, green 128 and blue
    // 0.
    const uint32_t rgba = appSettings().user.stateColour(state);
    wxBitmap bitmap(12, 12, 24);
    {
        // The inner block ends the device context before the bitmap is used. A bitmap still
        // selected into a wxMemoryDC must not be handed on to the icon.
        wxMemoryDC dc(bitmap);
        dc.SetBrush(wxBrush(wxColour(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8))));
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(0, 0, 12, 12);
    }
    return gw::Icon(bitmap);
}

// The texts are stored untranslated and go through tr when a menu is built, so the table needs no
// translator at program start.
struct StateEntry {
    const char* label;
    const char* help;
    const char* selectHelp;
    const char* command;        // the set-state command the entry of "Assign State" is
    const char* selectCommand;  // the select-by-state command the entry of "Select" is
};

// The position in this table is the state's value: the loops pass the index to stateIcon,
// setSelectedSitesState and selectSitesWithState. Entry 2, for example, sets and selects state 2.
// Reordering the rows would put labels on the wrong states, and a further row also needs the bound
// of 6 raised in both loops.
const StateEntry kStates[] = {
    {"&Unchanged", "Sets the state of the selected sites to 'unchanged'", "Selects sites with the 'unchanged' state",
     "actions/context/setStateUnchanged", "actions/context/selectStateUnchanged"},
    {"&Calibrated", "Sets the state of the selected sites to 'calibrated'.", "Selects sites with the 'calibrated' state",
     "actions/context/setStateCalibrated", "actions/context/selectStateCalibrated"},
    {"Chan&ged", "Sets the state of the selected sites to 'changed'.", "Selects sites with the 'changed' state",
     "actions/context/setStateChanged", "actions/context/selectStateChanged"},
    {"Ca&lculated", "Sets the state of the selected sites to 'calculated'.", "Selects sites with the 'calculated' state",
     "actions/context/setStateCalculated", "actions/context/selectStateCalculated"},
    {"&Pasted", "Sets the state of the selected sites to 'pasted'.", "Selects sites with the 'pasted' state",
     "actions/context/setStatePasted", "actions/context/selectStatePasted"},
    {"&Optimised", "Sets the state of the selected sites to 'optimised'.", "Selects sites with the 'optimised' state",
     "actions/context/setStateOptimized", "actions/context/selectStateOptimized"},
};

}  // namespace

// Builds the part of the menu that the views share. The panel's own entries come first, and
// without a bound model nothing follows them. What is greyed, ticked or left out is decided here
// from the state at opening time, while the callbacks run later and test again that the view
// exists. CommonGridPanel calls this between its own leading and trailing entries, so the order
// here also fixes where those appear.
void MetaModelView::addContextMenuItems(gw::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) {
    vorn::AppViewPanel::addContextMenuItems(menu, style, event);
    IMetaObjectModel* bound = model();
    if (!bound) return;
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    vorncom::MetaObject* object = bound->object();
    // Needs an object as well as a writable model. It governs only whether the "Default Value"
    // submenu appears; the entries that change sites do not consult it.
    const bool editable = object && bound->isWritable();
    vorncom::EcuObject* item = object ? object->asEcuObject() : nullptr;
    // An object that is not an EcuObject, or one whose defaults are empty, leaves the reset entry
    // visible but greyed.
    const bool hasDefaults = item && !item->defaults().empty();
    // Read once for the whole menu: the entries that need selected sites are greyed with this
    // value.
    const bool selected = !selection().isEmpty();
    // Wraps a command taking the view into a callback without arguments, which does nothing once
    // the view is gone. Each callback gets its own copy of the guard, so it does not depend on
    // this function's locals.
    auto onThis = [this, alive](auto command) {
        return [this, alive, command] {
            if (alive) command(*this);
        };
    };

    // Function objects are not among this program's objects yet.
    if (auto* userMap = dynamic_cast<UserLogMap*>(object)) {
        menu.appendSeparator();
        // The guard here is on the map object and not on the view, since the command edits the
        // object and needs nothing from the view. If the object has gone by the time of the click,
        // the cast in the callback gives null and no editor opens.
        vorn::GuardedPtr<vorncom::MetaObject> edited(userMap);
        menu.append(tr("&Edit User Log Map Definition..."),
                    tr("Edit the user log map object that this view is derived from."),
                    gw::findThemedPng(String("logmap-slice.png")), [edited] {
                        if (auto* map = dynamic_cast<UserLogMap*>(edited.get())) editUserLogMap(map);
                    })
            ->Enable(bool(userLogMapEditor()));
    }
    if (bound->isLogMapModel()) {
        menu.appendSeparator();
        appendCommand(menu, *this, "actions/context/applyCorrections", canApplyCorrections(*this));
        appendCommand(menu, *this, "actions/context/importLog", canImportLog(*this));
    }

    menu.appendSeparator();
    gw::MenuPopup* quick = menu.appendSubMenu(tr("&Quick Keys"), gw::Icon());
    for (const char* id : {"actions/mathsQuickKeys", "actions/optionsQuickKeys", "actions/selectionQuickKeys"})
        appendCommand(*quick, *this, id);

    menu.appendSeparator();
    gw::MenuPopup* edit = menu.appendSubMenu(tr("&Edit"), gw::Icon());
    vorn::addSelectAllMenu(*edit, *this);
    vorn::addSelectNoneMenu(*edit, *this);
    // Cut and Delete are left out, not greyed, where the view does not support them. The base
    // class answers false to both.
    if (canCut()) vorn::addCutMenu(*edit, *this);
    vorn::addCopyMenu(*edit, *this);
    vorn::addPasteMenu(*edit, *this);
    if (canDelete()) vorn::addDeleteMenu(*edit, *this);

    if (editable) {
        gw::MenuPopup* defaults = menu.appendSubMenu(tr("&Default Value"), gw::Icon());
        appendCommand(*defaults, *this, "actions/context/defaultsReset", hasDefaults);
    }

    gw::MenuPopup* assign = menu.appendSubMenu(tr("&Assign State"), gw::Icon());
    for (int state = 0; state < 6; ++state) {
        const StateEntry& e = kStates[state];
        const ViewCommandText command = viewCommandText(e.command);
        // The entry takes only its accelerator from the command record. Its label, help and action
        // come from this menu, and the click calls setSelectedSitesState directly without passing
        // through onContextAction.
        gw::MenuItem* item = assign->append(withAccelerator(tr(e.label), command.accelerator), tr(e.help),
                                            stateIcon(state), onThis([state](MetaModelView& v) {
                                                v.setSelectedSitesState(uint8_t(state));
                                            }));
        // The set-state command's entry under the menu's own label: its help
        // page names it so.
        item->setHelpId(e.command);
        item->Enable(selected);
    }

    // The hook for the view kind's entries, called at this point so that they land between "Assign
    // State" and "Select". CommonGridPanel puts its "Colour" submenu here; the base adds nothing.
    addViewMenuItems(menu);

    gw::MenuPopup* select = menu.appendSubMenu(tr("&Select"), gw::Icon());
    for (const char* id : {"actions/selectAll", "actions/selectNone", "actions/selectRow", "actions/selectColumn"})
        appendCommand(*select, *this, id);
    select->appendSeparator();
    // These entries make a selection instead of using one, so they stay enabled when nothing is
    // selected.
    for (int state = 0; state < 6; ++state)
        select->append(tr(kStates[state].label), tr(kStates[state].selectHelp), stateIcon(state),
                       onThis([state](MetaModelView& v) { v.selectSitesWithState(uint8_t(state)); }))
            ->setHelpId(kStates[state].selectCommand);
    select->append(tr("&Locked"), tr("Selects locked sites"), gw::Icon(),
                   onThis([](MetaModelView& v) { v.selectSitesWithLock(true); }));
    select->append(tr("&Unlocked"), tr("Selects unlocked sites"), gw::Icon(),
                   onThis([](MetaModelView& v) { v.selectSitesWithLock(false); }));

    gw::MenuPopup* tools = menu.appendSubMenu(tr("Selection Tools"), gw::Icon());
    // The steps are as seen on screen: dx 1 is right, dy 1 is down, and each row moves along one
    // axis only. The row "Set Selection Bottom" with 6, 0, 1 ends in moveSelectionToEdge(0, 1).
    const struct {
        const char* label;
        int operation;  // 0 move, 4 copy, 1 extend, 6 to the edge, 5 extend to the edge
        int dx, dy;
    } steps[] = {
        {"Move Selection Up\tCtrl-Up", 0, 0, -1},        {"Move Selection Right\tCtrl-Right", 0, 1, 0},
        {"Move Selection Down\tCtrl-Down", 0, 0, 1},     {"Move Selection Left\tCtrl-Left", 0, -1, 0},
        {"Copy Selection Up\tAlt-Up", 4, 0, -1},         {"Copy Selection Right\tAlt-Right", 4, 1, 0},
        {"Copy Selection Down\tAlt-Down", 4, 0, 1},      {"Copy Selection Left\tAlt-Left", 4, -1, 0},
        {"Expand Selection Up\tShift-Alt-Up", 1, 0, -1}, {"Expand Selection Right\tShift-Alt-Right", 1, 1, 0},
        {"Expand Selection Down\tShift-Alt-Down", 1, 0, 1}, {"Expand Selection Left\tShift-Alt-Left", 1, -1, 0},
        {"Set Selection Left\tHome", 6, -1, 0},          {"Set Selection Right\tEnd", 6, 1, 0},
        {"Set Selection Top\tCtrl-Home", 6, 0, -1},      {"Set Selection Bottom\tCtrl-End", 6, 0, 1},
        {"Expand Selection Left\tShift-Home", 5, -1, 0}, {"Expand Selection Right\tShift-End", 5, 1, 0},
        {"Expand Selection Top\tShift-Ctrl-Home", 5, 0, -1}, {"Expand Selection Bottom\tShift-Ctrl-End", 5, 0, 1},
    };
    for (const auto& s : steps) {
        // Copied out because the callback outlives both the loop reference and the local steps
        // table. Capturing s by reference would leave it dangling when the entry is clicked.
        const int operation = s.operation, dx = s.dx, dy = s.dy;
        tools->append(tr(s.label), onThis([operation, dx, dy](MetaModelView& v) {
            IKbdDelegate& keys = v.keyDelegate();
            switch (operation) {
            case 0: keys.moveSelection(dx, dy); break;
            case 4: keys.copySelection(dx, dy); break;
            case 1: keys.extendSelection(dx, dy); break;
            case 6: keys.moveSelectionToEdge(dx, dy); break;
            // Takes operation 5, the one value in the table without a case of its own.
            default: keys.extendSelectionToEdge(dx, dy); break;
            }
        }));
    }

    gw::MenuPopup* lock = menu.appendSubMenu(tr("&Lock Sites"), gw::Icon());
    appendCommand(*lock, *this, "actions/context/siteLock", selected);
    lock->append(tr("Lock selected sites"), tr("Locks the selected sites against edits."), gw::Icon(),
                 onThis([](MetaModelView& v) { v.setLockOnSelection(true); }))
        ->Enable(selected);
    lock->append(tr("Unlock selected sites"), tr("Unlocks the selected sites against editing."), gw::Icon(),
                 onThis([](MetaModelView& v) { v.setLockOnSelection(false); }))
        ->Enable(selected);
    appendCommand(*lock, *this, "actions/context/siteUnlock", selected);
    if (windowCommandsEnabled()) {
        // This switch belongs to the program and not to the view, so its callback captures nothing
        // and needs no guard. It reads the flag again at the click and inverts the value found
        // then, not the one ticked when the menu opened.
        wxMenuItem* locking = appendCheckEntry(
            *lock, tr("Enable Site Locking"),
            tr("Prevents sites/values that have been flagged as 'locked' from being modified."),
            vorncom::siteLockingEnabled(), [] { vorncom::setSiteLockingEnabled(!vorncom::siteLockingEnabled()); });
        locking->Enable(selected);
    }

    gw::MenuPopup* modify = menu.appendSubMenu(tr("&Modify"), gw::Icon());
    for (const char* id : {"actions/context/percentChange", "actions/context/absoluteChange", "actions/context/function"})
        appendCommand(*modify, *this, id);
    // Goes through the key delegate, like the selection tools above, and not through a command id.
    modify->append(tr("Set Value"), tr("Set the value of the selected sites.  Also possible by just typing into the map."),
                   gw::Icon(), onThis([](MetaModelView& v) { v.keyDelegate().startEditing(String()); }))
        ->Enable(selected);
    for (const char* id : {"actions/context/smooth", "actions/context/copyFill", "actions/context/fill"})
        appendCommand(*modify, *this, id);

    appendCommand(menu, *this, "actions/context/interpolate");
    AbstractMetaObjectModelProxy* shown = valueModel();
    // Interpolating along one direction is offered only when the shown values have more than one
    // row and more than one column. A 1 by 16 table gets just the plain entry, a 16 by 16 map all
    // three. The default ModelIndex is the root, so the counts are those of the whole model, and a
    // view without a value model is caught by the null test first.
    if (shown && shown->rowCount(vorn::ModelIndex()) > 1 && shown->columnCount(vorn::ModelIndex()) > 1) {
        appendCommand(menu, *this, "actions/context/interpolateRows");
        appendCommand(menu, *this, "actions/context/interpolateCols");
    }

    if (isFuelMapView(*this)) {
        // Read from the bound model itself, not from the value model that the view displays
        // through.
        const int quantity = bound->scalingMode();
        menu.appendSeparator();
        gw::MenuPopup* units = menu.appendSubMenu(tr("&View Units"), gw::Icon());
        appendCheckCommand(*units, *this, "actions/context/fuel/viewRaw", quantity == kScalingNormal);
        // Three scaling modes count as duty cycle and share this one tick. In a mode that is
        // neither normal nor one of these, both entries stay unticked.
        appendCheckCommand(*units, *this, "actions/context/fuel/viewDutyCycle",
                           quantity == kScalingDutyHalf || quantity == kScalingDutyOne || quantity == kScalingDutyTwo);
        gw::MenuPopup* fuel = menu.appendSubMenu(tr("&Fuel Map Functions"), gw::Icon());
        appendCommand(*fuel, *this, "actions/context/fuel/changeInjectors");
        menu.appendSeparator();
    }
}

// Adds two commands and then three check entries that act as a choice of one. Nothing in the menu
// links the three: the ticks come from comparing trailMode() with each mode when the menu is
// built, and a click just sets the mode for the next opening to show. A view that keeps the base
// trailMode() has "Default" ticked.
void MetaModelView::addTrailModeMenu(gw::MenuPopup& menu) {
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    appendCommand(menu, *this, "actions/context/configureTrails");
    appendCommand(menu, *this, "actions/context/resetTrails");
    menu.appendSeparator();
    const struct {
        int mode;
        // Holds a translated String and not a literal, because the first label depends on what the
        // default currently amounts to: trailsShown(kTrailDefault) picks "Enabled" or "Disabled"
        // each time the menu is built.
        String label;
    } modes[] = {{kTrailDefault, trailsShown(kTrailDefault) ? tr("Default (Enabled)") : tr("Default (Disabled)")},
                 {kTrailYes, tr("Enabled")},
                 {kTrailNo, tr("Disabled")}};
    for (const auto& m : modes) {
        const int mode = m.mode;
        // The tick is computed now, but the guard is tested at the click, before the virtual
        // setTrailMode is called on the view.
        appendCheckEntry(menu, m.label, String(), trailMode() == mode, [this, alive, mode] {
            if (alive) setTrailMode(mode);
        });
    }
}

// Surrounds the shared menu with what only grids have: the graph entries go above it, and follow
// mode, trails and the display switches below it. The shared part calls back into
// addViewMenuItems, so the colour submenu appears in its middle.
void CommonGridPanel::addContextMenuItems(gw::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) {
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    if (windowCommandsEnabled()) {
        // A map gets a submenu of three views and a table a single entry; a grid that is neither
        // gets nothing here. The cast pointer refers to the same object as this, so the one guard
        // covers it as well.
        if (auto* map = dynamic_cast<MapGridPanel*>(this)) {
            gw::MenuPopup* view = menu.appendSubMenu(tr("View"), gw::findThemedPng(String("map-graph.png")));
            view->append(tr("View Graph"), tr("Display the graph for this map."), gw::findThemedPng(String("map-graph.png")),
                         [map, alive] {
                             if (alive) map->viewGraph();
                         });
            view->append(tr("View Slice"), tr("Display a slice view for this map."),
                         gw::findThemedPng(String("map-slice.png")), [map, alive] {
                             if (alive) map->viewSlice();
                         });
            view->append(tr("View Site Target"), tr("Display the site target for this map."),
                         gw::findThemedPng(String("map-target.png")), [map, alive] {
                             if (alive) map->viewSiteTarget();
                         });
        } else if (auto* table = dynamic_cast<TableGridPanel*>(this)) {
            menu.append(tr("View Graph"), tr("Display the graph for this table."),
                        gw::findThemedPng(String("table-graph.png")), [table, alive] {
                            if (alive) table->viewGraph();
                        });
        }
    }
    MetaModelView::addContextMenuItems(menu, style, event);
    // The base call returns early without a model but does not report it, so the test is repeated
    // before the entries that belong to a bound view.
    if (!model()) return;

    gw::MenuPopup* follow = menu.appendSubMenu(tr("F&ollow ECU Mode"), gw::Icon());
    const struct {
        const char* label;
        int mode;
    } modes[] = {{"&Off", kFollowDisabled}, {"&Hard Selection", kFollowHardSelection}, {"&Soft Selection", kFollowSoftSelection}};
    for (const auto& m : modes) {
        const int mode = m.mode;
        // Each entry sets its own mode and does not toggle, so choosing the ticked one sets the
        // same mode again. The mode is set before the layout is marked as modified and the status
        // updated, so that both follow the change.
        appendCheckEntry(*follow, tr(m.label), String(), followMode() == mode, [this, alive, mode] {
            if (!alive) return;
            setFollowMode(mode);
            markLayoutModified();
            updateStatus();
        });
    }
    follow->appendSeparator();
    for (const char* id : {"actions/context/followHard", "actions/context/followSoft", "actions/context/selectSiteAtCursor"})
        appendCommand(*follow, *this, id);

    gw::MenuPopup* trails = menu.appendSubMenu(tr("&Trails"), gw::findThemedPng(String("trails.png")));
    addTrailModeMenu(*trails);

    AbstractMetaObjectModelProxy* shown = valueModel();
    // Without a value model the entry is still added, unticked, and clicking it has no effect.
    appendCheckEntry(menu, tr("Show Ra&w Values"), tr("Show the sites as raw values."), shown && shown->showRaw(),
                     [this, alive] {
                         // The proxy is fetched again at the click instead of captured, since the
                         // view may have another one, or none, by then. The guard is tested first
                         // because valueModel() is a virtual call on the view. The switch then
                         // inverts the proxy's current setting.
                         AbstractMetaObjectModelProxy* proxy = alive ? valueModel() : nullptr;
                         if (!proxy) return;
                         proxy->setShowRaw(!proxy->showRaw());
                         // The false argument asks wxWidgets to repaint without erasing the
                         // background first.
                         Refresh(false);
                     },
                     "actions/context/showRawValues");
    // Unlike the raw switch, this entry is left out altogether when the proxy cannot show session
    // changes or there is no proxy.
    if (shown && shown->canShowSessionChanges()) {
        appendCheckEntry(menu, tr("View Session &Changes"), String(), shown->showSessionChanges(), [this, alive] {
            AbstractMetaObjectModelProxy* proxy = alive ? valueModel() : nullptr;
            if (!proxy) return;
            proxy->setShowSessionChanges(!proxy->showSessionChanges());
            // Two different functions whose names differ only in case: refresh() is the view's own
            // operation, Refresh(false) the window's repaint request. The raw switch above makes
            // do with the second.
            refresh();
            Refresh(false);
        });
    }
}

// Called by the shared menu code through the virtual hook, after "Assign State", and so only when
// a model is bound.
void CommonGridPanel::addViewMenuItems(gw::MenuPopup& menu) {
    gw::MenuPopup* colour = menu.appendSubMenu(tr("&Colour"), gw::Icon());
    // The position of an id is the colour mode it stands for, because the loop compares the index
    // with the grid's colourMode(). With mode 2, for example, the third entry, colourModeState, is
    // ticked. The order therefore has to follow the mode values.
    const char* ids[] = {"actions/context/colourModeDefault",  "actions/context/colourModeNone",
                         "actions/context/colourModeState",    "actions/context/colourModeStateText",
                         "actions/context/colourModeGradient", "actions/context/colourModeStateAndGradient"};
    // Without a grid the mode counts as 0, which ticks the default entry.
    const int current = grid() ? grid()->colourMode() : 0;
    // The entries only show the current mode; choosing one sends its id through onContextAction,
    // which has to make the change.
    for (int mode = 0; mode < 6; ++mode) appendCheckCommand(*colour, *this, ids[mode], current == mode);
}
