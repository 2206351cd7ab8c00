/*
 * Drives the model of open log files against logs held in memory, checking its rows, lookups,
 * active files, relayed events, maths catalogue, layers and cursor. The fixture registers one
 * maker for ordinary files and for the global layer, so a path opened here yields a memory source
 * with known channels. Loading and cursor reading finish through the event loop, which is why the
 * tests run the loop until a condition holds before they check results. The registrations sit
 * outside the fixture object and are cleared after each test.
 */
#include "logdata/files/OpenLogFilesModel.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace yev {
namespace {

using logtest::MemoryChannelFactory;
using logtest::MemoryLogSource;
using logtest::MemoryRecord;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

vorn::String text(const std::string& s) { return vorn::String::FromUTF8(s.c_str()); }
std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }

// Records cursor announcements: the positions in order of arrival, and mere counts for the two
// data events, so a test can tell one announcement from a repeated one.
class CursorEvents : public vorn::GuardedObject,
                     public vorn::EventHandler<events::CursorChanged>,
                     public vorn::EventHandler<events::CursorDataAll>,
                     public vorn::EventHandler<events::CursorData> {
public:
    void handle(const events::CursorChanged& e) override { changed.push_back(e.position); }
    void handle(const events::CursorDataAll&) override { ++all; }
    void handle(const events::CursorData&) override { ++data; }
    std::vector<LogCursorRequest> changed;
    int all = 0;
    int data = 0;
};

// Writes both kinds of event into one list, so a test can check their order relative to each other
// as well as their number.
class Relayed : public vorn::GuardedObject,
                public vorn::EventHandler<events::LogLoaded>,
                public vorn::EventHandler<events::ChannelsChanged> {
public:
    void handle(const events::LogLoaded& e) override { log.push_back("loaded:" + utf8(e.logFile->displayName())); }
    void handle(const events::ChannelsChanged& e) override { log.push_back("channels:" + utf8(e.logFile->displayName())); }
    std::vector<std::string> log;
};

struct OpenLogFilesModelTest : ::testing::Test {
    // Times are counted in nanoseconds.
    static constexpr int64_t kSecond = 1000000000;
    TempFolder folder{"calvix-logmodel"};
    MemoryChannelFactory factory;
    // Read when a source is made, not in SetUp, so a test can still set it in its body as long as
    // it does so before opening a file.
    bool withDistance = false;

    void SetUp() override {
        auto make = [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            auto* log = new MemoryLogSource(host, {&factory, nullptr, nullptr});
            LogChannelInfoPtr info(new LogChannelInfo());
            // The host's file name is what tells the global layer from an ordinary file: the first
            // gets a channel "Gain", the others "Speed". Finding one name or the other therefore
            // shows which source answered.
            info->name = vorn::String(host->fileName() == vorn::String(kGlobalLayerName) ? "Gain" : "Speed");
            info->rate = SampleRate::fromNanoseconds(1000);
            info->sampleCount = 2;
            info->setFlag(LogChannelInfo::Enabled, true);
            // No stamps are stored, so the period of 1000 gives the two samples the times 0 and
            // 1000. A record's place in this list is also its channel index.
            log->records.push_back(MemoryRecord{info, {}, {1.0, 2.0}, 1000});
            if (withDistance && host->fileName() != vorn::String(kGlobalLayerName)) {
                // 0, 10 and 30 m at 0, 1 and 2 s.
                LogChannelInfoPtr distance(new LogChannelInfo());
                distance->name = vorn::String("Distance");
                distance->rate = SampleRate(SampleRate::Variable);
                distance->sampleCount = 3;
                distance->interpolation = 1;
                distance->setFlag(LogChannelInfo::Enabled, true);
                // The period of 0 makes the channel use its stored stamps. They let the distance
                // grow unevenly, 10 m in the first second and 20 m in the next, so a conversion
                // that assumed a constant speed would give wrong results.
                log->records.push_back(MemoryRecord{distance, {0, kSecond, 2 * kSecond}, {0.0, 10.0, 30.0}, 0});
                log->logDuration = TimeValue(2 * kSecond);
            }
            return LogDataSourcePtr(log);
        };
        registerLogDataSource(78, make);
        setGlobalLayerMaker(make);
        // The detector answers with the registered type for any path, so neither the name nor the
        // content of a test file matters.
        setLogTypeDetector([](const vorn::String&) { return 78; });
    }
    // The maker captures this fixture, so it must be unregistered before the fixture is destroyed.
    void TearDown() override {
        registerLogDataSource(78, {});
        setGlobalLayerMaker({});
        setLogTypeDetector({});
    }
    // Puts a real file on disk and returns its full path. The memory source never reads the
    // content, but lookups by a differently written path depend on what exists on disk.
    vorn::String put(const std::string& name) {
        folder.put(name, "log");
        return text(folder.file(name));
    }
};

