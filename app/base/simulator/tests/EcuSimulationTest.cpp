#include "app/base/simulator/EcuSimulation.h"

#include "app/base/simulator/EcuSimPortFactory.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/protocol/ProtocolFrames.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/services/crypto/Crc16.h"
#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using vorn::testing_support::hex;
using Bytes = std::vector<uint8_t>;

Bytes bytes(std::initializer_list<int> values) {
    return vorn::testing_support::bytes<Bytes>(values);
}

uint8_t xorOf(const Bytes& b) {
    uint8_t x = 0;
    for (uint8_t v : b) x ^= v;
    return x;
}

uint8_t sumOf(const Bytes& b) {
    uint8_t s = 0;
    for (uint8_t v : b) s = uint8_t(s + v);
    return s;
}

// The host side: writes request frames into the port-adapter side and reads
// replies as the comms engine does.
class EcuSimulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        definition = fx::makeDefinition();
        sim = std::make_unique<EcuSimulation>(0);
        sim->setDefinition("COM", definition.get(), fx::protocol());
        fx::fillCalibration(sim->image());
        sim->setHeader(fx::makeHeader(2));
    }
    void TearDown() override {
        sim.reset();
        definition = nullptr;
    }

    Bytes exchange(const Bytes& request, uint32_t replyLength) {
        EXPECT_EQ(sim->write(request), ecu_error::kSuccess);
        return collect(replyLength);
    }
    // Reads until count bytes came or two seconds passed: some answers
    // follow the simulation's own 100 ms wait, and a sanitizer build starts
    // threads slowly.
    Bytes collect(uint32_t count, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
        Bytes reply;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (reply.size() < count && std::chrono::steady_clock::now() < deadline) {
            sim->readAppend(reply, count - uint32_t(reply.size()), always);
            // A refusal is all the answer there is.
            if (reply.size() == 4 && hex(reply) == "FF FF FF FF") break;
        }
        return reply;
    }
    std::string ask(const Bytes& request, uint32_t replyLength) { return hex(exchange(request, replyLength)); }

    // The frame the comms engine sends for a message.
    Bytes encode(uint16_t type, uint32_t address, uint32_t size, const Bytes& data = {}, uint8_t flags = 0) {
        CommsMessage msg;
        msg.type = type;
        msg.dataRef = EcuDataRef{address, size, 0};
        msg.flags = flags;
        msg.data.assign(data.data(), uint32_t(data.size()));
        Bytes out;
        IProtocolVornExtended::instance().encode(fx::protocol(), out, msg);
        return out;
    }

    uint8_t memory(uint32_t address) {
        uint8_t b = 0;
        sim->image().readRange(EcuDataRef{address, 1, 0}, &b);
        return b;
    }

    void waitForComok(uint8_t value) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (memory(fx::kComok) != value && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Answers 31 memory requests so that control bytes are accepted.
    void passComok() {
        for (int i = 0; i < sim::kComokReset; ++i) exchange(bytes({0xC0, 0x30}), 4);
        // The count goes down just after the reply went out.
        waitForComok(0);
        ASSERT_EQ(memory(fx::kComok), 0);
    }

    vorn::PortCanRunCheckerAlways always;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::unique_ptr<EcuSimulation> sim;
};

TEST_F(EcuSimulationTest, OpenReportsMissingDefinitionThenNotRunning) {
    EcuSimulation bare(0);
    EXPECT_EQ(bare.open(), 5u);
    EXPECT_EQ(sim->open(), 3u);
    EXPECT_EQ(sim->reopen(), 3u);
    sim->start();
    EXPECT_EQ(sim->open(), 0u);
    EXPECT_EQ(sim->typeCode(), 3);
    EXPECT_EQ(sim->typeName(), "COM");
    EXPECT_EQ(sim->portSetting(), 150);
}

TEST_F(EcuSimulationTest, InstancesExistOnlyForTheTwoKinds) {
    EXPECT_EQ(EcuSimulation::instance(2), nullptr);
    EXPECT_EQ(EcuSimulation::instance(-1), nullptr);
    EcuSimulation* serial = EcuSimulation::instance(0);
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(EcuSimulation::instance(0), serial);
    EXPECT_EQ(serial->kind(), 0);
    // At exit the threads stop, and the objects stay for windows that
    // still show them.
    serial->setDefinition("COM", definition.get(), fx::protocol());
    serial->start();
    ASSERT_TRUE(serial->isRunning());
    EcuSimulation::stopInstances();
    EXPECT_FALSE(serial->isRunning());
    EXPECT_EQ(EcuSimulation::instance(0), serial);
    EcuSimulation::destroyInstances();
}

