// The layout search window over a real document area with a calibration
// open: words to hits and their paths, duplicates, a failing query, a hit
// brought into view, and the deferred check after layout changes.
#include "app/gui/layouts/LayoutSearchDialog.h"

#include "app/gui/layouts/tests/LayoutWorld.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using layout_test::S;
using layout_test::settle;
using layout_test::u;

// Builds small page and view layouts in a real frame, opens the search dialog over them, and
// compares the rows it lists with expected paths. A test adds its pages, lets pending events run
// with settle(), calls open(), and then search(), which fills the query and refreshes the rows at
// once. Paths are read back as display text, so a failure row appears among them too. The dialog
// pointer is shared by the helpers, which use it unchecked, so open() must come first. The last
// test needs no window and works on index records directly.
class LayoutSearchTest : public layout_test::LayoutWorld {
protected:
    ~LayoutSearchTest() override {
        // Runs before the base destructor, so the dialog goes while the fixture's frame is still
        // there. A test that never called open() leaves nothing to destroy.
        if (dialog) dialog->Destroy();
    }

    LayoutSearchDialog* open() {
        dialog = showLayoutSearch(frame);
        return dialog.get();
    }
    // Calling updateResults() directly makes the rows current on return, without running the event
    // loop for a deferred update.
    std::vector<std::string> search(const char* text) {
        dialog->searchEdit()->SetValue(S(text));
        dialog->updateResults();
        return paths();
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        LayoutSearchResults& results = dialog->results();
        for (int row = 0; row < results.rowCount(ModelIndex()); ++row)
            out.push_back(u(results.text(ModelIndex(row, 0), DisplayRole)));
        return out;
    }
    // Compares whole paths: "Fuel" is not satisfied by "Fuel / Fuel Map".
    static bool has(const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    GuardedPtr<LayoutSearchDialog> dialog;
};

TEST_F(LayoutSearchTest, WordsFindTitlesAnywhereAndEachPathShowsOnce) {
    WorkPage* fuel = addPage("Fuel");
    // The shown object becomes a third path level, "Fuel / Fuel Map / Boost Target", which the
    // "oost Tar" case looks for.
    addView(fuel, "Fuel Map")->shown = boostTarget;
    addView(fuel, "Trim \"Bank\" A");
    WorkPage* ignition = addPage("Zündung");
    addView(ignition, "Advance");
    addPage("Fuel");  // a second page with the same path
    settle();
    open();
    EXPECT_EQ(u(dialog->GetTitle()), "Search");
    // Opening alone does not build the index. The empty search below triggers the build, so these
    // checks depend on their order.
    EXPECT_TRUE(dialog->indexStale());

    EXPECT_TRUE(search("").empty()) << "an empty text lists nothing";
    EXPECT_FALSE(dialog->indexStale()) << "the index is built on the first update";

    // Three characters is the shortest text that finds something, and upper case matches "Fuel".
    // The case "fu" below stays under the limit.
    const std::vector<std::string> fuelHits = search("FUE");
    EXPECT_TRUE(has(fuelHits, "Fuel"));
    EXPECT_TRUE(has(fuelHits, "Fuel / Fuel Map"));
    EXPECT_EQ(std::count(fuelHits.begin(), fuelHits.end(), "Fuel"), 1) << "two pages of one path show once";
    EXPECT_EQ(std::set<std::string>(fuelHits.begin(), fuelHits.end()).size(), fuelHits.size());

    struct Case {
        const char* text;
        const char* expected;  // a path among the hits; empty: no hits
    };
    const Case cases[] = {
        {"fu", ""},                       // under three characters
        {"zun", "Zündung"},               // diacritics ignored
        {"ünd", "Zündung"},
        {"\"Ban", "Fuel / Trim \"Bank\" A"},  // a quote matched literally
        {"Advance nomatch", "Zündung / Advance"},  // words are alternatives
        {"oost Tar", "Fuel / Fuel Map / Boost Target"},  // the object the view shows
        {"   ", ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> hits = search(c.text);
        // Further hits are allowed beside the expected path, since a word may match several
        // records. A row without an expected path demands an empty list.
        if (*c.expected)
            EXPECT_TRUE(has(hits, c.expected)) << c.text << ": " << ::testing::PrintToString(hits);
        else
            EXPECT_TRUE(hits.empty()) << c.text << ": " << ::testing::PrintToString(hits);
    }
}

TEST_F(LayoutSearchTest, AFailingQueryShowsTheHitsSoFarAndOneRowWithItsMessage) {
    WorkPage* fuel = addPage("Fuel");
    addView(fuel, "Fuel Map");
    settle();
    open();
    // This search must succeed before the table is dropped: it builds the index, so the next
    // search runs its query against the missing table.
    ASSERT_FALSE(search("Fuel").empty());
    dialog->index().database()->exec("DROP TABLE search_index");
    const std::vector<std::string> hits = search("Fuel");
    ASSERT_EQ(hits.size(), 1u);
    // Only the table's name is looked for, so the test does not depend on the database's full
    // wording.
    EXPECT_NE(hits[0].find("search_index"), std::string::npos) << hits[0];
    const int before = panel->currentTabIndex();
    dialog->activateResult(ModelIndex(0, 0));
    EXPECT_EQ(panel->currentTabIndex(), before) << "the failure row stands for nothing";
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(LayoutSearchTest, ActivatingAHitShowsItsPage) {
    WorkPage* fuel = addPage("Fuel");
    addView(fuel, "Fuel Map");
    WorkPage* spark = addPage("Spark");
    addView(spark, "Knock Scope");
    // Puts the first page in front, so that showing "Spark" is a visible change of tab.
    ASSERT_TRUE(panel->selectTabIndex(0));
    settle();
    open();
    const std::vector<std::string> hits = search("Knock");
    ASSERT_FALSE(hits.empty());
    // rfind from position 0 is a prefix test: a deeper path below "Spark / Knock Scope" would pass
    // as well.
    EXPECT_EQ(hits[0].rfind("Spark / Knock Scope", 0), 0u) << hits[0];
    dialog->activateResult(ModelIndex(0, 0));
    settle();
    EXPECT_EQ(panel->currentTab().window(), spark);
    dialog->activateResult(ModelIndex(7, 0));  // out of range: nothing
}

TEST_F(LayoutSearchTest, ManyLayoutChangesGiveOneCheckAndTheNewLayoutIsSearched) {
    addPage("Fuel");
    settle();
    open();
    EXPECT_TRUE(search("Lambda").empty());
    // Drains checks still waiting from opening the dialog. Otherwise one could finish after the
    // count is taken and spoil the "before + 1" comparison.
    settle();
    const int before = dialog->checksRun();
    for (int i = 0; i < 5; ++i) dialog->rebuildModelLater();
    EXPECT_TRUE(dialog->rebuildPending());
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return !dialog->rebuildPending(); }));
    EXPECT_EQ(dialog->checksRun(), before + 1) << "one check for the burst";

