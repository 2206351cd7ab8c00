/*
 * Routes menu, tool bar and key events to registered actions by command id, and carries changes in
 * those actions back to the menus, tool bars and accelerator tables that show them. Changes are
 * noted in two flags, m_structureChanged and m_updatePending, and update() does the matching work,
 * either called directly or through a posted event that merges several requests. Menus and tool
 * bars are held as weak references, so purge() has to run before the loops that dereference them.
 * Incoming events look up an action, pass through invoke() and are skipped onwards when the action
 * declines. WindowUpdateLock and MenuBarFreeze hold back repainting while an update works.
 */
#include "framework/gui/controls/ActionHandler.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <iterator>

namespace vorn::gui::wx {

namespace {

// Carries no data: its arrival tells the handler to run update(), which reads the flags to learn
// what is due.
wxDEFINE_EVENT(EVT_ACTION_UPDATE, wxCommandEvent);

wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// The order of m_actions. findAction() searches by halves, so an id must not change while its
// action is registered.
bool lessById(const Action* a, const Action* b) { return a->id() < b->id(); }

// Compares addresses and never dereferences object, so the address of an object already destroyed
// may be passed.
template <class T>
void eraseEntries(std::vector<wxWeakRef<T>>& list, const void* object) {
    list.erase(std::remove_if(list.begin(), list.end(), [object](const wxWeakRef<T>& ref) { return ref.get() == object; }),
               list.end());
}

template <class T>
bool contains(const std::vector<wxWeakRef<T>>& list, const T* object) {
    return std::any_of(list.begin(), list.end(), [object](const wxWeakRef<T>& ref) { return ref.get() == object; });
}

// Keeps the menu bar frozen while it lives, unless it already was.
class MenuBarFreeze {
public:
    explicit MenuBarFreeze(wxWindow* top) {
        // dynamic_cast: wxDynamicCast first casts statically, undefined for a dialog.
        auto* frame = dynamic_cast<wxFrame*>(top);
        wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
        // A bar that is already frozen is left alone, so the destructor thaws just what this
        // object froze. The weak reference covers a bar destroyed in the meantime.
        if (bar && !bar->IsFrozen()) {
            bar->Freeze();
            m_bar = bar;
        }
    }
    ~MenuBarFreeze() {
        if (m_bar) m_bar->Thaw();
    }
    MenuBarFreeze(const MenuBarFreeze&) = delete;
    MenuBarFreeze& operator=(const MenuBarFreeze&) = delete;

private:
    wxWeakRef<wxMenuBar> m_bar;
};

// Shared by all locks: only the outermost one freezes, and the windows given to nested ones are
// ignored. With a lock on A and then one on B, the depth is 2 and just A is frozen; it thaws when
// the depth is back at 0.
int g_lockDepth = 0;
wxWeakRef<wxWindow> g_lockedWindow;

}  // namespace

WindowUpdateLock::WindowUpdateLock(wxWindow* window) {
    if (g_lockDepth == 0) {
        // Without a window the lock holds nothing, as when the platform
        // refuses it.
        if (!window) return;
        window->Freeze();
        g_lockedWindow = window;
    }
    ++g_lockDepth;
    m_held = true;
}

WindowUpdateLock::~WindowUpdateLock() {
    // A lock that got no window never raised the depth, so it must not lower it either.
    if (!m_held) return;
    if (--g_lockDepth == 0) {
        // The reference is weak because the window may be destroyed while locked; then there is
        // nothing left to thaw.
        if (wxWindow* window = g_lockedWindow.get()) window->Thaw();
        g_lockedWindow = nullptr;
    }
}

int WindowUpdateLock::depth() { return g_lockDepth; }

ActionHandler& ActionHandler::instance() {
    static ActionHandler handler;
    return handler;
}

// The handler is its own event target, so a posted update reaches onUpdateEvent() from the event
// loop, after the code that asked for it has returned.
ActionHandler::ActionHandler() { Bind(EVT_ACTION_UPDATE, &ActionHandler::onUpdateEvent, this); }

ActionHandler::~ActionHandler() {
    // Process exit: the application and its windows are gone.
    DeletePendingEvents();
}

void ActionHandler::registerAction(Action* action) {
    // Different actions may share an id; the same pointer is taken once. Insertion goes before
    // equal ids: with A registered under 7, a later B with id 7 lands in front of it, and
    // findAction(7) then gives B.
    auto at = std::lower_bound(m_actions.begin(), m_actions.end(), action, lessById);
    for (auto it = at; it != m_actions.end() && (*it)->id() == action->id(); ++it)
        if (*it == action) return;
    m_actions.insert(at, action);
    m_structureChanged = true;
}

void ActionHandler::unregisterAction(Action* action) {
    // Matches by pointer over the whole list instead of searching by id.
    m_actions.erase(std::remove(m_actions.begin(), m_actions.end(), action), m_actions.end());
    m_structureChanged = true;
}

Action* ActionHandler::findAction(int id) const {
    auto at = std::lower_bound(m_actions.begin(), m_actions.end(), id,
                               [](const Action* a, int value) { return a->id() < value; });
    return at != m_actions.end() && (*at)->id() == id ? *at : nullptr;
}

Action* ActionHandler::findActionByHelpId(const std::string& helpId) const {
    // Without this test an empty argument would match the first action that has no help id.
    if (helpId.empty()) return nullptr;
    for (Action* action : m_actions)
        if (action->helpId() == helpId) return action;
    return nullptr;
}

void ActionHandler::attachWindow(wxWindow* window) {
    if (!window) return;
    // m_windows holds one entry per attach call and so serves as a count. The handlers are bound
    // on the first attach alone; binding them again would run them twice for one event.
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end()) {
        window->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &ActionHandler::onToolDropDown, this);
        window->Bind(wxEVT_MENU, &ActionHandler::onMenu, this);
        // The character hook rises from the focused window to its top-level
        // window and no further: each key is offered once.
        if (window->IsTopLevel()) window->Bind(wxEVT_CHAR_HOOK, &ActionHandler::onCharHook, this);
        m_windows.push_back(window);
        update();
        return;
    }
    m_windows.push_back(window);
}

