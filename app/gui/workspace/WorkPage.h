#pragma once
// A work page: one tab page of views, freely placed as docked windows on a
// placed dock area. The page adds its own layout lock (which the
// application-wide lock of all tabs overrides), page-wide switches for
// borders, title bars and scroll bars, a page script that runs when it is
// set, copy and paste of windows as XML text, grouping of selected windows,
// its background and selection menus, placement of new windows in free
// space, the merged properties of the selected windows, and the deferred
// loading and unloading of hidden pages.
//
// What the page needs of the application above this layer (the tab titles
// of the document area, PC logging, the script engine and its editor, the
// main frame's current session) comes through WorkPageHooks; unset, the
// page goes without. GUI thread only.

#include "app/base/scripting/Scriptable.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/AppView.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Session;
class wxContextMenuEvent;
class wxNavigationKeyEvent;

namespace vorncom {
class MetaObject;
}

namespace vorn {

class ArchiveMemento;
class PropertyModel;
class WorkPage;

// One global of a page script: its name and the native object the script
// engine wraps for it.
struct ScriptGlobal {
    enum Kind : int { Page = 0, App = 1, Ecu = 2, Definition = 3, Other = 4, Wizard = 5 };
    std::string name;
    Kind kind = Other;
    void* object = nullptr;
};

// A script that runs once when asked, as the script engine gives it to a
// page: its source and name, its state (0 idle), a run with the globals
// defined in order, and the completion signal (result, error code).
class IPageScript {
public:
    virtual ~IPageScript() = default;
    virtual void setSource(const String& text) = 0;
    virtual const String& source() const = 0;
    virtual void setName(const String& name) = 0;
    virtual int state() const = 0;
    virtual void run(const std::vector<ScriptGlobal>& globals) = 0;
    // Where the script runs; null before its first run.
    virtual jscript::Context* context() const { return nullptr; }

    Signal<const Variant&, int> completed;
};

// A view that holds a work page of its own (the group view): grouping moves
// windows into it, and values the page relays reach the inner page's views.
class IGroupView {
public:
    virtual ~IGroupView() = default;
    virtual WorkPage* innerPage() const = 0;
};

// What a view on a work page may answer to its page: a value the page
// relays to its views, and the ECU objects it shows that can be logged.
class IWorkPageViewHooks {
public:
    virtual ~IWorkPageViewHooks() = default;
    virtual void pageNotified(const Variant&) {}
    virtual void collectLoggingObjects(std::vector<vorncom::MetaObject*>&) {}
};

struct WorkPageHooks {
    // The tab title the document area shows for the page; empty when none.
    std::function<String(const WorkPage&)> pageTitle;
    // The document area's changed notice.
    std::function<void()> documentChanged;
    // The session windows are copied, pasted and read for.
    std::function<Session*()> currentSession;
    // The application's script object (the global "app").
    std::function<void*()> appScriptObject;
    // A new script for the page; null when there is no script engine.
    std::function<std::unique_ptr<IPageScript>(WorkPage&)> makeScript;
    // PC logging's add-channels.
    std::function<void(const std::vector<vorncom::MetaObject*>&)> addLoggingChannels;
    // The merge of several selected windows' properties into target.
    std::function<void(const std::vector<std::shared_ptr<PropertyModel>>&, PropertyModel& target)> mergeProperties;
    // The settings that let hidden pages be unloaded (both must be on).
    std::function<bool()> lazyTabLoading;
    std::function<bool()> allowTabUnloading;
};
void setWorkPageHooks(WorkPageHooks hooks);
const WorkPageHooks& workPageHooks();

// The page's placed area: new windows go to free space, and copy, paste
// and the selection menu are the page's.
class WorkPageDockArea : public PlacedDockArea {
public:
    WorkPageDockArea(PlacedDockAreaWindow* window, WorkPage* page);
    WorkPage* page() const { return m_page; }

    void componentPlaced(DockComponent* component, wxPoint* point) override;
    void copySelection() override;
    void pasteComponents() override;
    void showSelectionContextMenu() override;

private:
    WorkPage* m_page;
};

class WorkPage : public PlacedDockAreaWindow, public IViewPage, public IScriptable, public IPropertyProvider {
public:
    // At most this many hidden pages keep their windows.
    static constexpr size_t kMaxHiddenLoadedPages = 12;

    explicit WorkPage(wxWindow* parent);
    ~WorkPage() override;

    WorkPageDockArea& dockArea() const { return *m_area; }

    // ---- lock ----
    bool isLayoutLocked() const;
    bool isTabLayoutLocked() const { return m_tabLayoutLocked; }
    virtual void setLayoutLocked(bool locked);
    void applyLayoutLock();
    bool isPageLayoutLocked() const override { return isLayoutLocked(); }
    void pageLayoutChanged() override;
    // Every change of this page's layout (views placed, moved, edited).
    Signal<> layoutChanged;

    // ---- switches ----
    void setShowBorders(bool on);
    void setShowTitleBars(bool on);
    void setEnableScrollX(bool on);
    void setEnableScrollY(bool on);
    bool showBorders() const { return m_showBorders; }
    bool showTitleBars() const { return m_showTitleBars; }
    bool enableScrollX() const { return m_enableScrollX; }
    bool enableScrollY() const { return m_enableScrollY; }
    bool isStretchMode() const;
    // Off: the page menu offers no stretchable layout (a group's inner page).
    void setStretchMenuEnabled(bool on) { m_stretchMenuEnabled = on; }
    bool stretchMenuEnabled() const { return m_stretchMenuEnabled; }

