// The node kinds the user places, on a real window under Xvfb: their
// registration and archive form (nested graphs with jumps both ways),
// navigation and lost targets, note editors following the graph, and the
// configuration dialogs with their junction lists.

#include "app/gui/audit/AuditDialogs.h"
#include "app/gui/audit/AuditNodes.h"
#include "app/gui/audit/AuditPainter.h"

#include "app/base/settings/ColourSettings.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// What a view does for its graphs: a window to hold their children, the
// graph it was asked to show, the messages it was asked to give.
class WindowHost : public AuditWindowHost {
public:
    // The frame is shown at once, so children placed in it can appear on screen and take the
    // keyboard focus.
    WindowHost() : frame(new wxFrame(nullptr, wxID_ANY, L"audit", wxDefaultPosition, wxSize(400, 300))) {
        frame->Show();
    }
    // Destroy() instead of delete, because wxWidgets deletes a top-level window itself once its
    // pending events are done. A test that uses a host with a graph declares the host first, so
    // the graph and its nodes go while the host still exists.
    ~WindowHost() override { frame->Destroy(); }
    wxWindow* graphWindow() override { return frame; }
    void showGraph(AuditGraph& graph) override { shown = &graph; }
    // Kept as UTF-8 std::string so that gtest can compare and print the messages.
    void showMessage(const String& text) override { messages.push_back(text.utf8_string()); }
    wxFrame* frame;
    AuditGraph* shown = nullptr;
    std::vector<std::string> messages;
};

template <class Kind>
Kind& add(AuditGraph& graph) {
    // The graph owns the node; the reference returned here dies with the node, for instance in
    // removeNode. The cast relies on addNode handing back the same object it was given.
    return static_cast<Kind&>(graph.addNode(std::make_unique<Kind>()));
}

