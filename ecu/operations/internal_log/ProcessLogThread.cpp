/*
 * Runs one log job at a time on a worker thread. The public calls store their inputs in members
 * and start the thread, and run() packs those members into a ProcessLogJob with this object as the
 * delegate. Text and progress from the job are posted as delegates instead of being emitted
 * directly. Constructing a thread also installs the factory that answers converter requests with a
 * LogProcessor.
 */
#include "ecu/operations/internal_log/ProcessLogThread.h"

#include "ecu/definition/Vyn.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "ecu/session/Calibration.h"
#include "framework/core/MessageDelegate.h"

namespace vorncom {

namespace {

class LogProcessorConverter : public IInternalLogConverter {
public:
    explicit LogProcessorConverter(const InternalLogConverterRequest& request)
        : m_processor(request.type, uint64_t(request.size), request.context, request.delegate) {
        // The names cross over here: descriptionText fills notes and secondText fills description,
        // matching how run() packs the job. A null pointer leaves the processor's string empty.
        if (request.descriptionText) m_processor.notes = *request.descriptionText;
        if (request.secondText) m_processor.description = *request.secondText;
    }
    void validate(vorn::TStream& stream) override { m_processor.validate(stream); }
    void convert(vorn::TStream& stream, const vorn::String& outputPath, const vorn::String& sourcePath) override {
        m_processor.describeDownload |= 1;
        // LogProcessor takes the source path before the output path, the reverse of convert(), and
        // both are strings, so the compiler would not catch a swap.
        m_processor.process(stream, sourcePath, outputPath);
    }

private:
    LogProcessor m_processor;
};

}  // namespace

void installInternalLogConverters() {
    setInternalLogConverterFactory([](const InternalLogConverterRequest& request) -> std::unique_ptr<IInternalLogConverter> {
        return std::make_unique<LogProcessorConverter>(request);
    });
}

ProcessLogThread::ProcessLogThread() { installInternalLogConverters(); }

// Joins while the members still exist, because run() uses the paths, the calibration and the
// signals.
ProcessLogThread::~ProcessLogThread() { stopAndJoin(); }

void ProcessLogThread::prepare(const Vyn* definition) {
    // Dropping the previous pair first means a null definition leaves both pointers null, and
    // run() then passes a null context.
    vyn = vorn::RefCountedGuardedPtr<Vyn>();
    calibration = vorn::RefCountedGuardedPtr<Calibration>();
    if (!definition) return;
    vyn = vorn::RefCountedGuardedPtr<Vyn>(new Vyn(*definition));
    calibration = Calibration::create(vyn.get());
    // The calibration is created from the copied definition, so the link back can only be set
    // afterwards.
    vyn->setCalibration(calibration.get());
}

void ProcessLogThread::process(const vorn::String& log, const vorn::String& output, const Vyn* definition,
                               const vorn::String& notesText, const vorn::String& descriptionText) {
    logPath = log;
    outputPath = output;
    notes = notesText;
    description = descriptionText;
    // Everything run() reads has to be in place before start(), since no lock guards these
    // members.
    prepare(definition);
    validateOnly = false;
    start();
}

void ProcessLogThread::validate(const vorn::String& log, const Vyn* definition) {
    logPath = log;
    prepare(definition);
    validateOnly = true;
    start();
}

void ProcessLogThread::logMessage(const vorn::String& text) {
    // The lambda captures nothing: proxy and text travel as arguments, so the posted call does not
    // go through this.
    vorn::postDelegate([](vorn::SignalProxy<vorn::String> signal, vorn::String line) { signal(line); },
                       vorn::SignalProxy<vorn::String>(messageSignal), text);
}

void ProcessLogThread::setProgress(double fraction) {
    vorn::postDelegate([](vorn::SignalProxy<double> signal, double value) { signal(value); },
                       vorn::SignalProxy<double>(progressSignal), fraction);
}

void ProcessLogThread::run() {
    ProcessLogJob job;
    job.path = logPath;
    job.outputPath = outputPath;
    job.descriptionText = notes;
    job.secondText = description;
    job.checkOnly = validateOnly;
    job.context = calibration.get();
    runProcessLogJob(job, *this, vorn::SignalProxy<EcuError, vorn::String>(finishedSignal));
}

}  // namespace vorncom
