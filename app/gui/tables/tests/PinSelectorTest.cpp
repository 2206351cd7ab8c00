// The pin selectors and their dialog on real windows under Xvfb, over an
// option of the table windows' calibration that holds a pin code, with the
// output pins (codes -128 .. 127, inverted when negative) and the analog
// inputs (no inverted form) of the definition.
#include "app/gui/tables/PinSelector.h"
#include "app/gui/tables/PinSelectorDialog.h"

#include "app/gui/tables/tests/TableViewsWorld.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/controls/ToggleButton.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/popup/TransientWindow.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cmath>
#include <memory>
#include <string>

using tables_gui_test::TableViewsWorld;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

// The world's option that holds a code, and the pin models over it.
struct PinWorld {
    // Declared first because the option, the models and the constructor all reach into it. Members
    // go in reverse order, so it also outlives them.
    TableViewsWorld world;
    vorncom::Option* option = world.fanOutput;
    std::unique_ptr<vorncom::OutPinModel> outPins;
    std::unique_ptr<vorncom::A2DPinModel> analogPins;
    vorn::testing_support::TestFrame frame{"pins", wxSize(400, 200)};

    PinWorld() {
        outPins = std::make_unique<vorncom::OutPinModel>(&world.ecu);
        analogPins = std::make_unique<vorncom::A2DPinModel>(&world.ecu);
        // Every test starts from code 0, the unassigned pin, unless it writes another.
        setCode(0);
    }
    // The selectors are children of the frame and point at the models and the option, so they are
    // destroyed while those still exist.
    ~PinWorld() { frame.frame->DestroyChildren(); }

    // Reads the value through the world's ECU, past any selector, so the tests see what was really
    // written. Rounding matters because the value comes back as a real number: a plain cast would
    // turn 4.9999 into 4.
    int code() const {
        vorncom::Var v;
        option->getReal(v, vorncom::SiteIndex::empty(), nullptr, &world.ecu);
        return int(std::lround(v.toDouble()));
    }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper, not
    // the test that called it.
    void setCode(int code) { ASSERT_TRUE(PinSelector::writeCode(option, &world.ecu, code)); }

    // The selector is made with new and handed to the frame as its parent, so callers must not
    // delete it. It has no object until bind, which is why binding is part of the helper.
    PinSelector* selector(vorncom::PinModel* model) {
        auto* s = new PinSelector(frame.frame, nullptr, model);
        s->SetSize(wxRect(10, 10, 300, s->GetBestSize().y));
        s->bind(option);
        return s;
    }
};

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

TEST(PinSelector, PickedPinsAndTheInvertToggleWriteSignedCodes) {
    PinWorld w;
    PinSelector* selector = w.selector(w.outPins.get());
    ASSERT_NE(selector->invertButton(), nullptr) << "output pins allow negative codes";
    EXPECT_EQ(utf8(selector->invertButton()->GetToolTipText()), "Invert Logic");
    EXPECT_EQ(utf8(selector->title()), "Select Output Pin");
    // The click further down needs the toggle's place on the screen, so the selector must be
    // visible first.
    ASSERT_TRUE(runLoopUntil([&] { return selector->IsShownOnScreen(); }));

    struct Step {
        const char* name;
        void (*act)(PinSelector&, PinWorld&);
        int code;
    } const steps[] = {
        {"pick O5", [](PinSelector& s, PinWorld& w) { s.pickRow(w.outPins->rowIndexOf(5)); }, 5},
        {"press invert", [](PinSelector& s, PinWorld&) { s.setInvertPressed(true); }, -5},
        {"release invert", [](PinSelector& s, PinWorld&) { s.setInvertPressed(false); }, 5},
        {"value of -5 then released", [](PinSelector& s, PinWorld& w) {
             w.setCode(-5);
             s.setInvertPressed(false);
         }, 5},
        {"press again", [](PinSelector& s, PinWorld&) { s.setInvertPressed(true); }, -5},
        {"pick O7 while pressed", [](PinSelector& s, PinWorld& w) { s.pickRow(w.outPins->rowIndexOf(7)); }, -7},
        {"pick Unassigned", [](PinSelector& s, PinWorld& w) { s.pickRow(w.outPins->rowIndexOf(0)); }, 0},
        {"a row past the end", [](PinSelector& s, PinWorld& w) { s.pickRow(w.outPins->rowCount(ModelIndex()) + 3); }, 0},
    };
    // The steps share one selector and build on each other. Picking O5 writes 5, pressing the
    // toggle makes it -5, and picking O7 while it is still pressed writes -7. Code 0 has no sign,
    // so picking Unassigned also releases the toggle, and the row past the end then leaves the 0
    // alone.
    for (const Step& step : steps) {
        step.act(*selector, w);
        EXPECT_EQ(w.code(), step.code) << step.name;
        EXPECT_EQ(selector->isInvertPressed(), step.code < 0) << step.name << ": the toggle follows the sign";
    }

    // A real click on the toggle inverts the value in the calibration.
    w.setCode(9);
    selector->refresh();
    const wxRect toggle = selector->invertButton()->GetScreenRect();
    wxUIActionSimulator mouse;
    mouse.MouseMove(toggle.GetPosition() + wxPoint(toggle.width / 2, toggle.height / 2));
    // The X server moves the pointer in its own time. A click sent before it arrives could miss
    // the toggle.
    runLoopUntil([&] { return toggle.Contains(wxGetMousePosition()); });
    mouse.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.code() == -9; }));

    // A value written elsewhere shows at once.
    w.setCode(12);
    // Neither a refresh nor a turn of the event loop lies between the write and this check, so the
    // selector must give the new pin straight away. Going from -9 to 12 also has to release the
    // toggle.
    EXPECT_EQ(selector->current(), ModelIndex(w.outPins->rowIndexOf(12), 0));
    EXPECT_FALSE(selector->isInvertPressed());
}

