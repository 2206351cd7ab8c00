// Late-bound calls through the automation server's socket against the
// peer of a bare echo of JSON lines of the same size on a Unix socket: what
// the dispatch, the JSON reading and writing and the hand-over to the
// serving thread cost per call. Budget: at most 3x the bare echo. A map
// cell read through the ECU object (GetObject("Map", "Fuel"), then GetReal
// at one site) is held against the same reads through the calibration's
// own interface plus the echo of lines of its size.
//
//   build/bench/automation_bench

#include "app/base/automation/AutomationClient.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/AutomationHost.h"
#include "app/gui/automation/AutomationServer.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "bench/BenchRatios.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/platform/LocalSocket.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <thread>

using namespace vorn;
using namespace vorn::automation;

namespace {

// One iteration makes this many calls, so a reported time covers 10,000 of them. Both sides of a
// ratio must use the same count for it to compare call with call.
constexpr int kCalls = 10000;

// A program with a frame, a mediator and an online ECU, nothing more.
class BenchHost final : public AutomationHost {
public:
    bool automationStarted() const override { return false; }
    void quit() override {}
    // Runs the call at once on the thread that asks. The benchmark's own thread is waiting for the
    // answer and runs no event loop, so a call queued for it would not get its turn.
    void runOnGuiThread(const std::function<void()>& call) override { call(); }
    void processPendingEvents() override {}
    bool hasMainFrame() const override { return true; }
    bool frameShown() const override { return false; }
    void showFrame(bool) override {}
    bool fullScreen() const override { return false; }
    void setFullScreen(bool) override {}
    uint32_t tabCount() const override { return 0; }
    bool closeCalibration(bool) override { return true; }
    bool hasMediator() const override { return true; }
    bool openCalibration(const String&) override { return false; }
    String calibrationFileName() const override { return String(); }
    bool saveCalibration(const String&) override { return false; }
    Calibration calibrationState() const override { return Calibration::None; }
    String calibrationNotes() const override { return String(); }
    bool setCalibrationNotes(const String&) override { return false; }
    void installEcu(const String&) override {}
    bool connectEcu() override { return true; }
    void disconnectEcu() override {}
    std::optional<bool> ecuOnlineIdentified() const override { return true; }
    std::optional<uint32_t> baudRate() const override { return std::nullopt; }
    bool setBaudRate(uint32_t) override { return false; }
    bool hasActiveTransactions() const override { return false; }
    void clearEcuStatus() override {}
    void appendEcuStatus(const String&, int) override {}
    void uploadCurrentCalibration() override {}
    NewCalibration newCalibration(const String&, bool) override { return NewCalibration::NoDefinition; }
    Transaction readCalibration(const String&) override { return {}; }
    Transaction writeCalibration(const String&) override { return {}; }
    Transaction verifyCalibration() override { return {}; }
    Transaction clearCalibration(int) override { return {}; }
    Transaction commitCalibration() override { return {}; }
    Transaction eraseDataLog() override { return {}; }
    Transaction programGpsBeaconStartLine(double, double, double, double, double) override { return {}; }
    Transaction runOperation(Operation, int32_t, const String&) override { return {}; }
    void showSimulator(bool, const SimulatedEcu&) override {}
    void runSimulator(bool) override {}
    bool selectSimulatorPort(bool) override { return false; }
    void setSimulatorValue(bool, const String&, const String&, const Variant&) override {}
    vorncom::Vyn* loadedDefinition() const override { return definition; }

    // Not owned. It stays null for the IsEcuConnected benchmark, while the map benchmark points it
    // at its FuelWorld, which must outlive the host.
    vorncom::Vyn* definition = nullptr;
};

// A definition with the 16 x 12 Fuel map over a filled calibration.
struct FuelWorld {
    // The order matters: the map needs the axes, the calibration is created from the definition
    // once the map is in it, and it is filled before the definition is given it.
    FuelWorld() {
        vorncom::Vyn* d = definition.get();
        editors_test::addMainAndRam(*d);
        fuel = editors_test::addFuelMap(*d, editors_test::addRpmAndLoad(*d));
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        d->setCalibration(calibration.get());
    }
    // Members are destroyed in reverse order, the calibration before the definition. Detaching
    // here lets the definition drop its calibration while both still exist.
    ~FuelWorld() { definition->setCalibration(nullptr); }

    RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    // A plain pointer to the map that addFuelMap returned; this struct does not delete it.
    vorncom::Map* fuel = nullptr;
};

// Makes the folder and sets XDG_RUNTIME_DIR once, on the first call. The server benchmarks call it
// before automationSocketPath(), so that the variable is already set when the path is asked for.
std::string runtimeFolder() {
    static const std::string folder = [] {
        // mkdtemp replaces the six X's in place, so the string must be writable, and afterwards it
        // holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "automation-bench-XXXXXX").string();
        ::mkdtemp(pattern.data());
        ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        return pattern;
    }();
    return folder;
}

// The request and answer lines of one IsEcuConnected get, for the echo.
const std::string kRequest = R"({"args":[],"handle":1,"id":1,"kind":"get","name":"IsEcuConnected"})";
// The echo looks only for the newline and never reads the JSON, so what counts in these lines is
// their length.
const std::string kAnswer = R"({"hr":0,"id":1,"result":1})";
// And of one GetReal at (3, 5).
const std::string kGetRealRequest = R"({"args":[[3,5]],"handle":2,"id":1,"kind":"method","name":"GetReal"})";
const std::string kGetRealAnswer = R"({"hr":0,"id":1,"result":18.3})";

// A peer of the same lines echoed on a bare Unix socket: the echoing thread
// answers each request line as it comes.
class LineEcho {
public:
    // The listening socket is made before the thread that accepts on it and before the connect at
    // the end, so neither can run ahead of it.
    LineEcho(const std::string& name, const std::string& request, const std::string& answer)
        : m_path(runtimeFolder() + "/" + name), m_line(request + "\n") {
        m_listener = platform::listenLocalSocket(m_path);
        // The answer is captured by copy because the reference parameter may be gone while the
        // thread still runs.
        m_thread = std::thread([this, answer] {
            const int fd = platform::acceptLocalSocket(m_listener);
            std::string buffer;
            char chunk[65536];
            const std::string reply = answer + "\n";
            for (;;) {
                const int64_t n = platform::receiveSome(fd, chunk, sizeof chunk);
                // Zero means the other end has closed, a negative value an error. Closing m_fd in
                // the destructor ends the thread this way.
                if (n <= 0) break;
                buffer.append(chunk, std::size_t(n));
                // Sends one reply per complete line, however the bytes arrive: "ab\ncd" gets one
                // reply, and "cd" waits in the buffer for its newline.
                for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                    buffer.erase(0, end + 1);
                    platform::sendAll(fd, reply.data(), reply.size());
                }
            }
            platform::closeLocalSocket(fd);
        });
        m_fd = platform::connectLocalSocket(m_path);
    }
    // The client end is closed first, since the thread may be blocked receiving and the join would
    // then wait for ever. The listener and its path go only after the thread has ended.
    ~LineEcho() {
        platform::closeLocalSocket(m_fd);
        m_thread.join();
        platform::closeLocalSocket(m_listener);
        platform::removeLocalSocket(m_path);
    }
    // One request out, its answer back.
    void roundTrip() {
        platform::sendAll(m_fd, m_line.data(), m_line.size());
        // An answer may come in pieces, so reading goes on until a newline is there or the
        // connection ends.
        while (m_buffer.find('\n') == std::string::npos) {
            const int64_t n = platform::receiveSome(m_fd, m_chunk, sizeof m_chunk);
            if (n <= 0) break;
            m_buffer.append(m_chunk, std::size_t(n));
        }
        // Keeps whatever follows the newline for the next call. If none was found, npos + 1 wraps
        // to 0 and nothing is erased.
        m_buffer.erase(0, m_buffer.find('\n') + 1);
    }

private:
    std::string m_path;
    std::string m_line;
    int m_listener = -1;
    int m_fd = -1;
    std::thread m_thread;
    std::string m_buffer;
    char m_chunk[65536];
};

