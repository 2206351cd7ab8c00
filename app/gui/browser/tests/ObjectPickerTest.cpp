// The object picker under Xvfb, driven through the X server: typed into,
// filtered by category, closed by double click, keypad Enter and "Select
// &None", its settings kept for the next picker of the run and for the next
// start of the program (a second process over the same home).
#include "app/base/browser/ObjectPicking.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/browser/tests/BrowserGuiWorld.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ByteSelector.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace browser_gui_test {
namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;
using Driver = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;

// Reads the cells as displayed, after sorting and filtering. The none row shows as an empty string
// and is part of the counts below: a list of 8 rows holds seven channels.
std::vector<std::string> rowsOf(VynObjectSelectView* view) {
    std::vector<std::string> rows;
    for (int r = 0; r < view->grid()->rowCount(); ++r) rows.push_back(view->grid()->cellText(r, 0).utf8_string());
    return rows;
}

// The middle of a row of a grid, on the screen.
wxPoint rowOnScreen(vorn::gui::wx::AbstractGrid* grid, int row) {
    // The cell's rectangle is taken as relative to the window that draws the cells, so the
    // conversion to the screen starts from the viewport when the grid has one. The point lies at
    // most 40 pixels from the cell's left edge: a width of 60 gives 30, a width of 300 gives 40
    // and not 150.
    const wxRect cell = grid->cellRect(row, 0);
    wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
    return input->ClientToScreen(wxPoint(cell.x + std::min(cell.width / 2, 40), cell.y + cell.height / 2));
}

class ObjectPickerTest : public ::testing::Test {
protected:
    // Pickers share settings through the process and the settings file, so they are cleared on
    // both sides of a test; otherwise a search text or category left behind would filter the next
    // list.
    ObjectPickerTest() { forgetPickerSettings(); }
    ~ObjectPickerTest() override { forgetPickerSettings(); }

    // Tests that run the dialog with ShowModal pass false, since showing is then part of that
    // call. For the others, the extra 100 ms let layout and painting settle before a test takes
    // coordinates for the mouse.
    VynObjectSelectDialog* open(bool show = true) {
        auto* dialog = new VynObjectSelectDialog(nullptr, String(L"Pick Channel"), world.definition.get());
        dialog->setModel(world.channels());
        if (show) {
            dialog->Show();
            EXPECT_TRUE(runLoopUntil([dialog] { return dialog->IsShownOnScreen(); }));
            vorn::testing_support::runLoopFor(std::chrono::milliseconds(100));
        }
        return dialog;
    }
    void close(VynObjectSelectDialog* dialog) { EXPECT_TRUE(vorn::testing_support::destroyAndWait(dialog)); }

    BrowserGuiWorld world;
    wxUIActionSimulator ui;
};

