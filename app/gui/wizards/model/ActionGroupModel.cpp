/*
 * Keeps an editable table of keyboard shortcuts, grouped by category, and moves it between the
 * commands, the rows and XML files. Rows start as copies of the commands' current keys; loading
 * and resetting change the rows, and apply() writes them back to the commands. A written file
 * holds just the rows that differ from their defaults, so reading first sets the rows to their
 * defaults and then lays the file's keys over them. Reading goes either through an archive walk or
 * through a quicker scan of the file, and the two have to agree. applyFile() takes the scan to the
 * commands without building a model.
 */
#include "app/gui/wizards/model/ActionGroupModel.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Files.h"
#include "framework/core/NameHash.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/gui/controls/Action.h"

#include <wx/accel.h>
#include <wx/defs.h>
#include <wx/menuitem.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorn {

namespace {

namespace gw = gui::wx;

// The list does not own its names: their array lives as long as the object it initialises, here
// the static tables below. A copy that outlived its original would dangle.
struct Category {
    const char* name;
    std::initializer_list<const char*> commands;
};

// The categories in the order the dialog lists them, each with its commands
// by name.
const Category kCategories[] = {
    {"File",
     {"file_new_", "file_open_", "file_open_aspect_", "file_save_", "file_save_as_", "file_save_new_version_",
      "file_save_aspect_", "file_close_", "file_quick_compare_", "file_compare_defaults_", "file_convert_",
      "file_conv_template_", "file_exit_"}},
    {"Edit",
     {"edit_undo_", "edit_redo_", "edit_history_", "edit_cut_", "edit_copy_", "edit_paste_", "edit_delete_",
      "edit_select_all_", "edit_select_none_", "edit_select_row_", "edit_select_column_", "edit_find_in_layout_"}},
    {"ECU",
     {"ecu_connection_setup_", "ecu_connect_", "ecu_disconnect_", "ecu_upload_cal_", "ecu_upload_current_",
      "ecu_download_cal_", "ecu_clear_cal_", "ecu_verify_", "ecu_isp_", "ecu_program_checksum_",
      "live_trim_control_", "ecu_set_password_", "ecu_clear_password_", "ecu_reset_default_password_",
      "manage_ecudef_extensions_", "ecu_info_"}},
    {"Logging",
     {"logging_internal_setup_", "logging_internal_download_", "logging_pc_logging_", "logging_pc_logging_start_",
      "logging_pc_logging_stop_", "logging_pc_logging_add_marker_", "logging_playback_", "logging_playback_start_",
      "logging_playback_rewind_"}},
    {"View",
     {"view_view_selector_", "view_properties_", "view_descriptions_", "view_reset_", "layout_next_object_",
      "layout_prev_object_", "layout_switch_graph_grid_", "layout_add_bar_", "layout_add_button_",
      "layout_add_can_telemetry_", "layout_add_can_rx_", "layout_add_checkbox_", "layout_add_combobox_",
      "layout_add_grid_view_", "layout_add_group_", "layout_add_image_", "layout_add_label_",
      "layout_add_logmap_controller_", "layout_add_logmap_graph_", "layout_add_logmap_grid_",
      "layout_add_logmap_slice_", "layout_add_logmap_site_target_", "layout_add_logmap_target_graph_",
      "layout_add_logmap_target_grid_", "layout_add_logmap_target_slice_", "layout_add_map_graph_",
      "layout_add_map_grid_", "layout_add_map_slice_", "layout_add_map_site_target_", "layout_add_notes_",
      "layout_add_number_", "layout_add_numberedit_", "layout_add_option_editor_", "layout_add_options_full_",
      "layout_add_options_", "layout_add_parameters_", "actions/addPinoutView", "layout_add_radiobutton_",
      "layout_add_scope_", "layout_add_table_graph_", "layout_add_table_grid_", "layout_add_tacho_",
      "layout_add_togglebutton_", "layout_add_wizard_list_view_", "layout_add_wizard_view_"}},
    {"Wizards", {"wizards_manage_"}},
    {"Tools",
     {"tools_toggle_freeze_", "tools_reset_param_min_max_", "tools_maths_quick_keys_", "tools_options_quick_keys_",
      "tools_selection_quick_keys_", "tools_toggle_coarse_edit_"}},
    {"Layout",
     {"layout_hierarachy_", "layout_new_tab_", "layout_new_nested_tab_", "layout_open_layout_",
      "layout_save_layout_", "layout_preview_in_user_mode_", "layout_launch_user_mode_",
      "layout_configure_layout_file_buttons_", "layout_clear_", "layout_lock_"}},
    {"Configure",
     {"configure_preferences_", "configure_actions_", "configure_units_", "configure_linked_controllers_"}},
    {"Object Menu",
     {"actions/context/configure", "object_rename_", "object_float_", "object_screenshot_", "object_interpolate_",
      "object_interpolate_rows_", "object_interpolate_cols_", "object_toggle_site_lock_", "object_unlock_all_sites_",
      "object_sort_ascending_", "object_sort_descending_", "object_sort_none_", "object_percent_change_",
      "object_absolute_change_", "object_function_", "object_smooth_", "object_copy_fill_", "object_fill_",
      "object_show_raw_values_", "object_defaults_reset_", "object_apply_corrections_", "object_import_log_",
      "object_set_limits_", "object_insert_", "object_lock_grid_", "object_maptable_menu_",
      "object_toggle_follow_hard_", "object_toggle_follow_soft_", "object_reset_trails_",
      "object_configure_trails_", "object_select_site_at_cursor_", "object_zoom_in_fine_",
      "object_zoom_in_coarse_", "object_zoom_out_fine_", "object_zoom_out_coarse_", "object_toggle_rotation_mode_",
      "object_set_state_unchanged_", "object_set_state_calibrated_", "object_set_state_changed_",
      "object_set_state_calculated_", "object_set_state_pasted_", "object_set_state_optimized_",
      "object_select_state_unchanged_", "object_select_state_calibrated_", "object_select_state_changed_",
      "object_select_state_calculated_", "object_select_state_pasted_", "object_select_state_optimized_",
      "object_colour_mode_default_", "object_colour_mode_none_", "object_colour_mode_state_",
      "object_colour_mode_state_text_", "object_colour_mode_gradient_", "object_colour_mode_state_and_gradient_",
      "actions/context/editPalette", "actions/context/zoomToSelection", "actions/context/zoomToMainLayer",
      "actions/context/zoomToAll", "actions/context/verticalExpandAll", "actions/context/verticalUnExpandAll",
      "actions/context/closeLog"}},
};

// Built like the others and then dropped: their commands keep the shortcuts
// the command table gives them, and no file ever holds these groups.
const Category kDroppedCategories[] = {
    {"Telemetry", {"telemetry_can_setup_", "telemetry_can_rx_setup_"}},
    {"Layout > Save Cached Tabs", {"layout_save_default_tabs_"}},
};

// The keys the toolkit's accelerator parser names (besides the function,
// keypad and special keys).
const int kNamedKeys[] = {
    WXK_DELETE, WXK_BACK, WXK_INSERT, WXK_RETURN, WXK_PAGEUP, WXK_PAGEDOWN, WXK_LEFT, WXK_RIGHT, WXK_UP,
    WXK_DOWN, WXK_HOME, WXK_END, WXK_SPACE, WXK_TAB, WXK_ESCAPE, WXK_CANCEL, WXK_CLEAR, WXK_MENU, WXK_PAUSE,
    WXK_CAPITAL, WXK_SELECT, WXK_PRINT, WXK_EXECUTE, WXK_SNAPSHOT, WXK_HELP, WXK_ADD, WXK_SEPARATOR,
    WXK_SUBTRACT, WXK_DECIMAL, WXK_DIVIDE, WXK_NUMLOCK, WXK_SCROLL, WXK_NUMPAD_SPACE, WXK_NUMPAD_TAB,
    WXK_NUMPAD_ENTER, WXK_NUMPAD_HOME, WXK_NUMPAD_LEFT, WXK_NUMPAD_UP, WXK_NUMPAD_RIGHT, WXK_NUMPAD_DOWN,
    WXK_NUMPAD_PAGEUP, WXK_NUMPAD_PAGEDOWN, WXK_NUMPAD_END, WXK_NUMPAD_BEGIN, WXK_NUMPAD_INSERT,
    WXK_NUMPAD_DELETE, WXK_NUMPAD_EQUAL, WXK_NUMPAD_MULTIPLY, WXK_NUMPAD_ADD, WXK_NUMPAD_SEPARATOR,
    WXK_NUMPAD_SUBTRACT, WXK_NUMPAD_DECIMAL, WXK_NUMPAD_DIVIDE, WXK_WINDOWS_LEFT, WXK_WINDOWS_RIGHT,
    WXK_WINDOWS_MENU,
};

// The categories' and commands' names are ASCII, widened as they are
// (without the code page conversion of narrow text).
String asciiText(const char* text) {
    // Each char becomes one wchar_t by value, which gives the right character for 7-bit text only.
    const std::string_view narrow(text);
    return String(std::wstring(narrow.begin(), narrow.end()));
}

// A row with the command's current shortcut.
ActionInfo rowOf(gw::Action* action) {
    // The keys are copied, so edits to the row stay away from the command until they are applied.
    // The action must not be null.
    ActionInfo row;
    row.action = action;
    const wxAcceleratorEntry& current = action->accelerator();
    row.flags = current.GetFlags();
    row.keyCode = current.GetKeyCode();
    row.command = current.GetCommand();
    row.item = current.GetMenuItem();
    return row;
}

// A category with its names widened, once for the process.
struct WideCategory {
    String name;
    std::vector<String> commands;
};

template <std::size_t N>
std::vector<WideCategory> widened(const Category (&categories)[N]) {
    std::vector<WideCategory> wide;
    for (const Category& category : categories) {
        // The reference holds for the whole pass, because the outer vector grows again only at the
        // start of the next one.
        WideCategory& own = wide.emplace_back();
        own.name = asciiText(category.name);
        for (const char* name : category.commands) own.commands.push_back(asciiText(name));
    }
    return wide;
}

const std::vector<WideCategory>& wideCategories() {
    // Built on first use, and once even if several threads arrive together, as the language
    // guarantees for local statics. Nothing changes it afterwards, so pointers to its names stay
    // good; applyFile() relies on that.
    static const std::vector<WideCategory> wide = widened(kCategories);
    return wide;
}

const std::vector<WideCategory>& wideDroppedCategories() {
    static const std::vector<WideCategory> wide = widened(kDroppedCategories);
    return wide;
}

// Fills a category just made: nothing watches its rows yet, so they are
// added without the row model's notices.
void addCategory(ActionGroup& group, const WideCategory& category, const ShortcutCommands& commands) {
    // A name without a command, or one whose command is not set up, is skipped silently, so a
    // category can have fewer rows than its table has names.
    for (const String& name : category.commands)
        if (gw::Action* action = commands.commandNamed(name))
            if (commands.isSetUp(*action)) group.rows.items.push_back(rowOf(action));
}

// Changes the row and not the command, and sends no notice: callers whose rows are on show follow
// up with notifyAllChanged(). The row must have a command.
void takeDefault(ActionInfo& row) {
    const wxAcceleratorEntry& standard = row.action->defaultAccelerator();
    row.flags = standard.GetFlags();
    row.keyCode = standard.GetKeyCode();
    row.command = standard.GetCommand();
    row.item = standard.GetMenuItem();
}

}  // namespace

