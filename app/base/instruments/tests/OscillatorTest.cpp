// The signal generator's oscillator over small tables, its exception, and
// the audio library's binding: its load and start failures and its calls'
// error codes, through a library that is not there and one that is not the
// audio library (no audio device is used).
#include "app/base/instruments/Oscillator.h"
#include "app/base/instruments/PortAudioBinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// The oscillator comes in by reference, so its phase carries on from one call to the next. The
// tests rely on this when they change tables between runs.
std::vector<float> run(Oscillator& osc, const Wavetable* table, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(osc.step(table));
    return out;
}

TEST(Oscillator, StepsThroughTheTableWrappingWholePeriodsAndInterpolatingTowardsTheFirstSample) {
    const std::vector<float> four{10, 20, 30, 40};
    const std::vector<float> ramp{0, 4, 8, 12};
    const struct Case {
        const char* what;
        double increment;
        std::vector<float> samples;
        bool interpolate;
        std::vector<float> expected;
    } cases[] = {
        {"a quarter period per step", 0.25, four, false, {10, 20, 30, 40, 10, 20}},
        {"two and a half periods per step", 2.5, four, false, {10, 30, 10, 30, 10}},
        {"one sample", 0.3, {7}, false, {7, 7, 7, 7}},
        {"one sample interpolated", 0.3, {7}, true, {7, 7, 7}},
        {"interpolated", 0.125, ramp, true, {0, 2, 4, 6, 8, 10, 12, 6, 0, 2}},
        {"a backward step stays at the start", -0.1, four, false, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        Wavetable table;
        table.samples = c.samples;
        table.interpolate = c.interpolate;
        Oscillator osc;
        osc.increment = c.increment;
        // Exact comparison works because 0.25, 2.5 and 0.125 are exact in binary, while the
        // inexact 0.3 and -0.1 appear in rows whose expected samples are all equal. With 2.5 the
        // phase alternates between 0 and 0.5, reading 10 and 30. In the interpolated row, phase
        // 0.875 is position 3.5 of four, halfway between 12 and the first sample 0, which gives 6.
        EXPECT_EQ(run(osc, &table, int(c.expected.size())), c.expected) << c.what;
        EXPECT_GE(osc.phase, 0) << c.what;
        EXPECT_LT(osc.phase, 1) << c.what;
    }
}

TEST(Oscillator, AFreshChannelStepsByAThousandthAndNoTableIsSilenceWhileThePhaseMoves) {
    Oscillator osc;
    EXPECT_EQ(osc.increment, 0.001);
    EXPECT_EQ(osc.phase, 0);
    osc.increment = 0.25;
    // Three steps without a table and one with an empty table move the phase by 4 x 0.25 = 1,
    // which wraps to 0.
    EXPECT_EQ(run(osc, nullptr, 3), (std::vector<float>{0, 0, 0}));
    Wavetable empty;
    EXPECT_EQ(osc.step(&empty), 0.0f);
    EXPECT_DOUBLE_EQ(osc.phase, 0.0) << "four quarter steps make a whole period";
    Wavetable four{false, {10, 20, 30, 40}};
    EXPECT_EQ(run(osc, &four, 2), (std::vector<float>{10, 20})) << "a table given later starts where the phase is";
}

TEST(Oscillator, APhaseAtOrPastTheEndOfThePeriodReadsTheFirstSample) {
    for (bool interpolate : {false, true}) {
        for (double outside : {1.0, 1.5, 7.25}) {
            Wavetable table{interpolate, {10, 20, 30}};
            Oscillator osc;
            osc.increment = 0.1;
            osc.phase = outside;
            // The first sample is expected, not the one at the wrapped phase: 1.5 wrapped to 0.5
            // would be position 1.5 of three and read 20, or 25 interpolated.
            EXPECT_EQ(osc.step(&table), 10.0f) << outside << (interpolate ? " interpolated" : "");
            EXPECT_GE(osc.phase, 0);
            EXPECT_LT(osc.phase, 1);
        }
    }
    // A step far larger than a period is still one step.
    Oscillator osc;
    // A double of this size still holds the half exactly, so the wrapped phase can be checked.
    // Subtracting one period at a time would take 1e12 rounds.
    osc.increment = 1e12 + 0.5;
    osc.step(nullptr);
    EXPECT_NEAR(osc.phase, 0.5, 1e-3);
}

TEST(GeneratorException, CarriesItsMessage) {
    const GeneratorException failure(String("Stream is already open"));
    const GeneratorException copy = failure;
    EXPECT_EQ(copy.message(), "Stream is already open");
    const Exception& base = copy;
    EXPECT_STREQ(base.what(), "Stream is already open");
}

// A stand-in audio library whose start fails and whose stream opening
// refuses the device.
int g_terminated = 0;
PortAudioApi fakeApi(PaError startResult) {
    PortAudioApi api;
    // The lambdas capture nothing and reach the start result through this static. It is shared, so
    // a later call of fakeApi also changes what an earlier returned table answers.
    static PaError s_start;
    s_start = startResult;
    api.initialize = [] { return s_start; };
    api.terminate = []() -> PaError {
        ++g_terminated;
        return paNoError;
    };
    api.errorText = [](PaError code) -> const char* { return code == paInvalidDevice ? "Invalid device" : "Host went away"; };
    api.openStream = [](PaStream** stream, const PaStreamParameters*, const PaStreamParameters*, double, unsigned long,
                        PaStreamFlags, PaStreamCallback*, void*) -> PaError {
        *stream = nullptr;
        return paInvalidDevice;
    };
    return api;
}

TEST(PortAudioBinding, ALibraryThatIsMissingOrNotTheAudioLibraryFailsToLoadByName) {
    // The second name is the C maths library, which can be opened on Linux but lacks the audio
    // functions. Both causes must give the same message.
    for (const char* name : {"libcalvix-no-such-audio.so.2", "libm.so.6"}) {
        try {
            PortAudioBinding::load(String(name));
            ADD_FAILURE() << name << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), String("Failed to load ") + name);
        }
    }
    EXPECT_STREQ(PortAudioBinding::libraryName(), "libportaudio.so.2");
}

TEST(PortAudioBinding, AStartFailureNamesTheLibrarysTextAndCallErrorsCarryTheirCode) {
    try {
        PortAudioBinding::start(fakeApi(paInternalError));
        ADD_FAILURE() << "started";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Failed to initialize portaudio: Host went away");
    }
    // Reset after the failed start, so that the count below covers this binding's lifetime alone.
    g_terminated = 0;
    {
        std::unique_ptr<PortAudioBinding> binding = PortAudioBinding::start(fakeApi(paNoError));
        try {
            binding->openStream(nullptr, nullptr, 44100, 4096, paNoFlag, nullptr, nullptr);
            ADD_FAILURE() << "opened";
        } catch (const PortAudioException& e) {
            EXPECT_EQ(e.code(), paInvalidDevice);
            EXPECT_EQ(e.message(), "Invalid device");
        }
        EXPECT_NO_THROW(binding->check(paNoError));
        // PortAudio's error codes are negative; zero and positive results pass the check.
        EXPECT_NO_THROW(binding->check(3)) << "a count is no error";
        EXPECT_EQ(g_terminated, 0);
    }
    EXPECT_EQ(g_terminated, 1) << "the library is terminated with its binding";
}

}  // namespace
}  // namespace vorn
