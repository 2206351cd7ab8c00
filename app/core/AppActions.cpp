#include "app/core/AppActions.h"

#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/EdxManagerDialog.h"
#include "app/core/NavigationFrame.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/core/HelpCommands.h"
#include "app/core/FullScreenOptions.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/base/session/CalibrationTools.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "app/gui/controllers/LinkedControllersDialog.h"
#include "app/gui/controllers/LiveTrimControl.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/layouts/LayoutSearchDialog.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/settings/UserScalarConfigDialog.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Logger.h"
#include "framework/core/NameHash.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/weakref.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

// The command table as the views' action properties read it.
class TableCatalogue : public ActionCatalogue {
public:
    explicit TableCatalogue(const AppActions& actions) : m_actions(actions) {}
    std::vector<std::string> actionIds() const override { return m_actions.helpIds(); }
    bool findAction(const std::string& id, CatalogueEntry& out) const override {
        const gw::Action* action = m_actions.findAction(id);
        if (!action) return false;
        out.label = action->plainLabel();
        out.accelerator = action->acceleratorText();
        out.help = action->statusText();
        out.icon = action->icon();
        return true;
    }
    bool runAction(const std::string& id) override {
        gw::Action* action = m_actions.findAction(id);
        if (!action || !action->isEnabled()) return false;
        gw::ActionEventArgs args;
        args.action = action;
        action->trigger(args);
        return true;
    }

private:
    const AppActions& m_actions;
};

}  // namespace