String write(AuditGraph& graph) {
    ArchiveXml writer(Archive::Save);
    {
        // The inner block closes the element first and then the tracking, both before toString
        // asks for the text; inside toString's scope the document would still have an open
        // element.
        ArchiveTracking tracking(writer);
        ArchiveElement root(writer, L"audit_graph");
        graph.serialize(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// Mirrors write: the same tracking and the same root element name around the same serialize call,
// with the archive's mode deciding the direction. The graph passed in is filled in place, so its
// own address can serve as a jump target.
void read(AuditGraph& graph, const String& text) {
    ArchiveXml reader(Archive::Load);
    reader.fromString(text);
    ArchiveTracking tracking(reader);
    ArchiveElement root(reader, L"audit_graph");
    graph.serialize(reader);
}

TEST(AuditNodes, TheKindsAreRegisteredByClassName) {
    for (const char* name : {"AuditNodeOperator", "AuditNodeNotes", "AuditNodeSubmodule", "AuditNodeJumpModule"}) {
        std::unique_ptr<AuditNode> node(auditNodeRegistry().create(String(name)));
        // ASSERT ends the test here on a null node, since the next line dereferences it. The round
        // trip goes from a name to an object and from the object's type back to the name, which is
        // the name an archive stores.
        ASSERT_TRUE(node) << name;
        EXPECT_EQ(auditNodeRegistry().classNameForWriting(*node).utf8_string(), name);
    }
}

TEST(AuditNodes, NewNodesAre64UnitsSquareRoundedUpToTheGrid) {
    AuditGraph graph;
    graph.setZoom(2.0);  // 128 pixels, on the 5-pixel grid only when rounded up
    auto& op = add<AuditNodeOperator>(graph);
    // 64 units at zoom 2 are 128 pixels, or 25.6 grid steps of 5; rounding up to 26 steps gives
    // 130, where rounding down would give 125.
    EXPECT_EQ(op.sizePx(), std::make_pair(130, 130));
    EXPECT_TRUE(op.noTitle);
}

// A root with a module and two jumps: one in the root into the module's
// graph (stored after it), one in the module back to the root.
TEST(AuditNodes, JumpsAcrossModulesSurviveAWriteAndReadInEitherOrder) {
    AuditGraph graph;
    graph.setName(String(L"Top"));
    auto& forward = add<AuditNodeJumpModule>(graph);
    auto& module = add<AuditNodeSubmodule>(graph);
    module.setName(String(L"Fuel"));
    auto& back = add<AuditNodeJumpModule>(*module.subGraph());
    auto& op = add<AuditNodeOperator>(*module.subGraph());
    op.setText(String(L"a*b"));
    op.addJunction(AuditJunction::Input, String(L"a"));
    op.addJunction(AuditJunction::Output, String(L"out"));
    auto& note = add<AuditNodeNotes>(graph);
    note.setText(String(L"check the trims"));
    // Both targets are set after every node exists. The forward jump sits at index 0 and its
    // target inside index 1, so on reading, the reference comes before the graph it names and has
    // to be resolved later; the back jump names a graph whose reading is still under way.
    forward.setTarget(module.subGraph());
    back.setTarget(&graph);

    AuditGraph copy;
    read(copy, write(graph));
    // The count is asserted first because the lines below index the nodes; their order is the
    // order in which they were added: jump, module, note.
    ASSERT_EQ(copy.nodes().size(), 3u);
    auto* readForward = dynamic_cast<AuditNodeJumpModule*>(copy.nodes()[0].get());
    auto* readModule = dynamic_cast<AuditNodeSubmodule*>(copy.nodes()[1].get());
    auto* readNote = dynamic_cast<AuditNodeNotes*>(copy.nodes()[2].get());
    ASSERT_TRUE(readForward && readModule && readNote);
    EXPECT_EQ(readModule->name().utf8_string(), "Fuel");
    EXPECT_EQ(readModule->subGraph()->name().utf8_string(), "Fuel");
    EXPECT_EQ(readModule->subGraph()->parentGraph(), &copy);
    // Compared by address: the jump has to point into the tree just read, at the copy's own
    // subgraph and not at the graph that was written.
    EXPECT_EQ(readForward->jumpTarget(), readModule->subGraph());
    // A jump takes its title from the target graph's name, so this also shows that the link was
    // resolved.
    EXPECT_EQ(readForward->title().utf8_string(), "Fuel");
    ASSERT_EQ(readModule->subGraph()->nodes().size(), 2u);
    auto* readBack = dynamic_cast<AuditNodeJumpModule*>(readModule->subGraph()->nodes()[0].get());
    auto* readOp = dynamic_cast<AuditNodeOperator*>(readModule->subGraph()->nodes()[1].get());
    ASSERT_TRUE(readBack && readOp);
    // The target here is the root passed to read, the object the reading started with.
    EXPECT_EQ(readBack->jumpTarget(), &copy);
    EXPECT_EQ(readOp->text.utf8_string(), "a*b");
    ASSERT_EQ(readOp->junctions().size(), 2u);
    EXPECT_EQ(readNote->text().utf8_string(), "check the trims");
}

TEST(AuditNodes, AJumpWhoseTargetIsGoneShowsNoneAndReportsTheLostLink) {
    WindowHost host;
    AuditGraph graph;
    graph.setHost(&host);
    // In navigation mode activate() follows the link; without it, activating a node opens its
    // configuration dialog.
    graph.setNavigationMode(true);
    auto& jump = add<AuditNodeJumpModule>(graph);
    {
        // The block limits the reference to the module: removeNode destroys the node together with
        // its subgraph, and the jump must notice that without being told by the test.
        auto& module = add<AuditNodeSubmodule>(graph);
        module.setName(String(L"Ignition"));
        jump.setTarget(module.subGraph());
        jump.activate();
        EXPECT_EQ(host.shown, module.subGraph());
        graph.removeNode(&module);
    }
    // The jump reports null for a target that has been destroyed, so callers never get a dangling
    // graph pointer from it.
    EXPECT_EQ(jump.jumpTarget(), nullptr);
    EXPECT_EQ(jump.title().utf8_string(), "<none>");
    // Cleared because it still holds the address of the destroyed graph, and so that the check
    // after activate() can tell whether showGraph was called again.
    host.shown = nullptr;
    jump.activate();
    EXPECT_EQ(host.shown, nullptr);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Connection to the target module has been lost.");
}

TEST(AuditNodes, DoubleClicksNavigateModulesButAlwaysConfigureOperators) {
    WindowHost host;
    AuditGraph graph;
    graph.setHost(&host);
    graph.setNavigationMode(true);
    auto& module = add<AuditNodeSubmodule>(graph);
    auto& op = add<AuditNodeOperator>(graph);
    // With navigation on, a module asks the host to show its subgraph and creates no dialog. An
    // operator has no graph to go to, so the same call configures it.
    module.activate();
    EXPECT_EQ(host.shown, module.subGraph());
    EXPECT_EQ(module.dialog(), nullptr);
    op.activate();
    ASSERT_NE(op.dialog(), nullptr);
    // The event loop has to run before the dialog counts as shown, hence the wait instead of a
    // direct check.
    EXPECT_TRUE(runLoopUntil([&] { return op.dialog()->IsShown(); }));
    // Configuring again shows the same dialog.
    AuditNodeConfigDialog* first = op.dialog();
    op.configure();
    EXPECT_EQ(op.dialog(), first);
    // The same activate() call on the module now takes the other branch and opens its dialog.
    graph.setNavigationMode(false);
    module.activate();
    ASSERT_NE(module.dialog(), nullptr);
    EXPECT_EQ(module.dialog()->GetTitle(), L"Configure Submodule");
}

TEST(AuditNodes, NoteEditorsHideWithTheGraphAndComeBackWithItsNextPaint) {
    WindowHost host;
    AuditGraph graph;
    graph.setHost(&host);
    auto& note = add<AuditNodeNotes>(graph);
    note.setPosition(10, 10);
    note.setSizePx(120, 90);
    note.setText(String(L"first"));
    wxImage image(300, 200);
    // Each call draws the graph anew into the image. Drawing also has an effect on real windows:
    // it places and shows the note's editor as a child of the host's frame, which the checks below
    // depend on.
    auto paint = [&] {
        AuditPainter::Colours colours;
        colours.fill(*wxLIGHT_GREY);
        AuditPainter painter(image, graph.style, colours, *wxRED, *wxNORMAL_FONT);
        drawAuditGraph(graph, painter);
    };
    paint();
    // Looked up after a paint, since the paint is what brings the editor up.
    gui::wx::RichTextEdit* edit = note.editor();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsShown());
    EXPECT_EQ(edit->GetValue(), L"first");
    const AuditRect content = note.contentRectPx();
    // The editor covers exactly the note's content rectangle in pixels, that is, the area left for
    // the text inside the node.
    EXPECT_EQ(edit->GetRect(), wxRect(content.x, content.y, content.w, content.h));
    // Hiding applies to the embedded windows and keeps the editor object: the same pointer is
    // shown again by the next paint, with no call to setWindowsShown(true).
    graph.setWindowsShown(false);
    EXPECT_FALSE(edit->IsShown());
    paint();
    EXPECT_TRUE(edit->IsShown());
    edit->SetValue(L"typed");
    // Text set in the editor is in the note at once, without a repaint or a separate commit.
    EXPECT_EQ(note.text().utf8_string(), "typed");
}

// ---- dialogs -------------------------------------------------------------------------------------

AuditJunctionItems rows(std::initializer_list<const wchar_t*> names, int side = AuditJunction::Left) {
    // The side is taken as an int and cast, so the table of layout cases below can hold plain
    // numbers.
    AuditJunctionItems out;
    for (const wchar_t* name : names) out.emplace_back(String(name), AuditJunction::Side(side));
    return out;
}

// What a junction grid shows in a cell.
std::string cell(gui::wx::ModelGridAuto* grid, int row, int column) {
    return grid->cellText(row, column).utf8_string();
}

TEST(AuditDialogs, ProposedNamesAreTheFirstFreeOnes) {
    EXPECT_EQ(auditProposedInputName({}).utf8_string(), "a");
    // With a and c taken, the gap b is proposed and not d, the letter after the last one.
    EXPECT_EQ(auditProposedInputName(rows({L"a", L"c"})).utf8_string(), "b");
    EXPECT_EQ(auditProposedOutputName({}).utf8_string(), "out");
    EXPECT_EQ(auditProposedOutputName(rows({L"out", L"out2"})).utf8_string(), "out10");
    AuditJunctionItems all;
    // Codes 97 to 160 make 64 one-character names starting at a, as many as a junction list has
    // room for. With all of them taken there is no name left to propose and the result is empty.
    for (wchar_t c = 97; c <= 160; ++c) all.emplace_back(String(std::wstring(1, c)), AuditJunction::Left);
    EXPECT_TRUE(auditProposedInputName(all).empty());
}

TEST(AuditDialogs, TheLayoutChoiceFollowsTheSides) {
    using L = AuditJunctionLayout;
    struct Case {
        int inputSide, outputSide;
        L expected;
    };
    // A preset layout is recognised only when inputs and outputs both match it: Left with Right,
    // or Top with Bottom. Left with Top shares one side with each preset and still counts as the
    // user's own.
    const Case cases[] = {
        {AuditJunction::Left, AuditJunction::Right, L::Horizontal},
        {AuditJunction::Top, AuditJunction::Bottom, L::Vertical},
        {AuditJunction::Right, AuditJunction::Right, L::User},
        {AuditJunction::Left, AuditJunction::Top, L::User},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auditJunctionLayout(rows({L"a"}, c.inputSide), rows({L"out"}, c.outputSide)), c.expected)
            << c.inputSide << " " << c.outputSide;
    // Mixed: one input on top, one on the left.
    auto mixed = rows({L"a", L"b"});
    // Inputs spread over two sides already make the layout the user's own, here without any
    // output. Two empty lists, checked last, fall back to Horizontal.
    mixed[1].side = AuditJunction::Top;
    EXPECT_EQ(auditJunctionLayout(mixed, {}), L::User);
    EXPECT_EQ(auditJunctionLayout({}, {}), L::Horizontal);
}

TEST(AuditDialogs, ANewOperatorStartsWithTwoInputsAndAnOutput) {
    WindowHost host;
    // Declared before the dialog, so the dialog is destroyed first and the node outlives it.
    AuditNodeOperator node;
    // The last argument marks the node as new: the title says Create and the lists are seeded with
    // a, b and out, although the node itself has no junctions yet.
    AuditOperatorDialog dialog(host.frame, &node, true);
    EXPECT_EQ(dialog.GetTitle(), L"Create Operator");
    EXPECT_EQ(dialog.nameField()->GetValue(), L"x");
    ASSERT_EQ(dialog.inputGrid()->rowCount(), 2);
    EXPECT_EQ(cell(dialog.inputGrid(), 0, 0), "a");
    EXPECT_EQ(cell(dialog.inputGrid(), 1, 0), "b");
    EXPECT_EQ(cell(dialog.inputGrid(), 1, 1), "Left");
    ASSERT_EQ(dialog.outputGrid()->rowCount(), 1);
    EXPECT_EQ(cell(dialog.outputGrid(), 0, 0), "out");
    EXPECT_EQ(cell(dialog.outputGrid(), 0, 1), "Right");
    EXPECT_EQ(dialog.layoutChoice(), AuditJunctionLayout::Horizontal);
    // A new operator's Apply button starts disabled, while the dialog of an existing node has it
    // enabled. The test calls apply() directly, which does not go through the button.
    EXPECT_FALSE(dialog.applyButton()->IsEnabled());
    dialog.setNameText(String(L"max"));
    dialog.apply();
    EXPECT_EQ(node.text.utf8_string(), "max");
    // Applying creates the junctions from the rows, inputs before outputs, so the two inputs take
    // indices 0 and 1 and the output index 2.
    ASSERT_EQ(node.junctions().size(), 3u);
    EXPECT_EQ(node.junctions()[2]->name.utf8_string(), "out");
    EXPECT_EQ(node.junctions()[2]->direction, int(AuditJunction::Output));
}

TEST(AuditDialogs, AtMost64InputsAreAdded) {
    WindowHost host;
    AuditNodeOperator node;
    AuditOperatorDialog dialog(host.frame, &node, true);
    // The dialog starts with two rows, so 62 more are added up to the limit of 64. They all carry
    // the same name, as duplicates are accepted. The ASSERT in the body also ends the test if a
    // row is refused early, when the loop would otherwise never finish.
    while (dialog.inputs().size() < AuditNodeConfigDialog::kMaxRows)
        ASSERT_TRUE(dialog.addInputRow(String(L"i")));
    EXPECT_FALSE(dialog.addInputRow(String(L"more")));
    EXPECT_EQ(dialog.inputGrid()->rowCount(), 64);
    // A full list refuses an empty name as well as a given one.
    EXPECT_FALSE(dialog.addInputRow(String()));
}

TEST(AuditDialogs, ApplyingKeepsTheEdgesOfKeptRowsAndDropsDeletedOnes) {
    WindowHost host;
    AuditGraph graph;
    graph.setHost(&host);
    auto& source = add<AuditNodeOperator>(graph);
    AuditJunction& out = source.addJunction(AuditJunction::Output, String(L"out"));
    auto& op = add<AuditNodeOperator>(graph);
    AuditJunction& a = op.addJunction(AuditJunction::Input, String(L"a"));
    AuditJunction& b = op.addJunction(AuditJunction::Input, String(L"b"));
    op.addJunction(AuditJunction::Output, String(L"out"));
    // One output feeds both inputs, so deleting the row of a must take away one edge of this
    // output and leave the other.
    graph.addEdge(&out, &a);
    graph.addEdge(&out, &b);
    op.configure();
    AuditNodeConfigDialog* dialog = op.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->applyButton()->IsEnabled());
    EXPECT_EQ(dialog->GetTitle(), L"Configure Operator");
    // b first and renamed, a deleted
    auto& inputs = dialog->inputs();
    ASSERT_EQ(inputs.size(), 2u);
    // The braces copy the row before the assignment replaces the list. The copied row still
    // carries its pointer to the junction b, and that pointer, not the name or the position, ties
    // the row to the junction and its edge.
    inputs = {inputs[1]};
    inputs[0].name = String(L"bb");
    inputs[0].side = AuditJunction::Top;
    // Needed after changing the rows directly: the dialog works out its grid and layout choice
    // again from the lists. An input at the top without outputs at the bottom matches no preset,
    // so the choice becomes User.
    dialog->rowsChanged();
    EXPECT_EQ(dialog->layoutChoice(), AuditJunctionLayout::User);
    dialog->apply();
    ASSERT_EQ(op.junctions().size(), 2u);
    // The same junction object as before, now first. Applying changes kept junctions in place;
    // replacing them would lose the edges that point at them.
    EXPECT_EQ(op.junctions()[0].get(), &b);
    EXPECT_EQ(b.name.utf8_string(), "bb");
    EXPECT_EQ(b.side, int(AuditJunction::Top));
    ASSERT_EQ(graph.edges().size(), 1u);
    EXPECT_EQ(graph.edges()[0]->to, &b);
    // The edge is gone from the source's junction too, not just from the graph's list.
    EXPECT_EQ(out.edges().size(), 1u);
    // The buttons' layouts rewrite the sides in the dialog's rows; the outputs move along with the
    // inputs.
    dialog->applyVertical();
    EXPECT_EQ(dialog->layoutChoice(), AuditJunctionLayout::Vertical);
    EXPECT_EQ(cell(dialog->outputGrid(), 0, 1), "Bottom");
}

TEST(AuditDialogs, TheJunctionRowsEditNameAndSideInPlaceAndTheJunctionOnlyOnApply) {
    WindowHost host;
    AuditGraph graph;
    graph.setHost(&host);
    auto& op = add<AuditNodeOperator>(graph);
    AuditJunction& a = op.addJunction(AuditJunction::Input, String(L"a"));
    AuditJunction& b = op.addJunction(AuditJunction::Input, String(L"b"));
    op.addJunction(AuditJunction::Output, String(L"out"));
    b.side = 7;  // as a hand-edited file may hold
    op.configure();
    AuditNodeConfigDialog* dialog = op.dialog();
    ASSERT_NE(dialog, nullptr);
    // The simulated keys further down go to a real window, so the dialog must be on screen first.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    gui::wx::ModelGridAuto* grid = dialog->inputGrid();
    ASSERT_EQ(dialog->inputs().size(), 2u);
    EXPECT_EQ(dialog->inputs()[0].junction, &a);
    EXPECT_EQ(grid->model()->columnHeaderText(0, rootIndex()).utf8_string(), "Name");
    EXPECT_EQ(grid->model()->columnHeaderText(1, rootIndex()).utf8_string(), "Side");
    EXPECT_EQ(cell(grid, 1, 1), "") << "a side outside 0 to 3 shows no text";
    wxUIActionSimulator keys;

    // The name: a text edit; what is typed goes to the row at once.
    auto* name = dynamic_cast<gui::wx::TextEdit*>(grid->beginEdit(0, 0, 1));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValue(), L"a");
    // wxUIActionSimulator types into whichever window has the focus; without this wait the letters
    // could go elsewhere.
    ASSERT_TRUE(testing_support::focusAndWait(name));
    // Selecting everything makes the typing replace the old name; otherwise rpm would be added to
    // the a already there.
    name->SelectAll();
    keys.Text("rpm");
    // The keystrokes arrive through the event loop, so the row is polled until the whole word is
    // in it.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->inputs()[0].name == String(L"rpm"); }))
        << dialog->inputs()[0].name.utf8_string();
    EXPECT_EQ(a.name.utf8_string(), "a") << "the junction waits for Apply";
    EXPECT_EQ(cell(grid, 0, 0), "rpm");

    // The side: a read-only combo of the four sides carrying 0 to 3.
    auto* side = dynamic_cast<gui::wx::DataBoundComboBox<AuditJunction::Side>*>(grid->beginEdit(0, 1, 1));
    ASSERT_NE(side, nullptr);
    // The grid has one editor at a time, so the name pointer must not be used from here on.
    EXPECT_EQ(grid->editor(), side) << "opening the side closed the name editor";
    EXPECT_TRUE(side->HasFlag(wxCB_READONLY));
    ASSERT_EQ(side->GetCount(), 4);
    const char* const texts[] = {"Left", "Right", "Top", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(side->itemText(i).utf8_string(), texts[i]);
        // Each entry carries its enum value as client data, and the entry's index equals that
        // value: Left 0, Right 1, Top 2, Bottom 3.
        EXPECT_EQ(gui::wx::fromClientWord<AuditJunction::Side>(side->GetClientData(i)), AuditJunction::Side(i));
    }
    EXPECT_EQ(side->value(), AuditJunction::Left);
    // The letter picks the entry it starts, as the combo's key handler does
    // for the focused combo.
    wxKeyEvent letter(wxEVT_KEY_DOWN);
    // Bottom is the only one of the four entries that starts with B, so a single letter is enough
    // to pick it.
    letter.m_keyCode = 'B';
    letter.SetEventObject(side);
    side->GetEventHandler()->ProcessEvent(letter);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->inputs()[0].side == AuditJunction::Bottom; }))
        << int(dialog->inputs()[0].side);
    EXPECT_EQ(a.side, int(AuditJunction::Left)) << "the junction waits for Apply";
    EXPECT_EQ(cell(grid, 0, 1), "Bottom");
    EXPECT_EQ(dialog->layoutChoice(), AuditJunctionLayout::User) << "an input at the bottom is the user's own";

    // The out-of-range row's combo selects nothing until the user picks.
    auto* unknown = dynamic_cast<gui::wx::DataBoundComboBox<AuditJunction::Side>*>(grid->beginEdit(1, 1, 1));
    ASSERT_NE(unknown, nullptr);
    // No entry carries the value 7, so nothing is selected. Opening the editor must not write a
    // default side into the row, which the next check confirms.
    EXPECT_EQ(unknown->currentIndex(), -1);
    EXPECT_EQ(dialog->inputs()[1].side, AuditJunction::Side(7));

    dialog->apply();
    EXPECT_EQ(a.name.utf8_string(), "rpm");
    EXPECT_EQ(a.side, int(AuditJunction::Bottom));
    // Apply writes the row back as it is: an out-of-range side is neither clamped nor reset.
    EXPECT_EQ(b.side, 7) << "a row nobody edited keeps its value";
    ASSERT_EQ(op.junctions().size(), 3u);
    EXPECT_EQ(op.junctions()[0].get(), &a);
}

