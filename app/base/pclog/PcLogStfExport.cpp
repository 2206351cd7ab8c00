/*
 * Turns a recorded PC log into an STF document, and supplies the rate texts, rate proposals and
 * lists of target programs that go with such an export. loadChannels opens the log, names its
 * channels and passes the first sample times of those with outputs to proposePcLogExportRate. An
 * export runs through exportLog, which wraps convert: it checks the rates, builds the item tree in
 * a session, has createDataChannel resample each stream, and then saves. The reader, the time
 * range and the progress record are members shared by these steps, so the reader must be open and
 * the range set before a channel is filled.
 */
#include "app/base/pclog/PcLogStfExport.h"

#include "app/base/pclog/PcLogExportChannels.h"
#include "ecu/definition/Var.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Translator.h"
#include "framework/services/system/DateTime.h"
#include "logdata/formats/LogDataSourceVlo.h"
#include "logdata/formats/VloSampleStreams.h"
#include "logdata/formats/vlo/VloReader.h"

#include <algorithm>
#include <bit>

namespace vorn {

namespace ids = vorncom::stf;

namespace {

constexpr uint16_t kTidLog = 3;
constexpr int kVidSourceComcode32 = 10030;
constexpr int kVidMask32 = 10016;
constexpr int kVidMinType = 6059;
constexpr int kVidMinRaw = 13503;
constexpr int kVidMaxType = 6061;
constexpr int kVidMaxRaw = 13505;

// Returns null when the log does not open. The reason goes to error if the caller gave a pointer,
// and a successful open leaves that text untouched.
std::unique_ptr<VloChannelReader> openReader(const String& path, String* error) {
    auto reader = std::make_unique<VloChannelReader>(&yev::makeVloReaderStreamFor);
    if (!reader->open(path)) {
        if (error) *error = reader->errorText();
        return nullptr;
    }
    return reader;
}

// A decoder's limit as a double, and its raw form for integer limits.
void writeLimit(Corvane5::Item& item, int vid, int typeVid, int rawVid, const vorncom::Var& limit) {
    // The double is written for every limit, but it holds integers exactly only up to 2^53.
    // Integer limits therefore also get their type and raw payload below.
    item.setValue<double>(vid, limit.toDouble());
    if ((limit.type() & 0x40) == 0) {
        item.setValue<uint8_t>(typeVid, vorncom::toStoreValueType(limit.type(), false));
        item.setValue<uint64_t>(rawVid, limit.payload());
    }
}

// The outputs of PC logs carry no bit strings, so their decoders are the
// other three kinds.
Corvane5::Item writeDecoder(Corvane5::Item& log, const VloOutputChannel& o) {
    Corvane5::Item item;
    // The order of the tests decides the kind: a function string wins over a function table, and
    // scaling is what remains when neither is set. The name suffix follows the kind.
    if (o.functionString) {
        item = log.appendChild(ids::TID_SENSOR_132);
        item.setUtf16(ids::VID_NAME, o.name + String("_Enum"));
        o.functionString->writeStore(item);
    } else if (o.functionTable) {
        item = log.appendChild(ids::TID_SENSOR_FUNCTION);
        item.setUtf16(ids::VID_NAME, o.name + String("_FT"));
        o.functionTable->storeInto(item);
    } else {
        item = log.appendChild(o.adjustedScaling.isLinear() ? ids::TID_SENSOR_SCALAR : ids::TID_SENSOR_288);
        item.setUtf16(ids::VID_NAME, o.name + String("_SC"));
        o.adjustedScaling.writeCorvane(item);
    }
    if (o.endianSwap) item.setValue<uint8_t>(ids::VID_ENDIAN, 1);
    // The same mask is stored at three widths, and the narrower ones keep just the low bits:
    // 0x12345 becomes 0x2345 in the 16-bit value. A zero mask means no masking and writes none of
    // them.
    if (o.bitmask != 0) {
        item.setValue<uint16_t>(ids::VID_SENSOR_MASK, uint16_t(o.bitmask));
        item.setValue<uint32_t>(kVidMask32, uint32_t(o.bitmask));
        item.setValue<uint64_t>(ids::VID_BITMASK, o.bitmask);
    }
    writeLimit(item, ids::VID_MIN, kVidMinType, kVidMinRaw, o.min);
    writeLimit(item, ids::VID_MAX, kVidMaxType, kVidMaxRaw, o.max);
    item.setValue<uint8_t>(ids::VID_SECOND_FLAG, o.isSigned ? 1 : 0);
    item.setValue<uint8_t>(ids::VID_NARROW, o.size == 1 ? 1 : o.size == 2 ? 0 : 10);
    return item;
}

}  // namespace

String pcLogExportRateText(int rateIndex) {
    if (rateIndex < 0 || rateIndex >= int(kPcLogExportPeriodsMs.size())) return String();
    // Index 0 is 1 ms, so 1000 Hz, shown as "1 KHz"; index 4 is 20 ms and gives "50 Hz". %g keeps
    // whole numbers free of trailing zeros.
    const double hz = 1000.0 / kPcLogExportPeriodsMs[size_t(rateIndex)];
    String text = hz >= 1000 ? tr("%1 KHz") : tr("%1 Hz");
    text.Replace("%1", String::Format("%g", hz >= 1000 ? hz / 1000 : hz));
    return text;
}

const std::vector<std::pair<String, OpenLogIn>>& openLogInNames() {
    // The texts are kept untranslated and pass through tr at each lookup. The order matters too,
    // since usableOpenLogIn walks this list to build its result.
    static const std::vector<std::pair<String, OpenLogIn>> names = {
        {String("-"), OpenLogIn::Nowhere},         {String("MARV99"), OpenLogIn::Marv99},
        {String("YEV"), OpenLogIn::Yev},           {String("Yev Pro"), OpenLogIn::YevPro},
        {String("Wuxdata"), OpenLogIn::Wuxdata},   {String("Log Playback"), OpenLogIn::LogPlayback},
    };
    return names;
}

String openLogInName(OpenLogIn value) {
    for (const auto& [text, choice] : openLogInNames())
        if (choice == value) return tr(text);
    return String();
}

OpenLogIn openLogInFromName(const String& text) {
    // Accepts both the plain and the translated text, so a name stored in either form finds its
    // choice.
    for (const auto& [name, choice] : openLogInNames())
        if (name == text || tr(name) == text) return choice;
    return OpenLogIn::Nowhere;
}

namespace {
// Holds the one finder shared by the functions below. It is an empty std::function until one is
// set, and calling an empty one throws, so findPcLogProgram tests it first.
PcLogProgramFinder& programFinder() {
    static PcLogProgramFinder finder;
    return finder;
}
}  // namespace

void setPcLogProgramFinder(PcLogProgramFinder finder) { programFinder() = std::move(finder); }

std::vector<String> findPcLogProgram(OpenLogIn value) {
    if (value == OpenLogIn::Nowhere || value == OpenLogIn::LogPlayback || !programFinder()) return {};
    return programFinder()(value);
}

std::vector<OpenLogIn> usableOpenLogIn() {
    std::vector<OpenLogIn> out;
    // Asks the finder about each external program on every call, so the answer reflects what is
    // found at that moment. LogPlayback needs no program and is appended last, so the result is
    // not empty.
    for (const auto& [text, v] : openLogInNames())
        if (v != OpenLogIn::Nowhere && v != OpenLogIn::LogPlayback && !findPcLogProgram(v).empty()) out.push_back(v);
    out.push_back(OpenLogIn::LogPlayback);
    return out;
}

// Sorts the intervals into power-of-two buckets of milliseconds and takes the lowest bucket that
// is well filled, not simply the fullest. With 100 intervals in bucket 6 and 30 in bucket 3, the
// threshold is 25, bucket 3 is chosen and its lower edge is 8 ms. The first longer period is 10
// ms, so the result is index 2, 5 ms. Returns -1 with fewer than two times or when no time exceeds
// the one before it.
int proposePcLogExportRate(const std::vector<uint64_t>& timesUs) {
    if (timesUs.size() < 2) return -1;
    std::array<uint64_t, 16> buckets{};
    const std::size_t last = std::min<std::size_t>(timesUs.size(), 2001);
    uint64_t previous = timesUs[0];
    bool counted = false;
    for (std::size_t i = 1; i < last; ++i) {
        const uint64_t t = timesUs[i];
        // Equal or backward times are not counted, and the unsigned subtraction below relies on
        // that. previous still moves on, so the next interval is measured from the time just read.
        if (t > previous) {
            const uint64_t ms = (t - previous) / 1000;
            // The bucket is the floor of log2: 20 ms lands in bucket 4, which spans 16 to 31 ms.
            // Zero needs its own case because countl_zero(0) is 64 and would give -1. Everything
            // from 32768 ms up shares bucket 15.
            const int bucket = ms == 0 ? 0 : std::min(63 - std::countl_zero(ms), 15);
            ++buckets[size_t(bucket)];
            counted = true;
        }
        previous = t;
    }
    if (!counted) return -1;
    std::size_t top = 0;
    for (std::size_t k = 1; k < buckets.size(); ++k)
        if (buckets[k] > buckets[top]) top = k;
    // At least 1, so that empty buckets do not qualify. The fullest bucket meets its own
    // threshold, which guarantees that the loop below stops inside the array.
    const uint64_t threshold = std::max<uint64_t>(buckets[top] / 4, 1);
    std::size_t b = 0;
    while (buckets[b] < threshold) ++b;
    const uint64_t limit = uint64_t(1) << b;
    // Picks the longest period that does not exceed the bucket's lower edge, so the proposal tends
    // to sample faster than the recording. Steady 20 ms spacing gives an edge of 16 and thus index
    // 3, 10 ms. An edge above 1000 falls through to the last index.
    for (std::size_t i = 0; i < kPcLogExportPeriodsMs.size(); ++i)
        if (kPcLogExportPeriodsMs[i] > limit) return i == 0 ? 0 : int(i - 1);
    return int(kPcLogExportPeriodsMs.size() - 1);
}

bool PCLoggingExportSettings::loadChannels(String* errorText) {
    std::unique_ptr<VloChannelReader> reader = openReader(logPath, errorText);
    if (!reader) return false;
    // Resizing keeps the entries already present, so a rate index set earlier survives wherever no
    // new proposal is made. New entries start at index 0. If the log does not open, the list is
    // not touched.
    channels.resize(reader->streamCount());
    for (std::size_t i = 0; i < reader->streamCount(); ++i) {
        VloReaderStream& stream = reader->stream(i);
        const VloSourceChannel& source = stream.index().source;
        PCLoggingExportChannelSettings& entry = channels[i];
        entry.name = source.srcName;
        if (source.outputs.empty()) {
            entry.description = entry.name;
            // Without outputs no rate is proposed, and the entry keeps the index it has.
            continue;
        }
        entry.description.clear();
        for (std::size_t k = 0; k < source.outputs.size(); ++k) {
            if (k) entry.description += String("\n");
            entry.description += source.outputs[k].name;
        }
        std::vector<uint64_t> times;
        times.reserve(2001);
        // Reading starts from the beginning and ends after 2001 times, the most that
        // proposePcLogExportRate looks at, so a long log is not read through here.
        stream.seekTime(0);
        uint64_t t = 0;
        while (times.size() < 2001 && stream.readTime(t)) times.push_back(t);
        const int proposed = proposePcLogExportRate(times);
        if (proposed >= 0) entry.rateIndex = proposed;
    }
    return true;
}

// The settings are copied, so later changes to the caller's object do not reach this exporter.
PCLoggingExporterImpl::PCLoggingExporterImpl(const PCLoggingExportSettings& settings)
    : m_settings(settings), m_progress(std::make_unique<ExportProgress>()) {}

// Defined here because the header only forward-declares the reader and progress types, and
// unique_ptr needs them complete to delete them.
PCLoggingExporterImpl::~PCLoggingExporterImpl() = default;

// The percentage belongs to the current channel: convert sets it back to 0 at the start of each
// one. An overall display has to combine it with currentChannel and channelCount.
int32_t PCLoggingExporterImpl::progressPercent() const { return m_progress->percent.load(); }
int PCLoggingExporterImpl::currentChannel() const { return m_progress->currentChannel; }
int PCLoggingExporterImpl::channelCount() const { return m_progress->channelCount; }

bool PCLoggingExporterImpl::exportLog(const std::atomic<bool>* keepRunning) {
    // The guard closes the reader on every way out, including an exception from convert. A direct
    // call to convert leaves the reader open.
    struct CloseReader {
        std::unique_ptr<VloChannelReader>& reader;
        ~CloseReader() { reader.reset(); }
    } close{m_reader};
    return convert(keepRunning);
}

RCPtr<DataChannelBase> PCLoggingExporterImpl::createDataChannel(std::size_t channel, uint32_t periodMs, bool swap,
                                                                const std::atomic<bool>* keepRunning) {
    VloReaderStream& stream = m_reader->stream(channel);
    const uint32_t code = stream.index().typeCode;
    // The argument serves only to pick T. Integers are handled as unsigned types of the same
    // width; their signedness is recorded with the decoder in writeDecoder.
    auto fill = [&](auto tag) -> RCPtr<DataChannelBase> {
        using T = decltype(tag);
        RCPtr<DataChannel<T>> data(new DataChannel<T>());
        ExportChannelFiller<T>(*data, stream, m_startTime, m_endTime, periodMs, swap, *m_progress, keepRunning).run();
        return RCPtr<DataChannelBase>(data.get());
    };
    if (code == vorncom::kTypeFloat) return fill(float());
    if (code == vorncom::kTypeDouble) return fill(double());
    const int32_t size = stream.index().source.size;
    switch (size) {
    case 1: return fill(uint8_t());
    case 2: return fill(uint16_t());
    case 3: return fill(types::uint24());
    case 4: return fill(uint32_t());
    case 8: return fill(uint64_t());
    default: break;
    }
    String text = tr("Unhandled element size (%0) for channel \"%1\"");
    text.Replace("%0", String::Format("%d", int(size)));
    text.Replace("%1", stream.index().source.srcName);
    // This exception leaves convert as well, and m_failure stays empty in that case. Callers have
    // to handle both a false result and an exception.
    throw Exception(text);
}

bool PCLoggingExporterImpl::convert(const std::atomic<bool>* keepRunning) {
    m_failure.clear();
    m_reader = openReader(m_settings.logPath, &m_failure);
    if (!m_reader) return false;
    const int count = int(m_reader->streamCount());
    m_progress->channelCount = count;
    m_logChannelCount = count;

    // Channels for which the settings have no entry use the default index 4, 20 ms. Settings
    // beyond the log's channel count are ignored. All rates are checked before the session is
    // created, so a bad one ends the export with nothing written.
    std::vector<int> rates(size_t(count), kPcLogExportDefaultRate);
    std::vector<uint32_t> periods(size_t(count), kPcLogExportPeriodsMs[kPcLogExportDefaultRate]);
    for (std::size_t i = 0; i < m_settings.channels.size() && int(i) < count; ++i) {
        const int r = m_settings.channels[i].rateIndex;
        // A negative index is as far outside the table as one above 9.
        if (r < 0 || r > 9) {
            m_failure = tr("Invalid export rate %0 for channel \"%1\"")
                            .arg(String(String::Format("%d", r)))
                            .arg(m_settings.channels[i].name);
            return false;
        }
        rates[i] = r;
        periods[i] = kPcLogExportPeriodsMs[size_t(r)];
    }

    Corvane5::Session session;
    Corvane5::Item root = session.root();
    Corvane5::Item log = root.appendChild(kTidLog);
    log.setValue<uint8_t>(ids::VID_ECU_LOG, 1);
    Corvane5::Item ecu = log.appendChild(ids::TID_IDENTITY);
    ecu.setUtf16(ids::VID_NAME, m_reader->ecuType);
    // Only the first five characters of the version go into the identity item; the notes text at
    // the end receives the whole string.
    ecu.setVersion(m_reader->ecuVersion.mid(0, 5));

    // createDataChannel passes this range to the filler, so it must be set before the channel
    // loop.
    m_startTime = 0;
    m_endTime = m_reader->endTimeUs();
    log.setValue<uint32_t>(ids::VID_TIME_MS, uint32_t(m_endTime / 1000));

    // The store reads the spill files when it saves: every channel that
    // spilled stays until then. One stored from memory was copied into the
    // store and goes at once.
    std::vector<RCPtr<DataChannelBase>> keep;
    for (int i = 0; i < count; ++i) {
        m_progress->currentChannel = i;
        m_progress->percent.store(0);
        VloReaderStream& stream = m_reader->stream(size_t(i));
        const VloSourceChannel& channel = stream.index().source;
        const String s = channel.srcName + String("_SRC");
        uint32_t code = stream.index().typeCode;
        // A stream without a type code uses its width in place of one. The result decides the
        // store type and the swap flag, while createDataChannel reads the stream's own code again
        // to choose the element type.
        if (code == 0) code = stream.index().width;
        const uint8_t storeType = vorncom::toStoreValueType(vorncom::DataType(code), code == 2);
        const uint8_t r = uint8_t(rates[size_t(i)]);

        // Source, data and rate group all carry the name s, and no reference between them is
        // created here. A change to the name has to be made in all three.
        Corvane5::Item source = log.appendChild(ids::TID_SOURCE);
        source.setUtf16(ids::VID_NAME, s);
        source.setValue<uint16_t>(ids::VID_COMCODE, channel.comcode);
        source.setValue<uint32_t>(kVidSourceComcode32, channel.comcode32);
        source.setValue<uint8_t>(ids::VID_DATA_TYPE, storeType);

        Corvane5::Item data = log.appendChild(ids::TID_DATA);
        data.setUtf16(ids::VID_NAME, s);
        RCPtr<DataChannelBase> values = createDataChannel(size_t(i), periods[size_t(i)], code == 2, keepRunning);
        if (!values->store(data))
            throw Exception(tr("Failed to store the samples of channel \"%0\"").arg(channel.srcName));
        if (!values->tempPath().empty()) keep.push_back(values);

        Corvane5::Item rate = log.appendChild(ids::TID_RATE_GROUP);
        rate.setUtf16(ids::VID_NAME, s);
        rate.setValue<uint8_t>(ids::VID_RATE_INDEX, r);

        // One decoder and one output item per output. Both reference targets are named before the
        // output refers to them through VID_NAME.
        for (const VloOutputChannel& o : channel.outputs) {
            Corvane5::Item decoder = writeDecoder(log, o);
            Corvane5::Item output = log.appendChild(ids::TID_OUTPUT);
            output.setUtf16(ids::VID_NAME, o.name);
            output.setValue<uint8_t>(ids::VID_RATE_INDEX, r);
            output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
            output.createReference(ids::REF_SENSOR, ids::VID_NAME, decoder);
        }
    }

    // A marker has no date: year, month and day stay 0, its time of day is
    // its time in the log.
    for (const VloMarkerRecord& marker : m_reader->markers()) {
        const uint32_t t = uint32_t(marker.timeMs);
        Corvane5::Item item = log.appendChild(ids::TID_RUN_RECORD);
        item.setValue<uint16_t>(ids::VID_YEAR, 0);
        item.setValue<uint8_t>(ids::VID_MONTH, 0);
        item.setValue<uint8_t>(ids::VID_DAY, 0);
        // For example, 3725250 ms becomes 1 h, 2 min, 5 s and 250 ms. The hour wraps after a day,
        // so 25 hours shows as 1, while VID_TIME_MS keeps the whole time.
        item.setValue<uint8_t>(ids::VID_HOUR, uint8_t((t / 3600000) % 24));
        item.setValue<uint8_t>(ids::VID_MINUTE, uint8_t((t / 60000) % 60));
        item.setValue<uint8_t>(ids::VID_SECOND, uint8_t((t / 1000) % 60));
        item.setValue<uint16_t>(ids::VID_MILLISECOND, uint16_t(t % 1000));
        item.setValue<uint8_t>(ids::VID_MARKER_KIND, 1);
        item.setValue<uint32_t>(ids::VID_TIME_MS, t);
    }

    Corvane5::Item notes = root.appendChild(ids::TID_NOTES);
    notes.setUtf16(ids::VID_TEXT, yev::vloExportText(m_reader->ecuType, m_reader->ecuVersion, m_reader->notes,
                                                     localNowSystemTime()));

    const int saved = session.save(m_settings.outputPath);
    m_progress->percent.store(m_progressLimit);
    // Zero from save means success. The error text is fetched before the session is closed.
    if (saved != 0) m_failure = session.lastErrorText();
    session.close();
    return saved == 0;
}

}  // namespace vorn
