// The file grids in a real window under the virtual display: rename in place
// through simulated keys and clicks, drops through the drop target's
// handler, menu commands with a recording opener, new folders through a
// replaced prompt, selections that survive re-listing, and the folder tree
// walking down to a path as its folders load. Temporary folders only, with
// HOME and the XDG folders pointed there.
#include "framework/gui/files/FileGrids.h"

#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vorn::gui::wx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// Stands in for the desktop's opener: launch keeps the argument vector and answers true, so the
// menu code sees a successful start while no program runs. Tests compare whole vectors in the
// order of the calls.
class RecordingLauncher : public ShellLauncher {
public:
    bool launch(const std::vector<std::string>& arguments) override {
        calls.push_back(arguments);
        return true;
    }
    std::vector<std::vector<std::string>> calls;
};

// Each test gets a fresh window with one file list in it. The listed folder and HOME are two
// separate temporary folders, so data written below HOME never shows up as rows and cannot upset
// the row counts the tests wait for.
class FileGridsInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variables are set before the grid is made, so code that looks them up while it is
        // being built already gets the temporary places.
        env.set("HOME", home.str());
        env.set("XDG_DATA_HOME", home.file("data"));
        env.set("XDG_CONFIG_HOME", home.file("config"));
        fs::create_directories(home.file("data"));
        // The launcher is one setting for the whole process. The previous one is kept so that
        // TearDown can put it back before this fixture's launcher member is destroyed.
        previousLauncher = ShellLauncher::install(&launcher);
        // The frame, the grid and the sizer are plain pointers because wxWidgets owns them: the
        // grid belongs to its parent frame, the sizer to the frame after SetSizer, and the frame
        // goes through Destroy.
        frame = new wxFrame(nullptr, wxID_ANY, "files", wxPoint(0, 0), wxSize(700, 400));
        list = new FileListGrid(frame);
        // Folders have to be listed too, so the row counts given to show include subfolders as
        // well as files.
        list->fileModel().setMode(FilesAndFolders);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
    }
    void TearDown() override {
        // The hooks outlive a test, and the installed lambdas may refer to locals of the test
        // body, which are gone by now. They are therefore reset before the event loop runs again.
        setShellMenuChooser({});
        setFolderNamePrompt({});
        ShellLauncher::install(previousLauncher);
        // Destroy only marks a top-level window for deletion, which happens when the loop is idle.
        // The short run lets that happen while the temporary folders and the environment are still
        // in place.
        frame->Destroy();
        runLoopFor(20ms);
    }
    // The tree in a window of its own, closed with the test's frame.
    FileTreeGrid* newTree() {
        // The test's frame is the parent, so destroying it in TearDown takes this window and its
        // tree along and no test has to close them.
        auto* treeFrame = new wxFrame(frame, wxID_ANY, "tree", wxPoint(0, 0), wxSize(300, 400));
        auto* tree = new FileTreeGrid(treeFrame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tree, 1, wxEXPAND);
        treeFrame->SetSizer(sizer);
        treeFrame->Show();
        treeFrame->Layout();
        return tree;
    }
    void put(const std::string& name, const std::string& content = "x") const {
        // Opening the stream truncates, so a second put of the same name replaces the content
        // instead of adding to it.
        std::ofstream(dir.file(name), std::ios::binary) << content;
    }
    // Lists the folder and waits for the rows.
    void show(int rows) {
        // Listing runs in the background: setFolder only asks for it, and the rows arrive while
        // the event loop runs. Nothing may look up a row before the wait below has ended.
        list->setFolder(ShellPath(String(wxString::FromUTF8(dir.str()))));
        // A failed ASSERT leaves only this helper and not the calling test, and it compiles only
        // because the helper returns void.
        ASSERT_TRUE(runLoopUntil([&] { return list->fileModel().rowCount(invalidIndex()) == rows; }));
        runLoopFor(50ms);
    }
    // The grid row (sorted) of a name.
    int viewRow(const char* name) {
        // Two row numberings exist. This one is the grid's own, sorted with folders first, and
        // serves selections and cell rectangles; modelRow gives the unsorted row of the underlying
        // list, which rename takes. With A.txt, b.txt and a folder z, z is row 0 here wherever the
        // listing put it.
        Model* shown = list->model();
        for (int r = 0; r < shown->rowCount(invalidIndex()); ++r)
            if (shown->text(shown->index(r, 0, invalidIndex()), DisplayRole) == String(name)) return r;
        return -1;
    }
    int modelRow(const char* name) {
        // Answers -1 while the name is not listed, so a test can also poll this until a new name
        // appears.
        FileListModel& m = list->fileModel();
        for (int r = 0; r < m.rowCount(invalidIndex()); ++r)
            if (m.item(r)->displayName == String(name)) return r;
        return -1;
    }
    void selectName(const char* name) {
        const int row = viewRow(name);
        ASSERT_GE(row, 0) << name;
        // The selection is made in the grid's sorted rows, hence viewRow and not modelRow.
        list->setSelection(ModelSelection(ModelIndex(row, INT_MAX)));
    }

    // Members are destroyed in reverse order, so env goes before the two folders whose paths it
    // was given.
    testing_support::TempFolder home{"calvix-grids-home"};
    testing_support::TempFolder dir{"calvix-grids"};
    testing_support::ScopedEnvironment env;
    RecordingLauncher launcher;
    ShellLauncher* previousLauncher = nullptr;
    wxFrame* frame = nullptr;
    FileListGrid* list = nullptr;
};