// Decides which keys may serve as shortcuts, for reading and for writing. The range tests rely on
// the toolkit numbering each of these key families without gaps. What is left must be a letter or
// digit by the C library's judgement: 'W' (87) passes, ',' (44) does not.
bool isShortcutKey(int keyCode) {
    if (keyCode >= WXK_F1 && keyCode <= WXK_F12) return true;
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9) return true;
    if (keyCode >= WXK_SPECIAL1 && keyCode <= WXK_SPECIAL20) return true;
    for (int named : kNamedKeys)
        if (keyCode == named) return true;
    return keyCode > 0 && std::iswalnum(wint_t(keyCode)) != 0;
}

String acceleratorText(int flags, int keyCode) {
    // An empty result stands both for no key at all and for a key that cannot be named, so callers
    // cannot tell the two apart by the text.
    if (keyCode == 0 || !isShortcutKey(keyCode)) return String();
    return gw::shortcutText(flags, keyCode);
}

String toUpperText(const String& text) {
    wxString upper;
    for (wxUniChar c : text) {
        // The limit of 256 keeps the argument within the range that toupper() accepts; characters
        // above it are appended unchanged. "Ctrl+w" becomes "CTRL+W".
        const auto code = c.GetValue();
        upper.Append(code < 256 ? wxUniChar(std::toupper(int(code))) : c, 1);
    }
    return String(upper);
}

