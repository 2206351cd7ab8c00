#pragma once
// The world the object browser windows' tests run in: a definition built in
// code with channels in categories (one of them under another), the Fuel
// map, a table, a calibration in memory, the ECU session object and a
// session with a model manager; and clicks through the X server.
//
// Channels: "RPM" 0x8000 and "Load" 0x8002 (2 bytes), "FUEL_TRIM" 0x8004
// and "FuelPressure" 0x8006 (1 byte, category "Fuelling"), "IgnAdvance"
// 0x8008 (1 byte, "Spark"), "IdleSpark" 0x8009 (1 byte, "Idle" under
// "Spark"), "Lambda4" 0x800C (4 bytes).

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectPicking.h"
#include "app/base/settings/AppSettings.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/window.h>

#include <memory>

namespace browser_gui_test {

struct BrowserGuiWorld {
    BrowserGuiWorld() : definition(new vorncom::Vyn()), ecuObject(std::make_unique<vorncom::Ecu>()) {
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(L"BrowserWindows"));
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        rpm = inputs.rpm;
        load = inputs.load;
        fuelling = category("Fuelling", -1);
        spark = category("Spark", -1);
        idle = category("Idle", 1);
        fuelTrim = channel("FUEL_TRIM", 0x8004, 1, 0);
        fuelPressure = channel("FuelPressure", 0x8006, 1, 0);
        ignAdvance = channel("IgnAdvance", 0x8008, 1, 1);
        idleSpark = channel("IdleSpark", 0x8009, 1, 2);
        lambda4 = channel("Lambda4", 0x800C, 4, -1);
        fuel = editors_test::addFuelMap(*d, inputs);
        boost = static_cast<vorncom::Table*>(
            d->tables().append(new vorncom::Table(d, vorn::String(L"Boost"), {0x1200, 1, 0})));
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        ecuObject->setVyn(d);
        ecuObject->setCalibration(calibration.get());
        session = std::make_unique<editors_test::TestSession>(ecuObject.get());
    }
    ~BrowserGuiWorld() {
        session.reset();
        ecuObject->setCalibration(nullptr);
    }
    vorncom::Category* category(const char* name, int parent) {
        auto* c = new vorncom::Category(definition.get());
        c->setName(vorn::String(name));
        definition->categories().append(c);
        c->setParentIndex(parent);
        return c;
    }
    vorncom::Parameter* channel(const char* name, uint32_t address, uint32_t size, int categoryIndex) {
        auto* p = static_cast<vorncom::Parameter*>(definition->channels().append(
            new vorncom::Parameter(definition.get(), vorn::String(name), {address, size, 0})));
        if (categoryIndex >= 0) p->addCategory(categoryIndex);
        return p;
    }
    AbstractMetaObjectListModel* channels() const {
        return session->modelManager()->vynObjectModelFor<vorncom::Parameter>();
    }
    AbstractMetaObjectListModel* maps() const { return session->modelManager()->vynObjectModelFor<vorncom::Map>(); }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Category *fuelling = nullptr, *spark = nullptr, *idle = nullptr;
    vorncom::Parameter *rpm = nullptr, *load = nullptr, *fuelTrim = nullptr, *fuelPressure = nullptr,
                       *ignAdvance = nullptr, *idleSpark = nullptr, *lambda4 = nullptr;
    vorncom::Map* fuel = nullptr;
    vorncom::Table* boost = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject;
    std::unique_ptr<editors_test::TestSession> session;
};

// A fresh run's picker state and no saved picker settings.
inline void forgetPickerSettings() {
    resetObjectPickerState();
    vorn::Settings& settings = ::appSettings().user;
    for (const wchar_t* key : {kObjectSelectSortKey, kObjectSelectGroupKey, kObjectSelectElement})
        settings.remove(vorn::String(key));
}

inline void moveTo(const wxPoint& screen) { wxUIActionSimulator().MouseMove(screen); }
inline wxPoint centreOf(const wxRect& screen) { return wxPoint(screen.x + screen.width / 2, screen.y + screen.height / 2); }
inline wxPoint centreOf(wxWindow* window) { return centreOf(window->GetScreenRect()); }

}  // namespace browser_gui_test
