// The comms engine on a COM port adapter over a pseudo-terminal, the
// simulated ECU on a second one, and a bridge thread copying bytes between
// the two masters: the serial road as a real cable would carry it. The
// disabled benchmark at the end compares block transfers over this road
// with the same bytes moved by a bare loop (run it with
// --gtest_also_run_disabled_tests --gtest_filter=SerialLinkBench.*).

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/ports/SerialPortAdapters.h"
#include "ecu/comms/requests/BlockXferRequest.h"
#include "ecu/comms/requests/IdentifyRequest.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/operations/EcuValueOps.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PtyPair.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using comms::BlockXferRequest;
using vorn::testing_support::PtyPair;
using vorn::testing_support::runLoopUntil;

// Copies whatever one master reads to the other, both ways, until stopped.
class Bridge {
public:
    // The thread starts inside the initialiser list, so m_thread has to stay the last member
    // declared: members are initialised in declaration order, and run() reads both descriptors and
    // m_stop straight away.
    Bridge(int a, int b) : m_a(a), m_b(b), m_thread([this] { run(); }) {}
    ~Bridge() {
        // The flag goes up before the join, as run() leaves its loop when it next tests it. An
        // idle bridge is waiting in poll for at most 20 ms, which bounds that delay.
        m_stop = true;
        m_thread.join();
    }

private:
    static void copy(int from, int to) {
        uint8_t buffer[4096];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        // A write may take part of the buffer, so the loop carries on from where it stopped: of
        // 300 bytes read with 200 accepted, the next write sends 100 from offset 200. A read that
        // returns 0 or an error skips the loop.
        for (ssize_t done = 0; n > 0 && done < n;) {
            const ssize_t w = ::write(to, buffer + done, std::size_t(n - done));
            // When nothing is accepted, the same bytes are offered again after a short sleep, so a
            // full pty slows the bridge down but loses no data.
            if (w > 0)
                done += w;
            else
                std::this_thread::sleep_for(100us);
        }
    }
    void run() {
        while (!m_stop.load()) {
            pollfd fds[2] = {{m_a, POLLIN, 0}, {m_b, POLLIN, 0}};
            // A time-out and a poll error both lead back to the test of m_stop, which is how a
            // silent line still lets the bridge stop.
            if (::poll(fds, 2, 20) <= 0) continue;
            if (fds[0].revents & POLLIN) copy(m_a, m_b);
            if (fds[1].revents & POLLIN) copy(m_b, m_a);
        }
    }

