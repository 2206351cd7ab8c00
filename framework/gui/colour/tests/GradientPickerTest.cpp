#include "framework/gui/colour/GradientPicker.h"

#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace vorn::gui::wx {
namespace {

using Driver = testing_support::ModalDriver<GradientPickerDialog>;

SmartColour rgb(unsigned char r, unsigned char g, unsigned char b) { return SmartColour(ColourRgba{r, g, b, 255}); }

class GradientPickerTest : public ::testing::Test {
protected:
    GradientPickerTest() {
        recentGradients().clear();
        GradientPicker::rememberedDialogSize().reset();
        ColourPicker::rememberedDialogSize().reset();
        frame = new wxFrame(nullptr, wxID_ANY, "gradient picker", wxPoint(40, 40), wxSize(300, 100));
        new wxWindow(frame, wxID_ANY, wxPoint(0, 80), wxSize(5, 5));
        picker = new GradientPicker(frame);
        picker->changed.connect([this](const SmartGradient&) { ++changes; });
        frame->Show();
    }
    ~GradientPickerTest() override {
        delete frame;
        recentGradients().clear();
        setGradientEditorRunner(nullptr);
    }

    wxFrame* frame;
    GradientPicker* picker;
    int changes = 0;
};

TEST_F(GradientPickerTest, OnlyADifferentGradientIsAnnounced) {
    const SmartGradient redBlue(Gradient(rgb(255, 0, 0), rgb(0, 0, 255)));
    picker->setGradient(redBlue);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(recentGradients().size(), 1u);
    picker->setGradient(SmartGradient(Gradient(rgb(255, 0, 0), rgb(0, 0, 255))));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(recentGradients().size(), 1u);

    // Typed text is put back; no gradient is read from it.
    picker->textEdit()->ChangeValue(String(L"Preferences/Whatever"));
    picker->textEdit()->committed(String(L"Preferences/Whatever"));
    EXPECT_EQ(picker->gradient(), redBlue);
    EXPECT_EQ(changes, 1);
}

TEST_F(GradientPickerTest, SwatchOfAnUnsetAndASetGradient) {
    wxBitmap bitmap(20, 10, 24);
    auto draw = [&](const SmartGradient& g) {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        drawGradientSwatch(dc, wxRect(0, 0, 20, 10), g);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage unset = draw(SmartGradient());
    EXPECT_EQ(unset.GetRed(10, 5) + unset.GetGreen(10, 5) + unset.GetBlue(10, 5), 0);
    const wxImage set = draw(SmartGradient(Gradient(rgb(255, 0, 0), rgb(0, 0, 255))));
    EXPECT_EQ(set.GetRed(0, 5), 0);  // the frame
    EXPECT_EQ(set.GetRed(1, 5), 255);
    EXPECT_EQ(set.GetBlue(1, 5), 0);
}

TEST_F(GradientPickerTest, CustomEditorAndReset) {
    const SmartGradient start(Gradient(rgb(0, 0, 0), rgb(255, 255, 255)));
    picker->setGradient(start);
    // A cancelled editor leaves the dialog open with its gradient.
    setGradientEditorRunner([](wxWindow*, Gradient&) { return false; });
    bool stillOpen = false;
    {
        Driver driver({[](GradientPickerDialog* d) { d->chooseCustom(); },
                       [&](GradientPickerDialog* d) {
                           stillOpen = d->IsModal() && d->gradient() == SmartGradient(Gradient(rgb(0, 0, 0), rgb(255, 255, 255)));
                           d->endDialog(wxID_CANCEL);
                       }});
        picker->openDialog();
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(GradientPicker::rememberedDialogSize());

    setGradientEditorRunner([](wxWindow*, Gradient& g) {
        g.addStop(0.5, rgb(255, 0, 0));
        return true;
    });
    {
        Driver driver({[](GradientPickerDialog* d) { d->chooseCustom(); }});
        picker->openDialog();
    }
    EXPECT_EQ(picker->gradient().gradient().stopCount(), 3);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(GradientPicker::rememberedDialogSize());
    EXPECT_FALSE(ColourPicker::rememberedDialogSize());
}

}  // namespace
}  // namespace vorn::gui::wx
