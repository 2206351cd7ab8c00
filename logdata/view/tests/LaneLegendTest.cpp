// A lane's legend texts over a real channels model of two open logs, one
// per layer, with the cursor read from both.
#include "logdata/view/LogLane.h"

#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/testsupport/ConfigLogSource.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/OpenLogFilesModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// The detector returns this code and the log source is registered under it, so both sides and the
// clearing in TearDown have to use the same value.
constexpr int kCode = 83;

// "Speed" at 0, 1 and 2 ms with the values of the file's one line times 1,
// 2 and 3; "Gear" has values in the main layer only.
class TwoChannelLog : public configtest::ConfigLog {
public:
    using ConfigLog::ConfigLog;

protected:
    bool readRecords(const vorn::String& path, vorn::String*) override {
        // The path alone decides the values and the file's text is not read: first.log has Speed
        // 2.0 at 1 ms, second.log has 20.0. The whole path is searched, so a folder name
        // containing "second" would scale every log in it.
        const double scale = vorn::toUtf8(path).find("second") != std::string::npos ? 10.0 : 1.0;
        records.clear();
        records.push_back({configtest::doubleChannel(vorn::String("Speed"), 3), {0, 1000000, 2000000},
                           {1.0 * scale, 2.0 * scale, 3.0 * scale}});
        LogChannelInfoPtr gear = configtest::doubleChannel(vorn::String("Gear"), 3);
        // With this flag Gear is expected to show "-" for the second layer, although second.log
        // has the channel too.
        gear->setFlag(LogChannelInfo::LayerExcludable, true);
        records.push_back({gear, {0, 1000000, 2000000}, {4.0, 5.0, 6.0}});
        logDuration = TimeValue(2000000);
        return true;
    }
};

// Both pointers are borrowed. They are set before the lane is made, and the test declares the
// model and the host ahead of the lane so that the lane is destroyed first.
struct LegendHost : LogLaneHost {
    ChannelsModel* channelsModel() override { return model; }
    const Palette* palette() override { return &paletteModel; }
    Layers* layers() override { return layerModel; }
    LayerSet* layerSet() override { return nullptr; }
    LogViewAsync* worker() override { return nullptr; }
    RangeVariant visibleRange() override { return {}; }
    void repaint() override {}
    void viewSettingsChanged() override {}
    void lanesChanged() override {}
    void traceChanged(LogTrace*) override {}

    ChannelsModel* model = nullptr;
    Layers* layerModel = nullptr;
    Palette paletteModel;
};

// Each test gets its own folder and models, but the source registration and the type detector live
// outside the fixture, so TearDown has to undo them.
struct LaneLegendTest : ::testing::Test {
    TempFolder folder{"calvix-lane-legend"};
    configtest::Kinds factory;
    std::unique_ptr<OpenLogFilesModel> files;
    std::unique_ptr<Layers> layers;
    Palette palette;
    std::shared_ptr<vorn::units::UnitsModel> units =
        std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());

    void SetUp() override {
        // The callback captures the fixture and hands out its factory, so the registration must
        // not outlive the test.
        registerLogDataSource(kCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new TwoChannelLog(host, factory));
        });
        setLogTypeDetector([](const vorn::String&) { return kCode; });
        files = std::make_unique<OpenLogFilesModel>();
        layers = std::make_unique<Layers>(files.get());
    }
    void TearDown() override {
        // The layers were built on a plain pointer to the files model, so they go first; the files
        // are closed before their model is destroyed.
        layers.reset();
        files->closeAll();
        files.reset();
        registerLogDataSource(kCode, {});
        setLogTypeDetector({});
    }
    // Opening finishes on the event loop, so the loop runs until the file reports open. A timeout
    // records a failure but still returns the file.
    LogFilePtr open(const std::string& name) {
        folder.put(name, "log\n");
        LogFilePtr file = files->openLogFile(vorn::String::FromUTF8(folder.file(name).c_str()));
        EXPECT_TRUE(runLoopUntil([&] { return file->isOpen(); }));
        return file;
    }
};