TEST_F(EcuSimulationTest, MemoryRequestsInBothFrameForms) {
    sim->start();
    // Password characters "VORN42" at 0x30.
    struct Case {
        const char* what;
        Bytes request;
        uint32_t replyLength;
        std::string reply;
    };
    const Bytes longRead = bytes({0x32, 0x00, 0x30});
    Bytes longReadReply = bytes({0x32, 0x00, 0x30, 'V', 'O', 'R', 'N'});
    longReadReply.push_back(xorOf(longReadReply));
    const Case cases[] = {
        {"short read of one byte", bytes({0xC0, 0x30}), 4, "C0 30 00 56"},
        {"short read of two bytes", bytes({0xE0, 0x31}), 4, "E0 31 4F 52"},
        {"checksummed read of four bytes", longRead, 8, hex(longReadReply)},
        {"short write of one byte", bytes({0x80, 0x60, 0x00, 0x12}), 4, "80 60 00 12"},
        {"short write of two bytes", bytes({0xA0, 0x62, 0x34, 0x56}), 4, "A0 62 34 56"},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(c.request, c.replyLength), c.reply) << c.what;
    EXPECT_EQ(memory(0x60), 0x12);
    EXPECT_EQ(memory(0x62), 0x34);
    EXPECT_EQ(memory(0x63), 0x56);

    // A checksummed write echoes its header and its check byte.
    Bytes write = encode(message_type::kWrite, 0x0100, 4, bytes({1, 2, 3, 4}));
    ASSERT_EQ(write.size(), 8u);
    EXPECT_EQ(ask(write, 4), hex(Bytes{write[0], write[1], write[2], write.back()}));
    EXPECT_EQ(memory(0x0103), 4);
}

TEST_F(EcuSimulationTest, RepliesPassTheEnginesOwnChecks) {
    sim->start();
    const ConnectionProtocol cp = fx::protocol();
    const auto& protocol = IProtocolVornExtended::instance();
    struct Case {
        uint16_t type;
        uint32_t address;
        uint32_t size;
        Bytes data;
        uint8_t flags;
    };
    const Case cases[] = {
        {message_type::kRead, 0x0030, 1, {}, 0},
        {message_type::kRead, 0x0030, 2, {}, 0},
        {message_type::kRead, 0x1F00, 16, {}, 0},
        {message_type::kRead, 0x4000, 8, {}, CommsMessage::kLongForm},
        {message_type::kWrite, 0x0200, 2, bytes({9, 8}), 0},
        {message_type::kWrite, 0x0010, 1, bytes({7}), CommsMessage::kShortForm},
    };
    for (const Case& c : cases) {
        CommsMessage msg;
        msg.type = c.type;
        msg.dataRef = EcuDataRef{c.address, c.size, 0};
        msg.flags = c.flags;
        msg.data.assign(c.data.data(), uint32_t(c.data.size()));
        Bytes request;
        protocol.encode(cp, request, msg);
        const Bytes reply = exchange(request, uint32_t(protocol.replyLength(cp, msg)));
        ASSERT_EQ(reply.size(), std::size_t(protocol.replyLength(cp, msg))) << hex(request);
        EXPECT_TRUE(protocol.replyCheck(cp, msg)(request, reply)) << hex(request) << " -> " << hex(reply);
    }
    EXPECT_EQ(memory(0x0201), 8);
}

TEST_F(EcuSimulationTest, ReadOnlyAnswersMemoryAndRefusesChecksummedWrites) {
    sim->start();
    sim->readOnly = 1;
    EXPECT_EQ(ask(bytes({0x80, 0x30, 0x00, 0x12}), 4), "80 30 00 56");
    EXPECT_EQ(ask(bytes({0xA0, 0x30, 0x12, 0x34}), 4), "A0 30 56 4F");
    EXPECT_EQ(ask(encode(message_type::kWrite, 0x30, 2, bytes({1, 2})), 4), "FF FF FF FF");
    EXPECT_EQ(memory(0x30), 'V');
    EXPECT_EQ(memory(0x31), 'O');
    waitForComok(sim::kComokReset);
    EXPECT_EQ(memory(fx::kComok), sim::kComokReset);
}

TEST_F(EcuSimulationTest, FaultFlagsActOnceEach) {
    sim->start();
    // Dropping the first byte leaves 0x30, the start of a long read whose
    // other bytes never come.
    sim->dropNextByte = 1;
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "FF FF FF FF");
    EXPECT_EQ(sim->dropNextByte.load(), 0);
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");

    // Repeating the first byte makes a read of 0x00C0; the stray 0x30 then
    // starts a request that never completes.
    sim->repeatNextByte = 1;
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 C0 00 00");
    EXPECT_EQ(hex(collect(4)), "FF FF FF FF");
    EXPECT_EQ(sim->repeatNextByte.load(), 0);
    EXPECT_EQ(ask(bytes({0xC0, 0x31}), 4), "C0 31 00 4F");

    // The loop may already wait for the next request when the flag is set;
    // the one after it is slowed.
    sim->slowComms = 1;
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
}

TEST_F(EcuSimulationTest, ComokGatesControlBytesUntil31AnsweredRequests) {
    sim->start();
    EXPECT_EQ(ask(bytes({0x4C}), 4), "FF FF FF FF");
    for (int i = 0; i < 30; ++i) exchange(bytes({0xC0, 0x30}), 4);
    waitForComok(1);
    EXPECT_EQ(memory(fx::kComok), 1);
    // A refusal starts the count again.
    EXPECT_EQ(ask(bytes({0x4C}), 4), "FF FF FF FF");
    waitForComok(sim::kComokReset);
    EXPECT_EQ(memory(fx::kComok), sim::kComokReset);
    passComok();
    // Both regions (0x300 and 0x100 bytes) in blocks of 64.
    EXPECT_EQ(ask(bytes({0x4C}), 4), "00 00 00 10");
    EXPECT_EQ(ask(bytes({sim::kBlockEnd}), 1), "5A");
}

