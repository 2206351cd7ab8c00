/*
 * Serves a PC log's channels straight from the reader's streams. Loading opens the file and builds
 * markers, channels and laps; later calls seek in a channel's stream for the samples, indices or
 * times asked for. Those seeks move the stream's cursor and block reads share scratch buffers, so
 * they hold the source lock exclusively, while the text getters share it. Stream times are in
 * microseconds and TimeValue counts nanoseconds, hence the factors of 1000. The set-up can also be
 * exported through a temporary STF document that is opened again as the result.
 */
#include "logdata/formats/LogDataSourceVlo.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Translator.h"
#include "framework/services/system/DateTime.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/files/TemporaryFileNamer.h"
#include "logdata/formats/StfFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/LogValueTypes.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace yev {

namespace {

// The exclusive hold the stream operations need; a thread that already holds
// the lock (the base's load, which may ask a channel's duration) goes on
// under its own hold.
class ExclusiveHold {
public:
    // m_taken remembers whether this object took the lock, so the destructor releases only its own
    // hold and a nested one leaves the outer hold in place.
    explicit ExclusiveHold(ReadWriteLock& lock) : m_lock(lock), m_taken(!lock.heldByCurrentThread()) {
        if (m_taken) m_lock.lockWrite();
    }
    ~ExclusiveHold() {
        if (m_taken) m_lock.unlockWrite();
    }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    ReadWriteLock& m_lock;
    bool m_taken;
};

// The shared counterpart, for reads that leave the streams' cursors alone: several may run
// together, but none beside an exclusive hold. A thread already holding the lock takes nothing
// more.
class VloSharedHold {
public:
    explicit VloSharedHold(ReadWriteLock& lock) : m_lock(lock), m_taken(!lock.heldByCurrentThread()) {
        if (m_taken) m_lock.lockRead();
    }
    ~VloSharedHold() {
        if (m_taken) m_lock.unlockRead();
    }
    VloSharedHold(const VloSharedHold&) = delete;
    VloSharedHold& operator=(const VloSharedHold&) = delete;

private:
    ReadWriteLock& m_lock;
    bool m_taken;
};

// Samples per pass of the 8-byte path in readSamples. It sizes two stack arrays of 64 * 8 = 512
// bytes each, so that path needs no heap buffer of its own.
constexpr uint32_t kChunk = 64;

}  // namespace

LogDataSourceVlo::LogDataSourceVlo(LogDataSourceHost* host, LogDataSourceServices services)
    : LogDataSource(host, services) {}

// close is called here and not left to the base's destructor, because by then virtual calls no
// longer reach this class's overrides and m_reader is already gone.
LogDataSourceVlo::~LogDataSourceVlo() {
    // A limits job still running on a channel reads through this format.
    close();
    m_reader.close();
}

void LogDataSourceVlo::headerText(vorn::String& out) {
    VloSharedHold hold(sourceLock());
    out = m_reader.channelReader().notes;
}

void LogDataSourceVlo::notesXml(vorn::String& out) {
    VloSharedHold hold(sourceLock());
    out = m_reader.channelReader().notesXml;
}

// Changes only the text the reader holds in memory, since save writes nothing. A later writeToStf
// puts the changed text into the exported notes.
void LogDataSourceVlo::setHeaderText(const vorn::String& text) {
    ExclusiveHold hold(sourceLock());
    m_reader.channelReader().notes = text;
}

void LogDataSourceVlo::setNotesXml(const vorn::String& text) {
    ExclusiveHold hold(sourceLock());
    m_reader.channelReader().notesXml = text;
}

void LogDataSourceVlo::setLoggerVersion(const vorn::String& text) {
    ExclusiveHold hold(sourceLock());
    m_reader.channelReader().loggerVersion = text;
}

void LogDataSourceVlo::setLoggerSerial(const vorn::String& text) {
    ExclusiveHold hold(sourceLock());
    m_reader.channelReader().loggerSerial = text;
}

// Fails for every call and ignores the file name; error may be null.
bool LogDataSourceVlo::save(vorn::String* error, const vorn::String&) {
    if (error) *error = vorn::tr("Cannot save VLO files yet.");
    return false;
}

