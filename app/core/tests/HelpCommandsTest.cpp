// The Help and Configure commands: the help index and topic pages from the
// program folder or the user's data folder, the about box, the testing
// update command only with a testing address, and the one preferences
// dialog.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/HelpPages.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/base/settings/AppSettings.h"
#include "app/core/AboutBox.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/HelpCommands.h"
#include "app/core/StartUpHooks.h"
#include "app/gui/layouts/PackageCreate.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/XmlEntities.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopFor;
namespace gw = vorn::gui::wx;
namespace fs = std::filesystem;

// Drives the Help and Configure commands on a real main frame, and compares the help and licences
// the build installs with what the running program says. Recording launchers take the place of the
// browser and the shell, so an action ends as an entry in a list, while an AutomationCallScope
// collects the text of message boxes. The fixture swaps in temporary folders and the launchers
// before a test makes its frame, and puts the old ones back after the frame is gone. Tests about
// installed files read the build's own folder instead.
class RecordingLinks : public gw::LinkLauncher {
public:
    void openInBrowser(const String& url) override { opened.push_back(std::string(url.ToUTF8())); }
    // Goes into the same list as openInBrowser, so tests need not know which way a page was
    // opened. The callback is dropped: the caller hears neither success nor failure, and a test of
    // a failing opener has to install another launcher.
    void openWithDesktop(const String& url, std::function<void(bool)>) override {
        opened.push_back(std::string(url.ToUTF8()));
    }
    std::vector<std::string> opened;
};

// Keeps the argument list of a launch and reports success, so the caller does not go on to its
// failure message.
class RecordingShell : public gw::ShellLauncher {
public:
    bool launch(const std::vector<std::string>& arguments) override {
        calls.push_back(arguments);
        return true;
    }
    std::vector<std::vector<std::string>> calls;
};

// The logger owns this object and destroys it when it is replaced, so the lines go into a vector
// of the test and can still be read afterwards. That vector must outlive the installed logger.
class LineLog : public vorn::logging::LoggerPolicy {
public:
    explicit LineLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// The size is compared first because the subtraction is unsigned and would wrap for a shorter
// text. "/x/help/index.html" has 18 characters and "help/index.html" 15, so the comparison starts
// at 3.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The launchers are members, so they are still alive when TearDown uninstalls them. The frame is
// not made in SetUp: tests first choose the folders, environment or launcher it shall find.
class HelpCommands : public ::testing::Test {
protected:
    // The program folder starts out empty, so no help is found until a test puts some there. The
    // old folder is read before it is replaced, and install returns the launcher it displaces;
    // both are kept for TearDown.
    void SetUp() override {
        m_frameSettings.emplace(m_folder);
        m_programFolder = vorn::applicationFolder();
        fs::create_directories(m_folder.file("program"));
        vorn::setApplicationFolder(vorn::fromNativePath(m_folder.file("program")));
        vorn::setAppFolderOverride(1, vorn::fromNativePath(m_folder.file("appdata")));
        m_oldLinks = gw::LinkLauncher::install(&m_links);
        m_oldShell = gw::ShellLauncher::install(&m_shell);
    }
    // The frame goes first, and the loop runs so that its deferred deletion happens while the
    // test's folders, launchers and settings are still in place. The settings go last.
    void TearDown() override {
        if (m_frame) m_frame->Destroy();
        runLoopFor(std::chrono::milliseconds(20));
        gw::LinkLauncher::install(m_oldLinks);
        gw::ShellLauncher::install(m_oldShell);
        vorn::setApplicationFolder(m_programFolder);
        vorn::setAppFolderOverride(1, String());
        m_frameSettings.reset();
    }
    // May be called again in one test once the previous frame has been destroyed and the loop has
    // run.
    void makeFrame() {
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->Show();
    }
    static void trigger(gw::Action& action) {
        gw::ActionEventArgs event;
        action.trigger(event);
    }
    // Makes a page at a path relative to the temporary folder, with its parent folders. The
    // content is a stub, since these tests ask just whether the file is there. The stream is a
    // temporary and closes at the end of the statement.
    void put(const std::string& relative) {
        const fs::path path = m_folder.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "<html></html>";
    }

