// Rows of the command table whose handlers are the main frame's security,
// workspace and working-layout commands, the tab and demo arrays, and the
// tool bar's open and send drop-downs.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/RecentFilesMenu.h"

#include "app/gui/mediator/EcuMediator.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/aui/auibar.h>
#include <wx/dir.h>
#include <wx/filename.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// The recent calibrations under the tool's arrow, after the command itself
// and a separator; the chosen path goes to open. The list ends at its first
// empty entry.
void showRecentCalibrationsPopup(AppMainFrame* frame, gw::ActionEventArgs& event, const String& first,
                                 std::function<void()> command, std::function<void(const String&)> open) {
    gw::MenuPopup menu;
    fillRecentCalibrationsPopup(menu, first, std::move(command), std::move(open));
    frame->PopupMenu(&menu, dropDownPosition(frame, event));
}

}  // namespace

vorn::RecentFiles& AppActions::demoCalibrationList() {
    static vorn::RecentFiles list;
    if (list.filePath.empty()) list.filePath = vorn::appDataPath(String("demo_calibrations.xml"));
    return list;
}

void AppActions::setupFrameRows(AppMainFrame* frame) {
    auto mediatorCommand = [frame](void (EcuMediator::*member)()) -> Handler {
        return [frame, member](bool, gw::ActionEventArgs&) {
            if (EcuMediator* m = frame->ecuMediator()) (m->*member)();
        };
    };
    auto frameCommand = [frame](auto member) -> Handler {
        return [frame, member](bool, gw::ActionEventArgs&) { (frame->*member)(); };
    };

    // The ECU's password.
    setupAction(setPassword, "actions/setPassword", "&Set Password...", "ecu_set_password_", nullptr,
                mediatorCommand(&EcuMediator::setPassword));
    setupAction(clearPassword, "actions/clearPassword", "&Clear Password...", "ecu_clear_password_", nullptr,
                mediatorCommand(&EcuMediator::clearPassword));
    setupAction(resetDefaultPassword, "actions/resetDefaultPassword", "&Reset Default Password",
                "ecu_reset_default_password_", nullptr, mediatorCommand(&EcuMediator::resetDefaultPassword));

    // The calibration's modification states and the ECU information window.
    setupAction(resetCalStates, "actions/resetCalStates", "&Reset Cal States to Unchanged", nullptr,
                nullptr, frameCommand(&AppMainFrame::resetCalibrationStates));
    setupAction(ecuInfo, "actions/ecuInfo", "ECU In&formation", "ecu_info_", "info.png",
                frameCommand(&AppMainFrame::showEcuInfo));

    // The user's wizards.
    setupAction(wizardsManage, "actions/wizardsManage", "&Manage Wizards...", "wizards_manage_", "wizard.png",
                frameCommand(&AppMainFrame::manageWizards));
    // The user's keyboard shortcuts.
    setupAction(actions, "actions/actions", "Keyboard &Shortcuts...", "configure_actions_", "keyboard.png",
                frameCommand(&AppMainFrame::configureShortcuts));

    // The workspace and the layout files.
    setupAction(viewReset, "actions/viewReset", "&Reset Workspace", "view_reset_", nullptr,
                frameCommand(&AppMainFrame::askResetWorkspace));
    setupAction(saveLayout, "actions/saveLayout", "&Save Layout...", "layout_save_layout_", "saveas.png",
                [frame](bool, gw::ActionEventArgs&) { frame->saveLayoutAs(); });
    setupAction(layoutClear, "actions/layoutClear", "&Clear Layout", "layout_clear_", "close.png",
                frameCommand(&AppMainFrame::clearLayout));
    setupAction(openLayout, "actions/openLayout", "&Open Layout...", "layout_open_layout_", "folder-open.png",
                [frame](bool, gw::ActionEventArgs&) { frame->openLayoutCommand(false); });
    setupAction(switchLayout, "actions/switchLayout", "&Switch Layout...", "layout_switch_layout_", "tab.png",
                [frame](bool, gw::ActionEventArgs&) { frame->openLayoutCommand(true); });

    // The working layout.
    setupAction(saveWorkingLayout, "actions/saveWorkingLayout", "Save &Working Layout Now", "layout_save_default_tabs_",
                "save.png", [frame](bool, gw::ActionEventArgs&) { frame->saveWorkingLayout(); });
    setupAction(revertToLastWorkingLayout, "actions/revertToLastWorkingLayout", "&Revert to Last Working Layout",
                "layout_revert_to_last_working_layout_", "undo.png",
                frameCommand(&AppMainFrame::revertToLastWorkingLayout));
    setupAction(deleteWorkingLayout, "actions/deleteWorkingLayout", "&Delete Working Layout",
                "layout_delete_working_layout_", "delete.png", frameCommand(&AppMainFrame::deleteWorkingLayout));
    const std::pair<gw::Action*, const char*> modes[] = {
        {&autoSaveLayoutAlwaysAsk, "actions/autoSaveLayoutAlwaysAsk"},
        {&autoSaveLayoutAlwaysSave, "actions/autoSaveLayoutAlwaysSave"},
        {&autoSaveLayoutAlwaysDiscard, "actions/autoSaveLayoutAlwaysDiscard"}};
    const char* modeLabels[] = {"Autosave: Ask I&f Changed", "A&utosave: Always Save", "Au&tosave: Always Discard"};
    for (int mode = 0; mode < 3; ++mode) {
        gw::Action& action = *modes[mode].first;
        setupAction(action, modes[mode].second, modeLabels[mode], nullptr, nullptr,
                    [frame, mode, &action](bool checked, gw::ActionEventArgs&) {
                        if (!checked) {
                            // A radio item: choosing the checked one keeps it checked.
                            if (int(appSettings().user.tabsSaveMode) == mode) action.setChecked(true);
                            return;
                        }
                        frame->setAutoSaveMode(mode);
                    });
        action.setCheckable();
    }
    checkAutoSaveMode(int(appSettings().user.tabsSaveMode));

    // The open and send drop-downs: the button runs the command, the arrow
    // lists the recent calibrations.
    setupAction(openCalibrationDropdown, "actions/openCalibrationDropdown", "&Open Calibration...", nullptr,
                "folder-open-drop.png", [frame](bool, gw::ActionEventArgs& event) {
                    EcuMediator* m = frame->ecuMediator();
                    // A menu or a shortcut brings no tool to drop down from.
                    if (!m || !event.toolbarEvent) return;
                    if (!(event.flags & gw::ActionEventArgs::kDropDownPart)) {
                        m->openCalibration();
                        return;
                    }
                    showRecentCalibrationsPopup(
                        frame, event, tr("&Open Calibration..."), [m] { m->openCalibration(); },
                        [m](const String& path) { m->open(path, false); });
                });
    openCalibrationDropdown.setDropDown();
    setupAction(sendCalibrationDropdown, "actions/sendCalibrationDropdown", "&Send Recent Calibration to ECU...",
                "ecu_upload_cal_dropdown_", "upload-file.png", [frame](bool, gw::ActionEventArgs& event) {
                    EcuMediator* m = frame->ecuMediator();
                    // A menu or a shortcut brings no tool to drop down from.
                    if (!m || !event.toolbarEvent) return;
                    if (!(event.flags & gw::ActionEventArgs::kDropDownPart)) {
                        m->writeCalibration();
                        return;
                    }
                    showRecentCalibrationsPopup(
                        frame, event, tr("&Send Calibration to ECU..."), [m] { m->writeCalibration(); },
                        [m](const String& path) { m->uploadCalibrationFile(path); });
                });
    sendCalibrationDropdown.setDropDown();

    // The tab arrays: Ctrl+1 to Ctrl+9 and Ctrl+0 select the first ten tabs;
    // Ctrl+Shift with the digits takes the tab groups, which do nothing yet.
    for (int n = 1; n <= 10; ++n) {
        const int key = '0' + (n % 10);
        gw::Action& tab = viewTabs[n - 1];
        tab.set(frame, String(tr("View Tab %0")).arg(n), String(), gw::Icon());
        tab.setAccelerator(wxACCEL_CTRL, key);
        tab.triggered.connect(
            [frame, n](bool, gw::ActionEventArgs&) {
                vorn::MainDocumentPanel* area = frame->documentArea();
                if (area && n - 1 < area->tabCount()) area->selectTabIndex(n - 1);
            },
            frame);
        nameCommand(tab, String::Format("view_tab_%d", n));
        gw::Action& group = viewTabGroups[n - 1];
        group.set(frame, String(tr("View Tab Group %0")).arg(n), String(), gw::Icon());
        group.setAccelerator(wxACCEL_CTRL | wxACCEL_SHIFT, key);
        group.triggered.connect([](bool, gw::ActionEventArgs&) {}, frame);
        nameCommand(group, String::Format("layout_view_tabgroup_%d", n));
    }
    for (int i = 0; i < 10; ++i) {
        gw::Action& demo = demoCalibrations[i];
        demo.set(frame, String(), String(), gw::Icon());
        demo.triggered.connect(
            [frame, i](bool, gw::ActionEventArgs&) {
                const String path = demoCalibrationList().file(i);
                if (EcuMediator* m = frame->ecuMediator(); m && !path.empty()) m->open(path, false);
            },
            frame);
    }
}