// Reads up to request.count samples from request.start and returns how many came. nextIndex is the
// record after the last one read; on the early returns it keeps the caller's value, so look at it
// only after a read that got past them.
uint32_t LogDataSourceVlo::readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) {
    ExclusiveHold hold(sourceLock());
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.outputInfos().size()) return 0;
    vorn::VloReaderStream& s = m_reader.streamFor(channelIndex);
    const uint64_t r = s.recordSize();
    // The record size divides the cursor position at the end, so zero has to leave here.
    if (r == 0) return 0;
    // Records of one stream have equal size, so an index turns into a byte offset: sample 10 of
    // 12-byte records starts at byte 120.
    s.seekToByte(request.start * r);
    // The times are a pass of their own over the records' offsets and a
    // conversion each: a reader that can wait for them asks for them apart,
    // when it needs them, and a read of values alone never makes them. A
    // seek's block keeps them, as the seek looks at them straight away.
    const bool timesOnly = request.timesOnly;
    const bool deferred = request.defersTimes && !request.answersSeek && !timesOnly && !request.times.empty();
    // Tells the caller that request.times was not filled by this read and has to be asked for
    // separately with timesOnly.
    if (deferred) request.timesPending = true;
    const bool withTimes = !request.times.empty() && !deferred;
    std::vector<uint64_t>& times = m_times;
    uint32_t read = 0;
    // A read of times alone can't deliver more than the times array holds: a count of 500 with
    // room for 200 reads 200.
    const uint32_t wanted = timesOnly ? static_cast<uint32_t>(std::min<std::size_t>(request.count, request.times.size()))
                                      : request.count;
    // Type 0x48 is the 8-byte case that goes out as doubles or as tagged samples; other types go
    // out as raw elements in the branch below.
    if (request.descriptor.rawType == 0x48) {
        uint64_t values[kChunk];
        uint64_t chunkTimes[kChunk];
        if (!timesOnly && request.samples.size() < wanted) request.samples.resize(wanted);
        // The reader takes the doubles as they are stored.
        const bool asValues = !timesOnly && request.acceptsValues && request.values.size() >= wanted;
        // 150 samples are read as 64, 64 and 22. A pass may give fewer than asked, and read
        // advances by what came, so the next pass continues without a gap.
        while (read < wanted) {
            const uint32_t n = std::min(kChunk, wanted - read);
            const uint32_t got = s.readWidth8(values, withTimes ? chunkTimes : nullptr, n);
            // The 64-bit patterns are copied unchanged; no number is converted.
            if (asValues) {
                std::memcpy(request.values.data() + read, values, std::size_t(got) * 8);
                request.valuesHeld = true;
            }
            for (uint32_t k = 0; k < got; ++k) {
                if (!asValues && !timesOnly) {
                    request.samples[read + k].type = 0x48;
                    request.samples[read + k].payload = values[k];
                }
                // The times array may be shorter than the block; the samples beyond it simply get
                // no time.
                if (withTimes && read + k < request.times.size())
                    request.times[read + k] = TimeValue(static_cast<int64_t>(chunkTimes[k] * 1000));
            }
            read += got;
            // At the end of the stream nothing more comes, and without this the loop would never
            // finish.
            if (got == 0) break;
        }
    } else if (!request.raw.empty() && request.elementSize >= 1 && request.elementSize <= 8) {
        // The raw buffer limits the read as well: 1000 bytes hold 250 elements of 4 bytes, so a
        // request for 300 reads 250.
        const uint32_t fit = static_cast<uint32_t>(std::min<uint64_t>(wanted, request.raw.size() / request.elementSize));
        if (withTimes) times.resize(fit);
        // The times alone leave the block's elements as they are.
        uint8_t* elements = request.raw.data();
        // readWidth delivers elements along with times, so a read of times alone sends them to a
        // scratch buffer and the block keeps what it had.
        if (timesOnly) {
            m_rawScratch.resize(std::size_t(fit) * request.elementSize);
            elements = m_rawScratch.data();
        }
        read = s.readWidth(request.elementSize, elements, withTimes ? times.data() : nullptr, fit);
        if (withTimes) {
            // Through locals: the stores could alias the vectors' own pointers.
            const uint64_t* from = times.data();
            TimeValue* to = request.times.data();
            const std::size_t n = std::min<std::size_t>(read, request.times.size());
            for (std::size_t k = 0; k < n; ++k)
                to[k] = TimeValue(static_cast<int64_t>(from[k] * 1000));
        }
    }
    // Taken from the cursor and not from start + read, so it tells where the stream really stands.
    nextIndex = s.cursorPosition() / r;
    return read;
}

