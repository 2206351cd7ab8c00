// The extension manager's list: names without extensions, the one-place
// moves with their all-or-nothing edges, removals, clears and block moves
// with the notifications the grid follows, and the report of the loader's
// messages in a modal list that is gone afterwards.
#include "app/core/EdxManagerModels.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

namespace qvcore {
namespace {

using namespace std::chrono_literals;
using vorn::ModelIndex;
using vorn::ModelSelection;

// Records the model's notifications in order as tuples: '+' and '-' with the first and last row,
// 'c' with two zeros for a data change. Tests compare the whole log, so a missing, extra or
// misplaced notification fails.
class EdxModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        model.rowsInserted->connect([this](const ModelIndex&, int first, int last) { log.emplace_back('+', first, last); });
        model.rowsRemoved->connect([this](const ModelIndex&, int first, int last) { log.emplace_back('-', first, last); });
        model.dataChanged->connect([this](const ModelSelection&, const vorn::Model*) { log.emplace_back('c', 0, 0); });
    }
    // The rows, the log cleared afterwards.
    void fill(const std::vector<const char*>& names) {
        model.clear();
        for (const char* name : names)
            model.insert(model.count(), vorncom::ExtensionFileSource::create(vorn::String(name), "x"));
        // Clearing and inserting have notified too; dropping those entries leaves only what the
        // tested call sends.
        log.clear();
    }
    // Rows are added just as listed, unsorted and with repeats, so that putting them in order is
    // left to the code under test.
    ModelSelection rows(const std::vector<int>& list) {
        ModelSelection selection;
        for (int row : list) selection.add(model.index(row, 0, vorn::rootIndex()));
        return selection;
    }
    // Joins the displayed names, so with one-letter files the list reads as a word such as
    // "abcde".
    std::string order() {
        std::string s;
        for (int row = 0; row < model.count(); ++row)
            s += model.text(model.index(row, 0, vorn::rootIndex()), vorn::DisplayRole).ToStdString();
        return s;
    }

    EdxManagerModel model;
    std::vector<std::tuple<char, int, int>> log;
};

TEST_F(EdxModelFixture, NameColumnDropsEveryExtension) {
    EXPECT_EQ(model.columnHeaderText(0, vorn::rootIndex()), "Name");
    struct Case {
        const char* name;
        const char* shown;
        const char* tip;
    };
    // The shown name ends at the first dot, not the last: "/x/y/b.v2.ZolEDX" is shown as "b". The
    // tooltip drops only the folder and keeps "b.v2.ZolEDX".
    for (const Case& c : {Case{"a.ZolEDX", "a", "a.ZolEDX"}, Case{"/x/y/b.v2.ZolEDX", "b", "b.v2.ZolEDX"},
                          Case{"plain", "plain", "plain"}, Case{"c.", "c", "c."}}) {
        // A model of its own for each case keeps the fixture's model empty for the count of one
        // further down.
        EdxManagerModel one;
        one.insert(0, vorncom::ExtensionFileSource::create(vorn::String(c.name), ""));
        const ModelIndex index = one.index(0, 0, vorn::rootIndex());
        EXPECT_EQ(one.text(index, vorn::DisplayRole), c.shown) << c.name;
        EXPECT_EQ(one.text(index, vorn::ToolTipRole), c.tip) << c.name;
    }
    // The rows are the ECU's sources, shared, not copies.
    auto source = vorncom::ExtensionFileSource::create(vorn::String("s.ZolEDX"), "text");
    model.insert(0, source);
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.items[0].get(), source.get());
    // One reference is held by the local variable and one by the model; after the clear only the
    // local one is left.
    EXPECT_EQ(source.use_count(), 2);
    model.clear();
    EXPECT_EQ(source.use_count(), 1);
}

