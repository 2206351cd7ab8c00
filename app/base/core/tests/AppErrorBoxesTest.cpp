// The log lines of the error box and of property errors: a box with both
// the error and the warning icon writes one Error line; a property error
// before the program has a window is only logged, afterwards it is shown.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/GuardedCall.h"
#include "app/base/core/PropertyErrorReports.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorn::String;
namespace gw = vorn::gui::wx;
using BoxDriver = vorn::testing_support::ModalDriver<gw::CustomDialog>;

class LineLog : public vorn::logging::LoggerPolicy {
public:
    explicit LineLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<LineLog>(lines)));
    }
    ~LogCapture() { vorn::logging::Logger::install(nullptr); }
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
};

// The framework's own dialog stands for GTK's box under a colour theme,
// which the tests can answer.
struct DarkTheme {
    gw::App* app = dynamic_cast<gw::App*>(wxTheApp);
    int mode = app->colourThemeMode();
    DarkTheme() { app->setColourThemeMode(gw::App::DarkColourTheme); }
    ~DarkTheme() { app->setColourThemeMode(mode); }
};

std::vector<BoxDriver::Step> answerOk(int& shown) {
    return {[&shown](gw::CustomDialog* box) {
        ++shown;
        box->EndModal(wxID_OK);
    }};
}

TEST(AppErrorBoxesInput, BoxLinesFollowTheIconSet) {
    DarkTheme dark;
    const struct {
        long style;
        const char* line;
        const char* notLine;
    } cases[] = {
        {wxOK | wxICON_ERROR | wxICON_EXCLAMATION, "<Error> :AppMessageBox: Error: Both icons", "Warning"},
        {wxOK | wxICON_EXCLAMATION, "<Warning> :AppMessageBox: Warning: Both icons", "Error"},
        {wxOK | wxICON_INFORMATION, "<Info> :AppMessageBox: Message: Both icons", "Warning"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        int shown = 0;
        BoxDriver driver(answerOk(shown));
        gw::AppMessageBox(String("Both icons"), c.style, nullptr);
        EXPECT_EQ(shown, 1) << c.line;
        EXPECT_EQ(log.count(c.line), 1) << c.line;
        EXPECT_EQ(log.count("AppMessageBox: "), 1) << "one line per box: " << c.line;
        EXPECT_EQ(log.count(c.notLine), 0) << c.line;
    }
    // The application's error box adds the error icon to any style.
    LogCapture log;
    int shown = 0;
    BoxDriver driver(answerOk(shown));
    EXPECT_EQ(vorn::appErrorBox(String("Disk full"), wxOK | wxICON_EXCLAMATION), wxID_OK);
    EXPECT_EQ(log.count("<Error> :AppMessageBox: Error: Disk full"), 1);
    EXPECT_EQ(log.count("AppMessageBox: "), 1);
}

TEST(AppErrorBoxes, DuringAnAutomationCallTheErrorBoxKeepsItsText) {
    vorn::AutomationCallScope call;
    EXPECT_EQ(vorn::appErrorBox(String("Port busy"), wxOK), wxID_CANCEL);
    EXPECT_EQ(call.text(), "Port busy");
}

TEST(AppErrorBoxesInput, PropertyErrorsAreLoggedUntilThereIsAWindow) {
    DarkTheme dark;
    wxWindow* top = wxTheApp->GetTopWindow();
    ASSERT_EQ(top, nullptr) << "the test program starts without a window";
    {
        LogCapture log;
        int shown = 0;
        BoxDriver driver(answerOk(shown), 2);
        vorn::reportPropertyException(std::runtime_error("Gain out of range"));
        EXPECT_EQ(log.count("<Error> :Property Exception:Gain out of range"), 1);
        EXPECT_EQ(log.count("AppMessageBox"), 0);
        driver.Stop();
        EXPECT_EQ(shown, 0) << "nothing is shown before the program has a window";
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    wxTheApp->SetTopWindow(frame);
    {
        LogCapture log;
        int shown = 0;
        BoxDriver driver(answerOk(shown));
        vorn::reportPropertyException(vorn::Exception(String("Read-only while connected")));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(log.count("<Error> :AppMessageBox: Error: Read-only while connected"), 1);
        EXPECT_EQ(log.count("Property Exception"), 0);
    }
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
}

TEST(AppErrorBoxes, GuardedCallsShowWhatTheOperationThrew) {
    vorn::AutomationCallScope quiet;  // the box keeps its text instead of showing
    struct Case {
        const char* name;
        std::function<void()> operation;
        bool threw;
        std::string text;
    } cases[] = {
        {"returns", [] {}, false, ""},
        {"framework exception", [] { throw vorn::Exception(String("Map not found")); }, true, "Map not found"},
        {"standard exception in UTF-8", [] { throw std::runtime_error("Gr\xC3\xBC\xC3\x9F" "e"); }, true,
         "Gr\xC3\xBC\xC3\x9F" "e"},
        {"anything else", [] { throw 42; }, true, "Unspecified Exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vorn::lastAutomationError() = String();
        EXPECT_EQ(vorn::guardedCall(nullptr, c.operation), c.threw);
        EXPECT_EQ(vorn::lastAutomationError().utf8_string(), c.text);
    }
}

TEST(AppErrorBoxesInput, ActiveTopWindowIsTheFocusedWindowsFrameOrTheAppsTopWindow) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(200, 100));
    auto* panel = new wxPanel(frame);
    auto* inner = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxSize(50, 20));
    auto* other = new wxFrame(nullptr, wxID_ANY, "top", wxDefaultPosition, wxSize(200, 100));
    frame->Show();
    other->Show();
    wxWindow* const previousTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(other);
    ASSERT_TRUE(vorn::testing_support::focusAndWait(inner));
    EXPECT_EQ(vorn::activeTopWindow(), frame) << "the focused window's top-level ancestor";
    ASSERT_TRUE(vorn::testing_support::destroyAndWait(frame));
    // Nothing of the owner keeps the focus now: the application's top window.
    EXPECT_EQ(vorn::activeTopWindow(), other);
    wxTheApp->SetTopWindow(previousTop);
    other->Destroy();
}

}  // namespace
