/*
 * Checks the percent change dialog from its remembered mode through to the table value it
 * produces. Some tests read or switch the dialog directly, while others queue mouse and key steps
 * in a driver that plays them as ShowModal runs. The mode lives in the application settings, which
 * the tests share, so each test sets the mode it needs before it builds a dialog. The last test
 * carries the accepted percentage and mode over to a model proxy and reads the changed cell back.
 */
#include "app/gui/tables/PercentChangeDialog.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

using Driver = vorn::testing_support::ModalDriver<PercentChangeDialog>;

namespace {

// Writes straight to the settings shared by the whole test process. The value stays until
// something else changes it, so tests that may leave it altered set it back to additive at their
// end.
void setMode(vorn::PercentageChangeMode mode) { appSettings().user.percentageChangeMode = mode; }

// Queues a move and then a click. The click has no position of its own and lands wherever the
// pointer is, so the move must come first. The window is looked up when the step runs, not when it
// is queued, because the dialog does not exist yet at that time. The picker must not return null.
void clickStep(std::vector<Driver::Step>& steps, wxWindow* (*pick)(PercentChangeDialog*)) {
    steps.push_back([pick](PercentChangeDialog* d) {
        const wxRect r = pick(d)->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + 8, r.y + r.height / 2);
    });
    steps.push_back([](PercentChangeDialog*) { wxUIActionSimulator().MouseClick(); });
}

wxWindow* absoluteOf(PercentChangeDialog* d) { return d->absoluteButton(); }
wxWindow* additiveOf(PercentChangeDialog* d) { return d->additiveButton(); }
wxWindow* cancelOf(PercentChangeDialog* d) { return d->FindWindow(wxID_CANCEL); }

// Reads the file in one go. A file that cannot be opened gives an empty string, so a search in it
// fails the check instead of stopping the test.
std::string fileText(const vorn::String& path) {
    std::ifstream in(std::string(path.utf8_str()));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(PercentChangeDialog, StartsFromTheRememberedMode) {
    // Both starting values leave a cell as it is: adding 0 percent to 50 gives 50, and taking 100
    // percent of 50 gives 50 too.
    struct Case {
        vorn::PercentageChangeMode mode;
        bool absolute;
        double value;
    } const cases[] = {
        {vorn::PercentageChangeAdditive, false, 0.0},
        {vorn::PercentageChangeAbsolute, true, 100.0},
    };
    for (const Case& c : cases) {
        setMode(c.mode);
        // A new dialog for each case, as the remembered mode has to be in place before the dialog
        // is built.
        PercentChangeDialog dialog(nullptr);
        EXPECT_EQ(dialog.absoluteButton()->GetValue(), c.absolute);
        EXPECT_EQ(dialog.additiveButton()->GetValue(), !c.absolute);
        EXPECT_EQ(dialog.isAbsolute(), c.absolute);
        EXPECT_DOUBLE_EQ(dialog.percentage(), c.value);
        EXPECT_EQ(dialog.GetTitle(), "Percentage Change");
    }
    setMode(vorn::PercentageChangeAdditive);
}

TEST(PercentChangeDialog, SwitchingTheModeTurnsOnlyTheNeutralValues) {
    setMode(vorn::PercentageChangeAdditive);
    PercentChangeDialog dialog(nullptr);
    dialog.Show();
    // The dialog takes the keyboard from whatever an earlier test left
    // focused, so that the switch below can hand the focus on inside it.
    dialog.Raise();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(dialog.absoluteButton()));
    // As a click does: the button checks, then tells its handlers.
    auto choose = [&dialog](wxRadioButton* button) {
        // SetValue sends no event in wxWidgets, so without the event built by hand below the
        // dialog would not learn of the switch.
        button->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
        click.SetEventObject(button);
        click.SetInt(1);
        button->ProcessWindowEvent(click);
        return dialog.percentage();
    };
    EXPECT_DOUBLE_EQ(choose(dialog.absoluteButton()), 100.0);
    EXPECT_DOUBLE_EQ(choose(dialog.additiveButton()), 0.0);
    // 42 is neutral in neither mode, so it must survive both switches, whereas 0 and 100 turned
    // into each other above.
    dialog.valueEdit()->setValue(42.0);
    EXPECT_DOUBLE_EQ(choose(dialog.absoluteButton()), 42.0);
    EXPECT_DOUBLE_EQ(choose(dialog.additiveButton()), 42.0);
    // Focus changes arrive through the event loop, so the state is polled rather than read once.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] {
        return vorn::gui::wx::App::instance().focusWindow() == dialog.valueEdit() &&
               dialog.valueEdit()->GetStringSelection() == dialog.valueEdit()->GetValue();
    })) << "the value has the focus after a switch, its text selected";
    dialog.Hide();
}