TEST_F(EcuSimulationTest, FixedRegisterWriteGoesToTheSecondRegister) {
    sim->start();
    EXPECT_EQ(ask(bytes({0xA0, 0x20, 0x12, 0x34}), 4), "A0 20 12 34");
    EXPECT_EQ(memory(fx::kFixedRegister0), 0);
    EXPECT_EQ(memory(fx::kFixedRegister0 + 1), 0);
    EXPECT_EQ(memory(fx::kFixedRegister1), 0x12);
    EXPECT_EQ(memory(fx::kFixedRegister1 + 1), 0x34);
}

TEST_F(EcuSimulationTest, WritingFtrAckLeavesItAtOne) {
    sim->start();
    EXPECT_EQ(ask(bytes({0x80, fx::kFtrAck, 0x00, 0x07}), 4), "80 13 00 07");
    EXPECT_EQ(memory(fx::kFtrAck), 1);
}

TEST_F(EcuSimulationTest, SecurityGateAndUnlockSequence) {
    std::vector<bool> changes;
    sim->securedChanged.connect([&](bool secured) { changes.push_back(secured); });
    sim->start();
    sim->setSecured(true);
    EXPECT_TRUE(sim->isSecured());
    EXPECT_EQ(memory(fx::kSecstat) & 0x80, 0x80);

    // The header area answers; the first region right after it does not.
    EXPECT_EQ(ask(bytes({0xFF & (0xC0 | 0x1F), 0x00}), 4), "DF 00 00 " + hex(Bytes{uint8_t(fx::kDefinitionName[0])}));
    EXPECT_EQ(ask(bytes({0xDF, 0x1F}), 4), "FF FF FF FF");
    // Memory outside the regions stays readable.
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");

    auto writeChar = [&](int i, uint8_t d) {
        const uint8_t address = uint8_t(fx::kPasswordChars + uint32_t(i));
        return ask(bytes({0x80, address, 0x00, d}), 4);
    };
    // Out of order: character 3 first restarts, then a full wrong sequence.
    EXPECT_EQ(writeChar(3, 'N'), "80 33 00 4E");
    EXPECT_TRUE(sim->isSecured());
    const std::string wrong = "VORN43";
    for (int i = 0; i < 6; ++i) writeChar(i, uint8_t(wrong[std::size_t(i)]));
    EXPECT_TRUE(sim->isSecured());
    // The echo stored nothing.
    EXPECT_EQ(memory(fx::kPasswordChars + 5), '2');

    for (int i = 0; i < 6; ++i) writeChar(i, uint8_t(fx::kPassword[i]));
    EXPECT_FALSE(sim->isSecured());
    EXPECT_EQ(memory(fx::kSecstat) & 0x80, 0);
    EXPECT_NE(ask(bytes({0xDF, 0x1F}), 4), "FF FF FF FF");
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(EcuSimulationTest, SixthCharacterFFEmptiesMemoryAndStaysSecured) {
    sim->start();
    sim->setSecured(true);
    for (int i = 0; i < 5; ++i)
        exchange(bytes({0x80, int(fx::kPasswordChars) + i, 0x00, uint8_t(fx::kPassword[i])}), 4);
    EXPECT_EQ(ask(bytes({0x80, int(fx::kPasswordChars) + 5, 0x00, 0xFF}), 4), "80 35 00 FF");
    EXPECT_EQ(memory(fx::kPasswordChars), 0);
    EXPECT_EQ(memory(fx::kRegion0 + 1), 0);
    EXPECT_TRUE(sim->isSecured());
}

TEST_F(EcuSimulationTest, SecuredRefusesControlBytes) {
    sim->start();
    passComok();
    sim->setSecured(true);
    EXPECT_EQ(ask(bytes({0x4C}), 4), "FF FF FF FF");
}

TEST_F(EcuSimulationTest, AddressSpaceFrames) {
    sim->start();
    auto blobRead = [](int space, int sizeLog2, uint32_t address) {
        return bytes({0x03, (space << 4) | sizeLog2, int(address >> 24), int((address >> 16) & 0xFF),
                      int((address >> 8) & 0xFF), int(address & 0xFF)});
    };
    auto blobWrite = [](int space, int sizeLog2, uint32_t address, uint8_t fill) {
        Bytes b = bytes({0x02, (space << 4) | sizeLog2, int(address >> 24), int((address >> 16) & 0xFF),
                         int((address >> 8) & 0xFF), int(address & 0xFF)});
        b.insert(b.end(), std::size_t(1) << sizeLog2, fill);
        b.push_back(xorOf(b));
        return b;
    };
    // An untouched space reads zeros.
    Bytes expected = blobRead(fx::kSpaceIndex, 2, 0);
    expected.insert(expected.end(), 4, 0);
    expected.push_back(xorOf(expected));
    EXPECT_EQ(ask(blobRead(fx::kSpaceIndex, 2, 0), 11), hex(expected));

    // A write ending at the declared size is taken; one byte further is not.
    const Bytes fits = blobWrite(fx::kSpaceIndex, 3, fx::kSpaceSize - 8, 0xAB);
    EXPECT_EQ(ask(fits, 7), hex(Bytes(fits.begin(), fits.begin() + 6)) + " " + hex(Bytes{fits.back()}));
    EXPECT_EQ(ask(blobWrite(fx::kSpaceIndex, 3, fx::kSpaceSize - 7, 0xCD), 4), "FF FF FF FF");
    const Bytes back = exchange(blobRead(fx::kSpaceIndex, 3, fx::kSpaceSize - 8), 15);
    ASSERT_EQ(back.size(), 15u);
    EXPECT_EQ(back[6], 0xAB);
    EXPECT_EQ(back[13], 0xAB);
    // The engine's own check accepts the read.
    CommsMessage msg;
    msg.type = frames::kBlobRead;
    msg.dataRef = EcuDataRef{fx::kSpaceSize - 8, 8, 0};
    EXPECT_TRUE(IProtocolVornExtended::instance().replyCheck(fx::protocol(), msg)(
        blobRead(fx::kSpaceIndex, 3, fx::kSpaceSize - 8), back));

    // Unknown spaces are refused; the end frame is echoed.
    EXPECT_EQ(ask(blobRead(5, 2, 0), 4), "FF FF FF FF");
    const Bytes end = bytes({0x02, 0x1F, 0, 0, 0, 0, 0x1D});
    EXPECT_EQ(ask(end, 7), hex(end));
}

TEST_F(EcuSimulationTest, CalibrationFilesRoundTripOnlyForTheSameLayout) {
    vorn::testing_support::TempFolder folder("simcal");
    const vorn::String path = vorn::fromNativePath(folder.file("ecusim.cal"));
    sim->saveCalibration(path);
    ASSERT_TRUE(folder.exists("ecusim.cal"));

    auto other = fx::makeDefinition();
    other->region(1)->setLength(0x80);
    setVynOpener([&](const EcuIdentity&) { return definition; });
    sim->image().clearMemory();
    sim->loadCalibration(path);
    EXPECT_EQ(memory(fx::kRegion0 + 9), fx::patternByte(fx::kRegion0 + 9));
    EXPECT_EQ(memory(fx::kRegion1 + 9), fx::patternByte(fx::kRegion1 + 9));

    // The same file read as a calibration of another layout copies nothing.
    setVynOpener([&](const EcuIdentity&) { return other; });
    sim->image().clearMemory();
    sim->loadCalibration(path);
    EXPECT_EQ(memory(fx::kRegion0 + 9), 0);
    sim->loadCalibration(vorn::fromNativePath(folder.file("missing.cal")));
    setVynOpener(nullptr);
}

TEST_F(EcuSimulationTest, ChecksumsAreTakenBeforeTheSecondFixedRegisterChanges) {
    // The second fixed register inside region 1.
    const uint32_t inRegion = fx::kRegion1 + 0x10;
    definition->ecuRegister(1)->setDataRef({inRegion, 2, 0});
    sim->setDefinition("COM", definition.get(), fx::protocol());
    fx::fillCalibration(sim->image());
    const uint32_t checksumAddress = definition->region(1)->checksumRef().address;
    const uint8_t before = memory(checksumAddress);
    sim->start();
    EXPECT_EQ(ask(bytes({0xA0, 0x20, 0x12, 0x34}), 4), "A0 20 12 34");
    EXPECT_EQ(memory(inRegion), 0x12);
    EXPECT_EQ(memory(checksumAddress), before);
    int fresh = 0;
    ASSERT_TRUE(sim->image().computeChecksum(1, &fresh));
    EXPECT_NE(uint8_t(fresh), before);
}

TEST(EcuSimPortFactoryTest, PortsAreProxiesOverTheSerialSimulation) {
    auto definition = fx::makeDefinition();
    EcuSimPortFactory factory;
    {
        // Without the window's starter the simulation stays stopped.
        auto port = factory.createPort();
        EXPECT_EQ(port->open(), 5u);
        EXPECT_EQ(port->typeCode(), 3);
    }
    int starts = 0;
    EcuSimPortFactory::setStarter([&](EcuSimulation& simulation) {
        ++starts;
        simulation.setDefinition("COM", definition.get(), fx::protocol());
        fx::fillCalibration(simulation.image());
        simulation.start();
    });
    auto port = factory.createPort();
    ASSERT_EQ(port->open(), 0u);
    vorn::PortCanRunCheckerAlways always;
    ASSERT_EQ(port->write(bytes({0xC0, 0x30})), 0u);
    Bytes reply;
    port->readAppend(reply, 4, always);
    EXPECT_EQ(hex(reply), "C0 30 00 56");
    port.reset();
    // The simulation outlives its ports and is not started twice.
    EXPECT_TRUE(EcuSimulation::instance(0)->isRunning());
    factory.createPort();
    EXPECT_EQ(starts, 1);
    EcuSimPortFactory::setStarter(nullptr);
    EcuSimulation::destroyInstances();
}

// The comms thread asks for the port; the simulation is started and the
// proxy made on the GUI thread, which runs its loop meanwhile.
TEST(EcuSimPortFactoryTest, APortAskedForOnAnotherThreadIsMadeOnTheGuiThread) {
    auto definition = fx::makeDefinition();
    std::atomic<int> startsOnGui{0}, startsElsewhere{0};
    EcuSimPortFactory::setStarter([&](EcuSimulation& simulation) {
        (wxThread::IsMain() ? startsOnGui : startsElsewhere)++;
        simulation.setDefinition("COM", definition.get(), fx::protocol());
        simulation.start();
    });
    EcuSimPortFactory::Settings settings;
    settings.timeoutMultiplier = 2.5;
    auto factory = std::make_shared<EcuSimPortFactory>(settings);
    EXPECT_EQ(factory->portName(), vorn::String("ECU Simulator"));
    EXPECT_EQ(factory->portType(), 3);
    EXPECT_EQ(factory->timeoutMultiplier(), 2.5);
    std::unique_ptr<vorncom::comms::Port> port;
    std::atomic<bool> done{false};
    std::thread comms([&] {
        port = factory->createPort();
        done = true;
    });
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return done.load(); }));
    comms.join();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->open(), 0u);
    EXPECT_EQ(startsOnGui.load(), 1);
    EXPECT_EQ(startsElsewhere.load(), 0);
    port.reset();
    EcuSimPortFactory::setStarter(nullptr);
    EcuSimulation::destroyInstances();
}

