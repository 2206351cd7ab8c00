/*
 * Builds small XCP channel records and checks how they are sorted into groups, how the group
 * labels read, and how a complete setup routes them to its CAN buses. A list made for DTO groups
 * by identifier alone, while one made for identifiers also separates by group number. Each list
 * takes its master identifier from the first channel added and throws on a different one later.
 * The label test swaps in its own settings object through a global accessor and has to undo that
 * before it ends.
 */
#include "logdata/logger/LoggerSetup.h"
#include "logdata/logger/LoggerSetupXcp.h"

#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/MemorySettings.h"

#include <gtest/gtest.h>

#include <string>

namespace yev {
namespace {

using vorn::String;

// The flag chooses the kind of list the input belongs to, and sourceKind is the index of the CAN
// bus the setup files it under. The identifier, group number and master identifier travel in the
// numbered attributes of the logger record, which is where the grouping code finds them.
LogChannelInfoPtr xcpInput(const char* name, uint32_t flag, uint32_t identifier, uint16_t group, uint32_t master = 0x7E0,
                           int32_t sourceKind = 0) {
    LogChannelInfoPtr c(new LogChannelInfo);
    c->name = String(name);
    c->setFlag(flag, true);
    c->logger.attribute4 = int32_t(identifier);
    c->logger.attribute9 = group;
    c->logger.attribute5 = int32_t(master);
    c->logger.loggerSourceKind = sourceKind;
    return c;
}

std::string labelOf(const LoggerSetupXcpGroupList& list, int row) {
    return vorn::toUtf8(list.groups.text(vorn::ModelIndex(row, 0), vorn::DisplayRole));
}

// testSettings takes no arguments, so the settings object has to reach it through this pointer. It
// is non-null only while the label test runs.
vorn::testing_support::MemorySettings* g_settings = nullptr;
vorn::ISettings* testSettings() { return g_settings; }

TEST(LoggerSetupXcpTest, InputsGroupByIdentifierAndGroupNumber) {
    LoggerSetupXcpGroupList dto(LoggerSetupXcpGroupList::ByDto, 0);
    dto.addChannel(xcpInput("a", setupfield::kXcpByDto, 0x123, 1));
    // The group number differs but the identifier does not, so both channels share one DTO group.
    dto.addChannel(xcpInput("b", setupfield::kXcpByDto, 0x123, 2));
    ASSERT_EQ(dto.groups.count(), 1);
    EXPECT_EQ(dto.groups.items[0]->channels.count(), 2);
    EXPECT_EQ(labelOf(dto, 0), "DTO 0x123");

    LoggerSetupXcpGroupList byId(LoggerSetupXcpGroupList::ByIdentifier, 0);
    const LogChannelInfoPtr first = xcpInput("c", setupfield::kXcpByIdentifier, 0x123, 1);
    byId.addChannel(first);
    // Adding the same record twice leaves one entry in its group, which the channel count of 1
    // below confirms.
    byId.addChannel(first);
    byId.addChannel(xcpInput("d", setupfield::kXcpByIdentifier, 0x123, 2));
    ASSERT_EQ(byId.groups.count(), 2);
    EXPECT_EQ(byId.groups.items[0]->channels.count(), 1);
    EXPECT_EQ(labelOf(byId, 0), "ID 0x123 (1)");
    EXPECT_EQ(labelOf(byId, 1), "ID 0x123 (2)");
    EXPECT_EQ(vorn::toUtf8(byId.groups.columnHeaderText(0, vorn::ModelIndex())), "Name");

    // Another master identifier is refused and changes nothing.
    try {
        byId.addChannel(xcpInput("e", setupfield::kXcpByIdentifier, 0x200, 1, 0x7E1));
        // FAIL leaves the test function at once, so the state checks after the try block run only
        // when the exception was thrown.
        FAIL() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "XCP: Multiple master CAN IDs not supported");
    }
    EXPECT_EQ(byId.groups.count(), 2);
    EXPECT_EQ(byId.masterIdentifier, 0x7E0u);

    // Emptied groups stay, with their master identifier.
    byId.removeChannel(first);
    EXPECT_EQ(byId.groups.count(), 2);
    EXPECT_EQ(byId.groups.items[0]->channels.count(), 0);
    EXPECT_EQ(byId.masterIdentifier, 0x7E0u);

