// The generic model editor built for a table of flag combinations: grid
// kind, header, sort proxy, type-to-find, buttons with their labels, tool
// tips, layouts and gaps, the enabling rules, and the state text. The suite
// GenericModelEditorInput clicks the buttons through the X server.
#include "framework/gui/grids/GenericModelEditor.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Settings.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Two-column rows "name", "value"; inserting makes a row "new".
class EditedModel : public StandardItemModel {
public:
    // A row below 0 or past the end appends, and the parent index is ignored. The test for Add
    // relies on a valid row being kept: the new row goes in front of it.
    bool insertRow(int row, const ModelIndex&) override {
        if (row < 0 || row > count()) row = count();
        insert(row, makeRow("new", "0"));
        return true;
    }
    // The row item is only the container; the two texts are column items added to it in order.
    static StandardModelItemPtr makeRow(const std::string& a, const std::string& b) {
        const uint32_t flags = ItemSelectable | ItemEnabled;
        StandardModelItemPtr row(new StandardModelItem(flags));
        row->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(a.c_str()), flags)));
        row->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(b.c_str()), flags)));
        return row;
    }
    // Lists the rows in the order of the root model, whatever order a sort proxy shows in the
    // grid.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int r = 0; r < count(); ++r) out.push_back(text(ModelIndex(r, 0), DisplayRole).ToStdString());
        return out;
    }
};

wxBitmap square(wxColour colour) {
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// Builds a new editor for each set of flags over one model. The editor is not a child window but
// is held here, so its lifetime has to be kept in step with that of the frame.
class GenericModelEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.columnTitles = {String("Name"), String("Value")};
        // Neither ascending nor descending, so sorted rows can be told from unsorted ones.
        for (const char* name : {"c", "a", "b", "d"}) model.insert(model.count(), EditedModel::makeRow(name, "1"));
    }
    void TearDown() override {
        // The editor goes before the frame, as in make, so that it never outlives the grid and
        // buttons it refers to.
        editor.reset();
        if (frame) frame->Destroy();
        runLoopFor(10ms);
        // The default icons are shared by all editors; left set, they would replace the text
        // labels in the tests that follow.
        GenericModelEditor::setDefaultAddRemoveIcons(Icon(), Icon());
        GenericModelEditor::setDefaultUpDownIcons(Icon(), Icon());
    }
    // May be called repeatedly in a test: the previous editor and frame are replaced, but the
    // model stays, so changes to its rows carry over to the next editor.
    void make(int flags) {
        if (editor) editor.reset();
        if (frame) frame->Destroy();
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(480, 320));
        panel = new wxPanel(frame);
        editor = std::make_unique<GenericModelEditor>();
        wxSizer* sizer = editor->createGrid(panel, flags);
        panel->SetSizer(sizer);
        // The model is set only after createGrid has made the grid and, with Sortable, the proxy
        // it is shown through.
        editor->setModel(&model);
        frame->Show();
        frame->Layout();
        panel->Layout();
        // The window system may apply sizes late, and some tests measure rectangles or click, so
        // this waits until the grid has a real height.
        runLoopUntil([this] { return editor->grid()->GetSize().y > 50; }, 2s);
    }
    // Keeps a fixed order (Add, Remove, Up, Down, then the extras) and leaves out buttons that
    // were not built. The label test matches its texts by this order.
    std::vector<Button*> buttons() {
        std::vector<Button*> out;
        for (Button* b : {editor->addButton(), editor->removeButton(), editor->upButton(), editor->downButton(),
                          editor->extraButton1(), editor->extraButton2()})
            if (b) out.push_back(b);
        return out;
    }

    EditedModel model;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::unique_ptr<GenericModelEditor> editor;
};

