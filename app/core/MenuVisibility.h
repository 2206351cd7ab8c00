#pragma once
// The main frame's menus and sub-menus show only while they hold an entry
// (an item that is no separator): an empty one would open onto nothing.
// Menus built once lose their empty sub-menus and menus at once; those whose
// entries come and go (the recent calibrations, the definition's tables and
// maps, the wizards) are watched: they stay in the model, are taken off the
// bar while empty and put back in their place once filled.
// GUI thread only; one instance per menu bar, living no longer than it.

#include <wx/string.h>

#include <memory>
#include <vector>

class wxMenu;
class wxMenuBar;
class wxMenuItem;

class MenuVisibility {
public:
    explicit MenuVisibility(wxMenuBar& bar);
    // Deletes the watched menus that are off the bar.
    ~MenuVisibility();
    MenuVisibility(const MenuVisibility&) = delete;
    MenuVisibility& operator=(const MenuVisibility&) = delete;

    // Whether the menu holds an item that is no separator.
    static bool holdsEntry(const wxMenu& menu);

    // A sub-menu's item (in its parent menu) or a menu of the bar whose
    // entries change later. Watch before removeEmpty, which leaves watched
    // menus to refresh.
    void watch(wxMenuItem& subMenuItem);
    void watch(wxMenu& barMenu);
    // Through every menu of the bar: destroys each sub-menu that is not
    // watched and holds no entry, and the separators that leaves first, last
    // or doubled (a menu in keepSeparators keeps its own: its entries follow
    // one later); then removes and deletes each bar menu that is not watched
    // and holds no entry.
    void removeEmpty(const std::vector<const wxMenu*>& keepSeparators = {});
    // Takes each watched menu that holds no entry off its parent, and puts
    // each one that holds one back after the items that came before it.
    void refresh();
    // Whether the watched sub-menu or bar menu is in place now.
    bool shown(const wxMenu& watched) const;

private:
    struct WatchedItem {
        wxMenu* parent = nullptr;
        wxMenuItem* item = nullptr;
        // The ids of the items before it when it was watched, nearest last.
        std::vector<int> before;
        bool attached = true;
    };
    struct WatchedMenu {
        wxMenu* menu = nullptr;
        wxString title;
        // The menus before it on the bar when it was watched, nearest last.
        std::vector<wxString> before;
        bool attached = true;
    };

    void pruneSubMenus(wxMenu& menu, const std::vector<const wxMenu*>& keepSeparators);
    bool watched(const wxMenu* menu) const;

    wxMenuBar& m_bar;
    std::vector<WatchedItem> m_items;
    std::vector<WatchedMenu> m_menus;
};
