// Live data through the session's object models: 200 channels in RAM, read
// back by the comms at 50 Hz, shown by 20 models (each over a channel table
// of 10 of them) with an active view. One iteration is one second of
// updates (50 rounds of 200 delivered values, every value changed), handed
// to the comms facade's listener list as the engine hands its replies, on
// the one thread the GUI would spend on them. The floor: the same
// deliveries to bare listeners that only copy the bytes.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/session/Session.h"
#include "bench/BenchRatios.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kChannels = 200;
constexpr int kModels = 20;
constexpr int kPerModel = kChannels / kModels;
constexpr int kRate = 50;
constexpr uint32_t kRam = 0x8000;

struct NullView : MetaObjectView {
    void setStateFlag(uint8_t) override {}
    void removeFromPage() override {}
};

// The definition: a calibration region, a RAM region of the channels, and
// the channel tables.
vorn::RefCountedGuardedPtr<vorncom::Vyn> makeDefinition(std::vector<vorncom::ParameterTable*>& tables) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> d(new vorncom::Vyn());
    d->regions().append(new vorncom::Region(d.get(), 256, {0x1000, 1, 0}, {vorncom::kNoEcuAddress, 1, 0},
                                            vorn::String(L"Main"), 0));
    d->regions().append(new vorncom::Region(d.get(), 2 * kChannels, {kRam, 1, 0}, {vorncom::kNoEcuAddress, 1, 0},
                                            vorn::String(L"Ram"), 5));
    for (int i = 0; i < kChannels; ++i)
        d->channels().append(new vorncom::Parameter(d.get(), vorn::String(L"C") + vorn::String::number(unsigned(i)),
                                                    {kRam + 2 * uint32_t(i), 2, 0}));
    for (int m = 0; m < kModels; ++m) {
        auto* table = new vorncom::ParameterTable(d.get());
        d->channelTables().append(table);
        std::vector<int16_t> indices;
        for (int k = 0; k < kPerModel; ++k) indices.push_back(int16_t(m * kPerModel + k));
        table->setChannels(kPerModel, indices.data());
        table->resolve();
        tables.push_back(table);
    }
    return d;
}

// One second of replies: every channel's two bytes, a new value each round.
void deliverSecond(vorncom::AddressIntervalSet& listeners, uint16_t& counter) {
    for (int round = 0; round < kRate; ++round) {
        ++counter;
        for (int i = 0; i < kChannels; ++i) {
            const uint16_t value = uint16_t(counter + i);
            uint8_t bytes[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
            listeners.deliver({kRam + 2 * uint32_t(i), 2, 0}, 0, reinterpret_cast<uintptr_t>(bytes), 0);
        }
    }
}

void BM_ModelsOnLiveChannels(benchmark::State& state) {
    std::vector<vorncom::ParameterTable*> tables;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = makeDefinition(tables);
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration = vorncom::Calibration::create(definition.get());
    vorncom::Ecu ecu(std::make_unique<vorncom::CommsApi>());
    ecu.setVyn(definition.get());
    ecu.setCalibration(calibration.get());
    Session session(&ecu, nullptr, Session::kPrivate);
    std::vector<NullView> views(kModels);
    int64_t notifications = 0;
    std::vector<vorn::SignalConnection> connections;
    for (int m = 0; m < kModels; ++m) {
        IMetaObjectModel* model = session.metaObjectModel(tables[std::size_t(m)]);
        model->addView(&views[std::size_t(m)]);
        model->setViewActive(&views[std::size_t(m)], true);
        connections.emplace_back(model->dataChanged->connect(
            [&notifications](const vorn::ModelSelection&, const vorn::Model*) { ++notifications; }));
    }
    auto& listeners = dynamic_cast<vorncom::CommsApi*>(ecu.comms())->listeners();
    uint16_t counter = 0;
    int64_t changes = 0;
    for (auto _ : state) {
        deliverSecond(listeners, counter);
        changes += int64_t(kRate) * kChannels;
    }
    state.counters["notifications_per_change"] = double(notifications) / double(changes);
    state.counters["changes_per_second"] = double(kRate * kChannels);
    for (int m = 0; m < kModels; ++m) {
        IMetaObjectModel* model = session.metaObjectModel(tables[std::size_t(m)]);
        model->removeView(&views[std::size_t(m)]);
    }
}
BENCHMARK(BM_ModelsOnLiveChannels)->Unit(benchmark::kMillisecond);

void BM_FloorBareListeners(benchmark::State& state) {
    vorncom::AddressIntervalSet listeners;
    std::vector<uint8_t> memory(2 * kChannels);
    auto callback = std::make_shared<vorncom::DataListenerCallback>([&memory](const vorncom::DataNotification& n) {
        std::memcpy(memory.data() + (n.range.address - kRam), reinterpret_cast<const uint8_t*>(n.u) + n.offset,
                    n.range.size);
    });
    for (int i = 0; i < kChannels; ++i) {
        vorncom::DataListener l;
        l.callback = callback;
        l.range = {kRam + 2 * uint32_t(i), 2, 0};
        listeners.add(l);
    }
    uint16_t counter = 0;
    for (auto _ : state) {
        deliverSecond(listeners, counter);
        benchmark::DoNotOptimize(memory.data());
    }
}
BENCHMARK(BM_FloorBareListeners)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A second of updates may take 5 % of one core: 50 ms.
    return bench::runWithRatios(argc, argv,
                                {{"models over the floor of bare listeners", "BM_ModelsOnLiveChannels",
                                  "BM_FloorBareListeners", 0, 0},
                                 {"one second of live data, budget 5 % of a core", "BM_ModelsOnLiveChannels", "",
                                  1.0, 50.0}});
}
