// The formula editor under Xvfb over a definition built in code: the
// function list the maths models hold, the tool bar's insertions, the
// validation timing (the timer's own event, no waiting), the status rows
// and their icons, the tips, Apply with errors, and "Enable If..." opening
// the editor.
#include "app/gui/scripting/FormulaEditor.h"

#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/workspace/TabsView.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Table.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/maths/gui/MathScriptPanel.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using vorn::String;
namespace gw = vorn::gui::wx;
using vorn::testing_support::runLoopUntil;
using Driver = vorn::testing_support::ModalDriver<FormulaEditorDialog>;
using ObjectPicker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;

// Each test builds its own world. Members are destroyed in reverse order, so the frame, the
// editor's parent, goes first, then the session, and last the world that both draw on; keep the
// declarations in this order.
struct FormulaWorld {
    FormulaWorld() {
        // RPM_LIMIT is set before BOOST_MAX, which is not alphabetical, so the constant menu's
        // check would fail if the menu sorted the names.
        world.definition->setConstant(String(L"RPM_LIMIT"), String(L"7200"));
        world.definition->setConstant(String(L"BOOST_MAX"), String(L"1.5"));
        // The calibration's own table of constants, which sysc reads.
        world.calibration->setValueForKey(String(L"SYSTEM_CONSTANTS"),
                                          vorn::Variant(vorn::VariantMap{{String(L"RPM_LIMIT"), vorn::Variant(String(L"7200"))}}));
        // The session gets a raw pointer and the world keeps owning the ECU object, so the world
        // has to outlive the session.
        session = std::make_unique<Session>(world.ecuObject.get(), nullptr, Session::kPrivate);
        // The parent frame owns the editor as its child window, which is why a plain pointer is
        // kept and nothing here deletes it.
        editor = new FormulaEditor(frame.frame);
        frame.frame->SetSize(wxSize(900, 400));
        frame.frame->Layout();
    }

    // Copies the rows in order, so that one comparison covers both their number and their texts.
    // An empty list gives an empty vector, which is different from the single row "No Errors".
    std::vector<String> statusTexts() const {
        std::vector<String> texts;
        for (int row = 0; row < editor->statusList()->items().count(); ++row)
            texts.push_back(editor->statusList()->items().itemAt(row)->text());
        return texts;
    }
    // The row is not checked, so a caller has to know that it exists.
    gw::Icon statusIcon(int row) const {
        return editor->statusList()->items().itemAt(row)->value(vorn::IconRole).toIcon<gw::Icon>();
    }
    gw::CodeEditor& code() const { return *editor->codeField()->editor(); }
    // The first tool with the label wins. A missing label throws, which fails the test with the
    // label as its message, because a reference cannot stand for "not found".
    gw::Action& actionLabelled(const char* label) const {
        for (const auto& action : editor->actions())
            if (action->plainLabel() == String(label)) return *action;
        throw std::runtime_error(label);
    }
    // The caret is set after the text because the position counts in the new text.
    void setCaretText(const wchar_t* text, int caret) {
        code().SetText(text);
        code().GotoPos(caret);
    }

    tables_test::ItemGridWorld world;
    std::unique_ptr<Session> session;
    vorn::testing_support::TestFrame frame{"Formula editor"};
    FormulaEditor* editor = nullptr;
};

}  // namespace

