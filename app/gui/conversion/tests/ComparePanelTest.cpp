// The comparison view under Xvfb over two small calibrations built in code:
// an identical copy, the order of the difference lists, one comparison per
// event cycle under "Auto Refresh" and none without it, copying, an invalid
// pair, "Auto Close" and the value texts of the item lists.
#include "app/gui/conversion/ComparePanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "framework/testsupport/ModalDriver.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::ComparePanel;
using vorncom::MetaObject;

namespace {

// Start address of the one region each test definition has. Items are placed at kBase plus an
// offset, while the tests write bytes by the offset alone: the table at kBase + 0x10 takes its
// four values from set(0x10), set(0x11), set(0x12) and set(0x13).
constexpr uint32_t kBase = 0x1000;

// Keeps the path as a plain string, so a test can give a side any name, or none, without a file on
// disk. The panel's title is built from what fileName() returns here.
class NamedCalibration : public vorncom::test::MemoryCalibration {
public:
    NamedCalibration(vorncom::Vyn* vyn, const wchar_t* path) : MemoryCalibration(vyn), m_path(path) {}
    vorn::String fileName() const override { return m_path; }
    void setFileName(const vorn::String& name) override { m_path = name; }

private:
    String m_path;
};

// Two options, two tables of four and, when asked, an option only here.
struct Side {
    // Held by count, as the program holds calibrations: a panel keeps its
    // two alive.
    Side(const wchar_t* path, bool extra = false)
        : vyn(makeDefinition(extra)), owned(new NamedCalibration(vyn.get(), path)), calibration(*owned) {
        // Links the definition back to its calibration, so that code handed only an option or a
        // table can reach the bytes behind it.
        vyn->setCalibration(&calibration);
    }
    // Cuts the link set in the constructor before the members go. They are released in reverse
    // order, owned before vyn, so the definition could otherwise be left pointing at a calibration
    // that is already gone.
    ~Side() { vyn->setCalibration(nullptr); }
    // Builds the layout the offsets in the tests refer to: Idle at 0, Limiter at 1, Launch at 2
    // when asked for, Warmup at 0x10 to 0x13 and Cranking at 0x20 to 0x23, one byte for each
    // value. Launch takes a free address, so a side with it still matches one without it
    // everywhere else. The returned object is owned by nobody until the vyn member takes it.
    static vorncom::Vyn* makeDefinition(bool extra) {
        auto* vyn = new vorncom::Vyn();
        vyn->setName(String(L"RX36"));
        vyn->regions().append(new vorncom::Region(vyn, 64, vorncom::EcuDataRef{kBase, 1, 0},
                                                  vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        vyn->options().append(new vorncom::Option(vyn, String(L"Idle"), vorncom::EcuDataRef{kBase, 1, 0}));
        vyn->options().append(new vorncom::Option(vyn, String(L"Limiter"), vorncom::EcuDataRef{kBase + 1, 1, 0}));
        if (extra) vyn->options().append(new vorncom::Option(vyn, String(L"Launch"), vorncom::EcuDataRef{kBase + 2, 1, 0}));
        // Warmup is added before Cranking, the reverse of their order by title. The ordering test
        // needs this: with the names the other way round, a list in definition order would pass as
        // well.
        for (const auto& [name, offset] : {std::pair{L"Warmup", 0x10u}, std::pair{L"Cranking", 0x20u}}) {
            auto* table = new vorncom::Table(vyn, String(name), vorncom::EcuDataRef{kBase + offset, 1, 0});
            table->xAxis().setVyn(vyn);
            table->xAxis().setCount(4);
            // As many breakpoints as setCount announced; keep the two in step when changing the
            // table's size.
            table->xAxis().setBreakpoints({vorncom::Var(1.0), vorncom::Var(2.0), vorncom::Var(3.0), vorncom::Var(4.0)});
            vyn->tables().append(table);
        }
        return vyn;
    }
    // Writes the byte into both the working and the stored data and tells nobody. That suits the
    // setup before setComparison; a change that a panel already comparing should notice has to go
    // through edit().
    void set(uint32_t offset, uint8_t value) {
        calibration.data(0)[offset] = value;
        calibration.stored(0)[offset] = value;
    }
    // A change as the calibration announces it.
    void edit(uint32_t offset, uint8_t value) {
        set(offset, value);
        // Left as constructed, so the announcement names no particular place. The tests still
        // expect the panel to compare again after it.
        vorncom::ICalibration::Changes changes;
        calibration.dataChanged(changes);
    }
    uint8_t at(uint32_t offset) { return calibration.data(0)[offset]; }

    // The order of these three members matters: the constructor builds the definition first, hands
    // it to the calibration, and then binds the reference to the calibration it just made. Moving
    // one of them breaks that chain.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn;
    vorn::RefCountedGuardedPtr<NamedCalibration> owned;
    // Shorthand for *owned, valid only as long as something holds the calibration by count.
    NamedCalibration& calibration;
};

// Panels go as the document area closes them, before their frame.
void destroyPanels(const std::vector<ComparePanel*>& panels) {
    for (ComparePanel* panel : panels) {
        vorn::GuardedPtr<ComparePanel> alive(panel);
        if (alive) vorn::testing_support::destroyAndWait(panel);
    }
}

// The setting most tests start from: a frame and two sides that compare as equal until a test
// writes to one of them. By convention here, source is passed first to setComparison and current
// second.
struct World {
    World() : current(L"/cal/current.zcal"), source(L"/cal/old/source.zcal") {}
    // A destructor's body runs before its members are destroyed, so the panels close while both
    // sides and the frame still exist. It covers each panel that ComparePanel lists, not just the
    // one makePanel returned last.
    ~World() { destroyPanels(ComparePanel::panels()); }
    // Fills the frame with a new panel, which the frame owns as its parent. SetSizer deletes the
    // sizer set before it, so this may be called again once the earlier panel is destroyed; a
    // panel still alive would drop out of the layout.
    ComparePanel* makePanel() {
        auto* panel = new ComparePanel(top.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        top.frame->SetSizer(sizer);
        top.frame->Layout();
        return panel;
    }
    // The count runs over the panel's whole life, so the first comparison is 1. The match is
    // exact: if the count jumps from 1 to 3 between two looks, waiting for 2 runs out and returns
    // false. A true result does not show that no further comparison follows; tests that need this
    // let the event loop go round once more.
    bool compared(ComparePanel* panel, int count) {
        return runLoopUntil([&] { return panel->comparisons() == count; }, 5s);
    }
    vorn::testing_support::TestFrame top{"comparison", wxSize(900, 600)};
    Side current;
    Side source;
};

// The titles in the order the panel lists them, as narrow strings that gtest can compare and
// print.
std::vector<std::string> titles(const ComparePanel& panel) {
    std::vector<std::string> out;
    for (const auto& model : panel.sources().items) out.push_back(model->title().ToStdString());
    return out;
}

// A click at a point of the window, taken once the window is placed on the
// screen: under a window manager the frame is mapped small before it gets
// its size, and a point taken then lies elsewhere.
void click(wxWindow* window, const std::function<wxPoint()>& point) {
    // A failed wait is recorded but does not stop the click, so a test may show this message
    // followed by a timeout further on.
    EXPECT_TRUE(vorn::testing_support::waitUntilPlaced(window)) << "the window is placed on the screen";
    const wxPoint at = point();
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    // The pointer is moved by the display server and arrives some time later, so the click waits
    // for it. The result is not checked: after two seconds the click is sent anyway. The click is
    // handled later too, which is why callers wait for its effect instead of testing it at once.
    runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
    mouse.MouseClick();
}

// Clicks the middle of the window. The rectangle is read inside the function, after the wait for
// placement: a window of 80 by 24 at (100, 200) is clicked at (140, 212).
void click(wxWindow* window) {
    click(window, [window] {
        return window->GetScreenRect().GetPosition() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2);
    });
}

// The panel's scrolling part that holds the control scrolled, as a user
// drags its bar, until the control's top shows; false when no part of the
// panel around the control scrolls.
bool scrollIntoSight(wxWindow* panel, wxWindow* control) {
    // Starts at the parent, since a grid may scroll its own contents and that would not move the
    // grid itself. The panel is excluded, so only a scrolling window between the two counts.
    for (wxWindow* at = control->GetParent(); at && at != panel; at = at->GetParent()) {
        auto* body = dynamic_cast<wxScrolledWindow*>(at);
        if (!body) continue;
        int ux = 0, uy = 0;
        body->GetScrollPixelsPerUnit(&ux, &uy);
        // A unit of zero means the window does not scroll vertically, and it would also make the
        // division below fail.
        if (uy <= 0) return false;
        // The control's place in the whole scrolled content, whatever the present scroll position.
        // A control seen 150 pixels down in a body already scrolled by 40 is at 190; with a unit
        // of 10 that gives Scroll(-1, 19).
        const int y = body->CalcUnscrolledPosition(body->ScreenToClient(control->GetScreenPosition())).y;
        // The -1 leaves the horizontal position alone. The division rounds down, so the control's
        // top is never cut off by the rounding. True means only that scrolling was requested;
        // callers still check that the control shows.
        body->Scroll(-1, y / uy);
        return true;
    }
    return false;
}

}  // namespace

// A side without a file (read from the ECU, never saved) is named for
// what it is, never left blank in the title.
TEST(ComparePanel, TheTitleNamesASideWithoutAFileForItsPart) {
    World w;
    // The two sides are named differently: the source by its file name alone, the current side by
    // its full path.
    const struct {
        const wchar_t* source;
        const wchar_t* current;
        const wchar_t* title;
    } cases[] = {
        {L"", L"", L"Comparing Source with Current ECU"},
        {L"/cal/read.zcal", L"", L"Comparing read.zcal with Current ECU"},
        {L"", L"/cal/current.zcal", L"Comparing Source with /cal/current.zcal"},
    };
    for (const auto& c : cases) {
        // The names must be in place before setComparison, because the title is checked right
        // after it, without a turn of the event loop.
        w.source.calibration.setFileName(String(c.source));
        w.current.calibration.setFileName(String(c.current));
        ComparePanel* panel = w.makePanel();
        panel->setComparison(&w.source.calibration, &w.current.calibration);
        EXPECT_EQ(panel->titleLabel()->GetLabel(), wxString(c.title));
        // Each round builds its own panel in the same frame, so the old one is removed first.
        panel->Destroy();
    }
}

TEST(ComparePanel, AnIdenticalCopyGivesEmptyListsAndTheNoSelectionPlaceholder) {
    World w;
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    EXPECT_EQ(panel->titleLabel()->GetLabel(), wxString(L"Comparing source.zcal with /cal/current.zcal"));
    EXPECT_TRUE(titles(*panel).empty());
    EXPECT_EQ(panel->onlyInCurrent().count(), 0);
    EXPECT_EQ(panel->notInCurrent().count(), 0);
    ASSERT_NE(panel->shownModel(), nullptr);
    // With nothing to show, the panel still has a model: a list whose first row holds the
    // placeholder text. That is why shownModel() is expected to be non-null even here.
    EXPECT_EQ(panel->shownModel()->text(vorn::ModelIndex(0, 0), vorn::DisplayRole), String(L"No Selection"));
    EXPECT_FALSE(panel->copyAllButton()->IsEnabled());
}

TEST(ComparePanel, SingleItemsComeFirstThenTheTablesByTitleAndOneSideOnlyItemsAreListed) {
    World w;
    // Stands in for w.current, so Launch exists on the current side only. It is declared after w
    // and therefore destroyed before w closes the panel, an order that relies on calibrations
    // being held by count.
    Side extra(L"/cal/extra.zcal", true);
    // One difference in each of three items: Limiter, the third value of Warmup and the first of
    // Cranking.
    w.source.set(1, 7);
    w.source.set(0x10 + 2, 3);
    w.source.set(0x20, 9);
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &extra.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    // Taken from the program instead of being spelled out, so the test checks how titles are put
    // together and not the wording of the type names.
    const std::string option = vorncom::typeDisplayName(*w.source.vyn->options().at(0)).ToStdString();
    const std::string table = vorncom::typeDisplayName(*w.source.vyn->tables().at(0)).ToStdString();
    // Differing options share one list titled by the type alone, while each table has a list of
    // its own with its name in front.
    EXPECT_EQ(titles(*panel), (std::vector<std::string>{option, "Cranking " + table, "Warmup " + table}));
    EXPECT_EQ(panel->shownModel(), panel->sources().items[0].get()) << "the first list is shown";
    EXPECT_EQ(panel->shownModel()->rowCount(vorn::rootIndex()), 1);
    ASSERT_EQ(panel->onlyInCurrent().count(), 1);
    EXPECT_EQ(panel->onlyInCurrent().text(vorn::ModelIndex(0, 0), vorn::DisplayRole).ToStdString(), option + ": Launch");
    EXPECT_EQ(panel->notInCurrent().count(), 0);

    // Several lists selected show the other placeholder.
    vorn::ModelSelection both(vorn::ModelIndex(1, 0));
    both.add(vorn::ModelIndex(2, 0));
    panel->sourcesGrid()->setSelection(both);
    ASSERT_TRUE(runLoopUntil([&] {
        return panel->shownModel()->text(vorn::ModelIndex(0, 0), vorn::DisplayRole) == String(L"Multiple Selection");
    }, 5s));
}

TEST(ComparePanel, UnderAutoRefreshTenChangesInOneCycleCompareOnceAndWithoutItOnlyRefreshCompares) {
    World w;
    w.source.set(0, 5);
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }, 30s));
    EXPECT_FALSE(panel->refreshButton()->IsEnabled()) << "Refresh waits for Auto Refresh to be off";

    // Ten announcements without a turn of the event loop between them. The count must go from 1 to
    // 2, not to 11.
    for (int i = 0; i < 10; ++i) w.current.edit(1, uint8_t(i + 1));
    ASSERT_TRUE(w.compared(panel, 2));
    // Another round trip of the event loop brings no second comparison.
    bool later = false;
    // Queued behind the work already waiting, so once it has run, a second comparison posted by
    // the edits would have run as well and shown in the count.
    panel->CallAfter([&] { later = true; });
    ASSERT_TRUE(runLoopUntil([&] { return later; }, 30s));
    EXPECT_EQ(panel->comparisons(), 2);

    click(panel->autoRefreshBox());
    ASSERT_TRUE(runLoopUntil([&] { return !panel->autoRefreshBox()->GetValue(); }, 30s));
    ASSERT_TRUE(runLoopUntil([&] { return panel->refreshButton()->IsEnabled(); }, 30s));
    // The values 20 to 29 differ from the 10 left by the first loop, so each of these edits is a
    // real change and the unchanged count cannot come from equal data.
    for (int i = 0; i < 10; ++i) w.current.edit(1, uint8_t(20 + i));
    later = false;
    panel->CallAfter([&] { later = true; });
    ASSERT_TRUE(runLoopUntil([&] { return later; }, 30s));
    EXPECT_EQ(panel->comparisons(), 2) << "none without Auto Refresh";
    // One press covers all ten edits made while Auto Refresh was off, hence 3.
    click(panel->refreshButton());
    ASSERT_TRUE(w.compared(panel, 3));
}

