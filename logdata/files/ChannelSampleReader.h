#pragma once
// The one way every consumer reads a channel's samples: in blocks, walking
// forwards, jumping to a time or an index, and with values at any time by
// the channel's interpolation. Every value passes through a linear scale and
// offset. It hides whether the channel has a fixed rate (times computed) or
// stored times, whether the source delivers typed samples or raw elements,
// and the NaN sample at time 0 that stands before a first sample later than
// 0. A reader belongs to one thread at a time and takes no lock itself.

#include "ecu/definition/Var.h"
#include "framework/services/units/UnitId.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/SampleBlock.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace yev {

class ChannelSampleReader {
public:
    static constexpr uint64_t kNoIndex = ~uint64_t(0);
    // The longest block readValues loads for a long range.
    static constexpr uint32_t kLongRun = 4096;

    ChannelSampleReader() = default;
    explicit ChannelSampleReader(LogChannelPtr channel, uint32_t blockSize = 256);
    ChannelSampleReader(const ChannelSampleReader&) = delete;
    ChannelSampleReader& operator=(const ChannelSampleReader&) = delete;

    void setChannel(const LogChannelPtr& channel);
    void setChannelSmallBlocks(const LogChannelPtr& channel);
    void swap(ChannelSampleReader& other) noexcept;
    const LogChannelPtr& channel() const { return m_channel; }

    bool isValid() const;
    bool hasSamples();
    int32_t interpolation();
    void setInterpolationOverride(int32_t mode) { m_interpolationOverride = mode; }
    double sampleRateHz();
    uint64_t sampleCount() {
        ensureCurrent();
        return m_sampleCount;
    }
    bool hasLeadingSample() {
        ensureCurrent();
        return m_hasLeadingSample;
    }
    // Whether sample i stands at timeOfIndex(0) plus i periods.
    bool hasFixedRate() {
        ensureCurrent();
        return isFixedRate();
    }
    uint64_t indexAtTime(TimeValue t);
    // Inline for a fixed rate: a walk asks the time of every sample.
    TimeValue timeOfIndex(uint64_t i) {
        ensureCurrent();
        if (isFixedRate()) return TimeValue(m_firstTime.count + static_cast<int64_t>(i) * m_period.count);
        return storedTimeOf(i);
    }

    bool seek(TimeValue t);
    void loadBlockFor(uint64_t i);
    bool seekLast();
    // Inline: readers walk every sample through it.
    void next() {
        if (m_current.holdsSamples() && ++m_index >= m_current.count) loadFollowing();
    }
    void advance(uint64_t n);
    bool nextBlock();
    void rewind();
    void dropBlock();
    void releaseBuffers();

    // The reader index under the position; kNoIndex without a block.
    uint64_t position() const { return m_current.holdsSamples() ? m_current.start + m_index : kNoIndex; }
    bool atEnd() const { return !m_current.holdsSamples() || m_index >= m_current.count; }

    vorncom::Var currentValue() const {
        if (atEnd()) return vorncom::Var(std::numeric_limits<double>::quiet_NaN());
        if (m_current.samplesPending) makeSamples(m_current);
        const PackedSample& s = m_current.samples[m_index];
        // Without a scaling a sample keeps its own type, so integers stay integers.
        if (vorn::LinearTransform(m_scale, m_offset).isIdentity())
            return vorncom::Var::fromPayload(s.type, s.payload);
        return vorncom::Var(sampleAsDouble(s) * m_scale + m_offset);
    }
    // The samples from the position to the end of the block held, as stored
    // (before the transform), for passes that take a block at a time: they
    // go on with advance(count). Null with a count of 0 at the end.
    const PackedSample* blockSamples(uint32_t& count) const {
        if (atEnd()) {
            count = 0;
            return nullptr;
        }
        if (m_current.samplesPending) makeSamples(m_current);
        count = m_current.count - m_index;
        return m_current.samples.data() + m_index;
    }
    // Up to count values from reader index first on, each the double
    // currentValue() gives there, into out, and with times the samples'
    // times as timeOfIndex() gives them; the position ends as next() after
    // the last one would leave it. Fewer than count at the end of the data,
    // 0 for kNoIndex. The blocks are the reader's own, loaded in turn, so
    // a range of any length holds one block's memory; a long range loads
    // blocks of up to kLongRun samples (at least the reader's block size),
    // one call to the source for each. A walk on from where the last
    // range ended, through a channel of raw elements at a fixed rate whose
    // source reads long runs cheaply (LogChannel::longReadBytes), loads
    // blocks of twice the last one's length up to that source's length,
    // their samples unmade until asked for. Raw elements decode
    // straight into out where the channel's decoding has such a path, a
    // source's doubles are copied and the floats a source lends
    // (SampleBlock::lent) are widened into out; the samples are then never
    // made.
    std::size_t readValues(uint64_t first, std::size_t count, double* out, TimeValue* times = nullptr);
    // The value under the position before the transform, the double
    // readValues gives there with none; NaN at the end. A block whose
    // samples wait to be made is read straight, and stays so, for a pass
    // that reads one value and then the rest of the block in bulk.
    double storedValue() const;
    // The raw element under the position as stored, through the sensor's
    // bit extraction when the information has a sensor (a signed 64-bit
    // Var); a Var of zeros with type 0 without raw elements.
    vorncom::Var currentRawValue() const;
    TimeValue currentTime() {
        if (atEnd()) return TimeValue(0);
        return timeOfIndex(m_current.start + m_index);
    }
    vorncom::Var valueAt(TimeValue t);

