// A table grid view over the simulated ECU through the real comms engine: the
// view's live reads make the engine read the table's memory while it is
// shown.
#include "app/gui/tables/GridViews.h"

#include "app/base/session/Session.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Table.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
namespace fx = vorncom::simfixture;

TEST(GridViewsEndToEnd, AShownTableInLiveMemoryIsReadFromTheEcu) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    // Eight words of the ECU's log buffer, outside its calibration regions.
    auto* table = static_cast<vorncom::Table*>(definition->tables().append(
        new vorncom::Table(definition.get(), String(L"Log Words"), {fx::kLogBuffer, 2, 0})));
    editors_test::computedAxis(table->xAxis(), fx::kLogBufferEntries, 0.0, 1.0);
    {
        fx::SimEcu sim(definition);
        ASSERT_EQ(sim.open(), 0u);
        vorncom::Ecu& ecu = sim.ecu();
        vorncom::CommsApi& api = sim.api();
        {
            Session session(&ecu, nullptr, Session::kPrivate);
            vorn::testing_support::TestFrame frame{"grid end to end", wxSize(600, 200)};
            auto* view = new TableGridPanel(frame.frame);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(view, 1, wxEXPAND);
            frame.frame->SetSizer(sizer);
            frame.frame->Layout();
            view->setSession(&session);
            view->setMetaObjectModel(session.metaObjectModel(table));
            ASSERT_EQ(view->liveReads().ranges().size(), std::size_t(fx::kLogBufferEntries));

            // A passive listener of the test hears what the engine reads: it
            // asks for nothing itself.
            const uint32_t third = fx::kLogBuffer + 4;
            std::vector<uint8_t> heard;
            auto callback = std::make_shared<vorncom::DataListenerCallback>(
                [&](const vorncom::DataNotification& n) { heard.push_back(uint8_t(n.range.size)); });
            vorncom::DataListener probe;
            probe.callback = callback;
            probe.range = vorncom::EcuDataRef{third, 2, 0};
            probe.tag = 99;
            probe.passive = true;
            api.listeners().add(probe);
            api.updateListeners();
            EXPECT_TRUE(runLoopUntil([&] { return heard.size() >= 2; }, 10s)) << "the engine reads the shown table";

            // Hidden, the view stops the reads: the probe alone asks for none.
            view->Hide();
            EXPECT_EQ(api.listeners().nodeCount(), 1);
            api.listeners().remove(probe);
            api.updateListeners();
            frame.frame->DestroyChildren();
        }
        api.disconnect(true);
    }
}