TEST_F(EcuSimulationTest, SerialNumberIsStoredBigEndianInItsObject) {
    sim->setSerialNumber(0x12345678u, 0x9ABCDEF0u);
    // The object is four bytes long: the low half, most significant first.
    EXPECT_EQ(hex(sim->image().readRange(EcuDataRef{fx::kSerialNumber, 4, 0})), "12 34 56 78");
    // A new definition writes the stored number again.
    sim->image().clearMemory();
    auto again = fx::makeDefinition();
    sim->setDefinition("COM", again.get(), fx::protocol());
    EXPECT_EQ(hex(sim->image().readRange(EcuDataRef{fx::kSerialNumber, 4, 0})), "12 34 56 78");
    sim->setDefinition("COM", definition.get(), fx::protocol());
}

TEST_F(EcuSimulationTest, StoppedSimulationLetsTheHostTimeOut) {
    sim->start();
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");
    sim->stopAndJoin();
    sim->write(bytes({0xC0, 0x30}));
    Bytes reply;
    const EcuError result = sim->readAppend(reply, 4, always);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(result, ecu_error::kTimeout);
}

// The external port: a real line between the simulated ECU and a host. The
// test plays the host on the far end.
class Line : public comms::PortAdapter {
public:
    void onTransmit() override {}
    void onReceive() override {}
    void setBaudRate(int rate) override {
        std::lock_guard lock(m_mutex);
        m_rates.push_back(rate);
    }
    std::vector<int> rates() {
        std::lock_guard lock(m_mutex);
        return m_rates;
    }
    // The host's side.
    std::string ask(const Bytes& request, uint32_t count) {
        putReceived(request);
        Bytes reply;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (reply.size() < count && std::chrono::steady_clock::now() < deadline)
            takeTransmitted(reply, count - uint32_t(reply.size()));
        return hex(reply);
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_rates;
};

TEST_F(EcuSimulationTest, QvBaudExSwitchesAnExternalPortAndFallsBackWhenQuiet) {
    auto codes = std::make_unique<Enumeration>(definition.get());
    codes->addEntry(vorn::String(L"9600"), Var(0));
    codes->addEntry(vorn::String(L"115200"), Var(1));
    codes->addEntry(vorn::String(L"fast"), Var(2));
    definition->enumerations().append(std::move(codes));
    definition->findChannelByName(vorn::String(L"QVBaudEx"))->setEnumerationIndex(definition->enumerations().count() - 1);
    sim->setDefinition("COM", definition.get(), fx::protocol());
    std::vector<std::string> texts;
    sim->statusText.connect([&](const vorn::String& text) { texts.emplace_back(text.utf8_str()); });

    auto owned = std::make_unique<Line>();
    Line* line = owned.get();
    sim->setExternalPort(std::move(owned));
    sim->setBaudResetIdleTime(std::chrono::milliseconds(400));
    sim->start();
    // The in-process side is not used while a line is attached.
    EXPECT_EQ(line->ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");
    EXPECT_EQ(line->ask(bytes({0x80, fx::kQvBaudEx, 0x00, 0x01}), 4), "80 16 00 01");
    EXPECT_EQ(line->ask(bytes({0x80, fx::kQvBaudEx, 0x00, 0x01}), 4), "80 16 00 01");
    EXPECT_EQ(line->rates(), (std::vector<int>{38400, 115200}));
    EXPECT_EQ(sim->lastAppliedBaudRate(), 115200);
    // Quiet: back to the configured rate.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return line->rates().size() == 3; }));
    EXPECT_EQ(line->rates().back(), 38400);
    // A code without a number entry returns to the configured rate as well.
    line->ask(bytes({0x80, fx::kQvBaudEx, 0x00, 0x01}), 4);
    line->ask(bytes({0x80, fx::kQvBaudEx, 0x00, 0x02}), 4);
    EXPECT_EQ(line->rates(), (std::vector<int>{38400, 115200, 38400, 115200, 38400}));
    vorn::testing_support::runLoopUntil([&] { return texts.size() >= 5; });
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Simulator baud rate reset to 38400");
    EXPECT_EQ(texts[1], "Simulator baud rate set to 115200");
    EXPECT_EQ(texts[2], "Simulator baud rate reset to 38400");
}

// ---- block transfers ----

class EcuSimulationBlocksTest : public EcuSimulationTest {
protected:
    static constexpr uint32_t kBlock = 64;

    Bytes block(uint32_t offset, uint32_t length, bool goodChecksum = true) {
        Bytes b(kBlock, 0);
        for (uint32_t i = 0; i < length; ++i) b[i] = uint8_t(0x40 + offset + i);
        b.push_back(uint8_t(sumOf(Bytes(b.begin(), b.begin() + kBlock)) + (goodChecksum ? 0 : 1)));
        return b;
    }
    Bytes startCommand(uint8_t control, uint32_t count) {
        return bytes({control, int((count >> 16) & 0xFF), int((count >> 8) & 0xFF), int(count & 0xFF)});
    }
};

TEST_F(EcuSimulationBlocksTest, ReceivesCalibrationBlocksWithRepeatsAndAPartialLastBlock) {
    // A first region of 200 bytes: four blocks, the last of 8 bytes; the
    // second region takes no part in transfers.
    definition->region(0)->setLength(200);
    definition->region(1)->setKind(5);
    sim->setDefinition("COM", definition.get(), fx::protocol());
    sim->start();
    passComok();
    EXPECT_EQ(ask(startCommand(0x5C, 3), 4), "FF FF FF FF");
    passComok();
    EXPECT_EQ(ask(startCommand(0x5C, 4), 4), "5C 00 00 04");
    EXPECT_EQ(ask(bytes({sim::kBlockGo}), 1), "47");
    EXPECT_EQ(ask(block(0, kBlock), 1), "47");
    EXPECT_EQ(ask(block(64, kBlock), 1), "47");
    EXPECT_EQ(ask(block(128, kBlock, false), 1), "66");
    EXPECT_EQ(ask(block(128, kBlock), 1), "47");
    const uint8_t after = memory(fx::kRegion0 + 200);
    EXPECT_EQ(ask(block(192, kBlock), 1), "5A");
    for (uint32_t i : {0u, 63u, 64u, 150u, 199u}) EXPECT_EQ(memory(fx::kRegion0 + i), uint8_t(0x40 + i)) << i;
    EXPECT_EQ(memory(fx::kRegion0 + 200), after);
    EXPECT_EQ(sim->state(), SimState::Idle);
}

TEST_F(EcuSimulationBlocksTest, ReceivedCalibrationBlocksFillEveryRegionInTurn) {
    // 200 + 256 bytes: eight blocks; the fourth carries the first region's
    // last 8 bytes and the second region's first 56.
    definition->region(0)->setLength(200);
    sim->setDefinition("COM", definition.get(), fx::protocol());
    sim->start();
    passComok();
    EXPECT_EQ(ask(startCommand(0x5C, 8), 4), "5C 00 00 08");
    EXPECT_EQ(ask(bytes({sim::kBlockGo}), 1), "47");
    for (uint32_t b = 0; b < 8; ++b) {
        const uint32_t offset = b * kBlock;
        const uint32_t length = b == 7 ? 456 - offset : kBlock;
        EXPECT_EQ(ask(block(offset, length), 1), b == 7 ? "5A" : "47") << b;
    }
    for (uint32_t i : {0u, 199u}) EXPECT_EQ(memory(fx::kRegion0 + i), uint8_t(0x40 + i)) << i;
    for (uint32_t i : {0u, 55u, 56u, 255u}) EXPECT_EQ(memory(fx::kRegion1 + i), uint8_t(0x40 + 200 + i)) << i;
    EXPECT_EQ(sim->state(), SimState::Idle);
}

TEST_F(EcuSimulationBlocksTest, EarlyAbortOrEndIsEchoed) {
    sim->image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &sim::kIspEnableValue);
    sim->start();
    // Both regions move: 1024 bytes in 16 blocks.
    for (const Bytes& start : {startCommand(0x5C, 16), startCommand(0x58, 4)}) {
        for (uint8_t stop : {sim::kBlockAbort, sim::kBlockEnd}) {
            SCOPED_TRACE(hex(start) + " then " + hex(Bytes{stop}));
            passComok();
            EXPECT_EQ(ask(start, 4), hex(start));
            EXPECT_EQ(ask(bytes({sim::kBlockGo}), 1), "47");
            EXPECT_EQ(ask(block(0, kBlock), 1), "47");
            EXPECT_EQ(ask(bytes({stop}), 1), hex(Bytes{stop}));
            // Back in the request loop.
            EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");
        }
    }
}

TEST_F(EcuSimulationBlocksTest, SendsCalibrationBlocksWithRepeatAndZeroBlocksAfterTheEnd) {
    sim->setHeader(fx::makeHeader(2, true));
    sim->start();
    passComok();
    // Both regions, one after the other: 0x300 + 0x100 bytes, 16 blocks.
    EXPECT_EQ(ask(bytes({0x4C}), 4), "00 00 00 10");
    EXPECT_EQ(sim->state(), SimState::SendCalibrationBlocks);
    const Bytes first = exchange(bytes({sim::kBlockGo}), kBlock + 1);
    ASSERT_EQ(first.size(), kBlock + 1);
    EXPECT_EQ(first[0], fx::patternByte(fx::kRegion0));
    EXPECT_EQ(first.back(), uint8_t(vorn::crc16Ccitt(first.data(), kBlock)));
    EXPECT_EQ(exchange(bytes({sim::kBlockRepeat}), kBlock + 1), first);
    Bytes last;
    for (int i = 1; i < 12; ++i) last = exchange(bytes({sim::kBlockGo}), kBlock + 1);
    EXPECT_EQ(last[kBlock - 2], fx::patternByte(fx::kRegion0 + 0x300 - 2));
    for (uint32_t i = 0; i < 4; ++i) {
        last = exchange(bytes({sim::kBlockGo}), kBlock + 1);
        ASSERT_EQ(last.size(), kBlock + 1);
        EXPECT_EQ(last[1], fx::patternByte(fx::kRegion1 + i * kBlock + 1)) << i;
    }
    const Bytes beyond = exchange(bytes({sim::kBlockGo}), kBlock + 1);
    EXPECT_EQ(beyond, [] {
        Bytes z(kBlock + 1, 0);
        z.back() = uint8_t(vorn::crc16Ccitt(z.data(), kBlock));
        return z;
    }());
    EXPECT_EQ(ask(bytes({sim::kBlockEnd}), 1), "5A");
}

TEST_F(EcuSimulationBlocksTest, IspImageNeedsTheEnableValue) {
    vorn::testing_support::TempFolder data("simisp");
    vorn::setAppFolderOverride(1, vorn::fromNativePath(data.str()));
    bool received = false;
    sim->ispImageReceived.connect([&] { received = true; });
    sim->start();
    passComok();
    EXPECT_EQ(ask(startCommand(0x58, 2), 4), "FF FF FF FF");
    sim->image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &sim::kIspEnableValue);
    passComok();
    EXPECT_EQ(ask(startCommand(0x58, 2), 4), "58 00 00 02");
    EXPECT_EQ(ask(bytes({sim::kBlockGo}), 1), "47");
    EXPECT_EQ(ask(block(0, kBlock, false), 1), "66");
    EXPECT_EQ(ask(block(0, kBlock), 1), "47");
    EXPECT_EQ(ask(block(64, kBlock), 1), "5A");
    const Bytes image = sim->ispImage();
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(image[0], 0x40);
    EXPECT_EQ(image[127], uint8_t(0x40 + 127));
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return received; }));
    // The image is stored and the simulation runs again.
    const std::string stored = data.get("Zol/Calvix/SimISP.fin");
    EXPECT_EQ(stored, std::string(image.begin(), image.end()));
    EXPECT_TRUE(sim->isRunning());
    EXPECT_EQ(ask(bytes({0xC0, 0x30}), 4), "C0 30 00 56");
    vorn::setAppFolderOverride(1, vorn::String());
}