AppActions::AppActions(AppMainFrame* frame) : m_frame(frame) {
    // Checkable commands that show a check mark while checked and nothing
    // otherwise.
    const gw::Icon plainTick = gw::findThemedPng(String("tick.png"));
    const gw::Icon tick = plainTick.hasSource() ? gw::makeColourizedIcon(plainTick, gw::themeColour(13)) : plainTick;

    auto frameCommand = [frame](void (AppMainFrame::*member)()) -> Handler {
        return [frame, member](bool, gw::ActionEventArgs&) { (frame->*member)(); };
    };
    auto fullScreenOption = [frame](uint32_t option) -> Handler {
        return [frame, option](bool checked, gw::ActionEventArgs&) { frame->setFullScreenOption(option, checked); };
    };

    // The calibration files.
    setupAction(newCalibration, "actions/newCalibration", "&New Calibration...", "file_new_", "new.png",
                frameCommand(&AppMainFrame::newCalibration));
    setupAction(openCalibration, "actions/openCalibration", "&Open Calibration...\tCtrl-O", "file_open_", "folder-open.png",
                frameCommand(&AppMainFrame::openCalibration));
    setupAction(saveCalibration, "actions/saveCalibration", "&Save\tCtrl-S", "file_save_", "save.png",
                frameCommand(&AppMainFrame::saveCalibration));
    setupAction(saveCalibrationAs, "actions/saveCalibrationAs", "Save &As...\tCtrl-Shift-S", "file_save_as_", "saveas.png",
                frameCommand(&AppMainFrame::saveCalibrationAs));
    setupAction(saveCalibrationNewVersion, "actions/saveCalibrationNewVersion", "Save New &Version",
                "file_save_new_version_", "savenew.png", frameCommand(&AppMainFrame::saveCalibrationNewVersion));
    setupAction(saveAspect, "actions/saveAspect", "Save Calibration &Aspect...", "file_save_aspect_", nullptr,
                frameCommand(&AppMainFrame::saveAspect));
    // The aspect file's reader belongs to the calibration model; without
    // it the command stays out of the File menu.
    if (calAspectOpening().load)
        setupAction(openAspect, "actions/openAspect", "Open Calibration &Aspect...", "file_open_aspect_", nullptr,
                    frameCommand(&AppMainFrame::openAspect));
    setupAction(closeCalibration, "actions/closeCalibration", "&Close Calibration", "file_close_", nullptr,
                frameCommand(&AppMainFrame::closeCalibration));
    setupAction(compareCalibration, "actions/compareCalibration", "Com&pare Calibration...", "file_quick_compare_",
                "compare.png", frameCommand(&AppMainFrame::compareCalibration));
    setupAction(compareCalibrationDefaults, "actions/compareCalibrationDefaults",
                "Com&pare Calibration with Defaults...", "file_compare_defaults_", nullptr,
                frameCommand(&AppMainFrame::compareCalibrationDefaults));
    setupAction(convertCalibration, "actions/convertCalibration", "Con&vert...", "file_convert_", "convert.png",
                frameCommand(&AppMainFrame::convertCalibration));
    setupAction(editConversionTemplate, "actions/editConversionTemplate", "Build Conversion &Template...",
                "file_conv_template_", nullptr, frameCommand(&AppMainFrame::editConversionTemplate));
    if (editConversionTemplate.statusText().empty())
        editConversionTemplate.setStatusText(String("Opens the conversion template builder."));
    // The conversion and comparison tools are a subsystem of their own.
    // A registration offers only the commands whose members it implements.
    const std::pair<gw::Action*, CalibrationTools::Member> tools[] = {
        {&saveAspect, CalibrationTools::AspectSaving},
        {&compareCalibration, CalibrationTools::Comparison},
        {&compareCalibrationDefaults, CalibrationTools::DefaultsComparison},
        {&convertCalibration, CalibrationTools::ConversionWizard},
        {&editConversionTemplate, CalibrationTools::TemplateBuilder}};
    for (const auto& tool : tools) {
        const CalibrationTools::Member member = tool.second;
        requireSlot(*tool.first, "CalibrationTools", [member] { return calibrationTools(member) != nullptr; });
    }
    setupAction(exit, "actions/exit", "E&xit", "file_exit_", nullptr, [frame](bool, gw::ActionEventArgs&) { frame->Close(false); });
    setupAction(undo, "actions/undo", "&Undo\tCtrl-Z", "edit_undo_", "undo.png", frameCommand(&AppMainFrame::undo));
    setupAction(redo, "actions/redo", "&Redo\tCtrl-Y", "edit_redo_", "redo.png", frameCommand(&AppMainFrame::redo));
    setupAction(connect, "actions/connect", "&Connect\tShift+F7", "ecu_connect_", "connect.png", frameCommand(&AppMainFrame::connectToEcu));
    setupAction(disconnect, "actions/disconnect", "&Disconnect", "ecu_disconnect_", "disconnect.png",
                frameCommand(&AppMainFrame::disconnectFromEcu));
    setupAction(sendCalibration, "actions/sendCalibration", "&Send Calibration to ECU...", "ecu_upload_cal_",
                "upload-file.png", frameCommand(&AppMainFrame::sendCalibration));
    setupAction(sendCurrentCalibration, "actions/sendCurrentCalibration", "Send Cu&rrent Calibration",
                "ecu_upload_current_", "upload-go.png", [frame](bool, gw::ActionEventArgs&) {
                    if (EcuMediator* m = frame->ecuMediator()) m->uploadCurrentCalibration();
                });
    setupAction(receiveCalibration, "actions/receiveCalibration", "Rea&d Calibration", "ecu_download_cal_",
                "download.png", frameCommand(&AppMainFrame::receiveCalibration));
    setupAction(clearCalibration, "actions/clearCalibration", "C&lear Calibration", "ecu_clear_cal_", "delete.png",
                frameCommand(&AppMainFrame::clearEcuCalibration));
    setupAction(verifyCalibration, "actions/verifyCalibration", "Verif&y Calibration...", "ecu_verify_", "tick.png",
                frameCommand(&AppMainFrame::verifyCalibration));
    setupAction(ecuStoreChanges, "actions/ecuStoreChanges", "Store &Changes in ECU\tCtrl+K", "ecu_program_checksum_",
                "store-flash.png", [frame](bool, gw::ActionEventArgs&) {
                    if (EcuMediator* m = frame->ecuMediator()) m->commitCalibration();
                });
    setupAction(programFirmware, "actions/programFirmware", "Program Firm&ware...", "ecu_isp_", "program-firmware.png",
                [frame](bool, gw::ActionEventArgs&) {
                    if (EcuMediator* m = frame->ecuMediator()) m->programFirmware();
                });
    setupAction(receiveInternalLog, "actions/receiveInternalLog", "Read Internal &Log...", "logging_internal_download_",
                "log-read.png", [frame](bool, gw::ActionEventArgs&) {
                    if (EcuMediator* m = frame->ecuMediator()) m->readDataLog();
                });
    // The internal log's download window belongs to the log subsystem.
    requireSlot(receiveInternalLog, "LogDownloadDialogMaker");
    setupAction(setupInternalLogging, "actions/setupInternalLogging", "ECU &Internal Logging Setup...",
                "logging_internal_setup_", "logger.png", [frame](bool, gw::ActionEventArgs&) {
                    if (const auto& open = internalLoggingSetupWindow()) open(frame, frame->session());
                });
    if (setupInternalLogging.statusText().empty()) setupInternalLogging.setStatusText(String("Setup ECU internal logging."));
    requireSlot(setupInternalLogging, "InternalLoggingSetupWindow");
    // The CAN set-up dialogs belong to the telemetry subsystem; each command
    // replaces the dialog it opened before.
    setupAction(canTelemetrySetup, "actions/canTelemetrySetup", "CA&N Telemetry Setup...", "telemetry_can_setup_",
                "can-bus.png", [frame](bool, gw::ActionEventArgs&) {
                    if (const auto& open = canSetupWindows().telemetry) open(frame, frame->session());
                });
    requireSlot(canTelemetrySetup, "CanSetupWindows");
    setupAction(canRxSetup, "actions/canRxSetup", "CAN R&x Setup...", "telemetry_can_rx_setup_", "can-signal.png",
                [frame](bool, gw::ActionEventArgs&) {
                    if (const auto& open = canSetupWindows().receive) open(frame, frame->session());
                });
    requireSlot(canRxSetup, "CanSetupWindows");
    setupAction(fullscreen, "actions/fullscreen", "Toggle full screen mode\tF11", "layout_fullscreen_", "fullscreen.png",
                [frame](bool, gw::ActionEventArgs&) { frame->setFullScreenMode(!frame->isFullScreenMode()); });
    setupAction(fullscreenStatusBar, "actions/fullscreenStatusBar", "Status Bar", "layout_fullscreen_opt_statusbar_", nullptr,
                fullScreenOption(full_screen::StatusBar));
    setupAction(fullscreenMenuBar, "actions/fullscreenMenuBar", "Menu Bar", "layout_fullscreen_opt_menubar_", nullptr,
                fullScreenOption(full_screen::MenuBar));
    setupAction(fullscreenToolBar, "actions/fullscreenToolBar", "Tool Bar", "layout_fullscreen_opt_toolbar_", nullptr,
                fullScreenOption(full_screen::ToolBar));
    setupAction(fullscreenDockedWindows, "actions/fullscreenDockedWindows", "Docked Windows", "layout_fullscreen_opt_dockedwindows_",
                nullptr, fullScreenOption(full_screen::DockedWindows));
    setupAction(toggleFreeze, "actions/toggleFreeze", "Toggle &Freeze Channels\tF8", "tools_toggle_freeze_", nullptr,
                [frame](bool checked, gw::ActionEventArgs&) { frame->setFreeze(checked); });
    setupAction(toggleCoarseEdit, "actions/toggleCoarseEdit", "&Toggle Coarse/Fine Edit Mode\tF4",
                "tools_toggle_coarse_edit_", nullptr, frameCommand(&AppMainFrame::toggleCoarseEdit));
    // A fixed function: the warning can be read at any time.
    setupAction(safetyWarning, "actions/safetyWarning", "Safety &Warning...", nullptr, "warning.png",
                [](bool, gw::ActionEventArgs&) { showSafetyWarning(); });

    setupAction(updateUseBetaChannel, "actions/updateUseBetaChannel", "Update: Use Beta Channel", nullptr, nullptr,
                [frame](bool checked, gw::ActionEventArgs&) { frame->setUpdateBetaChannel(checked); });

    // Help and Configure.
    setupAction(help, "actions/help", "&Help\tF1", nullptr, "help.png",
                [frame](bool, gw::ActionEventArgs&) { openHelp(frame); });
    setupAction(about, "actions/about", "&About the program\tShift-F1", nullptr, "info.png",
                [frame](bool, gw::ActionEventArgs&) { showAboutBox(frame); });
    setupAction(helpDiagnostics, "actions/helpDiagnostics", "&Diagnostics...", "help_diagnostics_", nullptr,
                [frame](bool, gw::ActionEventArgs&) { showDiagnostics(frame); });
    setupAction(checkForUpdate, "actions/checkForUpdate", "Check for &Update", nullptr,
                "app-update.png", [](bool, gw::ActionEventArgs&) { checkForUpdateCommand(); });
    if (!App::updateCheckUrlOverride().empty())
        setupAction(checkForUpdateTest, "actions/developer/checkForUpdateTest", "Check for Update (&Test)",
                    nullptr, nullptr, [](bool, gw::ActionEventArgs&) { checkForUpdateTestCommand(); });
    setupAction(preferences, "actions/preferences", "&Preferences...\tAlt-F7", "configure_preferences_", nullptr,
                [frame](bool, gw::ActionEventArgs&) { vorn::showPreferences(frame, 4); });
    setupAction(setupConnection, "actions/setupConnection", "Connection &Setup...", "ecu_connection_setup_", "settings.png",
                [frame](bool, gw::ActionEventArgs&) { vorn::showPreferences(frame, 0); });
    vorn::setUnitsHelpHandler([](int topic, wxWindow* parent) { showHelpTopic(topic, parent); });
    setupAction(units, "actions/units", "&Units / Scaling...", "configure_units_", "units.png",
                [frame](bool, gw::ActionEventArgs&) {
                    const bool fresh = vorn::userScalarConfigDialog() == nullptr;
                    vorn::UserScalarConfigDialog* dialog = vorn::showUserScalarConfigDialog(frame, frame->session());
                    if (fresh)
                        frame->sessionChanged.connect([dialog](Session* session) { dialog->setSession(session); },
                                                      static_cast<vorn::GuardedObject*>(dialog));
                });
    setupAction(linkedControllers, "actions/linkedControllers", "&Linked Controllers...",
                "configure_linked_controllers_", "potbox.png",
                [frame](bool, gw::ActionEventArgs&) { vorn::showLinkedControllers(frame); });
    vorn::setLiveTrimHelpHandler([](int topic, wxWindow* parent) { showHelpTopic(topic, parent); });
    // A new window each time, following the frame's session.
    setupAction(liveTrimContol, "actions/liveTrimContol", "&Live Trim Control\tCtrl-T", "live_trim_control_", "potbox.png",
                [frame](bool, gw::ActionEventArgs&) {
                    vorn::LiveTrimControlFrame* trim = vorn::showLiveTrimControl(frame, frame->session());
                    frame->sessionChanged.connect([trim](Session* session) { trim->setSession(session); },
                                                  static_cast<vorn::GuardedObject*>(trim));
                });
    setupAction(find, "actions/find", "&Find View...\tCtrl+F", "edit_find_in_layout_", "search.png",
                [frame](bool, gw::ActionEventArgs&) { vorn::showLayoutSearch(frame); });

    // One extension manager at a time; it follows the frame's session.
    setupAction(manageEcudefExtensions, "actions/manageEcudefExtensions", "&ECU Definition Extensions...",
                "manage_ecudef_extensions_", nullptr, [frame](bool, gw::ActionEventArgs&) {
                    static wxWeakRef<qvcore::EdxManagerDialog> open;
                    if (!open) {
                        auto* dialog = new qvcore::EdxManagerDialog(frame);
                        dialog->setSession(frame->session());
                        frame->sessionChanged.connect([dialog](Session* session) { dialog->setSession(session); },
                                                      static_cast<vorn::GuardedObject*>(dialog));
                        open = dialog;
                    }
                    open->Show();
                    open->Raise();
                });
    setupAction(ecuSimulator, "actions/ecuSimulator", "ECU Si&mulator", "ecu_ecu_simulator_", nullptr,
                [](bool, gw::ActionEventArgs&) { vorncom::showEcuSimulator(); });
    setupAction(viewNext, "actions/viewNext", "Ne&xt View\tCtrl+Tab", nullptr, nullptr,
                [frame](bool, gw::ActionEventArgs&) {
                    NavigationFrame::open(frame, frame->dockArea(), frame->documentArea(), wxWindow::FindFocus());
                });

    setupFrameRows(frame);
    setupEverydayRows(frame);
    setupViewToolRows(frame);
    setupViewContextRows(frame);
    setupAddViewRows(frame);
    setupChannelRows(frame);

    for (gw::Action* action :
         {&toggleFreeze, &updateUseBetaChannel, &fullscreenStatusBar, &fullscreenMenuBar, &fullscreenToolBar, &fullscreenDockedWindows}) {
        action->setCheckable();
        action->setIcon(gw::Icon());
        action->setCheckedIcon(tick);
    }
    m_catalogue = std::make_unique<TableCatalogue>(*this);
    setActionCatalogue(m_catalogue.get());
}