TEST_F(OpenLogFilesModelTest, RowsLookupsAndDisplayPaths) {
    OpenLogFilesModel model;
    int inserted = 0;
    // Both row numbers are inclusive, so a single inserted row arrives with first equal to last
    // and counts as 1.
    model.rowsInserted->connect([&](const vorn::ModelIndex&, int first, int last) { inserted += last - first + 1; });
    const vorn::String a = put("a.mlog"), b = put("b.mlog");
    LogFilePtr fa = model.createLogFile(a);
    LogFilePtr fb = model.createLogFile(b);
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(model.rowCount(vorn::invalidIndex()), 2);
    EXPECT_EQ(utf8(model.text(model.index(0, 0, vorn::invalidIndex()), 5)), "a.mlog");
    EXPECT_EQ(utf8(model.text(model.index(1, 0, vorn::invalidIndex()), 6)), utf8(b));
    EXPECT_EQ(utf8(model.text(model.index(1, 0, vorn::invalidIndex()), 4)), "");
    EXPECT_EQ(model.logFileCount(), 2u);
    EXPECT_EQ(model.logFileAt(1), fb.get());
    EXPECT_EQ(model.logFileAt(2), nullptr);

    // The same file on disk, however it is named.
    model.setLogFolder(text(folder.str()));
    EXPECT_EQ(model.lookupLogFile(text(folder.file("sub/../a.mlog"))), nullptr) << "no such folder";
    std::filesystem::create_directory(folder.path() / "sub");
    EXPECT_EQ(model.lookupLogFile(text(folder.file("sub/../a.mlog"))), fa.get());
    EXPECT_EQ(model.lookupLogFile(vorn::String("b.mlog")), fb.get()) << "relative to the log folder";
    EXPECT_EQ(model.lookupLogFile(vorn::String("c.mlog")), nullptr);
    // The global layer is found by its reserved name although it takes no row: the row count above
    // is 2 with two ordinary files.
    EXPECT_EQ(model.lookupLogFile(vorn::String(kGlobalLayerName)), &model.globalLayerFile());

    struct Case {
        std::string folder, path, shown;
    };
    // The folder is cut off only where the path starts with it; an empty folder shortens nothing.
    const Case cases[] = {
        {"/logs/", "/logs/run.mlog", "run.mlog"},
        {"/logs/", "/other/run.mlog", "/other/run.mlog"},
        {"", "/logs/run.mlog", "/logs/run.mlog"},
    };
    for (const Case& c : cases) {
        model.setLogFolder(text(c.folder));
        EXPECT_EQ(utf8(model.displayPath(text(c.path))), c.shown) << c.folder << " " << c.path;
    }
}

