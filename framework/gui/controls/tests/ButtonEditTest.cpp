#include "framework/gui/controls/ButtonEdit.h"

#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <chrono>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;

// A browse edit whose dialog answers with a prepared choice, since GTK's
// chooser cannot be driven under Xvfb.
class ScriptedBrowseEdit : public FileBrowseEdit {
public:
    explicit ScriptedBrowseEdit(wxWindow* parent) : FileBrowseEdit(parent) {}

    int answer = wxID_OK;
    DialogChoice reply;
    int openedOnFilter = -1;
    long openedWithStyle = 0;
    int dialogs = 0;
    std::vector<wxPoint> popups;

protected:
    int showFileDialog(FileDialog& dialog, DialogChoice& choice) override {
        ++dialogs;
        openedOnFilter = choice.filterIndex;
        openedWithStyle = dialog.GetWindowStyle();
        if (answer == wxID_OK) choice = reply;
        return answer;
    }
    void popupHistoryMenu(MenuPopup&, const wxPoint& position) override { popups.push_back(position); }
};

struct BrowseEditFixture : testing::Test {
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "browse", wxDefaultPosition, wxSize(500, 200));
        edit = new ScriptedBrowseEdit(frame);
        edit->pathChanged.connect([this](String path) { changed.push_back(toUtf8(path)); });
        edit->pathRejected.connect([this](String path) { rejected.push_back(toUtf8(path)); });
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        runLoopFor(10ms);
    }
    // Texts and paths are UTF-8 here, as the temporary folder's name is.
    void commitText(const std::string& text) {
        edit->textField()->setText(fromNativePath(text));
        edit->textField()->enter();
    }
    std::string shown() const { return toUtf8(edit->textField()->text()); }

    wxFrame* frame = nullptr;
    ScriptedBrowseEdit* edit = nullptr;
    std::vector<std::string> changed;
    std::vector<std::string> rejected;
};

TEST(FileBrowseFilters, IndexOfAPatternAndPatternOfAnIndex) {
    const String two("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    struct Case {
        const char* wildcard;
        const char* pattern;
        int index;
    };
    for (const Case& c : {Case{"Text files (*.txt)|*.txt|All files (*.*)|*.*", "*.*", 1},
                          Case{"Text files (*.txt)|*.txt|All files (*.*)|*.*", "*.txt", 0},
                          Case{"Text files (*.txt)|*.txt|All files (*.*)|*.*", "*.csv", 0},
                          Case{"A|*.a|B|*.b|C|*.c", "*.c", 2},
                          Case{"*.*", "*.*", 0}}) {
        EXPECT_EQ(filterIndexOfPattern(String(c.wildcard), String(c.pattern)), c.index)
            << c.wildcard << " / " << c.pattern;
    }
    struct Back {
        int index;
        const char* pattern;
    };
    for (const Back& c : {Back{0, "*.txt"}, Back{1, "*.*"}, Back{2, ""}, Back{5, ""}, Back{-1, ""}})
        EXPECT_EQ(filterPatternAt(two, c.index).ToStdString(), c.pattern) << c.index;
    EXPECT_EQ(filterPatternAt(String("*.*"), 0).ToStdString(), "");
}