void ActionHandler::detachWindow(wxWindow* window) {
    auto it = std::find(m_windows.begin(), m_windows.end(), window);
    // Takes off a single attach. The handlers and the window's registrations go once no entry for
    // the window is left.
    if (it != m_windows.end()) m_windows.erase(it);
    m_floatingFrames.erase(window);
    if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) return;
    window->Unbind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &ActionHandler::onToolDropDown, this);
    window->Unbind(wxEVT_MENU, &ActionHandler::onMenu, this);
    if (window->IsTopLevel()) window->Unbind(wxEVT_CHAR_HOOK, &ActionHandler::onCharHook, this);
    forgetRegistrations(window);
}

size_t ActionHandler::attachCount(wxWindow* window) const {
    return size_t(std::count(m_windows.begin(), m_windows.end(), window));
}

void ActionHandler::forgetRegistrations(wxWindow* owner) {
    auto entry = m_registrations.find(owner);
    if (entry == m_registrations.end()) return;
    // The stored pointers serve as addresses to compare, so a menu or tool bar that died before
    // its owner does no harm here.
    for (void* object : entry->second) {
        eraseEntries(m_menus, object);
        eraseEntries(m_nativeToolbars, object);
        eraseEntries(m_auiToolbars, object);
        m_toolbarLayouts.erase(static_cast<const wxAuiToolBar*>(object));
    }
    m_registrations.erase(entry);
    m_acceleratorLists.erase(owner);
    m_structureChanged = true;
}

void ActionHandler::registerFloatingFrame(wxWindow* frame) {
    m_floatingFrames.insert(frame);
    m_structureChanged = true;
    update();
}

void ActionHandler::registerMenu(wxMenu* menu, wxWindow* owner) {
    // A second registration would bind onMenuOpen() twice and list the menu twice.
    if (!menu || contains(m_menus, menu)) return;
    menu->Bind(wxEVT_MENU_OPEN, &ActionHandler::onMenuOpen, this);
    m_registrations[owner].push_back(menu);
    m_menus.emplace_back(menu);
    m_structureChanged = true;
}

