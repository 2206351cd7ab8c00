// Late-bound calls through the automation server's socket against the
// peer of a bare echo of JSON lines of the same size on a Unix socket: what
// the dispatch, the JSON reading and writing and the hand-over to the
// serving thread cost per call. Budget: at most 3x the bare echo.
//
//   build/bench/automation_bench

#include "app/automation/server/AutomationCall.h"
#include "app/automation/server/AutomationHost.h"
#include "app/automation/server/AutomationServer.h"
#include "app/automation/server/client/AutomationClient.h"
#include "bench/BenchRatios.h"
#include "framework/platform/LocalSocket.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <thread>

using namespace vorn;
using namespace vorn::automation;

namespace {

constexpr int kCalls = 10000;

// A program with a frame, a mediator and an online ECU, nothing more.
class BenchHost final : public AutomationHost {
public:
    bool automationStarted() const override { return false; }
    void quit() override {}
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
    void connectEcu() override {}
    void disconnectEcu() override {}
    std::optional<bool> ecuOnlineIdentified() const override { return true; }
    std::optional<uint32_t> baudRate() const override { return std::nullopt; }
    bool setBaudRate(uint32_t) override { return false; }
    bool hasActiveTransactions() const override { return false; }
    void clearEcuStatus() override {}
    void appendEcuStatus(const String&, int) override {}
    void uploadCurrentCalibration() override {}
    bool newCalibration(const String&, bool) override { return false; }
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
};

std::string runtimeFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "automation-bench-XXXXXX").string();
        ::mkdtemp(pattern.data());
        ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        return pattern;
    }();
    return folder;
}

// The request and answer lines of one IsEcuConnected get, for the echo.
const std::string kRequest = R"({"args":[],"handle":1,"id":1,"kind":"get","name":"IsEcuConnected"})";
const std::string kAnswer = R"({"hr":0,"id":1,"result":1})";

void BM_LateBoundIsEcuConnected(benchmark::State& state) {
    runtimeFolder();
    BenchHost host;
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
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(client->call(app.handle, "IsEcuConnected", "get"));
    client.reset();
    server.stop();
    setAutomationHost(nullptr);
}
BENCHMARK(BM_LateBoundIsEcuConnected)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareJsonLineEcho(benchmark::State& state) {
    const std::string path = runtimeFolder() + "/echo";
    const int listener = platform::listenLocalSocket(path);
    std::thread echo([listener] {
        const int fd = platform::acceptLocalSocket(listener);
        std::string buffer;
        char chunk[65536];
        for (;;) {
            const int64_t n = platform::receiveSome(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, std::size_t(n));
            for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
                buffer.erase(0, end + 1);
                const std::string line = kAnswer + "\n";
                platform::sendAll(fd, line.data(), line.size());
            }
        }
        platform::closeLocalSocket(fd);
    });
    const int fd = platform::connectLocalSocket(path);
    const std::string line = kRequest + "\n";
    std::string buffer;
    char chunk[65536];
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            platform::sendAll(fd, line.data(), line.size());
            while (buffer.find('\n') == std::string::npos) {
                const int64_t n = platform::receiveSome(fd, chunk, sizeof chunk);
                if (n <= 0) break;
                buffer.append(chunk, std::size_t(n));
            }
            buffer.erase(0, buffer.find('\n') + 1);
        }
    platform::closeLocalSocket(fd);
    echo.join();
    platform::closeLocalSocket(listener);
    platform::removeLocalSocket(path);
}
BENCHMARK(BM_BareJsonLineEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::runWithRatios(
        argc, argv,
        {{"10,000 late-bound IsEcuConnected gets / bare JSON line echo", "BM_LateBoundIsEcuConnected",
          "BM_BareJsonLineEcho", 3.0}});
    std::filesystem::remove_all(runtimeFolder());
    return result;
}