    int m_a, m_b;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A pty keeps no parity: the links here run 8N1 at the factory's time-outs.
vorn::SerialPortBase::Settings linkSettings() {
    // This is the rate at which the ports in these tests are opened, on either side. It need not
    // last: the rate test finds the ECU side at 38400 once traffic has run.
    vorn::SerialPortBase::Settings s = comms::SerialPortFactory::portSettings(115200);
    s.parity = vorn::SerialPortBase::Parity::None;
    return s;
}

// Holds a device path and no descriptor, so each createPort() gives the caller a new, still
// unopened adapter on the same pty slave.
class PtyFactory : public CommsFactory {
public:
    explicit PtyFactory(std::string device) : m_device(std::move(device)) {}
    int portType() const override { return comms::port_type::kSerial; }
    vorn::String portName() const override { return vorn::String(m_device.c_str()); }
    std::unique_ptr<comms::Port> createPort() override {
        return std::make_unique<comms::PortAdapterSerial>(portName(), linkSettings());
    }

private:
    std::string m_device;
};

// Completion is signalled by an id appearing in results, whatever its error code. Tests therefore
// wait on count(id) and read the code afterwards. Ids start at 1, so 0 never names a request made
// here.
class Mediator : public IEcuMediator {
public:
    void onRequestFinished(uint64_t id, EcuError e) override { results[id] = e; }
    uint64_t nextRequestId() override { return ++last; }
    std::map<uint64_t, EcuError> results;
    uint64_t last = 0;
};

// Host traffic runs from the engine to hostSide.slave, out at hostSide.master, through the bridge
// to ecuSide.master and on to the simulation at ecuSide.slave; answers take the same way back.
// Engine and simulation share no port object, just bytes.
class SerialLinkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ecuSide.slave.empty());
        ASSERT_FALSE(hostSide.slave.empty());
        definition = fx::makeDefinition();
        simulation = std::make_unique<EcuSimulation>(0);
        simulation->setDefinition("COM", definition.get(), fx::protocol());
        simulation->setHeader(fx::makeHeader(0));  // 256-byte blocks
        fx::fillCalibration(simulation->image());
        const uint8_t key = sim::kIspEnableValue;
        // Written after fillCalibration, so this byte holds the enable value whatever the fill put
        // there.
        simulation->image().writeRange(EcuDataRef{fx::kIspEnableCode, 1, 0}, &key);
        auto line = std::make_unique<comms::PortAdapterSerial>(vorn::String(ecuSide.slave.c_str()), linkSettings());
        ASSERT_EQ(line->open(), 0u);
        // The simulation takes ownership of a port that is already open, and gets it before
        // start().
        simulation->setExternalPort(std::move(line));
        simulation->start();
        // The bridge has to run before the engine connects, or whatever connect() sends would stay
        // in the host's pty with no answer.
        bridge = std::make_unique<Bridge>(ecuSide.master, hostSide.master);
        // The engine reports through this raw pointer, so the mediator must outlive it. TearDown
        // destroys the engine explicitly, well before the fixture's members go.
        settings.mediator = &mediator;
        settings.protocolFor = [](const Vyn&, const std::string&) { return fx::protocol(); };
        engine = std::make_unique<comms::VornComms>(settings, std::make_shared<PtyFactory>(hostSide.slave));
        ASSERT_EQ(engine->connect(), 0u);
        engine->onEcuDefinitionLoaded(definition.get());
    }
    void TearDown() override {
        // The engine goes first, while the line and the ECU behind it still work. The simulation
        // then gives up its port and is destroyed, and the bridge stops last, when neither end has
        // anything more to send.
        engine.reset();
        // A failed assertion early in SetUp leaves simulation null, and TearDown still runs then.
        if (simulation) simulation->setExternalPort(nullptr);
        simulation.reset();
        bridge.reset();
    }

    EcuError run(std::unique_ptr<comms::VornCommsRequest> request, comms::VornComms::ListKind list,
                 std::chrono::seconds limit = 60s) {
        // The id is taken before the move, since the request pointer is null afterwards.
        const uint64_t id = request->id();
        engine->enqueueRequest(std::move(request), list);
        EXPECT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, limit));
        // After a time-out the id is missing, and results[id] would insert a 0, which reads as
        // success. The count check returns 0xFFFFFFFF instead, so a comparison with 0 fails.
        return mediator.results.count(id) ? mediator.results[id] : 0xFFFFFFFFu;
    }
    EcuError transfer(int operation, const std::string& path, std::chrono::seconds limit = 60s) {
        auto request = std::make_unique<BlockXferRequest>(engine.get(), mediator.nextRequestId(),
                                                          vorn::String::FromUTF8(path.c_str()), operation, 0, -1);
        // The engine gets the same header the simulation was given in SetUp, so both sides work
        // with one block size and a transfer needs no identify request before it.
        engine->storeIdentity(fx::makeHeader(0).bytes, EcuIdentity(), EcuIdentity());
        return run(std::move(request), comms::VornComms::ListKind::Normal, limit);
    }

    // Declared before the bridge so that they are destroyed after it; its thread polls their
    // master descriptors until it is joined.
    PtyPair ecuSide, hostSide;
    std::unique_ptr<Bridge> bridge;
    vorn::testing_support::TempFolder folder;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::unique_ptr<EcuSimulation> simulation;
    Mediator mediator;
    EngineSettings settings;
    std::unique_ptr<comms::VornComms> engine;
};

