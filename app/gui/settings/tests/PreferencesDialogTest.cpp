// The preferences with real windows in a temporary home: one dialog at a
// time, Apply and Cancel against the snapshot, colour schemes listed,
// chosen and removed, and the knob dialog.
#include "app/gui/settings/PreferencesDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/ColourSettings.h"
#include "app/gui/install/PortSettingsPanel.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Paths.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vorn::PreferencesDialog;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using namespace std::chrono_literals;

// The helper takes UTF-8 and names that code page (65001) outright, so the decoding does not hang
// on the locale of the machine running the test.
vorn::String S(const std::string& utf8) { return vorn::DecodeString(utf8, 65001); }
std::string u(const vorn::String& s) { return vorn::toUtf8(s); }

// Gtest builds a new fixture for each test, so a settings file or scheme written by one test is
// not in the next one's folders. The constructor first points the environment and the default
// settings path into the temporary home, then installs the broadcast hook, then opens the parent
// frame. The destructor takes these down with the windows first. The colours themselves live in
// appSettings(), outside the fixture.
class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest() {
        m_env.set("HOME", m_home.str());
        m_env.set("XDG_CONFIG_HOME", m_home.file("config"));
        m_env.set("XDG_DATA_HOME", m_home.file("data"));
        m_env.set("XDG_DOCUMENTS_DIR", m_home.file("Documents"));
        vorn::Settings::setDefaultPath(S(m_home.file("config/user_settings.xml")));
        UserSettingsHooks hooks;
        // The program broadcasts to its windows; here the dialog is the one that listens.
        hooks.broadcast = [] {
            // With no dialog open the pointer is null and the broadcast does nothing. That lets a
            // test call setFace before it shows the preferences, as the scheme test does.
            if (PreferencesDialog* dialog = vorn::openPreferences())
                vorn::gui::wx::SettingsChangedEvent::broadcast(dialog);
        };
        setUserSettingsHooks(hooks);
        frame = new wxFrame(nullptr, wxID_ANY, "preferences", wxPoint(0, 0), wxSize(300, 200));
        frame->Show();
    }
    ~PreferencesTest() override {
        // Some tests end with the dialog still open, so it goes first, before its parent frame.
        // Destroy on a top-level window puts the deletion off to the event loop. The short loop
        // run below carries it out while the hooks and the settings path are still in place.
        if (PreferencesDialog* dialog = vorn::openPreferences()) dialog->Destroy();
        frame->Destroy();
        runLoopFor(30ms);
        setUserSettingsHooks(UserSettingsHooks());
        vorn::Settings::setDefaultPath(vorn::String());
    }
    // A palette entry: one of the colours the settings file and the schemes keep.
    static vorn::SmartColour& palette() {
        // The reference leads into the live application settings, not to a copy: what a test sets
        // through it is what the dialog and a saved scheme see.
        vorn::SmartColour* colour = appSettings().user.colours().findItem(S("Palette01"));
        EXPECT_NE(colour, nullptr);
        return *colour;
    }
    static vorn::ColourRgba face() { return palette().value(); }
    // Green and blue stay at 1 and 2, so the red value alone tells which state is in force: after
    // setFace(22) a face().red of 11 can only come from an earlier state. The broadcast tells an
    // open dialog of the change, and the tests then wait for Apply to become enabled.
    static void setFace(uint8_t red) {
        palette().setColour(vorn::ColourRgba{red, 1, 2, 255});
        UserSettings::broadcastChange();
    }
    // A real click, until the button has told the dialog of it.
    static void click(vorn::gui::wx::Button* button) {
        // A failed ASSERT returns from this helper alone. The calling test runs on to its own
        // checks with the failure already recorded.
        ASSERT_TRUE(vorn::testing_support::clickCentreUntilHeard(button)) << "the button heard its click";
    }
    // Saves the colours in force at the moment of the call, so the caller sets the face first and
    // the scheme keeps that red. The folder "user" maps to 1 and any other word to 3. The path
    // comes back so that a test can check whether the file still exists.
    std::string scheme(const std::string& folder, const std::string& name) {
        const std::filesystem::path path = std::filesystem::path(u(vorn::appFolder(folder == "user" ? 1 : 3, true))) /
                                           "colour_schemes" / (name + ".ZolColours");
        std::filesystem::create_directories(path.parent_path());
        appSettings().user.saveColourScheme(S(path.string()));
        return path.string();
    }

    // Members are destroyed in reverse order, so the environment object goes before the temporary
    // folder its values point into.
    vorn::testing_support::TempFolder m_home{"preferences"};
    vorn::testing_support::ScopedEnvironment m_env;
    wxFrame* frame = nullptr;
};

