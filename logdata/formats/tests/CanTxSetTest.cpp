/*
 * Checks how a set of CAN transmit messages is written to a session document and read back, and
 * how its lists behave as models. In memory the set is a tree of channels, messages, signals and
 * sub-signals; in the document the same tree hangs under the logger item, with child ids 243 for
 * the set, 244, 245, 246 and 247 for the levels below. Rows remember their stored item through a
 * bookmark, which lets a second save reuse and reorder items. Some tests work on a session in
 * memory, others save, close and reopen a file.
 */
#include "logdata/formats/CanTxSet.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/StfFile.h"

#include <gtest/gtest.h>

#include <numeric>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using vorn::String;

// Gives each signal its own byte: index 1 starts at bit 8. The start bit is cast to 8 bits, so
// indexes up to 31 (bit 248) fit and 32 would wrap to 0.
std::shared_ptr<CanTxSignal> signalNamed(const char* name, uint16_t index) {
    auto signal = std::make_shared<CanTxSignal>();
    signal->name = String(name);
    signal->index = index;
    signal->startBit = uint8_t(index * 8);
    signal->bitLength = 8;
    return signal;
}

// The names come in document order, so comparing the result checks the stored order as well as the
// content.
std::vector<String> signalItemNames(const Corvane5::Item& message) {
    std::vector<String> names;
    for (const Corvane5::Item& item : message.children(246)) names.push_back(item.getUtf16(ids::VID_NAME));
    return names;
}

TEST(CanTxSetTest, MessagesAndSignalsAreStoredAndReadBackThroughTheLog) {
    vorn::testing_support::TempFolder folder;
    const String path = vorn::fromNativePath(folder.file("tx.stf"));
    {
        // The writing file lives in its own block, so it is gone before the same path is opened
        // again and the checks see what was stored.
        stf::File file;
        file.ensureSession();
        file.setRunTimeMs(10);
        // A reference to the file's own set: the changes below reach the document with
        // file.save().
        CanTxSet& set = file.canTxSet();
        set.enabled = true;
        auto message = std::make_shared<CanTxMessage>();
        message->identifier = 0x7E8;
        message->period = 20;
        message->signals.items = {signalNamed("rpm", 0), signalNamed("speed", 1)};
        auto value = std::make_shared<CanTxSubSignal>();
        value->name = String("idle");
        value->value = 800;
        message->signals.items[0]->subSignals.items.push_back(value);
        auto extended = std::make_shared<CanTxMessage>();
        // The flag is carried inside the identifier and marks the extended form. It has to survive
        // the round trip, though the stored name shows the number without it.
        extended->identifier = 0x18DAF110u | vorn::CanId::kExtended;
        set.channel(0).messages.items = {message, extended};
        ASSERT_TRUE(file.save(path)) << file.errorText();
    }
    stf::File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    const Corvane5::Item channelItem = file.loggerItem().firstChild(243).firstChild(244);
    ASSERT_TRUE(channelItem);
    // The first channel is named from 1 and stores its number 0.
    EXPECT_EQ(channelItem.getUtf16(ids::VID_NAME), String("CAN TX 1"));
    // The fallback 9 differs from the expected 0, so a missing value fails instead of passing as
    // channel 0.
    EXPECT_EQ(channelItem.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(9)), 0);
    EXPECT_EQ(channelItem.firstChild(245).getUtf16(ids::VID_NAME), String("Message: 0x7E8"));
    EXPECT_EQ(channelItem.childAt(245, 1).getUtf16(ids::VID_NAME), String("Message: 0x18DAF110"));

    const CanTxSet& set = file.canTxSet();
    EXPECT_TRUE(set.enabled);
    // channels is looked up by channel number, not by position, so at(0) here means channel 0.
    ASSERT_EQ(set.channels.size(), 1u);
    const CanTxChannel& channel = *set.channels.at(0);
    ASSERT_EQ(channel.messages.items.size(), 2u);
    EXPECT_EQ(channel.messages.items[0]->identifier, 0x7E8u);
    EXPECT_EQ(channel.messages.items[0]->period, 20u);
    EXPECT_EQ(channel.messages.items[1]->identifier, 0x18DAF110u | vorn::CanId::kExtended);
    ASSERT_EQ(channel.messages.items[0]->signals.items.size(), 2u);
    EXPECT_EQ(channel.messages.items[0]->signals.items[1]->name, String("speed"));
    EXPECT_EQ(channel.messages.items[0]->signals.items[1]->startBit, 8u);
    ASSERT_EQ(channel.messages.items[0]->signals.items[0]->subSignals.items.size(), 1u);
    EXPECT_EQ(channel.messages.items[0]->signals.items[0]->subSignals.items[0]->value, 800u);
}

