// The main frame's everyday parts: the recent calibrations menu, the tab
// buttons of the current definition, packages, the docked side panels, the
// log transport panel and PC logging's start.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/CalibrationEncryption.h"
#include "app/core/LoggingCommands.h"
#include "app/core/PackageCommands.h"
#include "app/core/RecentFilesMenu.h"
#include "app/core/commands/ViewMenuCommands.h"
#include "app/gui/docking/ComponentLayoutMenu.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/layouts/LayoutHierarchyPanel.h"
#include "app/gui/layouts/PackageCreate.h"
#include "app/gui/layouts/TabButtonsDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/DescriptionsPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/UndoHistoryPanel.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/MessageBox.h"

#include "app/base/core/AutomationBoxes.h"

#include <wx/aui/auibar.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/wupdlock.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

// ---- recent calibrations ---------------------------------------------------------

String recentCalibrationLabel(int index, const String& path) {
    // Only the file name is shown here, so index 0 gives "&1: " followed by the name without its
    // folder.
    return String::Format("&%d: ", index + 1) + vorn::fileName(path);
}

// Keeps the whole path, unlike the popup's label. The index counts from 0: index 0 gives "&1 " and
// index 9 gives "&10 ", where the mnemonic is the digit 1 again, since the ampersand marks just
// the character after it.
String recentFileCommandLabel(int index, const String& path) { return String::Format("&%d ", index + 1) + path; }

wxPoint dropDownPosition(wxWindow* frame, const gw::ActionEventArgs& event) {
    // Without a toolbar event there is no button to drop from; wxDefaultPosition has a wxWidgets
    // popup menu open at the mouse pointer.
    if (!event.toolbarEvent) return wxDefaultPosition;
    const wxRect rect = event.toolbarEvent->GetItemRect();
    // The last pixel row of the button at its left edge: a top of 4 and a height of 24 give y =
    // 27.
    wxPoint where(rect.GetLeft(), rect.GetTop() + rect.GetHeight() - 1);
    auto* bar = dynamic_cast<wxWindow*>(event.toolbarEvent->GetEventObject());
    // The item's rectangle is in the bar's coordinates. They are carried through screen
    // coordinates into the frame's only when the bar is a direct child of the frame; otherwise the
    // point stays relative to the bar.
    if (bar && frame && bar->GetParent() == frame) where = frame->ScreenToClient(bar->ClientToScreen(where));
    return where;
}

// Puts the fixed command first, then a separator, then one row for each recent file. Both
// callbacks are taken by value, as the rows can be chosen long after this call has returned.
void fillRecentCalibrationsPopup(gw::MenuPopup& menu, const String& first, std::function<void()> command,
                                 std::function<void(const String&)> open) {
    menu.append(first, std::move(command));
    menu.appendSeparator();
    const vorn::RecentFiles& recent = appSettings().recentCalibrations;
    for (int i = 0; i < int(recent.files.size()); ++i) {
        const String path = recent.file(i);
        // The first empty path ends the list, so anything stored behind a gap is not shown.
        if (path.empty()) break;
        // Each row carries its own copy of open and path; the loop's locals are gone when it is
        // chosen.
        menu.append(recentCalibrationLabel(i, path), path, gw::Icon(), [open, path] { open(path); });
    }
}

// Relabels all ten recent-file actions and returns how many have a path. An empty label marks a
// row as unused, and rebuildRecentFilesMenu leaves such rows out.
int AppActions::updateRecentFiles() {
    const vorn::RecentFiles& recent = appSettings().recentCalibrations;
    int labelled = 0;
    for (int k = 0; k < 10; ++k) {
        // The size of the list is not checked here, so rows beyond its end count on file() giving
        // an empty path. An empty path does not end the loop: later rows must still lose their old
        // labels.
        const String path = recent.file(k);
        recentFiles[k].setLabel(path.empty() ? String() : recentFileCommandLabel(k, path));
        if (!path.empty()) ++labelled;
    }
    return labelled;
}

