#include "framework/gui/controls/Panel.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; clicks go through the X server (wxUIActionSimulator).
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

using ThemeMode = vorn::testing_support::ColourThemeMode;

void runPostedDelegates() {
    bool reached = false;
    postDelegate([&reached] { reached = true; });
    ASSERT_TRUE(runLoopUntil([&reached] { return reached; }));
}

// Clicks the middle of a shown window through the X server.
void clickOn(wxWindow* window) {
    wxUIActionSimulator sim;
    const wxRect rect = window->GetScreenRect();
    const wxPoint at(rect.x + std::min(8, rect.width / 2), rect.y + rect.height / 2);
    sim.MouseMove(at);
    runLoopUntil([&] { return wxGetMousePosition() == at; });
    sim.MouseClick();
}

TEST(Panel, BorderFiltersFollowTheColourTheme) {
    struct Case {
        int mode;
        long style;
        long theme;    // adjustBorderForTheme
        long deflt;    // adjustBorderForThemeDefault
    } cases[] = {
        {App::NoColourTheme, wxBORDER_THEME | wxTAB_TRAVERSAL, wxBORDER_THEME | wxTAB_TRAVERSAL, wxBORDER_THEME | wxTAB_TRAVERSAL},
        {App::NoColourTheme, 0, 0, 0},
        {App::DarkColourTheme, wxBORDER_THEME | wxTAB_TRAVERSAL, wxBORDER_SIMPLE | wxTAB_TRAVERSAL, wxBORDER_SIMPLE | wxTAB_TRAVERSAL},
        {App::LightColourTheme, 0, 0, wxBORDER_SIMPLE},
        {App::DarkColourTheme, wxBORDER_SUNKEN, wxBORDER_SUNKEN, wxBORDER_SUNKEN},
        {App::DarkColourTheme, wxBORDER_NONE, wxBORDER_NONE, wxBORDER_NONE},
    };
    for (const Case& c : cases) {
        ThemeMode theme(c.mode);
        EXPECT_EQ(adjustBorderForTheme(c.style), c.theme) << c.mode << " " << c.style;
        EXPECT_EQ(adjustBorderForThemeDefault(c.style), c.deflt) << c.mode << " " << c.style;
    }
}

TEST(Panel, ColoursAreFixedAtConstructionUntilAFollowingColourIsSet) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
    auto* panel = new Panel(frame);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_TRUE(panel->backgroundSmartColour().isFixed());
    EXPECT_TRUE(panel->textSmartColour().isFixed());
    EXPECT_EQ(panel->GetBackgroundColour(), themeColour(15));
    EXPECT_EQ(panel->GetForegroundColour(), themeColour(18));

    ColourSourceSystem* face = systemGroup().systemEntry(15);
    ASSERT_NE(face, nullptr);
    const ColourRgba before = face->override();
    face->setOverride(ColourRgba{10, 20, 30, 255});
    face->announceChange();
    EXPECT_NE(panel->GetBackgroundColour(), wxColour(10, 20, 30));  // fixed copy

    panel->setBackgroundSmartColour(SmartColour(15));
    EXPECT_FALSE(panel->backgroundSmartColour().isFixed());
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(10, 20, 30));
    face->setOverride(ColourRgba{40, 50, 60, 255});
    face->announceChange();
    EXPECT_EQ(panel->GetBackgroundColour(), wxColour(40, 50, 60));  // follows now
    face->setOverride(before);
    face->announceChange();

    panel->SetForegroundColour(*wxRED);
    EXPECT_TRUE(panel->textSmartColour().isFixed());
    EXPECT_EQ(panel->GetForegroundColour(), *wxRED);

    auto* inner = new Panel(panel, "inner", 0);
    EXPECT_EQ(inner->GetName(), "inner");
    panel->SetBackgroundColour(*wxBLUE);
    inner->inheritParentBackground();
    EXPECT_TRUE(inner->HasTransparentBackground());
    EXPECT_EQ(inner->paintBackgroundColour(), *wxBLUE);
    delete frame;
}

class CountingPanel : public Panel {
public:
    using Panel::Panel;
    bool Layout() override {
        ++layouts;
        return Panel::Layout();
    }
    int layouts = 0;
};

