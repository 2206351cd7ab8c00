/*
 * Checks how the log codes in an ECU definition become log sources and how the definition's
 * parameters become output channels cut out of them. The fixture definition writes log code
 * options and their bytes, and a plan built from it lists the enabled logs with their records and
 * names. A logger setup that reaches the definition through its link then creates the channels.
 * Each test adds its options, constants and parameters first, then calls attach(), and only then
 * builds a plan or a setup. The last test also saves such a setup and compares the reopened one
 * with it.
 */
#include "logdata/logger/EcuLogPlan.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/formats/StfFile.h"
#include "logdata/logger/LoggerSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::String;

// Records of the logs live at 0x2000 + 0x10 * N; each log code option is a
// 4-byte option in the calibration region at 0x1000 + 4 * N.
constexpr uint32_t recordOf(int n) { return 0x2000 + 0x10 * uint32_t(n); }

struct Definition : vorncom::test::TestDefinition {
    // A log code option holding the 32-bit comms code of a 2-byte record,
    // or 0 for a log that is off.
    void logCode(int n, bool on, const char* name = "log code %0") {
        // Log 2 has its option at 0x1008 and so fills bytes 8 to 11 of the region.
        const uint32_t address = 0x1000 + 4 * uint32_t(n);
        add(new vorncom::Option(vyn.get(), String(name).arg(n), {address, 4, 0}));
        const uint32_t code = on ? vorncom::EcuComCode(recordOf(n), 2).toCc32() : 0;
        // The code is stored lowest byte first. The index is taken relative to 0x1000, where the
        // bytes of the region begin.
        for (int i = 0; i < 4; ++i) bytes()[address - 0x1000 + uint32_t(i)] = uint8_t(code >> (8 * i));
    }
    vorncom::Parameter* channel(const char* name, uint32_t address, uint32_t size) {
        return add(new vorncom::Parameter(vyn.get(), String(name), {address, size, 0}));
    }
};

// Lists the names in the order of the plan's entries. It passes on the entry's own index, which
// counts logs from 0 and differs from the position in the list as soon as a log is off.
std::vector<std::string> sourceNames(const EcuLogPlan& plan) {
    std::vector<std::string> names;
    for (const EcuLogEntry& entry : plan.entries) names.push_back(vorn::toUtf8(plan.sourceName(entry.index)));
    return names;
}