    vorn::testing_support::TempFolder m_folder;
    std::optional<FrameTestSettings> m_frameSettings;
    String m_programFolder;
    RecordingLinks m_links;
    RecordingShell m_shell;
    gw::LinkLauncher* m_oldLinks = nullptr;
    gw::ShellLauncher* m_oldShell = nullptr;
    wxWeakRef<AppMainFrame> m_frame;
};

// The help the build installs beside the program: Help > Help... and every
// numbered topic (the help buttons of the dialogs) open a page of it, and
// every page links to pages that are there.
TEST_F(HelpCommands, TheHelpBesideTheProgramOpensItsIndexAndEveryTopic) {
    const fs::path program = fs::path(CALVIX_EXECUTABLE).parent_path();
    ASSERT_TRUE(fs::exists(program / "help" / "index.html")) << "the build installs the help beside the program";
    // Replaces the empty folder from SetUp with the one the program was built into; TearDown
    // restores the original one.
    vorn::setApplicationFolder(vorn::fromFsPath(program));
    makeFrame();
    {
        vorn::AutomationCallScope call;
        trigger(m_frame->actions()->help);
        // Empty text means that no box came up.
        EXPECT_EQ(call.text(), "");
    }
    ASSERT_EQ(m_links.opened.size(), 1u);
    EXPECT_EQ(fs::path(m_links.opened.back()), program / "help" / "index.html");
    for (const int topic : {1, 2, 3, 1500, 1760, 1861}) {
        SCOPED_TRACE(topic);
        vorn::AutomationCallScope call;
        showHelpTopic(topic);
        EXPECT_EQ(call.text(), "");
        // The page name begins with a slash, as in "/ecu/connection.html", so it is added as text.
        // Joining it as a path would treat it as absolute and drop the program folder.
        EXPECT_EQ(m_links.opened.back(), (program / "help").string() + helpTopicPage(topic).utf8_string());
    }

    // Every relative link of every page names a page of the folder.
    int pages = 0;
    // Targets already looked up, so a page linked from many others is tested, and reported if
    // missing, once.
    std::set<std::string> checked;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(program / "help")) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string open = "href=\"";
        for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            const std::size_t start = at + open.size();
            // A link ends at its closing quote or at a fragment: "a.html#top" is checked as
            // "a.html". A link to a place on the same page comes out empty and is skipped, as is
            // one with a colon, which has a scheme such as mailto.
            const std::size_t end = text.find_first_of("\"#", start);
            if (end == std::string::npos) break;
            const std::string target = text.substr(start, end - start);
            if (target.empty() || target.find(':') != std::string::npos) continue;
            // Links are relative to the page they stand on. Normalising turns
            // "views/../index.html" and "index.html" into one path, so that the set recognises
            // them as the same.
            const fs::path linked = (entry.path().parent_path() / target).lexically_normal();
            if (!checked.insert(linked.string()).second) continue;
            EXPECT_TRUE(fs::exists(linked)) << entry.path().string() << " links to " << target;
        }
    }
    // With few or no pages the loop above would pass without having checked much.
    EXPECT_GT(pages, 10);

    // Every kind of view the program makes has its section on the views
    // page.
    std::ifstream viewsIn(program / "help" / "views" / "index.html");
    const std::string views((std::istreambuf_iterator<char>(viewsIn)), std::istreambuf_iterator<char>());
    for (const vorn::ViewKind& kind : vorn::viewKinds())
        EXPECT_NE(views.find(std::string("id=\"") + kind.className + "\""), std::string::npos) << kind.className;
}