TEST_F(LaneLegendTest, LayerValuesAndDeltasFromTheCursorOfEachLayer) {
    LogFilePtr first = open("first.log");
    LogFilePtr second = open("second.log");
    first->setActive(true);
    second->setActive(true);
    layers->addLayer(first.get(), -1);
    layers->addLayer(second.get(), -1);
    ChannelsModel model(ChannelsModel::Context{files.get(), layers.get(), &palette, units});
    // Record 0 is first.log and record 1 is second.log; the index 1 passed to cursorValue below
    // means the second of these.
    files->setLayers({LogLayerRecord{0, vorn::GuardedPtr<LogFile>(first.get()), TimeValue(0), TimeValue(0),
                                     TimeValue(0), 0},
                      LogLayerRecord{1, vorn::GuardedPtr<LogFile>(second.get()), TimeValue(0), TimeValue(0),
                                     TimeValue(0), 0}});
    // 1000000 is the second sample of every channel: Speed 2.0 and 20.0, Gear 5.0.
    files->setCursor(LogCursorRequest{false, TimeValue(1000000), 0.0});
    // Cursor values arrive per file through the event loop. Once they are ready the event is
    // passed to the model by hand, because nothing else in the test delivers it.
    for (LogFile* file : {first.get(), second.get()}) {
        ASSERT_TRUE(runLoopUntil([&] {
            bool ready = false;
            LogCursorValues values;
            file->cursorData(values, &ready);
            return ready && !values.layers.empty();
        }));
        model.handle(events::CursorData{vorn::GuardedPtr<LogFile>(file)});
    }
    // The decimal places decide the expected texts: 2.0 is shown as "2.0" with one place, 5.0 as
    // "5" with none.
    model.setDecimalPlaces(vorn::String("Speed"), 1);
    model.setDecimalPlaces(vorn::String("Gear"), 0);
    // Checks the model before the lane comes in, so that a wrong cursor value is not mistaken for
    // a wrong legend text.
    ASSERT_DOUBLE_EQ(model.cursorValue(vorn::String("Speed"), 1), 20.0);

    LegendHost host;
    host.model = &model;
    host.layerModel = layers.get();
    LogLanePtr lane(new LogLane(&host));
    for (const char* name : {"Speed", "Gear"}) {
        LogTraceInfoConfig config;
        config.channel = vorn::String(name);
        lane->addTrace(config);
    }
    lane->setShowDeltaLegend(true);
    lane->buildLegendRows(2);
    // An assertion that stops the test, because the loop below indexes both rows.
    ASSERT_EQ(lane->legendRows().size(), 2u);

    struct Expected {
        const char* key;
        bool noLayerValues;
        std::string value, layerValue, delta;
    };
    // The delta is the second layer minus the first, 20.0 - 2.0 = 18.0, after a Greek capital
    // delta written as its two UTF-8 bytes. Without a layer value there is no difference either,
    // so Gear has "-" twice.
    const Expected expected[] = {
        {"Speed", false, "2.0", "20.0", "\xce\x94 18.0"},
        {"Gear", true, "5", "-", "-"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const LaneLegendRow& row = lane->legendRows()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(vorn::toUtf8(row.key), e.key);
        EXPECT_EQ(row.noLayerValues, e.noLayerValues) << e.key;
        EXPECT_EQ(vorn::toUtf8(row.value), e.value) << e.key;
        EXPECT_EQ(vorn::toUtf8(row.layerValue), e.layerValue) << e.key;
        EXPECT_EQ(vorn::toUtf8(row.delta), e.delta) << e.key;
        // Compared with the model's own text, so the test does not depend on how units are
        // written.
        EXPECT_EQ(row.name, model.nameWithUnits(vorn::String(e.key)));
    }

    // Without the layer legend only the first layer's value and the delta.
    lane->setShowLayerLegend(false);
    lane->buildLegendRows(2);
    // The layer text is empty here, not the "-" that stands for a missing value, while the delta
    // is still worked out from both layers.
    EXPECT_TRUE(lane->legendRows()[0].layerValue.empty());
    EXPECT_EQ(vorn::toUtf8(lane->legendRows()[0].delta), "\xce\x94 18.0");
}

}  // namespace
}  // namespace yev