TEST(FormulaEditor, TheFunctionListIsTheMathsModelWithItsHelp) {
    const yev::ConstMathFunctionModelPtr functions = formulaFunctionModel();
    // The addresses are compared, not the contents: a second call must hand out the same model.
    EXPECT_EQ(functions.get(), formulaFunctionModel().get()) << "built once";
    // This has to stop the test when it fails, because the rows read below are fixed positions in
    // a list of 31.
    ASSERT_EQ(functions->count(), 31);
    EXPECT_EQ(functions->at(0)->help, String(L"Returns the absolute value of 'x', |x|."));
    EXPECT_EQ(functions->at(14)->help, String(L"Returns the value of 'x' raised to the power 'y'.\nEquivalent to 'x ** y'."));
    // Row 25 is interp, as findText shows below. Its negative count goes with empty parentheses on
    // insertion, where the two arguments of atan2 bring a comma.
    EXPECT_EQ(functions->at(25)->argumentCount, -3);
    // The maths models' own searches over the real list.
    EXPECT_EQ(functions->findRow(String(L"ATAN2(Y, X)"), vorn::DisplayRole, 0, 30, false), 7);
    // The last argument asks for a match in exact case: the capitals find "atan2(y, x)" in row 7
    // without it and nothing with it.
    EXPECT_EQ(functions->findRow(String(L"ATAN2(Y, X)"), vorn::DisplayRole, 0, 30, true), -1);
    EXPECT_EQ(functions->findRow(String(L"Returns the table object called <name>.  The name must be surrounded with "
                                        L"single quotation marks."),
                                 vorn::ToolTipRole, 0, 30, true),
              28);
    // The searches above end at 30, the last index of 31 rows. Ending at 29 leaves the last row
    // out, and the answer is the same -1 as for a text that is nowhere.
    EXPECT_EQ(functions->findRow(String(L"channel('<name>')"), vorn::DisplayRole, 0, 29, true), -1) << "past the range";
    EXPECT_EQ(functions->findText(String(L"interp")), 25);
    EXPECT_EQ(functions->findRow(String(L"sysc(<name>)"), vorn::DisplayRole, 0, 30, true), 26);
}

// Covers the state before a session is set, then each kind of insertion. Every insertion is
// checked twice, for the text and for where the caret ends up, since the user types on from there.
TEST(FormulaEditor, StartsDisabledAndTheToolBarInsertsAtTheCaret) {
    FormulaWorld w;
    EXPECT_FALSE(w.editor->codeField()->IsEnabled());
    EXPECT_FALSE(w.editor->toolBar()->IsEnabled());
    // Guards the fixed indices below, up to 22. The first three tools insert an object, a function
    // or a constant, and the operators begin at index 3.
    ASSERT_EQ(w.editor->actions().size(), 23u);
    EXPECT_EQ(w.editor->actions()[0]->plainLabel(), String(L"Object"));
    EXPECT_EQ(w.editor->actions()[1]->plainLabel(), String(L"Function"));
    EXPECT_EQ(w.editor->actions()[2]->plainLabel(), String(L"Constant"));
    EXPECT_EQ(w.editor->actions()[3]->plainLabel(), String(L"Plus"));
    EXPECT_EQ(w.editor->actions()[22]->plainLabel(), String(L"Logical NOT"));
    EXPECT_EQ(w.editor->actions()[9]->statusText(), String(L"Insert Operator: Less Than Or Equal"));

    w.editor->setSession(w.session.get());
    w.editor->setText(String());
    EXPECT_TRUE(w.editor->codeField()->IsEnabled());
    EXPECT_TRUE(w.editor->toolBar()->IsEnabled());

    // Operators: the symbol and one blank, as the tool's trigger does it.
    w.setCaretText(L"a b", 2);
    // The caret stands between "a " and "b", so inserting "+ " gives "a + b" and moves the caret
    // from 2 to 4.
    gw::ActionEventArgs args;
    w.actionLabelled("Plus").trigger(args);
    EXPECT_EQ(w.editor->text(), String(L"a + b"));
    EXPECT_EQ(w.code().GetCurrentPos(), 4);

    const yev::ConstMathFunctionModelPtr functions = formulaFunctionModel();
    // The caret belongs just behind the opening parenthesis, ready for the first argument:
    // "atan2(" is 6 characters long, "interp(" 7 and "abs(" 4. The rows are those of the function
    // model.
    struct Case {
        int row;
        const wchar_t* inserted;
        int caret;
    } cases[] = {{7, L"atan2(, ) ", 6}, {25, L"interp() ", 7}, {0, L"abs() ", 4}};
    for (const Case& c : cases) {
        // The field is emptied for each case, because an insertion goes in at the caret and would
        // keep the text of the case before.
        w.setCaretText(L"", 0);
        w.editor->insertFunction(*functions->at(c.row));
        EXPECT_EQ(w.editor->text(), String(c.inserted));
        EXPECT_EQ(w.code().GetCurrentPos(), c.caret) << String(c.inserted);
    }

    EXPECT_EQ(w.editor->constantMenuLabels(), (std::vector<String>{String(L"RPM_LIMIT"), String(L"BOOST_MAX")}))
        << "the definition's constants in its order";
    EXPECT_EQ(w.editor->functionMenuLabels().size(), 31u);
    // The menu has the order of the model, so index 7 is atan2 in both.
    EXPECT_EQ(w.editor->functionMenuLabels()[7], String(L"atan2(y, x)"));
    w.setCaretText(L"1 + ", 4);
    w.editor->insertConstant(String(L"RPM_LIMIT"));
    // A constant gets no blank behind it, unlike a function or an object. "sysc(RPM_LIMIT)" has 15
    // characters, so the caret goes from 4 to 19.
    EXPECT_EQ(w.editor->text(), String(L"1 + sysc(RPM_LIMIT)"));
    EXPECT_EQ(w.code().GetCurrentPos(), 19);

    // The picker's choice replaces the selection.
    vorncom::Table fuel(w.world.definition.get(), String(L"Fuel"), vorncom::EcuDataRef{0x1200, 1, 0});
    w.setCaretText(L"x + y", 0);
    // Positions 4 to 5 cover just the "y". The 14 characters of "table('Fuel') " take its place,
    // which puts the caret at 18.
    w.code().SetSelection(4, 5);
    w.editor->insertObject(&fuel);
    EXPECT_EQ(w.editor->text(), String(L"x + table('Fuel') "));
    EXPECT_EQ(w.code().GetCurrentPos(), 18);
    // The word in front depends on the kind of object and not on its name: the table above and the
    // map below are both called Fuel, yet one gives table and the other map. No object gives an
    // empty text.
    EXPECT_EQ(formulaObjectReference(w.world.idle), String(L"option('Idle Control') "));
    EXPECT_EQ(formulaObjectReference(w.world.fuel), String(L"map('Fuel') "));
    EXPECT_EQ(formulaObjectReference(w.world.rpm), String(L"channel('RPM') "));
    EXPECT_EQ(formulaObjectReference(nullptr), String());
}

