// A 64 KiB calibration read from the in-process simulated ECU: region by
// region (read messages as large as the protocol allows, several in flight)
// and by block transfer, each through the whole engine into a calibration;
// against the same bytes pulled over the loopback port by a bare loop of the
// engine's own read frames. Each iteration reads the whole calibration.
//
//   build/bench/cal_xfer_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "bench/BenchRatios.h"
#include "bench/BenchToolkit.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/Region.h"
#include "ecu/protocol/IProtocol.h"
#include "ecu/session/Calibration.h"

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace vorncom;
namespace fx = simfixture;
using Clock = std::chrono::steady_clock;

// The extended protocol addresses 16 bits: the calibration is the whole
// address space. The ECU has no registers that change under the reads (no
// COMOK count, no run time), so every byte read can be checked; its
// identity block at 0x1F00 is part of the calibration.
constexpr uint32_t kCalStart = 0;
constexpr uint32_t kCalSize = 0x10000;

vorn::RefCountedGuardedPtr<Vyn> wholeSpaceDefinition() {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn());
    vyn->setName(vorn::String(fx::kDefinitionName));
    vyn->setBigEndian(true);
    vyn->regions().append(std::make_unique<Region>(vyn.get(), kCalSize, EcuDataRef{kCalStart, 1, 0},
                                                   EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"Calibration"), 0));
    vyn->finishLoad();
    return vyn;
}

// An ECU with one 64 KiB region, and one engine bound to it.
struct Rig {
    vorn::RefCountedGuardedPtr<Vyn> definition;
    fx::CountingMediator mediator;
    fx::SimStarter starter{[this](EcuSimulation& s) {
        s.setDefinition("COM", definition.get(), fx::protocol());
        for (uint32_t a = 0; a < kCalSize; a += 4) {
            const uint8_t bytes[4] = {uint8_t(a), uint8_t(a >> 8), uint8_t(a * 7), uint8_t(a >> 3)};
            s.image().writeWithState(EcuDataRef{kCalStart + a, 4, 0}, bytes, nullptr, 1);
        }
        s.setHeader(fx::makeHeader(2));
    }};
    std::unique_ptr<comms::VornComms> engine;
    EcuSimulation* sim = nullptr;

    Rig() {
        definition = wholeSpaceDefinition();
        connect();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!starter.started() && Clock::now() < deadline) pump();
        sim = starter.started();
    }
    void connect() {
        EngineSettings settings;
        settings.mediator = &mediator;
        engine = fx::makeEngine(settings);
        engine->connect();
        engine->onEcuDefinitionLoaded(definition.get());
    }
    ~Rig() { engine.reset(); }
    static void pump() {
        if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessPendingEvents();
    }
    void setBlockMode(bool on) {
        comms::IdentityBlock header = fx::makeHeader(2).bytes;
        if (on) header[comms::kIdentityFlagsByte] |= 0x01;
        engine->storeIdentity(header, EcuIdentity(), EcuIdentity());
    }
    // One whole-calibration read; true when it ended with 0 and the bytes
    // match the ECU's.
    bool readAll() {
        auto target = Calibration::create(definition.get());
        const uint64_t before = mediator.finished, failedBefore = mediator.failed;
        if (!engine->readCalibration(target.get())) return false;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (mediator.finished == before && Clock::now() < deadline) {
            pump();
            std::this_thread::yield();
        }
        if (mediator.finished == before || mediator.failed != failedBefore) {
            std::fprintf(stderr, "cal_xfer_bench: the read did not end with 0\n");
            return false;
        }
        std::vector<uint8_t> ours(kCalSize), theirs(kCalSize);
        target->peek(EcuDataRef{kCalStart, kCalSize, 0}, ours.data(), nullptr);
        sim->image().peek(EcuDataRef{kCalStart, kCalSize, 0}, theirs.data(), nullptr);
        if (ours != theirs) {
            std::size_t i = 0;
            while (ours[i] == theirs[i]) ++i;
            std::fprintf(stderr, "cal_xfer_bench: first difference at 0x%zX\n", kCalStart + i);
        }
        return ours == theirs;
    }
};

std::unique_ptr<Rig> g_rig;

Rig& rig() {
    if (!g_rig) g_rig = std::make_unique<Rig>();
    return *g_rig;
}

void engineRead(benchmark::State& state, bool blockMode) {
    Rig& r = rig();
    if (!r.sim) {
        state.SkipWithError("the simulation did not start");
        return;
    }
    r.setBlockMode(blockMode);
    for (auto _ : state)
        if (!r.readAll()) state.SkipWithError("the read failed or differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * kCalSize);
}

void BM_EngineCalReadRegions(benchmark::State& state) { engineRead(state, false); }
void BM_EngineCalReadBlocks(benchmark::State& state) { engineRead(state, true); }
BENCHMARK(BM_EngineCalReadRegions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineCalReadBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's largest read frames over the same 64 KiB, written and
// answered one by one over a port of the same simulation.
void BM_BareLoopbackCalRead(benchmark::State& state) {
    Rig& r = rig();
    const ConnectionProtocol protocol = r.engine->protocol();
    CommsMessage probe;
    probe.type = CommsMessage::kRead;
    probe.dataRef = EcuDataRef{kCalStart, kCalSize, 0};
    protocol.protocol->fitSize(protocol, probe);
    const uint32_t chunk = probe.dataRef.size;
    r.engine->disconnect(true);
    auto port = EcuSimPortFactory().createPort();
    port->open();
    vorn::PortCanRunCheckerAlways always;
    std::vector<uint8_t> frame, reply;
    bool ok = chunk > 0;
    for (auto _ : state) {
        for (uint32_t a = 0; ok && a < kCalSize; a += chunk) {
            CommsMessage message;
            message.type = CommsMessage::kRead;
            message.dataRef = EcuDataRef{kCalStart + a, std::min(chunk, kCalSize - a), 0};
            frame.clear();
            protocol.protocol->encode(protocol, frame, message);
            const uint32_t length = uint32_t(protocol.protocol->replyLength(protocol, message));
            reply.clear();
            ok = port->write(frame) == 0 && port->readAppend(reply, length, always) == 0 && reply.size() == length;
        }
    }
    if (!ok) state.SkipWithError("a bare exchange failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kCalSize);
    port.reset();
    r.engine.reset();
    r.connect();
}
BENCHMARK(BM_BareLoopbackCalRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startToolkit(new wxAppConsole, "cal_xfer_bench", ": the toolkit did not start")) return 1;
    int result = bench::runWithRatios(
        argc, argv,
        {{"64 KiB calibration, region by region: engine / bare loopback loop", "BM_EngineCalReadRegions",
          "BM_BareLoopbackCalRead", 0},
         {"64 KiB calibration, block transfer: engine / bare loopback loop", "BM_EngineCalReadBlocks",
          "BM_BareLoopbackCalRead", 0}});
    std::fflush(stdout);
    g_rig.reset();
    wxEntryCleanup();
    return result;
}