TEST_F(EcuSimulationBlocksTest, IspTransferRefusesAQuietStartAndOversizedImages) {
    sim->image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &sim::kIspEnableValue);
    sim->start();
    passComok();
    // 0xFFFFFF blocks of 64 bytes exceed 64 MiB.
    EXPECT_EQ(ask(startCommand(0x58, 0xFFFFFF), 4), "FF FF FF FF");
    passComok();
    EXPECT_EQ(ask(startCommand(0x58, 1), 4), "58 00 00 01");
    EXPECT_EQ(hex(collect(4)), "FF FF FF FF");
}

TEST_F(EcuSimulationBlocksTest, ProgrammingKindsUse64ByteBlocksWithoutHeaderSize) {
    EcuSimHeader header = fx::makeHeader(3);
    EXPECT_EQ((sim->setHeader(header), sim->blockSize(false)), 512u);
    header.bytes[sim::kHeaderFlagsByte] &= uint8_t(~sim::kHeaderBlockSizeFlag);
    sim->setHeader(header);
    EXPECT_EQ(sim->blockSize(false), 256u);
    EXPECT_EQ(sim->blockSize(true), 64u);
    header.bytes[sim::kHeaderFlagsByte] = 0x86 | sim::kHeaderCrcFlag;
    sim->setHeader(header);
    EXPECT_EQ(sim->blockChecksum(bytes({1, 2, 3}).data(), 3), 6);
    header = fx::makeHeader(7);
    sim->setHeader(header);
    EXPECT_EQ(sim->blockSize(true), 0u);
}

