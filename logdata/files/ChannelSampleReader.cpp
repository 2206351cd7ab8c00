/*
 * Serves a channel's samples from two blocks: the current one, which holds the position, and a
 * spare that keeps an earlier block at hand. Jumps by time or index end in loadBlockAt, steps and
 * bulk reads in loadFollowing, and both reach loadBlock, which fills the current block from the
 * channel. A loaded block may keep its raw elements, doubles or lent floats undecoded; makeSamples
 * or straightValues turns them into values when they are asked for. Entry points that depend on
 * channel information call ensureCurrent first, which refreshes the cached rate, count and
 * descriptor once the channel's change counter moves. Reader indices run one ahead of the
 * channel's whenever a leading NaN sample stands at time 0, so each call to the channel takes that
 * one off.
 */
#include "logdata/files/ChannelSampleReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace yev {

namespace {

constexpr double kPi = 3.14159265358979323846;

// a / b for two spans of nanoseconds, reduced first as the rationals
// a/1e9 over b/1e9 would be, then divided as doubles.
double spanRatio(int64_t a, int64_t b) {
    if (b == 0) return 0.0;
    const int64_t g = std::gcd(a < 0 ? -a : a, b < 0 ? -b : b);
    if (g > 1) {
        a /= g;
        b /= g;
    }
    return static_cast<double>(a) / static_cast<double>(b);
}

}  // namespace

// A block size of 0 becomes 1, since a block sized for no samples could never deliver one and
// would read as the end of the data.
ChannelSampleReader::ChannelSampleReader(LogChannelPtr channel, uint32_t blockSize)
    : m_channel(std::move(channel)), m_blockSize(blockSize == 0 ? 1 : blockSize) {
    initialise();
}

// Setting the channel already held changes nothing, so position, blocks and transform survive. A
// different channel starts at index 0, and initialise puts the transform back to scale 1 and
// offset 0; a conversion has to be chosen again afterwards.
void ChannelSampleReader::setChannel(const LogChannelPtr& channel) {
    if (channel.get() == m_channel.get()) return;
    m_current.empty();
    m_other.empty();
    m_channel = channel;
    m_index = 0;
    initialise();
}

// The size has to be set before setChannel, because refresh may derive m_longRun from it. It also
// stays for channels set later, and a block already loaded from the same channel keeps its length.
void ChannelSampleReader::setChannelSmallBlocks(const LogChannelPtr& channel) {
    m_blockSize = 2;
    setChannel(channel);
}

// Exchanges the whole state without touching either channel. m_walking alone is left out, as it is
// set only while readValues loads a block; a new field that outlives a call belongs in this list.
void ChannelSampleReader::swap(ChannelSampleReader& o) noexcept {
    std::swap(m_channel, o.m_channel);
    std::swap(m_info, o.m_info);
    m_current.swap(o.m_current);
    m_other.swap(o.m_other);
    std::swap(m_index, o.m_index);
    std::swap(m_blockSize, o.m_blockSize);
    std::swap(m_scale, o.m_scale);
    std::swap(m_offset, o.m_offset);
    std::swap(m_rate, o.m_rate);
    std::swap(m_period, o.m_period);
    std::swap(m_sampleCount, o.m_sampleCount);
    std::swap(m_interpolationOverride, o.m_interpolationOverride);
    std::swap(m_isComputed, o.m_isComputed);
    std::swap(m_interpolationMode, o.m_interpolationMode);
    std::swap(m_changeCount, o.m_changeCount);
    std::swap(m_singleValued, o.m_singleValued);
    std::swap(m_hasLeadingSample, o.m_hasLeadingSample);
    std::swap(m_firstTime, o.m_firstTime);
    std::swap(m_longRun, o.m_longRun);
    std::swap(m_walkEnd, o.m_walkEnd);
    std::swap(m_walkLength, o.m_walkLength);
}

