// The CAN port steps over CAN-over-UDP on loopback: a responder port in the
// test answers each frame it hears from a table, so the command step's ID
// and type filter, the 8-byte limit, the reply slices and hex form, retries,
// the reply timeout and the port closed after a failure meet real frames.
#include "app/base/sequencer/SeqCanItems.h"
#include "app/base/sequencer/tests/SequencerFixture.h"

#include "ecu/comms/ports/CanPortUDP.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vorn::seq_tests {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// The length is narrowed to eight bits and the copy is not checked against the size of msg.data,
// so callers must pass data that fits a frame. Empty data skips the copy because data() of an
// empty vector may be null.
CanMsg frameOf(uint32_t id, CanMsgType type, std::vector<uint8_t> data) {
    CanMsg msg;
    msg.id = id;
    msg.type = type;
    msg.len = static_cast<uint8_t>(data.size());
    if (!data.empty()) std::memcpy(msg.data, data.data(), data.size());
    return msg;
}

std::vector<uint8_t> dataOf(const CanMsg& msg) { return std::vector<uint8_t>(msg.data, msg.data + msg.len); }

// A sequencer whose port 3 talks over loopback to a responder held by the test. GoogleTest's
// ASSERT macros can't be used in a constructor, so setup returns early on failure and sets ready
// last; until a test has checked ready, cmd may still be null.
struct CanRig {
    CanRig() {
        // The zeros fix no port number. Once the responder is open, localPort() tells which one it
        // really uses, and the step's port is aimed at that, so parallel runs don't compete for a
        // fixed number.
        responder = new CanPortUDP("", 0, 0);
        if (responder->open(CanBitRates{500000, 500000}) != 0) return;
        RefCountedGuardedPtr<CanPort> stepPort(new CanPortUDP("127.0.0.1", responder->localPort(), 0));
        if (stepPort->open(CanBitRates{500000, 500000}) != 0) return;
        // The responder answers whoever spoke last; make the step's port
        // known to it.
        stepPort->write(frameOf(1, CanMsgStandard, {0}));
        CanMsg hello;
        // Reading the greeting also takes it off the responder's queue, so it never shows up in
        // heard and the tests can count frames from zero.
        if (responder->read(&hello, nullptr, 2000) != 0) return;
        s.env->setCanPort(3, stepPort);
        cmd = add<SeqItemCanCmd>("Cmd");
        cmd->portId = String("3");
        ready = true;
    }
    template <class T>
    T* add(const char* name) {
        // The SeqItemPtr holds the step while it is handed to the model. The raw pointer returned
        // is for the test's convenience and is good as long as the model keeps the step.
        auto* step = new T(s.model.get());
        step->setName(String(name));
        SeqItemPtr item(step);
        s.model->appendItem(item);
        return step;
    }
    // Runs the step alone while the responder answers the frames it hears
    // by their IDs; true once the run ended.
    bool run(SeqItem* step, std::chrono::milliseconds limit = 10s) {
        s.controller->runSingle(s.model->indexOf(step));
        return runLoopUntil(
            [&] {
                CanMsg msg;
                // A zero timeout takes what has already arrived and returns at once. Waiting here
                // would hold up the event loop that the running step also depends on.
                while (responder->read(&msg, nullptr, 0) == 0) {
                    heard.push_back(msg);
                    // The lookup creates an empty list for an ID without answers, so such a frame
                    // is recorded and simply gets no reply. The list is not used up: a retried
                    // command gets the same replies again.
                    for (const CanMsg& reply : answers[msg.id]) responder->write(reply);
                }
                return !s.controller->running();
            },
            limit);
    }
    CanPort* port() { return s.env->canPort(3).get(); }
    std::string message(SeqItem* step) const { return utf8(step->resultMessage()); }

    Sequencer s;
    RefCountedGuardedPtr<CanPortUDP> responder;
    SeqItemCanCmd* cmd = nullptr;
    // Replies by the ID of the frame heard, sent in list order.
    std::map<uint32_t, std::vector<CanMsg>> answers;
    std::vector<CanMsg> heard;
    bool ready = false;
};

