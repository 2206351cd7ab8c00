// Math channels over small in-memory logs: compiling on demand, the rate
// and length taken from the time base, invalidation, failures kept as the
// channel's status, the caches of ordered and constant programs, and reads
// from many threads at once.

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathChannel.h"
#include "logdata/maths/MathEngine.h"
#include "logdata/maths/tests/MathTestLog.h"
#include "logdata/maths/tests/MathTestSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace yev {
namespace {

using mathtest::fixedChannel;
using mathtest::kMs;
using mathtest::openSource;
using mathtest::stampedChannel;
using mathtest::TestSource;

// Drives math channels from script text to samples and checks what each step leaves behind. A test
// builds a log, adds channels with scripts, compiles them and reads blocks; the engine's run
// counter then tells computed samples from cached ones. Changes to a script, an input, a layer or
// the catalogue must make a channel ask for a compile, and until that compile its reads come back
// empty. Later tests drive the engine with a stand-alone owner, and the last group reads from
// several threads while programs are installed.
double valueOf(const PackedSample& s) { return sampleAsDouble(s); }

// Every call builds a new catalogue with its own units model, so a test can add functions to one
// without changing the catalogue another channel uses.
MathInfoPtr catalogue() {
    return newBuiltinMathInfo(std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits()));
}

std::vector<double> ramp(std::size_t n, double step) {
    std::vector<double> v(n);
    // Each value is a product and not a running sum, so rounding does not build up and a test can
    // recompute sample i as i * step.
    for (std::size_t i = 0; i < n; ++i) v[i] = double(i) * step;
    return v;
}

// One open in-memory log with channels a and b (10 ms, a = i, b = 0.5 i)
// and the math channels the test adds.
struct Log {
    explicit Log(std::size_t n = 200)
        : a(fixedChannel("a", 10 * kMs, ramp(n, 1.0))),
          b(fixedChannel("b", 10 * kMs, ramp(n, 0.5))),
          source(openSource({a, b})),
          info(catalogue()) {}
    // The body of a destructor runs before the members are destroyed, so the source is closed
    // while the channels and the catalogue still exist.
    ~Log() { source->close(); }

    // Adds a channel but does not compile it, which leaves the moment of the first compile to the
    // test. With flags 0 no flag is set.
    vorn::RCPtr<MathChannel> add(const char* name, const std::string& script, uint32_t flags = 0) {
        LogChannelInfoPtr d(new LogChannelInfo());
        d->name = vorn::String(name);
        d->script = wxString::FromUTF8(script);
        d->setFlag(flags, flags != 0);
        vorn::RCPtr<MathChannel> c(new MathChannel(d, source.get()));
        // The catalogue has to be there before the first compile, which otherwise ends with
        // "Waiting for maths context...".
        c->setMathInfo(info);
        // The source gets a counted reference of its own, so the source and the returned pointer
        // share one channel.
        source->addChannel(LogChannelPtr(c.get()));
        return c;
    }

    // Members are initialised in the order they are declared, so a and b must stay above source,
    // which is opened with both of them.
    LogChannelPtr a, b;
    vorn::RCPtr<TestSource> source;
    MathInfoPtr info;
};

// Reads count samples from start; the times too when asked.
uint32_t readInto(LogChannel& c, uint64_t start, uint32_t count, std::vector<double>& values,
                  std::vector<int64_t>* times = nullptr) {
    SampleBlock block;
    // The block has room for times only when the caller passed a vector for them, so most tests
    // read values alone.
    block.size(count, times != nullptr);
    block.start = start;
    uint64_t next = 0;
    const uint32_t n = c.readSamples(block, next);
    values.clear();
    for (uint32_t i = 0; i < n; ++i) values.push_back(valueOf(block.samples[i]));
    if (times) {
        times->clear();
        for (uint32_t i = 0; i < n; ++i) times->push_back(block.times[i].count);
    }
    // The next index is checked only for a read that delivered something. What an empty read
    // leaves in it is not tested.
    if (n) {
        EXPECT_EQ(next, start + n);
    }
    return n;
}

// Fetches the stored status without compiling, so a test can see what the last compile or a failed
// read left behind.
MathCompileResult statusOf(MathChannel& c, vorn::String* message = nullptr, vorn::String* detail = nullptr) {
    vorn::String m, d;
    MathCompileResult r;
    c.mathStatus(m, d, r);
    if (message) *message = m;
    if (detail) *detail = d;
    return r;
}

TEST(MathChannel, CompilesOnDemandTakesTheTimeBaseAndEvaluatesSixtyFourLanesARun) {
    Log log;
    auto m = log.add("m", "'a' * 2 + 'b' / 4");
    std::vector<double> values;
    EXPECT_TRUE(m->needsCompile());
    EXPECT_FALSE(m->hasSamples());
    // Reading does not start a compile: an uncompiled channel delivers no samples and raises no
    // error.
    EXPECT_EQ(readInto(*m, 0, 10, values), 0u);

    const MathCompileResult r = m->compileMaths();
    ASSERT_TRUE(r.ok) << vorn::toUtf8(r.message);
    EXPECT_FALSE(m->needsCompile());
    EXPECT_TRUE(m->hasSamples());
    EXPECT_EQ(m->sampleRate().kind(), SampleRate::Fixed);
    EXPECT_EQ(m->sampleRate().period().count, 10 * kMs);
    EXPECT_EQ(m->sampleCount(), 200u);
    // The duration includes the period of the last sample: 200 samples of 10 ms give 2000 ms,
    // although the last one starts at 1990 ms.
    EXPECT_EQ(m->duration().count, 2000 * kMs);
    uint64_t index = 0;
    // A time between two samples belongs to the earlier one: 125 ms / 10 ms = 12.5, which gives
    // index 12.
    EXPECT_TRUE(m->indexAtTime(TimeValue(125 * kMs), index));
    EXPECT_EQ(index, 12u);
    EXPECT_EQ(m->timeAtIndex(7).count, 70 * kMs);

    const uint64_t runs = m->engine().runCount();
    ASSERT_EQ(readInto(*m, 50, 100, values), 100u);
    // For i = 0 this is sample 50: a = 50 and b = 25, so 50 * 2 + 25 / 4 = 106.25.
    for (uint32_t i = 0; i < 100; ++i) EXPECT_DOUBLE_EQ(values[i], (50.0 + i) * 2 + (50.0 + i) * 0.5 / 4);
    EXPECT_EQ(m->engine().runCount() - runs, 2u);  // 64 + 36

    EXPECT_EQ(readInto(*m, 195, 100, values), 5u);  // cut at the end
    EXPECT_EQ(readInto(*m, 200, 10, values), 0u);

    // A variable makes every sample a run of its own.
    auto v = log.add("v", "$s = 'a'; $s * 3");
    ASSERT_TRUE(v->compileMaths().ok);
    const uint64_t before = v->engine().runCount();
    ASSERT_EQ(readInto(*v, 0, 100, values), 100u);
    EXPECT_DOUBLE_EQ(values[99], 297.0);
    // A hundred runs for a hundred samples: with one lane per run the count equals the samples,
    // where the script without a variable needed two runs for as many.
    EXPECT_EQ(v->engine().runCount() - before, 100u);
}