TEST_F(FileGridsInputTest, ColumnsFilterExtensionsAndFoldersFirst) {
    put("b.txt");
    put("A.txt");
    fs::create_directories(dir.file("z"));
    show(3);
    // The folder z comes first although its name sorts last, so folders are grouped ahead of the
    // files and A.txt follows in row 1.
    EXPECT_EQ(list->model()->text(list->model()->index(0, 0, invalidIndex()), DisplayRole), String(L"z"));
    EXPECT_EQ(viewRow("A.txt"), 1);
    EXPECT_EQ(list->model()->columnCount(invalidIndex()), 4);
    // Pairs of a filter and the default extension expected from it. An extension holding a
    // wildcard is passed over: "*.a*;x.hex" skips "a*" and gives "hex", while "*.*" gives nothing.
    // A pattern without a dot, such as "data", has no extension either.
    struct Case {
        const wchar_t* filter;
        const wchar_t* extension;
    } cases[] = {{L"*.cal;*.*", L"cal"}, {L"*.*", L""}, {L"", L""}, {L"*.a*;x.hex", L"hex"}, {L"data", L""}};
    for (const Case& c : cases) {
        list->setFilter(c.filter);
        // Asked straight after setFilter without running the loop, so the answer must come from
        // the filter text and not from a finished listing.
        EXPECT_EQ(list->defaultExtension(), String(c.extension)) << c.filter;
    }
}