TEST(Panel, LayoutLaterCoalescesAndSkipsADeadPanel) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
    auto* panel = new CountingPanel(frame);
    for (int i = 0; i < 10; ++i) panel->layoutLater();
    EXPECT_TRUE(panel->isLayoutPending());
    EXPECT_EQ(panel->layouts, 0);
    runPostedDelegates();
    EXPECT_EQ(panel->layouts, 1);
    EXPECT_FALSE(panel->isLayoutPending());

    panel->layoutLater();
    delete panel;  // the queued layout finds nothing
    runPostedDelegates();
    delete frame;
}

TEST(Panel, FocusOverrideDecidesFocusAcceptance) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
    auto* panel = new Panel(frame);
    const bool toolkit = panel->AcceptsFocus();
    panel->setFocusOverride(0);
    EXPECT_TRUE(panel->AcceptsFocus());
    EXPECT_TRUE(panel->AcceptsFocusFromKeyboard());
    panel->setFocusOverride(1);
    EXPECT_FALSE(panel->AcceptsFocus());
    EXPECT_FALSE(panel->AcceptsFocusFromKeyboard());
    panel->setFocusOverride(-1);
    EXPECT_EQ(panel->AcceptsFocus(), toolkit);
    delete frame;
}

TEST(Panel, FocusInsideCountsDescendants) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel", wxDefaultPosition, wxSize(200, 100));
    auto* panel = new Panel(frame);
    auto* check = new CheckBox(panel, "x");
    frame->Show();
    runLoopFor(100ms);
    check->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == check; }, 30s));
    EXPECT_FALSE(panel->HasFocus());
    panel->countFocusInside();
    EXPECT_TRUE(panel->HasFocus());

    // The themed border follows the focus entering and leaving the panel.
    auto* outside = new wxWindow(frame, wxID_ANY, wxPoint(0, 60), wxSize(50, 30));
    panel->enableThemedBorder();
    EXPECT_TRUE(panel->borderFocusState());
    outside->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == outside; }, 30s));
    EXPECT_FALSE(panel->borderFocusState());
    check->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == check; }, 30s));
    EXPECT_TRUE(panel->borderFocusState());
    delete frame;
}

TEST(Panel, DrawsItsOwnSimpleFrameUnderAColourTheme) {
    ThemeMode theme(App::DarkColourTheme);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel", wxDefaultPosition, wxSize(200, 120));
    auto* panel = new Panel(frame, wxBORDER_THEME);
    EXPECT_EQ(panel->GetWindowStyleFlag() & 0x1F200000, wxBORDER_SIMPLE);
    EXPECT_TRUE(panel->drawsOwnFrame());
    panel->SetBackgroundColour(wxColour(200, 0, 0));
    frame->Show();
    runLoopFor(150ms);
    wxBitmap shot;
    snapshotWindow(panel, shot, 24);
    ASSERT_TRUE(shot.IsOk());
    const wxImage image = shot.ConvertToImage();
    const wxColour rim = themeColour(16);
    const int w = image.GetWidth(), h = image.GetHeight();
    for (const wxPoint& p : {wxPoint(0, h / 2), wxPoint(w / 2, 0), wxPoint(w - 1, h / 2), wxPoint(w / 2, h - 1)}) {
        EXPECT_EQ(wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)), rim)
            << p.x << "," << p.y;
    }
    EXPECT_EQ(wxColour(image.GetRed(w / 2, h / 2), image.GetGreen(w / 2, h / 2), image.GetBlue(w / 2, h / 2)),
              wxColour(200, 0, 0));
    delete frame;
}

TEST(Panel, PaintCallbackDrawsOnThePanelsBackground) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel", wxDefaultPosition, wxSize(200, 120));
    auto* panel = new Panel(frame);
    panel->SetBackgroundColour(wxColour(0, 0, 200));
    struct Context {
        int calls = 0;
    } context;
    panel->setPaintCallback(&context, [](void* c, wxDC& dc) {
        ++static_cast<Context*>(c)->calls;
        dc.Clear();  // with the background brush the panel set
        dc.SetBrush(*wxGREEN_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, 0, 10, 10);
    });
    frame->Show();
    runLoopFor(150ms);
    wxBitmap shot;
    snapshotWindow(panel, shot, 24);
    const wxImage image = shot.ConvertToImage();
    EXPECT_GT(context.calls, 0);
    EXPECT_EQ(wxColour(image.GetRed(5, 5), image.GetGreen(5, 5), image.GetBlue(5, 5)), *wxGREEN);
    EXPECT_EQ(wxColour(image.GetRed(50, 50), image.GetGreen(50, 50), image.GetBlue(50, 50)), wxColour(0, 0, 200));
    delete frame;
}

