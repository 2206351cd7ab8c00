// The serial port steps against a pseudo-terminal whose master plays a
// device answering from a table: the reply length and mask, retries, the
// reply timeout, a port closed after a failure and opened again by the
// next command, and the failures before anything is written.
#include "app/base/sequencer/SeqSerialItems.h"
#include "app/base/sequencer/tests/SequencerFixture.h"

#include "framework/services/ports/SerialPortAsync.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PtyPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

namespace vorn::seq_tests {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// Joins an Open and a Cmd step on port "3" with the device end of a pseudo-terminal. Open runs
// first in the tests because it puts the port's name and settings into the environment, where the
// Cmd step finds them, also when it has to open the port again. The steps run one at a time
// through run(), which plays the device while the loop turns.
struct SerialRig {
    SerialRig() {
        open = add<SeqItemSerialOpen>("Open");
        open->portId = String("3");
        open->portName = String::FromUTF8(pty.slave.c_str());
        open->baud = String("19200");
        cmd = add<SeqItemSerialCmd>("Cmd");
        cmd->portId = String("3");
    }
    template <class T>
    T* add(const char* name) {
        auto* step = new T(s.model.get());
        step->setName(String(name));
        // Held by a counted pointer before the model gets it; the returned raw pointer relies on
        // the model keeping the step.
        SeqItemPtr item(step);
        s.model->appendItem(item);
        return step;
    }
    // Runs the step alone while the device answers each command it knows
    // from the table; true once the run ended.
    bool run(SeqItem* step, std::chrono::milliseconds limit = 10s) {
        s.controller->runSingle(s.model->indexOf(step));
        return runLoopUntil(
            [&] {
                // Bytes can arrive in pieces, so they are collected until a whole command is
                // there.
                heard += pty.drain();
                for (const auto& [command, reply] : answers) {
                    // rfind with position 0 matches only at the front. Two 05 bytes in a row give
                    // two replies and raise commands by 2. Bytes that start no known command stay
                    // in heard and block what follows them. A table key must not be empty, since
                    // an empty one would match without end.
                    while (heard.rfind(command, 0) == 0) {
                        heard.erase(0, command.size());
                        ++commands;
                        pty.send(reply);
                    }
                }
                return !s.controller->running();
            },
            limit);
    }
    std::shared_ptr<SerialPortAsync> port() { return s.env->serialPort(3); }
    std::string message(SeqItem* step) const { return utf8(step->resultMessage()); }

    // As the first member it is destroyed last, after the Sequencer whose environment may still
    // hold a port open on the slave end.
    testing_support::PtyPair pty;
    Sequencer s;
    SeqItemSerialOpen* open = nullptr;
    SeqItemSerialCmd* cmd = nullptr;
    std::map<std::string, std::string> answers;
    std::string heard;
    int commands = 0;
};

TEST(SeqSerial, ACommandWaitsForItsReplyChecksTheMaskAndStoresTheWholeReply) {
    SerialRig rig;
    ASSERT_FALSE(rig.pty.slave.empty());
    ASSERT_TRUE(rig.run(rig.open));
    ASSERT_EQ(rig.open->state(), SeqItemState::Passed) << rig.message(rig.open);
    ASSERT_TRUE(rig.port() && rig.port()->isOpen());
    EXPECT_EQ(rig.s.env->serialPortSettings(3).baud, 19200u);
    EXPECT_EQ(utf8(rig.s.env->serialPortName(3)), rig.pty.slave);

    // The key is the raw form of the command's hex text "01 02". The reply is six bytes, longer
    // than both the reply length of 4 and the three-byte mask, to show what happens to the
    // surplus.
    rig.answers = {{std::string("\x01\x02", 2), std::string("\xAA\x11\xBB\x22\x33\x44", 6)}};
    rig.cmd->command = String("01 02");
    rig.cmd->replyLength = String("4");
    rig.cmd->replyMask = String("AA ?? BB");
    rig.cmd->replyVariable = String("reply");
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Passed) << rig.message(rig.cmd);
    const Variant reply = rig.s.env->variable(String("reply"));
    EXPECT_EQ(reply.type(), Variant::Bytes);
    EXPECT_EQ(reply.toBytes(), (std::vector<uint8_t>{0xAA, 0x11, 0xBB, 0x22, 0x33, 0x44}));
    EXPECT_TRUE(rig.port()->isOpen());

    // No reply length: done once the bytes are written.
    rig.answers.clear();
    rig.cmd->replyLength = String();
    rig.cmd->command = String("7f");
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Passed) << rig.message(rig.cmd);
    // The step passes when its write is done, which can be before the byte shows up at the master,
    // so the loop keeps draining.
    EXPECT_TRUE(runLoopUntil([&] { return (rig.heard += rig.pty.drain()) == "\x7f"; }, 30s)) << rig.heard;
}

TEST(SeqSerial, AMismatchIsRetriedThenFailsAndClosesThePortWhichTheNextCommandReopens) {
    SerialRig rig;
    ASSERT_FALSE(rig.pty.slave.empty());
    ASSERT_TRUE(rig.run(rig.open));
    // The explicit length matters: built from the literal alone, the string would end at the first
    // zero byte and the device would send nothing.
    rig.answers = {{std::string("\x05", 1), std::string("\x00\x00", 2)}};
    rig.cmd->command = String("05");
    rig.cmd->replyLength = String("2");
    rig.cmd->replyMask = String("06 ??");
    // Two retries come on top of the first attempt, so the device sees 1 + 2 = 3 commands. Byte 0
    // of the reply is 00 where the mask wants 06, so all of them fail.
    rig.cmd->retries = String("2");
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed);
    EXPECT_EQ(rig.message(rig.cmd), "Retry count exceeded.");
    EXPECT_EQ(rig.commands, 3);
    // The step's message names just the spent retries; the reason for the mismatch is found in the
    // trace.
    EXPECT_TRUE(rig.s.traced("Unexpected value in byte"));
    EXPECT_FALSE(rig.port()->isOpen());

    // The next run reopens the port from the kept name and settings, and
    // counts its retries from 0 again.
    rig.answers = {{std::string("\x05", 1), std::string("\x06\x01", 2)}};
    rig.commands = 0;
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Passed) << rig.message(rig.cmd);
    EXPECT_EQ(rig.commands, 1);
    EXPECT_EQ(rig.cmd->retryCounter(), 0u);
    EXPECT_TRUE(rig.port()->isOpen());
}