    // The first channel fixes the master identifier even when it is 0.
    LoggerSetupXcpGroupList zero(LoggerSetupXcpGroupList::ByDto, 1);
    // A master of 0 counts as a real value here. If 0 were taken to mean "not set yet", the next
    // channel with 0x7E0 would be accepted.
    zero.addChannel(xcpInput("f", setupfield::kXcpByDto, 5, 0, 0));
    EXPECT_THROW(zero.addChannel(xcpInput("g", setupfield::kXcpByDto, 5, 0, 0x7E0)), vorn::Exception);
}

TEST(LoggerSetupXcpTest, LabelsFollowTheHexadecimalSetting) {
    // For 0x20000100 the bit 0x20000000 is left out of the printed number, giving 0x100 or 256,
    // but it widens the hexadecimal form from three digits to eight.
    const struct {
        uint32_t identifier;
        bool hex;
        const char* label;
    } cases[] = {
        {5, true, "DTO 0x005"},
        {0x20000100, true, "DTO 0x00000100"},
        {0x123, false, "DTO 291"},
        {0x20000100, false, "DTO 256"},
    };
    vorn::testing_support::MemorySettings settings;
    g_settings = &settings;
    vorn::setAppSettingsAccessor(&testSettings);
    for (const auto& c : cases) {
        // The setting is stored before the list is built, so every label is made under its own
        // case's value.
        settings.setValue(String("Preferences/Can/HexIDs"), vorn::Variant(c.hex));
        LoggerSetupXcpGroupList dto(LoggerSetupXcpGroupList::ByDto, 0);
        dto.addChannel(xcpInput("a", setupfield::kXcpByDto, c.identifier, 0));
        EXPECT_EQ(labelOf(dto, 0), c.label);
    }
    // The accessor is cleared while the local settings object still exists. Left in place, it
    // would hand later code a pointer to a destroyed object. The EXPECT checks above do not return
    // early, so a wrong label still gets here.
    vorn::setAppSettingsAccessor(nullptr);
    g_settings = nullptr;
}

TEST(LoggerSetupXcpTest, SetUpFilesXcpInputsOnTheirBus) {
    LoggerSetupStu setup;
    setup.createForType(2);
    // The last argument puts x1 on bus 1 and x2 on bus 0, so each bus ends up with one group, of a
    // different kind.
    const LogChannelInfoPtr byId = xcpInput("x1", setupfield::kXcpByIdentifier, 0x300, 3, 0x7E0, 1);
    const LogChannelInfoPtr byDto = xcpInput("x2", setupfield::kXcpByDto, 0x301, 0, 0x7E0, 0);
    setup.addSource(byId);
    setup.addSource(byDto);
    EXPECT_EQ(setup.xcpIdChannels.count(), 1);
    EXPECT_EQ(setup.xcpDtoChannels.count(), 1);
    EXPECT_EQ(setup.canBuses[1]->identifierGroups.groups.count(), 1);
    EXPECT_EQ(setup.canBuses[0]->dtoGroups.groups.count(), 1);
    EXPECT_EQ(setup.canChannels.count(), 0);

    // A second master identifier on the bus propagates; the input stays in
    // the lists filled before.
    const LogChannelInfoPtr other = xcpInput("x3", setupfield::kXcpByIdentifier, 0x302, 1, 0x7E8, 1);
    // Bus 1 already took 0x7E0 from x1, so 0x7E8 is refused there.
    EXPECT_THROW(setup.addSource(other), vorn::Exception);
    EXPECT_EQ(setup.allChannels.count(), 3);
    EXPECT_EQ(setup.xcpIdChannels.count(), 2);

    // x3 is what remains in xcpIdChannels, and x2 and x3 in allChannels. The emptied group of x1
    // keeps its place, so index 0 stays valid.
    setup.removeSource(byId);
    EXPECT_EQ(setup.xcpIdChannels.count(), 1);
    EXPECT_EQ(setup.canBuses[1]->identifierGroups.groups.items[0]->channels.count(), 0);
    EXPECT_EQ(setup.allChannels.count(), 2);
}

}  // namespace
}  // namespace yev