void ActionHandler::registerAuiToolBar(wxAuiToolBar* toolbar, wxWindow* owner) {
    if (!toolbar || contains(m_auiToolbars, toolbar)) return;
    // A new bar (maybe where a gone one was) is realized by the next update.
    m_toolbarLayouts.erase(toolbar);
    attachWindow(toolbar);
    m_registrations[owner].push_back(toolbar);
    m_auiToolbars.emplace_back(toolbar);
    // attachWindow() may have run a full update while the bar was not yet in the list, which
    // cleared the flag. Setting it here makes the next update include the bar.
    m_structureChanged = true;
}

// Goes through submenus first, whether or not the menu itself is registered, since a submenu may
// have been registered on its own. The menu must not be null.
void ActionHandler::unregisterMenu(wxMenu* menu) {
    for (wxMenuItem* item : menu->GetMenuItems())
        if (wxMenu* sub = item->GetSubMenu()) unregisterMenu(sub);
    if (contains(m_menus, menu)) menu->Unbind(wxEVT_MENU_OPEN, &ActionHandler::onMenuOpen, this);
    eraseEntries(m_menus, menu);
    m_structureChanged = true;
}

void ActionHandler::unregisterAuiToolBar(wxAuiToolBar* toolbar) {
    if (!contains(m_auiToolbars, toolbar)) return;
    detachWindow(toolbar);
    eraseEntries(m_auiToolbars, toolbar);
    m_toolbarLayouts.erase(toolbar);
    m_structureChanged = true;
}

void ActionHandler::postUpdate() {
    m_updatePending = true;
    ++m_updatesPosted;
    AddPendingEvent(wxCommandEvent(EVT_ACTION_UPDATE));
}

// Posts when the structure flag is newly set, even if a state update is already waiting; the first
// event then does the full work and the second finds both flags clear and returns. Registrations
// set the flag without posting, which is why a set flag alone does not prove that an event is on
// its way.
void ActionHandler::requestFullUpdate() {
    if (!m_structureChanged) {
        m_structureChanged = true;
        postUpdate();
    } else if (!m_updatePending) {
        postUpdate();
    }
}

void ActionHandler::requestStateUpdate() {
    // Several requests before the event arrives share one update. A waiting full update covers
    // this request too.
    if (!m_updatePending) postUpdate();
}

void ActionHandler::onUpdateEvent(wxEvent&) { update(); }

// Afterwards each reference in the three lists is live, and the loops over them rely on that by
// using get() without a null test.
void ActionHandler::purge() {
    auto gone = [](const auto& ref) { return ref.get() == nullptr; };
    m_menus.erase(std::remove_if(m_menus.begin(), m_menus.end(), gone), m_menus.end());
    m_nativeToolbars.erase(std::remove_if(m_nativeToolbars.begin(), m_nativeToolbars.end(), gone),
                           m_nativeToolbars.end());
    m_auiToolbars.erase(std::remove_if(m_auiToolbars.begin(), m_auiToolbars.end(), gone), m_auiToolbars.end());
}

// Flattens the registered menus into one list sorted by id, so an update can find the items of
// each action without walking the menus again. Must follow purge(), as the menus are dereferenced
// unchecked.
void ActionHandler::indexItems() {
    m_walk.clear();
    // Depth first, each item before its submenu's, as the toolkit's search
    // by id goes; an id's first item in a menu is the one it finds there.
    const auto walk = [this](wxMenu& menu, std::size_t place, const auto& self) -> void {
        for (wxMenuItem* item : menu.GetMenuItems()) {
            // The dynamic type is kept because the address alone is not enough: an item of another
            // class could be created where an old one was, and the cached cast in entry.own would
            // then be wrong.
            m_walk.push_back(IndexedItem{item->GetId(), uint32_t(m_walk.size()), place, item, &typeid(*item)});
            if (wxMenu* sub = item->GetSubMenu()) self(*sub, place, self);
        }
    };
    for (std::size_t place = 0; place < m_menus.size(); ++place) walk(*m_menus[place].get(), place, walk);
    const auto same = [](const IndexedItem& a, const IndexedItem& b) {
        return a.id == b.id && a.place == b.place && a.item == b.item && *a.type == *b.type;
    };
    // The index is the walk sorted: the same walk gives the same index.
    if (m_walk.size() != m_lastWalk.size() ||
        !std::equal(m_walk.begin(), m_walk.end(), m_lastWalk.begin(), same) ||
        m_menuItems.size() != m_walk.size()) {
        m_menuItems.assign(m_walk.begin(), m_walk.end());
        for (IndexedItem& entry : m_menuItems) entry.own = dynamic_cast<MenuItem*>(entry.item);
        // Equal ids keep their walk order. As menus are walked one after another, the entries of
        // one menu stay next to each other within an id, which forEachMenuItem() needs to skip
        // repeats.
        std::sort(m_menuItems.begin(), m_menuItems.end(), [](const IndexedItem& a, const IndexedItem& b) {
            return a.id != b.id ? a.id < b.id : a.order < b.order;
        });
        m_lastWalk.swap(m_walk);
    }
    m_itemsIndexed = true;
}

