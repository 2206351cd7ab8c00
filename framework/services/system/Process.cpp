#include "framework/services/system/Process.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/platform/Process.h"
#include "framework/core/TextConversion.h"

#include <algorithm>
#include <csignal>
#include <thread>

namespace vorn {

namespace {

constexpr std::size_t kReadBufferSize = 0x100000;
// Reads of one take or one final drain: a child that never stops writing
// cannot hold its reader here for ever.
constexpr int kMaxDrainReads = 64;

bool isRunningStatus(ProcessStatus status) {
    const int value = static_cast<int>(status);
    return value >= 1 && value <= 5;
}

// As the system's bytes: an argument that names a file reaches it, and any
// other text converts as UTF-8.
std::vector<std::string> utf8Arguments(const std::vector<String>& arguments) {
    std::vector<std::string> out;
    out.reserve(arguments.size());
    for (const String& argument : arguments) out.push_back(toNativePath(argument));
    return out;
}

void makePipe(PipePair& pair) {
    PipePair made;
    if (!platform::createPipe(made.read, made.write))
        throw WinApiException(String(L"CreatePipe"), platform::lastError());
    pair = std::move(made);
}

}  // namespace

// ---- monitor thread ----

ProcessMonitorThread::ProcessMonitorThread(Process& process)
    : m_process(process), m_directNotification(process.m_directNotification) {}

ProcessMonitorThread::~ProcessMonitorThread() { stopAndJoin(); }

void ProcessMonitorThread::start() {
    makePipe(m_stop);
    Thread::start();
}

void ProcessMonitorThread::stopRequest() {
    if (m_stop.write >= 0) {
        const char wake = 1;
        platform::fileWrite(platform::NativeFile(m_stop.write), &wake, 1);
    }
}

void ProcessMonitorThread::run() {
    setName(L"ProcessMonitor");
    Process& process = m_process;
    const bool ownError = process.m_error.pipe.read >= 0;
    PipeChannel* const channels[2] = {&process.m_output, ownError ? &process.m_error : nullptr};
    bool open[2] = {true, ownError};
    bool ready[4];
    for (;;) {
        // A stream whose untaken text is full is left unread until its owner
        // takes: the child then waits in its write.
        bool waiting = false;
        int fds[4] = {-1, -1, process.m_exitHandle, m_stop.read};
        for (int i = 0; i < 2; ++i) {
            if (!open[i]) continue;
            if (process.channelFull(*channels[i]))
                waiting = true;
            else
                fds[i] = channels[i]->pipe.read;
        }
        // Without an exit descriptor the end is noticed by looking now and
        // then; a full stream is looked at again soon.
        const int timeout = waiting ? 10 : (fds[2] < 0 ? 20 : -1);
        if (!platform::waitReadable(fds, ready, 4, timeout)) return;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0 && ready[i] && process.completeRead(*channels[i]) == 0) open[i] = false;
        const bool ended = ready[2] || (process.m_exitHandle < 0 && platform::childHasEnded(process.m_pid));
        if (ended) {
            // What the child wrote just before it ended.
            for (int i = 0; i < kMaxDrainReads && process.completeRead(process.m_output, true) > 0; ++i) {
            }
            if (ownError)
                for (int i = 0; i < kMaxDrainReads && process.completeRead(process.m_error, true) > 0; ++i) {
                }
            if (!m_directNotification) postDelegate([proxy = SignalProxy<>(finished)] { proxy(); });
            return;
        }
        if (ready[3]) return;
    }
}

// ---- process ----

Process::Process() = default;

Process::~Process() {
    if (m_monitor) {
        if (m_pid >= 0) platform::killProcess(m_pid);
        m_monitor->stopAndJoin();
        m_monitor.reset();
    }
    if (m_pid >= 0 && isRunningStatus(m_status.load())) {
        platform::ProcessEnd end;
        platform::waitProcess(m_pid, end);
    }
    releaseChild();
}

bool Process::isRunning() const { return isRunningStatus(m_status.load()); }

void Process::startWithNotifications(const std::vector<String>& arguments) {
    m_directNotification = false;
    start(arguments);
}

void Process::start(const std::vector<String>& arguments) {
    if (m_pid >= 0 && static_cast<int>(m_status.load()) < 3) throw Exception(tr("Process already running"));
    if (m_pid >= 0 && m_monitor) onFinished();
    m_status = ProcessStatus::Starting;
    try {
        startChild(arguments);
    } catch (...) {  // rethrown, the process marked as failed to start
        m_status = ProcessStatus::FailedToStart;
        throw;
    }
}

