#include "framework/gui/colour/ColourPicker.h"

#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace vorn::gui::wx {
namespace {

using Driver = testing_support::ModalDriver<ColourPickerDialog>;

SmartColour fixed(unsigned char r, unsigned char g, unsigned char b) { return SmartColour(ColourRgba{r, g, b, 255}); }
IColourSource* named(const wchar_t* name) { return namedGroup().findEntry(String(name)); }

class ColourPickerTest : public ::testing::Test {
protected:
    ColourPickerTest() {
        recentColours().clear();
        ColourPicker::rememberedDialogSize().reset();
        frame = new wxFrame(nullptr, wxID_ANY, "picker", wxPoint(40, 40), wxSize(300, 100));
        new wxWindow(frame, wxID_ANY, wxPoint(0, 80), wxSize(5, 5));
        picker = new ColourPicker(frame);
        picker->changed.connect([this](const SmartColour&) { ++changes; });
        frame->Show();
    }
    ~ColourPickerTest() override {
        delete frame;
        recentColours().clear();
        setSystemColourChooser(nullptr);
    }
    void key(int code, bool alt = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_altDown = alt;
        event.SetEventObject(picker->textEdit());
        picker->textEdit()->GetEventHandler()->ProcessEvent(event);
    }
    String text() const { return String(picker->textEdit()->GetValue()); }

    wxFrame* frame;
    ColourPicker* picker;
    int changes = 0;
};

TEST_F(ColourPickerTest, FixedColourOfANamedValueBecomesTheNamedOne) {
    ColourRgba red;
    named(L"Red")->colour(red);
    picker->setColour(SmartColour(red));
    EXPECT_EQ(picker->colour().source(), named(L"Red"));
    EXPECT_EQ(text(), picker->colour().text());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(recentColours().size(), 1u);

    picker->setColour(SmartColour(named(L"Red")));  // the same: nothing
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(recentColours().size(), 1u);

    picker->setShowHex(true);
    EXPECT_EQ(text(), hexColourText(red));
}

TEST_F(ColourPickerTest, TextCommitReadsHexAndNames) {
    struct Case {
        const wchar_t* typed;
        IColourSource* source;  // null: fixed
        ColourRgba value;
    } cases[] = {
        {L"#123456", nullptr, {0x12, 0x34, 0x56, 255}},
        {L"#0000FF", named(L"Blue"), {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        // What the field tells when the user typed the text and pressed Enter.
        picker->textEdit()->ChangeValue(String(c.typed));
        picker->textEdit()->committed(String(c.typed));
        EXPECT_EQ(picker->colour().source(), c.source) << String(c.typed);
        EXPECT_EQ(packRgba(picker->colour().value()), packRgba(c.value)) << String(c.typed);
    }
    EXPECT_EQ(text(), picker->colour().text());
    EXPECT_EQ(hexColourText({0x12, 0x34, 0x56, 0x80}), String(L"#12345680"));
}

TEST_F(ColourPickerTest, EscapeRestoresTheTextAndKeysOpenTheDialog) {
    picker->setColour(fixed(1, 2, 3));
    picker->textEdit()->ChangeValue(String(L"junk"));
    key(WXK_ESCAPE);
    EXPECT_EQ(text(), String(L"#010203"));
    EXPECT_EQ(changes, 1);

    key(WXK_DOWN);  // without Alt: nothing opens
    int opened = 0;
    for (auto [code, alt] : {std::pair{WXK_F4, false}, std::pair{WXK_F2, false}, std::pair{WXK_UP, true}}) {
        Driver driver({[&](ColourPickerDialog* d) {
            ++opened;
            d->endDialog(wxID_CANCEL);
        }});
        key(code, alt);
    }
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(changes, 1);
}

TEST_F(ColourPickerTest, DialogActionsAndRememberedSize) {
    picker->setColour(SmartColour(named(L"Red")));
    {
        Driver driver({[](ColourPickerDialog* d) { d->SetSize(500, 400); },
                       [](ColourPickerDialog* d) { d->endDialog(wxID_CANCEL); }});
        picker->openDialog();
    }
    EXPECT_FALSE(ColourPicker::rememberedDialogSize());
    {
        Driver driver({[](ColourPickerDialog* d) { d->unset(); }});
        picker->openDialog();
    }
    EXPECT_FALSE(picker->colour().isSet());
    ASSERT_TRUE(ColourPicker::rememberedDialogSize());

    setSystemColourChooser([](wxWindow*, ColourRgba& c) {
        c = ColourRgba{9, 8, 7, 255};
        return true;
    });
    {
        Driver driver({[](ColourPickerDialog* d) { d->chooseCustom(); }});
        picker->openDialog();
    }
    EXPECT_EQ(text(), String(L"#090807"));

    // A swatch click takes the cell's named colour.
    {
        Driver driver({[](ColourPickerDialog* d) {
                           d->swatchGrid()->rootClicked(ModelIndex(2, 3));
                       },
                       [](ColourPickerDialog* d) { d->endDialog(wxID_OK); }});
        picker->openDialog();
    }
    ColourSwatchModel swatches;
    EXPECT_EQ(picker->colour(), swatches.sourceAt(ModelIndex(2, 3)));
}

}  // namespace
}  // namespace vorn::gui::wx
