/*
 * Exercises the log context as the hub that forwards events to listeners and gives access to open
 * files, layers, time ranges, the palette dialog, the channels model and tracks. Tests that open a
 * log register a fake data source under one type code, so that whatever name is opened leads to a
 * source made here. Loads and track calculations deliver their results through the event loop, so
 * a recording listener must be added first, then the work started, then the loop run until the
 * listener has seen the result. The source registration, type detector and dialog maker are set
 * outside any single context and outlive it, so they are cleared again at the end.
 */
#include "logdata/config/context/LogContextImpl.h"

#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/files/LogCursorData.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/testsupport/ConfigLogSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// The detector and the source registration must use the same code, or an opened file would not
// reach the fake log.
constexpr int kCode = 83;

vorn::String text(const std::string& s) { return vorn::String::FromUTF8(s.c_str()); }

using Kinds = configtest::Kinds;

// A log without data channels whose duration is its file name's number of
// milliseconds ("2500.log"); a name starting "bad" fails to load.
class TimedLog : public configtest::ConfigLog {
public:
    TimedLog(LogDataSourceHost* host, Kinds& kinds) : ConfigLog(host, kinds) {}
    void displayName(vorn::String& out) override { out = vorn::String("timed"); }

protected:
    // The file name alone decides the result: a prefix makes the load fail with a message, and a
    // number becomes the duration.
    bool readRecords(const vorn::String& path, vorn::String* error) override {
        const std::string name = vorn::toUtf8(vorn::String(path.AfterLast(L'/')));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (name.rfind("bad", 0) == 0) {
            if (error) *error = vorn::String("Not a timed log.");
            return false;
        }
        // stoll reads the leading digits and ignores what follows, so "2500" and "2500.log" both
        // give 2500 ms, stored as 2500000000 ns. It throws when there are no leading digits, so a
        // test's file name must start with a number or with "bad".
        logDuration = TimeValue(int64_t(std::stoll(name)) * 1000000);
        return true;
    }
};

// Records what reaches it, and can act from inside a forward.
struct View : vorn::GuardedObject,
              vorn::EventHandler<events::LogLoaded>,
              vorn::EventHandler<events::PlotModeChanged>,
              vorn::EventHandler<events::TrackChanged>,
              vorn::EventHandler<events::ViewTime> {
    // Failed loads are recorded too, and each adds one entry to both lists, so the same index in
    // loads and messages means the same load.
    void handle(const events::LogLoaded& e) override {
        loads.push_back(e.success);
        messages.push_back(vorn::toUtf8(e.message));
    }
    void handle(const events::PlotModeChanged& e) override {
        modes.push_back(e.mode);
        if (onMode) onMode(e);
    }
    void handle(const events::TrackChanged&) override { ++tracks; }
    // An event without a range, or with a range that is not one of time, is passed over, so views
    // holds time ranges only.
    void handle(const events::ViewTime& e) override {
        if (e.range && e.range->time()) views.push_back(*e.range->time());
    }
    std::vector<bool> loads;
    std::vector<std::string> messages;
    std::vector<int32_t> modes;
    std::vector<TimeRange> views;
    int tracks = 0;
    // Runs after the mode is recorded and still inside the context's forward, which lets a test
    // change the listener list in the middle of a walk.
    std::function<void(const events::PlotModeChanged&)> onMode;
};

TEST(LogContextImplTest, ListenersAreListedOnceAndMayComeAndGoDuringAForward) {
    LogContextImpl context;
    View a, b, c;
    context.addListener(&a);
    // The second add of the same listener must leave one entry: the count below is 2, not 3, and
    // the listener gets mode 1 once.
    context.addListener(&a);
    context.addListener(&b);
    EXPECT_EQ(context.listenerCount(), 2);
    context.handle(events::PlotModeChanged{1});
    EXPECT_EQ(a.modes, std::vector<int32_t>{1});
    EXPECT_EQ(b.modes, std::vector<int32_t>{1});

    // The first listener removes the second and adds a third, then raises
    // an event of its own: the inner forward reaches the third, the walk
    // goes on undisturbed, and the removed entry is gone after it.
    a.onMode = [&](const events::PlotModeChanged& e) {
        // Keeps the changes below to the forward of mode 2.
        if (e.mode != 2) return;
        context.removeListener(&b);
        context.addListener(&c);
        context.handle(events::TrackChanged{});
        // Counted while the outer walk is still going on: the removed listener no longer counts,
        // which leaves the first and the third.
        EXPECT_EQ(context.listenerCount(), 2);
    };
    context.handle(events::PlotModeChanged{2});
    EXPECT_EQ(a.modes, (std::vector<int32_t>{1, 2}));
    // Removed before its turn came, so mode 2 never reached it.
    EXPECT_EQ(b.modes, std::vector<int32_t>{1});
    // Added behind the running walk and still reached by it, so a listener that joins during a
    // forward gets that same event.
    EXPECT_EQ(c.modes, std::vector<int32_t>{2});
    // The listener that raised the inner event receives it as well, although it is still busy with
    // the outer one.
    EXPECT_EQ(a.tracks, 1);
    EXPECT_EQ(b.tracks, 0);
    EXPECT_EQ(c.tracks, 1);
    EXPECT_EQ(context.listenerCount(), 2);

    // A listener that dies is skipped and dropped.
    {
        // Goes out of scope without a removeListener call, so the context has to notice by itself
        // that the listener has died.
        View gone;
        context.addListener(&gone);
    }
    a.onMode = nullptr;
    context.handle(events::PlotModeChanged{3});
    EXPECT_EQ(context.listenerCount(), 2);
    EXPECT_EQ(c.modes, (std::vector<int32_t>{2, 3}));
}

