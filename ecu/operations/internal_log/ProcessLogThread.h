#pragma once
// The worker that turns a downloaded internal log into a log document: it
// builds an offline copy of the definition with a calibration, runs the log
// processor and reports messages, progress and one result, all emitted on
// the GUI thread through the message-delegate server.

#include "ecu/definition/InternalLogFile.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"

#include <atomic>

namespace vorncom {

class Calibration;
class Vyn;

// Installs the converters of this folder as the internal-log converters
// (validate and convert through LogProcessor).
void installInternalLogConverters();

class ProcessLogThread : public vorn::Thread, public IProcessLogDelegate {
public:
    ProcessLogThread();
    ~ProcessLogThread() override;

    // Starts a run that writes outputPath from logPath. definition is the
    // installed definition to copy (may be null: no names, no calibration
    // copy). Returns at once.
    void process(const vorn::String& logPath, const vorn::String& outputPath, const Vyn* definition,
                 const vorn::String& notes, const vorn::String& description);
    // Starts a run that only checks that logPath decodes.
    void validate(const vorn::String& logPath, const Vyn* definition);

    bool isAborted() override { return !isRunning(); }
    void logMessage(const vorn::String& text) override;
    void setProgress(double fraction) override;

    vorn::Signal<vorn::String> messageSignal;
    vorn::Signal<double> progressSignal;
    ProcessLogFinished finishedSignal;

protected:
    void run() override;

private:
    void prepare(const Vyn* definition);

    bool validateOnly = true;
    vorn::String logPath, outputPath, notes, description;
    vorn::RefCountedGuardedPtr<Vyn> vyn;
    vorn::RefCountedGuardedPtr<Calibration> calibration;
};

}  // namespace vorncom
