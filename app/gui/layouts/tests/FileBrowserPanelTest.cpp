/*
 * Drives a real FileBrowserPanel inside a shown frame and checks what it does with typed text,
 * clicks, selections and folder changes. The fixture builds a small folder, and its signal
 * handlers gather the panel's reports in changes and activations. A test makes the panel, opens a
 * folder and waits until the rows are there, since they arrive through the event loop. It then
 * acts and reads back the name box, the current folder, the history or the chosen path.
 */
#include "app/gui/layouts/FileBrowserPanel.h"

#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/files/FileGrids.h"

#include <gtest/gtest.h>

namespace {

using namespace layout_gui_test;
using vorn::ShellPath;
using vorn::layouts::FileBrowserPanel;

class FileBrowserPanelTest : public LayoutGuiTest {
protected:
    // Gives the root four entries (two .ZolTune files, c.txt and the folder sub) and sub one file.
    // The row counts in the tests rest on this: 4 for the root unfiltered, 1 for sub.
    void SetUp() override {
        root = folder("browse");
        write("browse/a.ZolTune");
        write("browse/b.ZolTune");
        write("browse/c.txt");
        folder("browse/sub");
        write("browse/sub/inner.ZolTune");
    }
    // Connects the handlers before the panel is shown, so changes may already hold entries from
    // opening a folder. Tests that check its contents clear it first.
    FileBrowserPanel* makePanel(bool treeOnly = false) {
        auto* panel = new FileBrowserPanel(frame, treeOnly);
        panel->folderChanged.connect([this](const ShellPath& f) { changes.push_back(u(f.path())); });
        panel->itemActivated.connect([this] { ++activations; });
        show(panel);
        return panel;
    }
    // Opens the folder and waits for its rows.
    void open(FileBrowserPanel* panel, const std::string& path, int rows) {
        // The expected row count includes folders and depends on the filter left by earlier steps,
        // not just on what is on disk.
        panel->setFolder(false, false, S(path));
        waitRows(panel, rows);
    }
    // Counts the rows of fileModel(), the full path of the data, and not those of the model the
    // view shows. A timeout returns from this helper alone, so the calling test still runs on with
    // a recorded failure.
    void waitRows(FileBrowserPanel* panel, int rows) {
        vorn::gui::wx::FileListGrid* list = panel->fileList();
        ASSERT_TRUE(runLoopUntil([&] { return list->fileModel().rowCount(vorn::invalidIndex()) == rows; }))
            << "rows: " << list->fileModel().rowCount(vorn::invalidIndex());
        // Lets events still queued when the count first matches be handled before the test clicks
        // or selects.
        runLoopFor(60ms);
    }
    // Looks in column 0 of the model the list shows, because selections and cell positions are in
    // that model's rows. Gives -1 for a name that is not shown.
    static int viewRow(FileBrowserPanel* panel, const char* name) {
        vorn::Model* shown = panel->fileList()->model();
        for (int r = 0; r < shown->rowCount(vorn::invalidIndex()); ++r)
            if (shown->text(shown->index(r, 0, vorn::invalidIndex()), vorn::DisplayRole) == S(name)) return r;
        return -1;
    }
    // Collects the rows first and sets them in one call, so the new selection replaces the old
    // one. A name that is not found returns before that call and leaves the earlier selection
    // standing.
    static void select(FileBrowserPanel* panel, std::initializer_list<const char*> names) {
        vorn::ModelSelection selection;
        for (const char* name : names) {
            const int row = viewRow(panel, name);
            ASSERT_GE(row, 0) << name;
            selection.add(vorn::ModelIndex(row, INT_MAX));
        }
        panel->fileList()->setSelection(selection);
        runLoopFor(30ms);
    }
    // Raises the box's signal directly instead of sending a key, so the panel needs no keyboard
    // focus. The name is set first so that the box and the signal carry the same text.
    static void enter(FileBrowserPanel* panel, const std::string& text) {
        panel->setName(S(text));
        panel->nameBox()->enterPressed(S(text));
        runLoopFor(30ms);
    }

