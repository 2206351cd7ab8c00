/*
 * Drives the colour picker field and its dialog the way a user would, and checks the resulting
 * colour, the shown text and the number of change reports. The fixture holds one frame with one
 * picker and counts the picker's changed signal. Keys go straight to the text field's handler,
 * while a modal driver runs steps inside an open dialog. Recent colours, the remembered dialog
 * size and the system colour chooser outlive a single test, so the fixture resets them. The last
 * test types real input and therefore needs focus and a running event loop.
 */
#include "framework/gui/colour/ColourPicker.h"

#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>

namespace vorn::gui::wx {
namespace {

using Driver = testing_support::ModalDriver<ColourPickerDialog>;
using namespace std::chrono_literals;

SmartColour fixed(unsigned char r, unsigned char g, unsigned char b) { return SmartColour(ColourRgba{r, g, b, 255}); }
IColourSource* named(const wchar_t* name) { return namedGroup().findEntry(String(name)); }

class ColourPickerTest : public ::testing::Test {
protected:
    ColourPickerTest() {
        // Both are shared by the whole process. Leftovers from an earlier test would upset the
        // recent count and the check that cancelling remembers no size.
        recentColours().clear();
        ColourPicker::rememberedDialogSize().reset();
        frame = new wxFrame(nullptr, wxID_ANY, "picker", wxPoint(40, 40), wxSize(300, 100));
        // A wxFrame stretches an only child over its client area. With this second child the
        // picker keeps its own size.
        new wxWindow(frame, wxID_ANY, wxPoint(0, 80), wxSize(5, 5));
        picker = new ColourPicker(frame);
        picker->changed.connect([this](const SmartColour&) { ++changes; });
        frame->Show();
    }
    ~ColourPickerTest() override {
        // The picker is a child of the frame and goes with it, before the shared state it may use
        // is reset.
        delete frame;
        recentColours().clear();
        setSystemColourChooser(nullptr);
    }
    // ProcessEvent runs the handlers before it returns, so a test can check the result on the next
    // line without focus. A key that opens the dialog returns after the dialog has ended.
    void key(int code, bool alt = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_altDown = alt;
        event.SetEventObject(picker->textEdit());
        picker->textEdit()->GetEventHandler()->ProcessEvent(event);
    }
    String text() const { return String(picker->textEdit()->GetValue()); }
    // The texts the pop-up lists, in the flat model's terms.
    std::vector<String> offered() {
        std::vector<String> texts;
        for (const ModelIndex& index : picker->autoComplete().matches())
            texts.push_back(picker->autoCompleteModel().text(index, DisplayRole));
        return texts;
    }
    // What the field reports when the user types text at its end.
    void type(const char* typed) { picker->textEdit()->AppendText(typed); }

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
    EXPECT_EQ(text(), colourHexText(red));
}

TEST_F(ColourPickerTest, TranslucentColoursShowTheColoursOwnTextAlphaFirst) {
    const ColourRgba blue{0x1E, 0x64, 0xDC, 0x80};
    // Set before the dialog is built, so that the Recent group lists this colour in its first row.
    picker->setColour(SmartColour(blue));
    ColourPickerDialog dialog(frame, "recent");
    const auto& recent = *dialog.groupTabs().groupModels().front();
    ASSERT_TRUE(recent.group()->isRecent());
    ASSERT_GE(recent.rowCount(ModelIndex()), 1);
    const String listed = recent.text(recent.index(0, 0, ModelIndex()), DisplayRole);
    // Alpha 0x80 comes first, then 1E, 64 and DC. Unlike a named colour, a translucent one reads
    // the same with the hex switch off and on.
    for (bool hex : {false, true}) {
        SCOPED_TRACE(hex ? "hex" : "own text");
        picker->setShowHex(hex);
        EXPECT_EQ(text(), String(L"#801E64DC"));
        EXPECT_EQ(text(), listed);
        EXPECT_EQ(text(), picker->colour().text());
    }

    // What the field shows reads back as it is; the alpha-last text older
    // fields showed reads too where nothing else can have written it.
    struct Case {
        const wchar_t* typed;
        ColourRgba value;
    } cases[] = {
        {L"#801E64DC", blue},
        {L"#40FF8000", {0xFF, 0x80, 0x00, 0x40}},
        {L"#FF8000C0", {0xFF, 0x80, 0x00, 0xC0}},
    };
    // Read alpha first, #FF8000C0 would be the opaque 8000C0, which the field writes with six
    // digits. So it is taken alpha last, as FF8000 with alpha C0. #40FF8000 has a translucent
    // alpha in front and is read that way.
    for (const Case& c : cases) {
        // ChangeValue replaces the text without a text event, so no candidate list opens. Calling
        // committed by hand then takes the place of Enter.
        picker->textEdit()->ChangeValue(String(c.typed));
        picker->textEdit()->committed(String(c.typed));
        EXPECT_TRUE(picker->colour().isFixed()) << String(c.typed);
        EXPECT_EQ(packRgba(picker->colour().value()), packRgba(c.value)) << String(c.typed);
    }
    EXPECT_EQ(text(), String(L"#C0FF8000"));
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
    // #0000FF has the exact value of Blue and comes back with that entry as its source, while
    // #123456 matches no name and stays fixed.
    for (const Case& c : cases) {
        // What the field tells when the user typed the text and pressed Enter.
        picker->textEdit()->ChangeValue(String(c.typed));
        picker->textEdit()->committed(String(c.typed));
        EXPECT_EQ(picker->colour().source(), c.source) << String(c.typed);
        EXPECT_EQ(packRgba(picker->colour().value()), packRgba(c.value)) << String(c.typed);
    }
    EXPECT_EQ(text(), picker->colour().text());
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
        // The driver must exist before the key is sent, because key() does not return until the
        // dialog has ended.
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
        // No second step is needed: unset() ends the dialog itself, and as an accepted one, so the
        // size is remembered this time.
        Driver driver({[](ColourPickerDialog* d) { d->unset(); }});
        picker->openDialog();
    }
    EXPECT_FALSE(picker->colour().isSet());
    ASSERT_TRUE(ColourPicker::rememberedDialogSize());