void Process::startChild(const std::vector<String>& arguments) {
    m_arguments = arguments;
    makePipe(m_input);
    makePipe(m_output.pipe);
    if (m_mergeError) {
        PipePair merged;
        merged.write = platform::fileDuplicate(platform::NativeFile(m_output.pipe.write)).descriptor();
        if (merged.write < 0) throw WinApiException(String(L"DuplicateHandle"), platform::lastError());
        m_error.pipe = std::move(merged);
    } else {
        makePipe(m_error.pipe);
    }

    platform::SpawnOptions options;
    options.arguments = utf8Arguments(arguments);
    if (!m_workingDirectory.isEmpty()) options.workingDirectory = toNativePath(m_workingDirectory);
    options.input = m_input.read;
    options.output = m_output.pipe.write;
    options.error = m_error.pipe.write;
    const int pid = platform::spawnProcess(options);
    if (pid < 0) {
        const uint32_t code = platform::lastError();
        m_input.close();
        m_output.pipe.close();
        m_error.pipe.close();
        throw WinApiException(String(L"CreateProcess"), code);
    }
    m_pid = pid;
    m_exitCode = 0;
    // The child holds its own ends now; ours would keep its pipes open.
    platform::closeHandle(m_input.read);
    platform::closeHandle(m_output.pipe.write);
    platform::closeHandle(m_error.pipe.write);
    platform::closeHandle(m_exitHandle);
    m_exitHandle = platform::processExitHandle(pid);

    for (PipeChannel* channel : {&m_output, &m_error}) {
        Mutex::Lock lock(m_mutex);
        if (channel->pipe.read >= 0) {
            platform::setNonBlocking(channel->pipe.read);
            channel->buffer.assign(kReadBufferSize, 0);
        }
        channel->ended = false;
        channel->postToGui = !m_directNotification;
    }

    try {
        auto monitor = std::make_unique<ProcessMonitorThread>(*this);
        monitor->finished.connect(this, &Process::onFinished);
        m_monitor = std::move(monitor);
        m_monitor->start();
    } catch (...) {  // rethrown once the child is gone
        // No monitor: nobody would see the child end.
        m_monitor.reset();
        platform::killProcess(m_pid);
        platform::ProcessEnd end;
        platform::waitProcess(m_pid, end);
        releaseChild();
        throw;
    }
    m_status = ProcessStatus::Running;
}

bool Process::channelFull(const PipeChannel& channel) {
    Mutex::Lock lock(m_mutex);
    return channel.text.size() >= kProcessOutputLimit;
}

int64_t Process::completeRead(PipeChannel& channel, bool childEnded) {
    bool first = false;
    int64_t n;
    {
        // Reads and appends stay in order between the monitor and a take.
        Mutex::Lock lock(m_mutex);
        if (channel.pipe.read < 0 || channel.buffer.empty() || channel.ended) return 0;
        const std::size_t limit = kProcessOutputLimit + (childEnded ? kReadBufferSize : 0);
        if (channel.text.size() >= limit) return -1;
        const std::size_t room = std::min(channel.buffer.size(), limit - channel.text.size());
        n = platform::readAvailable(channel.pipe.read, channel.buffer.data(), room);
        if (n == 0 || n == -1) {
            channel.ended = true;
            return 0;
        }
        if (n < 0) return -1;
        first = channel.text.empty();
        channel.text.append(channel.buffer.data(), static_cast<std::size_t>(n));
    }
    // Only the first output since the last take is announced.
    if (first) {
        if (channel.postToGui)
            postDelegate([proxy = SignalProxy<>(channel.dataAvailable)] { proxy(); });
        else
            channel.dataAvailable();
    }
    return n;
}

std::string Process::takeOutput() {
    for (int i = 0; i < kMaxDrainReads && completeRead(m_output) > 0; ++i) {
    }
    Mutex::Lock lock(m_mutex);
    return std::exchange(m_output.text, std::string());
}

std::string Process::takeErrorOutput() {
    for (int i = 0; i < kMaxDrainReads && completeRead(m_error) > 0; ++i) {
    }
    Mutex::Lock lock(m_mutex);
    return std::exchange(m_error.text, std::string());
}

void Process::onFinished() {
    const ProcessStatus old = m_status.load();
    if (static_cast<int>(old) > 5) return;
    GuardedPtr<Process> self(this);

    platform::ProcessEnd end;
    if (m_pid >= 0 && platform::waitProcess(m_pid, end)) {
        if (!end.signalled)
            m_exitCode = static_cast<uint32_t>(end.code);
        else if (end.code == SIGKILL && old == ProcessStatus::Killing)
            m_exitCode = kKilledExitCode;
        else
            m_exitCode = 0xC0000000u | static_cast<uint32_t>(end.code);
    }

    ProcessStatus next;
    if (old == ProcessStatus::Killing)
        next = ProcessStatus::Killed;
    else if (old == ProcessStatus::Closing)
        next = ProcessStatus::Closed;
    else
        next = static_cast<int32_t>(m_exitCode) < -0x30000000 ? ProcessStatus::Crashed : ProcessStatus::Exited;
    m_status = next;

    if (self && m_monitor) {
        m_monitor->join();
        m_monitor.reset();
        releaseChild();
    }
    m_statusChanged(static_cast<int>(m_exitCode), next);
}

void Process::releaseChild() {
    platform::closeHandle(m_exitHandle);
    m_input.close();
    Mutex::Lock lock(m_mutex);
    for (PipeChannel* channel : {&m_output, &m_error}) {
        channel->pipe.close();
        channel->buffer.clear();
        channel->buffer.shrink_to_fit();
    }
    m_pid = -1;
}

void Process::close() {
    if (m_pid < 0) return;
    m_status = ProcessStatus::Closing;
    platform::requestTermination(m_pid);
}

void Process::kill() {
    if (m_pid < 0) return;
    m_status = ProcessStatus::Killing;
    platform::killProcess(m_pid);
}

void startDetachedProcess(const std::vector<String>& arguments) { startDetachedProcess(arguments, nullptr); }

void startDetachedProcess(const std::vector<String>& arguments, std::function<void(bool succeeded)> ended) {
    platform::SpawnOptions options;
    options.arguments = utf8Arguments(arguments);
    options.newSession = true;
    const int pid = platform::spawnProcess(options);
    if (pid < 0) throw WinApiException(String(L"CreateProcess"), platform::lastError());
    // Nobody waits for it, but it must not stay behind as a zombie.
    std::thread([pid, ended = std::move(ended)] {
        platform::ProcessEnd end;
        const bool reaped = platform::waitProcess(pid, end);
        if (ended) ended(reaped && !end.signalled && end.code == 0);
    }).detach();
}

}  // namespace vorn