// The responder surrounds the right frame with wrong ones: two that fail the ID or type filter
// before it and another match, 0x55, after it. Only 0A 0B 0C 0D 0E may end up in the variable.
TEST(SeqCan, TheReplyIsTheFirstFrameOfTheRxIdAndTypeSlicedIntoTheVariable) {
    struct Case {
        uint32_t offset;
        uint32_t length;
        std::vector<uint8_t> stored;
    };
    // A length of 0 means up to the end, so offset 2 leaves 0C 0D 0E. An offset past the five
    // bytes gives an empty slice and no failure, and a length of 10 from offset 1 is cut to the
    // four bytes that remain.
    const Case cases[] = {
        {0, 0, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E}},
        {2, 0, {0x0C, 0x0D, 0x0E}},
        {7, 0, {}},
        {1, 10, {0x0B, 0x0C, 0x0D, 0x0E}},
        {1, 2, {0x0B, 0x0C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        CanRig rig;
        ASSERT_TRUE(rig.ready);
        // Another ID and the right ID with another type come first.
        rig.answers[0x7E0] = {frameOf(0x7E9, CanMsgStandard, {1, 2}), frameOf(0x7E8, CanMsgExtended, {3}),
                              frameOf(0x7E8, CanMsgStandard, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E}),
                              frameOf(0x7E8, CanMsgStandard, {0x55})};
        rig.cmd->txId = String("0x7E0");
        rig.cmd->command = String("02 10 01");
        rig.cmd->rxId = String("0x7E8");
        // The frame that answers has five bytes and still passes, so this length acts as an upper
        // limit and not as an exact size.
        rig.cmd->replyLength = String("8");
        // The mask covers the first three bytes and leaves the rest unchecked. It is held against
        // the whole reply and not the slice: with offset 2 the stored bytes start at 0C, yet the
        // 0A at the front still has to match.
        rig.cmd->replyMask = String("0A ?? 0C");
        rig.cmd->replyVariable = String("reply");
        rig.cmd->replyOffset = c.offset;
        rig.cmd->replySliceLength = c.length;
        ASSERT_TRUE(rig.run(rig.cmd));
        EXPECT_EQ(rig.cmd->state(), SeqItemState::Passed) << rig.message(rig.cmd);
        ASSERT_EQ(rig.heard.size(), 1u);
        // 2016 is 0x7E0 in decimal, the transmit ID set above.
        EXPECT_EQ(rig.heard[0].id, 2016u);
        EXPECT_EQ(rig.heard[0].type, CanMsgStandard);
        EXPECT_EQ(dataOf(rig.heard[0]), (std::vector<uint8_t>{0x02, 0x10, 0x01}));
        const Variant reply = rig.s.env->variable(String("reply"));
        // The type is checked separately because the hex form would store text, and because an
        // empty slice must still create the variable, holding zero bytes.
        EXPECT_EQ(reply.type(), Variant::Bytes);
        EXPECT_EQ(reply.toBytes(), c.stored);
        EXPECT_TRUE(rig.port()->isOpen());
    }
}

TEST(SeqCan, AWriteSendsAtMostEightBytesUnderTheExpandedIdAndPassesOnItsResult) {
    CanRig rig;
    ASSERT_TRUE(rig.ready);
    struct Case {
        const char* id;
        CanMsgType type;
        const char* command;
        uint32_t sentId;
        std::vector<uint8_t> sent;
        bool warned;
    };
    // The first row gives its ID in decimal, 2016 for 0x7E0, and loses the last four of its twelve
    // bytes with a trace. An empty ID counts as 0. The last row takes its ID from a variable and
    // shows that type and ID are independent, as a value wider than 11 bits goes out as Standard.
    const Case cases[] = {
        {"2016", CanMsgStandard, "01 02 03 04 05 06 07 08 09 0a 0b 0c", 0x7E0, {1, 2, 3, 4, 5, 6, 7, 8}, true},
        {"", CanMsgExtended, "aa", 0, {0xAA}, false},
        {"$(id)", CanMsgStandard, "11 22", 0x18DA10F1, {0x11, 0x22}, false},
    };
    rig.s.env->setVariable(String("id"), Variant(String("0x18DA10F1")));
    // With reading off the step's outcome is the write's result, so the responder needs no
    // answers.
    rig.cmd->readEnabled = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The rig is shared by the cases, so frames and traces are cleared first; otherwise the
        // truncation trace of the first row would still be found in the second.
        rig.heard.clear();
        rig.s.traces.clear();
        rig.cmd->txId = String(c.id);
        rig.cmd->txType = c.type;
        rig.cmd->command = String(c.command);
        ASSERT_TRUE(rig.run(rig.cmd));
        EXPECT_EQ(rig.cmd->state(), SeqItemState::Passed) << rig.message(rig.cmd);
        // The step can finish before its datagram reaches the responder, and run stops polling
        // once the sequence has ended. This second wait collects a frame that arrives late.
        ASSERT_TRUE(runLoopUntil([&] {
            CanMsg msg;
            while (rig.responder->read(&msg, nullptr, 0) == 0) rig.heard.push_back(msg);
            return !rig.heard.empty();
        }, 5s));
        ASSERT_EQ(rig.heard.size(), 1u);
        EXPECT_EQ(rig.heard[0].id, c.sentId);
        EXPECT_EQ(rig.heard[0].type, c.type);
        EXPECT_EQ(dataOf(rig.heard[0]), c.sent);
        EXPECT_EQ(rig.s.traced("Truncated to 8 bytes."), c.warned);
    }
    // Nothing to write and nothing to read: the empty write passes.
    rig.heard.clear();
    rig.cmd->command = String();
    ASSERT_TRUE(rig.run(rig.cmd, 2s));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Passed) << rig.message(rig.cmd);
    EXPECT_TRUE(rig.heard.empty());
}

