/*
 * Builds channels, catalogues and layers in memory, so that maths programs can be compiled, linked
 * and run without a log file. TestChannel holds the values and answers reads and time look-ups,
 * while the factory functions pair it with channel information that must agree with it on rate and
 * sample count. The usual path is to make channels, group them with layerOf() and pass the layers
 * to program(), which compiles and links in one step. Times and periods are whole nanoseconds
 * throughout.
 */
#pragma once
// Small in-memory channels for the maths tests: typed double samples at a
// fixed period from time 0, or at stored stamps; optional units.

#include "framework/core/TextConversion.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace yev::mathtest {

// Nanoseconds in a millisecond, so 10 * kMs is a period of 10 ms.
constexpr int64_t kMs = 1000000;

// A non-zero period places sample i at i * period and leaves the stamps unused. With period 0,
// times must hold one stamp per value in ascending order, as timeOf() indexes it and indexAtTime()
// searches upwards.
class TestChannel : public LogChannel {
public:
    TestChannel(LogChannelInfoPtr info, std::vector<int64_t> times, std::vector<double> values, int64_t period,
                LogChannelSourceHooks* source = nullptr)
        : LogChannel(std::move(info), source), m_times(std::move(times)), m_values(std::move(values)), m_period(period) {}

    // Fills the block from block.start and sets next to the index after the last sample delivered.
    // With 4 values, start 3 and count 8, it returns 1 and sets next to 4. A start at or past the
    // end returns 0 and leaves next at the start.
    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        const uint64_t size = m_values.size();
        const uint64_t first = block.start;
        // The test against size comes first because size - first is unsigned and would wrap for a
        // start past the end.
        const uint32_t n = first >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) {
            if (block.descriptor.rawType != 0) {
                // Raw 16-bit elements, decoded by the channel information.
                const uint16_t raw = static_cast<uint16_t>(m_values[first + k]);
                // Low byte first: the element 300, 0x012C, is stored as 0x2C, 0x01.
                block.raw[std::size_t(k) * 2] = uint8_t(raw);
                block.raw[std::size_t(k) * 2 + 1] = uint8_t(raw >> 8);
                if (!block.times.empty()) block.times[k] = TimeValue(timeOf(first + k));
                continue;
            }
            block.samples[k] = doubleSample(m_values[first + k]);
            // An empty times array means the block carries no stamps, so nothing may be written to
            // it.
            if (!block.times.empty()) block.times[k] = TimeValue(timeOf(first + k));
        }
        next = first + n;
        return n;
    }
    // Finds the last sample at or before t, and returns false only when t is after the last
    // sample. With stamps at 0, 7 and 9 ms, 8 ms gives index 1 and true, and 12 ms gives index 2
    // and false. An empty channel, or a time before the first sample, gives index 0 and true.
    bool indexAtTime(TimeValue t, uint64_t& index) override {
        index = 0;
        const uint64_t size = m_values.size();
        if (size == 0 || t.count < timeOf(0)) return true;
        uint64_t first = 0;
        while (first < size && timeOf(first) < t.count) ++first;
        // first - 1 cannot wrap: t is not before sample 0 here, so the search stops at 0 only on
        // an exact match, which takes first itself.
        index = first == size || timeOf(first) > t.count ? first - 1 : first;
        return t.count <= timeOf(size - 1);
    }
    TimeValue timeAtIndex(uint64_t i) override {
        // Indices past the end give the last sample's time; the empty case is taken out first
        // because size() - 1 would wrap.
        return TimeValue(m_values.empty() ? 0 : timeOf(std::min<uint64_t>(i, m_values.size() - 1)));
    }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(LogChannel&) override { return false; }
    // This is the time of the last sample, not count times period: four samples at 10 ms last 30
    // ms.
    TimeValue duration() override { return TimeValue(m_values.empty() ? 0 : timeOf(m_values.size() - 1)); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    int64_t timeOf(uint64_t i) const { return m_period ? static_cast<int64_t>(i) * m_period : m_times[i]; }
    std::vector<int64_t> m_times;
    std::vector<double> m_values;
    int64_t m_period;
};