TEST_F(OpenLogFilesModelTest, TheLayersFilesAndTheThreeChosenLastAreActive) {
    OpenLogFilesModel model;
    std::vector<LogFilePtr> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(model.createLogFile(put("f" + std::to_string(i) + ".mlog")));
    // Files 0 to 3 become the layer's file in turn, and file 4 never does. With room for three,
    // the list ends with file 3 in front and files 2 and 1 still in it, while file 0 has been
    // pushed out.
    for (int i = 0; i < 4; ++i)
        model.setLayerFiles({files[size_t(i)].get()});
    // The layer's file and the two chosen before it; the first has dropped out.
    ASSERT_EQ(model.recentFiles().size(), 3u);
    EXPECT_EQ(model.recentFiles()[0].get(), files[3].get());
    const bool expected[] = {false, true, true, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(files[size_t(i)]->isActive(), expected[i]) << i;
    // The global layer is active without ever having been chosen.
    EXPECT_TRUE(model.globalLayerFile().isActive());
}

TEST_F(OpenLogFilesModelTest, EventsOfOrdinaryFilesAreRelayedAndChannelsFoundThroughTheLayer) {
    OpenLogFilesModel model;
    Relayed relayed;
    model.listeners().addListener(&relayed);
    // The global layer opens first and the change flag is then cleared, so the flag tested further
    // down can only come from opening run.mlog.
    ASSERT_TRUE(runLoopUntil([&] { return model.globalLayerFile().isOpen(); }));
    int mathsChanges = 0;
    model.mathInfoChanged.connect([&] { ++mathsChanges; });
    model.takeChanged();

    LogFilePtr file = model.openLogFile(put("run.mlog"));
    // Keeps the entries about run.mlog, so that events of other files, such as the global layer,
    // do not disturb the expected order.
    auto ofRun = [&] {
        std::vector<std::string> out;
        for (const std::string& entry : relayed.log)
            if (entry.find("run.mlog") != std::string::npos) out.push_back(entry);
        return out;
    };
    ASSERT_TRUE(runLoopUntil([&] { return ofRun().size() >= 2; }));
    EXPECT_EQ(ofRun(), (std::vector<std::string>{"loaded:run.mlog", "channels:run.mlog"}));
    EXPECT_EQ(std::count(relayed.log.begin(), relayed.log.end(), "loaded:yev:/global_layer"), 0)
        << "the global layer's own load is not relayed";
    EXPECT_TRUE(model.takeChanged());
    EXPECT_GE(mathsChanges, 1);
    EXPECT_TRUE(model.findChannel(vorn::String("Speed")));
    EXPECT_TRUE(model.findChannel(vorn::String("Gain"))) << "through the global layer";
    EXPECT_FALSE(model.findChannel(vorn::String("None")));

    int removed = 0;
    model.rowsRemoved->connect([&](const vorn::ModelIndex&, int first, int last) { removed += last - first + 1; });
    model.closeAll();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(model.logFileCount(), 0u);
    // The local pointer keeps the file object alive after the model has let go of it, so its state
    // can still be asked.
    EXPECT_FALSE(file->isOpen());
    EXPECT_FALSE(model.isKnownFile(file.get()));
}

// One file closed of several: its row and its events go, the others stay
// open and keep their rows, and a file the model does not know is left be.
TEST_F(OpenLogFilesModelTest, ClosingOneFileLeavesTheOthersOpen) {
    struct Closed : vorn::GuardedObject, vorn::EventHandler<events::LogClosed> {
        void handle(const events::LogClosed& e) override { files.push_back(e.logFile.get()); }
        std::vector<LogFile*> files;
    } closed;
    OpenLogFilesModel model;
    model.listeners().addListener(&closed);
    LogFilePtr first = model.openLogFile(put("first.mlog"));
    LogFilePtr second = model.openLogFile(put("second.mlog"));
    LogFilePtr third = model.openLogFile(put("third.mlog"));
    ASSERT_TRUE(runLoopUntil([&] { return first->isOpen() && second->isOpen() && third->isOpen(); }));
    // Puts the second file among the recent ones; otherwise the check at the end that closing
    // removes it from there would prove nothing.
    model.setLayerFiles({second.get()});
    std::vector<std::pair<int, int>> removed;
    model.rowsRemoved->connect([&](const vorn::ModelIndex&, int a, int b) { removed.emplace_back(a, b); });

    model.closeFile(second.get());
    // One removal covering just row 1. The third file then moves up from row 2 to row 1.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(closed.files, std::vector<LogFile*>{second.get()});
    EXPECT_FALSE(second->isOpen());
    EXPECT_FALSE(model.isKnownFile(second.get()));
    ASSERT_EQ(model.logFileCount(), 2u);
    EXPECT_EQ(model.logFileAt(0), first.get());
    EXPECT_EQ(model.logFileAt(1), third.get());
    EXPECT_TRUE(first->isOpen() && third->isOpen());
    for (const vorn::GuardedPtr<LogFile>& recent : model.recentFiles()) EXPECT_NE(recent.get(), second.get());

    model.closeFile(second.get());
    model.closeFile(nullptr);
    EXPECT_EQ(removed.size(), 1u) << "closing it again, or nothing, changes nothing";
    EXPECT_EQ(model.logFileCount(), 2u);
    model.closeAll();
}

TEST_F(OpenLogFilesModelTest, TheGlobalLayersCatalogueSeesEveryLoadedFileAndIsBuiltAgainAfterAChange) {
    OpenLogFilesModel model;
    ASSERT_TRUE(runLoopUntil([&] { return model.globalLayerFile().isOpen(); }));
    // Counts channels by name and does not stop at the first match, so that equal names from
    // different files show up as separate entries.
    auto count = [](const MathInfoPtr& info, const char* name) {
        return std::count_if(info->channels.begin(), info->channels.end(),
                             [name](const LogChannelInfoPtr& c) { return utf8(c->name) == name; });
    };
    const MathInfoPtr empty = model.getMathInfo();
    ASSERT_TRUE(empty);
    EXPECT_EQ(count(empty, "Gain"), 1);
    EXPECT_EQ(count(empty, "Speed"), 0);
    ASSERT_GE(empty->constants.size(), 5u);
    EXPECT_EQ(utf8(empty->constants[0].name), "PI");
    // Comparing the pointers proves that the catalogue is kept and handed out again, not merely
    // rebuilt with equal content.
    EXPECT_EQ(model.getMathInfo().get(), empty.get()) << "nothing changed: the same catalogue";
    // The global layer's own catalogue is the model's.
    EXPECT_EQ(model.globalLayerFile().getMathInfo().get(), empty.get());

    LogFilePtr first = model.openLogFile(put("first.mlog"));
    LogFilePtr second = model.openLogFile(put("second.mlog"));
    // The catalogue is asked for anew on every pass, because the files load at their own pace. It
    // reaches 2 when both have loaded: channels of the same name are listed once per file and not
    // merged.
    ASSERT_TRUE(runLoopUntil([&] { return count(model.getMathInfo(), "Speed") == 2; }));
    const MathInfoPtr both = model.getMathInfo();
    EXPECT_NE(both.get(), empty.get());
    EXPECT_EQ(count(both, "Gain"), 1);
    // Looks for the file's own description object by address: the catalogue shares it and holds it
    // exactly once.
    const LogChannelInfoPtr firstSpeed = first->findChannelInfo(vorn::String("Speed"));
    EXPECT_EQ(std::count_if(both->channels.begin(), both->channels.end(),
                            [&](const LogChannelInfoPtr& c) { return c.get() == firstSpeed.get(); }),
              1);
    std::vector<LogFile*> files;
    model.collectFiles(files);
    // Ordinary files come in row order and the global layer last.
    EXPECT_EQ(files, (std::vector<LogFile*>{first.get(), second.get(), &model.globalLayerFile()}));

    model.closeAll();
    const MathInfoPtr after = model.getMathInfo();
    EXPECT_EQ(count(after, "Speed"), 0);
    EXPECT_EQ(count(after, "Gain"), 1);
}

TEST_F(OpenLogFilesModelTest, FilesReadTheModelsCursorForTheirLayersOnceLoaded) {
    OpenLogFilesModel model;
    // The cursor and the layers come before the file has loaded.
    model.setCursor(LogCursorRequest{false, TimeValue(1500), 0.0});
    LogFilePtr file = model.openLogFile(put("run.mlog"));
    LogFilePtr other = model.openLogFile(put("other.mlog"));
    model.setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(file.get()), TimeValue(0), TimeValue(0), TimeValue(0), 0},
                     LogLayerRecord{1, vorn::GuardedPtr<LogFile>(other.get()), TimeValue(0), TimeValue(0), TimeValue(0), 0}});
    model.setLayerFiles({file.get(), other.get()});
    // Succeeds once the file reports its data ready with exactly one layer. The model has two
    // layers, so this also shows that a file gets only the layers that refer to it.
    auto cursorOf = [](LogFile& f, LogCursorValues& out) {
        bool ready = false;
        f.cursorData(out, &ready);
        return ready && out.layers.size() == 1;
    };
    LogCursorValues values, others;
    ASSERT_TRUE(runLoopUntil([&] { return file->isOpen() && cursorOf(*file, values) && cursorOf(*other, others); }));
    EXPECT_EQ(values.layers[0].cursorTime, TimeValue(1500));
    EXPECT_EQ(values.layers[0].file.get(), file.get());
    // The position is the one given in the layer record, 1 for the second layer, and not a count
    // within the file's own list.
    EXPECT_EQ(others.layers[0].position, 1);

    // A moved layer reaches its file and the cursor is read again.
    std::vector<LogLayerRecord> moved = model.layers();
    moved[0].timeOffset = TimeValue(250);
    model.setLayers(moved);
    // The cursor time is the model's time plus the layer's offset, 1500 + 250 = 1750. The value is
    // part of the condition because a ready answer alone would also fit the earlier reading of
    // 1500.
    ASSERT_TRUE(runLoopUntil([&] { return cursorOf(*file, values) && values.layers[0].cursorTime == TimeValue(1750); }));
    model.closeAll();
}

