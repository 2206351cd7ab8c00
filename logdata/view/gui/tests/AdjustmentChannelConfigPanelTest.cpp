// The adjustment channel page through the X server: the type selectors
// driven by keys, values typed at typing speed, and a record read and
// written back.
#include "logdata/view/gui/AdjustmentChannelConfigPanel.h"

#include "ecu/definition/gui/VarEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "logdata/config/gui/ChannelPicker.h"
#include "logdata/maths/MathChannel.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

// Takes screen coordinates. The click passes through the window system and takes effect only when
// the event loop runs, so callers wait for its result.
void clickAt(const wxPoint& p) {
    wxUIActionSimulator sim;
    sim.MouseMove(p);
    sim.MouseClick();
}

// Opens the combo's list with a click and clicks the entry, as a user does.
bool pick(vorn::gui::wx::ComboBox* combo, int index) {
    // The combo ignores a click just after its list closed: click again
    // until the list is open.
    const wxRect face = combo->GetScreenRect();
    bool open = false;
    // Up to ten attempts of 400 ms each. The pointer lands 4 pixels inside the right edge on even
    // attempts and 5 on odd ones, so that it also moves between clicks.
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        clickAt(wxPoint(face.GetRight() - 4 - attempt % 2, face.y + face.height / 2));
        open = runLoopUntil([&] { return combo->IsPopupShown(); }, 400ms);
    }
    if (!open) return false;
    auto* list = dynamic_cast<wxListBox*>(combo->GetPopupControl()->GetControl());
    // The list must have its size before the scan below, which would find nothing in a height of
    // 0.
    if (!list || !runLoopUntil([&] { return list->IsShownOnScreen() && list->GetClientSize().y > 0; })) return false;
    int y = -1;
    // Walks down the column at x = 8 until a pixel belongs to the wanted entry, which needs no
    // knowledge of the row height. An entry that is not in view leaves y at -1, and the pick
    // fails.
    for (int at = 0; at < list->GetClientSize().y && y < 0; ++at)
        if (list->HitTest(wxPoint(8, at)) == index) y = at;
    if (y < 0) return false;
    // Three pixels below the entry's first row of pixels, so that the click is not on the border
    // between two entries.
    clickAt(list->ClientToScreen(wxPoint(8, y + 3)));
    // Waits for the list to close as well, so that the next pick starts from a closed combo.
    return runLoopUntil([&] { return combo->currentIndex() == index && !combo->IsPopupShown(); });
}

TEST(ZeroBaseOffsetTest, NegatesTheValueUnderTheCursorAndIgnoresEmptyAndNaN) {
    EXPECT_EQ(zeroBaseOffset(Var(12.5)).toDouble(), -12.5);
    // An unsigned 7 has to come back as a signed -7; negated within 32 unsigned bits it would be
    // 4294967289.
    const Var fromUnsigned = zeroBaseOffset(Var(uint32_t(7)));
    EXPECT_TRUE(fromUnsigned.isSigned());
    EXPECT_EQ(fromUnsigned.toDouble(), -7.0);
    EXPECT_TRUE(zeroBaseOffset(Var()).isUndefined());
    EXPECT_TRUE(zeroBaseOffset(Var(std::numeric_limits<double>::quiet_NaN())).isUndefined());
}

// Shows the panel in a real frame, since simulated keys and clicks reach only windows on the
// screen. The changes counter lets the tests compare the number of signals before and after a
// step.
class AdjustmentChannelConfigPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "adjustment", wxPoint(40, 40), wxSize(480, 520));
        panel = new AdjustmentChannelConfigPanel(frame, nullptr);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Raise();
        // Connected after construction, so the counter holds only what happens from here on.
        panel->changed.connect([this] { ++changes; });
        // Lets the window system show the frame before the first simulated input.
        runLoopFor(40ms);
    }
    void TearDown() override { frame->Destroy(); }

    // False means only that the focus did not arrive; true does not mean that the text did, so
    // callers wait for the value. Existing text is not cleared: select it first to have it
    // replaced. The return key ends the entry.
    bool typeInto(wxWindow* field, const char* text) {
        if (!focusAndWait(field)) return false;
        wxUIActionSimulator sim;
        sim.Text(text);
        sim.Char(WXK_RETURN);
        return true;
    }

    // The entry of the combo that carries the value.
    template <class Kind>
    static int entryOf(vorn::gui::wx::DataBoundComboBox<Kind>* combo, Kind kind) {
        // Compares the enum kept in each entry's client data, so neither the order nor the
        // spelling of the labels matters. The result is -1 when no entry carries the value.
        for (int i = 0; i < int(combo->GetCount()); ++i)
            if (vorn::gui::wx::fromClientWord<Kind>(combo->GetClientData(i)) == kind) return i;
        return -1;
    }

    wxFrame* frame = nullptr;
    AdjustmentChannelConfigPanel* panel = nullptr;
    int changes = 0;
};