TEST(ComparePanel, CopyAllOfSeveralListsCopiesEachAndKeepsTheFirstSelected) {
    World w;
    // One byte in each of Idle, Warmup and Cranking, which gives the three lists selected below.
    w.source.set(0, 5);
    w.source.set(0x10 + 1, 6);
    w.source.set(0x20 + 3, 8);
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    ASSERT_EQ(panel->sources().count(), 3);
    vorn::ModelSelection all(vorn::ModelIndex(0, 0));
    all.add(vorn::ModelIndex(1, 0));
    all.add(vorn::ModelIndex(2, 0));
    panel->sourcesGrid()->setSelection(all);
    ASSERT_TRUE(runLoopUntil([&] { return panel->copyAllButton()->IsEnabled(); }, 30s));
    // SetValue on a wxCheckBox raises no checkbox event, unlike a click by the user.
    panel->rawBox()->SetValue(true);
    click(panel->copyAllButton());
    ASSERT_TRUE(runLoopUntil([&] { return w.current.at(0x20 + 3) == 8; }, 30s));
    EXPECT_EQ(w.current.at(0), 5);
    EXPECT_EQ(w.current.at(0x10 + 1), 6);
    EXPECT_EQ(panel->sourcesGrid()->selection().count(), 1) << "only the first stays selected";
    // Three lists were copied, yet the count goes from 1 to 2: the changes made by one copy lead
    // to a single comparison.
    ASSERT_TRUE(w.compared(panel, 2)) << "the copy changed the current calibration";
    EXPECT_TRUE(titles(*panel).empty()) << "nothing differs any more";
}

