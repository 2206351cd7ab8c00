// Display units of user scalars with real windows in a temporary home: the
// selector's choices, texts and row choices, its dialog, and the units
// window with its keys, its close, and its unit files.
#include "app/gui/settings/UserScalarConfigDialog.h"
#include "app/gui/settings/UserScalarSelector.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/base/session/SessionUnits.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UnitPreferences.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

namespace {

using vorn::String;
using vorn::UnitPreferences;
using vorn::UserScalarConfigDialog;
using vorn::UserScalarSelector;
using vorn::UserScalarSelectorDialog;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::units::UnitID;
using vorncom::UserScalar;
using namespace std::chrono_literals;

String S(const char* text) { return String::FromUTF8(text); }
std::string u(const String& s) { return vorn::toUtf8(s); }

// Each test gets a private session over a small definition of six scalars, each standing for one
// case: two ordinary ones, a hidden one, one with a scalar option, a reference, and one in a unit
// of no known quantity. The preferences belong to the session, the session points at the ecu, and
// the ecu at the definition. Setup builds that chain from the bottom up, and teardown takes it
// apart from the top, windows first.
class UnitsWindowsTest : public ::testing::Test {
protected:
    UnitsWindowsTest() {
        m_env.set("HOME", m_home.str());
        m_env.set("XDG_CONFIG_HOME", m_home.file("config"));
        m_env.set("XDG_DATA_HOME", m_home.file("data"));
        m_env.set("XDG_DOCUMENTS_DIR", m_home.file("Documents"));
        vorn::Settings::setDefaultPath(S(m_home.file("config/user_settings.xml").c_str()));
        // This comes before the Session is made: prefs() relies on the session's unit preferences
        // being a SessionUnits.
        installSessionUnits();
        boost = scalar("Boost", "kPa");
        coolant = scalar("Coolant", "C");
        hidden = scalar("Hidden", "kPa");
        hidden->setHidden(true);
        optioned = scalar("Optioned", "kPa");
        optioned->setScalarOptionIndex(0);
        reference = scalar("Reference", "kPa");
        // "furlongs" belongs to no quantity the units model knows. The selector then has nothing
        // to convert to, and its list shrinks to "Default".
        oddity = scalar("Oddity", "furlongs");
        def.attach();
        reference->setNextUserScalar(0);
        ecu.setVyn(def.vyn.get());
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        frame = new wxFrame(nullptr, wxID_ANY, "units", wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
    }
    ~UnitsWindowsTest() override {
        // The units window goes before its parent and before the session. The loop run below lets
        // the deferred deletion happen while the session it was opened for still exists.
        if (UserScalarConfigDialog* open = vorn::userScalarConfigDialog()) open->Destroy();
        frame->Destroy();
        runLoopFor(30ms);
        session.reset();
        // The ecu was given a plain pointer to the definition's vyn, so it lets go of it here,
        // after the session that uses the ecu is gone.
        ecu.setVyn(nullptr);
        vorn::setPreferencesHooks({});
        setSessionUnitPreferencesFactory({});
        vorn::Settings::setDefaultPath(String());
    }
    // The new scalar is registered with the definition and a plain pointer is returned, which the
    // tests compare by identity with what the selectors report.
    UserScalar* scalar(const char* name, const char* unit) {
        auto* us = def.add(new UserScalar(def.vyn.get()));
        us->setName(S(name));
        us->setUnits(UnitID(S(unit)));
        us->setEnabled(true);
        return us;
    }
    // The reference is good for as long as the session lives. After session.reset() there is
    // nothing left to dereference, so a test that drops the session must not call this again.
    UnitPreferences& prefs() { return dynamic_cast<SessionUnits*>(session->unitPreferences())->preferences(); }
    // Flattens each choice to "name|id|unit text", so one comparison covers all three. An empty id
    // shows as two bars together, as in "Default||kPa".
    static std::vector<std::string> rows(const vorn::units::UnitQuantity& choices) {
        std::vector<std::string> out;
        for (const vorn::units::Unit& unit : choices.units())
            out.push_back(u(unit.name) + "|" + u(unit.id.toString()) + "|" + u(unit.unitText));
        return out;
    }
    // Gives -1 when no row has the id, a row that onRowChosen ignores. The empty string is a real
    // id here: it finds the "Default" row.
    static int rowOf(const vorn::units::UnitQuantity& choices, const char* id) {
        for (int i = 0; i < choices.unitCount(); ++i)
            if (choices.units()[static_cast<std::size_t>(i)].id.toString() == S(id)) return i;
        return -1;
    }
    // Keeps two states apart: "(none)" means there is no entry for the scalar, while "" means
    // there is one and it holds the empty unit.
    static std::string choice(const UnitPreferences& p, const char* scalarName) {
        const auto entry = p.findSelection(S(scalarName));
        return entry ? u(entry->unit.toString()) : std::string("(none)");
    }
    // Focus often sits on a child control, so the parents are walked upwards until the wanted
    // window is met. On a timeout the message names the focused control, its parent and its
    // top-level window, to show where the keys would have gone.
    static void waitForFocusIn(wxWindow* ancestor) {
        ASSERT_TRUE(runLoopUntil([&] {
            for (wxWindow* w = vorn::gui::wx::App::instance().focusWindow(); w; w = w->GetParent())
                if (w == ancestor) return true;
            return false;
        })) << "the focus never reached the window: "
            << (vorn::gui::wx::App::instance().focusWindow()
                    ? vorn::gui::wx::App::instance().focusWindow()->GetName().utf8_string() + " in " +
                          vorn::gui::wx::App::instance().focusWindow()->GetParent()->GetName().utf8_string() + " in " +
                          wxGetTopLevelParent(vorn::gui::wx::App::instance().focusWindow())->GetName().utf8_string()
                    : std::string("none"));
    }

    vorn::testing_support::TempFolder m_home{"units"};
    vorn::testing_support::ScopedEnvironment m_env;
    vorncom::test::TestDefinition def;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    UserScalar* boost = nullptr;
    UserScalar* coolant = nullptr;
    UserScalar* hidden = nullptr;
    UserScalar* optioned = nullptr;
    UserScalar* reference = nullptr;
    UserScalar* oddity = nullptr;
    wxFrame* frame = nullptr;
};

TEST_F(UnitsWindowsTest, TheSelectorOffersTheQuantitysUnitsThenBaseUnitAndDefault) {
    auto* selector = new UserScalarSelector(frame, &prefs(), boost);
    const std::vector<std::string> listed = rows(selector->choices());
    ASSERT_GE(listed.size(), 4u);
    // The quantity's own units come first and their number is left open; the two fixed rows are
    // checked from the end. Their unit text is kPa, the unit the scalar is defined in.
    EXPECT_EQ(listed[listed.size() - 2], "Base Unit|@Base|kPa");
    EXPECT_EQ(listed.back(), "Default||kPa");
    EXPECT_GE(rowOf(selector->choices(), "pressure:psi"), 0);
    EXPECT_GE(rowOf(selector->choices(), "pressure:kPa"), 0);
    EXPECT_EQ(u(selector->text()), "Default [kPa]") << "no choice yet";
    EXPECT_EQ(u(selector->dialogTitle()), "Configure Boost [kPa]");

    int emitted = 0;
    UserScalar* heard = nullptr;
    selector->changed.connect([&](UserScalar* s) {
        ++emitted;
        heard = s;
    });
    // Rows past either end change nothing and say nothing.
    selector->onRowChosen(selector->choices().unitCount());
    selector->onRowChosen(-1);
    EXPECT_EQ(emitted, 0);
    // The result is "" and not "(none)": by now the preferences hold an entry for Boost although
    // no row was chosen.
    EXPECT_EQ(choice(prefs(), "Boost"), "") << "shown as chosen: the empty unit";

    // The reference points into the selector's list. Its name is copied into the cases below
    // before any row is chosen, so it is not needed once the choices start to change.
    const vorn::units::Unit& psi =
        selector->choices().units()[static_cast<std::size_t>(rowOf(selector->choices(), "pressure:psi"))];
    struct Case {
        const char* row;
        std::string stored;
        std::string text;
    };
    const Case cases[] = {
        {"pressure:psi", "pressure:psi", u(psi.name) + " [psi]"},
        {"@Base", "@Base", "Base Unit [kPa]"},
        {"", "", "Default [kPa]"},  // "Default" stores the empty unit
    };
    // Each pass looks the row up again by id, chooses it, and checks the stored unit and the shown
    // text. Every choice emits once, which makes three in all, including the step back to
    // "Default".
    for (const Case& c : cases) {
        selector->onRowChosen(rowOf(selector->choices(), c.row));
        EXPECT_EQ(choice(prefs(), "Boost"), c.stored) << c.row;
        EXPECT_EQ(u(selector->text()), c.text) << c.row;
        EXPECT_EQ(heard, boost);
    }
    EXPECT_EQ(emitted, 3);

    // A choice made elsewhere shows once the selector reads again.
    prefs().setSelection(boost, UnitID(S("pressure:bar")));
    selector->refresh();
    EXPECT_NE(u(selector->text()).find("[bar]"), std::string::npos) << u(selector->text());

    // Without a scalar rows are ignored and nothing is shown.
    auto* empty = new UserScalarSelector(frame, &prefs(), nullptr);
    empty->onRowChosen(0);
    EXPECT_EQ(u(empty->text()), "");
    EXPECT_EQ(empty->choices().unitCount(), 0);

    // An unknown quantity offers only "Default".
    auto* odd = new UserScalarSelector(frame, &prefs(), oddity);
    EXPECT_EQ(rows(odd->choices()), (std::vector<std::string>{"Default||furlongs"}));
    EXPECT_EQ(u(odd->text()), "Default [furlongs]");
    selector->Destroy();
    empty->Destroy();
    odd->Destroy();
}

TEST_F(UnitsWindowsTest, TheSelectorsDialogPreselectsTheSourceUnitAndStoresTheRowChosen) {
    prefs().setSelection(boost, UnitID(S("@Base")));
    auto* selector = new UserScalarSelector(frame, &prefs(), boost);
    EXPECT_EQ(u(selector->text()), "Base Unit [kPa]");
    int emitted = 0;
    selector->changed.connect([&](UserScalar*) { ++emitted; });
    std::string title;
    // Starts at -2 because -1 is a real answer, meaning no current row. If the driver's first step
    // never ran, the -2 would show it.
    int preselected = -2;
    int psiRow = -1;
    // The driver must exist before openDialog, which waits inside the modal dialog. The first step
    // records what the dialog shows on opening and then selects psi; the second accepts, and that
    // is when the choice is stored.
    vorn::testing_support::ModalDriver<UserScalarSelectorDialog> driver(
        {[&](UserScalarSelectorDialog* d) {
             title = u(d->GetTitle());
             preselected = d->currentRow();
             psiRow = rowOf(d->choices(), "pressure:psi");
             d->onGridSelection(vorn::ModelIndex(psiRow, 0));
         },
         [](UserScalarSelectorDialog* d) { d->acceptChoice(); }});
    selector->openDialog();
    EXPECT_EQ(title, "Configure Boost [kPa]");
    ASSERT_GE(psiRow, 0);
    // The stored "@Base" is the id of no unit in the pressure quantity, so the dialog falls back
    // to kPa, the unit Boost is defined in.
    EXPECT_EQ(preselected, rowOf(selector->choices(), "pressure:kPa"))
        << "\"@Base\" is of no quantity: the source unit's row is chosen";
    EXPECT_EQ(choice(prefs(), "Boost"), "pressure:psi");
    EXPECT_NE(u(selector->text()).find("[psi]"), std::string::npos) << u(selector->text());
    EXPECT_EQ(emitted, 1);

    // Cancel keeps the choice.
    vorn::testing_support::ModalDriver<UserScalarSelectorDialog> cancel(
        {[](UserScalarSelectorDialog* d) { d->endDialog(wxID_CANCEL); }});
    selector->openDialog();
    EXPECT_EQ(choice(prefs(), "Boost"), "pressure:psi");
    // The count is still 1 from the accepted dialog, so a cancelled one announces nothing.
    EXPECT_EQ(emitted, 1);
    selector->Destroy();
}

TEST_F(UnitsWindowsTest, TheDialogsGridFollowsItsCurrentRecordAndLosesItWhenTheRecordIsGone) {
    prefs().setSelection(boost, UnitID(S("pressure:bar")));
    // This dialog is not run modally. Its methods are called directly, so no driver is needed and
    // the test destroys it itself.
    auto* dialog = new UserScalarSelectorDialog(frame, S("Units"), &prefs(), boost, UnitID(S("pressure:bar")));
    const int bar = rowOf(dialog->choices(), "pressure:bar");
    ASSERT_GE(bar, 0);
    EXPECT_EQ(dialog->currentRow(), bar);
    ASSERT_TRUE(dialog->currentRecord());
    EXPECT_EQ(u(dialog->currentRecord()->unitText), "bar");

    // A record the units model does not know leaves no current row.
    vorn::units::Unit gone;
    gone.id = UnitID(S("pressure:furlongs"));
    gone.name = S("Furlongs");
    prefs().setSelection(boost, gone.id);
    dialog->setCurrentRecord(gone);
    EXPECT_EQ(dialog->currentRow(), -1);

    // Rows outside the list are ignored.
    dialog->onGridSelection(vorn::ModelIndex(bar, 0));
    // With five choices the valid rows are 0 to 4 and this asks for row 8. The unit and the row
    // picked just before must both survive.
    dialog->onGridSelection(vorn::ModelIndex(dialog->choices().unitCount() + 3, 0));
    EXPECT_EQ(u(dialog->chosenUnit().toString()), "pressure:bar");
    EXPECT_EQ(dialog->currentRow(), bar);
    dialog->Destroy();

    // A scalar of an unknown quantity: only "Default", no row selected.
    auto* odd = new UserScalarSelectorDialog(frame, S("Units"), &prefs(), oddity, UnitID());
    EXPECT_EQ(odd->choices().unitCount(), 1);
    EXPECT_EQ(odd->currentRow(), -1);
    odd->Destroy();
}

TEST_F(UnitsWindowsTest, OneUnitsWindowListsTheScalarsAndItsKeysMoveTheEditor) {
    UserScalarConfigDialog* dialog = vorn::showUserScalarConfigDialog(frame, session.get());
    EXPECT_EQ(vorn::showUserScalarConfigDialog(frame, session.get()), dialog) << "one window";
    EXPECT_EQ(u(dialog->GetTitle()), "Configure Units / Scaling");
    std::vector<std::string> names;
    for (const UserScalarInfo& row : dialog->model()->items) names.push_back(u(row.scalar->name()));
    // Three of the six scalars remain, in the order they were added. The tests below count on it:
    // row 0 is Boost, row 1 Coolant and row 2 Oddity.
    EXPECT_EQ(names, (std::vector<std::string>{"Boost", "Coolant", "Oddity"}))
        << "hidden, option-scaled and plain references are left out";

    UserScalarSelector* first = dialog->openSelector();
    ASSERT_NE(first, nullptr) << "the first row's unit editor opens";
    EXPECT_EQ(first->userScalar(), boost);
    EXPECT_EQ(dialog->grid()->editRow(), 0);
    EXPECT_EQ(dialog->grid()->editColumn(), 1);

    // Simulated keys go to whatever window has the focus, so the dialog is raised and the editor's
    // button focused before each key meant for the editor.
    dialog->Raise();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(first->dialogButton()));
    wxUIActionSimulator ui;
    ui.Char(WXK_PAGEDOWN);
    // Both conditions are needed: the edit row may already have moved while the new row's selector
    // is not there yet.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->grid()->editRow() == 1 && dialog->openSelector(); }))
        << "PageDown in the editor moves to the next row and opens its editor";
    EXPECT_EQ(dialog->openSelector()->userScalar(), coolant);

