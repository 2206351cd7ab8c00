// Control changes applied by the controller manager to a scalar of an
// in-memory calibration (routing, the raw write and the feedback each write
// sends back), against the same number of direct raw writes of the values.
//   build/bench/controller_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "app/base/controllers/ControllerManager.h"
#include "app/base/session/Session.h"
#include "bench/BenchRatios.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using vorncom::Var;

constexpr int kSignals = 100000;

// A device that only delivers what the bench hands it.
struct BenchDevice : vorn::ControllerDevice {
    vorn::ControllerDeviceInfo info;
    vorn::ControllerListenerList listeners;
    uint64_t feedbacks = 0;

    BenchDevice() { info.name = {"Bench", vorn::ControllerDeviceType::Midi, "bench"}; }
    bool isOpen() const override { return true; }
    bool open() override { return true; }
    void close() override {}
    const vorn::ControllerDeviceInfo& deviceInfo() const override { return info; }
    void addListener(vorn::ControllerDeviceListener* l) override { listeners.add(l); }
    void removeListener(vorn::ControllerDeviceListener* l) override { listeners.remove(l); }
    // Only counts, so no time of a real device's output enters the measurement.
    void sendFeedback(const vorn::ControllerSignalID&, const vorn::ControllerFeedback&) override { ++feedbacks; }
};

// "Idle" (16 bits, 0..2000) in the calibration memory of a one-region
// definition, bound to a session as the program binds it.
struct World {
    // Declared first and so destroyed last, after the calibration, the ECU and the session that
    // are built on it.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn()};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Parameter* idle = nullptr;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;

    World() {
        vorncom::Vyn* d = vyn.get();
        d->setName(vorn::String(L"Bench"));
        d->regions().append(new vorncom::Region(d, 256, vorncom::EcuDataRef{0x1000, 1, 0},
                                                vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                vorn::String(L"Main"), 0));
        // The parameter takes the first two bytes of the 256-byte region that starts at 0x1000.
        idle = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, vorn::String(L"Idle"), {0x1000, 2, 0})));
        // The direct writes reach at most 127 * 10 = 1270, so none of them meets the upper limit.
        idle->setLimits(Var(uint16_t(0)), Var(uint16_t(2000)));
        // Created once the region and the parameter are in the definition, since it is made from
        // that definition.
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
    }
    ~World() {
        // Taken down in the reverse order of the constructor: the session holds the address of
        // ecu, so it goes before the ECU loses its calibration and definition.
        session.reset();
        ecu.setCalibration(nullptr);
        ecu.setVyn(nullptr);
    }
};

void BM_ManagerControlChanges(benchmark::State& state) {
    World w;
    vorn::ControllerManager manager;
    auto device = std::make_shared<BenchDevice>();
    manager.setSession(w.session.get());
    device->addListener(&manager);
    vorn::ControllerTarget target;
    target.setObject(w.idle);
    // The link's signal is the same four values as signal.id below, which is how the notified
    // signals find their way to idle.
    manager.link(device, {vorn::ControllerSignalType::CC, 0, 7, 0}, {}, target, {10.0, false});
    vorn::ControllerSignal signal;
    signal.id = {vorn::ControllerSignalType::CC, 0, 7, 0};
    signal.centre = Var(uint8_t(64));
    for (auto _ : state) {
        for (int i = 0; i < kSignals; ++i) {
            // The value runs through 0..127 again and again: 100,000 signals are 781 whole rounds
            // and 32 more, ending at 31. Two signals in a row never carry the same value, also
            // from one pass to the next.
            signal.value = Var(uint8_t(i % 128));
            device->listeners.notifySignal(device.get(), signal);
        }
    }
    // An average for one pass of 100,000 signals, which shows how much feedback the timing
    // includes.
    state.counters["feedbacks"] = double(device->feedbacks) / double(state.iterations());
    // The manager is a local object known to the device by address, so it leaves the listener list
    // first. It then lets go of the session before World destroys it.
    device->removeListener(&manager);
    manager.closeAll();
    manager.setSession(nullptr);
}

void BM_DirectRawWrites(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        // Uses the same i % 128 pattern as the signals, times 10: i = 130 gives 2 and writes 20.
        // The values are passed to setRaw directly, without signal, link or device.
        for (int i = 0; i < kSignals; ++i)
            w.idle->setRaw(Var(int32_t((i % 128) * 10)), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode,
                           &w.ecu);
    }
}

}  // namespace

BENCHMARK(BM_ManagerControlChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRawWrites)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        {{"100,000 control changes through the manager / direct raw writes", "BM_ManagerControlChanges",
          "BM_DirectRawWrites", 3}});
}