// Goes from no help at all, to help in the data folder, to help in both places, and so shows the
// order of the search: the program folder first, then the data folder.
TEST_F(HelpCommands, TheHelpOpensFromTheFirstFolderThatHasIt) {
    makeFrame();
    {
        vorn::AutomationCallScope call;
        trigger(m_frame->actions()->help);
        EXPECT_EQ(call.text(), "Help file not found.");
        showHelpTopic(1500);
        // The second box leaves the same single sentence, so the scope's text is not a running
        // list of both.
        EXPECT_EQ(call.text(), "Help file not found.");
    }
    EXPECT_TRUE(m_links.opened.empty());

    // The user's data folder is the maker's and the product's folder below it.
    const fs::path data = fs::path(std::string(vorn::appDataFolder().ToUTF8())) / "help" / "index.html";
    fs::create_directories(data.parent_path());
    std::ofstream(data) << "<html></html>";
    {
        vorn::AutomationCallScope call;
        trigger(m_frame->actions()->help);
        EXPECT_EQ(call.text(), "") << "no box once the help is there";
    }
    ASSERT_EQ(m_links.opened.size(), 1u);
    EXPECT_EQ(m_links.opened.back(), data.string());

    // The copy in the data folder stays where it is, so the next check proves precedence and not
    // mere presence.
    put("program/help/index.html");
    put("program/help/functions/function-editor.html");
    trigger(m_frame->actions()->help);
    EXPECT_EQ(m_links.opened.back(), m_folder.file("program/help/index.html")) << "the program folder comes first";
    EXPECT_TRUE(endsWith(m_links.opened.back(), "help/index.html"));

    // Topic 1500 has a page of its own; 0 and 77 have none and fall back to the index. That
    // differs from 1760 below, which has a page name but no file and gives the box instead of the
    // index.
    const struct {
        int topic;
        const char* page;
    } topics[] = {{1500, "program/help/functions/function-editor.html"}, {0, "program/help/index.html"},
                  {77, "program/help/index.html"}};
    for (const auto& t : topics) {
        showHelpTopic(t.topic);
        EXPECT_EQ(m_links.opened.back(), m_folder.file(t.page)) << t.topic;
    }
    // Taken before the failing topic, to show that nothing was opened along with the box.
    const std::size_t opened = m_links.opened.size();
    {
        vorn::AutomationCallScope call;
        showHelpTopic(1760);  // its page is not there
        EXPECT_EQ(call.text(), "Help file not found.");
    }
    EXPECT_EQ(m_links.opened.size(), opened);
    EXPECT_EQ(helpTopicPage(1), String("/ecu/connection.html"));
    EXPECT_EQ(helpTopicPage(1861), String("/scripting/function-objects.html"));
}

