/*
 * Fills a locked work page with one column of command buttons and keeps it in step with the
 * session and the wizard list. Changes of either end in scheduleRebuild, which defers the work to
 * rebuild. That takes the old children off the column, appends the wanted buttons and the gap in
 * order, closes what was not appended again and refits the width. Buttons are found again by
 * command key through weak pointers, so one whose window has gone is simply made anew.
 */
#include "app/gui/workspace/ZolButtonSidebar.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/ColourSettings.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPageSupport.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"

#include <wx/wupdlock.h>

#include <algorithm>

namespace vorn {

namespace {

ButtonSidebarHooks& sidebarHooks() {
    static ButtonSidebarHooks hooks;
    return hooks;
}

Session* sidebarSession() {
    const WorkPageHooks& hooks = workPageHooks();
    return hooks.currentSession ? hooks.currentSession() : nullptr;
}

ISidebarWizards* sidebarWizards() {
    const ButtonSidebarHooks& hooks = sidebarHooks();
    return hooks.wizards ? hooks.wizards() : nullptr;
}

// A view of the class wrapped in a docked window on the sidebar. Made also
// without a session, unlike the views users add to pages: the sidebar's
// buttons are what opens a calibration. Null when the class is not
// registered or is no view.
DockedViewPtr makeSidebarView(const char* className, Session* session, wxWindow* parent, const String& title,
                              AppView** out) {
    wxWindow* window = ViewRegistry::instance().create(String(className), parent);
    auto* view = dynamic_cast<AppView*>(window);
    if (!view) {
        // The registry may have made a window that is no AppView; it is already a child of the
        // page and would stay there if not destroyed.
        if (window) window->Destroy();
        return DockedViewPtr();
    }
    // Session and title are set before wrapping because the docked window is built from the view's
    // own title and icon.
    view->setSession(session);
    view->setTitle(title);
    try {
        DockedViewPtr docked(new DockedWindow(window, view->title(), view->icon(), 0));
        *out = view;
        return docked;
    } catch (...) {
        // If wrapping fails, the bare window is destroyed before the exception goes on, and out is
        // left unwritten.
        window->Destroy();
        throw;
    }
}

// Null when the view's window does not implement ICreatedView, so callers test the result. The
// view itself must not be null.
ICreatedView* sidebarCreatedView(AppView* view) { return dynamic_cast<ICreatedView*>(view->viewWindow()); }

}  // namespace

void setButtonSidebarHooks(ButtonSidebarHooks hooks) { sidebarHooks() = std::move(hooks); }

namespace {
const vorn::HookSlot kHookSlotButtonSidebarHooks("ButtonSidebarHooks", [] { return bool(sidebarHooks().wizards); });
}  // namespace

String commandTitle(const std::string& reference) {
    const ViewCreationHooks& hooks = viewCreationHooks();
    static const std::string wizardPrefix = "wizard/";
    // "wizard/abc" passes "abc" to the wizard tree, while "actions/help" goes whole to
    // commandLabel. A reference shorter than the prefix compares unequal and takes the second way.
    if (reference.compare(0, wizardPrefix.size(), wizardPrefix) == 0) {
        IWizardTree* tree = hooks.wizardTree ? hooks.wizardTree() : nullptr;
        return tree ? tree->wizardTitle(String::FromUTF8(reference.substr(wizardPrefix.size()))) : String();
    }
    return hooks.commandLabel ? hooks.commandLabel(String::FromUTF8(reference)) : String();
}

// The labels stay untranslated here because the list is built only once; rebuild passes them
// through tr.
const std::vector<SidebarButtonEntry>& sidebarTopEntries() {
    static const std::vector<SidebarButtonEntry> entries = {
        {"Open", "actions/openCalibration"},
        {"Save", "actions/saveCalibration"},
        {"Settings", "actions/setupConnection"},
        {"Diagnostics", "actions/helpDiagnostics"},
        {"ECU Logging", "actions/setupInternalLogging"},
        {"PC Logging", "actions/pcLogging"},
        {"Log Playback", "actions/playbackLog"},
    };
    return entries;
}

const std::vector<SidebarButtonEntry>& sidebarBottomEntries() {
    static const std::vector<SidebarButtonEntry> entries = {
        {"ECU Information", "actions/ecuInfo"},
        {"Help", "actions/help"},
    };
    return entries;
}

ZolButtonSidebar::ZolButtonSidebar(wxWindow* parent) : WorkPage(parent) {
    // The call is qualified because this class overrides setLayoutLocked with an empty body; an
    // unqualified call would leave the page unlocked.
    WorkPage::setLayoutLocked(true);
    PlacedDockArea& area = dockArea();
    area.setDragDockingAllowed(false);
    area.updateFlags();
    area.setResizeAllowed(false);
    area.updateFlags();
    area.setCloseAllowed(false);
    area.updateFlags();
    area.setAutoHideAllowed(false);
    area.updateFlags();
    area.setStretchMode(false);
    m_sessionConnection = viewSessionSignal().connect([this](Session* session) { onSessionChanged(session); },
                                                      static_cast<WorkPage*>(this));
    setShowTitleBars(false);
    setShowBorders(false);
    // The column is as wide as its widest button (fitWidth): there is never
    // anything to scroll across, so no horizontal bar.
    setHorizontalAllowed(false);
    // The signal reports only later changes, so the current session is fed in by hand. This also
    // queues the first rebuild.
    onSessionChanged(sidebarSession());
    // No button exists yet, so this sets the least width, 160 pixels at 100 percent, unless the
    // padding and frame alone need more.
    fitWidth();
    try {
        SetBackgroundColour(gui::wx::toWxColour(::appSettings().user.colours().colour(String("FrameSidebar"))));
    } catch (const Exception&) {
        // A colour table without the entry keeps the page's colour.
    }
}

bool ZolButtonSidebar::Show(bool show) {
    const bool result = WorkPage::Show(show);
    // Must follow WorkPage::Show, whose show and hide handling changes the hidden list; removing
    // first would leave an entry added by that call.
    removeHiddenPage(this);
    return result;
}

void ZolButtonSidebar::scheduleRebuild() {
    // A session change and two wizard changes in the same event find the flag set after the first
    // request, so CallAfter runs once.
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    CallAfter([this] { rebuild(); });
}

// The wizard model is asked for again at each session change, so the connection follows the model
// in use or is dropped when there is none.
void ZolButtonSidebar::onSessionChanged(Session*) {
    scheduleRebuild();
    if (ISidebarWizards* wizards = sidebarWizards())
        m_wizardConnection = wizards->changed.connect([this] { scheduleRebuild(); }, static_cast<WorkPage*>(this));
    else
        m_wizardConnection.disconnect();
}

// Windows destroyed since the latest rebuild are left out, so the result can be shorter than the
// column was.
std::vector<DockComponent*> ZolButtonSidebar::currentButtons() const {
    std::vector<DockComponent*> out;
    for (const GuardedPtr<DockComponent>& c : m_currentButtons)
        if (DockComponent* live = c.get()) out.push_back(live);
    return out;
}

// Null both for an unknown key and for a known one whose window has gone; addButton treats the two
// alike and overwrites the entry.
DockComponent* ZolButtonSidebar::buttonFor(const String& key) const {
    const auto it = m_buttonsByAction.find(key);
    return it == m_buttonsByAction.end() ? nullptr : it->second.get();
}

DockVBoxSizer* ZolButtonSidebar::column() const { return dynamic_cast<DockVBoxSizer*>(m_column.get()); }

void ZolButtonSidebar::rebuild() {
    // Lets rebuild be called directly after scheduleRebuild: the queued call then finds the flag
    // cleared and does nothing. Without a pending request a direct call does nothing either.
    if (!m_rebuildPending) return;
    // Cleared before the work starts, so a request raised during the rebuild queues another one
    // instead of being lost.
    m_rebuildPending = false;
    ++m_rebuilds;
    wxWindowUpdateLocker freeze(this);
    PlacedDockArea& area = dockArea();
    // Held here until the buttons are placed again: those that stay move
    // into the column, the rest are closed at the end.
    std::vector<RefCountedGuardedPtr<DockComponent>> old;
    // The children are taken before the column may be replaced below, so existing buttons survive
    // the change of column.
    if (m_column) old = m_column->takeChildren();
    // A column taken off the page is replaced.
    if (!m_column || m_column->parent() != &area) {
        m_column = RefCountedGuardedPtr<DockComponent>(createDockVBoxSizer());
        m_column->setArea(&area);
        m_column->setStyleValue("layout_spacing", "10dp");
        m_column->setStyleValue("padding", "10dp");
        m_column->setFillParent(true);
        // The client area can be empty before the first layout; the lower limit of 1 keeps the
        // column's size positive.
        const wxSize client = GetClientSize();
        m_column->setGeometry(0, 0, std::max(1, client.x), std::max(1, client.y), 3);
        area.appendChild(m_column);
    }
    m_currentButtons.clear();
    // At 150 percent scaling this gives "72px".
    const std::string minHeight = std::to_string(buttonHeight(gui::wx::dpiScalePercent(this))) + "px";
    for (const SidebarButtonEntry& entry : sidebarTopEntries())
        addButton(String(entry.actionKey), tr(entry.label), minHeight);
    if (ISidebarWizards* wizards = sidebarWizards())
        for (const String& id : wizards->sidebarWizardIds()) addButton(String("wizard/") + id, String(), minHeight);
    addSpacer();
    for (const SidebarButtonEntry& entry : sidebarBottomEntries())
        addButton(String(entry.actionKey), tr(entry.label), minHeight);
    for (const RefCountedGuardedPtr<DockComponent>& c : old) {
        // Compared by window identity, not by key. A button whose wizard has left the list was not
        // appended again, so it is closed here.
        const bool kept = std::any_of(m_currentButtons.begin(), m_currentButtons.end(),
                                      [&c](const GuardedPtr<DockComponent>& b) { return b.get() == c.get(); });
        if (!kept) area.closeComponent(c);
    }
    // Geometry comes before fitWidth, which measures the space around a placed view.
    area.applyGeometry();
    fitWidth();
}

// Example: a control at x = 8 with a best width of 120 needs 2 * 8 + 120 = 136 pixels. Hidden and
// top-level children do not count, and a negative position counts as 0.
int ZolButtonSidebar::widestButton() const {
    int widest = 0;
    for (DockComponent* c : currentButtons()) {
        AppView* view = AppView::viewOfComponent(c);
        wxWindow* window = view ? view->viewWindow() : nullptr;
        if (!window) continue;
        // A view's own best size is fixed when it is made; the controls it
        // holds know their labels' widths. The margin they sit at counts on
        // both sides.
        for (wxWindow* child : window->GetChildren())
            if (child->IsShown() && !child->IsTopLevel())
                widest = std::max(widest, 2 * std::max(0, child->GetPosition().x) + child->GetBestSize().x);
    }
    return widest;
}

void ZolButtonSidebar::fitWidth() {
    const int scale = gui::wx::dpiScalePercent(this);
    // What the page takes around a button view: the column's padding, and
    // borders and a scroll bar when there are any; measured on a placed
    // view, else the padding and the page's frame.
    int around = 2 * (scale * 10 / 100) + GetSize().x - GetClientSize().x;
    for (DockComponent* c : currentButtons()) {
        AppView* view = AppView::viewOfComponent(c);
        wxWindow* window = view ? view->viewWindow() : nullptr;
        // A view not yet laid out, at most one pixel wide or not narrower than the page, would
        // give a false margin. The first view that passes settles the measure.
        if (window && window->IsShown() && window->GetSize().x > 1 && GetSize().x > window->GetSize().x) {
            around = std::max(around, GetSize().x - window->GetSize().x);
            break;
        }
    }
    // Example at 100 percent without a frame: the padding takes 20, so a widest button of 150
    // gives 170, while one of 120 gives 140 and the least width of 160 wins.
    const int width = std::max(sidebarWidth(scale), widestButton() + around);
    // Stops here when the width already holds, which spares the parent a layout on each rebuild
    // and ends any repeat that the layout itself might set off.
    if (GetMinSize().x == width && GetMaxSize().x == width) return;
    SetMinSize(wxSize(width, -1));
    SetMaxSize(wxSize(width, -1));
    // The parent lays out first so that the dock area is then arranged at the new width.
    if (wxWindow* parent = GetParent()) parent->Layout();
    dockArea().applyGeometry();
}

DockComponent* ZolButtonSidebar::addButton(const String& key, const String& label, const std::string& minHeight) {
    // A reused button is only appended again; its title, caption and minimum height are set once,
    // when it is made.
    DockComponent* button = buttonFor(key);
    if (!button) {
        // Wizard buttons come with an empty label and take the title of their command, or "Button"
        // when that is empty too.
        String title = label.empty() ? commandTitle(std::string(key.utf8_str())) : label;
        if (title.empty()) title = tr("Button");
        AppView* view = nullptr;
        DockedViewPtr docked = makeSidebarView("ButtonView", sidebarSession(), this, title, &view);
        if (!docked) return nullptr;  // no button views in this program
        if (ICreatedView* created = sidebarCreatedView(view)) {
            // The caption is set only for fixed buttons; a wizard button gets just its command
            // name.
            if (!label.empty()) created->setCaption(label);
            created->setCommandName(key);
        }
        view->setScriptId("button_" + AppView::makeScriptIdentifier(title));
        docked->setStyleValue("min_height", minHeight);
        m_buttonsByAction[key] = GuardedPtr<DockComponent>(docked.get());
        appendToColumn(docked.get());
        return docked.get();
    }
    appendToColumn(button);
    return button;
}

// The gap is a label view with an empty caption that grows vertically, which pushes the entries
// after it to the bottom. Like the buttons it is made once and appended again at each rebuild.
void ZolButtonSidebar::addSpacer() {
    if (!m_spacer) {
        AppView* view = nullptr;
        DockedViewPtr docked = makeSidebarView("LabelView", sidebarSession(), this, tr("Label"), &view);
        if (!docked) return;
        if (ICreatedView* created = sidebarCreatedView(view)) created->setCaption(String());
        docked->setStyleValue("layout_grow_y", "1");
        m_spacer = GuardedPtr<DockComponent>(docked.get());
        appendToColumn(docked.get());
        return;
    }
    appendToColumn(m_spacer.get());
}

// Needs m_column, which rebuild sets up before the first call. The column holds a counted
// reference, m_currentButtons a weak one, and the order of calls is the order on screen.
void ZolButtonSidebar::appendToColumn(DockComponent* window) {
    window->setShowTitleBar(false);
    window->setShowBorder(false);
    m_column->appendChild(RefCountedGuardedPtr<DockComponent>(window));
    m_currentButtons.emplace_back(window);
}

}  // namespace vorn
