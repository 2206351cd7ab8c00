// The log-map dialog under Xvfb over a definition built in code: its
// properties and their limits, the checks behind OK (clicked through the X
// server), handing a new map to the session, the one edit dialog per map
// and its end when the map goes, and a create dialog starting again when
// the session changes.

#include "app/gui/browser/UserLogMapDialog.h"
#include "app/gui/browser/tests/BrowserGuiWorld.h"

#include "app/base/browser/UserLogMap.h"
#include "app/base/core/AutomationBoxes.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <string>
#include <vector>

namespace browser_gui_test {
namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;

// Labels come back in row order, so comparing them with a literal list checks the order of the
// properties as well as their names. Only rows directly below the root are visited.
std::vector<std::string> labels(vorn::PropertyModel& model) {
    std::vector<std::string> out;
    for (int row = 0; row < model.rowCount(vorn::rootIndex()); ++row)
        out.push_back(vorn::toUtf8(model.propertyAt(model.index(row, 0, vorn::rootIndex()))->label()));
    return out;
}

// Looks through the top-level rows for an exact, case-sensitive label. A miss is recorded as a
// test failure and gives null. Callers that dereference the result at once rely on the label being
// there, so a label renamed in the dialog has to be renamed here too.
vorn::Property* property(UserLogMapDialog& dialog, const char* label) {
    vorn::PropertyModel& model = dialog.properties();
    for (int row = 0; row < model.rowCount(vorn::rootIndex()); ++row) {
        vorn::Property* p = model.propertyAt(model.index(row, 0, vorn::rootIndex()));
        if (p->label() == String(label)) return p;
    }
    ADD_FAILURE() << "no property " << label;
    return nullptr;
}

// googletest builds a new fixture for each test, so no map, message or connection carries over.
// Members are destroyed in reverse order, which lets the world outlive the signal and the message
// scope.
class UserLogMapDialogTest : public ::testing::Test {
protected:
    // Without a map this opens the create dialog, with one the edit dialog for that map. The
    // dialog can end by itself, so tests that close it hold the result in a GuardedPtr instead of
    // the raw pointer.
    UserLogMapDialog* open(vorncom::LogMap* logMap = nullptr) {
        auto* dialog = new UserLogMapDialog(nullptr, logMap);
        dialog->setSession(world.session.get(), &sessionChanged);
        dialog->Show();
        EXPECT_TRUE(runLoopUntil([dialog] { return dialog->IsShownOnScreen(); }));
        return dialog;
    }
    // Clicks the button through the X server and waits until the click
    // showed a message or closed the dialog.
    void clickAndWait(wxWindow* button, vorn::GuardedPtr<UserLogMapDialog> dialog, const std::string& before) {
        const wxPoint point = centreOf(button);
        ui.MouseMove(point);
        // A simulated click lands where the pointer is, so it is sent only once the pointer has
        // arrived. The ASSERT leaves just this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == point; }));
        ui.MouseClick();
        // A new message is recognised only by a text that differs from the one passed as before.
        // Successive clicks in a test therefore have to lead to different messages, or to the end
        // of the dialog.
        EXPECT_TRUE(runLoopUntil([&] { return !dialog || boxes.text() != before; }));
    }