// A machine where the desktop's opener finds nothing to show a page with
// (no browser among the installed packages, or one that will not start):
// Help > Help... and the dialogs' help buttons say so and name the file,
// rather than nothing showing at all.
TEST_F(HelpCommands, WhenTheOpenerCannotShowThePageABoxSaysSoAndNamesTheFile) {
    // Without an installed launcher the program uses its own, which looks for xdg-open on the
    // PATH.
    gw::LinkLauncher::install(nullptr);
    put("program/help/index.html");
    put("program/help/functions/function-editor.html");
    const fs::path bin = m_folder.path() / "bin";
    fs::create_directories(bin);
    const struct {
        const char* name;
        const char* opener;  // empty: none installed
    } machines[] = {
        {"no method", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"},
        {"no opener", ""},
    };
    vorn::testing_support::ScopedEnvironment environment;
    // The PATH holds nothing but this folder, so the real xdg-open of the machine cannot be found.
    // The script still runs, because it names its shell in full and uses just built-in commands.
    environment.set("PATH", bin.string());
    makeFrame();
    for (const auto& machine : machines) {
        SCOPED_TRACE(machine.name);
        // Clears away the script of the previous machine. Removing a file that is not there is no
        // error, so the first round passes too.
        fs::remove(bin / "xdg-open");
        if (*machine.opener) {
            std::ofstream(bin / "xdg-open") << machine.opener;
            // A newly written file is not executable, and without that right the opener could not
            // be started. The stream has closed by now, which matters because Linux refuses to run
            // a file still open for writing.
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        }
        const struct {
            const char* what;
            std::function<void()> ask;
            std::string page;
        } asks[] = {
            {"Help > Help...", [this] { trigger(m_frame->actions()->help); }, m_folder.file("program/help/index.html")},
            {"a help button", [] { showHelpTopic(1500); },
             m_folder.file("program/help/functions/function-editor.html")},
        };
        for (const auto& ask : asks) {
            SCOPED_TRACE(ask.what);
            // A new scope for each request, so that text left by the one before cannot end the
            // wait below at once.
            vorn::AutomationCallScope call;
            ask.ask();
            // The failure is known after the opener has been tried, which may be after the command
            // has returned, so the loop runs until a box has text, for at most ten seconds.
            ASSERT_TRUE(vorn::testing_support::runLoopUntil([&call] { return !call.text().empty(); },
                                                            std::chrono::seconds(10)));
            EXPECT_EQ(call.text(), "Could not open help file.\n\n" + ask.page);
        }
    }
}

// Tabs divide the fields of a row and line feeds divide the rows, so either one inside a tip would
// break the table. Changing single bytes is harmless in UTF-8, where these values do not occur
// within a longer character.
std::string oneLine(const String& text) {
    std::string line(text.ToUTF8());
    for (char& c : line)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return line;
}

// The help's command pages are written, at build time and without a main
// window, from a file of what the command table says of each command: its
// label, menu path, shortcut, tip and status text. Each row this frame's
// table makes is there, and its page shows it.
TEST_F(HelpCommands, TheHelpsFileOfCommandsIsWhatTheCommandTableSaysOfThem) {
    makeFrame();
    std::map<int, std::string> paths;
    // Walks the menus and notes the path of each command by its id, such as "Help > Help". Labels
    // lose their mnemonic and shortcut first. It is a std::function so that it can call itself for
    // submenus. A command found in two places keeps its first path, as emplace does not overwrite.
    std::function<void(wxMenu*, const std::string&)> walk = [&](wxMenu* menu, const std::string& at) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            const std::string here = at + " > " + oneLine(String(wxMenuItem::GetLabelText(item->GetItemLabel())));
            if (item->GetSubMenu())
                walk(item->GetSubMenu(), here);
            else
                paths.emplace(item->GetId(), here);
        }
    };
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
        walk(bar->GetMenu(i), oneLine(String(wxMenuItem::GetLabelText(bar->GetMenuLabel(i)))));
    std::string text;
    int withPath = 0;
    for (const std::string& id : m_frame->actions()->helpIds()) {
        const gw::Action* action = m_frame->actions()->findAction(id);
        // Some help ids may have no action in this frame; they get no row.
        if (!action) continue;
        const auto path = paths.find(action->id());
        withPath += path != paths.end();
        // A row is id, label, menu path, shortcut, tip and status text. A missing field stays
        // empty but keeps its tab, so the positions hold: a command in no menu has two tabs in a
        // row after its label.
        text += id + "\t" + oneLine(action->plainLabel()) + "\t" +
                (path == paths.end() ? std::string() : path->second) + "\t" +
                oneLine(action->acceleratorText()) + "\t" + oneLine(action->tip()) + "\t" +
                oneLine(action->statusText()) + "\n";
    }
    EXPECT_GT(withPath, 100) << "most commands are in the menus";
    EXPECT_NE(text.find("actions/help\tHelp\tHelp > Help\tF1\t"), std::string::npos) << text.substr(0, 2000);
    // Every row of this frame is a row of the list the help is written
    // from (which the program's own start-up, with all its subsystems,
    // makes whole: app/tests/HelpCommandsPathTest.cpp).
    std::ifstream in(CALVIX_HELP_COMMANDS_FILE, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream own(text);
    for (std::string row; std::getline(own, row);) {
        // Finds the second tab, the one after the label, so that just the id and label are looked
        // up. The tab is included in the search: without it, "Help" would also match a longer
        // label that begins with it.
        const std::size_t label = row.find('\t', row.find('\t') + 1);
        EXPECT_NE(kept.find(row.substr(0, label + 1)), std::string::npos) << row;
    }

    // The installed help's command pages show it: a command the table
    // knows anything of never reads that nothing is recorded.
    const fs::path pages = fs::path(CALVIX_EXECUTABLE).parent_path() / "help" / "ids";
    std::string written;
    for (const char* page : {"actions.html", "actions.context.html", "actions.developer.html"}) {
        std::ifstream pageIn(pages / page);
        written += std::string((std::istreambuf_iterator<char>(pageIn)), std::istreambuf_iterator<char>());
    }
    // An unreadable page adds nothing to the text, and with no text at all the loop below would
    // skip each row and pass.
    ASSERT_FALSE(written.empty());
    EXPECT_NE(written.find("<p><b>Menu:</b> Help &gt; Help</p>\n<p><b>Shortcut:</b> F1</p>"), std::string::npos);
    std::istringstream rows(text);
    int empty = 0;
    for (std::string row; std::getline(rows, row);) {
        const std::string id = row.substr(0, row.find('\t'));
        const std::size_t at = written.find("<h2 id=\"" + id + "\">");
        // A command whose section is not on these three pages is passed over here.
        if (at == std::string::npos) continue;
        const std::size_t next = written.find("<h2 ", at + 1);
        // The section runs from its own heading to the next one, or to the end of the text for the
        // last. This keeps a neighbour's "No text is recorded" from being blamed on this command.
        const std::string entry = written.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // Looks past the id for something other than a tab. "id, tab, Help, tab" is known, while
        // an id followed by nothing but tabs is not.
        const bool known = row.find_first_not_of('\t', id.size()) != std::string::npos;
        if (known) {
            EXPECT_EQ(entry.find("No text is recorded"), std::string::npos) << id;
        } else {
            ++empty;
        }
    }
    EXPECT_EQ(empty, 0) << "every command has at least its label";
}

