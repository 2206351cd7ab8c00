// The small tools of the table views under Xvfb: the unsigned knob value,
// the soft-selection range popup and the "Hold Mode" dialog.
#include "app/gui/tables/HoldModeDialog.h"
#include "app/gui/tables/SelectRangePopup.h"
#include "app/gui/tables/UIntEditValue.h"

#include "app/base/tables/HoldMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <vector>

using vorn::testing_support::runLoopUntil;

namespace {

// Takes screen coordinates. The wait between move and click matters: the pointer is moved by the
// display server, and a click sent too early would hit the old position.
void clickAt(const wxPoint& screen) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen);
    runLoopUntil([&] { return wxGetMousePosition() == screen; });
    mouse.MouseClick();
}

// wxSlider::SetValue() sends no event, so the slider event is built and dispatched by hand.
// ProcessEvent() runs the handlers before it returns, which lets the caller check the result at
// once.
void moveSlider(wxSlider* slider, int position) {
    slider->SetValue(position);
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetEventObject(slider);
    moved.SetInt(position);
    slider->GetEventHandler()->ProcessEvent(moved);
}

// Creates missing parent folders too and leaves an existing folder as it is, so tests may call it
// in any order.
wxString screenshotPath(const char* name) {
    const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder + "/" + name;
}

}  // namespace

TEST(UIntEditValue, FractionStepsAndTextsBetweenTenAndTwenty) {
    vorn::RCPtr<UIntEditValue> v(new UIntEditValue(10, 20));
    // The value starts at 0, below the minimum of 10: the range is not applied to a new object.
    EXPECT_EQ(v->value(), 0.0);
    // 10 x 0.55 + 10 is 15.5, cut to 15. The fraction is kept apart from the value; worked out
    // again from 15 it would be 0.5.
    v->setNormalized(0.55);
    EXPECT_EQ(v->value(), 15.0) << "10 x 0.55 + 10, truncated";
    EXPECT_EQ(v->normalized(), 0.55) << "the fraction stays as given";
    EXPECT_EQ(v->text(), vorn::String(L"15"));
    // Steps stop at the ends of the range, 15 + 100 at 20 and then 20 - 100 at 10, and the
    // fraction follows the new value.
    v->step(100);
    EXPECT_EQ(v->value(), 20.0);
    EXPECT_DOUBLE_EQ(v->normalized(), 1.0);
    v->step(-100);
    EXPECT_EQ(v->value(), 10.0);
    EXPECT_DOUBLE_EQ(v->normalized(), 0.0);
    v->setText(vorn::String(L"many"));
    EXPECT_EQ(v->value(), 10.0) << "not a number: nothing changes";
    v->setText(vorn::String(L"25"));
    EXPECT_EQ(v->value(), 25.0) << "a text is not checked against the maximum";
    // (25 - 10) / (20 - 10) gives 1.5, so a fraction can exceed 1 after a text.
    EXPECT_DOUBLE_EQ(v->normalized(), 1.5);
    v->setValue(12.9);
    EXPECT_EQ(v->value(), 12.0);
    // Taken from the truncated 12, (12 - 10) / 10; the 12.9 as given would make it 0.29.
    EXPECT_DOUBLE_EQ(v->normalized(), 0.2);
    EXPECT_EQ(v->range().minimum, 10.0);
    EXPECT_EQ(v->range().maximum, 20.0);

    vorn::RCPtr<UIntEditValue> flat(new UIntEditValue(5, 5));
    flat->setValue(8.0);
    // 8 - 5 = 3: with minimum and maximum equal there is no span to divide by.
    EXPECT_DOUBLE_EQ(flat->normalized(), 3.0) << "no range: the plain difference";
}