TEST(ComparePanel, AMissingSideReadsInvalidAndAutoClosePanelsCloseWhenANewOneOpens) {
    World w;
    ComparePanel* panel = w.makePanel();
    // A null side is accepted: the panel says so in its title at once instead of comparing.
    panel->setComparison(nullptr, &w.current.calibration);
    EXPECT_EQ(panel->titleLabel()->GetLabel(), wxString(L"Invalid source or destination"));

    vorn::testing_support::TestFrame other("others");
    auto* staying = new ComparePanel(other.frame);
    // Has to be unticked before the next panel is built, because building a panel is what closes
    // those still ticked. The first panel of this test starts ticked as well, so it is not used
    // from here on.
    staying->autoCloseBox()->SetValue(false);
    auto* closing = new ComparePanel(other.frame);
    EXPECT_TRUE(closing->autoCloseBox()->GetValue()) << "a new panel closes with the next";
    // The guards become null when their panel is deleted, so the test can ask whether a panel is
    // still alive without touching freed memory.
    vorn::GuardedPtr<ComparePanel> closingGuard(closing), stayingGuard(staying);
    auto* fresh = new ComparePanel(other.frame);
    EXPECT_TRUE(runLoopUntil([&] { return !closingGuard; }, 30s));
    EXPECT_TRUE(stayingGuard);
    const std::vector<ComparePanel*> living = ComparePanel::panels();
    EXPECT_NE(std::find(living.begin(), living.end(), fresh), living.end());
    // Needed here and not left to w: the frame these panels live in is declared after w, so it is
    // destroyed before w's destructor would close them.
    destroyPanels(living);
}

