#pragma once
// The non-window half of every application view: the gauges, grids, graphs,
// controls and side panels placed on work pages or docked round the
// document area. A view class joins it to a window through AppViewWindow
// (AppViewPanel.h); code that handles views without caring about their kind
// talks to this interface.
//
// A view keeps a title, a script identifier and a tool tip (the first two
// are owned by its docked window's record once docked; the view's copies are
// caches), a lazily built property model, a default style sheet, the session
// it is bound to, and the script contexts listening to its events. GUI thread
// only.

#include "app/base/scripting/ScriptEventSource.h"
#include "app/base/scripting/ViewScriptClass.h"
#include "app/gui/docking/DockComponent.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/StyleSheet.h"

#include <wx/gdicmn.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class wxContextMenuEvent;
class wxWindow;

class Session;

namespace vorncom {
class MetaObject;
class Parameter;
}

namespace vorn {

class Archive;
class DockArea;
class NotifyDockedWindowEvent;
class DockedWindowFlagsEvent;

namespace gui::wx {
class MenuPopup;
struct ActionEventArgs;
class SettingsChangedEvent;
}  // namespace gui::wx

// 0: a view's own context menu; 2: a reduced menu (no "Window" submenu,
// rename or screen shot); 1: everything but the "Current Tab" submenu.
enum MenuStyle : int { MenuStyleOwn = 0, MenuStyleNoCurrentTab = 1, MenuStyleReduced = 2 };

class AppView;

// A work page as views see it: whether its layout is locked, and the
// notice that its layout changed. The work page window implements it.
class IViewPage {
public:
    virtual ~IViewPage() = default;
    virtual bool isPageLayoutLocked() const = 0;
    virtual void pageLayoutChanged() = 0;
};

// The process-wide layout lock that holds on every page.
void setApplicationLayoutLocked(bool locked);
bool applicationLayoutLocked();

// The main frame's session signal: every view binds itself to the session
// raised here; the frame re-raises its own session changes into it.
Signal<Session*>& viewSessionSignal();
// Raised whenever a view marks the layout modified; the frame sets its
// layout-modified flag from it.
Signal<>& viewLayoutModifiedSignal();

// Scripts listen to a view's events through their contexts (the view keeps
// the contexts per event; emitScriptEvent calls them).
class AppView : public IPropertyProvider, public IDefaultStyleProvider, public jscript::ScriptEventSource {
public:
    enum EditMode : int { EditAlways = 0, EditFollowsPageLock = 1 };

    AppView(wxWindow* window, GuardedObject* owner);
    AppView(const AppView&) = delete;
    AppView& operator=(const AppView&) = delete;
    ~AppView() override;

    // ---- property provider and default style ----
    bool hasProperties() const override { return true; }
    // Built on first use.
    std::shared_ptr<PropertyModel> propertyModel() override;
    gui::wx::StyleSheet* defaultStyleSheet() override { return &m_styleSheet; }

