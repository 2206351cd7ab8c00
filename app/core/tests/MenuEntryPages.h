#pragma once
// A context menu's command entries against the installed help beside the
// program: each entry's page names it as the menu shows it, either as its
// own title and shortcut or in a line of its own with the entry's path in
// the menu and the shortcut it shows (or that it shows none).

#include "app/base/core/HelpPages.h"
#include "framework/core/String.h"
#include "framework/core/XmlEntities.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Menu.h"

#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace menu_entry_pages {

inline std::string html(const wxString& text) {
    return std::string(vorn::escapeHtml(vorn::String(text)).ToUTF8());
}

// The installed help's entry of the id: its heading up to the next one.
inline std::string pageEntry(const std::filesystem::path& helpFolder, const std::string& id) {
    static std::map<std::filesystem::path, std::string> pages;
    const std::filesystem::path file =
        helpFolder / "ids" / (vorn::help_pages::fileNameOfGroup(vorn::help_pages::groupOfId(id)) + ".html");
    auto page = pages.find(file);
    if (page == pages.end()) {
        std::ifstream in(file, std::ios::binary);
        page = pages.emplace(file, std::string(std::istreambuf_iterator<char>(in), {})).first;
    }
    const std::size_t at = page->second.find("<h2 id=\"" + id + "\">");
    if (at == std::string::npos) return std::string();
    const std::size_t next = page->second.find("<h2 ", at + 1);
    return page->second.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// What is wrong with how the page names the entry at path (" > " between
// the submenus' labels and its own), showing shortcut; empty when nothing.
inline std::string fault(const std::string& entry, const std::string& id, const std::string& path,
                         const std::string& label, const std::string& shortcut) {
    if (entry.empty()) return id + ": no page";
    const bool ownTitle = entry.find("<p class=\"title\">" + label + "</p>") != std::string::npos;
    const bool pageKey = entry.find("<p><b>Shortcut:</b> ") != std::string::npos;
    const bool ownKey = shortcut.empty() ? !pageKey
                                         : entry.find("<p><b>Shortcut:</b> " + shortcut + "</p>") != std::string::npos;
    if (ownTitle && ownKey) return std::string();
    // A line of its own: "In <the menu>: <path> (<shortcut>)", or with no
    // shortcut shown, the path alone or followed by the command's that works.
    for (std::size_t at = entry.find("<p><b>In "); at != std::string::npos; at = entry.find("<p><b>In ", at + 1)) {
        const std::size_t text = entry.find(":</b> ", at);
        const std::size_t end = entry.find("</p>", at);
        if (text == std::string::npos || end == std::string::npos || text > end) continue;
        const std::string named = entry.substr(text + 6, end - text - 6);
        if (shortcut.empty() ? named == path || named.rfind(path + " (no shortcut shown there; ", 0) == 0
                             : named == path + " (" + shortcut + ")")
            return std::string();
    }
    return id + ": the menu shows \"" + path + "\"" + (shortcut.empty() ? "" : " (" + shortcut + ")") +
           ", which the page names neither as its title and shortcut nor in a line of its own";
}

// Each entry of menu, and of its submenus, that carries a command's help id:
// the id, its path as the menu shows it, its label and its shown shortcut,
// HTML-escaped as the pages write them.
struct Entry {
    std::string id, path, label, shortcut;
};

inline std::vector<Entry> commandEntries(wxMenu& menu) {
    std::vector<Entry> entries;
    std::function<void(wxMenu&, const std::string&)> walk = [&](wxMenu& m, const std::string& at) {
        for (wxMenuItem* item : m.GetMenuItems()) {
            if (item->IsSeparator()) continue;
            const std::string label = html(wxMenuItem::GetLabelText(item->GetItemLabel()));
            const std::string here = at.empty() ? label : at + " &gt; " + label;
            if (item->GetSubMenu()) {
                walk(*item->GetSubMenu(), here);
                continue;
            }
            auto* own = dynamic_cast<vorn::gui::wx::MenuItem*>(item);
            if (!own || own->helpId().empty()) continue;
            entries.push_back(Entry{own->helpId(), here, label, html(vorn::gui::wx::shownShortcutText(*item))});
        }
    };
    walk(menu, std::string());
    return entries;
}

// The faults of every command entry of menu against the help in helpFolder.
inline std::vector<std::string> faults(wxMenu& menu, const std::filesystem::path& helpFolder,
                                       std::vector<Entry>* seen = nullptr) {
    std::vector<std::string> wrong;
    const std::vector<Entry> entries = commandEntries(menu);
    for (const Entry& e : entries) {
        const std::string f = fault(pageEntry(helpFolder, e.id), e.id, e.path, e.label, e.shortcut);
        if (!f.empty()) wrong.push_back(f);
    }
    if (seen) *seen = entries;
    return wrong;
}

}  // namespace menu_entry_pages