// A control's help item gives the tooltip the program shows on it: the
// package dialog's controls, read as the dialog is built.
TEST_F(HelpCommands, AControlsHelpItemGivesTheTooltipItShows) {
    makeFrame();
    // The dialog is built but not shown, which is enough, since the walk needs just its child
    // windows and their tooltips.
    auto* dialog = new vorn::layouts::QvPackageDialog(m_frame.get());
    const fs::path ids = fs::path(CALVIX_EXECUTABLE).parent_path() / "help" / "ids";
    std::ifstream in(ids / (vorn::help_pages::fileNameOfGroup("QvPackageDialog") + ".html"), std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(page.empty());
    std::set<std::string> shown;
    std::vector<std::string> wrong;
    // Goes through the child windows at all depths and compares those that have both a help id and
    // a tooltip. Misses are collected instead of failing at once, so that one message names them
    // together.
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            walk(child);
            const std::string id = vorn::helpIdOf(child);
            const wxString tip = child->GetToolTipText();
            if (id.empty() || tip.empty()) continue;
            shown.insert(id);
            const std::size_t at = page.find("<h2 id=\"" + id + "\">");
            // Without a heading the entry is empty, so the control counts as wrong. For the last
            // heading the search gives npos, and the very large length that results is cut to the
            // end of the page by substr.
            const std::string entry = at == std::string::npos ? std::string() : page.substr(at, page.find("<h2 ", at + 1) - at);
            // The page holds the tooltip as HTML, so "&" has to be looked for as "&amp;".
            const std::string text(vorn::escapeHtml(String(tip)).ToUTF8());
            if (entry.find("<p><b>Tip:</b> " + text + "</p>") == std::string::npos) wrong.push_back(id);
        }
    };
    walk(dialog);
    dialog->Destroy();
    // Proves that the walk reached a control with a tooltip; with none found, the list of wrong
    // ones would be empty as well.
    EXPECT_TRUE(shown.count("QvPackageDialog/firmwareFileCheck2"));
    std::string named;
    for (const std::string& id : wrong) named += " " + id;
    EXPECT_TRUE(wrong.empty()) << "the help leaves out the tooltip of" << named;
}