// Relabels the actions first, then empties the menu and fills it from one of the two sets of
// actions. It does nothing until both the menu and the actions exist.
void AppMainFrame::rebuildRecentFilesMenu() {
    if (!m_recentMenu || !m_actions) return;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // Holds back repainting while the rows are swapped; the locker thaws the window when it goes
    // out of scope. The frame itself stands in when the application has no top window.
    wxWindowUpdateLocker frozen(top ? top : static_cast<wxWindow*>(this));
    const int recent = m_actions->updateRecentFiles();
    // Without recent files the demo calibrations stand in.
    if (recent == 0) m_actions->updateDemoCalibrations();
    // Taking the last item each time keeps the position valid as the menu shrinks. Destroy also
    // deletes the item, where Remove would only detach it.
    while (m_recentMenu->GetMenuItemCount() > 0)
        m_recentMenu->Destroy(m_recentMenu->FindItemByPosition(m_recentMenu->GetMenuItemCount() - 1));
    // Recent and demo rows are never mixed: a single recent file is enough to keep the demos out.
    // Both arrays are read with the same index, so both need ten rows.
    gw::Action* rows = recent > 0 ? m_actions->recentFiles : m_actions->demoCalibrations;
    for (int k = 0; k < 10; ++k)
        if (!rows[k].label().empty()) rows[k].appendTo(*m_recentMenu);
    // Comes after the rows have been replaced, so that it works on the new items and not on the
    // destroyed ones.
    if (m_menuVisibility) m_menuVisibility->refresh();
}

// ---- tab buttons -------------------------------------------------------------------

String AppMainFrame::tabButtonsFilePath() {
    // The path depends on the current definition. Without a mediator, an ECU or a definition it is
    // empty, which loadTabButtons and saveTabButtons take as nothing to read or write.
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    if (!definition) return String();
    const String folder = vorn::joinPath(vorn::appFolder(1, true), String("tab_buttons"));
    // The folder is made on demand, with its missing parents, even when the path is only wanted
    // for loading.
    if (!wxFileName::DirExists(folder)) wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return vorn::joinPath(folder, tabButtonsFileName(definition->name(), definition->version()));
}

// Builds the name that ties a button set to one definition and version: " Abc " with version "1.2"
// gives "tab_buttons.Abc.1.2.vtb", and without a version "tab_buttons.Abc.vtb".
String tabButtonsFileName(const String& definitionName, const String& version) {
    String name = definitionName;
    // Trim(true) strips the right end and Trim(false) the left one. It changes the string in
    // place, hence the copy of the parameter.
    name.Trim(true).Trim(false);
    return String("tab_buttons.") + name + (version.empty() ? String() : String(".") + version) + ".vtb";
}

// Replaces the current set by an empty one stamped with the definition's name and version. The
// frame keeps ownership, so the returned pointer is good only until the set is next replaced or
// reset. Neither the file nor the toolbar is touched here.
TabButtons* AppMainFrame::newTabButtons() {
    // Dropped before the checks, so without a definition no set of an earlier one is left behind.
    m_tabButtonSet.reset();
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    if (!definition) return nullptr;
    m_tabButtonSet = std::make_unique<TabButtons>();
    String name = definition->name(), version = definition->version();
    m_tabButtonSet->ecuName = name.Trim(true).Trim(false);
    m_tabButtonSet->ecuVersion = version.Trim(true).Trim(false);
    return m_tabButtonSet.get();
}

// Swaps the button set for the one stored for the current definition. The old set goes first, so a
// definition without a file ends up with no buttons rather than those of the one before.
void AppMainFrame::loadTabButtons() {
    m_tabButtonSet.reset();
    const String path = tabButtonsFilePath();
    if (!path.empty() && vorn::fileExists(path)) {
        m_tabButtonSet = std::make_unique<TabButtons>();
        if (!m_tabButtonSet->load(path)) vorn::logging::warning(String("Could not read the tab buttons ") + path);
    }
    // Runs in every case, also without a file, since the old buttons must leave the toolbar and
    // the menu.
    rebuildTabButtons();
}

