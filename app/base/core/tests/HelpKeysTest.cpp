// The help-key registry: every family's keys are in the help-id table before
// any text is read, group members hand out the table's own entries, and
// texts that were never registered are still refused.

#include "app/base/core/HelpKeys.h"
#include "app/base/core/HelpPages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorn::HelpIds;

TEST(HelpKeys, EveryFamilyIsInTheTableWithoutAnyHelpFileRead) {
    // No help text is loaded in this program: the entries exist with empty texts.
    for (const char* key :
         {"App", "ComApplication", "scripting/global/IncludeWizardScript", "scripting/global/traceError",
          "scripting/type/App/definition", "scripting/type/WizardListView/extends", "scripting/type/Ecu/parent",
          "actions/about", "actions/helpDiagnostics", "actions/writeTest", "actions/context/absoluteChange",
          "actions/context/fuel/viewPulseWidth", "actions/context/zoomToSelection",
          "actions/developer/checkForUpdateTest", "actions/developer/writeBlob", "CalBrowser/osFileDialogButton",
          "DiagnosticsFrame/reportDivider", "DiagnosticsFrame/comms", "PreferencesDialog/pageGeneral"}) {
        SCOPED_TRACE(key);
        const vorn::HelpIdData* entry = nullptr;
        ASSERT_NO_THROW(entry = &HelpIds::instance().get(key));
        EXPECT_EQ(entry->id, key);
    }
}

TEST(HelpKeys, GroupsHoldEveryListedMemberAndTheTablesOwnEntries) {
    const struct {
        const char* prefix;
        std::size_t members;
    } groups[] = {{"actions", 199}, {"actions/context", 69}, {"actions/developer", 9}, {"scripting/global", 8},
                  {"scripting/type/Sequencer", 3}, {"DiagnosticsFrame", 13}, {"CalBrowser", 6}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.prefix);
        const vorn::HelpKeyGroup* group = vorn::helpKeyGroup(g.prefix);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->entries().size(), g.members);
        for (const vorn::HelpIdData* entry : group->entries())
            EXPECT_EQ(entry, HelpIds::instance().find(entry->id)) << entry->id;
    }
    const vorn::HelpKeyGroup& diagnostics = *vorn::helpKeyGroup("DiagnosticsFrame");
    EXPECT_EQ(&diagnostics["saveButton"], &HelpIds::instance().get("DiagnosticsFrame/saveButton"));
    EXPECT_EQ(vorn::helpKeyGroup("NoSuchDialog"), nullptr);

    // Registering again adds nothing and moves nothing.
    const std::size_t before = HelpIds::instance().records().size();
    vorn::registerHelpKeys();
    EXPECT_EQ(HelpIds::instance().records().size(), before);
    EXPECT_EQ(&diagnostics["saveButton"], &HelpIds::instance().get("DiagnosticsFrame/saveButton"));
}

TEST(HelpKeys, UnregisteredTextsAreRefused) {
    try {
        HelpIds::instance().get("NoSuchDialog/okButton");
        FAIL() << "an unregistered key was found";
    } catch (const vorn::HelpIdNotFoundException& e) {
        EXPECT_EQ(std::string(e.message().ToUTF8()), "Help ID not found: NoSuchDialog/okButton");
    }
    EXPECT_THROW((*vorn::helpKeyGroup("DiagnosticsFrame"))["notAMember"], vorn::HelpIdNotFoundException);
}

// Each id's page in the local help is its group's: the longest registered
// group it lies in, else the id up to its last "/", else "general".
TEST(HelpKeys, EachIdHasThePageOfItsGroup) {
    const struct {
        const char* id;
        const char* group;
        const char* page;
    } cases[] = {
        {"actions/about", "actions", "ids/actions.html"},
        {"actions/context/fuel/viewRaw", "actions/context", "ids/actions.context.html"},
        {"scripting/type/Ecu/definition", "scripting/type/Ecu", "ids/scripting.type.Ecu.html"},
        {"SensorCalibrationView/presetLabel", "SensorCalibrationView", "ids/SensorCalibrationView.html"},
        {"CalAspectDialog/helpButton", "CalAspectDialog", "ids/CalAspectDialog.html"},
        {"yev/vls/ScalingEditorPageText/text", "yev/vls/ScalingEditorPageText", "ids/yev.vls.ScalingEditorPageText.html"},
        {"App", "general", "ids/general.html"},
        {"odd name/x", "odd name", "ids/odd_name.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::help_pages::groupOfId(c.id), c.group) << c.id;
        EXPECT_EQ(vorn::help_pages::pageOfId(c.id), c.page) << c.id;
    }
    EXPECT_NE(vorn::helpKeyGroups().size(), 0u);
}

}  // namespace