TEST(ComparePanel, TheValueOfAListedItemShowsItsSitesUntilTheyAreTooMany) {
    Side side(L"/cal/a.zcal");
    side.set(0, 3);
    for (uint32_t i = 0; i < 4; ++i) side.set(0x10 + i, uint8_t(i * 2));
    // Only the object is passed, so its value is reached through the definition's link to the
    // calibration that the constructor of Side sets up.
    EXPECT_EQ(vorncom::objectValueText(side.vyn->options().at(0), nullptr), String(L"3"));
    EXPECT_EQ(vorncom::objectValueText(side.vyn->tables().at(0), nullptr), String(L"0, 2, 4, 6"));
    // The same kind of table with 300 values instead of 4. Its text falls back to the type name in
    // braces, so the limit lies somewhere above 4 and no higher than 300; the test does not pin it
    // down.
    auto* wide = new vorncom::Table(side.vyn.get(), String(L"Wide"), vorncom::EcuDataRef{kBase + 0x30, 1, 0});
    wide->xAxis().setVyn(side.vyn.get());
    wide->xAxis().setCount(300);
    std::vector<vorncom::Var> points;
    for (int i = 0; i < 300; ++i) points.emplace_back(double(i));
    wide->xAxis().setBreakpoints(points);
    side.vyn->tables().append(wide);
    EXPECT_EQ(vorncom::objectValueText(wide, nullptr),
              String(L"{") + vorncom::typeDisplayName(*wide) + String(L"}"));
}

