#pragma once
// The one process-wide handler between actions and the windows, menus and
// AUI tool bars that show them. It routes the menu, shortcut and tool events
// of attached windows to the action with the event's id, applies the changes
// of all actions in one update posted to the event loop, rebuilding the
// accelerator tables of the owner windows and realizing the tool bars, and
// forgets menus and tool bars when they or their owners go away. Shortcuts
// that type a character (a plain letter) are not in the accelerator tables:
// the top-level windows' character hook offers them to their actions only
// when the focus is not in a text field.
// GUI thread only.

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxMenu;
class wxMenuItem;
class wxToolBar;
class wxWindow;

namespace vorn::gui::wx {

class Action;
class MenuItem;
class MenuPopup;
struct ActionEventArgs;

class ActionHandler : public wxEvtHandler {
public:
    static ActionHandler& instance();

    void registerAction(Action* action);
    void unregisterAction(Action* action);
    Action* findAction(int id) const;
    // The first registered action with that help record id; null when none.
    Action* findActionByHelpId(const std::string& helpId) const;

    // A window attached twice is listed twice and needs two detaches.
    void attachWindow(wxWindow* window);
    void detachWindow(wxWindow* window);
    // A floating frame takes the top window's shortcuts it has no own
    // entry for.
    void registerFloatingFrame(wxWindow* frame);
    void registerMenu(wxMenu* menu, wxWindow* owner);
    void registerAuiToolBar(wxAuiToolBar* toolbar, wxWindow* owner);
    void unregisterMenu(wxMenu* menu);
    void unregisterAuiToolBar(wxAuiToolBar* toolbar);

    void requestFullUpdate();
    void requestStateUpdate();
    // Applies what changed; owners call it after filling menus or tool bars.
    void update();
    // Every action to every tool bar now, when the structure changed.
    void applyAll();
    // Rebuilds the attached windows' accelerator tables (and the changed
    // actions' menu items) from the actions' current shortcuts now.
    void updateAccelerators();
    // Writes the menu labels an update left for later (it does so when a
    // menu opens).
    void finishLabels();
    bool labelsPending() const { return m_labelsPending; }
    bool invoke(ActionEventArgs& args);
    // Forgets windows, actions, menus and tool bars (the main frame's end).
    void clear();

    // For the frames' key translation: reset before translating a key, read
    // after it.
    int lastCommandId() const { return m_lastCommandId; }
    bool lastResult() const { return m_lastResult; }
    void resetLastResult() {
        m_lastCommandId = -1;
        m_lastResult = false;
    }

    // Inspection for tests and benchmarks.
    bool updatePending() const { return m_updatePending; }
    bool structureChanged() const { return m_structureChanged; }
    int updatesPosted() const { return m_updatesPosted; }
    // How many times an update realized a tool bar.
    int toolbarsRealized() const { return m_toolbarsRealized; }
    size_t actionCount() const { return m_actions.size(); }
    size_t attachCount(wxWindow* window) const;
    const std::vector<wxAcceleratorEntry>* acceleratorList(wxWindow* window) const;

    void onToolDropDown(wxAuiToolBarEvent& event);
    void onMenu(wxCommandEvent& event);
    void onMenuOpen(wxMenuEvent& event);
    // The character route of plain-character shortcuts, bound on attached
    // top-level windows: a key without modifiers that an enabled action of
    // that window (or, in a floating frame, of the top window) has as its
    // shortcut runs the action, unless the key was typed into a text field.
    // A declined or unmatched key goes on as usual.
    void onCharHook(wxKeyEvent& event);
    // The enabled action with the plain-character shortcut key in window.
    Action* plainCharacterAction(wxWindow* window, int keyCode) const;

private:
    ActionHandler();
    ~ActionHandler() override;

    void postUpdate();
    void onUpdateEvent(wxEvent& event);
    void purge();
    void applyChanged(Action& action);
    void applyState(Action& action);
    // The items of the registered menus by id, for one update (see
    // m_menuItems); indexItems() walks the menus, forgetItems() ends it.
    void indexItems();
    void forgetItems();
    // Each registered menu's item with the id, as findMenuItem finds it,
    // in the menus' order, with the item as a MenuItem (null when it is
    // none); through the index while one is made.
    template <class F>
    void forEachMenuItem(int id, F&& f);
    void forgetRegistrations(wxWindow* owner);
    bool declinedBefore(wxEvent& event);
    void decline(wxEvent& event);