TEST_F(PreferencesTest, OneDialogShowsTheAskedPageAndPageFourKeepsTheCurrentOne) {
    PreferencesDialog* dialog = vorn::showPreferences(frame, PreferencesDialog::PageFolders);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(u(vorn::String(dialog->GetTitle())), "Preferences");
    EXPECT_EQ(u(vorn::String(dialog->pageList()->GetName())), "listCtrl");
    ASSERT_EQ(dialog->pageList()->GetItemCount(), 4);
    const char* titles[] = {"Port", "General", "Folders", "Colours"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(u(vorn::String(dialog->pageList()->GetItemText(i))), titles[i]);
    EXPECT_EQ(dialog->pages()->currentPage(), dialog->foldersPage());
    // PageNone asks for the dialog without asking for a page. The same pointer comes back, and the
    // Folders page chosen by the first call stays in front.
    EXPECT_EQ(vorn::showPreferences(frame, PreferencesDialog::PageNone), dialog);
    EXPECT_EQ(dialog->pages()->currentPage(), dialog->foldersPage());
    EXPECT_EQ(vorn::showPreferences(frame, PreferencesDialog::PageGeneral), dialog);
    EXPECT_EQ(dialog->pages()->currentPage(), dialog->generalPage());
    // A click in the list shows that page.
    ASSERT_TRUE(vorn::testing_support::waitUntilPlaced(dialog->pageList()));
    wxRect item;
    // Item 3 is "Colours", the last of the four titles checked above. Its rectangle is in the
    // list's own coordinates, and the click goes to its middle, which needs the list to have its
    // final place on screen.
    ASSERT_TRUE(dialog->pageList()->GetItemRect(3, item));
    ASSERT_TRUE(vorn::testing_support::clickAt(dialog->pageList(),
                                               item.GetPosition() + wxPoint(item.width / 2, item.height / 2)));
    ASSERT_TRUE(runLoopUntil([&] { return dialog->pages()->currentPage() == dialog->coloursPage(); }));
    // Moving between pages is no change to the settings, so Apply is still disabled after all four
    // steps.
    EXPECT_FALSE(dialog->applyButton()->IsEnabled());
}

TEST_F(PreferencesTest, ApplyKeepsAChangeAndCancelUndoesTheRest) {
    const vorn::ColourRgba before = face();
    PreferencesDialog* dialog = vorn::showPreferences(frame, PreferencesDialog::PageColours);
    setFace(11);
    // The button is enabled in answer to the broadcast, perhaps not before the event loop has run,
    // so the test waits instead of checking at once.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->applyButton()->IsEnabled(); }));
    click(dialog->applyButton());
    EXPECT_FALSE(dialog->applyButton()->IsEnabled());
    // Apply writes to disk while the dialog stays open. The path is the default one the fixture
    // set inside the temporary home.
    EXPECT_TRUE(std::filesystem::exists(m_home.file("config/user_settings.xml")));
    setFace(22);
    // A change takes effect in the live settings at once, before Apply. Cancel therefore has to
    // put the old value back; it cannot simply drop an edit.
    EXPECT_EQ(face().red, 22);
    click(dialog->cancelButton());
    ASSERT_TRUE(runLoopUntil([] { return vorn::openPreferences() == nullptr; }));
    // The snapshot moved forward with Apply: Cancel returns to 11, not to the colour from before
    // the dialog was opened.
    EXPECT_EQ(face().red, 11);
    // The next dialog starts from the applied state; OK keeps a change.
    dialog = vorn::showPreferences(frame, PreferencesDialog::PageColours);
    setFace(33);
    click(dialog->okButton());
    ASSERT_TRUE(runLoopUntil([] { return vorn::openPreferences() == nullptr; }));
    EXPECT_EQ(face().red, 33);
    // The palette outlives this fixture, so the colour read at the start is put back for tests
    // that run later in the same process.
    palette().setColour(before);
}

// Three reds mark three sources: 44 is in the shipped scheme "Dark", 55 in the user's "Mine", and
// 66 is the colour in force when the dialog opens. Each later check of face().red thereby tells
// where the colour came from.
TEST_F(PreferencesTest, SchemesAreListedChosenAndOnlyTheUsersOwnRemoved) {
    setFace(44);
    const std::string shipped = scheme("shipped", "Dark");
    setFace(55);
    const std::string mine = scheme("user", "Mine");
    setFace(66);
    PreferencesDialog* dialog = vorn::showPreferences(frame, PreferencesDialog::PageColours);
    vorn::ColourPropertyPanel* colours = dialog->coloursPage();
    colours->refreshSchemes();
    ASSERT_EQ(colours->schemeSelector()->GetCount(), 2);
    EXPECT_EQ(u(colours->schemeSelector()->itemText(0)), "Dark");
    EXPECT_EQ(u(colours->schemeSelector()->itemText(1)), "Mine");

    // Choosing a scheme takes its colours and enables Apply; Cancel goes back.
    colours->onSchemeSelected(0);
    EXPECT_EQ(face().red, 44);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->applyButton()->IsEnabled(); }));
    {
        // Within this block the refusal is read as text from the scope, so no message box has to
        // be clicked away. The file must still exist afterwards.
        vorn::AutomationCallScope boxes;
        colours->schemeSelector()->SetSelection(0);
        colours->removeScheme();
        EXPECT_EQ(boxes.text(), "Cannot remove pre-installed schemes");
        EXPECT_TRUE(std::filesystem::exists(shipped));
    }
    // removeScheme works on the selected row. Row 1 is "Mine", from the user's folder, so both its
    // file and its row go and one entry is left.
    colours->schemeSelector()->SetSelection(1);
    colours->removeScheme();
    EXPECT_FALSE(std::filesystem::exists(mine));
    EXPECT_EQ(colours->schemeSelector()->GetCount(), 1);
    click(dialog->cancelButton());
    ASSERT_TRUE(runLoopUntil([] { return vorn::openPreferences() == nullptr; }));
    // Cancel undoes the choice of "Dark" (44) and returns to 66, the colour from when this dialog
    // opened.
    EXPECT_EQ(face().red, 66);

    // Export and import through the file choice.
    std::string chosen = m_home.file("exported.ZolColours");
    vorn::PreferencesHooks hooks;
    // The hook stands in for the file dialog, for the export and the import alike. It hands back
    // the folder through the reference and the file as the result; the folder then turns up in
    // lastSettings. It captures "chosen" by reference, so it must be removed before the test
    // returns.
    hooks.chooseFile = [&](wxWindow*, const vorn::String&, bool, vorn::String& folder, const vorn::String& filter) {
        EXPECT_EQ(u(filter), "Colour Schemes (*.ZolColours)|*.ZolColours");
        folder = S(m_home.str());
        return S(chosen);
    };
    vorn::setPreferencesHooks(hooks);
    dialog = vorn::showPreferences(frame, PreferencesDialog::PageColours);
    dialog->coloursPage()->exportColours();
    EXPECT_TRUE(std::filesystem::exists(chosen));
    EXPECT_EQ(u(appSettings().user.lastSettings), m_home.str());
    // The export was written at 66. Moving to 77 first means the 66 found after the import can
    // only have been read from the file.
    setFace(77);
    dialog->coloursPage()->importColours();
    EXPECT_EQ(face().red, 66);
    vorn::setPreferencesHooks({});
}