TEST_F(GenericModelEditorTest, EachBuildFlagMakesItsPart) {
    using E = GenericModelEditor;
    struct Case {
        const char* what;
        int flags;
        bool autoGrid, header, sortProxy, findAttached, editOnKey;
        int buttons;
    };
    // Some flags affect each other: ManualColumns and StretchLastColumn each replace the automatic
    // grid, EditOnType keeps the find controller detached even with TypeToFind, and Sortable makes
    // a proxy with or without a header.
    const Case cases[] = {
        {"nothing", 0, true, false, false, false, false, 0},
        {"add remove", E::ShowAdd | E::ShowRemove, true, false, false, false, false, 2},
        {"all six", E::ShowAdd | E::ShowRemove | E::ShowUp | E::ShowDown | E::ShowExtra1 | E::ShowExtra2, true, false,
         false, false, false, 6},
        {"header", E::ShowHeader, true, true, false, false, false, 0},
        {"header sortable", E::ShowHeader | E::Sortable, true, true, true, false, false, 0},
        {"sortable alone", E::Sortable, true, false, true, false, false, 0},
        {"type to find", E::TypeToFind, true, false, false, true, false, 0},
        {"edit on type wins", E::TypeToFind | E::EditOnType, true, false, false, false, true, 0},
        {"manual columns", E::ManualColumns, false, false, false, false, false, 0},
        {"stretch last", E::StretchLastColumn | E::ShowUp, false, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.flags);
        EXPECT_EQ(dynamic_cast<ModelGridAuto*>(editor->grid()) != nullptr, c.autoGrid);
        EXPECT_EQ(editor->header() != nullptr, c.header);
        EXPECT_EQ(editor->sortProxy() != nullptr, c.sortProxy);
        // The find controller is there in every case; whether it has a grid tells if it is in use.
        EXPECT_EQ(editor->findController().grid() != nullptr, c.findAttached);
        EXPECT_EQ((editor->grid()->editTriggers() & EditOnKeystroke) != 0, c.editOnKey);
        EXPECT_EQ(static_cast<int>(buttons().size()), c.buttons);
        EXPECT_EQ(editor->rootModel(), &model);
        if (c.flags & E::StretchLastColumn) {
            EXPECT_EQ(editor->grid()->stretchColumn(), -2);
        }
        // Rows follow the model (through the proxy when there is one).
        EXPECT_EQ(editor->grid()->rowCount(), 4);
    }
    // Sortable without a header sorts by column 0 ascending.
    make(E::Sortable);
    // Read from the grid and not from the model, which still holds c, a, b, d.
    std::vector<String> shown;
    for (int r = 0; r < 4; ++r) shown.push_back(editor->grid()->cellText(r, 0));
    EXPECT_EQ(shown, (std::vector<String>{String("a"), String("b"), String("c"), String("d")}));
}

TEST_F(GenericModelEditorTest, ButtonsCarryLabelsToolTipsAndIcons) {
    using E = GenericModelEditor;
    // No default icons are set at this point, so the buttons show their texts. The ampersand marks
    // the mnemonic and is not part of the tool tip.
    make(E::ShowAdd | E::ShowRemove | E::ShowExtra1);
    EXPECT_EQ(editor->addButton()->GetLabel(), "&Add");
    EXPECT_EQ(editor->removeButton()->GetLabel(), "&Remove");
    EXPECT_EQ(editor->addButton()->GetToolTipText(), "Add");
    EXPECT_EQ(editor->removeButton()->GetToolTipText(), "Remove");
    EXPECT_EQ(editor->extraButton1()->GetLabel(), "?");
    EXPECT_EQ(editor->extraButton1()->GetToolTipText(), "");

    // With default icons: icon only, or icon and label with LabelledIcons.
    GenericModelEditor::setDefaultAddRemoveIcons(Icon(square(*wxRED)), Icon(square(*wxBLUE)));
    // The defaults must be in place before make builds the buttons below.
    GenericModelEditor::setDefaultUpDownIcons(Icon(square(*wxGREEN)), Icon(square(*wxBLACK)));
    for (bool labelled : {false, true}) {
        SCOPED_TRACE(labelled);
        make(E::ShowAdd | E::ShowRemove | E::ShowUp | E::ShowDown | (labelled ? E::LabelledIcons : 0));
        const char* labels[] = {"&Add", "&Remove", "&Up", "&Down"};
        const char* tips[] = {"Add", "Remove", "Up", "Down"};
        const std::vector<Button*> made = buttons();
        // Stops the test here if a button is absent, since the loop indexes four entries.
        ASSERT_EQ(made.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // An icon-only button has an empty label, and its tool tip is then the only text that
            // names it.
            EXPECT_EQ(made[i]->GetLabel(), labelled ? labels[i] : "");
            EXPECT_EQ(made[i]->GetToolTipText(), tips[i]);
            EXPECT_TRUE(made[i]->icon().hasSource());
        }
    }
}

