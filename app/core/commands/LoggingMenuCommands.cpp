/*
 * Fills the Logging menu's rows: two for the ECU's internal log, and the PC-logging and playback
 * rows if the logging services exist at registration. The handlers look up the mediator, the
 * set-up window's opener or the services anew when they run, and do nothing if the lookup comes
 * back empty. Rows that depend on a separate part of the program are also tied to a named slot
 * through requireSlot, after they have been set up.
 */
#include "app/core/commands/LoggingMenuCommands.h"

#include "app/base/session/CalibrationTools.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/LoggingCommands.h"
#include "app/gui/mediator/EcuMediator.h"

using vorn::String;
namespace gw = vorn::gui::wx;

void LoggingMenuCommands::registerRows(AppActions& table) {
    AppMainFrame* frame = &m_frame;
    table.setupAction(table.receiveInternalLog, "actions/receiveInternalLog", "Read Internal &Log...",
                      "logging_internal_download_", "log-read.png", [frame](bool, gw::ActionEventArgs&) {
                          // The mediator is asked for when the command runs; without one the
                          // command does nothing.
                          if (EcuMediator* m = frame->ecuMediator()) m->readDataLog();
                      });
    // The internal log's download window belongs to the log subsystem.
    table.requireSlot(table.receiveInternalLog, "LogDownloadDialogMaker");
    table.setupAction(table.setupInternalLogging, "actions/setupInternalLogging", "ECU &Internal Logging Setup...",
                      "logging_internal_setup_", "logger.png", [frame](bool, gw::ActionEventArgs&) {
                          // What is looked up here is a callable that may be empty, so it is
                          // tested before the call. The session is read at that moment too, so the
                          // window gets the current one.
                          if (const auto& open = internalLoggingSetupWindow()) open(frame, frame->session());
                      });
    // Fills in a text only where setupAction left none, so a status text the action already has is
    // kept. The test therefore has to follow the set-up above.
    if (table.setupInternalLogging.statusText().empty())
        table.setupInternalLogging.setStatusText(String("Setup ECU internal logging."));
    table.requireSlot(table.setupInternalLogging, "InternalLoggingSetupWindow");
    // PC logging and playback, when the logging subsystem is there.
    if (pcLoggingServices()) registerPcLoggingRows(table);
}

// Called once the services are known to exist, yet the handlers do not rely on that and fetch them
// again when triggered.
void LoggingMenuCommands::registerPcLoggingRows(AppActions& table) {
    AppMainFrame* frame = &m_frame;
    // Wraps a body that needs the services into a handler. The body is copied into the handler,
    // which drops the command's two arguments, and the body is skipped if the services are gone by
    // then.
    auto logging = [](auto body) -> AppActions::Handler {
        return [body](bool, gw::ActionEventArgs&) {
            if (PcLoggingServices* services = pcLoggingServices()) body(*services);
        };
    };
    table.setupAction(table.pcLogging, "actions/pcLogging", "Configure &PC Logging", "logging_pc_logging_", "logger.png",
                      logging([frame](PcLoggingServices& s) { s.showFrame(frame); }));
    // Bypasses the wrapper: the start function takes the frame, and no services are looked up
    // here.
    table.setupAction(table.pcLoggingStart, "actions/pcLoggingStart", "St&art PC Logging\tF6",
                      "logging_pc_logging_start_", nullptr,
                      [frame](bool, gw::ActionEventArgs&) { startPcLogging(*frame); });
    table.setupAction(table.pcLoggingStop, "actions/pcLoggingStop", "S&top PC Logging\tCtrl-F6",
                      "logging_pc_logging_stop_", "stop.png", logging([](PcLoggingServices& s) {
                          // The order matters: whether stopping is possible is asked only once the
                          // logging frame is known to exist. Stop does not open the frame, unlike
                          // the Configure command.
                          if (s.frameExists() && s.stopEnabled()) s.stopRecording();
                      }));
    table.setupAction(table.pcLoggingAddMarker, "actions/pcLoggingAddMarker", "Add &Marker to PC Log\tAlt-F6",
                      "logging_pc_logging_add_marker_", nullptr, logging([](PcLoggingServices& s) {
                          if (s.frameExists()) s.addMarker();
                      }));
    table.setupAction(table.exportPcLogZOL, "actions/exportPcLogZOL", "&Export PC Log to ZolLog format...",
                      "logging_export_pc_log_to_stf_", nullptr, logging([frame](PcLoggingServices& s) {
                          const String path = s.choosePcLogFile(frame);
                          // An empty path means there is no file to export, and the export is then
                          // not opened.
                          if (!path.empty()) s.openExport(frame, path);
                      }));
    table.setupAction(table.playbackLog, "actions/playbackLog", "Log Pla&yback", "logging_playback_",
                      "log-playback.png", [frame](bool, gw::ActionEventArgs&) { showLogTransportPanel(*frame); });
    table.setupAction(table.playbackLogStartStop, "actions/playbackLogStartStop", "Start/Stop Log Pla&yback\tF9",
                      "logging_playback_start_", "play.png", logging([frame](PcLoggingServices& s) {
                          // The panel comes first because playback is toggled on it. A null panel
                          // ends the command, and Rewind below follows the same pattern.
                          if (wxWindow* panel = showLogTransportPanel(*frame)) s.togglePlayback(panel);
                      }));
    table.setupAction(table.playbackLogRewind, "actions/playbackLogRewind", "&Rewind Log Playback\tShift-F9",
                      "logging_playback_rewind_", nullptr, logging([frame](PcLoggingServices& s) {
                          if (wxWindow* panel = showLogTransportPanel(*frame)) s.rewind(panel);
                      }));
    // Offered once the logging services carry them.
    table.requireSlot(table.exportPcLogZOL, "PcLogExport");
    // The list holds addresses so that requireSlot gets the table's own actions and not copies.
    // The three playback rows share one slot.
    for (gw::Action* action : {&table.playbackLog, &table.playbackLogStartStop, &table.playbackLogRewind})
        table.requireSlot(*action, "LogPlayback");
}