TEST(PercentChangeDialog, CancelKeepsTheRememberedMode) {
    setMode(vorn::PercentageChangeAdditive);
    std::vector<Driver::Step> steps;
    clickStep(steps, absoluteOf);
    clickStep(steps, cancelOf);
    // ShowModal blocks until the dialog closes, so the driver has to be ready before that call.
    Driver driver(steps);
    PercentChangeDialog dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // Shows that the mode really changed inside the dialog. Without this, the settings check below
    // would also pass if the first click had missed.
    EXPECT_TRUE(dialog.isAbsolute()) << "the click reached the dialog";
    EXPECT_EQ(appSettings().user.percentageChangeMode, vorn::PercentageChangeAdditive);
}

TEST(PercentChangeDialog, EnterAcceptsRemembersTheModeAndTheViewAppliesIt) {
    tables_gui_test::TableWindowsWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy(new MetaObjectModelProxy());
    proxy->setSource(fuel, 0);
    WeightedSelection selection;
    selection.resize(16, 12);
    // An index is row first, while setFuelReal and fuelReal take the column first: row 2, column 3
    // here is the cell (3, 2) below.
    selection.add(vorn::ModelIndex(2, 3));
    selection.rebuildWeights();

    struct Case {
        wxWindow* (*mode)(PercentChangeDialog*);
        bool absolute;
        double result;
        const char* stored;
    } const cases[] = {
        {absoluteOf, true, 5.0, "Absolute"},
        {additiveOf, false, 55.0, "Additive"},
    };
    for (const Case& c : cases) {
        // Starts from the opposite mode, so the expected setting can only come from the click.
        setMode(c.absolute ? vorn::PercentageChangeAdditive : vorn::PercentageChangeAbsolute);
        // The round before changed this cell, so each round puts 50 back.
        world.setFuelReal(3, 2, 50.0);
        // A click on the mode puts the focus into the value with its text
        // selected, so typing replaces it.
        std::vector<Driver::Step> steps;
        clickStep(steps, c.mode);
        steps.push_back([](PercentChangeDialog*) { wxUIActionSimulator().Text("10"); });
        steps.push_back([](PercentChangeDialog*) { wxUIActionSimulator().Char(WXK_RETURN); });
        Driver driver(steps);
        PercentChangeDialog dialog(nullptr);
        ASSERT_EQ(dialog.ShowModal(), wxID_OK) << c.stored;
        EXPECT_EQ(dialog.isAbsolute(), c.absolute);
        EXPECT_DOUBLE_EQ(dialog.percentage(), 10.0);
        EXPECT_EQ(appSettings().user.percentageChangeMode,
                  c.absolute ? vorn::PercentageChangeAbsolute : vorn::PercentageChangeAdditive);
        EXPECT_NE(fileText(appSettings().user.defaultPath()).find(std::string("percentage_change_mode=\"") + c.stored),
                  std::string::npos)
            << "the mode is saved";

        // The dialog only supplies the numbers, and the change is made here: 10 percent of 50 is 5
        // in absolute mode, and 50 plus 10 percent is 55 in additive mode.
        proxy->percentChangeSelection(selection, dialog.percentage(), dialog.isAbsolute());
        EXPECT_NEAR(world.fuelReal(3, 2), c.result, 1e-9) << c.stored;
    }
    setMode(vorn::PercentageChangeAdditive);
}