    // ---- overridable behaviour ----
    virtual void defineProperties(PropertyModel& model);
    // The view's class in that script context: the generic view class
    // unless the kind has its own.
    virtual ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context);
    virtual void setSession(Session* session);
    // Every view calls this body first, then writes or reads its own keys.
    virtual void serialize(Archive& ar);
    virtual void configure() {}
    virtual void selectAll() {}
    virtual void selectNone() {}
    virtual bool matchesSearchPath(const String&) { return false; }
    virtual void cut() {}
    virtual void copy() {}
    virtual void paste() {}
    virtual bool deleteSelection() { return false; }
    virtual void refresh();
    virtual void updateTitle();
    virtual void stepObject(int) {}
    virtual bool canStepObject() { return false; }
    virtual bool canOpenGridView() { return false; }
    virtual void openGridView() {}
    virtual void dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info);
    virtual void queryDockedWindowFlags(DockedWindow*) {}
    virtual void markLayoutModified();
    virtual wxWindow* focusWindow() { return m_window; }
    virtual gui::wx::Icon icon() const;
    virtual void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event);
    virtual vorncom::MetaObject* currentObject() { return nullptr; }
    // What the view is bound to, added to the caller's lists: the item it
    // shows and the channel behind that item. A view without a binding adds
    // nothing.
    virtual void collectBoundItems(std::vector<vorncom::MetaObject*>& items) {}
    virtual void collectBoundChannels(std::vector<vorncom::Parameter*>& channels) {}
    virtual void setToolTip(const String& text);
    virtual void resetTitle();
    virtual String defaultTitle() { return String(); }
    // Called before the view is painted for a screen shot.
    virtual void beforePrintClient() {}
    // The view took the keyboard focus: an ECU object it shows becomes the
    // session's current object.
    virtual void focusEntered();
    virtual void focusChanged(wxWindow* lost, wxWindow* gained);
    virtual void settingsChanged(gui::wx::SettingsChangedEvent& event);

    // ---- context action hooks (true: handled) ----
    virtual bool onRename(bool checked, gui::wx::ActionEventArgs& args);
    virtual bool onFloatWindow(bool checked, gui::wx::ActionEventArgs& args);
    virtual bool onScreenshot(bool checked, gui::wx::ActionEventArgs& args);
    virtual bool onConfigure(bool checked, gui::wx::ActionEventArgs& args);
    // Every other context action: not handled unless a view kind takes it.
    virtual bool onContextAction(const std::string& actionId, bool checked, gui::wx::ActionEventArgs& args) {
        return false;
    }

    // ---- window events, bound by the window class ----
    void onContextMenu(wxContextMenuEvent& event);
    void onNotifyDockedWindow(NotifyDockedWindowEvent& event);
    void onDockedWindowFlags(DockedWindowFlagsEvent& event);

    // ---- lookups (each may be null) ----
    wxWindow* viewWindow() const { return m_window; }
    DockedWindow* dockedWindow() const;
    DockArea* dockArea() const;
    // The page of the view's placed area, or else the first ancestor window
    // that is a page.
    IViewPage* workPage() const;
    bool isEditable() const;
    bool isPageLocked() const;
    // The title of the document area's tab that holds the view; empty
    // without a document area or outside its tabs.
    String pageTitle() const;
    void setEditMode(EditMode mode) { m_editMode = mode; }
    EditMode editMode() const { return m_editMode; }
    void setWindowCommandsEnabled(bool enabled) { m_windowCommandsEnabled = enabled; }
    bool windowCommandsEnabled() const { return m_windowCommandsEnabled; }

    // ---- dock operations ----
    // Closes the view in its docked window (only where the area allows it);
    // the automation's "close a window" comes here.
    void closeInDock();
    void activate();
    bool isInDockedWindow() const;
    // The docked window tells the view its record again.
    void renotifyDockedWindow();
    void setEnabled(bool enabled);
    // The docked window of the view in component learns the view's best size.
    static void storeDockedSize(DockComponent* component, AppView* view);
    static AppView* viewOfComponent(DockComponent* component);

    // ---- title, tool tip, script identifier ----
    const String& title();
    void setTitle(const String& text);
    const String& toolTip() const { return m_toolTip; }
    const String& baseTitle() const { return m_baseTitle; }
    const std::string& scriptId();
    void setScriptId(const std::string& id);
    // Letters, "_" and "$" start an identifier; digits, "-" and "." may
    // follow; anything else becomes "_"; the result is in lower case.
    static std::string makeScriptIdentifier(const String& text);

    // ---- sizes ----
    void setBestSize(const wxSize& size);
    wxSize bestSize() const { return wxSize(m_bestWidth, m_bestHeight); }

    // ---- properties ----
    // Rebuilds the model in place at the next turn of the event loop, once
    // however often it is asked before then.
    void redefineProperties();
    bool isRedefinePending() const { return m_redefinePending; }

    // ---- session ----
    Session* session() const;
    // Leaves the main frame's session signal for good: the view keeps the
    // session its owner gives it (a window with a session of its own).
    void stopFollowingFrameSession() { m_frameSessionConnection.disconnect(); }

    // ---- script events ----
    // The contexts' registries know the view by its script ID.
    std::string scriptEventId() override { return scriptId(); }

    // ---- finding views ----
    static AppView* focusedView();
    static AppView* viewOfWindow(wxWindow* window);
    static AppView* lastConstructedView();

    // ---- the common menu's commands ----
    void toggleFloat();
    // The view (or its docked window) drawn into a bitmap; an empty bitmap
    // when nothing can be drawn.
    wxBitmap captureImage();
    void takeScreenshot();
    // Asks for a new title; Cancel changes nothing.
    void renameInteractively();
    // Focuses the view, then shows it in the properties panel and focuses
    // the panel.
    void showInPropertiesPanel();

    Signal<AppView*> destroyed;
    Signal<const String&> titleChanged;
    Signal<bool> shownChanged;