// False without a set as well as for a failed write; saveTabButtons checks for the set beforehand,
// so its warning stands for a failed write only.
bool AppMainFrame::saveTabButtonsToFile(const String& path) { return m_tabButtonSet && m_tabButtonSet->save(path); }

void AppMainFrame::saveTabButtons() {
    const String path = tabButtonsFilePath();
    if (m_tabButtonSet && !path.empty() && !saveTabButtonsToFile(path))
        vorn::logging::warning(String("Could not write the tab buttons ") + path);
}

void AppMainFrame::rebuildTabButtons() {
    if (m_tabButtonSet)
        rebuildTabButtons(m_tabButtonSet->buttons);
    else
        rebuildTabButtons(TabButtonList());
}

// Takes the old buttons off the toolbar and the menu, then creates one action per row and puts it
// on both. Either of the two may be missing. The rows are read only during the call.
void AppMainFrame::rebuildTabButtons(const TabButtonList& rows) {
    // The tools and menu items are found through their actions, so this has to come before the
    // list of actions is cleared.
    for (const auto& action : m_tabButtons) {
        if (m_toolBar) m_toolBar->DeleteTool(action->id());
        if (m_tabButtonMenu) action->removeFrom(*m_tabButtonMenu);
    }
    m_tabButtons.clear();
    if (m_tabButtonMenu) {
        // The separator between the edit command and the buttons goes with them.
        const size_t count = m_tabButtonMenu->GetMenuItemCount();
        // With the buttons gone, their separator is the last item. A menu of edit command,
        // separator and two buttons is down to the first two here, and loses the separator too; it
        // comes back below only if there are new rows.
        if (count > 0 && m_tabButtonMenu->FindItemByPosition(count - 1)->IsSeparator())
            m_tabButtonMenu->Destroy(m_tabButtonMenu->FindItemByPosition(count - 1));
        if (rows.count() > 0) appendSeparatorIfNeeded(*m_tabButtonMenu);
    }
    for (int row = 0; row < rows.count(); ++row) {
        const TabButtonItem& item = rows.items[row];
        auto action = std::make_unique<vorn::gui::wx::Action>();
        action->set(this, tabButtonLabel(item.path), item.path, item.icon);
        // The actor is built from the path and stored in the handler by value, because item is
        // just a reference into the caller's list.
        action->triggered.connect([actor = TabButtonActor(item.path)](bool, vorn::gui::wx::ActionEventArgs&) { actor(); });
        if (m_toolBar) action->addTo(*m_toolBar);
        if (m_tabButtonMenu) action->appendTo(*m_tabButtonMenu, {});
        // The frame's list owns the action from here on, and the next rebuild uses it to find the
        // tool and the menu item again.
        m_tabButtons.push_back(std::move(action));
    }
    // A wxWidgets toolbar lays out added and deleted tools only on Realize; one call at the end
    // covers them all.
    if (m_toolBar) m_toolBar->Realize();
}

void AppMainFrame::openTabFile(const String& path) {
    if (!m_session) return;
    wxBusyCursor busy;
    // An installed loader takes over completely: the tabs are then neither cleared nor saved here.
    if (m_tabLoader) {
        m_tabLoader(std::vector<String>{path});
        return;
    }
    // The layout file's tabs replace the document area's.
    if (!m_documentArea) return;
    m_documentArea->clearTabs();
    loadTabs({path}, false);
    // Saved after the load, so that the working layout is the one with the new tabs.
    saveWorkingLayout();
}

// ---- packages --------------------------------------------------------------------------

void AppMainFrame::installPackage(const String& path) { openPackage(path); }