void ChannelSampleReader::initialise() {
    if (m_channel) {
        m_isComputed = m_channel->isComputed();
        if (m_channel->needsEvaluation()) m_channel->evaluate();
        // The counter is read after the evaluation and before the refresh. A change that arrives
        // during the refresh then leaves an older number stored, and the next ensureCurrent
        // refreshes again instead of missing it.
        const int32_t counter = m_channel->changeCounter();
        refresh();
        m_changeCount = counter;
    } else {
        m_info = LogChannelInfoPtr();
        m_sampleCount = 0;
        m_period = TimeValue(0);
        m_rate = SampleRate(SampleRate::Undefined);
        m_current.applyDescriptor(SampleBlock::Descriptor());
        m_other.applyDescriptor(SampleBlock::Descriptor());
        m_current.empty();
        m_other.empty();
        m_changeCount = 0;
        m_longRun = 0;
    }
    // Indices of the earlier channel mean nothing here, so a range that happens to start at the
    // old end must not count as a walk.
    m_walkEnd = kNoIndex;
    m_walkLength = 0;
    m_scale = 1.0;
    m_offset = 0.0;
}

void ChannelSampleReader::refresh() {
    // This has to come before m_info is replaced: undecoded elements in either block belong to the
    // old information.
    settlePending();
    m_info = m_channel->info();
    m_sampleCount = m_info->sampleCount;
    m_singleValued = m_info->isSingleValued();
    m_rate = m_singleValued ? SampleRate(SampleRate::Constant) : m_info->sampleRate();
    m_period = m_rate.period();
    m_firstTime = m_channel->timeAtIndex(0);
    if (m_firstTime > TimeValue(0)) {
        // Nothing is known before the first sample: a NaN stands at time 0.
        m_hasLeadingSample = true;
        // The added sample shifts the rest by one: reader index 0 is the NaN, reader index 1 is
        // the channel's sample 0.
        m_sampleCount += 1;
        // With the NaN in front, a single value is no longer single: there are two samples at
        // different times. The rate therefore becomes variable with no period, and times come from
        // storedTimeOf instead of a constant.
        if (m_singleValued) {
            m_singleValued = false;
            m_rate = SampleRate(SampleRate::Variable);
            m_period = TimeValue(0);
        }
    } else {
        m_hasLeadingSample = false;
    }
    m_interpolationMode = m_info->interpolation;
    SampleBlock::Descriptor d;
    m_info->fillDescriptor(d);
    m_current.applyDescriptor(d);
    m_other.applyDescriptor(d);
    m_longRun = 0;
    if (m_current.rawGetter && m_current.elementSize != 0 && isFixedRate() && !m_singleValued) {
        // The byte length becomes a number of elements, kept only if it beats the ordinary longest
        // block. 65536 bytes of 2-byte elements give 32768, which is kept; 8192 bytes give 4096,
        // which is not more than kLongRun, so m_longRun stays 0.
        const uint32_t longRun = m_channel->longReadBytes() / m_current.elementSize;
        if (longRun > kLongRun) m_longRun = longRun;
    } else if (!m_current.rawGetter && !m_singleValued && !m_info->sensorInfoRef()) {
        // Plain doubles from a source that reads long runs of them cheaply.
        const uint32_t longRun = m_channel->longReadBytes() / uint32_t(sizeof(double));
        if (longRun > 0) m_longRun = std::max(longRun, m_blockSize);
    }
}

void ChannelSampleReader::refreshTo(int32_t counter) {
    refresh();
    m_changeCount = counter;
}

// Works from whichever form the load left, trying lent floats first, then held doubles, then raw
// elements. The copying loops stop at the shorter of source and samples, so a short delivery
// cannot run past either.
void ChannelSampleReader::makeSamples(SampleBlock& b) const {
    b.samplesPending = false;
    if (b.lent) {
        const std::size_t n = std::min<std::size_t>(b.count, b.samples.size());
        const uint32_t* words = b.lent.words();
        for (std::size_t i = 0; i < n; ++i) {
            float value;
            // The words are the bits of floats; copying the bytes reads them as such without
            // breaking the aliasing rules.
            std::memcpy(&value, words + i, 4);
            b.samples[i] = doubleSample(double(value));
        }
    } else if (b.valuesHeld) {
        const std::size_t n = std::min<std::size_t>(b.values.size(), b.samples.size());
        for (std::size_t i = 0; i < n; ++i)
            b.samples[i] = doubleSample(b.values[i]);
    } else if (m_info) {
        // A block read as raw elements alone has no samples sized yet.
        if (b.samples.size() < b.count) b.samples.resize(b.count);
        m_info->decodeBlock(b);
    }
}

