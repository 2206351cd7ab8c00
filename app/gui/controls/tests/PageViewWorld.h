#pragma once
// What the page view tests share: a work page in a frame over a session
// whose definition has the channels "Engine Speed" (rpm, 0x8000) and "Load"
// (%, 0x8002) and an in-memory calibration; the session keeps unit
// preferences.

#include "app/base/session/Session.h"
#include "app/base/session/SessionUnits.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"
#include "framework/testsupport/TestFrame.h"

#include <wx/sizer.h>

#include <memory>

namespace vorn {

struct PageViewWorld {
    RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject =
        std::make_unique<vorncom::Ecu>(std::make_unique<vorncom::CommsApi>());
    vorncom::Ecu& ecu = *ecuObject;
    std::unique_ptr<Session> session;
    testing_support::TestFrame frame{"page views", wxSize(800, 500)};
    WorkPage* page = nullptr;

    PageViewWorld() {
        vorncom::Vyn* d = definition.get();
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        rpm = inputs.rpm;
        load = inputs.load;
        rpm->setName(String(L"Engine Speed"));
        rpm->setUnits(units::UnitID(String(L"rpm")));
        load->setUnits(units::UnitID(String(L"%")));
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        // The session keeps the user's unit preferences, as the program's do.
        installSessionUnits();
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    ~PageViewWorld() {
        frame.frame->DestroyChildren();
        session.reset();
        setSessionUnitPreferencesFactory({});
        ecu.setCalibration(nullptr);
    }
};

}  // namespace vorn
