#include "logdata/formats/LogDataSourceVlo.h"

#include "framework/core/Translator.h"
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

constexpr uint32_t kChunk = 64;

}  // namespace

LogDataSourceVlo::LogDataSourceVlo(LogDataSourceHost* host, LogDataSourceServices services)
    : LogDataSource(host, services) {}

LogDataSourceVlo::~LogDataSourceVlo() { m_reader.close(); }

void LogDataSourceVlo::headerText(vorn::String& out) {
    VloSharedHold hold(sourceLock());
    out = m_reader.channelReader().notes;
}

void LogDataSourceVlo::notesXml(vorn::String& out) {
    VloSharedHold hold(sourceLock());
    out = m_reader.channelReader().notesXml;
}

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

bool LogDataSourceVlo::save(vorn::String* error, const vorn::String&) {
    if (error) *error = vorn::tr("Cannot save VLO files yet.");
    return false;
}

uint32_t LogDataSourceVlo::readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) {
    ExclusiveHold hold(sourceLock());
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.outputInfos().size()) return 0;
    vorn::VloReaderStream& s = m_reader.streamFor(channelIndex);
    const uint64_t r = s.recordSize();
    if (r == 0) return 0;
    s.seekToByte(request.start * r);
    const bool withTimes = !request.times.empty();
    std::vector<uint64_t> times;
    uint32_t read = 0;
    const uint32_t wanted = request.count;
    if (request.descriptor.rawType == 0x48) {
        uint64_t values[kChunk];
        uint64_t chunkTimes[kChunk];
        if (request.samples.size() < wanted) request.samples.resize(wanted);
        while (read < wanted) {
            const uint32_t n = std::min(kChunk, wanted - read);
            const uint32_t got = s.readWidth8(values, withTimes ? chunkTimes : nullptr, n);
            for (uint32_t k = 0; k < got; ++k) {
                request.samples[read + k].type = 0x48;
                request.samples[read + k].payload = values[k];
                if (withTimes && read + k < request.times.size())
                    request.times[read + k] = TimeValue(static_cast<int64_t>(chunkTimes[k] * 1000));
            }
            read += got;
            if (got == 0) break;
        }
    } else if (!request.raw.empty() && request.elementSize >= 1 && request.elementSize <= 8) {
        const uint32_t fit = static_cast<uint32_t>(std::min<uint64_t>(wanted, request.raw.size() / request.elementSize));
        if (withTimes) times.resize(fit);
        read = s.readWidth(request.elementSize, request.raw.data(), withTimes ? times.data() : nullptr, fit);
        for (uint32_t k = 0; withTimes && k < read && k < request.times.size(); ++k)
            request.times[k] = TimeValue(static_cast<int64_t>(times[k] * 1000));
    }
    nextIndex = s.cursorPosition() / r;
    return read;
}

bool LogDataSourceVlo::indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) {
    ExclusiveHold hold(sourceLock());
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.outputInfos().size()) return false;
    const int64_t t = std::max<int64_t>(time.count, 0);
    vorn::VloReaderStream& s = m_reader.streamFor(channelIndex);
    if (s.fixedRate()) {
        // A period that rounds to 0 µs puts every time on the first sample.
        const int64_t period = static_cast<int64_t>(s.periodMicroseconds()) * 1000;
        index = period > 0 ? static_cast<uint64_t>(t / period) : 0;
    } else {
        s.seekTime(static_cast<uint64_t>(t / 1000));
        index = s.recordSize() ? s.cursorPosition() / s.recordSize() : 0;
    }
    return true;
}

void LogDataSourceVlo::timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) {
    ExclusiveHold hold(sourceLock());
    time = TimeValue(0);
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.outputInfos().size()) return;
    vorn::VloReaderStream& s = m_reader.streamFor(channelIndex);
    if (s.fixedRate()) {
        time = TimeValue(static_cast<int64_t>(s.periodMicroseconds() * sampleIndex * 1000));
        return;
    }
    uint64_t us = 0;
    if (s.seekToByte(sampleIndex * s.recordSize()) && s.readTime(us)) time = TimeValue(static_cast<int64_t>(us * 1000));
}

void LogDataSourceVlo::channelDuration(TimeValue& time, LogChannel& channel) {
    ExclusiveHold hold(sourceLock());
    time = TimeValue(0);
    if (!isOpen() || !m_reader.isOpen()) return;
    const LogChannelInfoPtr info = channel.info();
    const LogChannelInfoPtr root = info ? info->rootSource() : LogChannelInfoPtr();
    const LogChannelInfo* stored = root ? root.get() : info.get();
    if (!stored || stored->streamIndex < 0 ||
        static_cast<std::size_t>(stored->streamIndex) >= m_reader.channelReader().streamCount())
        return;
    time = TimeValue(static_cast<int64_t>(
        m_reader.channelReader().stream(static_cast<std::size_t>(stored->streamIndex)).endTime() * 1000));
}

bool LogDataSourceVlo::writeToStf(stf::File&) { return false; }

void LogDataSourceVlo::createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) { out.reset(); }

bool LogDataSourceVlo::trim(const TRange&, const std::function<void(double)>&, const uint8_t*) {
    ExclusiveHold hold(sourceLock());
    return false;
}

bool LogDataSourceVlo::load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) {
    clearActiveIfManaged();
    const bool opened = m_reader.open(path);
    // The reader's reason is the user's only clue to a damaged log.
    if (!opened && error) *error = m_reader.errorText();
    setLoadedLapMarkerKind(32);
    std::deque<LogDataMarker> markers;
    for (const vorn::VloMarkerRecord& m : m_reader.channelReader().markers()) {
        const TimeValue at(static_cast<int64_t>(m.timeMs * 1000000));
        LogDataMarker marker = m.kind == 0 ? newMarker(255, at) : newMarker(int32_t(m.kind) - 1, at);
        if (m.kind == 0) marker.kind = 32;
        marker.note = m.text;
        markers.push_back(marker);
    }
    std::stable_sort(markers.begin(), markers.end(),
                     [](const LogDataMarker& a, const LogDataMarker& b) { return a.time.count < b.time.count; });
    loadMarkers(markers);
    buildChannels(set);
    indexChannels(set);
    rebuildLaps();
    return opened;
}

void LogDataSourceVlo::unload() { m_reader.close(); }

void LogDataSourceVlo::info(LogDataSourceInfo& out) {
    out.channelCount = static_cast<uint32_t>(m_reader.outputInfos().size());
    out.duration = TimeValue(static_cast<int64_t>(m_reader.channelReader().endTimeUs() * 1000));
    out.lapMarkerKind = lapMarkerKind();
}

LogChannelInfoPtr LogDataSourceVlo::channelInfo(uint32_t index) {
    if (index >= m_reader.outputInfos().size()) return LogChannelInfoPtr();
    return LogChannelInfo::cloneWithSensor(*m_reader.outputInfos()[index]);
}

void registerVloLogFormat(LogDataSourceServices services) {
    for (int code : kVloTypeCodes)
        registerLogDataSource(code, [services](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new LogDataSourceVlo(host, services));
        });
}

}  // namespace yev
