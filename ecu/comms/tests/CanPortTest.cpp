/*
 * Checks the bit rate lookup, the message type texts, the port factory, the saved text form of a
 * port and the list of ports, without opening a port. A CanPortID carries a name, a type number
 * and a device number. createPort chooses the port class from the type, and fromText rebuilds an
 * id from its text, so the saved text is enough to make the same port again.
 */
#include "ecu/comms/ports/CanPort.h"
#include "ecu/comms/ports/CanPortUDP.h"
#include "ecu/comms/ports/VendorCanPorts.h"
#include "ecu/comms/ports/ZeravidCanPort.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(CanPortTest, NearestTableRate) {
    struct Case {
        const char* table;
        std::span<const CanRateCode> rows;
        uint64_t wanted;
        uint64_t rate;
        int32_t code;
    };
    // 90000 lies 5238 below 95238 but 6667 above 83333, so the upper row wins. 91500 is 8500 away
    // from both 83000 and 100000, and then the lower rate is taken. A wanted rate outside the
    // table ends at the nearest edge instead of failing.
    const Case cases[] = {
        {"pcan exact", pcanRateTable(), 500000, 500000, 0x001C},
        {"pcan nearer above", pcanRateTable(), 90000, 95238, 0xC34E},
        {"pcan nearer below", pcanRateTable(), 84000, 83333, 0x4B14},
        {"pcan below lowest", pcanRateTable(), 1, 5000, 0x7F7F},
        {"kvaser tie takes lower", kvaserRateTable(), 91500, 83000, -8},
        {"kvaser below lowest", kvaserRateTable(), 1000, 10000, -9},
        {"kvaser 62000 row", kvaserRateTable(), 62000, 62000, -6},
        {"zeravid above highest", zeravidRateTable(), 2000000, 1000000, 3},
        {"zeravid between", zeravidRateTable(), 400000, 500000, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const CanRateCode& row = nearestCanRate(c.rows, c.wanted);
        EXPECT_EQ(row.rate, c.rate);
        EXPECT_EQ(row.code, c.code);
    }
    // The 2000000 asked for as the second rate gets no row of its own here: both fields come back
    // as 95238, the row nearest to 90000.
    const CanBitRates both = nearestTableRates(pcanRateTable(), {90000, 2000000});
    EXPECT_EQ(both, (CanBitRates{95238, 95238}));
}

TEST(CanPortTest, TypeTextsAndTraceWord) {
    EXPECT_EQ(canMsgTypeText(CanMsgStandard), String("Standard"));
    EXPECT_EQ(canMsgTypeText(CanMsgRtr), String("RTR"));
    EXPECT_EQ(canMsgTypeText(CanMsgExtended), String("Extended"));
    EXPECT_EQ(canMsgTypeText(CanMsgStatus), String("Status"));
    CanMsg msg;
    msg.id = 0x1ABCDEF0;
    msg.type = CanMsgExtended;
    // Bit 31 marks an extended id: 0x1ABCDEF0 | 0x80000000 = 0x9ABCDEF0. A remote frame sets bit
    // 30 instead, which gives 0x40000123 below.
    EXPECT_EQ(canTraceIdWord(msg), 0x9ABCDEF0u);
    msg.id = 0x123;
    msg.type = CanMsgRtr;
    EXPECT_EQ(canTraceIdWord(msg), 0x40000123u);
}

TEST(CanPortTest, FactoryMakesThePortOfEachType) {
    // The created port is owned by a temporary that ends with the statement, so the cast pointer
    // may be compared here but not kept.
    EXPECT_NE(dynamic_cast<PCanPort*>(CanPortID(String("p"), 6, 0x51).createPort().get()), nullptr);
    EXPECT_NE(dynamic_cast<ZeravidCanPort*>(CanPortID(String("z"), 8, 0).createPort().get()), nullptr);
    EXPECT_NE(dynamic_cast<KvaserCanPort*>(CanPortID(String("k"), 11, 2).createPort().get()), nullptr);
    EXPECT_NE(dynamic_cast<CanPortUDP*>(CanPortID(String("u"), 12, 99).createPort().get()), nullptr);
    EXPECT_NE(dynamic_cast<CanPortVectorXL*>(CanPortID(String("v"), 15, 1).createPort().get()), nullptr);
    // A type without a port class gives an empty pointer and not an exception, so a caller has to
    // test the result before using it.
    EXPECT_FALSE(CanPortID(String("x"), 7, 0).createPort());
    EXPECT_FALSE(CanPortID().createPort());
    // Ports are closed until opened.
    EXPECT_FALSE(CanPortID(String("u"), 12, 0).createPort()->isOpen());
    // A device number that does not fit the narrower number the port takes makes the factory
    // throw, so 300 is not cut down to some other channel.
    EXPECT_THROW(CanPortID(String("p"), 6, 300).createPort(), narrow_cast_error);
    EXPECT_THROW(CanPortID(String("k"), 11, -2).createPort(), narrow_cast_error);
}

TEST(CanPortTest, TextFormRoundTripsAndReadsTheOlderForm) {
    const CanPortID id(String("PCAN-USB interface, channel 1"), 6, 0x51);
    EXPECT_NE(id.text.find("<port>"), std::string::npos);
    EXPECT_NE(id.text.find("<type>6</type>"), std::string::npos);
    // The device number is written in decimal: 0x51 is 81.
    EXPECT_NE(id.text.find("<dev>81</dev>"), std::string::npos);
    const CanPortID back = CanPortID::fromText(id.text);
    EXPECT_EQ(back, id);
    EXPECT_EQ(back.text, id.text);

    // The older form names the port: the first present port of that name.
    const CanPortID udp = CanPortID::fromText("<value>CAN over UDP</value>");
    EXPECT_EQ(udp.type, 12);
    EXPECT_EQ(udp.dev, 0);
    EXPECT_EQ(udp.name, String("CAN over UDP"));
    // An unknown port name, an empty text, a foreign tag and a text that breaks off all give the
    // same empty id, and none of them throws. Its dev is -1 because 0 is a real device number, the
    // one the UDP port uses.
    for (const char* text : {"<value>Kvaser Leaf gone</value>", "", "<other>1</other>", "<port><type>"}) {
        SCOPED_TRACE(text);
        const CanPortID gone = CanPortID::fromText(text);
        EXPECT_TRUE(gone.isEmpty());
        EXPECT_EQ(gone.dev, -1);
        EXPECT_TRUE(gone.name.empty());
    }
}

TEST(CanPortTest, EnumerateUdpOnlyAndModelColumn) {
    CanPortIDModel model;
    // Listing is limited to type 12, so the single expected row does not depend on the adapters in
    // the test machine.
    model.enumerate({12});
    ASSERT_EQ(model.rows().size(), 1u);
    EXPECT_EQ(model.rows()[0].name, String("CAN over UDP"));
    EXPECT_EQ(model.rows()[0].type, 12);
    EXPECT_EQ(model.rows()[0].dev, 0);
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(model.traits.columns.at(0).titleText(), String("CAN Port"));
    EXPECT_FALSE(model.hidePcanIsa || model.hideKvaserVirtual || model.hideVectorVirtual);
}

}  // namespace
}  // namespace vorn