TEST(ComparePanel, ANewPanelsOptionsAndTheUserScalarsBoxStandingForBothFlags) {
    World w;
    w.source.set(0, 5);
    ComparePanel* panel = w.makePanel();
    EXPECT_TRUE(panel->autoRefreshBox()->GetValue());
    EXPECT_FALSE(panel->refreshButton()->IsEnabled());
    // The box has three states because it stands for two flags: unticked when both are off, ticked
    // when both are on, undetermined when they differ.
    EXPECT_EQ(panel->userScalarsBox()->Get3StateValue(), wxCHK_UNCHECKED);
    EXPECT_FALSE(panel->displayUserScaled());
    EXPECT_FALSE(panel->compareUserScaled());
    EXPECT_TRUE(panel->snapNearest());
    EXPECT_TRUE(panel->aliasWarnings());
    EXPECT_FALSE(panel->convertRaw());
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    ASSERT_TRUE(runLoopUntil([&] { return panel->userScalarsBox()->IsShownOnScreen(); }, 30s));

    // Sets one of the two flags and leaves the other off, which is the only way to reach the third
    // state.
    panel->setDisplayUserScaled(true);
    EXPECT_EQ(panel->userScalarsBox()->Get3StateValue(), wxCHK_UNDETERMINED) << "the flags differ";
    ASSERT_TRUE(w.compared(panel, 2)) << "a user-scaled flag compares again";
    // A click leaves the third state for on or off (the toolkit picks which)
    // and both flags follow; the next click turns both the other way.
    wxCheckBoxState last = wxCHK_UNDETERMINED;
    for (int i = 0; i < 2; ++i) {
        // Read before the click, since the click itself triggers a comparison. Both flags change
        // at once, yet just one more comparison is expected.
        const int before = panel->comparisons();
        const wxCheckBoxState from = panel->userScalarsBox()->Get3StateValue();
        click(panel->userScalarsBox());
        ASSERT_TRUE(runLoopUntil([&] { return panel->userScalarsBox()->Get3StateValue() != from; }, 30s));
        const wxCheckBoxState now = panel->userScalarsBox()->Get3StateValue();
        EXPECT_NE(now, wxCHK_UNDETERMINED);
        if (i == 1) {
            // The first round may end ticked or unticked, so the second is checked against the
            // first and not against a fixed state.
            EXPECT_NE(now, last);
        }
        last = now;
        EXPECT_EQ(panel->displayUserScaled(), now == wxCHK_CHECKED);
        EXPECT_EQ(panel->compareUserScaled(), now == wxCHK_CHECKED);
        EXPECT_TRUE(w.compared(panel, before + 1));
    }

    panel->setAliasWarnings(false);
    EXPECT_TRUE(panel->snapNearest()) << "each comparer option on its own";
    panel->setSnapNearest(false);
    EXPECT_FALSE(panel->aliasWarnings());
    // Read after both setters and still without their effect, because they only schedule a
    // comparison for the event loop. Had they compared on the spot, this number would already
    // include it and the wait for one more would run out.
    const int compared = panel->comparisons();
    ASSERT_TRUE(w.compared(panel, compared + 1)) << "the two changes in one cycle compare once";

    panel->setConvertRaw(true);
    EXPECT_TRUE(panel->rawBox()->GetValue());
    bool later = false;
    panel->CallAfter([&] { later = true; });
    ASSERT_TRUE(runLoopUntil([&] { return later; }, 30s));
    EXPECT_EQ(panel->comparisons(), compared + 1) << "the raw choice compares nothing";

    panel->setAutoRefresh(false);
    EXPECT_TRUE(panel->refreshButton()->IsEnabled());
    // Announced while Auto Refresh is off, so nothing is compared yet, but the panel has to
    // remember it. The final count of compared + 2 is one for the two options above and one for
    // this edit.
    w.current.edit(1, 3);
    panel->setAutoRefresh(true);
    EXPECT_FALSE(panel->refreshButton()->IsEnabled());
    EXPECT_TRUE(w.compared(panel, compared + 2)) << "the pending change is compared once Auto Refresh is back";
}

TEST(ComparePanel, CreateAspectAgainstACalibrationOtherThanTheSessionsOnlySaysSo) {
    World w;
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    ASSERT_TRUE(panel->createAspectButton()->IsShownOnScreen());
    EXPECT_FALSE(panel->createAspectButton()->GetToolTipText().empty());
    // Captures the text of message boxes raised while it is in scope, so it must exist before the
    // click.
    vorn::AutomationCallScope boxes;
    click(panel->createAspectButton());
    ASSERT_TRUE(runLoopUntil([&] { return !boxes.text().empty(); }, 30s));
    EXPECT_EQ(boxes.text(), "Can only generate an aspect file if you are comparing against the current ECU.");
    // The message has to replace the dialog, not come before it: no aspect dialog may be running
    // afterwards.
    EXPECT_EQ(vorn::testing_support::ModalDriver<vorncom::CalAspectDialog>::running(), nullptr);
}

TEST(ComparePanel, ItemsLeftOutOfTheComparisonAreListedOnTheIgnoredPageForEachSide) {
    World w;
    // A real difference in Limiter. Without it the list of differences would be empty anyway and
    // would prove nothing about the flag.
    w.source.set(1, 9);
    auto* limiter = dynamic_cast<vorncom::EcuObject*>(w.source.vyn->options().at(1));
    ASSERT_NE(limiter, nullptr);
    // Set on the source's definition only, and before setComparison. The item is still expected on
    // the ignored list of both sides.
    limiter->setFlag(vorncom::EcuObject::kFlagIgnoreInCompare, true);
    ComparePanel* panel = w.makePanel();
    EXPECT_TRUE(panel->ignoredInSourcePanel()->titleLabel()->GetLabel().empty()) << "untitled before a comparison";
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    EXPECT_TRUE(titles(*panel).empty()) << "the ignored option's difference is not listed";
    const std::string option = vorncom::typeDisplayName(*limiter).ToStdString();
    ASSERT_EQ(panel->ignoredInSource().count(), 1);
    EXPECT_EQ(panel->ignoredInSource().text(vorn::ModelIndex(0, 0), vorn::DisplayRole).ToStdString(), option + ": Limiter");
    ASSERT_EQ(panel->ignoredInCurrent().count(), 1);
    EXPECT_EQ(panel->ignoredInCurrent().text(vorn::ModelIndex(0, 0), vorn::DisplayRole).ToStdString(), option + ": Limiter");
    EXPECT_EQ(panel->ignoredInSourcePanel()->titleLabel()->GetLabel(), wxString("Ignored in Source"));
    EXPECT_EQ(panel->ignoredInCurrentPanel()->titleLabel()->GetLabel(), wxString("Ignored in Current ECU"));
    EXPECT_EQ(panel->pages()->GetPageText(3), wxString("Ignored"));
    // The widths are compared only once this page is in front and its grid is visible on the
    // screen.
    panel->pages()->SetSelection(3);
    ASSERT_TRUE(runLoopUntil([&] { return panel->ignoredInCurrentGrid()->IsShownOnScreen(); }, 30s));
    const int left = panel->ignoredInSourcePanel()->GetSize().x, right = panel->ignoredInCurrentPanel()->GetSize().x;
    EXPECT_LE(std::abs(left - right), 8) << "the two lists share the width: " << left << " and " << right;
}