TEST_F(EdxModelFixture, MovesByOnePlaceAllOrNothing) {
    struct Case {
        std::vector<int> selected;
        int delta;
        bool moved;
        const char* order;
    };
    // In the first case c passes b and then e passes d: "abcde" becomes "acbde", then "acbed". In
    // the fourth case the lower row has to go first: c passes d, giving "abdce", then b passes d,
    // giving "adbce".
    const Case cases[] = {
        {{2, 4}, -1, true, "acbed"},   // gaps kept
        {{0, 2, 3}, -1, false, "abcde"},  // row 0 stops the whole move
        {{1, 4}, 1, false, "abcde"},   // the last row stops it
        {{1, 2}, 5, true, "adbce"},    // only the sign counts
        {{3, 1, 3}, -7, true, "badce"},  // sorted, no repeats
        {{}, -1, false, "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected) + " by " + std::to_string(c.delta));
        fill({"a.ZolEDX", "b.ZolEDX", "c.ZolEDX", "d.ZolEDX", "e.ZolEDX"});
        int applied = 0;
        // The callback stands for handing the new order on: it runs once for a whole move, however
        // many rows are selected, and not at all when the move is refused.
        EXPECT_EQ(moveEdxSelection(model, rows(c.selected), c.delta, [&] { ++applied; }), c.moved);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(applied, c.moved ? 1 : 0);
        const std::vector<std::tuple<char, int, int>> changed = {{'c', 0, 0}};
        const std::vector<std::tuple<char, int, int>> none;
        // A move is announced as one data change, without any rows inserted or removed.
        EXPECT_EQ(log, c.moved ? changed : none);
    }
}

TEST_F(EdxModelFixture, RemovalsAndClearsNotify) {
    fill({"a", "b", "c", "d"});
    // Removing an empty selection succeeds but sends nothing.
    EXPECT_TRUE(model.removeRows(ModelSelection()));
    EXPECT_EQ(order(), "abcd");
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(model.removeRows(rows({3, 1})));
    EXPECT_EQ(order(), "ac");
    // Rows go from the highest down, so that taking out row 3 does not shift row 1. The single
    // change follows after the last removal.
    EXPECT_EQ(log, (std::vector<std::tuple<char, int, int>>{{'-', 3, 3}, {'-', 1, 1}, {'c', 0, 0}}));

    log.clear();
    EXPECT_TRUE(model.removeRow(0, vorn::rootIndex()));
    // A row past the end is refused and adds nothing to the log.
    EXPECT_FALSE(model.removeRow(5, vorn::rootIndex()));
    EXPECT_EQ(order(), "c");
    EXPECT_EQ(log, (std::vector<std::tuple<char, int, int>>{{'-', 0, 0}, {'c', 0, 0}}));

    log.clear();
    model.insert(1, vorncom::ExtensionFileSource::create(vorn::String("e"), ""));
    log.clear();
    model.clear();
    // Clearing reports both rows as one range, 0 to 1, and not row by row.
    EXPECT_EQ(log, (std::vector<std::tuple<char, int, int>>{{'-', 0, 1}, {'c', 0, 0}}));
    // An empty model: no rows-removed, still the change.
    log.clear();
    model.clear();
    EXPECT_EQ(log, (std::vector<std::tuple<char, int, int>>{{'c', 0, 0}}));
}

TEST_F(EdxModelFixture, BlockMovesLandTogether) {
    struct Case {
        std::vector<int> selected;
        int target;
        int first;
        const char* order;
    };
    // The target is a row of the list before the move, and -1 means the end. For rows 0 and 4 to
    // target 2, "bcd" remains once a and e are taken out; one selected row stood above the target,
    // so the block lands at 1: "baecd".
    for (const Case& c : {Case{{0, 2}, -1, 3, "bdeac"}, Case{{3, 4}, 0, 0, "deabc"}, Case{{0, 4}, 2, 1, "baecd"},
                          Case{{}, 1, -1, "abcde"}}) {
        SCOPED_TRACE(::testing::PrintToString(c.selected) + " to " + std::to_string(c.target));
        fill({"a", "b", "c", "d", "e"});
        // The result is the row where the block now starts, or -1 when nothing was selected.
        EXPECT_EQ(model.moveRows(rows(c.selected), c.target), c.first);
        EXPECT_EQ(order(), c.order);
    }
}

TEST(EdxParserMessages, ShownModallyThenDestroyed) {
    const auto dialogs = [] {
        int n = 0;
        // Dialogs already marked for deletion are skipped, as they stay in the window list until
        // they are really destroyed.
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<vorn::gui::wx::ParserMessagesDialog*>(w) && !w->IsBeingDeleted()) ++n;
        return n;
    };
    // No messages: no dialog at all.
    EXPECT_EQ(showParserMessages(nullptr, {}), 0);
    EXPECT_EQ(dialogs(), 0);

    std::vector<vorn::gui::wx::ParserMessage> messages;
    vorn::parsers::SourceLocation where;
    where.name = "ext.ZolEDX";
    where.line = 4;
    messages.emplace_back(4005, where, "Duplicate");
    messages.emplace_back(3000, where, "Missing include");
    // Starts at a value no row count can have, so it also shows whether the driver's step ran.
    int rowsSeen = -1;
    wxString title;
    vorn::testing_support::ModalDriver<vorn::gui::wx::ParserMessagesDialog> driver(
        {[&](vorn::gui::wx::ParserMessagesDialog* d) {
            rowsSeen = d->ui().model()->count();
            title = d->GetTitle();
            // The call under test is modal and returns only when the dialog ends, so the step has
            // to close it.
            d->endDialog(wxID_CANCEL);
        }});
    // The result is the number of messages, although the dialog was ended with Cancel.
    EXPECT_EQ(showParserMessages(nullptr, messages), 2);
    EXPECT_EQ(rowsSeen, 2);
    EXPECT_EQ(title, "Errors/Warnings");
    // Gives a deferred destruction the chance to run before the dialogs are counted.
    vorn::testing_support::runLoopFor(30ms);
    EXPECT_EQ(dialogs(), 0);
}

}  // namespace
}  // namespace qvcore
