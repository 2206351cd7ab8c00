/*
 * Drives ChannelsModel with real OpenLogFilesModel, Layers and Palette objects, over logs read
 * from small text files in a temporary folder. The fixture registers ListedLog for one type code
 * and makes the detector answer that code for any path, so an opened file is read by readRecords.
 * A fixture test opens its logs first, builds the model over them, then changes settings, layers
 * or channels and reads back rows, limits, colours or texts. Loads, cursor values and channel
 * announcements arrive through the event loop, so the tests pump it until a condition holds. The
 * last test uses a model without any context.
 */
#include "logdata/config/ChannelsModel.h"

#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/config/tests/ConfigLogSource.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/OpenLogFilesModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// The registration, the detector and the clean-up in TearDown have to use the same code, or opened
// files would not reach ListedLog.
constexpr int kCode = 81;

std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }
vorn::String text(const std::string& s) { return vorn::String::FromUTF8(s.c_str()); }

// A log whose channels are its lines: "name low high quantity:unit", a
// leading "!" for a channel that is not listed. Every channel holds the
// values 1, 2, 3 at 0, 1 and 2 ms, one marked "late" only 2 and 3 at 1 and 2 ms.
class ListedLog : public configtest::ConfigLog {
public:
    ListedLog(LogDataSourceHost* host, configtest::Kinds& kinds) : ConfigLog(host, kinds) {}

protected:
    // Turns the file into records line by line and reports success whatever it found. A file that
    // cannot be opened gives no lines, and so a log without records that still has the 2 ms
    // duration.
    bool readRecords(const vorn::String& path, vorn::String*) override {
        std::ifstream in(utf8(path));
        std::string line;
        // Reading the same source again must replace its records, not append a second copy of each
        // channel.
        records.clear();
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string name, units;
            double low = 0, high = 0;
            // A line with fewer than four fields, or with a range that is not numeric, is skipped.
            // The fields are split at blanks, so a name or unit cannot contain one.
            if (!(fields >> name >> low >> high >> units)) continue;
            // The extraction above succeeded, so name has at least one character and name[0] is
            // valid. "!Hidden" gives a channel called "Hidden" with its Enabled flag off.
            const bool hidden = name[0] == '!';
            LogChannelInfoPtr info = configtest::doubleChannel(text(hidden ? name.substr(1) : name), 3);
            info->setFlag(LogChannelInfo::Enabled, !hidden);
            info->range = TRange(low, high);
            info->fileUnits = vorn::units::UnitID(text(units));
            // A fifth field "late": the channel's samples start at 1 ms.
            std::string late;
            // A line of four fields makes this extraction fail, and the channel gets all three
            // samples. Times are in nanoseconds, so 1000000 is 1 ms.
            if (fields >> late && late == "late")
                records.push_back({info, {1000000, 2000000}, {2.0, 3.0}});
            else
                records.push_back({info, {0, 1000000, 2000000}, {1.0, 2.0, 3.0}});
        }
        // The end is the time of the last sample, 2000000 ns, and does not depend on the lines
        // read.
        logDuration = TimeValue(2000000);
        return true;
    }
};