// Saves the same set twice with the signals swapped in between, to show that existing items are
// moved rather than duplicated or rewritten in place.
TEST(CanTxSetTest, ARewriteMovesReusedSignalItemsIntoTheNewOrder) {
    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(25);
    CanTxSet set;
    auto message = std::make_shared<CanTxMessage>();
    message->signals.items = {signalNamed("a", 0), signalNamed("b", 1), signalNamed("c", 2)};
    // Asking for a channel that is not there yet creates it.
    set.channel(1).messages.items = {message};
    set.save(session, logger);
    // This handle is taken before the second save and read after it, so the later checks also
    // depend on the message keeping its item.
    const Corvane5::Item messageItem = logger.firstChild(243).firstChild(244).firstChild(245);
    EXPECT_EQ(signalItemNames(messageItem), (std::vector<String>{String("a"), String("b"), String("c")}));
    EXPECT_EQ(logger.firstChild(243).firstChild(244).getUtf16(ids::VID_NAME), String("CAN TX 2"));

    // The shared pointers are swapped, so each signal takes its bookmark along; the save then has
    // to move the items of "a" and "c" to match.
    std::swap(message->signals.items[0], message->signals.items[2]);
    set.save(session, logger);
    // Still three: a save that appended instead of reusing would leave more.
    EXPECT_EQ(messageItem.childCount(246), 3u);
    EXPECT_EQ(signalItemNames(messageItem), (std::vector<String>{String("c"), String("b"), String("a")}));

    // Clearing drops the bookmarks and leaves the document as it is.
    set.clear();
    EXPECT_TRUE(set.channels.empty());
    // The local pointer keeps the message alive after clear(), which makes its bookmark, and that
    // of its signal, still readable here.
    EXPECT_FALSE(message->bookmark.isValid());
    EXPECT_FALSE(message->signals.items[0]->bookmark.isValid());
    EXPECT_EQ(messageItem.childCount(246), 3u);
}

TEST(CanTxSetTest, ADocumentWithoutTransmitItemsLoadsAnEmptyDisabledSet) {
    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(25);
    CanTxSet set;
    // The set is enabled and given a channel beforehand, so the checks show that load() resets old
    // content even when the document holds nothing to load.
    set.enabled = true;
    set.channel(3);
    set.load(session, logger);
    EXPECT_FALSE(set.enabled);
    EXPECT_TRUE(set.channels.empty());
}

std::shared_ptr<CanTxMessage> messageWith(uint32_t identifier) {
    auto message = std::make_shared<CanTxMessage>();
    message->identifier = identifier;
    return message;
}

std::shared_ptr<CanTxSubSignal> subSignal(const char* name, uint64_t value) {
    auto sub = std::make_shared<CanTxSubSignal>();
    sub->name = String(name);
    sub->value = value;
    return sub;
}

vorn::ModelIndex rowIndex(const vorn::Model& model, int row) { return model.index(row, 0, vorn::rootIndex()); }