TEST(SeqCan, AHexReplyAndAppendingBuildOnTheVariable) {
    struct Case {
        bool hex;
        bool append;
        const char* before;  // null: no such variable
        const char* stored;
        const char* message;
    };
    // Appending joins the hex text to what is there: "01" and the reply 0A FF give "010AFF". The
    // last row appends to a variable that doesn't exist; its null stored value selects the failure
    // branch below.
    const Case cases[] = {
        {true, false, nullptr, "0AFF", ""},
        {true, true, "01", "010AFF", ""},
        {false, true, nullptr, nullptr, "Exception: Variable 'reply' does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : c.message);
        CanRig rig;
        ASSERT_TRUE(rig.ready);
        rig.answers[0x100] = {frameOf(0x101, CanMsgStandard, {0x0A, 0xFF})};
        rig.cmd->txId = String("0x100");
        rig.cmd->command = String("01");
        rig.cmd->rxId = String("0x101");
        rig.cmd->replyLength = String("2");
        rig.cmd->replyVariable = String("reply");
        rig.cmd->replyAsHex = c.hex;
        rig.cmd->appendReply = c.append;
        if (c.before) rig.s.env->setVariable(String("reply"), Variant(String(c.before)));
        ASSERT_TRUE(rig.run(rig.cmd));
        if (c.stored) {
            EXPECT_EQ(rig.cmd->state(), SeqItemState::Passed) << rig.message(rig.cmd);
            EXPECT_EQ(utf8(rig.s.env->variable(String("reply")).toString()), c.stored);
        } else {
            EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed);
            EXPECT_EQ(rig.message(rig.cmd), c.message);
            // The exchange itself succeeded here and only storing the reply failed, yet the port
            // is closed as after a communication error.
            EXPECT_FALSE(rig.port()->isOpen());
        }
    }
}

