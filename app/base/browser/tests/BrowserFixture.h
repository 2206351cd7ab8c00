#pragma once
// The world the object-model tests run in: a definition built in code (an
// option, an 8-cell table, a 4 x 3 map with an alias, a hidden map, a log
// map over the map, two channels), a stored calibration saved into a
// temporary folder and read back, the ECU session object over both, and a
// session that owns a model manager.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/GuardedPtr.h"
#include "framework/testsupport/TempFolder.h"

#include <memory>
#include <vector>

namespace browser_test {

using TestSession = editors_test::TestSession;

// The model manager's models over objects are MetaObjectModels.
inline MetaObjectModel& concrete(IMetaObjectModel* model) { return *dynamic_cast<MetaObjectModel*>(model); }

// A view that records what the model tells it.
class RecordingView : public MetaObjectView {
public:
    void setStateFlag(uint8_t state) override { states.push_back(state); }
    void removeFromPage() override { ++removals; }
    std::vector<uint8_t> states;
    int removals = 0;
};

// The cells of every data-changed notification (empty: all cells).
struct ChangeLog {
    std::vector<std::vector<std::pair<int, int>>> raised;
    vorn::SignalConnection connection;
    void attach(vorn::Model& model);
    // The cells of the one notification, or fails the test.
    std::vector<std::pair<int, int>> only() const;
};

// Memory: "Main" 0x1000 (256 bytes, calibration), "Ram" 0x8000 (64 bytes,
// kind 5). Option "Idle" at 0x1000 (1 byte, x 10); table "Boost" at 0x1010
// (8 x 1 byte, axis 0 .. 7000 by 1000, limits 0 .. 200); map "Fuel" at
// 0x1040 (4 x 3, 2 bytes each, x 0.5, alias "FUEL MAP"); hidden map
// "Secret" at 0x1080 (2 x 2); log map "Lambda" over "Fuel"; channels "RPM"
// at 0x8000 and "Load" at 0x8002 (2 bytes each).
// A narrow path as the archives and calibrations take it.
vorn::String pathText(const std::string& path);

struct BrowserWorld {
    // With comms: the ECU session object reaches the ECU through a comms
    // facade (no engine), whose live-data list the models use.
    explicit BrowserWorld(bool withComms = false);
    ~BrowserWorld();

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Option* idle = nullptr;
    vorncom::Table* boost = nullptr;
    vorncom::Map* fuel = nullptr;
    vorncom::Map* secret = nullptr;
    vorncom::LogMap* lambda = nullptr;
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;

    vorn::testing_support::TempFolder folder{"browser-test"};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject;
    vorncom::Ecu& ecu;
    std::unique_ptr<TestSession> session;

    ModelManager& manager() const { return *session->modelManager(); }
    IMetaObjectModel* model(vorncom::MetaObject* object) const { return manager().model(object); }
    // Writes bytes straight into the calibration (as a load or the ECU
    // would), raising its change signals.
    void poke(uint32_t address, std::vector<uint8_t> bytes);
    // The facade's live-data list; null without comms.
    vorncom::AddressIntervalSet* liveData() const;
    // Hands a block as the comms engine does when a read comes back.
    void deliver(uint32_t address, std::vector<uint8_t> bytes);
};

}  // namespace browser_test
