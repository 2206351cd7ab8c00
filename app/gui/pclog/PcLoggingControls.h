#pragma once
// The controls of the PC logging view: where logs go and how they are
// named, Start, Stop and Add Marker, and the elapsed time, the queue of
// values not yet written and the free space of the log folder. The owner
// wires Start and Stop to its own code and drives the states from the
// engine's delegate calls.
//
// GUI thread only.

#include "app/base/pclog/PcLoggingThread.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

#include <cstdint>
#include <functional>
#include <vector>

class Session;
class wxStaticText;

namespace vorn {
class PCLoggingHandler;
namespace gui::wx {
class Button;
class ButtonEdit;
class DirBrowseEdit;
}  // namespace gui::wx

class PCLoggingControls : public gui::wx::Panel {
public:
    static constexpr char kExtension[] = ".ZolPcLog";
    static constexpr int64_t kStatusIntervalMs = 100;
    static constexpr int64_t kFreeSpaceIntervalMs = 10000;

    explicit PCLoggingControls(wxWindow* parent);
    ~PCLoggingControls() override;

    void setSession(Session* session);
    Session* session() const { return m_session.get(); }
    void setHandler(PCLoggingHandler* handler) { m_handler = handler; }
    void setCanStart(std::function<bool()> canStart) { m_canStart = std::move(canStart); }
    void setStatusPrefix(const String& prefix) { m_statusPrefix = prefix; }
    void setShowCompletion(bool on) { m_showCompletion = on; }
    bool showCompletion() const { return m_showCompletion; }
    // The stopwatches' clock, in milliseconds; tests fix it.
    void setClock(std::function<int64_t()> nowMs) { m_nowMs = std::move(nowMs); }

    String fileNameFormat() const;
    void setFileNameFormat(const String& text);
    String folder() const;
    // False when the folder edit refuses the text.
    bool setFolder(const String& text);

    bool startEnabled() const;
    bool stopEnabled() const;
    gui::wx::Button* startButton() const { return m_start; }
    gui::wx::Button* stopButton() const { return m_stop; }
    gui::wx::Button* markerButton() const { return m_marker; }
    gui::wx::ButtonEdit* formatEdit() const { return m_format; }
    gui::wx::DirBrowseEdit* folderEdit() const { return m_folder; }
    wxStaticText* queueLabel() const { return m_queueLabel; }
    wxStaticText* timeLabel() const { return m_timeLabel; }
    wxStaticText* freeSpaceLabel() const { return m_freeSpaceLabel; }

    // "[prefix]: text" among the session's status messages.
    void setStatus(const String& text);
    // The formatted name; the path in the folder (or the name when it is
    // absolute); empty when no path can be formed.
    String formatFileName() const;
    String logFilePath() const;
    // The next log's path, the folders made; empty when the user declines
    // to overwrite or no path can be formed.
    String prepareLogPath();
    const String& lastPreparedLog() const { return m_lastLog; }
    static uint32_t logCounter();

    // The owner's timer: free space at most every 10 s, the status labels
    // at most every 100 ms.
    void updateStatus();
    void updateStatusLabels();
    void updateFreeSpace();
    void updateExample();
    void editFileNameFormat();

    void setStopped();
    void setStarting();
    void setStarted();
    void updateStartEnabled();

    PCLoggingState state() const { return m_state; }
    void setState(PCLoggingState state);

    Signal<PCLoggingState> stateChanged;
    Signal<> configurationChanged;
    Signal<> startClicked;
    Signal<> stopClicked;

private:
    int64_t now() const;
    void setLabel(wxStaticText* label, const String& text);

    GuardedPtr<Session> m_session;
    PCLoggingHandler* m_handler = nullptr;
    std::function<bool()> m_canStart;
    std::function<int64_t()> m_nowMs;
    String m_statusPrefix;
    String m_lastLog;
    bool m_showCompletion = true;
    PCLoggingState m_state = PCLoggingState::Stopped;
    int64_t m_statusStamp = 0;
    int64_t m_freeSpaceStamp = 0;
    bool m_statusShown = false;
    bool m_freeSpaceShown = false;

    gui::wx::ButtonEdit* m_format = nullptr;
    gui::wx::DirBrowseEdit* m_folder = nullptr;
    wxStaticText* m_freeSpaceLabel = nullptr;
    gui::wx::Button* m_start = nullptr;
    gui::wx::Button* m_stop = nullptr;
    gui::wx::Button* m_marker = nullptr;
    wxStaticText* m_timeLabel = nullptr;
    wxStaticText* m_queueLabel = nullptr;
    std::vector<SignalConnection> m_connections;
};

}  // namespace vorn
