// File and folder fields with the process's chooser replaced (GTK's own
// cannot be driven under a virtual display): the dialog request record, the
// file field's browse, commit, history, drop and settings, the browse label,
// and the folder field.
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/TextElision.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// Converts to UTF-8 so that paths compare, and print on failure, as ordinary strings.
std::string s(const wxString& text) { return std::string(text.utf8_str()); }

// Answers every file dialog of the process with a prepared choice while it
// lives, and records what the dialogs offered.
struct ScriptedChooser {
    int answer = wxID_OK;
    FileDialogChoice reply;
    int dialogs = 0;
    // -1 means that no dialog has opened yet, since a real filter index starts at 0.
    int openedOnFilter = -1;
    std::string openedName;
    FileDialogChooser previous;

    // The installed function holds this, so the object must stay where it is until its destructor
    // puts the earlier chooser back. The chooser is process-wide: two of these must end in the
    // reverse order of their creation.
    ScriptedChooser() {
        previous = setFileDialogChooser([this](FileDialog& dialog, FileDialogChoice& choice) {
            ++dialogs;
            // The offered filter is recorded before the reply replaces the whole choice, filter
            // index included.
            openedOnFilter = choice.filterIndex;
            openedName = s(dialog.GetName());
            // A cancelled dialog leaves the choice as it was offered, and the code under test must
            // disregard it.
            if (answer == wxID_OK) choice = reply;
            return answer;
        });
    }
    ~ScriptedChooser() { setFileDialogChooser(std::move(previous)); }
};

struct FrameFixture : testing::Test {
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "fields", wxDefaultPosition, wxSize(500, 200));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        // Destroy only schedules a frame for deletion. Running the loop here completes it before
        // the next test starts.
        runLoopFor(10ms);
    }
    wxFrame* frame = nullptr;
};

using FileDialogParamsTest = FrameFixture;

