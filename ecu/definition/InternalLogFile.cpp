#include "ecu/definition/InternalLogFile.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

namespace vorncom {

namespace {

// In the order they are compared; the row number is the file's type.
constexpr std::string_view kLogStartTexts[] = {
    std::string_view("ECU LOGGING FILE V0.01\x1A", 23), std::string_view("ECU LOGGING FILE V0.02\x1A", 23),
    std::string_view("ECU LOGGING FILE V0.03\x1A", 23), std::string_view("ECU LOGGING FILE V0.04\x1A", 23),
    std::string_view("ECU LOGGING FILE V0.05\x1A", 23), std::string_view("ECU LOGGING FILE V0.06\x1A", 23),
    std::string_view("ECU LINEAR LOG FILE V0.01\x1A", 26), std::string_view("ECU LOG AND SETUP 00v01\x1A", 24),
};
constexpr std::size_t kLongestStartText = 26;

std::mutex g_converterFactoryMutex;
InternalLogConverterFactory g_converterFactory;

std::unique_ptr<IInternalLogConverter> makeConverter(const InternalLogConverterRequest& request) {
    InternalLogConverterFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_converterFactoryMutex);
        factory = g_converterFactory;
    }
    std::unique_ptr<IInternalLogConverter> converter = factory ? factory(request) : nullptr;
    if (!converter) throw ProcessLogException(vorn::tr("No converter for this log file"));
    return converter;
}

}  // namespace

void setInternalLogConverterFactory(InternalLogConverterFactory factory) {
    std::lock_guard<std::mutex> lock(g_converterFactoryMutex);
    g_converterFactory = std::move(factory);
}

namespace {
std::mutex g_recordDecoderMutex;
RecordLogDecoder g_recordDecoder;
}  // namespace

void setRecordLogDecoder(RecordLogDecoder decoder) {
    std::lock_guard<std::mutex> lock(g_recordDecoderMutex);
    g_recordDecoder = std::move(decoder);
}

bool decodeRecordLog(IProcessLogDelegate* delegate, Vyn* definition, const vorn::String& file,
                     const vorn::String& output) {
    RecordLogDecoder decoder;
    {
        std::lock_guard<std::mutex> lock(g_recordDecoderMutex);
        decoder = g_recordDecoder;
    }
    return decoder && decoder(delegate, definition, file, output);
}

InternalLogFile::InternalLogFile(const vorn::String& path)
    : stream(path.ToStdWstring(), vorn::StreamOpenMode::Read) {
    const uint64_t length = stream.size();
    size = length > uint64_t(INT64_MAX) ? -1 : int64_t(length);
    if (size < kMinimumSize) throw BadLogFile(vorn::tr("Log file too small"));
    char start[kLongestStartText];
    stream.read(start, uint32_t(kLongestStartText));
    for (std::size_t row = 0; row < std::size(kLogStartTexts); ++row) {
        const std::string_view text = kLogStartTexts[row];
        if (std::memcmp(start, text.data(), text.size()) == 0) {
            type = int32_t(row + 1);
            stream.seek(int64_t(text.size()), vorn::TStream::FromStart);
            return;
        }
    }
    throw BadLogFile(vorn::tr("Unrecognised file type"));
}

void validateInternalLog(const vorn::String& path, ICalibration* context, IProcessLogDelegate* delegate) {
    InternalLogFile file(path);
    InternalLogConverterRequest request;
    request.type = file.type;
    request.size = file.size;
    request.context = context;
    request.delegate = delegate;
    makeConverter(request)->validate(file.stream);
}

void processInternalLog(const vorn::String& path, const vorn::String& outputPath, ICalibration* context,
                        IProcessLogDelegate* delegate, const vorn::String* descriptionText,
                        const vorn::String* secondText) {
    InternalLogFile file(path);
    InternalLogConverterRequest request;
    request.type = file.type;
    request.size = file.size;
    request.context = context;
    request.delegate = delegate;
    request.descriptionText = descriptionText;
    request.secondText = secondText;
    makeConverter(request)->convert(file.stream, outputPath, path);
}

bool postProcessLogResult(const vorn::SignalProxy<EcuError, vorn::String>& finished, EcuError status,
                          const vorn::String& text) {
    try {
        return vorn::postDelegate(
            [](vorn::SignalProxy<EcuError, vorn::String> signal, EcuError code, vorn::String message) {
                signal(code, message);
            },
            finished, status, text);
    } catch (const std::exception&) {
        return false;
    }
}

ProcessLogResult runProcessLogJob(const ProcessLogJob& job, IProcessLogDelegate& delegate,
                                  const vorn::SignalProxy<EcuError, vorn::String>& finished) {
    ProcessLogResult result;
    auto report = [&](const vorn::String& message) {
        result.text = message;
        try {
            delegate.logMessage(message);
        } catch (...) {  // callback boundary: the delegate cannot end the job
            // The message is in the result; a failing log line changes nothing.
        }
    };
    try {
        if (job.checkOnly)
            validateInternalLog(job.path, job.context, &delegate);
        else
            processInternalLog(job.path, job.outputPath, job.context, &delegate, &job.descriptionText,
                               &job.secondText);
        result.status = ecu_error::kSuccess;
    } catch (const ProcessLogAborted& e) {
        report(e.message());
        result.status = ecu_error::kAborted;
    } catch (const vorn::Exception& e) {
        report(e.message());
    } catch (const std::exception& e) {
        report(vorn::String(e.what()));
    }
    postProcessLogResult(finished, result.status, result.text);
    return result;
}

}  // namespace vorncom