TEST_F(HelpCommands, TheTestingUpdateCommandNeedsATestingAddress) {
    // The variable is read while a frame is being made, so each setting below gets a new frame.
    // The old one is destroyed and the loop run before the next is built.
    vorn::testing_support::ScopedEnvironment environment;
    environment.unset("QV_UPDATES_TESTING_URL");
    makeFrame();
    EXPECT_EQ(m_frame->actions()->findAction("actions/developer/checkForUpdateTest"), nullptr);
    EXPECT_NE(m_frame->actions()->findAction("actions/checkForUpdate"), nullptr);
    m_frame->Destroy();
    runLoopFor(std::chrono::milliseconds(20));

    environment.set("QV_UPDATES_TESTING_URL", "");
    makeFrame();
    EXPECT_EQ(m_frame->actions()->findAction("actions/developer/checkForUpdateTest"), nullptr) << "empty is unset";
    m_frame->Destroy();
    runLoopFor(std::chrono::milliseconds(20));

    // Nothing has to answer at this address: the test looks at which handler ran, not at the
    // result of the check.
    environment.set("QV_UPDATES_TESTING_URL", "http://127.0.0.1:9/update.xml");
    makeFrame();
    gw::Action* testing = m_frame->actions()->findAction("actions/developer/checkForUpdateTest");
    ASSERT_NE(testing, nullptr);
    std::vector<std::string> lines;
    // Installed after the frame is made, so the lines do not include its start-up.
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<LineLog>(lines)));
    trigger(*testing);
    {
        // This build names no update service: the command says so in a box.
        vorn::AutomationCallScope call;
        trigger(m_frame->actions()->checkForUpdate);
    }
    // The logger writes into a local vector, so it is removed before the vector goes out of scope.
    vorn::logging::Logger::install(nullptr);
    // Compares line ends, which allows for a prefix before the message. It also keeps the two
    // handlers apart: a line ending in "onCheckForUpdateTest" does not count as
    // "onCheckForUpdate".
    auto logged = [&lines](const std::string& text) {
        for (const std::string& l : lines)
            if (endsWith(l, text)) return true;
        return false;
    };
    EXPECT_TRUE(logged("AppMainFrame::onCheckForUpdateTest"));
    EXPECT_TRUE(logged("AppMainFrame::onCheckForUpdate"));
}

TEST_F(HelpCommands, CheckForUpdatesSaysSoWhenTheBuildNamesNoUpdateService) {
    // With an address in the build the command would take another path, and the text expected
    // below would not apply.
    ASSERT_TRUE(App::updateCheckUrl().isEmpty()) << "the test build names no update service";
    makeFrame();
    vorn::AutomationCallScope call;
    trigger(m_frame->actions()->checkForUpdate);
    EXPECT_EQ(call.text(), "This build names no update service, so it cannot check for updates.");
}

TEST_F(HelpCommands, PreferencesAndConnectionShareOneDialog) {
    makeFrame();
    trigger(m_frame->actions()->setupConnection);
    // The dialog is already open from the command above, and openPreferences hands back that one.
    // The weak reference would turn null if it were closed in between.
    wxWeakRef<vorn::PreferencesDialog> dialog(vorn::openPreferences());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetTitle(), "Preferences");
    trigger(m_frame->actions()->preferences);
    // The same pointer means that neither the second command nor this call made another dialog.
    EXPECT_EQ(vorn::openPreferences(), dialog.get()) << "the open dialog is shown again";
    dialog->Destroy();
    runLoopFor(std::chrono::milliseconds(20));
}

using AboutDriver = vorn::testing_support::ModalDriver<AboutBox>;