namespace {

// The texts the writer gives most keys ("Ctrl+Shift+W", "Alt+F5", "Ctrl+7"),
// read without the toolkit's parser, which looks every word up among the
// translations; false for anything else, which the toolkit's parser reads.
template <std::size_t N>
bool isWord(const wchar_t* text, std::size_t length, const wchar_t (&word)[N]) {
    // N counts the closing null of the literal: "Ctrl" has N = 5 and matches a length of 4. Case
    // matters, so "ctrl" is no match.
    if (length != N - 1) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] != word[i]) return false;
    return true;
}

// Each word before a '+' must be a modifier, and what follows the last '+' is the key. In
// "Ctrl+Shift+W" the loop collects two modifiers and stops with at = 11 and one character left,
// the 'W'. The two outputs are written just before returning true, so after a false the caller can
// pass the same variables on to the toolkit's parser.
bool parseCommonAccelerator(std::wstring_view s, int& flags, int& keyCode) {
    int found = 0;
    std::size_t at = 0;
    const std::size_t length = s.length();
    for (;;) {
        std::size_t plus = at;
        while (plus < length && s[plus] != L'+') ++plus;
        if (plus == length) break;
        const std::size_t n = plus - at;
        if (isWord(s.data() + at, n, L"Ctrl"))
            found |= wxACCEL_CTRL;
        else if (isWord(s.data() + at, n, L"Alt"))
            found |= wxACCEL_ALT;
        else if (isWord(s.data() + at, n, L"Shift"))
            found |= wxACCEL_SHIFT;
        else
            return false;
        at = plus + 1;
    }
    const std::size_t n = length - at;
    // A key without a modifier, such as "F5", and a text that ends in '+' are left to the
    // toolkit's parser. Three characters are enough for the longest key read here, "F10" to "F12".
    if (found == 0 || n == 0 || n > 3) return false;
    const wchar_t first = s[at];
    if (n == 1) {
        const auto c = first;
        // For these characters the key code equals the character code. Lower-case letters are not
        // taken here and go to the toolkit's parser.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
        flags = found;
        keyCode = int(c);
        return true;
    }
    if (first != L'F') return false;
    int number = 0;
    for (std::size_t i = at + 1; i < length; ++i) {
        const auto c = s[i];
        if (c < '0' || c > '9') return false;
        number = number * 10 + int(c - '0');
    }
    // A lone "F" has already returned as a letter, so there is a character after the 'F'. "F05" is
    // turned down for its leading zero and "F13" for its number; "F12" gives WXK_F1 + 11.
    if (s[at + 1] == L'0' || number < 1 || number > 12) return false;
    flags = found;
    keyCode = WXK_F1 + number - 1;
    return true;
}

}  // namespace

// Tries the quick parser first and the toolkit's one after it. When the result is false, flags and
// keyCode still hold what the caller put there, since the toolkit's parser works on a local entry.
bool parseAccelerator(const String& text, int& flags, int& keyCode) {
    if (parseCommonAccelerator(std::wstring_view(text.wc_str(), text.length()), flags, keyCode)) return true;
    wxAcceleratorEntry entry;
    // The parser takes a menu label: the shortcut follows the tab.
    if (!entry.FromString(wxString(L"\t") + text)) return false;
    // A key the writer cannot name ("Ctrl+,") would be written as no
    // shortcut at all: it is refused here, as the dialog refuses it.
    if (!isShortcutKey(entry.GetKeyCode())) return false;
    flags = entry.GetFlags();
    keyCode = entry.GetKeyCode();
    return true;
}

ActionFieldTraits::ActionFieldTraits() {
    columns.reserve(2);
    for (int c = 0; c < 2; ++c) {
        // The column number is captured by value, because the functions are called long after the
        // loop variable is gone. Display text and role text come from the same cellText(), so they
        // cannot differ.
        auto& column = addColumn(c == 0 ? tr("Action") : tr("Shortcut"));
        column.displayTextFunction = [c](const ActionInfo& row) { return cellText(row, c); };
        column.roleTexts[6] = [c](const ActionInfo& row) { return cellText(row, c); };
        column.toolTipFunction = [](const ActionInfo&) { return String(); };
    }
}

String ActionFieldTraits::cellText(const ActionInfo& row, int column) {
    if (!row.action) return String();
    // The menu codes and the shortcut part of the label are stripped: "&Save\tCtrl+S" shows as
    // "Save".
    if (column == 0) return String(wxStripMenuCodes(row.action->label(), wxStrip_All));
    // Upper case is for display alone; serialize() writes the text as acceleratorText() gives it.
    if (column == 1) return row.hasShortcut() ? toUpperText(acceleratorText(row.flags, row.keyCode)) : String();
    return String();
}

ActionGroupFieldTraits::ActionGroupFieldTraits() {
    // A null group shows as empty text, and the role text reuses the display function, so both
    // treat it alike.
    auto& column = addColumn(tr("Category"));
    column.displayTextFunction = [](const ActionGroupPtr& group) { return group ? group->name : String(); };
    column.roleTexts[6] = column.displayTextFunction;
    column.toolTipFunction = [](const ActionGroupPtr&) { return String(); };
}

// The model may be null: the group then ignores added actions, finds no rows by name and writes no
// commands.
ActionGroup::ActionGroup(const String& groupName, ActionGroupModel* model) : name(groupName), owner(model) {}

// A command counts as set up once it has an owner; until then it gets no row.
bool ShortcutCommands::isSetUp(const gw::Action& action) const { return action.owner() != nullptr; }

// Null is a valid answer: RowsByName then asks nameOf() and stores the name itself.
const String* ShortcutCommands::heldNameOf(const gw::Action&) const { return nullptr; }

void ActionGroup::addAction(gw::Action* action) {
    // A null action, a group without a model and a command that is not set up are ignored without
    // a message.
    if (!action || !owner || !owner->commands().isSetUp(*action)) return;
    // Goes through the row model's insert, unlike addCategory(), because the group may already be
    // on show. The row joins this group alone; its counterpart in "All" is not added here.
    rows.insert(rows.count(), rowOf(action));
}

// Appends to out without clearing it, so the finds of several groups add up. The pointers lead
// into the row array and go stale once rows are added or removed.
void ActionGroup::findByName(const String& commandName, std::vector<ActionInfo*>& out) {
    if (!owner) return;
    for (ActionInfo& row : rows.items)
        if (row.action && owner->commands().nameOf(*row.action) == commandName) out.push_back(&row);
}

