// The fixed-value dialog driven with real keys: each field rewrites the
// other as it is typed in, OK gives the decimal field's value, Cancel ends
// without one, and enableEdits locks both fields.
#include "app/gui/intlog/ComcodeFixedValueEditor.h"

#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <vector>

using qvcore::ComcodeFixedValueEditor;
using Driver = vorn::testing_support::ModalDriver<ComcodeFixedValueEditor>;

namespace {

void clickInto(std::vector<Driver::Step>& steps, vorn::gui::wx::UIntEdit* (ComcodeFixedValueEditor::*edit)() const) {
    steps.push_back([edit](ComcodeFixedValueEditor* d) {
        const wxRect r = (d->*edit)()->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    });
    steps.push_back([](ComcodeFixedValueEditor*) { wxUIActionSimulator().MouseClick(); });
}

// Empties the clicked field from its end and types the text.
void retype(std::vector<Driver::Step>& steps, const char* text) {
    steps.push_back([](ComcodeFixedValueEditor*) {
        wxUIActionSimulator keys;
        keys.Char(WXK_END);
        for (int i = 0; i < 4; ++i) keys.Char(WXK_BACK);
    });
    steps.push_back([text](ComcodeFixedValueEditor*) { wxUIActionSimulator().Text(text); });
}

}  // namespace

TEST(ComcodeFixedValueEditor, EachFieldRewritesTheOtherAndOkGivesTheDecimalValue) {
    ComcodeFixedValueEditor dialog(nullptr, 10);
    EXPECT_EQ(dialog.GetTitle(), "Enter Fixed Value");
    EXPECT_EQ(dialog.decimalEdit()->GetValue(), "10");
    EXPECT_EQ(dialog.hexEdit()->GetValue(), "A");

    wxString hexAfterDecimal, decimalAfterHex;
    std::vector<Driver::Step> steps;
    clickInto(steps, &ComcodeFixedValueEditor::decimalEdit);
    retype(steps, "200");
    // The keys arrive from the X server a few ticks later.
    steps.push_back([&](ComcodeFixedValueEditor* d) {
        hexAfterDecimal = d->hexEdit()->GetValue();
        if (d->decimalEdit()->GetValue() != "200") Driver::stayOnThisStep();
    });
    clickInto(steps, &ComcodeFixedValueEditor::hexEdit);
    retype(steps, "1F");
    steps.push_back([&](ComcodeFixedValueEditor* d) {
        decimalAfterHex = d->decimalEdit()->GetValue();
        if (d->hexEdit()->GetValue() != "1F") Driver::stayOnThisStep();
    });
    steps.push_back([](ComcodeFixedValueEditor*) { wxUIActionSimulator().Char(WXK_RETURN); });
    Driver driver(steps);
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(hexAfterDecimal, "C8");
    EXPECT_EQ(decimalAfterHex, "31");
    EXPECT_EQ(dialog.value(), 31u);
}

TEST(ComcodeFixedValueEditor, CancelEndsWithoutAValueAndEnableEditsLocksBothFields) {
    ComcodeFixedValueEditor dialog(nullptr, 0x41);
    dialog.enableEdits(false);
    EXPECT_FALSE(dialog.decimalEdit()->IsEnabled());
    EXPECT_FALSE(dialog.hexEdit()->IsEnabled());
    std::vector<Driver::Step> steps;
    // Typed at a locked field, the keys change nothing; the X server hands
    // them over in order, so the digit has arrived before Escape ends.
    clickInto(steps, &ComcodeFixedValueEditor::decimalEdit);
    steps.push_back([](ComcodeFixedValueEditor*) { wxUIActionSimulator().Text("9"); });
    steps.push_back([](ComcodeFixedValueEditor*) { wxUIActionSimulator().Char(WXK_ESCAPE); });
    Driver driver(steps);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dialog.decimalEdit()->GetValue(), "65");
    EXPECT_EQ(dialog.hexEdit()->GetValue(), "41");
    dialog.enableEdits(true);
    EXPECT_TRUE(dialog.decimalEdit()->IsEnabled());
    EXPECT_TRUE(dialog.hexEdit()->IsEnabled());
}