TEST_F(GenericModelEditorTest, ThreeButtonLayoutsWithTheirGaps) {
    using E = GenericModelEditor;
    // Five pixels at 100 percent, scaled with integer division: 150 percent gives 750 / 100 = 7.
    const int gap = 5 * dpiScalePercent(panel ? panel : nullptr) / 100;
    const int between = defaultSpacing();

    // Beside: a column at the top right of the grid, all as wide as the widest.
    make(E::ShowAdd | E::ShowRemove);
    wxRect grid = editor->grid()->GetRect(), add = editor->addButton()->GetRect(),
           remove = editor->removeButton()->GetRect();
    // GetRight is the last pixel inside a rectangle, so one more is the first free one. A grid at
    // x 0 with width 100 ends at 99, and a gap of 5 puts the button at 105.
    EXPECT_EQ(add.x, grid.GetRight() + 1 + gap);
    EXPECT_EQ(add.y, grid.y);
    EXPECT_EQ(remove.y, add.GetBottom() + 1 + between);
    EXPECT_EQ(add.width, remove.width);

    // Below: a row under the grid, right-aligned.
    make(E::ShowAdd | E::ShowRemove | E::ButtonsBelow);
    // The rectangles are read again after each make, because it creates new windows.
    grid = editor->grid()->GetRect();
    add = editor->addButton()->GetRect();
    remove = editor->removeButton()->GetRect();
    EXPECT_EQ(add.y, grid.GetBottom() + 1 + gap);
    EXPECT_EQ(remove.x, add.GetRight() + 1 + between);
    // The last button ends on the last pixel of the client area, which is its width minus 1.
    EXPECT_EQ(remove.GetRight(), panel->GetClientSize().x - 1);

    // Above: a row over the grid, left-aligned.
    make(E::ShowAdd | E::ShowRemove | E::ButtonsAbove);
    grid = editor->grid()->GetRect();
    add = editor->addButton()->GetRect();
    EXPECT_EQ(add.x, 0);
    EXPECT_EQ(add.y, 0);
    EXPECT_EQ(grid.y, add.GetBottom() + 1 + gap);
}

TEST_F(GenericModelEditorTest, EnablingRules) {
    using E = GenericModelEditor;
    // Needs both the header and the proxy: the header's sort indicator is what sets the proxy's
    // column and mode and what disables Up and Down.
    make(E::ShowAdd | E::ShowRemove | E::ShowUp | E::ShowDown | E::ShowExtra1 | E::ShowHeader | E::Sortable);
    EXPECT_TRUE(editor->upButton()->IsEnabled());
    HeaderView* header = editor->header()->header();
    header->setSortIndicator(1, 1);  // a sorted column disables Up and Down
    EXPECT_FALSE(editor->upButton()->IsEnabled());
    EXPECT_FALSE(editor->downButton()->IsEnabled());
    EXPECT_TRUE(editor->addButton()->IsEnabled());
    EXPECT_EQ(editor->sortProxy()->sortColumn(), 1);
    EXPECT_EQ(editor->sortProxy()->sortMode(), SortAscending);
    // Direction 0 removes the sort, so the rows are in model order again and can be moved.
    header->setSortIndicator(1, 0);
    EXPECT_TRUE(editor->upButton()->IsEnabled());

    // These are plain fields; a change reaches the buttons only with the next updateButtons.
    editor->addEnabled = false;
    editor->extra1Enabled = false;
    editor->updateButtons();
    EXPECT_FALSE(editor->addButton()->IsEnabled());
    EXPECT_FALSE(editor->extraButton1()->IsEnabled());
    EXPECT_TRUE(editor->removeButton()->IsEnabled());
    // Overrides the single switches: Remove was still enabled a moment ago and is now disabled
    // with the rest.
    editor->buttonsEnabled = false;
    editor->updateButtons();
    for (Button* b : buttons()) EXPECT_FALSE(b->IsEnabled());
}

// The state text: widths and sort saved, restored into a new editor through
// a settings store in a temporary home folder.
TEST_F(GenericModelEditorTest, StateRoundTripThroughTheSettingsStore) {
    using E = GenericModelEditor;
    testing_support::TempFolder home("calvix-ge");
    // Declared after the folder and so destroyed before it, which keeps the folder in place while
    // HOME points there.
    testing_support::ScopedEnvironment environment;
    environment.set("HOME", home.str());
    // Manual columns, so that the widths set below are not fitted to the content.
    const int flags = E::ShowHeader | E::Sortable | E::ManualColumns;

    make(flags);
    // No sorted column: neither "sortcol" nor "sortmode".
    String text = editor->stateSetting(String("ge"))->get().toString();
    // indexOf gives -1 for a text that is not found, so the columns are written and the sort is
    // left out.
    EXPECT_NE(text.indexOf(String("gridcols")), -1);
    EXPECT_EQ(text.indexOf(String("sortcol")), -1);
    EXPECT_EQ(text.indexOf(String("sortmode")), -1);

    editor->grid()->setColWidth(0, 140.0f);
    editor->grid()->setColWidth(1, 90.0f);
    // Direction 2 is descending, checked below on both the header and the proxy.
    editor->header()->header()->setSortIndicator(1, 2);
    {
        // The inner block ends the writing store before a second one reads the same file.
        Settings settings(fromNativePath(home.file("user_settings.xml")));
        settings.setValue(String("editor"), editor->stateSetting(String("editor"))->get());
        settings.save();
    }

    // A fresh editor has neither the widths nor the sort, so the values checked below can only
    // come from the file.
    make(flags);
    Settings settings(fromNativePath(home.file("user_settings.xml")));
    editor->stateSetting(String("editor"))->set(settings.value(String("editor")));
    EXPECT_EQ(editor->grid()->columnAxis()->size(0), 140.0f);
    EXPECT_EQ(editor->grid()->columnAxis()->size(1), 90.0f);
    EXPECT_EQ(editor->header()->header()->sortIndicator(1), 2);
    EXPECT_EQ(editor->sortProxy()->sortColumn(), 1);
    EXPECT_EQ(editor->sortProxy()->sortMode(), SortDescending);

    // Texts without the "ge" element, or that do not read, change nothing.
    for (const wchar_t* other : {L"<other><gridcols widths=\"5;5\"/></other>", L"<ge", L""}) {
        SCOPED_TRACE(String(other));
        // Applied to the restored editor, so "unchanged" means keeping 140 and 2 and not merely
        // staying at the defaults.
        editor->stateSetting(String("editor"))->set(Variant(String(other)));
        EXPECT_EQ(editor->grid()->columnAxis()->size(0), 140.0f);
        EXPECT_EQ(editor->header()->header()->sortIndicator(1), 2);
    }
    // A state without a sort clears the indicator.
    editor->stateSetting(String("editor"))->set(Variant(String("<ge/>")));
    EXPECT_EQ(editor->header()->header()->sortIndicator(1), 0);
}