TEST_F(OpenLogFilesModelTest, TheGlobalLayerComputesAcrossTheSourcesOfTheLayersWhoseFilesAreOpen) {
    OpenLogFilesModel model;
    LogFilePtr file = model.openLogFile(put("run.mlog"));
    LogFilePtr other = model.openLogFile(put("other.mlog"));
    ASSERT_TRUE(runLoopUntil([&] { return file->isOpen() && other->isOpen() && model.globalLayerFile().isOpen(); }));
    // Reads the list afresh from the global layer's current channel state on each call and returns
    // a copy, so a result taken earlier does not follow later changes.
    const auto layerSources = [&] { return model.globalLayerFile().dataSource()->channels()->layerSources; };
    model.setLayerSourcesMode(1);
    // Both files are open but only one has a layer, so a single source is expected. The start,
    // time offset and distance offset all differ, which would expose values passed on in the wrong
    // place.
    model.setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(other.get()), TimeValue(10), TimeValue(250), TimeValue(0), 4.0}});
    std::vector<LogLayerSource> sources = layerSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].source.get(), other->dataSource());
    EXPECT_EQ(sources[0].start, TimeValue(10));
    EXPECT_EQ(sources[0].timeOffset, TimeValue(250));
    EXPECT_EQ(sources[0].distanceOffset, 4.0);
    EXPECT_EQ(model.globalLayerFile().dataSource()->channels()->layerSourcesMode, 1);
    // Only the global layer takes them.
    file->setLayerSources({}, 0);
    EXPECT_TRUE(file->dataSource()->channels()->layerSources.empty());
    // Closed files leave the list.
    model.closeAll();
    EXPECT_TRUE(layerSources().empty());
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

