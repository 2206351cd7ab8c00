// The file views' menus: each command through the menu's own flow, with the
// choice, the prompt, the message box and the opener replaced by recorders.
// Everything happens in temporary folders with HOME and the XDG folders
// pointed there, so the trash is the test's own.
#include "framework/gui/files/ShellMenus.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>

namespace vorn::gui::wx {
namespace {

namespace fs = std::filesystem;

class RecordingLauncher : public ShellLauncher {
public:
    bool launch(const std::vector<std::string>& arguments) override {
        calls.push_back(arguments);
        return succeed;
    }
    std::vector<std::vector<std::string>> calls;
    bool succeed = true;
};

class RecordingRenamer : public IRename {
public:
    void rename(int row) override { rows.push_back(row); }
    std::vector<int> rows;
};

struct MenuState {
    std::vector<int> ids;
    std::vector<bool> enabled;
};

class ShellMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("HOME", home.str());
        env.set("XDG_DATA_HOME", home.file("data"));
        env.set("XDG_CONFIG_HOME", home.file("config"));
        fs::create_directories(home.file("data"));
        previousLauncher = ShellLauncher::install(&launcher);
        setShellMenuChooser([this](wxWindow*, wxMenu& menu, const wxPoint&) {
            shown = MenuState{};
            for (wxMenuItem* item : menu.GetMenuItems()) {
                if (item->IsSeparator()) continue;
                shown.ids.push_back(item->GetId());
                shown.enabled.push_back(item->IsEnabled());
            }
            return choice;
        });
        setShellMessageShower([this](wxWindow*, const String& text, const String& caption) {
            messages.push_back(caption + L": " + text);
        });
        setFolderNamePrompt([this](wxWindow*) { return folderName; });
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
    }
    void TearDown() override {
        ShellLauncher::install(previousLauncher);
        setShellMenuChooser({});
        setShellMessageShower({});
        setFolderNamePrompt({});
    }
    std::string put(const std::string& name) const {
        std::ofstream(dir.file(name), std::ios::binary) << "content";
        return dir.file(name);
    }
    bool enabled(int id) const {
        for (std::size_t i = 0; i < shown.ids.size(); ++i)
            if (shown.ids[i] == id) return shown.enabled[i];
        return false;
    }
    bool listed(int id) const { return std::find(shown.ids.begin(), shown.ids.end(), id) != shown.ids.end(); }

    testing_support::TempFolder home{"calvix-menus-home"};
    testing_support::TempFolder dir{"calvix-menus"};
    testing_support::ScopedEnvironment env;
    RecordingLauncher launcher;
    ShellLauncher* previousLauncher = nullptr;
    RecordingRenamer renamer;
    MenuState shown;
    int choice = 0;
    String folderName;
    std::vector<String> messages;
};

TEST_F(ShellMenusTest, OpenHandsTheExactPathToTheOpener) {
    const std::string odd = put(std::string("na\xFFme; rm -rf x"));
    choice = kShellCmdOpen;
    EXPECT_TRUE(showItemMenu(nullptr, {odd}, wxPoint(), &renamer, 4));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0], (std::vector<std::string>{"xdg-open", odd}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellMenusTest, RenameGoesToTheGridAndOnlyForOneItem) {
    const std::string a = put("a.txt");
    const std::string b = put("b.txt");
    choice = kShellCmdRename;
    EXPECT_FALSE(showItemMenu(nullptr, {a}, wxPoint(), &renamer, 7));
    EXPECT_EQ(renamer.rows, std::vector<int>{7});
    EXPECT_TRUE(listed(kShellCmdRename));
    choice = 0;
    EXPECT_FALSE(showItemMenu(nullptr, {a, b}, wxPoint(), &renamer, 7));
    EXPECT_FALSE(listed(kShellCmdRename));
    EXPECT_FALSE(showItemMenu(nullptr, {a}, wxPoint(), nullptr, 7));
    EXPECT_FALSE(listed(kShellCmdRename));
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(ShellMenusTest, MoveToTrashKeepsTheFileInTheUsersTrash) {
    const std::string a = put("doomed.txt");
    choice = kShellCmdTrash;
    EXPECT_TRUE(showItemMenu(nullptr, {a}, wxPoint(), nullptr, 0));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(home.file("data") + "/Trash/files/doomed.txt"));
    EXPECT_TRUE(fs::exists(home.file("data") + "/Trash/info/doomed.txt.trashinfo"));
}

