// The folding list view over a small table: the proxy chain of each mode,
// the selection across mode changes, the change signal and the modes kept
// while no source exists.
#include "framework/gui/grids/FoldingListView.h"

#include "framework/core/ModelSelection.h"
#include "framework/testsupport/ProxyTestSupport.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using proxy_test::TableModel;
using vorn::testing_support::runLoopFor;

using Toggle = std::pair<int, bool>;

// The test owns the model and the frame owns the view. The model is freed only after TearDown, so
// it outlives the windows that show it.
class FoldingListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is chosen so that the first row tells the modes apart: "Map 2" as stored,
        // "Axis" when sorted ascending, and the group "Map" when folded unsorted.
        model.reset(TableModel::ofTexts({L"Map 2", L"Curve 1", L"Map 1", L"Axis"}));
        frame = new wxFrame(nullptr, wxID_ANY, "folding list", wxDefaultPosition, wxSize(300, 300));
        // A virtual call, made here and not in a constructor so that a derived fixture's view is
        // the one created.
        view = makeView(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // Connected before any source is set, so signals sent by setSource would be recorded too.
        view->toolToggled.connect([this](FoldingListView::ToolId id, bool on) { toggles.emplace_back(id, on); });
        frame->Show();
        frame->Layout();
    }
    void TearDown() override {
        frame->Destroy();
        // Destroy only schedules the deletion of a top-level window; running the loop carries it
        // out.
        runLoopFor(10ms);
    }
    virtual FoldingListView* makeView(wxWindow* parent) { return new FoldingListView(parent); }

    // Reads a top-level row of the model the grid currently shows, so the row number is that of
    // the proxy and not of the source.
    String topText(int row) {
        Model* shown = view->shown();
        return shown->text(shown->index(row, 0, invalidIndex()), DisplayRole);
    }

    std::unique_ptr<TableModel> model;
    wxFrame* frame = nullptr;
    FoldingListView* view = nullptr;
    std::vector<Toggle> toggles;
};

TEST_F(FoldingListViewTest, EachModeBuildsItsProxyChain) {
    view->setSource(model.get());
    // A null source means that the proxy is detached in that mode. With both modes on the chain is
    // model, sort proxy, fold proxy. Order 1 sorts ascending, 2 descending and 0 not at all.
    const struct Case {
        int order;
        bool fold;
        const char* shown;  // "source", "sort" or "fold"
        Model* sortSource;
        Model* foldSource;
        const wchar_t* firstRow;
    } cases[] = {
        {1, false, "sort", model.get(), nullptr, L"Axis"},
        {1, true, "fold", model.get(), &view->sortProxy(), L"Axis"},
        {0, true, "fold", nullptr, model.get(), L"Map"},
        {0, false, "source", nullptr, nullptr, L"Map 2"},
        {2, false, "sort", model.get(), nullptr, L"Map 2"},
    };
    // The cases run on one view in turn, so each also checks that the chain of the previous mode
    // is taken apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.order) + (c.fold ? " folded" : " flat"));
        view->setMode(c.order, c.fold);
        Model* expected = std::string(c.shown) == "sort"   ? static_cast<Model*>(&view->sortProxy())
                          : std::string(c.shown) == "fold" ? static_cast<Model*>(&view->foldProxy())
                                                           : static_cast<Model*>(model.get());
        EXPECT_EQ(view->shown(), expected);
        EXPECT_EQ(view->grid()->tree().sourceModel(), expected);
        EXPECT_EQ(view->sortProxy().sourceModel(), c.sortSource);
        EXPECT_EQ(view->foldProxy().sourceModel(), c.foldSource);
        EXPECT_EQ(topText(0), String(c.firstRow));
    }
}