    // ---- windows ----
    // Null is ignored.
    void addWindow(DockedWindow* window);
    void addWindowAt(DockedWindow* window, const wxRect& rect);
    virtual void placeWindow(DockComponent* window);
    void clearSelection();
    // Relays the value to every view of the page, inside groups too.
    virtual void notifyViews(const Variant& value);
    void collectLoggingObjects(std::vector<vorncom::MetaObject*>& out);
    // What every view of the page is bound to, inside groups too.
    void collectBoundItems(std::vector<vorncom::MetaObject*>& out);
    AppView* findView(const String& key);
    // The first view, in the order of the page's docking areas, with that
    // title; with that script id. Null when none has it.
    AppView* findViewByTitle(const String& title);
    AppView* findViewByScriptId(const std::string& id);
    void setSelectedBorders(bool on);
    void setSelectedTitleBars(bool on);
    void closeSelection();
    void groupSelection();

    // ---- clipboard ----
    virtual void copySelection();
    virtual void pasteComponents();
    // The text copySelection puts on the clipboard.
    String selectionAsXml();
    // Pastes windows from XML text; throws what reading throws.
    std::vector<DockComponent*> pasteXml(const String& text);

    // ---- menus ----
    virtual void addPageMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event);
    void addStretchMenuItems(gui::wx::MenuPopup& menu);
    void addLockMenuItems(gui::wx::MenuPopup& menu);
    void addTitleBorderMenuItems(gui::wx::MenuPopup& menu);
    void addScriptMenuItems(gui::wx::MenuPopup& menu);
    void addPasteMenuItems(gui::wx::MenuPopup& menu);
    void addPcLoggingMenuItems(gui::wx::MenuPopup& menu);
    // The selection menu's entries (the area pops them up).
    void addSelectionMenuItems(gui::wx::MenuPopup& menu);
    virtual void showSelectionContextMenu();

    // ---- archive ----
    virtual void serializeContent(Archive& ar);
    void readDeferred(Archive& ar);
    void load();
    void unload();
    bool isUnloaded() const { return !m_loaded; }
    std::vector<String> windowTitles();

    // ---- script ----
    void setScript(const String& text) override;
    const String& script() const override;
    // The page's title; without one the group view's, else the top-level
    // window's, else "Script".
    String title() const override;
    jscript::Context* scriptContext() const override;
    int scriptState() const;
    void removeScript();
    IPageScript* pageScript() const { return m_script.get(); }
    virtual void* scriptObject() { return static_cast<IScriptable*>(this); }
    virtual void defineScriptGlobals(std::vector<ScriptGlobal>& globals);
    // The page's one refresh callback (a script's page timer): while one is
    // set the page holds the animation timer and calls it on every tick;
    // another replaces it, an empty one stops the calls and lets the timer go.
    void setRefreshCallback(std::function<void()> callback);
    bool hasRefreshCallback() const { return bool(m_refreshCallback); }

    // ---- properties ----
    bool hasProperties() const override { return true; }
    std::shared_ptr<PropertyModel> propertyModel() override;
    virtual void updatePropertyModelLater();
    virtual void updatePropertyModel();
    int propertyRebuilds() const { return m_propertyRebuilds; }

    bool Show(bool show = true) override;

    // The work page a window lies in, or null.
    static WorkPage* pageOfWindow(wxWindow* window);
    static WorkPage* pageOfComponent(DockComponent* component);
    // The hidden pages that still hold their windows, most recent first.
    static std::vector<WorkPage*> hiddenLoadedPages();

protected:
    virtual void onSelectionChanged();
    void onNavigationKey(wxNavigationKeyEvent& event);
    // The windows whose properties the page shows: the selected ones.
    virtual std::vector<DockComponent*> propertyWindows() const { return selectedWindows(); }

private:
    void runScript();
    void markLayoutModified();
    void forEachView(const std::function<void(AppView&)>& visit);
    std::vector<DockComponent*> selectedWindows() const;

    WorkPageDockArea* m_area = nullptr;
    RCPtr<ArchiveMemento> m_deferredContent;
    bool m_loaded = true;
    std::vector<String> m_windowTitles;
    bool m_titlesCached = false;
    bool m_tabLayoutLocked = false;
    bool m_showBorders = true;
    bool m_showTitleBars = true;
    bool m_enableScrollX = true;
    bool m_enableScrollY = true;
    bool m_stretchMenuEnabled = true;
    // Kept also without a script engine, so that a layout keeps its script.
    String m_scriptText;
    std::unique_ptr<IPageScript> m_script;
    std::function<void()> m_refreshCallback;
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_refreshTimer;
    SignalConnection m_refreshTick;
    std::shared_ptr<PropertyModel> m_propertyModel;
    bool m_propertyUpdatePending = false;
    int m_propertyRebuilds = 0;
};

// Inserts the window into the page's area as it is (the caller places it);
// without a page the window is destroyed and null returned.
DockedWindow* placeInPage(WorkPage* page, DockedWindow* window);

// Destroys the docked window's view windows and takes it out of its parent;
// the window goes with its last reference.
void destroyDockedWindow(DockedWindow* window);

// Puts the window, at the size its content needs, at the first free place
// of the area (see freeSpacePosition), lays the area out again and scrolls
// the page to it. Where no free place in sight holds it, it goes to the
// clear space beside or below what the page shows, where the page scrolls;
// only on a page that scrolls in neither direction over the others near
// where the area docked it (the area's cascade point, so that it never
// lands exactly over the window added before it), with a part in sight
// that raises it.
void placeInFreeSpace(PlacedDockArea& area, DockComponent* window);

// Whether a view of the docked window scrolls what does not fit inside
// itself (a grid, a list): such a view is placed at no more than the page
// shows, any other at the whole size its content needs.
bool scrollsInside(DockComponent& component);

// Scrolls the area so that the window shows, now and once more after what
// its placing set off.
void bringIntoSight(PlacedDockArea& area, DockComponent* window);

}  // namespace vorn