void ActionHandler::forgetItems() {
    // The index stays with the walk it was sorted from, read again only
    // by an update whose walk meets the same items.
    m_itemsIndexed = false;
}

template <class F>
void ActionHandler::forEachMenuItem(int id, F&& f) {
    // Outside an update the index may hold items deleted since, so each menu is searched afresh.
    if (!m_itemsIndexed) {
        for (const auto& ref : m_menus)
            if (wxMenuItem* item = findMenuItem(*ref.get(), id)) f(*item, dynamic_cast<MenuItem*>(item));
        return;
    }
    auto at = std::lower_bound(m_menuItems.begin(), m_menuItems.end(), id,
                               [](const IndexedItem& item, int wanted) { return item.id < wanted; });
    // Each menu's first item of the id only: the walk meets a menu's items
    // before the next menu's.
    for (bool first = true; at != m_menuItems.end() && at->id == id; ++at) {
        if (!first && at->place == std::prev(at)->place) continue;
        first = false;
        f(*at->item, at->own);
    }
}

void ActionHandler::applyChanged(Action& action) {
    // An action with both flags set takes the appearance branch alone. An action with neither flag
    // costs nothing here.
    if (action.flags() & Action::AppearanceChanged) {
        action.clearAppearanceChanged();
        forEachMenuItem(action.id(), [&](wxMenuItem&, MenuItem* item) {
            // Items that are not of the MenuItem class have no entry.own and keep the look they
            // were given.
            if (item) {
                action.applyTo(*item, true);
                // Remembers that some label was left unfinished, so finishLabels() has work to do
                // when a menu opens.
                if (item->labelPending()) m_labelsPending = true;
            }
        });
        for (const auto& ref : m_auiToolbars) {
            wxAuiToolBar* toolbar = ref.get();
            if (wxAuiToolBarItem* tool = toolbar->FindTool(action.id())) action.applyTo(*tool, *toolbar);
        }
    } else if (action.flags() & Action::StateChanged) {
        applyState(action);
    }
}

// Skipping lets other handlers see the opening as well. Labels put off by applyChanged() are
// completed here, before the user reads them.
void ActionHandler::onMenuOpen(wxMenuEvent& event) {
    event.Skip();
    finishLabels();
}

void ActionHandler::finishLabels() {
    if (!m_labelsPending) return;
    m_labelsPending = false;
    purge();
    // Every menu at once: keys a shown menu lets through are all current.
    const auto finish = [this](wxMenu& menu, const auto& self) -> void {
        for (wxMenuItem* entry : menu.GetMenuItems()) {
            if (wxMenu* sub = entry->GetSubMenu()) self(*sub, self);
            auto* item = dynamic_cast<MenuItem*>(entry);
            if (!item || !item->labelPending()) continue;
            // The action may have been unregistered since its label was put off; the item then
            // completes the label by itself.
            if (Action* action = findAction(item->GetId()))
                action->finishLabel(*item);
            else
                item->finishLabel();
        }
    };
    for (const auto& ref : m_menus) finish(*ref.get(), finish);
}

