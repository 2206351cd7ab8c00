/*
 * Checks how the panel turns a LayoutFileInfo into the texts and the contents tree a user sees.
 * One test calls the static version shortening directly. The other fills a panel inside a frame,
 * reads it back through its accessors, shows it again with a zero time stamp, clears it and then
 * inspects its child controls. Helpers build nested content items and flatten the resulting tree
 * to strings, so that order and nesting are compared together.
 */
#include "app/settings/layouts/gui/LayoutFileInfoPanel.h"

#include "app/settings/layouts/gui/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/TreeGrid.h"

#include <wx/richtext/richtextctrl.h>

#include <gtest/gtest.h>

namespace {

using namespace layout_gui_test;
using vorn::layouts::LayoutContentItem;
using vorn::layouts::LayoutFileInfo;
using vorn::layouts::LayoutFileInfoPanel;

class LayoutFileInfoPanelTest : public LayoutGuiTest {};

// The flags come in the order tab, wizard, sidebar; with all three false the item is a plain
// entry, such as "Map" inside the tab "Fuel".
LayoutContentItem item(const char* text, bool tab, bool wizard, bool sidebar, std::list<LayoutContentItem> children = {}) {
    LayoutContentItem i;
    i.text = S(text);
    i.isTab = tab;
    i.isWizard = wizard;
    i.isSidebar = sidebar;
    i.children = std::move(children);
    return i;
}

// The rows of the contents tree, depth first, indented by level.
void rows(const LayoutFileInfoPanel::ContentsModel& model, const vorn::ModelIndex& parent, int depth,
          std::vector<std::string>& out) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const vorn::ModelIndex index = model.index(r, 0, parent);
        // Two spaces per level: "Map" at depth 1 becomes "  Map". The row is added before the
        // recursion, so a parent precedes its children.
        out.push_back(std::string(std::size_t(depth) * 2, ' ') + u(model.text(index, vorn::DisplayRole)));
        rows(model, index, depth + 1, out);
    }
}

TEST(LayoutFileInfoPanelVersion, FourPartsAreCutToThree) {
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
    info.contents = {item("Setup", false, true, false, {item("step", true, false, false)}),
                     item("Fuel", true, false, false, {item("Map", false, false, false)}),
                     item("", false, false, true, {item("Hidden", false, false, false)}),
                     item("Ign", true, false, false)};
    panel->showInfo(info);
    EXPECT_EQ(u(panel->ecuText()), u(info.identity.displayNameOrUnknown()));
    EXPECT_FALSE(panel->dateText().empty());
    EXPECT_EQ(u(panel->versionText()), "3.2.1");
    EXPECT_EQ(u(panel->notesText()), "Race set-up");
    std::vector<std::string> shown;
    rows(panel->contents(), vorn::invalidIndex(), 0, shown);
    // Setup was given first but comes after both tabs, and its step is not listed. The sidebar is
    // dropped together with its child Hidden, while Fuel and Ign keep their given order.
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
    // Fatal on failure, because the next check dereferences the pointer.
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(notes->IsEditable());
}

}  // namespace