    // The document area's own change notice brings the new page in.
    dialog->searchEdit()->ChangeValue(S("Lambda"));
    WorkPage* lambda = addPage("Lambda");
    addView(lambda, "Wideband");
    // The rows are read again on each poll without calling search(). ChangeValue sends no text
    // event in wxWidgets, so the new hit has to come from the layout change.
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return has(paths(), "Lambda"); }))
        << ::testing::PrintToString(paths());
}

// Dark pixels (text) in a strip of the window, in screen coordinates.
int darkPixels(const wxRect& strip) {
    testing_support::ScreenPixels pixels(strip);
    int dark = 0;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const wxColour c = pixels.at(x, y);
            // The three channels add up to 765 for white and 0 for black. A grey of 99 sums to 297
            // and counts as dark, while one of 100 does not.
            if (c.IsOk() && c.Red() + c.Green() + c.Blue() < 300) ++dark;
        }
    return dark;
}

TEST_F(LayoutSearchTest, TheHitsArePaintedOneRowEach) {
    WorkPage* fuel = addPage("Fuel");
    addView(fuel, "Fuel Map");
    settle();
    open();
    // The pixels are read from the screen, so a window lying over the dialog would be measured
    // instead.
    dialog->Raise();
    const std::vector<std::string> hits = search("Fuel Map");
    ASSERT_GE(hits.size(), 2u);
    gui::wx::ModelGridAuto* grid = dialog->grid();
    const int rows = static_cast<int>(hits.size());
    // Painting may lag behind the model, so the first cell is polled. The height test comes first
    // to keep an empty rectangle from being captured.
    ASSERT_TRUE(testing_support::runLoopUntil([&] {
        grid->Update();
        const wxRect first = grid->clientCellRect(0, 0);
        return first.height > 0 && darkPixels(wxRect(grid->viewport()->ClientToScreen(first.GetPosition()), first.GetSize())) > 0;
    })) << "the first hit's text is painted";
    const wxRect last = grid->clientCellRect(rows - 1, 0);
    // The strip has the last row's size and starts 4 pixels under its bottom edge. A row at y 20
    // with height 18 ends at 37, so the strip starts at 41.
    const wxRect below(grid->viewport()->ClientToScreen(wxPoint(last.x, last.GetBottom() + 4)),
                       wxSize(last.width, last.height));
    // When the rows reach the grid's lower edge, the strip would cover pixels outside the grid, so
    // the check is left out.
    if (below.GetBottom() < grid->GetScreenRect().GetBottom()) {
        EXPECT_EQ(darkPixels(below), 0) << "nothing is painted below the last hit";
    }
    const wxString folder(CALVIX_LAYOUT_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Saving as PNG needs wxWidgets' PNG image handler to be registered by then.
    EXPECT_TRUE(testing_support::ScreenPixels(dialog.get()).image().SaveFile(folder + "/layout-search.png",
                                                                             wxBITMAP_TYPE_PNG));
}

TEST(LayoutSearchPath, SizersAndEmptyTitlesAddNothingToPaths) {
    LayoutTreeIndex index;
    IndexRecord* page = index.addRecord(S("Page"), nullptr);
    IndexRecord* sizer = index.addRecord(S("HBox"), page);
    // The class name marks the record as a sizer. The title "HBox" is still stored and can be
    // searched, but it stays out of paths.
    sizer->className = S("DockHBoxSizer");
    IndexRecord* map = index.addRecord(S("Map"), sizer);
    IndexRecord* blank = index.addRecord(String(), map);
    IndexRecord* object = index.addRecord(S("Boost"), blank);
    EXPECT_EQ(u(layoutSearchPath(sizer)), "Page");
    EXPECT_EQ(u(layoutSearchPath(map)), "Page / Map");
    // Walking up from "Boost" passes the blank title, "Map", the sizer and "Page". The two silent
    // levels leave no doubled separator behind.
    EXPECT_EQ(u(layoutSearchPath(object)), "Page / Map / Boost");
    EXPECT_EQ(u(layoutSearchPath(nullptr)), "");
    IndexRecord* topSizer = index.addRecord(S("VBox"), nullptr);
    topSizer->className = S("DockVBoxSizer");
    // With a skipped record at the top, the path starts at "Gauge" without a leading separator.
    EXPECT_EQ(u(layoutSearchPath(index.addRecord(S("Gauge"), topSizer))), "Gauge");

    // The sizer's hit collapses with its parent's.
    LayoutSearchResults results;
    IndexRecord error;
    // The words are alternatives, so both the page and the sizer match. Both have the path "Page",
    // which leaves one row.
    runLayoutSearch(index, S("HBox Page"), error, results);
    ASSERT_EQ(results.hits().size(), 1u);
    EXPECT_EQ(u(results.text(ModelIndex(0, 0), DisplayRole)), "Page");
    EXPECT_EQ(results.hitAt(1), nullptr);
}

}  // namespace
}  // namespace vorn
