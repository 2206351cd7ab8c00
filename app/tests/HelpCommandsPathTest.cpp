// The help's pages of the program's commands, against the program itself:
// a run of the program's own start-up (with its logging services, aspect
// reader and sequencer, as a user starts it) writes what its command table
// says of every command and what its menus and tool bar show; the checked-in
// list the help is written from must be that, and the installed help must
// give each command shown a page with text whose label, menu path and
// shortcut are the menu's.

#include "app/base/core/HelpPages.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "framework/core/XmlEntities.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using program_runs::expect;

// Where the run writes the command table's rows and what its windows show.
constexpr const char* kTableVariable = "CALVIX_HELP_COMMANDS_TABLE";
constexpr const char* kShownVariable = "CALVIX_HELP_COMMANDS_SHOWN";

std::string oneLine(const wxString& text) {
    std::string line = text.utf8_string();
    for (char& c : line)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return line;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// ---- the run ----

class CommandsApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

private:
    void script() override {
        AppMainFrame* frame = program_runs::mainFrame();
        if (expect(frame && frame->startUpFinished(), "the main frame finishes its start-up")) write(*frame);
        if (frame) frame->ecuMediator()->setModified(false);
        if (wxWindow* top = GetTopWindow()) top->Close(true);
    }

    static void write(AppMainFrame& frame) {
        AppActions& actions = *frame.actions();
        // The menu bar's entries by command id, with their paths as shown.
        std::map<int, std::string> paths;
        // The shortcut a menu entry shows, as the toolkit writes it beside
        // the entry (a plain letter shown only included).
        std::map<int, std::string> keys;
        std::string shown;
        std::function<void(wxMenu*, const std::string&)> walk = [&](wxMenu* menu, const std::string& at) {
            for (wxMenuItem* item : menu->GetMenuItems()) {
                if (item->IsSeparator()) continue;
                const std::string here = at + " > " + oneLine(wxMenuItem::GetLabelText(item->GetItemLabel()));
                if (item->GetSubMenu()) {
                    walk(item->GetSubMenu(), here);
                    continue;
                }
                paths.emplace(item->GetId(), here);
                const vorn::gui::wx::Action* action = actions.findActionById(item->GetId());
                if (!action) continue;  // a recent file, an object of the definition: no command
                const wxString label = item->GetItemLabel();
                const std::string key = oneLine(vorn::gui::wx::shownShortcutText(*item));
                keys.emplace(item->GetId(), key);
                shown += "menu\t" + action->helpId() + "\t" + oneLine(wxMenuItem::GetLabelText(label)) + "\t" + here +
                         "\t" + key + "\n";
            }
        };
        wxMenuBar* bar = frame.GetMenuBar();
        if (!expect(bar != nullptr, "the frame has its menu bar")) return;
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
            walk(bar->GetMenu(i), oneLine(wxMenuItem::GetLabelText(bar->GetMenuLabel(i))));
        if (vorn::gui::wx::AuiToolBar* tools = frame.toolBar()) {
            for (std::size_t i = 0; i < tools->GetToolCount(); ++i) {
                const wxAuiToolBarItem* tool = tools->FindToolByIndex(int(i));
                const vorn::gui::wx::Action* action = tool ? actions.findActionById(tool->GetId()) : nullptr;
                if (action) shown += "tool\t" + action->helpId() + "\t" + oneLine(action->plainLabel()) + "\n";
            }
        }
        // What the table says of every command, in the form the help is
        // written from.
        std::string table;
        for (const std::string& id : actions.helpIds()) {
            const vorn::gui::wx::Action* action = actions.findAction(id);
            if (!action) continue;
            const auto path = paths.find(action->id());
            const auto key = keys.find(action->id());
            table += id + "\t" + oneLine(action->plainLabel()) + "\t" +
                     (path == paths.end() ? std::string() : path->second) + "\t" +
                     (key == keys.end() ? oneLine(vorn::gui::wx::toolkitShortcutText(
                                              action->accelerator().GetFlags(), action->accelerator().GetKeyCode()))
                                        : key->second) +
                     "\t" +
                     oneLine(action->tip()) + "\t" +
                     oneLine(action->statusText()) + "\n";
        }
        std::ofstream(variable(kTableVariable), std::ios::binary) << table;
        std::ofstream(variable(kShownVariable), std::ios::binary) << shown;
    }
};

int runCommands(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new CommandsApp(run));
    const int status = wxEntry(argc, argv);
    const int failures = program_runs::RunChecks::instance().failures();
    return failures == 0 ? status : 100 + failures;
}

// ---- the parent ----

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

std::string html(const std::string& text) {
    return std::string(vorn::escapeHtml(vorn::String::FromUTF8(text.c_str())).ToUTF8());
}

class HelpCommandsPath : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_home = new vorn::testing_support::TempFolder("help-commands");
        const std::string table = s_home->file("table.txt"), shown = s_home->file("shown.txt");
        s_result = new program_runs::RunResult(program_runs::runChild(
            *s_home, "commands", {},
            {std::string(kTableVariable) + "=" + table, std::string(kShownVariable) + "=" + shown,
             // The commands the program offers only when these are set.
             "QVV4_CAL_ENCRYPT_KEY=help", "QV_UPDATES_TESTING_URL=http://127.0.0.1:9/update.xml"}));
        s_table = new std::string(readFile(table));
        s_shown = new std::string(readFile(shown));
    }
    static void TearDownTestSuite() {
        delete s_table;
        delete s_shown;
        delete s_result;
        delete s_home;
    }
    void SetUp() override {
        ASSERT_EQ(s_result->status, 0) << s_result->checks;
        ASSERT_FALSE(s_table->empty()) << s_result->checks;
    }
    // The installed help's entry of a command: its heading up to the next.
    static std::string pageEntry(const std::string& id) {
        static std::map<std::string, std::string> pages;
        const std::string file = vorn::help_pages::fileNameOfGroup(vorn::help_pages::groupOfId(id)) + ".html";
        auto page = pages.find(file);
        if (page == pages.end())
            page = pages.emplace(file, readFile(fs::path(CALVIX_EXECUTABLE).parent_path() / "help" / "ids" / file))
                       .first;
        const std::size_t at = page->second.find("<h2 id=\"" + html(id) + "\">");
        if (at == std::string::npos) return std::string();
        const std::size_t next = page->second.find("<h2 ", at + 1);
        return page->second.substr(at, next == std::string::npos ? std::string::npos : next - at);
    }

    static vorn::testing_support::TempFolder* s_home;
    static program_runs::RunResult* s_result;
    static std::string* s_table;
    static std::string* s_shown;
};