// Follows one burst of typing through the two ways to a validation, the timer's event and the loss
// of focus, and counts the runs at each step.
TEST(FormulaEditor, ValidationRunsOnceAfterABurstAndAtOnceOnLeavingTheField) {
    FormulaWorld w;
    w.editor->setSession(w.session.get());
    w.editor->setText(String());
    // setText validates by itself: the row is there although no event has been handled yet. Even
    // an empty formula gets its "No Errors" row.
    EXPECT_EQ(w.statusTexts(), std::vector<String>{String(L"No Errors")});
    // If both names gave the same picture, the icon checks below would pass without proving
    // anything.
    ASSERT_FALSE(gw::findThemedPng("tick.png") == gw::findThemedPng("cross.png")) << "two pictures to tell apart";
    EXPECT_TRUE(w.statusIcon(0) == gw::findThemedPng("tick.png"));
    // Setting up has already validated, so the checks below count from here and not from zero.
    const int before = w.editor->validationCount();

    // Real keys in the real field.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(&w.code()));
    // Simulated keys go to whichever window has the focus, so the code field must have it first.
    // They arrive through the event loop, hence the wait for the whole text.
    wxUIActionSimulator keys;
    keys.Text("1+2*");
    ASSERT_TRUE(runLoopUntil([&] { return w.editor->text() == String(L"1+2*"); }));
    wxTimer& timer = w.editor->validationTimer();
    EXPECT_TRUE(timer.IsRunning()) << "the first key started it";
    EXPECT_TRUE(timer.IsOneShot());
    EXPECT_EQ(timer.GetInterval(), 500);
    EXPECT_EQ(timer.GetId(), FormulaEditor::kValidationTimerId);
    EXPECT_EQ(w.editor->validationCount(), before) << "nothing before the timer";
    // The timer's own event stands for the 500 ms passing.
    timer.Stop();
    // The timer is stopped first so that its real end cannot add a second run. ProcessEvent
    // handles the event before it returns, so the count can be read on the next line.
    wxTimerEvent fired(timer);
    w.editor->GetEventHandler()->ProcessEvent(fired);
    EXPECT_EQ(w.editor->validationCount(), before + 1);
    // Stops the test before back() and row 0 are read from an empty list.
    ASSERT_FALSE(w.statusTexts().empty());
    EXPECT_NE(w.statusTexts().back(), String(L"No Errors"));
    EXPECT_TRUE(w.statusIcon(0) == gw::findThemedPng("cross.png")) << "an error row has the cross";
    EXPECT_FALSE(w.statusIcon(0) == gw::findThemedPng("tick.png"));
    EXPECT_TRUE(w.editor->hasErrors());
    EXPECT_FALSE(w.editor->codeField()->errors().empty()) << "and a mark in the field";

    // A running timer is left as it is.
    w.code().AppendText(wxT("3"));
    // The "3" completes the formula to "1+2*3" and starts the timer again. No events are handled
    // between these lines, so it cannot fire, and the count must stay where it was.
    ASSERT_TRUE(timer.IsRunning());
    w.code().AppendText(wxT(" "));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(w.editor->validationCount(), before + 1);

    // Leaving the field validates at once (and the burst's timer goes).
    auto* other = new wxTextCtrl(w.frame.frame, wxID_ANY);
    other->SetFocus();
    // The second run is the one for the lost focus; the first was the timer's event. The timer has
    // to be stopped by then, or it would validate the same text once more.
    ASSERT_TRUE(runLoopUntil([&] { return w.editor->validationCount() == before + 2; }));
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(w.statusTexts(), std::vector<String>{String(L"No Errors")}) << w.editor->text();
    EXPECT_FALSE(w.editor->hasErrors());
}