void ActionGroup::serialize(Archive& archive) {
    // Writing keeps differences only. A command with the default Ctrl+S gets no element while it
    // has those keys; once its shortcut is removed, it is written with an empty accel, which
    // reading turns back into flags 0 and key 0.
    if (!archive.isLoading()) {
        for (ActionInfo& row : rows.items) {
            if (!row.action) continue;
            const wxAcceleratorEntry& standard = row.action->defaultAccelerator();
            if (row.sameKeys(standard.GetFlags(), standard.GetKeyCode())) continue;
            String commandName = owner ? owner->commands().nameOf(*row.action) : String();
            // Without a name, reading could not find the command again.
            if (commandName.empty()) continue;
            String accel = row.hasShortcut() ? acceleratorText(row.flags, row.keyCode) : String();
            ArchiveElement element(archive, L"action");
            archiveStringAttribute(archive, L"name", commandName);
            archiveStringAttribute(archive, L"accel", accel);
        }
        return;
    }
    // Expects the rows to hold their defaults already, as the model's serialize() arranges: a
    // command the file does not name is left untouched here.
    ArchiveElementIterator it(archive, String(L"action"));
    while (it.next()) {
        String commandName;
        archiveStringAttribute(archive, L"name", commandName);
        std::vector<ActionInfo*> found;
        // The search goes through the model, not this group, so the keys reach each row of the
        // command, its copy in "All" included.
        if (owner) owner->findByName(commandName, found);
        if (found.empty()) continue;
        String accel;
        archiveStringAttribute(archive, L"accel", accel);
        int flags = 0;
        int keyCode = 0;
        // An empty accel is a valid request for no shortcut. A text that cannot be read leaves the
        // command's rows as they are, and the walk goes on with the next element.
        if (!accel.empty() && !parseAccelerator(accel, flags, keyCode)) continue;
        for (ActionInfo* row : found) row->setShortcut(flags, keyCode);
    }
}

// Builds the categories in table order and "All" after them. Later steps depend on this order:
// apply() goes through the groups in turn, so for a command with several rows the last one
// decides.
ActionGroupModel::ActionGroupModel(ShortcutCommands& commands) : m_commands(commands) {
    std::vector<ActionGroupPtr> built;
    for (const WideCategory& category : wideCategories()) {
        ActionGroupPtr group(new ActionGroup(category.name, this));
        addCategory(*group, category, commands);
        built.push_back(group);
        addGroup(group);
    }
    for (const WideCategory& category : wideDroppedCategories()) {
        ActionGroupPtr group(new ActionGroup(category.name, this));
        addCategory(*group, category, commands);
    }
    // The rows of "All" are copies, so a categorised command has at least two rows. They must be
    // kept equal: if one is edited alone, apply() ends with the keys found in "All".
    ActionGroupPtr all(new ActionGroup(String(L"All"), this));
    for (const ActionGroupPtr& group : built)
        all->rows.items.insert(all->rows.items.end(), group->rows.items.begin(), group->rows.items.end());
    // Keeps "All" out of written files, and makes both ways of loading pass over a group of that
    // name.
    all->persistent = false;
    addGroup(all);
}

ActionGroupModel::~ActionGroupModel() = default;

void ActionGroupModel::addGroup(const ActionGroupPtr& group) { insert(count(), group); }

String ActionGroupModel::actionsFilePath() { return joinPath(appFolder(3, true), String(L"actions.xml")); }

String ActionGroupModel::schemesFolder() {
    // The folder is created on each call, so a caller need not make it before storing a scheme
    // there.
    const String folder = joinPath(appFolder(3, true), String(L"action_schemes"));
    createDirectories(folder);
    return folder;
}

// False when the file does not exist; the rows then keep the keys they have.
bool ActionGroupModel::load() { return loadFrom(actionsFilePath()); }

// The empty name tells saveTo() to write the scheme name the model already has.
bool ActionGroupModel::save() { return saveTo(actionsFilePath(), String()); }

namespace {

// The shortcut file as the loading archive's walk of it takes it, gathered
// while the file is scanned: the name of the first top-level "actions"
// element, the "group" elements directly inside it and the "action" elements
// directly inside those, each attribute's last value decoded. Nothing else
// of the file is kept.
class ShortcutFileScan : public XmlFileScan {
public:
    // An attribute value in text once the scan finished; absent reads as
    // empty.
    struct Value {
        // While scanning: the file's own characters or bytes, when they need
        // no decoding.
        const wchar_t* source = nullptr;
        const char* bytes = nullptr;
        // Place in the scan's own text, kept as an offset because that text can move while it
        // grows. It counts for a decoded value at once and for the others after finished().
        std::size_t offset = 0;
        std::size_t length = 0;
        // Tells an attribute given as empty from one left out: an empty scheme name in the file
        // replaces the caller's, a missing one leaves it.
        bool present = false;
    };
    struct Command {
        Value name;
        Value accel;
    };
    struct Group {
        Value name;
        // A group's commands form one run in the flat list. A group that starts after three
        // commands and holds two has firstCommand 3 and commandCount 2. This works because one
        // group's children end before the next group starts.
        std::size_t firstCommand = 0;
        std::size_t commandCount = 0;
    };

    bool rootFound = false;
    Value schemeName;
    std::vector<Group> groups;
    std::vector<Command> commands;

    // Of use after finished(), since before that an undecoded value still has offset 0. The view
    // leads into the scan's text and must not outlive the scan.
    std::wstring_view view(const Value& value) const { return std::wstring_view(m_text).substr(value.offset, value.length); }

    void startElement(const wchar_t* begin, const wchar_t* end) override { start(begin, end); }
    void attributeName(const wchar_t* begin, const wchar_t* end) override { name(begin, end); }
    void attributeValue(const wchar_t* begin, const wchar_t* end) override {
        // A value that needs no decoding is just pointed at for now; finished() copies it. Others
        // are decoded at once, so both kinds end up in the same text.
        if (Value* value = takeValue(end - begin)) {
            if (needsNoDecoding(begin, end))
                value->source = begin;
            else
                decode(*value, begin, end);
        }
    }
    // An ASCII file's bytes, compared and kept as they are.
    void asciiStartElement(const char* begin, const char* end) override { start(begin, end); }
    void asciiAttributeName(const char* begin, const char* end) override { name(begin, end); }
    void asciiAttributeValue(const char* begin, const char* end) override {
        if (Value* value = takeValue(end - begin)) {
            if (needsNoDecoding(begin, end)) {
                value->bytes = begin;
                return;
            }
            // The buffer is used again for each value, so its memory is taken anew only for a
            // longer one.
            m_wide.clear();
            for (const char* p = begin; p < end; ++p) m_wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
            decode(*value, m_wide.data(), m_wide.data() + m_wide.size());
        }
    }

