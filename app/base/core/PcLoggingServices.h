#pragma once
// What PC logging and playback offer the Logging menu's commands. The
// logging machinery is its own subsystem, above this layer and below the
// main frame; it registers these services at start-up, and without them the
// logging commands are left out of the menus and no file is taken for a log.
//
// GUI thread only, unless said otherwise.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

class wxWindow;
class Session;

// One PC-log export running on a worker thread of its own.
class PcLogExportJob : public vorn::RefCountedGuardedObject {
public:
    ~PcLogExportJob() override = default;
    // Whether the worker has ended; any thread.
    virtual bool isFinished() const = 0;
    // Blocks until the worker has ended, at once for a finished job; true
    // when the job succeeded.
    virtual bool wait() = 0;
    // Raised on the GUI thread once the worker has ended.
    vorn::Signal<> finished;
};

// The one PC logging view as the automation server drives it, shown or
// not. Rows are those of its channel list.
class PcLoggingView {
public:
    virtual ~PcLoggingView() = default;
    // 0 stopped, 1 starting, 2 started.
    virtual int loggingState() const = 0;
    // Starts only while Start is enabled; true when it started.
    virtual bool requestStart() = 0;
    // Stops only while Stop is enabled, without the completion dialog.
    virtual void requestStop() = 0;
    // The log being written, else the last one prepared.
    virtual vorn::String logFileName() const = 0;
    virtual void addMarker() = 0;
    virtual vorn::String folder() const = 0;
    // False when the folder edit refuses the text.
    virtual bool setFolder(const vorn::String& folder) = 0;
    virtual vorn::String filenameFormat() const = 0;
    virtual bool setFilenameFormat(const vorn::String& text) = 0;
    virtual unsigned channelCount() const = 0;
    // Empty when the row has no object or is past the end.
    virtual vorn::String channelName(int index) const = 0;
    // The channel of that name in the session's definition into the row,
    // appended when the row is past the end; false when none is found.
    virtual bool setChannel(unsigned index, const vorn::String& name) = 0;
    virtual bool addChannel(const vorn::String& name) = 0;
    // False past the end.
    virtual bool removeChannel(unsigned index) = 0;
    virtual int channelRate(int index) const = 0;
    virtual void setChannelRate(int index, int rate) = 0;
    virtual void clearChannels() = 0;
};

class PcLoggingServices {
public:
    virtual ~PcLoggingServices() = default;

    // Whether the export of PC logs and the log playback are there: their
    // commands (hook slots "PcLogExport" and "LogPlayback") are left out of
    // the menus until they are.
    virtual bool offersExport() { return false; }
    virtual bool offersPlayback() { return false; }

    // ---- the PC-logging frame (one per process) ----
    virtual bool frameExists() = 0;
    // Shows and raises the frame, making it first when needed.
    virtual void showFrame(wxWindow* mainFrame) = 0;
    virtual void startRecording() = 0;
    // Whether the frame's stop control is enabled (something is recorded).
    virtual bool stopEnabled() = 0;
    virtual void stopRecording() = 0;
    virtual void addMarker() = 0;
    // The view itself (null while there is none) and its close: a floating
    // frame hides, a view on a work page closes there.
    virtual PcLoggingView* view() { return nullptr; }
    virtual void closeView() {}

    // ---- exports ----
    // Asks for a PC log file ("Select PC Log File"); empty when cancelled.
    virtual vorn::String choosePcLogFile(wxWindow* parent) = 0;
    // Opens the export of the file.
    virtual void openExport(wxWindow* parent, const vorn::String& path) = 0;

    // ---- the log transport panel (one per process) ----
    virtual wxWindow* createTransportPanel(wxWindow* parent, Session* session) = 0;
    // The panel where it lives now (a layout may have made it on a page), or null.
    virtual wxWindow* existingTransportPanel() { return nullptr; }
    virtual void togglePlayback(wxWindow* panel) = 0;
    virtual void rewind(wxWindow* panel) = 0;
    virtual void seek(wxWindow* panel, int64_t milliseconds) = 0;
    virtual void setRunning(wxWindow* panel, bool running) = 0;
    virtual void loadFile(wxWindow* panel, const vorn::String& path) = 0;

    // The file-type detection's kind of a file: 2 to 12 are log files.
    virtual int logFileKind(const vorn::String& path) = 0;
};

// The registered services (null: none), replaced by a later registration.
void setPcLoggingServices(std::shared_ptr<PcLoggingServices> services);
PcLoggingServices* pcLoggingServices();

// The application-wide PC-logging state: 0 stopped, 1 starting, 2 started.
// The PC logging view raises it; the main frame's status bar, menus and
// scripts follow it.
vorn::Signal<int>& pcLoggingStateSignal();