TEST(MathChannel, AnInvalidationEmptiesReadsUntilTheNextCompileInstallsTheNewProgram) {
    Log log;
    auto m = log.add("m", "'a' + 1");
    ASSERT_TRUE(m->compileMaths().ok);
    // Kept from before the change, because the next successful compile has to raise the version
    // above it.
    const uint32_t version = m->dataVersion();
    std::vector<double> values;
    ASSERT_EQ(readInto(*m, 0, 4, values), 4u);
    EXPECT_DOUBLE_EQ(values[3], 4.0);

    m->setExpression(vorn::String("'a' - 1"));
    EXPECT_EQ(vorn::toUtf8(m->expression()), "'a' - 1");
    EXPECT_TRUE(m->needsCompile());
    // The old program could still give values here, but they would belong to the old text, so the
    // read delivers nothing. The engine's time functions follow the same rule below.
    EXPECT_EQ(readInto(*m, 0, 4, values), 0u);
    uint64_t index = 0;
    EXPECT_FALSE(m->engine().indexAtTime(TimeValue(0), index));
    EXPECT_EQ(m->engine().duration().count, 0);

    ASSERT_TRUE(m->compileMaths().ok);
    EXPECT_GT(m->dataVersion(), version);
    ASSERT_EQ(readInto(*m, 0, 4, values), 4u);
    EXPECT_DOUBLE_EQ(values[3], 2.0);

    // The same text again changes nothing.
    m->setExpression(vorn::String("'a' - 1"));
    EXPECT_FALSE(m->needsCompile());
}

TEST(MathChannel, AConstantIsOneSampleAtTimeZeroComputedOnce) {
    Log log;
    auto c = log.add("c", "2 * PI");
    ASSERT_TRUE(c->compileMaths().ok);
    EXPECT_EQ(c->sampleRate().kind(), SampleRate::Constant);
    EXPECT_EQ(c->sampleCount(), 1u);
    std::vector<double> values;
    std::vector<int64_t> times;
    ASSERT_EQ(readInto(*c, 0, 8, values, &times), 1u);
    EXPECT_DOUBLE_EQ(values[0], 2 * 3.141592653589793);
    EXPECT_EQ(times[0], 0);
    // Taken after the first read, which did the computing, so any further run would show up as a
    // difference.
    const uint64_t runs = c->engine().runCount();
    EXPECT_EQ(readInto(*c, 0, 8, values), 1u);
    EXPECT_EQ(c->engine().runCount(), runs);  // from the value cache
    // The constant has a single sample at index 0, so index 1 is already past the end. Asking for
    // zero samples is allowed as well and gives zero.
    EXPECT_EQ(readInto(*c, 1, 8, values), 0u);
    EXPECT_EQ(readInto(*c, 0, 0, values), 0u);
}

TEST(MathChannel, CompileFailuresBecomeTheChannelsStatusUntilAnInvalidation) {
    Log log;
    struct Case {
        const char* what;
        const char* script;
        uint32_t flags;
        bool withCatalogue;
        const char* message;
    };
    const Case cases[] = {
        {"unknown channel", "'nosuch' + 1", 0, true, "Layer '1' does not have a channel named 'nosuch'"},
        {"refused", "'a'", LogChannelInfo::MathsRefused, true, "Maths is not allowed on this file"},
        {"no catalogue", "'a'", 0, false, "Waiting for maths context..."},
        {"undefined function", "nosuch('a')", 0, true, "Undefined function: 'nosuch'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The channel is built by hand because add() would hand it the catalogue, which one of the
        // cases must do without.
        LogChannelInfoPtr d(new LogChannelInfo());
        d->name = vorn::String(c.what);
        d->script = vorn::String(c.script);
        if (c.flags) d->setFlag(c.flags, true);
        vorn::RCPtr<MathChannel> m(new MathChannel(d, log.source.get()));
        if (c.withCatalogue) m->setMathInfo(log.info);
        const MathCompileResult r = m->compileMaths();
        EXPECT_FALSE(r.ok);
        // An offset of -1 says that the error has no place in the script. An error while reading
        // is told apart by offset 0 and length 0.
        EXPECT_EQ(r.errorOffset, -1);
        EXPECT_EQ(vorn::toUtf8(r.message), c.message);
        EXPECT_EQ(vorn::toUtf8(statusOf(*m).message), c.message);
        EXPECT_FALSE(m->hasSamples());
        std::vector<double> values;
        EXPECT_EQ(readInto(*m, 0, 4, values), 0u);
        if (!c.withCatalogue) {
            // Compiled with that error; the first catalogue makes it compile.
            EXPECT_FALSE(m->needsCompile());
            m->setMathInfo(log.info);
            EXPECT_TRUE(m->needsCompile());
            EXPECT_TRUE(m->compileMaths().ok);
        } else {
            EXPECT_FALSE(m->needsCompile());
            EXPECT_EQ(vorn::toUtf8(m->compileMaths().message), c.message);  // stored, not compiled again
        }
    }

    // A channel named before it existed is found once it appears.
    auto late = log.add("late", "'nosuch' * 2");
    EXPECT_FALSE(late->compileMaths().ok);
    const LogChannelPtr appeared = fixedChannel("nosuch", 10 * kMs, ramp(200, 3.0));
    log.source->addChannel(appeared);
    // The failed compile must have kept the name it looked for, since no channel was found that
    // could be compared. That is how a new channel called "nosuch" concerns this one.
    EXPECT_TRUE(late->onChannelChanged(*appeared));
    EXPECT_TRUE(late->needsCompile());
    ASSERT_TRUE(late->compileMaths().ok);
    std::vector<double> values;
    ASSERT_EQ(readInto(*late, 2, 1, values), 1u);
    // Sample 2 of the new channel is 2 * 3 = 6, and the script doubles it to 12.
    EXPECT_DOUBLE_EQ(values[0], 12.0);
    // A channel it does not read leaves it alone.
    EXPECT_FALSE(late->onChannelChanged(*log.b));
    EXPECT_FALSE(late->needsCompile());
}

TEST(MathChannel, AChannelThatReadsItselfThroughAnotherFailsWithTheRecursionMessage) {
    Log log;
    auto first = log.add("first", "'second' + 1");
    auto second = log.add("second", "'first' * 2");
    const MathCompileResult r = first->compileMaths();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(vorn::toUtf8(r.message), "Recursive channel reference [first]");
    // Either end of the loop fails when it is compiled, not merely the one that was compiled
    // first.
    EXPECT_FALSE(second->compileMaths().ok);
    auto self = log.add("self", "'self' + 1");
    EXPECT_EQ(vorn::toUtf8(self->compileMaths().message), "Recursive channel reference [self]");

    // Invalidating one of them does not echo between the two.
    EXPECT_TRUE(first->onChannelChanged(*second));
    EXPECT_TRUE(second->onChannelChanged(*first));
}

// A channel that fails while it is read, until told not to.
class FailingChannel : public mathtest::TestChannel {
public:
    FailingChannel()
        : TestChannel(mathtest::channelInfo("flaky", SampleRate::fromNanoseconds(10 * kMs), 100, nullptr), {},
                      ramp(100, 1.0), 10 * kMs) {}
    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        // Only reading fails. The rate and the sample count stay available, so a channel that
        // depends on this one still compiles.
        if (failing.load()) throw vorn::Exception(vorn::String("sensor gone"), vorn::String("bus off"));
        return TestChannel::readSamples(block, next);
    }
    std::atomic<bool> failing{false};
};