TEST_F(ObjectPickerTest, TypingFiltersTheListAndTheCategoryTreeNarrowsIt) {
    VynObjectSelectDialog* dialog = open();
    ASSERT_TRUE(dialog->categoriesBox()) << "the definition has categories";
    EXPECT_TRUE(dialog->categoriesBox()->GetValue());
    EXPECT_TRUE(dialog->splitter()->isSplit());
    ASSERT_EQ(dialog->views().size(), 1u);
    VynObjectSelectView* view = dialog->views()[0];
    EXPECT_EQ(rowsOf(view), (std::vector<std::string>{"", "FUEL_TRIM", "FuelPressure", "IdleSpark", "IgnAdvance",
                                                       "Lambda4", "Load", "RPM"}))
        << "ascending by name, the none row first";
    EXPECT_FALSE(dialog->hideProxies()[0]->isHiding());

    moveTo(centreOf(dialog->searchBox()));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->searchBox()->HasFocus(); }));
    ui.Text("fuel");
    ASSERT_TRUE(runLoopUntil([&] { return dialog->searchBox()->text() == String(L"fuel"); }));
    // The typed text is searched anywhere in the name, by wrapping it in wildcards: fuel becomes
    // *fuel*, which matches FUEL_TRIM too, as case does not count.
    EXPECT_EQ(dialog->searchPatternTexts(), std::vector<String>{String(L"*fuel*")});
    // The text can arrive in the box before the list has been filtered, so the row count is
    // awaited separately. The 3 includes the none row.
    EXPECT_TRUE(runLoopUntil([&] { return rowsOf(view).size() == 3; }));
    EXPECT_EQ(rowsOf(view), (std::vector<std::string>{"", "FUEL_TRIM", "FuelPressure"})) << "the none row stays";
    EXPECT_EQ(objectPickerState().searchText, String(L"fuel"));

    // The tree: All, Fuelling, Spark, Idle (open under Spark).
    CategoryTreeView* tree = dialog->categoryTree();
    ASSERT_EQ(tree->rowCount(), 4);
    EXPECT_EQ(tree->model()->headerData(vorn::ModelIndex(-1, 0), vorn::DisplayRole).toString(), String(L"Category"))
        << "the header through the tree proxy";
    EXPECT_EQ(tree->cellText(0, 0), String(L"All"));
    EXPECT_EQ(tree->cellText(3, 0), String(L"Idle"));
    moveTo(rowOnScreen(tree, 2));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->selectedCategory() == world.spark; }));
    EXPECT_EQ(objectPickerState().categoryName, String(L"Spark"));
    // The category and the search both have to match: IgnAdvance is in Spark but has no fuel,
    // FuelPressure the reverse.
    EXPECT_EQ(rowsOf(view), (std::vector<std::string>{""})) << "no Spark channel has fuel in its name";

    moveTo(centreOf(dialog->clearSearchButton()));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->searchBox()->text().empty(); }));
    EXPECT_TRUE(dialog->searchPatternTexts().empty());
    EXPECT_EQ(rowsOf(view), (std::vector<std::string>{"", "IgnAdvance"})) << "the category alone filters";
    EXPECT_TRUE(dialog->hideProxies()[0]->isHiding());

    moveTo(rowOnScreen(tree, 0));
    ui.MouseClick();
    // With the search cleared, the category was the last filter left, so choosing All is what
    // makes the proxy stop hiding rows.
    ASSERT_TRUE(runLoopUntil([&] { return !dialog->hideProxies()[0]->isHiding(); }))
        << "All with an empty search filters nothing";
    EXPECT_EQ(dialog->selectedCategory(), nullptr);
    EXPECT_EQ(rowsOf(view).size(), 8u);

    // Kept with the build's artifacts: the selected "All" row is drawn
    // apart from the unselected rows beside it, and the dialog's margin in
    // its own background.
    dialog->Update();
    // rowOnScreen gives screen coordinates, but the pixels are read relative to the tree, hence
    // the way back through ScreenToClient. Only the y of the two points is used.
    const wxPoint selected = tree->ScreenToClient(rowOnScreen(tree, 0));
    const wxPoint plain = tree->ScreenToClient(rowOnScreen(tree, 1));
    // Set one second back so that the first pass reads the screen at once; later passes wait at
    // least 50 ms between reads. With a difference found, apart stays true and no more reads are
    // made.
    auto lastRead = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool apart = false;
    EXPECT_TRUE(runLoopUntil([&] {
        if (apart || std::chrono::steady_clock::now() - lastRead < std::chrono::milliseconds(50)) return apart;
        lastRead = std::chrono::steady_clock::now();
        vorn::testing_support::ScreenPixels pixels(tree);
        // Sampled 8 pixels from the right edge, away from the left where a row's text begins, so
        // that the backgrounds are compared and not the letters.
        const int x = tree->GetClientSize().x - 8;
        apart = pixels.at(x, selected.y) != pixels.at(x, plain.y);
        return apart;
    })) << "the selected category row is highlighted";
    vorn::testing_support::ScreenPixels whole(dialog);
    EXPECT_EQ(whole.at(1, dialog->GetClientSize().y / 2), dialog->GetBackgroundColour());
    const wxString folder(VORN_BROWSER_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(whole.image().SaveFile(folder + "/object-picker.png", wxBITMAP_TYPE_PNG));
    close(dialog);
}