protected:
    GuardedObject* owner() const { return m_owner.get(); }

private:
    RCPtr<DockedWindowInfo> ownInfo() const;
    void addGeometryProperties(PropertyModel& model, DockedWindow& docked);

    wxWindow* m_window;
    GuardedPtr<GuardedObject> m_owner;
    int m_bestWidth = 200;
    int m_bestHeight = 200;
    String m_title;
    std::string m_scriptId;
    GuardedPtr<Session> m_session;
    bool m_windowCommandsEnabled = true;
    SignalConnection m_sessionRefreshConnection;
    SignalConnection m_sessionTitleConnection;
    // Cut in the destructor: the window part outlives the view part, and
    // destroying a window moves the focus.
    SignalConnection m_focusConnection;
    SignalConnection m_frameSessionConnection;
    // While the view writes itself, the docked window found once at the
    // start: every property that is written asks for it, and nothing docks
    // or undocks while a layout is written.
    DockedWindow* m_dockedWhileSaving = nullptr;
    bool m_saving = false;
    String m_toolTip;
    String m_baseTitle;
    EditMode m_editMode = EditAlways;
    std::shared_ptr<PropertyModel> m_propertyModel;
    bool m_redefinePending = false;
    GuardedPtr<DockedWindow> m_boundDockedWindow;
    gui::wx::StyleSheet m_styleSheet;
};

// Where a window of that size goes beside rect (a configuration dialog next
// to its view) inside area: above or below when there is relatively more
// room there, else left or right, on the side with more room, and kept in
// the area.
wxPoint placeBesideIn(const wxRect& area, const wxSize& windowSize, const wxRect& rect);
// The same on the display that holds the rectangle's top-left corner.
void placeBeside(wxWindow* window, const wxRect& rect);

// The notice a view shows in place of an ECU object missing from the open
// definition: "info.png" and "<object> is not available for <ECU>" ("Unknown"
// without an identity), in the theme's notice colour.
wxWindow* showNotAvailableNotice(wxWindow* parent, const String& objectName, Session* session);

// The automation's way to close a window: the view holding it closes in its
// dock. False when the window belongs to no view.
bool closeViewOfWindow(wxWindow* window);

// The text after a view's "Configure ..." menu label: a tab and the
// application's shortcut for configuring the focused view, empty while it
// has none. The application gives the source.
void setViewConfigureShortcutSource(std::function<String()> source);
String viewConfigureShortcutSuffix();

// The edit commands of a view's context menu, each calling the view.
void addCutMenu(gui::wx::MenuPopup& menu, AppView& view);
void addCopyMenu(gui::wx::MenuPopup& menu, AppView& view);
void addPasteMenu(gui::wx::MenuPopup& menu, AppView& view);
void addDeleteMenu(gui::wx::MenuPopup& menu, AppView& view);
void addSelectAllMenu(gui::wx::MenuPopup& menu, AppView& view);
void addSelectNoneMenu(gui::wx::MenuPopup& menu, AppView& view);

// The context actions' dispatch: the bound operation of the view that holds
// the keyboard focus; false (not handled) without one.
using ViewActionHook = bool (AppView::*)(bool checked, gui::wx::ActionEventArgs& args);
bool dispatchToFocusedView(ViewActionHook hook, bool checked, gui::wx::ActionEventArgs& args);
// The hook of a context action's identifier ("actions/context/rename" ...);
// null for the actions only view kinds handle.
ViewActionHook viewActionHook(const std::string& actionId);
// The whole rule for one action identifier: its hook when it has one, else
// the view's own answer for the identifier.
bool dispatchContextAction(const std::string& actionId, bool checked, gui::wx::ActionEventArgs& args);

}  // namespace vorn
