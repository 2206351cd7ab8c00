/*
 * Drives PropertyGrid and PropertyGridPanel in real top-level frames and checks selection,
 * in-place editing, filtering, folding and the description area. Most tests build a Scope, which
 * owns a Sheet of six rows, puts its model into a grid and logs the selection changes. Keys go
 * straight to the grid's handlers where the logic alone counts, and through wxUIActionSimulator
 * where focus and real event delivery count. Whatever depends on the event loop is polled with
 * runLoopUntil instead of being read at once. A grid works on a pointer to its model, so a test
 * that brings its own model takes it out of the grid before that model dies.
 */
#include "framework/gui/grids/PropertyGrid.h"

#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TopLevelMapWatch.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Two categories of text properties:
//   row 0 "Engine": speed, load; row 3 "Display": colour, (help-less) mode.
struct Sheet {
    // The properties edit these strings in place, which is why tests read committed values here. A
    // deque keeps references to its elements valid when more are appended at the end; a vector
    // would move them on growth. Indices 0 to 3 belong to grid rows 1, 2, 4 and 5, as the
    // categories have no value.
    std::deque<String> values;
    // Declared after the values so that it is destroyed before them: its properties refer to those
    // strings.
    PropertyModel model;

    Sheet() { fill(); }
    // Can be called again to rebuild the same sheet from new objects. The model is cleared before
    // the strings its properties refer to. Asking twice for one category finds the first, so the
    // result is two categories and four properties, six rows in all.
    void fill() {
        model.clear();
        values.clear();
        add(model.findOrAddCategory(String("engine"), String("Engine")), "speed", "Speed", "Engine speed");
        add(model.findOrAddCategory(String("engine"), String("Engine")), "load", "Load", "Engine load");
        add(model.findOrAddCategory(String("display"), String("Display")), "colour", "Colour", "Trace colour");
        add(model.findOrAddCategory(String("display"), String("Display")), "mode", "Mode", "");
    }
    // A property's first value is its own id, so "speed" starts out holding the text "speed". The
    // string is stored first because the field is bound to its final place in the deque, not to a
    // temporary.
    void add(Property* category, const char* id, const char* label, const char* help) {
        values.emplace_back(id);
        model.addProperty(PropertyFactory::createField(values.back(),
                                                       makePropertyDescription(String(id), String(label), String(help)),
                                                       StringPropertyPolicy()),
                          category);
    }
};

// One grid in a shown frame, alone or inside a PropertyGridPanel, filled from its own Sheet. The
// selection callback captures this, so a Scope has to stay where it was built.
struct Scope {
    explicit Scope(bool panel = false) {
        installPropertyEditorHost();
        frame = new wxFrame(nullptr, wxID_ANY, "property grid", wxPoint(40, 40), wxSize(420, 360));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        if (panel) {
            gridPanel = new PropertyGridPanel(frame, 0);
            grid = gridPanel->grid();
            sizer->Add(gridPanel, 1, wxEXPAND);
        } else {
            grid = new PropertyGrid(frame, wxVSCROLL | wxHSCROLL);
            sizer->Add(grid, 1, wxEXPAND);
        }
        frame->SetSizer(sizer);
        grid->setModel(&sheet.model);
        // Connected after setModel, so the log holds nothing from the first filling. An emptied
        // selection is logged as -1, the same value current() gives for it.
        grid->selectionChanged.connect([this](ModelSelection& s) {
            log.push_back(s.isEmpty() ? -1 : s.front().row());
        });
        frame->Show();
        frame->Layout();
    }
    // The order matters: the grid lets go of the model, deleting the frame takes the child windows
    // with it, and only then is the editor host removed. The sheet is a member and so lives on
    // until this body has finished.
    ~Scope() {
        grid->setModel(nullptr);
        delete frame;
        setPropertyEditorHost(nullptr);
    }
    int current() const { return grid->selection().isEmpty() ? -1 : grid->selection().front().row(); }
    // Calls the handler directly, so it works without the keyboard focus and its effect can be
    // checked on the next line, with no event loop run between.
    void key(int code, int modifiers = wxMOD_NONE) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        grid->onKeyDown(event);
    }
    // Returns whether the event went on to the toolkit's navigation.
    bool tab(bool forward) {
        // The event is handed to the grid's handler alone. Even when it is skipped, no toolkit
        // navigation follows and the focus stays put, so a test can send several in a row.
        wxNavigationKeyEvent event;
        event.SetDirection(forward);
        event.SetFromTab(true);
        event.SetEventObject(grid);
        grid->onNavigationKey(event);
        return event.GetSkipped();
    }

    Sheet sheet;
    wxFrame* frame = nullptr;
    PropertyGrid* grid = nullptr;
    // Stays null unless the Scope was built with panel set; grid then points to the grid inside
    // this panel.
    PropertyGridPanel* gridPanel = nullptr;
    // The row of each selection change in order, with -1 for an empty selection.
    std::vector<int> log;
};