TEST(SeqSerial, ATimeoutIsASerialErrorAndClosesThePort) {
    SerialRig rig;
    ASSERT_FALSE(rig.pty.slave.empty());
    ASSERT_TRUE(rig.run(rig.open));
    // The answer table is empty, so no reply comes. A timeout of "0" does not mean waiting
    // forever: it ends in the same error as "50". The first pass leaves the port closed, so the
    // second also relies on the command opening it again.
    for (const char* limit : {"0", "50"}) {
        rig.cmd->command = String("09");
        rig.cmd->replyLength = String("1");
        rig.cmd->timeout = String(limit);
        ASSERT_TRUE(rig.run(rig.cmd)) << limit;
        EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed) << limit;
        // The trailing space belongs to the text, as serialErrorText() puts one after each flag
        // name.
        EXPECT_EQ(rig.message(rig.cmd), "Serial error: ErrorTimeout ") << limit;
        EXPECT_FALSE(rig.port()->isOpen()) << limit;
    }
}

TEST(SeqSerial, BadSettingsFailBeforeAnythingIsWritten) {
    struct Case {
        const char* portId;
        const char* command;
        const char* length;
        const char* message;
    };
    // "$(missing" is an unclosed macro, so expansion fails before the hex text is looked at. "9"
    // is a valid number, but no port was set up under it, which gives a different message from the
    // unreadable "x".
    const Case cases[] = {
        {"x", "01", "", "Failed to convert port ID to a valid number"},
        {"3", "", "", "No command to write and reply length is zero."},
        {"3", "$(missing", "", "Macro formatting failed on command."},
        {"3", "01", "many", "Failed to convert reply length to a valid number"},
        {"9", "01", "", "Serial port invalid."},
    };
    for (const Case& c : cases) {
        SerialRig rig;
        ASSERT_FALSE(rig.pty.slave.empty());
        // The port is opened first, so a failure comes from the Cmd step's own settings and not
        // from a port that lacks a name.
        ASSERT_TRUE(rig.run(rig.open));
        rig.cmd->portId = String(c.portId);
        rig.cmd->command = String(c.command);
        rig.cmd->replyLength = String(c.length);
        ASSERT_TRUE(rig.run(rig.cmd)) << c.message;
        EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed) << c.message;
        EXPECT_EQ(rig.message(rig.cmd), c.message);
        EXPECT_EQ(rig.pty.drain(), "") << c.message;
    }
    // A malformed command names its fault; a port never opened closes fine.
    SerialRig rig;
    ASSERT_TRUE(rig.run(rig.open));
    rig.cmd->command = String("zz");
    ASSERT_TRUE(rig.run(rig.cmd));
    EXPECT_EQ(rig.cmd->state(), SeqItemState::Failed);
    EXPECT_FALSE(rig.message(rig.cmd).empty());
    auto* close = rig.add<SeqItemSerialClose>("Close");
    close->portId = String("12");
    ASSERT_TRUE(rig.run(close));
    EXPECT_EQ(close->state(), SeqItemState::Passed);
    close->portId = String("3");
    // Replaces the malformed text with a command that needs no reply. It passes once written and
    // leaves the port open, so the Close step that follows has something to close.
    rig.cmd->command = String("01");
    ASSERT_TRUE(rig.run(rig.cmd));
    ASSERT_TRUE(rig.port()->isOpen());
    ASSERT_TRUE(rig.run(close));
    EXPECT_FALSE(rig.port()->isOpen());
    // A device that is not there.
    rig.open->portName = String("/dev/ttyCalvixMissing7");
    ASSERT_TRUE(rig.run(rig.open));
    EXPECT_EQ(rig.message(rig.open), "Serial port could not be opened.");
}

TEST(SeqSerial, ErrorFlagsReadInTheirTableOrder) {
    EXPECT_EQ(utf8(serialErrorText(ErrorNone)), "ErrorNone ");
    EXPECT_EQ(utf8(serialErrorText(ErrorTimeout)), "ErrorTimeout ");
    // The flags are combined in another order than they are printed, so the text follows the table
    // and not the caller.
    EXPECT_EQ(utf8(serialErrorText(ErrorInvalidPort | ErrorPortInUse | ErrorRxOver)),
              "ErrorRxOver ErrorPortInUse ErrorInvalidPort ");
    EXPECT_EQ(utf8(serialErrorText(ErrorFailed | ErrorIo)), "ErrorIo ErrorFailed ");
    EXPECT_EQ(utf8(EnumRegistry<SerialPortBase::Parity>::instance().text(SerialPortBase::Parity::Even)), "Even");
    // The registry's text may differ from the enumerator's name: OnePointFive reads as "1.5".
    EXPECT_EQ(utf8(EnumRegistry<SerialPortBase::StopBits>::instance().text(SerialPortBase::StopBits::OnePointFive)),
              "1.5");
}

}  // namespace
}  // namespace vorn::seq_tests