    // Replaces the platform's colour dialog, which would wait for a user. Returning true reports
    // that a colour was chosen.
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
        // A click on a cell does not end the dialog, so a second step confirms it.
        Driver driver({[](ColourPickerDialog* d) {
                           d->swatchGrid()->rootClicked(ModelIndex(2, 3));
                       },
                       [](ColourPickerDialog* d) { d->endDialog(wxID_OK); }});
        picker->openDialog();
    }
    ColourSwatchModel swatches;
    EXPECT_EQ(picker->colour(), swatches.sourceAt(ModelIndex(2, 3)));
}

TEST_F(ColourPickerTest, DialogBringsUpTheTabOfTheColoursGroup) {
    ColourPickerDialog dialog(frame, "tabs");
    auto& tabs = dialog.groupTabs();
    auto tabNamed = [&](const wchar_t* name) {
        for (std::size_t i = 0; i < tabs.groupModels().size(); ++i)
            if (tabs.groupModels()[i]->group()->name() == String(name)) return int(i);
        return -1;
    };
    ASSERT_GE(tabNamed(L"Named"), 1);
    EXPECT_EQ(tabs.groupModels().front()->group()->isRecent(), true);
    EXPECT_EQ(tabs.tabs()->tabBar()->pageCount(), int(tabs.groupModels().size()));

    // A colour only the Recent group holds leaves the tabs alone.
    addRecentValue(recentColours(), fixed(1, 2, 3));
    // The order matters. A fixed colour that no other group holds keeps the current tab, which is
    // 0 only as long as no earlier case has switched it.
    struct Case {
        SmartColour colour;
        int tab;
    } cases[] = {
        {fixed(1, 2, 3), 0},
        {SmartColour(named(L"Red")), tabNamed(L"Named")},
        {SmartColour(named(L"Blue")), tabNamed(L"Named")},
        {SmartColour(5), tabNamed(L"System")},
    };
    for (const Case& c : cases) {
        dialog.setColour(c.colour);
        ASSERT_EQ(tabs.currentIndex(), c.tab) << c.colour.text();
        EXPECT_EQ(dialog.colour(), c.colour);
        if (c.tab == 0) continue;
        // The colour is the selected entry of its tab.
        ModelGridAuto* grid = tabs.grids()[std::size_t(c.tab)];
        ASSERT_FALSE(grid->rootSelection().isEmpty());
        EXPECT_EQ(tabs.groupModels()[std::size_t(c.tab)]->valueAt(grid->rootSelection().front()), c.colour);
    }

    // Left and Right on a tab's grid step through the tabs; a tab with a
    // selection hands its colour to the dialog.
    dialog.setColour(SmartColour(named(L"Red")));
    const int namedTab = tabNamed(L"Named");
    // The grid is looked up on each press, since the press before may have made another tab
    // current. Its viewport is the window that takes the keys.
    auto press = [&](int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        ModelGridAuto* grid = tabs.grids()[std::size_t(tabs.currentIndex())];
        event.SetEventObject(grid->viewport());
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    };
    press(WXK_LEFT);
    EXPECT_EQ(tabs.currentIndex(), namedTab - 1);
    dialog.setColour(fixed(1, 2, 3));  // stays on this tab
    press(WXK_RIGHT);
    EXPECT_EQ(tabs.currentIndex(), namedTab);
    // Stepping back to Named reads that tab's selection, still Red, which replaces the 1, 2, 3 set
    // meanwhile.
    EXPECT_EQ(dialog.colour().source(), named(L"Red"));
    // As many presses as there are tabs would lead a wrapping walk back to Named. Ending on the
    // last tab shows that Right stops there.
    for (int i = 0; i < int(tabs.grids().size()); ++i) press(WXK_RIGHT);
    EXPECT_EQ(tabs.currentIndex(), int(tabs.grids().size()) - 1);
}