TEST(PinSelector, TypedNamesWithTheInvertMarkWriteWhereThePinAllowsIt) {
    struct Case {
        const char* typed;
        bool analog;
        int code;
    } const cases[] = {
        {"O12", false, 12}, {"!O12", false, -12}, {"!o3", false, -3},
        {"Analog 01", true, 1}, {"!Analog 01", true, 1},  // analog inputs have no inverted form
        {"no such pin", false, 4},                         // unknown: nothing written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets its own world. The starting code 4 differs from every code a known name
        // should give, so reaching that code proves a write.
        PinWorld w;
        w.setCode(4);
        // Both branches are cast to the base class because pointers to two sibling classes have no
        // common type for the conditional.
        PinSelector* selector = w.selector(c.analog ? static_cast<vorncom::PinModel*>(w.analogPins.get())
                                                    : static_cast<vorncom::PinModel*>(w.outPins.get()));
        EXPECT_EQ(selector->invertButton() != nullptr, !c.analog);
        // Simulated keys go to the window that has the focus, so typing must wait until the text
        // field has it.
        ASSERT_TRUE(vorn::testing_support::focusAndWait(selector->textEdit()));
        // With everything selected, the typed name replaces the text of code 4 instead of being
        // added to it.
        selector->textEdit()->SelectAll();
        wxUIActionSimulator keys;
        keys.Text(c.typed);
        keys.Char(WXK_RETURN);
        EXPECT_TRUE(runLoopUntil([&] { return w.code() == c.code; })) << w.code();
        EXPECT_FALSE(utf8(selector->textEdit()->GetValue()).empty()) << "the value's text shows again";
    }
}

TEST(PinSelector, WithoutObjectOrModelNothingIsWritten) {
    PinWorld w;
    w.setCode(3);
    // Has a pin model but is never bound to an option, so neither a picked row nor the toggle has
    // anywhere to write and the 3 stays.
    auto* unbound = new PinSelector(w.frame.frame, nullptr, w.outPins.get());
    unbound->pickRow(w.outPins->rowIndexOf(8));
    unbound->setInvertPressed(true);
    EXPECT_EQ(w.code(), 3);
    EXPECT_TRUE(unbound->textEdit()->GetValue().empty());

    // A calibration without pin models (none makes them yet) gives a
    // selector that writes nothing.
    auto* kindless = new OutPinSelector(w.frame.frame, nullptr, static_cast<vorncom::MetaObject*>(w.option));
    // The opposite case to the one above: the option is given but there is no model to turn a row
    // into a code.
    EXPECT_EQ(kindless->pinModel(), nullptr);
    kindless->pickRow(1);
    EXPECT_EQ(w.code(), 3);
}