// Before the dialog, run turns the filter pattern into an index; afterwards it turns the final
// index back into a pattern. "*.*" is the second pair of the first wildcard, so the dialog opens
// on 1, and closing on 0 gives "*.txt". "*.c" must match a whole pattern, not the start of
// "*.cpp", so it opens on 0. Index 7 lies past two pairs and gives an empty pattern.
TEST_F(FileDialogParamsTest, RunPreselectsTheFilterAndReadsTheChoiceBack) {
    const struct Case {
        const char* name;
        const char* wildcard;
        const char* pattern;
        long style;
        int answer;
        std::vector<String> chosen;
        // The filter index on which the user leaves the dialog, as opposed to the one it opens on.
        int endFilter;
        int expectedOpenFilter;
        const char* expectedPath;
        size_t expectedPaths;
        const char* expectedPattern;
    } cases[] = {
        {"all files preselected", "Text (*.txt)|*.txt|All (*.*)|*.*", "*.*", 0, wxID_OK, {"/d/a.txt"}, 0, 1,
         "/d/a.txt", 1, "*.txt"},
        {"prefix of a longer pattern", "C++ (*.cpp)|*.cpp|All|*.*", "*.c", 0, wxID_OK, {"/d/a.cpp"}, 1, 0,
         "/d/a.cpp", 1, "*.*"},
        {"second pair read back", "A|*.a|B|*.b", "", 0, wxID_OK, {"/d/x.b"}, 1, 0, "/d/x.b", 1, "*.b"},
        {"index past the pairs", "A|*.a|B|*.b", "*.b", 0, wxID_OK, {"/d/x.b"}, 7, 1, "/d/x.b", 1, ""},
        {"several files", "All|*.*", "*.*", wxFD_OPEN | wxFD_MULTIPLE, wxID_OK, {"/d/1", "/d/2", "/d/3"}, 0, 0, "",
         3, "*.*"},
        {"cancelled", "A|*.a|B|*.b", "*.b", 0, wxID_CANCEL, {"/d/x.a"}, 0, 1, "/start/old.b", 0, "*.b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogParams params;
        params.path = "/start/old.b";
        params.directory = "/start";
        params.wildcard = c.wildcard;
        params.filterPattern = c.pattern;
        params.style = c.style;
        // Stays -1 if run does not call the chooser, which no expected index matches.
        int opened = -1;
        const bool accepted = params.run(frame, [&](FileDialog& dialog, FileDialogChoice& choice) {
            opened = choice.filterIndex;
            EXPECT_EQ(s(dialog.GetName()), "filedlg");
            // Returns before touching the choice, as a cancelled dialog would.
            if (c.answer != wxID_OK) return c.answer;
            choice.paths = c.chosen;
            choice.directory = "/d";
            choice.filterIndex = c.endFilter;
            return c.answer;
        });
        EXPECT_EQ(accepted, c.answer == wxID_OK);
        EXPECT_EQ(opened, c.expectedOpenFilter);
        // One chosen file becomes the path. Several leave the path empty and are found in paths
        // alone. After a cancel the old path, pattern and directory remain, and paths is empty.
        EXPECT_EQ(s(params.path), c.expectedPath);
        EXPECT_EQ(params.paths.size(), c.expectedPaths);
        EXPECT_EQ(s(params.filterPattern), c.expectedPattern);
        EXPECT_EQ(s(params.directory), accepted ? "/d" : "/start");
    }
}

struct FileFieldTest : FrameFixture {
    void SetUp() override {
        // The base must run first, since it creates the frame that the field needs as its parent.
        FrameFixture::SetUp();
        edit = new FileBrowseEdit(frame);
        edit->fileChanged.connect([this](String path) { changed.push_back(s(path)); });
    }
    // Does what a user does: the text is put in first, then Enter commits it, and that makes the
    // field take it as its path.
    void commitText(const String& text) {
        edit->textField()->setText(text);
        edit->textField()->enter();
    }
    FileBrowseEdit* edit = nullptr;
    std::vector<std::string> changed;
};

TEST_F(FileFieldTest, BrowseTypeDropAndClearSignalButSetPathDoesNot) {
    TempFolder temp;
    ScriptedChooser chooser;
    chooser.reply.paths = {String("/data/run/a.hex")};
    chooser.reply.directory = "/data/run";

    // A path set by the program reaches the tooltip but is not reported as a change.
    edit->setPath("/old/b.hex");
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(s(edit->textField()->GetToolTipText()), "/old/b.hex");

    edit->browse();
    EXPECT_EQ(chooser.dialogs, 1);
    EXPECT_EQ(chooser.openedName, "filedlg");
    EXPECT_EQ(s(edit->path()), "/data/run/a.hex");
    EXPECT_EQ(s(edit->textField()->text()), "/data/run/a.hex");
    EXPECT_EQ(changed, std::vector<std::string>{"/data/run/a.hex"});

    // A cancelled dialog changes and sends nothing.
    chooser.answer = wxID_CANCEL;
    edit->browse();
    EXPECT_EQ(s(edit->path()), "/data/run/a.hex");
    EXPECT_EQ(changed.size(), 1u);

    // A typed path: the directory follows it (the folder itself when it is one).
    commitText(fromNativePath(temp.str()));
    // The temporary folder exists, so it is its own directory. For "/typed/c.hex" the directory is
    // the part before the last slash.
    EXPECT_EQ(s(edit->directory()), temp.str());
    commitText("/typed/c.hex");
    EXPECT_EQ(s(edit->path()), "/typed/c.hex");
    EXPECT_EQ(s(edit->directory()), "/typed");

    // A drop of three files takes the first, through the drop target itself.
    wxArrayString dropped;
    for (const char* name : {"/drop/1.hex", "/drop/2.hex", "/drop/3.hex"}) dropped.Add(name);
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(1, 1, dropped));
    EXPECT_EQ(s(edit->path()), "/drop/1.hex");
    // An empty drop is accepted but must neither change the path nor signal; the list of changes
    // below has no entry for it.
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(1, 1, wxArrayString()));
    // A copy is offered and a link is answered: the field takes a reference to the file and does
    // not copy it.
    EXPECT_EQ(edit->dropTarget()->OnDragOver(1, 1, wxDragCopy), wxDragLink);

    edit->clear();
    EXPECT_EQ(s(edit->path()), "");
    // Five reports: the browse, the typed folder, the typed file, the drop and the clear. Clearing
    // reports an empty path.
    EXPECT_EQ(changed, (std::vector<std::string>{"/data/run/a.hex", temp.str(), "/typed/c.hex",
                                                 "/drop/1.hex", ""}));
}