    std::vector<wxWindow*> m_windows;
    std::vector<Action*> m_actions;
    std::vector<wxWeakRef<wxMenu>> m_menus;
    std::vector<wxWeakRef<wxToolBar>> m_nativeToolbars;
    std::vector<wxWeakRef<wxAuiToolBar>> m_auiToolbars;
    bool m_structureChanged = true;
    bool m_updatePending = false;
    bool m_labelsPending = false;
    int m_lastCommandId = -1;
    bool m_lastResult = false;
    int m_updatesPosted = 0;
    // The last event whose action declined it, while it travels on.
    const wxEvent* m_declinedEvent = nullptr;
    std::unordered_map<wxWindow*, std::vector<wxAcceleratorEntry>> m_acceleratorLists;
    std::unordered_set<wxWindow*> m_floatingFrames;
    std::map<wxWindow*, std::vector<void*>> m_registrations;
    // While an update applies the changed actions: the first item of each
    // id in each registered menu (as (menu's place, item)), so that the
    // menus are walked once for the update, not once per action and menu.
    // Sorted by id, each id's in the walk's order; kept between updates for
    // its room.
    struct IndexedItem {
        int id;
        uint32_t order;  // in the walk
        std::size_t place;
        wxMenuItem* item;
        const std::type_info* type = nullptr;  // the item's class, which own follows
        MenuItem* own = nullptr;  // the item as the framework's, when it is one
    };
    std::vector<IndexedItem> m_menuItems;
    bool m_itemsIndexed = false;
    // The last walk of the menus in its own order, which m_menuItems holds
    // sorted: a walk that meets the same items in the same places needs no
    // new sorting.
    std::vector<IndexedItem> m_lastWalk;
    std::vector<IndexedItem> m_walk;

    // What a tool bar's realizing reads of it and its tools, and the tools'
    // states, as the handler last realized it. An update realizes a tool
    // bar only when that changed (a tool added, removed or given another
    // kind, icon, size or shown label, or the bar another style, art or
    // spacing); a tool whose tip alone changed, as a new shortcut does it on
    // a bar without text, needs no new layout, and one whose state alone
    // changed a repaint only.
    struct ToolLayout {
        int id = 0;
        int kind = 0;
        bool dropDown = false;
        int proportion = 0;
        int spacerPixels = 0;
        int alignment = 0;
        int minWidth = 0;
        int minHeight = 0;
        const void* window = nullptr;
        const void* bitmap = nullptr;
        const void* disabledBitmap = nullptr;
        // Empty on a bar that shows no text.
        wxString label;
        int state = 0;
    };
    struct ToolBarLayout {
        long style = 0;
        unsigned artFlags = 0;
        const void* art = nullptr;
        int bitmapWidth = 0;
        int bitmapHeight = 0;
        int packing = 0;
        int separation = 0;
        int borderPadding = 0;
        int textOrientation = 0;
        double scale = 1;
        std::vector<ToolLayout> tools;
    };
    static ToolBarLayout layoutOf(wxAuiToolBar& toolbar);
    // The same into layout, keeping its room.
    static void readLayout(wxAuiToolBar& toolbar, ToolBarLayout& layout);
    static bool sameLayout(const ToolBarLayout& a, const ToolBarLayout& b);
    // Realizes the tool bars whose layout changed since the last time (all
    // with force), repaints those whose tools changed state only.
    void realizeToolbars(wxWindow* top, bool force);
    std::unordered_map<const wxAuiToolBar*, ToolBarLayout> m_toolbarLayouts;
    // A bar's layout as an update reads it, traded with the bar's kept one.
    ToolBarLayout m_readLayout;
    int m_toolbarsRealized = 0;
};

void attachActionHandler(wxWindow* window);
void detachActionHandler(wxWindow* window);

// The top window's updates held off while any lock lives (nested locks
// count); on GTK the window is frozen.
class WindowUpdateLock {
public:
    explicit WindowUpdateLock(wxWindow* window);
    ~WindowUpdateLock();
    WindowUpdateLock(const WindowUpdateLock&) = delete;
    WindowUpdateLock& operator=(const WindowUpdateLock&) = delete;

    static int depth();

private:
    bool m_held = false;
};

// A command's entry in a menu whose owner runs the command itself (a view's
// context menu): its label, shortcut, help text and icon as the program's
// command table has them now, so that the entry reads as the menu bar's does
// and follows a shortcut the user changed; the entry carries the command's
// help id. The texts given stand in where no command of that help id is
// registered (a view outside the program). A shortcut that is one plain
// character is not put in the entry: the menu would take the letter.
struct CommandEntryTexts {
    const char* label;        // "Cu&t"
    const char* status;       // "Cut selection"
    const char* accelerator;  // "Ctrl+X"; "" for none
    const char* icon;         // "cut.png"; "" for none
};
MenuItem* appendCommandEntry(MenuPopup& menu, const std::string& helpId, const CommandEntryTexts& standIn,
                             std::function<void()> run);

}  // namespace vorn::gui::wx
