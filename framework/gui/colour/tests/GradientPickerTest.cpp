/*
 * Drives the gradient picker and its dialog inside a live frame: setting values, painting the
 * swatch, running a stubbed editor, switching group tabs and typing names. The fixture builds a
 * fresh frame and picker for each test and counts the changed signals. The recent list, the
 * remembered dialog sizes and the editor runner outlive a picker, so the fixture resets them
 * around the tests. A modal dialog blocks its caller, so the steps that act on it are handed to a
 * driver before it opens.
 */
#include "framework/gui/colour/GradientPicker.h"

#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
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

// A registered group of named gradients, made once for the process.
GradientGroup& testGroup() {
    // The initialiser runs on the first call alone. Registering again for each fixture would add
    // the same names over and over.
    static GradientGroup* group = [] {
        const int added = addGradientGroup(String(L"PickerTests"));
        // The lookup index is one more than the number addGradientGroup returns. The static_cast
        // has no run-time check, so this index must hold a custom group.
        auto* custom = static_cast<GradientGroupCustom*>(gradientGroup(added + 1));
        custom->add(new GradientSourceCustom(Gradient(rgb(255, 0, 0), rgb(255, 255, 0)), String(L"Heat"), custom));
        custom->add(new GradientSourceCustom(Gradient(rgb(0, 0, 255), rgb(255, 255, 255)), String(L"Ice"), custom));
        // Shares the prefix "Heat" with the first entry, so typing can give two matches of which
        // one is exact.
        custom->add(new GradientSourceCustom(Gradient(rgb(0, 0, 0), rgb(255, 0, 0)), String(L"Heated Black"), custom));
        return custom;
    }();
    return *group;
}

class GradientPickerTest : public ::testing::Test {
protected:
    GradientPickerTest() {
        testGroup();
        recentGradients().clear();
        GradientPicker::rememberedDialogSize().reset();
        ColourPicker::rememberedDialogSize().reset();
        frame = new wxFrame(nullptr, wxID_ANY, "gradient picker", wxPoint(40, 40), wxSize(300, 100));
        // A frame with a single child stretches it over its client area; this second window keeps
        // the picker at its own size.
        new wxWindow(frame, wxID_ANY, wxPoint(0, 80), wxSize(5, 5));
        picker = new GradientPicker(frame);
        picker->changed.connect([this](const SmartGradient&) { ++changes; });
        frame->Show();
    }
    ~GradientPickerTest() override {
        // Deleting the frame destroys its child picker too, so the picker is not deleted
        // separately. Destroy would leave the frame to be deleted later from the event loop.
        delete frame;
        recentGradients().clear();
        // A runner installed by one test would otherwise answer for the tests after it.
        setGradientEditorRunner(nullptr);
    }

    // Hands a key press straight to the edit field's handlers. It is handled before the call
    // returns and needs no keyboard focus.
    void key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(picker->textEdit());
        picker->textEdit()->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<String> offered() {
        std::vector<String> texts;
        for (const ModelIndex& index : picker->autoComplete().matches())
            texts.push_back(picker->autoCompleteModel().text(index, DisplayRole));
        // Sorted, so that expectations do not depend on how the list ranks its matches.
        std::sort(texts.begin(), texts.end());
        return texts;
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
    // A separately built gradient with the same stops, so the comparison has to be by value.
    picker->setGradient(SmartGradient(Gradient(rgb(255, 0, 0), rgb(0, 0, 255))));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(recentGradients().size(), 1u);

    // Typed text is put back; no gradient is read from it.
    picker->textEdit()->ChangeValue(String(L"Preferences/Whatever"));
    // ChangeValue sends no text event, so the commit is raised by hand.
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
        // The bitmap has to leave the DC before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    };
    const wxImage unset = draw(SmartGradient());
    // The channels are not negative, so a sum of 0 means that each is 0: the middle is black, not
    // the white background.
    EXPECT_EQ(unset.GetRed(10, 5) + unset.GetGreen(10, 5) + unset.GetBlue(10, 5), 0);
    const wxImage set = draw(SmartGradient(Gradient(rgb(255, 0, 0), rgb(0, 0, 255))));
    EXPECT_EQ(set.GetRed(0, 5), 0);  // the frame
    // Column 1 is the first one inside the frame and shows the start colour, pure red.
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
        // The steps run inside the modal loop that openDialog starts. The second one must end the
        // dialog, or openDialog would not return.
        Driver driver({[](GradientPickerDialog* d) { d->chooseCustom(); },
                       [&](GradientPickerDialog* d) {
                           stillOpen = d->IsModal() && d->gradient() == SmartGradient(Gradient(rgb(0, 0, 0), rgb(255, 255, 255)));
                           d->endDialog(wxID_CANCEL);
                       }});
        picker->openDialog();
    }
    EXPECT_TRUE(stillOpen);
    // The count is still 1 from setGradient above: neither the cancelled editor nor the cancelled
    // dialog announces anything.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(GradientPicker::rememberedDialogSize());