TEST_F(BrowseEditFixture, BrowseOpensOnTheFilterOfThePatternAndTakesTheChoice) {
    edit->setWildcard(String("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    edit->setFilterPattern(String("*.*"));
    edit->setPath(String("/old/one.txt"));
    edit->reply.paths = {String("/data/run/a.txt"), String("/data/run/b.txt")};
    edit->reply.directory = String("/data/run");
    edit->reply.filterIndex = 0;
    edit->browse();
    EXPECT_EQ(edit->openedOnFilter, 1);
    EXPECT_EQ(edit->path().ToStdString(), "/data/run/a.txt");
    EXPECT_EQ(shown(), "/data/run/a.txt");
    EXPECT_EQ(edit->textField()->GetToolTipText(), "/data/run/a.txt");
    // Without the multiple style only the first path is kept.
    ASSERT_EQ(edit->chosenPaths().size(), 1u);
    EXPECT_EQ(edit->directory().ToStdString(), "/data/run");
    EXPECT_EQ(edit->filterPattern().ToStdString(), "*.txt");
    EXPECT_TRUE(edit->chosenInDialog());
    // The committed text runs the commit handler, which reports the path.
    EXPECT_EQ(changed, std::vector<std::string>{"/data/run/a.txt"});

    // A filter index beyond the wildcard's filters leaves no pattern.
    edit->setDialogStyle(wxFD_OPEN | wxFD_MULTIPLE);
    edit->reply.filterIndex = 5;
    edit->browse();
    EXPECT_EQ(edit->filterPattern().ToStdString(), "");
    EXPECT_EQ(edit->chosenPaths().size(), 2u);
    EXPECT_TRUE(edit->openedWithStyle & wxFD_MULTIPLE);
}

TEST_F(BrowseEditFixture, CancelledDialogChangesNothing) {
    edit->setPath(String("/keep/me.txt"));
    edit->setDirectory(String("/keep"));
    edit->answer = wxID_CANCEL;
    edit->reply.paths = {String("/other/x.txt")};
    edit->reply.directory = String("/other");
    edit->browse();
    EXPECT_EQ(edit->dialogs, 1);
    EXPECT_EQ(edit->path().ToStdString(), "/keep/me.txt");
    EXPECT_EQ(edit->directory().ToStdString(), "/keep");
    EXPECT_FALSE(edit->chosenInDialog());
    EXPECT_TRUE(changed.empty());
}

TEST_F(BrowseEditFixture, ExtensionCheckRefusesOtherFilesWithTheRejectedSignal) {
    edit->setRequireFilterExtension(true);
    edit->setFilterPattern(String("*.txt"));
    // The rules read text only, so a Windows path checks the same way.
    edit->setPath(String("C:\\a\\b.TXT"));
    EXPECT_EQ(edit->path().ToStdString(), "C:\\a\\b.TXT");
    edit->setPath(String("/a/b.csv"));
    EXPECT_EQ(edit->path().ToStdString(), "C:\\a\\b.TXT");
    EXPECT_EQ(shown(), "C:\\a\\b.TXT");
    EXPECT_EQ(rejected, std::vector<std::string>{"/a/b.csv"});
    // A pattern without an extension is the extension itself; all files pass "*.*".
    edit->setFilterPattern(String("hex"));
    edit->setPath(String("/a/flash.HEX"));
    EXPECT_EQ(edit->path().ToStdString(), "/a/flash.HEX");
    edit->setFilterPattern(String("*.*"));
    edit->setPath(String("/a/any.bin"));
    EXPECT_EQ(edit->path().ToStdString(), "/a/any.bin");
    // The empty path is always taken, and a drop is checked as well.
    edit->setFilterPattern(String("*.txt"));
    edit->clear();
    EXPECT_EQ(edit->path().ToStdString(), "");
    edit->dropTarget()->OnDropFiles(0, 0, wxArrayString(1, "/d/x.csv"));
    EXPECT_EQ(edit->path().ToStdString(), "");
    EXPECT_EQ(rejected.back(), "/d/x.csv");
}

TEST_F(BrowseEditFixture, CommittedTextsWithAndWithoutTheNameOnlyFlag) {
    testing_support::TempFolder folder("calvix-browse-edit");
    const std::string existing = folder.str();

    // Name only: a bare name joins the directory; a path moves the directory.
    edit->setNameOnly(true);
    edit->setDirectory(String("/a"));
    struct Case {
        const char* text;
        std::string path;
        std::string directory;
        std::string shown;
    };
    const std::vector<Case> nameOnly = {
        {"b.txt", "/a/b.txt", "/a", "b.txt"},
        {"/x/y.txt", "/x/y.txt", "/x", "y.txt"},
        {"c.txt", "/x/c.txt", "/x", "c.txt"},
        {"", "/x", "/x", "x"},
    };
    for (const Case& c : nameOnly) {
        commitText(c.text);
        EXPECT_EQ(toUtf8(edit->path()), c.path) << c.text;
        EXPECT_EQ(toUtf8(edit->directory()), c.directory) << c.text;
        EXPECT_EQ(shown(), c.shown) << c.text;
        EXPECT_EQ(changed.back(), c.path) << c.text;
    }
    EXPECT_EQ(changed.size(), nameOnly.size());

    // Full paths: the text is the path as typed; an existing folder is its
    // own directory part.
    edit->setNameOnly(false);
    const std::vector<Case> full = {
        {"/p/q/r.txt", "/p/q/r.txt", "/p/q", "/p/q/r.txt"},
        {"bare.txt", "bare.txt", "", "bare.txt"},
        {existing.c_str(), existing, existing, existing},
    };
    for (const Case& c : full) {
        commitText(c.text);
        EXPECT_EQ(toUtf8(edit->path()), c.path) << c.text;
        EXPECT_EQ(toUtf8(edit->directory()), c.directory) << c.text;
        EXPECT_EQ(shown(), c.shown) << c.text;
    }
}

TEST_F(BrowseEditFixture, DropTakesTheFirstFileAndProposesALink) {
    wxArrayString files;
    files.Add("/drop/first.txt");
    files.Add("/drop/second.txt");
    files.Add("/drop/third.txt");
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(3, 3, files));
    EXPECT_EQ(edit->path().ToStdString(), "/drop/first.txt");
    EXPECT_EQ(changed, std::vector<std::string>{"/drop/first.txt"});
    EXPECT_FALSE(edit->chosenInDialog());
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(3, 3, wxArrayString()));
    EXPECT_EQ(changed.size(), 1u);
    EXPECT_EQ(edit->dropTarget()->OnDragOver(1, 1, wxDragCopy), wxDragLink);
    // Files dropped over the text field are taken the same way.
    auto* fieldTarget = dynamic_cast<FileBrowseEditDropTarget*>(edit->textField()->GetDropTarget());
    ASSERT_NE(fieldTarget, nullptr);
    fieldTarget->OnDropFiles(1, 1, wxArrayString(1, "/drop/field.txt"));
    EXPECT_EQ(edit->path().ToStdString(), "/drop/field.txt");
    EXPECT_EQ(changed.back(), "/drop/field.txt");
}