String defaultPackageFolder() {
    const String folder = vorn::joinPath(vorn::appDocumentsFolder(true), String(tr("Packages")));
    if (!wxFileName::DirExists(folder)) wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

String packageStartFolder() {
    const String stored = ::appSettings().user.lastPackageFolder;
    // The remembered folder may have been deleted or be on a drive that is gone, so it counts only
    // while it exists.
    if (!stored.empty() && wxFileName::DirExists(stored)) return stored;
    return defaultPackageFolder();
}

// The argument fills both places of %0: untranslated, the result is "Package Files
// *.CalvixPkg|*.CalvixPkg;*.qvpkg", the description before the bar and the patterns after it.
String packageWildcard() { return String(tr("Package Files *%0|*%0;*.qvpkg")).arg(String(".CalvixPkg")); }

// ---- export jobs ----------------------------------------------------------------------

void AppMainFrame::trackExportJob(const vorn::RefCountedGuardedPtr<PcLogExportJob>& job) { m_exportJobs->track(job); }

// ---- the docked side panels and the logging panel ------------------------------

namespace {

// The docked window of the panel, made and inserted at position beside
// target (the whole area without one); width or height in 96-DPI pixels,
// -1 leaves that direction open.
bool dockPanel(AppMainFrame& frame, wxWindow* panel, const char* caption, const char* icon, int width, int height,
               int position, vorn::DockComponent* target) {
    vorn::WorkspaceDockArea* area = frame.dockArea();
    if (!area || !panel) return false;
    // The panel may still be the child of another window, such as a page it was last docked on; it
    // moves to the area before it is wrapped for docking.
    if (panel->GetParent() != area) panel->Reparent(area);
    vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(new vorn::DockedWindow(
        panel, tr(caption), icon ? gw::findThemedPng(String(icon)) : gw::Icon(), 0));
    // Sizes are given for 96 DPI: a width of 300 at a scale of 1.5 asks for 450 pixels. With -1
    // the layout keeps its own value for that direction.
    const double scale = panel->GetDPIScaleFactor();
    if (width > 0) docked->layout().horz.best = int(width * scale);
    if (height > 0) docked->layout().vert.best = int(height * scale);
    // A refused insertion ends here, before anything is shown or raised.
    if (!area->dockComponent(docked.get(), position, target)) return false;
    area->showDockedWindow(panel, true);
    panel->Raise();
    return true;
}

// Activates the panel where it is docked now: in the frame's own docks, or
// on a work page, which comes to the front of the document area. False when
// it is docked nowhere (or somewhere no command reaches), so that it is
// docked in the frame again.
bool activateDocked(AppMainFrame& frame, wxWindow* panel) {
    vorn::WorkspaceDockArea* area = frame.dockArea();
    if (!area || !panel) return false;
    // The frame's own area is tried first, as no page has to come forward for it.
    if (area->findComponentOfWindow(panel)) {
        area->showDockedWindow(panel, true);
        panel->Raise();
        return true;
    }
    vorn::DockComponent* node = vorn::DockArea::findComponentOfWindowInAllAreas(panel);
    vorn::WorkPage* page = vorn::WorkPage::pageOfComponent(node);
    vorn::MainDocumentPanel* documents = frame.documentArea();
    if (!page || !documents) return false;
    // A page inside a group on another page comes forward with the outer one.
    vorn::WorkPage* outer = page;
    // The search starts at the parent, so a page does not find itself. For a panel on page B
    // inside a group on page A, outer moves from B to A and stops there, since nothing encloses A.
    while (vorn::WorkPage* around = outer->GetParent() ? vorn::WorkPage::pageOfWindow(outer->GetParent()) : nullptr)
        outer = around;
    // The outer page must be selected before the node is activated, or the panel would come
    // forward on a hidden tab. If it cannot be selected, the caller docks the panel in the frame
    // instead.
    if (!documents->selectTab(gw::TabPage::ofWindow(outer))) return false;
    // Activating the window can run code that destroys the node, so it is brought to the front
    // only if the guard still holds.
    vorn::GuardedPtr<vorn::DockComponent> alive(node);
    node->activateWindow(panel);
    if (alive) node->bringToFront();
    return true;
}

// Looks in the frame's own area only: a panel docked on a work page gives null, and the caller
// then docks beside the whole area.
vorn::DockComponent* dockNodeOf(AppMainFrame& frame, wxWindow* window) {
    vorn::WorkspaceDockArea* area = frame.dockArea();
    return area && window ? area->findComponentOfWindow(window) : nullptr;
}

// The node of a panel when it is docked and not auto-hidden.
vorn::DockComponent* visibleNodeOf(AppMainFrame& frame, wxWindow* window) {
    // An auto-hidden panel takes up no lasting space, so a new panel is not placed beside it.
    vorn::DockComponent* node = dockNodeOf(frame, window);
    if (!node || node->state() == vorn::DockState::AutoHide) return nullptr;
    return node;
}

}  // namespace

// Brings the existing panel forward where it is docked, or docks it at the left, creating it first
// if need be. A panel that exists but is docked nowhere is used again.
void showUndoHistory(AppMainFrame& frame) {
    // The process's one panel: the one layouts make through the view
    // registry, else one made here.
    static wxWeakRef<vorn::UndoHistoryPanel> made;
    vorn::UndoHistoryPanel* panel = vorn::UndoHistoryPanel::instance();
    if (!panel) panel = made.get();
    if (panel && activateDocked(frame, panel)) return;
    if (!panel) {
        // The registry is asked first; when the cast gives null, the panel is constructed
        // directly.
        panel = dynamic_cast<vorn::UndoHistoryPanel*>(
            vorn::ViewRegistry::instance().create(String("UndoHistoryPanel"), static_cast<wxWindow*>(frame.dockArea())));
        if (!panel) panel = new vorn::UndoHistoryPanel(frame.dockArea());
        // Held weakly: the panel belongs to its parent window, and once destroyed it reads null
        // here, so the next call creates another.
        made = panel;
    }
    panel->setSession(frame.session());
    dockPanel(frame, panel, "Undo History", "history.png", -1, -1, vorn::DockLeft, nullptr);
}

void showViewExplorer(AppMainFrame& frame) {
    vorn::ViewsPanel* panel = vorn::ViewsPanel::instance();
    if (panel && activateDocked(frame, panel)) return;
    panel = vorn::ViewsPanel::instance(frame.dockArea());
    if (!panel) return;
    panel->setSession(frame.session());
    // A visible Properties panel gets the explorer above it in the same column; otherwise the
    // explorer takes the left edge of the area.
    vorn::DockComponent* beside = visibleNodeOf(frame, vorn::PropertiesPanel::instance());
    dockPanel(frame, panel, "View Explorer", "view-explorer.png", 300, -1, beside ? vorn::DockTop : vorn::DockLeft,
              beside);
}

void showProperties(AppMainFrame& frame) {
    vorn::PropertiesPanel* panel = vorn::PropertiesPanel::instance();
    if (panel && activateDocked(frame, panel)) return;
    panel = vorn::PropertiesPanel::instance(frame.dockArea());
    if (!panel) return;
    panel->setSession(frame.session());
    // The mirror image of showViewExplorer: Properties goes below a visible explorer, so the
    // explorer is on top whichever of the two was opened first.
    vorn::DockComponent* beside = visibleNodeOf(frame, vorn::ViewsPanel::instance());
    // What it shows already (its last provider) fits the new place.
    if (dockPanel(frame, panel, "Properties", "properties.png", 240, -1, beside ? vorn::DockBottom : vorn::DockLeft,
                  beside))
        panel->fitWidth();
}

void showDescriptions(AppMainFrame& frame) {
    vorn::DescriptionsPanel* panel = vorn::DescriptionsPanel::instance();
    if (panel && activateDocked(frame, panel)) return;
    if (!panel) panel = new vorn::DescriptionsPanel(frame.dockArea());
    panel->setSession(frame.session());
    // Sits to the right of the document area, or of the whole area when the documents have no node
    // in it. This panel has no icon.
    dockPanel(frame, panel, "Description", nullptr, 300, -1, vorn::DockRight, dockNodeOf(frame, frame.documentArea()));
}

void showLayoutHierarchy(AppMainFrame& frame) {
    wxWindowUpdateLocker frozen(&frame);
    // Read before the panel is activated or docked, since raising it can move the focus away from
    // the window whose node is to be selected.
    wxWindow* focusBefore = wxWindow::FindFocus();
    vorn::LayoutHierarchyPanel* panel = vorn::LayoutHierarchyPanel::instance();
    if (!panel || !activateDocked(frame, panel)) {
        panel = vorn::LayoutHierarchyPanel::instance(frame.dockArea());
        if (!panel) return;
        panel->setSession(frame.session());
        dockPanel(frame, panel, "Layout Hierarchy", "windows.png", 300, -1, vorn::DockLeft,
                  dockNodeOf(frame, frame.documentArea()));
    }
    if (focusBefore) panel->selectWindowNode(focusBefore);
}

namespace {

// A local static is built on first use, and the weak reference turns null when the panel is
// destroyed.
wxWeakRef<wxWindow>& transportPanel() {
    static wxWeakRef<wxWindow> panel;
    return panel;
}

// A counter rather than a flag, so that nested calls of playLogFile do not end the suspension
// early.
int g_playbackSuspended = 0;

}  // namespace

// Returns the one transport panel, brought forward or docked above the documents. It tries the
// remembered panel, then one the logging services already have, and only then creates one. Null
// without logging services, without a dock area, or when creation fails.
wxWindow* showLogTransportPanel(AppMainFrame& frame) {
    PcLoggingServices* services = pcLoggingServices();
    vorn::WorkspaceDockArea* area = frame.dockArea();
    if (!services || !area) return nullptr;
    wxWindowUpdateLocker frozen(area);
    wxWindow* panel = transportPanel().get();
    // A layout may have made the one panel on a page before any command did.
    if (!panel) panel = services->existingTransportPanel();
    if (panel) {
        // Remembers a panel found through the services as well, so the next call has it directly.
        transportPanel() = panel;
        if (!activateDocked(frame, panel))
            dockPanel(frame, panel, "Log Transport", "play.png", -1, 300, vorn::DockTop,
                      dockNodeOf(frame, frame.documentArea()));
        return panel;
    }
    panel = services->createTransportPanel(area, frame.session());
    if (!panel) return nullptr;
    transportPanel() = panel;
    dockPanel(frame, panel, "Log Transport", "play.png", -1, 300, vorn::DockTop, dockNodeOf(frame, frame.documentArea()));
    frame.updateActionStates();
    return panel;
}

// Playback counts as suspended only while the panel is fetched or created, so code running in that
// time can ask playbackSuspended(). The count is back down before the file is loaded.
void playLogFile(AppMainFrame& frame, const String& path) {
    PcLoggingServices* services = pcLoggingServices();
    if (!services) return;
    ++g_playbackSuspended;
    wxWindow* panel = showLogTransportPanel(frame);
    --g_playbackSuspended;
    if (panel) services->loadFile(panel, path);
}

void playbackSeek(AppMainFrame& frame, double seconds) {
    PcLoggingServices* services = pcLoggingServices();
    // The services take whole milliseconds and the cast cuts off the rest: 12.3456 seconds become
    // 12345. Seeking also brings the panel up, creating it if there is none.
    if (wxWindow* panel = services ? showLogTransportPanel(frame) : nullptr)
        services->seek(panel, int64_t(seconds * 1000.0));
}

void playbackRun(AppMainFrame& frame, bool running) {
    PcLoggingServices* services = pcLoggingServices();
    if (wxWindow* panel = services ? showLogTransportPanel(frame) : nullptr) services->setRunning(panel, running);
}

bool playbackSuspended() { return g_playbackSuspended > 0; }

// Recording starts at once only when the logging window exists. Otherwise the user is asked first,
// and Yes merely opens that window; recording then needs another start.
void startPcLogging(AppMainFrame& frame) {
    PcLoggingServices* services = pcLoggingServices();
    if (!services) return;
    if (services->frameExists()) {
        services->startRecording();
        return;
    }
    // This message box answers with window ids, so the comparison is with wxID_YES, not with the
    // wxYES that wxMessageBox returns.
    if (vorn::appMessageBox(tr("PC Logging has not been configured.\nSet up logging now?"), wxYES_NO | wxICON_QUESTION,
                            &frame) == wxID_YES)
        services->showFrame(&frame);
}
