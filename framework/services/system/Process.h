#pragma once
// Child programs run with their standard input, output and error on pipes.
// A monitor thread collects what the child writes, tells the GUI thread
// when output first arrives and when the child has ended, and the owner can
// ask the child to close or kill it. A child starts from an argument vector,
// never through a shell, so its arguments reach it exactly as given.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Mutex.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/system/NamedPipe.h"
#include "framework/services/threads/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

enum class ProcessStatus : int {
    NotStarted = 0,
    Starting = 1,
    Running = 2,
    Closing = 3,
    Killing = 4,
    FailedToStart = 6,
    Closed = 7,
    Killed = 8,
    Crashed = 9,  // ended by itself with an exit code from 0x80000000 to 0xCFFFFFFF
    Exited = 10,
};

// The exit code a killed child reports.
inline constexpr uint32_t kKilledExitCode = 0xFACE;

// The most of one stream that waits to be taken: past it the child's pipe
// is left unread, so a child that writes faster than its owner takes waits
// in its write instead of filling the program's memory. What is read just
// after the child ended may go one read buffer (1 MiB) beyond it.
inline constexpr std::size_t kProcessOutputLimit = std::size_t(4) << 20;

// One output stream of a child: our end of its pipe, what has been read
// from it since the last take, and the signal that output is waiting.
class PipeChannel {
public:
    PipeChannel() = default;
    PipeChannel(const PipeChannel&) = delete;
    PipeChannel& operator=(const PipeChannel&) = delete;

    PipePair pipe;
    std::vector<char> buffer;  // 1 MiB while the child runs
    std::string text;
    Signal<> dataAvailable;
    bool postToGui = true;
    bool ended = false;  // the child's end is closed
};

class Process;

class ProcessMonitorThread : public Thread {
public:
    explicit ProcessMonitorThread(Process& process);
    ~ProcessMonitorThread() override;

    void start() override;
    Signal<> finished;

protected:
    void run() override;
    void stopRequest() override;

private:
    Process& m_process;
    PipePair m_stop;
    bool m_directNotification;
};

class Process : public RefCountedGuardedObject {
public:
    Process();
    ~Process() override;

    // Starts arguments[0] (looked up on PATH when it holds no '/') with the
    // other arguments. Throws Exception "Process already running" while a
    // child runs, WinApiException "CreateProcess" when it cannot start
    // (the status is then FailedToStart).
    void start(const std::vector<String>& arguments);
    // Clears the direct-notification flag, then starts.
    void startWithNotifications(const std::vector<String>& arguments);
    // Asks the child to end (SIGTERM); it may finish its work first.
    void close();
    // Ends the child at once; it then reports kKilledExitCode.
    void kill();
    bool isRunning() const;

    // What the child wrote to its output (and, merged, its error) since the
    // last take.
    std::string takeOutput();
    // What the child wrote to its error stream since the last take.
    std::string takeErrorOutput();

    // On the GUI thread (or, with direct notification, on the monitor
    // thread for the data signals). Connect before start.
    const Signal<int, ProcessStatus>& statusChanged() const { return m_statusChanged; }
    const Signal<>& outputAvailable() const { return m_output.dataAvailable; }
    const Signal<>& errorAvailable() const { return m_error.dataAvailable; }

    void setMergeError(bool merge) { m_mergeError = merge; }
    void setWorkingDirectory(const String& folder) { m_workingDirectory = folder; }
    // Channels signal on the monitor thread, and no end is announced.
    void setDirectNotification(bool direct) { m_directNotification = direct; }

    ProcessStatus status() const { return m_status.load(); }
    uint32_t exitCode() const { return m_exitCode; }
    int processId() const { return m_pid; }

private:
    friend class ProcessMonitorThread;

    void startChild(const std::vector<String>& arguments);
    // Reads what the channel's pipe holds, up to the output limit (one
    // read buffer more when the child has ended): bytes read, 0 once it has
    // ended, -1 when nothing is there now or the untaken text is full.
    int64_t completeRead(PipeChannel& channel, bool childEnded = false);
    // The untaken text has reached the limit; its pipe waits.
    bool channelFull(const PipeChannel& channel);
    void onFinished();
    void releaseChild();

    Mutex m_mutex;
    bool m_mergeError = false;
    std::vector<String> m_arguments;
    int m_pid = -1;
    int m_exitHandle = -1;  // polls readable when the child has ended
    PipePair m_input;
    PipeChannel m_output;
    PipeChannel m_error;
    Signal<int, ProcessStatus> m_statusChanged;
    std::atomic<ProcessStatus> m_status{ProcessStatus::NotStarted};
    std::unique_ptr<ProcessMonitorThread> m_monitor;
    uint32_t m_exitCode = 0;
    bool m_directNotification = false;
    String m_workingDirectory;
};

// Starts a program that runs on its own, in a session of its own; it is
// not waited for (a helper thread reaps it when it ends). Throws
// WinApiException "CreateProcess" when it cannot start.
void startDetachedProcess(const std::vector<String>& arguments);
// The same, and ended is called on the helper thread once the program has
// ended: true when it ended by itself with exit status 0.
void startDetachedProcess(const std::vector<String>& arguments, std::function<void(bool succeeded)> ended);

}  // namespace vorn