    BrowserGuiWorld world;
    vorn::Signal<> sessionChanged;
    vorn::AutomationCallScope boxes;
    wxUIActionSimulator ui;
};

TEST_F(UserLogMapDialogTest, ANewMapShowsEveryPropertyWithItsDefaultsAndKeepsValuesInRange) {
    UserLogMapDialog* dialog = open();
    EXPECT_EQ(vorn::toUtf8(vorn::String(dialog->GetTitle())), "Create Log Map");
    EXPECT_TRUE(dialog->cancelButton());
    EXPECT_EQ(labels(dialog->properties()),
              (std::vector<std::string>{"Name", "Map Base", "Logged Value", "Remove Time (ms)", "Weight Time (ms)",
                                        "Filter Limits (%)", "Site Accuracy (%)", "100% Weighting", "Filter Type",
                                        "Use Secondary Filtering", "Secondary Filter", "Secondary Min", "Secondary Max",
                                        "Use Tertiary Filtering", "Tertiary Filter", "Tertiary Min", "Tertiary Max",
                                        "Max +ve Absolute Change", "Max +ve % Change", "Max -ve Absolute Change",
                                        "Max -ve % Change"}));
    EXPECT_EQ(vorn::toUtf8(property(*dialog, "Name")->valueText()), "LogMap 1");
    EXPECT_EQ(vorn::toUtf8(property(*dialog, "Map Base")->valueText()), "Fuel");
    EXPECT_EQ(vorn::toUtf8(property(*dialog, "Filter Type")->valueText()), "Proportional");

    vorncom::LogMap* map = dialog->currentLogMap();
    ASSERT_TRUE(map);
    // Values go in as text, as a user would type them. Numbers outside the limits are pulled to
    // the nearest one: -5 becomes 0 and 150 becomes 100.
    property(*dialog, "Remove Time (ms)")->setValue(String("-5"));
    property(*dialog, "Site Accuracy (%)")->setValue(String("150"));
    property(*dialog, "Filter Type")->setValue(String("Bell Shaped"));
    property(*dialog, "Logged Value")->setValue(String("Load"));
    EXPECT_EQ(map->removeTimeMs, 0);
    EXPECT_EQ(map->siteAccuracyPercent, 100);
    EXPECT_EQ(map->filterType, vorncom::LogMap::kBellShaped);
    // The property is set by the name Load, but the map stores the index.
    EXPECT_EQ(map->logParam, world.load->vynIndex());

    vorn::testing_support::ScreenPixels whole(dialog);
    const wxString folder(VORN_BROWSER_SCREENSHOT_FOLDER);
    // Creates missing parent folders too, and an existing folder is no error, so repeated runs can
    // write the picture again.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(whole.image().SaveFile(folder + "/log-map-dialog.png", wxBITMAP_TYPE_PNG));

    // The session's change starts again from a fresh map.
    sessionChanged();
    EXPECT_NE(dialog->currentLogMap(), nullptr);
    // The remove time was forced to 0 above, so reading 200 proves that the map is a fresh one.
    // The old map pointer is not compared, because the address of a freed object can be used
    // again.
    EXPECT_EQ(dialog->currentLogMap()->removeTimeMs, 200);
    EXPECT_EQ(vorn::toUtf8(property(*dialog, "Logged Value")->valueText()), "(None)");
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(dialog));
}

TEST_F(UserLogMapDialogTest, TheFilterTypeEditorListsItsNamesInNameOrder) {
    // The host has to be in place before createEditor is called. It is set for the whole process,
    // so the end of the test takes it out again.
    vorn::gui::wx::installPropertyEditorHost();
    UserLogMapDialog* dialog = open();
    vorn::Property* filter = property(*dialog, "Filter Type");
    ASSERT_TRUE(filter);
    auto* combo = dynamic_cast<vorn::gui::wx::ComboBox*>(filter->createEditor(&dialog->properties(), dialog));
    ASSERT_TRUE(combo);
    std::vector<std::string> items;
    for (int i = 0; i < combo->GetCount(); ++i) items.push_back(vorn::toUtf8(combo->itemText(i)));
    EXPECT_EQ(items, (std::vector<std::string>{"Bell Shaped", "Proportional"}));
    EXPECT_EQ(vorn::toUtf8(combo->getValueString()), "Proportional") << "the map's value stays selected";
    combo->Destroy();
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(dialog));
    vorn::gui::wx::setPropertyEditorHost(nullptr);
}