TEST_F(ColourPickerTest, TypedTextOffersNamedColoursAndAPickedOneIsApplied) {
    picker->setColour(SmartColour(named(L"Red")));  // now a recent colour too
    ASSERT_EQ(changes, 1);
    picker->textEdit()->Clear();
    type("red");
    ASSERT_TRUE(picker->autoComplete().isShown());
    const std::vector<String> texts = offered();
    // Every entry names "red"; the recent Red is offered once, from its group.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), String(L"Red")), 1);
    EXPECT_GE(texts.size(), 3u);  // DarkRed, IndianRed, OrangeRed ...
    // The match ignores case and may lie anywhere in the name, as in IndianRed.
    for (const String& t : texts) EXPECT_NE(t.Lower().Find("red"), wxNOT_FOUND) << t;

    // The exact name is pre-selected; it sorts last, so Up moves to another
    // candidate, and Enter takes that one.
    const ModelIndex first = picker->autoComplete().currentIndex();
    EXPECT_EQ(picker->autoCompleteModel().text(first, DisplayRole), String(L"Red"));
    key(WXK_UP);
    const ModelIndex second = picker->autoComplete().currentIndex();
    ASSERT_NE(second.row(), first.row());
    // Read before Enter, which closes the list.
    const SmartColour expected = picker->autoCompleteModel().valueAt(second);
    key(WXK_RETURN);
    EXPECT_FALSE(picker->autoComplete().isShown());
    EXPECT_EQ(picker->colour(), expected);
    EXPECT_EQ(text(), expected.text());
    // One change for Red and one for the pick. Moving through the list with Up reports none.
    EXPECT_EQ(changes, 2);

    // Escape closes the list and shows the current colour again.
    picker->textEdit()->Clear();
    type("blue");
    ASSERT_TRUE(picker->autoComplete().isShown());
    key(WXK_ESCAPE);
    EXPECT_FALSE(picker->autoComplete().isShown());
    EXPECT_EQ(text(), expected.text());
    EXPECT_EQ(changes, 2);
    // Text nothing matches shows no list; Down then does nothing.
    picker->textEdit()->Clear();
    type("qqq");
    EXPECT_FALSE(picker->autoComplete().isShown());
    key(WXK_DOWN);
    EXPECT_EQ(changes, 2);
}

// Types through the X server.
class ColourPickerInput : public ColourPickerTest {};

// Real key strokes go to the focused window and arrive through the event loop, so the test waits
// for each effect before going on. The 30 seconds are an upper limit, not a fixed delay.
TEST_F(ColourPickerInput, TypedLettersAndEnterPickTheExactName) {
    picker->setColour(SmartColour(named(L"Red")));
    frame->Raise();
    picker->textEdit()->SetFocus();
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return picker->textEdit()->HasFocus(); }, 30s));
    // Selected so that the first letter replaces the current text instead of adding to it.
    picker->textEdit()->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("lime");
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return picker->autoComplete().isShown(); }, 30s));
    // The exact name is pre-selected among LimeGreen and the others.
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return changes == 2; }, 30s));
    EXPECT_EQ(picker->colour().source(), named(L"Lime"));
    EXPECT_EQ(text(), picker->colour().text());
    EXPECT_FALSE(picker->autoComplete().isShown());
}

}  // namespace
}  // namespace vorn::gui::wx