    std::string root;
    std::vector<std::string> changes;
    int activations = 0;
};

TEST_F(FileBrowserPanelTest, EnterWithANameAWildcardPathOrAList) {
    auto* panel = makePanel();
    open(panel, root, 4);

    // A plain name counts as accepting it, even though no file abc exists: one activation and no
    // change of folder.
    enter(panel, "abc");
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(u(panel->currentFolder()), root);

    // A wildcard path opens its folder, filters the list and empties the box.
    changes.clear();
    // The text splits at its last slash into the folder sub and the mask *.ZolTune. It is
    // navigation, so activations stays at 1.
    enter(panel, root + "/sub/*.ZolTune");
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(u(panel->currentFolder()), root + "/sub");
    EXPECT_EQ(changes, (std::vector<std::string>{root + "/sub"}));
    EXPECT_EQ(u(panel->name()), "");
    waitRows(panel, 1);

    // A list of wildcards keeps the folder and filters with both.
    open(panel, root, 3);  // still filtered with *.ZolTune: a, b and the folder
    // c.txt passes the first mask, a and b the second, and the folder sub is listed under either,
    // which makes 4 rows.
    enter(panel, "*.txt;*.ZolTune");
    EXPECT_EQ(u(panel->currentFolder()), root);
    waitRows(panel, 4);
    EXPECT_EQ(activations, 1);
}

TEST_F(FileBrowserPanelTest, DoubleClicksOpenFoldersAndAcceptFiles) {
    auto* panel = makePanel();
    open(panel, root, 4);
    // Drops the root entry that opening recorded, so that the next entry can only come from the
    // double click.
    changes.clear();
    click(cellPoint(panel->fileList(), viewRow(panel, "sub")), true);
    ASSERT_TRUE(runLoopUntil([&] { return !changes.empty(); }));
    // The next click aims at row 0, which is inner.ZolTune once sub's single row has arrived.
    waitRows(panel, 1);
    EXPECT_EQ(changes, (std::vector<std::string>{root + "/sub"}));
    EXPECT_EQ(activations, 0);

    // Away from the first double click, or the toolkit counts the presses
    // of both as one run.
    click(cellPoint(panel->fileList(), 0) + wxPoint(60, 0), true);
    ASSERT_TRUE(runLoopUntil([&] { return activations == 1; }));
    EXPECT_EQ(u(panel->name()), "inner.ZolTune");
    // Still the one change from opening sub: activating a file leaves the folder alone.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(u(panel->chosenPath(S(".ZolTune"))), root + "/sub/inner.ZolTune");
}

TEST_F(FileBrowserPanelTest, SeveralSelectedFilesAreQuoted) {
    auto* panel = makePanel();
    open(panel, root, 4);
    select(panel, {"a.ZolTune", "b.ZolTune"});
    EXPECT_EQ(u(panel->name()), "\"a.ZolTune\" \"b.ZolTune\"");
    // A folder in the selection adds nothing to the quoted names.
    select(panel, {"a.ZolTune", "b.ZolTune", "sub"});
    EXPECT_EQ(u(panel->name()), "\"a.ZolTune\" \"b.ZolTune\"");
    // A typed name to lose: selecting just a folder must leave the box as it is, while selecting
    // one file replaces it, without quotes.
    panel->setName(S("kept"));
    select(panel, {"sub"});
    EXPECT_EQ(u(panel->name()), "kept");
    select(panel, {"c.txt"});
    EXPECT_EQ(u(panel->name()), "c.txt");
}

TEST_F(FileBrowserPanelTest, CtrlClickAddsAFileAndTheNamesAreQuoted) {
    auto* panel = makePanel();
    open(panel, root, 4);
    vorn::gui::wx::FileListGrid* list = panel->fileList();
    click(cellPoint(list, viewRow(panel, "a.ZolTune")));
    ASSERT_TRUE(runLoopUntil([&] { return u(panel->name()) == "a.ZolTune"; })) << u(panel->name());

    wxUIActionSimulator ui;
    // Control stays down for later input until KeyUp. Without the release the plain click below
    // would extend the selection instead of taking one file.
    ui.KeyDown(WXK_CONTROL);
    click(cellPoint(list, viewRow(panel, "b.ZolTune")));
    ui.KeyUp(WXK_CONTROL);
    EXPECT_TRUE(runLoopUntil([&] { return u(panel->name()) == "\"a.ZolTune\" \"b.ZolTune\""; })) << u(panel->name());
    std::vector<ShellPath> selected;
    list->selectedPaths(selected);
    EXPECT_EQ(selected.size(), 2u);

    // A plain click takes one file again.
    click(cellPoint(list, viewRow(panel, "c.txt")));
    EXPECT_TRUE(runLoopUntil([&] { return u(panel->name()) == "c.txt"; })) << u(panel->name());
    selected.clear();
    list->selectedPaths(selected);
    EXPECT_EQ(selected.size(), 1u);
}

TEST_F(FileBrowserPanelTest, HistoryEdges) {
    const std::string a = folder("hist/a"), b = folder("hist/b"), c = folder("hist/c"), d = folder("hist/d");
    auto* panel = makePanel();
    // Leaves the history as a, b, c with c current at index 2. No rows are waited for, as the
    // history and the current folder are read straight after each call.
    for (const std::string& f : {a, b, c}) panel->setFolder(false, false, S(f));
    ASSERT_EQ(panel->history().size(), 3u);
    panel->goForward();  // at the newest: nothing
    EXPECT_EQ(u(panel->currentFolder()), c);
    panel->goBack();
    panel->goBack();
    EXPECT_EQ(u(panel->currentFolder()), a);
    panel->goBack();  // at the oldest: nothing
    EXPECT_EQ(u(panel->currentFolder()), a);
    EXPECT_EQ(panel->historyIndex(), 0);
    panel->goForward();
    EXPECT_EQ(u(panel->currentFolder()), b);
    EXPECT_EQ(panel->history().size(), 3u);
    // A new folder drops what was ahead.
    panel->setFolder(false, false, S(d));
    // The panel stood on b, index 1, so c is cut off and d takes its place. d is now the newest
    // entry, and going forward stays on it.
    std::vector<std::string> entries;
    for (const ShellPath& p : panel->history()) entries.push_back(u(p.path()));
    EXPECT_EQ(entries, (std::vector<std::string>{a, b, d}));
    panel->goForward();
    EXPECT_EQ(u(panel->currentFolder()), d);
}

TEST_F(FileBrowserPanelTest, SetFolderAndChosenPath) {
    auto* panel = makePanel();
    open(panel, root, 4);
    changes.clear();
    // Setting the folder that is already current reports no change.
    panel->setFolder(false, false, S(root));
    EXPECT_TRUE(changes.empty());
    // A missing folder without the question: its nearest existing parent.
    panel->setFolder(false, false, S(root + "/sub/missing/deeper"));
    EXPECT_EQ(u(panel->currentFolder()), root + "/sub");
    EXPECT_FALSE(std::filesystem::exists(root + "/sub/missing"));
    open(panel, root, 4);

    // Each row gives the typed name, the extension asked for and the full path expected. An
    // extension already there is not added twice, the existing folder sub gets none, and an
    // absolute path is not joined to the current folder. In the last row the typed tail .M1.02
    // overlaps the start of .M1.02.ZolTune, so the result is t.M1.02.ZolTune and not
    // t.M1.02.M1.02.ZolTune.
    struct Case {
        std::string typed;
        const char* extension;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", ".ZolLayout", root + "/abc.ZolLayout"},
        {"abc.ZolLayout", ".ZolLayout", root + "/abc.ZolLayout"},
        {"sub", ".ZolLayout", root + "/sub"},
        {m_home.file("else/x"), ".ZolLayout", m_home.file("else/x.ZolLayout")},
        {"t.M1.02", ".M1.02.ZolTune", root + "/t.M1.02.ZolTune"},
    };
    for (const Case& c : cases) {
        panel->setName(S(c.typed));
        EXPECT_EQ(u(panel->chosenPath(S(c.extension))), c.expected) << c.typed;
    }
    // The selected file's own name gives its full path.
    select(panel, {"a.ZolTune"});
    // The existing file keeps .ZolTune although .ZolLayout is asked for, where the unknown name
    // abc above had the extension added.
    EXPECT_EQ(u(panel->chosenPath(S(".ZolLayout"))), root + "/a.ZolTune");
}

TEST_F(FileBrowserPanelTest, PanesComeAndGoAndKeepThePlaces) {
    auto* panel = makePanel();
    EXPECT_TRUE(panel->showFolderTree());
    EXPECT_NE(panel->folderTree(), nullptr);
    // The place is added while no list window exists. The panel holds the places itself, so they
    // outlast each list window and fill the next one.
    panel->addPlace(ShellPath(S(root)));
    EXPECT_EQ(panel->placesList(), nullptr);
    panel->setShowPlaces(true);
    ASSERT_NE(panel->placesList(), nullptr);
    EXPECT_EQ(panel->placesList()->places().count(), 1);
    panel->setShowFolderTree(false);
    // Hiding a pane makes its getter return null, so a pointer taken earlier must not be used
    // after a switch.
    EXPECT_EQ(panel->folderTree(), nullptr);
    panel->setShowPlaces(false);
    EXPECT_EQ(panel->placesList(), nullptr);
    EXPECT_EQ(panel->places().count(), 1);
    panel->setShowPlaces(true);
    EXPECT_EQ(panel->placesList()->places().count(), 1);

    // The folders-only form keeps its windows whatever is asked.
    auto* treeOnly = new FileBrowserPanel(frame, true);
    treeOnly->setShowPlaces(true);
    // The option is stored and reads back as true even though no places window is made for it.
    EXPECT_TRUE(treeOnly->showPlaces());
    EXPECT_EQ(treeOnly->placesList(), nullptr);
    EXPECT_EQ(treeOnly->fileList(), nullptr);
    treeOnly->setFolder(false, false, S(root));
    // With no file list the folder itself is the answer, and the extension is not added.
    EXPECT_EQ(u(treeOnly->chosenPath(S(".x"))), root);
}

}  // namespace