TEST(MathChannel, AFailureWhileReadingLeavesTheChannelEmptyWithTheMessageUntilRecompiled) {
    Log log;
    vorn::RCPtr<FailingChannel> flaky(new FailingChannel());
    log.source->addChannel(LogChannelPtr(flaky.get()));
    auto m = log.add("m", "'flaky' + 1");
    ASSERT_TRUE(m->compileMaths().ok);
    flaky->failing = true;
    std::vector<double> values;
    // The exception does not leave readSamples: the reader sees an empty read, and the text moves
    // into the channel's status.
    EXPECT_EQ(readInto(*m, 0, 10, values), 0u);
    vorn::String message, detail;
    const MathCompileResult r = statusOf(*m, &message, &detail);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorOffset, 0);
    EXPECT_EQ(r.errorLength, 0);
    EXPECT_EQ(vorn::toUtf8(message), "sensor gone");
    EXPECT_EQ(vorn::toUtf8(detail), "bus off");
    // The engine is dirty while the channel does not ask for a compile. A caller that compiles on
    // needsCompile() therefore does not retry by itself; a change notice has to come first.
    EXPECT_TRUE(m->engine().isDirty());
    EXPECT_FALSE(m->needsCompile());

    flaky->failing = false;
    EXPECT_EQ(readInto(*m, 0, 10, values), 0u);  // stays empty
    // The notice that the input changed is what makes a new compile possible. Its success also
    // clears the stored message, as checked at the end.
    EXPECT_TRUE(m->onChannelChanged(*flaky));
    const MathCompileResult again = m->compileMaths();
    ASSERT_TRUE(again.ok) << vorn::toUtf8(again.message);
    ASSERT_EQ(readInto(*m, 0, 10, values), 10u);
    EXPECT_DOUBLE_EQ(values[9], 10.0);
    EXPECT_TRUE(statusOf(*m, &message).ok);
    EXPECT_TRUE(message.empty());
}

TEST(MathChannel, AnOrderedChannelComputesEachSampleOnceAndServesRepeatsFromItsCache) {
    Log log;
    auto m = log.add("m", "'a' * 'b'", LogChannelInfo::OrderedEvaluation);
    ASSERT_TRUE(m->compileMaths().ok);
    std::vector<double> values;
    // Out of order, with a gap, then the whole channel.
    ASSERT_EQ(readInto(*m, 120, 30, values), 30u);
    EXPECT_DOUBLE_EQ(values[0], 120.0 * 60.0);
    ASSERT_EQ(readInto(*m, 10, 20, values), 20u);
    // Taken after the second block was read, so the repeat of the first block must be answered
    // without a single run, even though another block was computed in between.
    const uint64_t runs = m->engine().runCount();
    ASSERT_EQ(readInto(*m, 120, 30, values), 30u);
    EXPECT_EQ(m->engine().runCount(), runs);
    ASSERT_EQ(readInto(*m, 0, 200, values), 200u);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_DOUBLE_EQ(values[i], i * (i * 0.5));
    // By now the whole channel is in the cache, including the gaps between the two early blocks,
    // so a second full read adds no run.
    const uint64_t whole = m->engine().runCount();
    ASSERT_EQ(readInto(*m, 0, 200, values), 200u);
    EXPECT_EQ(m->engine().runCount(), whole);

    // A variable-rate channel keeps the times beside the values.
    const LogChannelPtr stamped = stampedChannel("s", {0, 3 * kMs, 7 * kMs, 20 * kMs}, {1, 2, 3, 4});
    log.source->addChannel(stamped);
    auto t = log.add("t", "'s' * 10", LogChannelInfo::OrderedEvaluation);
    ASSERT_TRUE(t->compileMaths().ok);
    EXPECT_EQ(t->sampleRate().kind(), SampleRate::Variable);
    std::vector<int64_t> times;
    // The read starts at sample 1, so the expected times begin with 3 ms, and the value at 20 ms
    // is 4 * 10.
    ASSERT_EQ(readInto(*t, 1, 3, values, &times), 3u);
    EXPECT_EQ(times, (std::vector<int64_t>{3 * kMs, 7 * kMs, 20 * kMs}));
    EXPECT_DOUBLE_EQ(values[2], 40.0);
    const uint64_t timedRuns = t->engine().runCount();
    ASSERT_EQ(readInto(*t, 1, 3, values, &times), 3u);
    EXPECT_EQ(t->engine().runCount(), timedRuns);
    EXPECT_EQ(times[1], 7 * kMs);
    uint64_t index = 0;
    // A time that falls exactly on a sample gives that sample's index: 7 ms is the third time
    // stamp, index 2.
    EXPECT_TRUE(t->indexAtTime(TimeValue(7 * kMs), index));
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(t->timeAtIndex(3).count, 20 * kMs);
}