TEST_F(ObjectPickerTest, DoubleClickClosesOnlyAfterTheListActivatedARow) {
    {
        // A double click that reaches the list before it activated a row
        // (none armed) leaves the dialog open.
        VynObjectSelectDialog* dialog = open(false);
        dialog->selectObject(world.rpm);
        bool stayedOpen = false;
        Driver driver({[&](VynObjectSelectDialog* d) {
                           wxWindow* input = d->views()[0]->grid()->viewport();
                           // Handed straight to the viewport's handlers, without the mouse. The
                           // position outside the rows keeps the list from activating anything, so
                           // the dialog's double-click handling meets an unarmed state.
                           wxMouseEvent click(wxEVT_LEFT_DCLICK);
                           click.SetEventObject(input);
                           click.SetPosition(wxPoint(-100, -100));  // on no row
                           EXPECT_FALSE(d->doubleClickArmed());
                           input->ProcessWindowEvent(click);
                           stayedOpen = d->IsModal();
                       },
                       [](VynObjectSelectDialog* d) { d->EndModal(wxID_CANCEL); }});
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(stayedOpen);
        close(dialog);
    }
    {
        // The user's double click on a row: the list activates it, and the
        // dialog ends with it.
        VynObjectSelectDialog* dialog = open(false);
        // Moving and double-clicking are separate steps, which lets the move be handled before the
        // click. Row 6 of the name order is Load: the none row is 0 and FUEL_TRIM 1.
        Driver driver({[](VynObjectSelectDialog* d) {
                           wxUIActionSimulator().MouseMove(rowOnScreen(d->views()[0]->grid(), 6));
                       },
                       [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseDblClick(); }});
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        EXPECT_EQ(dialog->selectedObject(), world.load);
        // The armed state must be down again once the dialog has ended, so that it does not carry
        // over.
        EXPECT_FALSE(dialog->doubleClickArmed());
        close(dialog);
    }
}

TEST_F(ObjectPickerTest, KeypadEnterAcceptsAndSelectNoneAnswersNoObject) {
    {
        VynObjectSelectDialog* dialog = open(false);
        // Row 7 is RPM, the last name. The click only selects; the dialog stays open for the
        // keypad Enter two steps later.
        Driver driver({[](VynObjectSelectDialog* d) { wxUIActionSimulator().MouseMove(rowOnScreen(d->views()[0]->grid(), 7)); },
                       [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseClick(); },
                       [&](VynObjectSelectDialog* d) {
                           EXPECT_EQ(d->selectedObject(), world.rpm) << "the click selects";
                       },
                       [](VynObjectSelectDialog*) { wxUIActionSimulator().Char(WXK_NUMPAD_ENTER); }});
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        EXPECT_EQ(dialog->selectedObject(), world.rpm);
        close(dialog);
    }
    {
        VynObjectSelectDialog* dialog = open(false);
        dialog->selectObject(world.fuelTrim);
        EXPECT_EQ(dialog->selectedObject(), world.fuelTrim);
        Driver driver(Driver::clickId(dialog->selectNoneButton()->GetId()));
        // Select None ends with wxID_OK, so a caller can tell a deliberate empty answer from a
        // cancelled dialog.
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        EXPECT_EQ(dialog->selectedObject(), nullptr);
        // Starts with an entry to show that selectedObjects replaces what the vector held and does
        // not append.
        std::vector<vorncom::MetaObject*> all{world.rpm};
        dialog->selectedObjects(all);
        EXPECT_TRUE(all.empty());
        close(dialog);
    }
}