TEST(ComparePanel, AClickOnTheDifferencesHeaderSortsTheRowsAndKeepsTheSelectedOne) {
    World w;
    // In neither ascending nor descending order, so each sort has to move rows. All four differ
    // from the current side, which gives four rows.
    const uint8_t values[4] = {9, 2, 7, 4};
    for (uint32_t i = 0; i < 4; ++i) w.source.set(0x10 + i, values[i]);
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    ASSERT_EQ(panel->sources().count(), 1);
    vorn::ModelProxySort& sorted = panel->sortedDifferences();
    ASSERT_EQ(sorted.rowCount(vorn::rootIndex()), 4);
    // Reads the Source column through the sorting model, so the result follows the order shown on
    // the screen and changes with each click on the header.
    const auto sourceColumn = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < sorted.rowCount(vorn::rootIndex()); ++row)
            out.push_back(sorted.text(sorted.index(row, 1, vorn::rootIndex()), vorn::DisplayRole).ToStdString());
        return out;
    };
    const std::vector<std::string> unsorted = sourceColumn();
    // With a start position of 0, rfind can match only at the very beginning, so this asks whether
    // the text starts with 7. Among 9, 2, 7 and 4 just one row does.
    const auto isSeven = [](const std::string& text) { return text.rfind('7', 0) == 0; };
    const auto seven = std::find_if(unsorted.begin(), unsorted.end(), isSeven);
    ASSERT_NE(seven, unsorted.end()) << "the Source column holds the values: " << unsorted[0];
    panel->differencesGrid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(int(seven - unsorted.begin()), 0)));

    auto* adapter = dynamic_cast<vorn::gui::wx::HeaderViewGridAdapter*>(panel->differencesGrid()->columnHeader());
    ASSERT_NE(adapter, nullptr) << "the differences grid has a header";
    vorn::gui::wx::HeaderView* header = adapter->header();
    ASSERT_TRUE(runLoopUntil([&] { return header->IsShownOnScreen() && header->itemCount() >= 2; }, 30s));
    // The middle of the part of the Source header the header shows.
    const auto clickHeader = [&] {
        click(header, [&] {
            // The header may be cut off by the edge of the grid. Clicking the middle of the
            // visible part keeps the pointer on the Source header and off whatever lies beyond.
            const wxRect item = header->itemRect(1).Intersect(wxRect(header->GetClientSize()));
            EXPECT_FALSE(item.IsEmpty());
            return header->ClientToScreen(wxPoint(item.x + item.width / 2, item.y + item.height / 2));
        });
    };
    // The expected orders are sorted as text. That agrees with the order by number only while the
    // values have a single digit: as text, 10 would come before 9.
    std::vector<std::string> ascending = unsorted, descending = unsorted;
    std::sort(ascending.begin(), ascending.end());
    std::sort(descending.rbegin(), descending.rend());
    // Two rounds cover both directions. Which one comes first is left open: each round requires
    // just that the mode has changed, then picks the expected order to match it.
    for (int round = 0; round < 2; ++round) {
        const vorn::ModelSortMode before = sorted.sortMode();
        clickHeader();
        ASSERT_TRUE(runLoopUntil([&] { return sorted.sortMode() != before && sorted.sortColumn() == 1; }, 30s)) << round;
        EXPECT_EQ(sourceColumn(), sorted.sortMode() == vorn::SortAscending ? ascending : descending) << round;
        const vorn::ModelSelection kept = panel->differencesGrid()->selection();
        ASSERT_EQ(kept.count(), 1) << round;
        // The selection is looked up by its row in the newly sorted column. If the grid kept the
        // row number instead of the item, another value would stand there.
        EXPECT_TRUE(isSeven(sourceColumn()[size_t((*kept.begin()).row())])) << "the selected row stays selected";
    }
}

// The list of changed items keeps its 300 pixels and the differences, with
// each site and the two values compared, take the rest of a wide tab.
TEST(ComparePanel, TheDifferencesTakeTheWidthTheListOfItemsLeaves) {
    World w;
    w.top.frame->SetSize(1400, 1000);
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    wxWindow* sources = panel->sourcesGrid();
    wxWindow* differences = panel->differencesGrid();
    ASSERT_TRUE(runLoopUntil([&] { return differences->IsShownOnScreen() && sources->IsShownOnScreen(); }, 5s));
    const int list = vorn::gui::wx::scaleInt(panel, 300);
    // The two pixels allow for rounding when the 300 is scaled.
    EXPECT_TRUE(runLoopUntil([&] { return std::abs(sources->GetSize().x - list) <= 2; }, 5s)) << sources->GetSize().x;
    EXPECT_GE(differences->GetSize().x, panel->GetClientSize().x - list - 40);
}