std::vector<std::string> AppActions::helpIds() const {
    std::vector<std::string> ids;
    ids.reserve(m_byHelpId.size());
    for (const auto& entry : m_byHelpId) ids.push_back(entry.first);
    return ids;
}

AppActions::~AppActions() {
    if (actionCatalogue() == m_catalogue.get()) setActionCatalogue(nullptr);
    m_names.clear();
    m_byName.clear();
    m_byHelpId.clear();
}

void AppActions::setupAction(gw::Action& action, const char* helpId, const char* label, const char* name,
                             const char* icon, Handler handler) {
    // An id the help texts do not know gets an empty record: the command is
    // bound and found all the same, labelled with its own label (a menu
    // entry cannot be empty), without a shortcut.
    const vorn::HelpIdData& item = vorn::HelpIds::instance().ensure(helpId);
    const String title = item.title.empty() ? String(label) : item.title;
    action.set(m_frame, title, String(), icon ? gw::findThemedPng(String(icon)) : gw::Icon());
    action.triggered.connect(std::move(handler), m_frame);
    vorn::applyHelpId(helpId, action);
    m_byHelpId[helpId] = &action;
    nameCommand(action, String(name ? name : helpId));
}

void AppActions::nameCommand(const gw::Action& action, const String& name) {
    m_names[&action] = name;
    m_byName.clear();
}