TEST_F(ObjectPickerTest, ByteSelectorFollowsTheObjectAndGivesTheChosenCells) {
    VynObjectSelectDialog* dialog = open();
    // The OK button's state comes from update-UI events, normally sent when the program is idle;
    // this sends them now, so the check does not depend on the event loop.
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dialog->okButton()->IsEnabled()) << "nothing selected";
    dialog->selectObject(world.load);
    dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(dialog->okButton()->IsEnabled());
    dialog->setByteSelectorShown(true);
    EXPECT_TRUE(dialog->byteSelector()->IsShown());
    dialog->selectObject(world.lambda4);
    EXPECT_EQ(dialog->byteSelector()->size(), 4);
    dialog->byteSelector()->allBytes()->SetValue(false);
    // Bit n stands for cell n: 0x09 is 1 + 8, bits 0 and 3 of Lambda4's four cells.
    dialog->setBytes(vorn::BytePack(0x09, 4));
    EXPECT_EQ(dialog->bytes().mask(), 0x09) << "first and last of four cells";
    EXPECT_EQ(dialog->bytes().size(), 4);
    dialog->selectObject(world.rpm);
    EXPECT_EQ(dialog->byteSelector()->size(), 2);
    close(dialog);
}

TEST_F(ObjectPickerTest, AListThatGoesWhileTheDialogIsOpenIsSkipped) {
    // This pointer holds the reference to the map list; the dialog is given guarded pointers,
    // which do not keep a list alive. Setting maps to null below therefore deletes the list under
    // the open dialog.
    vorn::RefCountedGuardedPtr<VynObjectModel<vorncom::Map>> maps(new VynObjectModel<vorncom::Map>(world.definition.get()));
    auto* dialog = new VynObjectSelectDialog(nullptr, String(L"Pick"), world.definition.get());
    dialog->setModels({vorn::GuardedPtr<AbstractMetaObjectListModel>(maps.get()),
                       vorn::GuardedPtr<AbstractMetaObjectListModel>(world.channels())});
    dialog->Show();
    ASSERT_TRUE(runLoopUntil([dialog] { return dialog->IsShownOnScreen(); }));
    dialog->selectObject(world.fuel);
    EXPECT_EQ(dialog->currentTab(), 0);
    EXPECT_EQ(dialog->selectedObject(), world.fuel);
    maps = nullptr;
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(dialog->selectedObject(), nullptr) << "the list is gone";
    dialog->searchBox()->setText(String(L"fu"));
    // Fuel is a map and the channel list does not contain it, so nothing is selected.
    dialog->selectObject(world.fuel);
    EXPECT_EQ(dialog->selectedObject(), nullptr);
    dialog->selectObject(world.fuelTrim);
    // The tab of the vanished list keeps its place, so the channels are still at index 1.
    // FUEL_TRIM also passes the search fu set above.
    EXPECT_EQ(dialog->currentTab(), 1) << "the next tab that lists it";
    EXPECT_EQ(dialog->selectedObject(), world.fuelTrim);
    close(dialog);
}