TEST_F(FileFieldTest, SeveralChosenFilesLeaveTheFieldEmpty) {
    ScriptedChooser chooser;
    chooser.reply.paths = {String("/m/1.hex"), String("/m/2.hex")};
    chooser.reply.directory = "/m";
    edit->setDialogStyle(wxFD_OPEN | wxFD_MULTIPLE);
    edit->setPath("/before.hex");
    // The path set before does not survive, because one field cannot show two files. The whole
    // selection stays available, in order, through chosenPaths.
    edit->browse();
    EXPECT_EQ(s(edit->path()), "");
    ASSERT_EQ(edit->chosenPaths().size(), 2u);
    EXPECT_EQ(s(edit->chosenPaths()[1]), "/m/2.hex");
}

TEST_F(FileFieldTest, HistoryEntriesAreElidedInTheMiddleAndChosenWhole) {
    String longPath = "/home/user";
    // Twelve parts of 26 characters make a path of over 300 characters, far too wide for a field
    // 400 pixels across.
    for (int i = 0; i < 12; ++i) longPath += "/projects-and-calibrations";
    longPath += "/final.hex";
    edit->SetSize(wxSize(400, 40));
    // The entries are shortened to the text field's width, so the layout must be settled before
    // the menu is built.
    edit->Layout();
    edit->setHistory({longPath, String("/short.hex")});
    auto menu = edit->makeHistoryMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);

    wxClientDC dc(edit);
    // Text widths depend on the font. The comparison must measure with the edit's font to arrive
    // at the same shortened text as the menu.
    dc.SetFont(edit->GetFont());
    const String expected = elidedPath(longPath, edit->textField()->GetSize().x, dc);
    auto* first = dynamic_cast<MenuItem*>(menu->FindItemByPosition(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s(first->GetItemLabelText()), s(expected));
    // U+2026 is the ellipsis. Finding it proves that the path was shortened, and the next check
    // that the file name at its end was kept.
    EXPECT_NE(expected.Find(wxUniChar(0x2026)), wxNOT_FOUND);
    EXPECT_TRUE(expected.EndsWith("/final.hex"));

    // Runs the entry's action without opening the menu. It must deliver the full path, not the
    // shortened label, and signal the change.
    first->callback()();
    EXPECT_EQ(s(edit->path()), s(longPath));
    EXPECT_EQ(changed, std::vector<std::string>{s(longPath)});
}

TEST_F(FileFieldTest, SettingsPropertiesLoadWithoutSignalAndSaveTheState) {
    auto file = edit->fileNameSetting("last/file");
    auto folder = edit->directorySetting("last/folder");
    EXPECT_EQ(s(file->key), "last/file");
    // Loading goes through the same property objects as saving. Text and directory follow the
    // stored values, but nobody is told of a change.
    file->set(Variant(String("/stored/x.hex")));
    folder->set(Variant(String("/stored")));
    EXPECT_EQ(s(edit->path()), "/stored/x.hex");
    EXPECT_EQ(s(edit->textField()->text()), "/stored/x.hex");
    EXPECT_EQ(s(edit->directory()), "/stored");
    EXPECT_TRUE(changed.empty());
    commitText("/typed/y.hex");
    // The properties read the field's present state when asked, so they return the typed path and
    // not the value loaded earlier.
    EXPECT_EQ(s(file->get().toString()), "/typed/y.hex");
    EXPECT_EQ(s(folder->get().toString()), "/typed");
}