// In a tab narrower than the list's width and the differences' columns
// together (a main window with its side panes at 1.5 scale), the list gives
// way: each site and the two values compared show beside it.
TEST(ComparePanel, InANarrowTabTheDifferencesShowEveryColumn) {
    World w;
    for (uint32_t i = 0; i < 4; ++i) w.source.set(0x10 + i, uint8_t(i + 1));
    ComparePanel* panel = w.makePanel();
    // Room for the list's full 300 and only 260 more, too little for the columns of the
    // differences, so the list has to give up some of its width.
    w.top.frame->SetClientSize(vorn::gui::wx::scaleInt(w.top.frame, 300) + w.top.frame->FromDIP(260), 600);
    w.top.frame->Layout();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    vorn::gui::wx::ModelGrid* differences = panel->differencesGrid();
    wxWindow* sources = panel->sourcesGrid();
    ASSERT_TRUE(runLoopUntil([&] { return differences->IsShownOnScreen() && differences->columnCount() > 1; }, 5s));
    // A function and not a number, because the width changes while the panel lays itself out and
    // the wait below has to read it afresh.
    const auto shown = [&] { return differences->viewport()->GetClientSize().x; };
    EXPECT_TRUE(runLoopUntil([&] { return differences->columnAxis()->totalSize() <= shown(); }, 5s))
        << "columns " << differences->columnAxis()->totalSize() << " in " << shown() << ", the list "
        << sources->GetSize().x;
    EXPECT_GE(sources->GetSize().x, 100) << "the list still shows";

    // A wide tab gives the list its own width again.
    w.top.frame->SetClientSize(1400, 600);
    w.top.frame->Layout();
    const int list = vorn::gui::wx::scaleInt(panel, 300);
    EXPECT_TRUE(runLoopUntil([&] { return std::abs(sources->GetSize().x - list) <= 2; }, 5s)) << sources->GetSize().x;
}

TEST(ComparePanel, SelectSourceFileAsksFromTheSourcesPathAndAFileThatDoesNotOpenLeavesTheComparison) {
    World w;
    w.source.set(0, 5);
    std::vector<std::pair<std::string, std::string>> asked;
    // Takes the place of the file dialog: it records the title and starting path it was given and
    // answers with a path in a folder that does not exist, so that loading fails.
    ComparePanel::setSourceFileChooser([&](wxWindow*, const String& title, const String& start) {
        asked.emplace_back(title.ToStdString(), start.ToStdString());
        return String(L"/no/such/folder/other.ZolTune");
    });
    ComparePanel* panel = w.makePanel();
    EXPECT_FALSE(panel->selectSourceButton()->IsEnabled()) << "no source yet";
    EXPECT_FALSE(panel->selectSourceButton()->GetToolTipText().empty());
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    ASSERT_TRUE(runLoopUntil([&] { return panel->selectSourceButton()->IsEnabled(); }, 30s));
    const wxString title = panel->titleLabel()->GetLabel();
    vorn::AutomationCallScope boxes;
    click(panel->selectSourceButton());
    ASSERT_TRUE(runLoopUntil([&] { return !boxes.text().empty(); }, 30s));
    // The chooser is shared by all panels and refers to this test's local list, so it must not
    // outlive the test.
    ComparePanel::setSourceFileChooser({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("Select New Source For Compare"), std::string("/cal/old/source.zcal")));
    // Only the start of the message is fixed; whatever follows the first sentence may vary.
    EXPECT_EQ(boxes.text().rfind("Failed to Load Calibration.", 0), 0u) << boxes.text();
    EXPECT_EQ(panel->titleLabel()->GetLabel(), title) << "the comparison stays";
    EXPECT_EQ(panel->sources().count(), 1);
}

// A comparison tab in a small main window: every control stays inside the
// tab, where a click can reach it.
TEST(ComparePanel, InASmallTabEveryControlStaysWithinTheTab) {
    World w;
    w.source.set(0, 5);
    ComparePanel* panel = w.makePanel();
    w.top.frame->SetClientSize(wxSize(400, 320));
    w.top.frame->Layout();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    // The tab as the window manager sizes it, which maps the frame small
    // at first.
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen() && panel->GetSize().x <= 400 && panel->GetSize().y >= 250; }, 30s))
        << panel->GetSize().x << "x" << panel->GetSize().y;
    ASSERT_TRUE(vorn::testing_support::waitUntilPlaced(panel));
    // Taken once, after the panel has been placed. Scrolling moves the controls inside the panel
    // but not the panel itself, so the rectangle holds for the whole loop.
    const wxRect tab = panel->GetScreenRect();
    const std::vector<std::pair<const char*, wxWindow*>> controls = {
        {"Auto Close", panel->autoCloseBox()},
        {"Auto Refresh", panel->autoRefreshBox()},
        {"Refresh", panel->refreshButton()},
        {"Select Source File", panel->selectSourceButton()},
        {"Copy Selection", panel->copySelectionButton()},
        {"Copy All", panel->copyAllButton()},
        {"Use Raw Conversion", panel->rawBox()},
        {"Enable User Scalars", panel->userScalarsBox()},
        {"Configure Columns", panel->configureButton()},
        {"Create Aspect", panel->createAspectButton()},
    };
    // Where the tab is too short for the lists to keep a few rows, the
    // panel scrolls: a control out of sight is scrolled to first.
    for (const auto& [name, control] : controls) {
        // The result is ignored on purpose: whether or not something scrolled, the check below
        // decides by where the control ends up.
        if (!tab.Contains(control->GetScreenRect())) scrollIntoSight(panel, control);
        EXPECT_TRUE(runLoopUntil([&] { return tab.Contains(control->GetScreenRect()); }, 5s))
            << name << " lies outside the tab: at " << control->GetScreenRect().y << ", " << control->GetSize().y
            << " high, in a tab at " << tab.y << ", " << tab.height << " high";
    }
}