vorn::testing_support::TempFolder* HelpCommandsPath::s_home = nullptr;
program_runs::RunResult* HelpCommandsPath::s_result = nullptr;
std::string* HelpCommandsPath::s_table = nullptr;
std::string* HelpCommandsPath::s_shown = nullptr;

// The list the help's command pages are written from is what the program's
// own command table says, commands of every subsystem included: a command
// added, moved or renamed without it fails here, and the fresh list is left
// among the test artifacts to copy over it.
TEST_F(HelpCommandsPath, TheHelpsListOfCommandsIsTheRunningProgramsTable) {
    for (const char* id : {"actions/pcLoggingStart", "actions/exportPcLogZOL", "actions/playbackLogRewind",
                           "actions/openAspect", "actions/addSequencer", "actions/encryptCalibration",
                           "actions/developer/checkForUpdateTest"})
        EXPECT_NE(s_table->find(std::string(id) + "\t"), std::string::npos) << id;
    const std::string kept = readFile(CALVIX_HELP_COMMANDS_FILE);
    if (kept != *s_table) {
        fs::create_directories(CALVIX_SCREENSHOT_FOLDER);
        std::ofstream(fs::path(CALVIX_SCREENSHOT_FOLDER) / "help-commands.txt", std::ios::binary) << *s_table;
    }
    EXPECT_TRUE(kept == *s_table) << "copy " << CALVIX_SCREENSHOT_FOLDER << "/help-commands.txt over "
                                  << CALVIX_HELP_COMMANDS_FILE;
}

// Every command of the menus and the tool bar, and every command the table
// holds for the views' context menus, has a page with text; a menu entry's
// page names its label, its menu path and its shortcut as the menu shows
// them.
TEST_F(HelpCommandsPath, EveryCommandShownHasAPageWithTheMenusLabelPathAndShortcut) {
    std::istringstream rows(*s_shown);
    int menus = 0, tools = 0;
    std::vector<std::string> wrong;
    for (std::string row; std::getline(rows, row);) {
        const std::vector<std::string> f = fields(row);
        if (f.size() < 3) continue;
        const std::string entry = pageEntry(f[1]);
        if (entry.empty() || entry.find("No text is recorded") != std::string::npos) {
            wrong.push_back(f[1] + ": no page with text");
            continue;
        }
        if (entry.find("<p class=\"title\">" + html(f[2]) + "</p>") == std::string::npos)
            wrong.push_back(f[1] + ": not titled \"" + f[2] + "\"");
        if (f[0] == "tool") {
            ++tools;
            continue;
        }
        ++menus;
        if (entry.find("<p><b>Menu:</b> " + html(f[3]) + "</p>") == std::string::npos)
            wrong.push_back(f[1] + ": menu path not \"" + f[3] + "\"");
        const bool shortcut = entry.find("<p><b>Shortcut:</b> ") != std::string::npos;
        if (f.size() > 4 && !f[4].empty() ? entry.find("<p><b>Shortcut:</b> " + html(f[4]) + "</p>") == std::string::npos
                                          : shortcut)
            wrong.push_back(f[1] + ": shortcut not \"" + (f.size() > 4 ? f[4] : std::string()) + "\"");
    }
    EXPECT_GT(menus, 120);
    EXPECT_GT(tools, 15);
    // The context menus' commands live in the table too.
    std::istringstream table(*s_table);
    int context = 0;
    for (std::string row; std::getline(table, row);) {
        const std::vector<std::string> f = fields(row);
        if (f.empty() || f[0].rfind("actions/context/", 0) != 0) continue;
        ++context;
        const std::string entry = pageEntry(f[0]);
        if (entry.empty() || entry.find("No text is recorded") != std::string::npos)
            wrong.push_back(f[0] + ": no page with text");
        else if (f.size() > 1 && entry.find("<p class=\"title\">" + html(f[1]) + "</p>") == std::string::npos)
            wrong.push_back(f[0] + ": not titled \"" + f[1] + "\"");
    }
    EXPECT_GT(context, 50);
    std::string named;
    for (std::size_t i = 0; i < wrong.size() && i < 40; ++i) named += "\n" + wrong[i];
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " commands' pages differ from the program:" << named;
}

// A help item of the command family that this program registers no command
// for says so, rather than that nothing is recorded; the program's own two
// items say what they are.
TEST_F(HelpCommandsPath, NoCommandPageSaysNothingIsRecorded) {
    const fs::path ids = fs::path(CALVIX_EXECUTABLE).parent_path() / "help" / "ids";
    for (const char* page : {"actions.html", "actions.context.html", "actions.developer.html", "general.html"}) {
        const std::string text = readFile(ids / page);
        ASSERT_FALSE(text.empty()) << page;
        EXPECT_EQ(text.find("No text is recorded"), std::string::npos) << page;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runCommands(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