void BM_LateBoundIsEcuConnected(benchmark::State& state) {
    runtimeFolder();
    BenchHost host;
    // The host is set before the server starts, so it is in place for the first call served.
    setAutomationHost(&host);
    AutomationServer::Options options;
    options.socketPath = automationSocketPath();
    AutomationServer server(options);
    if (!server.start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    // Connecting and creating the application happen once, outside the loop, so only the calls on
    // its handle are timed.
    auto client = AutomationClient::connect(options.socketPath);
    const CallResult app = client->createApplication();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(client->call(app.handle, "IsEcuConnected", "get"));
    // The teardown runs backwards: the client disconnects, the server stops, and only then is the
    // host unset, before it goes out of scope.
    client.reset();
    server.stop();
    setAutomationHost(nullptr);
}
// The serving thread does part of the work, and the CPU time of the benchmark's thread would leave
// that out, so wall time is compared.
BENCHMARK(BM_LateBoundIsEcuConnected)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareJsonLineEcho(benchmark::State& state) {
    // The socket pair and its thread are set up before the loop, so only round trips are timed.
    LineEcho echo("echo", kRequest, kAnswer);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) echo.roundTrip();
}
BENCHMARK(BM_BareJsonLineEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LateBoundMapGetReal(benchmark::State& state) {
    runtimeFolder();
    // Declared before the host and the server, so the definition the host points to is destroyed
    // after both.
    FuelWorld world;
    BenchHost host;
    host.definition = world.definition.get();
    setAutomationHost(&host);
    AutomationServer::Options options;
    options.socketPath = automationSocketPath();
    AutomationServer server(options);
    if (!server.start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    auto client = AutomationClient::connect(options.socketPath);
    const CallResult app = client->createApplication();
    // The same site as in kGetRealRequest and in the direct reads below. The three must change
    // together, or the two sides would no longer do like work.
    const VariantArray site{Variant(int32_t(3)), Variant(int32_t(5))};
    double sum = 0;
    for (auto _ : state) {
        // The map is looked up once per iteration, so one GetObject and one release are spread
        // over 10,000 reads.
        const CallResult map = client->call(app.handle, "GetObject", "method", {Variant(String("Map")), Variant(String("Fuel"))});
        // A handle of 0 means that no object came back, and there would be nothing to read from.
        if (map.handle == 0) {
            state.SkipWithError("no Fuel map");
            break;
        }
        for (int i = 0; i < kCalls; ++i) sum += client->call(map.handle, "GetReal", "method", {Variant(site)}).result.toDouble();
        // Each iteration gets a handle of its own, and releasing it here keeps them from piling up
        // over the run.
        client->release(map.handle);
    }
    benchmark::DoNotOptimize(sum);
    client.reset();
    server.stop();
    setAutomationHost(nullptr);
}
BENCHMARK(BM_LateBoundMapGetReal)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CalibrationReadsAndBareEcho(benchmark::State& state) {
    runtimeFolder();
    FuelWorld world;
    LineEcho echo("map-echo", kGetRealRequest, kGetRealAnswer);
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            vorncom::Var value;
            // Reads the cell directly, with no server or JSON between. Together with the round
            // trip below, it gives the late-bound read a peer that does the same lookup and moves
            // lines of like size.
            world.fuel->getReal(value, vorncom::SiteIndex{3, 5}, nullptr, world.calibration.get());
            sum += value.toDouble();
            echo.roundTrip();
        }
    // Using the sum keeps the compiler from dropping the reads as unused.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CalibrationReadsAndBareEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The names in the pairs must match the benchmark functions exactly, since they are plain
    // strings that the compiler does not check.
    const int result = bench::runWithRatios(
        argc, argv,
        {{"10,000 late-bound IsEcuConnected gets / bare JSON line echo", "BM_LateBoundIsEcuConnected",
          "BM_BareJsonLineEcho", 3.0},
         {"10,000 GetObject(\"Map\", name).GetReal at one site / calibration reads + bare echo",
          "BM_LateBoundMapGetReal", "BM_CalibrationReadsAndBareEcho", 3.0}});
    // Done after the run, when the sockets in the folder are no longer in use. If a filter left
    // out all benchmarks that need the folder, this call creates it and removes it again.
    std::filesystem::remove_all(runtimeFolder());
    return result;
}
