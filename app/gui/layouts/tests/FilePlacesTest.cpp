#include "app/gui/layouts/FilePlaces.h"

#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace layout_gui_test;
using vorn::ShellPath;
using vorn::layouts::FilePlaceItem;
using vorn::layouts::FilePlaceItemPtr;
using vorn::layouts::FilePlacesIconThread;
using vorn::layouts::FilePlacesPanel;

class FilePlacesTest : public LayoutGuiTest {
protected:
    std::string text(FilePlacesPanel* panel, int row, int role) {
        auto& places = panel->places();
        return u(places.text(places.index(row, 0, vorn::invalidIndex()), role));
    }
};

TEST_F(FilePlacesTest, TextsIconsAndTheirLateArrival) {
    const std::string data = folder("places/data");
    auto* panel = new FilePlacesPanel(frame);
    std::vector<FilePlaceItem*> loaded;
    panel->iconThread()->iconLoaded.connect([&](FilePlaceItemPtr item) { loaded.push_back(item.get()); });
    const vorn::gui::wx::Icon star = vorn::gui::wx::findThemedPng(S("star.png"));
    panel->addPlace(S(""), ShellPath(S(data)), vorn::gui::wx::Icon());
    panel->addPlace(S("Favourite"), ShellPath(S(data)), star);
    // Before the loop runs, no completion can have come back.
    EXPECT_TRUE(panel->places().items[0]->icon == vorn::gui::wx::findThemedPng(S("folder.png")));
    show(panel);

    // The shell name and the full path as tool tip; the name when given.
    EXPECT_EQ(text(panel, 0, vorn::DisplayRole), "data");
    EXPECT_EQ(text(panel, 0, vorn::ToolTipRole), data);
    EXPECT_EQ(text(panel, 1, vorn::DisplayRole), "Favourite");
    EXPECT_EQ(u(panel->places().columnHeaderText(0, vorn::invalidIndex())), "Places");

    // The folder picture at once, the looked-up icon later; the place that
    // came with an icon keeps it and is never looked up.
    FilePlaceItem* plain = panel->places().items[0].get();
    FilePlaceItem* favourite = panel->places().items[1].get();
    ASSERT_TRUE(runLoopUntil([&] { return !loaded.empty(); }));
    runLoopFor(100ms);
    EXPECT_EQ(loaded, (std::vector<FilePlaceItem*>{plain}));
    EXPECT_FALSE(plain->icon == vorn::gui::wx::findThemedPng(S("folder.png")));
    EXPECT_TRUE(favourite->icon == star);
    EXPECT_EQ(u(vorn::layouts::placeIconName(ShellPath(S(data)))), "folder");
    EXPECT_EQ(u(vorn::layouts::placeIconName(ShellPath(S("/")))), "computer");
}

TEST_F(FilePlacesTest, AClickOrReturnChoosesOnceAndLeavesNothingSelected) {
    const std::string a = folder("places/a");
    const std::string b = folder("places/b");
    auto* panel = new FilePlacesPanel(frame);
    panel->addPlace(S("A"), ShellPath(S(a)), vorn::gui::wx::findThemedPng(S("star.png")));
    panel->addPlace(S("B"), ShellPath(S(b)), vorn::gui::wx::findThemedPng(S("star.png")));
    std::vector<std::string> chosen;
    panel->placeChosen.connect([&](const ShellPath& folder) { chosen.push_back(u(folder.path())); });
    show(panel);

    click(cellPoint(panel, 1));
    ASSERT_TRUE(runLoopUntil([&] { return !chosen.empty(); }));
    runLoopFor(100ms);
    EXPECT_EQ(chosen, (std::vector<std::string>{b}));
    EXPECT_TRUE(panel->selection().isEmpty());

    // Return with nothing selected does nothing; with a place selected it
    // chooses that one.
    panel->SetFocus();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(panel->viewport(), 30s)) << "the keys go to the list";
    wxUIActionSimulator().Char(WXK_RETURN);
    runLoopFor(150ms);
    EXPECT_EQ(chosen.size(), 1u);
    panel->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, INT_MAX)));
    wxUIActionSimulator().Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return chosen.size() == 2; }));
    runLoopFor(150ms);
    EXPECT_EQ(chosen, (std::vector<std::string>{b, a}));
    EXPECT_TRUE(panel->selection().isEmpty());
}

TEST_F(FilePlacesTest, TheWorkerStopsWhenTheListCloses) {
    const int before = FilePlacesIconThread::liveCount();
    auto* panel = new FilePlacesPanel(frame);
    EXPECT_EQ(FilePlacesIconThread::liveCount(), before + 1);
    // Requests still queued keep their items alive; clearing is safe.
    for (int i = 0; i < 20; ++i) panel->addPlace(S(""), ShellPath(S(folder("places/q" + std::to_string(i)))), vorn::gui::wx::Icon());
    panel->clearPlaces();
    panel->Destroy();
    EXPECT_TRUE(runLoopUntil([&] { return FilePlacesIconThread::liveCount() == before; }));
}

// A program may end straight after a list goes, before its loop runs again:
// the worker has ended by then, and its object still goes with the next pass.
TEST_F(FilePlacesTest, AListDeletedAtOnceHasEndedItsWorkerWhenItIsGone) {
    const int before = FilePlacesIconThread::liveCount();
    auto* panel = new FilePlacesPanel(frame);
    vorn::GuardedPtr<FilePlacesIconThread> worker(panel->iconThread());
    for (int i = 0; i < 20; ++i) panel->addPlace(S(""), ShellPath(S(folder("places/d" + std::to_string(i)))), vorn::gui::wx::Icon());
    delete panel;
    ASSERT_NE(worker.get(), nullptr);
    EXPECT_FALSE(worker->isRunning());
    EXPECT_TRUE(runLoopUntil([&] { return FilePlacesIconThread::liveCount() == before; }));
    EXPECT_EQ(worker.get(), nullptr);
}

}  // namespace