TEST(AuditDialogs, RenamingAModuleRenamesItsGraphOnce) {
    WindowHost host;
    AuditGraph graph;
    graph.setHost(&host);
    auto& module = add<AuditNodeSubmodule>(graph);
    int renames = 0;
    // Counts the signal from here on, so the two applies below are what it measures.
    module.subGraph()->renamed.connect([&](AuditGraph*, const String&) { ++renames; });
    module.configure();
    ASSERT_NE(module.dialog(), nullptr);
    module.dialog()->setNameText(String(L"Boost"));
    module.dialog()->apply();
    // Applying the same name a second time must not signal again, because listeners would react to
    // a rename that changed nothing.
    module.dialog()->apply();
    EXPECT_EQ(module.subGraph()->name().utf8_string(), "Boost");
    EXPECT_EQ(renames, 1);
}

TEST(AuditDialogs, AJumpDialogOffersTheTreeAndShowsNoneWithoutATarget) {
    WindowHost host;
    AuditGraph graph;
    graph.setHost(&host);
    graph.setName(String(L"Root"));
    // Added as zeta and then Alpha, the reverse of the menu order expected below, so the menu has
    // to sort by name and cannot just follow the order of insertion.
    auto& zeta = add<AuditNodeSubmodule>(graph);
    zeta.setName(String(L"zeta"));
    auto& alpha = add<AuditNodeSubmodule>(graph);
    alpha.setName(String(L"Alpha"));
    // Gives Alpha a module of its own, which turns its menu entry into a submenu; zeta stays a
    // plain entry.
    add<AuditNodeSubmodule>(*alpha.subGraph()).setName(String(L"inner"));
    auto& jump = add<AuditNodeJumpModule>(graph);
    jump.configure();
    AuditNodeConfigDialog* dialog = jump.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->GetValue(), L"<none>");
    // A jump's name comes from its target, so it is changed by choosing a target and not by
    // typing.
    EXPECT_FALSE(dialog->nameField()->IsEditable());
    wxMenu menu;
    dialog->fillJumpTargetMenu(menu);
    std::vector<std::wstring> labels;
    for (wxMenuItem* item : menu.GetMenuItems())
        labels.push_back(item->IsSeparator() ? L"-" : item->GetItemLabelText().ToStdWstring());
    // No target comes first, then the root, and after the separator the root's modules. The nested
    // inner module does not appear at this level.
    const std::vector<std::wstring> expected{L"<none>", L"Root", L"-", L"Alpha", L"zeta"};
    EXPECT_EQ(labels, expected);
    // Alpha holds a module of its own: a submenu led by Alpha itself.
    wxMenuItem* alphaItem = menu.GetMenuItems()[3];
    // A submenu's own entry cannot be chosen as a target, so the submenu repeats Alpha as its
    // first item.
    ASSERT_NE(alphaItem->GetSubMenu(), nullptr);
    EXPECT_EQ(alphaItem->GetSubMenu()->GetMenuItems()[0]->GetItemLabelText(), L"Alpha");
    // Choosing zeta, then applying, points the jump there.
    wxMenuItem* zetaItem = menu.GetMenuItems()[4];
    // Sends the choice to the menu by the item's id, as if it had been clicked, without popping
    // the menu up, which would block the test.
    wxCommandEvent choose(wxEVT_MENU, zetaItem->GetId());
    menu.ProcessEvent(choose);
    // The choice first lands in the dialog and its name field; the jump itself is checked after
    // Apply.
    EXPECT_EQ(dialog->jumpTarget(), zeta.subGraph());
    EXPECT_EQ(dialog->nameField()->GetValue(), L"zeta");
    dialog->apply();
    EXPECT_EQ(jump.jumpTarget(), zeta.subGraph());
}