std::vector<uint8_t> readFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error, so a missing download
    // shows up as a mismatch with the expected bytes.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SerialLinkEndToEnd, IdentifiesDownloadsTheLogAndProgramsFirmwareOverTheLine) {
    EcuIdentity identity;
    EXPECT_EQ(run(std::make_unique<comms::IdentifyRequest>(
                      engine.get(), mediator.nextRequestId(),
                      [&](const comms::IdentityBlock&, const EcuIdentity& i, const EcuIdentity&) { identity = i; }),
                  comms::VornComms::ListKind::Identify),
              0u);
    // The explicit length takes exactly eight characters of the name, without relying on a
    // terminator.
    EXPECT_EQ(identity.name(), std::string(fx::kDefinitionName, 8));

    const std::string log = folder.file("log.bin");
    EXPECT_EQ(transfer(BlockXferRequest::kDownloadInternalLog, log), 0u);
    EXPECT_EQ(readFile(log), simulation->loggerImage());

    const std::string firmware = folder.file("fw.fin");
    // 3000 is not a multiple of the 256-byte block: 11 full blocks carry 2816 bytes and 184 are
    // left over, so the upload also covers a partly filled last block.
    std::vector<uint8_t> image(3000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 31 + 7);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the transfer reads it.
    std::ofstream(firmware, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    EXPECT_EQ(transfer(BlockXferRequest::kProgramFirmwareFin, firmware), 0u);
    const std::vector<uint8_t> received = simulation->ispImage();
    // The simulation may hold more than was sent, so the size is a lower bound and the comparison
    // covers the first 3000 bytes. It also keeps std::equal from reading past the end of received.
    ASSERT_GE(received.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin()));
}

// The line speed the terminal behind a device path is set to (0 when it
// cannot be read).
unsigned lineSpeed(const std::string& device) {
    // Line settings belong to the terminal and not to a descriptor, so this second open sees what
    // the adapter set. O_NOCTTY keeps the pty from becoming the process's controlling terminal.
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    termios t{};
    const bool ok = ::tcgetattr(fd, &t) == 0;
    ::close(fd);
    if (!ok) return 0;
    switch (::cfgetospeed(&t)) {
    case B9600: return 9600;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    // 1 stands for a speed that was read but is not in the list, which keeps it apart from the 0
    // of a failed read.
    default: return 1;
    }
}

TEST_F(SerialLinkEndToEnd, TransferRateSwitchMovesBothEndsOfTheLineAndTrafficGoesOnAtTheNewRate) {
    // QVBaudEx holds the rate in units of 4800 baud.
    definition->findChannelByName(vorn::String(L"QVBaudEx"))->setMultiplier(Var(4800));
    simulation->setDefinition("COM", definition.get(), fx::protocol());

    // Traffic at the starting rates first, so the engine knows its rate.
    CommsMessage read;
    read.type = message_type::kRead;
    read.dataRef = EcuDataRef{fx::kMapValue, 2, 0};
    uint64_t id = engine->queueMessage(read, -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 10s));
    ASSERT_EQ(mediator.results[id], 0u);
    // A pty passes bytes on whatever speeds its ends are set to, which is why traffic works here
    // at 115200 against 38400. Successful requests thus prove nothing about the rate, and the
    // terminal settings are checked directly.
    EXPECT_EQ(lineSpeed(hostSide.slave), 115200u);
    EXPECT_EQ(lineSpeed(ecuSide.slave), 38400u);

    id = engine->setTransferRate(57600);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 30s));
    EXPECT_EQ(mediator.results[id], 0u);
    uint8_t code = 0;
    simulation->image().readRange(EcuDataRef{fx::kQvBaudEx, 1, 0}, &code);
    // 57600 / 4800 = 12 is the code the switch leaves in the ECU's image.
    EXPECT_EQ(code, 12);
    EXPECT_EQ(simulation->lastAppliedBaudRate(), 57600);
    EXPECT_EQ(lineSpeed(hostSide.slave), 57600u);
    EXPECT_EQ(lineSpeed(ecuSide.slave), 57600u);

    // Reads and writes go on over the switched line.
    const uint8_t bytes[] = {0x12, 0x34};
    CommsMessage write;
    write.type = message_type::kWrite;
    write.dataRef = EcuDataRef{fx::kMapValue, 2, 0};
    write.data.assign(bytes, 2);
    id = engine->queueMessage(write, -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 10s));
    EXPECT_EQ(mediator.results[id], 0u);
    uint8_t stored[2] = {};
    // Reads the simulation's memory directly, so the check does not depend on the engine's own
    // view of what it wrote.
    simulation->image().readRange(EcuDataRef{fx::kMapValue, 2, 0}, stored);
    EXPECT_EQ(stored[0], 0x12);
    EXPECT_EQ(stored[1], 0x34);
    id = engine->queueMessage(read, -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return mediator.results.count(id) != 0; }, 10s));
    EXPECT_EQ(mediator.results[id], 0u);
    EXPECT_EQ(lineSpeed(hostSide.slave), 57600u);
    EXPECT_EQ(simulation->lastAppliedBaudRate(), 57600);
}

