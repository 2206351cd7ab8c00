// The maths script panel through the X server, typed at typing speed: the
// channel, units and identifier completions, a call tip listing every
// overload, hovering over error marks, the warning for ignored text, the
// keyword lists following the catalogue, and the colours, screenshotted.
#include "logdata/maths/gui/MathScriptPanel.h"

#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathsLexer.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <string>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::gui::wx::CodeEditor;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

class TestProvider : public MathInfoProvider {
public:
    MathInfoPtr getMathInfo() override { return info; }
    void collectFiles(std::vector<LogFile*>&) override {}
    vorn::Signal<>& mathsChangedSignal() override { return changed; }

    MathInfoPtr info{new MathInfo()};
    vorn::Signal<> changed;
};

MathFunctionPtr function(const char* name, const char* signature, const char* help, bool enabled = true) {
    auto* f = new MathFunction(vorn::String(name), vorn::String(signature), 1, vorn::String(help));
    f->enabled = enabled ? 1 : 0;
    return MathFunctionPtr(f);
}

LogChannelInfoPtr channel(const char* name, const char* unit = nullptr, const char* quantity = nullptr) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(name);
    if (unit) info->setFileUnits(vorn::units::UnitID(vorn::String(unit), vorn::String(quantity)));
    return info;
}

std::deque<vorn::String> strings(std::initializer_list<const char*> texts) {
    std::deque<vorn::String> out;
    for (const char* t : texts) out.push_back(vorn::String(t));
    return out;
}

class MathScriptPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        MathInfo& info = *provider.info;
        info.channels = {channel("Throttle"), channel("Engine Speed", "km/h", "speed"), channel("Air Temp"),
                         channel("Throttle")};
        for (const char* name : {"PI", "E"}) {
            MathConstant constant;
            constant.name = name;
            info.constants.push_back(constant);
        }
        info.functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel());
        info.functions->addFunction(function("sin", "sin(x)", "The sine."));
        info.functions->addFunction(function("filter_lp", "filter_lp(x, hz)", "Low-pass filter."));
        info.functions->addFunction(function("hidden", "hidden(x)", "Not offered.", false));
        info.functions->addFunction(function("filter_lp", "filter_lp(x, hz, order)", "Low-pass of order."));
        info.functions->addFunction(function("filter_lp", "filter_lp(x)", "", false));
        info.functions->addFunction(function("sqrt", "sqrt(x)", ""));
        info.functions->addFunction(function("sin", "sin(x, phase)", ""));
        auto units = std::make_shared<vorn::units::UnitsModel>();
        units->addQuantity("speed", "Speed").addUnit(vorn::units::Unit("kilometres per hour", "km/h", "kmh", 1.0));
        units->quantity(0).addUnit(vorn::units::Unit("metres per second", "m/s", "ms", 3.6));
        units->addQuantity("temperature", "Temperature").addUnit(vorn::units::Unit("kelvin", "K", "K", 1.0));
        info.units = units;

        frame = new wxFrame(nullptr, wxID_ANY, "maths", wxPoint(40, 40), wxSize(480, 260));
        panel = new MathScriptPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        panel->setMathInfoProvider(&provider);
        frame->Show();
        frame->Raise();
        editor()->SetFocus();
        ASSERT_TRUE(runLoopUntil([&] { return editor()->HasFocus(); }, 30s));
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        runLoopFor(20ms);
    }

    CodeEditor* editor() const { return panel->editor(); }
    bool textIs(const char* text) {
        return runLoopUntil([&] { return editor()->GetText() == wxString(text); }, 3000ms);
    }
    // The popup is left to map before typing goes on, as at a person's pace:
    // hidden before GTK maps it, the toolkit would count it shown again.
    bool listShown() {
        const bool shown = runLoopUntil([&] { return editor()->isAutoCompleteShown(); }, 3000ms);
        runLoopFor(150ms);
        return shown && editor()->isAutoCompleteShown();
    }

    TestProvider provider;
    wxFrame* frame = nullptr;
    MathScriptPanel* panel = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(MathScriptPanelTest, AQuoteOpensTheChannelListAndTheClosingQuoteTakesTheName) {
    sim.Text("1 + '");
    ASSERT_TRUE(listShown());
    EXPECT_EQ(panel->completionContext(), MathScriptPanel::Completion::Channel);
    // Sorted, duplicates removed.
    EXPECT_EQ(panel->channelCompletions().items, strings({"Air Temp", "Engine Speed", "Throttle"}));
    EXPECT_EQ(editor()->autoCompleteStart(), 5);
    sim.Text("Th'");
    ASSERT_TRUE(textIs("1 + 'Throttle'")) << editor()->GetText();
    EXPECT_FALSE(editor()->isAutoCompleteShown());
    EXPECT_EQ(panel->caretPosition(), 14);

    // A quote that closes a name opens nothing.
    sim.Text(" * 'Ai");
    ASSERT_TRUE(listShown());
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return !editor()->isAutoCompleteShown(); }, 30s));
    sim.Text("r'");
    ASSERT_TRUE(textIs("1 + 'Throttle' * 'Air'"));
    runLoopFor(100ms);
    EXPECT_FALSE(editor()->isAutoCompleteShown());

    // A new line keeps the indentation of the line before.
    panel->setText("  x");
    panel->setCaretPosition(3);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(textIs("  x\n  "));
    EXPECT_EQ(panel->caretPosition(), 6);
}

