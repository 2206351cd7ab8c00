#include "app/core/commands/EcuMenuCommands.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/session/CommandStates.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/EdxManagerDialog.h"
#include "app/core/HelpCommands.h"
#include "app/core/RecentFilesMenu.h"
#include "app/gui/controllers/LiveTrimControl.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/msgdlg.h>
#include <wx/weakref.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

void EcuMenuCommands::registerRows(AppActions& table) {
    using Handler = AppActions::Handler;
    auto command = [this](void (EcuMenuCommands::*member)()) -> Handler {
        return [this, member](bool, gw::ActionEventArgs&) { (this->*member)(); };
    };
    AppMainFrame* frame = &m_frame;
    auto mediatorCommand = [frame](void (EcuMediator::*member)()) -> Handler {
        return [frame, member](bool, gw::ActionEventArgs&) {
            if (EcuMediator* m = frame->ecuMediator()) (m->*member)();
        };
    };

    table.setupAction(table.connect, "actions/connect", "&Connect\tShift+F7", "ecu_connect_", "connect.png",
                      [this](bool, gw::ActionEventArgs& event) { AppActions::reportOutcome(connect(), event); });
    table.setupAction(table.disconnect, "actions/disconnect", "&Disconnect", "ecu_disconnect_", "disconnect.png",
                      command(&EcuMenuCommands::disconnect));
    table.setupAction(table.sendCalibration, "actions/sendCalibration", "&Send Calibration to ECU...",
                      "ecu_upload_cal_", "upload-file.png", command(&EcuMenuCommands::sendCalibration));
    table.setupAction(table.sendCurrentCalibration, "actions/sendCurrentCalibration", "Send Cu&rrent Calibration",
                      "ecu_upload_current_", "upload-go.png", mediatorCommand(&EcuMediator::uploadCurrentCalibration));
    table.setupAction(table.receiveCalibration, "actions/receiveCalibration", "Rea&d Calibration", "ecu_download_cal_",
                      "download.png", command(&EcuMenuCommands::receiveCalibration));
    table.setupAction(table.clearCalibration, "actions/clearCalibration", "C&lear Calibration", "ecu_clear_cal_",
                      "delete.png", command(&EcuMenuCommands::clearCalibration));
    table.setupAction(table.verifyCalibration, "actions/verifyCalibration", "Verif&y Calibration...", "ecu_verify_",
                      "tick.png", command(&EcuMenuCommands::verifyCalibration));
    table.setupAction(table.ecuStoreChanges, "actions/ecuStoreChanges", "Store &Changes in ECU\tCtrl+K",
                      "ecu_program_checksum_", "store-flash.png", [frame](bool, gw::ActionEventArgs&) {
                          if (EcuMediator* m = frame->ecuMediator()) m->commitCalibration();
                      });
    table.setupAction(table.programFirmware, "actions/programFirmware", "Program Firm&ware...", "ecu_isp_",
                      "program-firmware.png", [frame](bool, gw::ActionEventArgs&) {
                          if (EcuMediator* m = frame->ecuMediator()) m->programFirmware();
                      });
    table.setupAction(table.setupConnection, "actions/setupConnection", "Connection &Setup...", "ecu_connection_setup_",
                      "settings.png", [frame](bool, gw::ActionEventArgs&) { vorn::showPreferences(frame, 0); });

    // The CAN set-up dialogs belong to the telemetry subsystem; each command
    // replaces the dialog it opened before.
    table.setupAction(table.canTelemetrySetup, "actions/canTelemetrySetup", "CA&N Telemetry Setup...",
                      "telemetry_can_setup_", "can-bus.png", [frame](bool, gw::ActionEventArgs&) {
                          if (const auto& open = canSetupWindows().telemetry) open(frame, frame->session());
                      });
    table.requireSlot(table.canTelemetrySetup, "CanSetupWindows");
    table.setupAction(table.canRxSetup, "actions/canRxSetup", "CAN R&x Setup...", "telemetry_can_rx_setup_",
                      "can-signal.png", [frame](bool, gw::ActionEventArgs&) {
                          if (const auto& open = canSetupWindows().receive) open(frame, frame->session());
                      });
    table.requireSlot(table.canRxSetup, "CanSetupWindows");

    vorn::setLiveTrimHelpHandler([](int topic, wxWindow* parent) { showHelpTopic(topic, parent); });
    // A new window each time, following the frame's session.
    table.setupAction(table.liveTrimContol, "actions/liveTrimContol", "&Live Trim Control\tCtrl-T",
                      "live_trim_control_", "potbox.png", [frame](bool, gw::ActionEventArgs&) {
                          vorn::LiveTrimControlFrame* trim = vorn::showLiveTrimControl(frame, frame->session());
                          frame->sessionChanged.connect([trim](Session* session) { trim->setSession(session); },
                                                        static_cast<vorn::GuardedObject*>(trim));
                      });
    // One extension manager at a time; it follows the frame's session.
    table.setupAction(table.manageEcudefExtensions, "actions/manageEcudefExtensions", "&ECU Definition Extensions...",
                      "manage_ecudef_extensions_", nullptr, [frame](bool, gw::ActionEventArgs&) {
                          static wxWeakRef<qvcore::EdxManagerDialog> open;
                          if (!open) {
                              auto* dialog = new qvcore::EdxManagerDialog(frame);
                              dialog->setSession(frame->session());
                              frame->sessionChanged.connect(
                                  [dialog](Session* session) { dialog->setSession(session); },
                                  static_cast<vorn::GuardedObject*>(dialog));
                              open = dialog;
                          }
                          open->Show();
                          open->Raise();
                      });
    table.setupAction(table.ecuSimulator, "actions/ecuSimulator", "ECU Si&mulator", "ecu_ecu_simulator_", nullptr,
                      [](bool, gw::ActionEventArgs&) {
                          // Asked for by the user: an open window that lies
                          // under the main window, or is minimised, comes
                          // back to the front.
                          vorncom::EcuSimFrameImpl* simulator = vorncom::showEcuSimulator();
                          if (simulator->IsIconized()) simulator->Iconize(false);
                          simulator->Raise();
                      });

    // The ECU's password.
    table.setupAction(table.setPassword, "actions/setPassword", "&Set Password...", "ecu_set_password_", nullptr,
                      mediatorCommand(&EcuMediator::setPassword));
    table.setupAction(table.clearPassword, "actions/clearPassword", "&Clear Password...", "ecu_clear_password_",
                      nullptr, mediatorCommand(&EcuMediator::clearPassword));
    table.setupAction(table.resetDefaultPassword, "actions/resetDefaultPassword", "&Reset Default Password",
                      "ecu_reset_default_password_", nullptr, mediatorCommand(&EcuMediator::resetDefaultPassword));

    // The frame's one ECU information window.
    table.setupAction(table.ecuInfo, "actions/ecuInfo", "ECU In&formation", "ecu_info_", "info.png",
                      [frame](bool, gw::ActionEventArgs&) { frame->showEcuInfo(); });

    // The send drop-down: the button runs the command, the arrow lists the
    // recent calibrations.
    table.setupAction(table.sendCalibrationDropdown, "actions/sendCalibrationDropdown",
                      "&Send Recent Calibration to ECU...", "ecu_upload_cal_dropdown_", "upload-file.png",
                      [frame](bool, gw::ActionEventArgs& event) {
                          EcuMediator* m = frame->ecuMediator();
                          // A menu or a shortcut brings no tool to drop down from.
                          if (!m || !event.toolbarEvent) return;
                          if (!(event.flags & gw::ActionEventArgs::kDropDownPart)) {
                              m->writeCalibration();
                              return;
                          }
                          gw::MenuPopup menu;
                          fillRecentCalibrationsPopup(
                              menu, tr("&Send Calibration to ECU..."), [m] { m->writeCalibration(); },
                              [m](const String& path) { m->uploadCalibrationFile(path); });
                          frame->PopupMenu(&menu, dropDownPosition(frame, event));
                      });
    table.sendCalibrationDropdown.setDropDown();
}

