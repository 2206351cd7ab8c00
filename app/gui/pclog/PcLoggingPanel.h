#pragma once
// The PC logging view: the logging controls over a channel list, and the
// engine that records the listed channels of the session's ECU. One per
// process ("PCLoggingPanel" in the view registry); it floats in
// PCLoggingFrame or sits on a work page. Its folder, file name format and
// channel list are kept in "pc_logging_config.xml" in the application
// folder, written about a second after the last change.
//
// GUI thread only.

#include "app/base/core/PcLoggingServices.h"
#include "app/base/pclog/PcLoggingThread.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Frame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ParameterGridPanel;
class Session;

namespace vorncom {
class MetaObject;
}

namespace vorn {

class PCLoggingControls;
class PCLoggingHandler;

class PCLoggingPanel : public AppViewPanel, public PCLoggingDelegate, public PcLoggingView {
public:
    // The setting that bounds the queue of values not yet written.
    static constexpr char kQueueLimitSetting[] = "PCLogging/MaxQueuedValues";
    static constexpr int64_t kSaveDelayMs = 1000;

    explicit PCLoggingPanel(wxWindow* parent);
    ~PCLoggingPanel() override;

    // The one panel, made under parent when there is none, else moved there.
    static PCLoggingPanel* instance(wxWindow* parent);
    static PCLoggingPanel* existing();

    PCLoggingControls* controls() const { return m_controls; }
    ParameterGridPanel* channelGrid() const { return m_grid; }
    PCLoggingHandler& handler() { return *m_handler; }

    bool startLogging();
    void stopLogging(bool showCompletion);
    bool canStart() const;

    // ---- PcLoggingView ----
    int loggingState() const override;
    bool requestStart() override;
    void requestStop() override;
    String logFileName() const override;
    // Only while a log is being written.
    void addMarker() override;
    String folder() const override;
    bool setFolder(const String& folder) override;
    String filenameFormat() const override;
    bool setFilenameFormat(const String& text) override;
    unsigned channelCount() const override;
    String channelName(int index) const override;
    bool setChannel(unsigned index, const String& name) override;
    bool addChannel(const String& name) override;
    bool removeChannel(unsigned index) override;
    // The row's update rate; the default past the end.
    int channelRate(int index) const override;
    void setChannelRate(int index, int rate) override;
    void clearChannels() override;

    void addObjects(const std::vector<vorncom::MetaObject*>& objects);

    static String configFilePath();
    void saveConfig();
    void loadConfig();
    bool savePending() const { return m_savePending; }
    void scheduleConfigSave();
    // The animation timer's work, callable by tests.
    void onAnimTimer();
    // Listens to the animation timer until a tick finds the panel hidden
    // with nothing to save or record.
    void followTimer();
    bool followsTimer() const { return m_animConnection.isConnected(); }
    // The save delay's clock; tests fix it.
    void setClock(std::function<int64_t()> nowMs) { m_nowMs = std::move(nowMs); }

    // ---- AppView ----
    void setSession(Session* session) override;
    void serialize(Archive& archive) override;
    String defaultTitle() override;
    bool Show(bool show = true) override;

    // ---- PCLoggingDelegate ----
    void starting() override;
    void started() override;
    void stopped(const String& error) override;
    void message(const String& text) override;

private:
    void onChannelsChanged();
    void handChannels();
    void archiveConfig(Archive& archive);
    vorncom::MetaObject* findObject(const String& name) const;
    int64_t now() const;

    PCLoggingControls* m_controls = nullptr;
    ParameterGridPanel* m_grid = nullptr;
    std::unique_ptr<PCLoggingHandler> m_handler;
    SignalConnection m_animConnection;
    SignalConnection m_commsConnection;
    std::vector<SignalConnection> m_connections;
    std::function<int64_t()> m_nowMs;
    bool m_loadingConfig = false;
    bool m_savePending = false;
    bool m_saveQueued = false;
    bool m_badConfigReported = false;
    int64_t m_lastChange = 0;
};

class PCLoggingFrame : public gui::wx::Frame {
public:
    explicit PCLoggingFrame(wxWindow* parent);
    ~PCLoggingFrame() override;
    PCLoggingPanel* panel() const { return m_panel; }

private:
    PCLoggingPanel* m_panel = nullptr;
};

}  // namespace vorn