TEST(PropertyGrid, ASheetOfTwoColumnsEditedInTheValueColumn) {
    Scope s;
    EXPECT_EQ(s.grid->columnCount(), 2);
    EXPECT_EQ(s.grid->rowCount(), 6);
    EXPECT_EQ(s.grid->editTriggers(), EditOnClick | EditOnEnter);
    EXPECT_EQ(s.grid->selectionUnit(), 1);
    EXPECT_EQ(s.grid->stretchColumn(), 1);
    EXPECT_TRUE(s.grid->ellipsize());
    // Repeats the scaling in integers: at 100 percent the names get 160 pixels, at 150 percent
    // 240.
    EXPECT_EQ(int(s.grid->columnAxis()->size(0)), 160 * dpiScalePercent(s.grid) / 100);

    // Asked for column 0, the editor opens in column 1 and listens to keys.
    wxWindow* editor = s.grid->beginEdit(1, 0, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(s.grid->editColumn(), 1);
    EXPECT_EQ(s.grid->editRow(), 1);
    EXPECT_TRUE(s.grid->editorKeyListenerInstalled());
    s.grid->closeEditor(false);
    EXPECT_FALSE(s.grid->editorKeyListenerInstalled());
}

// A grid narrower than its names' width (a narrow view at a large font
// scale) gives the names at most their share of it and keeps the values in
// sight; wider again, the names take back the width they were given, the
// default one or one set since.
TEST(PropertyGrid, ANarrowGridStillShowsItsValues) {
    Scope s;
    // The default width of the names column, worked out as in the test above, so the cases below
    // scale with the display.
    const float names = float(160 * dpiScalePercent(s.grid) / 100);
    wxWindow* port = s.grid->viewport();
    struct Case {
        int frameWidth;
        float given;  // a width given to the names before; 0 for none
    };
    // Lives outside the loop because a width once given holds for the later cases too: after the
    // case that sets 100, the cases 140 and 900 are still measured against 100, not against the
    // default.
    float given = names;
    // The order is part of the test, as each case starts from the state the last one left. Narrow
    // frames come first, then a wide one to see the default return, then narrow and wide again
    // around the width of 100 set by hand.
    for (const Case& c : {Case{int(names), 0.0f}, Case{int(names * 1.4f), 0.0f}, Case{int(names) + 60, 0.0f},
                          Case{900, 0.0f}, Case{120, 0.0f}, Case{900, 100.0f}, Case{140, 0.0f}, Case{900, 0.0f}}) {
        SCOPED_TRACE("a frame " + std::to_string(c.frameWidth) + " wide, the names given " + std::to_string(c.given));
        if (c.given > 0.0f) {
            s.grid->setColWidth(0, c.given);
            given = c.given;
        }
        s.frame->SetSize(c.frameWidth, 360);
        // A window manager may apply the new frame size later, so the widths are read only once
        // the grid fills the frame's client area again.
        ASSERT_TRUE(runLoopUntil([&] { return s.grid->GetSize().x == s.frame->GetClientSize().x; }, 30s));
        const int client = port->GetClientSize().x;
        // The share is cut to whole pixels and kept at 1 or more, so even a tiny viewport expects
        // a column with some width. The names then get the smaller of this and the width they were
        // given.
        const float share = std::max(1.0f, std::floor(float(client) * PropertyGrid::kNamesShareAtMost));
        EXPECT_EQ(s.grid->columnAxis()->size(0), std::min(given, share));
        // The value cell starts inside the grid and fills the rest of it.
        const wxRect value = s.grid->clientCellRect(1, 1);
        EXPECT_LT(value.x, client);
        // A few pixels are left as slack at the right edge, since the cell need not end exactly on
        // the client border.
        EXPECT_GE(value.GetRight(), client - 4);
    }
}

TEST(PropertyGrid, PageKeysMoveOneRowAndReopenTheEditor) {
    Scope s;
    s.grid->setSelection(ModelSelection(ModelIndex(1, -1)));
    // Drops the entry made by the selection above, so the log holds only what the page keys cause.
    s.log.clear();
    struct Step {
        int key;
        int row;
    };
    // Down to the last row, one more (stays), then up to the first and one
    // more (stays).
    const std::vector<Step> steps = {{WXK_PAGEDOWN, 2}, {WXK_PAGEDOWN, 3}, {WXK_PAGEDOWN, 4}, {WXK_PAGEDOWN, 5},
                                     {WXK_PAGEDOWN, 5}, {WXK_PAGEUP, 4},   {WXK_PAGEUP, 3},   {WXK_PAGEUP, 2},
                                     {WXK_PAGEUP, 1},   {WXK_PAGEUP, 0},   {WXK_PAGEUP, 0}};
    for (const Step& step : steps) {
        s.key(step.key);
        EXPECT_EQ(s.current(), step.row);
        // Rows 0 and 3 are categories: they have no editor.
        const bool category = step.row == 0 || step.row == 3;
        // Checks both directions at once: no editor on a category, and an editor on every property
        // row. The step onto a category must therefore also close the editor of the row before it.
        ASSERT_EQ(s.grid->editor() == nullptr, category) << "row " << step.row;
        if (category) continue;
        EXPECT_EQ(s.grid->editRow(), step.row);
        EXPECT_EQ(s.grid->editColumn(), 1);
    }
    // Eleven key presses give nine entries: the second Page Down on row 5 and the second Page Up
    // on row 0 leave the selection as it is and are not logged.
    EXPECT_EQ(s.log, (std::vector<int>{2, 3, 4, 5, 4, 3, 2, 1, 0})) << "a stay is no selection change";
}

// The four Tab presses build on each other. The same key gives a different answer depending on
// whether an editor is open, so their order cannot be changed.
TEST(PropertyGrid, TabOpensShiftTabCommitsOtherwiseNavigationMovesOn) {
    Scope s;
    s.grid->setSelection(ModelSelection(ModelIndex(1, -1)));
    EXPECT_TRUE(s.tab(false)) << "Shift+Tab without an editor leaves the grid";
    EXPECT_FALSE(s.tab(true)) << "Tab opens the editor";
    auto* edit = dynamic_cast<TextEdit*>(s.grid->editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(s.tab(true)) << "Tab in an open editor moves on";
    // ChangeValue sets the text without sending a text event, so the mark that the user changed it
    // is set by hand, as typing would have to do.
    edit->ChangeValue("fast");
    edit->setModifiedByUser(true);
    EXPECT_FALSE(s.tab(false)) << "Shift+Tab closes the editor";
    EXPECT_EQ(s.grid->editor(), nullptr);
    // Value 0 is the string behind row 1, the row selected at the start.
    EXPECT_EQ(s.sheet.values[0], String("fast")) << "and commits its value";
}

TEST(PropertyGrid, KeyboardFocusSelectsTheFirstRow) {
    Scope s;
    ASSERT_TRUE(s.grid->selection().isEmpty());
    s.grid->SetFocusFromKbd();
    EXPECT_EQ(s.current(), 0);
    // Exactly one entry: taking the focus selects the row once and reports it once.
    EXPECT_EQ(s.log, (std::vector<int>{0}));
    s.grid->setSelection(ModelSelection(ModelIndex(2, -1)));
    s.grid->SetFocusFromKbd();
    EXPECT_EQ(s.current(), 2) << "an existing selection stays";
}

// Exposes the line colour the gutter is filled with.
class ProbeGrid : public PropertyGrid {
public:
    using PropertyGrid::PropertyGrid;
    wxColour lineColour() const { return toWxColour(m_lineColour); }
};

// Builds its own frame because Scope makes a plain PropertyGrid, and follows the same order: host
// first, model in, and at the end model out, frame deleted, host removed.
TEST(PropertyGrid, EveryRowHasAGutterSquareInTheLineColour) {
    installPropertyEditorHost();
    Sheet sheet;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "gutter", wxPoint(40, 40), wxSize(420, 300));
    auto* grid = new ProbeGrid(frame, wxVSCROLL | wxHSCROLL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    frame->SetSizer(sizer);
    grid->setModel(&sheet.model);
    frame->Show();
    frame->Layout();
    // Gives the shown frame time to be laid out and painted before its pixels are read.
    runLoopFor(50ms);
    wxBitmap shot;
    snapshotWindow(grid->viewport(), shot, 24);
    ASSERT_TRUE(shot.IsOk());
    const wxImage image = shot.ConvertToImage();
    for (int row : {1, 2, 4, 5}) {  // property rows: no expander over the square
        // Samples a point 2 pixels from the left edge and 3 below the row's top, which lies inside
        // the gutter square and clear of the row's border. The row offsets serve as image
        // coordinates because the grid is not scrolled.
        const int y = grid->rowAxis()->offset(row) + 3;
        ASSERT_LT(y, image.GetHeight());
        EXPECT_EQ(wxColour(image.GetRed(2, y), image.GetGreen(2, y), image.GetBlue(2, y)), grid->lineColour())
            << "row " << row;
    }
    grid->setModel(nullptr);
    delete frame;
    setPropertyEditorHost(nullptr);
}

// A global because the filter is a plain function pointer and its context is already taken by the
// model.
int g_filterCalls = 0;
// Returns true for the rows that stay, so "load" and "mode" give false and vanish. It is asked
// about categories as well; their ids match neither name, so they stay. The context must be the
// model the index belongs to.
bool hideLoadAndMode(void* context, const ModelIndex& index) {
    ++g_filterCalls;
    const String id = static_cast<PropertyModel*>(context)->text(index, UserTextRole);
    return id != String("load") && id != String("mode");
}

TEST(PropertyGrid, AFilterHidesPropertiesAndNullShowsAllAgain) {
    Scope s;
    g_filterCalls = 0;
    s.grid->setFilter(&s.sheet.model, &hideLoadAndMode);
    EXPECT_GT(g_filterCalls, 0);
    EXPECT_EQ(s.grid->rowCount(), 4);
    std::vector<std::string> shown;
    for (int r = 0; r < s.grid->rowCount(); ++r) shown.push_back(s.grid->cellText(r, 0).ToStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Engine", "Speed", "Display", "Colour"}));
    // A null filter also takes the hide proxy out of use, which the check of its source model
    // below confirms.
    s.grid->setFilter(nullptr, nullptr);
    EXPECT_EQ(s.grid->rowCount(), 6);
    EXPECT_EQ(s.grid->hideProxy().sourceModel(), nullptr);
}

TEST(PropertyGridInput, ReturnCommitsAfterTheEditorSawTheKey) {
    Scope s;
    s.grid->setSelection(ModelSelection(ModelIndex(4, -1)));
    s.grid->SetFocus();
    runLoopFor(50ms);
    s.key(WXK_RETURN);
    auto* edit = dynamic_cast<TextEdit*>(s.grid->editor());
    ASSERT_NE(edit, nullptr);
    // Simulated typing goes to whichever window has the focus, so the text may be sent only after
    // the editor has it.
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(edit); }));
    // The editor opens with the old value "colour"; with all of it selected, the typed "blue"
    // replaces it instead of being added to it.
    edit->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("blue");
    runLoopFor(50ms);
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(runLoopUntil([&] { return s.grid->editor() == nullptr; }));
    EXPECT_EQ(s.sheet.values[2], String("blue"));
    EXPECT_FALSE(s.grid->editorKeyListenerInstalled());
    EXPECT_TRUE(runLoopUntil([&] { return s.grid->HasFocus(); })) << "the grid has the focus again";
}

