/*
 * Builds a small ECU definition in memory, sends a known calibration through a file and back, and
 * joins both to an ECU object and a session. Tests then change bytes through poke, which writes to
 * the calibration, or deliver, which hands a block to the live-data list, and can read the
 * resulting notifications from a ChangeLog. The destructor takes the session down before it
 * detaches the calibration.
 */
#include "app/base/browser/tests/BrowserFixture.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/VynObjectId.h"

#include <gtest/gtest.h>

namespace browser_test {

using vorncom::EcuDataRef;
using vorncom::Var;

vorn::String pathText(const std::string& path) { return vorn::String(wxString::FromUTF8(path.c_str())); }

void ChangeLog::attach(vorn::Model& model) {
    // The slot holds this, so the log must not move while connected. A notification without cells
    // is stored as an empty list and still counts in only().
    connection = model.dataChanged->connect([this](const vorn::ModelSelection& cells, const vorn::Model*) {
        std::vector<std::pair<int, int>> list;
        for (const vorn::ModelIndex& i : cells) list.emplace_back(i.row(), i.column());
        raised.push_back(std::move(list));
    });
}

std::vector<std::pair<int, int>> ChangeLog::only() const {
    // The check is non-fatal because the function has to return a value: with no notification it
    // yields an empty list, with several the first.
    EXPECT_EQ(raised.size(), 1u);
    return raised.empty() ? std::vector<std::pair<int, int>>{} : raised.front();
}

BrowserWorld::BrowserWorld(bool withComms)
    : definition(new vorncom::Vyn()),
      ecuObject(withComms ? std::make_unique<vorncom::Ecu>(std::make_unique<vorncom::CommsApi>())
                          : std::make_unique<vorncom::Ecu>()),
      ecu(*ecuObject) {
    vorncom::Vyn* d = definition.get();
    d->setName(vorn::String(L"BrowserTest"));
    d->regions().append(new vorncom::Region(d, 256, EcuDataRef{0x1000, 1, 0}, EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                            vorn::String(L"Main"), 0));
    d->regions().append(new vorncom::Region(d, 64, EcuDataRef{0x8000, 1, 0}, EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                            vorn::String(L"Ram"), 5));

    idle = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, vorn::String(L"Idle"), {0x1000, 1, 0})));
    idle->setMultiplier(Var(10.0));

    boost = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d, vorn::String(L"Boost"), {0x1010, 1, 0})));
    boost->xAxis().setCount(8);
    boost->xAxis().setFixedStart(Var(0.0));
    boost->xAxis().setFixedOffset(Var(1000.0));
    boost->setLimits(Var(uint8_t(0)), Var(uint8_t(200)));

    fuel = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Fuel"), {0x1040, 2, 0})));
    // The breakpoints come to 0, 500, 1000, 1500 on x and 10, 20, 30 on y. The 12 two-byte cells
    // fill 0x1040 to 0x1057.
    fuel->xAxis().setCount(4);
    fuel->xAxis().setFixedStart(Var(0.0));
    fuel->xAxis().setFixedOffset(Var(500.0));
    fuel->yAxis().setCount(3);
    fuel->yAxis().setFixedStart(Var(10.0));
    fuel->yAxis().setFixedOffset(Var(10.0));
    fuel->setMultiplier(Var(0.5));
    fuel->addAlias(vorn::String(L"FUEL MAP"));

    secret = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Secret"), {0x1080, 1, 0})));
    secret->xAxis().setCount(2);
    secret->yAxis().setCount(2);
    secret->setFlag(vorncom::EcuObject::kFlagHidden, true);

    lambda = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d, vorn::String(L"Lambda"))));
    lambda->baseMapIndex = fuel->vynIndex();

    rpm = static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(d, vorn::String(L"RPM"), {0x8000, 2, 0})));
    load = static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(d, vorn::String(L"Load"), {0x8002, 2, 0})));

    // A stored calibration with known values, through the store library.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> written = vorncom::Calibration::create(d);
    std::vector<uint8_t> image(256);
    // Each byte equals its offset from 0x1000, so expected values can be worked out by hand: Boost
    // at 0x1010 holds the raw bytes 16 to 23. With 256 bytes the cast never wraps.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i);
    written->writeWithState(EcuDataRef{0x1000, 256, 0}, image.data(), nullptr, 1);
    const vorn::String path = pathText(folder.str() + "/values.cal");
    // ADD_FAILURE records the failure and carries on; gtest's fatal ASSERT macros cannot be used
    // in a constructor.
    if (written->save(path) != vorncom::kCalibrationOk) ADD_FAILURE() << "the calibration was not saved";
    calibration = vorncom::Calibration::create(d);
    if (calibration->loadFile(path, 0) != vorncom::kCalibrationOk) ADD_FAILURE() << "the calibration was not read";

    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    session = std::make_unique<TestSession>(&ecu);
}

BrowserWorld::~BrowserWorld() {
    // The session owns the model manager, so resetting it first means that no model is left to
    // react when the calibration is detached.
    session.reset();
    ecu.setCalibration(nullptr);
}

vorncom::AddressIntervalSet* BrowserWorld::liveData() const {
    auto* comms = dynamic_cast<vorncom::CommsApi*>(ecu.comms());
    return comms ? &comms->listeners() : nullptr;
}

void BrowserWorld::deliver(uint32_t address, std::vector<uint8_t> bytes) {
    // Needs a world built with comms, since liveData() is null otherwise. The block travels as an
    // integer address into bytes, which is valid until this function returns.
    liveData()->deliver(EcuDataRef{address, uint32_t(bytes.size()), 0}, 0, reinterpret_cast<uintptr_t>(bytes.data()), 0);
}

void BrowserWorld::poke(uint32_t address, std::vector<uint8_t> bytes) {
    calibration->writeWithState(EcuDataRef{address, uint32_t(bytes.size()), 0}, bytes.data(), nullptr, 1);
}

}  // namespace browser_test
