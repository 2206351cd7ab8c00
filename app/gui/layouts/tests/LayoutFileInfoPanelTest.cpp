/*
 * Checks the panel that shows a layout file's details, with one plain test of how the writer
 * version is shortened and one fixture test that fills a LayoutFileInfo by hand and reads the
 * texts and the contents tree back from the panel. add() turns a nested literal into
 * LayoutContents, and rows() flattens the panel's model into indented strings, so the tree can be
 * compared with a plain list. The fixture test is one sequence on a single panel, so each step
 * starts from the state that the step before it left.
 */
#include "app/gui/layouts/LayoutFileInfoPanel.h"

#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/TreeGrid.h"

#include <wx/richtext/richtextctrl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace layout_gui_test;
using vorn::layouts::LayoutContentKind;
using vorn::layouts::LayoutContents;
using vorn::layouts::LayoutFileInfo;
using vorn::layouts::LayoutFileInfoPanel;

class LayoutFileInfoPanelTest : public LayoutGuiTest {};

// An item with the items inside it, added to contents in the file's order.
struct Item {
    const char* text;
    LayoutContentKind kind;
    std::vector<Item> children = {};
};

// Recurses between open() and close(), so the children land inside the item that is still open.
// Without the matching close() the next sibling would nest one level too deep.
void add(LayoutContents& contents, const std::vector<Item>& items) {
    for (const Item& item : items) {
        contents.open(item.kind);
        // Held in a local because setText takes pointer and length separately, and both must come
        // from the same string.
        const vorn::String text = S(item.text);
        contents.setText(text.wc_str(), text.length());
        add(contents, item.children);
        contents.close();
    }
}

// The rows of the contents tree, depth first, indented by level.
void rows(const LayoutFileInfoPanel::ContentsModel& model, const vorn::ModelIndex& parent, int depth,
          std::vector<std::string>& out) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const vorn::ModelIndex index = model.index(r, 0, parent);
        // Two spaces for each level, so Map inside the top row Fuel is written as "  Map".
        out.push_back(std::string(std::size_t(depth) * 2, ' ') + u(model.text(index, vorn::DisplayRole)));
        rows(model, index, depth + 1, out);
    }
}

TEST(LayoutFileInfoPanelVersion, FourPartsAreCutToThree) {
    // Four parts lose the last one and so do five, which leaves four; three parts, two parts and
    // an empty text stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"3.2.1.77", "3.2.1"}, {"3.2.1", "3.2.1"}, {"3.2", "3.2"}, {"1.2.3.4.5", "1.2.3.4"}, {"", ""}};
    for (const auto& [version, shown] : cases)
        EXPECT_EQ(u(LayoutFileInfoPanel::shownWriterVersion(S(version))), shown) << version;
}

TEST_F(LayoutFileInfoPanelTest, ShowsTheSummaryWithoutSidebarsAndWithWizardsLast) {
    auto* panel = new LayoutFileInfoPanel(frame);
    show(panel);
    LayoutFileInfo info;
    info.identity = vorncom::EcuIdentity::fromNameAndVersion(S("ECU1"), S("01B23"));
    info.writerVersion = S("3.2.1.77");
    info.timestamp = 133000000000000000ull;
    info.notes = S("Race set-up");
    // The wizard comes first here and last in the expected rows, and its step is not listed. The
    // sidebar disappears together with the window inside it.
    add(info.contents, {{"Setup", LayoutContentKind::Wizard, {{"step", LayoutContentKind::Tab}}},
                        {"Fuel", LayoutContentKind::Tab, {{"Map", LayoutContentKind::Window}}},
                        {"", LayoutContentKind::Sidebar, {{"Hidden", LayoutContentKind::Window}}},
                        {"Ign", LayoutContentKind::Tab}});
    panel->showInfo(info);
    EXPECT_EQ(u(panel->ecuText()), u(info.identity.displayNameOrUnknown()));
    EXPECT_FALSE(panel->dateText().empty());
    EXPECT_EQ(u(panel->versionText()), "3.2.1");
    EXPECT_EQ(u(panel->notesText()), "Race set-up");
    std::vector<std::string> shown;
    rows(panel->contents(), vorn::invalidIndex(), 0, shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"Fuel", "  Map", "Ign", "Setup"}));

    // No time stamp: no date; then clear leaves nothing.
    info.timestamp = 0;
    panel->showInfo(info);
    EXPECT_EQ(u(panel->dateText()), "");
    panel->clear();
    EXPECT_EQ(u(panel->ecuText()), "");
    EXPECT_EQ(u(panel->versionText()), "");
    EXPECT_EQ(u(panel->notesText()), "");
    EXPECT_EQ(panel->contents().rowCount(vorn::invalidIndex()), 0);

    // The values can be selected and copied, not edited.
    panel->setNotesText(S("Reading File..."));
    EXPECT_EQ(u(panel->notesText()), "Reading File...");
    wxRichTextCtrl* notes = nullptr;
    for (wxWindow* child : panel->GetChildren()) {
        if (auto* edit = dynamic_cast<wxRichTextCtrl*>(child)) notes = edit;
        if (auto* value = dynamic_cast<vorn::gui::wx::LabelSelectable*>(child)) {
            EXPECT_FALSE(value->IsEditable());
        }
    }
    // Stops the test when no rich text child was found, since the next line dereferences the
    // pointer.
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(notes->IsEditable());
}

}  // namespace
