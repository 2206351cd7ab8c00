#pragma once
// Internal-log files: the log an ECU with internal logging delivers, saved as
// it came and then converted, on a processing thread, into a log store file.
// Before a converter touches such a file its kind is recognised from the
// fixed text at its start ("ECU LOGGING FILE V0.01" and its kin, each ended
// by the byte 0x1A). Here: that recognition, the exceptions of a bad or
// stopped conversion, the two entries through which the processing thread
// runs a converter (check only, or convert), the outcome of a run, and its
// hand-over to the GUI thread.
//
// The converters belong to the ECU operations, a layer above; they reach
// the entries through the factory they install.

#include "ecu/session/base/EcuError.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vorncom {

class ICalibration;
class Vyn;

class ProcessLogException : public vorn::Exception {
public:
    using vorn::Exception::Exception;
};

// A file that is no internal log: too small, or an unknown start text.
class BadLogFile : public ProcessLogException {
public:
    using ProcessLogException::ProcessLogException;
};

// The user stopped the conversion.
class ProcessLogAborted : public vorn::Exception {
public:
    using vorn::Exception::Exception;
};

// How a converter talks to whoever runs it (the processing thread).
class IProcessLogDelegate {
public:
    virtual ~IProcessLogDelegate() = default;
    virtual bool isAborted() = 0;
    virtual void logMessage(const vorn::String& text) = 0;
    virtual void setProgress(double fraction) = 0;
};

// An opened, recognised internal log, its stream just behind the start text.
class InternalLogFile {
public:
    static constexpr int64_t kMinimumSize = 257;

    // Throws BadLogFile "Log file too small" (256 bytes or fewer) or
    // "Unrecognised file type", or the stream's exception when the file
    // cannot be opened or read.
    explicit InternalLogFile(const vorn::String& path);

    int64_t size = 0;
    // The row of the start text, 1 to 8.
    int32_t type = 0;
    vorn::TFileStream stream;
};

// A converter of one recognised file (built per run by the ECU operations).
class IInternalLogConverter {
public:
    virtual ~IInternalLogConverter() = default;
    // Checks that the whole stream decodes; writes nothing.
    virtual void validate(vorn::TStream& stream) = 0;
    // Converts the stream into the store file outputPath; sourcePath names
    // the file read.
    virtual void convert(vorn::TStream& stream, const vorn::String& outputPath, const vorn::String& sourcePath) = 0;
};

struct InternalLogConverterRequest {
    int32_t type = 0;
    int64_t size = 0;
    ICalibration* context = nullptr;
    IProcessLogDelegate* delegate = nullptr;
    // Null when not given.
    const vorn::String* descriptionText = nullptr;
    const vorn::String* secondText = nullptr;
};
using InternalLogConverterFactory =
    std::function<std::unique_ptr<IInternalLogConverter>(const InternalLogConverterRequest& request)>;
// Without a factory every run fails with a ProcessLogException.
void setInternalLogConverterFactory(InternalLogConverterFactory factory);

// Recognises the file, then lets a converter check it.
void validateInternalLog(const vorn::String& path, ICalibration* context, IProcessLogDelegate* delegate);
// Recognises the file, then lets a converter write it into outputPath.
void processInternalLog(const vorn::String& path, const vorn::String& outputPath, ICalibration* context,
                        IProcessLogDelegate* delegate, const vorn::String* descriptionText,
                        const vorn::String* secondText);

// The decoder of logs in the RX36M record format, which belongs to the log
// formats (a layer above) and is installed by them at start. It converts the
// combined file into the log file output and answers whether it succeeded;
// definition (may be null) names the channels.
using RecordLogDecoder = std::function<bool(IProcessLogDelegate* delegate, Vyn* definition, const vorn::String& file,
                                            const vorn::String& output)>;
void setRecordLogDecoder(RecordLogDecoder decoder);
// False when no decoder is installed or the conversion failed.
bool decodeRecordLog(IProcessLogDelegate* delegate, Vyn* definition, const vorn::String& file,
                     const vorn::String& output);

using ProcessLogFinished = vorn::Signal<EcuError, vorn::String>;

// Queues the result for the GUI thread, where the signal (if it still
// exists) is emitted with it; true when it was queued.
bool postProcessLogResult(const vorn::SignalProxy<EcuError, vorn::String>& finished, EcuError status,
                          const vorn::String& text);

// One run of the processing thread.
struct ProcessLogJob {
    vorn::String path;
    vorn::String outputPath;
    vorn::String descriptionText;
    vorn::String secondText;
    bool checkOnly = false;
    ICalibration* context = nullptr;
};
struct ProcessLogResult {
    EcuError status = ecu_error::kOperationFailed;
    vorn::String text;
};
// The body of the processing thread: runs the job, turns its end into a
// result (0; 0x01000000 and the message when stopped; 17 and the message
// for any other failure, which also goes to logMessage), and posts it to
// the GUI thread through finished. Never throws.
ProcessLogResult runProcessLogJob(const ProcessLogJob& job, IProcessLogDelegate& delegate,
                                  const vorn::SignalProxy<EcuError, vorn::String>& finished);

}  // namespace vorncom