void ChannelSampleReader::settlePending() {
    if (m_current.samplesPending) makeSamples(m_current);
    if (m_other.samplesPending) makeSamples(m_other);
}

// Works only while samplesPending is set; once the samples are made, the caller has to take the
// values from them. The flag is left as it was, so the same block can be read this way again and
// again.
bool ChannelSampleReader::straightValues(std::size_t run, double* out) const {
    const SampleBlock& b = m_current;
    if (!b.samplesPending) return false;
    if (b.lent) {
        if (m_index + run > b.count) return false;
        floatWordsToDoubles(b.lent.words() + m_index, run, out);
        return true;
    }
    if (b.valuesHeld) {
        if (m_index + run > b.values.size()) return false;
        std::copy_n(b.values.data() + m_index, run, out);
        return true;
    }
    return m_info && m_info->decodeValues(b, m_index, static_cast<uint32_t>(run), out);
}

// Fills m_current from the reader index in its start field, which the caller sets beforehand. The
// outcome shows in the block: with nothing delivered it is emptied, and holdsSamples and atEnd
// then report the end.
void ChannelSampleReader::loadBlock(bool seeking, uint32_t length) {
    SampleBlock& b = m_current;
    b.samplesPending = false;
    b.valuesHeld = false;
    b.lent.reset();
    b.timesPending = false;
    if (b.descriptor.rawType == 0 && b.descriptor.sampleType == 0) {
        b.empty();
        return;
    }
    // The NaN gets a block of its own with one sample and no call to the channel. The block that
    // follows starts at reader index 1, which the channel knows as 0.
    if (b.start == 0 && m_hasLeadingSample) {
        b.size(1, false);
        b.raw.clear();
        b.samples[0] = doubleSample(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    // A refresh here can change the descriptor or drop the block, so the start is tested again
    // before anything is sized from it.
    ensureCurrent();
    if (b.start == SampleBlock::kNoBlock) return;
    const uint32_t n = m_singleValued ? 1 : std::max(m_blockSize, length);
    const bool withTimes = !(isFixedRate() || m_singleValued);
    // The long blocks of a walk are read as raw elements alone: their
    // samples would be most of their memory, and a read into doubles never
    // makes them.
    const bool rawOnly = m_longRun != 0 && n > kLongRun && b.rawGetter && !withTimes;
    b.size(n, withTimes, !rawOnly);
    // Typed samples that no sensor changes may come as plain doubles.
    const auto sensor = m_info ? m_info->sensorInfoRef() : vorn::RCPtr<LogSensorInfo>();
    const bool plain = !b.rawGetter && !sensor;
    if (plain) b.values.resize(n);
    const uint64_t readerStart = b.start;
    // The channel counts without the leading NaN, so the start is lowered for the read and put
    // back afterwards. Reader index 257 asks the channel for 256.
    b.start = readerStart - (m_hasLeadingSample ? 1 : 0);
    uint64_t next = 0;
    // Set for every read, so a read that threw leaves nothing behind.
    b.answersSeek = seeking;
    b.followsWalk = m_walking;
    b.acceptsValues = plain;
    b.acceptsLentFloats = plain;
    b.defersTimes = withTimes;
    b.timesOnly = false;
    const uint32_t delivered = m_channel->readSamples(b, next);
    b.answersSeek = false;
    b.followsWalk = false;
    b.acceptsValues = false;
    b.acceptsLentFloats = false;
    b.defersTimes = false;
    b.start = readerStart;
    b.setDelivered(std::min(delivered, n));
    // Raw elements are decoded when read: straight into doubles by
    // readValues, into samples when a sample is asked for.
    if (b.rawGetter || (plain && (b.valuesHeld || b.lent)))
        b.samplesPending = true;
    else if (sensor)
        sensor->applyToSamples(b);
    if (b.count == 0) b.empty();  // off the end of the data
}

void ChannelSampleReader::loadTimes(SampleBlock& b) {
    // The flag is cleared before the read, so a failed attempt is not repeated: the times are
    // cleared and storedTimeOf asks the channel for single times instead. The samples already in
    // the block are kept.
    b.timesPending = false;
    if (!b.holdsSamples()) return;
    const uint64_t readerStart = b.start;
    b.times.resize(b.count);
    b.start = readerStart - (m_hasLeadingSample ? 1 : 0);
    uint64_t next = 0;
    // Set for every read, so a read that threw leaves nothing behind.
    b.answersSeek = false;
    b.followsWalk = false;
    b.acceptsValues = false;
    b.acceptsLentFloats = false;
    b.defersTimes = false;
    b.timesOnly = true;
    uint32_t delivered = 0;
    try {
        delivered = m_channel->readSamples(b, next);
    } catch (...) {
        b.timesOnly = false;
        b.start = readerStart;
        b.times.clear();
        throw;
    }
    b.timesOnly = false;
    b.start = readerStart;
    // Times cut short are asked of the channel one by one, as for a block
    // without times.
    if (delivered < b.count) b.times.clear();
}

void ChannelSampleReader::loadFrom(uint64_t start, bool seeking, uint32_t length) {
    m_current.start = start;
    loadBlock(seeking, length);
}

bool ChannelSampleReader::isValid() const { return m_channel && !m_channel->isCancelled(); }

bool ChannelSampleReader::hasSamples() { return isValid() && (m_current.holdsSamples() || m_channel->hasSamples()); }

int32_t ChannelSampleReader::interpolation() {
    // An override of -2 means none is set, and the channel's own mode applies.
    if (m_interpolationOverride != -2) return m_interpolationOverride;
    ensureCurrent();
    return m_interpolationMode;
}

double ChannelSampleReader::sampleRateHz() {
    ensureCurrent();
    if (m_rate.kind() == SampleRate::Undefined) return -1.0;
    if (m_singleValued) return 0.0;
    // The period is in nanoseconds: 10000000 gives 1 / 0.01 = 100 Hz. Below this line no period is
    // known, so the answer is 0 for a rate that is off and otherwise -1 for unknown.
    if (m_period.count != 0) return 1.0 / (static_cast<double>(m_period.count) / 1e9);
    if (m_rate.kind() == SampleRate::Off) return 0.0;
    return -1.0;
}

uint64_t ChannelSampleReader::indexAtTime(TimeValue t) {
    ensureCurrent();
    if (isFixedRate()) {
        if (m_period.count == 0) return 0;
        // The division drops the fraction, so the sample at or before t is meant: with a period of
        // 10 ms, 25 ms after the first time gives 2. Earlier times give 0, but there is no upper
        // limit, and a late t gives an index past the last sample.
        const int64_t i = (t - m_firstTime).count / m_period.count;
        return i < 0 ? 0 : static_cast<uint64_t>(i);
    }
    if (m_rate.kind() == SampleRate::Constant || m_rate.kind() == SampleRate::Undefined) return kNoIndex;
    if (m_hasLeadingSample && t < m_firstTime) return 0;
    uint64_t index = 0;
    m_channel->indexAtTime(t, index);
    return index + (m_hasLeadingSample ? 1 : 0);
}

// Takes the cheapest source that can answer: a fixed answer for constant rates and the leading
// NaN, then the times of the block held, and last a call to the channel for this one index.
TimeValue ChannelSampleReader::storedTimeOf(uint64_t i) {
    if (m_rate.kind() == SampleRate::Undefined) return TimeValue(0);
    if (m_rate.kind() == SampleRate::Constant) return m_firstTime;
    if (i == 0 && m_hasLeadingSample) return TimeValue(0);
    SampleBlock& b = m_current;
    if (b.holdsSamples() && i >= b.start && i < b.start + b.count) {
        if (b.timesPending) loadTimes(b);
        // The leading block holds no times of its own.
        if (b.holdsTimes() && i - b.start < b.times.size() && !(m_hasLeadingSample && b.start == 0))
            return b.times[i - b.start];
    }
    return m_channel->timeAtIndex(i - (m_hasLeadingSample ? 1 : 0));
}

void ChannelSampleReader::loadBlockFor(uint64_t i) { loadBlockAt(i, false); }

// Tries the block held, then the spare, and reads only if neither has the sample. In the first two
// cases the length asked for plays no part, so the block may be shorter than wanted.
void ChannelSampleReader::loadBlockAt(uint64_t i, bool seeking, uint32_t length) {
    ensureCurrent();
    if (i == kNoIndex) {
        m_current.empty();
        m_index = 0;
        return;
    }
    const uint64_t s = m_current.start;
    if (m_current.holdsSamples() && i >= s && i < s + m_current.count) {
        if (!m_singleValued) m_index = static_cast<uint32_t>(i - s);
        return;
    }
    const uint64_t c = m_singleValued ? 1 : m_blockSize;
    if (m_singleValued) i = 0;
    if (m_other.holdsSamples() && i >= m_other.start && i < m_other.start + m_other.count) {
        m_current.swap(m_other);
        m_index = static_cast<uint32_t>(i - m_current.start);
        return;
    }
    // With blocks of 256 and the current one starting at 1000, index 900 lies in the block from
    // 744. That block is loaded with the position at 156, so walking further back stays in memory.
    // The start is held at 0 near the beginning.
    const uint64_t prev = s >= c ? s - c : 0;
    if (m_current.holdsSamples() && prev <= i && i < s) {
        // A step back of less than a block: the old block stays at hand.
        // The block of a seek starts at its answer instead, as below.
        m_current.swap(m_other);
        const uint64_t from = seeking ? i : prev;
        loadFrom(from, seeking, length);
        m_index = static_cast<uint32_t>(i - from);
    } else {
        // The block of a seek may come short: the source then reads only
        // what the answer needs, and the walk on loads whole blocks.
        loadFrom(i, seeking, length);
        m_index = 0;
    }
}

bool ChannelSampleReader::seekLast() {
    ensureCurrent();
    // Without samples the count minus one would wrap round to kNoIndex, so the call returns before
    // the position is touched.
    if (m_sampleCount == 0) return false;
    loadBlockFor(m_sampleCount - 1);
    return m_current.holdsSamples();
}

void ChannelSampleReader::loadFollowing(uint32_t length) {
    // The start has to be worked out before loadFrom overwrites it. If nothing follows, the block
    // ends up empty and atEnd becomes true.
    const uint64_t following = m_current.start + m_current.count;
    m_index = 0;
    loadFrom(following, false, length);
}

void ChannelSampleReader::advance(uint64_t n) {
    if (!m_current.holdsSamples()) return;
    if (m_index + n < m_current.count) {
        m_index += static_cast<uint32_t>(n);
        return;
    }
    // The new block begins at the target itself: from position 250 in a block of 256 starting at
    // 0, advancing by 10 loads from 260. Samples in between are never read.
    const uint64_t target = m_current.start + m_index + n;
    m_index = 0;
    loadFrom(target);
}

bool ChannelSampleReader::nextBlock() {
    if (!m_current.holdsSamples()) return false;
    const uint64_t following = m_current.start + (m_current.count - m_index);
    m_index = 0;
    loadFrom(following);
    return m_current.holdsSamples();
}

void ChannelSampleReader::rewind() {
    if (m_current.start != 0) {
        // A count of 0 forces the load below. A block that already starts at 0 is kept, and only
        // the position moves.
        m_current.start = 0;
        m_current.count = 0;
    }
    m_index = 0;
    if (m_current.count == 0) loadFrom(0);
}

// Only the current block goes. The spare stays, so a later jump into it needs no read.
void ChannelSampleReader::dropBlock() {
    m_current.empty();
    m_index = 0;
}

void ChannelSampleReader::releaseBuffers() {
    m_current.release();
    m_other.release();
    m_current.empty();
    m_other.empty();
    m_index = 0;
}

// Puts the position on the sample that answers t and returns whether there is one. A block in
// memory answers if it covers t; otherwise the index is found and loaded with the seeking flag,
// which lets the source read just what the answer needs.
bool ChannelSampleReader::seek(TimeValue t) {
    ensureCurrent();
    if (!m_channel) return false;
    const uint8_t kind = m_rate.kind();
    if (kind == SampleRate::Undefined) return false;
    if (kind == SampleRate::Constant) {
        if (!m_current.holdsSamples()) loadBlockFor(0);
        return t == TimeValue(0);
    }
    SampleBlock& b = m_current;
    if (isFixedRate()) {
        const int64_t p = m_period.count;
        if (p == 0) return false;
        const int64_t tr = (t - m_firstTime).count;
        if (b.holdsSamples()) {
            const int64_t first = static_cast<int64_t>(b.start) * p;
            const int64_t last = static_cast<int64_t>(b.start + b.count - 1) * p;
            if (tr == first) {
                m_index = 0;
                return true;
            }
            if (tr == last) {
                m_index = b.count - 1;
                return true;
            }
            if (tr > first && tr < last) {
                // With a period of 10 and a block starting at 40, a time of 57 gives (57 - 40) /
                // 10 = 1, the sample at 50.
                m_index = static_cast<uint32_t>(std::clamp<int64_t>((tr - first) / p, 0, b.count - 1));
                return true;
            }
        }
        // Integer division rounds towards zero, so -5 / 10 would be 0 and a time before the data
        // would wrongly find sample 0.
        if (tr < 0) {
            b.empty();
            m_index = 0;
            return false;
        }
        loadBlockAt(static_cast<uint64_t>(tr / p), true);
        return b.holdsSamples();
    }
    if (b.holdsSamples()) {
        // The first sample stamped t, else the last one before t. Equal
        // stamps may run across the block's edges, so the block answers only
        // where its neighbours cannot: a stamp equal to the block's first
        // one may begin in the block before it.
        const TimeValue first = timeOfIndex(b.start);
        const TimeValue last = timeOfIndex(b.start + b.count - 1);
        if (t >= first && t <= last && !(t == first && b.start > 0 && timeOfIndex(b.start - 1) == t)) {
            uint32_t lo = 0, hi = b.count - 1;  // the first time not less than t
            while (lo < hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (timeOfIndex(b.start + mid) < t)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            // For stamps 10, 20, 20, 30 the search for 20 stops at index 1, the first of the
            // equals. For 25 it stops at 30, and the step back gives index 2.
            if (timeOfIndex(b.start + lo) > t && lo > 0) --lo;
            m_index = lo;
            return true;
        }
    }
    uint64_t index = 0;
    // A time before the first real sample keeps index 0, the leading NaN, without asking the
    // channel.
    if (!m_hasLeadingSample || t >= m_firstTime) {
        if (!m_channel->indexAtTime(t, index)) {
            // A time past the last sample is answered by the last one; any
            // other refusal is a search that failed (a read error, a channel
            // being recomputed), and sample 0 would be a wrong answer.
            const uint64_t lead = m_hasLeadingSample ? 1 : 0;
            if (m_sampleCount > lead && t > timeOfIndex(m_sampleCount - 1)) {
                // This is a channel index, and the lead is added again below. Five stored samples
                // with a leading NaN make a count of 6; the index is 4 here and 5 for the reader.
                index = m_sampleCount - 1 - lead;
            } else {
                b.empty();
                m_index = 0;
                return false;
            }
        }
        if (m_hasLeadingSample) index += 1;
    }
    loadBlockAt(index, true);
    return b.holdsSamples();
}

double ChannelSampleReader::valueAsDouble() const {
    if (atEnd()) return std::numeric_limits<double>::quiet_NaN();
    if (m_current.samplesPending) makeSamples(m_current);
    return sampleAsDouble(m_current.samples[m_index]) * m_scale + m_offset;
}

// Moves the reader: it seeks to the sample at or before t, then steps to the next later one and
// blends the two by the interpolation mode. The position is therefore not kept, and a caller in
// the middle of a walk has to restore it.
vorncom::Var ChannelSampleReader::valueAt(TimeValue t) {
    if (!seek(t)) {
        // At a constant rate seek accepts only time 0, yet the one value holds at any time, so it
        // is fetched here.
        if (m_singleValued && seekLast()) return currentValue();
        return vorncom::Var();
    }
    const TimeValue t0 = currentTime();
    const vorncom::Var y0 = currentValue();
    const uint64_t i0 = position();
    if (t == t0) return y0;
    next();
    // Samples stamped at or before t0 add no interval: skip them.
    while (!atEnd() && currentTime() <= t0)
        next();
    // After the last sample there is nothing to blend with, so its value is held.
    if (atEnd()) return y0;
    const TimeValue t1 = currentTime();
    const vorncom::Var y1 = currentValue();
    const uint64_t i1 = position();
    if (t == t1) return y1;

    const int32_t mode = interpolation();
    if (mode == 0) return t < t1 ? y0 : y1;
    const int64_t span = (t1 - t0).count;
    const double f = spanRatio((t - t0).count, span);
    if (mode == 1) return vorncom::Var::interpolate(y0, y1, f);
    // The cosine flattens the curve at both samples. A quarter of the way from 10 to 20 it gives a
    // weight of about 0.146 and so 11.46, where the linear mode gives 12.5.
    if (mode == 2) return vorncom::Var::interpolate(y0, y1, (1.0 - std::cos(kPi * f)) * 0.5);
    if (mode != 3) return y0;

    const double a = y0.toDouble(), b = y1.toDouble();
    next();
    const double c = valueAsDouble();
    const TimeValue t2 = atEnd() ? t1 : currentTime();
    // The cubic also needs the sample before t0. At index 0 there is none, so the first sample
    // stands in for it, with p equal to a and tm equal to t0.
    loadBlockFor(i0 == 0 ? 0 : i0 - 1);
    const double p = valueAsDouble();
    const TimeValue tm = currentTime();
    // The reads for the cubic left the position before t0; this puts it back on the sample at t1,
    // where the other modes leave it.
    loadBlockFor(i1);
    double result;
    if (isFixedRate() || m_singleValued) {
        // At f = 0 the polynomial gives a, and at f = 1 its terms add up to b, so neighbouring
        // intervals join without a jump. The slopes there are b - p and c - a.
        const double a0 = c - b - p + a;
        const double a1 = p - a - a0;
        const double a2 = b - p;
        result = ((a0 * f + a1) * f + a2) * f + a;
    } else {
        // Neighbouring gaps are measured in units of the interval t0 to t1, so uneven spacing
        // weighs in the slopes. A gap of 20 ms before an interval of 10 ms gives h0 = 2 and m0 =
        // (b - p) / 3. c2 and c3 then make the curve reach b with slope m1.
        const double h0 = spanRatio((t0 - tm).count, span);
        const double h1 = spanRatio((t2 - t1).count, span);
        const double m0 = (b - p) / (h0 + 1.0);
        const double m1 = (c - a) / (h1 + 1.0);
        const double c2 = 3.0 * (b - a - m0) - (m1 - m0);
        const double c3 = ((m1 - m0) - 2.0 * c2) / 3.0;
        result = ((c3 * f + c2) * f + m0) * f + a;
    }
    return vorncom::Var(result);
}

std::size_t ChannelSampleReader::readValues(uint64_t first, std::size_t count, double* out, TimeValue* times) {
    if (count == 0) return 0;
    // Blocks as long as the range (to kLongRun): each load is a call to the
    // source with its locks, and a reader walking a channel asks for the
    // same length again, so the block after the range is loaded as long.
    const auto length = static_cast<uint32_t>(std::min<std::size_t>(count, kLongRun));
    // A walk on from the last range doubles its blocks up to the longest
    // the source reads cheaply; any other range starts again from length.
    uint32_t following = length;
    if (m_longRun > length && first == m_walkEnd)
        following = std::min(m_longRun, std::max(length, m_walkLength * 2));
    else
        m_walkLength = 0;
    loadBlockAt(first, false, length);
    const bool identity = vorn::LinearTransform(m_scale, m_offset).isIdentity();
    std::size_t done = 0;
    while (done < count && !atEnd()) {
        // The loop runs only while the position is inside a block, so a run has at least one
        // sample and the loop always gets on.
        const std::size_t run = std::min<std::size_t>(count - done, m_current.count - m_index);
        double* values = out + done;
        // Without a scaling the values are left as read, as currentValue()
        // leaves them (x 1 + 0 would turn -0 into +0).
        if (straightValues(run, values)) {
            if (!identity)
                for (std::size_t k = 0; k < run; ++k)
                    values[k] = values[k] * m_scale + m_offset;
        } else {
            if (m_current.samplesPending) makeSamples(m_current);
            const PackedSample* samples = m_current.samples.data() + m_index;
            if (identity)
                samplesToDoubles(samples, run, values);
            else
                samplesToDoubles(samples, run, m_scale, m_offset, values);
        }
        if (times) copyTimes(run, times + done);
        done += run;
        m_index += static_cast<uint32_t>(run);
        // This also happens when the range ends exactly at the block's edge. The position then
        // rests on the next sample, as after next(), and a following range finds its data already
        // held.
        if (m_index >= m_current.count) {
            // Cleared however the load ends, a throw included.
            m_walking = true;
            struct Walking {
                bool& flag;
                ~Walking() { flag = false; }
            } walking{m_walking};
            loadFollowing(following);
            m_walkLength = following;
            if (m_longRun > following) following = std::min(m_longRun, following * 2);
        }
    }
    m_walkEnd = done != 0 ? first + done : kNoIndex;
    return done;
}

// Must run before m_index moves on, as the run starts at the position. Fixed rates are computed, a
// block with enough times of its own is copied, and the rest goes through timeOfIndex one at a
// time.
void ChannelSampleReader::copyTimes(std::size_t run, TimeValue* out) {
    const uint64_t at = m_current.start + m_index;
    if (isFixedRate()) {
        for (std::size_t k = 0; k < run; ++k)
            out[k] = TimeValue(m_firstTime.count + static_cast<int64_t>(at + k) * m_period.count);
        return;
    }
    if (m_current.timesPending) loadTimes(m_current);
    const uint8_t kind = m_rate.kind();
    const bool ownTimes = kind != SampleRate::Undefined && kind != SampleRate::Constant && m_current.holdsTimes() &&
                          !(m_hasLeadingSample && m_current.start == 0) && m_index + run <= m_current.times.size();
    if (ownTimes) {
        std::copy_n(m_current.times.begin() + std::ptrdiff_t(m_index), run, out);
        return;
    }
    for (std::size_t k = 0; k < run; ++k)
        out[k] = timeOfIndex(at + k);
}

double ChannelSampleReader::storedValue() const {
    if (atEnd()) return std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    if (straightValues(1, &value)) return value;
    if (m_current.samplesPending) makeSamples(m_current);
    return sampleAsDouble(m_current.samples[m_index]);
}

vorncom::Var ChannelSampleReader::currentRawValue() const {
    const SampleBlock& b = m_current;
    if (!b.rawGetter || !m_info || atEnd()) return vorncom::Var();
    // The NaN before a late first sample has no element behind it.
    if (b.raw.size() < (size_t(m_index) + 1) * b.elementSize) return vorncom::Var();
    const PackedSample element = b.rawGetter(b, m_index);
    const vorncom::Var raw = vorncom::Var::fromPayload(element.type, element.payload);
    if (const auto sensor = m_info->sensorInfoRef()) return sensor->extractRaw(raw, static_cast<int32_t>(b.bitWidth));
    return raw;
}

vorn::units::UnitID ChannelSampleReader::units() {
    ensureCurrent();
    return m_info ? m_info->displayUnits() : vorn::units::UnitID();
}

// The conversion starts from the channel's own units and replaces the transform, so repeated calls
// do not add up: the last successful one counts.
void ChannelSampleReader::convertTo(const vorn::units::UnitID& target) {
    if (!m_channel) return;
    const auto model = m_channel->unitsModel();
    if (!model) return;
    vorn::LinearTransform conversion;
    if (!model->convert(units(), target, conversion)) return;
    m_scale = conversion.factor;
    m_offset = conversion.offset;
}

// Replaces whatever setTransform or convertTo had set; it is not applied on top of it.
void ChannelSampleReader::useChannelTransform() {
    ensureCurrent();
    if (!m_info) return;
    m_scale = m_info->conversionGain;
    m_offset = m_info->conversionOffset;
}

}  // namespace yev
