// The control views' engines against the work they cannot do without.
//
//   build/bench/controls_bench [--sensor] --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//   build/bench/controls_bench --output ...
//
// --sensor (the default): a sensor calibration's Apply of a function law,
// described by 1,000 points, onto a 256-site sensor table of an in-memory
// calibration (the points computed by the law's program, resampled onto
// the table's axis, written and checked), 100 times, against running the
// same compiled program over the same 1,000 inputs on the maths machine.
//
// --output: the signal generator's outputs (bench/ControlsOutputBench.cpp).
#include "app/base/controls/SensorCalibration.h"
#include "bench/BenchRatios.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/services/units/Units.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// bench/ControlsOutputBench.cpp
int controlsOutputBench(int argc, char** argv);

namespace {

using vorn::String;
using vorncom::EcuDataRef;
using vorncom::Var;

constexpr int kSites = 256;
constexpr int kPoints = 1000;
constexpr int kApplies = 100;
constexpr double kLow = 0.0;
constexpr double kHigh = 5.0;
const char* const kLaw = "10 + 40 * x - 2 * x * x";

// A coolant sensor: 256 u16 temperatures (0.1 a step) over an axis table
// of u16 volts (0.01 a step), in one calibration region.
struct SensorWorld {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn()};
    vorncom::Table* sensor = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> cal;
    std::shared_ptr<const vorn::units::UnitsModel> units =
        std::make_shared<vorn::units::UnitsModel>(vorn::units::builtinUnits());

    SensorWorld() {
        vorncom::Vyn* d = vyn.get();
        d->regions().append(new vorncom::Region(d, 0x1000, EcuDataRef{0x1000, 1, 0},
                                                EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String("Main"), 0));
        auto* volts = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, String("Coolant Volts"), {0x8000, 2, 0})));
        volts->setMultiplier(Var(0.01));
        volts->setFloatingPoint(true);
        volts->setUnits(vorn::units::UnitID("V", "voltage"));
        auto* axis =
            static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, String("Coolant Axis"), {0x1000, 2, 0})));
        axis->xAxis().setCount(kSites);
        axis->xAxis().setFixedStart(Var(0.0));
        axis->xAxis().setFixedOffset(Var(1.0));
        axis->xAxis().setSourceIndex(volts->vynIndex());
        axis->setMultiplier(Var(0.01));
        axis->setFloatingPoint(true);
        axis->setUnits(vorn::units::UnitID("V", "voltage"));
        sensor = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, String("Coolant"), {0x1400, 2, 0})));
        sensor->xAxis().setKind(vorncom::Axis::kFlagged | vorncom::Axis::kTableAxis);
        sensor->xAxis().setSourceIndex(axis->vynIndex());
        sensor->xAxis().setCount(kSites);
        sensor->setMultiplier(Var(0.1));
        sensor->setFloatingPoint(true);
        sensor->setUnits(vorn::units::UnitID("C", "temperature"));
        cal = vorncom::Calibration::create(d);
        std::vector<uint8_t> blank(0x1000, 0);
        cal->writeWithState(EcuDataRef{0x1000, 0x1000, 0}, blank.data(), nullptr, 1);
    }
};

// What one Apply of the view does with a Function description: the law's
// points, the engine configured from them, the resampled table written.
bool applyLaw(SensorWorld& w) {
    vorn::SensorCalibration engine(w.sensor, w.units, w.cal.get());
    engine.setFunctionTable(vorn::functionCharacteristic(kPoints, kLow, kHigh, String(kLaw)));
    engine.setInputUnit(vorn::units::UnitID("V", "voltage"));
    engine.setOutputUnit(vorn::units::UnitID("C", "temperature"));
    engine.interpolateOutput = true;
    engine.optimizeScaling = false;
    return engine.apply().ok;
}

void BM_SensorApplyFunction(benchmark::State& state) {
    SensorWorld w;
    if (!applyLaw(w)) {
        state.SkipWithError("the law does not apply");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kApplies; ++i) benchmark::DoNotOptimize(applyLaw(w));
    state.counters["applies"] = kApplies;
}

void BM_CompiledLawOverThePoints(benchmark::State& state) {
    vorn::SensorCalibrationMathData maths;
    if (!maths.compile(String(kLaw)).ok) {
        state.SkipWithError("the law does not compile");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kApplies; ++i) {
            double sum = 0.0;
            for (int p = 0; p < kPoints; ++p)
                sum += maths.evaluate(kLow + double(p) / double(kPoints - 1) * (kHigh - kLow));
            benchmark::DoNotOptimize(sum);
        }
}

BENCHMARK(BM_SensorApplyFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompiledLawOverThePoints)->Unit(benchmark::kMillisecond);

int sensorBench(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        {{"100 Applies of a 1,000-point law onto 256 sites / the compiled law over the points",
          "BM_SensorApplyFunction", "BM_CompiledLawOverThePoints", 3},
         {"100 Applies of a 1,000-point law onto 256 sites / 100 frames at 60 Hz", "BM_SensorApplyFunction", "", 1,
          100 * bench::kFrameMs}});
}

}  // namespace

int main(int argc, char** argv) {
    // The mode is the first argument when it names one; the rest goes to
    // the benchmark library.
    std::string mode = "--sensor";
    if (argc > 1 && (std::strcmp(argv[1], "--sensor") == 0 || std::strcmp(argv[1], "--output") == 0)) {
        mode = argv[1];
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    if (mode == "--output") {
        return controlsOutputBench(argc, argv);
    }
    return sensorBench(argc, argv);
}