// Keys and clicks through the X server: a typed path committed with Enter,
// then the browse button pressed with the pointer.
TEST(FileFieldInput, TypedPathAndBrowseButtonReachTheField) {
    ScriptedChooser chooser;
    chooser.reply.paths = {String("/chosen/by/button.hex")};
    chooser.reply.directory = "/chosen/by";
    auto* frame = new wxFrame(nullptr, wxID_ANY, "file field input", wxPoint(40, 40), wxSize(420, 100));
    auto* edit = new FileBrowseEdit(frame);
    std::vector<std::string> changed;
    edit->fileChanged.connect([&](String path) { changed.push_back(s(path)); });
    frame->Show();
    frame->Raise();
    // The window has to be mapped and in its final place before screen positions are read from it.
    runLoopFor(150ms);

    wxUIActionSimulator sim;
    const wxRect field = edit->textField()->GetScreenRect();
    sim.MouseMove(field.x + field.width / 2, field.y + field.height / 2);
    // Lets the pointer's move be handled first, so that the click lands on the field.
    runLoopFor(30ms);
    sim.MouseClick();
    // Simulated keys go to whichever window has the focus. Typing before the field has it would
    // lose characters, so the test stops here if it does not arrive.
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(edit->textField()); }, 30s));
    sim.Text("/typed/x.hex");
    runLoopFor(100ms);
    sim.Char(WXK_RETURN);
    // Waits for the signal itself rather than for a fixed time, because key events arrive through
    // the X server with some delay.
    ASSERT_TRUE(runLoopUntil([&] { return !changed.empty(); }, 30s));
    EXPECT_EQ(s(edit->path()), "/typed/x.hex");
    EXPECT_EQ(s(edit->directory()), "/typed");

    const wxRect button = edit->button()->GetScreenRect();
    sim.MouseMove(button.x + button.width / 2, button.y + button.height / 2);
    runLoopFor(30ms);
    sim.MouseClick();
    // The scripted chooser answers immediately, so no modal dialog holds up the loop while the
    // test waits.
    ASSERT_TRUE(runLoopUntil([&] { return chooser.dialogs == 1; }, 30s));
    EXPECT_EQ(s(edit->path()), "/chosen/by/button.hex");
    EXPECT_EQ(changed, (std::vector<std::string>{"/typed/x.hex", "/chosen/by/button.hex"}));
    frame->Destroy();
    runLoopFor(10ms);
}

using FileBrowseLabelChooserTest = FrameFixture;

TEST_F(FileBrowseLabelChooserTest, ChosenFileIsShownByName) {
    ScriptedChooser chooser;
    chooser.reply.paths = {String("/logs/session-4.vlog")};
    chooser.reply.directory = "/logs";
    auto* label = new FileBrowseLabel(frame, "Select Log...");
    std::vector<std::string> reported;
    label->pathChanged.connect([&](const String& path) { reported.push_back(s(path)); });
    label->browse();
    EXPECT_EQ(s(label->pathLabel()->GetLabel()), "session-4.vlog");
    EXPECT_EQ(reported, std::vector<std::string>{"/logs/session-4.vlog"});
    // The folder from the dialog's choice is kept in the browse settings as well as being part of
    // the path.
    EXPECT_EQ(s(label->browseSettings().directory), "/logs");
    chooser.answer = wxID_CANCEL;
    label->browse();
    EXPECT_EQ(reported.size(), 1u);
}