    void endElement() override {
        // The enclosing element is still open here, yet its state need not come back: attributes
        // stand in the start tag, before any child.
        m_element = Other;
        m_value = nullptr;
        // The guard keeps the depth from going below 0, where start() would no longer recognise
        // the root.
        if (m_depth > 0) --m_depth;
    }

    // The values taken from the file's characters or bytes are copied
    // before those go.
    void finished() override {
        // The lengths are summed first, so the text needs to grow at most once for the copies.
        // Values decoded earlier are already inside and have neither pointer set, so both passes
        // leave them alone.
        std::size_t total = m_text.size();
        forEachValue([&](Value& value) { total += value.source || value.bytes ? value.length : 0; });
        m_text.reserve(total);
        forEachValue([&](Value& value) {
            if (value.source) {
                value.offset = m_text.size();
                m_text.append(value.source, value.length);
                value.source = nullptr;
            } else if (value.bytes) {
                value.offset = m_text.size();
                m_text.resize(value.offset + value.length);
                wchar_t* out = m_text.data() + value.offset;
                for (std::size_t i = 0; i < value.length; ++i)
                    out[i] = static_cast<wchar_t>(static_cast<unsigned char>(value.bytes[i]));
                value.bytes = nullptr;
            }
        });
    }

private:
    // Which element the attributes being read belong to; those of Other are dropped.
    enum Element { Other, Root, InGroup, InCommand };

    // Sorts an element by its depth: the root at 0, groups at 1, commands at 2. An "action" under
    // some other child of the root is passed over, because m_inGroup is false there, and anything
    // deeper stays Other.
    template <class Char>
    void start(const Char* begin, const Char* end) {
        m_element = Other;
        m_value = nullptr;
        if (m_depth == 0) {
            // A second "actions" root makes this false, so its groups are ignored along with it.
            m_inRoot = !rootFound && is(begin, end, L"actions");
            if (m_inRoot) {
                rootFound = true;
                m_element = Root;
                // Room for the program's own file at once.
                groups.reserve(32);
                commands.reserve(512);
            }
        } else if (m_depth == 1) {
            // Decided anew for each element at this depth, so a group does not lend its state to
            // the sibling that follows.
            m_inGroup = m_inRoot && is(begin, end, L"group");
            if (m_inGroup) {
                Group group;
                group.firstCommand = commands.size();
                groups.push_back(group);
                m_element = InGroup;
            }
        } else if (m_depth == 2 && m_inGroup && is(begin, end, L"action")) {
            commands.emplace_back();
            ++groups.back().commandCount;
            m_element = InCommand;
        }
        // Counts elements of no interest too, because their end tags lower the depth again.
        ++m_depth;
    }

    template <class Char>
    void name(const Char* begin, const Char* end) {
        // Cleared first, so the value of an unknown attribute goes nowhere. A pointer set below
        // leads into a vector that may move when it grows, but start() clears it before adding an
        // element.
        m_value = nullptr;
        switch (m_element) {
        case Root:
            if (is(begin, end, L"name")) m_value = &schemeName;
            break;
        case InGroup:
            if (is(begin, end, L"name")) m_value = &groups.back().name;
            break;
        case InCommand:
            if (is(begin, end, L"name"))
                m_value = &commands.back().name;
            else if (is(begin, end, L"accel"))
                m_value = &commands.back().accel;
            break;
        case Other: break;
        }
    }

    // The value the attribute just named goes to, emptied, with the given
    // length of its text; null for one nothing keeps.
    Value* takeValue(std::ptrdiff_t length) {
        if (!m_value) return nullptr;
        // A repeated attribute reads as its last value.
        Value* value = m_value;
        m_value = nullptr;
        *value = Value();
        // Set even for a value of length 0, which is what sets it apart from a missing one.
        value->present = true;
        value->length = std::size_t(length);
        return value;
    }

    void decode(Value& value, const wchar_t* begin, const wchar_t* end) {
        if (m_text.capacity() == 0) m_text.reserve(8192);
        // The decoded text is appended, and the length is then corrected because decoding can
        // shorten it: "a&amp;b" is 7 characters in the file and 3 here.
        const std::size_t at = m_text.size();
        m_format.decodeText(begin, end, m_text);
        value.offset = at;
        value.length = m_text.size() - at;
    }

    // Compares bytes or wide characters with a wide literal. The step through the unsigned type
    // keeps a byte such as 0xE9 from turning negative before it is widened, and i + 1 < N stops
    // before the literal's closing null.
    template <class Char, std::size_t N>
    static bool is(const Char* begin, const Char* end, const wchar_t (&name)[N]) {
        if (std::size_t(end - begin) != N - 1) return false;
        for (std::size_t i = 0; i + 1 < N; ++i)
            if (static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(begin[i])) != name[i]) return false;
        return true;
    }

    // What XmlFormat::decodeText gives unchanged: no reference, no literal
    // tab or line break and no run of spaces.
    template <class Char>
    static bool needsNoDecoding(const Char* begin, const Char* end) {
        // Most values hold no blank and no reference: told without a branch
        // per character.
        bool plain = true;
        for (const Char* p = begin; p < end; ++p) {
            const auto c = static_cast<std::make_unsigned_t<Char>>(*p);
            plain &= (c > ' ') & (c != '&');
        }
        if (plain) return true;
        // Reached just by values with a '&' or with a character not above the space. "Save As"
        // passes, since one space alone is kept by decoding; two spaces in a row, a tab or a '&'
        // send the value to the decoder.
        for (const Char* p = begin; p < end; ++p) {
            const wchar_t c = static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(*p));
            if (c > L' ') {
                if (c == L'&') return false;
                continue;
            }
            if (c == L'\t' || c == L'\n' || c == L'\r' || (c == L' ' && p + 1 < end && p[1] == L' ')) return false;
        }
        return true;
    }

    template <class F>
    void forEachValue(F&& f) {
        // A new kind of value must be added here as well, or finished() would not copy its text
        // and view() would give the wrong characters.
        f(schemeName);
        for (Group& group : groups) f(group.name);
        for (Command& command : commands) {
            f(command.name);
            f(command.accel);
        }
    }

    XmlFormat m_format;
    std::wstring m_text;
    std::wstring m_wide;  // an ASCII value widened for decoding
    // How many elements are open at the present place in the file.
    int m_depth = 0;
    bool m_inRoot = false;
    bool m_inGroup = false;
    Element m_element = Other;
    Value* m_value = nullptr;
};