// The two identifier forms are stored under different value ids, both shifted to the top of their
// width. An 11-bit identifier moves up 5 bits in 16: 0x123 becomes 0x2460. A 29-bit one moves up 3
// bits in 32: 0x12345 becomes 0x91A28. Names use hex padded to 3 or 8 digits, while the list shows
// plain decimal, 291 and 74565.
TEST(CanTxSetTest, IdentifiersAreStoredInTheirOwnValueAndNamedAndListedByForm) {
    struct Case {
        uint32_t identifier;
        int presentVid, absentVid;
        uint32_t stored;
        const char* name;
        const char* listed;
    };
    const Case cases[] = {
        {0x12345u | vorn::CanId::kExtended, ids::VID_CAN_ID_EXT, ids::VID_CAN_ID, 0x91A28u, "Message: 0x00012345",
         "74565"},
        {0x123u, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT, 0x2460u, "Message: 0x123", "291"},
        {0x7u, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT, 0xE0u, "Message: 0x007", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corvane5::Session session;
        Corvane5::Item logger = session.root().appendChild(25);
        CanTxSet set;
        auto message = messageWith(c.identifier);
        set.channel(0).messages.insert(0, message);
        // A value of the other form left from an earlier identifier goes.
        set.save(session, logger);
        Corvane5::Item item = logger.firstChild(243).firstChild(244).firstChild(245);
        // Plants the value of the wrong form on an item made by the first save; the second save
        // has to remove it, or the item would carry two identifiers.
        item.setValue<uint32_t>(c.absentVid, 0x40u);
        set.save(session, logger);
        EXPECT_EQ(item.getUtf16(ids::VID_NAME), String(c.name));
        EXPECT_FALSE(item.valueHandle(c.absentVid));
        // The read type follows the form: the extended value is 32 bits wide, the standard one 16.
        if (c.presentVid == ids::VID_CAN_ID_EXT)
            EXPECT_EQ(item.getValue<uint32_t>(c.presentVid, 0u), c.stored);
        else
            EXPECT_EQ(item.getValue<uint16_t>(c.presentVid, uint16_t(0)), c.stored);
        const CanTxMessageList& list = set.channel(0).messages;
        EXPECT_EQ(list.text(rowIndex(list, 0), vorn::DisplayRole), String(c.listed));
        EXPECT_EQ(list.text(rowIndex(list, 0), vorn::ToolTipRole), String());

        CanTxSet reread;
        reread.load(session, logger);
        // Comparing the whole number includes the extended flag, which load() has to restore from
        // the form that is stored.
        EXPECT_EQ(reread.channel(0).messages.items.at(0)->identifier, c.identifier);
    }
}

// The hex width doubles with the size the value needs: 2, 4, 8 or 16 digits. The cases sit on both
// sides of each step, such as 0xFF with 2 digits and 0x100 with 4.
TEST(CanTxSetTest, SubSignalTextsPadTheValueByItsSizeAndFormTheSignalsToolTip) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0x5, "0x05: v"},
        {0xFF, "0xFF: v"},
        {0x100, "0x0100: v"},
        {0xFFFF, "0xFFFF: v"},
        {0x10000, "0x00010000: v"},
        {0xFFFFFFFFull, "0xFFFFFFFF: v"},
        {0x100000000ull, "0x0000000100000000: v"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(subSignal("v", value)->text(), String(text)) << text;

    CanTxSignal signal;
    signal.name = String("Mode");
    EXPECT_EQ(signal.toolTip(), String());
    // Row -1 appends, so the tool tip lists "Off" before "On".
    signal.subSignals.insert(-1, subSignal("Off", 0x5));
    signal.subSignals.insert(-1, subSignal("On", 0x100));
    // One line per sub-signal, joined by CR LF with none at the end.
    EXPECT_EQ(signal.toolTip(), String("0x05: Off\r\n0x0100: On"));

    auto shared = std::make_shared<CanTxSignal>();
    shared->subSignals.insert(-1, subSignal("Off", 0x5));
    CanTxSignalList list;
    list.insert(-1, shared);
    // The signal list passes on the signal's own tool tip, whereas the sub-signal list below shows
    // the bare name and has no tool tip.
    EXPECT_EQ(list.text(rowIndex(list, 0), vorn::ToolTipRole), String("0x05: Off"));
    EXPECT_EQ(shared->subSignals.text(rowIndex(shared->subSignals, 0), vorn::DisplayRole), String("Off"));
    EXPECT_EQ(shared->subSignals.text(rowIndex(shared->subSignals, 0), vorn::ToolTipRole), String());
}

TEST(CanTxSetTest, MessagesSortAsTextAndAreFoundByTheirListedText) {
    CanTxMessageList list;
    // Rows 0, 1 and 2 hold 20, 100 and 3, an order in which sorting by text and sorting by number
    // give different results.
    for (uint32_t id : {20u, 100u, 3u}) list.insert(-1, messageWith(id));
    std::vector<int> order(3);
    std::iota(order.begin(), order.end(), 0);
    // sort() rearranges the vector of row numbers and leaves the list alone. As text "100" comes
    // before "20" and "20" before "3", which gives rows 1, 0, 2; by number it would be 2, 0, 1.
    list.sort(&list, order, 0, vorn::SortAscending);
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));  // "100", "20", "3"
    list.sort(&list, order, 0, vorn::SortDescending);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
    // Row 1 is the place in the unsorted list, since the sorts above did not move the messages.
    EXPECT_EQ(list.find(String("100"), vorn::DisplayRole, true).row(), 1);

    CanTxSignalList signals;
    signals.insert(-1, signalNamed("Rpm", 0));
    // The last argument asks for matching case: "rpm" finds "Rpm" without it and gives an invalid
    // index with it.
    EXPECT_EQ(signals.find(String("rpm"), vorn::DisplayRole, false).row(), 0);
    EXPECT_FALSE(signals.isValid(signals.find(String("rpm"), vorn::DisplayRole, true)));
}

