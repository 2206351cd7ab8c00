/*
 * Checks where a clicked link goes, what the desktop's opener is given and reports, and how the
 * view handles tooltips and painted scroll bars. Link tests call the click handler directly and
 * either swap in a launcher that records links or leave the real one in place with a script named
 * xdg-open found through PATH. Results of the real launcher arrive through the event loop, so
 * those tests poll for them. The views belong to a frame, and deleting the frame ends each window
 * test.
 */
#include "framework/gui/controls/HtmlView.h"

#include "framework/core/FsPath.h"
#include "framework/gui/grids/ScrollBarOverride.h"
#include "framework/gui/shell/App.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

// Notes where links that leave the program would have gone.
class RecordingLauncher : public LinkLauncher {
public:
    // Installing returns the launcher that was active before, and the destructor puts it back.
    // Recorders must therefore end in the reverse order of their creation, which local variables
    // ensure.
    RecordingLauncher() { m_previous = install(this); }
    ~RecordingLauncher() override { install(m_previous); }
    void openInBrowser(const String& url) override { opened.emplace_back("browser", url); }
    // The callback is dropped and not called, so a caller waiting for the outcome would wait in
    // vain under this launcher.
    void openWithDesktop(const String& url, std::function<void(bool)>) override { opened.emplace_back("desktop", url); }
    std::vector<std::pair<std::string, String>> opened;

private:
    LinkLauncher* m_previous = nullptr;
};

class ClickableView : public HtmlView {
public:
    using HtmlView::HtmlView;
    // Calls the handler itself, so no test needs a laid-out page, a mouse position or a visible
    // window.
    void click(const String& href) { OnLinkClicked(wxHtmlLinkInfo(href)); }
};

TEST(HtmlView, WebAndMailLinksLeaveOtherLinksLoadInTheView) {
    testing_support::TempFolder folder("calvix-html");
    folder.put("first.html", "<html><body><a href=\"second.html\">next</a></body></html>");
    folder.put("second.html", "<html><body>second page</body></html>");
    RecordingLauncher launcher;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "html", wxDefaultPosition, wxSize(300, 200));
    auto* view = new ClickableView(frame);
    // A page must be open first: it is the base for the relative link below and the value that
    // shows whether the view has moved on.
    ASSERT_TRUE(view->LoadPage(fromNativePath(folder.file("first.html"))));
    const wxString first = view->GetOpenedPage();

    struct Case {
        const char* href;
        const char* where;  // empty: loads in the view
    };
    const Case cases[] = {
        {"https://example.invalid/notes", "browser"},
        {"http://example.invalid/", "browser"},
        {"mailto:support@example.invalid?subject=Update", "desktop"},
        // The prefixes are exact: other spellings are the view's own.
        {"HTTPS://example.invalid/", ""},
        {"MAILTO:x@example.invalid", ""},
    };
    for (const Case& c : cases) {
        // The list is emptied for each link, so that a size of one can only mean the link just
        // clicked.
        launcher.opened.clear();
        view->click(String(c.href));
        if (*c.where) {
            ASSERT_EQ(launcher.opened.size(), 1u) << c.href;
            EXPECT_EQ(launcher.opened[0].first, c.where);
            EXPECT_EQ(launcher.opened[0].second, String(c.href));
        } else {
            EXPECT_TRUE(launcher.opened.empty()) << c.href;
        }
        // This holds for the upper-case links too: they reach no launcher, and as the view cannot
        // load them it stays on its page.
        EXPECT_EQ(view->GetOpenedPage(), first) << c.href;
    }
    // A relative link loads the linked page into the view.
    view->click(String("second.html"));
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(view->GetOpenedPage().EndsWith("second.html")) << view->GetOpenedPage();
    EXPECT_NE(view->ToText().Find("second page"), wxNOT_FOUND);
    delete frame;
}

// While a slot is connected, the launcher sees nothing, not even web and mail links.
TEST(HtmlView, ACallerWithASlotTakesEveryLinkOver) {
    RecordingLauncher launcher;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "html");
    auto* view = new ClickableView(frame);
    std::vector<String> taken;
    {
        // The connection lasts as long as this object. When the block ends the slot is gone, and
        // the same link goes to the launcher again.
        SignalConnection connection = view->linkClicked.connect([&](const String& href) { taken.push_back(href); });
        view->click(String("https://example.invalid/"));
        view->click(String("mailto:a@example.invalid"));
    }
    EXPECT_EQ(taken, (std::vector<String>{String("https://example.invalid/"), String("mailto:a@example.invalid")}));
    EXPECT_TRUE(launcher.opened.empty());
    view->click(String("https://example.invalid/"));
    EXPECT_EQ(launcher.opened.size(), 1u);
    delete frame;
}

// No recorder is installed here, so the real launcher runs and starts the program that it finds on
// PATH.
TEST(HtmlView, DesktopOpenerGetsTheMailLinkAsOneArgument) {
    // A stand-in opener that notes its arguments, one per line, in a file
    // that appears whole: it is written under another name and renamed.
    testing_support::TempFolder folder("calvix-mail");
    // The rename happens inside one folder, so a test that waits for "args" to exist cannot read a
    // half-written file.
    folder.put("xdg-open", "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.part\"\n"
                           "mv \"$d/args.part\" \"$d/args\"\n");
    ASSERT_TRUE(wxFileName(fromNativePath(folder.file("xdg-open")))
                    .SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_USER_EXECUTE));
    testing_support::ScopedEnvironment env;
    // The folder comes first so that its script is found before any installed opener. The old PATH
    // stays behind it because the script needs dirname and mv.
    env.set("PATH", folder.str() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "html");
    auto* view = new ClickableView(frame);
    // The link holds spaces, a semicolon and an ampersand. A shell would split it there; passed as
    // one argument it comes out as a single line.
    view->click(String("mailto:a@example.invalid?subject=x; rm -rf ~ & echo"));
    ASSERT_TRUE(testing_support::runLoopUntil([&] { return folder.exists("args"); }, 30s));
    EXPECT_EQ(folder.get("args"), "mailto:a@example.invalid?subject=x; rm -rf ~ & echo\n");
    delete frame;
}