void AppActions::checkAutoSaveMode(int mode) {
    gw::Action* items[] = {&autoSaveLayoutAlwaysAsk, &autoSaveLayoutAlwaysSave, &autoSaveLayoutAlwaysDiscard};
    for (int i = 0; i < 3; ++i)
        if (items[i]->isChecked() != (i == mode)) items[i]->setChecked(i == mode);
}

void AppActions::setAddDropdownDefault(gw::Action* source) {
    if (!source) return;
    addDropdown.setIcon(source->icon());
    addDropdown.setLabel(source->label());
    m_addDropdownTarget = source->id();
}

int AppActions::updateDemoCalibrations() {
    vorn::RecentFiles& list = demoCalibrationList();
    if (vorn::fileExists(list.filePath)) list.loadFromFile(list.filePath);
    if (list.files.empty()) {
        const String folder = vorn::joinPath(EcuMediator::calibrationsFolder(), String("demo"));
        wxArrayString found;
        if (wxDir::Exists(folder)) wxDir::GetAllFiles(folder, &found, "demo.*.ZolTune", wxDIR_FILES);
        for (const wxString& file : found) list.add(String(file));
        for (const wxString& file : found) {
            // The folder and the name up to the second dot from the end.
            wxString stem = file;
            for (int i = 0; i < 2; ++i) {
                const int dot = stem.Find('.', true);
                if (dot != wxNOT_FOUND) stem = stem.Left(dot);
            }
            if (stem.EndsWith("DEMO")) list.add(String(file));
        }
    }
    const int n = int(std::min<std::size_t>(list.files.size(), 10));
    for (int k = 0; k < n; ++k) {
        const String entry = list.file(k);
        demoCalibrations[k].setLabel(entry.empty() ? String() : String(String::Format("&%d ", k + 1)) + entry);
    }
    return n;
}