TEST_F(AdjustmentChannelConfigPanelTest, TypeSelectorsListTheirNamesInOrderWithNoneChosen) {
    const std::pair<const char*, FilterKind> filters[] = {
        {"Average", FilterKind::Average},   {"Bandpass", FilterKind::Bandpass}, {"Bandstop", FilterKind::Bandstop},
        {"Gaussian", FilterKind::Guassian}, {"Highpass", FilterKind::Highpass}, {"Lowpass", FilterKind::Lowpass},
        {"None", FilterKind::None}};
    // Asserted, not just expected, because the loop below reads seven entries by index.
    ASSERT_EQ(panel->filterType()->GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(panel->filterType()->itemText(i), vorn::String(filters[i].first)) << i;
        EXPECT_EQ(vorn::gui::wx::fromClientWord<FilterKind>(panel->filterType()->GetClientData(i)), filters[i].second);
    }
    EXPECT_EQ(panel->filterType()->value(), FilterKind::None);
    // The names are in alphabetical order with "None" among them, which puts the default choice at
    // the last index, 6, and not at the top.
    EXPECT_EQ(panel->filterType()->currentIndex(), 6);
    ASSERT_EQ(panel->declickType()->GetCount(), 2);
    EXPECT_EQ(panel->declickType()->itemText(0), vorn::String("Declick"));
    EXPECT_EQ(panel->declickType()->itemText(1), vorn::String("None"));
    EXPECT_EQ(panel->declickType()->value(), DeclickKind::None);
    // What a channel record stores keeps the old spelling.
    EXPECT_EQ(enumText(FilterKind::Guassian), vorn::String(L"Guassian"));
    // The stored spelling must read back to the same kind, or existing records would lose their
    // filter; kindLabel() alone turns it into the displayed one.
    EXPECT_EQ(filterKindFromText(vorn::String(L"Guassian")), FilterKind::Guassian);
    EXPECT_EQ(kindLabel(vorn::String(L"Guassian")), vorn::String(L"Gaussian"));
}

TEST_F(AdjustmentChannelConfigPanelTest, TypeSelectorsEnableTheirControls) {
    struct Case {
        FilterKind filter;
        bool first, second;
    };
    // Each case differs from the one before, so every pick is a real change. The closing run of
    // Guassian, Bandstop, Highpass turns the second frequency on and off again, which shows that
    // it is also disabled after having been in use.
    const Case cases[] = {{FilterKind::Average, true, false},  {FilterKind::Lowpass, true, false},
                          {FilterKind::Highpass, true, false}, {FilterKind::Bandpass, true, true},
                          {FilterKind::Bandstop, true, true},  {FilterKind::Guassian, true, false},
                          {FilterKind::Bandstop, true, true},  {FilterKind::Highpass, true, false}};
    // With both selectors at None, nothing that belongs to them can be edited.
    EXPECT_FALSE(panel->frequency1()->IsEnabled());
    EXPECT_FALSE(panel->taps()->IsEnabled());
    EXPECT_FALSE(panel->threshold()->IsEnabled());
    for (const Case& c : cases) {
        const int before = changes;
        ASSERT_TRUE(pick(panel->filterType(), entryOf(panel->filterType(), c.filter))) << int(c.filter);
        ASSERT_TRUE(runLoopUntil([&] { return panel->filterType()->value() == c.filter; }, 30s)) << int(c.filter);
        EXPECT_EQ(panel->frequency1()->IsEnabled(), c.first) << int(c.filter);
        EXPECT_EQ(panel->frequency1Label()->IsEnabled(), c.first) << int(c.filter);
        EXPECT_EQ(panel->taps()->IsEnabled(), c.first) << int(c.filter);
        EXPECT_EQ(panel->frequency2()->IsEnabled(), c.second) << int(c.filter);
        EXPECT_EQ(panel->frequency2Label()->IsEnabled(), c.second) << int(c.filter);
        // Only growth is checked, because one pick may signal more than once.
        EXPECT_GT(changes, before);
    }

    ASSERT_TRUE(pick(panel->declickType(), entryOf(panel->declickType(), DeclickKind::Declick)));
    ASSERT_TRUE(runLoopUntil([&] { return panel->declickType()->value() == DeclickKind::Declick; }, 30s));
    EXPECT_TRUE(panel->threshold()->IsEnabled());
    EXPECT_TRUE(panel->maxWidthLabel()->IsEnabled());
    // Going back to None has to disable the controls that the pick above enabled.
    ASSERT_TRUE(pick(panel->declickType(), entryOf(panel->declickType(), DeclickKind::None)));
    ASSERT_TRUE(runLoopUntil([&] { return panel->declickType()->value() == DeclickKind::None; }, 30s));
    EXPECT_FALSE(panel->threshold()->IsEnabled());
    EXPECT_FALSE(panel->maxWidth()->IsEnabled());
    EXPECT_FALSE(panel->thresholdLabel()->IsEnabled());
}