TEST_F(MathScriptPanelTest, ABracketAfterAChannelListsTheUnitsOfItsQuantity) {
    panel->setText("'Engine Speed' ");
    panel->setCaretPosition(15);
    sim.Text("[");
    ASSERT_TRUE(listShown());
    EXPECT_EQ(panel->completionContext(), MathScriptPanel::Completion::Units);
    EXPECT_EQ(panel->unitCompletions().items, strings({"km/h", "m/s"}));
    sim.Text("m]");
    ASSERT_TRUE(textIs("'Engine Speed' [m/s]")) << editor()->GetText();

    // After a plain number every unit is offered.
    panel->setText("3 ");
    panel->setCaretPosition(2);
    sim.Text("[");
    ASSERT_TRUE(listShown());
    EXPECT_EQ(panel->unitCompletions().items, strings({"km/h", "m/s", "K"}));
}

TEST_F(MathScriptPanelTest, CtrlSpaceOffersConstantsAndEnabledFunctionsAndACallTipListsTheOverloads) {
    sim.Text("x + fi");
    ASSERT_TRUE(textIs("x + fi"));
    sim.Char(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_TRUE(listShown());
    EXPECT_EQ(panel->completionContext(), MathScriptPanel::Completion::Identifier);
    EXPECT_EQ(editor()->autoCompleteStart(), 4);
    EXPECT_EQ(panel->functionCompletions().items, strings({"E", "PI", "filter_lp", "sin", "sqrt"}));
    // A character that ends the identifier takes the name and stays behind it.
    sim.Text("(");
    ASSERT_TRUE(textIs("x + filter_lp(")) << editor()->GetText();
    sim.Text("2,");
    ASSERT_TRUE(runLoopUntil([&] { return editor()->isCallTipShown(); }, 30s));
    ASSERT_NE(editor()->callTipPanel(), nullptr);
    EXPECT_EQ(editor()->callTipPanel()->label()->unwrappedText(),
              "filter_lp(x, hz)\n\nLow-pass filter.\n\nfilter_lp(x, hz, order)\n\nLow-pass of order.");
    // Past the closing parenthesis no function is being called.
    sim.Text(" 5)");
    ASSERT_TRUE(runLoopUntil([&] { return !editor()->isCallTipShown(); }, 30s));
}

// The call tip looks back over all the text before the caret: the closed
// calls and the units in brackets before it are passed over, however long
// the text and wherever it was last changed.
TEST_F(MathScriptPanelTest, TheCallTipFindsTheOpenCallBehindClosedCallsAndUnitsInALongText) {
    std::string lines;
    for (int i = 0; i < 2000; ++i) lines += "sin(x) * 2 [km/h] + filter_lp(3, 4)\n";
    const std::string open = "filter_lp(1, sin(2) [m/s], ";
    panel->setText(vorn::String::FromUTF8((lines + open + "\n" + lines).c_str()));
    // A change at the start first, far from where the caret goes next.
    panel->setCaretPosition(0);
    sim.Text("1");
    ASSERT_TRUE(runLoopUntil([&] { return editor()->GetLength() == int(2 * lines.size() + open.size() + 2); }, 30s));
    EXPECT_FALSE(editor()->isCallTipShown());
    panel->setCaretPosition(int(1 + lines.size() + open.size()));
    sim.Text("y");
    ASSERT_TRUE(runLoopUntil([&] { return editor()->isCallTipShown(); }, 30s));
    ASSERT_NE(editor()->callTipPanel(), nullptr);
    EXPECT_EQ(editor()->callTipPanel()->label()->unwrappedText(),
              "filter_lp(x, hz)\n\nLow-pass filter.\n\nfilter_lp(x, hz, order)\n\nLow-pass of order.");
    // Inside the closed call of the next line only "sin" is open.
    panel->setCaretPosition(int(1 + lines.size() + open.size() + 1 + 1 + 4));
    sim.Text("z");
    ASSERT_TRUE(runLoopUntil([&] {
        return editor()->isCallTipShown() && editor()->callTipPanel() &&
               editor()->callTipPanel()->label()->unwrappedText() == "sin(x)\n\nThe sine.\n\nsin(x, phase)";
    }, 3000ms)) << (editor()->callTipPanel() ? editor()->callTipPanel()->label()->unwrappedText().ToStdString() : "");
}

// The open call is found wherever its parenthesis and the closed calls and
// units before the caret fall among the text's bytes: at the very start, in
// the last bytes before the caret, behind a unit that never opened.
TEST_F(MathScriptPanelTest, TheCallTipFindsTheOpenCallWhereverItsBytesFall) {
    const char* const sine = "sin(x)\n\nThe sine.\n\nsin(x, phase)";
    const char* const sqrt = "sqrt(x)";
    struct Case {
        std::string text;
        const char* tip;  // null: no tip
    };
    const std::string pad(37, ' ');
    const Case cases[] = {
        {"sin(", sine},
        {"sin(1", sine},
        {"sin(1234567", sine},
        {"sin(12345678", sine},
        {"sin(" + pad + "2 * 3", sine},
        {"sin(sqrt(2) * 3 + 4", sine},
        {"sin(sqrt(2) [m/s] (1) + ", sine},
        {"sqrt(2) + sin(1) +", nullptr},
        {"sqrt(sin(1) [km/h]" + pad, sqrt},
        {"m/s] sin(1) + 2", nullptr},
        {"sin(m/s] 2", nullptr},
        {"[(] sqrt(" + pad + "1]", nullptr},
        {"x + 2", nullptr},
    };
    for (const Case& c : cases) {
        panel->setText(vorn::String::FromUTF8(c.text.c_str()));
        panel->setCaretPosition(static_cast<int>(c.text.size()));
        panel->updateCallTip();
        if (!c.tip) {
            EXPECT_FALSE(editor()->isCallTipShown()) << c.text;
            continue;
        }
        ASSERT_TRUE(runLoopUntil([&] { return editor()->isCallTipShown(); }, 30s)) << c.text;
        ASSERT_NE(editor()->callTipPanel(), nullptr) << c.text;
        EXPECT_EQ(editor()->callTipPanel()->label()->unwrappedText(), c.tip) << c.text;
        editor()->hideCallTip();
    }
}

// What one look back learnt about the text before the caret's line serves
// the next only while that text stays as it was: edits there, after it and
// a caret moved above it each give the tip of the text as it now is.
TEST_F(MathScriptPanelTest, TheCallTipFollowsEditsBeforeAndAfterTheCaretsLine) {
    const vorn::String sine("sin(x)\n\nThe sine.\n\nsin(x, phase)");
    const vorn::String sqrt("sqrt(x)");
    const auto tip = [&] {
        panel->updateCallTip();
        const bool shown = editor()->isCallTipShown() && editor()->callTipPanel();
        const vorn::String text = shown ? vorn::String(editor()->callTipPanel()->label()->unwrappedText()) : vorn::String();
        editor()->hideCallTip();
        return text;
    };
    const auto atEnd = [&](const char* text) {
        panel->setCaretPosition(editor()->GetLength());
        if (*text) panel->insertText(vorn::String(text));
    };
    std::string lines;
    for (int i = 0; i < 500; ++i) lines += "sin(x) * 2 [km/h] + filter_lp(3, 4)\n";
    panel->setText(vorn::String::FromUTF8(("sqrt(" + lines + "1 + ").c_str()));
    atEnd("");
    EXPECT_EQ(tip(), sqrt);
    atEnd("sin(2) ");
    EXPECT_EQ(tip(), sqrt) << "a closed call after the mark";
    atEnd(")");
    EXPECT_EQ(tip(), vorn::String()) << "one closing more than the mark carried";
    editor()->DeleteRange(editor()->GetLength() - 1, 1);
    atEnd("");
    EXPECT_EQ(tip(), sqrt);
    // An edit far before the caret's line.
    editor()->InsertText(5, ")");
    atEnd("");
    EXPECT_EQ(tip(), vorn::String()) << "the first call closed";
    editor()->InsertText(0, "sin(");
    atEnd("");
    EXPECT_EQ(tip(), sine) << "a call opened before it";
    editor()->DeleteRange(0, 4);
    editor()->DeleteRange(5, 1);
    atEnd("");
    EXPECT_EQ(tip(), sqrt);
    // A caret above the mark, then back below it.
    panel->setCaretPosition(int(5 + lines.size() / 2));
    EXPECT_EQ(tip(), sqrt);
    panel->setCaretPosition(9);
    EXPECT_EQ(tip(), sine);
    atEnd("sin(");
    EXPECT_EQ(tip(), sine);
}

TEST_F(MathScriptPanelTest, HoveringShowsTheFirstErrorInStartOrderAndTheIgnoredTextIsMarked) {
    panel->setText("abcdef + ghijkl");
    panel->addError(4, 6, "second");
    panel->addError(0, 6, "first");
    panel->addNote(5, 1, "a note");
    ASSERT_EQ(panel->errors().size(), 2u);
    EXPECT_EQ(panel->errors()[0].message, vorn::String("first"));
    EXPECT_EQ(editor()->IndicatorValueAt(0, 8), 1);
    EXPECT_EQ(editor()->IndicatorValueAt(0, 12), 0);

    const wxPoint at = editor()->ClientToScreen(editor()->PointFromPosition(5)) +
                       wxPoint(2, editor()->TextHeight(0) / 2);
    sim.MouseMove(at);
    ASSERT_TRUE(runLoopUntil([&] { return editor()->isCallTipShown(); }, 30s));
    EXPECT_EQ(editor()->callTipPanel()->label()->unwrappedText(), "first\n\na note");
    sim.MouseMove(at + wxPoint(300, 0));
    ASSERT_TRUE(runLoopUntil([&] { return !editor()->isCallTipShown(); }, 30s));

    panel->clearErrors();
    panel->clearNotes();
    EXPECT_EQ(editor()->IndicatorValueAt(0, 2), 0);
    EXPECT_TRUE(panel->hoverText(2).isEmpty());

    // The compiler reads one expression; the panel marks what follows it.
    panel->setText("1 + 2 'Throttle'");
    MathProgram program(provider.info);
    const MathCompileResult result = compileMaths(panel->text(), program, nullptr, provider.info);
    ASSERT_GE(result.unreadOffset, 0);
    panel->markUnreadText(result);
    ASSERT_EQ(panel->notes().size(), 1u);
    EXPECT_EQ(panel->notes()[0].message, vorn::String(MathScriptPanel::kIgnoredTextWarning));
    EXPECT_EQ(editor()->IndicatorValueAt(1, 8), 1);
    EXPECT_EQ(editor()->IndicatorValueAt(1, 2), 0);
    EXPECT_EQ(panel->hoverText(10), vorn::String(MathScriptPanel::kIgnoredTextWarning));
    // A complete read marks nothing.
    panel->clearNotes();
    panel->markUnreadText(MathCompileResult{});
    EXPECT_TRUE(panel->notes().empty());
}

TEST_F(MathScriptPanelTest, TheColouringFollowsTheCatalogueAndShowsItsStyles) {
    panel->setText("sin(X) + PI * $1 + $v # note\ncos(2)");
    editor()->Colourise(0, -1);
    ASSERT_TRUE(runLoopUntil([&] { return editor()->GetEndStyled() >= editor()->GetLength(); }, 30s));
    const struct {
        int position;
        int style;
    } cases[] = {{0, qvcore::MathsKeyword1}, {4, qvcore::MathsKeyword3}, {9, qvcore::MathsKeyword2},
                 {14, qvcore::MathsDollar},  {15, qvcore::MathsDollarDigits}, {19, qvcore::MathsDollar},
                 {20, qvcore::MathsKeyword3}, {22, qvcore::MathsComment}, {29, qvcore::MathsIdentifier},
                 {33, qvcore::MathsNumber}};
    for (const auto& c : cases) EXPECT_EQ(editor()->GetStyleAt(c.position), c.style) << c.position;

    // The catalogue gains a function: the keyword lists follow.
    provider.info->functions->addFunction(function("cos", "cos(x)", ""));
    provider.changed();
    editor()->Colourise(0, -1);
    ASSERT_TRUE(runLoopUntil([&] { return editor()->GetStyleAt(29) == qvcore::MathsKeyword1; }, 30s));

    const auto colour = [&](int slot) { return vorn::gui::wx::toWxColour(editor()->colourScheme().activeColour(slot)); };
    EXPECT_EQ(editor()->StyleGetForeground(qvcore::MathsKeyword1), colour(10));
    EXPECT_EQ(editor()->StyleGetForeground(qvcore::MathsDollarDigits), colour(12));
    EXPECT_EQ(editor()->StyleGetBackground(qvcore::MathsComment), colour(0));

    wxFont big(wxFontInfo(20).Family(wxFONTFAMILY_TELETYPE));
    for (int style = 0; style <= qvcore::MathsDollarDigits; ++style) editor()->StyleSetFont(style, big);
    editor()->Refresh();
    editor()->Update();
    runLoopFor(100ms);
    wxBitmap shot;
    vorn::gui::wx::snapshotWindow(editor(), shot, 24);
    ASSERT_TRUE(shot.IsOk());
    wxFileName::Mkdir(VORN_MATHS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    shot.SaveFile(wxString(VORN_MATHS_SCREENSHOT_FOLDER) + "/maths-script-panel.png", wxBITMAP_TYPE_PNG);
    const wxImage image = shot.ConvertToImage();
    const auto shows = [&](const wxColour& c) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue())
                    return true;
        return false;
    };
    // Functions, constants and comments each in their colour.
    EXPECT_TRUE(shows(colour(10)));
    EXPECT_TRUE(shows(colour(11)));
    EXPECT_TRUE(shows(colour(9)));
}

}  // namespace
}  // namespace yev