TEST(SelectRangePopup, SliderPositionsAndRanges) {
    struct Case {
        double range;
        int position;
    } const cases[] = {{16.0, 1000}, {0.02, 1}, {8.0, 500}, {0.0, 0}, {0.015, 0}};
    // 1000 positions span a range of 16, so one position is 0.016, and fractions of a position are
    // cut off: 0.02 / 0.016 = 1.25 gives 1, and 0.015 / 0.016 = 0.94 gives 0.
    for (const Case& c : cases) EXPECT_EQ(SelectRangePopup::positionOfRange(c.range), c.position) << c.range;
    EXPECT_DOUBLE_EQ(SelectRangePopup::rangeOfPosition(500), 8.0);
    EXPECT_DOUBLE_EQ(SelectRangePopup::rangeOfPosition(1), 0.016);

    vorn::testing_support::TestFrame frame("range popup", wxSize(300, 200));
    // Not destroyed on close: the popup may close by itself when another
    // window takes the pointer, and the test still reads it afterwards.
    auto* popup = new SelectRangePopup(frame.frame);
    // Tells at the end whether the popup still exists.
    wxWeakRef<SelectRangePopup> alive(popup);
    std::vector<double> told;
    popup->rangeChanged.connect([&](double r) { told.push_back(r); }, popup);
    popup->setRange(16.0);
    EXPECT_EQ(popup->slider()->GetValue(), 1000);
    EXPECT_TRUE(told.empty()) << "setting the range announces nothing";
    EXPECT_GE(popup->slider()->GetSize().x, popup->FromDIP(250));
    EXPECT_NE(popup->FindWindow(wxT("softRange")), nullptr);
    popup->Move(frame.frame->GetScreenPosition() + wxPoint(10, 10));
    popup->Show(true);
    // One move must give one signal, carrying the range and not the position: 500 x 0.016 = 8.
    moveSlider(popup->slider(), 500);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_DOUBLE_EQ(told.back(), 8.0);

    // The label is bold and the slider lies below it.
    wxStaticText* label = nullptr;
    // The popup's first child holds the controls, so the label is looked for one level down.
    for (wxWindow* w : popup->GetChildren().front()->GetChildren())
        if (auto* t = dynamic_cast<wxStaticText*>(w)) label = t;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), wxString("Soft Selection Range"));
    EXPECT_EQ(label->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_GT(popup->slider()->GetPosition().y, label->GetPosition().y);

    // Destroyed here just when it has not gone by itself; a second Destroy() would use a dead
    // window.
    if (alive) popup->Destroy();
}

TEST(HoldModeDialog, EachButtonSetsTheModeOrResetsAndCloses) {
    HoldModeHandler& hold = HoldModeHandler::instance();
    // The handler is one shared instance, so its mode is kept here and put back at the end for the
    // tests that follow.
    const HoldMode before = hold.mode();
    hold.setMode(HoldMode::Off);
    int resets = 0;
    vorn::SignalConnection c = hold.minMaxReset.connect([&] { ++resets; });
    vorn::testing_support::TestFrame frame("hold", wxSize(300, 200));
    struct Case {
        int id;
        const char* text;
        HoldMode mode;
        // A running total over the cases, which therefore depend on their order. Choosing Max
        // raises one reset, the reset button the second, Min the third and Off none. The reset
        // button leaves the mode alone, so its case still expects the Max set before it.
        int resetsAfter;
    } const cases[] = {
        {HoldModeDialog::kMaxId, "Max / High", HoldMode::Max, 1},
        {HoldModeDialog::kResetId, "Reset Min/Max", HoldMode::Max, 2},
        {HoldModeDialog::kMinId, "Min / Low", HoldMode::Min, 3},
        {HoldModeDialog::kOffId, "Off / Normal", HoldMode::Off, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        auto* dialog = new HoldModeDialog(frame.frame);
        EXPECT_EQ(dialog->GetTitle(), wxString("Hold Mode"));
        std::vector<wxString> labels;
        for (wxWindow* w : dialog->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(w)) labels.push_back(b->GetLabel());
        // The order in which the dialog created its buttons, which differs from the order in which
        // the cases press them.
        EXPECT_EQ(labels, (std::vector<wxString>{"Reset Min/Max", "Min / Low", "Max / High", "Off / Normal"}));
        auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(k.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), wxString(k.text));
        dialog->Show();
        // The click needs the button's final screen rectangle, which exists once the dialog is
        // shown and laid out.
        ASSERT_TRUE(runLoopUntil([&] { return button->IsShownOnScreen() && button->GetScreenRect().width > 0; }));
        if (k.id == HoldModeDialog::kMaxId) {
            dialog->Update();
            // The condition is never true, so this simply runs the loop for 100 ms and lets the
            // drawing finish before the picture is taken.
            runLoopUntil([&] { return false; }, std::chrono::milliseconds(100));
            EXPECT_TRUE(vorn::testing_support::ScreenPixels(dialog).image().SaveFile(
                screenshotPath("hold-mode-dialog.png"), wxBITMAP_TYPE_PNG));
        }
        wxWeakRef<HoldModeDialog> alive(dialog);
        const wxRect r = button->GetScreenRect();
        clickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        // Closing may destroy the dialog or just hide it; both count, and the dead case is tested
        // first so that IsShown() is not called on it.
        ASSERT_TRUE(runLoopUntil([&] { return !alive || !alive->IsShown(); })) << "the dialog closes";
        EXPECT_EQ(hold.mode(), k.mode);
        EXPECT_EQ(resets, k.resetsAfter);
        // A dialog that was merely hidden would otherwise pile up under the frame with each case.
        if (alive) alive->Destroy();
    }
    hold.setMode(before);
}