// The caller that asks learns whether the desktop's opener did its work:
// xdg-open ends with status 3 when nothing on the machine opens the file
// (no browser installed, or one that refuses to start), and may be missing.
TEST(HtmlView, TheCallerIsToldWhetherTheDesktopOpenerOpenedTheFile) {
    // Only exit status 0 counts as opened. Status 3, death by a signal and a missing program must
    // all be reported as false and not left unanswered.
    const struct {
        const char* name;
        const char* script;  // empty: no opener on PATH
        bool opened;
    } cases[] = {
        {"opens", "#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/args\"\nexit 0\n", true},
        {"no method", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", false},
        {"killed", "#!/bin/sh\nkill -9 $$\n", false},
        {"not installed", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder folder("calvix-opener");
        if (*c.script) {
            folder.put("xdg-open", c.script);
            ASSERT_TRUE(wxFileName(fromNativePath(folder.file("xdg-open")))
                            .SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_USER_EXECUTE));
        }
        testing_support::ScopedEnvironment env;
        env.set("PATH", folder.str());
        std::vector<bool> told;
        // The file does not exist, yet the first case reports success: the answer comes from the
        // opener's exit status and not from a look at the file.
        LinkLauncher::current().openWithDesktop(String("/no/such/help/index.html"),
                                                [&told](bool opened) { told.push_back(opened); });
        // The callback must not run inside the call, even when the opener is missing and the
        // failure could be known at once.
        EXPECT_TRUE(told.empty()) << "told later, on the GUI thread";
        ASSERT_TRUE(testing_support::runLoopUntil([&] { return !told.empty(); }, 10s));
        // Comparing the whole list also catches a second answer, which a check of the first entry
        // would miss.
        EXPECT_EQ(told, std::vector<bool>{c.opened});
        if (c.opened) {
            EXPECT_EQ(folder.get("args"), "/no/such/help/index.html");
        }
    }
}

TEST(HtmlView, ToolTipReachesTheScrollTarget) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "html");
    auto* view = new HtmlView(frame);
    view->SetToolTip("notes");
    ASSERT_TRUE(view->GetToolTip());
    EXPECT_EQ(view->GetToolTipText(), "notes");

    auto* other = new HtmlView(frame);
    auto* inner = new wxWindow(other, wxID_ANY);
    // The target is set before the tooltip, and the text must then appear on both windows.
    // Removing it must clear the inner one as well.
    other->SetTargetWindow(inner);
    other->SetToolTip("inner too");
    EXPECT_EQ(other->GetToolTipText(), "inner too");
    EXPECT_EQ(inner->GetToolTipText(), "inner too");
    other->UnsetToolTip();
    EXPECT_EQ(inner->GetToolTipText(), "");
    delete frame;
}


TEST(HtmlView, TheShortFormNamesTheViewAndAThemeGivesItABarPainter) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "html", wxDefaultPosition, wxSize(300, 200));
    // This constructor takes no id, position or size: only parent, style and name.
    auto* plain = new HtmlView(frame, long(wxBORDER_NONE | wxHW_SCROLLBAR_NEVER), wxS("htmlWindow"));
    EXPECT_EQ(plain->GetName(), "htmlWindow");
    EXPECT_EQ(plain->GetId() < 0, true) << "any id";
    EXPECT_TRUE(plain->HasFlag(wxBORDER_NONE));
    EXPECT_EQ(plain->scrollBarPainter(), nullptr) << "no colour theme, no painter";

    App& app = App::instance();
    const int mode = app.colourThemeMode();
    // The theme must be on while the view is built, since that is when the painter and the border
    // are chosen. The mode is put back right afterwards, so later checks also show that the view
    // keeps its painter.
    app.setColourThemeMode(App::DarkColourTheme);
    auto* themed = new HtmlView(frame, long(wxBORDER_THEME), wxS("notes"));
    app.setColourThemeMode(mode);
    ASSERT_NE(themed->scrollBarPainter(), nullptr);
    EXPECT_TRUE(themed->HasFlag(wxBORDER_SIMPLE)) << "a theme border becomes a simple one under a colour theme";
    themed->SetSize(200, 100);
    // Position 3, thumb 10 and range 50 allow positions up to 40, so 7 is reached without being
    // clipped.
    themed->SetScrollbar(wxVERTICAL, 3, 10, 50);
    themed->SetScrollPos(wxVERTICAL, 7);
    EXPECT_EQ(themed->GetScrollPos(wxVERTICAL), 7);
    EXPECT_EQ(themed->scrollBarPainter()->skin(wxVERTICAL).position, 7) << "the painter follows the bar";
    // A lost capture ends a drag of the painted bar.
    wxMouseCaptureLostEvent lost(themed->GetId());
    lost.SetEventObject(themed);
    // The event is handed straight to the view, because no mouse was really captured. The painter
    // must answer it by having no bar tracked any more.
    themed->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(themed->scrollBarPainter()->trackingOrientation(), 0);
    // The painter goes with the view (the address checker sees any late use).
    delete themed;
    // A deleted child takes itself off its parent's list, so the frame does not delete the themed
    // view a second time.
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
