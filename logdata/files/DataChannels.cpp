/*
 * Serves stored log samples by forwarding to the data source under a channel number, or, at a
 * fixed period, answers time and index questions by plain arithmetic. A proxy stands in front of a
 * target channel and can switch to a math channel that subtracts a zero reference. A data change
 * enters through notifyDataChanged, which lets updateOverride build or drop that math channel
 * before the base class passes the change on. The override pointer is guarded by the channel lock,
 * and reads work on a copy of it taken through current().
 */
#include "logdata/files/DataChannels.h"

#include "framework/core/Exception.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/MathInfo.h"

#include <algorithm>
#include <cstring>

namespace yev {

namespace {

// The proxy's own information is marked as one.
constexpr uint32_t kProxyInfoFlag = 0x8;

}  // namespace

// The index is written only on success. With a period of 10 and a count of 5, time 49 gives 4,
// while time 50 gives 5 and is refused. A negative quotient turns into a huge unsigned number in
// the cast, so the same comparison refuses it; times from -9 to -1 truncate to 0 and are accepted.
bool fixedRateIndex(TimeValue time, TimeValue period, uint64_t count, uint64_t& index) {
    if (period.count == 0) return false;
    const int64_t i = time.count / period.count;
    if (uint64_t(i) >= count) return false;
    index = uint64_t(i);
    return true;
}

// ---- data channels ----

LogDataChannel::LogDataChannel(LogDataSource& source, LogChannelInfoPtr info, int32_t number)
    : LogChannel(std::move(info), &source), m_dataSource(&source), m_number(number) {}

uint32_t LogDataChannel::readSamples(SampleBlock& block, uint64_t& nextIndex) {
    return m_dataSource->readSamples(uint32_t(m_number), block, nextIndex);
}

bool LogDataChannel::indexAtTime(TimeValue time, uint64_t& index) {
    return m_dataSource->indexAtTime(uint32_t(m_number), time, index);
}

TimeValue LogDataChannel::timeAtIndex(uint64_t index) {
    TimeValue time;
    m_dataSource->timeAtIndex(time, uint32_t(m_number), index);
    return time;
}

bool LogDataChannel::valueRange(double& minimum, double& maximum) {
    return m_dataSource && m_dataSource->channelValueRange(*this, minimum, maximum);
}

TimeValue LogDataChannel::duration() {
    TimeValue time;
    m_dataSource->channelDuration(time, *this);
    return time;
}

LogDataChannelFixedRate::LogDataChannelFixedRate(LogDataSource& source, LogChannelInfoPtr info, int32_t number)
    : LogDataChannel(source, info, number) {
    if (info->rate.kind() == SampleRate::Variable)
        throw vorn::Exception(vorn::String("LogDataChannelFixedRate: Variable rate channel."));
    // Taken once here, so time and index answers need no trip to the source. A later change of the
    // information's rate or count is not followed.
    m_period = info->rate.period();
    m_sampleCount = info->sampleCount;
}

// ---- null channel ----

NullChannel::NullChannel(LogChannelInfoPtr info) : LogChannel(info, nullptr) {
    if (info->rate.kind() == SampleRate::Variable)
        throw vorn::Exception(vorn::String("NullChannel: Cannot be a variable rate channel."));
    m_period = info->rate.period();
    m_sampleCount = info->sampleCount;
}

// Clears the caller's buffers at the size they have, then counts the samples that exist from
// block.start on. With 10 samples, a start of 8 and a count of 5 it returns 2 and leaves nextIndex
// at 10; a start past the end returns 0 with nextIndex at that start.
uint32_t NullChannel::readSamples(SampleBlock& block, uint64_t& nextIndex) {
    std::fill(block.raw.begin(), block.raw.end(), uint8_t(0));
    std::fill(block.times.begin(), block.times.end(), TimeValue(0));
    std::fill(block.samples.begin(), block.samples.end(), PackedSample{});
    uint64_t i = block.start;
    uint32_t k = 0;
    const bool withTimes = !block.times.empty();
    for (; k < block.count && i < m_sampleCount; ++k, ++i)
        if (withTimes && k < block.times.size()) block.times[k] = TimeValue(m_period.count * int64_t(i));
    nextIndex = i;
    return k;
}

bool NullChannel::valueRange(double& minimum, double& maximum) {
    minimum = 0.0;
    maximum = 0.0;
    return true;
}

// ---- proxy ----

namespace {

// A separate information object takes the flag, so the target's own stays unmarked.
LogChannelInfoPtr proxyInfo(const LogChannelPtr& target) {
    LogChannelInfoPtr info(new LogChannelInfo(target->info()));
    info->setFlag(kProxyInfoFlag, true);
    return info;
}

}  // namespace

LogChannelProxy::LogChannelProxy(const LogChannelPtr& target)
    : LogChannel(proxyInfo(target), target->dataSource()), m_target(target) {}

// Returns the pointer by value so that the caller keeps hold of the channel after the lock is
// gone, even if setOverride replaces it meanwhile.
LogChannelPtr LogChannelProxy::current() {
    std::unique_lock<std::recursive_mutex> lock = lockChannel();
    return m_override ? m_override : m_target;
}

vorn::String LogChannelProxy::zeroExpression() {
    const LogChannelInfoPtr own = info();
    const LogChannelInfoPtr target = m_target->info();
    if (!own->flag(LogChannelInfo::ZeroFlag0) || !own->flag(LogChannelInfo::ZeroFlag1)) return vorn::String();
    if (target->logger.proxyNumber < 0 || !target->flag(LogChannelInfo::ZeroFlag0)) return vorn::String();
    auto* source = dynamic_cast<LogDataSource*>(m_target->dataSource());
    if (!source) return vorn::String();
    // A target named Boost is paired with a channel named ~Z:Boost. The expression subtracts 0
    // wherever that channel has no valid value, so the target's reading still shows through.
    const LogChannelPtr zero = source->channelByName(vorn::String("~Z:") + m_target->name());
    if (!zero) return vorn::String();
    vorn::String text("'%0' - if (is_valid('%1'),'%1',0)");
    text.Replace("%0", m_target->identifierText());
    text.Replace("%1", zero->name());
    return text;
}

void LogChannelProxy::setOverride(const LogChannelPtr& channel) {
    {
        std::unique_lock<std::recursive_mutex> lock = lockChannel();
        if (m_override.get() == channel.get()) return;
        m_override = channel;
    }
    // The override must be stored before this call, since refreshInfo reads it to choose the
    // layout and sample count.
    refreshInfo();
    requestLimits();
}

void LogChannelProxy::refreshInfo() {
    std::unique_lock<std::recursive_mutex> lock = lockChannel();
    const LogChannelInfoPtr now = info();
    // Changes go into a copy that is then published, so the information other code may still hold
    // is not altered under it.
    LogChannelInfoPtr copy(new LogChannelInfo(*now));
    const LogChannelInfoPtr currentInfo = (m_override ? m_override : m_target)->info();
    copy->layout = currentInfo->layout;
    copy->sampleCount = currentInfo->sampleCount;
    // The old limits describe the previous data, so they are cleared; setOverride and
    // onChannelChanged request new ones afterwards.
    copy->range = copy->secondaryRange = copy->dataRange = TRange(0.0, 0.0);
    copy->setSourceLink(m_override ? LogChannelInfoPtr() : m_target->info());
    publishInfo(copy);
}

uint32_t LogChannelProxy::readSamples(SampleBlock& block, uint64_t& nextIndex) {
    // One copy serves both the type check and the read, so a switch in between cannot pair one
    // channel's type with another's data.
    const LogChannelPtr channel = current();
    // A descriptor from before the override changed must not decode
    // another channel's data.
    if (block.descriptor.rawType != channel->info()->layout.rawType) {
        nextIndex = block.start;
        return 0;
    }
    return channel->readSamples(block, nextIndex);
}

bool LogChannelProxy::updateOverride() {
    const vorn::String expression = zeroExpression();
    LogChannelPtr old;
    {
        std::unique_lock<std::recursive_mutex> lock = lockChannel();
        old = m_override;
    }
    auto* source = dynamic_cast<LogDataSource*>(m_target->dataSource());
    if (expression.empty()) {
        if (!old) return false;
        setOverride(LogChannelPtr());
        if (source) source->removeChannel(old);
        return true;
    }
    // An unchanged expression keeps the channel already compiled, so repeated calls do not rebuild
    // it.
    if (old && old->info()->script == expression) return false;
    MathChannelKinds* kinds = mathChannelKinds();
    if (!source || !kinds) return false;
    LogChannelInfoPtr definition(new LogChannelInfo());
    definition->name = vorn::String::FromUTF8(definition->channelId.toPacked());
    definition->setFlag(LogChannelInfo::LoggerFlag, false);
    definition->script = expression;
    const LogChannelPtr channel = kinds->makeMathChannel(*source, definition);
    // On failure the previous override stays in place.
    if (!channel) return false;
    source->addChannel(channel);
    channel->compile();
    // The proxy moves to the new channel before the old one leaves the source, so it does not
    // stand on a removed channel in between. The branch for an empty expression keeps the same
    // order.
    setOverride(channel);
    if (old) source->removeChannel(old);
    return true;
}

void LogChannelProxy::notifyDataChanged() {
    // The result is not needed, as the base call follows whether or not the override changed.
    updateOverride();
    LogChannel::notifyDataChanged();
}

bool LogChannelProxy::onChannelChanged(LogChannel& other) {
    if (&other == this) return false;
    // A change in a channel other than the current one still returns true but leaves the proxy's
    // information as it is.
    if (&other == current().get()) {
        refreshInfo();
        requestLimits();
    }
    return true;
}

bool LogChannelProxy::loadProxyStatistics() {
    {
        std::unique_lock<std::recursive_mutex> lock = lockChannel();
        // The override's values differ from the target's, so the target's statistics would not
        // describe them.
        if (m_override) return false;
    }
    if (!m_target->loadStatistics()) return false;
    const LogChannelInfoPtr t = m_target->info();
    setStatistics(t->dataRange.low, t->dataRange.high, t->decimals, true, t->mean, t->resolution);
    return true;
}

}  // namespace yev