// The log download transaction through the session over the same line:
// connect, synchronise, not-running check, the rate switch, the download
// at the switched rate, the waited revert, and the file holding the log.
class SerialMediator : public testing::ScriptedMediator {
public:
    // Reports success for any calibration without comparing, so a comparison cannot end the
    // transaction.
    EcuError compareWithEcu(ICalibration*) override { return 0; }
};

TEST_F(SerialLinkEndToEnd, TheLogDownloadTransactionSwitchesTheRateAndRevertsIt) {
    engine.reset();  // the session makes its own engine on the host side
    // QVBaudEx holds the rate in units of 4800 baud.
    definition->findChannelByName(vorn::String(L"QVBaudEx"))->setMultiplier(Var(4800));
    simulation->setDefinition("COM", definition.get(), fx::protocol());
    const uint8_t stopped = 0;
    simulation->image().writeRange(EcuDataRef{0x17, 1, 0}, &stopped);
    // The host works from a definition object of its own. Its multiplier has to match the
    // simulation's, or the two would read different rates from the same code.
    auto host = fx::makeDefinition();
    host->findChannelByName(vorn::String(L"QVBaudEx"))->setMultiplier(Var(4800));
    // Points the host's register at the byte set to 0 above. Both must use address 0x17 for the
    // host to see that zero.
    host->ecuRegister(2)->setDataRef({0x17, 1, 0});
    const std::string device = hostSide.slave;
    CommsApi::setPortFactory(comms::port_type::kSerial,
                             [device](const EcuPortDescription&) { return std::make_shared<PtyFactory>(device); });
    CommsApi::setProtocolLookup([](const Vyn&, const std::string&) { return fx::protocol(); });
    auto session = std::make_unique<Ecu>(std::make_unique<CommsApi>());
    SerialMediator m;
    m.ecu = session.get();
    m.port = EcuPortDescription{comms::port_type::kSerial, vorn::String(device.c_str()), 0};
    m.definition = host;

    const std::string path = folder.file("log.bin");
    testing::Observer o;
    vorn::RefCountedGuardedPtr<EcuDownloadLog> d(new EcuDownloadLog(vorn::String::FromUTF8(path.c_str())));
    d->setChooseTransferRate([](TransferRateSwitchRequest& r) {
        r.rate = 57600;
        return true;
    });
    m.runImmediately(d.get(), o.signals);
    // Waits for the finish signal and for the mediator to have nothing running, so the checks and
    // the teardown below do not meet a transaction still in progress.
    const bool ended = runLoopUntil([&] { return !o.finished.empty() && m.running().empty(); }, 120s);
    EXPECT_TRUE(ended);
    // Comparing the whole list also demands a single finish: a second signal would fail the test
    // even with code 0.
    EXPECT_EQ(o.finished, std::vector<EcuError>{0});
    EXPECT_TRUE(o.said("Switching transfer rate to 57600...", 0));
    EXPECT_TRUE(o.said("Transfer rate switched to 57600.", 0));
    EXPECT_TRUE(o.mentions("Read log in "));
    EXPECT_TRUE(o.mentions("Reverting transfer rate to "));
    EXPECT_TRUE(o.said("Reverted transfer rate.", 0));
    EXPECT_EQ(readFile(path), simulation->loggerImage());
    EXPECT_NE(simulation->lastAppliedBaudRate(), 57600) << "the line is back at its old rate";
    if (!ended || o.finished != std::vector<EcuError>{0})
        for (const auto& msg : o.messages) ADD_FAILURE() << "said: " << msg.first;

    // The session is disconnected and destroyed while the factory and lookup are still in place.
    // Both are static state of CommsApi, so they are cleared afterwards to keep later tests from
    // being handed this pty.
    session->comms()->disconnect(true);
    session.reset();
    CommsApi::setPortFactory(comms::port_type::kSerial, {});
    CommsApi::setProtocolLookup({});
}