TEST(CanTxSetTest, ReorderedAndRemovedRowsMoveAndDeleteTheirItemsThroughAFile) {
    vorn::testing_support::TempFolder folder;
    const String path = vorn::fromNativePath(folder.file("tx.stf"));
    {
        stf::File file;
        file.ensureSession();
        file.setRunTimeMs(10);
        CanTxChannel& channel = file.canTxSet().channel(2);
        for (uint32_t id : {0x100u, 0x200u, 0x300u}) channel.messages.insert(-1, messageWith(id));
        // The middle message gets a signal with a sub-signal, so the test can tell whether nested
        // content follows its message through the move and the removal.
        channel.messages.items[1]->signals.insert(-1, signalNamed("s", 0));
        channel.messages.items[1]->signals.items[0]->subSignals.insert(-1, subSignal("Off", 0));
        ASSERT_TRUE(file.save(path)) << file.errorText();
    }
    {
        stf::File file;
        ASSERT_TRUE(file.open(path)) << file.errorText();
        CanTxMessageList& messages = file.canTxSet().channel(2).messages;
        ASSERT_EQ(messages.count(), 3);
        // The last message to the front, then the first of the rest removed.
        EXPECT_EQ(messages.moveRows(vorn::ModelSelection(rowIndex(messages, 2)), 0), 0);
        // After the move the order is 0x300, 0x100, 0x200, so row 1 is 0x100 and the file is left
        // with 0x300 and 0x200.
        EXPECT_TRUE(messages.removeRow(1, vorn::rootIndex()));
        ASSERT_TRUE(file.save(path)) << file.errorText();
    }
    stf::File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    const Corvane5::Item channelItem = file.loggerItem().firstChild(243).firstChild(244);
    EXPECT_EQ(channelItem.getUtf16(ids::VID_NAME), String("CAN TX 3"));
    ASSERT_EQ(channelItem.childCount(245), 2u);
    EXPECT_EQ(channelItem.childAt(245, 0).getUtf16(ids::VID_NAME), String("Message: 0x300"));
    EXPECT_EQ(channelItem.childAt(245, 1).getUtf16(ids::VID_NAME), String("Message: 0x200"));
    // Row 1 is now 0x200, the message that was given the nested signal; both levels below it have
    // to be intact.
    const CanTxMessage& kept = *file.canTxSet().channel(2).messages.items.at(1);
    ASSERT_EQ(kept.signals.count(), 1);
    EXPECT_EQ(kept.signals.items[0]->subSignals.items.at(0)->name, String("Off"));
}

TEST(CanTxSetTest, ClosingTheFileOrClearingDeletesNothingEvenForRowsHeldElsewhere) {
    vorn::testing_support::TempFolder folder;
    const String path = vorn::fromNativePath(folder.file("tx.stf"));
    {
        stf::File file;
        file.ensureSession();
        file.setRunTimeMs(10);
        file.canTxSet().channel(0).messages.insert(-1, messageWith(0x10));
        ASSERT_TRUE(file.save(path)) << file.errorText();
    }
    // Declared outside the block so that the message outlives the file object it came from.
    std::shared_ptr<CanTxMessage> held;
    {
        stf::File file;
        ASSERT_TRUE(file.open(path)) << file.errorText();
        held = file.canTxSet().channel(0).messages.items.at(0);
        EXPECT_TRUE(held->bookmark.isValid());
        file.close();
        // Closing has to invalidate the bookmark even though the row is still held, because the
        // document it pointed into is gone.
        EXPECT_FALSE(held->bookmark.isValid());
    }
    held.reset();
    stf::File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    // Neither closing the file nor dropping the held row afterwards removed the stored message.
    EXPECT_EQ(file.loggerItem().firstChild(243).firstChild(244).childCount(245), 1u);

    // A row removed from its list but kept by someone survives the closing
    // of its document and is dropped later without touching it.
    std::shared_ptr<CanTxMessage> removed = file.canTxSet().channel(0).messages.items.at(0);
    // The pointer is copied before this call, so the row leaves the list without being destroyed.
    // The file is then closed without a save, which is why the stored message is still there on
    // reopening.
    file.canTxSet().channel(0).messages.removeRow(0, vorn::rootIndex());
    file.close();
    removed.reset();
    ASSERT_TRUE(file.open(path)) << file.errorText();
    EXPECT_EQ(file.canTxSet().channel(0).messages.count(), 1);
}