TEST(FormulaEditor, TipsAndApplyingAFormulaWithAnError) {
    FormulaWorld w;
    w.editor->setSession(w.session.get());
    w.editor->setText(String(L"sysc(RPM_LIMIT) + map('Fuel')"));
    EXPECT_EQ(w.statusTexts(), std::vector<String>{String(L"No Errors")});
    // The tips on the constant and the object function.
    EXPECT_TRUE(w.editor->codeField()->hoverText(2).StartsWith(L"System Constant:\n\nsysc")) << w.editor->codeField()->hoverText(2);
    // Position 19 is the "a" of map: "sysc(RPM_LIMIT)" takes 0 to 14 and " + " takes 15 to 17. Any
    // position within the word will do for a tip, as 2 does within sysc.
    EXPECT_TRUE(w.editor->codeField()->hoverText(19).StartsWith(L"map('<name>')\n\nReturns the map object"))
        << w.editor->codeField()->hoverText(19);

    w.editor->setText(String(L"1 +"));
    EXPECT_TRUE(w.editor->hasErrors());
    std::vector<String> applied;
    w.editor->applied.connect([&](const String& text) { applied.push_back(text); });
    // The text goes out through the applied signal before apply returns, so no event loop is
    // needed here.
    w.editor->apply();
    EXPECT_EQ(applied, std::vector<String>{String(L"1 +")}) << "errors do not block Apply";

    // Without a session nothing is checked.
    FormulaEditor lone(w.frame.frame);
    // Unlike a formula without errors, an unchecked one leaves the status list empty instead of
    // showing "No Errors".
    lone.setText(String(L"1 +"));
    EXPECT_FALSE(lone.validate());
    EXPECT_EQ(lone.statusList()->items().count(), 0);
}