TEST_F(AdjustmentChannelConfigPanelTest, LoadsTypedEditsAndStoresThemWithAnEmptyOffsetKeptEmpty) {
    // The values differ from one another, so a field loaded into or stored from the wrong control
    // shows up in the checks at the end.
    vorn::RCPtr<LogChannelInfo> record(new LogChannelInfo());
    LogChannelInfo& info = *record;
    info.name = "Lambda adj";
    info.adjustmentBase = "Lambda";
    info.adjustmentOffset = Var(0.25);
    info.filter = FilterKind::Bandstop;
    info.filterHz1 = 5.0;
    info.filterHz2 = 50.0;
    info.filterTaps = 31;
    info.declick = DeclickKind::None;
    info.declickMaxWidth = 4;
    panel->load(info);
    // Loading a record is not an edit by the user and must not signal one.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(panel->filterType()->value(), FilterKind::Bandstop);
    EXPECT_TRUE(panel->frequency2()->IsEnabled());
    EXPECT_FALSE(panel->threshold()->IsEnabled());
    EXPECT_EQ(panel->baseChannel()->selectedChannel(), vorn::String("Lambda"));

    // A filter value no item has leaves the selector as it was.
    info.filter = FilterKind(42);
    panel->load(info);
    // The unknown value 42 stays in info alone, which is why the store further down yields
    // Bandstop.
    EXPECT_EQ(panel->filterType()->value(), FilterKind::Bandstop);

    EXPECT_EQ(panel->taps()->uintValue(), 31u);
    // Selected so that the typed digits replace the 31.
    panel->taps()->SelectAll();
    ASSERT_TRUE(typeInto(panel->taps(), "315"));
    // Typing passes through 3 and 31 on the way, so the wait is for the complete number.
    ASSERT_TRUE(runLoopUntil([&] { return panel->taps()->uintValue() == 315; }, 30s));
    // Taken once the taps have settled, so that the growth checked below belongs to the name.
    const int before = changes;
    panel->nameEdit()->SelectAll();
    ASSERT_TRUE(typeInto(panel->nameEdit(), "Lam2"));
    ASSERT_TRUE(runLoopUntil([&] { return panel->nameEdit()->GetValue() == "Lam2"; }, 30s));
    EXPECT_GT(changes, before);

    // Clearing the offset's text leaves it unset.
    wxWindow* offsetText = panel->offsetEdit()->textEdit();
    // Done by hand instead of with typeInto(), since the field is to be emptied and there is no
    // text to type.
    ASSERT_TRUE(focusAndWait(offsetText));
    panel->offsetEdit()->textEdit()->SelectAll();
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return panel->offsetEdit()->value().isUndefined(); }, 30s));

    // A fresh record, so what is checked below can only come from the panel or from the defaults,
    // not from the record loaded earlier.
    vorn::RCPtr<LogChannelInfo> stored(new LogChannelInfo());
    LogChannelInfo& out = *stored;
    panel->store(out);
    EXPECT_EQ(out.name, vorn::String("Lam2"));
    EXPECT_TRUE(out.flag(LogChannelInfo::IsAdjustment));
    EXPECT_EQ(out.adjustmentBase, vorn::String("Lambda"));
    // An emptied offset has to stay undefined; a 0 here would turn "no offset" into a real value.
    EXPECT_TRUE(out.adjustmentOffset.isUndefined());
    EXPECT_EQ(out.filter, FilterKind::Bandstop);
    EXPECT_EQ(out.filterHz1, 5.0);
    EXPECT_EQ(out.filterHz2, 50.0);
    EXPECT_EQ(out.filterTaps, 315);
    EXPECT_EQ(out.declick, DeclickKind::None);
    EXPECT_EQ(out.declickMaxWidth, 4);

    // Typed back in, the offset is stored again.
    ASSERT_TRUE(typeInto(offsetText, "-1.5"));
    ASSERT_TRUE(runLoopUntil([&] { return !panel->offsetEdit()->value().isUndefined(); }, 30s));
    // Stored into the same record, where the offset now has to replace the undefined one.
    panel->store(out);
    EXPECT_EQ(out.adjustmentOffset.toDouble(), -1.5);
}

TEST_F(AdjustmentChannelConfigPanelTest, ZeroBaseWithoutALogChangesNothing) {
    panel->offsetEdit()->setValue(Var(2.0));
    // Taken after setValue(), so it does not matter whether setting the offset signals a change.
    const int before = changes;
    EXPECT_FALSE(panel->zeroBase());
    // The first call had no function to ask for the log; this one has a function that answers
    // null. Both must return false and leave the offset at 2.
    panel->mainLogFile = [] { return static_cast<LogFile*>(nullptr); };
    EXPECT_FALSE(panel->zeroBase());
    EXPECT_EQ(panel->offsetEdit()->value().toDouble(), 2.0);
    EXPECT_EQ(changes, before);
}

}  // namespace
}  // namespace yev