TEST_F(EcuSimulationBlocksTest, LoggerMemoryImages) {
    // Without files: the default image whose channels all name Run Time.
    const Bytes fallback = sim->loggerImage();
    ASSERT_EQ(fallback.size(), sim::kDefaultLoggerImageSize);
    EXPECT_EQ(std::string(fallback.begin(), fallback.begin() + 22), "ECU LOGGING FILE V0.01");
    EXPECT_EQ(fallback[22], 0x1A);
    EXPECT_EQ(fallback[23], 15);
    const uint16_t runTime = EcuComCode::fromDataRef(EcuDataRef{fx::kRunTime, 2, 0}).toCc16();
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(fallback[std::size_t(26 + 4 * i)], runTime >> 8);
        EXPECT_EQ(fallback[std::size_t(27 + 4 * i)], runTime & 0xFF);
        EXPECT_EQ(fallback[std::size_t(29 + 4 * i)], i < 7 ? 1 : 8);
    }

    vorn::testing_support::TempFolder folder("simlog");
    folder.put("setup.bin", std::string(100, 's'));
    folder.put("log.bin", std::string(1000, 'l'));
    sim->setFilePath(EcuSimulation::kRawSetup, vorn::fromNativePath(folder.file("setup.bin")));
    sim->setFilePath(EcuSimulation::kRawLog, vorn::fromNativePath(folder.file("log.bin")));
    const Bytes both = sim->loggerImage();
    ASSERT_EQ(both.size(), 1144u);
    EXPECT_EQ(std::string(both.begin(), both.begin() + 24), std::string("ECU LOG AND SETUP 00v01\x1A", 24));
    EXPECT_EQ(hex(Bytes(both.begin() + 24, both.begin() + 44)),
              "2C 00 00 00 00 00 00 00 01 00 00 00 90 00 00 00 00 00 00 00");
    EXPECT_EQ(both[44], 's');
    EXPECT_EQ(both[143], 's');
    EXPECT_EQ(both[144], 'l');

    sim->setFilePath(EcuSimulation::kRawSetup, vorn::String());
    EXPECT_EQ(sim->loggerImage(), Bytes(1000, 'l'));
    sim->setFilePath(EcuSimulation::kRawLog, vorn::fromNativePath(folder.file("missing.bin")));
    EXPECT_EQ(sim->loggerImage().size(), sim::kDefaultLoggerImageSize);

    // Served in blocks through the control byte.
    sim->setFilePath(EcuSimulation::kRawLog, vorn::fromNativePath(folder.file("log.bin")));
    sim->start();
    passComok();
    EXPECT_EQ(ask(bytes({0x48}), 4), "00 00 00 10");  // 1000 bytes in 64-byte blocks
    const Bytes first = exchange(bytes({sim::kBlockGo}), kBlock + 1);
    Bytes expected(kBlock, 'l');
    expected.push_back(sumOf(expected));
    EXPECT_EQ(first, expected);
    EXPECT_EQ(ask(bytes({sim::kBlockAbort}), 1), "58");
}