TEST_F(FileGridsInputTest, SelectionSurvivesReListingAndOpenSignalsFollowListeners) {
    put("a.txt");
    put("b.txt");
    fs::create_directories(dir.file("sub"));
    show(3);
    selectName("b.txt");
    std::vector<ShellPath> paths;
    list->selectedPaths(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(list->firstSelectedPathText(), String(wxString::FromUTF8(dir.file("b.txt"))));
    put("0first.txt");  // sorts before b.txt: the row moves
    // Nobody asks for a refresh here: the list has to notice the new file on disk by itself.
    ASSERT_TRUE(runLoopUntil([&] { return list->fileModel().rowCount(invalidIndex()) == 4; }));
    runLoopFor(50ms);
    // Before the new file the order was sub, a.txt, b.txt; now 0first.txt is row 1 and b.txt has
    // moved from row 2 to row 3. A selection kept by row number would now name a.txt, so it has to
    // be carried over by entry.
    EXPECT_EQ(list->currentName(), String(L"b.txt"));

    std::vector<String> files, folders;
    SignalConnection f1 = list->fileOpened.connect([&](String p) { files.push_back(p); });
    SignalConnection f2 = list->folderOpened.connect([&](String p) { folders.push_back(p); });
    // The current entry is the file b.txt, which is reported through fileOpened; after sub is
    // selected, the same call reports through folderOpened.
    list->openCurrent();
    selectName("sub");
    list->openCurrent();
    EXPECT_EQ(files, std::vector<String>{String(wxString::FromUTF8(dir.file("b.txt")))});
    EXPECT_EQ(folders, std::vector<String>{String(wxString::FromUTF8(dir.file("sub")))});
    std::vector<ShellPath> entries;
    // Up to here entryOpened had no listener, and openCurrent used the file and folder signals.
    // From now on sub, still current, is reported through entryOpened alone.
    SignalConnection e = list->entryOpened.connect([&](ShellPath p) { entries.push_back(p); });
    list->openCurrent();
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(folders.size(), 1u);  // entryOpened has a listener now
}

// Keys and clicks as a user gives them, through the X server from another
// program: a click takes one file, Ctrl held down while clicking another
// adds it.
TEST_F(FileGridsInputTest, CtrlHeldThroughTheXServerAddsAClickedFile) {
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    put("a.ZolTune");
    put("b.ZolTune");
    put("c.txt");
    list->setSelectionMode(4);
    show(3);
    const auto point = [&](const char* name) {
        // xdotool works in screen coordinates, so a point inside the name cell is converted from
        // the viewport. A cell at y 40 with a height of 20 is hit at y 50, half way down.
        const wxRect r = list->clientCellRect(viewRow(name), 0);
        return list->viewport()->ClientToScreen(wxPoint(r.x + 6, r.y + r.height / 2));
    };
    const auto xdotool = [](const std::string& arguments) {
        // system returns once xdotool has ended, but this program handles the events it sent only
        // when its own loop runs. Checks after a click must therefore wait in runLoopUntil.
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    };
    const auto selected = [&] {
        std::vector<ShellPath> paths;
        list->selectedPaths(paths);
        std::vector<std::string> names;
        for (const ShellPath& p : paths) names.push_back(fs::path(p.path().utf8_string()).filename().string());
        // Sorted, so the comparisons do not depend on the order in which selectedPaths hands out
        // the entries.
        std::sort(names.begin(), names.end());
        return names;
    };
    const wxPoint a = point("a.ZolTune"), b = point("b.ZolTune");
    xdotool("mousemove " + std::to_string(a.x) + " " + std::to_string(a.y) + " click 1");
    // The first click must have taken effect before the second is sent, since Ctrl adds to a
    // selection that already exists.
    ASSERT_TRUE(runLoopUntil([&] { return selected() == std::vector<std::string>{"a.ZolTune"}; }));
    // The X server takes the moves, keys and clicks in the order given.
    xdotool("mousemove " + std::to_string(b.x) + " " + std::to_string(b.y));
    // Press and release are separate calls around the click, so the key is really held while the
    // button goes down. Without the release, Ctrl would stay pressed on the X server for whatever
    // runs next.
    xdotool("keydown ctrl");
    xdotool("click 1");
    xdotool("keyup ctrl");
    EXPECT_TRUE(runLoopUntil([&] { return selected() == std::vector<std::string>{"a.ZolTune", "b.ZolTune"}; }))
        << ::testing::PrintToString(selected());
}

TEST_F(FileGridsInputTest, EnterRenamesAndAClickElsewhereDoesNot) {
    put("old.txt", "keep");
    put("other.txt");
    show(2);
    wxUIActionSimulator sim;

    // rename counts rows in the underlying list, not in the sorted grid, so the row comes from
    // modelRow.
    list->rename(modelRow("old.txt"));
    TextEdit* editor = list->renameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue(), wxString("old.txt"));
    // The text is changed before the click elsewhere. If losing the editor applied it, a file
    // clicked.txt would appear, which the checks below look for.
    editor->SetValue("clicked.txt");
    editor->SetFocus();
    runLoopFor(50ms);
    const wxRect otherCell = list->cellRect(viewRow("other.txt"), 0);
    // On a loaded machine a click can be lost before the window is in place:
    // click again, a few times at most.
    for (int attempt = 0; attempt < 4 && list->editor(); ++attempt) {
        sim.MouseMove(list->viewport()->ClientToScreen(otherCell.GetPosition() + wxPoint(20, otherCell.height / 2)));
        sim.MouseClick();
        // The result is not checked here: a click that was lost leaves the editor open and the
        // loop tries again, for at most 4 times 3 seconds. The assertion after the loop decides.
        runLoopUntil([&] { return list->editor() == nullptr; }, 3s);
    }
    ASSERT_EQ(list->editor(), nullptr);
    // Gives a late rename time to happen; without the wait, the two checks that nothing was
    // renamed could pass too early.
    runLoopFor(100ms);
    EXPECT_TRUE(fs::exists(dir.file("old.txt")));
    EXPECT_FALSE(fs::exists(dir.file("clicked.txt")));

    list->rename(modelRow("old.txt"));
    // The first editor is closed by now, so the pointer is fetched again for the new one.
    editor = list->renameEditor();
    ASSERT_NE(editor, nullptr);
    editor->SetValue("new.txt");
    editor->SetFocus();
    editor->SetInsertionPointEnd();
    runLoopFor(50ms);
    // A simulated key goes to the window with the keyboard focus, so the focus is set and the loop
    // run before Return is sent.
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return fs::exists(dir.file("new.txt")); }, 30s));
    EXPECT_FALSE(fs::exists(dir.file("old.txt")));
    // The old content under the new name shows that the file itself was renamed, not a new one
    // made.
    EXPECT_EQ(dir.get("new.txt"), "keep");
    ASSERT_TRUE(runLoopUntil([&] { return modelRow("new.txt") >= 0; }));
}