// Gives the sample at or before a time on a fixed-rate stream, or the one the stream's own seek
// finds otherwise. False means no such open channel, and index is then untouched.
bool LogDataSourceVlo::indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) {
    ExclusiveHold hold(sourceLock());
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.outputInfos().size()) return false;
    // Times before the log's start count as its start; a negative value would turn huge in the
    // unsigned casts below.
    const int64_t t = std::max<int64_t>(time.count, 0);
    vorn::VloReaderStream& s = m_reader.streamFor(channelIndex);
    if (s.fixedRate()) {
        // A period that rounds to 0 µs puts every time on the first sample.
        const int64_t period = static_cast<int64_t>(s.periodMicroseconds()) * 1000;
        // Pure arithmetic that leaves the cursor alone: with a 10 ms period, 25 ms gives 25000000
        // / 10000000 = sample 2.
        index = period > 0 ? static_cast<uint64_t>(t / period) : 0;
    } else {
        s.seekTime(static_cast<uint64_t>(t / 1000));
        index = s.recordSize() ? s.cursorPosition() / s.recordSize() : 0;
    }
    return true;
}

// The reverse of indexAtTime. Time 0 is also the answer for a closed log, an unknown channel or a
// failed seek or read, so callers can't tell these from the first sample.
void LogDataSourceVlo::timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) {
    ExclusiveHold hold(sourceLock());
    time = TimeValue(0);
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.outputInfos().size()) return;
    vorn::VloReaderStream& s = m_reader.streamFor(channelIndex);
    if (s.fixedRate()) {
        // Sample 3 at a period of 10000 µs lies at 10000 * 3 * 1000 = 30000000 ns.
        time = TimeValue(static_cast<int64_t>(s.periodMicroseconds() * sampleIndex * 1000));
        return;
    }
    uint64_t us = 0;
    if (s.seekToByte(sampleIndex * s.recordSize()) && s.readTime(us)) time = TimeValue(static_cast<int64_t>(us * 1000));
}

// The duration is the end time of the stream the channel's data is stored in, or 0 when there is
// no such stream.
void LogDataSourceVlo::channelDuration(TimeValue& time, LogChannel& channel) {
    ExclusiveHold hold(sourceLock());
    time = TimeValue(0);
    if (!isOpen() || !m_reader.isOpen()) return;
    const LogChannelInfoPtr info = channel.info();
    // A channel derived from another may have no stream of its own, so its root source is asked
    // first and its own record serves only when there is no root.
    const LogChannelInfoPtr root = info ? info->rootSource() : LogChannelInfoPtr();
    const LogChannelInfo* stored = root ? root.get() : info.get();
    if (!stored || stored->streamIndex < 0 ||
        static_cast<std::size_t>(stored->streamIndex) >= m_reader.channelReader().streamCount())
        return;
    time = TimeValue(static_cast<int64_t>(
        m_reader.channelReader().stream(static_cast<std::size_t>(stored->streamIndex)).endTime() * 1000));
}

// Minutes are padded to two digits but hours are not, so nine hours and five minutes give 9:05.
vorn::String vloExportText(const vorn::String& ecuType, const vorn::String& ecuVersion, const vorn::String& notes,
                           const vorn::LocalSystemTime& now) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 1 to 12 gives an empty name instead of an index beyond the table.
    const char* month = now.month >= 1 && now.month <= 12 ? months[now.month - 1] : "";
    const vorn::String date = vorn::String("%1 %2 %3").arg(uint64_t(now.day)).arg(vorn::String(month)).arg(uint64_t(now.year));
    const vorn::String time =
        vorn::String("%1:%2").arg(uint64_t(now.hour)).arg(vorn::String(wxString::Format("%02u", unsigned(now.minute))));
    vorn::String text = vorn::tr("PC log of ECU type '%1' version '%2'\r\nConverted to STF format on %3 at %4\r\n");
    text = text.arg(ecuType).arg(ecuVersion).arg(date).arg(time);
    // The notes are joined on after the placeholders are filled, so a percent sign in them stays
    // as written.
    return text + notes;
}