// A variable-rate channel that holds each value until the next sample.
LogChannelPtr held(const char* name, std::vector<int64_t> times, std::vector<double> values) {
    // The count is taken from values before the vector is moved into the channel below; the other
    // way round the size could no longer be relied on.
    LogChannelInfoPtr info = mathtest::channelInfo(name, SampleRate(SampleRate::Variable), values.size(), nullptr);
    // 0 selects holding the value, so a time between two samples of an input gets the earlier
    // sample's value and not a blend.
    info->interpolation = 0;
    return LogChannelPtr(new mathtest::TestChannel(info, std::move(times), std::move(values), 0));
}

// A logged channel's first sample mostly comes after time 0 (a PC log polls
// its channels one after another), and its reader then puts a NaN sample at
// time 0 in front. The math channel's samples are its time base's own: each
// is computed from the inputs at that sample's time, the last one too.
TEST(MathChannel, ATimeBaseThatStartsAfterTimeZeroGivesEachSampleTheValueAtItsOwnTime) {
    Log log;
    // s has the most samples and so is the time base.
    log.source->addChannel(held("s", {4 * kMs, 9 * kMs, 15 * kMs, 22 * kMs, 30 * kMs}, {1, 2, 3, 4, 5}));
    log.source->addChannel(held("u", {2 * kMs, 12 * kMs, 25 * kMs}, {100, 200, 300}));
    // Both ways of evaluating must agree. The two channels live in one source, so each gets its
    // own name.
    for (const uint32_t flags : {0u, uint32_t(LogChannelInfo::OrderedEvaluation)}) {
        SCOPED_TRACE(flags ? "ordered" : "direct");
        auto m = log.add(flags ? "ordered" : "direct", "'s' + 'u'", flags);
        ASSERT_TRUE(m->compileMaths().ok);
        ASSERT_EQ(m->sampleCount(), 5u);
        std::vector<double> values;
        std::vector<int64_t> times;
        ASSERT_EQ(readInto(*m, 0, 10, values, &times), 5u);
        EXPECT_EQ(times, (std::vector<int64_t>{4 * kMs, 9 * kMs, 15 * kMs, 22 * kMs, 30 * kMs}));
        // The value of u is the last one at or before each time of s: 4 and 9 ms take 100, 15 and
        // 22 ms take 200, and 30 ms takes 300. The last sum is 5 + 300 = 305.
        EXPECT_EQ(values, (std::vector<double>{101, 102, 203, 204, 305}));
        // A read from the middle gives the same samples.
        ASSERT_EQ(readInto(*m, 3, 2, values, &times), 2u);
        EXPECT_EQ(values, (std::vector<double>{204, 305}));
        EXPECT_EQ(times, (std::vector<int64_t>{22 * kMs, 30 * kMs}));
    }
}

// The NaN a reader puts before a channel that starts after time 0 is no
// sample of the channel: of two inputs with as many samples, the first met
// stays the time base even when only the second starts late.
TEST(MathChannel, TheNaNBeforeALateChannelDoesNotWinItTheTimeBase) {
    Log log;
    log.source->addChannel(held("s", {0, 10 * kMs, 20 * kMs}, {1, 2, 3}));
    log.source->addChannel(held("u", {5 * kMs, 15 * kMs, 25 * kMs}, {100, 200, 300}));
    auto m = log.add("m", "'s' + 'u'", 0);
    ASSERT_TRUE(m->compileMaths().ok);
    std::vector<double> values;
    std::vector<int64_t> times;
    ASSERT_EQ(readInto(*m, 0, 10, values, &times), 3u);
    EXPECT_EQ(times, (std::vector<int64_t>{0, 10 * kMs, 20 * kMs}));
    // At time 0 the channel u has no value yet, so the sum is NaN. At 10 ms it is 2 + 100 and at
    // 20 ms 3 + 200. Counting the NaN as a sample would give u four samples against three, and the
    // times above would be those of u.
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_EQ(values[1], 102);
    EXPECT_EQ(values[2], 203);
}

TEST(MathChannel, AnOrderedChannelAboveOneMebibyteCachesInAFile) {
    Log log(150000);  // 9-byte samples: 1.35 MB
    auto m = log.add("m", "'a' + 'b'", LogChannelInfo::OrderedEvaluation);
    ASSERT_TRUE(m->compileMaths().ok);
    // 150000 samples of 9 bytes make 1350000 bytes, above the 1048576 of a mebibyte. A much
    // shorter log would not reach the file and the test would lose its point.
    EXPECT_TRUE(m->engine().valueCacheInFile());
    std::vector<double> values;
    // The end of the channel is read first, so the cache has to take samples far from its start
    // while everything before them is still missing.
    ASSERT_EQ(readInto(*m, 149000, 1000, values), 1000u);
    EXPECT_DOUBLE_EQ(values[999], 149999 * 1.5);
    ASSERT_EQ(readInto(*m, 0, 4096, values), 4096u);
    EXPECT_DOUBLE_EQ(values[4095], 4095 * 1.5);
    const uint64_t runs = m->engine().runCount();
    ASSERT_EQ(readInto(*m, 149500, 500, values), 500u);
    EXPECT_DOUBLE_EQ(values[0], 149500 * 1.5);
    // Samples 149500 to 149999 lie inside the first block read. They must come back from the file
    // without a run, although the start of the channel was written in the meantime.
    EXPECT_EQ(m->engine().runCount(), runs);
}