TEST_F(FileGridsInputTest, DropsMoveIntoTheFolderAndRefuseItsOwnPlace) {
    put("a.txt");
    fs::create_directories(dir.file("sub/inner"));
    show(2);
    testing_support::TempFolder source{"calvix-grids-src"};
    source.put("one.txt", "1");
    source.put("two.txt", "2");
    source.put("three.txt", "3");
    // The viewport, not the grid, carries the drop target. Its handlers are called directly, so no
    // real drag is needed; OnDropFiles belongs to wxFileDropTarget, hence the casts below.
    auto* target = list->viewport()->GetDropTarget();
    ASSERT_NE(target, nullptr);
    auto names = [&](const char* name) {
        wxArrayString files;
        files.Add(wxString::FromUTF8(source.file(name)));
        return files;
    };
    // The cursor offers a copy whatever the source asked for.
    EXPECT_EQ(target->OnDragOver(5, 5, wxDragMove), wxDragCopy);

    // Dragged over a row, the row is highlighted; the drop goes there.
    auto over = [&](const char* name) {
        const wxRect cell = list->cellRect(viewRow(name), 0);
        EXPECT_EQ(target->OnDragOver(cell.x + 5, cell.y + cell.height / 2, wxDragMove), wxDragCopy);
        // Dragging over a row stores it as the index to drop onto. The drops below pass the
        // position 0, 0 yet end in different folders, because this stored row decides the
        // destination.
        EXPECT_EQ(list->dropOntoIndex().row(), viewRow(name));
    };
    // Onto a file row: into the folder that holds the file.
    over("a.txt");
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(target)->OnDropFiles(0, 0, names("one.txt")));
    EXPECT_EQ(dir.get("one.txt"), "1");
    // Although the cursor offered a copy, the file is gone from its source: a drop moves.
    EXPECT_FALSE(source.exists("one.txt"));
    // Onto a folder row: into that folder.
    over("sub");
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(target)->OnDropFiles(0, 0, names("two.txt")));
    EXPECT_TRUE(fs::exists(dir.file("sub/two.txt")));
    // Onto the empty area: into the listed folder.
    target->OnLeave();
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(target)->OnDropFiles(0, 0, names("three.txt")));
    EXPECT_TRUE(fs::exists(dir.file("three.txt")));

    // Refused: a file onto its own folder, a folder into itself or below it.
    wxArrayString own;
    own.Add(wxString::FromUTF8(dir.file("a.txt")));
    // OnLeave has cleared the highlighted row, so the destination is the listed folder, where
    // a.txt already lies.
    EXPECT_FALSE(static_cast<wxFileDropTarget*>(target)->OnDropFiles(0, 0, own));
    const ShellPath sub(String(wxString::FromUTF8(dir.file("sub"))));
    const ShellPath inner(String(wxString::FromUTF8(dir.file("sub/inner"))));
    // The rule is also asked directly, where an empty destination means refusal: here sub would go
    // below itself, next into itself, and last onto a path that names no folder.
    EXPECT_EQ(fileDropDestination(inner, {String(wxString::FromUTF8(dir.file("sub")))}), "");
    EXPECT_EQ(fileDropDestination(sub, {String(wxString::FromUTF8(dir.file("sub")))}), "");
    EXPECT_EQ(fileDropDestination(ShellPath(), {String(L"/tmp/x")}), "");
    EXPECT_TRUE(fs::exists(dir.file("a.txt")));
    // An existing name in the destination is never replaced.
    source.put("a.txt", "new");
    // With no row highlighted the drop aims at the listed folder, which already has an a.txt.
    list->setDropTarget(ModelIndex());
    wxArrayString clash;
    clash.Add(wxString::FromUTF8(source.file("a.txt")));
    // Both contents are compared afterwards: the existing file keeps "x", and the refused one
    // stays in its source folder with "new".
    EXPECT_FALSE(static_cast<wxFileDropTarget*>(target)->OnDropFiles(0, 0, clash));
    EXPECT_EQ(dir.get("a.txt"), "x");
    EXPECT_EQ(source.get("a.txt"), "new");
}