// The box is modal, so trigger does not return until it is closed. The driver is therefore set up
// beforehand with three steps: read the box, click the licences button, close it.
TEST_F(HelpCommands, TheAboutBoxShowsTheVersionsAndOpensTheLicences) {
    makeFrame();
    // Copies of what the box showed, because the checks run after it has closed.
    struct Seen {
        String title, heading, versions;
        bool logo = false;
    } seen;
    AboutDriver driver({[&seen](AboutBox* box) {
                            seen.title = box->GetTitle();
                            seen.heading = box->titleLabel()->GetLabel();
                            seen.versions = box->versionLabel()->GetLabel();
                            seen.logo = box->logo() != nullptr;
                            wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
                            vorn::testing_support::ScreenPixels screen(box);
                            // The picture is an extra: where the screen cannot be read it is left
                            // out and the test goes on.
                            if (screen.ok())
                                screen.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/about-box.png",
                                                        wxBITMAP_TYPE_PNG);
                        },
                        [](AboutBox* box) {
                            // A click made by hand needs the button's id and the button as its
                            // object, so that it is handled like a real one. ProcessEvent runs the
                            // handler before it returns, so the launch is recorded before the last
                            // step closes the box.
                            wxCommandEvent click(wxEVT_BUTTON, box->licensesButton()->GetId());
                            click.SetEventObject(box->licensesButton());
                            box->licensesButton()->GetEventHandler()->ProcessEvent(click);
                        },
                        [](AboutBox* box) { box->EndModal(wxID_CANCEL); }});
    trigger(m_frame->actions()->about);
    EXPECT_EQ(seen.title, String("About Calvix"));
    EXPECT_EQ(seen.heading, String("Calvix 4.5.27")) << "three parts in the title";
    EXPECT_TRUE(seen.logo);
    const std::string versions(seen.versions.ToUTF8());
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // text begins this way. The build number belongs to this block, not to the heading.
    EXPECT_EQ(versions.rfind("Version 4.5.27 build 6042\nBuilt On ", 0), 0u) << versions;
    for (const char* line : {"\nCorvane Version: ", "\nwxWidgets Version: 3.2.", "\nBoost Library Version: 1.",
                             "\nv8 Library Version: "})
        EXPECT_NE(versions.find(line), std::string::npos) << line << " in " << versions;
    EXPECT_TRUE(endsWith(versions, std::string("\nv8 Library Version: ") + jscript::engineVersion()))
        << "the engine's own version text ends the block";
    EXPECT_NE(versions.back(), '\n') << "the last line has no line end";
    ASSERT_FALSE(m_shell.calls.empty()) << "View Licenses opens the licences folder";
    bool named = false;
    // Looks through the arguments of the latest launch, as the folder comes along with the name of
    // the program that opens it. The recorder does not need the folder to exist.
    for (const std::string& argument : m_shell.calls.back()) named = named || endsWith(argument, "program/licenses");
    EXPECT_TRUE(named);
}

// A desktop without xdg-open (xdg-utils not installed): the program's own
// launcher cannot start it, and the box names the folder instead of nothing
// showing at all.
TEST_F(HelpCommands, WithoutAFolderOpenerTheLicencesFolderIsNamedInABox) {
    // Takes out the recorder from SetUp, so that the program's own launcher really tries to start
    // something.
    gw::ShellLauncher::install(nullptr);
    fs::create_directories(m_folder.file("no-programs"));
    vorn::testing_support::ScopedEnvironment environment;
    // The folder exists but is empty, so the search of the PATH finds no xdg-open, whatever the
    // machine has installed.
    environment.set("PATH", m_folder.file("no-programs"));
    std::vector<std::string> lines;
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<LineLog>(lines)));
    std::string text;
    {
        vorn::AutomationCallScope call;
        // Called directly and without a parent window: neither a frame nor the about box is
        // needed. The text is copied out before the scope ends.
        AboutBox::openLicensesFolder(nullptr);
        text = call.text();
    }
    vorn::logging::Logger::install(nullptr);
    // The beginning and the end are checked apart, which leaves the wording between them free. The
    // end must hold the full path, since a user without an opener has to find the folder by hand.
    EXPECT_EQ(text.rfind("No program to open folders is installed", 0), 0u) << text;
    EXPECT_TRUE(endsWith(text, "The licenses are in the folder:\n" + m_folder.file("program/licenses"))) << text;
    std::string log;
    for (const std::string& line : lines) log += line + "\n";
    EXPECT_NE(log.find("Cannot start \"xdg-open\": it is not installed"), std::string::npos) << log;
    EXPECT_EQ(log.find("CreateProcess"), std::string::npos) << "no Windows wording: " << log;
}

// The build puts the licences of what the about box names beside the
// program, where View Licenses looks.
TEST(ShippedLicences, TheProgramsFolderHoldsTheLicencesOfTheLibrariesItNames) {
    const fs::path folder(CALVIX_LICENSES_FOLDER);
    const struct {
        const char* file;
        const char* words;
    } shipped[] = {{"wxWidgets.txt", "wxWindows Library Licence"},
                   {"Boost.txt", "Boost Software License - Version 1.0"},
                   {"zlib.txt", "zlib"}};
    for (const auto& licence : shipped) {
        std::ifstream in(folder / licence.file);
        // A missing file reads as empty text, in which the words are not found, so the check below
        // also covers a licence that was not shipped.
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NE(text.find(licence.words), std::string::npos) << (folder / licence.file);
    }
}

}  // namespace