// ---- clicks through the X server -----------------------------------------------

class GenericModelEditorInput : public GenericModelEditorTest {
protected:
    // A real click, until the button has told its listeners of it (the
    // editor's first) and the work they posted has run: what the click
    // changed, or left alone, is known then.
    void click(Button* button) {
        // A failed assertion leaves only this helper: the test goes on, though it is reported as
        // failed.
        ASSERT_TRUE(testing_support::clickCentreUntilHeard(button)) << "the button heard its click";
        ASSERT_TRUE(testing_support::runPostedDelegates());
    }
    // The row is the one shown in the grid, so with a sort proxy row 0 is the first sorted row and
    // not the first of the model.
    void selectRow(int row) { editor->grid()->setSelection(ModelSelection(ModelIndex(row, -1))); }
};

TEST_F(GenericModelEditorInput, AddRemoveWorkOnTheRootModelUpDownOnTheGrid) {
    using E = GenericModelEditor;
    // AddInserts and RemoveDeletes are what make the two buttons change the model; without them a
    // click leaves the rows alone, as the next test shows.
    make(E::ShowAdd | E::ShowRemove | E::ShowUp | E::ShowDown | E::AddInserts | E::RemoveDeletes | E::ButtonsBelow);
    // Row 1 is "a", and Add puts the new row in front of it. Row 3 is then "b", which Remove takes
    // out.
    selectRow(1);
    click(editor->addButton());
    EXPECT_EQ(model.names(), (std::vector<std::string>{"c", "new", "a", "b", "d"}));
    selectRow(3);
    click(editor->removeButton());
    EXPECT_EQ(model.names(), (std::vector<std::string>{"c", "new", "a", "d"}));

    // Row 2 is "a". It moves up to row 1 and then, because the selection goes with it, two clicks
    // on Down take the same row to 2 and to 3.
    selectRow(2);
    click(editor->upButton());
    EXPECT_EQ(model.names(), (std::vector<std::string>{"c", "a", "new", "d"}));
    EXPECT_EQ(editor->grid()->selection().front().row(), 1);  // the selection follows
    click(editor->downButton());
    click(editor->downButton());
    EXPECT_EQ(model.names(), (std::vector<std::string>{"c", "new", "d", "a"}));
    EXPECT_EQ(editor->grid()->selection().front().row(), 3);

    // Through a sort proxy, Remove takes the sorted row's item from the root model.
    make(E::ShowRemove | E::RemoveDeletes | E::Sortable);
    // The model is now c, new, d, a, so "a" is shown in row 0 but stored in row 3. Removing by the
    // shown row number would have taken "c" instead.
    selectRow(0);  // "a", shown first
    click(editor->removeButton());
    EXPECT_EQ(model.names(), (std::vector<std::string>{"c", "new", "d"}));
}

TEST_F(GenericModelEditorInput, WithoutTheirFlagsTheButtonsOnlyCloseTheEditor) {
    using E = GenericModelEditor;
    // AddInserts and RemoveDeletes are absent and NoMove is set, so none of the three clicks may
    // touch the rows.
    make(E::ShowAdd | E::ShowRemove | E::ShowUp | E::NoMove | E::ButtonsBelow);
    // Row 1 has a row above it, so Up would have room to move it; the selection staying at 1 shows
    // that it did not.
    selectRow(1);
    const std::vector<std::string> before = model.names();
    click(editor->addButton());
    click(editor->removeButton());
    click(editor->upButton());
    EXPECT_EQ(model.names(), before);
    EXPECT_EQ(editor->grid()->selection().front().row(), 1);
}

}  // namespace
}  // namespace vorn::gui::wx