TEST_F(FileGridsInputTest, MenuCommandsAndNewFolders) {
    put("doc.txt");
    show(1);
    selectName("doc.txt");
    int offered = 0;
    // Takes the place of popping the menu up, which would wait for a person: it counts the entries
    // offered and answers with a command, which then runs through the normal flow.
    setShellMenuChooser([&](wxWindow*, wxMenu& menu, const wxPoint&) {
        offered = static_cast<int>(menu.GetMenuItemCount());
        return static_cast<int>(kShellCmdOpen);
    });
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, list->GetId(), wxPoint(10, 10));
    // The handler is called directly with a made-up event. The opener has been recorded by the
    // time it returns, so no loop run is needed before the checks.
    list->onContextMenu(event);
    EXPECT_GT(offered, 0);
    ASSERT_EQ(launcher.calls.size(), 1u);
    // The opener and the path are separate arguments, so a path with spaces would still arrive as
    // one.
    EXPECT_EQ(launcher.calls[0], (std::vector<std::string>{"xdg-open", dir.file("doc.txt")}));

    // The rename verb goes back to the grid's own editor.
    setShellMenuChooser([](wxWindow*, wxMenu&, const wxPoint&) { return static_cast<int>(kShellCmdRename); });
    list->onContextMenu(event);
    // showItemMenu answers false for a rename, so the caller does not list again and the editor
    // just opened stays.
    EXPECT_NE(list->renameEditor(), nullptr);
    list->closeEditor(false);

    setFolderNamePrompt([](wxWindow*) { return String(L"fresh"); });
    // The folder exists as soon as newFolder returns, but it becomes the current entry only after
    // the list has read it, so that check waits.
    list->newFolder();
    EXPECT_TRUE(fs::is_directory(dir.file("fresh")));
    ASSERT_TRUE(runLoopUntil([&] { return list->currentName() == String(L"fresh"); }));
    setFolderNamePrompt([](wxWindow*) { return String(); });
    list->newFolder();  // cancelled: nothing happens
    runLoopFor(100ms);
    // Still doc.txt and fresh: an empty name from the prompt counts as cancel.
    EXPECT_EQ(list->fileModel().rowCount(invalidIndex()), 2);
}

