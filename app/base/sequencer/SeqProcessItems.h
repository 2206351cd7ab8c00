#pragma once
// The step that runs a program (or a shell script) and waits for it without
// blocking the GUI: it passes when the exit code meets the check. What the
// child writes to its output and error goes, as one stream, to the trace,
// to a variable (about 1 MiB at most) and to a file, each optional. The
// child starts from an argument vector, never through a shell. GUI thread
// only.

#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SeqValueCheck.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace vorn {

class Process;
class TimerSingleShot;

// The arguments text split as a shell would split words, but with nothing
// expanded: blanks separate words; double quotes group, and inside them a
// backslash takes the next '"' or '\' as it stands; single quotes group
// with no escapes; elsewhere a backslash takes the next character as it
// stands. Throws std::runtime_error for an unclosed quote.
std::vector<String> splitCommandArguments(const String& text);

class SeqItemRunProcess : public SeqItem {
public:
    static constexpr std::size_t kCaptureLimit = 1048576;
    static constexpr int kDefaultKillDelayMs = 10000;
    static constexpr int kStopPollMs = 100;

    explicit SeqItemRunProcess(SequencerModel* model);
    ~SeqItemRunProcess() override;

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    bool isBatch() const { return m_isBatch; }
    void setBatch(bool batch);
    const String& program() const { return m_program; }
    void setProgram(const String& program);
    const String& arguments() const { return m_arguments; }
    void setArguments(const String& arguments);
    const String& outputVariable() const { return m_outputVariable; }
    void setOutputVariable(const String& name);
    bool traceOutputOn() const { return m_traceOutput; }
    void setTraceOutput(bool on);
    SeqValueCheckMethod checkMethod() const { return m_checkMethod; }
    void setCheckMethod(SeqValueCheckMethod method);
    int checkCode() const { return m_checkCode; }
    void setCheckCode(int code);
    const String& outputFile() const { return m_outputFile; }
    void setOutputFile(const String& name);

    // How long a child asked to close may take before it is killed.
    void setKillDelay(int milliseconds) { m_killDelayMs = milliseconds; }
    int killDelay() const { return m_killDelayMs; }

    // The argument vector of the expanded program and argument words: a
    // relative program is taken from the executable's folder; a shell
    // script runs as /bin/sh with the script and its arguments.
    std::vector<String> commandLine(const String& program, const std::vector<String>& arguments) const;
    Process* process() const { return m_process.get(); }

private:
    void stopProcess();
    void onStopTick();
    void onProcessOutput();
    void onProcessStatus(int code, int status);
    void closeOutput();
    void release();

    bool m_isBatch = false;
    String m_program;
    String m_arguments;
    String m_outputVariable;
    bool m_traceOutput = true;
    SeqValueCheckMethod m_checkMethod = SeqValueCheckMethod::EqualTo;
    int m_checkCode = 0;
    String m_outputFile;
    RefCountedGuardedPtr<Process> m_process;
    std::vector<SignalConnection> m_connections;
    std::string m_captured;
    std::unique_ptr<std::ofstream> m_file;
    int m_killDelayMs = kDefaultKillDelayMs;
    // A cancel's close request: waited on by timer, then killed.
    bool m_stopping = false;
    bool m_killed = false;
    int m_stopWaitedMs = 0;
    RefCountedGuardedPtr<TimerSingleShot> m_stopTimer;
    SignalConnection m_stopConnection;
    // Output is taken on a timer tick after the child's announcement: a
    // child that never stops writing would otherwise chain its
    // announcements inside one pass of posted calls, and input, painting
    // and timers (Cancel among them) would never get their turn.
    RefCountedGuardedPtr<TimerSingleShot> m_outputTimer;
    SignalConnection m_outputConnection;
    void scheduleOutput();
};

}  // namespace vorn
