/*
 * Gives a window the behaviour of a dockable view: title, script id, property rows, session,
 * context menu and screen copy. Most calls start at the view's window and climb its parents to the
 * docked window that holds it, then go on to the dock area and the page, so the answers follow the
 * view when it is moved. Sessions arrive through one shared signal, and setSession then ties the
 * view to that session's mediator. Changes of title, id, tool tip and placement leave through
 * markLayoutModified. Work that runs later holds a guard on the owner and tests it before it
 * touches the view.
 */
#include "app/gui/workspace/AppView.h"

#include "app/base/session/Session.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockEvents.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SourceText.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <functional>
#include <locale>
#include <map>

namespace vorn {

namespace {

// The destructor clears this only when it still names the dying view. Once the newest view is gone
// the value is therefore null, not the view constructed before it.
AppView* g_lastConstructed = nullptr;
bool g_applicationLayoutLocked = false;

// A property reached through two functions; the functions check that the
// view still lives.
template <class T>
struct FunctionAccessor {
    using ValueType = T;
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T get() const { return getter(); }
    // An empty setter makes the property silently ignore writes, while a getter must be given.
    void set(const T& value) const {
        if (setter) setter(value);
    }
};

template <class T, class Policy>
RCPtr<Property> makeProperty(const char* name, const String& label, const String& help,
                             std::function<T()> getter, std::function<void(const T&)> setter) {
    return RCPtr<Property>(new Property2<FunctionAccessor<T>, Policy>(
        makePropertyDescription(String(name), label, help), Policy(),
        FunctionAccessor<T>{std::move(getter), std::move(setter)}));
}

// Letters by the Unicode tables, whatever locale the program runs in; only
// ASCII letters where the system lacks a UTF-8 locale.
bool isLetter(uint32_t v) {
    if ((v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z')) return true;
    // ASCII is settled by the line above, so digits and punctuation below 0x80 end here as no
    // letters. Surrogates and values beyond 0x10FFFF are not characters and must not reach the
    // locale's tables.
    if (v < 0x80 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return false;
    // Made once at the first non-ASCII character and kept for the life of the program. The
    // constructor throws when the system does not know the locale name; the null result then makes
    // each later non-ASCII character count as no letter.
    static const std::locale* const unicode = []() -> const std::locale* {
        try {
            return new std::locale("C.UTF-8");
        } catch (const std::exception&) {
            return nullptr;
        }
    }();
    return unicode && std::isalpha(static_cast<wchar_t>(v), *unicode);
}

bool isIdentifierStart(wxUniChar c) {
    const wxUniChar::value_type v = c.GetValue();
    return v == '_' || v == '$' || isLetter(v);
}

bool isIdentifierChar(wxUniChar c) {
    const wxUniChar::value_type v = c.GetValue();
    // Digits, '-' and '.' are good only after the first character: "a-1" passes unchanged, while
    // the '1' of "1a" is refused as a start.
    return isIdentifierStart(c) || (v >= '0' && v <= '9') || v == '-' || v == '.';
}

}  // namespace

// This lock adds to the page's own one in isPageLocked, and counts there only for a view that sits
// on a page.
void setApplicationLayoutLocked(bool locked) { g_applicationLayoutLocked = locked; }
bool applicationLayoutLocked() { return g_applicationLayoutLocked; }

Signal<Session*>& viewSessionSignal() {
    // A function-local static is built at the first call, so it can be connected to at any time,
    // whatever order the program's globals are set up in.
    static Signal<Session*> signal;
    return signal;
}

Signal<>& viewLayoutModifiedSignal() {
    static Signal<> signal;
    return signal;
}

// ---- construction ----

AppView::AppView(wxWindow* window, GuardedObject* owner) : m_window(window), m_owner(owner) {
    // Construction only subscribes. The session comes later, by the shared signal, by a direct
    // setSession call, or from the archive's context when a layout is loaded.
    g_lastConstructed = this;
    if (gui::wx::App* app = gui::wx::App::instancePointer())
        m_focusConnection = app->focusChanged.connect(
            [this](wxWindow* lost, wxWindow* gained) { focusChanged(lost, gained); }, owner);
    m_frameSessionConnection = viewSessionSignal().connect([this](Session* session) { setSession(session); }, owner);
}

AppView::~AppView() {
    // The two signals that call into this object are cut first, so that nothing below can lead
    // back into a view being torn down. The destroyed signal goes out last: its listeners still
    // find this class's members, but the derived part of the view is already gone, so they should
    // use the pointer mainly to recognise the view.
    m_focusConnection.disconnect();
    m_frameSessionConnection.disconnect();
    forgetPropertiesPanelProvider(*this);
    if (g_lastConstructed == this) g_lastConstructed = nullptr;
    m_sessionRefreshConnection.disconnect();
    m_sessionTitleConnection.disconnect();
    destroyed(this);
}

Session* AppView::session() const { return m_session.get(); }

// ---- lookups ----

DockedWindow* AppView::dockedWindow() const {
    // During a save the answer is the one SavingScope looked up at its start. Otherwise the climb
    // asks the dock areas at each level before going one parent up, so the innermost docked window
    // wins; a component that is not a docked window is passed over.
    if (m_saving) return m_dockedWhileSaving;
    for (wxWindow* w = m_window; w; w = w->GetParent())
        for (DockArea* area : DockArea::allAreas())
            if (DockComponent* found = area->findComponentOfWindow(w))
                if (DockedWindow* docked = found->asDockedWindow()) return docked;
    return nullptr;
}

DockArea* AppView::dockArea() const {
    DockedWindow* docked = dockedWindow();
    return docked ? docked->area() : nullptr;
}

IViewPage* AppView::workPage() const {
    // The dock area's host window is preferred. The fallback climb starts at the parent, not at
    // the view's own window, so it can't name a view that is itself a page as the page it lies on.
    if (DockArea* area = dockArea())
        if (auto* page = dynamic_cast<IViewPage*>(area->hostWindow())) return page;
    for (wxWindow* w = m_window ? m_window->GetParent() : nullptr; w; w = w->GetParent())
        if (auto* page = dynamic_cast<IViewPage*>(w)) return page;
    return nullptr;
}

bool AppView::isPageLocked() const {
    IViewPage* page = workPage();
    // A view that lies on no page is never locked, even while the application-wide lock is on.
    return page && (page->isPageLayoutLocked() || g_applicationLayoutLocked);
}

String AppView::pageTitle() const {
    MainDocumentPanel* document = MainDocumentPanel::instance();
    if (!document || !m_window) return String();
    // Each tab is tested by climbing from the view towards the root, so a view nested deep inside
    // a tab's page still gets that tab's title. A view outside the tabs gets an empty string.
    for (int i = 0; i < document->tabCount(); ++i) {
        const gui::wx::TabPage tab = document->tabAt(i);
        wxWindow* page = tab.window();
        for (wxWindow* w = m_window; w && page; w = w->GetParent())
            if (w == page) return document->tabTitle(tab);
    }
    return String();
}

// The lock matters only in the mode EditFollowsPageLock; in another mode the view is editable
// whatever the page says.
bool AppView::isEditable() const { return m_editMode != EditFollowsPageLock || !isPageLocked(); }

RCPtr<DockedWindowInfo> AppView::ownInfo() const {
    DockedWindow* docked = dockedWindow();
    return docked ? docked->findInfo(m_window) : RCPtr<DockedWindowInfo>();
}

// ---- dock operations ----

void AppView::closeInDock() {
    // The record whose window holds the view's: a view may sit inside a
    // window that was docked for it.
    DockedWindow* docked = dockedWindow();
    if (!docked || !m_window) return;
    // The function returns straight after closeInfo, so the loop never steps on through a record
    // list that closing may have altered.
    for (const RCPtr<DockedWindowInfo>& info : docked->windows().infos()) {
        wxWindow* held = info->window();
        if (held && (held == m_window || held->IsDescendant(m_window))) {
            docked->closeInfo(info);
            return;
        }
    }
}

bool closeViewOfWindow(wxWindow* window) {
    AppView* view = AppView::viewOfWindow(window);
    if (!view) return false;
    view->closeInDock();
    return true;
}

void AppView::activate() {
    if (DockedWindow* docked = dockedWindow()) docked->activateWindow(m_window);
}

bool AppView::isInDockedWindow() const {
    DockedWindow* docked = dockedWindow();
    wxWindow* dockWindow = docked ? docked->window() : nullptr;
    // Having a docked window is not enough: a record can name a window that is parented elsewhere.
    // The result is true only when the docked window's own window is really found among the view's
    // parents or is the view's window.
    for (wxWindow* w = m_window; w && dockWindow; w = w->GetParent())
        if (w == dockWindow) return true;
    return false;
}

void AppView::renotifyDockedWindow() {
    DockedWindow* docked = dockedWindow();
    RCPtr<DockedWindowInfo> info = ownInfo();
    if (!docked || !info) return;
    NotifyDockedWindowEvent event(docked, info);
    info->notify(event);
}

void AppView::setEnabled(bool enabled) {
    if (!m_window) return;
    m_window->Enable(enabled);
    m_window->Refresh();
    viewLayoutModifiedSignal()();
}

void AppView::storeDockedSize(DockComponent* component, AppView* view) {
    if (!component || !view || !view->m_window) return;
    // The record of exactly this window is updated, and both numbers are in it before the
    // component is told to update its hints, so that it finds the new size there.
    RCPtr<DockedWindowInfo> info = component->findInfo(view->m_window);
    if (!info) return;
    const wxSize best = view->m_window->GetBestSize();
    info->bestWidth = best.x;
    info->bestHeight = best.y;
    component->updateSizeHints();
}

AppView* AppView::viewOfComponent(DockComponent* component) {
    DockedWindow* docked = component ? component->asDockedWindow() : nullptr;
    RCPtr<DockedWindowInfo> info = docked ? docked->activeInfo() : RCPtr<DockedWindowInfo>();
    // Only the active window of the component is looked at, and it must be a view itself; unlike
    // viewOfWindow, no parents are searched.
    return info ? dynamic_cast<AppView*>(info->window()) : nullptr;
}

// ---- title, tool tip, identifier ----

const String& AppView::title() {
    // An empty title is filled from the dock record on demand. This is also how the title returns
    // after loading, since serialize leaves m_title empty.
    if (m_title.empty())
        if (RCPtr<DockedWindowInfo> info = ownInfo()) m_title = info->title;
    return m_title;
}

void AppView::setTitle(const String& text) {
    // Worked out before m_title is overwritten. The dock record is written even when the text is
    // unchanged, because the record may hold another title than the view; only a real change marks
    // the layout and raises titleChanged.
    const bool changed = text != m_title;
    if (changed) m_title = text;
    if (DockedWindow* docked = dockedWindow())
        if (RCPtr<DockedWindowInfo> info = docked->findInfo(m_window)) docked->setWindowTitle(info, text);
    if (!changed) return;
    markLayoutModified();
    titleChanged(m_title);
}

void AppView::updateTitle() {
    const String fresh = defaultTitle();
    // The new default is compared with the previous default, not with the title shown, so a title
    // typed by the user survives a plain refresh. With a default of "Grid" and a typed "Mine",
    // another "Grid" leaves "Mine", but a default of "Grid 2" replaces it. An empty default
    // changes no title, yet is remembered as the base.
    if (fresh != m_baseTitle && !fresh.empty()) setTitle(fresh);
    m_baseTitle = fresh;
}

void AppView::resetTitle() {
    // Drops a typed title without a comparison and makes the present default the base for later
    // updateTitle calls.
    m_baseTitle = defaultTitle();
    setTitle(m_baseTitle);
}

void AppView::setToolTip(const String& text) {
    if (text == m_toolTip) return;
    m_toolTip = text;
    if (m_window) m_window->SetToolTip(text);
    markLayoutModified();
}

const std::string& AppView::scriptId() {
    if (m_scriptId.empty())
        if (RCPtr<DockedWindowInfo> info = ownInfo()) m_scriptId = info->id;
    return m_scriptId;
}

void AppView::setScriptId(const std::string& id) {
    // Kept even when the view is not docked; dockedWindowChanged writes it into the record later.
    // The layout is marked as changed only when a record existed and held a different id.
    m_scriptId = id;
    DockedWindow* docked = dockedWindow();
    RCPtr<DockedWindowInfo> info = docked ? docked->findInfo(m_window) : RCPtr<DockedWindowInfo>();
    if (!info || info->id == id) return;
    docked->setWindowId(info, id);
    markLayoutModified();
}

std::string AppView::makeScriptIdentifier(const String& text) {
    std::vector<char> out;
    // Each character gives one character of the result: a bad one is replaced by '_', not dropped.
    // "9 Fuel-Map" becomes "__fuel-map": the '9' can't start an identifier, the blank is not
    // allowed, and the '-' is kept. Different texts can give the same identifier, as "A B" and
    // "a_b" do, and an empty text gives an empty one.
    bool first = true;
    for (wxUniChar c : text) {
        const uint32_t code = c.GetValue();
        const bool valid = first ? isIdentifierStart(c) : isIdentifierChar(c);
        first = false;
        if (valid)
            parsers::utf8Encode(code, out);
        else if (code >= 0xD800 && code <= 0xDFFF)
            parsers::utf8Encode(code, out);  // raises the encoding error
        else
            out.push_back('_');
    }
    std::string result(out.begin(), out.end());
    // Lowering works on bytes and touches ASCII letters only. The bytes of longer UTF-8 sequences
    // are all 0x80 or above, so they can't be mistaken for a letter.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return result;
}

// ---- sizes ----

void AppView::setBestSize(const wxSize& size) {
    // The size is kept twice, as members and as style sheet lengths, and both must agree. The
    // toolkit caches a window's best size, so without the invalidation layouts would go on using
    // the old one.
    m_bestWidth = size.x;
    m_bestHeight = size.y;
    m_styleSheet.setLength("best_height", size.y);
    m_styleSheet.setLength("best_width", size.x);
    if (m_window) m_window->InvalidateBestSize();
}

// ---- properties ----

std::shared_ptr<PropertyModel> AppView::propertyModel() {
    // Built at the first request and then kept. redefineProperties empties and refills this same
    // object, so whoever holds the shared pointer sees the new rows without asking again.
    if (!m_propertyModel) {
        m_propertyModel = std::make_shared<PropertyModel>();
        defineProperties(*m_propertyModel);
    }
    return m_propertyModel;
}

void AppView::redefineProperties() {
    // Several requests before the deferred run collapse into one. The run clears the flag before
    // it defines the rows, so a request made while they are being defined schedules another run. A
    // model that was never asked for is left unbuilt, since propertyModel will define it freshly
    // anyway.
    if (m_redefinePending) return;
    m_redefinePending = true;
    GuardedPtr<GuardedObject> alive(m_owner.get());
    auto run = [this, alive] {
        if (!alive) return;
        m_redefinePending = false;
        if (!m_propertyModel) return;
        m_propertyModel->clear();
        defineProperties(*m_propertyModel);
        // Forms that show the model rebuild their rows from it.
        m_propertyModel->changed();
    };
    if (m_window)
        m_window->CallAfter(run);
    else
        postDelegate(run);
}

ScriptClassTemplatePtr AppView::scriptTemplate(jscript::JScriptContext& context) {
    return cachedClassTemplate(context, kGenericViewScriptClass, 2, {});
}

void AppView::defineProperties(PropertyModel& model) {
    PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    // The model is shared and may outlive the view, so each getter and setter carries this guard
    // beside the bare this pointer. After the owner is gone, getters return an empty text and
    // setters do nothing.
    GuardedPtr<GuardedObject> alive(m_owner.get());
    model.addProperty(makeProperty<String, StringPropertyPolicy>(
                          "title", tr("Title"), tr("The title of the window."),
                          [this, alive] { return alive ? title() : String(); },
                          [this, alive](const String& text) {
                              if (alive) setTitle(text);
                          }),
                      appearance);
    model.addProperty(
        makeProperty<String, StringPropertyPolicy>(
            "id", tr("Script ID"),
            tr("The scripting ID of the window.  Can be used as an alternative to the title for searching for "
               "windows from scripts."),
            [this, alive] { return alive ? String::FromUTF8(scriptId()) : String(); },
            [this, alive](const String& text) {
                if (alive) setScriptId(std::string(text.utf8_str()));
            }),
        appearance);
    // Geometry rows exist only where the area places its windows freely. Whether they belong in
    // the model can change when the view is docked elsewhere, which is why dockedWindowChanged
    // asks for a redefinition.
    if (DockedWindow* docked = dockedWindow())
        if (docked->area() && docked->area()->kind() == DockArea::Placed) addGeometryProperties(model, *docked);
    model.addProperty(makeProperty<String, StringPropertyPolicy>(
                          "tooltip", tr("Tool Tip"), tr("Window tool tip."),
                          [this, alive] { return alive ? m_toolTip : String(); },
                          [this, alive](const String& text) {
                              if (alive) setToolTip(text);
                          }),
                      appearance);
}

void AppView::addGeometryProperties(PropertyModel& model, DockedWindow& docked) {
    PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    GuardedPtr<GuardedObject> alive(m_owner.get());
    // 0 x, 1 y, 2 width, 3 height of the docked window's placement.
    const auto get = [this, alive](int which) -> int {
        if (!alive) return 0;
        DockedWindow* d = dockedWindow();
        // Without a docked window, width and height fall back to the client size and the position
        // reads as 0. The setter below has no such fallback and leaves an undocked view alone.
        if (!d) {
            const wxSize client = m_window ? m_window->GetClientSize() : wxSize();
            return which == 2 ? client.x : which == 3 ? client.y : 0;
        }
        const DockLayoutRecord& r = d->layout();
        return which == 0 ? r.horz.position : which == 1 ? r.vert.position : which == 2 ? r.horz.size : r.vert.size;
    };
    const auto set = [this, alive, get](int which, int value) {
        if (!alive) return;
        DockedWindow* d = dockedWindow();
        if (!d) return;
        // Sizes are raised to the window's minimum before the comparison with the present value.
        // With a minimum width of 120 and a present width of 120, a request for 80 becomes 120 and
        // ends as no change, so the layout is not marked. A minimum below 1 means none is set.
        if (which >= 2 && m_window) {
            const int minimum = which == 2 ? m_window->GetMinWidth() : m_window->GetMinHeight();
            if (minimum >= 1) value = std::max(value, minimum);
        }
        if (value == get(which)) return;
        // setGeometry takes all four numbers at once, so the three that are not being changed are
        // read back from the present layout first.
        int v[4] = {get(0), get(1), get(2), get(3)};
        v[which] = value;
        // The place is stored as a drag stores it, with the proportions the
        // page lays its views out from: the next layout keeps it.
        d->setGeometry(v[0], v[1], v[2], v[3], 3);
        if (DockArea* area = d->area()) area->applyGeometry();
        markLayoutModified();
    };
    const struct {
        const char* name;
        const char* label;
        const char* help;
        int which;
    } rows[] = {
        {"width", "Width", "The width of the window.", 2},
        {"height", "Height", "The height of the window.", 3},
        {"x", "X", "The x position of the window.", 0},
        {"y", "Y", "The y position of the window.", 1},
    };
    // A size is kept as the placement keeps it, in a signed int: a script or
    // a client may give up to its highest, and one beyond is refused naming
    // that range rather than written as the highest.
    struct PlacedSizePolicy : UnsignedIntPolicy {
        PlacedSizePolicy() { givenHighest = 0x7fffffffu; }
    };
    for (const auto& row : rows) {
        // Copied out of the row because the property functions run long after this loop and its
        // local table are gone.
        const int which = row.which;
        // Sizes are offered as unsigned, so a negative stored size reads as 0, and a value is
        // capped at 0x7fffffff before it is turned into an int. Positions stay signed, as a window
        // may be placed left of or above the origin.
        if (which >= 2)
            model.addProperty(makeProperty<unsigned int, PlacedSizePolicy>(
                                  row.name, tr(row.label), tr(row.help),
                                  [get, which] { return static_cast<unsigned int>(std::max(0, get(which))); },
                                  [set, which](const unsigned int& value) {
                                      set(which, int(std::min<unsigned int>(value, 0x7fffffffu)));
                                  }),
                              appearance);
        else
            model.addProperty(makeProperty<int, SignedIntPolicy>(
                                  row.name, tr(row.label), tr(row.help), [get, which] { return get(which); },
                                  [set, which](const int& value) { set(which, value); }),
                              appearance);
    }
    docked.defineProperties(model);
}

// ---- session ----

void AppView::setSession(Session* session) {
    // The old mediator's connections are cut before anything else is decided, so a view set to
    // null, or to a session without a mediator, no longer refreshes or retitles itself for the
    // earlier session.
    m_session = session;
    m_sessionRefreshConnection.disconnect();
    m_sessionTitleConnection.disconnect();
    if (!session) return;
    if (EcuMediator* mediator = session->mediator()) {
        m_sessionRefreshConnection = mediator->viewsRefresh.connect([this] { refresh(); }, m_owner.get());
        m_sessionTitleConnection = mediator->viewsRetitle.connect([this] { updateTitle(); }, m_owner.get());
    }
}

void AppView::refresh() {
    if (m_window) m_window->Refresh(true);
}

void AppView::settingsChanged(gui::wx::SettingsChangedEvent&) { refresh(); }

void AppView::markLayoutModified() {
    // The shared signal goes out even for an undocked view; the page is told in addition when the
    // view's dock area is hosted by one.
    viewLayoutModifiedSignal()();
    if (DockArea* area = dockArea())
        if (auto* page = dynamic_cast<IViewPage*>(area->hostWindow())) page->pageLayoutChanged();
}

gui::wx::Icon AppView::icon() const { return gui::wx::findThemedPng(String("windows.png")); }

// ---- docked window notices ----

void AppView::dockedWindowChanged(DockedWindow* docked, DockedWindowInfo* info) {
    if (info) {
        // The two values flow in opposite directions: the view's script id overwrites the
        // record's, while the record's title overwrites the view's unless the record has none.
        if (info->id != m_scriptId) info->id = m_scriptId;
        if (!info->title.empty())
            m_title = info->title;
        else
            info->title = m_title;
    }
    // A different docked window can mean different geometry rows, so the model is rebuilt. Notices
    // from the same docked window end here and cost no rebuild.
    if (docked != m_boundDockedWindow.get()) {
        m_boundDockedWindow = docked;
        redefineProperties();
    }
}

void AppView::onNotifyDockedWindow(NotifyDockedWindowEvent& event) {
    dockedWindowChanged(event.dockedWindow, event.info.get());
}

void AppView::onDockedWindowFlags(DockedWindowFlagsEvent& event) { queryDockedWindowFlags(event.dockedWindow); }

// ---- layouts ----

void AppView::serialize(Archive& ar) {
    // The session is taken from the archive's context before the property model is asked for, so
    // the rows are defined and loaded with the session in place.
    if (ar.isLoading()) setSession(findContext<Session>(ar));
    std::shared_ptr<PropertyModel> model = propertyModel();
    struct SavingScope {
        AppView& view;
        bool held;
        // Only the outermost save holds the scope: a nested one sees m_saving already set and
        // leaves both fields alone, so the outer lookup stays valid until its own end. The lookup
        // must come before m_saving is set, because dockedWindow would otherwise return the still
        // empty m_dockedWhileSaving. The destructor also resets both fields when writing throws.
        SavingScope(AppView& v, bool saving) : view(v), held(saving && !v.m_saving) {
            if (!held) return;
            view.m_dockedWhileSaving = view.dockedWindow();
            view.m_saving = true;
        }
        ~SavingScope() {
            if (!held) return;
            view.m_saving = false;
            view.m_dockedWhileSaving = nullptr;
        }
    } saving(*this, !ar.isLoading());
    // A model without rows writes no element at all, and a layout that lacks the element leaves
    // the properties as they are.
    if (model->rowCount(ModelIndex()) > 0) {
        ArchiveElement properties(ar, L"properties");
        if (properties) model->serialize(ar);
    }
    // Loading the title property has already passed the text to the dock record if there is one.
    // Clearing the copy makes the next title() call read the record, which by then may carry the
    // layout's own title.
    if (ar.isLoading()) m_title.clear();
}

// ---- focus ----

void AppView::focusEntered() {
    vorncom::MetaObject* object = currentObject();
    Session* bound = m_session.get();
    // Entering a view makes its object the session's current one. A view without an object leaves
    // the session's choice untouched.
    if (object && bound) bound->setCurrentObject(object);
}

void AppView::focusChanged(wxWindow*, wxWindow* gained) {
    // Focus on a child of the view counts as focus on the view, so moving between two of its
    // controls reports the entry again.
    for (wxWindow* w = gained; w && m_window; w = w->GetParent())
        if (w == m_window) {
            focusEntered();
            return;
        }
}

AppView* AppView::viewOfWindow(wxWindow* window) {
    // The window itself is tested first and then its parents, so of nested views the innermost is
    // returned.
    for (wxWindow* w = window; w; w = w->GetParent())
        if (auto* view = dynamic_cast<AppView*>(w)) return view;
    return nullptr;
}

AppView* AppView::focusedView() { return viewOfWindow(wxWindow::FindFocus()); }

AppView* AppView::lastConstructedView() { return g_lastConstructed; }

// ---- menus ----

void AppView::onContextMenu(wxContextMenuEvent& event) {
    gui::wx::MenuPopup menu;
    addContextMenuItems(menu, MenuStyleOwn, &event);
    // Nothing pops up when no entry was added. Focus moves only when it is not already inside this
    // view, so a focused child control keeps it. PopupMenu returns after the menu has closed,
    // which lets the menu live on the stack, and nothing touches the view afterwards, as the
    // chosen command may have closed it.
    if (menu.GetMenuItemCount() == 0 || !m_window) return;
    if (focusedView() != this) m_window->SetFocus();
    m_window->PopupMenu(&menu);
}

namespace {

// The document area's current tab adds its own entries to submenu, unless
// that tab is the asking view itself.
void addCurrentTabItems(gui::wx::MenuPopup& submenu, wxWindow* asking, wxContextMenuEvent* event) {
    MainDocumentPanel* document = MainDocumentPanel::instance();
    wxWindow* page = document ? document->currentTab().window() : nullptr;
    if (!page || page == asking) return;
    // viewOfWindow may climb past the tab's window to a view further out, so the other branch
    // accepts a view only when its window is the tab's page itself.
    if (auto* workPage = dynamic_cast<WorkPage*>(page))
        workPage->addPageMenuItems(submenu, MenuStyleOwn, event);
    else if (AppView* view = AppView::viewOfWindow(page); view && view->viewWindow() == page)
        view->addContextMenuItems(submenu, MenuStyleOwn, event);
}

}  // namespace

void AppView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    menu.setTitle(title());
    IViewPage* page = workPage();
    DockedWindow* docked = dockedWindow();
    GuardedPtr<GuardedObject> alive(m_owner.get());
    if (page && m_windowCommandsEnabled && style != MenuStyleReduced && docked) {
        // The entries run after this function has returned, by which time the docked window may be
        // gone, so they hold a guarded pointer and test it.
        GuardedPtr<DockedWindow> dockedAlive(docked);
        gui::wx::MenuPopup* window = menu.appendSubMenu(tr("Window"), gui::wx::findThemedPng(String("windows.png")));
        window->append(tr("Close"), gui::wx::findThemedPng(String("close.png")), [this, alive, dockedAlive] {
            if (alive && dockedAlive) dockedAlive->closeWindow(m_window);
        });
        // Check items: the toolkit's own, bound on the submenu.
        const auto appendCheck = [window](const String& label, bool checked, std::function<void()> toggle) {
            wxMenuItem* item = window->AppendCheckItem(wxID_ANY, label);
            item->Check(checked);
            window->Bind(wxEVT_MENU, [toggle](wxCommandEvent&) { toggle(); }, item->GetId());
        };
        // The check mark shows the state at the time the menu is built, but the click reads the
        // state anew and inverts that.
        appendCheck(tr("Show Title Bar"), docked->showTitleBar(), [dockedAlive] {
            if (dockedAlive) dockedAlive->setShowTitleBar(!dockedAlive->showTitleBar());
        });
        appendCheck(tr("Show Border"), docked->showBorder(), [dockedAlive] {
            if (dockedAlive) dockedAlive->setShowBorder(!dockedAlive->showBorder());
        });
        window->append(tr("Select Window"), [dockedAlive] {
            if (!dockedAlive) return;
            dockedAlive->setSelected(true);
            if (DockArea* area = dockedAlive->area()) area->selectionChanged();
        });
        if (style == MenuStyleOwn) {
            gui::wx::MenuItem* item = nullptr;
            gui::wx::MenuPopup* current =
                menu.appendSubMenu(tr("Current Tab"), gui::wx::findThemedPng(String("tab.png")), &item);
            addCurrentTabItems(*current, m_window, event);
            // Whether the tab has entries is known only after filling the submenu, so it is added
            // first and taken out again when it stayed empty. Destroying the item deletes the
            // submenu with it, so current must not be used after this line.
            if (current->GetMenuItemCount() == 0 && item) menu.Destroy(item);
        }
    }
    // The commands' own entries, run on this view.
    if (m_windowCommandsEnabled) {
        gui::wx::appendCommandEntry(menu, "actions/viewProperties",
                                    {"&Properties", "Display the properties panel.", "Alt+Enter", "properties.png"},
                                    [this, alive] {
                                        if (alive) showInPropertiesPanel();
                                    });
        // Renaming is offered only on a page and not in the reduced style, while the properties
        // and float entries around it appear in each style.
        if (page && style != MenuStyleReduced)
            gui::wx::appendCommandEntry(menu, "actions/context/rename",
                                        {"Rename...", "Rename the selected view.", "Ctrl+R", ""}, [this, alive] {
                                            if (alive) renameInteractively();
                                        });
        gui::wx::appendCommandEntry(menu, "actions/context/floatWindow",
                                    {"Float / Un-float Window", "Float / Un-float the selected view.", "", ""},
                                    [this, alive] {
                                        if (alive) toggleFloat();
                                    });
    }
    // The screen copy depends on the style alone, so a view with its window commands switched off
    // still offers it.
    if (style != MenuStyleReduced)
        gui::wx::appendCommandEntry(
                menu, "actions/context/screenshot",
                {"Take Screen Shot", "Takes a screen shot of the view and puts it on the clipboard.", "", "camera.png"},
                [this, alive] {
                    if (alive) takeScreenshot();
                });
}

void AppView::showInPropertiesPanel() {
    // The order matters: focusing the view first can make its object the session's current one,
    // then the panel is pointed at this view, and last the focus moves on to the panel if it
    // exists.
    if (m_window) m_window->SetFocus();
    showPropertiesPanelFor(*this);
    if (PropertiesPanel* panel = PropertiesPanel::existing()) panel->SetFocus();
}

wxWindow* showNotAvailableNotice(wxWindow* parent, const String& objectName, Session* session) {
    String ecu = session ? session->identity().displayName() : String();
    // A missing session and a session whose identity has no name both end up as "Unknown".
    if (ecu.empty()) ecu = tr("Unknown");
    // The notice is a child of parent, which destroys it, so the caller does not delete the
    // returned pointer.
    auto* notice = new gui::wx::IconLabel(parent, gui::wx::findThemedPng(String("info.png")),
                                          tr("%0 is not available for %1").arg(objectName).arg(ecu));
    notice->SetForegroundColour(gui::wx::themeColour(12));
    return notice;
}

void AppView::toggleFloat() {
    if (DockedWindow* docked = dockedWindow())
        docked->setState(docked->state() == DockState::Floating ? DockState::Docked : DockState::Floating);
}

wxBitmap AppView::captureImage() {
    DockedWindow* docked = dockedWindow();
    // The whole docked window is copied when there is one, and the bare view otherwise.
    wxWindow* target = docked && docked->window() ? docked->window() : m_window;
    if (!target) return wxBitmap();
    // The hook a view uses to prepare what it draws for the copy.
    beforePrintClient();
    const wxSize size = target->GetSize();
    // A bitmap can't have a zero size, so a window that was not laid out yet gives an invalid
    // bitmap, which callers test with IsOk. The size is read after beforePrintClient, so a change
    // made there is taken into account.
    if (size.x <= 0 || size.y <= 0) return wxBitmap();
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(target->GetBackgroundColour()));
    dc.Clear();
    gui::wx::renderWindow(target, dc, 24);
    // The bitmap must be released from the device context before it is handed out, as it may not
    // be used elsewhere while selected into one.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void AppView::takeScreenshot() {
    const wxBitmap bitmap = captureImage();
    if (!bitmap.IsOk() || !wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it is not deleted here. Each successful
    // Open needs its Close, or other programs could not get at the clipboard.
    wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
    wxTheClipboard->Close();
}

void AppView::renameInteractively() {
    gui::wx::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.label = tr("&OK");
    ok.flags = gui::wx::CustomDialogButton::Default;
    gui::wx::CustomDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("&Cancel");
    // Passed to the prompt as the starting text and read back as the answer. Leaving by anything
    // but OK discards it.
    String text = title();
    if (gui::wx::textPrompt(m_window, tr("Enter a new title for the window:"), text,
                            gui::wx::findThemedPng(String("rename.png")), {ok, cancel}) != wxID_OK)
        return;
    // Trims the right end and then the left, so "  Map 1 " becomes "Map 1".
    setTitle(text.Trim(true).Trim(false));
}

// ---- action hooks ----

bool AppView::onRename(bool, gui::wx::ActionEventArgs&) {
    renameInteractively();
    return true;
}

bool AppView::onFloatWindow(bool, gui::wx::ActionEventArgs&) {
    toggleFloat();
    return true;
}

bool AppView::onScreenshot(bool, gui::wx::ActionEventArgs&) {
    takeScreenshot();
    return true;
}

bool AppView::onConfigure(bool, gui::wx::ActionEventArgs&) {
    configure();
    return true;
}

bool dispatchToFocusedView(ViewActionHook hook, bool checked, gui::wx::ActionEventArgs& args) {
    AppView* view = AppView::focusedView();
    // The result is stored in both directions: without a focused view or a hook, handled becomes
    // false even if it was true before.
    args.handled = view && hook ? (view->*hook)(checked, args) : false;
    return args.handled;
}

ViewActionHook viewActionHook(const std::string& actionId) {
    // Built at the first call. An id that is not in the table gives null, which
    // dispatchContextAction takes as the sign to offer the action to the view's onContextAction
    // instead.
    static const std::map<std::string, ViewActionHook> hooks = {
        {"actions/context/rename", &AppView::onRename},
        {"actions/context/floatWindow", &AppView::onFloatWindow},
        {"actions/context/screenshot", &AppView::onScreenshot},
        {"actions/context/configure", &AppView::onConfigure},
    };
    const auto it = hooks.find(actionId);
    return it == hooks.end() ? nullptr : it->second;
}

bool dispatchContextAction(const std::string& actionId, bool checked, gui::wx::ActionEventArgs& args) {
    if (ViewActionHook hook = viewActionHook(actionId)) return dispatchToFocusedView(hook, checked, args);
    AppView* view = AppView::focusedView();
    args.handled = view ? view->onContextAction(actionId, checked, args) : false;
    return args.handled;
}

// ---- placing and edit menus ----

wxPoint placeBesideIn(const wxRect& area, const wxSize& windowSize, const wxRect& rect) {
    // At least 1, because both are divisors below and a window without a size would otherwise
    // divide by zero.
    const int w = std::max(1, windowSize.x), h = std::max(1, windowSize.y);
    const int left = rect.x - area.x;
    const int right = area.x + area.width - rect.x - rect.width;
    const int above = rect.y - area.y;
    const int below = area.y + area.height - rect.y - rect.height;
    int x = rect.x, y = rect.y;
    // The free room is compared in multiples of the window's own size, and a tie goes to the
    // sides. With an area of 1000 x 800 at the origin, a window of 200 x 100 and a rect of 50 x 20
    // at (100, 100), below offers 680 / 100 = 6.8 and right 850 / 200 = 4.25, so the window goes
    // below, at (24, 119).
    if (double(std::max(above, below)) / h > double(std::max(left, right)) / w) {
        // A rect narrower than the window is centred on it: (50 + 200 - 1) / 2 - 100 = 24 in that
        // case. A wider rect keeps the window at its left edge.
        if (rect.width < w) x = (rect.width + 2 * rect.x - 1) / 2 - w / 2;
        // Below the rect the window overlaps its last pixel row, here 100 + 20 - 1 = 119; above,
        // it ends where the rect begins.
        y = below < above ? rect.y - h : rect.y + rect.height - 1;
    } else {
        if (rect.height < h) y = (rect.height + 2 * rect.y - 1) / 2 - (h >> 1);
        x = right < left ? rect.x - w : rect.x + rect.width - 1;
    }
    // The upper limit is applied last here and wins when the window is larger than the area: width
    // 400 in an area of 300 at 0 gives -101. The final maximum brings that back to 0, so the top
    // left corner stays visible.
    x = std::min(std::max(x, area.x), area.x + area.width - 1 - w);
    y = std::min(std::max(y, area.y), area.y + area.height - 1 - h);
    return wxPoint(std::max(x, area.x), std::max(y, area.y));
}

void placeBeside(wxWindow* window, const wxRect& rect) {
    if (!window) return;
    // The monitor is chosen by the rect's top left corner. A corner that lies on no monitor falls
    // back to the first display, so there is always an area to place in.
    const int index = wxDisplay::GetFromPoint(rect.GetTopLeft());
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
    window->Move(placeBesideIn(area, window->GetSize(), rect));
}

namespace {

// The edit command's own entry, run on this view.
void addEditItem(gui::wx::MenuPopup& menu, AppView& view, const char* helpId,
                 const gui::wx::CommandEntryTexts& standIn, void (*call)(AppView&)) {
    // The guard is found through the view's window, which need not be a GuardedObject. An empty
    // guarded pointer can't tell a dead view from one that was never watched, so guarded records
    // which case it is when the entry is made.
    wxWindow* window = view.viewWindow();
    auto* guard = dynamic_cast<GuardedObject*>(window);
    GuardedPtr<GuardedObject> alive(guard);
    AppView* target = &view;
    gui::wx::appendCommandEntry(menu, helpId, standIn, [alive, target, call, guarded = guard != nullptr] {
        if (!guarded || alive) call(*target);
    });
}

}  // namespace

void addCutMenu(gui::wx::MenuPopup& menu, AppView& view) {
    // The lambda captures nothing and so converts to the plain function pointer addEditItem takes;
    // the view arrives as its argument when the entry is chosen.
    addEditItem(menu, view, "actions/editCut", {"Cu&t", "Cut selection", "Ctrl+X", "cut.png"},
                [](AppView& v) { v.cut(); });
}
namespace {
std::function<String()>& configureShortcutSource() {
    // Lives in a function for the same reason as the signals above: it can be set before this
    // file's globals would be ready.
    static std::function<String()> source;
    return source;
}
}  // namespace

void setViewConfigureShortcutSource(std::function<String()> source) { configureShortcutSource() = std::move(source); }

String viewConfigureShortcutSuffix() {
    const std::function<String()>& source = configureShortcutSource();
    // An empty function would throw when called, so an unset source gives an empty suffix.
    return source ? source() : String();
}

void addCopyMenu(gui::wx::MenuPopup& menu, AppView& view) {
    // The entry acts on the view given here, not on the one that has the focus when it is chosen,
    // as dispatchToFocusedView would.
    addEditItem(menu, view, "actions/editCopy", {"&Copy", "Copy selection", "Ctrl+C", "copy.png"},
                [](AppView& v) { v.copy(); });
}
void addPasteMenu(gui::wx::MenuPopup& menu, AppView& view) {
    addEditItem(menu, view, "actions/editPaste", {"&Paste", "Paste selection", "Ctrl+V", "paste.png"},
                [](AppView& v) { v.paste(); });
}
void addDeleteMenu(gui::wx::MenuPopup& menu, AppView& view) {
    addEditItem(menu, view, "actions/editDelete", {"&Delete", "Delete selection", "Del", "delete.png"},
                [](AppView& v) { v.deleteSelection(); });
}
void addSelectAllMenu(gui::wx::MenuPopup& menu, AppView& view) {
    addEditItem(menu, view, "actions/selectAll", {"Select &All", "Select All", "Ctrl+A", "select-all.png"},
                [](AppView& v) { v.selectAll(); });
}
void addSelectNoneMenu(gui::wx::MenuPopup& menu, AppView& view) {
    addEditItem(menu, view, "actions/selectNone", {"Select &None", "Select None", "Esc", "select-none.png"},
                [](AppView& v) { v.selectNone(); });
}

}  // namespace vorn