struct FolderFieldTest : FrameFixture {
    void SetUp() override {
        FrameFixture::SetUp();
        edit = new DirBrowseEdit(frame, "...");
        edit->textField()->committed.connect([this](String text) { committed.push_back(s(text)); });
        // The folder chooser is process-wide like the file chooser. The one it replaces is kept
        // for TearDown.
        previous = setFolderChooser(
            [this](wxWindow*, const String& prompt, const String& start, long, String& chosen) {
                // Records the start folder on cancelled calls too, so the number of entries equals
                // the number of dialogs.
                started.push_back(s(start));
                EXPECT_EQ(s(prompt), "Pick a folder");
                if (answer == wxID_OK) chosen = reply;
                return answer;
            });
        edit->setPrompt("Pick a folder");
    }
    void TearDown() override {
        // Put back before the frame goes, because the installed function refers to this fixture.
        setFolderChooser(std::move(previous));
        FrameFixture::TearDown();
    }
    DirBrowseEdit* edit = nullptr;
    std::vector<std::string> committed, started;
    int answer = wxID_OK;
    String reply;
    FolderChooser previous;
};

TEST_F(FolderFieldTest, PathsSplitAtSemicolons) {
    const struct Case {
        const char* text;
        std::vector<std::string> paths;
        const char* path;
    } cases[] = {
        {"", {}, ""},
        {"/a", {"/a"}, "/a"},
        {"/a;;/b;", {"/a", "/b"}, "/a"},
        {";;", {}, ""},
        {";/only", {"/only"}, "/only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is set without Enter: paths and path read the current text, whether or not it
        // was committed.
        edit->textField()->setText(c.text);
        std::vector<std::string> got;
        for (const String& p : edit->paths()) got.push_back(s(p));
        // Empty parts are dropped, so "/a;;/b;" yields "/a" and "/b". The single path is the first
        // remaining part, or empty when there is none, which makes ";/only" give "/only".
        EXPECT_EQ(got, c.paths);
        EXPECT_EQ(s(edit->path()), c.path);
    }
}

TEST_F(FolderFieldTest, BrowseStartsAtTheTextOrTheDefaultAndCommitsTheChoice) {
    edit->setDefaultPath("/default");
    reply = "/chosen";
    edit->browse();
    edit->browse();
    answer = wxID_CANCEL;
    edit->browse();
    // The first dialog finds an empty field and starts at the default; the later two start at the
    // text chosen before.
    EXPECT_EQ(started, (std::vector<std::string>{"/default", "/chosen", "/chosen"}));
    EXPECT_EQ(s(edit->textField()->text()), "/chosen");
    // Choosing the same folder again commits again, while the cancelled third dialog adds nothing.
    EXPECT_EQ(committed, (std::vector<std::string>{"/chosen", "/chosen"}));
}

TEST_F(FolderFieldTest, DropTakesTheFirstFolderWhileTheFieldExists) {
    wxArrayString folders;
    for (const char* name : {"/f/one", "/f/two", "/f/three"}) folders.Add(name);
    EXPECT_EQ(edit->dropTarget()->OnDragOver(2, 2, wxDragCopy), wxDragLink);
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(2, 2, folders));
    EXPECT_EQ(s(edit->textField()->text()), "/f/one");
    EXPECT_EQ(committed, std::vector<std::string>{"/f/one"});
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(2, 2, wxArrayString()));
    // The empty drop was accepted but committed no text, so the count stays at one.
    EXPECT_EQ(committed.size(), 1u);

    // A target that outlives its field accepts and changes nothing.
    auto* orphan = new DirBrowseEditDropTarget(edit);
    // A child window is deleted at once by Destroy, unlike a frame. The fixture's pointer is
    // cleared because it would dangle, and the separately created target is deleted by the test.
    edit->Destroy();
    edit = nullptr;
    EXPECT_TRUE(orphan->OnDropFiles(2, 2, folders));
    delete orphan;
    EXPECT_EQ(committed.size(), 1u);
}

}  // namespace
}  // namespace vorn::gui::wx