    ASSERT_TRUE(vorn::testing_support::focusAndWait(dialog->openSelector()->dialogButton()));
    ui.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->grid()->editor() == nullptr; })) << "Return commits";
    // The next key is meant for the grid. Sent before the focus is back from the closed editor, it
    // could land elsewhere.
    waitForFocusIn(dialog->grid());

    // Return closed the editor without leaving the row, so Tab opens row 1 again and not row 2.
    ui.Char(WXK_TAB);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->grid()->editRow() == 1 && dialog->openSelector(); }))
        << "Tab opens the current row's editor";
    ASSERT_TRUE(vorn::testing_support::focusAndWait(dialog->openSelector()->dialogButton()));
    ui.Char(WXK_TAB, wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->grid()->editor() == nullptr; })) << "Shift+Tab commits it";
    waitForFocusIn(dialog->grid());

    ui.Char(WXK_PAGEDOWN);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->grid()->editRow() == 2 && dialog->openSelector(); }))
        << "PageDown on the grid too";
    EXPECT_EQ(dialog->openSelector()->userScalar(), oddity);

    // A unit chosen in the editor reaches the definition at once.
    UserScalarSelector* editor = dialog->openSelector();
    // The open row is Oddity, which has no psi to offer: rowOf would give -1 and nothing would
    // happen. The editor is pointed at Boost to have a real choice.
    editor->setUserScalar(boost);
    editor->onRowChosen(rowOf(editor->choices(), "pressure:psi"));
    // The display unit has already changed with the window still open and OK not pressed.
    EXPECT_EQ(u(boost->displayUnits().toString()), "pressure:psi");
}