// ---- benchmark ----

using SerialLinkBench = SerialLinkEndToEnd;

// The same byte count through the same ptys and bridge, 256 bytes at a time
// with a one-byte answer per block, as the ECU's block protocol pays.
double bareLoopSeconds(const std::string& hostDevice, const std::string& ecuDevice, std::size_t total) {
    comms::PortAdapterSerial host(vorn::String(hostDevice.c_str()), linkSettings());
    comms::PortAdapterSerial ecu(vorn::String(ecuDevice.c_str()), linkSettings());
    // A negative time marks a port that did not open; nothing has been sent by then.
    if (host.open() != 0 || ecu.open() != 0) return -1;
    vorn::PortCanRunCheckerAlways always;
    // Each block is 256 counted bytes plus one extra, so 257 cross the line while moved grows by
    // 256.
    std::vector<uint8_t> block(257, 0x5A);
    const auto t0 = std::chrono::steady_clock::now();
    std::thread peer([&] {
        for (std::size_t moved = 0; moved < total; moved += 256) {
            std::vector<uint8_t> got;
            if (ecu.readAppend(got, 257, always) != 0) return;
            ecu.write(std::vector<uint8_t>{0x47});
        }
    });
    // The host waits for the answer before sending the next block, so at most one block is under
    // way. Both loops make the same number of rounds: 2 MiB takes 8192.
    for (std::size_t moved = 0; moved < total; moved += 256) {
        host.write(block);
        std::vector<uint8_t> ack;
        if (host.readAppend(ack, 1, always) != 0) break;
    }
    peer.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST_F(SerialLinkBench, DISABLED_BlockTransfersAgainstABareLoop) {
    constexpr std::size_t kLogBytes = 2u << 20;
    constexpr std::size_t kFirmwareBytes = 1u << 20;
    const std::string raw = folder.file("raw.log");
    std::ofstream(raw, std::ios::binary) << std::string(kLogBytes, '\x33');
    simulation->setFilePath(EcuSimulation::kRawLog, vorn::String(raw.c_str()));
    const std::string firmware = folder.file("fw.fin");
    std::ofstream(firmware, std::ios::binary) << std::string(kFirmwareBytes, '\x44');

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(transfer(BlockXferRequest::kDownloadInternalLog, folder.file("log.bin"), 600s), 0u);
    const double logSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(transfer(BlockXferRequest::kProgramFirmwareFin, firmware, 600s), 0u);
    const double firmwareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Both slaves must be free before the bare loop opens them, since two readers on one slave
    // would split the bytes between them. The bridge stays up and serves both measurements.
    engine.reset();
    simulation->setExternalPort(nullptr);

    const double bareLog = bareLoopSeconds(hostSide.slave, ecuSide.slave, kLogBytes);
    const double bareFirmware = bareLoopSeconds(hostSide.slave, ecuSide.slave, kFirmwareBytes);
    // A ratio above 1 means the block transfer was slower: 3 s against 2 s prints 1.50.
    std::printf("log download   %zu bytes: block transfer %.3f s, bare loop %.3f s, ratio %.2f\n", kLogBytes,
                logSeconds, bareLog, logSeconds / bareLog);
    std::printf("firmware upload %zu bytes: block transfer %.3f s, bare loop %.3f s, ratio %.2f\n", kFirmwareBytes,
                firmwareSeconds, bareFirmware, firmwareSeconds / bareFirmware);
}

}  // namespace
}  // namespace vorncom