TEST(MathChannel, LayersFunctionsAndLapsInvalidateOnlyWhatTheyChange) {
    Log log;
    auto m = log.add("m", "twice('a')");
    MathInfoPtr withUser = catalogue();
    // The operation works in place: one argument comes in and one result goes out, so the top
    // block is overwritten and nothing is pushed or popped.
    withUser->functions->addFunction(mathtest::function("twice", 1, 0, [](MathVM& vm) {
        MathValueBlock& b = vm.top();
        // The cast must come before the loop, because real() is read from each lane and the
        // argument may arrive as another kind.
        vm.castF64(b);
        for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(b.lanes[i].real() * 2);
        return true;
    }));
    // Replaces the catalogue that add() had set, which has no "twice". Without this the compile
    // would end in an undefined function.
    m->setMathInfo(withUser);
    ASSERT_TRUE(m->compileMaths().ok);
    // The answer tells whether the program uses the function. A change to any other name must not
    // cost a compile.
    EXPECT_FALSE(m->onFunctionChanged(vorn::String("other")));
    EXPECT_FALSE(m->needsCompile());
    EXPECT_TRUE(m->onFunctionChanged(vorn::String("twice")));
    EXPECT_TRUE(m->needsCompile());
    m->setMathInfo(withUser);  // the stale catalogue is taken again
    ASSERT_TRUE(m->compileMaths().ok);

    // Laps matter only to programs that read them.
    EXPECT_FALSE(m->onLapsChanged());
    EXPECT_FALSE(m->needsCompile());

    MathLayerContext own;
    own.source = LogDataSourcePtr(log.source.get());
    m->setLayers({own}, 0);
    EXPECT_TRUE(m->needsCompile());
    ASSERT_TRUE(m->compileMaths().ok);
    // An equal list with an equal second argument is no change. The steps below vary one thing at
    // a time, first the second argument and then the layer's time offset.
    m->setLayers({own}, 0);
    EXPECT_FALSE(m->needsCompile());
    m->setLayers({own}, 1);
    EXPECT_TRUE(m->needsCompile());
    own.timeOffset = TimeValue(5 * kMs);
    ASSERT_TRUE(m->compileMaths().ok);
    m->setLayers({own}, 1);
    EXPECT_TRUE(m->needsCompile());
}

TEST(MathChannel, ArgumentVariablesReadTheDefinitionsInputChannel) {
    Log log;
    LogChannelInfoPtr d(new LogChannelInfo());
    d->name = vorn::String("scaled");
    d->script = vorn::String("x * 10 + $1");
    // With an input channel in the definition, both x and $1 stand for that channel's current
    // sample, although the script names no channel.
    d->inputChannel = log.b->info();
    vorn::RCPtr<MathChannel> m(new MathChannel(d, log.source.get()));
    m->setMathInfo(log.info);
    const MathCompileResult r = m->compileMaths();
    ASSERT_TRUE(r.ok) << vorn::toUtf8(r.message);
    std::vector<double> values;
    ASSERT_EQ(readInto(*m, 4, 2, values), 2u);
    // Sample 4 of b is 4 * 0.5 = 2, so the script gives 2 * 10 + 2 = 22. Sample 5 gives 2.5 * 10 +
    // 2.5 = 27.5.
    EXPECT_DOUBLE_EQ(values[0], 2.0 * 10 + 2.0);
    EXPECT_DOUBLE_EQ(values[1], 2.5 * 10 + 2.5);
    // The input channel counts as a dependency just like a channel named in the script, so a
    // change to it can reach this channel. The unused channel a does not.
    EXPECT_TRUE(m->engine().dependsOnChannel(*log.b));
    EXPECT_FALSE(m->engine().dependsOnChannel(*log.a));
    m->detach();

    // Without one the arguments stay the runner's: no channel is read.
    auto plain = log.add("plain", "x * 10");
    ASSERT_TRUE(plain->compileMaths().ok);
    EXPECT_FALSE(plain->engine().dependsOnChannel(*log.b));
}

