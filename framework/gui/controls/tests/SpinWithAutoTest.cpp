// The spin control whose lowest value reads "Auto": the texts it takes and
// refuses, its range, its base, and its value told as an int on a change.
#include "framework/gui/controls/SpinWithAuto.h"

#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::gui::wx {
namespace {

// Hands a made-up key event straight to the window's handler. ProcessEvent runs the handlers
// before it returns, so a test can read the result on the next line without running the event
// loop.
void sendChar(wxWindow* window, int key) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// The match on "Auto" is exact: "auto" is refused. Both "Auto" and "-1" read as -1, but -1 is
// written back as "Auto".
TEST(SpinWithAuto, TakesAutoAndDecimalWholeNumbersAndRefusesOtherText) {
    vorn::testing_support::TestFrame f("spin", wxSize(300, 120));
    auto* spin = new SpinWithAuto(f.frame);
    struct Case {
        const wchar_t* text;
        bool taken;
        double value;
    };
    const Case cases[] = {
        {L"Auto", true, -1}, {L"0", true, 0},      {L"17", true, 17},    {L"-1", true, -1},  {L"+5", true, 5},
        {L"256", true, 256}, {L"auto", false, 0},  {L"", false, 0},      {L"1.5", false, 0}, {L" 7", false, 0},
        {L"12abc", false, 0}, {L"0x10", false, 0}, {L"1e2", false, 0},   {L"-", false, 0},
    };
    for (const Case& c : cases) {
        // 1234 is no expected result, so finding it afterwards shows that a refused text left the
        // output alone.
        double out = 1234;
        EXPECT_EQ(spin->textToValue(String(c.text), &out), c.taken) << String(c.text).ToStdString();
        // A refused text gives no value.
        EXPECT_EQ(out, c.taken ? c.value : 1234) << String(c.text).ToStdString();
    }
    EXPECT_EQ(spin->valueToText(-1), String("Auto"));
    EXPECT_EQ(spin->valueToText(0), String("0"));
    EXPECT_EQ(spin->valueToText(256), String("256"));
    EXPECT_EQ(spin->GetBase(), 10);
    EXPECT_TRUE(spin->SetBase(10));
    // A refused base leaves the old one in force, which the next line checks.
    EXPECT_FALSE(spin->SetBase(16));
    EXPECT_EQ(spin->GetBase(), 10);
}

TEST(SpinWithAuto, StartsAtAutoKeepsItsRangeAndTellsEachChange) {
    vorn::testing_support::TestFrame f("spin", wxSize(300, 120));
    auto* spin = new SpinWithAuto(f.frame);
    EXPECT_EQ(spin->GetName(), wxString("SpinWithAuto"));
    EXPECT_EQ(spin->intValue(), -1);
    EXPECT_EQ(spin->GetTextValue(), wxString("Auto"));
    EXPECT_EQ(spin->textCtrl()->GetValue(), wxString("Auto"));
    std::vector<int> told;
    // Connected after the first checks, so the list holds nothing from construction.
    spin->valueChanged.connect([&](int v) { told.push_back(v); });

    struct Typed {
        const char* text;
        int value;
        const char* shown;
    };
    // A committed text: within the range it is the value, past an end it
    // is that end, refused it leaves the value and shows it again.
    const Typed typed[] = {{"42", 42, "42"}, {"300", 256, "256"}, {"-7", -1, "Auto"},
                           {"12", 12, "12"}, {"abc", 12, "12"},   {"Auto", -1, "Auto"}};
    // The rows build on each other: "abc" expects 12 because the row before it left 12 there.
    for (const Typed& t : typed) {
        spin->textCtrl()->SetValue(t.text);
        // SetValue clears the control's modified flag, so the text is marked as edited by hand
        // before it is committed.
        spin->textCtrl()->MarkDirty();
        spin->syncTextToValue();
        EXPECT_EQ(spin->intValue(), t.value) << t.text;
        EXPECT_EQ(spin->textCtrl()->GetValue(), wxString(t.shown)) << t.text;
        EXPECT_EQ(spin->GetTextValue(), wxString(t.shown)) << t.text;
    }

    // Drops what the typed rows reported, so the list below holds the key steps alone.
    told.clear();
    sendChar(spin->textCtrl(), WXK_DOWN);
    EXPECT_EQ(spin->intValue(), -1) << "nothing below Auto";
    EXPECT_TRUE(told.empty());
    sendChar(spin->textCtrl(), WXK_UP);
    EXPECT_EQ(spin->textCtrl()->GetValue(), wxString("0"));
    // The page step is ten: from 0 it reaches 10, which gives the list {0, 10}.
    sendChar(spin->textCtrl(), WXK_PAGEUP);
    EXPECT_EQ(told, (std::vector<int>{0, 10}));
    spin->SetValue("250");
    EXPECT_EQ(told.size(), 2u) << "a change by the program is not told";
    // 250 plus ten would be 260, so the step is cut to 256 and that value is told.
    sendChar(spin->textCtrl(), WXK_PAGEUP);
    EXPECT_EQ(spin->intValue(), 256) << "a step stops at the top";
    EXPECT_EQ(told.back(), 256);
}

}  // namespace
}  // namespace vorn::gui::wx