    setGradientEditorRunner([](wxWindow*, Gradient& g) {
        g.addStop(0.5, rgb(255, 0, 0));
        return true;
    });
    {
        // There is no closing step here: an accepted editor also ends the dialog.
        Driver driver({[](GradientPickerDialog* d) { d->chooseCustom(); }});
        picker->openDialog();
    }
    // The two end stops and the one added at 0.5.
    EXPECT_EQ(picker->gradient().gradient().stopCount(), 3);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(GradientPicker::rememberedDialogSize());
    EXPECT_FALSE(ColourPicker::rememberedDialogSize());
}

TEST_F(GradientPickerTest, DialogBringsUpTheTabOfTheGradientsGroup) {
    GradientPickerDialog dialog(frame, "tabs");
    auto& tabs = dialog.groupTabs();
    // Tab 0 holds the recent gradients, so a group with index 2 has tab 3.
    const int groupTab = findGradientGroup(String(L"PickerTests")) + 1;  // after Recent
    ASSERT_EQ(tabs.groupModels()[std::size_t(groupTab)]->group()->name(), String(L"PickerTests"));
    EXPECT_EQ(tabs.tabs()->tabBar()->pageCount(), 1 + gradientGroupCount());

    const SmartGradient ice(testGroup().findEntry(String(L"Ice")));
    // Belongs to no group, so only the recent tab can show it.
    const SmartGradient recentOnly(Gradient(rgb(1, 2, 3), rgb(4, 5, 6)));
    addRecentValue(recentGradients(), recentOnly);
    dialog.setGradient(recentOnly);
    EXPECT_EQ(tabs.currentIndex(), 0);
    dialog.setGradient(ice);
    ASSERT_EQ(tabs.currentIndex(), groupTab);
    ModelGridAuto* grid = tabs.grids()[std::size_t(groupTab)];
    // An assertion that stops the test, because front is read from the selection next.
    ASSERT_FALSE(grid->rootSelection().isEmpty());
    EXPECT_EQ(tabs.groupModels()[std::size_t(groupTab)]->valueAt(grid->rootSelection().front()), ice);

    // Picking another entry of the tab makes it the dialog's gradient; Enter
    // on the grid accepts the dialog.
    const ModelIndex heat = tabs.groupModels()[std::size_t(groupTab)]->find(SmartGradient(testGroup().findEntry(String(L"Heat"))));
    grid->setRootSelection(ModelSelection(heat));
    // Compares the source, not the colours, so the dialog must keep the link to the named entry.
    EXPECT_EQ(dialog.gradient().source(), testGroup().findEntry(String(L"Heat")));
    int ended = -1;
    {
        Driver driver({[&](GradientPickerDialog* d) {
            wxKeyEvent event(wxEVT_KEY_DOWN);
            event.m_keyCode = WXK_RETURN;
            ModelGridAuto* g = d->groupTabs().grids()[std::size_t(groupTab)];
            event.SetEventObject(g->viewport());
            g->viewport()->GetEventHandler()->ProcessEvent(event);
        }});
        ended = dialog.ShowModal();
    }
    EXPECT_EQ(ended, wxID_OK);
}

TEST_F(GradientPickerTest, TypedTextOffersNamedGradientsAndAPickedOneIsApplied) {
    const SmartGradient heat(testGroup().findEntry(String(L"Heat")));
    picker->setGradient(heat);  // also a recent gradient now
    ASSERT_EQ(changes, 1);
    picker->textEdit()->Clear();
    // Unlike ChangeValue, AppendText raises a text event as typing does, and that opens the list.
    picker->textEdit()->AppendText("heat");
    ASSERT_TRUE(picker->autoComplete().isShown());
    // The recent Heat is offered once, from its group.
    EXPECT_EQ(offered(), (std::vector<String>{String(L"Heat"), String(L"Heated Black")}));

    // Enter takes the pre-selected exact name: the same gradient, no change.
    key(WXK_RETURN);
    EXPECT_FALSE(picker->autoComplete().isShown());
    EXPECT_EQ(changes, 1);

    picker->textEdit()->Clear();
    picker->textEdit()->AppendText("ice");
    ASSERT_TRUE(picker->autoComplete().isShown());
    key(WXK_RETURN);
    // Lower-case "ice" finds "Ice", so matching ignores case.
    EXPECT_EQ(picker->gradient().source(), testGroup().findEntry(String(L"Ice")));
    EXPECT_EQ(String(picker->textEdit()->GetValue()), picker->gradient().text());
    EXPECT_EQ(changes, 2);
    // The newest gradient stands first, ahead of Heat from the start of the test.
    EXPECT_EQ(recentGradients().front(), picker->gradient());

    // Escape closes the list and shows the current gradient's text again.
    picker->textEdit()->Clear();
    // A prefix of both Heat names and equal to neither; Escape must still leave Ice in place.
    picker->textEdit()->AppendText("hea");
    ASSERT_TRUE(picker->autoComplete().isShown());
    key(WXK_ESCAPE);
    EXPECT_FALSE(picker->autoComplete().isShown());
    EXPECT_EQ(String(picker->textEdit()->GetValue()), picker->gradient().text());
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace vorn::gui::wx