TEST(LogContextImplTest, StartsWithSnappingOnAndTheChannelsModelMadeOnce) {
    LogContextImpl context;
    EXPECT_TRUE(context.snapping().enabled);
    EXPECT_EQ(context.snapping().mode, 1);
    EXPECT_EQ(context.snapping().divisor, 1u);
    // Compares addresses: snapping must work on the context's own ranges, not on a copy that would
    // miss later changes.
    EXPECT_EQ(context.snapping().ranges, &context.ranges());
    EXPECT_EQ(context.palette().layers(), &context.layers());
    EXPECT_EQ(&context.logFileModel(), static_cast<LogFileModel*>(&context.openFiles()));
    // Taken before the first channelsModel call. The model is made on demand, and the count going
    // from 0 to 1 further down shows that it registers itself then.
    EXPECT_EQ(context.listenerCount(), 0);
    ChannelsModel& model = context.channelsModel();
    EXPECT_EQ(&context.channelsModel(), &model);
    // The channels model listens to the context.
    EXPECT_EQ(context.listenerCount(), 1);
    // No dialog maker: nothing to show.
    EXPECT_EQ(context.showPaletteDialog(), 0);
}

TEST(LogContextImplTest, ThePaletteDialogIsMadeOnceAndShownEachTime) {
    struct Dialog : PaletteDialogWindow {
        // The running number comes back through showPaletteDialog and tells dialogs apart: 1 then
        // 2 means the same dialog shown twice, and a 1 after that means a new one.
        int showInFront() override { return ++shown; }
        int shown = 0;
    };
    std::vector<std::unique_ptr<Dialog>> made;
    // The test owns the dialogs and gives the context a bare pointer, so clearing the vector can
    // stand for the user closing the window.
    LogContextImpl::setPaletteDialogMaker([&](Palette&) {
        made.push_back(std::make_unique<Dialog>());
        return made.back().get();
    });
    LogContextImpl context;
    EXPECT_EQ(context.showPaletteDialog(), 1);
    EXPECT_EQ(context.showPaletteDialog(), 2);
    EXPECT_EQ(made.size(), 1u);
    // The user closed it: the next call makes another.
    made.clear();
    // A fresh dialog starts its count again, so 1 proves that the context did not call the one
    // that was destroyed.
    EXPECT_EQ(context.showPaletteDialog(), 1);
    EXPECT_EQ(made.size(), 1u);
    // The maker is static and holds a reference to the local vector, so it must be cleared before
    // the test returns.
    LogContextImpl::setPaletteDialogMaker({});
    made.clear();
}