TEST(MathChannel, AdjustmentSettingsBecomeTheExpression) {
    struct Case {
        const char* base;
        vorncom::Var offset;
        bool declick;
        FilterKind filter;
        int32_t taps;
        const char* script;
    };
    // The text is built from the inside out: base plus offset, then declick, then the filter. An
    // offset of 0 is still written while an empty one is left out, and so is a tap count of 0. The
    // band filter writes both frequencies, the low and high pass the first, and the other two
    // none.
    const Case cases[] = {
        {"Oil Pressure", vorncom::Var(int32_t(5)), true, FilterKind::Lowpass, 4,
         "filter_lp(declick('Oil Pressure' + 5,10,3),20,4)"},
        {"", vorncom::Var(int32_t(5)), true, FilterKind::Lowpass, 4, ""},
        {"p", vorncom::Var(int32_t(0)), false, FilterKind::None, 0, "'p' + 0"},
        {"p", vorncom::Var(), false, FilterKind::Average, 0, "filter_avg('p')"},
        {"p", vorncom::Var(), false, FilterKind::Bandstop, 7, "filter_bs('p',20,150.5,7)"},
        {"p", vorncom::Var(), false, FilterKind::Guassian, 9, "filter_gaussian('p',9)"},
        {"p", vorncom::Var(), false, FilterKind::Highpass, 0, "filter_hp('p',20)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        LogChannelInfo d;
        // Without this call the definition does not count as an adjustment, and building the
        // expression leaves its script alone, as the plain definition after the loop shows.
        prepareForAdjustment(d, vorn::String("adj"));
        d.adjustmentBase = vorn::String(c.base);
        d.adjustmentOffset = c.offset;
        d.declick = c.declick ? DeclickKind::Declick : DeclickKind::None;
        d.declickThreshold = vorncom::Var(int32_t(10));
        d.declickMaxWidth = 3;
        d.filter = c.filter;
        d.filterHz1 = 20.0;
        d.filterHz2 = 150.5;
        d.filterTaps = c.taps;
        // Old text is put in first, so the case with an empty base shows that the script is
        // cleared and not merely left unset.
        d.script = vorn::String("old");
        buildAdjustmentExpression(d);
        EXPECT_EQ(vorn::toUtf8(d.script), c.script);
    }
    LogChannelInfo plain;
    plain.adjustmentBase = vorn::String("p");
    plain.script = vorn::String("kept");
    buildAdjustmentExpression(plain);
    EXPECT_EQ(vorn::toUtf8(plain.script), "kept");
}

TEST(MathChannel, ADerivedChannelWithoutItsTargetAnswersNothing) {
    Log log;
    LogChannelInfoPtr d(new LogChannelInfo());
    d->name = vorn::String("derived");
    vorn::RCPtr<DerivedMathChannel> derived(new DerivedMathChannel(log.source.get(), d));
    std::vector<double> values;
    // Without a target the channel answers like an empty one: no samples, time 0 and duration 0,
    // and no exception.
    EXPECT_EQ(readInto(*derived, 0, 4, values), 0u);
    uint64_t index = 0;
    EXPECT_FALSE(derived->indexAtTime(TimeValue(0), index));
    EXPECT_EQ(derived->timeAtIndex(3).count, 0);
    EXPECT_EQ(derived->duration().count, 0);
    EXPECT_FALSE(derived->hasSamples());

    // With a channel of its key in the source it forwards to it.
    auto m = log.add("m", "'a' + 100");
    ASSERT_TRUE(m->compileMaths().ok);
    LogChannelInfoPtr keyed(new LogChannelInfo());
    keyed->channelId = m->info()->channelId;
    vorn::RCPtr<DerivedMathChannel> stand(new DerivedMathChannel(log.source.get(), keyed));
    EXPECT_TRUE(stand->onChannelChanged(*m));
    EXPECT_EQ(stand->sampleCount(), 200u);
    ASSERT_EQ(readInto(*stand, 3, 2, values), 2u);
    // The read starts at 3, so the second value is sample 4: 4 + 100 = 104.
    EXPECT_DOUBLE_EQ(values[1], 104.0);
}

TEST(MathChannel, AZeroedProxyPutsTheMathChannelOfItsZeroExpressionInItsTargetsPlace) {
    Log log;
    LogChannelInfoPtr info = mathtest::channelInfo("p", SampleRate::fromNanoseconds(10 * kMs), 200, nullptr);
    info->logger.proxyNumber = 0;
    info->setFlag(LogChannelInfo::ZeroFlag0, true);
    const LogChannelPtr target(new mathtest::TestChannel(info, {}, ramp(200, 1.0), 10 * kMs, log.source.get()));
    log.source->addChannel(target);
    vorn::RCPtr<LogChannelProxy> proxy(new LogChannelProxy(target));
    // The answer tells whether the channel in use was replaced. The flag in the definition is not
    // enough while zeroing is off in the proxy, so the target stays.
    EXPECT_FALSE(proxy->updateOverride());  // zeroing off
    EXPECT_EQ(proxy->current().get(), target.get());

    proxy->setZeroFlags(true, true);
    // Zeroing is on now, but the expression needs a channel called "~Z:p". Until that exists the
    // proxy keeps its target.
    EXPECT_FALSE(proxy->updateOverride());  // no zero channel yet
    log.source->addChannel(fixedChannel("~Z:p", 10 * kMs, ramp(200, 0.0)));
    ASSERT_TRUE(proxy->updateOverride());
    const LogChannelPtr override = proxy->current();
    ASSERT_NE(override.get(), target.get());
    ASSERT_TRUE(override->isComputed());
    // The script subtracts the zero channel's value where that is valid and 0 otherwise, so a gap
    // in the zero channel leaves the target's own value.
    const std::string expected = "'" + vorn::toUtf8(target->identifierText()) + "' - if (is_valid('~Z:p'),'~Z:p',0)";
    EXPECT_EQ(vorn::toUtf8(override->info()->script), expected);
    // The replacement is registered in the source under its own name, so it can be found there
    // like other channels while it is in use.
    EXPECT_EQ(log.source->channelByName(override->name()).get(), override.get());
    EXPECT_FALSE(proxy->updateOverride());  // the same expression keeps it

    proxy->setZeroFlags(false, false);
    ASSERT_TRUE(proxy->updateOverride());
    EXPECT_EQ(proxy->current().get(), target.get());
    // Turning zeroing off takes the replacement out of the source as well. The local pointer keeps
    // the object alive, so its name can still be asked for here.
    EXPECT_FALSE(log.source->channelByName(override->name()));
}

// An owner that adopts what it is told to, for the engine on its own.
class Owner : public MathEngineOwner {
public:
    Owner() : definition(new LogChannelInfo()) {}
    // Counts every offer, refused ones included, and then copies the rate and count of the
    // program's time base into a new definition. The old definition object is replaced and not
    // altered, so a holder of the old pointer keeps a consistent record.
    bool adoptCompileResult(MathProgram* program, uint32_t, const MathCompileResult& result) override {
        ++offers;
        if (!adopt) return false;
        LogChannelInfoPtr copy(new LogChannelInfo(*definition));
        // A failed compile is offered with a null program, and a program may have no time base. In
        // both cases the definition is copied without a new rate.
        if (result.ok && program && program->timeBase()) {
            copy->rate = program->timeBase()->channel->sampleRate();
            copy->sampleCount = program->timeBase()->channel->sampleCount();
        }
        definition = copy;
        return true;
    }
    void recordEvaluationFailure(const vorn::String& message, const vorn::String&) override { failure = message; }
    LogChannelInfoPtr engineDefinition() const override { return definition; }
    bool engineChannelRemoved() const override { return false; }
    // Lets a test pretend that the calling thread is inside the channel's lock, without needing a
    // channel or a real lock.
    bool holdsChannelLock() const override { return channelLocked; }

    LogChannelInfoPtr definition;
    bool adopt = true;
    bool channelLocked = false;
    int offers = 0;
    vorn::String failure;
};

uint32_t readEngine(MathChannelEngine& engine, uint64_t start, uint32_t count, std::vector<double>& values) {
    SampleBlock block;
    block.size(count, false);
    block.start = start;
    uint64_t next = 0;
    // The engine expects its caller to hold the lock and to pass the guard along, so the guard is
    // taken before the read and lives until the values are copied.
    UpgradeableReadGuard guard(engine.lock());
    const uint32_t n = engine.readBlock(block, next, guard);
    values.clear();
    for (uint32_t i = 0; i < n; ++i) values.push_back(valueOf(block.samples[i]));
    return n;
}

TEST(MathChannelEngine, DeliversOnlyAfterAnAdoptedInstallAndKeepsItsStateWhenTheOwnerRefuses) {
    const LogChannelPtr a = fixedChannel("a", 10 * kMs, ramp(50, 1.0));
    Owner owner;
    MathChannelEngine engine(owner);
    std::vector<double> values;
    EXPECT_EQ(readEngine(engine, 0, 10, values), 0u);  // nothing installed yet

    // Links a script against a layer holding just a, with a new catalogue each time, so every
    // install gets a program of its own.
    auto link = [&](const char* text) { return mathtest::program(text, {mathtest::layerOf({a})}, catalogue()); };
    EXPECT_TRUE(engine.install(link("'a' + 1"), 1, MathCompileResult()));
    ASSERT_EQ(readEngine(engine, 0, 10, values), 10u);
    EXPECT_DOUBLE_EQ(values[9], 10.0);

    engine.markDirty();
    EXPECT_EQ(readEngine(engine, 0, 10, values), 0u);
    uint64_t index = 0;
    EXPECT_FALSE(engine.indexAtTime(TimeValue(0), index));
    EXPECT_EQ(engine.timeAtIndex(3).count, 0);

    // Refused: still dirty, still the old program once cleaned.
    owner.adopt = false;
    const uint32_t generation = engine.programGeneration();
    EXPECT_FALSE(engine.install(link("'a' * 100"), 2, MathCompileResult()));
    // The generation moves on by one even though the owner refused. A new generation therefore
    // does not prove that another program is in place.
    EXPECT_EQ(engine.programGeneration(), generation + 1);
    EXPECT_TRUE(engine.isDirty());
    EXPECT_EQ(readEngine(engine, 0, 10, values), 0u);
    owner.adopt = true;
    EXPECT_TRUE(engine.install(link("'a' * 100"), 3, MathCompileResult()));
    ASSERT_EQ(readEngine(engine, 2, 1, values), 1u);
    // Sample 2 of a is 2, times 100. The refused program had the same text, so the accepted
    // install is what makes the read deliver again.
    EXPECT_DOUBLE_EQ(values[0], 200.0);
    EXPECT_TRUE(engine.referencesName(vorn::String("a")));
    EXPECT_TRUE(engine.dependsOnChannel(*a));

    // A failed compile installs an empty program: nothing to deliver.
    MathCompileResult failed;
    failed.ok = false;
    // The owner adopts the failure and the install counts as done. What the earlier program
    // referred to is forgotten with it.
    EXPECT_TRUE(engine.install(nullptr, 4, failed));
    EXPECT_EQ(readEngine(engine, 0, 10, values), 0u);
    EXPECT_FALSE(engine.referencesName(vorn::String("a")));

    // The write lock is refused to a thread inside the channel's lock.
    owner.channelLocked = true;
    try {
        engine.install(link("'a'"), 5, MathCompileResult());
        ADD_FAILURE() << "no lock-order failure";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(vorn::toUtf8(e.message()), "Lock ordering violation");
    }
    // Four installs reached the owner: two with new values, the refused one and the failed one.
    // The fifth threw before the owner was asked.
    EXPECT_EQ(owner.offers, 4);
}

// Channels of the time base's rate are read a block of lanes at a time:
// a math channel read by another gives, bit for bit, what each sample's
// arithmetic gives, with gaps (NaN), -0, an input shorter than the time
// base, a log shorter than a run and reads that start inside a run.
TEST(MathChannel, ChannelsReadByAnotherGiveEachSamplesArithmeticBitForBit) {
    const double nan = std::nan("");
    for (std::size_t n : {std::size_t(1000), std::size_t(37)}) {
        SCOPED_TRACE(n);
        // b is a tenth shorter than a: 900 samples against 1000, and 34 against 37. The longer a
        // is therefore the time base, and the last samples have no b.
        std::vector<double> a(n), b(n - n / 10);
        // The moduli put gaps and negative zeros of a and b at different places, so they meet each
        // other and ordinary numbers in varying lanes.
        for (std::size_t i = 0; i < n; ++i) a[i] = i % 17 == 5 ? nan : i % 13 == 0 ? -0.0 : double(i) * 0.37 - 50.0;
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 11 == 3 ? nan : i % 7 == 0 ? -0.0 : double(i % 29) - 9.5;
        LogChannelPtr ca = fixedChannel("a", 10 * kMs, a), cb = fixedChannel("b", 10 * kMs, b);
        vorn::RCPtr<TestSource> source = openSource({ca, cb});
        const MathInfoPtr info = catalogue();
        auto add = [&](const char* name, const char* script) {
            LogChannelInfoPtr d(new LogChannelInfo());
            d->name = vorn::String(name);
            d->script = vorn::String(script);
            vorn::RCPtr<MathChannel> c(new MathChannel(d, source.get()));
            c->setMathInfo(info);
            source->addChannel(LogChannelPtr(c.get()));
            return c;
        };
        auto inner = add("inner", "'a' * 2 + 'b'");
        auto outer = add("outer", "'inner' - 1");
        ASSERT_TRUE(inner->compileMaths().ok);
        ASSERT_TRUE(outer->compileMaths().ok);
        ASSERT_EQ(outer->sampleCount(), n);
        // Start 3 lies inside the first run of 64 lanes, and n - 5 leaves the last five samples.
        // For n = 37 the whole log is shorter than one run.
        for (uint64_t start : {uint64_t(0), uint64_t(3), uint64_t(n - 5)}) {
            SCOPED_TRACE(start);
            std::vector<double> got;
            ASSERT_EQ(readInto(*outer, start, uint32_t(n - start), got), n - start);
            for (std::size_t k = 0; k < got.size(); ++k) {
                const std::size_t i = start + k;
                const double expected = (2.0 * a[i] + (i < b.size() ? b[i] : nan)) - 1.0;
                // The bytes are compared because == would not do: NaN is unequal to itself, while
                // -0 and 0 count as equal.
                EXPECT_EQ(std::memcmp(&got[k], &expected, sizeof expected), 0) << i << ": " << got[k];
            }
        }
        // The channel that reads is detached before the one it reads, and both before the source
        // is closed. No Log closes the source here.
        outer->detach();
        inner->detach();
        source->close();
    }
}

// ---- threads ----

std::vector<double> expectedOf(std::size_t n, double (*f)(double)) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = f(double(i));
    return v;
}

