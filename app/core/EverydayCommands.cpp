// The main frame's everyday commands: the recent calibrations, the edit
// commands on the current view, the docked side panels, the layout lock and
// new tabs, the tab buttons of the current definition, the package
// commands, encrypted calibrations and the logging commands.

#include "app/core/AppActions.h"
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "app/core/AppMainFrame.h"
#include "app/core/CalibrationEncryption.h"
#include "app/core/LoggingCommands.h"
#include "app/core/PackageCommands.h"
#include "app/core/RecentFilesMenu.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/base/session/Session.h"
#include "app/gui/layouts/LayoutHierarchyPanel.h"
#include "app/gui/layouts/PackageCreate.h"
#include "app/gui/layouts/TabButtonsDialog.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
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
    return String::Format("&%d: ", index + 1) + vorn::fileName(path);
}

String recentFileCommandLabel(int index, const String& path) { return String::Format("&%d ", index + 1) + path; }

wxPoint dropDownPosition(wxWindow* frame, const gw::ActionEventArgs& event) {
    if (!event.toolbarEvent) return wxDefaultPosition;
    const wxRect rect = event.toolbarEvent->GetItemRect();
    wxPoint where(rect.GetLeft(), rect.GetTop() + rect.GetHeight() - 1);
    auto* bar = dynamic_cast<wxWindow*>(event.toolbarEvent->GetEventObject());
    if (bar && frame && bar->GetParent() == frame) where = frame->ScreenToClient(bar->ClientToScreen(where));
    return where;
}

void fillRecentCalibrationsPopup(gw::MenuPopup& menu, const String& first, std::function<void()> command,
                                 std::function<void(const String&)> open) {
    menu.append(first, std::move(command));
    menu.appendSeparator();
    const vorn::RecentFiles& recent = appSettings().recentCalibrations;
    for (int i = 0; i < int(recent.files.size()); ++i) {
        const String path = recent.file(i);
        if (path.empty()) break;
        menu.append(recentCalibrationLabel(i, path), path, gw::Icon(), [open, path] { open(path); });
    }
}

int AppActions::updateRecentFiles() {
    const vorn::RecentFiles& recent = appSettings().recentCalibrations;
    int labelled = 0;
    for (int k = 0; k < 10; ++k) {
        const String path = recent.file(k);
        recentFiles[k].setLabel(path.empty() ? String() : recentFileCommandLabel(k, path));
        if (!path.empty()) ++labelled;
    }
    return labelled;
}

void AppMainFrame::rebuildRecentFilesMenu() {
    if (!m_recentMenu || !m_actions) return;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxWindowUpdateLocker frozen(top ? top : static_cast<wxWindow*>(this));
    const int recent = m_actions->updateRecentFiles();
    // Without recent files the demo calibrations stand in.
    if (recent == 0) m_actions->updateDemoCalibrations();
    while (m_recentMenu->GetMenuItemCount() > 0)
        m_recentMenu->Destroy(m_recentMenu->FindItemByPosition(m_recentMenu->GetMenuItemCount() - 1));
    gw::Action* rows = recent > 0 ? m_actions->recentFiles : m_actions->demoCalibrations;
    for (int k = 0; k < 10; ++k)
        if (!rows[k].label().empty()) rows[k].appendTo(*m_recentMenu);
    if (m_menuVisibility) m_menuVisibility->refresh();
}

void AppMainFrame::openRecentFile(int index) {
    if (index < 0 || index >= 10 || !m_ecuMediator) return;
    const String path = ::appSettings().recentCalibrations.file(index);
    if (!path.empty()) m_ecuMediator->open(path, false);
}

// ---- tab buttons -------------------------------------------------------------------

String AppMainFrame::tabButtonsFilePath() {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    if (!definition) return String();
    const String folder = vorn::joinPath(vorn::appFolder(1, true), String("tab_buttons"));
    if (!wxFileName::DirExists(folder)) wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return vorn::joinPath(folder, tabButtonsFileName(definition->name(), definition->version()));
}

String tabButtonsFileName(const String& definitionName, const String& version) {
    String name = definitionName;
    name.Trim(true).Trim(false);
    return String("tab_buttons.") + name + (version.empty() ? String() : String(".") + version) + ".vtb";
}

