#include "app/base/simulator/SimLogSource.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/Corvane5.h"

namespace vorncom {
namespace {

// Links between outputs are followed this deep at most, so that a ring of
// links that does not pass the first output still ends.
constexpr int kMaxLinkDepth = 32;

// Returns the cursor to a bookmark, and removes it, however the load ends.
class BookmarkScope {
public:
    explicit BookmarkScope(Corvane5::LegacySession& session) : m_session(session), m_id(session.bookmarkCurrent()) {}
    ~BookmarkScope() {
        m_session.gotoBookmark(m_id);
        m_session.removeBookmark(m_id);
    }
    BookmarkScope(const BookmarkScope&) = delete;
    BookmarkScope& operator=(const BookmarkScope&) = delete;

private:
    Corvane5::LegacySession& m_session;
    int m_id;
};

}  // namespace

bool SimLogSource::gotoSetupRoot(Corvane5::LegacySession& session) {
    if (!session.gotoRoot()) return false;
    for (int kind = 1; kind <= 33; ++kind) {
        if (kind == 9) continue;
        if (session.childCount(uint16_t(kind)) == 0) continue;
        if (!session.gotoChild(uint16_t(kind), 0)) return false;
        m_processorKind = kind;
        return true;
    }
    return false;
}

bool SimLogSource::open(const vorn::String& path) {
    m_outputs.clear();
    m_processorKind = 0;
    m_processorValue = 0;
    try {
        Corvane5::LegacySession session;
        if (session.open(path) != 0) return false;
        if (!gotoSetupRoot(session)) return false;
        m_processorValue = session.getValue<int32_t>(logfile::kProcessorValue, 0);
        if (m_processorValue == 0) return false;
        loadOutputs(session);
    } catch (const std::exception&) {
        m_outputs.clear();
        return false;
    }
    return !m_outputs.empty();
}

void SimLogSource::loadOutputs(Corvane5::LegacySession& session) {
    const uint16_t count = session.childCount(logfile::kOutputGroup);
    for (uint16_t i = 0; i < count; ++i) {
        if (!session.gotoChild(logfile::kOutputGroup, i)) continue;
        uint8_t rateIndex = 0;
        if (session.getByte(logfile::kRateIndex, &rateIndex) && !session.hasValue(logfile::kExcluded)) {
            vorn::RCPtr<LogDataOutput> output(new LogDataOutput());
            output->rateIndex = rateIndex;
            output->name = session.getUtf16(logfile::kName);
            const bool sensed = addSensor(session, *output);
            const bool loaded = loadOutputData(session, *output, int(i));
            // A linked output gets its sensor from the output it links to.
            if (loaded && (sensed || !output->sensors.empty())) m_outputs.push_back(output);
        }
        session.gotoParent();
    }
}

bool SimLogSource::addSensor(Corvane5::LegacySession& session, LogDataOutput& output) {
    BookmarkScope back(session);
    uint16_t kind = 0;
    if (session.typeId(kind) && kind == logfile::kOutputGroup) {
        bool found = false;
        session.gotoReference(&found, logfile::kOutputReference);
        if (!found) return false;
    }
    vorn::RCPtr<LogDataSensor> sensor = makeLogDataSensor(session, &output);
    if (!sensor) return false;
    output.sensors.push_back(sensor);
    return true;
}

bool SimLogSource::loadOutputData(Corvane5::LegacySession& session, LogDataOutput& output, int guard, int depth) {
    BookmarkScope back(session);
    const Corvane5::Item target = session.getReference(logfile::kOutputReference);
    if (target.isNull()) return false;
    if (target.tid() == logfile::kOutputGroup) {
        if (target.index() == guard || depth >= kMaxLinkDepth) return false;
        if (!session.gotoItem(target)) return false;
        if (!addSensor(session, output)) return false;
        return loadOutputData(session, output, guard, depth + 1);
    }
    bool named = false;
    const vorn::String name = session.getUtf16(logfile::kName, &named);
    if (!named || name.isEmpty()) return false;
    // The configuration and data records are children of the processor,
    // the output item's parent.
    if (!session.gotoParent()) return false;
    if (!session.gotoChildNamed(logfile::kConfigurationGroup, name)) return false;
    uint8_t eightBit = 0;
    session.getByte(logfile::kEightBitSamples, &eightBit);
    uint8_t rateIndex = 0;
    if (!session.getByte(logfile::kRateIndex, &rateIndex)) return false;
    // A rate index past the period table leaves the output without a
    // period: unusable, as a missing record.
    const uint32_t period = logSamplePeriod(rateIndex);
    if (period == 0) return false;
    session.gotoParent();
    if (!session.gotoChildNamed(logfile::kDataGroup, name)) return false;
    const uint32_t count = session.getValue<uint32_t>(logfile::kSampleCount, 0u);
    const uint64_t stored = session.valueSize(logfile::kSamples);
    if (count == 0 || stored < count) return false;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(stored));
    uint32_t got = 0;
    if (!session.getValue(logfile::kSamples, bytes.data(), uint32_t(bytes.size()), &got) || got < count) return false;
    bytes.resize(count);
    output.eightBitSamples = eightBit != 0;
    output.rateIndex = rateIndex;
    output.period = period;
    output.samples = std::move(bytes);
    return true;
}

void SimLogSource::bind(const Vyn* definition) {
    for (const vorn::RCPtr<LogDataOutput>& output : m_outputs) {
        output->ref = EcuDataRef{kNoEcuAddress, 0, 0};
        const Parameter* channel = definition ? definition->findChannelByName(output->name) : nullptr;
        if (!channel) continue;
        output->ref = channel->baseDataRef();
        if (output->ref.size > uint32_t(EcuRaw::kMaxSize)) output->ref.size = EcuRaw::kMaxSize;
        output->codec = channel->codec();
        output->valueMask = output->codec.valueMask();
    }
}

uint16_t SimLogSource::rawSample(std::size_t index, uint64_t time) const {
    if (index >= m_outputs.size()) return 0;
    return m_outputs[index]->rawSample(time);
}

}  // namespace vorncom