// An in-place editor that opens a modal dialog of its own (an object
// picker behind a "..." button) keeps its edit while the user works in the
// dialog: the dialog's pick goes through the editor. A modal dialog of
// anyone else takes the focus away as any window does, and the edit ends.
TEST(PropertyGridInput, AModalDialogOfTheEditorKeepsTheEditAndAnotherEndsIt) {
    using Driver = testing_support::ModalDriver<wxDialog>;
    struct Case {
        const char* name;
        bool ownedByEditor;
    } cases[] = {{"the editor's dialog", true}, {"another dialog", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scope s;
        ASSERT_TRUE(runLoopUntil([&] { return s.grid->IsShownOnScreen(); }));
        testing_support::PointerFocus pointer(s.frame);
        s.grid->setSelection(ModelSelection(ModelIndex(1, -1)));
        s.grid->SetFocus();
        s.key(WXK_RETURN);
        auto* edit = dynamic_cast<TextEdit*>(s.grid->editor());
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(edit); }));

        // The parent is the only difference between the two cases: a child of the editor counts as
        // part of the edit, a child of the frame does not.
        auto* dialog = new wxDialog(c.ownedByEditor ? static_cast<wxWindow*>(edit) : s.frame, wxID_ANY, "picker",
                                    wxPoint(500, 60), wxSize(260, 160));
        auto* field = new wxTextCtrl(dialog, wxID_ANY);
        auto* ok = new wxButton(dialog, wxID_OK, "OK");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(field, 0, wxEXPAND | wxALL, 8);
        sizer->Add(ok, 0, wxALL, 8);
        dialog->SetSizer(sizer);
        dialog->Layout();
        wxUIActionSimulator ui;
        bool openInDialog = false;
        // The steps run while ShowModal blocks below: move to the text field, click it, check the
        // edit, then click OK to end the dialog. The field is clicked first so that the focus is
        // surely inside the dialog when the edit is checked.
        Driver driver({[&](wxDialog*) { ui.MouseMove(field->GetScreenRect().GetPosition() + field->GetSize() / 2); },
                       [&](wxDialog*) { ui.MouseClick(); },
                       [&](wxDialog*) {
                           // The click takes effect some time later, so this step repeats until
                           // the field has the focus. Reading the editor before that could find
                           // the edit open merely because no focus change had happened yet.
                           if (wxWindow::FindFocus() != field) return Driver::stayOnThisStep();
                           openInDialog = s.grid->editor() == edit;
                           ui.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2);
                       },
                       [&](wxDialog*) { ui.MouseClick(); }});
        // An edit that ended took its window, and the dialog with it.
        wxWeakRef<wxDialog> alive(dialog);
        const int result = dialog->ShowModal();
        // Has to stop the test here: the lines below use the dialog, and its pointer would dangle
        // if the editor had taken it along.
        ASSERT_TRUE(alive) << "the dialog went with the editor while it ran";
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(openInDialog, c.ownedByEditor) << "while the user worked in the dialog";
        // The dialog goes before the last check of the edit, since in the first case it is a child
        // of the editor and closing it must leave that editor open.
        ASSERT_TRUE(vorn::testing_support::destroyAndWait(dialog));
        EXPECT_EQ(s.grid->editor() == edit, c.ownedByEditor) << "after the dialog";
        s.grid->closeEditor(false);
    }
}