TEST_F(BrowseEditFixture, HistoryButtonSitsBetweenFieldAndBrowseButtonOnce) {
    EXPECT_EQ(edit->historyButton(), nullptr);
    edit->setHistory({String("/h/one.txt"), String("/h/two.txt")});
    Button* history = edit->historyButton();
    ASSERT_NE(history, nullptr);
    edit->setHistory({String("/h/three.txt")});
    EXPECT_EQ(edit->historyButton(), history);
    EXPECT_EQ(edit->history().size(), 1u);

    const wxSizerItemList& items = edit->GetSizer()->GetChildren();
    ASSERT_EQ(items.size(), 3u);
    auto it = items.begin();
    EXPECT_EQ((*it++)->GetWindow(), edit->textField());
    EXPECT_EQ((*it++)->GetWindow(), history);
    EXPECT_EQ((*it)->GetWindow(), edit->button());
    frame->Layout();
    EXPECT_LT(edit->textField()->GetRect().GetRight(), history->GetRect().x);
    EXPECT_LT(history->GetRect().GetRight(), edit->button()->GetRect().x);

    // A click pops the menu up one pixel above the field's bottom edge.
    history->click();
    ASSERT_EQ(edit->popups.size(), 1u);
    const wxRect field = edit->textField()->GetRect();
    EXPECT_EQ(edit->popups[0], wxPoint(field.x, field.GetBottom()));
}

TEST_F(BrowseEditFixture, HistoryMenuItemsTakeTheirPathAndTheEmptyMenuDoesNothing) {
    edit->setHistory({});
    auto empty = edit->makeHistoryMenu();
    ASSERT_EQ(empty->GetMenuItemCount(), 1u);
    auto* only = dynamic_cast<MenuItem*>(empty->FindItemByPosition(0));
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->GetItemLabelText(), "No file history");
    only->callback()();
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(edit->path().ToStdString(), "");

    edit->setHistory({String("/h/one.txt"), String("/h/two.txt")});
    auto menu = edit->makeHistoryMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "/h/one.txt");
    auto* second = dynamic_cast<MenuItem*>(menu->FindItemByPosition(1));
    ASSERT_NE(second, nullptr);
    second->callback()();
    EXPECT_EQ(edit->path().ToStdString(), "/h/two.txt");
    EXPECT_EQ(changed, std::vector<std::string>{"/h/two.txt"});
}

TEST(ButtonEdit, ButtonFitsItsLabelAndTheTipReachesTheField) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "button edit");
    const wxString label = "A rather long button label";
    auto* edit = new ButtonEdit(frame, String("value"), label);
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    EXPECT_EQ(edit->button()->GetMinSize().x, dc.GetTextExtent(label).x + 8);
    auto* small = new ButtonEdit(frame, String(), "...");
    EXPECT_EQ(small->button()->GetMinSize().x, small->button()->GetMinSize().y);
    EXPECT_EQ(edit->textField()->text().ToStdString(), "value");

    edit->SetToolTip("the path");
    EXPECT_EQ(edit->textField()->GetToolTipText(), "the path");
    edit->UnsetToolTip();
    EXPECT_EQ(edit->textField()->GetToolTipText(), "");
    frame->Destroy();
    runLoopFor(10ms);
}

}  // namespace
}  // namespace vorn::gui::wx