TEST_F(FoldingListViewTest, SignalsOnlyRealChangesAndKeepsTheSelection) {
    view->setSource(model.get());
    EXPECT_TRUE(toggles.empty());  // nothing changed: unsorted and flat

    // An index of the source model: "Map 1" is its third row. It is also third when sorted
    // ascending, so folding is the step that really moves it.
    const ModelIndex mapOne(2, 0);
    view->setMode(1, false);
    view->restoreSelection(ModelSelection(mapOne));
    ASSERT_TRUE(view->rootSelection().contains(mapOne));

    // Both calls ask for the state already in force, so only the first setMode has left an entry
    // in the list.
    view->setMode(1, false);
    view->enableSort();  // the default order is the current one
    EXPECT_EQ(toggles, (std::vector<Toggle>{{FoldingListView::ToolSort, true}}));

    view->setFolded(true);
    EXPECT_TRUE(view->rootSelection().contains(mapOne));
    // One call that changes both modes sends two signals, sort before fold.
    view->setMode(0, false);
    EXPECT_TRUE(view->rootSelection().contains(mapOne));
    EXPECT_EQ(view->rootSelection().count(), 1);
    EXPECT_EQ(toggles, (std::vector<Toggle>{{FoldingListView::ToolSort, true},
                                            {FoldingListView::ToolFold, true},
                                            {FoldingListView::ToolSort, false},
                                            {FoldingListView::ToolFold, false}}));
}

TEST_F(FoldingListViewTest, ModesChosenWithoutASourceApplyToTheNextOne) {
    view->setSource(model.get());
    // Deletes the model while the view still shows it; the view must drop it and go on without a
    // source.
    model.reset();
    view->setMode(1, true);
    EXPECT_TRUE(toggles.empty());
    EXPECT_EQ(view->sortOrder(), 1);
    EXPECT_TRUE(view->folded());

    // Sorting comes before folding in the chain, so "Axis" is the first row although it is stored
    // second.
    TableModel* next = TableModel::ofTexts({L"Map 1", L"Axis"});
    model.reset(next);
    view->setSource(next);
    // The stored modes are applied; they are no change, so nothing is sent.
    EXPECT_TRUE(toggles.empty());
    EXPECT_EQ(view->shown(), &view->foldProxy());
    EXPECT_EQ(view->sortProxy().sourceModel(), next);
    EXPECT_EQ(topText(0), String(L"Axis"));
}

// A derived view with the two check tools, as the object picker makes it.
class ToolBarView : public FoldingListView {
public:
    // The tools carry the view's own ids, by which the view finds them, and the bar is a child of
    // the view, which deletes it.
    explicit ToolBarView(wxWindow* parent) : FoldingListView(parent) {
        auto* bar = new wxToolBar(this, wxID_ANY);
        bar->AddCheckTool(ToolSort, "Sort", wxBitmap(16, 16));
        bar->AddCheckTool(ToolFold, "Fold", wxBitmap(16, 16));
        bar->Realize();
        setToolBar(bar);
    }
};

class FoldingListViewToolsTest : public FoldingListViewTest {
protected:
    FoldingListView* makeView(wxWindow* parent) override { return new ToolBarView(parent); }
    // ToggleTool changes the state without sending an event, so the event is sent by hand
    // afterwards, when handlers can already read the new state. It is handled before this method
    // returns.
    void click(int id, bool on) {
        view->toolBar()->ToggleTool(id, on);
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(view->toolBar());
        view->toolBar()->ProcessWindowEvent(event);
    }
};

TEST_F(FoldingListViewToolsTest, CheckToolsSwitchTheModes) {
    EXPECT_FALSE(view->isToolOn(FoldingListView::ToolSort));
    view->setSource(model.get());
    click(FoldingListView::ToolFold, true);
    EXPECT_EQ(view->shown(), &view->foldProxy());
    click(FoldingListView::ToolSort, true);
    EXPECT_EQ(view->foldProxy().sourceModel(), &view->sortProxy());
    // The tools decide over the stored modes.
    view->setMode(0, false);
    // Drops the signals of the clicks and of setMode. Both tools are still down on the bar, so
    // applyTools must switch both modes on again.
    toggles.clear();
    view->applyTools();
    EXPECT_EQ(toggles, (std::vector<Toggle>{{FoldingListView::ToolSort, true}, {FoldingListView::ToolFold, true}}));
    EXPECT_GE(view->grid()->GetPosition().y, view->toolBar()->GetSize().y);
}

}  // namespace
}  // namespace vorn::gui::wx
