/*
 * Holds the graph's command records, the pointer to the installed command table and the parser for
 * shortcut texts. The records and the parser do not use the table, so they work while none is
 * installed. The table is stored as a plain pointer and not deleted here: whoever installs it must
 * keep it alive until it is replaced or set to null.
 */
#include "app/base/graphs/MapGraphActions.h"
#include "framework/core/HookSlots.h"

#include <wx/defs.h>

#include <algorithm>
#include <cctype>

const std::vector<ObjectActionRecord>& mapGraphActionRecords() {
    static const std::vector<ObjectActionRecord> records = {
        {"actions/context/followHard", "object_toggle_follow_hard_", "Toggle Follow ECU [Hard]", "L", ""},
        {"actions/context/followSoft", "object_toggle_follow_soft_", "Toggle Follow ECU [Soft]", "", ""},
        {"actions/context/resetTrails", "object_reset_trails_", "Reset Trails", "Alt-T", ""},
        {"actions/context/configureTrails", "object_configure_trails_", "&Configure Trails...", "", ""},
        {"actions/context/selectSiteAtCursor", "object_select_site_at_cursor_", "Select Site at Cursor", "SPACE", ""},
        {"actions/context/zoomInFine", "object_zoom_in_fine_", "Zoom In (fine)", "Z", ""},
        {"actions/context/zoomInCoarse", "object_zoom_in_coarse_", "Zoom In (coarse)", "SHIFT-Z", ""},
        {"actions/context/zoomOutFine", "object_zoom_out_fine_", "Zoom Out (fine)", "A", ""},
        {"actions/context/zoomOutCoarse", "object_zoom_out_coarse_", "Zoom Out (coarse)", "SHIFT-A", ""},
        {"actions/context/rotationMode", "object_toggle_rotation_mode_", "Toggle Rotation Mode...", "", "rotate.png"},
    };
    return records;
}

// The result points into the static record list, so it stays valid after the call and must not be
// deleted. The comparison is exact, including case.
const ObjectActionRecord* findMapGraphAction(const std::string& key) {
    for (const ObjectActionRecord& record : mapGraphActionRecords())
        if (key == record.name || key == record.helpId) return &record;
    return nullptr;
}

namespace {
IObjectActionTable*& installedTable() {
    static IObjectActionTable* table = nullptr;
    return table;
}
}  // namespace

IObjectActionTable* objectActionTable() { return installedTable(); }
void setObjectActionTable(IObjectActionTable* table) { installedTable() = table; }

namespace {
// The lambda reads the pointer each time it is called, so a table installed after this slot was
// constructed is noticed.
const vorn::HookSlot kHookSlotObjectActionTable("ObjectActionTable", [] { return installedTable() != nullptr; });
}  // namespace

// The outputs are reset first and are not restored on failure: modifiers may then hold flags
// already read, so test the result before using them.
bool parseActionShortcut(const std::string& text, int& modifiers, int& keyCode) {
    modifiers = wxMOD_NONE;
    keyCode = 0;
    std::string rest = text;
    auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return s;
    };
    // Modifiers end at a "-" that is not the key itself.
    for (;;) {
        const std::size_t dash = rest.find('-');
        // A dash in last place is the key: "Ctrl--" gives the control flag and the key "-".
        if (dash == std::string::npos || dash + 1 >= rest.size()) break;
        const std::string modifier = upper(rest.substr(0, dash));
        if (modifier == "SHIFT") modifiers |= wxMOD_SHIFT;
        else if (modifier == "CTRL") modifiers |= wxMOD_CONTROL;
        else if (modifier == "ALT") modifiers |= wxMOD_ALT;
        else return false;
        rest = rest.substr(dash + 1);
    }
    const std::string key = upper(rest);
    // Tested before the function keys, so "F" alone is the letter.
    if (key.size() == 1 && std::isprint(static_cast<unsigned char>(key[0]))) {
        keyCode = key[0];
    } else if (key == "SPACE") {
        keyCode = WXK_SPACE;
    } else if (key == "INS") {
        keyCode = WXK_INSERT;
    } else if (key.size() >= 2 && key[0] == 'F' && std::all_of(key.begin() + 1, key.end(), ::isdigit)) {
        const int n = std::stoi(key.substr(1));
        if (n < 1 || n > 24) return false;
        // F5 gives WXK_F1 + 4, which relies on the toolkit numbering its function keys in
        // sequence. F0 and F25 are refused above.
        keyCode = WXK_F1 + n - 1;
    } else {
        return false;
    }
    return true;
}