TEST_F(UserLogMapDialogTest, OkChecksTheMapAndHandsItToTheSession) {
    auto* existing = static_cast<vorncom::LogMap*>(
        world.definition->logMaps().append(new vorncom::LogMap(world.definition.get(), String("Lambda"))));
    // The alias gives the existing map a second name, which the name check further down has to
    // find as well.
    existing->addAlias(String("Old Lambda"));
    vorn::GuardedPtr<UserLogMapDialog> dialog(open());
    // No message has been shown yet, so the text to compare with is empty. The new map has no
    // logged value, which is what this first OK stumbles over.
    clickAndWait(dialog->okButton(), dialog, std::string());
    EXPECT_EQ(boxes.text(), "Invalid \"Logged Value\" input.");
    ASSERT_TRUE(dialog);

    property(*dialog, "Logged Value")->setValue(String("RPM"));
    // Differs from the alias only in case, so the message shows that the check covers aliases and
    // ignores case.
    property(*dialog, "Name")->setValue(String("old lambda"));
    clickAndWait(dialog->okButton(), dialog, boxes.text());
    EXPECT_EQ(boxes.text(), "A Log Map called \"old lambda\" already exists in the ECU definition file.");
    property(*dialog, "Name")->setValue(String());
    clickAndWait(dialog->okButton(), dialog, boxes.text());
    EXPECT_EQ(boxes.text(), "You must provide a name for the Log Map.");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->currentLogMap()->logParam, world.rpm->vynIndex()) << "the entered values stay";

    property(*dialog, "Name")->setValue(String("Trim"));
    // Taken before the click because the dialog is gone afterwards. Comparing it later shows that
    // the session receives this very object and not a copy.
    vorncom::LogMap* made = dialog->currentLogMap();
    clickAndWait(dialog->okButton(), dialog, boxes.text());
    // clickAndWait also returns when just the message changed, so the closing is required
    // separately.
    EXPECT_TRUE(runLoopUntil([&] { return !dialog; }));
    std::vector<vorncom::MetaObject*> objects;
    world.session->modelManager()->userObjects(objects);
    // Stops the test on a wrong count, since front() on an empty vector is undefined.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.front(), made);
    EXPECT_EQ(vorn::toUtf8(objects.front()->name()), "Trim");
}

TEST_F(UserLogMapDialogTest, WithoutMapsTheBaseMapIsAlwaysInvalidAndCancelAddsNothing) {
    // Emptied before the dialog opens, so no base map can be picked. The logged value is filled in
    // next, which leaves the base map as the cause of the refusal.
    world.definition->maps().clear();
    vorn::GuardedPtr<UserLogMapDialog> dialog(open());
    property(*dialog, "Logged Value")->setValue(String("RPM"));
    clickAndWait(dialog->okButton(), dialog, std::string());
    EXPECT_EQ(boxes.text(), "Invalid \"Base Map\".");
    ASSERT_TRUE(dialog);
    const wxPoint point = centreOf(dialog->cancelButton());
    ui.MouseMove(point);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == point; }));
    ui.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return !dialog; }));
    std::vector<vorncom::MetaObject*> objects;
    world.session->modelManager()->userObjects(objects);
    EXPECT_TRUE(objects.empty());
}

TEST_F(UserLogMapDialogTest, OneEditDialogPerMapWhichClosesWhenTheMapGoes) {
    auto* map = new UserLogMap(world.session.get());
    map->logParam = world.rpm->vynIndex();
    world.session->modelManager()->addUserObject(map);
    EXPECT_EQ(UserLogMapDialog::findEditDialog(map), nullptr);
    vorn::GuardedPtr<UserLogMapDialog> dialog(open(map));
    EXPECT_EQ(vorn::toUtf8(vorn::String(dialog->GetTitle())), "Edit Log Map");
    // Changes in an edit dialog go straight into the map, so there is nothing pending that a
    // Cancel could drop.
    EXPECT_EQ(dialog->cancelButton(), nullptr);
    EXPECT_EQ(UserLogMapDialog::findEditDialog(map), dialog.get());
    // Edits reach the map at once.
    property(*dialog, "Weight Time (ms)")->setValue(String("1000"));
    // No OK was clicked in between.
    EXPECT_EQ(map->weightTimeMs, 1000);
    // The session change does not replace the edited map.
    sessionChanged();
    EXPECT_EQ(dialog->currentLogMap(), map);

    world.session->modelManager()->removeObject(map);
    EXPECT_TRUE(runLoopUntil([&] { return !dialog; }));
    // After the removal the test uses the pointer only as a lookup value and does not read through
    // it.
    EXPECT_EQ(UserLogMapDialog::findEditDialog(map), nullptr);
}

TEST_F(UserLogMapDialogTest, AnEditDialogBoundToAnotherSessionCloses) {
    auto* map = new UserLogMap(world.session.get());
    world.session->modelManager()->addUserObject(map);
    vorn::GuardedPtr<UserLogMapDialog> dialog(open(map));
    // A second session over the same ECU object. The map belongs to the first session, so binding
    // the dialog to this one has to end it. The wait below finishes before this local session goes
    // out of scope.
    editors_test::TestSession other(world.ecuObject.get());
    dialog->setSession(&other);
    EXPECT_TRUE(runLoopUntil([&] { return !dialog; }));
    EXPECT_EQ(UserLogMapDialog::findEditDialog(map), nullptr);
}

}  // namespace
}  // namespace browser_gui_test