TEST_F(ObjectPickerTest, WithoutCategoriesOnlyTheListShowsAndShowingThemGrowsTheDialogLeft) {
    {
        vorncom::Vyn plain;
        auto* dialog = new VynObjectSelectDialog(nullptr, String(L"Pick"), &plain);
        EXPECT_FALSE(dialog->hasCategories());
        EXPECT_EQ(dialog->categoriesBox(), nullptr);
        EXPECT_FALSE(dialog->splitter()->isSplit());
        // The width is a lower bound because the button row may need more than 250, while the
        // height is exactly 450, both scaled to the display's DPI.
        EXPECT_GE(dialog->GetSize().x, vorn::gui::wx::scaleInt(dialog, 250));
        EXPECT_EQ(dialog->GetSize().y, vorn::gui::wx::scaleInt(dialog, 450));
        // Opened as a user meets it: the last button of the row is whole.
        dialog->Show();
        ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
        dialog->Layout();
        const wxRect cancel = dialog->cancelButton()->GetRect();
        EXPECT_LE(cancel.GetRight(), dialog->GetClientSize().x) << "Cancel is not cut at the right edge";
        EXPECT_GE(cancel.width, dialog->cancelButton()->GetBestSize().x);
        EXPECT_GE(dialog->GetMinSize().x, dialog->GetSize().x) << "nor can the dialog be narrowed past it";
        EXPECT_EQ(dialog->categoryTree()->rowCount(), 1) << "only All";
        close(dialog);
    }
    struct Case {
        int saved, growth;
    };
    // The growth is five more than the pane width in use. A saved 300 gives 305; a saved 120 gives
    // 155, the same as a saved 150 would, so a narrow saved width is raised first.
    for (const Case c : {Case{120, 155}, Case{300, 305}}) {
        forgetPickerSettings();
        VynObjectSelectDialog* first = open();
        first->onCategoriesToggled(false);
        first->SetSize(wxSize(500, 480));
        EXPECT_FALSE(first->splitter()->isSplit());
        close(first);  // saves the size without the pane
        // Done after close(), which writes the picker's settings and would overwrite the change.
        // The element is read, one entry is replaced and the map is written back, so that the
        // other saved values such as the size survive.
        vorn::VariantMap element = ::appSettings().user.value(String(kObjectSelectElement)).asMap();
        element[String(L"categories_width")] = vorn::Variant(int32_t(c.saved));
        ::appSettings().user.setValue(String(kObjectSelectElement), vorn::Variant(element));

        VynObjectSelectDialog* dialog = open();
        ASSERT_TRUE(dialog->categoriesBox());
        EXPECT_FALSE(dialog->categoriesBox()->GetValue());
        EXPECT_EQ(dialog->GetSize().x, 500) << "the pane's width is not added while it is hidden";
        // Leaves room on the left: with the larger growth of 305 the dialog's left edge goes from
        // 600 to 295, still on the screen.
        dialog->Move(600, 100);
        const wxRect before = dialog->GetRect();
        moveTo(centreOf(dialog->categoriesBox()));
        ui.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return dialog->splitter()->isSplit(); }));
        EXPECT_TRUE(runLoopUntil([&] { return dialog->GetRect().x == before.x - c.growth; })) << c.saved;
        EXPECT_EQ(dialog->GetRect().width, before.width + c.growth) << c.saved;
        EXPECT_EQ(dialog->GetRect().GetRight(), before.GetRight());
        // Hiding keeps the right edge and takes the saved width back.
        dialog->onCategoriesToggled(false);
        // The right edge is the fixed point in both directions: showing the pane moves the left
        // edge out, hiding it moves it back.
        EXPECT_EQ(dialog->GetRect().GetRight(), before.GetRight());
        close(dialog);
    }
}

// The state a picker leaves for the next one: the search and the category
// within the run only; sort, grouping, size and pane across runs.
constexpr const char* kHomeVariable = "VORN_BROWSER_GUI_HOME";
// Marks the second process and carries what it has to compare: the list width and the tree width
// as two numbers, for example 310,190.
constexpr const char* kSecondRunVariable = "VORN_BROWSER_PICKER_SECOND_RUN";

