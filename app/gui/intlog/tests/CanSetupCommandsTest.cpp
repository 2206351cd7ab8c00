// The Telemetry commands' side of the CAN set-ups under Xvfb: the
// capabilities the program's command states follow come from the session
// ECU's definition, and each set-up command keeps one dialog.

#include "app/gui/intlog/CanRxSetupView.h"
#include "app/gui/intlog/CanSetupCommands.h"
#include "app/gui/intlog/CanTelemetrySetupView.h"

#include "app/base/session/CommandStates.h"
#include "ecu/definition/Option.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Settings.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/log.h>

#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;

// Counts the top-level windows of type D that are not yet marked for deletion. A destroyed wx
// dialog stays in wxTopLevelWindows until the event loop deletes it, so without the second check a
// replaced dialog could still be counted beside its successor.
template <class D>
int shown() {
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<D*>(w) && !wxTheApp->IsScheduledForDestruction(w)) ++n;
    return n;
}

}  // namespace

TEST(CanSetupCommands, TheCommandStatesFollowTheDefinitionsCanOptions) {
    struct Case {
        std::vector<const char*> options;
        bool telemetry, receive;
    };
    const Case cases[] = {
        {{}, false, false},
        {{"ctele1 m01b1"}, true, false},
        {{"can1 rxid01", "can1 rxidm01"}, false, true},
        {{"ctele1 m01b1", "can1 rxid01"}, true, true},
        // Two options at one offset: an invalid description offers nothing.
        {{"ctele1 m01b1", "ctele1 m01w1", "can1 rxid01"}, false, true},
    };
    // Mutes wx logging until the test ends, because the last case hands over an invalid
    // description on purpose.
    wxLogNull quiet;
    for (const Case& c : cases) {
        vorncom::test::TestDefinition definition;
        uint32_t address = 0x1000;
        // The address moves on by 2 for each option, so in the last case the two telemetry options
        // lie at 0x1000 and 0x1002. The clash is in their names, not in their memory.
        for (const char* name : c.options) {
            definition.add(new vorncom::Option(definition.vyn.get(), String(name), {address, 2, 0}));
            address += 2;
        }
        definition.attach();
        vorncom::Ecu ecu;
        ecu.setVyn(definition.vyn.get());
        const EcuCapabilitySet set = ecuCapabilities(&ecu);
        const std::string what = c.options.empty() ? "none" : c.options.front();
        EXPECT_EQ(set.canTelemetry, c.telemetry) << what;
        EXPECT_EQ(set.canReceive, c.receive) << what;
        EXPECT_FALSE(set.internalLogging) << what;
        const DefinitionCommandStates states = definitionCommandStates(&ecu, -1);
        EXPECT_EQ(states.canTelemetrySetup, c.telemetry) << what;
        EXPECT_EQ(states.canRxSetup, c.receive) << what;
        // The ECU lets go of the definition while both still exist; ecu, declared later, is
        // destroyed first.
        ecu.setVyn(nullptr);
    }
}

TEST(CanSetupCommands, EachSetupCommandReplacesTheDialogItOpenedBefore) {
    vorn::Settings settings;
    vorn::gui::wx::setAppSettings(&settings);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    const CanSetupWindows& windows = canSetupWindows();
    ASSERT_TRUE(windows.telemetry && windows.receive) << "registered at start-up";
    // The second call comes before the event loop has run, so the first dialog may still await
    // deletion. The wait below accepts the state once exactly one live dialog is left.
    windows.receive(frame, nullptr);
    windows.receive(frame, nullptr);
    EXPECT_TRUE(runLoopUntil([] { return shown<CANRxSetupDialog>() == 1; })) << shown<CANRxSetupDialog>();
    windows.telemetry(frame, nullptr);
    windows.telemetry(frame, nullptr);
    EXPECT_TRUE(runLoopUntil([] { return shown<CanTelemetrySetupDialog>() == 1; })) << shown<CanTelemetrySetupDialog>();
    EXPECT_EQ(shown<CANRxSetupDialog>(), 1) << "the two commands keep a dialog each";
    // Destroying the frame takes its child dialogs along, but only as the loop runs. The settings
    // are a local of this test, so the windows must be gone before the application's pointer to
    // them is cleared.
    frame->Destroy();
    EXPECT_TRUE(runLoopUntil([] { return wxTopLevelWindows.empty(); }));
    vorn::gui::wx::setAppSettings(nullptr);
}