// gtest builds a new fixture for each test, so files, layers and palette start fresh. The
// registered source factory and the type detector are set through free functions and outlast the
// fixture unless TearDown takes them back.
struct ChannelsModelTest : ::testing::Test {
    TempFolder folder{"calvix-channels"};
    configtest::Kinds factory;
    std::unique_ptr<OpenLogFilesModel> files;
    std::unique_ptr<Layers> layers;
    Palette palette;
    std::shared_ptr<vorn::units::UnitsModel> units =
        std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());

    void SetUp() override {
        // The lambda captures the fixture and makes a new ListedLog on each call. It has to be
        // registered before the first log is opened.
        registerLogDataSource(kCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new ListedLog(host, factory));
        });
        // The path is ignored, so the name given to a test file has no influence on how it is
        // read.
        setLogTypeDetector([](const vorn::String&) { return kCode; });
        files = std::make_unique<OpenLogFilesModel>();
        layers = std::make_unique<Layers>(files.get());
    }
    // Takes things down in the reverse order of SetUp: layers was built on the raw pointer of
    // files, so it goes first. The factory must be unregistered here because it captured this and
    // would otherwise point to a destroyed fixture.
    void TearDown() override {
        layers.reset();
        files->closeAll();
        files.reset();
        registerLogDataSource(kCode, {});
        setLogTypeDetector({});
    }
    // Writes the content, opens the file and pumps the event loop until the load is done, so a
    // model built afterwards finds the channels. A load that never finishes is recorded as a
    // failure, but the test goes on with the file as it is.
    LogFilePtr open(const std::string& name, const std::string& content) {
        folder.put(name, content);
        LogFilePtr file = files->openLogFile(text(folder.file(name)));
        EXPECT_TRUE(runLoopUntil([&] { return file->isOpen(); }));
        return file;
    }
    // Hands out raw pointers into the fixture. The models are locals of the test bodies and are
    // destroyed before TearDown resets what they point to.
    ChannelsModel::Context context() { return ChannelsModel::Context{files.get(), layers.get(), &palette, units}; }
    std::vector<std::string> rows(const ChannelsModel& model) {
        std::vector<std::string> out;
        for (const ChannelName& name : model.items)
            out.push_back(utf8(name));
        return out;
    }
    // Looks the info up anew at each call, since a change can publish another info object in place
    // of the one seen before. The channel must exist, because the result is dereferenced
    // unchecked.
    static LogChannelInfoPtr infoOf(LogFile& file, const char* name) {
        return file.findChannel(vorn::String(name))->info();
    }
};

TEST_F(ChannelsModelTest, OneRowPerNameWithSettingsReachingEveryChannelOfIt) {
    // Speed is in both logs and must give a single row. Hidden stays out because it is not
    // enabled, while ~Own is expected to be missing although its Enabled flag is set.
    LogFilePtr a = open("a.log", "Speed 0 37 speed:km/h\nRpm 0 8000 :rpm\n!Hidden 0 1 :x\n~Own 0 1 :x\n");
    LogFilePtr b = open("b.log", "Speed -3.7 7.2 speed:km/h\nGear 0 6 :x\n");
    ChannelsModel model(context());
    // The internal channels come first in every log.
    EXPECT_EQ(rows(model), (std::vector<std::string>{":Time", ":LapTime", ":Lap", "Speed", "Rpm", "Gear"}));
    EXPECT_EQ(model.columnCount(vorn::invalidIndex()), 1);
    EXPECT_EQ(utf8(model.columnHeaderText(0, vorn::invalidIndex())), "Channel");

    // The data range is the rounded union over both logs, and so the limits.
    const ChannelSettings& speed = model.settings(vorn::String("Speed"));
    // The ranges 0 to 37 and -3.7 to 7.2 unite to -3.7 to 37, which is rounded outwards to -5 to
    // 50.
    EXPECT_EQ(speed.dataMinimum.value, -5.0);
    EXPECT_EQ(speed.dataMaximum.value, 50.0);
    EXPECT_EQ(speed.limitMinimum.value, -5.0);
    EXPECT_EQ(speed.limitMaximum.value, 50.0);
    // Only the lower bound is set. The limit there becomes 10, while the unset upper bound leaves
    // the limit at the 50 that came from the data.
    model.setViewRange(vorn::String("Speed"), BoundSetting{true, 10.0, 3}, BoundSetting{});
    EXPECT_EQ(speed.limitMinimum.value, 10.0);
    EXPECT_EQ(speed.limitMaximum.value, 50.0);

    model.setInterpolation(vorn::String("Speed"), Interpolation::Cubic);
    model.setZeroOffset(vorn::String("Speed"), false);
    for (LogFile* file : {a.get(), b.get()}) {
        // The channel info holds the interpolation as a number, and Cubic is expected to arrive
        // there as 3.
        EXPECT_EQ(infoOf(*file, "Speed")->interpolation, 3);
        EXPECT_FALSE(infoOf(*file, "Speed")->flag(LogChannelInfo::ZeroFlag0));
    }
    // Settings go by name, so Rpm in the same log keeps its flag.
    EXPECT_TRUE(infoOf(*a, "Rpm")->flag(LogChannelInfo::ZeroFlag0));
    // Settings outlive a rebuild.
    model.rebuild();
    EXPECT_EQ(infoOf(*b, "Speed")->interpolation, 3);
    EXPECT_EQ(model.settings(vorn::String("Speed")).interpolation, Interpolation::Cubic);
}

