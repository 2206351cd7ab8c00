// Rows of the command table that go to the view holding the keyboard focus
// (the nearest view up from the focused window): renaming, floating, the
// screen shot and configuring, which every view takes, and the map, table,
// graph and log commands, which only the views that support them take. A
// view that does not take one leaves it unhandled, so its key goes on to
// the focused control.

#include "app/base/graphs/MapGraphActions.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/workspace/AppView.h"

#include <map>
#include <string>

namespace gw = vorn::gui::wx;

namespace {

// One command of the table. The member pointer names the action's slot in AppActions, so the same
// constant row serves for setting the action up and for reading its present label, shortcut and
// tick later.
struct ViewContextRow {
    gw::Action AppActions::* member;
    // Identifies the command when it is dispatched to a view, so it has to match what the views
    // test for.
    const char* helpId;
    const char* label;  // with the default shortcut after a tab
    // Also the key by which the map graph looks a command up; a row with null here cannot be found
    // that way.
    const char* name;   // null: the help id is the name
    // May be null for a command without an icon. findObjectAction() turns that into an empty
    // string for its record.
    const char* icon;
};

// A new command needs a member in AppActions and a row here; setup and lookup both walk this
// array. An ampersand in a label marks the menu mnemonic. Default shortcuts are not unique: M
// stands for both "Zoom to Main Layer" and "Zoom to All", and U for "Unlock all sites" and
// "Un-Expand All". A shortcut therefore does not identify a row, but the help id does.
const ViewContextRow kViewContextRows[] = {
        {&AppActions::contextConfigure, "actions/context/configure", "Configure", nullptr, "settings.png"},
        {&AppActions::contextRename, "actions/context/rename", "Rename...\tCtrl-R", "object_rename_", nullptr},
        {&AppActions::contextFloatWindow, "actions/context/floatWindow", "Float / Un-float Window", "object_float_", nullptr},
        {&AppActions::contextScreenshot, "actions/context/screenshot", "Take Screen Shot", "object_screenshot_", nullptr},
        {&AppActions::contextInterpolate, "actions/context/interpolate", "&Interpolate\tI", "object_interpolate_", nullptr},
        {&AppActions::contextInterpolateRows, "actions/context/interpolateRows", "Interpolate Rows\tX", "object_interpolate_rows_", nullptr},
        {&AppActions::contextInterpolateCols, "actions/context/interpolateCols", "Interpolate Columns\tY", "object_interpolate_cols_", nullptr},
        {&AppActions::contextSiteLock, "actions/context/siteLock", "Toggle Lock on Selected Sites", "object_toggle_site_lock_", nullptr},
        {&AppActions::contextSiteUnlock, "actions/context/siteUnlock", "Unlock all sites\tU", "object_unlock_all_sites_", nullptr},
        {&AppActions::contextSortAscending, "actions/context/sortAscending", "Sort Ascending", "object_sort_ascending_", "sort-asc.png"},
        {&AppActions::contextSortDescending, "actions/context/sortDescending", "Sort Descending", "object_sort_descending_", "sort-desc.png"},
        {&AppActions::contextSortNone, "actions/context/sortNone", "Sort None", "object_sort_none_", "sort-none.png"},
        {&AppActions::contextPercentChange, "actions/context/percentChange", "&Percent Change...\tCtrl-Shift-P", "object_percent_change_", nullptr},
        {&AppActions::contextAbsoluteChange, "actions/context/absoluteChange", "A&bsolute Change...\tCtrl-Shift-A", "object_absolute_change_", nullptr},
        {&AppActions::contextFunction, "actions/context/function", "&Function\tCtrl-F", "object_function_", "calculate.png"},
        {&AppActions::contextSmooth, "actions/context/smooth", "&Smooth...\tAlt-S", "object_smooth_", nullptr},
        {&AppActions::contextCopyFill, "actions/context/copyFill", "Copy &Fill...", "object_copy_fill_", nullptr},
        {&AppActions::contextFill, "actions/context/fill", "Sparse &Fill...", "object_fill_", nullptr},
        {&AppActions::contextShowRawValues, "actions/context/showRawValues", "Show Raw Values\tCtrl-Shift-R", "object_show_raw_values_", nullptr},
        {&AppActions::contextDefaultsReset, "actions/context/defaultsReset", "Reset to &Defaults", "object_defaults_reset_", nullptr},
        {&AppActions::contextApplyCorrections, "actions/context/applyCorrections", "&Apply Correction(s)", "object_apply_corrections_", nullptr},
        {&AppActions::contextImportLog, "actions/context/importLog", "&Import Log", "object_import_log_", nullptr},
        {&AppActions::contextSetLimits, "actions/context/setLimits", "&Limits...\tAlt-L", "object_set_limits_", nullptr},
        {&AppActions::contextInsert, "actions/context/insert", "Insert\tINS", "object_insert_", "insert-row.png"},
        {&AppActions::contextLockGrid, "actions/context/lockGrid", "Toggle &View Lock", "object_lock_grid_", nullptr},
        {&AppActions::contextMaptableMenu, "actions/context/maptableMenu", "Show Menu on Maps/Tables", "object_maptable_menu_", nullptr},
        {&AppActions::contextFollowHard, "actions/context/followHard", "Toggle Follow ECU [Hard]\tL", "object_toggle_follow_hard_", nullptr},
        {&AppActions::contextFollowSoft, "actions/context/followSoft", "Toggle Follow ECU [Soft]", "object_toggle_follow_soft_", nullptr},
        {&AppActions::contextResetTrails, "actions/context/resetTrails", "Reset Trails\tAlt-T", "object_reset_trails_", nullptr},
        {&AppActions::contextConfigureTrails, "actions/context/configureTrails", "&Configure Trails...", "object_configure_trails_", nullptr},
        {&AppActions::contextSelectSiteAtCursor, "actions/context/selectSiteAtCursor", "Select Site at Cursor\tSPACE", "object_select_site_at_cursor_", nullptr},
        {&AppActions::contextZoomInFine, "actions/context/zoomInFine", "Zoom In (fine)\tZ", "object_zoom_in_fine_", nullptr},
        {&AppActions::contextZoomInCoarse, "actions/context/zoomInCoarse", "Zoom In (coarse)\tSHIFT-Z", "object_zoom_in_coarse_", nullptr},
        {&AppActions::contextZoomOutFine, "actions/context/zoomOutFine", "Zoom Out (fine)\tA", "object_zoom_out_fine_", nullptr},
        {&AppActions::contextZoomOutCoarse, "actions/context/zoomOutCoarse", "Zoom Out (coarse)\tSHIFT-A", "object_zoom_out_coarse_", nullptr},
        {&AppActions::contextRotationMode, "actions/context/rotationMode", "Toggle Rotation Mode...", "object_toggle_rotation_mode_", "rotate.png"},
        {&AppActions::contextSetStateUnchanged, "actions/context/setStateUnchanged", "Set State to Unchanged", "object_set_state_unchanged_", nullptr},
        {&AppActions::contextSetStateCalibrated, "actions/context/setStateCalibrated", "Set State to Calibrated", "object_set_state_calibrated_", nullptr},
        {&AppActions::contextSetStateChanged, "actions/context/setStateChanged", "Set State to Changed", "object_set_state_changed_", nullptr},
        {&AppActions::contextSetStateCalculated, "actions/context/setStateCalculated", "Set State to Calculated", "object_set_state_calculated_", nullptr},
        {&AppActions::contextSetStatePasted, "actions/context/setStatePasted", "Set State to Pasted", "object_set_state_pasted_", nullptr},
        {&AppActions::contextSetStateOptimized, "actions/context/setStateOptimized", "Set State to Optimized", "object_set_state_optimized_", nullptr},
        {&AppActions::contextSelectStateUnchanged, "actions/context/selectStateUnchanged", "Select 'Unchanged' sites", "object_select_state_unchanged_", nullptr},
        {&AppActions::contextSelectStateCalibrated, "actions/context/selectStateCalibrated", "Select 'Calibrated' sites", "object_select_state_calibrated_", nullptr},
        {&AppActions::contextSelectStateChanged, "actions/context/selectStateChanged", "Select 'Changed' sites", "object_select_state_changed_", nullptr},
        {&AppActions::contextSelectStateCalculated, "actions/context/selectStateCalculated", "Select 'Calculated' sites", "object_select_state_calculated_", nullptr},
        {&AppActions::contextSelectStatePasted, "actions/context/selectStatePasted", "Select 'Pasted' sites", "object_select_state_pasted_", nullptr},
        {&AppActions::contextSelectStateOptimized, "actions/context/selectStateOptimized", "Select 'Optimized' sites", "object_select_state_optimized_", nullptr},
        {&AppActions::contextColourModeDefault, "actions/context/colourModeDefault", "Default", "object_colour_mode_default_", nullptr},
        {&AppActions::contextColourModeNone, "actions/context/colourModeNone", "None", "object_colour_mode_none_", nullptr},
        {&AppActions::contextColourModeState, "actions/context/colourModeState", "State", "object_colour_mode_state_", nullptr},
        {&AppActions::contextColourModeStateText, "actions/context/colourModeStateText", "State Text", "object_colour_mode_state_text_", nullptr},
        {&AppActions::contextColourModeGradient, "actions/context/colourModeGradient", "Gradient", "object_colour_mode_gradient_", nullptr},
        {&AppActions::contextColourModeStateAndGradient, "actions/context/colourModeStateAndGradient", "State And Gradient", "object_colour_mode_state_and_gradient_", nullptr},
        {&AppActions::contextEditPalette, "actions/context/editPalette", "Edit Colour Palette", nullptr, "palette.png"},
        {&AppActions::contextZoomToSelection, "actions/context/zoomToSelection", "Zoom to Selection\tS", nullptr, "zoom-in.png"},
        {&AppActions::contextZoomToMainLayer, "actions/context/zoomToMainLayer", "Zoom to Main Layer\tM", nullptr, "zoom-in.png"},
        {&AppActions::contextZoomToAll, "actions/context/zoomToAll", "Zoom to All\tM", nullptr, "zoom-in.png"},
        {&AppActions::contextVerticalExpandAll, "actions/context/verticalExpandAll", "Vertical Expand All\tV", nullptr, nullptr},
        {&AppActions::contextVerticalUnExpandAll, "actions/context/verticalUnExpandAll", "Un-Expand All\tU", nullptr, nullptr},
        {&AppActions::contextCloseLog, "actions/context/closeLog", "Close Log", nullptr, "close.png"},
};

// Searches from the top and returns a pointer into the constant table, which stays valid for the
// whole run. The name must match in full: "object_smooth_" finds the Smooth row, "object_smooth"
// finds nothing. Rows without a name are passed over, and the null test has to come first because
// comparing a string with a null pointer is undefined.
const ViewContextRow* rowNamed(const std::string& name) {
    for (const ViewContextRow& row : kViewContextRows)
        if (row.name && name == row.name) return &row;
    return nullptr;
}

// The map graph's commands as the command table has them now: the label and
// the shortcut the user may have changed, and the command run through the
// table on the current view.
class CommandTableObjectActions : public IObjectActionTable {
public:
    // Builds the record anew on each call, so a label or shortcut changed by the user shows up at
    // the next lookup. The result points into m_entries, and a later lookup of the same name
    // rewrites that entry in place. Callers get null for an unknown name or while there is no
    // command table.
    const ObjectActionRecord* findObjectAction(const std::string& name) const override {
        const ViewContextRow* row = rowNamed(name);
        AppActions* actions = appActions();
        // Tested before the map is touched, so a failed lookup leaves no empty entry behind.
        if (!row || !actions) return nullptr;
        const gw::Action& action = actions->*row->member;
        // Creates the entry on the first lookup of a name and finds it again afterwards. Nodes of
        // a std::map do not move when others are added, so pointers handed out earlier hold; a
        // vector that grows would break them.
        Entry& entry = m_entries[name];
        // Keeps only the part before the tab, as the shortcut has a field of its own:
        // "&Smooth...\tAlt-S" would give "&Smooth...". The ampersand stays in, and a label without
        // a tab is taken whole.
        entry.label = action.label().BeforeFirst(L'\t').utf8_string();
        // The toolkit writes "Shift+Z"; the records write "Shift-Z".
        entry.shortcut = action.acceleratorText().utf8_string();
        // Begins at 1, so a shortcut that is just the plus key keeps its "+". "Ctrl+Shift+P"
        // becomes "Ctrl-Shift-P", the form used in the table above.
        for (std::size_t i = 1; i < entry.shortcut.size(); ++i)
            if (entry.shortcut[i] == '+') entry.shortcut[i] = '-';
        // Comes last because it takes c_str() of both strings, and changing them afterwards could
        // leave those pointers invalid. The name cannot be null here, since rowNamed() matched it.
        entry.record = ObjectActionRecord{row->helpId, row->name, entry.label.c_str(), entry.shortcut.c_str(),
                                          row->icon ? row->icon : ""};
        return &entry.record;
    }
    // Sends the command to the view by its help id, just as the action set up below does, but
    // without going through the action's own handler. Returns false for an unknown name or a
    // missing command table, otherwise whatever the dispatch returns.
    bool routeObjectAction(const std::string& name) override {
        const ViewContextRow* row = rowNamed(name);
        AppActions* actions = appActions();
        if (!row || !actions) return false;
        // Needed only because the dispatch takes event arguments. They are dropped on return, so
        // the caller learns the outcome from the return value alone.
        gw::ActionEventArgs args;
        gw::Action& action = actions->*row->member;
        // Passes the tick as it is now and does not flip it first. For a command that is not
        // checkable the value carries no meaning.
        return vorn::dispatchContextAction(row->helpId, action.isChecked(), args);
    }

private:
    // Keeps the two strings next to the record made from them, so the text it was built on lives
    // as long as the record does.
    struct Entry {
        std::string label;
        std::string shortcut;
        ObjectActionRecord record{};
    };
    // One entry per command, kept while the program runs: the records
    // handed out stay valid.
    mutable std::map<std::string, Entry> m_entries;
};

}  // namespace