// The set-up and log files may lie in folders and carry names beyond ASCII.
TEST_F(EcuSimulationBlocksTest, LoggerMemoryImagesFromFilesNamedBeyondAscii) {
    vorn::testing_support::TempFolder folder("simlog");
    const struct {
        const char* setup;
        const char* log;
    } cases[] = {
        {"Übung ø/kalibrierung-é setup.bin", "Übung ø/kalibrierung-é log.bin"},
        {"zweite-ß日本/café.fin", "hömé ü/日本 log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        for (const char* name : {c.setup, c.log})
            std::filesystem::create_directories((folder.path() / name).parent_path());
        folder.put(c.setup, std::string(100, 's'));
        folder.put(c.log, std::string(1000, 'l'));
        sim->setFilePath(EcuSimulation::kRawSetup, vorn::fromFsPath(folder.path() / c.setup));
        sim->setFilePath(EcuSimulation::kRawLog, vorn::fromFsPath(folder.path() / c.log));
        const Bytes both = sim->loggerImage();
        ASSERT_EQ(both.size(), 1144u);
        EXPECT_EQ(both[44], 's');
        EXPECT_EQ(both[144], 'l');
        sim->setFilePath(EcuSimulation::kRawSetup, vorn::String());
        EXPECT_EQ(sim->loggerImage(), Bytes(1000, 'l'));
    }
}

TEST_F(EcuSimulationBlocksTest, FirmwareWithoutAFileHasNoBlocks) {
    sim->start();
    passComok();
    EXPECT_EQ(ask(bytes({0x4A}), 4), "00 00 00 00");
    EXPECT_EQ(ask(bytes({sim::kBlockEnd}), 1), "5A");
    passComok();
    vorn::testing_support::TempFolder folder("simfw");
    folder.put("boot.bin", std::string(130, 'b'));
    sim->setFilePath(EcuSimulation::kBootloader, vorn::fromNativePath(folder.file("boot.bin")));
    EXPECT_EQ(ask(bytes({0x4E}), 4), "00 00 00 03");
    EXPECT_EQ(ask(bytes({sim::kBlockEnd}), 1), "5A");
}

TEST_F(EcuSimulationTest, LogBufferReadAppendsTheNamedChannels) {
    const uint16_t code = EcuComCode::fromDataRef(EcuDataRef{fx::kMapValue, 2, 0}).toCc16();
    const uint8_t entry[2] = {uint8_t(code >> 8), uint8_t(code)};
    sim->image().writeRange(EcuDataRef{fx::kLogBuffer + 2, 2, 0}, entry);
    sim->start();
    passComok();
    // Entry 0 is zero and adds nothing; entry 1 names the 2-byte channel.
    EXPECT_EQ(ask(bytes({0x60}), 3),
              "60 " + hex(Bytes{fx::patternByte(fx::kMapValue), fx::patternByte(fx::kMapValue + 1)}));
    passComok();
    EXPECT_EQ(ask(bytes({0x60 | fx::kLogBufferEntries}), 4), "FF FF FF FF");
}

}  // namespace
}  // namespace vorncom