void ActionHandler::applyState(Action& action) {
    if (!(action.flags() & Action::StateChanged)) return;
    // Clearing the flag first means that a change made by the calls below is noted anew and not
    // wiped out afterwards.
    action.clearStateChanged();
    forEachMenuItem(action.id(), [&](wxMenuItem& item, MenuItem*) { item.Enable(action.isEnabled()); });
    for (const auto& ref : m_auiToolbars) {
        wxAuiToolBar* toolbar = ref.get();
        if (toolbar->FindTool(action.id())) toolbar->EnableTool(action.id(), action.isEnabled());
    }
    for (const auto& ref : m_auiToolbars) ref.get()->Refresh(false);
}

// Does one of three things: nothing when neither flag is set, enabled states alone when only an
// update is pending, or the full pass over items, accelerators and tool bar layouts when the
// structure changed.
void ActionHandler::update() {
    purge();
    if (!m_structureChanged) {
        if (!m_updatePending) return;
        m_updatePending = false;
        WindowUpdateLock lock(topWindow());
        for (Action* action : m_actions) applyState(*action);
        return;
    }
    wxWindow* top = topWindow();
    MenuBarFreeze freeze(top);
    // Both flags are cleared before the work, so a request raised while it runs posts another
    // update instead of being lost.
    m_structureChanged = false;
    m_updatePending = false;
    for (auto& entry : m_acceleratorLists) entry.second.clear();

    {
        indexItems();
        // Ends the index's validity when the block is left, by an exception too, so that later
        // code cannot follow its item pointers.
        struct Forget {
            ActionHandler& handler;
            ~Forget() { handler.forgetItems(); }
        } forget{*this};
        for (Action* action : m_actions) {
            applyChanged(*action);
            // Plain character shortcuts stay out of the accelerator tables, which would take the
            // letter away from text fields; onCharHook() deals with them. Actions without an owner
            // or a key have nothing to add.
            if (action->owner() && action->accelerator().GetKeyCode() != 0 && !action->hasPlainCharacterShortcut())
                m_acceleratorLists[action->owner()].push_back(action->accelerator());
        }
    }

    if (top) {
        // A copy: adding the frames' lists may move the map's entries.
        const auto found = m_acceleratorLists.find(top);
        const std::vector<wxAcceleratorEntry> mainList =
            found == m_acceleratorLists.end() ? std::vector<wxAcceleratorEntry>() : found->second;
        for (wxWindow* frame : m_floatingFrames) {
            if (frame == top) continue;
            // Creates an empty list for a frame whose actions gave it none; such a frame takes the
            // whole main list.
            std::vector<wxAcceleratorEntry>& own = m_acceleratorLists[frame];
            if (own.empty()) {
                own = mainList;
                continue;
            }
            const size_t ownCount = own.size();
            for (const wxAcceleratorEntry& entry : mainList) {
                // The frame's own shortcut wins. With Ctrl+S in the frame and Ctrl+S and Ctrl+O in
                // the main list, just Ctrl+O is added. The comparison stops at ownCount, so
                // entries copied from the main list are not checked against each other.
                const bool taken = std::any_of(own.begin(), own.begin() + ptrdiff_t(ownCount), [&](const auto& e) {
                    return e.GetKeyCode() == entry.GetKeyCode() && e.GetFlags() == entry.GetFlags();
                });
                if (!taken) own.push_back(entry);
            }
        }
    }

    for (auto it = m_acceleratorLists.begin(); it != m_acceleratorLists.end();) {
        if (it->second.empty())
            it = m_acceleratorLists.erase(it);
        else
            ++it;
    }
    for (const auto& [window, entries] : m_acceleratorLists)
        window->SetAcceleratorTable(wxAcceleratorTable(int(entries.size()), entries.data()));

    realizeToolbars(top, false);
}

ActionHandler::ToolBarLayout ActionHandler::layoutOf(wxAuiToolBar& toolbar) {
    ToolBarLayout layout;
    readLayout(toolbar, layout);
    return layout;
}

