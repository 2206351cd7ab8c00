#include "app/base/controls/KindNames.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct Row {
    const wchar_t* name;
    int value;
};

// The vocabularies as the program documents them, in the order added.
const std::vector<Row> kPortKinds = {
    {L"", -1},          {L"COM", 0},       {L"VSB", 1},        {L"USB", 2},       {L"Simulator", 3},
    {L"FTDI", 4},       {L"HID", 5},       {L"PCAN", 6},       {L"Ethernet", 7},  {L"ZeravidCAN", 8},
    {L"DebugCAN", 9},   {L"XcpCAN", 10},   {L"KvaserCAN", 11}, {L"VectorCAN", 15}, {L"vCAN_UDP", 12},
    {L"XcpTCP", 13},    {L"XcpUDP", 14},
};
const std::vector<Row> kDeviceKinds = {
    {L"Unknown", 0}, {L"VornPotBox", 1}, {L"Midi", 2}, {L"HID", 3}, {L"ShuttleXpress", 4},
};
const std::vector<Row> kControlKinds = {
    {L"Unknown", 0}, {L"Encoder", 1}, {L"EncoderButton", 2}, {L"Button", 3}, {L"CC", 4}, {L"JogWheel", 5},
};

TEST(KindNamesTest, EachVocabularyListsItsEntriesInTheOrderAddedBothWays) {
    const struct {
        const KindNameTable& table;
        const std::vector<Row>& rows;
        int defaultValue;
    } vocabularies[] = {
        {portKindNames(), kPortKinds, -1},
        {controllerDeviceKindNames(), kDeviceKinds, 0},
        {controllerControlKindNames(), kControlKinds, 0},
    };
    for (const auto& v : vocabularies) {
        EXPECT_EQ(v.table.defaultValue(), v.defaultValue);
        ASSERT_EQ(v.table.entries().size(), v.rows.size());
        for (std::size_t i = 0; i < v.rows.size(); ++i) {
            const String name(v.rows[i].name);
            EXPECT_EQ(v.table.entries()[i].name, name) << i;
            EXPECT_EQ(v.table.entries()[i].value, v.rows[i].value) << i;
            bool found = false;
            EXPECT_EQ(v.table.value(name, &found), v.rows[i].value) << name;
            EXPECT_TRUE(found) << name;
            EXPECT_EQ(v.table.name(v.rows[i].value), name);
        }
    }
}

TEST(KindNamesTest, NamesMatchWithoutCaseAndUnknownOnesGiveTheDefault) {
    const struct {
        const KindNameTable& table;
        const wchar_t* name;
        int value;
        bool found;
    } cases[] = {
        {portKindNames(), L"kvasercan", 11, true},
        {portKindNames(), L"VCAN_udp", 12, true},
        {portKindNames(), L"Serial", -1, false},
        {portKindNames(), L"COM ", -1, false},
        {controllerDeviceKindNames(), L"Keyboard", 0, false},
        {controllerDeviceKindNames(), L"midi", 2, true},
        {controllerControlKindNames(), L"JOGWHEEL", 5, true},
        {controllerControlKindNames(), L"Slider", 0, false},
    };
    for (const auto& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(c.table.value(String(c.name), &found), c.value) << String(c.name);
        EXPECT_EQ(found, c.found) << String(c.name);
    }
    // Unknown names read as the "Unknown" kind.
    EXPECT_EQ(controllerDeviceKindNames().name(controllerDeviceKindNames().value(String(L"Keyboard"))),
              String(L"Unknown"));
}

TEST(KindNamesTest, ValuesPastTheTableHaveTheEmptyName) {
    EXPECT_EQ(portKindNames().name(15), String(L"VectorCAN"));
    for (int value : {16, -2, 1000}) EXPECT_TRUE(portKindNames().name(value).empty()) << value;
    EXPECT_TRUE(controllerDeviceKindNames().name(5).empty());
    EXPECT_TRUE(controllerControlKindNames().name(6).empty());
    // The shared empty text, not a new one each time.
    EXPECT_EQ(&portKindNames().name(16), &controllerControlKindNames().name(-1));
}

}  // namespace
}  // namespace vorn