// Builds a logger tree of sources, rate groups, sensors and outputs, saves it to a temporary file
// and opens that into file. Failures are thrown; the return value is true whenever it returns.
bool LogDataSourceVlo::writeToStf(stf::File& file) {
    ExclusiveHold hold(sourceLock());
    namespace ids = vorncom::stf;
    const vorn::String path = newTemporaryFile(vorn::String("vlo-export"));
    // The document is read into memory, so the file goes whatever happens.
    struct Remove {
        vorn::String path;
        // Runs on exceptions too. Locals are destroyed in reverse order, so the session declared
        // below is gone before its file is deleted.
        ~Remove() { vorn::deleteFile(path); }
    } remove{path};

    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(6);
    if (!logger) throw vorn::Exception(vorn::String("Could not make the logger item"));
    const vorn::VloChannelReader& r = m_reader.channelReader();
    logger.setValue<uint32_t>(ids::VID_TIME_MS, uint32_t(r.endTimeUs() * 1000 / 1000000));
    for (const LogChannelInfoPtr& stored : m_reader.storedInfos()) {
        // A stored channel without outputs would leave a source and a rate group that nothing
        // refers to.
        if (stored->outputs().empty()) continue;
        const vorn::String name = stored->name + vorn::String("_SRC");
        Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
        source.setUtf16(ids::VID_NAME, name);
        source.setValue<uint16_t>(ids::VID_COMCODE, stored->comcode);
        Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
        group.setUtf16(ids::VID_NAME, name);
        group.setValue<uint8_t>(ids::VID_RATE_INDEX, 4);
        for (const LogChannelInfoPtr& output : stored->outputs()) {
            // Kept in a local so that the sensor lives as long as the reference s made from it.
            const vorn::RCPtr<LogSensorInfo> ref = output->sensorInfoRef();
            const auto* sensor = dynamic_cast<const LogSensorInformation*>(ref.get());
            const LogSensorInformation none;
            // A missing sensor, or one of another type, is exported with the values of a
            // default-made one.
            const LogSensorInformation& s = sensor ? *sensor : none;
            uint16_t tid = (s.flags & LogSensorInfoMixin::RationalScaling) ? ids::TID_SENSOR_288 : ids::TID_SENSOR_SCALAR;
            vorn::String suffix("_SC");
            // The function kinds override the choice between scalar and rational above, and a
            // table wins over a string when both flags are set.
            if (s.flags & LogSensorInfoMixin::HasFunctionTable) {
                tid = ids::TID_SENSOR_FUNCTION;
                suffix = vorn::String("_FT");
            } else if (s.flags & LogSensorInfoMixin::HasFunctionString) {
                tid = ids::TID_SENSOR_132;
                suffix = vorn::String("_FS");
            }
            Corvane5::Item item = logger.appendChild(tid);
            item.setUtf16(ids::VID_NAME, output->name + suffix);
            // Only the scalar and rational sensors carry a factor, offset and mask; the function
            // kinds skip them.
            if (tid == ids::TID_SENSOR_SCALAR || tid == ids::TID_SENSOR_288) {
                item.setValue<double>(ids::VID_FACTOR, s.scaling.A().toDouble());
                item.setValue<double>(ids::VID_OFFSET, s.scaling.B().toDouble());
                // The mask is written in three widths, and the narrower ones keep the low bits:
                // 0x1FFFF becomes 0xFFFF here and stays whole in the next two.
                item.setValue<uint16_t>(ids::VID_SENSOR_MASK, uint16_t(s.bitmask));
                item.setValue<uint32_t>(10016, uint32_t(s.bitmask));
                item.setValue<uint64_t>(ids::VID_BITMASK, s.bitmask);
            }
            item.setValue<double>(ids::VID_MIN, s.min);
            item.setValue<double>(ids::VID_MAX, s.max);
            item.setValue<uint8_t>(ids::VID_SECOND_FLAG, s.isSigned() ? 1 : 0);
            item.setValue<uint8_t>(ids::VID_NARROW, 10);
            group.setValue<uint8_t>(ids::VID_NARROW, 10);
            Corvane5::Item out = logger.appendChild(ids::TID_OUTPUT);
            out.setUtf16(ids::VID_NAME, output->name);
            stf::writeUuid(out, output->channelId);
            out.setValue<uint8_t>(ids::VID_RATE_INDEX, 4);
            // Both targets must exist before the output can refer to them, which is why the source
            // and sensor items are made first.
            out.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
            out.createReference(ids::REF_SENSOR, ids::VID_NAME, item);
        }
    }
    Corvane5::Item notes = session.root().appendChild(ids::TID_NOTES);
    notes.setUtf16(ids::VID_TEXT, vloExportText(r.ecuType, r.ecuVersion, r.notes, vorn::localNowSystemTime()));
    // The document has to be on disk and the session closed before the file is opened again below.
    session.check(session.save(path), vorn::String("Saving the exported set-up"));
    session.close();
    // An open that reports failure is still accepted if it produced a logger item; only a file
    // without one is an error.
    if (!file.open(path, false) && file.loggerItem().isNull())
        throw vorn::Exception(file.errorText());
    return true;
}