gw::Action* AppActions::findAction(const std::string& helpId) const {
    const auto found = m_byHelpId.find(helpId);
    return found == m_byHelpId.end() ? nullptr : found->second;
}

String AppActions::nameOf(const gw::Action& action) const {
    const auto found = m_names.find(&action);
    return found == m_names.end() ? String() : found->second;
}

const String* AppActions::heldNameOf(const gw::Action& action) const {
    const auto found = m_names.find(&action);
    return found == m_names.end() ? nullptr : &found->second;
}

gw::Action* AppActions::commandNamed(const String& name) const {
    if (m_byName.empty() && !m_names.empty()) {
        // An open table over the names the table keeps (their texts do not
        // move while m_names holds them), at most half full.
        std::size_t size = 16;
        while (size < 2 * m_names.size()) size *= 2;
        m_byName.assign(size, NamedCommand{});
        for (const auto& [action, own] : m_names) {
            const wchar_t* chars = own.wc_str();
            const std::size_t length = own.length();
            const std::size_t hash = vorn::shortNameHash(chars, length);
            for (std::size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
                NamedCommand& slot = m_byName[at];
                if (!slot.action) {
                    // The first command of a name in m_names' order keeps it.
                    slot = NamedCommand{hash, chars, length, const_cast<gw::Action*>(action)};
                    break;
                }
                if (slot.hash == hash && slot.length == length && std::wmemcmp(slot.name, chars, length) == 0) break;
            }
        }
    }
    if (m_byName.empty()) return nullptr;
    const std::size_t mask = m_byName.size() - 1;
    const wchar_t* chars = name.wc_str();
    const std::size_t length = name.length();
    const std::size_t hash = vorn::shortNameHash(chars, length);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const NamedCommand& slot = m_byName[at];
        if (!slot.action) return nullptr;
        if (slot.hash == hash && slot.length == length && std::wmemcmp(slot.name, chars, length) == 0)
            return slot.action;
    }
}