// Goes through the hook that the tabs view calls, not through the dialog's class. The text is
// passed by reference, so it is both the starting formula and the place where the result arrives.
TEST(FormulaEditor, EnableIfOpensTheDialogAndApplyAndOkHandTheTextOn) {
    FormulaWorld w;
    const auto& editFormula = vorn::tabsViewHooks().editFormula;
    ASSERT_TRUE(bool(editFormula)) << "registered at start-up";
    // Sends the button's own event straight to its handler, which has finished when the call
    // returns. No mouse and no drawn window are needed.
    const auto click = [](wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    };
    std::vector<String> seen;
    {
        // The driver must stand before editFormula is called, because that call returns only after
        // the dialog has closed. The lambda runs while it is open and has to end by closing it.
        Driver driver({[&](FormulaEditorDialog* dialog) {
            seen.push_back(String(dialog->GetTitle()));
            seen.push_back(dialog->editor()->text());
            EXPECT_EQ(dialog->applyButton()->GetId(), FormulaEditorDialog::kApplyId);
            EXPECT_EQ(String(dialog->applyButton()->GetLabel()), String(L"&Apply"));
            EXPECT_FALSE(dialog->applyButton()->GetToolTipText().empty());
            EXPECT_GE(dialog->GetSize().GetWidth(), 30 * dialog->GetCharHeight());
            EXPECT_GE(dialog->GetSize().GetWidth(), dialog->editor()->toolBar()->GetBestSize().GetWidth())
                << "the whole tool bar shows";
            EXPECT_TRUE(dialog->editor()->hasErrors());
            // Apply is clicked with the old text "1 +" and OK with the new one, so the result
            // below shows that the later text replaces the earlier.
            click(dialog->applyButton());
            dialog->editor()->setText(String(L"1 + 2"));
            click(dialog->okButton());
        }});
        String text(L"1 +");
        EXPECT_TRUE(editFormula(w.frame.frame, String(L"Enable If..."), w.session.get(), text));
        EXPECT_EQ(text, String(L"1 + 2")) << "OK applies the last text";
    }
    // Also shows that the dialog opened exactly once, since each opening adds a title and a text.
    EXPECT_EQ(seen, (std::vector<String>{String(L"Enable If..."), String(L"1 +")}));
    {
        Driver driver({[&](FormulaEditorDialog* dialog) {
            // The "4" differs from the starting text, so it would show in the result if Cancel
            // handed it on.
            dialog->editor()->setText(String(L"4"));
            click(dialog->cancelButton());
        }});
        String text(L"1 +");
        EXPECT_FALSE(editFormula(w.frame.frame, String(L"Enable If..."), w.session.get(), text));
        EXPECT_EQ(text, String(L"1 +")) << "Cancel applies nothing";
    }
}

TEST(FormulaEditor, TheObjectPickerInsertsTheReferenceOfThePickedObject) {
    FormulaWorld w;
    w.editor->setSession(w.session.get());
    w.editor->setText(String(L"1 + "));
    w.code().GotoPos(4);
    std::vector<String> titles;
    {
        ObjectPicker driver({[&](VynObjectSelectDialog* dialog) {
            titles.push_back(String(dialog->GetTitle()));
            dialog->selectObject(w.world.fuel);
            dialog->EndModal(wxID_OK);
        }});
        gw::ActionEventArgs args;
        // The trigger returns only when the picker has closed, so the text can be checked straight
        // away.
        w.actionLabelled("Object").trigger(args);
    }
    EXPECT_EQ(w.editor->text(), String(L"1 + map('Fuel') "));
    // "map('Fuel') " has 12 characters, which moves the caret from 4 to 16.
    EXPECT_EQ(w.code().GetCurrentPos(), 16);
    {
        ObjectPicker driver({[&](VynObjectSelectDialog* dialog) {
            // An object is selected before the cancel, so it is the dialog's answer that decides
            // and not whether something was picked.
            dialog->selectObject(w.world.idle);
            dialog->EndModal(wxID_CANCEL);
        }});
        gw::ActionEventArgs args;
        w.actionLabelled("Object").trigger(args);
    }
    EXPECT_EQ(w.editor->text(), String(L"1 + map('Fuel') ")) << "a cancelled picker inserts nothing";
    // There is one title because only the first driver records it.
    EXPECT_EQ(titles, std::vector<String>{String(L"Select Object")});

    // Without a session no picker opens (a modal one would hang the test).
    FormulaEditor lone(w.frame.frame);
    gw::ActionEventArgs args;
    // actionLabelled searches the world's own editor, so the tool of this second editor is looked
    // up here.
    for (const auto& action : lone.actions())
        if (action->plainLabel() == String(L"Object")) action->trigger(args);
    EXPECT_EQ(lone.text(), String());
}