TEST(PinSelectorDialog, SearchCodeAndInvertKeepInStepAndOkWrites) {
    PinWorld w;
    vorn::Settings settings;
    // The application now points at a local object, so the pointer has to be taken back before
    // this test returns.
    vorn::gui::wx::setAppSettings(&settings);
    w.setCode(-5);
    PinSelector* selector = w.selector(w.outPins.get());
    // The weak reference turns null once the dialog is destroyed, which lets the checks below ask
    // about it without touching a dead window.
    wxWeakRef<PinSelectorDialog> dialog(selector->openDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(utf8(dialog->GetTitle()), "Select Output Pin");
    EXPECT_EQ(selector->openDialog(), dialog.get()) << "one dialog per selector";
    ASSERT_TRUE(runLoopUntil([&] { return dialog->code() == -5 && dialog->searchBox()->HasFocus(); }));
    // The list is searched by the size of the code and the toggle holds the sign, so -5 selects
    // the row of pin 5.
    EXPECT_EQ(dialog->selectedPinRow(), w.outPins->rowIndexOf(5));
    EXPECT_TRUE(dialog->isInvertPressed());

    // The search: every pin whose name holds the text, in any case; empty
    // shows all.
    auto holding = [&](const char* text) {
        int n = 0;
        // Counts the matches without the dialog's filter, as an independent expected value. An
        // empty text is contained in every name and so counts all rows.
        for (const auto& row : w.outPins->rows()) n += row.name.Lower().Contains(String(text).Lower()) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(holding("a"), 1) << "only \"Unassigned\"";
    for (const char* text : {"a", "A", "12", "o1", ""}) {
        dialog->setSearchText(String(text));
        EXPECT_EQ(dialog->filter().rowCount(ModelIndex()), holding(text)) << text;
    }
    EXPECT_EQ(utf8(PinSelectorDialog::searchPattern(String(L"*a*"))), "*a*");

    // Typing a code selects its pin and sets the toggle from the sign;
    // releasing the toggle turns the code positive.
    dialog->setCode(20);
    EXPECT_EQ(dialog->selectedPinRow(), w.outPins->rowIndexOf(20));
    EXPECT_FALSE(dialog->isInvertPressed());
    // Row and toggle together make the code: 20 becomes -20 when pressed, picking pin 30 gives
    // -30, and releasing gives 30. The option still holds -5 all the while.
    dialog->setInvertPressed(true);
    EXPECT_EQ(dialog->code(), -20);
    dialog->selectPinRow(w.outPins->rowIndexOf(30));
    EXPECT_EQ(dialog->code(), -30) << "a pin picked while inverted";
    dialog->setInvertPressed(false);
    EXPECT_EQ(dialog->code(), 30);
    EXPECT_EQ(w.code(), -5) << "nothing written before OK";

    const wxRect ok = dialog->okButton()->GetScreenRect();
    wxUIActionSimulator mouse;
    mouse.MouseMove(ok.GetPosition() + wxPoint(ok.width / 2, ok.height / 2));
    runLoopUntil([&] { return ok.Contains(wxGetMousePosition()); });
    mouse.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.code() == 30; }));
    // The dialog may be hidden or already destroyed by now, so the weak reference is tested before
    // it is used.
    EXPECT_TRUE(runLoopUntil([&] { return !dialog || !dialog->IsShown(); }));

    // Closed and gone, the next request makes a new dialog at the saved
    // size.
    if (dialog) {
        dialog->SetSize(wxSize(333, 444));
        dialog->Destroy();
    }
    // wxWidgets puts off the destruction of a top level window until the event loop is idle, so
    // the loop has to run before the selector forgets the dialog.
    ASSERT_TRUE(runLoopUntil([&] { return !dialog && selector->dialog() == nullptr; }));
    PinSelectorDialog* again = selector->openDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSize(), wxSize(333, 444));
    again->Destroy();
    // The second dialog must be gone before the settings it was opened with are taken away.
    runLoopUntil([&] { return selector->dialog() == nullptr; });
    vorn::gui::wx::setAppSettings(nullptr);
}