// The rows of each command name, for the names a file looks up: open
// tables over the commands and over their names, each entry the head of a
// chain (a name's commands, a command's rows), built without a node each.
class RowsByName {
public:
    // Works in two passes: the first chains the rows of each command, the second chains the
    // commands of each name. A command's name is thus asked for once, however many rows it has.
    // Rows are held by pointer, so the row arrays must stay in place while this object lives.
    template <class Groups>
    RowsByName(const Groups& groups, const ShortcutCommands& commands) {
        std::size_t rowCount = 0;
        for (const auto& group : groups) rowCount += std::size_t(std::distance(group.rows->begin(), group.rows->end()));
        m_rows.reserve(rowCount);
        // There cannot be more commands than rows, so a table sized for the rows never has to
        // grow.
        m_commandSlots.assign(tableSize(rowCount), kNone);
        for (const auto& group : groups)
            for (ActionInfo& row : *group.rows) {
                if (!row.action) continue;
                // A reference into the table: writing an index to it enters the command.
                uint32_t& slot = commandSlot(row.action);
                if (slot == kNone) {
                    slot = uint32_t(m_commands.size());
                    m_commands.push_back(Command{row.action, kNone, kNone});
                }
                // A new row goes to the front of its command's chain. If rows 0 and 5 belong to
                // one command, firstRow ends as 5, row 5 points to 0, and row 0 to kNone.
                m_rows.push_back(Row{&row, m_commands[slot].firstRow});
                m_commands[slot].firstRow = uint32_t(m_rows.size() - 1);
            }
        m_names.reserve(m_commands.size());  // the heads hold views of them: never moved
        m_nameSlots.assign(tableSize(m_commands.size()), kNone);
        for (std::size_t c = 0; c < m_commands.size(); ++c) {
            // A name held by the commands is viewed where it is, which spares a copy, so the
            // commands must outlive this object.
            const String* held = commands.heldNameOf(*m_commands[c].action);
            if (!held) {
                m_names.push_back(commands.nameOf(*m_commands[c].action));
                held = &m_names.back();
            }
            const std::wstring_view name(held->wc_str(), held->length());
            uint32_t& slot = nameSlot(name);
            if (slot == kNone) {
                slot = uint32_t(m_heads.size());
                m_heads.push_back(Head{name, kNone});
            }
            // Commands that share a name are chained in the same way, newest first, so that a
            // lookup reaches the rows of both.
            m_commands[c].nextOfName = m_heads[slot].firstCommand;
            m_heads[slot].firstCommand = uint32_t(c);
        }
    }

    // Calls f with every row of the name; false when no row has it.
    template <class F>
    bool forEachRow(std::wstring_view name, F&& f) {
        // The slot is copied out and not written, so asking for an unknown name does not enter it.
        const uint32_t head = nameSlot(name);
        if (head == kNone) return false;
        for (uint32_t c = m_heads[head].firstCommand; c != kNone; c = m_commands[c].nextOfName)
            for (uint32_t r = m_commands[c].firstRow; r != kNone; r = m_rows[r].next) f(*m_rows[r].row);
        return true;
    }

private:
    // Marks both an empty slot and the end of a chain.
    static constexpr uint32_t kNone = ~uint32_t(0);
    struct Command {
        const gw::Action* action;
        uint32_t firstRow;
        uint32_t nextOfName;
    };
    struct Row {
        ActionInfo* row;
        uint32_t next;
    };
    struct Head {
        std::wstring_view name;
        uint32_t firstCommand;
    };

    static std::size_t hashOf(std::wstring_view name) { return shortNameHash(name.data(), name.size()); }

    static std::size_t tableSize(std::size_t entries) {
        // The size is a power of two, so that "& mask" can stand in for a remainder, and at least
        // twice the entries, so that a search meets an empty slot. For 200 entries it doubles from
        // 16 up to 512, the first size not below 400.
        std::size_t size = 16;
        while (size < 2 * entries) size *= 2;
        return size;
    }

    // Returns the slot that holds the command or, failing that, the empty one where it belongs.
    // The loop has no other exit and relies on the table keeping free slots. The shift drops low
    // address bits, which alignment makes much alike where the hash is the address itself.
    uint32_t& commandSlot(const gw::Action* action) {
        const std::size_t mask = m_commandSlots.size() - 1;
        for (std::size_t at = (std::hash<const void*>()(action) >> 4) & mask;; at = (at + 1) & mask) {
            uint32_t& slot = m_commandSlots[at];
            if (slot == kNone || m_commands[slot].action == action) return slot;
        }
    }

    uint32_t& nameSlot(std::wstring_view name) {
        const std::size_t mask = m_nameSlots.size() - 1;
        // The hash merely picks the starting slot; the full comparison of names decides, so two
        // names with equal hashes cost an extra step and are not mixed up.
        for (std::size_t at = hashOf(name) & mask;; at = (at + 1) & mask) {
            uint32_t& slot = m_nameSlots[at];
            if (slot == kNone || m_heads[slot].name == name) return slot;
        }
    }

    std::vector<Command> m_commands;
    std::vector<Row> m_rows;
    std::vector<uint32_t> m_commandSlots;
    std::vector<String> m_names;
    std::vector<Head> m_heads;
    std::vector<uint32_t> m_nameSlots;
};

// A category's name, whether files hold it, and its rows.
template <class Rows>
struct CategoryRows {
    // Both pointers are borrowed. The rows are a model's own vector in loadFrom() and a run of one
    // shared array in applyFile(), which is why their type is a parameter.
    const String* name;
    bool persistent;
    Rows* rows;
};