TEST(MathChannelThreads, EightReadersOfADirectChannelGetTheSameValuesEachWithItsOwnCopy) {
    Log log(3000);
    auto m = log.add("m", "'a' * 2 + 'b'");
    ASSERT_TRUE(m->compileMaths().ok);
    const std::vector<double> expected = expectedOf(3000, [](double i) { return i * 2 + i * 0.5; });
    std::vector<std::vector<double>> got(8);
    // The latch counts exactly the eight threads, so none starts reading before all are running
    // and the reads overlap as far as possible.
    std::latch start(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            std::vector<double> block;
            for (uint64_t at = 0; at < 3000; at += 250) {
                readInto(*m, at, 250, block);
                // Each thread appends to its own element of a vector sized beforehand, so the
                // results need no lock. They are looked at after the joins.
                got[std::size_t(t)].insert(got[std::size_t(t)].end(), block.begin(), block.end());
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, expected);
    EXPECT_TRUE(statusOf(*m).ok);
}

TEST(MathChannelThreads, AnInstallBetweenReadsMovesEachThreadToTheNewProgram) {
    Log log;
    auto m = log.add("m", "'a' + 1");
    ASSERT_TRUE(m->compileMaths().ok);
    // Five parties: the four readers and the main thread. The first meeting says that the old
    // values are read, the second that the new program is installed.
    std::barrier sync(5);
    std::vector<double> before(4), after(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<double> v;
            readInto(*m, 10, 1, v);
            // An empty read is recorded as -1, which no sample here can be, so it shows up as a
            // wrong value instead of going unnoticed.
            before[std::size_t(t)] = v.empty() ? -1 : v[0];
            sync.arrive_and_wait();  // the main thread installs
            sync.arrive_and_wait();
            readInto(*m, 10, 1, v);
            after[std::size_t(t)] = v.empty() ? -1 : v[0];
        });
    sync.arrive_and_wait();
    // Every reader is waiting between the two meetings now, so the change and the compile happen
    // while no read is under way. The readers must still move from 10 + 1 to 10 * 100.
    m->setExpression(vorn::String("'a' * 100"));
    ASSERT_TRUE(m->compileMaths().ok);
    sync.arrive_and_wait();
    for (auto& t : threads) t.join();
    EXPECT_EQ(before, std::vector<double>(4, 11.0));
    EXPECT_EQ(after, std::vector<double>(4, 1000.0));
}