bool EcuMenuCommands::connect() {
    EcuMediator* m = m_frame.ecuMediator();
    if (!m) return false;
    try {
        return m->doConnect();
    } catch (const vorn::Exception& e) {
        vorn::appMessageBox(e.message(), wxOK | wxICON_ERROR, &m_frame);
    } catch (const std::exception& e) {
        vorn::appMessageBox(vorn::exceptionText(e), wxOK | wxICON_ERROR, &m_frame);
    }
    return false;
}

void EcuMenuCommands::disconnect() {
    if (EcuMediator* m = m_frame.ecuMediator()) m->closeConnection();
}

void EcuMenuCommands::sendCalibration() {
    if (EcuMediator* m = m_frame.ecuMediator()) m->writeCalibration();
}

void EcuMenuCommands::receiveCalibration() {
    if (EcuMediator* m = m_frame.ecuMediator()) m->readCalibration();
}

void EcuMenuCommands::clearCalibration() {
    if (EcuMediator* m = m_frame.ecuMediator()) m->clearCalibration(0);
}

void EcuMenuCommands::verifyCalibration() {
    if (EcuMediator* m = m_frame.ecuMediator()) m->verifyCalibration();
}

void EcuMenuCommands::updateDefinitionStates(AppActions& table) {
    EcuMediator* m = m_frame.ecuMediator();
    const DefinitionCommandStates states = definitionCommandStates(
        m ? m->calibration() : nullptr, vorn::portSetting(::appSettings().user, vorn::port_keys::kSelectedType));
    // Commands not in the table yet are skipped; they follow once they join.
    const std::pair<const char*, bool> rows[] = {
        {"actions/canTelemetrySetup", states.canTelemetrySetup}, {"actions/canRxSetup", states.canRxSetup},
        {"actions/setupInternalLogging", states.setupInternalLogging}, {"actions/setPassword", states.setPassword},
        {"actions/clearPassword", states.clearPassword}, {"actions/ecuSimulator", states.ecuSimulator}};
    for (const auto& [id, on] : rows)
        if (gw::Action* action = table.findAction(id)) action->setEnabled(on);
}