// Fills a layout the caller supplies, so repeated reads can reuse its vector and strings. It
// collects what decides whether a bar has to be realized again, plus each tool's state.
void ActionHandler::readLayout(wxAuiToolBar& toolbar, ToolBarLayout& layout) {
    layout.style = toolbar.GetWindowStyleFlag();
    wxAuiToolBarArt* art = toolbar.GetArtProvider();
    layout.art = art;
    layout.artFlags = art ? art->GetFlags() : 0;
    const wxSize bitmapSize = toolbar.GetToolBitmapSize();
    layout.bitmapWidth = bitmapSize.x;
    layout.bitmapHeight = bitmapSize.y;
    layout.packing = toolbar.GetToolPacking();
    layout.separation = toolbar.GetToolSeparation();
    layout.borderPadding = toolbar.GetToolBorderPadding();
    layout.textOrientation = toolbar.GetToolTextOrientation();
    layout.scale = toolbar.GetDPIScaleFactor();
    // Either the window style or the art provider can turn text on. While text is hidden the
    // labels are left empty, so a changed label does not force the bar to be realized.
    const bool textShown = ((unsigned(layout.style) | layout.artFlags) & wxAUI_TB_TEXT) != 0;
    const size_t count = toolbar.GetToolCount();
    layout.tools.resize(count);
    for (size_t i = 0; i < count; ++i) {
        ToolLayout& tool = layout.tools[i];
        wxAuiToolBarItem* item = toolbar.FindToolByIndex(int(i));
        if (!item) {
            tool = ToolLayout();
            continue;
        }
        tool.id = item->GetId();
        tool.kind = item->GetKind();
        tool.dropDown = item->HasDropDown();
        tool.proportion = item->GetProportion();
        tool.spacerPixels = item->GetSpacerPixels();
        tool.alignment = item->GetAlignment();
        tool.minWidth = item->GetMinSize().x;
        tool.minHeight = item->GetMinSize().y;
        tool.window = item->GetWindow();
        // The picture is identified by its implementation object, not by its pixels: the same
        // image loaded into a new bundle counts as a change.
        tool.bitmap = item->GetBitmapBundle().GetImpl();
        tool.disabledBitmap = item->GetDisabledBitmapBundle().GetImpl();
        if (textShown)
            tool.label = item->GetLabel();
        else
            tool.label.clear();
        tool.state = item->GetState();
    }
}

// Leaves out the tools' state on purpose of its caller: a changed state needs a repaint, not new
// positions. Tool counts are compared first, so the loop can index both lists.
bool ActionHandler::sameLayout(const ToolBarLayout& a, const ToolBarLayout& b) {
    if (a.style != b.style || a.artFlags != b.artFlags || a.art != b.art || a.bitmapWidth != b.bitmapWidth ||
        a.bitmapHeight != b.bitmapHeight || a.packing != b.packing || a.separation != b.separation ||
        a.borderPadding != b.borderPadding || a.textOrientation != b.textOrientation || a.scale != b.scale ||
        a.tools.size() != b.tools.size())
        return false;
    for (size_t i = 0; i < a.tools.size(); ++i) {
        const ToolLayout& x = a.tools[i];
        const ToolLayout& y = b.tools[i];
        if (x.id != y.id || x.kind != y.kind || x.dropDown != y.dropDown || x.proportion != y.proportion ||
            x.spacerPixels != y.spacerPixels || x.alignment != y.alignment || x.minWidth != y.minWidth ||
            x.minHeight != y.minHeight || x.window != y.window || x.bitmap != y.bitmap ||
            x.disabledBitmap != y.disabledBitmap || x.label != y.label)
            return false;
    }
    return true;
}