TEST(CanTxSetTest, ADamagedSetLoadsWhatIsSoundAndKeepsTheRestOfTheDocument) {
    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(25);
    Corvane5::Item setItem = logger.appendChild(243);
    setItem.setValue<uint8_t>(ids::VID_ENABLED, 1);
    // Two channel items claim number 1; the second wins in memory.
    Corvane5::Item first = setItem.appendChild(244);
    first.setValue<uint16_t>(ids::VID_RECORD_ID, 1);
    // 0x11 in the stored, shifted form: 0x11 << 5 is 0x220. This identifier marks the first item's
    // message, so finding 0 after loading proves that the second item won.
    first.appendChild(245).setValue<uint16_t>(ids::VID_CAN_ID, uint16_t(0x11 << 5));
    Corvane5::Item second = setItem.appendChild(244);
    // 0x0101 & 0xFF is 1, the number the first item has as well.
    second.setValue<uint16_t>(ids::VID_RECORD_ID, 0x0101);  // the low 8 bits count
    Corvane5::Item message = second.appendChild(245);
    // Neither identifier value nor period: identifier 0, period 0.
    Corvane5::Item signal = message.appendChild(246);
    signal.setUtf16(ids::VID_NAME, String("wide"));
    // Start 60 and length 200 reach bit 260, far past the 64 bits of a classic CAN frame, yet both
    // fit the 8-bit values and have to load unchanged.
    signal.setValue<uint8_t>(ids::VID_BIT_START, 60);
    signal.setValue<uint8_t>(ids::VID_BIT_LENGTH, 200);
    // A named value straight under the message, with no signal to own it.
    message.appendChild(247).setUtf16(ids::VID_NAME, String("stray"));

    CanTxSet set;
    set.load(session, logger);
    EXPECT_TRUE(set.enabled);
    ASSERT_EQ(set.channels.size(), 1u);
    // The key is the reduced number 1, not the stored 0x0101.
    const CanTxChannel& channel = *set.channels.at(1);
    EXPECT_EQ(channel.channel, 1u);
    ASSERT_EQ(channel.messages.count(), 1);
    const CanTxMessage& loaded = *channel.messages.items[0];
    EXPECT_EQ(loaded.identifier, 0u);
    EXPECT_EQ(loaded.period, 0u);
    ASSERT_EQ(loaded.signals.count(), 1);
    // The logger's fields are kept as stored, not judged.
    EXPECT_EQ(loaded.signals.items[0]->startBit, 60u);
    EXPECT_EQ(loaded.signals.items[0]->bitLength, 200u);
    // No data type was stored, so the field reads as 0.
    EXPECT_EQ(loaded.signals.items[0]->dataType, 0u);

    // Saving writes the later item back and leaves everything else standing.
    set.save(session, logger);
    // The losing channel item has no row in memory, and saving must not take that as a removal:
    // both items stay, the first with its message.
    EXPECT_EQ(setItem.childCount(244), 2u);
    EXPECT_EQ(first.childCount(245), 1u);
    EXPECT_EQ(second.getUtf16(ids::VID_NAME), String("CAN TX 2"));
    // Saving writes the number back in its reduced form, so 0x0101 has become 1.
    EXPECT_EQ(second.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0)), 1u);
    EXPECT_EQ(message.childCount(247), 1u);
    EXPECT_EQ(message.firstChild(246).getValue<uint8_t>(ids::VID_BIT_LENGTH, uint8_t(0)), 200u);

    // Loading again deletes nothing either.
    set.load(session, logger);
    EXPECT_EQ(first.childCount(245), 1u);
    EXPECT_EQ(second.childCount(245), 1u);
}

TEST(CanTxSetTest, AnEmptySetOnceSavedHoldsOneDisabledSetItem) {
    Corvane5::Session session;
    Corvane5::Item logger = session.root().appendChild(25);
    CanTxSet set;
    set.load(session, logger);
    set.save(session, logger);
    // The second save has to find and reuse the set item of the first, otherwise the count below
    // would be 2.
    set.save(session, logger);
    ASSERT_EQ(logger.childCount(243), 1u);
    // With 9 as fallback, reading 0 proves that the disabled state is written out and not merely
    // absent.
    EXPECT_EQ(logger.firstChild(243).getValue<uint8_t>(ids::VID_ENABLED, uint8_t(9)), 0u);
    EXPECT_EQ(logger.firstChild(243).childCount(244), 0u);
}

}  // namespace
}  // namespace yev
