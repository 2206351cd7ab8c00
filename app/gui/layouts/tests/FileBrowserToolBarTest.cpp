/*
 * Builds the browser tool bar over a file panel and checks how its ECU boxes, folder options,
 * favourites and navigation tools steer that panel. The ECU names and versions come from a
 * callback the bar is given, and favourites are kept as link files in a folder of the test's home.
 * Choosing an ECU changes the file masks and, with ECU folders on, the panel's folder. Tools are
 * triggered through their actions, and where one opens a modal dialog a driver that answers it is
 * put in place first, because the trigger returns only after the dialog has closed.
 */
#include "app/gui/layouts/FileBrowserToolBar.h"

#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"

#include <gtest/gtest.h>
#include <wx/textdlg.h>

#include <filesystem>

namespace {

using namespace layout_gui_test;
using vorn::layouts::EcuRegister;
using vorn::layouts::FileBrowserPanel;
using vorn::layouts::FileBrowserToolBar;

class FileBrowserToolBarTest : public LayoutGuiTest {
protected:
    // The tool bar above a panel, as the browsers build them.
    void build(const std::string& base, EcuRegister ecus) {
        // The extension, base folder, register source and owner are handed over before
        // bar->build(), and the ECU boxes are filled from the register after it. A test that
        // changes the register later has to call the fill methods again.
        auto* column = new wxPanel(frame);
        auto* columnSizer = new wxBoxSizer(wxVERTICAL);
        bar = new FileBrowserToolBar(column);
        bar->setExtensions(S(".ZolTune"));
        bar->setKindWord(S("calibration"));
        bar->setBaseFolder(S(base));
        // Captured by value, because the bar keeps the callback and may call it after this
        // function's parameter is gone.
        bar->setEcuRegisterSource([ecus] { return ecus; });
        bar->loadFavourites(S(m_home.file("favourites/cal")));
        panel = new FileBrowserPanel(column, false);
        bar->setOwner(panel);
        bar->build();
        bar->fillEcuNames();
        bar->fillEcuVersions();
        bar->applyEcuFilter();
        columnSizer->Add(bar, 0, wxEXPAND);
        columnSizer->Add(panel, 1, wxEXPAND);
        column->SetSizer(columnSizer);
        show(column);
    }
    // Keeps the order of the box, so comparing the result checks the sorting as well as the
    // contents.
    static std::vector<std::string> entries(vorn::gui::wx::ComboBox* box) {
        std::vector<std::string> out;
        for (int i = 0; i < box->GetCount(); ++i) out.push_back(u(box->itemText(i)));
        return out;
    }

