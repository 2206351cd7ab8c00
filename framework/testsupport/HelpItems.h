#pragma once
// Whether the installed help has an item for every help id a window gives
// its controls. The installed help is written at build time from the help
// XML (CALVIX_HELP_DEFAULT_FILE in the test programs that look); a record
// the program makes only as a window opens is never among its items, so the
// XML is read here into records of their own, by the program's own reader.

#include "framework/gui/shell/HelpIds.h"

#include <wx/window.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vorn::testing_support {

// The ids the help XML at path gives items for; empty when it cannot be read.
inline std::set<std::string> helpItemIds(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HelpIds records;
    records.load(xml.data(), xml.data() + xml.size());
    std::set<std::string> ids;
    for (const auto& [id, record] : records.records())
        if (!record.title.empty() || !record.tip.empty() || !record.help.empty()) ids.insert(id);
    return ids;
}

// Adds to found the help id of window and of every window under it, once
// each; those without an item go to missing as "id (class "label")".
inline void collectHelpIds(wxWindow* window, const std::set<std::string>& items, std::set<std::string>& found,
                           std::vector<std::string>& missing) {
    if (!window) return;
    const std::string id = helpIdOf(window);
    if (!id.empty() && found.insert(id).second && !items.count(id))
        missing.push_back(id + " (" + wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                          window->GetLabel().utf8_string() + "\")");
    for (wxWindow* child : window->GetChildren()) collectHelpIds(child, items, found, missing);
}

// Those of ids without an item, each once.
inline std::vector<std::string> idsWithoutItems(const std::vector<std::string>& ids,
                                                const std::set<std::string>& items) {
    std::vector<std::string> missing;
    std::set<std::string> seen;
    for (const std::string& id : ids)
        if (!id.empty() && seen.insert(id).second && !items.count(id)) missing.push_back(id);
    return missing;
}

// One line each, for a failure's message.
inline std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

}  // namespace vorn::testing_support
