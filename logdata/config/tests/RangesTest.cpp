/*
 * The tests set view and selection ranges on a Ranges object and check what it announces and how
 * it converts between time (mode 0) and distance (mode 1). The fixture opens a made-up log through
 * the ordinary LogFile path, and a Layers object hands that log to Ranges. Setting a range is
 * announced at once in its own mode, while the converted range comes later, through the event
 * loop. So each test runs the loop until the answer is in before it reads the other mode.
 */
#include "logdata/config/Ranges.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/Layers.h"
#include "logdata/config/SnapSettings.h"
#include "logdata/config/tests/ConfigLogSource.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

constexpr int kCode = 79;
constexpr int64_t kSecond = 1000000000;

// A log whose distance channel reads 0, 10 and 30 m at 0, 1 and 2 s.
class DistanceLog : public configtest::ConfigLog {
public:
    DistanceLog(LogDataSourceHost* host, configtest::Kinds& kinds) : ConfigLog(host, kinds) {
        // The slope changes at 1 s, from 10 m/s to 20 m/s, so 0.5 s converts to 5 m and 20 m to
        // 1.5 s. One scale for the whole log would give 7.5 m and 1.33 s, which the tests would
        // notice.
        records.push_back({configtest::doubleChannel(vorn::String("Distance"), 3), {0, kSecond, 2 * kSecond},
                           {0.0, 10.0, 30.0}});
        logDuration = TimeValue(2 * kSecond);
    }
};

// Records the name of each event in order of arrival, so a test can compare the whole sequence and
// also notice an event too many.
class RangeEvents : public vorn::GuardedObject,
                    public vorn::EventHandler<events::ViewTime>,
                    public vorn::EventHandler<events::ViewDistance>,
                    public vorn::EventHandler<events::ViewCorrelated>,
                    public vorn::EventHandler<events::SelectionTime>,
                    public vorn::EventHandler<events::SelectionDistance>,
                    public vorn::EventHandler<events::SelectionCorrelated> {
public:
    void handle(const events::ViewTime&) override { log.push_back("view time"); }
    void handle(const events::ViewDistance&) override { log.push_back("view distance"); }
    void handle(const events::ViewCorrelated& e) override {
        log.push_back("view correlated");
        // Copied out of the event, because the tests look at the range after the handler has
        // returned.
        last = *e.range;
    }
    void handle(const events::SelectionTime&) override { log.push_back("selection time"); }
    void handle(const events::SelectionDistance& e) override {
        log.push_back("selection distance");
        // Checked for each announcement, so a distance event without a range or without a distance
        // part fails in whichever test raised it.
        EXPECT_TRUE(e.range && e.range->distance());
    }
    void handle(const events::SelectionCorrelated& e) override {
        log.push_back("selection correlated");
        last = *e.range;
    }
    int count(const std::string& what) const { return int(std::count(log.begin(), log.end(), what)); }
    std::vector<std::string> log;
    RangeCorrelated last;
};

// Runs the event loop until every delegate queued so far has run.
bool drain() {
    // The flag is shared by the delegate and the wait, so a delegate that runs after the wait has
    // given up still writes to live memory.
    auto done = std::make_shared<std::atomic<bool>>(false);
    vorn::postDelegate([done] { *done = true; });
    return runLoopUntil([done] { return done->load(); });
}

struct RangesTest : ::testing::Test {
    TempFolder folder{"calvix-ranges"};
    configtest::Kinds factory;
    vorn::RCPtr<LogFile> file;

    void SetUp() override {
        // The factory captures this fixture, which is why TearDown has to replace it before the
        // fixture is destroyed.
        registerLogDataSource(kCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new DistanceLog(host, factory));
        });
        // The detector ignores its argument, so the text in lap.log does not matter: the file maps
        // to kCode and from there to DistanceLog.
        setLogTypeDetector([](const vorn::String&) { return kCode; });
        folder.put("lap.log", "log");
        file = vorn::RCPtr<LogFile>(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
        file->setFileName(vorn::String::FromUTF8(folder.file("lap.log").c_str()));
        file->setDistanceSettings(DistanceSettings::modelDefaults());
        file->open();
        // Opening finishes only while the event loop runs. If it fails, the fatal assertion in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(runLoopUntil([this] { return file->isOpen(); }));
        file->setActive(true);
    }
    void TearDown() override {
        // The last test has closed the log already, so close() is called a second time there.
        if (file) file->close();
        registerLogDataSource(kCode, {});
        setLogTypeDetector({});
    }
};

// The casts truncate; the tests pass multiples of half a second, which come out as exact
// nanosecond counts.
TimeRange seconds(double a, double b) { return TimeRange(TimeValue(int64_t(a * kSecond)), TimeValue(int64_t(b * kSecond))); }

