// The wizard tree: its archive form, the index by script ID and the menu
// built from it, each dumped as text against small trees.
#include "app/gui/wizards/model/UserWizardModel.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/gui/controls/Menu.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <memory>
#include <string>

namespace vorn {
namespace {

// ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
// failure here leaves the model unread, but the calling test carries on to its own checks.
void readTree(UserWizardModel& model, const std::string& text) {
    ArchiveXmlDoc in(Archive::Load);
    in.fromUtf8(text);
    ArchiveElement root(in, L"layout");
    ASSERT_TRUE(root.entered());
    model.serialize(in);
}

std::string writeTree(UserWizardModel& model) {
    ArchiveXmlDoc out(Archive::Save);
    {
        // The inner block ends root's lifetime before toUtf8 runs, so the text is taken only after
        // the layout element is done with.
        ArchiveElement root(out, L"layout");
        model.serialize(out);
    }
    std::string text;
    out.toUtf8(text);
    return text;
}

// The tree as "name(children)" lines, folders marked with "/".
std::string dumpTree(const UserWizardNode& node) {
    // The node passed in is not printed itself, only what lies below it, so passing the root gives
    // the whole tree. The separator goes between siblings only; a folder with no name and no
    // children comes out as "/()".
    std::string out;
    for (const auto& child : node.children) {
        if (!out.empty()) out += ' ';
        out += std::string(child->value.shownName().utf8_str());
        if (child->value.isFolder()) out += "/(" + dumpTree(*child) + ")";
    }
    return out;
}

std::string dumpMenu(wxMenu& menu) {
    std::string out;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (!out.empty()) out += ' ';
        // GetItemLabelText gives the label without mnemonics and accelerators, so the expected
        // strings hold plain titles.
        out += std::string(item->GetItemLabelText().utf8_str());
        if (wxMenu* sub = item->GetSubMenu()) out += "(" + dumpMenu(*sub) + ")";
    }
    return out;
}

// Title and ID go into the attributes unescaped, so callers must pass text without quotes, "&" or
// "<". An empty ID still writes script_id="", which is not the same input as a missing attribute.
std::string wizardXml(const char* title, const char* id, bool inMenu = true) {
    return std::string("<wizard title=\"") + title + "\" script_id=\"" + id + "\" show_in_menu=\"" +
           (inMenu ? "true" : "false") + "\"/>";
}

TEST(UserWizardModelTest, FoldersReadFirstAndTheTreeRoundTrips) {
    UserWizardModel model;
    readTree(model, "<layout><wizards>" + wizardXml("Top", "top") + "<folder name=\"Engine\">" +
                        wizardXml("Idle", "idle") + "<folder name=\"Deep\">" + wizardXml("Trim", "trim") +
                        "</folder></folder><folder/></wizards></layout>");
    // Top stands before Engine in the input, and Idle before Deep, yet folders lead on both
    // levels. The two top-level folders keep their own order, and the one without a name stays in
    // the tree as "/()".
    EXPECT_EQ(dumpTree(*model.root), "Engine/(Deep/(Trim) Idle) /() Top");
    UserWizardModel again;
    readTree(again, writeTree(model));
    EXPECT_EQ(dumpTree(*again.root), dumpTree(*model.root));
    // The dump shows just names and nesting; comparing the documents also covers the attributes it
    // leaves out.
    EXPECT_EQ(writeTree(again), writeTree(model));
}

TEST(UserWizardModelTest, PreOrderFindsTheFirstOfSharedIds) {
    UserWizardModel model;
    EXPECT_EQ(UserWizardModel::instance(), &model);
    readTree(model, "<layout><wizards>" + wizardXml("Outside", "a") + "<folder name=\"F\">" +
                        wizardXml("Inside", "a") + "</folder>" + wizardXml("Nameless", "") + "</wizards></layout>");
    ASSERT_TRUE(model.findWizard("a"));
    EXPECT_EQ(model.findWizard("a")->title, String(L"Inside")) << "the folder comes first after reading";
    EXPECT_FALSE(model.findWizard("A")) << "IDs compare exactly";
    EXPECT_FALSE(model.findWizard("")) << "an empty ID finds nothing";
    EXPECT_EQ(model.scriptIds(), std::vector<std::string>{"a"}) << "no entry for an empty ID";

    // Folder F took position 0 during reading, so Outside, first in the input, is now child 1.
    const UserWizardPtr outside = model.root->children[1]->value.wizard;
    ASSERT_EQ(outside->title, String(L"Outside"));
    const ModelIndex index = model.indexOfWizard(outside);
    // Both wizards carry the ID "a", and a lookup by ID would lead to Inside.
    EXPECT_EQ(model.itemNode(index)->value.wizard, outside) << "found by identity, not by ID";

    // Removed from the tree: found no more after the reset.
    const UserWizardPtr inside = model.findWizard("a");
    // A null parent stands for the root here, so this removes F together with Inside. The shared
    // pointer taken above keeps that wizard alive for the lookup that must fail.
    model.removeChild(nullptr, 0);
    model.reset();
    EXPECT_EQ(model.findWizard("a"), outside);
    EXPECT_TRUE(model.indexOfWizard(inside).isInvalid());
    EXPECT_FALSE(model.runWizard("nobody"));
}

TEST(UserWizardModelTest, IndexOfWizardLooksAtChildrenBeforeDescending) {
    UserWizardModel model;
    UserWizardItem folder;
    folder.name = L"F";
    UserWizardNode* f = model.append(folder);
    UserWizardItem shared;
    shared.wizard = std::make_shared<UserWizard>();
    // The same wizard object hangs under F and at the top level. F is the root's first child, so a
    // pre-order walk would meet the nested node first; the expected parent tells the two search
    // orders apart.
    model.append(shared, f);
    model.append(shared);
    const ModelIndex index = model.indexOfWizard(shared.wizard);
    EXPECT_EQ(model.itemNode(index)->parent, model.root.get()) << "the top-level node is found before the nested one";
}

TEST(UserWizardModelTest, AbsentElementClearsAndScriptsReadById) {
    UserWizardModel model;
    readTree(model,
             "<layout><wizards><wizard script_id=\"s\"><layout><wizard_layout><script><![CDATA[go();]]></script>"
             "</wizard_layout></layout></wizard></wizards></layout>");
    String script;
    model.readWizardScript("s", script);
    EXPECT_EQ(script, String(L"go();"));
    // The string starts with text so that an unknown ID leaving it alone can be told from one
    // clearing it.
    String untouched(L"same");
    model.readWizardScript("t", untouched);
    EXPECT_EQ(untouched, String(L"same"));
    // This reads into the model that already holds "s", so the old tree has to go even though no
    // wizards element replaces it.
    readTree(model, "<layout/>");
    EXPECT_EQ(model.root->childCount(), 0) << "a layout without wizards leaves an empty tree";
    EXPECT_FALSE(model.findWizard("s"));
}

TEST(UserWizardModelTest, MenusSkipFoldersWithoutMenuWizards) {
    struct Case {
        const char* name;
        std::string tree;
        const char* menu;
    };
    const Case cases[] = {
        {"hidden only", "<folder name=\"H\">" + wizardXml("Hid", "h", false) + "</folder>" + wizardXml("W", "w"),
         "W"},
        {"empty folder", "<folder name=\"E\"/>" + wizardXml("W", "w"), "W"},
        {"nested", "<folder name=\"Outer\"><folder name=\"Inner\">" + wizardXml("Deep", "d") + "</folder></folder>",
         "Outer(Inner(Deep))"},
        {"untitled and hidden",
         wizardXml("Shown", "s") + wizardXml("Hidden", "h", false) + wizardXml("", "u") + wizardXml("", ""),
         "Shown u Untitled Wizard"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh model and menu, so no entries carry over from the case before.
        UserWizardModel model;
        readTree(model, "<layout><wizards>" + c.tree + "</wizards></layout>");
        gui::wx::MenuPopup menu;
        BuildWizardMenu(model, menu);
        EXPECT_EQ(dumpMenu(menu), c.menu) << c.name;
    }
}

TEST(UserWizardModelTest, TipsAndTheNameColumn) {
    UserWizardModel model;
    readTree(model,
             "<layout><wizards><folder name=\"F\"/><wizard title=\"T\" script_id=\"t\"><description><![CDATA[About]]>"
             "</description></wizard></wizards></layout>");
    EXPECT_EQ(model.columnHeaderText(0, ModelIndex()), String(L"Name"));
    EXPECT_EQ(model.text(model.index(0, 0, ModelIndex()), ToolTipRole), String(L"F"));
    // A wizard's tip is the title, the ID on the next line, then a blank line and the description.
    // The folder in row 0 gives its name alone.
    EXPECT_EQ(model.text(model.index(1, 0, ModelIndex()), ToolTipRole), String(L"T\nt\n\nAbout"));
    EXPECT_EQ(model.flags(model.index(1, 0, ModelIndex())) & ItemEditable, 0u) << "no in-place editor";
}

}  // namespace
}  // namespace vorn
