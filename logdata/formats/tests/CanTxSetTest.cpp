#include "logdata/formats/CanTxSet.h"

#include "ecu/session/base/StfIds.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/StfFile.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using vorn::String;

std::shared_ptr<CanTxSignal> signalNamed(const char* name, uint16_t index) {
    auto signal = std::make_shared<CanTxSignal>();
    signal->name = String(name);
    signal->index = index;
    signal->startBit = uint8_t(index * 8);
    signal->bitLength = 8;
    return signal;
}

std::vector<String> signalItemNames(const Corvane5::Item& message) {
    std::vector<String> names;
    for (const Corvane5::Item& item : message.children(246)) names.push_back(item.getUtf16(ids::VID_NAME));
    return names;
}

TEST(CanTxSetTest, MessagesAndSignalsAreStoredAndReadBackThroughTheLog) {
    vorn::testing_support::TempFolder folder;
    const String path(folder.file("tx.stf").c_str());
    {
        stf::File file;
        file.ensureSession();
        file.setRunTimeMs(10);
        CanTxSet& set = file.canTxSet();
        set.enabled = true;
        auto message = std::make_shared<CanTxMessage>();
        message->identifier = 0x7E8;
        message->period = 20;
        message->signals = {signalNamed("rpm", 0), signalNamed("speed", 1)};
        auto value = std::make_shared<CanTxSubSignal>();
        value->name = String("idle");
        value->value = 800;
        message->signals[0]->subSignals.push_back(value);
        auto extended = std::make_shared<CanTxMessage>();
        extended->identifier = 0x18DAF110u | vorn::CanId::kExtended;
        set.channel(0).messages = {message, extended};
        ASSERT_TRUE(file.save(path)) << file.errorText();
    }
    stf::File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    const Corvane5::Item channelItem = file.loggerItem().firstChild(243).firstChild(244);
    ASSERT_TRUE(channelItem);
    // The first channel is named from 1 and stores its number 0.
    EXPECT_EQ(channelItem.getUtf16(ids::VID_NAME), String("CAN TX 1"));
    EXPECT_EQ(channelItem.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(9)), 0);
    EXPECT_EQ(channelItem.firstChild(245).getUtf16(ids::VID_NAME), String("Message: 0x7E8"));
    EXPECT_EQ(channelItem.childAt(245, 1).getUtf16(ids::VID_NAME), String("Message: 0x18DAF110"));

    const CanTxSet& set = file.canTxSet();
    EXPECT_TRUE(set.enabled);
    ASSERT_EQ(set.channels.size(), 1u);
    const CanTxChannel& channel = *set.channels.at(0);
    ASSERT_EQ(channel.messages.size(), 2u);
    EXPECT_EQ(channel.messages[0]->identifier, 0x7E8u);
    EXPECT_EQ(channel.messages[0]->period, 20u);
    EXPECT_EQ(channel.messages[1]->identifier, 0x18DAF110u | vorn::CanId::kExtended);
    ASSERT_EQ(channel.messages[0]->signals.size(), 2u);
    EXPECT_EQ(channel.messages[0]->signals[1]->name, String("speed"));
    EXPECT_EQ(channel.messages[0]->signals[1]->startBit, 8u);
    ASSERT_EQ(channel.messages[0]->signals[0]->subSignals.size(), 1u);
    EXPECT_EQ(channel.messages[0]->signals[0]->subSignals[0]->value, 800u);
}

TEST(CanTxSetTest, ARewriteMovesReusedSignalItemsIntoTheNewOrder) {
    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(25);
    CanTxSet set;
    auto message = std::make_shared<CanTxMessage>();
    message->signals = {signalNamed("a", 0), signalNamed("b", 1), signalNamed("c", 2)};
    set.channel(1).messages = {message};
    set.save(session, logger);
    const Corvane5::Item messageItem = logger.firstChild(243).firstChild(244).firstChild(245);
    EXPECT_EQ(signalItemNames(messageItem), (std::vector<String>{String("a"), String("b"), String("c")}));
    EXPECT_EQ(logger.firstChild(243).firstChild(244).getUtf16(ids::VID_NAME), String("CAN TX 2"));

    std::swap(message->signals[0], message->signals[2]);
    set.save(session, logger);
    EXPECT_EQ(messageItem.childCount(246), 3u);
    EXPECT_EQ(signalItemNames(messageItem), (std::vector<String>{String("c"), String("b"), String("a")}));

    // Clearing drops the bookmarks and leaves the document as it is.
    set.clear();
    EXPECT_TRUE(set.channels.empty());
    EXPECT_FALSE(message->bookmark.isValid());
    EXPECT_FALSE(message->signals[0]->bookmark.isValid());
    EXPECT_EQ(messageItem.childCount(246), 3u);
}

TEST(CanTxSetTest, ADocumentWithoutTransmitItemsLoadsAnEmptyDisabledSet) {
    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(25);
    CanTxSet set;
    set.enabled = true;
    set.channel(3);
    set.load(session, logger);
    EXPECT_FALSE(set.enabled);
    EXPECT_TRUE(set.channels.empty());
}

}  // namespace
}  // namespace yev