// The rows of a scanned file's commands to their keys, every other row to
// its default, as the loading archive's walk of the file's document sets
// them (see ActionGroupModel::serialize); schemeName becomes the file's
// when it names one. False, changing nothing, when the file has no root:
// the caller resets.
template <class Rows>
bool readScan(const ShortcutFileScan& file, std::vector<CategoryRows<Rows>>& categories,
              const ShortcutCommands& commands, String& schemeName) {
    if (!file.rootFound) return false;
    if (file.schemeName.present) schemeName = String(std::wstring(file.view(file.schemeName)));
    // The file lists differences only, so a command it leaves out must not keep keys from before.
    for (const CategoryRows<Rows>& category : categories)
        for (ActionInfo& row : *category.rows) takeDefault(row);
    // Takes in the categories that files do not hold as well, so that a command's copy in "All"
    // gets the same keys as the others.
    RowsByName rows(categories, commands);
    for (const ShortcutFileScan::Group& read : file.groups) {
        const std::wstring_view groupName = file.view(read.name);
        bool known = false;
        for (const CategoryRows<Rows>& category : categories)
            if (category.persistent &&
                std::wstring_view(category.name->wc_str(), category.name->length()) == groupName) {
                known = true;
                break;
            }
        // The group's name decides only whether its commands are read. The lookup below covers the
        // rows of all the categories given, so a command listed under another known group is still
        // found.
        if (!known) continue;
        for (std::size_t c = read.firstCommand; c < read.firstCommand + read.commandCount; ++c) {
            const ShortcutFileScan::Command& command = file.commands[c];
            const std::wstring_view accel = file.view(command.accel);
            int flags = 0;
            int keyCode = 0;
            bool readable = true;
            // The keys are parsed at the first matching row: an unknown command costs no parsing,
            // and one with several rows is parsed once.
            bool parsed = false;
            rows.forEachRow(file.view(command.name), [&](ActionInfo& row) {
                if (!parsed) {
                    parsed = true;
                    // An empty accel counts as readable and leaves both numbers at 0, which sets
                    // no shortcut. The quick parser comes first because it works on the view,
                    // while the other needs a String built.
                    readable = accel.empty() || parseCommonAccelerator(accel, flags, keyCode) ||
                               parseAccelerator(String(std::wstring(accel)), flags, keyCode);
                }
                if (readable) row.setShortcut(flags, keyCode);
            });
        }
    }
    return true;
}

// A run of rows in one array.
struct RowSpan {
    // The run is half open: last lies one past its final row, and an empty category has first
    // equal to last.
    ActionInfo* first;
    ActionInfo* last;
    ActionInfo* begin() const { return first; }
    ActionInfo* end() const { return last; }
};

}  // namespace

// False means one thing, that the file does not exist. A file without the expected root still
// counts as loaded and gives the defaults.
bool ActionGroupModel::loadFrom(const String& path) {
    if (!fileExists(path)) return false;
    // Read as the loading archive's walk over its document reads it (see
    // serialize), straight from the file's scan: the tree of a file holding
    // every command would cost more than all the rest of the reading. A file
    // that does not parse throws before any row changes.
    ShortcutFileScan file;
    ArchiveXml::scanFile(path, file);
    using Rows = decltype(items.front()->rows.items);
    std::vector<CategoryRows<Rows>> categories;
    categories.reserve(items.size());
    for (const ActionGroupPtr& group : items) categories.push_back({&group->name, group->persistent, &group->rows.items});
    if (!readScan(file, categories, m_commands, schemeName)) {
        // Sends its own notices and clears the scheme name, so nothing remains to be done after
        // it.
        resetToDefaults();
        return true;
    }
    // The notices wait until the rows are final, so that nobody is told of defaults the file then
    // replaces.
    for (const ActionGroupPtr& group : items) group->rows.notifyAllChanged();
    return true;
}

// Gives the commands the keys that a new model would give them through loadFrom() and apply().
// When the file does not exist, the commands keep their present keys.
bool ActionGroupModel::applyFile(ShortcutCommands& commands, const String& path) {
    if (!fileExists(path)) return false;
    ShortcutFileScan file;
    ArchiveXml::scanFile(path, file);
    // The rows of the kept categories, in a model's order, in one array:
    // nothing shows them, so they need no models of their own. "All" is left
    // out: its rows repeat these and end as they do (a file never names it,
    // and a command's keys go to all of its rows), and giving a command the
    // same keys again changes nothing. The dropped categories hold nothing a
    // file or the commands get.
    const std::vector<WideCategory>& wide = wideCategories();
    std::size_t listed = 0;
    for (const WideCategory& category : wide) listed += category.commands.size();
    std::vector<ActionInfo> rows;
    rows.reserve(listed);
    // Holds the index at which each category begins, with the total added at the end. If the first
    // two categories yield 13 and 12 rows, it begins 0, 13, 25, and the end mark lets the last
    // category read starts[c + 1] like the others.
    std::vector<std::size_t> starts;
    starts.reserve(wide.size() + 1);
    for (const WideCategory& category : wide) {
        starts.push_back(rows.size());
        for (const String& name : category.commands)
            if (gw::Action* action = commands.commandNamed(name))
                if (commands.isSetUp(*action)) rows.push_back(rowOf(action));
    }
    starts.push_back(rows.size());
    std::vector<RowSpan> spans;
    std::vector<CategoryRows<RowSpan>> categories;
    // This reserve is a must and not just for speed: categories stores the addresses of the spans,
    // and if the vector moved they would dangle.
    spans.reserve(wide.size());
    categories.reserve(wide.size());
    for (std::size_t c = 0; c < wide.size(); ++c) {
        // Pointers to the rows are taken only now, when the array has its final size.
        spans.push_back({rows.data() + starts[c], rows.data() + starts[c + 1]});
        categories.push_back({&wide[c].name, true, &spans.back()});
    }
    String schemeName;
    if (!readScan(file, categories, commands, schemeName)) {
        // The same outcome as resetToDefaults() gives a model: standard keys and no scheme name.
        for (ActionInfo& row : rows) takeDefault(row);
        schemeName.clear();
    }
    // Rows at their defaults are applied too, so a command that the file does not mention loses an
    // earlier custom shortcut.
    for (const ActionInfo& row : rows)
        if (row.action) row.action->setAccelerator(row.flags, row.keyCode);
    commands.appliedSchemeName() = schemeName;
    return true;
}

// serialize() takes the name from schemeName, so a given name is put there just while the file is
// written. The old one comes back on success and on an exception alike, and saving under another
// name does not rename the model.
bool ActionGroupModel::saveTo(const String& path, const String& name) {
    const String kept = schemeName;
    if (!name.empty()) schemeName = name;
    try {
        ArchiveXml archive(path, 0x02);
        archive.setPrettyPrint(true);
        serialize(archive);
        // Kept inside the try block, so that a failure at this last step also restores the name.
        archive.finish();
    } catch (...) {
        schemeName = kept;
        throw;
    }
    schemeName = kept;
    return true;
}