// A comparison tab left short by a docked panel (about 270 pixels high at a
// 1.5 font scale, beside the main window's side panes): the list of items
// and the differing sites still show a few rows, the panel scrolling where
// the tab is shorter than that, and every control can be scrolled into
// sight; in a tall tab nothing scrolls.
TEST(ComparePanel, InAShortTabTheListsKeepAFewRowsAndThePanelScrollsToEveryControl) {
    World w;
    for (uint32_t i = 0; i < 4; ++i) w.source.set(0x10 + i, uint8_t(i + 1));
    ComparePanel* panel = w.makePanel();
    panel->setComparison(&w.source.calibration, &w.current.calibration);
    ASSERT_TRUE(w.compared(panel, 1));
    ASSERT_EQ(panel->sources().count(), 1);
    vorn::gui::wx::ModelGrid* items = panel->sourcesGrid();
    vorn::gui::wx::ModelGrid* sites = panel->differencesGrid();
    // Counts whole rows: a viewport 70 pixels high with rows of 20 shows 3. The lower bound on the
    // row height keeps the division valid when the grid has no cell to measure and returns an
    // empty rectangle.
    const auto rowsShown = [](vorn::gui::wx::ModelGrid* grid) {
        const int row = std::max(grid->clientCellRect(0, 0).height, grid->FromDIP(16));
        return grid->viewport()->GetClientSize().y / row;
    };
    // The part of a window a user sees inside the panel.
    const auto inSight = [&](wxWindow* window) { return window->GetScreenRect().Intersect(panel->GetScreenRect()); };
    // Sizes are given in units of 100 scaled pixels, so the tab grows along with its contents.
    // With a unit of 100 the two tabs are 350 by 190 and 900 by 600; with 150 the first is 525 by
    // 285.
    const int unit = vorn::gui::wx::scaleInt(panel, 100);
    for (const wxSize tab : {wxSize(unit * 35 / 10, unit * 19 / 10), wxSize(unit * 9, unit * 6)}) {
        SCOPED_TRACE(std::to_string(tab.x) + "x" + std::to_string(tab.y));
        w.top.frame->SetClientSize(tab);
        w.top.frame->Layout();
        // Waits for the exact size, so nothing is measured against the layout of the previous
        // round.
        ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen() && panel->GetClientSize() == tab; }, 30s));
        ASSERT_TRUE(runLoopUntil([&] { return items->IsShownOnScreen() && rowsShown(items) >= 3 && rowsShown(sites) >= 3; },
                                 10s))
            << "the list shows " << rowsShown(items) << " rows, the sites " << rowsShown(sites) << ", in a panel of "
            << panel->GetSize().y << "";
        const std::vector<std::pair<const char*, wxWindow*>> controls = {
            {"the list", items},
            {"the sites", sites},
            {"Auto Close", panel->autoCloseBox()},
            {"Refresh", panel->refreshButton()},
            {"Select Source File", panel->selectSourceButton()},
            {"Copy Selection", panel->copySelectionButton()},
            {"Copy All", panel->copyAllButton()},
            {"Configure Columns", panel->configureButton()},
            {"Create Aspect", panel->createAspectButton()},
        };
        // Separates the two sizes at five units of height: 1.9 is short, 6 is tall.
        const bool tall = tab.y > unit * 5;
        if (tall) {
            // No scrolling is done here, so all the controls must be fully visible at the same
            // moment.
            EXPECT_TRUE(runLoopUntil([&] {
                return std::all_of(controls.begin(), controls.end(),
                                   [&](const auto& c) { return inSight(c.second) == c.second->GetScreenRect(); });
            }, 10s)) << "a tall tab shows everything at once";
            continue;
        }
        for (const auto& [name, control] : controls) {
            // Looked at anew for each control, since scrolling to the one before may have brought
            // this one into view or pushed it out.
            if (inSight(control) != control->GetScreenRect()) {
                EXPECT_TRUE(scrollIntoSight(panel, control)) << name << " lies out of sight in a panel that does not scroll";
            }
            EXPECT_TRUE(runLoopUntil([&] { return inSight(control) == control->GetScreenRect(); }, 5s))
                << name << " at " << control->GetScreenRect().y << ", " << control->GetSize().y << " high, in a panel at "
                << panel->GetScreenRect().y << ", " << panel->GetSize().y << " high";
        }
    }
}
