// Compiles arbitrary bytes as maths, with the built-in functions, then
// links what compiles to a small log in memory (two layers of fixed-rate
// and stamped channels, laps on the first) and runs it for a few blocks. Beyond the sanitizers' checks it traps when a
// failed compile reports no message, when an error place lies outside the
// text, or when a run yields lanes that are no values.

#include "framework/core/Exception.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathBuiltins.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Serves samples from memory. A non-zero period puts sample i at i * period and leaves the stamps
// unused; period 0 takes each time from the stamps, which must then be ascending and as many as
// the values, since timeOf does not check its index.
class MemoryChannel : public yev::LogChannel {
public:
    MemoryChannel(yev::LogChannelInfoPtr info, std::vector<int64_t> times, std::vector<double> values, int64_t period)
        : LogChannel(std::move(info), nullptr), m_times(std::move(times)), m_values(std::move(values)), m_period(period) {}

    // Clips the request to what is left and sets next to the first index not delivered. With 300
    // values, start 290 and count 64 give n = 10 and next = 300; a start past the end gives n = 0
    // and leaves next at start.
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t size = m_values.size();
        const uint64_t first = block.start;
        const uint32_t n = first >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) {
            block.samples[k] = yev::doubleSample(m_values[first + k]);
            // Times are filled in only when the caller has made room for them.
            if (!block.times.empty()) block.times[k] = yev::TimeValue(timeOf(first + k));
        }
        next = first + n;
        return n;
    }
    // Finds the last sample at or before t, or the first of several with exactly that time. The
    // result is false only when t lies after the last sample; an empty channel or an early t gives
    // index 0 and true.
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        index = 0;
        const uint64_t size = m_values.size();
        if (size == 0 || t.count < timeOf(0)) return true;
        uint64_t first = 0;
        while (first < size && timeOf(first) < t.count) ++first;
        // For stamps of 0, 5, 400 and 3000 ms, t = 7 ms stops the search at 2 and steps back to 1,
        // while t = 400 ms stays at 2. The size test comes first so that no stamp past the end is
        // read, and first - 1 cannot wrap because a t before sample 0 has already returned.
        index = first == size || timeOf(first) > t.count ? first - 1 : first;
        return t.count <= timeOf(size - 1);
    }
    yev::TimeValue timeAtIndex(uint64_t i) override {
        // An index past the end gives the last sample's time; the empty case is split off because
        // size - 1 would wrap.
        return yev::TimeValue(m_values.empty() ? 0 : timeOf(std::min<uint64_t>(i, m_values.size() - 1)));
    }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(m_values.empty() ? 0 : timeOf(m_values.size() - 1)); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    int64_t timeOf(uint64_t i) const { return m_period ? static_cast<int64_t>(i) * m_period : m_times[i]; }
    std::vector<int64_t> m_times;
    std::vector<double> m_values;
    int64_t m_period;
};

yev::LogChannelPtr channel(const char* name, int64_t period, std::vector<int64_t> times, std::vector<double> values) {
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
    info->setFlag(yev::LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(yev::LogChannelInfo::OwnData, true);
    info->rate = period ? yev::SampleRate::fromNanoseconds(uint64_t(period)) : yev::SampleRate(yev::SampleRate::Variable);
    // Taken before the values are moved into the channel below.
    info->sampleCount = values.size();
    info->interpolation = 1;
    info->name = vorn::String(name);
    return yev::LogChannelPtr(new MemoryChannel(info, std::move(times), std::move(values), period));
}

const std::vector<yev::MathLayerContext>& layers() {
    // Built on the first call and kept, so the same channel objects serve every input.
    static const std::vector<yev::MathLayerContext> contexts = [] {
        const int64_t ms = 1000000;
        std::vector<double> ramp(300), wave(150);
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = double(i) - 20.5;
        for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = double(i % 7) * 1e6;
        yev::MathLayerContext main, second;
        main.channels = {channel("a", 10 * ms, {}, ramp), channel("b", 20 * ms, {}, wave),
                         channel("c", 0, {0, 5 * ms, 400 * ms, 3000 * ms}, {1, -1, 0.5, 1e300})};
        // The name is also in the first layer, but here it has other values and ends sooner: 150
        // samples to 1490 ms against 300 to 2990 ms.
        second.channels = {channel("a", 10 * ms, {}, wave)};
        main.hasLaps = true;
        main.laps = {yev::LogDataLap{yev::TimeValue(15 * ms), yev::TimeValue(900 * ms), {}},
                     yev::LogDataLap{yev::TimeValue(900 * ms), yev::TimeValue(2990 * ms), {}}};
        // Not a multiple of the 10 ms period, so the two layers' sample times do not coincide.
        second.timeOffset = yev::TimeValue(35 * ms);
        return std::vector<yev::MathLayerContext>{main, second};
    }();
    return contexts;
}

// Every built-in form, as a maths catalogue offers them.
const yev::MathInfoPtr& catalogue() {
    static const yev::MathInfoPtr c = yev::newBuiltinMathInfo(nullptr);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    yev::MathProgram program(catalogue());
    std::vector<yev::MathToken> tokens;
    const yev::MathCompileResult result = yev::compileMathsUtf8(text, program, &tokens, catalogue());
    // Tokens are checked before the result is looked at, so those of a failed compile must lie
    // within the text too.
    for (const yev::MathToken& t : tokens) check(t.begin >= 0 && t.begin <= t.end && std::size_t(t.end) <= size);
    if (!result.ok) {
        check(!result.message.isEmpty());
        check(result.errorOffset >= 0 && std::size_t(result.errorOffset) <= size);
        // Added as size_t, so two large int values cannot overflow; an error of length 0 right at
        // the end of the text is allowed.
        check(result.errorLength >= 0 && std::size_t(result.errorOffset) + std::size_t(result.errorLength) <= size);
        return 0;
    }
    check(!program.code().empty() && program.code().back().opcode == yev::EndOfProgram);
    // A negative offset passes as nothing unread; any other must point at a real byte, hence <
    // where the error offset has <=.
    check(result.unreadOffset < 0 || std::size_t(result.unreadOffset) < size);
    yev::tokenizeMaths(text);
    try {
        if (!program.link(layers())) return 0;
        yev::MathVM vm;
        const uint32_t lanes = program.variableNames().empty() ? 64 : 1;
        for (int run = 0; run < 3; ++run) {
            const yev::MathValueBlock block = vm.run(program, lanes);
            check(block.count <= yev::kMathLanes);
            for (uint32_t i = 0; i < block.count; ++i) check(block.lanes[i].isValue() || block.lanes[i].kind == yev::Empty);
            // Moves on by the lanes just run, so the next run reads further samples instead of the
            // same ones.
            if (program.timeBase()) program.timeBase()->reader->advance(lanes);
        }
        // The clone and the copied machine are taken after three runs, so they start from used
        // state, not fresh.
        auto copy = program.clone();
        yev::MathVM other(vm);
        other.run(*copy, lanes);
    } catch (const vorn::Exception&) {
        // a maths error of linking or running: reported, not a fault
    }
    return 0;
}