TabButtons* AppMainFrame::newTabButtons() {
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

void AppMainFrame::loadTabButtons() {
    m_tabButtonSet.reset();
    const String path = tabButtonsFilePath();
    if (!path.empty() && vorn::fileExists(path)) {
        m_tabButtonSet = std::make_unique<TabButtons>();
        if (!m_tabButtonSet->load(path)) vorn::logging::warning(String("Could not read the tab buttons ") + path);
    }
    rebuildTabButtons();
}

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

void AppMainFrame::editTabButtons() {
    if (!m_tabButtonSet && !newTabButtons()) return;
    vorn::layouts::TabButtonsDialog dialog(this, *m_tabButtonSet);
    if (dialog.ShowModal() != wxID_OK) return;
    m_tabButtonSet->ecuName = dialog.buttons.ecuName;
    m_tabButtonSet->ecuVersion = dialog.buttons.ecuVersion;
    m_tabButtonSet->buttons.clear();
    for (int row = 0; row < dialog.buttons.buttons.count(); ++row)
        m_tabButtonSet->buttons.insert(-1, dialog.buttons.buttons.items[row]);
    rebuildTabButtons();
    saveTabButtons();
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
    if (!stored.empty() && wxFileName::DirExists(stored)) return stored;
    return defaultPackageFolder();
}

String packageWildcard() { return String(tr("Package Files *%0|*%0;*.qvpkg")).arg(String(".CalvixPkg")); }

void AppMainFrame::installPackageCommand() {
    gw::FileDialogParams params;
    params.message = tr("Install Package File");
    params.directory = packageStartFolder();
    params.wildcard = packageWildcard();
    params.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (!params.run(this)) return;
    ::appSettings().user.lastPackageFolder = params.directory.empty() ? vorn::parentPath(params.path) : params.directory;
    try {
        ::appSettings().user.save();
    } catch (const std::exception& e) {
        vorn::logging::error(String("Could not save settings file: ") + String(String::FromUTF8(e.what())));
    }
    installPackage(params.path);
}

void AppMainFrame::createPackageCommand() {
    vorn::layouts::QvPackageDialog dialog(this);
    dialog.ShowModal();
}

void AppMainFrame::createBackupPackageCommand() {
    vorn::layouts::QvBackupPackageDialog dialog(this);
    dialog.ShowModal();
}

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
    if (panel->GetParent() != area) panel->Reparent(area);
    vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(new vorn::DockedWindow(
        panel, tr(caption), icon ? gw::findThemedPng(String(icon)) : gw::Icon(), 0));
    const double scale = panel->GetDPIScaleFactor();
    if (width > 0) docked->layout().horz.best = int(width * scale);
    if (height > 0) docked->layout().vert.best = int(height * scale);
    if (!area->dockComponent(docked.get(), position, target)) return false;
    area->showDockedWindow(panel, true);
    panel->Raise();
    return true;
}

// Activates the panel where the workspace holds it; false when it is not
// docked there.
bool activateDocked(AppMainFrame& frame, wxWindow* panel) {
    vorn::WorkspaceDockArea* area = frame.dockArea();
    if (!area || !panel || !area->findComponentOfWindow(panel)) return false;
    area->showDockedWindow(panel, true);
    panel->Raise();
    return true;
}

vorn::DockComponent* dockNodeOf(AppMainFrame& frame, wxWindow* window) {
    vorn::WorkspaceDockArea* area = frame.dockArea();
    return area && window ? area->findComponentOfWindow(window) : nullptr;
}

// The node of a panel when it is docked and not auto-hidden.
vorn::DockComponent* visibleNodeOf(AppMainFrame& frame, wxWindow* window) {
    vorn::DockComponent* node = dockNodeOf(frame, window);
    if (!node || node->state() == vorn::DockState::AutoHide) return nullptr;
    return node;
}