TEST_F(ObjectPickerTest, SearchAndCategoryLastTheRunSortGroupingSizeAndPaneLastLonger) {
    // A second process that ran this test would start a third one, and so on.
    if (std::getenv(kSecondRunVariable)) GTEST_SKIP() << "the first run only";
    VynObjectSelectDialog* dialog = open();
    moveTo(centreOf(dialog->searchBox()));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->searchBox()->HasFocus(); }));
    ui.Text("a");
    ASSERT_TRUE(runLoopUntil([&] { return dialog->searchBox()->text() == String(L"a"); }));
    moveTo(rowOnScreen(dialog->categoryTree(), 2));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->selectedCategory() == world.spark; }));
    moveTo(centreOf(dialog->sortButton()));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->sortButton()->currentValue() == 2; }));
    EXPECT_EQ(rowsOf(dialog->views()[0]), (std::vector<std::string>{"IgnAdvance", ""}))
        << "descending by the list's order, which puts the none row first ascending";
    moveTo(centreOf(dialog->groupedBox()));
    ui.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return objectPickerState().grouped; }));
    dialog->SetSize(wxSize(520, 480));
    // Measured before close, since the dialog is gone afterwards; the second process compares its
    // own widths with these.
    const int listWidth = dialog->listPanel()->GetSize().x;
    const int treeWidth = dialog->categoryTree()->GetSize().x;
    close(dialog);

    // The next picker of the run.
    dialog = open();
    EXPECT_EQ(dialog->searchBox()->text(), String(L"a"));
    EXPECT_EQ(dialog->selectedCategory(), world.spark);
    EXPECT_EQ(dialog->sortButton()->currentValue(), 2);
    EXPECT_TRUE(dialog->groupedBox()->GetValue());
    EXPECT_TRUE(dialog->views()[0]->folded());
    EXPECT_EQ(dialog->views()[0]->sortOrder(), 2);
    // Grouping is on now, so the name is looked for anywhere in the rows instead of at a fixed
    // place.
    const std::vector<std::string> rows = rowsOf(dialog->views()[0]);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "IgnAdvance"), rows.end());
    EXPECT_EQ(rows.size(), 2u) << "the filter of the last picker holds";
    close(dialog);

    // The next start of the program: the same home, a new process.
    const std::string home = std::getenv("HOME");
    // GTEST_OUTPUT is removed so that the child does not write its report over this process's.
    // /proc/self/exe is resolved here because inside the command it would name another program.
    // The quotes keep paths with spaces whole, and the output goes to a log in the same home for
    // the failure message.
    const std::string command = std::string("env -u GTEST_OUTPUT ") + kHomeVariable + "='" + home + "' " + kSecondRunVariable + "=" +
                                std::to_string(listWidth) + "," + std::to_string(treeWidth) +
                                " '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=ObjectPickerTest.NextStartOfTheProgram"
                                " > '" + home + "/second-run.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "see " << home << "/second-run.log";
}

TEST_F(ObjectPickerTest, NextStartOfTheProgram) {
    const char* widths = std::getenv(kSecondRunVariable);
    // In an ordinary run the variable is unset and there is no earlier process to compare with.
    if (!widths) GTEST_SKIP() << "started by the settings test";
    int listWidth = 0, treeWidth = 0;
    ASSERT_EQ(std::sscanf(widths, "%d,%d", &listWidth, &treeWidth), 2);
    // The fixture forgot the settings of this process: read the file again.
    ::appSettings().user.load();
    VynObjectSelectDialog* dialog = open();
    // The other side of the first run's checks: it left the search a and the category Spark, and
    // neither may appear here, while sort, grouping and widths below must.
    EXPECT_EQ(dialog->searchBox()->text(), String()) << "the search lasts only the run";
    EXPECT_EQ(dialog->selectedCategory(), nullptr) << "so does the category";
    EXPECT_EQ(dialog->sortButton()->currentValue(), 2);
    EXPECT_TRUE(dialog->groupedBox()->GetValue());
    EXPECT_TRUE(dialog->categoriesBox()->GetValue());
    EXPECT_EQ(dialog->categoryTree()->GetSize().x, treeWidth);
    EXPECT_EQ(dialog->GetSize().y, 480);
    EXPECT_EQ(dialog->listPanel()->GetSize().x, listWidth);
    close(dialog);
}