TEST(PropertyGridPanel, DescriptionShowsNameIdentifierAndHelp) {
    Scope s(true);
    struct Case {
        int row;
        const char* text;
        const char* tip;
    };
    // The text is the label, the id, a blank line and the help. Without a help text, as for
    // "mode", the line breaks remain. The tip is the same without the label.
    for (const Case& c : {Case{1, "Speed\nspeed\n\nEngine speed", "speed\n\nEngine speed"},
                          Case{5, "Mode\nmode\n\n", "mode\n\n"}}) {
        s.grid->setSelection(ModelSelection(ModelIndex(c.row, -1)));
        EXPECT_EQ(s.gridPanel->description()->GetValue().ToStdString(), c.text);
        EXPECT_EQ(s.gridPanel->description()->GetToolTipText().ToStdString(), c.tip);
    }
    wxRichTextAttr name, id;
    // The last row described is "Mode\nmode\n\n", so index 1 lies in the bold label and index 7 in
    // the small id, which covers 5 to 8.
    s.gridPanel->description()->GetStyle(1, name);
    s.gridPanel->description()->GetStyle(7, id);
    EXPECT_EQ(name.GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(id.GetFontSize(), 7);
    s.grid->setSelection(ModelSelection());
    EXPECT_TRUE(s.gridPanel->description()->GetValue().empty());
    EXPECT_TRUE(s.gridPanel->description()->GetToolTipText().empty());
}

// The bottom of a position's line, in the view's own coordinates.
int lineBottomInView(RichTextEdit* edit, long position) {
    wxRect caret;
    // No caret position can be had for the index, for example before the text is laid out. The
    // caller waits for a value above 0, so it takes -1 as not ready yet.
    if (!edit->GetCaretPositionForIndex(position, caret)) return -1;
    return edit->GetLogicalPoint(caret.GetBottomLeft()).y;
}

// A long help text shows whole under the grid: the area grows with it, and
// a short one leaves the area at its first height.
TEST(PropertyGridPanel, TheDescriptionAreaHoldsTheWholeHelpText) {
    Scope s(true);
    // The client size is asked for once a window manager has framed the
    // frame (before, the toolkit takes the decorations it learns of later
    // off the size asked for), and the panel's halves are measured once the
    // frame has it.
    ASSERT_TRUE(vorn::testing_support::waitUntilPlaced(s.frame));
    const wxSize client = s.frame->FromDIP(wxSize(420, 560));
    s.frame->SetClientSize(client);
    ASSERT_TRUE(runLoopUntil([&] { return s.frame->GetClientSize() == client; })) << s.frame->GetClientSize().y;
    ASSERT_TRUE(vorn::testing_support::waitUntilPlaced(s.frame));
    s.frame->Layout();
    std::deque<String> values;
    PropertyModel model;
    // Adds without a category, so the properties themselves are rows 0 and 1 and no heading comes
    // before them.
    const auto add = [&](const char* id, const char* label, const String& help) {
        values.emplace_back(id);
        model.addProperty(PropertyFactory::createField(values.back(),
                                                       makePropertyDescription(String(id), String(label), help),
                                                       StringPropertyPolicy()));
    };
    add("proc_program", "Program",
        String("Executable / batch file to run.  For batch files, se the 'Is Batch File' property to true.  The text "
               "may hold macros: $(SequenceFolder) is the folder of the sequence, $(CalibrationFolder) the folder of "
               "the open calibration, $(Date) and $(Time) the moment the step starts, $(Step) the step's own name."));
    add("mode", "Mode", String("Short help."));
    s.grid->setModel(&model);
    RichTextEdit* description = s.gridPanel->description();
    // Taken before anything is selected; the short help at the end must bring the area back to
    // exactly this height.
    const int first = description->GetSize().y;
    s.grid->setSelection(ModelSelection(ModelIndex(0, -1)));
    ASSERT_TRUE(description->GetValue().EndsWith("the step's own name."));
    const long last = description->GetLastPosition();
    // Growing the area may take several layout passes, so the whole state is polled: the end of
    // the last line lies inside the client area and the text is not scrolled away from its top.
    EXPECT_TRUE(runLoopUntil([&] {
        const int bottom = lineBottomInView(description, last);
        return bottom > 0 && bottom <= description->GetClientSize().y && description->GetViewStart().y == 0;
    })) << "the last line's bottom at " << lineBottomInView(description, last) << " in "
        << description->GetClientSize().y;
    EXPECT_GT(description->GetSize().y, first);
    // The 1 allows for rounding when the panel's height is odd.
    EXPECT_LE(description->GetSize().y, s.gridPanel->GetClientSize().y / 2 + 1) << "the grid keeps half the panel";

    s.grid->setSelection(ModelSelection(ModelIndex(1, -1)));
    EXPECT_TRUE(runLoopUntil([&] { return description->GetSize().y == first; })) << description->GetSize().y;
    // The local model is destroyed before the Scope, so the grid is given the Scope's own model
    // back first.
    s.grid->setModel(&s.sheet.model);
}

// Another model in the grid (the Properties panel showing the next view)
// drops the selection of the old one's rows: the description never goes on
// with the old row's help, and the new row chosen shows its own.
TEST(PropertyGridPanel, AnotherModelShowsNoHelpOfTheOldRows) {
    Scope s(true);
    // Row 0 is the category "Engine", which has a description of its own.
    s.grid->setSelection(ModelSelection(ModelIndex(0, -1)));
    RichTextEdit* description = s.gridPanel->description();
    ASSERT_FALSE(description->GetValue().empty()) << "the first model's row is described";
    std::deque<String> values;
    PropertyModel model;
    values.emplace_back("x");
    model.addProperty(PropertyFactory::createField(
            values.back(), makePropertyDescription(String("other_row"), String("Other"), String("The other row's help.")),
            StringPropertyPolicy()));
    // Switched while a row is still selected, which is the case under test. Row 0 exists in both
    // models, so a selection kept by number alone would wrongly pick the new row.
    s.grid->setModel(&model);
    EXPECT_EQ(s.current(), -1) << "no row of the new model is chosen by the old selection";
    EXPECT_TRUE(description->GetValue().empty()) << description->GetValue().utf8_string();
    s.grid->setSelection(ModelSelection(ModelIndex(0, -1)));
    EXPECT_TRUE(description->GetValue().EndsWith("The other row's help.")) << description->GetValue().utf8_string();
    s.grid->setModel(&s.sheet.model);
}

// A real click on a row near the grid's foot with a long help text: the
// area grows for the text but stops below the row, which stays whole under
// the pointer where the click found it.
TEST(PropertyGridPanel, AClickedRowStaysUnderThePointerAsTheDescriptionGrows) {
    Scope s(true);
    const testing_support::TopLevelMapWatch frameMap(s.frame);
    const bool managed = testing_support::windowManagerRuns();
    s.frame->SetClientSize(s.frame->FromDIP(wxSize(420, 560)));
    s.frame->Layout();
    std::deque<String> values;
    PropertyModel model;
    const auto add = [&](const std::string& id, const std::string& label, const String& help) {
        values.emplace_back(id.c_str());
        model.addProperty(PropertyFactory::createField(
            values.back(), makePropertyDescription(String(id.c_str()), String(label.c_str()), help), StringPropertyPolicy()));
    };
    const String longHelp(
        "Executable / batch file to run.  For batch files, se the 'Is Batch File' property to true.  The text may "
        "hold macros: $(SequenceFolder) is the folder of the sequence, $(CalibrationFolder) the folder of the open "
        "calibration, $(Date) and $(Time) the moment the step starts, $(Step) the step's own name.");
    wxWindow* viewport = s.grid->viewport();
    // A window manager maps and sizes the frame on its own time: the rows
    // are counted once it has, and the grid is laid out in it.
    const int panelHeight = s.frame->FromDIP(500);
    ASSERT_TRUE(runLoopUntil(
        [&] {
            return frameMap.framed(managed) && testing_support::placedOnScreen(viewport) &&
                   s.gridPanel->GetSize() == s.frame->GetClientSize() && s.gridPanel->GetClientSize().y >= panelHeight;
        },
        30s));
    ASSERT_TRUE(testing_support::runPostedDelegates());
    // Short rows until the next one is the last wholly shown above the area.
    const int rowsShown = [&] {
        add("row0", "Row 0", String("Short help."));
        s.grid->setModel(&model);
        runLoopUntil([&] { return s.grid->clientCellRect(0, 0).height > 0 && viewport->GetClientSize().y > 0; }, 30s);
        const wxRect r = s.grid->clientCellRect(0, 0);
        return viewport->GetClientSize().y / std::max(1, r.height + 1);
    }();
    ASSERT_GT(rowsShown, 4);
    // The grid is without a model while the rows are added and then takes them all at once.
    s.grid->setModel(nullptr);
    // Row 0 is already there from the measuring. With 15 rows fitting, this adds rows 1 to 13, the
    // long help goes to row 14, and four more rows follow, so the clicked row is the last one in
    // sight but not the last of the model.
    for (int i = 1; i < rowsShown - 1; ++i)
        add("row" + std::to_string(i), "Row " + std::to_string(i), String("Short help."));
    const int programRow = rowsShown - 1;
    add("proc_program", "Program", longHelp);
    for (int i = 0; i < 4; ++i) add("tail" + std::to_string(i), "Tail " + std::to_string(i), String("Short help."));
    s.grid->setModel(&model);
    // A simulated click goes to whatever window lies under the pointer, so the frame is brought to
    // the front first.
    s.frame->Raise();
    ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(viewport));
    RichTextEdit* description = s.gridPanel->description();
    const int first = description->GetSize().y;

    const wxRect before = s.grid->clientCellRect(programRow, 1);
    ASSERT_LE(before.GetBottom(), viewport->GetClientSize().y) << "the row shows whole before the click";
    // Kept in screen coordinates, because the pointer does not move when the layout does. Turned
    // back into the viewport's coordinates after the growth, it shows which row now lies under it.
    const wxPoint pointer =
        testing_support::screenPoint(viewport, wxPoint(before.x + before.width / 2, before.y + before.height / 2));
    ASSERT_TRUE(testing_support::pointerTo(pointer));
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return description->GetValue().EndsWith("the step's own name."); }, 30s));
    ASSERT_TRUE(runLoopUntil([&] { return description->GetSize().y > first; }, 30s)) << "the area grows";
    // Lets work posted during the growth finish, so the row is measured in its final place and not
    // halfway.
    ASSERT_TRUE(testing_support::runPostedDelegates());
    const wxRect after = s.grid->clientCellRect(programRow, 1);
    EXPECT_EQ(after.y, before.y) << "the row stays where it was";
    EXPECT_LE(after.GetBottom(), viewport->GetClientSize().y) << "and shows whole";
    const wxPoint at = viewport->ScreenToClient(pointer);
    EXPECT_EQ(s.grid->indexAtClientPoint(at.x, at.y).row(), programRow) << "the row under the pointer";
    EXPECT_LE(description->GetScreenPosition().y, s.frame->GetScreenRect().GetBottom());
    // Both sides are in screen coordinates, as the description and the viewport are different
    // windows with their own origins.
    EXPECT_GT(description->GetScreenPosition().y, viewport->ClientToScreen(wxPoint(0, before.GetBottom())).y)
        << "the area stops below the row";
    s.grid->setModel(nullptr);
}

TEST(PropertyGridPanel, FoldStateIsKeptByCategoryNameAcrossRebuilds) {
    Scope s(true);
    // Folding hides the two Engine properties, so six rows become four.
    s.grid->setExpandedRow(0, false);  // Engine
    EXPECT_EQ(s.gridPanel->expandedByName().at(String("Engine")), false);
    EXPECT_EQ(s.grid->rowCount(), 4);
    s.grid->setModel(nullptr);
    // Done while the grid has no model, since it destroys every property the grid was showing.
    s.sheet.fill();  // new categories, expanded by default, same names
    s.grid->setModel(&s.sheet.model);
    // Setting the model does not fold anything by itself; the kept state is applied only by
    // restoreExpansion below.
    ASSERT_EQ(s.grid->rowCount(), 6);
    s.gridPanel->restoreExpansion();
    EXPECT_EQ(s.grid->rowCount(), 4);
    EXPECT_FALSE(s.grid->isExpandedRow(0));
    // With Engine folded, its properties take up no rows and Display moves up from row 3 to row 1.
    EXPECT_TRUE(s.grid->isExpandedRow(1)) << "Display was never folded";
}

}  // namespace
}  // namespace vorn::gui::wx