TEST_F(ShellMenusTest, FailuresShowTheirMessageBox) {
    const std::string a = put("a.txt");
    launcher.succeed = false;
    choice = kShellCmdOpen;
    // A failed command still answers true, so the view re-lists.
    EXPECT_TRUE(showItemMenu(nullptr, {a}, wxPoint(), nullptr, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith(L"Message: InvokeCommand failed. hr = 8007")) << messages[0];
    messages.clear();
    EXPECT_FALSE(showItemMenu(nullptr, {dir.file("gone")}, wxPoint(), nullptr, 0));
    EXPECT_EQ(messages, std::vector<String>{L"Message: GetUIObjectOf failed. hr = 80070002"});
    EXPECT_EQ(hresultText(0x80004005u), String(L"80004005"));
    EXPECT_EQ(hresultText(5), String(L"00000005"));
}

TEST_F(ShellMenusTest, FolderMenuPasteFollowsTheClipboard) {
    testing_support::TempFolder source{"calvix-menus-src"};
    source.put("copied.txt", "new");
    std::ofstream(dir.file("existing.txt")) << "old";
    source.put("existing.txt", "newer");

    choice = 0;
    EXPECT_TRUE(showFolderMenu(nullptr, ShellPath(String(wxString::FromUTF8(dir.str()))), wxPoint()));
    EXPECT_FALSE(enabled(kShellCmdPaste));
    EXPECT_FALSE(enabled(kShellCmdPasteShortcut));
    EXPECT_TRUE(enabled(kShellCmdNewFolder));
    EXPECT_TRUE(listed(kShellCmdProperties));

    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        auto* files = new wxFileDataObject;
        files->AddFile(wxString::FromUTF8(source.file("copied.txt")));
        wxTheClipboard->SetData(files);
    }
    choice = kShellCmdPaste;
    EXPECT_TRUE(showFolderMenu(nullptr, ShellPath(String(wxString::FromUTF8(dir.str()))), wxPoint()));
    EXPECT_TRUE(enabled(kShellCmdPaste));
    EXPECT_EQ(dir.get("copied.txt"), "new");
    EXPECT_TRUE(messages.empty());
    // A second paste would replace the copy: refused, with the message.
    EXPECT_TRUE(showFolderMenu(nullptr, ShellPath(String(wxString::FromUTF8(dir.str()))), wxPoint()));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(source.get("copied.txt"), "new");
}

TEST_F(ShellMenusTest, NewFolderTakesOnePlainName) {
    choice = kShellCmdNewFolder;
    folderName = L"made";
    EXPECT_TRUE(showFolderMenu(nullptr, ShellPath(String(wxString::FromUTF8(dir.str()))), wxPoint()));
    EXPECT_TRUE(fs::is_directory(dir.file("made")));
    EXPECT_TRUE(messages.empty());
    for (const wchar_t* bad : {L"../outside", L"made", L".."}) {
        folderName = bad;
        messages.clear();
        EXPECT_TRUE(showFolderMenu(nullptr, ShellPath(String(wxString::FromUTF8(dir.str()))), wxPoint()));
        EXPECT_EQ(messages.size(), 1u) << bad;
    }
    EXPECT_FALSE(fs::exists(fs::path(dir.str()).parent_path() / "outside"));
    // The desktop is no folder to make one in.
    folderName = L"on desktop";
    messages.clear();
    EXPECT_TRUE(showFolderMenu(nullptr, ShellPath::desktop(), wxPoint()));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(fs::exists("on desktop"));
    EXPECT_EQ(createChildFolder("", L"x"), "");
    // Cancelling the prompt does nothing.
    folderName = L"";
    messages.clear();
    EXPECT_TRUE(showFolderMenu(nullptr, ShellPath(String(wxString::FromUTF8(dir.str()))), wxPoint()));
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace vorn::gui::wx