TEST_F(UnitsWindowsTest, OkAndTheCloseBoxBothSaveTheUsersFileAndApplyTheUnits) {
    const std::string userFile = u(UnitPreferences::userFilePath());
    for (const char* how : {"ok", "close box"}) {
        // Removed on each pass, so a file found later was written by this way of closing and not
        // by the one before.
        std::filesystem::remove(userFile);
        UserScalarConfigDialog* dialog = vorn::showUserScalarConfigDialog(frame, session.get());
        // The window opens with an editor on its first row. It is closed here, so the one change
        // left to save is the one made directly below.
        dialog->grid()->closeEditor(false);
        prefs().setSelection(coolant, UnitID(S("temperature:F")));
        // Clearing the display unit makes the later check count. Without it the second pass would
        // find the Fahrenheit left by the first.
        coolant->setDisplayUnits(UnitID());
        // The guarded pointer turns null when the window is deleted. This gives the loop something
        // to wait for without touching a dead window.
        vorn::GuardedPtr<UserScalarConfigDialog> alive(dialog);
        if (std::string(how) == "ok") {
            auto* ok = dynamic_cast<vorn::gui::wx::Button*>(dialog->FindWindow(wxT("okButton")));
            ASSERT_NE(ok, nullptr);
            ok->clicked();
        } else {
            dialog->Close();
        }
        ASSERT_TRUE(runLoopUntil([&] { return !alive; })) << how;
        EXPECT_TRUE(std::filesystem::exists(userFile)) << how;
        EXPECT_EQ(u(coolant->displayUnits().toString()), "temperature:F") << how;
        std::ifstream in(userFile);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("temperature:F"), std::string::npos) << how;
    }
}