    // Values are value x scale + offset.
    void setTransform(double scale, double offset) {
        m_scale = scale;
        m_offset = offset;
    }
    double scale() const { return m_scale; }
    double offset() const { return m_offset; }
    // The channel information's conversion gain and offset.
    void useChannelTransform();
    // The units the channel's values are shown in.
    vorn::units::UnitID units();
    // Converts the values from units() to the given units through the
    // units model of the channel's log; without such a conversion the
    // transform stays as it was.
    void convertTo(const vorn::units::UnitID& target);

private:
    void initialise();
    void refresh();
    // Inline: every time and value asked for checks the channel first.
    void ensureCurrent() {
        if (!m_channel) return;
        const int32_t counter = m_channel->changeCounter();
        if (counter != m_changeCount || !m_info) refreshTo(counter);
    }
    void refreshTo(int32_t counter);
    // timeOfIndex for any rate but a fixed one.
    TimeValue storedTimeOf(uint64_t i);
    // A length of 0 loads the reader's block size.
    void loadBlock(bool seeking = false, uint32_t length = 0);
    void loadFrom(uint64_t start, bool seeking = false, uint32_t length = 0);
    // The times of a block its source left to be asked for (timesPending),
    // read apart; a block whose times come short keeps none.
    void loadTimes(SampleBlock& b);
    // loadBlockFor; with seeking, a block loaded from i answers a seek.
    void loadBlockAt(uint64_t i, bool seeking, uint32_t length = 0);
    // The block after the one held, the position on its first sample.
    void loadFollowing(uint32_t length = 0);
    bool isFixedRate() const { return m_rate.kind() == SampleRate::Fixed; }
    double valueAsDouble() const;
    // Makes a block's samples that wait to be made (samplesPending): from
    // its values, else by the channel information's decode of its raw
    // elements.
    void makeSamples(SampleBlock& block) const;
    // Makes the samples of both blocks, before the information they decode
    // by changes.
    void settlePending();
    // run values from the position on straight from the block's raw
    // elements or values, without the transform; false (nothing written)
    // where they come by way of the samples.
    bool straightValues(std::size_t run, double* out) const;
    // The times of the run of samples from the position on.
    void copyTimes(std::size_t run, TimeValue* out);

    LogChannelPtr m_channel;
    LogChannelInfoPtr m_info;
    // Mutable: samples left unmade at a load are made when first read.
    mutable SampleBlock m_current;
    SampleBlock m_other;
    uint32_t m_index = 0;
    uint32_t m_blockSize = 256;
    double m_scale = 1.0;
    double m_offset = 0.0;
    SampleRate m_rate{SampleRate::Undefined};
    TimeValue m_period;
    uint64_t m_sampleCount = 0;
    int32_t m_interpolationOverride = -2;
    bool m_isComputed = false;
    int32_t m_interpolationMode = 0;
    int32_t m_changeCount = 0;
    bool m_singleValued = false;
    bool m_hasLeadingSample = false;
    TimeValue m_firstTime;
    // The longest block of a walk (samples), 0 without long reads.
    uint32_t m_longRun = 0;
    // Where the last readValues range ended, and the length of the last
    // block its walk loaded.
    uint64_t m_walkEnd = kNoIndex;
    uint32_t m_walkLength = 0;
    // Set while readValues loads the block after the range it read.
    bool m_walking = false;
};

}  // namespace yev
