#pragma once
// The log playback view ("LogTransportPanel" in the view registry): the user
// picks a log and plays, pauses, rewinds and loops it into the open ECU
// session through the playback handler and the channel mappings. It keeps
// the mappings in step with the loaded log, keeps its layout in
// "log_playback_settings.xml" and the mappings of the last log in
// "log_playback_channels.vxcs" (both in the user's data folder), and opens
// the playback configuration dialog. One per process. GUI thread only.

#include "app/base/pclog/LogChannelMappings.h"
#include "app/base/pclog/LogPlaybackHandler.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace yev {
class LogDataSource;
class LogFile;
struct LogFileError;
}  // namespace yev

namespace vorn {

class LogTransportConfigDialog;
class LogViewPanel;

namespace gui::wx {
class BitmapButton;
class FileBrowseLabel;
class Label;
}  // namespace gui::wx

class LogTransportPanel : public AppViewPanel, public EventHandler<yev::events::LogLoaded> {
public:
    explicit LogTransportPanel(wxWindow* parent);
    ~LogTransportPanel() override;

    // The one panel, made under parent when there is none, else moved there.
    static LogTransportPanel* instance(wxWindow* parent);
    static LogTransportPanel* existing();
    static String settingsFilePath();
    static String mappingsFilePath();

    // ---- what the user and the main frame's commands do ----
    // Takes the path as the chooser's and loads it (unless it is loaded).
    void chooseLog(const String& path);
    void play();
    // Pauses: a later play resumes from the same place.
    void stop();
    void rewind();
    void toggleLoop();
    void togglePlayback();
    // Stops, lets go of the log and empties the view.
    void closeLog();
    // A cursor placed at the time: while nothing plays, playback starts
    // paused there, so that the log's values at that point are shown.
    void cursorMoved(yev::TimeValue time);
    void seekMilliseconds(int64_t milliseconds) { cursorMoved(yev::TimeValue(milliseconds * 1000000)); }
    void openConfiguration();

    // ---- mappings ----
    // Every path that replaces the handler's mappings comes here.
    void setMappings(const LogChannelMappings& mappings);
    const LogChannelMappings& mappings() const { return m_handler.mappings(); }
    // One per channel of the current log, linked by name; empty without a
    // log or a definition.
    LogChannelMappings defaultMappings() const;
    // The current log's channel names in the log's order.
    std::vector<String> channelNames() const;
    vorncom::Vyn* definition() const;
    // Reads the mappings file into the handler (a missing file: nothing);
    // a damaged one keeps the current mappings and says why.
    void loadMappingsFile(const String& path);
    void saveMappingsFile(const String& path);
    bool duplicatesAcknowledged() const { return m_duplicatesAcknowledged; }
    void setDuplicatesAcknowledged(bool on) { m_duplicatesAcknowledged = on; }

    // ---- state ----
    bool isLogLoaded() const;
    yev::LogFile* currentLog() const;
    bool playing() const { return m_playing; }
    bool looping() const { return m_loop; }
    const String& fileName() const { return m_fileName; }
    LogPlaybackHandler& handler() { return m_handler; }
    yev::LogContextImpl& context() { return *m_context; }
    LogTransportConfigDialog* configDialog() const { return m_configDialog.get(); }

    gui::wx::FileBrowseLabel* chooser() const { return m_chooser; }
    gui::wx::BitmapButton* configureButton() const { return m_configureButton; }
    gui::wx::BitmapButton* rewindButton() const { return m_rewindButton; }
    gui::wx::BitmapButton* playButton() const { return m_playButton; }
    gui::wx::BitmapButton* stopButton() const { return m_stopButton; }
    gui::wx::BitmapButton* loopButton() const { return m_loopButton; }
    gui::wx::Label* positionLabel() const { return m_positionLabel; }
    wxWindow* logViewArea() const;
    LogViewPanel* logView() const { return m_logView; }

    // The file the panel saves its layout in, and reads it from on the
    // first session; a damaged file is skipped with its error text.
    void saveSettings() const;
    String loadSettings();

    // ---- AppView ----
    void setSession(Session* session) override;
    void serialize(Archive& archive) override;
    void defineProperties(PropertyModel& model) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void configure() override { openConfiguration(); }
    // The application's view actions on a log: the palette, the three range
    // actions and the two vertical expand actions act on the embedded log
    // view, "closeLog" closes the played log.
    bool onContextAction(const std::string& actionId, bool checked, gui::wx::ActionEventArgs& args) override;
    void dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) override;
    String defaultTitle() override;

    // ---- the context's events ----
    void handle(const yev::events::LogLoaded& event) override;

    // The time shown in the position label.
    static String positionText(yev::TimeValue time);

private:
    bool startPlayback();
    // The log being loaded beside the current one: it replaces the current
    // one once loaded, and goes alone when it fails.
    void pendingLoaded(const yev::LogFileError& result, yev::LogFile* file);
    void dropPendingLog();
    void askForDefaultMappings();
    bool checkMappingsBeforePlay();
    void closePlayback();
    void updateButtons();
    void showLoopIcon();
    void showPosition(yev::TimeValue time);
    void rebind();
    void onDefinitionReset();
    void serializeState(Archive& archive);
    // The ECU session's comms facade, null without one.
    vorncom::CommsApi* commsApi(Session* session) const;

    std::unique_ptr<yev::LogContextImpl> m_context;
    LogPlaybackHandler m_handler;
    gui::wx::FileBrowseLabel* m_chooser = nullptr;
    gui::wx::BitmapButton* m_configureButton = nullptr;
    gui::wx::BitmapButton* m_rewindButton = nullptr;
    gui::wx::BitmapButton* m_playButton = nullptr;
    gui::wx::BitmapButton* m_stopButton = nullptr;
    gui::wx::BitmapButton* m_loopButton = nullptr;
    gui::wx::Label* m_positionLabel = nullptr;
    LogViewPanel* m_logView = nullptr;
    String m_fileName;
    bool m_loop = true;
    bool m_playing = false;
    bool m_duplicatesAcknowledged = false;
    bool m_serializing = false;
    bool m_loadingSettings = false;
    GuardedPtr<yev::LogFile> m_pending;
    SignalConnection m_pendingConnection;
    bool m_askDefaults = false;
    GuardedPtr<LogTransportConfigDialog> m_configDialog;
    RCPtr<DockButton> m_configureCaptionButton;
    GuardedPtr<Session> m_attached;
    std::vector<SignalConnection> m_connections;
    std::vector<SignalConnection> m_sessionConnections;
};

}  // namespace vorn