// The Colours page shows each colour, not the reference its text names
// ("Preferences/ThemeWorkspace", "Named/DodgerBlue").
TEST_F(PreferencesTest, TheColoursPageShowsEachColourAsASwatch) {
    PreferencesDialog* dialog = vorn::showPreferences(frame, PreferencesDialog::PageColours);
    vorn::gui::wx::PropertyGrid* grid = dialog->coloursPage()->properties()->grid();
    // The grid must be on screen and filled before its pixels mean anything; painting may still
    // lag behind, which is why the check below is repeated too.
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() > 4; }));
    const wxWindow* cells = grid->viewport();
    // The colour rows on screen and, per row, the points across the middle
    // of the value cell that do not show the row's colour.
    int checked = 0;
    std::vector<std::string> wrong;
    // One pass over the visible rows, run again until it succeeds. Both results are cleared at the
    // start, so wrong pixels from a half-painted earlier pass do not count against a later one.
    auto look = [&] {
        checked = 0;
        wrong.clear();
        // Each pass takes a new picture of the screen. If that fails, ok() is false, no row is
        // looked at, checked stays 0 and the pass is tried again.
        const vorn::testing_support::ScreenPixels shown(cells);
        for (int row = 0; row < grid->rowCount() && shown.ok(); ++row) {
            auto* property = dynamic_cast<vorn::SmartColourProperty*>(grid->propertyOfRow(row));
            if (!property || !property->value().isSet()) continue;
            const wxRect cell = grid->clientCellRect(row, 1);
            // Rows run downwards, so the first cell reaching past the lower edge ends the pass.
            // With a client height of 200 the last pixel line is 199, and a cell whose bottom is
            // 200 is already cut off.
            if (cell.GetBottom() >= cells->GetClientSize().y) break;
            const wxColour expected = vorn::gui::wx::toWxColour(property->value());
            // Three points guard against a swatch that fills just part of the cell. For a cell at
            // x 100 and 80 wide they are 120, 140 and 160.
            for (int x : {cell.x + cell.width / 4, cell.x + cell.width / 2, cell.x + 3 * cell.width / 4}) {
                const wxColour at = shown.at(x, cell.y + cell.height / 2);
                // Each channel may differ by up to 2: an expected red of 30 accepts 28 to 32.
                if (std::abs(at.Red() - expected.Red()) > 2 || std::abs(at.Green() - expected.Green()) > 2 ||
                    std::abs(at.Blue() - expected.Blue()) > 2)
                    wrong.push_back(u(property->label()) + " (" + u(property->valueText()) + ") shows " +
                                    at.GetAsString(wxC2S_HTML_SYNTAX).ToStdString() + " for " +
                                    expected.GetAsString(wxC2S_HTML_SYNTAX).ToStdString());
            }
            ++checked;
        }
        // Without the lower limit of eight rows an empty grid would pass, since it has no wrong
        // points either.
        return checked >= 8 && wrong.empty();
    };
    EXPECT_TRUE(runLoopUntil(look, 30s)) << checked << " rows; first wrong: " << (wrong.empty() ? "" : wrong.front());
}

TEST_F(PreferencesTest, TheKnobDialogEndsWithOkOnEnter) {
    auto* dialog = new vorn::KnobDialog(frame, S("Absolute Change"), S("Enter a value to change the selected site(s) by:"));
    dialog->setRange(-10, 10);
    dialog->setValue(2.5);
    EXPECT_DOUBLE_EQ(dialog->value(), 2.5);
    // ShowModal does not return until the dialog ends, so the steps are handed to the driver
    // beforehand and run inside the modal loop. Focus and key are separate steps: the simulated
    // Return goes to whichever control has the focus, here the knob's text field.
    vorn::testing_support::ModalDriver<vorn::KnobDialog> driver(
        {[](vorn::KnobDialog* d) { d->valueControl()->edit()->SetFocus(); },
         [](vorn::KnobDialog*) { wxUIActionSimulator().Char(WXK_RETURN); }});
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    // The dialog object is still alive after ShowModal, so its value can be read until Destroy.
    // Enter in the text field must end the dialog without altering 2.5.
    EXPECT_DOUBLE_EQ(dialog->value(), 2.5);
    dialog->Destroy();
}

}  // namespace