// Sets up one action per row and then registers the two services that read the actions back: the
// object action table for the map graph and the source of the configure shortcut. The actions must
// be set up by the time either is asked, as both read labels or shortcuts from them.
void AppActions::setupViewContextRows(AppMainFrame*) {
    for (const ViewContextRow& row : kViewContextRows) {
        // The handler below is kept with the action and runs long after this loop, so it captures
        // its own copy of the id and no reference to a loop variable.
        const std::string helpId = row.helpId;
        setupAction(this->*row.member, row.helpId, row.label, row.name, row.icon,
                    [helpId](bool checked, gw::ActionEventArgs& event) {
                        // Hands on the event it was given instead of a fresh one, so that what the
                        // view reports in it gets back to the code that raised the action. That is
                        // how a key the view does not take can go on to the focused control.
                        vorn::dispatchContextAction(helpId, checked, event);
                    });
    }
    // Of the rows in the table, only the six colour modes are made checkable here. Their tick is
    // the value that routeObjectAction() reads with isChecked(). A new colour mode has to be added
    // to this list as well as to the table.
    for (gw::Action* action : {&contextColourModeDefault, &contextColourModeNone, &contextColourModeState,
                               &contextColourModeStateText, &contextColourModeGradient,
                               &contextColourModeStateAndGradient})
        action->setCheckable();
    // Registered by address, so it must outlive this call. As a function static it is created once
    // and lasts until the program ends, and setting the rows up again registers the same object
    // with its entries intact.
    static CommandTableObjectActions objectActions;
    setObjectActionTable(&objectActions);
    // Views name the configure shortcut after their own "Configure ..." items.
    vorn::setViewConfigureShortcutSource([] {
        // Looked up at each call instead of capturing this, so the source can outlive the command
        // table: it then returns an empty text, and otherwise the shortcut as it stands at that
        // moment.
        AppActions* actions = appActions();
        return actions ? actions->contextConfigure.acceleratorSuffix() : vorn::String();
    });
}
