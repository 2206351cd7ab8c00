#pragma once
// The PC-log export to STF: the settings of one export (source log, output
// file, where to open the result, one rate per channel) with the rate each
// channel's recorded spacing suggests, and the conversion that writes the
// STF document with every channel resampled at its rate.

#include "framework/core/String.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

class VloChannelReader;
class VloReaderStream;
class DataChannelBase;
struct ExportProgress;
struct VloOutputChannel;
template <class T>
class RCPtr;

// The output periods of the export rates 0 to 9 in milliseconds.
inline constexpr std::array<uint32_t, 10> kPcLogExportPeriodsMs = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
inline constexpr int kPcLogExportDefaultRate = 4;

// "1 KHz", "500 Hz", ... "1 Hz"; empty for an index out of range.
String pcLogExportRateText(int rateIndex);

// The rate for the sample times of a channel (microseconds, in order; at
// most the first 2001 count): the commonest interval's power-of-two bucket
// decides; -1 when there is no time at all.
int proposePcLogExportRate(const std::vector<uint64_t>& timesUs);

// Where a finished export is opened.
enum class OpenLogIn : int { Nowhere = 0, Wuxdata = 1, YevPro = 2, Yev = 3, Marv99 = 4, LogPlayback = 5 };
String openLogInName(OpenLogIn value);
// Every choice with its text, in the order the choosers list them.
const std::vector<std::pair<String, OpenLogIn>>& openLogInNames();
// The choice a text names; Nowhere for any other text.
OpenLogIn openLogInFromName(const String& text);

// Finds the log-analysis programs behind OpenLogIn 1 to 4: the argument
// vector that starts one (the file goes last), empty when it is not
// installed. The default finds none.
using PcLogProgramFinder = std::function<std::vector<String>(OpenLogIn)>;
void setPcLogProgramFinder(PcLogProgramFinder finder);
std::vector<String> findPcLogProgram(OpenLogIn value);
// What an export can be opened in now, in the choosers' order: 4, 3, 2 and 1
// when found, 5 always.
std::vector<OpenLogIn> usableOpenLogIn();

struct PCLoggingExportChannelSettings {
    String description;  // the outputs' names, one per line; the channel's name without outputs
    String name;         // the channel's source name
    int rateIndex = 0;
};

struct PCLoggingExportSettings {
    String logPath;
    String outputPath;
    OpenLogIn openIn = OpenLogIn::Nowhere;
    std::vector<PCLoggingExportChannelSettings> channels;

    // Fills the channels from the log at logPath and proposes their rates;
    // false when the log cannot be opened (errorText says why).
    bool loadChannels(String* errorText = nullptr);
};

class PCLoggingExporterImpl {
public:
    explicit PCLoggingExporterImpl(const PCLoggingExportSettings& settings);
    virtual ~PCLoggingExporterImpl();

    // convert, then the reader is closed; exceptions pass to the caller.
    bool exportLog(const std::atomic<bool>* keepRunning = nullptr);
    bool convert(const std::atomic<bool>* keepRunning = nullptr);

    int32_t progressPercent() const;
    int currentChannel() const;
    int channelCount() const;
    // Why the last conversion returned false (empty when it did not).
    const String& failureText() const { return m_failure; }

private:
    RCPtr<DataChannelBase> createDataChannel(std::size_t channel, uint32_t periodMs, bool swap,
                                             const std::atomic<bool>* keepRunning);

    PCLoggingExportSettings m_settings;
    std::unique_ptr<VloChannelReader> m_reader;
    std::unique_ptr<ExportProgress> m_progress;
    int m_progressLimit = 100;
    uint64_t m_startTime = 0;
    uint64_t m_endTime = 0;
    int m_logChannelCount = 0;
    String m_failure;
};

}  // namespace vorn