TEST_F(ChannelsModelTest, RecomputingAllLimitsKeepsEveryNamesLimits) {
    LogFilePtr a = open("a.log", "Speed 0 37 speed:km/h\nRpm 0 8000 :rpm\nGear 0 6 :x\n");
    ChannelsModel model(context());
    // As the limits threads report: every name's limits, not just the last's.
    model.recomputeAllLimits();
    for (const char* name : {"Speed", "Rpm", "Gear"}) {
        const ChannelSettings& s = model.settings(vorn::String(name));
        EXPECT_TRUE(s.dataMinimum.set && s.dataMaximum.set) << name;
        EXPECT_TRUE(s.limitMinimum.set && s.limitMaximum.set) << name;
    }
    // With one log the data range is 0 to 37, and its top still rounds up to 50.
    EXPECT_EQ(model.settings(vorn::String("Speed")).limitMaximum.value, 50.0);
}

TEST_F(ChannelsModelTest, NewNamesTakeThePaletteColoursInFirstUseOrder) {
    LogFilePtr a = open("a.log", "Speed 0 1 :x\nRpm 0 1 :x\n");
    ChannelsModel model(context());
    // The rebuild asked for the names in the file's order, the internal
    // channels first.
    EXPECT_EQ(model.settings(vorn::String(":Time")).colour.value(), palette.colour(0, 0).value());
    // The three internal channels use up entries 0 to 2, so the first channel of the file itself
    // gets entry 3.
    EXPECT_EQ(model.settings(vorn::String("Speed")).colour.value(), palette.colour(3, 0).value());
    EXPECT_EQ(model.settings(vorn::String("Rpm")).colour.value(), palette.colour(4, 0).value());
    // No log has a channel called Later. Asking for its settings is enough to give the name the
    // next free entry, 5.
    EXPECT_EQ(model.settings(vorn::String("Later")).colour.value(), palette.colour(5, 0).value());
}

TEST_F(ChannelsModelTest, DifferentUnitsOfOneNameInTheLayersShowAsMixed) {
    LogFilePtr a = open("a.log", "Speed 0 1 speed:km/h\n");
    LogFilePtr b = open("b.log", "Speed 0 1 speed:mph\n");
    layers->addLayer(a.get(), -1);
    layers->addLayer(b.get(), -1);
    ChannelsModel model(context());
    EXPECT_EQ(utf8(model.nameWithUnits(vorn::String("Speed"))), "Speed [mixed]");
    EXPECT_EQ(utf8(model.text(model.indexOf(vorn::String("Speed")), vorn::DisplayRole)), "Speed [mixed]");

    int unitsChanges = 0;
    model.unitsChanged.connect([&] { ++unitsChanges; });
    LogChannelPtr speed = b->findChannel(vorn::String("Speed"));
    // The constructor takes the unit first and the quantity second, the reverse of the
    // "speed:km/h" text in the log lines. One channel is passed, but the unit chosen applies to
    // its name in both logs.
    model.setDisplayUnits(*speed, vorn::units::UnitID(vorn::String("km/h"), vorn::String("speed")));
    EXPECT_EQ(unitsChanges, 1);
    EXPECT_EQ(utf8(model.nameWithUnits(vorn::String("Speed"))), "Speed [km/h]");
    // Both channels now convert into km/h: 1 mph is 1.609 km/h.
    LogChannelInfoPtr info = infoOf(*b, "Speed");
    EXPECT_NEAR(info->conversionGain, 1.609344, 1e-5);
}

