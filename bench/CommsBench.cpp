// The comms engine against the in-process simulated ECU: 1-byte and 2-byte
// reads through the whole engine (request, GUI-side pump, operation queue,
// comms thread, gateway, loopback port, simulation thread and back), against
// the same frames pushed through the loopback port by a bare loop that
// writes a frame and reads its reply. Each iteration carries 64 reads; the
// engine's are queued at once and the GUI side is pumped until all are
// done. After the table, the comms thread's CPU use over 2 s of idle (only
// its keep-alive probes run) is printed.
//
//   build/bench/comms_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "bench/BenchRatios.h"
#include "bench/BenchToolkit.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/protocol/IProtocol.h"

#include <wx/app.h>
#include <wx/init.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace vorncom;
namespace fx = simfixture;
using Clock = std::chrono::steady_clock;

constexpr int kReadsPerIteration = 64;

// The simulated ECU started with the fixture's definition, and one engine
// bound to it, kept for the whole run.
struct Rig {
    vorn::RefCountedGuardedPtr<Vyn> definition = fx::makeDefinition();
    fx::CountingMediator mediator;
    fx::SimStarter starter{[this](EcuSimulation& sim) { fx::prepareSimulation(sim, definition.get()); }};
    std::unique_ptr<comms::VornComms> engine;

    Rig() { connect(); }
    ~Rig() { engine.reset(); }

    // A fresh engine, connected and past the comms-OK poll (one read through).
    void connect() {
        EngineSettings settings;
        settings.mediator = &mediator;
        engine = fx::makeEngine(settings);
        engine->connect();
        engine->onEcuDefinitionLoaded(definition.get());
        read(fx::kFixedRegister0, 2, 1);
    }

    static void pump() {
        if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
    }
    // Queues n reads and pumps the GUI side until all are finished.
    bool read(uint32_t address, uint32_t size, int n) {
        const uint64_t target = mediator.finished + uint64_t(n);
        for (int i = 0; i < n; ++i) {
            CommsMessage message;
            message.type = CommsMessage::kRead;
            message.dataRef = EcuDataRef{address, size, 0};
            engine->queueMessage(message, -1, -1);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (mediator.finished < target && Clock::now() < deadline) {
            pump();
            std::this_thread::yield();
        }
        return mediator.finished >= target;
    }
};

std::unique_ptr<Rig> g_rig;

Rig& rig() {
    if (!g_rig) g_rig = std::make_unique<Rig>();
    return *g_rig;
}

void engineReads(benchmark::State& state, uint32_t size) {
    Rig& r = rig();
    const uint64_t failedBefore = r.mediator.failed;
    for (auto _ : state)
        if (!r.read(fx::kFixedRegister0, size, kReadsPerIteration)) state.SkipWithError("reads did not finish");
    if (r.mediator.failed != failedBefore) state.SkipWithError("reads failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * kReadsPerIteration);
}

void BM_EngineRead1Byte(benchmark::State& state) { engineReads(state, 1); }
void BM_EngineRead2Bytes(benchmark::State& state) { engineReads(state, 2); }
BENCHMARK(BM_EngineRead1Byte)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineRead2Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's frames for the same reads, written and answered over a port
// of the same simulation with nothing in between.
void bareReads(benchmark::State& state, uint32_t size) {
    Rig& r = rig();
    CommsMessage message;
    message.type = CommsMessage::kRead;
    message.dataRef = EcuDataRef{fx::kFixedRegister0, size, 0};
    const ConnectionProtocol protocol = r.engine->protocol();
    std::vector<uint8_t> frame;
    protocol.protocol->encode(protocol, frame, message);
    const uint32_t replyLength = uint32_t(protocol.protocol->replyLength(protocol, message));
    // The engine must not talk meanwhile: stop it, so that only this loop
    // uses the simulation's port.
    r.engine->disconnect(true);
    auto port = EcuSimPortFactory().createPort();
    port->open();
    vorn::PortCanRunCheckerAlways always;
    std::vector<uint8_t> reply;
    bool ok = true;
    for (auto _ : state) {
        for (int i = 0; i < kReadsPerIteration; ++i) {
            reply.clear();
            ok = ok && port->write(frame) == 0 && port->readAppend(reply, replyLength, always) == 0 &&
                 reply.size() == replyLength && reply[0] == frame[0];
        }
    }
    if (!ok) state.SkipWithError("a bare exchange failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * kReadsPerIteration);
    port.reset();
    // The engine again, for the next benchmark.
    r.engine.reset();
    r.connect();
}

void BM_BareLoopbackRead1Byte(benchmark::State& state) { bareReads(state, 1); }
void BM_BareLoopbackRead2Bytes(benchmark::State& state) { bareReads(state, 2); }
BENCHMARK(BM_BareLoopbackRead1Byte)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLoopbackRead2Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of one thread of this process, in ns, from the scheduler's
// account; -1 when it cannot be read.
long long threadCpuNs(const std::string& tid) {
    std::ifstream in("/proc/self/task/" + tid + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

// The thread whose name begins with the text; empty when there is none.
std::string findThread(const std::string& name) {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text.rfind(name.substr(0, 15), 0) == 0) found = entry->d_name;
    }
    closedir(dir);
    return found;
}

// The comms thread (and the simulation's) over 2 s of idle, with the GUI
// side pumped as an idle program would; hot-plugging on (the device watcher
// is pumped each cycle) and off.
void reportIdleCpu(bool hotplug) {
    CommsApi::setHotplug(hotplug);
    Rig& r = rig();
    r.read(fx::kFixedRegister0, 2, 1);
    const std::string comms = findThread("VornComms Thread");
    const std::string sim = findThread("EcuSimulation Thread");
    if (comms.empty()) {
        std::printf("\nIdle CPU: the comms thread was not found\n");
        return;
    }
    const auto t0 = Clock::now();
    const long long c0 = threadCpuNs(comms), s0 = sim.empty() ? -1 : threadCpuNs(sim);
    while (Clock::now() - t0 < std::chrono::seconds(2)) {
        Rig::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count() * 1e9;
    const long long c1 = threadCpuNs(comms), s1 = sim.empty() ? -1 : threadCpuNs(sim);
    std::printf("\nIdle CPU over %.2f s, hot-plugging %s: comms thread %.2f %% of one core (%.1f ms)", wall / 1e9,
                hotplug ? "on" : "off",
                100.0 * double(c1 - c0) / wall, double(c1 - c0) / 1e6);
    if (s0 >= 0) std::printf(", simulation thread %.2f %% (%.1f ms)", 100.0 * double(s1 - s0) / wall, double(s1 - s0) / 1e6);
    std::printf("; keep-alive probes every 100 ms\n");
    CommsApi::setHotplug(true);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startToolkit(new wxAppConsole, "comms_bench", ": the toolkit did not start")) return 1;
    int result = bench::runWithRatios(
        argc, argv,
        {{"64 one-byte reads: engine / bare loopback loop", "BM_EngineRead1Byte", "BM_BareLoopbackRead1Byte", 0},
         {"64 two-byte reads: engine / bare loopback loop", "BM_EngineRead2Bytes", "BM_BareLoopbackRead2Bytes", 0}});
    reportIdleCpu(true);
    reportIdleCpu(false);
    std::fflush(stdout);
    g_rig.reset();  // the engine and the simulation end before the toolkit
    wxEntryCleanup();
    return result;
}