TEST_F(UnitsWindowsTest, UnitFilesStartInTheExportFolderAndTheirFailuresAreShown) {
    ::appSettings().user.lastExport = S(m_home.file("gone").c_str());
    std::vector<std::string> folders;
    std::vector<std::string> titles;
    std::string answer;
    vorn::PreferencesHooks hooks;
    // Records the title and the folder proposed for each request, then returns the current value
    // of "answer". That is captured by reference, so the test redirects the next request by
    // assigning to it.
    hooks.chooseFile = [&](wxWindow*, const String& title, bool, String& folder, const String&) {
        titles.push_back(u(title));
        folders.push_back(u(folder));
        return S(answer.c_str());
    };
    vorn::setPreferencesHooks(hooks);
    UserScalarConfigDialog* dialog = vorn::showUserScalarConfigDialog(frame, session.get());
    prefs().setSelection(boost, UnitID(S("pressure:psi")));

    answer = m_home.file("out/units.ZolUnits");
    std::filesystem::create_directories(m_home.file("out"));
    dialog->exportUnits();
    // lastExport names a folder that does not exist, so the proposal must fall back to this one,
    // and the window must also have created it.
    const std::string exportFolder = u(vorn::joinPath(vorn::appFolder(4, false), S("export")));
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0], exportFolder) << "a last folder that is gone gives the documents' export folder";
    EXPECT_TRUE(std::filesystem::is_directory(exportFolder));
    EXPECT_EQ(titles[0], "Export Units");
    EXPECT_TRUE(std::filesystem::exists(answer));

    // The import takes the file's unit for a scalar already chosen.
    prefs().setSelection(boost, UnitID(S("pressure:bar")));
    dialog->importUnits();
    EXPECT_EQ(titles.back(), "Import Units");
    EXPECT_EQ(choice(prefs(), "Boost"), "pressure:psi");
    EXPECT_TRUE(std::filesystem::exists(u(UnitPreferences::userFilePath()))) << "the user's file is saved first";

    {
        // The inner block closes the stream, so the truncated XML is on disk before the import
        // reads it.
        std::ofstream broken(m_home.file("broken.ZolUnits"));
        broken << "<units version=\"2\"><selected";
    }
    answer = m_home.file("broken.ZolUnits");
    // From here to the end of the test the failure messages are read as text, so no box waits for
    // a click.
    vorn::AutomationCallScope quiet;
    dialog->importUnits();
    // Looking for the prefix at position 0 alone is a test for "starts with"; what follows the
    // colon is left open.
    EXPECT_EQ(quiet.text().rfind("Failed to import units: ", 0), 0u) << quiet.text();
    EXPECT_TRUE(dialog->IsShown()) << "the window stays open";

    // The parent folders are missing, so the file cannot be opened for writing. The text must now
    // begin with the export's own message in place of the import's.
    answer = m_home.file("no/such/folder/units.ZolUnits");
    dialog->exportUnits();
    EXPECT_EQ(quiet.text().rfind("Failed to export units: ", 0), 0u) << quiet.text();

    // Without a session the import does nothing.
    dialog->setSession(nullptr);
    // The hook adds a title for each request, so an unchanged count shows that the user was not
    // even asked for a file.
    const std::size_t asked = titles.size();
    dialog->importUnits();
    EXPECT_EQ(titles.size(), asked);
}

}  // namespace

