#include "logdata/formats/LogDataSourceVlo.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/tests/VloFixtures.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using vorn::String;

class NullHost : public LogDataSourceHost {
public:
    void notifyChannelChanged(LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    void notifyPeakDataChanged(LogChannel&) override {}
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String(); }
};

TEST(VloStfExportTest, EachStoredChannelWithOutputsBecomesASourceWithItsOutputs) {
    vorn::testing_support::TempFolder folder("vlo-export");
    vlotest::ChannelPlan first, second, empty;
    first.description = vlotest::described("ObjA", {"A", "B"});
    second.description = vlotest::described("ObjC", {"C"});
    empty.description = vlotest::described("ObjD", {});
    // The last sample 12.3456 s after the start.
    first.denominator = second.denominator = empty.denominator = 10000;
    first.samples = {{0, 1}, {123456, 2}};
    second.samples = {{0, 3}};
    const String path = vorn::fromNativePath(folder.file("log.ZolPcLog"));
    ASSERT_TRUE(vlotest::writeLog(path, {first, second, empty}, {}, {String("notes one")}, true));

    NullHost host;
    vorn::RCPtr<LogDataSourceVlo> source(new LogDataSourceVlo(&host, formatSourceServices()));
    String error;
    ASSERT_TRUE(source->open(path, &error)) << error;
    stf::File file;
    ASSERT_TRUE(source->writeToStf(file));

    EXPECT_EQ(file.loggerType(), 6);
    EXPECT_EQ(file.runTimeMs(), 12345u);
    ASSERT_EQ(file.sourceCount(), 2u);
    EXPECT_EQ(file.sources()[0]->info()->name, String("ObjA_SRC"));
    EXPECT_EQ(file.sources()[1]->info()->name, String("ObjC_SRC"));
    EXPECT_EQ(file.sources()[0]->info()->rate, SampleRate::fromMilliseconds(20));
    EXPECT_FALSE(file.hasData());
    ASSERT_EQ(file.outputCount(), 3u);
    const char* names[] = {"A", "B", "C"};
    const size_t sources[] = {0, 0, 1};
    for (size_t k = 0; k < 3; ++k) {
        const stf::Output& output = *file.outputs()[k];
        EXPECT_EQ(output.info()->name, String(names[k]));
        EXPECT_EQ(output.info()->channelId, source->reader().outputInfos()[k]->channelId);
        EXPECT_EQ(output.sourceChannel(), file.sources()[sources[k]].get());
        ASSERT_TRUE(output.info()->sensorInfoRef()) << names[k];
    }
    ASSERT_EQ(file.sensorCount(), 3u);
    EXPECT_EQ(file.sensors()[0]->name, String("A_SC"));
    EXPECT_EQ(file.sensors()[0]->kind, ids::TID_SENSOR_SCALAR);
    const Corvane5::Item sensor = file.loggerItem().firstChild(ids::TID_SENSOR_SCALAR);
    EXPECT_TRUE(sensor.hasValue(ids::VID_SENSOR_MASK));
    EXPECT_TRUE(sensor.hasValue(10016));
    EXPECT_TRUE(sensor.hasValue(ids::VID_BITMASK));
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_RATE_GROUP), 2u);

    const String text = file.processingText();
    EXPECT_TRUE(text.StartsWith(String("PC log of ECU type 'SimEcu' version '2.1'\r\nConverted to STF format on ")))
        << text;
    EXPECT_TRUE(text.EndsWith(String("\r\nnotes one"))) << text;
}

TEST(VloStfExportTest, TheProcessingTextSaysWhenTheLogWasConverted) {
    vorn::LocalSystemTime now;
    now.year = 2024;
    now.month = 3;
    now.day = 7;
    now.hour = 9;
    now.minute = 5;
    EXPECT_EQ(vloExportText(String("E1"), String("v2"), String("driver: Ann"), now),
              String("PC log of ECU type 'E1' version 'v2'\r\nConverted to STF format on 7 Mar 2024 at 9:05\r\n"
                     "driver: Ann"));
    now.hour = 23;
    now.minute = 59;
    now.month = 12;
    EXPECT_TRUE(vloExportText(String(), String(), String(), now).EndsWith(String("on 7 Dec 2024 at 23:59\r\n")));
}

}  // namespace
}  // namespace yev