TEST_F(OpenLogFilesModelTest, OneCursorCarriesTheMainLayersTimeAndDistanceAndIsAnnouncedOncePerChange) {
    withDistance = true;
    OpenLogFilesModel model;
    CursorEvents events;
    model.listeners().addListener(&events);
    LogFilePtr file = model.openLogFile(put("run.mlog"));
    // The distance channel is awaited as well, since the extent and the conversions between time
    // and distance below depend on it.
    ASSERT_TRUE(runLoopUntil([&] { return file->isOpen() && file->distanceChannel(); }));
    model.setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(file.get()), TimeValue(0), TimeValue(0), TimeValue(0), 0}});
    model.setLayerFiles({file.get()});
    EXPECT_EQ(model.mainFile(), file.get());
    EXPECT_EQ(model.mainEndTime(), TimeValue(2 * kSecond));
    EXPECT_EQ(model.distanceExtent(), TRange(0.0, 30.0));
    EXPECT_EQ(utf8(model.distanceUnitsText()), "m") << "a distance channel without units is in metres";
    EXPECT_DOUBLE_EQ(model.distanceScale(), 1.0);

    using C = LogCursorRequest;
    struct Case {
        const char* label;
        int32_t axis;  // 0 the time axis
        C given;
        C stored;
    };
    // The axis decides which kind the stored cursor is, and the other value is worked out from the
    // distance channel. On the time axis 1.5 s lies halfway between 10 m at 1 s and 30 m at 2 s,
    // giving 20 m; on the distance axis 20 m leads back to 1.5 s. In the first second the rate is
    // 10 m/s, so 0.5 s gives 5 m.
    const Case cases[] = {
        {"a time on the time axis", 0, C{false, TimeValue(kSecond * 3 / 2), 0.0}, C{false, TimeValue(kSecond * 3 / 2), 20.0}},
        {"a distance on the time axis", 0, C{true, TimeValue(0), 10.0}, C{false, TimeValue(kSecond), 10.0}},
        {"a time on the distance axis", 1, C{false, TimeValue(kSecond / 2), 0.0}, C{true, TimeValue(kSecond / 2), 5.0}},
        {"a distance on the distance axis", 1, C{true, TimeValue(0), 20.0}, C{true, TimeValue(kSecond * 3 / 2), 20.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        model.setLayerSourcesMode(c.axis);
        // Taken after the axis is set, so an announcement caused by changing the axis would not be
        // counted as the cursor's.
        const size_t before = events.changed.size();
        EXPECT_TRUE(model.setCursor(c.given)) << "the file's cursor data is awaited";
        EXPECT_EQ(model.cursor(), c.stored);
        ASSERT_EQ(events.changed.size(), before + 1);
        EXPECT_EQ(events.changed.back(), c.stored);
        // The same cursor again changes nothing and is not announced.
        model.setCursor(c.given);
        // The repeated request is in its given form, not the stored one, so it must be converted
        // before the comparison to be recognised as the same cursor.
        EXPECT_EQ(events.changed.size(), before + 1);
        const int all = events.all;
        // The main cursor data is checked only after the event that says all files have reported.
        ASSERT_TRUE(runLoopUntil([&] { return events.all == all + 1; }));
        EXPECT_EQ(model.mainCursorData().time, c.stored.time);
    }
    // The stored cursor is passed back unchanged and the loop has already seen all data arrive, so
    // there is nothing left to wait for.
    EXPECT_FALSE(model.setCursor(model.cursor())) << "nothing awaited once every file reported";
    model.closeAll();
    EXPECT_EQ(model.mainFile(), nullptr);
}

}  // namespace
}  // namespace yev