TEST_F(ObjectPickerTest, PickOperationsNeedASessionWithADefinition) {
    EXPECT_EQ(pickChannel(nullptr, nullptr), nullptr);
    // Holds an entry beforehand, so the empty vector afterwards shows that a refused pick clears
    // it.
    std::vector<vorncom::MetaObject*> out{world.rpm};
    EXPECT_FALSE(pickMaps(nullptr, nullptr, out));
    EXPECT_TRUE(out.empty());
    vorncom::Ecu empty;
    editors_test::TestSession bare(&empty);
    EXPECT_EQ(pickTable(nullptr, &bare), nullptr) << "no definition: no dialog";

    // A single pick preselects the current object and answers the pick.
    {
        Driver accept({[](VynObjectSelectDialog* d) {
                           EXPECT_EQ(d->GetTitle(), wxString("Pick Channel"));
                           EXPECT_EQ(d->selectedObject(), nullptr);
                       },
                       [](VynObjectSelectDialog* d) { d->EndModal(wxID_OK); }});
        // OK with nothing selected answers null. The step ends the dialog itself, since the OK
        // button is disabled in that state.
        EXPECT_EQ(pickChannel(nullptr, world.session.get(), nullptr), nullptr);
    }
    {
        Driver preselected({[&](VynObjectSelectDialog* d) { EXPECT_EQ(d->selectedObject(), world.load); },
                            [](VynObjectSelectDialog* d) { d->EndModal(wxID_OK); }});
        // No step selects anything, so the answer can only come from the current object passed in.
        EXPECT_EQ(pickChannel(nullptr, world.session.get(), world.load), world.load);
    }
    {
        Driver several({[&](VynObjectSelectDialog* d) {
                            EXPECT_EQ(d->GetTitle(), wxString("Pick Map(s)"));
                            EXPECT_TRUE(d->multipleSelection());
                            d->selectObject(world.fuel);
                        },
                        [](VynObjectSelectDialog* d) { d->EndModal(wxID_OK); }});
        EXPECT_TRUE(pickMaps(nullptr, world.session.get(), out));
        EXPECT_EQ(out, std::vector<vorncom::MetaObject*>{world.fuel});
    }
    {
        Driver cancelled({[](VynObjectSelectDialog* d) { d->EndModal(wxID_CANCEL); }});
        EXPECT_FALSE(pickMaps(nullptr, world.session.get(), out));
    }
}

// Each picker names the kind it lists on its tab, as users know it; a
// definition without log maps leaves the log-map picker with no object to
// choose and no class name on show.
TEST_F(ObjectPickerTest, ThePickersTabNamesTheKindItLists) {
    using Pick = std::function<bool(wxWindow*, ObjectModelSession*, std::vector<vorncom::MetaObject*>&)>;
    struct Case {
        Pick pick;
        const char* tab;
        bool objects;
    };
    // The log-map case below expects no objects, which holds only while the definition has no log
    // maps.
    ASSERT_EQ(world.definition->logMaps().count(), 0);
    const Case cases[] = {{&pickChannels, "Channel", true}, {&pickTables, "Table", true}, {&pickMaps, "Map", true},
                          {&pickLogMaps, "Log Map", false}};
    for (const Case& c : cases) {
        std::vector<std::string> rows;
        String tab;
        // Stays -1 if the driver's step does not run, which the failure text then tells apart from
        // a list that was read and is empty.
        int objects = -1;
        Driver look({[&](VynObjectSelectDialog* d) {
                         ASSERT_EQ(d->views().size(), 1u);
                         tab = d->tabs()->pageInfo(d->tabs()->pageAt(0)).label;
                         rows = rowsOf(d->views().front());
                         objects = 0;
                         // An empty cell is the none row and is no object, so a list showing that
                         // row alone counts as 0.
                         for (int r = 0; r < d->views().front()->grid()->rowCount(); ++r)
                             if (!rows[r].empty()) ++objects;
                     },
                     [](VynObjectSelectDialog* d) { d->EndModal(wxID_CANCEL); }});
        std::vector<vorncom::MetaObject*> out;
        EXPECT_FALSE(c.pick(nullptr, world.session.get(), out)) << c.tab;
        EXPECT_EQ(tab.utf8_string(), c.tab);
        EXPECT_EQ(objects > 0, c.objects) << c.tab << ": " << objects;
        for (const std::string& row : rows) EXPECT_EQ(row.find("vorncom::"), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace browser_gui_test