    FileBrowserToolBar* bar = nullptr;
    FileBrowserPanel* panel = nullptr;
};

TEST_F(FileBrowserToolBarTest, EcuListsAndTheirMasks) {
    // Blank is listed before M1 although it is registered second: the names are sorted, with
    // "(All)" kept at the top.
    build(folder("cals"), {{S("M1"), {S("02"), S("03")}}, {S("Blank"), {S(""), S("")}}});
    EXPECT_EQ(entries(bar->ecuNameBox()), (std::vector<std::string>{"(All)", "Blank", "M1"}));
    EXPECT_EQ(entries(bar->ecuVersionBox()), (std::vector<std::string>{"(All)"}));
    EXPECT_EQ(u(bar->ecuFileMasks()), "*.ZolTune");
    bar->selectEcuName(S("M1"));
    bar->fillEcuVersions();
    EXPECT_EQ(entries(bar->ecuVersionBox()), (std::vector<std::string>{"(All)", "02", "03"}));
    bar->selectEcuVersion(S("03"));
    // The mask is a star before the suffix, and the suffix joins name, version and extension: .M1
    // + .03 + .ZolTune.
    EXPECT_EQ(u(bar->ecuFileMasks()), "*.M1.03.ZolTune");
    EXPECT_EQ(u(bar->ecuFileSuffix()), ".M1.03.ZolTune");
    // Definitions without versions: one empty entry, no "(All)".
    bar->selectEcuName(S("Blank"));
    bar->fillEcuVersions();
    // The two empty versions fold into one entry, and the empty version adds no dot of its own to
    // the mask.
    EXPECT_EQ(entries(bar->ecuVersionBox()), (std::vector<std::string>{""}));
    EXPECT_EQ(u(bar->ecuFileMasks()), "*.Blank.ZolTune");
}

TEST_F(FileBrowserToolBarTest, EcuAndVersionFolders) {
    const std::string base = folder("cals");
    build(base, {{S("M1"), {S("02")}}});
    bar->setUseEcuFolders(true);
    bar->setUseEcuVersionFolders(true);
    bar->updateEcuFolder();
    EXPECT_EQ(u(panel->currentFolder()), base);  // "(All)": the base folder itself
    // Made before the name is selected, so that the panel has a real folder to move to.
    folder("cals/M1");
    // Selecting a name moves the panel at once. Switching an option, as further down, takes effect
    // on the folder with updateEcuFolder().
    bar->selectEcuName(S("M1"));
    EXPECT_EQ(u(panel->currentFolder()), base + "/M1");  // version "(All)", even with version folders on
    folder("cals/M1/02");
    bar->selectEcuVersion(S("02"));
    EXPECT_EQ(u(panel->currentFolder()), base + "/M1/02");
    bar->setUseEcuVersionFolders(false);
    bar->updateEcuFolder();
    EXPECT_EQ(u(panel->currentFolder()), base + "/M1");
}

TEST_F(FileBrowserToolBarTest, WithoutABaseFolderTheQuestionNoTurnsEcuFoldersOff) {
    vorn::testing_support::ColourThemeMode theme(vorn::gui::wx::App::DarkColourTheme);
    // With an empty base folder, turning ECU folders on has to ask whether the current folder
    // should serve as the base.
    build("", {});
    panel->setFolder(false, false, S(folder("current")));
    std::vector<std::string> chosen;
    bar->baseFolderChosen.connect([&](const vorn::String& f) { chosen.push_back(u(f)); });
    {
        // The driver must exist before the trigger, which blocks until the dialog ends. The braces
        // end it before the second dialog gets its own driver.
        vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog> driver(
            {[](vorn::gui::wx::CustomDialog* d) { d->EndModal(wxID_NO); }});
        vorn::gui::wx::ActionEventArgs args;
        bar->ecuFoldersTool().trigger(args);
    }
    EXPECT_FALSE(bar->useEcuFolders());
    // Triggering checks the tool, so a No has to take the check back as well as leave the option
    // off.
    EXPECT_FALSE(bar->ecuFoldersTool().isChecked());
    EXPECT_FALSE(bar->versionFoldersTool().isEnabled());
    EXPECT_FALSE(bar->versionFoldersTool().isChecked());
    EXPECT_TRUE(chosen.empty());
    {
        vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog> driver(
            {[](vorn::gui::wx::CustomDialog* d) { d->EndModal(wxID_YES); }});
        vorn::gui::wx::ActionEventArgs args;
        bar->ecuFoldersTool().trigger(args);
    }
    EXPECT_TRUE(bar->useEcuFolders());
    EXPECT_TRUE(bar->versionFoldersTool().isEnabled());
    // Yes makes the panel's current folder the base and reports it once. The No before it reported
    // nothing.
    EXPECT_EQ(chosen, (std::vector<std::string>{m_home.file("current")}));
}

TEST_F(FileBrowserToolBarTest, DarkThemeArtPaintsTheFace) {
    vorn::testing_support::ColourThemeMode theme(vorn::gui::wx::App::DarkColourTheme);
    build(folder("cals"), {});
    bar->Refresh();
    // A point past the last control: only the plain background is there,
    // once the bar is where it stays and has been drawn there.
    const wxRect screen = vorn::testing_support::screenRect(bar);
    // A strip three pixels wide and one high, of which the middle pixel is read. For a bar at x
    // 100, y 50, 400 wide and 30 high, GetRight() is 499, so the strip covers x 493 to 495 at y 65
    // and the pixel read is x 494.
    const wxRect point(screen.GetRight() - 6, screen.y + screen.height / 2, 3, 1);
    const wxColour face = vorn::gui::wx::themeColour(15);
    wxColour seen;
    // Reads the screen again on each try, as the bar may not be painted yet. A failed read gives
    // an invalid colour, which does not match the face, and seen keeps the last value for the
    // failure message.
    EXPECT_TRUE(runLoopUntil([&] {
        const vorn::testing_support::ScreenPixels pixels(point);
        seen = pixels.ok() ? pixels.at(1, 0) : wxColour();
        return seen == face;
    })) << (seen.IsOk() ? seen.GetAsString().ToStdString() : "nothing read")
        << " != " << face.GetAsString().ToStdString();
}

TEST_F(FileBrowserToolBarTest, FavouritesFollowTheFolderAndBecomePlaces) {
    const std::string a = folder("fav/a");
    build(folder("cals"), {});
    panel->setFolder(false, false, S(a));
    // Goes straight to the list without the name dialog, so the box has to be synced by hand
    // afterwards.
    ASSERT_TRUE(bar->favourites().add(panel->currentFolderPath(), S("A")));
    bar->syncFavourite(panel->currentFolderPath());
    EXPECT_EQ(bar->favouritesBox()->currentIndex().row(), 0);
    bar->syncFavourite(vorn::ShellPath(S(m_home.file("cals"))));
    // A negative row means no selection: cals is not among the favourites.
    EXPECT_LT(bar->favouritesBox()->currentIndex().row(), 0);
    bar->addFavouritesToPlaces();
    ASSERT_EQ(panel->places().count(), 1);
    // The place takes the favourite's own name "A", not the folder's name "a".
    EXPECT_EQ(u(panel->places().items[0]->name), "A");
    // Removing deletes the link file first.
    bar->syncFavourite(panel->currentFolderPath());
    int changed = 0;
    bar->favouritesChanged.connect([&] { ++changed; });
    // Removes the favourite selected in the box, which is why the current folder was synced again
    // after cals had cleared the selection.
    bar->removeFavourite();
    EXPECT_EQ(bar->favourites().count(), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(std::filesystem::is_empty(m_home.file("favourites/cal")));
}

// The tools as a click runs them.
void press(vorn::gui::wx::Action& tool) {
    // Fresh arguments for each press, so nothing a handler sets in them reaches the next one.
    vorn::gui::wx::ActionEventArgs args;
    tool.trigger(args);
}

TEST_F(FileBrowserToolBarTest, NavigationToolsWalkTheFolderTreeAndDoNothingWithoutAPanel) {
    const std::string top = folder("tree");
    const std::string a = folder("tree/a");
    const std::string b = folder("tree/a/b");
    build(folder("cals"), {});
    int rootAsked = 0, setRootAsked = 0;
    panel->goToRootRequested.connect([&] { ++rootAsked; });
    panel->setRootRequested.connect([&] { ++setRootAsked; });
    // Builds the history top, a, b with b current, which the steps below walk.
    panel->setFolder(false, false, S(top));
    panel->setFolder(false, false, S(a));
    panel->setFolder(false, false, S(b));

    struct Step {
        const char* name;
        vorn::gui::wx::Action* tool;
        std::string folder;
    };
    // The order matters, since each step starts in the folder where the one before it ended. The
    // last goes to the parent of a on disk, not to an earlier history entry.
    const Step steps[] = {
        {"back once", &bar->backTool(), a},
        {"back twice", &bar->backTool(), top},
        {"back at the start of the history", &bar->backTool(), top},
        {"forward", &bar->forwardTool(), a},
        {"up from a", &bar->upTool(), top},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        press(*step.tool);
        EXPECT_EQ(u(panel->currentFolder()), step.folder);
    }
    // These two tools just ask through the panel's signals and leave the folder alone. One press
    // against two gives counts of 1 and 2, so swapped connections would show.
    press(bar->gotoRootTool());
    press(bar->setRootTool());
    press(bar->setRootTool());
    EXPECT_EQ(rootAsked, 1);
    EXPECT_EQ(setRootAsked, 2);
    EXPECT_EQ(u(panel->currentFolder()), top);

    // Detached, the panel hears nothing from the tools.
    bar->setOwner(nullptr);
    for (vorn::gui::wx::Action* tool : {&bar->backTool(), &bar->forwardTool(), &bar->upTool(), &bar->newFolderTool(),
                                        &bar->gotoRootTool(), &bar->setRootTool()})
        press(*tool);
    EXPECT_EQ(u(panel->currentFolder()), top);
    EXPECT_EQ(rootAsked, 1);
    EXPECT_EQ(setRootAsked, 2);
}

TEST_F(FileBrowserToolBarTest, EcuFoldersToolEnablesTheVersionFoldersTool) {
    build(folder("cals"), {});
    EXPECT_FALSE(bar->versionFoldersTool().isEnabled());
    // Each press toggles the tool: on, off, on. A base folder is set here, so turning it on raises
    // no question.
    for (bool on : {true, false, true}) {
        press(bar->ecuFoldersTool());
        EXPECT_EQ(bar->useEcuFolders(), on);
        EXPECT_EQ(bar->versionFoldersTool().isEnabled(), on);
    }
}

TEST_F(FileBrowserToolBarTest, AnEcuNameBoxGrowsToItsNamesButNoFurtherThanTheLimit) {
    const std::string longName(60, 'W');
    build(folder("cals"), {{S("M1"), {S("02")}}});
    const int narrow = bar->ecuNameBox()->GetSize().x;
    EXPECT_LE(narrow, vorn::gui::wx::scaleInt(bar, 120));
    // Holds longName by reference, which is fine while the test runs, and the callback is replaced
    // again further down.
    bar->setEcuRegisterSource([&] { return EcuRegister{{S(longName), {S("02")}}}; });
    bar->fillEcuNames();
    // Wider than its names need: capped at 120 pixels at 96 DPI.
    EXPECT_EQ(bar->ecuNameBox()->GetSize().x, vorn::gui::wx::scaleInt(bar, 120));
    bar->setEcuRegisterSource([] { return EcuRegister{{S("M1"), {S("02")}}}; });
    bar->fillEcuNames();
    EXPECT_GE(bar->ecuNameBox()->GetSize().x, narrow);
}

// A chooser for one ECU shows its name and version whole in their boxes,
// as the lists of every ECU do, up to the same limit, and in their tool tips.
TEST_F(FileBrowserToolBarTest, OneEcusNameAndVersionShowWholeInTheirBoxes) {
    build(folder("cals"), {{S("M1"), {S("02")}}});
    // The limit follows the display scale: 120 pixels at 96 DPI become 180 at 144 DPI.
    const int limit = vorn::gui::wx::scaleInt(bar, 120);
    bar->setSingleEcu(vorncom::EcuIdentity::fromNameAndVersion(S("EXAMPLE_ECU"), S("EXAMPLE_V1")));
    for (vorn::gui::wx::ComboBox* box : {bar->ecuNameBox(), bar->ecuVersionBox()}) {
        ASSERT_NE(box, nullptr);
        const wxString text = box->getValueString();
        SCOPED_TRACE(text.ToStdString());
        ASSERT_TRUE(text.StartsWith("EXAMPLE_"));
        // The box's frame and button beside the text.
        const int needed = std::min(limit, box->GetTextExtent(text).x + box->GetSizeFromTextSize(0).x);
        // The box may reach its width in a later layout pass, so the loop runs until it does.
        EXPECT_TRUE(runLoopUntil([&] { return box->GetSize().x >= needed; })) << box->GetSize().x << " < " << needed;
        EXPECT_EQ(box->GetToolTipText(), text);
    }
    // A name wider than the limit is read whole in the tool tip.
    const std::string longName(60, 'W');
    bar->setSingleEcu(vorncom::EcuIdentity::fromNameAndVersion(S(longName), S("EXAMPLE_V1")));
    EXPECT_EQ(bar->ecuNameBox()->GetSize().x, limit);
    EXPECT_EQ(u(bar->ecuNameBox()->getValueString()), longName);
    EXPECT_EQ(u(bar->ecuNameBox()->GetToolTipText()), longName);
}

TEST_F(FileBrowserToolBarTest, AddingAFavouriteNeedsANameAndAFailedRemovalKeepsRowAndSelection) {
    const std::string a = folder("fav/a");
    build(folder("cals"), {});
    panel->setFolder(false, false, S(a));
    int changed = 0;
    bar->favouritesChanged.connect([&] { ++changed; });
    std::string proposed;
    using Driver = vorn::testing_support::ModalDriver<wxTextEntryDialog>;
    // Makes a driver step that notes the name the dialog proposes, then closes it with the given
    // code. A null text leaves the proposal in the field, while "" empties it.
    auto answer = [&](int code, const char* text) {
        return [&proposed, code, text](wxTextEntryDialog* d) {
            proposed = d->GetValue().utf8_string();
            if (text) d->SetValue(wxString::FromUTF8(text));
            d->EndModal(code);
        };
    };
    {
        Driver driver({answer(wxID_CANCEL, nullptr)});
        press(bar->addFavouriteTool());
    }
    EXPECT_EQ(proposed, "a");  // the folder's own name
    {
        // OK with an empty name must act like a cancel: no favourite and no signal.
        Driver driver({answer(wxID_OK, "")});
        press(bar->addFavouriteTool());
    }
    EXPECT_EQ(bar->favourites().count(), 0);
    EXPECT_EQ(changed, 0);
    {
        Driver driver({answer(wxID_OK, "Alpha")});
        press(bar->addFavouriteTool());
    }
    ASSERT_EQ(bar->favourites().count(), 1);
    EXPECT_EQ(u(bar->favourites().items[0].description), "Alpha");
    // The new favourite is selected at once, because it stands for the folder the panel is in.
    EXPECT_EQ(bar->favouritesBox()->currentIndex().row(), 0);
    EXPECT_EQ(changed, 1);

    // A link that cannot be deleted (a folder stands in its place) stays.
    const std::string link = u(bar->favourites().items[0].file());
    std::filesystem::remove(link);
    std::filesystem::create_directories(link + "/inside");
    press(bar->removeFavouriteTool());
    EXPECT_EQ(bar->favourites().count(), 1);
    EXPECT_EQ(bar->favouritesBox()->currentIndex().row(), 0);
    EXPECT_EQ(changed, 1);
}

}  // namespace