TEST_F(ChannelsModelTest, ARenamedChannelIsAnnouncedUnlessTheOldNameStillExists) {
    LogFilePtr a = open("a.log", "Speed 0 1 :x\nRpm 0 1 :x\n");
    ChannelsModel model(context());
    std::vector<std::string> renames;
    model.channelRenamed.connect(
        [&](const ChannelName& from, const ChannelName& to) { renames.push_back(utf8(from) + ">" + utf8(to)); });
    LogChannelPtr speed = a->findChannel(vorn::String("Speed"));
    LogChannelPtr rpm = a->findChannel(vorn::String("Rpm"));
    // Renames by publishing a changed copy, so the info object published before keeps the old name
    // for anyone still holding it.
    auto rename = [](LogChannel& channel, const char* name) {
        LogChannelInfoPtr copy(new LogChannelInfo(*channel.info()));
        copy->name = vorn::String(name);
        channel.publishInfo(copy);
    };
    rename(*speed, "Velocity");
    // Rpm takes a name that Speed had; Speed's old name is still in use.
    rename(*rpm, "Engine");
    model.rebuild();
    // One announcement is expected per renamed channel, old name first, in the order of the rows.
    // The renamed rows keep their places.
    EXPECT_EQ(renames, (std::vector<std::string>{"Speed>Velocity", "Rpm>Engine"}));
    EXPECT_EQ(rows(model), (std::vector<std::string>{":Time", ":LapTime", ":Lap", "Velocity", "Engine"}));
}

TEST_F(ChannelsModelTest, AChannelSetChangedAfterTheLoadIsListedWhenItsFileAnnouncesIt) {
    LogFilePtr a = open("a.log", "Speed 0 1 :x\n");
    // Only an active file works on its channel list.
    a->setActive(true);
    ChannelsModel model(context());
    // Channel announcements reach the model only while it is registered here. The list is given a
    // plain pointer to a local, so the test removes it again before the model goes out of scope.
    files->listeners().addListener(&model);
    int rebuilds = 0;
    // Each insertion signal is counted as one rebuild of the rows.
    vorn::SignalConnection counting =
        model.rowsInserted->connect([&](const vorn::ModelIndex&, int, int) { ++rebuilds; });
    const auto listed = [&](const char* name) { return model.findRow(vorn::String(name)) != nullptr; };

    // A channel the log gains later, as a math channel defined on it.
    LogDataSource& source = *a->dataSource();
    LogChannelPtr torque(new LogDataChannel(source, configtest::doubleChannel(vorn::String("Torque"), 3), 0));
    source.addChannel(torque);
    // The model lists the new channel only after the announcement has passed through the event
    // loop, so the row cannot be expected right after addChannel.
    ASSERT_TRUE(runLoopUntil([&] { return listed("Torque"); }));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(listed("Speed"));

    // An announcement of the same set lists nothing again.
    auto heard = std::make_shared<bool>(false);
    vorn::SignalConnection echo = a->channelsChanged.connect([heard](LogFile*) { *heard = true; });
    a->notifyChannelsChanged();
    // Without this wait the count could still be 1 merely because the announcement had not been
    // delivered yet.
    ASSERT_TRUE(runLoopUntil([&] { return *heard; }));
    EXPECT_EQ(rebuilds, 1);

    source.removeChannel(torque);
    ASSERT_TRUE(runLoopUntil([&] { return !listed("Torque"); }));
    EXPECT_TRUE(listed("Speed"));
    files->listeners().removeListener(&model);
}