TEST(Panel, NoOwnFrameWithoutAColourTheme) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panel");
    auto* panel = new Panel(frame, wxBORDER_SIMPLE);
    EXPECT_FALSE(panel->drawsOwnFrame());
    delete frame;
}

// A parent that logs the command events reaching it.
struct EventLog {
    std::vector<std::string> lines;
};

TEST(CheckBoxAndRadio, ClicksEmitSignalsAndOnlyTheRadioReachesTheParent) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(50, 50), wxSize(300, 120));
    auto* panel = new wxPanel(frame);
    auto* check = new CheckBox(panel, "Check");
    auto* radio1 = new RadioButton(panel, "One", wxRB_GROUP);
    auto* radio2 = new RadioButton(panel, "Two");
    EXPECT_EQ(check->GetName(), "check");
    EXPECT_EQ(radio1->GetName(), "radioButton");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(check);
    sizer->Add(radio1);
    sizer->Add(radio2);
    panel->SetSizer(sizer);
    frame->Layout();

    EventLog log;
    panel->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent&) { log.lines.push_back("parent checkbox"); });
    panel->Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent&) { log.lines.push_back("parent radio"); });
    check->toggled.connect([&](bool on) { log.lines.push_back(on ? "toggled on" : "toggled off"); });
    check->changed.connect([&](bool on) { log.lines.push_back(on ? "changed on" : "changed off"); });
    radio2->clicked.connect([&] { log.lines.push_back("radio clicked"); });
    radio2->toggled.connect([&](bool on) { log.lines.push_back(on ? "radio toggled on" : "radio toggled off"); });
    radio2->changed.connect([&](bool on) { log.lines.push_back(on ? "radio changed on" : "radio changed off"); });

    frame->Show();
    frame->Raise();
    ASSERT_TRUE(runLoopUntil([&] { return check->IsShownOnScreen() && radio2->IsShownOnScreen(); }, 30s));
    clickOn(check);
    EXPECT_TRUE(runLoopUntil([&] { return !log.lines.empty(); }, 30s)) << "the click reaches the box";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"toggled on"}));
    log.lines.clear();
    clickOn(radio2);
    EXPECT_TRUE(runLoopUntil([&] { return log.lines.size() >= 3; }, 30s)) << "the click reaches the radio button";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"radio clicked", "radio toggled on", "parent radio"}));
    log.lines.clear();

    // Program changes: only a real change is announced.
    check->SetValue(true);
    radio2->SetValue(true);
    EXPECT_TRUE(log.lines.empty());
    check->SetValue(false);
    radio1->SetValue(true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"changed off"}));
    radio2->SetValue(true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"changed off", "radio changed on"}));
    delete frame;
}

TEST(CheckBoxAndRadio, ThirdStateCountsAsUnchecked) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "check");
    auto* check = new CheckBox(frame, "three", wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
    std::vector<bool> changes;
    check->changed.connect([&](bool on) { changes.push_back(on); });
    check->Set3StateValue(wxCHK_UNDETERMINED);
    check->Set3StateValue(wxCHK_UNDETERMINED);
    check->Set3StateValue(wxCHK_CHECKED);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(check->Get3StateValue(), wxCHK_CHECKED);
    delete frame;
}

TEST(CheckBoxAndRadio, RadioTakesTheThemeColours) {
    {
        ThemeMode theme(App::DarkColourTheme);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "radio");
        auto* radio = new RadioButton(frame, "r");
        EXPECT_EQ(radio->GetBackgroundColour(), themeColour(15));
        EXPECT_EQ(radio->GetForegroundColour(), themeColour(18));
        delete frame;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "radio");
    auto* radio = new RadioButton(frame, "r");
    EXPECT_FALSE(radio->UseBgCol());
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