// One method for both directions, with the archive telling which. Loading sets the defaults,
// indexes the rows by name, reads the groups and then sends the notices; each step needs the one
// before it.
void ActionGroupModel::serialize(Archive& archive) {
    ArchiveElement root(archive, L"actions");
    if (!root) {
        // A missing root when loading means the defaults, as in loadFrom().
        if (archive.isLoading()) resetToDefaults();
        return;
    }
    archiveStringAttribute(archive, L"name", schemeName);
    if (!archive.isLoading()) {
        for (const ActionGroupPtr& group : items) {
            if (!group->persistent) continue;
            ArchiveElement element(archive, L"group");
            // A copy is handed over, because the attribute call writes to its argument when the
            // archive is loading.
            String groupName = group->name;
            archiveStringAttribute(archive, L"name", groupName);
            group->serialize(archive);
        }
        return;
    }
    for (const ActionGroupPtr& group : items)
        for (ActionInfo& row : group->rows.items) takeDefault(row);
    // Each command the file names is looked up once by name instead of by
    // a walk over every row. The rows of one command are gathered first (the
    // last category repeats every other's), so each command's name is asked
    // for and hashed once; every row of a name gets the same keys, so their
    // order under it does not matter.
    struct RowIndex {
        // Fills the model's m_rowsByName. Once that is not empty, findByName() answers from it,
        // which is how the groups' serialize() benefits without knowing of it. No row may be added
        // or removed meanwhile, since the index holds pointers to them.
        explicit RowIndex(ActionGroupModel& model) : rows(model.m_rowsByName) {
            std::unordered_map<const gw::Action*, std::vector<ActionInfo*>> byCommand;
            std::vector<const gw::Action*> commands;
            for (const ActionGroupPtr& group : model.items)
                for (ActionInfo& row : group->rows.items) {
                    if (!row.action) continue;
                    std::vector<ActionInfo*>& own = byCommand[row.action];
                    // The first row met enters the command in the list, so the list names it once
                    // and keeps the order of the rows.
                    if (own.empty()) commands.push_back(row.action);
                    own.push_back(&row);
                }
            rows.reserve(commands.size());
            for (const gw::Action* command : commands) {
                std::vector<ActionInfo*>& own = byCommand[command];
                std::vector<ActionInfo*>& named = rows[model.m_commands.nameOf(*command)];
                // The first command of a name hands over its list without copying it; a further
                // command with the same name has its rows appended.
                if (named.empty())
                    named.swap(own);
                else
                    named.insert(named.end(), own.begin(), own.end());
            }
        }
        // Runs when reading throws as well. An index left behind would keep findByName() answering
        // from pointers that later changes to the rows make stale.
        ~RowIndex() { rows.clear(); }
        std::unordered_map<String, std::vector<ActionInfo*>>& rows;
    } index(*this);
    ArchiveElementIterator it(archive, String(L"group"));
    while (it.next()) {
        String groupName;
        archiveStringAttribute(archive, L"name", groupName);
        for (const ActionGroupPtr& group : items) {
            // The first persistent group of that name reads the element. An unknown name, or
            // "All", matches none, and its commands are skipped.
            if (!group->persistent || group->name != groupName) continue;
            group->serialize(archive);
            break;
        }
    }
    for (const ActionGroupPtr& group : items) group->rows.notifyAllChanged();
}

// Until this call the commands know nothing of changes to the rows. Rows without a shortcut are
// written too, which is what takes a removed shortcut away from its command.
void ActionGroupModel::apply() {
    for (const ActionGroupPtr& group : items)
        for (const ActionInfo& row : group->rows.items)
            if (row.action) row.action->setAccelerator(row.flags, row.keyCode);
    m_commands.appliedSchemeName() = schemeName;
}

// Changes the rows alone; the commands follow with the next apply(). The scheme name goes as well,
// because the rows no longer show that scheme.
void ActionGroupModel::resetToDefaults() {
    for (const ActionGroupPtr& group : items)
        for (ActionInfo& row : group->rows.items) takeDefault(row);
    schemeName.clear();
    for (const ActionGroupPtr& group : items) group->rows.notifyAllChanged();
}

// Judges the rows and not the commands' live keys, so changes not yet applied count. The scheme
// name plays no part.
bool ActionGroupModel::isDefault() const {
    for (const ActionGroupPtr& group : items)
        for (const ActionInfo& row : group->rows.items) {
            const wxAcceleratorEntry& standard = row.action->defaultAccelerator();
            if (!row.sameKeys(standard.GetFlags(), standard.GetKeyCode())) return false;
        }
    return true;
}

// A command's copy in "All" matches too, so one categorised command yields at least two entries;
// their number is not the number of commands that share the keys. The pointers last until rows are
// added or removed.
void ActionGroupModel::findByAccelerator(int flags, int keyCode, std::vector<ActionInfo*>& out) {
    for (const ActionGroupPtr& group : items)
        for (ActionInfo& row : group->rows.items)
            if (row.sameKeys(flags, keyCode)) out.push_back(&row);
}

void ActionGroupModel::findByName(const String& name, std::vector<ActionInfo*>& out) {
    // Empty while no loading has filled the index; the groups are then searched one by one. Either
    // way the finds are appended to out, and an unknown name adds nothing.
    if (m_rowsByName.empty()) {
        for (const ActionGroupPtr& group : items) group->findByName(name, out);
        return;
    }
    const auto found = m_rowsByName.find(name);
    if (found != m_rowsByName.end()) out.insert(out.end(), found->second.begin(), found->second.end());
}

ActionGroup* ActionGroupModel::groupOf(const ActionInfo* row) const {
    for (const ActionGroupPtr& group : items)
        for (const ActionInfo& candidate : group->rows.items)
            if (&candidate == row) return group.get();
    return nullptr;
}

std::vector<String> categorisedCommandNames() {
    std::vector<String> names;
    std::set<String> seen;
    const auto take = [&](const Category& category) {
        // insert() reports whether the name was new, so a name listed twice is kept at its first
        // place. The result follows the order of the tables, with the dropped categories last.
        for (const char* name : category.commands)
            if (seen.insert(String(name)).second) names.emplace_back(name);
    };
    for (const Category& category : kCategories) take(category);
    for (const Category& category : kDroppedCategories) take(category);
    return names;
}

// Returns a message for the user, or empty text when the name can be used. The trimmed copy serves
// the first two tests, so " .. " is refused like "..". The characters are checked in the name as
// given, so a tab at its end is refused although trimming would have removed it.
String schemeNameProblem(const String& name) {
    String trimmed = name;
    trimmed.Trim(true).Trim(false);
    if (trimmed.empty()) return tr("The scheme name is empty.");
    if (trimmed == "." || trimmed == "..") return tr("\"%1\" cannot name a scheme file.").arg(name);
    for (wxUniChar c : name) {
        const auto code = c.GetValue();
        if (code == '/' || code == '\\') return tr("The scheme name \"%1\" holds a path separator.").arg(name);
        if (code < 0x20 || code == 0x7f) return tr("The scheme name holds a control character.");
    }
    return String();
}

}  // namespace vorn