TEST(EcuLogPlanTest, TheLogTypeSettingNamesTheLogsByGroup) {
    struct Case {
        const char* logType;  // null: no setting
        // The bare linear_log constant chooses mode 1 only while no log type is set; with "normal"
        // beside it the mode stays 0.
        bool linear;
        std::vector<int> codes;
        // The counts split the logs into fast, medium and slow, and the numbering starts again in
        // each group. With 6 fast and 8 medium logs, log 14 is Medium 8 and log 15 is Slow 1. With
        // both counts 0 in mode 0, log 1 is already Slow 1. An unknown type gives mode -1 but
        // still 7 fast logs, and mode 1 has no groups at all.
        int mode, fast, medium;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"normal", false, {2}, 0, 7, 0, {"ECU Fast 2"}},
        {"v0.06", false, {6, 7, 14, 15}, 2, 6, 8, {"ECU Fast 6", "ECU Medium 1", "ECU Medium 8", "ECU Slow 1"}},
        {"V0.06", false, {15}, 2, 6, 8, {"ECU Slow 1"}},
        {"RX36_00v01", false, {24, 25}, 3, 24, 0, {"ECU Fast 24", "ECU Slow 1"}},
        {"rx36_00V01", false, {1}, 3, 24, 0, {"ECU Fast 1"}},
        {"something else", false, {7, 8}, -1, 7, 0, {"ECU Fast 7", "ECU Slow 1"}},
        {"Linear", false, {3}, 1, 0, 0, {"ECU Log 3"}},
        {nullptr, false, {1, 3}, 0, 0, 0, {"ECU Slow 1", "ECU Slow 3"}},
        {nullptr, true, {3}, 1, 0, 0, {"ECU Log 3"}},
        {"normal", true, {8}, 0, 7, 0, {"ECU Slow 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logType ? c.logType : "(none)");
        Definition def;
        if (c.linear) def.vyn->systemConstants().push_back({String("linear_log")});
        if (c.logType) def.vyn->setConstant(String("LOG_TYPE"), String(c.logType));
        for (int n : c.codes) def.logCode(n, true);
        def.attach();
        const EcuLogPlan plan(*def.vyn);
        EXPECT_EQ(plan.mode, c.mode);
        EXPECT_EQ(plan.fastCount, c.fast);
        EXPECT_EQ(plan.mediumCount, c.medium);
        EXPECT_EQ(sourceNames(plan), c.names);
    }
}

// The name of an option must match in full apart from upper and lower case: "Log Code 3" counts,
// but a letter after the number or a second space rules the option out. Log 1 matches by name and
// is left out because its code is 0.
TEST(EcuLogPlanTest, OnlyEnabledLogCodeOptionsBecomeEntriesWithTheirRecords) {
    Definition def;
    def.logCode(1, false);
    def.logCode(2, true);
    def.logCode(3, true, "Log Code %0");
    def.logCode(4, true, "log code %0a");
    def.logCode(5, true, "log  code %0");
    def.vyn->systemConstants().push_back({String("LOG_TYPE")});  // no value: no effect
    def.attach();
    const EcuLogPlan plan(*def.vyn);
    EXPECT_EQ(plan.mode, 0);
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(plan.entries.size(), 2u);
    EXPECT_EQ(plan.entries[0].index, 1);
    EXPECT_EQ(plan.entries[0].record.address, recordOf(2));
    EXPECT_EQ(plan.entries[0].record.size, 2u);
    EXPECT_EQ(plan.entries[1].index, 2);
    EXPECT_EQ(sourceNames(plan), (std::vector<std::string>{"ECU Slow 2", "ECU Slow 3"}));
}

class EcuLogSetupTest : public ::testing::Test {
protected:
    // Sends whatever is stored under the user's data folder to a temporary one, so that a test
    // neither reads nor changes real settings.
    void SetUp() override { environment.set("XDG_DATA_HOME", data.str()); }

    // Holds a plain pointer that it does not own. The Definition of a test is declared before its
    // Link and its setups, and so outlives them.
    struct Link : LoggerSetupEcuLink {
        vorncom::Vyn* definition = nullptr;
        vorncom::Vyn* ecuDefinition() override { return definition; }
    };

    // Gives the first channel of that name, or an empty pointer that a test can check for absence.
    static LogChannelInfoPtr output(const LoggerSetupStu& setup, const char* name) {
        for (const LogChannelInfoPtr& c : setup.outputChannels.items)
            if (c->name == String(name)) return c;
        return LogChannelInfoPtr();
    }

    // Declared before the environment and therefore destroyed after it, so the folder exists for
    // as long as the environment object that names it.
    vorn::testing_support::TempFolder data{"calvix-ecu-log"};
    vorn::testing_support::ScopedEnvironment environment;
};

TEST_F(EcuLogSetupTest, ChannelsInARecordGetTheirBitsOfTheRawSample) {
    Definition def;
    def.vyn->setConstant(String("LOG_TYPE"), String("normal"));
    def.logCode(1, true);
    const uint32_t a = recordOf(1);
    struct Case {
        const char* name;
        uint32_t address, size;
        // The sample is read with its first byte highest, so the byte at the record's start has
        // bits 8 to 15 and the next one bits 0 to 7. A 4-byte channel from a - 3 has only its last
        // byte in the record, the one at its start, and so gets start 8 and length 8.
        int bitStart, bitLength;
        uint64_t sensorMask;
        // The channel from a + 1 has only its highest byte in the record. The three bytes below it
        // are missing from the sample, so the value has to be multiplied by 2^24 = 16777216 to
        // regain its weight.
        double factor;
    };
    const Case cases[] = {
        {"first byte", a, 1, 8, 8, 0, 1},
        {"second byte", a + 1, 1, 0, 8, 0, 1},
        {"whole", a, 2, 0, 16, 0, 1},
        {"wide ending in it", a - 2, 4, 0, 16, 0, 1},
        {"wide ending early", a - 3, 4, 8, 8, 0, 1},
        {"wide running past it", a + 1, 4, 0, 8, 0xFFFFull, 16777216.0},
    };
    for (const Case& c : cases) {
        vorncom::Parameter* p = def.channel(c.name, c.address, c.size);
        p->setMultiplier(vorncom::Var(0.5));
        // Moved right by the 3 bytes that lie past the record.
        if (c.sensorMask) p->setBitMask(0xFFFFFFFF00ull);
    }
    // Starts at the first byte after the 2-byte record, so no output channel may come of it.
    def.channel("outside", a + 2, 2);
    def.attach();

    Link link;
    link.definition = def.vyn.get();
    LoggerSetupStu setup;
    // The link has to be set first, because the channels are created from the definition it hands
    // out.
    setup.setEcuLink(&link);
    setup.createForType(32);

    ASSERT_EQ(setup.ecuLogChannels.count(), 1);
    const LogChannelInfoPtr source = setup.ecuLogChannels.items[0];
    EXPECT_EQ(source->name, String("ECU Fast 1"));
    EXPECT_EQ(source->logger.loggerIndex, 0);
    EXPECT_EQ(source->layout.rawSize, 2);
    EXPECT_TRUE(source->flag(LogChannelInfo::ByteSwapped));
    EXPECT_EQ(source->comcode32, vorncom::EcuComCode(a, 2).toCc32());

    EXPECT_FALSE(output(setup, "outside"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogChannelInfoPtr channel = output(setup, c.name);
        ASSERT_TRUE(channel);
        EXPECT_EQ(channel->linkedSource().get(), source.get());
        EXPECT_EQ(int(channel->layout.bitStart), c.bitStart);
        EXPECT_EQ(int(channel->layout.bitLength), c.bitLength);
        EXPECT_EQ(channel->layout.reserved, 3u);
        // The swap belongs to the source, which delivers the whole sample; an output channel takes
        // its bits from the sample already put in order.
        EXPECT_FALSE(channel->flag(LogChannelInfo::ByteSwapped));
        EXPECT_EQ(channel->layout.arithmetic, Arithmetic::Unsigned);
        const auto* sensor = dynamic_cast<const LogSensorInformation*>(channel->sensorInfoRef().get());
        ASSERT_TRUE(sensor);
        EXPECT_EQ(sensor->narrowing, 0u);
        EXPECT_EQ(sensor->kind, 101u);
        EXPECT_EQ(sensor->bitmask, c.sensorMask);
        // The raw value 2 through the channel's own scaling and the factor.
        EXPECT_DOUBLE_EQ(sensor->scaling.evaluate(vorncom::Var(2.0)).toDouble(), 1.0 * c.factor) << c.factor;
    }
}

TEST_F(EcuLogSetupTest, AChannelInTwoRecordsOrAlreadyPresentIsAddedOnce) {
    Definition def;
    def.logCode(1, true);
    def.logCode(2, true);
    // Reaches from the end of record 1 into record 2.
    def.channel("spanning", recordOf(1) + 0xF, 2);
    def.channel("odd size", recordOf(2), 5);
    def.attach();
    Link link;
    link.definition = def.vyn.get();
    LoggerSetupStu setup;
    setup.setEcuLink(&link);
    setup.createForType(32);
    EXPECT_EQ(setup.ecuLogChannels.count(), 2);
    int spanning = 0;
    // Counts by adding up the comparisons, so a second channel of the same name would show as 2.
    for (const LogChannelInfoPtr& c : setup.outputChannels.items) spanning += c->name == String("spanning");
    EXPECT_EQ(spanning, 1);
    // No comms code holds 5 bytes: that channel is left out, the rest stays.
    EXPECT_FALSE(output(setup, "odd size"));

    // Applying a plan again to the same setup adds its two sources a second time, which makes 4,
    // but skips output channels that are already there.
    EcuLogPlan again(*def.vyn);
    again.apply(setup);
    EXPECT_EQ(setup.ecuLogChannels.count(), 4);
    spanning = 0;
    for (const LogChannelInfoPtr& c : setup.outputChannels.items) spanning += c->name == String("spanning");
    EXPECT_EQ(spanning, 1);
    // The channel left out is reported by name and does not stop the others.
    ASSERT_EQ(again.messages.size(), 1u);
    EXPECT_NE(again.messages[0].Find(String("odd size")), wxNOT_FOUND);
}

TEST_F(EcuLogSetupTest, TheSetUpIsSavedAndRebuiltWithEqualLists) {
    Definition def;
    def.vyn->setConstant(String("LOG_TYPE"), String("v0.06"));
    def.logCode(7, true);
    def.logCode(15, true);
    def.channel("rpm", recordOf(7), 2);
    def.channel("gear", recordOf(15) + 1, 1);
    def.attach();
    Link link;
    link.definition = def.vyn.get();
    LoggerSetupStu setup;
    setup.setEcuLink(&link);
    setup.createForType(32);
    const String path = vorn::fromNativePath(data.file("ecu-log.stf"));
    ASSERT_TRUE(setup.save(path));

    stf::File file;
    ASSERT_TRUE(file.openSetup(path)) << vorn::toUtf8(file.errorText());
    LoggerSetupStu reopened;
    // The reopened setup needs a link of its own before it is filled; the test gives it the same
    // definition so that both setups can find the same logs.
    reopened.setEcuLink(&link);
    ASSERT_TRUE(reopened.createFromFile(file)) << vorn::toUtf8(reopened.file()->errorText());
    EXPECT_EQ(reopened.loggerType(), 32);
    const auto names = [](const LogChannelInfoListModel& list) {
        std::vector<std::string> out;
        for (const LogChannelInfoPtr& c : list.items) out.push_back(vorn::toUtf8(c->name));
        return out;
    };
    // With 6 fast and 8 medium logs, log 7 is Medium 1 and log 15 is Slow 1. The names are spelled
    // out because two empty lists would also compare equal.
    EXPECT_EQ(names(setup.ecuLogChannels), (std::vector<std::string>{"ECU Medium 1", "ECU Slow 1"}));
    EXPECT_EQ(names(reopened.ecuLogChannels), names(setup.ecuLogChannels));
    EXPECT_EQ(names(reopened.outputChannels), names(setup.outputChannels));
    EXPECT_EQ(names(reopened.outputChannels), (std::vector<std::string>{"rpm", "gear"}));
}

}  // namespace
}  // namespace yev