TEST(SeqCan, AMismatchIsRetriedAndATimeoutFailsBothClosingThePortUntilTheNextOpen) {
    CanRig rig;
    ASSERT_TRUE(rig.ready);
    // The answer starts with 7F where the mask wants 06, so each attempt gets a reply and none
    // matches.
    rig.answers[0x200] = {frameOf(0x201, CanMsgStandard, {0x7F, 0x00})};
    rig.cmd->txId = String("0x200");
    rig.cmd->command = String("05");
    rig.cmd->rxId = String("0x201");
    rig.cmd->replyLength = String("2");
    rig.cmd->replyMask = String("06 ??");
    rig.cmd->retries = String("2");
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed);
    EXPECT_EQ(rig.message(rig.cmd), "Retry count exceeded.");
    // Two retries come on top of the first attempt, which makes three frames sent, while the
    // counter stops at 2.
    EXPECT_EQ(rig.heard.size(), 3u);
    EXPECT_EQ(rig.cmd->retryCounter(), 2u);
    EXPECT_FALSE(rig.port()->isOpen());
    // The second run finds the port closed by the first and fails with another message; the
    // command step doesn't reopen the port by itself.
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.message(rig.cmd), "CAN port is not open.");

    // Nobody answers: "0" waits through one read only.
    for (const char* limit : {"0", "40"}) {
        // A fresh rig for each limit, since the failure of the one before has closed its port.
        CanRig quiet;
        ASSERT_TRUE(quiet.ready);
        quiet.cmd->command = String("09");
        quiet.cmd->replyLength = String("1");
        quiet.cmd->timeout = String(limit);
        ASSERT_TRUE(quiet.run(quiet.cmd)) << limit;
        EXPECT_EQ(quiet.cmd->state(), SeqItemState::Failed) << limit;
        // The expected text ends with a space, which is part of the message being compared.
        EXPECT_EQ(quiet.message(quiet.cmd), "CAN error: ErrorTimeout ") << limit;
        EXPECT_FALSE(quiet.port()->isOpen()) << limit;
    }

    // With the defaults (no reply length) a frame waiting at the first read
    // is an empty reply that never matches; without one the write result
    // passes the step.
    for (const bool waiting : {true, false}) {
        CanRig defaults;
        ASSERT_TRUE(defaults.ready);
        // This frame is sent before the step runs, so it is already waiting at the first read. The
        // responder can send unasked because the rig's greeting told it where the step's port is.
        if (waiting) defaults.responder->write(frameOf(0x7E8, CanMsgStandard, {1}));
        defaults.cmd->command = String("01");
        ASSERT_TRUE(defaults.run(defaults.cmd)) << waiting;
        EXPECT_EQ(defaults.message(defaults.cmd), waiting ? "Retry count exceeded." : "") << waiting;
        EXPECT_EQ(defaults.cmd->state(), waiting ? SeqItemState::Failed : SeqItemState::Passed) << waiting;
    }
}

TEST(SeqCan, BadSettingsFailBeforeAnythingIsWritten) {
    struct Case {
        const char* portId;
        const char* txId;
        const char* command;
        const char* length;
        bool write;
        bool read;
        const char* message;
    };
    // "x" is no number at all, while 9 is a valid ID with no port behind it, so the two fail with
    // different messages. The row with the bad length has writing switched off, which leaves only
    // the read settings in play.
    const Case cases[] = {
        {"x", "", "01", "", true, true, "Failed to convert port ID to a valid number"},
        {"9", "", "01", "", true, true, "CAN port invalid."},
        {"3", "", "01", "", false, false, "CAN command is not configured for either read or write."},
        {"3", "zz", "01", "", true, true, "Failed to convert CAN Tx ID to a valid number"},
        {"3", "", "01", "many", false, true, "Failed to convert reply length to a valid number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CanRig rig;
        ASSERT_TRUE(rig.ready);
        rig.cmd->portId = String(c.portId);
        rig.cmd->txId = String(c.txId);
        rig.cmd->command = String(c.command);
        rig.cmd->replyLength = String(c.length);
        rig.cmd->writeEnabled = c.write;
        rig.cmd->readEnabled = c.read;
        ASSERT_TRUE(rig.run(rig.cmd));
        EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed);
        EXPECT_EQ(rig.message(rig.cmd), c.message);
        EXPECT_TRUE(rig.heard.empty());
    }
    // A malformed byte string names its fault.
    CanRig rig;
    ASSERT_TRUE(rig.ready);
    rig.cmd->command = String("zz");
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed);
    // Only the presence of a message is checked; the exact texts for bad byte strings are covered
    // by the byte format tests.
    EXPECT_FALSE(rig.message(rig.cmd).empty());
    EXPECT_TRUE(rig.heard.empty());
}