TEST(AuditDialogs, ADialogWhoseNodeGoesForgetsItAndAppliesNothing) {
    WindowHost host;
    auto node = std::make_unique<AuditNodeOperator>();
    // On the heap because the dialog outlives its node here and is released with Destroy() at the
    // end, as wxWidgets expects of top-level windows.
    auto* dialog = new AuditOperatorDialog(host.frame, node.get(), false);
    dialog->Show();
    node.reset();
    EXPECT_EQ(dialog->node(), nullptr);
    // The rows have to go together with the node, since they can point at junctions that the node
    // owned.
    EXPECT_TRUE(dialog->inputs().empty());
    // Without a node there is nothing to write to, and apply() just closes the dialog.
    dialog->apply();
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
}

TEST(AuditDialogs, TheLayoutPreviewsShowTheirSidesAndApplyThem) {
    ColourSettings colours(false);  // the user's audit colours
    const wxBitmap horizontal = AuditNodeConfigDialog::renderPreview(AuditJunctionLayout::Horizontal, 1.0);
    const wxBitmap vertical = AuditNodeConfigDialog::renderPreview(AuditJunctionLayout::Vertical, 1.0);
    ASSERT_TRUE(horizontal.IsOk() && vertical.IsOk());
    EXPECT_EQ(horizontal.GetSize(), wxSize(54, 54));
    // The preview's side is 54 pixels times the scale, so a scale of 2 gives 108.
    EXPECT_EQ(AuditNodeConfigDialog::renderPreview(AuditJunctionLayout::User, 2.0).GetSize(), wxSize(108, 108));
    // The pins sit on the sides the choice names: the middle of the left
    // edge differs between the two, the background corner does not.
    const wxImage h = horizontal.ConvertToImage(), v = vertical.ConvertToImage();
    auto differs = [&](int x, int y) {
        return h.GetRed(x, y) != v.GetRed(x, y) || h.GetGreen(x, y) != v.GetGreen(x, y) ||
               h.GetBlue(x, y) != v.GetBlue(x, y);
    };
    bool leftDiffers = false;
    // Scans column 7 near the left edge over rows 10 to 43, leaving out the corners. One differing
    // pixel is enough, so the check does not depend on the exact height of the pins.
    for (int y = 10; y < 44; ++y) leftDiffers = leftDiffers || differs(7, y);
    EXPECT_TRUE(leftDiffers);
    EXPECT_FALSE(differs(0, 0));

    WindowHost host;
    AuditNodeOperator node;
    AuditOperatorDialog dialog(host.frame, &node, true);
    // The event carries the button's id and the button as its source, so it reaches the handler
    // that a real click would.
    wxCommandEvent click(wxEVT_BUTTON, dialog.previewButton(AuditJunctionLayout::Vertical)->GetId());
    click.SetEventObject(dialog.previewButton(AuditJunctionLayout::Vertical));
    dialog.previewButton(AuditJunctionLayout::Vertical)->ProcessWindowEvent(click);
    EXPECT_EQ(dialog.layoutChoice(), AuditJunctionLayout::Vertical);
    // The new operator's rows started at Left and Right; the click moves both lists, though the
    // node stays untouched until apply.
    EXPECT_EQ(cell(dialog.inputGrid(), 0, 1), "Top");
    EXPECT_EQ(cell(dialog.outputGrid(), 0, 1), "Bottom");
    EXPECT_FALSE(dialog.previewButton(AuditJunctionLayout::User)->GetToolTipText().empty());
}

}  // namespace
}  // namespace vorn