void showUndoHistory(AppMainFrame& frame) {
    // The process's one panel: the one layouts make through the view
    // registry, else one made here.
    static wxWeakRef<vorn::UndoHistoryPanel> made;
    vorn::UndoHistoryPanel* panel = vorn::UndoHistoryPanel::instance();
    if (!panel) panel = made.get();
    if (panel && activateDocked(frame, panel)) return;
    if (!panel) {
        panel = dynamic_cast<vorn::UndoHistoryPanel*>(
            vorn::ViewRegistry::instance().create(String("UndoHistoryPanel"), static_cast<wxWindow*>(frame.dockArea())));
        if (!panel) panel = new vorn::UndoHistoryPanel(frame.dockArea());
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
    dockPanel(frame, panel, "Description", nullptr, 300, -1, vorn::DockRight, dockNodeOf(frame, frame.documentArea()));
}

void showLayoutHierarchy(AppMainFrame& frame) {
    wxWindowUpdateLocker frozen(&frame);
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

// The view that has the focus (a menu or a shortcut leaves it there). The
// application's record of the last focus is not used: it may name a window
// that has gone since.
vorn::AppView* currentView() { return vorn::AppView::focusedView(); }

vorn::WorkPage* currentWorkPage(AppMainFrame& frame) {
    vorn::MainDocumentPanel* area = frame.documentArea();
    return area ? area->currentWorkPage() : nullptr;
}

wxWeakRef<wxWindow>& transportPanel() {
    static wxWeakRef<wxWindow> panel;
    return panel;
}

int g_playbackSuspended = 0;

}  // namespace

wxWindow* showLogTransportPanel(AppMainFrame& frame) {
    PcLoggingServices* services = pcLoggingServices();
    vorn::WorkspaceDockArea* area = frame.dockArea();
    if (!services || !area) return nullptr;
    wxWindowUpdateLocker frozen(area);
    wxWindow* panel = transportPanel().get();
    if (panel) {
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
    if (wxWindow* panel = services ? showLogTransportPanel(frame) : nullptr)
        services->seek(panel, int64_t(seconds * 1000.0));
}

void playbackRun(AppMainFrame& frame, bool running) {
    PcLoggingServices* services = pcLoggingServices();
    if (wxWindow* panel = services ? showLogTransportPanel(frame) : nullptr) services->setRunning(panel, running);
}

bool playbackSuspended() { return g_playbackSuspended > 0; }

void startPcLogging(AppMainFrame& frame) {
    PcLoggingServices* services = pcLoggingServices();
    if (!services) return;
    if (services->frameExists()) {
        services->startRecording();
        return;
    }
    if (vorn::appMessageBox(tr("PC Logging has not been configured.\nSet up logging now?"), wxYES_NO | wxICON_QUESTION,
                            &frame) == wxID_YES)
        services->showFrame(&frame);
}

// ---- the rows --------------------------------------------------------------------------

void AppActions::setupEverydayRows(AppMainFrame* frame) {
    auto frameCommand = [frame](void (AppMainFrame::*member)()) -> Handler {
        return [frame, member](bool, gw::ActionEventArgs&) { (frame->*member)(); };
    };

    // The recent calibrations of the File menu.
    for (int k = 0; k < 10; ++k) {
        gw::Action& recent = recentFiles[k];
        recent.set(frame, String(), String(), gw::Icon());
        recent.triggered.connect([frame, k](bool, gw::ActionEventArgs&) { frame->openRecentFile(k); }, frame);
        nameCommand(recent, String::Format("file_recent_%d", k + 1));
    }

    // Encrypted calibrations; the File menu offers them only with a key.
    setupAction(encryptCalibration, "actions/encryptCalibration", "&Encrypt Cal...", nullptr, nullptr,
                [frame](bool, gw::ActionEventArgs&) { cal_encryption::encryptCalibrationCommand(frame); });
    setupAction(decryptCalibration, "actions/decryptCalibration", "&Decrypt Cal...", nullptr, nullptr,
                [frame](bool, gw::ActionEventArgs&) { cal_encryption::decryptCalibrationCommand(frame); });

    // Packages.
    setupAction(createPackage, "actions/createPackage", "C&reate Package...", "file_pkg_create_", "package.png",
                frameCommand(&AppMainFrame::createPackageCommand));
    setupAction(createBackupPackage, "actions/createBackupPackage", "Create &Backup Package...",
                "file_pkg_create_backup_", nullptr, frameCommand(&AppMainFrame::createBackupPackageCommand));
    setupAction(installPackage, "actions/installPackage", "&Install Package...", "file_pkg_install_", nullptr,
                frameCommand(&AppMainFrame::installPackageCommand));

    // The edit commands ask the current view; without one the command stays
    // unhandled and may be taken elsewhere.
    using ViewOperation = bool (*)(vorn::AppView&, gw::ActionEventArgs&);
    auto viewCommand = [](ViewOperation operation) -> Handler {
        return [operation](bool, gw::ActionEventArgs& event) {
            vorn::AppView* view = currentView();
            event.handled = view && operation(*view, event);
        };
    };
    setupAction(editCut, "actions/editCut", "Cu&t\tCtrl-X", "edit_cut_", "cut.png", viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                    v.cut();
                    return true;
                }));
    setupAction(editCopy, "actions/editCopy", "Cop&y\tCtrl-C", "edit_copy_", "copy.png",
                viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                    v.copy();
                    return true;
                }));
    setupAction(editPaste, "actions/editPaste", "&Paste\tCtrl-V", "edit_paste_", "paste.png",
                viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                    v.paste();
                    return true;
                }));
    setupAction(editDelete, "actions/editDelete", "&Delete\tDel", "edit_delete_", "delete.png",
                viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) { return v.deleteSelection(); }));
    setupAction(selectAll, "actions/selectAll", "Select &All\tCtrl-A", "edit_select_all_", "select-all.png",
                viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                    v.selectAll();
                    return true;
                }));
    setupAction(selectNone, "actions/selectNone", "Select &None\tESC", "edit_select_none_", nullptr,
                viewCommand([](vorn::AppView& v, gw::ActionEventArgs&) {
                    v.selectNone();
                    return true;
                }));
    // Rows and columns belong to the grid views, which take them as their
    // own context commands.
    setupAction(selectRow, "actions/selectRow", "Select &Row\tR", "edit_select_row_", nullptr,
                viewCommand([](vorn::AppView& v, gw::ActionEventArgs& e) {
                    return v.onContextAction("actions/selectRow", false, e);
                }));
    setupAction(selectColumn, "actions/selectColumn", "Select &Column\tC", "edit_select_column_", nullptr,
                viewCommand([](vorn::AppView& v, gw::ActionEventArgs& e) {
                    return v.onContextAction("actions/selectColumn", false, e);
                }));

    // The docked side panels.
    setupAction(undoHistory, "actions/undoHistory", "&History\tCtrl-H", "edit_history_", "history.png",
                [frame](bool, gw::ActionEventArgs&) { showUndoHistory(*frame); });
    setupAction(viewSelector, "actions/viewSelector", "&View Explorer\tAlt-F7", "view_view_selector_", "view-explorer.png",
                [frame](bool, gw::ActionEventArgs&) { showViewExplorer(*frame); });
    setupAction(viewProperties, "actions/viewProperties", "&Properties\tAlt-Enter", "view_properties_", "properties.png",
                [frame](bool, gw::ActionEventArgs&) { showProperties(*frame); });
    setupAction(descriptions, "actions/descriptions", "&Descriptions\tCtrl-D", "view_descriptions_", nullptr,
                [frame](bool, gw::ActionEventArgs&) { showDescriptions(*frame); });

    setupAction(layoutHierarchy, "actions/layoutHierarchy", "&Layout Hierarchy...", "layout_hierarachy_", "windows.png",
                [frame](bool, gw::ActionEventArgs&) { showLayoutHierarchy(*frame); });
    // The page's Layout sub-menu leads with the same command.
    vorn::setLayoutHierarchyActionHook([]() -> gw::Action* {
        AppActions* actions = appActions();
        return actions ? &actions->layoutHierarchy : nullptr;
    });

    // The current view's object and graph/grid switches.
    setupAction(nextObject, "actions/nextObject", "Change View to Next Object\tCtrl-Shift-PGDN", "layout_next_object_", nullptr,
                [frame](bool, gw::ActionEventArgs&) {
                    vorn::AppView* view = currentWorkPage(*frame) ? currentView() : nullptr;
                    if (view && view->canStepObject()) view->stepObject(1);
                });
    setupAction(prevObject, "actions/prevObject", "Change View to Previous Object\tCtrl-Shift-PGUP", "layout_prev_object_", nullptr,
                [frame](bool, gw::ActionEventArgs&) {
                    vorn::AppView* view = currentWorkPage(*frame) ? currentView() : nullptr;
                    if (view && view->canStepObject()) view->stepObject(-1);
                });
    setupAction(switchGraphGrid, "actions/switchGraphGrid", "S&witch Graph/Grid\tCtrl-G", "layout_switch_graph_grid_",
                "map-grid.png", [frame](bool, gw::ActionEventArgs&) {
                    vorn::AppView* view = currentWorkPage(*frame) ? currentView() : nullptr;
                    if (view && view->canOpenGridView()) view->openGridView();
                });

    // The document area's tabs and lock.
    setupAction(newTab, "actions/newTab", "&New Tab...\tCtrl-B", "layout_new_tab_", "plus.png", [frame](bool, gw::ActionEventArgs&) {
        if (vorn::MainDocumentPanel* area = frame->documentArea()) area->newTab(true);
    });
    setupAction(newNestedTab, "actions/newNestedTab", "&New Nested Tab...", "layout_new_nested_tab_", "plus.png",
                [frame](bool, gw::ActionEventArgs&) {
                    if (vorn::MainDocumentPanel* area = frame->documentArea()) area->newTabsView();
                });
    setupAction(lock, "actions/lock", "Lock La&yout (All Tabs)\tCtrl-Alt-L", "layout_lock_", "layout-lock.png",
                [this, frame](bool checked, gw::ActionEventArgs&) {
                    vorn::MainDocumentPanel* area = frame->documentArea();
                    if (!area || area->isLocked() == checked) return;
                    area->setLocked(checked);
                    if (lock.isChecked() != checked) lock.setChecked(checked);
                });
    lock.setCheckable();
    setupAction(layoutFileButtons, "actions/layoutFileButtons", "C&onfigure Layout File Buttons...",
                "layout_configure_layout_file_buttons_", nullptr, frameCommand(&AppMainFrame::editTabButtons));

    // PC logging and playback, when the logging subsystem is there.
    if (!pcLoggingServices()) return;
    auto logging = [](auto body) -> Handler {
        return [body](bool, gw::ActionEventArgs&) {
            if (PcLoggingServices* services = pcLoggingServices()) body(*services);
        };
    };
    setupAction(pcLogging, "actions/pcLogging", "Configure &PC Logging", "logging_pc_logging_", "logger.png",
                logging([frame](PcLoggingServices& s) { s.showFrame(frame); }));
    setupAction(pcLoggingStart, "actions/pcLoggingStart", "St&art PC Logging\tF6", "logging_pc_logging_start_", nullptr,
                [frame](bool, gw::ActionEventArgs&) { startPcLogging(*frame); });
    setupAction(pcLoggingStop, "actions/pcLoggingStop", "S&top PC Logging\tCtrl-F6", "logging_pc_logging_stop_", "stop.png",
                logging([](PcLoggingServices& s) {
                    if (s.frameExists() && s.stopEnabled()) s.stopRecording();
                }));
    setupAction(pcLoggingAddMarker, "actions/pcLoggingAddMarker", "Add &Marker to PC Log\tAlt-F6",
                "logging_pc_logging_add_marker_", nullptr, logging([](PcLoggingServices& s) {
                    if (s.frameExists()) s.addMarker();
                }));
    setupAction(exportPcLogZOL, "actions/exportPcLogZOL", "&Export PC Log to ZolLog format...",
                "logging_export_pc_log_to_stf_", nullptr, logging([frame](PcLoggingServices& s) {
                    const String path = s.choosePcLogFile(frame);
                    if (!path.empty()) s.openExport(frame, path);
                }));
    setupAction(playbackLog, "actions/playbackLog", "Log Pla&yback", "logging_playback_", "log-playback.png",
                [frame](bool, gw::ActionEventArgs&) { showLogTransportPanel(*frame); });
    setupAction(playbackLogStartStop, "actions/playbackLogStartStop", "Start/Stop Log Pla&yback\tF9",
                "logging_playback_start_", "play.png", logging([frame](PcLoggingServices& s) {
                    if (wxWindow* panel = showLogTransportPanel(*frame)) s.togglePlayback(panel);
                }));
    setupAction(playbackLogRewind, "actions/playbackLogRewind", "&Rewind Log Playback\tShift-F9", "logging_playback_rewind_",
                nullptr, logging([frame](PcLoggingServices& s) {
                    if (wxWindow* panel = showLogTransportPanel(*frame)) s.rewind(panel);
                }));
    // Offered once the logging services carry them.
    requireSlot(exportPcLogZOL, "PcLogExport");
    for (gw::Action* action : {&playbackLog, &playbackLogStartStop, &playbackLogRewind}) requireSlot(*action, "LogPlayback");
}