TEST(SeqCan, OpenMakesThePortOfTheChosenAdapterWhichFlushAndCloseThenUse) {
    CanRig rig;
    ASSERT_TRUE(rig.ready);
    auto* open = rig.add<SeqItemCanOpen>("Open");
    auto* flush = rig.add<SeqItemFlushCan>("Flush");
    auto* close = rig.add<SeqItemCanClose>("Close");
    for (SeqItem* step : std::vector<SeqItem*>{open, flush, close}) static_cast<void>(step);
    // All three steps share ID 5, which the rig leaves unused, so no port exists for it until the
    // open step succeeds.
    open->portId = String("5");
    flush->portId = String("5");
    close->portId = String("5");

    // No adapter chosen: no port to make.
    ASSERT_TRUE(rig.run(open));
    EXPECT_EQ(rig.message(open), "CAN port invalid.");
    // Close passes without a port; flush needs one.
    ASSERT_TRUE(rig.run(close));
    EXPECT_EQ(close->state(), SeqItemState::Passed);
    ASSERT_TRUE(rig.run(flush));
    EXPECT_EQ(rig.message(flush), "CAN port invalid.");

    // The UDP adapter's stored device index is taken from the enumeration.
    open->port = CanPortID(String("CAN over UDP"), CanPortID::TypeUdp, 4);
    open->baud = 250000;
    ASSERT_TRUE(rig.run(open));
    EXPECT_EQ(open->state(), SeqItemState::Passed) << rig.message(open);
    EXPECT_EQ(open->port.dev, 0);
    // The raw pointer is kept to compare identities: after reopening and after closing, the
    // environment must still hold this same object.
    CanPort* made = rig.s.env->canPort(5).get();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isOpen());
    ASSERT_TRUE(rig.run(flush));
    EXPECT_EQ(flush->state(), SeqItemState::Passed) << rig.message(flush);
    // An open port of the ID is reopened, not replaced.
    ASSERT_TRUE(rig.run(open));
    EXPECT_EQ(rig.s.env->canPort(5).get(), made);
    ASSERT_TRUE(rig.run(close));
    EXPECT_FALSE(made->isOpen());
    EXPECT_EQ(rig.s.env->canPort(5).get(), made);
    ASSERT_TRUE(rig.run(flush));
    EXPECT_EQ(rig.message(flush), "CAN port is not open.");
    // The rig's own command step is moved to the closed port to show that it refuses the port just
    // as flush does.
    rig.cmd->portId = String("5");
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.message(rig.cmd), "CAN port is not open.");
}

TEST(SeqCan, ThePortAndMessageTypeRowsShowArchiveAndReadBackByName) {
    Sequencer s;
    // The step is created with the model but never appended to it, so this pointer alone keeps it
    // alive in the test.
    SeqItemPtr held(new SeqItemCanOpen(s.model.get()));
    auto* open = static_cast<SeqItemCanOpen*>(held.get());
    open->port = CanPortID(String("CAN over UDP"), CanPortID::TypeUdp, 0);
    PropertyModel model;
    // The rows act on the step itself: what is written through a row below shows up in the step's
    // fields.
    open->defineProperties(model);
    Property* portRow = model.findProperty(String("port_name"));
    ASSERT_NE(portRow, nullptr);
    EXPECT_EQ(utf8(portRow->valueText()), "CAN over UDP");
    // A script sees the archived element's text and can set it back.
    const String xml = portRow->valueVariant().toString();
    EXPECT_NE(utf8(xml).find("<type>12</type>"), std::string::npos) << utf8(xml);
    // Clearing the port first proves that the type seen after the next line was read from the XML
    // and isn't left over.
    open->port = CanPortID();
    portRow->setValueVariant(Variant(xml));
    EXPECT_EQ(open->port.type, CanPortID::TypeUdp);
    // Only the name of a port present stands for a port.
    EXPECT_THROW(portRow->setValue(String("No Such Adapter")), Exception);

    SeqItemPtr cmdHeld(new SeqItemCanCmd(s.model.get()));
    PropertyModel cmdModel;
    cmdHeld->defineProperties(cmdModel);
    Property* type = cmdModel.findProperty(String("can_msgtype_rx"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(utf8(type->valueText()), "Standard");
    type->setValue(String("Extended"));
    EXPECT_EQ(static_cast<SeqItemCanCmd*>(cmdHeld.get())->rxType, CanMsgExtended);
    // An unknown type name is not refused as an unknown port name is. It falls back to Standard
    // and replaces the Extended set just before.
    type->setValue(String("Bogus"));
    EXPECT_EQ(static_cast<SeqItemCanCmd*>(cmdHeld.get())->rxType, CanMsgStandard);
    EXPECT_EQ(utf8(cmdHeld->description()), "CAN Command");

    // The factory finds step classes by these strings. Each step made is put in a SeqItemPtr,
    // which releases it at the end of the pass.
    for (const char* kind : {"SeqItemCanOpen", "SeqItemCanCmd", "SeqItemCanClose", "SeqItemFlushCan"}) {
        SeqItem* made = SeqItemFactory::instance().create(String(kind), s.model.get());
        ASSERT_NE(made, nullptr) << kind;
        SeqItemPtr keep(made);
    }
}

}  // namespace
}  // namespace vorn::seq_tests