inline LogChannelInfoPtr channelInfo(const char* name, SampleRate rate, uint64_t count, const char* units) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->setFlag(LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = rate;
    info->sampleCount = count;
    // Values between samples depend on this: the clone test expects 15 half-way between 10 and 20.
    info->interpolation = 1;  // linear
    info->name = vorn::String(name);
    // Without a name the channel has no file units set.
    if (units) info->setFileUnits(vorn::units::UnitID(vorn::String(units)));
    return info;
}

inline LogChannelPtr fixedChannel(const char* name, int64_t period, std::vector<double> values,
                                  const char* units = nullptr) {
    // The count is taken before values is moved into the channel, since the order in which call
    // arguments are evaluated is not fixed.
    const uint64_t n = values.size();
    return LogChannelPtr(new TestChannel(channelInfo(name, SampleRate::fromNanoseconds(uint64_t(period)), n, units), {},
                                         std::move(values), period));
}

// Unsigned 16-bit raw elements shown as gain * element.
inline LogChannelPtr rawChannel(const char* name, int64_t period, std::vector<double> elements, double gain) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = SampleRate::fromNanoseconds(uint64_t(period));
    info->sampleCount = elements.size();
    // With a gain of 0.5 the element 300 is shown as 150. Elements should be whole numbers from 0
    // to 65535, as readSamples() casts them to 16 bits.
    info->conversionGain = gain;
    info->name = vorn::String(name);
    return LogChannelPtr(new TestChannel(info, {}, std::move(elements), period));
}

inline LogChannelPtr stampedChannel(const char* name, std::vector<int64_t> times, std::vector<double> values) {
    const uint64_t n = values.size();
    // The final period of 0 is what makes the channel use its stored stamps.
    return LogChannelPtr(new TestChannel(channelInfo(name, SampleRate(SampleRate::Variable), n, nullptr),
                                         std::move(times), std::move(values), 0));
}

// A user-style function record with an operation, for catalogues of tests.
inline MathFunctionPtr function(const char* name, int32_t count, uint32_t flags, MathOperation op, bool enabled = true) {
    vorn::RCPtr<MathFunction> f(new MathFunction(op, count, vorn::String(name), vorn::String(name), vorn::String(), flags));
    f->enabled = enabled ? 1 : 0;
    return f;
}

// A catalogue of just these functions, no constants and no units.
inline MathInfoPtr catalogueOf(std::vector<MathFunctionPtr> functions) {
    MathInfoPtr info(new MathInfo());
    // The function model has to exist before addFunction() is called through it below.
    info->functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel());
    for (const MathFunctionPtr& f : functions) info->functions->addFunction(f);
    return info;
}

inline MathLayerContext layerOf(std::vector<LogChannelPtr> channels, int64_t timeOffset = 0) {
    MathLayerContext layer;
    layer.channels = std::move(channels);
    layer.timeOffset = TimeValue(timeOffset);
    return layer;
}

// Compiles and links; throws std::runtime_error with the compile message.
inline std::unique_ptr<MathProgram> program(const std::string& text, const std::vector<MathLayerContext>& layers = {},
                                            MathInfoPtr info = MathInfoPtr()) {
    // Unlike a bare compile, this raises each failure as an exception, so a returned program is
    // ready to run. Undefined names pass the compile check and leave link() as a MathVMException;
    // "link failed" covers a false result, such as a channel read with no layers given.
    auto p = std::make_unique<MathProgram>(info);
    const MathCompileResult r = compileMaths(wxString::FromUTF8(text), *p, nullptr, info);
    if (!r.ok) throw std::runtime_error("compile: " + vorn::toUtf8(r.message));
    if (!p->link(layers)) throw std::runtime_error("link failed");
    return p;
}

}  // namespace yev::mathtest