// Realizes the bars that are new or whose layout differs from the one stored at their last pass,
// or every registered bar when force is set. A bar that differs in tool states alone is just
// repainted.
void ActionHandler::realizeToolbars(wxWindow* top, bool force) {
    // Tool bars gone or no longer registered are forgotten.
    for (auto it = m_toolbarLayouts.begin(); it != m_toolbarLayouts.end();) {
        const wxAuiToolBar* toolbar = it->first;
        const bool kept = std::any_of(m_auiToolbars.begin(), m_auiToolbars.end(),
                                      [toolbar](const wxWeakRef<wxAuiToolBar>& ref) { return ref.get() == toolbar; });
        it = kept ? std::next(it) : m_toolbarLayouts.erase(it);
    }
    std::vector<wxAuiToolBar*> toRealize;
    for (const auto& ref : m_auiToolbars) {
        wxAuiToolBar* toolbar = ref.get();
        // A member used as scratch space. The swap below stores the fresh layout and leaves the
        // old one's memory here for the next bar.
        ToolBarLayout& now = m_readLayout;
        readLayout(*toolbar, now);
        const auto known = m_toolbarLayouts.find(toolbar);
        if (!force && known != m_toolbarLayouts.end() && sameLayout(known->second, now)) {
            bool stateChanged = false;
            for (size_t i = 0; i < now.tools.size(); ++i)
                stateChanged = stateChanged || now.tools[i].state != known->second.tools[i].state;
            if (stateChanged) toolbar->Refresh(false);
            std::swap(known->second, now);
            continue;
        }
        toRealize.push_back(toolbar);
    }
    if (toRealize.empty()) return;
    // Realizing moves and sizes the bars: the window shows the end alone.
    WindowUpdateLock lock(top);
    for (wxAuiToolBar* toolbar : toRealize) {
        toolbar->Realize();
        ++m_toolbarsRealized;
        // Read again after Realize(), so the next comparison starts from what the realized bar
        // reports.
        m_toolbarLayouts[toolbar] = layoutOf(*toolbar);
    }
}

// Null means that no list is kept for the window. The pointer leads into the map, so it must not
// be held across an update.
const std::vector<wxAcceleratorEntry>* ActionHandler::acceleratorList(wxWindow* window) const {
    auto it = m_acceleratorLists.find(window);
    return it == m_acceleratorLists.end() ? nullptr : &it->second;
}

// Forces the full pass at once, because accelerator tables are rebuilt there and not in the
// state-only path.
void ActionHandler::updateAccelerators() {
    m_structureChanged = true;
    update();
}

// Applies the actions to the tool bars whatever their changed flags say, and realizes each bar
// without comparing layouts. The layouts stored at the end let the next update recognise the bars
// as unchanged.
void ActionHandler::applyAll() {
    purge();
    if (!m_structureChanged) return;
    m_structureChanged = false;
    {
        WindowUpdateLock lock(topWindow());
        for (Action* action : m_actions) {
            for (const auto& ref : m_auiToolbars) {
                wxAuiToolBar* toolbar = ref.get();
                if (wxAuiToolBarItem* tool = toolbar->FindTool(action->id())) action->applyTo(*tool, *toolbar);
            }
        }
    }
    for (const auto& ref : m_auiToolbars) {
        ref.get()->Realize();
        ++m_toolbarsRealized;
        m_toolbarLayouts[ref.get()] = layoutOf(*ref.get());
    }
}

bool ActionHandler::invoke(ActionEventArgs& args) {
    if (args.action) {
        m_lastCommandId = args.action->id();
        // Handled is the default; an action that declines has to clear it while it is triggered.
        args.handled = true;
        args.action->trigger(args);
        m_lastResult = args.handled;
    }
    return m_lastResult;
}

void ActionHandler::clear() {
    m_windows.clear();
    m_actions.clear();
    m_menus.clear();
    m_nativeToolbars.clear();
    m_auiToolbars.clear();
}

bool ActionHandler::declinedBefore(wxEvent& event) {
    // A tool bar is attached besides its owner, so a declined event of the
    // tool bar goes up to a window where this handler sees it again; it was
    // offered to its action once.
    if (&event == m_declinedEvent && event.GetPropagatedFrom()) {
        event.Skip();
        return true;
    }
    m_declinedEvent = nullptr;
    return false;
}

void ActionHandler::decline(wxEvent& event) {
    m_declinedEvent = &event;
    event.Skip();
}

void ActionHandler::onToolDropDown(wxAuiToolBarEvent& event) {
    if (declinedBefore(event)) return;
    Action* action = findAction(event.GetId());
    if (!action) {
        event.Skip();
        return;
    }
    m_lastCommandId = event.GetId();
    ActionEventArgs args;
    args.action = action;
    args.event = &event;
    args.toolbarEvent = &event;
    // Tells the action whether the arrow or the body of the button was pressed.
    args.flags = event.IsDropDownClicked() ? ActionEventArgs::kDropDownPart : 0;
    if (!invoke(args)) decline(event);
}