TEST_F(RangesTest, AViewSetByTimeIsConvertedAndAnnouncedInBothModes) {
    Layers layers;
    layers.addLayer(file.get(), -1);
    Ranges ranges(&layers);
    RangeEvents events;
    ranges.addHandler(&events);

    ranges.setView(RangeVariant(seconds(0.5, 2)));
    EXPECT_EQ(events.log, std::vector<std::string>{"view time"});
    // Before the answer the other mode reads zeros.
    EXPECT_EQ(ranges.view(1), RangeVariant(DistanceRange{0, 0}));
    ASSERT_TRUE(runLoopUntil([&] { return events.count("view correlated") == 1; }));
    // 0.5 s lies halfway between the samples 0 m and 10 m, which gives 5 m; 2 s is the last
    // sample, 30 m.
    EXPECT_EQ(ranges.view(1), RangeVariant(DistanceRange{5, 30}));
    EXPECT_EQ(ranges.view(0), RangeVariant(seconds(0.5, 2)));
    EXPECT_EQ(events.last.flags, RangeCorrelated::kHasTime | RangeCorrelated::kHasDistance);

    // The same view again converts again but announces nothing new.
    ranges.setView(RangeVariant(seconds(0.5, 2)));
    // No event marks the end of this conversion, so the wait is for the pending future to be
    // cleared. Draining afterwards lets a wrongly queued announcement arrive before the log is
    // compared.
    ASSERT_TRUE(runLoopUntil([&] { return !ranges.impl().view().future; }));
    ASSERT_TRUE(drain());
    EXPECT_EQ(events.log, (std::vector<std::string>{"view time", "view correlated"}));
    // Modes other than 0 and 1 are refused with an exception.
    EXPECT_THROW(ranges.view(2), std::domain_error);
}

TEST_F(RangesTest, ASelectionSetAgainDropsTheEarlierAnswer) {
    Layers layers;
    layers.addLayer(file.get(), -1);
    Ranges ranges(&layers);
    RangeEvents events;
    ranges.addHandler(&events);
    // Set twice before the GUI thread runs: only the second is answered.
    ranges.setSelection(RangeVariant(DistanceRange{0, 10}));
    ranges.setSelection(RangeVariant(DistanceRange{10, 20}));
    ASSERT_TRUE(runLoopUntil([&] { return events.count("selection correlated") == 1; }));
    // Gives an answer to the first selection the chance to turn up, so that its absence below
    // means something.
    ASSERT_TRUE(drain());
    EXPECT_EQ(events.log, (std::vector<std::string>{"selection distance", "selection distance", "selection correlated"}));
    // 10 m is the sample at 1 s, and 20 m is halfway from 10 m to 30 m, so halfway from 1 s to 2
    // s.
    EXPECT_EQ(ranges.selection(0), RangeVariant(seconds(1, 1.5)));
    EXPECT_EQ(ranges.selection(1), RangeVariant(DistanceRange{10, 20}));
    // The snapping settings read the first selection's time through the ranges.
    SnapSettings snap;
    // Without a Ranges to ask, the answer is an empty default range.
    EXPECT_EQ(snap.firstSelectionTime(), TimeRange());
    snap.ranges = &ranges;
    EXPECT_EQ(snap.firstSelectionTime(), seconds(1, 1.5));

    // A second layer gets the selection when it is applied again.
    layers.addLayer(file.get(), -1);
    ASSERT_EQ(layers.activeCount(), 2u);
    ranges.reapplySelection();
    EXPECT_EQ(ranges.impl().selectionCount(), 2u);
    // In impl() the index names the layer, whereas the index of ranges.selection() and of get()
    // names the mode.
    ASSERT_TRUE(runLoopUntil([&] { return !ranges.impl().selection(1).future; }));
    EXPECT_EQ(ranges.impl().selection(1).get(0), RangeVariant(seconds(1, 1.5)));
}

TEST_F(RangesTest, WithoutALayerRangesAreAnnouncedButNotConverted) {
    Ranges ranges;
    RangeEvents events;
    ranges.addHandler(&events);
    ranges.setSelection(RangeVariant(DistanceRange{1, 2}));
    // Setting an equal selection again is announced again; repeated calls are not merged.
    ranges.setSelection(RangeVariant(DistanceRange{1, 2}));
    ranges.setView(RangeVariant(DistanceRange{3, 4}));
    ASSERT_TRUE(drain());
    EXPECT_EQ(events.log, (std::vector<std::string>{"selection distance", "selection distance", "view distance"}));
    EXPECT_EQ(ranges.view(1), RangeVariant(DistanceRange{3, 4}));
    EXPECT_FALSE(ranges.impl().view().future);
    // Without a layer the view still returns what was set, but the selection reads as zeros, even
    // in the mode it was set in.
    EXPECT_EQ(ranges.selection(1), RangeVariant(DistanceRange{0, 0}));

    // A closed log converts nothing either.
    Layers layers;
    layers.addLayer(file.get(), -1);
    // The log stays in the layers; being closed is enough for no conversion to be started.
    file->close();
    Ranges closed(&layers);
    closed.setView(RangeVariant(seconds(0, 1)));
    EXPECT_FALSE(closed.impl().view().future);
}

}  // namespace
}  // namespace yev