TEST(MathChannelThreads, AnOrderedChannelReadByManyThreadsIsComputedOnce) {
    Log log(1000);
    auto m = log.add("m", "'a' - 'b'", LogChannelInfo::OrderedEvaluation);
    ASSERT_TRUE(m->compileMaths().ok);
    const std::vector<double> expected = expectedOf(1000, [](double i) { return i - i * 0.5; });
    std::latch start(8);
    std::vector<std::vector<double>> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            readInto(*m, 0, 1000, got[std::size_t(t)]);
        });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, expected);
    // (1000 + 63) / 64 rounds up to 16 runs, the cost of a single full read. More would mean that
    // a thread computed samples another one had already put in the cache.
    EXPECT_EQ(m->engine().runCount(), (1000u + 63) / 64);
}

TEST(MathChannelThreads, SixtyFourReadersAndRepeatedInstallsFinishWithoutFailures) {
    Log log(2000);
    auto direct = log.add("direct", "'a' + 'b'");
    auto ordered = log.add("ordered", "'direct' * 2", LogChannelInfo::OrderedEvaluation);
    ASSERT_TRUE(direct->compileMaths().ok);
    ASSERT_TRUE(ordered->compileMaths().ok);
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    // 64 readers and the main thread, so the installs begin together with the reads.
    std::latch start(65);
    std::vector<std::thread> threads;
    for (int t = 0; t < 64; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            std::vector<double> v;
            for (int round = 0; round < 20 && !stop.load(); ++round) {
                // The start stays below 1900, so a block of 100 never runs past the 2000 samples.
                // The factors spread the threads over different positions.
                const uint64_t at = uint64_t((t * 37 + round * 101) % 1900);
                LogChannel& c = (t % 2) ? static_cast<LogChannel&>(*ordered) : static_cast<LogChannel&>(*direct);
                const uint32_t n = readInto(c, at, 100, v);
                // An install may empty a read that is under way, so a short or empty block is
                // accepted and just the delivered values are checked.
                for (uint32_t i = 0; i < n; ++i) {
                    const double x = double(at + i) * 1.5;
                    // a + b at index i is 1.5 * i. The ordered channel switches between a factor
                    // of 1 and 2 during the reads, so either result may be seen, but nothing else.
                    if (v[i] != x && v[i] != 2 * x) ++wrong;
                }
            }
        });
    start.arrive_and_wait();
    for (int k = 0; k < 5; ++k) {
        // The first round asks for the factor 1 while 2 is installed, and the rounds then
        // alternate. Setting the same text again would change nothing and cause no install.
        ordered->setExpression(vorn::String(k % 2 ? "'direct' * 2" : "'direct' * 1"));
        ordered->compileMaths();
    }
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(statusOf(*direct).ok);
    EXPECT_TRUE(statusOf(*ordered).ok);
}

TEST(MathChannelThreads, AThreadsCopiesGoWhenTheThreadEnds) {
    Log log;
    auto m = log.add("m", "'a' + 1");
    ASSERT_TRUE(m->compileMaths().ok);
    // The count is shared by all engines and may already include other threads, so the test
    // compares with this starting value instead of an absolute number.
    const std::size_t before = MathChannelEngine::registeredThreadCount();
    std::thread reader([&] {
        std::vector<double> v;
        readInto(*m, 0, 10, v);
        EXPECT_EQ(MathChannelEngine::registeredThreadCount(), before + 1);
    });
    reader.join();
    // The join has to come first, because a thread's copies are released as it ends. Before that
    // the count could still include it.
    EXPECT_EQ(MathChannelEngine::registeredThreadCount(), before);
}

}  // namespace
}  // namespace yev
