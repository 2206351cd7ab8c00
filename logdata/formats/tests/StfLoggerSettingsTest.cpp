/*
 * Checks how logger settings and triggers travel between yev::stf::File and the items of an STF
 * session. The first test works on triggerCode alone, without a file; the others fill a File or
 * write its items directly, save to a temporary folder and inspect what was stored or what a
 * second File reads back. Settings are changed through loggerSettings() and reach the items on
 * save, so the order is ensureSession, outputs and settings, then save. Raw items give the tests
 * access to stored forms that differ from the values in memory.
 */
#include "logdata/formats/StfFile.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogSensorInformation.h"

#include <gtest/gtest.h>

namespace {

namespace ids = vorncom::stf;
using vorn::String;
using yev::LogChannelInfo;
using yev::LogChannelInfoPtr;
using yev::stf::File;
using yev::stf::Trigger;
using yev::stf::TriggerTerm;

// Makes a channel that carries a name and a sensor narrowing, the one property of a channel that
// enters the trigger code.
LogChannelInfoPtr channelWithNarrowing(const char* name, uint8_t narrowing) {
    LogChannelInfoPtr info(new LogChannelInfo);
    info->name = String(name);
    vorn::RCPtr<yev::LogSensorInformation> sensor(new yev::LogSensorInformation);
    sensor->narrowing = narrowing;
    info->setSensorInfo(sensor);
    return info;
}

// Leaves the beacon flag and the channel name at their defaults; a beacon term is set up by hand
// where it is needed.
TriggerTerm term(const LogChannelInfoPtr& channel, uint8_t comparison, double threshold) {
    TriggerTerm t;
    t.channel = channel;
    t.comparison = comparison;
    t.threshold = threshold;
    return t;
}

TEST(StfLoggerSettingsTest, TriggerCodesSumTheCombinationComparisonsAndNarrowings) {
    // A narrowing of 10 adds nothing to the code. A narrowing of 1 adds 8 on the first term and 32
    // on the second, and 9 adds 16 and 64.
    const LogChannelInfoPtr whole = channelWithNarrowing("a", 10);
    const LogChannelInfoPtr byte = channelWithNarrowing("b", 1);
    const LogChannelInfoPtr bits = channelWithNarrowing("c", 9);
    // Combination 2 adds 4 while 0 and 1 add nothing; comparison 2 adds 1 on the first term and 2
    // on the second. The fullest row sums to 4 + 1 + 16 + 2 + 32 = 55. In the last row the terms
    // have no channel: their comparisons still count, 1 + 2 = 3, and no narrowing is added.
    const struct {
        uint8_t combination;
        LogChannelInfoPtr first, second;
        uint8_t firstCompare, secondCompare;
        uint8_t code;
    } cases[] = {
        {0, whole, whole, 0, 0, 0},  {2, whole, whole, 0, 0, 4},    {1, whole, whole, 2, 0, 1},
        {1, whole, whole, 0, 2, 2},  {0, byte, whole, 0, 0, 8},     {0, bits, whole, 0, 0, 16},
        {0, whole, byte, 0, 0, 32},  {0, whole, bits, 0, 0, 64},    {2, bits, byte, 2, 2, 4 + 1 + 16 + 2 + 32},
        {0, nullptr, nullptr, 2, 2, 3},
    };
    for (const auto& c : cases) {
        Trigger trigger;
        trigger.combination = c.combination;
        trigger.terms[0] = term(c.first, c.firstCompare, 1.0);
        trigger.terms[1] = term(c.second, c.secondCompare, 1.0);
        // The cast makes the message show a number, as a uint8_t would be streamed as a character.
        EXPECT_EQ(yev::stf::triggerCode(trigger), c.code) << int(c.code);
    }
}

TEST(StfLoggerSettingsTest, QfSettingsConditionAndTriggersReadBackAsWritten) {
    vorn::testing_support::TempFolder folder;
    const String path = vorn::fromNativePath(folder.file("qf8.stf"));
    {
        File file;
        file.setLoggerType(28);
        file.ensureSession();
        LogChannelInfoPtr rpm(new LogChannelInfo);
        rpm->name = String("RPM");
        file.addOutput(rpm);
        LogChannelInfoPtr speed = channelWithNarrowing("Speed", 1);
        file.addOutput(speed);
        yev::stf::LoggerSettings& s = file.loggerSettings();
        s.canId = vorn::CanId(0x7E8);
        s.v6013 = true;
        s.v10011 = 19200;
        s.v6064 = 4;
        s.v6114 = true;
        s.v10054Low = 3;
        s.v10054High = 7;
        s.condition = term(rpm, 2, 3000.0);
        Trigger first;
        first.combination = 2;
        first.terms[0] = term(speed, 2, 50.0);
        // A beacon term has no channel. On reading it comes back with the flag set and a fixed
        // name in channelName.
        first.terms[1].beacon = true;
        first.terms[1].threshold = 1.0;
        s.first = first;
        // A trigger with nothing filled in still counts as present: it gets an item of its own and
        // is there again after reading. Only an empty optional means no trigger.
        s.second = Trigger();
        file.setRunTimeMs(1000);
        ASSERT_TRUE(file.save(path)) << file.errorText();
    }
    // A second File does the reading, so nothing checked below can come from the memory of the
    // first.
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    const yev::stf::LoggerSettings& s = file.loggerSettings();
    ASSERT_TRUE(s.canId);
    EXPECT_EQ(s.canId->value(), 0x7E8u);
    // The item holds the id moved up by five bits: 0x7E8 << 5 = 0xFD00. Reading moves it back, so
    // the settings show 0x7E8 again.
    EXPECT_EQ(file.loggerItem().getValue<uint16_t>(ids::VID_LOGGER_CAN_ID, uint16_t(0)), 0xFD00);
    EXPECT_TRUE(s.v6013);
    EXPECT_EQ(s.v10011, 19200u);
    EXPECT_EQ(s.v6064, 4);
    EXPECT_TRUE(s.v6114);
    // Nothing above sets v8033, so 5000 is a default and not a value carried through.
    EXPECT_EQ(s.v8033, 5000);
    EXPECT_EQ(s.v10054Low, 3);
    EXPECT_EQ(s.v10054High, 7);
    ASSERT_TRUE(s.condition);
    // Reading makes new channel objects, so the name is compared and not the pointer.
    ASSERT_TRUE(s.condition->channel);
    EXPECT_EQ(s.condition->channel->name, String("RPM"));
    EXPECT_EQ(s.condition->threshold, 3000.0);
    ASSERT_TRUE(s.first);
    EXPECT_EQ(s.first->combination, 2);
    ASSERT_TRUE(s.first->terms[0].channel);
    EXPECT_EQ(s.first->terms[0].channel->name, String("Speed"));
    EXPECT_TRUE(s.first->terms[1].beacon);
    EXPECT_EQ(s.first->terms[1].channelName, String("QF8 BEACON"));
    EXPECT_TRUE(s.second);
    // QF8 triggers carry their code: combination 2, compare 2 and a
    // byte-narrowed channel on the first term.
    EXPECT_EQ(file.loggerItem().child(ids::TID_TRIGGER, 0).getValue<uint8_t>(ids::VID_TRIGGER_COMBINE, uint8_t(0)),
              4 + 1 + 8);

    // Fewer triggers delete the surplus items; an incomplete condition
    // rewrites the item that is there.
    file.loggerSettings().second.reset();
    // NaN stands for a missing threshold and makes the condition incomplete.
    file.loggerSettings().condition->threshold = std::nan("");
    ASSERT_TRUE(file.save(path)) << file.errorText();
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_TRIGGER), 1u);
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_LOGGER_SETTINGS), 1u);
}