void LogDataSourceVlo::createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) { out.reset(); }

// Refuses every range and never calls progress; the log stays as it was.
bool LogDataSourceVlo::trim(const TRange&, const std::function<void(double)>&, const uint8_t*) {
    ExclusiveHold hold(sourceLock());
    return false;
}

// A failed open doesn't end the load: markers, channels and laps are still built from whatever the
// reader holds, and the result tells the caller of the failure.
bool LogDataSourceVlo::load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) {
    clearActiveIfManaged();
    const bool opened = m_reader.open(path);
    // The reader's reason is the user's only clue to a damaged log.
    if (!opened && error) *error = m_reader.errorText();
    setLoadedLapMarkerKind(32);
    std::deque<LogDataMarker> markers;
    for (const vorn::VloMarkerRecord& m : m_reader.channelReader().markers()) {
        const TimeValue at(static_cast<int64_t>(m.timeMs * 1000000));
        // Record kind 0 is a lap marker and gets the lap kind 32 set above; others are numbered
        // from zero, so kind 3 becomes marker 2. A time of 1500 ms becomes 1500000000 ns.
        LogDataMarker marker = m.kind == 0 ? newMarker(255, at) : newMarker(int32_t(m.kind) - 1, at);
        if (m.kind == 0) marker.kind = 32;
        marker.note = m.text;
        markers.push_back(marker);
    }
    // Stable, so markers with equal times keep the order they have in the file.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const LogDataMarker& a, const LogDataMarker& b) { return a.time.count < b.time.count; });
    loadMarkers(markers);
    buildChannels(set);
    indexChannels(set);
    rebuildLaps();
    return opened;
}

void LogDataSourceVlo::unload() {
    // The base closes without the lock; a reader still inside a read (a plot
    // or limits worker) finishes before the streams go.
    ExclusiveHold hold(sourceLock());
    m_reader.close();
}

void LogDataSourceVlo::info(LogDataSourceInfo& out) {
    out.channelCount = static_cast<uint32_t>(m_reader.outputInfos().size());
    out.duration = TimeValue(static_cast<int64_t>(m_reader.channelReader().endTimeUs() * 1000));
    out.lapMarkerKind = lapMarkerKind();
}

LogChannelInfoPtr LogDataSourceVlo::channelInfo(uint32_t index) {
    // An index past the last output gives a null pointer, not an exception.
    if (index >= m_reader.outputInfos().size()) return LogChannelInfoPtr();
    // The reader's record itself: a channel never changes the record it was
    // given (it publishes a changed copy), so a copy per channel would only
    // cost a wide log another record and sensor each.
    return m_reader.outputInfos()[index];
}

void registerVloLogFormat(LogDataSourceServices services) {
    // Each code gets its own factory. The services are captured by value because the factories are
    // called long after this function's parameter is gone.
    for (int code : kVloTypeCodes)
        registerLogDataSource(code, [services](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new LogDataSourceVlo(host, services));
        });
}

}  // namespace yev
