#include "app/base/intlog/CanRxChannelModel.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <memory>

using vorn::String;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::Var;

namespace {

struct Definition {
    // Reference counted, as a session holds its definition.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> cal;
    uint32_t next = 0x4000;

    Definition() {
        cal = new vorncom::test::MemoryCalibration(vyn.get());
        vyn->setCalibration(cal.get());
    }
    ~Definition() { vyn->setCalibration(nullptr); }

    Option* option(const char* name, uint32_t size = 2, uint32_t raw = 0) {
        auto* o = new Option(vyn.get(), String(name), EcuDataRef{next, size, 0});
        next += 8;
        vyn->options().append(o);
        if (raw != 0) {
            EXPECT_TRUE(o->setRaw(Var(raw)));
        }
        return o;
    }
    vorncom::Parameter* channel(const char* name, uint32_t address) {
        return static_cast<vorncom::Parameter*>(
            vyn->channels().append(new vorncom::Parameter(vyn.get(), String(name), {address, 2, 0})));
    }
};

}  // namespace

TEST(CanRxChannelModel, MessagesRunToTheHighestIdentifierAndTakeTheirFieldsAndWords) {
    Definition d;
    d.option("can1 rxid01", 2, 0x123u << 5);
    d.option("CAN1 RXIDM01", 2, 0x7F0u << 5);
    d.option("can1 rxid03", 2, 0x300u << 5);
    d.option("can1 rxid03x b28-0", 4, 0x1234567);
    d.option("can1 rxidm03x b28-0", 4, 0x1FFFFFFF);
    d.option("can1 rxid03 ext", 1, 1);  // a flag's name, no field
    d.option("CAN1 RXID Extended03", 1);
    d.option("CAN1 RXIDM Extended03", 1, 1);
    auto* w1 = d.channel("CAN1 RX3 W1", 0x200);
    auto* w4 = d.channel("can1 rx3 w4", 0x206);
    d.channel("CAN1 RX03 W2", 0x202);  // the channel names take the number unpadded

    const CanRxChannelModel channel(1, *d.vyn);
    ASSERT_EQ(channel.messages().size(), 3u);
    const CanRxMessageModel& first = *channel.message(0);
    EXPECT_EQ(first.index(), 0);
    EXPECT_EQ(first.standardId()->id(), 0x123u);
    EXPECT_EQ(first.standardMask()->id(), 0x7F0u);
    EXPECT_FALSE(first.hasExtendedFlag());

    const CanRxMessageModel& second = *channel.message(1);
    EXPECT_FALSE(second.standardId() || second.standardMask() || second.extendedId() || second.extendedMask());
    EXPECT_EQ(const_cast<CanRxMessageModel&>(second).identifier(), nullptr);

    CanRxMessageModel& third = *channel.message(2);
    EXPECT_EQ(third.extendedMask()->id(), 0x1FFFFFFFu);
    EXPECT_EQ(third.extendedMaskOption(), d.vyn->findOption(String("CAN1 RXIDM Extended03")));
    EXPECT_EQ(third.extendedId()->parts().size(), 1u) << "the \" ext\" option is no bit-field";
    EXPECT_EQ(third.wordChannel(0), w1);
    EXPECT_EQ(third.wordChannel(1), nullptr);
    EXPECT_EQ(third.wordChannel(3), w4);
    EXPECT_EQ(third.wordChannel(4), nullptr);
    EXPECT_FALSE(third.word(4));
    EXPECT_FALSE(third.word(-1));
    ASSERT_TRUE(third.word(3));
    EXPECT_EQ(third.word(3)->ref.address, 0x206u);
}

TEST(CanRxChannelModel, TheExtendedFlagSwitchesTheIdentifierToTheExtendedBitsWhenThereAreAny) {
    Definition d;
    d.option("can1 rxid01", 2, 0x123u << 5);
    d.option("can1 rxid01x b28-0", 4, 0x1ABCDEF);
    d.option("can1 rxid02", 2, 0x222u << 5);
    d.option("CAN1 RXID Extended01", 1);
    d.option("CAN1 RXID Extended02", 1, 1);  // extended, but no "x" bits
    CanRxChannelModel channel(1, *d.vyn);
    CanRxMessageModel& one = *channel.message(0);
    CanRxMessageModel& two = *channel.message(1);

    ASSERT_TRUE(one.identifier());
    EXPECT_EQ(one.identifier()->value(), 0x123u);
    one.setExtendedFlag(1);
    EXPECT_TRUE(one.isExtended());
    EXPECT_EQ(one.identifier()->value(), 0x1ABCDEFu);
    EXPECT_EQ(one.identifier()->toText(true, 16), String("0x01ABCDEF"));
    ASSERT_TRUE(one.identifier()->fromText(String("0x1000001"), 16));
    EXPECT_EQ(one.extendedId()->id(), 0x1000001u);
    EXPECT_EQ(one.standardId()->id(), 0x123u) << "the standard bits are untouched";

    EXPECT_TRUE(two.isExtended());
    EXPECT_EQ(two.canIdField(), two.standardId());
    EXPECT_EQ(two.identifier()->value(), 0x222u);
}

TEST(CanRxChannelModel, MaskOnlyChannelsHaveNoMessagesAndEndTheList) {
    Definition d;
    d.option("can1 rxid01");
    d.option("can2 rxidm01");
    d.option("can3 rxid01");
    const auto channels = buildCanRxChannels(*d.vyn);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0]->number(), 1);
    EXPECT_TRUE(CanRxChannelModel(2, *d.vyn).messages().empty());

    vorncom::Ecu ecu;
    ecu.setVyn(d.vyn.get());
    EXPECT_TRUE(HasCanRX(&ecu));
    EXPECT_EQ(loadCANRxChannels(&ecu).size(), 1u);
    ecu.setVyn(nullptr);
    EXPECT_FALSE(HasCanRX(&ecu));
}