TEST_F(ChannelsModelTest, CursorValuesPerLayer) {
    LogFilePtr a = open("a.log", "Speed 0 1 :x\n");
    a->setActive(true);
    layers->addLayer(a.get(), -1);
    ChannelsModel model(context());
    // Column 0 holds the names and each layer adds one column, so a single layer makes two.
    EXPECT_EQ(model.columnCount(vorn::invalidIndex()), 2);
    // A layer without cursor data yet shows a dash, while a layer that does not exist gives an
    // empty text.
    EXPECT_EQ(utf8(model.cursorValueText(vorn::String("Speed"), 0)), "-");
    EXPECT_EQ(utf8(model.cursorValueText(vorn::String("Speed"), 1)), "") << "no such layer";

    files->setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(a.get()), TimeValue(0), TimeValue(0), TimeValue(0), 0}});
    // The cursor is put at 1000000 ns, the 1 ms sample, where the channels of ListedLog hold 2.
    files->setCursor(LogCursorRequest{false, TimeValue(1000000), 0.0});
    // The file works the cursor values out in the background. They have to be ready before the
    // event below is handed to the model, or there would be nothing to show.
    ASSERT_TRUE(runLoopUntil([&] {
        bool ready = false;
        LogCursorValues values;
        a->cursorData(values, &ready);
        return ready && !values.layers.empty();
    }));
    int refreshed = 0;
    model.cursorValuesChanged.connect([&] { ++refreshed; });
    // The event is passed in directly, as this model is not registered as a listener in this test.
    model.handle(events::CursorData{vorn::GuardedPtr<LogFile>(a.get())});
    EXPECT_EQ(refreshed, 1);
    EXPECT_DOUBLE_EQ(model.cursorValue(vorn::String("Speed"), 0), 2.0);
    model.setDecimalPlaces(vorn::String("Speed"), 2);
    EXPECT_EQ(utf8(model.cursorValueText(vorn::String("Speed"), 0)), "2.00");
    // The internal channels come before Speed, so its row is looked up. Column 1 belongs to layer
    // 0.
    const int row = model.indexOf(vorn::String("Speed")).row();
    EXPECT_EQ(utf8(model.text(model.index(row, 1, vorn::rootIndex()), vorn::DisplayRole)), "2.00");
}

TEST_F(ChannelsModelTest, ACursorBeforeAChannelsFirstSampleShowsNoValue) {
    LogFilePtr a = open("a.log", "Speed 0 3 :x\nLambda 0 3 :x late\n");
    a->setActive(true);
    layers->addLayer(a.get(), -1);
    ChannelsModel model(context());
    files->setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(a.get()), TimeValue(0), TimeValue(0), TimeValue(0), 0}});
    // The cursor stands at 0 ms, where Speed has its first sample, 1, but Lambda starts only at 1
    // ms.
    files->setCursor(LogCursorRequest{false, TimeValue(0), 0.0});
    ASSERT_TRUE(runLoopUntil([&] {
        bool ready = false;
        LogCursorValues values;
        a->cursorData(values, &ready);
        return ready && !values.layers.empty();
    }));
    model.handle(events::CursorData{vorn::GuardedPtr<LogFile>(a.get())});
    EXPECT_EQ(utf8(model.cursorValueText(vorn::String("Speed"), 0)), "1");
    // A missing sample reads as a dash, not as 0 or as the value 2 that follows later.
    EXPECT_EQ(utf8(model.cursorValueText(vorn::String("Lambda"), 0)), "-");
}

TEST(ChannelsModelWithoutContextTest, AnswersEmpty) {
    ChannelsModel model;
    EXPECT_EQ(model.rowCount(vorn::invalidIndex()), 0);
    // The name column exists even without files or layers, but a header past it is empty.
    EXPECT_EQ(model.columnCount(vorn::invalidIndex()), 1);
    EXPECT_EQ(model.decimalPlaces(vorn::String("Speed")), 0);
    EXPECT_EQ(utf8(model.columnHeaderText(1, vorn::invalidIndex())), "");
    EXPECT_FALSE(model.findChannel(vorn::String("Speed")));
}

}  // namespace
}  // namespace yev