void AppActions::loadShortcuts() {
    try {
        if (!vorn::ActionGroupModel::applyFile(*this, vorn::ActionGroupModel::actionsFilePath())) return;
    } catch (const vorn::Exception& error) {
        vorn::logging::warning(String("The keyboard shortcuts were not read, the defaults stay: ") + error.message());
        return;
    } catch (const std::exception& error) {
        vorn::logging::warning(String("The keyboard shortcuts were not read, the defaults stay: ") +
                               String::FromUTF8(error.what()));
        return;
    }
    gw::ActionHandler::instance().updateAccelerators();
}

gw::Action* AppActions::findActionById(int id) const {
    for (const auto& [helpId, action] : m_byHelpId)
        if (action->id() == id) return action;
    return nullptr;
}

void AppActions::requireSlot(gw::Action& action, const char* slotName) {
    m_slots.emplace(&action, RequiredSlot{slotName, {}});
}

void AppActions::requireSlot(gw::Action& action, const char* slotName, std::function<bool()> implemented) {
    m_slots.emplace(&action, RequiredSlot{slotName, std::move(implemented)});
}

std::vector<String> AppActions::emptySlotsOf(const gw::Action& action) const {
    std::vector<String> empty;
    const auto [first, last] = m_slots.equal_range(&action);
    for (auto it = first; it != last; ++it) {
        bool filled = false;
        for (const vorn::HookSlot* slot : vorn::hookSlots())
            if (it->second.name == slot->name()) filled = filled || slot->filled();
        if (filled && it->second.implemented) filled = it->second.implemented();
        if (!filled) empty.emplace_back(it->second.name.c_str());
    }
    return empty;
}

bool AppActions::offered(const gw::Action& action) const { return action.owner() && emptySlotsOf(action).empty(); }

AppActions* appActions() {
    AppMainFrame* frame = AppMainFrame::instance();
    return frame ? frame->actions() : nullptr;
}

void AppActions::invokeFromScript(const vorn::String& helpId, bool hasToggle, bool toggle) {
    gw::Action* action = findAction(std::string(helpId.utf8_str().data()));
    if (!action) return;
    gw::ActionEventArgs args;
    args.action = action;
    if (action->isCheckable() && hasToggle) {
        action->setChecked(toggle);  // raised only when the state changes
        return;
    }
    action->trigger(args);
}