namespace {

// The window here outlives its session, the reverse of the usual order. The fixture's own reset of
// the session afterwards is harmless, since the pointer is then already empty.
TEST_F(UnitsWindowsTest, AWindowWhoseSessionIsGoneClosesWithoutTouchingIt) {
    UserScalarConfigDialog* dialog = vorn::showUserScalarConfigDialog(frame, session.get());
    EXPECT_NE(dialog->preferences(), nullptr);
    vorn::GuardedPtr<UserScalarConfigDialog> alive(dialog);
    // The open editor's selector works on the session's preferences, so it is closed while they
    // still exist.
    dialog->grid()->closeEditor(false);
    session.reset();
    // The window must notice the loss by itself: nothing here calls setSession(nullptr), unlike
    // the test before.
    EXPECT_EQ(dialog->preferences(), nullptr) << "the preferences went with their session";
    // Both calls have to return with no preferences to work on. This test installs no file choice
    // hook, so neither has an answer prepared for it.
    dialog->exportUnits();
    dialog->importUnits();
    dialog->Close();
    ASSERT_TRUE(runLoopUntil([&] { return !alive; }));
    // With a live session this same Close writes the user's file. The temporary home is new for
    // this test, so a file found here could only have come from this window.
    EXPECT_FALSE(std::filesystem::exists(u(UnitPreferences::userFilePath()))) << "nothing was saved for it";
}

}  // namespace
