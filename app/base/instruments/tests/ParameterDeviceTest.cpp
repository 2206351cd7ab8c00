// The signal generator's parameter device: the waveform's step and the
// phase across its 100-second rebase on a clock of the test's own.

#include "app/base/instruments/ParameterDevice.h"

#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Vyn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class FakeTicks : public vorn::TickSource {
public:
    uint32_t milliseconds() const override { return now; }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    uint32_t now = 5000;
};

TEST(WaveformStep, SamplesInterpolatesAndWrapsThePhase) {
    WaveformRecord wave;
    wave.table = {0.0f, 10.0f, 20.0f, 30.0f};
    wave.increment = 0.25;
    std::vector<float> plain;
    for (int i = 0; i < 5; ++i) plain.push_back(waveformStep(wave));
    EXPECT_EQ(plain, (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f, 0.0f}));

    wave.interpolate = true;
    wave.phase = 0.875;  // halfway between the last entry and the first
    wave.increment = 0.5;
    EXPECT_FLOAT_EQ(waveformStep(wave), 15.0f);
    EXPECT_DOUBLE_EQ(wave.phase, 0.375);
    wave.interpolate = false;
    wave.phase = -0.2;
    wave.increment = 0.0;
    EXPECT_FLOAT_EQ(waveformStep(wave), 0.0f) << "a negative phase samples the first entry";
    EXPECT_GE(wave.phase, 0.0);
    EXPECT_LT(wave.phase, 1.0);
}

TEST(QvParameterDevice, WritesNothingWithoutAParameterOrATable) {
    FakeTicks clock;
    QvParameterDevice device(clock);
    int writes = 0;
    device.setWriter([&](vorncom::MetaObject&, double) { ++writes; });
    device.step();
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    editors_test::addMainAndRam(*definition);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*definition);
    device.setParameter(inputs.rpm);
    device.step();
    EXPECT_EQ(writes, 0);
    device.waveform().table = {1.0f};
    device.step();
    EXPECT_EQ(writes, 1);
}

TEST(QvParameterDevice, ThePhaseRunsSmoothlyAcrossTheRebase) {
    FakeTicks clock;
    QvParameterDevice device(clock);
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    editors_test::addMainAndRam(*definition);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*definition);
    device.setParameter(inputs.rpm);
    // A ramp over one cycle: the sample is the phase in thousandths.
    for (int i = 0; i < 1000; ++i) device.waveform().table.push_back(float(i));
    std::vector<double> written;
    device.setWriter([&](vorncom::MetaObject&, double value) { written.push_back(value); });
    device.start(0.25);
    device.postFrequency(0.3);
    device.step();
    EXPECT_DOUBLE_EQ(device.frequency(), 0.3) << "the posted frequency is taken";
    ASSERT_EQ(written.size(), 1u);
    EXPECT_DOUBLE_EQ(written.back(), 250.0);

    // 0.1 s ticks from 99.5 s to 101.5 s: the phase grows by 0.03 each
    // tick, also across the restart of the stopwatch after 100 s.
    clock.now += 99500;
    device.step();
    double previous = device.phase();
    EXPECT_NEAR(previous, std::fmod(99.5 * 0.3 + 0.25, 1.0), 1e-9);
    for (int tick = 1; tick <= 20; ++tick) {
        clock.now += 100;
        device.step();
        double delta = device.phase() - previous;
        if (delta < 0) delta += 1.0;
        EXPECT_NEAR(delta, 0.03, 1e-9) << "tick " << tick;
        previous = device.phase();
    }
    EXPECT_LT(device.startPhase(), 1.0);
    EXPECT_NE(device.startPhase(), 0.25) << "the stopwatch was rebased";
    EXPECT_NEAR(device.phase(), std::fmod(101.5 * 0.3 + 0.25, 1.0), 1e-9);
}

}  // namespace