TEST(LogContextImplTest, AGoingContextTakesItsPaletteDialogWithIt) {
    struct Dialog : PaletteDialogWindow {
        // The counter lives outside the dialog, so it can still be read once the dialog is gone.
        explicit Dialog(int& destroyed) : destroyed(destroyed) {}
        int showInFront() override { return 1; }
        // Only counts the call and deletes nothing; the test's unique_ptr still owns the dialog.
        void destroyWindow() override { ++destroyed; }
        int& destroyed;
    };
    int destroyed = 0;
    std::unique_ptr<Dialog> made;
    LogContextImpl::setPaletteDialogMaker([&](Palette&) {
        made = std::make_unique<Dialog>(destroyed);
        return made.get();
    });
    {
        LogContextImpl context;
        EXPECT_EQ(context.showPaletteDialog(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    // The block's end destroyed the context, which must have asked its dialog to go exactly once.
    EXPECT_EQ(destroyed, 1);
    {
        // One the user closed already is not touched.
        LogContextImpl context;
        context.showPaletteDialog();
        // Destroys the dialog while the context still lives. The context's end must then make no
        // call, and the counter stays at 1.
        made.reset();
    }
    EXPECT_EQ(destroyed, 1);
    LogContextImpl::setPaletteDialogMaker({});
}

// Routes opened files to TimedLog for the length of one test. A test that needs other data
// registers its own source under the same code after SetUp has run.
struct LogContextImplLoadTest : ::testing::Test {
    TempFolder folder{"calvix-context"};
    Kinds kinds;

    void SetUp() override {
        registerLogDataSource(kCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new TimedLog(host, kinds));
        });
        setLogTypeDetector([](const vorn::String&) { return kCode; });
    }
    void TearDown() override {
        // The maker captures the fixture, so it is replaced by an empty one before the fixture
        // goes.
        registerLogDataSource(kCode, {});
        setLogTypeDetector({});
    }
    // Opens a file and returns once its load has ended, well or badly. The view must already be a
    // listener of the context, or the wait would see no load and fail.
    LogFilePtr open(LogContextImpl& context, View& view, const std::string& name) {
        folder.put(name, "x");
        // Counted before the file is opened, so a load that ends at once is not missed and earlier
        // loads in the same view do not end the wait early.
        const size_t before = view.loads.size();
        LogFilePtr file = context.openFiles().openLogFile(text(folder.file(name)));
        EXPECT_TRUE(runLoopUntil([&] { return view.loads.size() > before; }));
        return file;
    }
};

TEST_F(LogContextImplLoadTest, TheFirstLogGetsALayerAndAViewOverItsDuration) {
    LogContextImpl context;
    View view;
    context.addListener(&view);
    LogFilePtr first = open(context, view, "2500");
    ASSERT_EQ(view.loads, std::vector<bool>{true});
    ASSERT_EQ(context.layers().activeCount(), 1u);
    EXPECT_EQ(context.layers().mainFile(), first.get());
    EXPECT_EQ(context.layers().mainLayer()->lapIndex, -1);
    // Stops the test here if no view arrived, as back() on an empty vector is undefined.
    ASSERT_FALSE(view.views.empty());
    EXPECT_EQ(view.views.back(), TimeRange(TimeValue(0), TimeValue(2500000000)));
    EXPECT_EQ(context.ranges().view(0), RangeVariant(TimeRange(TimeValue(0), TimeValue(2500000000))));

    // A second log adds no layer and leaves the view.
    LogFilePtr second = open(context, view, "9000");
    EXPECT_EQ(view.loads, (std::vector<bool>{true, true}));
    EXPECT_EQ(context.layers().activeCount(), 1u);
    EXPECT_EQ(context.layers().mainFile(), first.get());
    // Still 2.5 s, not the 9 s of the second log.
    EXPECT_EQ(context.ranges().view(0), RangeVariant(TimeRange(TimeValue(0), TimeValue(2500000000))));
    context.openFiles().closeAll();
}

TEST_F(LogContextImplLoadTest, AFailedFirstLoadStillGetsALayerAndOneSecond) {
    LogContextImpl context;
    View view;
    context.addListener(&view);
    LogFilePtr file = open(context, view, "bad.log");
    ASSERT_EQ(view.loads, std::vector<bool>{false});
    // The text set by readRecords arrives unchanged as the event's message.
    EXPECT_EQ(view.messages.back(), "Not a timed log.");
    ASSERT_EQ(context.layers().activeCount(), 1u);
    EXPECT_EQ(context.layers().mainFile(), file.get());
    // No duration was read, so the view falls back to 1000000000 ns, one second, rather than to an
    // empty range.
    EXPECT_EQ(context.ranges().view(0), RangeVariant(TimeRange(TimeValue(0), TimeValue(1000000000))));
    context.openFiles().closeAll();
}

// Five GPS fixes in degrees, one a second, heading north.
class GpsLog : public configtest::ConfigLog {
public:
    GpsLog(LogDataSourceHost* host, configtest::Kinds& kinds) : ConfigLog(host, kinds) {
        std::vector<int64_t> times;
        std::vector<double> lat, lon;
        for (int i = 0; i < 5; ++i) {
            times.push_back(int64_t(i) * 1000000000);
            // Runs from 47.0000 to 47.0004 degrees while the longitude stays fixed, so the track
            // is a straight line and the value at each whole second is known.
            lat.push_back(47.0 + 1e-4 * i);
            lon.push_back(8.0);
        }
        for (const char* name : {"GPS Latitude", "GPS Longitude"}) {
            LogChannelInfoPtr info = configtest::doubleChannel(vorn::String(name), times.size());
            info->setFileUnits(vorn::units::UnitID(vorn::String("deg")));
            // "GPS " takes the indexes 0 to 3, so index 5 is the first letter that differs: 'a' in
            // Latitude, 'o' in Longitude.
            records.push_back({info, times, name[4] == 'L' && name[5] == 'a' ? lat : lon});
        }
        // The time of the last fix: index 4 at one fix a second.
        logDuration = TimeValue(4000000000);
    }
};

TEST_F(LogContextImplLoadTest, TrackRequestsShowProgressThenTheResult) {
    configtest::Kinds gpsKinds;
    // Takes the place of the TimedLog source from SetUp. The kinds are declared before the
    // context, so they outlive the logs that refer to them.
    registerLogDataSource(kCode, [&gpsKinds](LogDataSourceHost* host) -> LogDataSourcePtr {
        return LogDataSourcePtr(new GpsLog(host, gpsKinds));
    });
    LogContextImpl context;
    View view;
    context.addListener(&view);
    EXPECT_EQ(context.trackStatus(), vorn::String());
    LogFilePtr file = open(context, view, "gps.log");
    ASSERT_EQ(view.loads, std::vector<bool>{true});

    // The channel names and the time range come from the log.
    context.requestTrack(file);
    // Checked before the loop runs again: the request only starts the work, so the progress text
    // stands and there is no track yet.
    EXPECT_EQ(context.trackStatus(), vorn::String("Calculating Track..."));
    EXPECT_FALSE(context.track());
    ASSERT_TRUE(runLoopUntil([&] { return view.tracks == 1; }));
    TrackPtr track = context.track();
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->isGood()) << vorn::toUtf8(track->error);
    EXPECT_EQ(context.trackStatus(), vorn::String());
    EXPECT_EQ(track->params.latitudeChannel, vorn::String("GPS Latitude"));
    EXPECT_EQ(track->params.longitudeChannel, vorn::String("GPS Longitude"));
    ASSERT_EQ(track->points.size(), 2u);  // a straight line keeps its ends
    EXPECT_EQ(track->points.back().time, TimeValue(4000000000));
    // One step of 1e-4 degrees is about 11.12 m on the ground, so four make 44.48 m. Divided by
    // cos 47°, about 0.682, that gives roughly 65.2, the stretch of a Mercator projection at this
    // latitude.
    EXPECT_NEAR(track->points.back().y, 4 * 11.12 / std::cos(47.0 * 3.14159265 / 180), 0.5);
    // The settings the context keeps are not changed by a request.
    EXPECT_TRUE(context.trackParams().latitudeChannel.empty());

    // Dead reckoning needs a distance channel, which this log lacks.
    context.trackParams().useGps = false;
    context.requestTrack(file);
    EXPECT_EQ(context.trackStatus(), vorn::String("Calculating Track..."));
    // A failed calculation is announced like a good one, so the count still goes up.
    ASSERT_TRUE(runLoopUntil([&] { return view.tracks == 2; }));
    // A failure leaves a track object that carries the error and no points, while the status shows
    // a more general text.
    ASSERT_TRUE(context.track());
    EXPECT_EQ(context.track()->error, vorn::String("Invalid Distance Channel"));
    EXPECT_TRUE(context.track()->points.empty());
    EXPECT_EQ(context.trackStatus(), vorn::String("Failed to create track"));
    context.openFiles().closeAll();
}