// The counterpart to the end of the test before: there a settings item existed from an earlier
// save and was kept, here there was none, and an incomplete condition is no reason to make one.
TEST(StfLoggerSettingsTest, AConditionWithoutAThresholdMakesNoSettingsItem) {
    File file;
    file.ensureSession();
    LogChannelInfoPtr rpm(new LogChannelInfo);
    rpm->name = String("RPM");
    file.addOutput(rpm);
    file.loggerSettings().condition = term(rpm, 1, std::nan(""));
    vorn::testing_support::TempFolder folder;
    ASSERT_TRUE(file.save(vorn::fromNativePath(folder.file("qf7.stf")))) << file.errorText();
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_LOGGER_SETTINGS), 0u);
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_TRIGGER), 0u);
}

// Runs with 3 and with 10 stored triggers: 3 are padded to a list of 8, while 10 stay 10, so eight
// is a lower bound and not a fixed size.
TEST(StfLoggerSettingsTest, OlderLoggersKeepTheirFlagsAndATriggerListOfAtLeastEight) {
    vorn::testing_support::TempFolder folder;
    for (const uint32_t stored : {3u, 10u}) {
        File file;
        file.setLoggerType(12);
        file.ensureSession();
        Corvane5::Item logger = file.loggerItem();
        // The bits add up to 0x8D, the value the last part of the test expects to find unchanged
        // after a read and a write.
        logger.setValue<uint8_t>(ids::VID_OLD_LOGGER_FLAGS, 0x80 | 0x08 | 0x04 | 0x01);
        // All eight bits are set to show that the reader keeps the low six: 0xFF comes back as
        // 0x3F.
        logger.setValue<uint32_t>(ids::VID_OLD_LOGGER_FLAGS2, 0xFF);
        logger.setValue<uint32_t>(ids::VID_OLD_LOGGER_10017, 77);
        // Stored, yet expected to read as 0: for this logger type the value is not taken over.
        logger.setValue<uint8_t>(ids::VID_LOGGER_6009, 9);
        for (uint32_t i = 0; i < stored; ++i) {
            Corvane5::Item trigger = logger.appendChild(ids::TID_TRIGGER);
            Corvane5::Item first = trigger.appendChild(ids::TID_TRIGGER_TERM);
            // The index serves as the combination, so an entry can be recognised by its place in
            // the list.
            first.setValue<uint8_t>(ids::VID_TRIGGER_COMBINE, uint8_t(i));
            first.setValue<uint8_t>(ids::VID_TRIGGER_COMPARISON, 1);
            // No output has this name. The term then keeps the name as text and its channel stays
            // null.
            first.setUtf16(ids::VID_NAME, String("nowhere"));
        }
        logger.setValue<uint32_t>(ids::VID_TIME_MS, 1000);
        const String path = vorn::fromNativePath(folder.file("old.stf"));
        // Saved through the session and not through File::save, so the items stay exactly as set
        // above and the writer has no part in them yet.
        ASSERT_EQ(file.session()->save(path), 0);

        File read;
        ASSERT_TRUE(read.open(path)) << read.errorText();
        const yev::stf::LoggerSettings& s = read.loggerSettings();
        EXPECT_EQ(s.v6008, 1);
        EXPECT_EQ(s.v6063, 0);
        EXPECT_TRUE(s.v6013);
        EXPECT_TRUE(s.oldFlag3);
        EXPECT_FALSE(s.oldFlagOn);
        EXPECT_EQ(s.v6009, 0);
        EXPECT_EQ(s.oldFlags2, 0x3F);
        EXPECT_EQ(s.v10017, 77);
        EXPECT_EQ(s.v10026, 1408);
        ASSERT_EQ(s.triggers.size(), std::max<size_t>(8, stored));
        EXPECT_EQ(s.triggers[stored - 1].combination, stored - 1);
        EXPECT_EQ(s.triggers[0].terms[0].channelName, String("nowhere"));
        EXPECT_FALSE(s.triggers[0].terms[0].channel);

        // The writer stores one item per entry, the flags as read.
        const String again = vorn::fromNativePath(folder.file("old2.stf"));
        ASSERT_TRUE(read.save(again)) << read.errorText();
        File back;
        ASSERT_TRUE(back.open(again)) << back.errorText();
        // The padding is written too: a log with 3 triggers has 8 items after this save.
        EXPECT_EQ(back.loggerItem().childCount(ids::TID_TRIGGER), s.triggers.size());
        EXPECT_EQ(back.loggerItem().getValue<uint8_t>(ids::VID_OLD_LOGGER_FLAGS, uint8_t(0)), 0x8D);
        // The reader gives v6008 as 1, but for this logger type the writer does not turn it into a
        // value of its own.
        EXPECT_FALSE(back.loggerItem().hasValue(ids::VID_LOGGER_6008));
    }
}

}  // namespace
