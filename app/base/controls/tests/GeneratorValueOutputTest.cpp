#include "app/base/controls/GeneratorValueOutput.h"

#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Vyn.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn {
namespace {

class FakeTicks : public TickSource {
public:
    uint32_t milliseconds() const override { return now; }
    LocalTimeOfDay localTime() const override { return {}; }
    uint32_t now = 7000;
};

// A ramp of 8 samples over one period: the written value is the phase in
// eighths. The clock moves on 125 ms with each write.
class GeneratorValueOutputTest : public testing::Test {
protected:
    void SetUp() override {
        editors_test::addMainAndRam(*definition);
        target = editors_test::addRpmAndLoad(*definition).rpm;
        output.setTarget(target);
        output.setWaveform(GeneratorWaveform{false, {0, 1, 2, 3, 4, 5, 6, 7}});
        output.device().setWriter([this](vorncom::MetaObject& object, double value) {
            EXPECT_EQ(&object, static_cast<vorncom::MetaObject*>(target));
            written.push_back(value);
            if (advanceOnWrite) clock.now += 125;
        });
    }

    FakeTicks clock;
    RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::MetaObject* target = nullptr;
    GeneratorValueOutput output{clock};
    std::vector<double> written;
    bool advanceOnWrite = true;
};

TEST_F(GeneratorValueOutputTest, TheTimerWritesTheSampleAtTheElapsedPhase) {
    output.setFrequency(1.0);
    output.start(100.0);
    EXPECT_TRUE(output.isRunning());
    EXPECT_EQ(output.intervalMs(), 10);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return written.size() >= 16; }, std::chrono::seconds(20)));
    output.stop();
    EXPECT_FALSE(output.isRunning());
    written.resize(16);
    EXPECT_EQ(written, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(GeneratorValueOutputTest, TheIntervalIsTheRatesPeriodTruncated) {
    const struct {
        double rate;
        int interval;
    } cases[] = {{100, 10}, {3, 333}, {0.5, 2000}, {2000, 1}};
    for (const auto& c : cases) {
        output.start(c.rate);
        EXPECT_EQ(output.intervalMs(), c.interval) << c.rate;
        EXPECT_EQ(output.rate(), c.rate);
    }
    output.stop();
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(output.start(bad), GeneratorException) << bad;
        EXPECT_FALSE(output.isRunning()) << bad;
    }
}

TEST_F(GeneratorValueOutputTest, AFrequencyChangeCarriesTheWaveformOnWithoutAJump) {
    advanceOnWrite = false;
    output.setFrequency(1.0);
    output.start(100.0);
    output.stop();
    clock.now += 500;
    output.device().step();
    output.setFrequency(2.0);
    clock.now += 125;  // a quarter period at 2 Hz
    output.device().step();
    clock.now += 125;
    output.device().step();
    // Without the re-base the phase would have jumped to 0.25 at the change.
    EXPECT_EQ(written, (std::vector<double>{4, 6, 0}));
}

TEST_F(GeneratorValueOutputTest, WithoutATargetNothingIsWritten) {
    output.setTarget(nullptr);
    output.setFrequency(1.0);
    output.start(1000.0);
    // The device keeps ticking; wait for a later timer to have run too.
    int ticks = 0;
    wxEvtHandler handler;
    wxTimer probe(&handler);
    handler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    probe.Start(30);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return ticks >= 3; }));
    probe.Stop();
    EXPECT_TRUE(written.empty());
}

}  // namespace
}  // namespace vorn