TEST_F(FileGridsInputTest, TheTreeWalksDownToAPathAsFoldersLoad) {
    fs::create_directories(dir.file("one/two/three"));
    FileTreeGrid* tree = newTree();
    std::vector<String> texts;
    SignalConnection c = tree->pathTextChanged.connect([&](String t) { texts.push_back(t); });
    const ShellPath target(String(wxString::FromUTF8(dir.file("one/two/three"))));
    // Folders load in the background, so the tree can only go down one level at a time as each
    // arrives. pendingSelect stays true until the target is selected, and the selection may be
    // read only after that.
    tree->setPath(target, false);
    ASSERT_TRUE(runLoopUntil([&] { return !tree->pendingSelect(); }, 20s));
    EXPECT_EQ(tree->selectedPath(), target);
    EXPECT_EQ(tree->selectedPathText(), String(wxString::FromUTF8(dir.file("one/two/three"))));
    ASSERT_FALSE(texts.empty());
    // The first text announced is already the target's, not that of a folder passed on the way
    // down.
    EXPECT_EQ(texts.front(), target.path());
    // Going up selects the parent once it is reached.
    tree->goUp();
    ASSERT_TRUE(runLoopUntil([&] { return !tree->pendingSelect(); }, 30s));
    EXPECT_EQ(tree->selectedPathText(), String(wxString::FromUTF8(dir.file("one/two"))));
    EXPECT_EQ(tree->dragFileNames(), std::vector<String>{String(wxString::FromUTF8(dir.file("one/two")))});
}

TEST_F(FileGridsInputTest, TheBackgroundMenuAndTheTreeMenuMakeFolders) {
    put("doc.txt");
    show(1);
    // Without a selection the context menu is the one of the listed folder instead of the one for
    // entries.
    list->clearSelection();
    std::vector<int> ids;
    setShellMenuChooser([&](wxWindow*, wxMenu& menu, const wxPoint&) {
        // The same chooser serves the list's and the tree's menu, so the ids of the previous menu
        // are dropped first.
        ids.clear();
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator()) ids.push_back(item->GetId());
        return static_cast<int>(kShellCmdNewFolder);
    });
    setFolderNamePrompt([](wxWindow*) { return String(L"from list"); });
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, list->GetId(), wxPoint(10, 10));
    list->onContextMenu(event);
    // Paste is in the background menu only, so finding its id shows which of the two menus was
    // built.
    EXPECT_NE(std::find(ids.begin(), ids.end(), kShellCmdPaste), ids.end()) << "the folder's own menu";
    EXPECT_TRUE(fs::is_directory(dir.file("from list")));
    ASSERT_TRUE(runLoopUntil([&] { return list->fileModel().rowCount(invalidIndex()) == 2; }));

    // The tree's menu acts on its selected folder and re-reads the tree.
    FileTreeGrid* tree = newTree();
    tree->setPath(ShellPath(String(wxString::FromUTF8(dir.str()))), true);
    // The tree's menu works on the selected folder, so the walk to it has to be over before the
    // menu is asked for.
    ASSERT_TRUE(runLoopUntil([&] { return !tree->pendingSelect(); }, 20s));
    setFolderNamePrompt([](wxWindow*) { return String(L"from tree"); });
    wxContextMenuEvent treeEvent(wxEVT_CONTEXT_MENU, tree->GetId(), wxPoint(10, 10));
    tree->onContextMenu(treeEvent);
    EXPECT_TRUE(fs::is_directory(dir.file("from tree")));
    // No loop runs between the menu and this lookup, so the tree has to know the new folder by the
    // time the handler returns.
    FileTreeNode* node = tree->fileModel().findNode(ShellPath(String(wxString::FromUTF8(dir.file("from tree")))));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value.nativePath, dir.file("from tree"));

    // A drop on the tree without a highlighted folder is refused.
    testing_support::TempFolder source{"calvix-grids-src"};
    source.put("x.txt", "x");
    wxArrayString files;
    files.Add(wxString::FromUTF8(source.file("x.txt")));
    // No OnDragOver came before, so no folder is highlighted. The list falls back to its listed
    // folder in this case; the tree has no such fallback and leaves the file where it was.
    EXPECT_FALSE(static_cast<wxFileDropTarget*>(tree->viewport()->GetDropTarget())->OnDropFiles(0, 0, files));
    EXPECT_TRUE(source.exists("x.txt"));
}

}  // namespace
}  // namespace vorn::gui::wx