void ActionHandler::onMenu(wxCommandEvent& event) {
    if (declinedBefore(event)) return;
    Action* action = findAction(event.GetId());
    if (!action) {
        event.Skip();
        return;
    }
    // Drop-down actions fire on the press (onToolDropDown).
    if (action->hasDropDown()) return;
    m_lastCommandId = event.GetId();
    ActionEventArgs args;
    args.action = action;
    args.event = &event;
    if (!invoke(args)) decline(event);
}

// Gives the first enabled match in id order, from the window itself before the top window. A
// disabled action does not block: if a floating frame's own one is disabled, the top window's may
// still answer.
Action* ActionHandler::plainCharacterAction(wxWindow* window, int keyCode) const {
    auto find = [&](wxWindow* owner) -> Action* {
        for (Action* action : m_actions)
            if (action->owner() == owner && action->isEnabled() && action->hasPlainCharacterShortcut() &&
                action->accelerator().GetKeyCode() == keyCode)
                return action;
        return nullptr;
    };
    if (Action* own = find(window)) return own;
    // A floating frame takes the top window's shortcuts it has none of.
    wxWindow* top = topWindow();
    if (top && top != window && m_floatingFrames.count(window)) return find(top);
    return nullptr;
}

void ActionHandler::onCharHook(wxKeyEvent& event) {
    // Skipped up front so that each early return lets the key travel on; the skip is taken back
    // once an action accepts it.
    event.Skip();
    // Shift counts as a modifier too, so a shifted letter is not treated as a plain one.
    if (event.GetModifiers() != wxMOD_NONE) return;
    const int keyCode = event.GetKeyCode();
    if (!isPlainCharacterKey(0, keyCode)) return;
    auto* focused = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!focused) focused = wxWindow::FindFocus();
    // A character typed into a field is the field's.
    if (dynamic_cast<wxTextEntryBase*>(focused)) return;
    wxWindow* window = focused ? wxGetTopLevelParent(focused) : nullptr;
    if (!window) return;
    Action* first = plainCharacterAction(window, keyCode);
    if (!first) return;
    // Several commands may share a letter (a frame command and view
    // commands): each of the first one's window is offered in turn until
    // one takes it.
    std::vector<Action*> candidates;
    for (Action* action : m_actions)
        if (action->owner() == first->owner() && action->isEnabled() && action->hasPlainCharacterShortcut() &&
            action->accelerator().GetKeyCode() == keyCode)
            candidates.push_back(action);
    for (Action* action : candidates) {
        ActionEventArgs args;
        args.action = action;
        if (invoke(args)) {
            event.Skip(false);
            return;
        }
    }
}

void attachActionHandler(wxWindow* window) { ActionHandler::instance().attachWindow(window); }
void detachActionHandler(wxWindow* window) { ActionHandler::instance().detachWindow(window); }

MenuItem* appendCommandEntry(MenuPopup& menu, const std::string& helpId, const CommandEntryTexts& standIn,
                             std::function<void()> run) {
    String label = tr(standIn.label);
    String status = tr(standIn.status);
    String shortcut = String(standIn.accelerator);
    // The first character is read, so the icon name may be empty but not null.
    Icon icon = *standIn.icon ? findThemedPng(standIn.icon) : Icon();
    if (const Action* action = ActionHandler::instance().findActionByHelpId(helpId)) {
        // Drops a shortcut already in the label, as one is joined on below: "Open\tCtrl+O" becomes
        // "Open".
        label = action->label().BeforeFirst(L'\t');
        if (!action->statusText().empty()) status = action->statusText();
        // Text after the tab in a menu label acts as an accelerator, so a plain letter there would
        // be caught even while typing in a field.
        shortcut = action->hasPlainCharacterShortcut() ? String() : action->acceleratorText();
        if (action->icon().hasSource()) icon = action->icon();
    }
    MenuItem* item =
            menu.append(shortcut.empty() ? label : label + L"\t" + shortcut, status, icon, std::move(run));
    item->setHelpId(helpId);
    return item;
}

}  // namespace vorn::gui::wx