// GPS fixes double as a channel whose value at a time is known: latitude
// rises by 1e-4 each second.
TEST_F(LogContextImplLoadTest, TheChannelsModelHasTheMainLayersValuesAtTheCursor) {
    configtest::Kinds gpsKinds;
    registerLogDataSource(kCode, [&gpsKinds](LogDataSourceHost* host) -> LogDataSourcePtr {
        return LogDataSourcePtr(new GpsLog(host, gpsKinds));
    });
    LogContextImpl context;
    View view;
    context.addListener(&view);
    // Made before any log is open, so it has to pick up the log and its values as they come.
    ChannelsModel& channels = context.channelsModel();
    LogFilePtr file = open(context, view, "gps.log");
    ASSERT_EQ(view.loads, std::vector<bool>{true});
    ASSERT_EQ(context.layers().activeCount(), 1u);
    const vorn::String latitude("GPS Latitude");
    // Two positions show that the value follows the cursor and is not just set once.
    for (const int64_t seconds : {2, 3}) {
        LogCursorRequest cursor;
        cursor.time = TimeValue(seconds * 1000000000);
        context.openFiles().setCursor(cursor);
        // Expects 47.0002 at 2 s and 47.0003 at 3 s. The tolerance of 1e-9 is far below the step
        // of 1e-4, so a neighbouring fix cannot pass.
        EXPECT_TRUE(runLoopUntil([&] { return std::abs(channels.cursorValue(latitude, 0) - (47.0 + 1e-4 * double(seconds))) < 1e-9; }))
            << "at " << seconds << " s: " << channels.cursorValue(latitude, 0) << ", shown "
            << vorn::toUtf8(channels.cursorValueText(latitude, 0));
        EXPECT_NE(channels.cursorValueText(latitude, 0), vorn::String("-"));
    }
    // Gives up the test's own reference before the context closes its files.
    file.reset();
    context.openFiles().closeAll();
}

}  // namespace
}  // namespace yev
