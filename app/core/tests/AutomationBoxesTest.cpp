// The application's message boxes: silent during an automation call on the
// calling thread, shown otherwise; the exception kinds of the application
// core; escaping exceptions shown through the boxes with the loop going on.
#include "app/base/core/AutomationBoxes.h"
#include "app/core/StartUpHooks.h"

#include "framework/core/Logger.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using vorn::String;
using vorn::gui::wx::CustomDialog;
using BoxDriver = vorn::testing_support::ModalDriver<CustomDialog>;

// Checks the application's message boxes in two modes: suppressed, where a call returns
// wxID_CANCEL and keeps its text, and shown, where a scripted driver reads and closes the real
// dialog. A depth counter raised for the length of a scope selects the suppressed mode, and a log
// policy that collects lines in a vector reveals whether a box was logged. A driver has to exist
// before the call or event that opens its box, because that box is modal and the steps run while
// it is open. The kept text is shared by the whole process, so the tests that set it clear it
// before they end.
class AutomationBoxLog : public vorn::logging::LoggerPolicy {
public:
    explicit AutomationBoxLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

struct AutomationLogCapture {
    std::vector<std::string> lines;
    // The vector is a member, so it is already built when the constructor body hands a reference
    // to it to the log policy.
    AutomationLogCapture() {
        vorn::logging::Logger::install(
            std::make_unique<vorn::logging::Logger>(std::make_unique<AutomationBoxLog>(lines)));
    }
    // A destructor body runs before the members are destroyed, so the logger is uninstalled while
    // the vector it writes to still exists. No earlier logger is put back.
    ~AutomationLogCapture() { vorn::logging::Logger::install(nullptr); }
    // Matches any part of a line, so an expected text need not cover what surrounds it in the log.
    bool contains(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Scope guard over the depth counter. Counting instead of setting a flag lets scopes nest: with
// two open the depth is 2, and closing the inner one leaves 1, still inside a call. It must be
// created on the thread that is to be silenced.
struct AutomationCall {
    AutomationCall() { ++vorn::gui::wx::automationCallDepth(); }
    ~AutomationCall() { --vorn::gui::wx::automationCallDepth(); }
};

// Sets just the id, which is the value the box returns when this button is clicked; the other
// fields keep their defaults.
vorn::gui::wx::TaskDialogButton okButton() {
    vorn::gui::wx::TaskDialogButton ok;
    ok.id = wxID_OK;
    return ok;
}

TEST(AutomationBoxes, DuringAnAutomationCallNothingIsShownAndTheTextIsKept) {
    AutomationLogCapture log;
    AutomationCall call;
    EXPECT_EQ(vorn::appMessageBox(String("first"), wxOK), wxID_CANCEL);
    EXPECT_EQ(vorn::lastAutomationError(), "first");
    EXPECT_EQ(vorn::appMessageBox(String("second"), wxOK | wxICON_ERROR), wxID_CANCEL);
    EXPECT_EQ(vorn::lastAutomationError(), "second") << "replaced, not appended";
    // Of the message and the details, the message alone is kept as the last error.
    EXPECT_EQ(vorn::appErrorBox(String("failed"), String("details"), {okButton()}), wxID_CANCEL);
    EXPECT_EQ(vorn::lastAutomationError(), "failed");
    EXPECT_EQ(vorn::appExceptionBox(vorn::Exception(String("thrown"), String("why")), {okButton()}), wxID_CANCEL);
    EXPECT_EQ(vorn::lastAutomationError(), "thrown");
    // Compares addresses, not contents: both accessors must return a reference to the same object.
    EXPECT_EQ(&vorn::lastAutomationError(), &vorn::gui::wx::automationLastError()) << "one text for the process";
    EXPECT_FALSE(log.contains("AppMessageBox")) << "a suppressed box writes nothing";
    EXPECT_EQ(BoxDriver::running(), nullptr);
    // Cleared by assigning through the returned reference; otherwise "thrown" would still be there
    // for a later test.
    vorn::lastAutomationError() = String();
}

TEST(AutomationBoxes, TheErrorAndQuestionFormsAreSilentDuringAnAutomationCallToo) {
    AutomationLogCapture log;
    AutomationCall call;
    EXPECT_EQ(vorn::appErrorBox(String("Port busy"), wxOK), wxID_CANCEL);
    EXPECT_EQ(vorn::lastAutomationError(), "Port busy");
    // The answer is Cancel even though the style offers just Yes and No, so a caller that tests
    // for wxID_YES does not go ahead.
    EXPECT_EQ(vorn::appBox(String("Overwrite?"), wxYES_NO | wxICON_QUESTION), wxID_CANCEL) << "never a Yes";
    EXPECT_EQ(vorn::lastAutomationError(), "Overwrite?");
    EXPECT_FALSE(log.contains("AppMessageBox")) << "a suppressed box writes nothing";
    EXPECT_EQ(BoxDriver::running(), nullptr);
    vorn::lastAutomationError() = String();
}

TEST(AutomationBoxesInput, AQuestionKeepsItsOwnIconAndItsAnswer) {
    vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
    struct Case {
        long style;
        int answer;
        const char* line;
    };
    for (const Case& c : {Case{wxYES_NO | wxICON_QUESTION, wxID_YES, "<Info> :AppMessageBox: Message: Replace it?"},
                          Case{wxYES_NO | wxICON_QUESTION, wxID_NO, "<Info> :AppMessageBox: Message: Replace it?"},
                          Case{wxOK | wxICON_INFORMATION, wxID_OK, "<Info> :AppMessageBox: Message: Replace it?"}}) {
        // A fresh capture for each case, because the expected line is the same in all three and
        // one left from an earlier case would satisfy the check.
        AutomationLogCapture log;
        String title;
        // The title is read in the first step, while the box is open; the click steps appended
        // after it close the box.
        std::vector<BoxDriver::Step> steps{[&](CustomDialog* box) { title = box->GetTitle(); }};
        for (auto& s : BoxDriver::clickId(c.answer)) steps.push_back(s);
        BoxDriver driver(steps);
        // Blocks until the driver has clicked, then returns the clicked id, so the same Yes/No
        // style gives wxID_YES in the first case and wxID_NO in the second.
        EXPECT_EQ(vorn::appBox(String("Replace it?"), c.style, nullptr, String("Layouts")), c.answer);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        EXPECT_FALSE(log.contains("AppMessageBox: Warning")) << "no warning icon is added";
        EXPECT_EQ(title, String("Layouts"));
    }
}

TEST(AutomationBoxesInput, ACallOnAWorkerThreadDoesNotSilenceTheGuiThread) {
    vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
    AutomationLogCapture log;
    int workerAnswer = 0;
    std::thread worker([&] {
        AutomationCall call;
        workerAnswer = vorn::appMessageBox(String("from the worker"), wxOK);
    });
    // Joining first makes the worker's writes visible here and ensures that its automation scope
    // has ended before the results are read.
    worker.join();
    EXPECT_EQ(workerAnswer, wxID_CANCEL);
    // The text kept on the worker is readable from this thread, so the text is shared although the
    // silencing is per thread.
    EXPECT_EQ(vorn::lastAutomationError(), "from the worker");

    // The GUI thread's box shows; an error style keeps its error look and log
    // line with the warning bit added.
    BoxDriver driver(BoxDriver::clickId(wxID_OK));
    EXPECT_EQ(vorn::appMessageBox(String("on the GUI thread"), wxOK | wxICON_ERROR), wxID_OK);
    EXPECT_TRUE(log.contains("<Error> :AppMessageBox: Error: on the GUI thread"));
    vorn::lastAutomationError() = String();
}

TEST(AutomationBoxesInput, ExceptionBoxShowsMessageAndDetailsOnlyWhenThereAreDetails) {
    for (const char* detail : {"", "at line 3"}) {
        bool detailShown = false;
        String body;
        std::vector<BoxDriver::Step> steps{[&](CustomDialog* box) {
            for (wxWindow* w : box->GetChildren())
                if (dynamic_cast<vorn::gui::wx::RichTextEdit*>(w)) detailShown = true;
            // If the box has no body label, the text stays empty and the comparison with "Reading
            // failed" fails instead of a null pointer being followed.
            if (box->bodyLabel()) body = box->bodyLabel()->unwrappedText();
        }};
        for (auto& s : BoxDriver::clickId(wxID_OK)) steps.push_back(s);
        BoxDriver driver(steps);
        EXPECT_EQ(vorn::appExceptionBox(vorn::Exception(String("Reading failed"), String(detail)), {okButton()}),
                  wxID_OK);
        EXPECT_EQ(detailShown, *detail != 0) << detail;
        EXPECT_EQ(body, "Reading failed");
    }
}

TEST(AutomationBoxes, ExceptionKinds) {
    struct MainFrameClosure {};
    const vorn::SendDelegateFailure failure{String(typeid(MainFrameClosure).name())};
    // The text of typeid names depends on the compiler, so the expected message is built from the
    // same call instead of being spelled out.
    EXPECT_EQ(failure.message(), String("SendDelegateFailure: ") + String(typeid(MainFrameClosure).name()));
    EXPECT_TRUE(failure.detail().empty());
    const vorn::ResourceNotFoundException missing(String("Could not load help resource"));
    // Binding to the base reference compiles only while the type derives from Exception, and the
    // message is then read through that base.
    const vorn::Exception& base = missing;
    EXPECT_EQ(base.message(), "Could not load help resource");
}

TEST(AutomationBoxesInput, ANonFatalExceptionFromAnEventHandlerShowsItsBoxAndTheLoopGoesOn) {
    installStartUpHooks();
    vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
    // The cast is unchecked, so the running application object must really be of this App type.
    auto& app = *static_cast<vorn::gui::wx::App*>(wxTheApp);
    // The flag lives on the application object that other tests use too, so the old value is saved
    // here and restored at the end.
    const bool rethrow = app.rethrowMainLoopExceptions;
    app.rethrowMainLoopExceptions = false;
    AutomationLogCapture log;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "handler");
    bool after = false;
    frame->Bind(wxEVT_THREAD, [](wxThreadEvent&) { throw vorn::NonFatalException(String("The map is locked")); });
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { after = true; });
    String shown;
    std::vector<BoxDriver::Step> steps{[&](CustomDialog* box) { shown = box->bodyLabel()->unwrappedText(); }};
    for (auto& s : BoxDriver::clickId(wxID_OK)) steps.push_back(s);
    BoxDriver driver(steps);
    // Queued rather than called directly, so that the handler throws from inside the running event
    // loop. The queue takes ownership of the event.
    wxQueueEvent(frame, new wxThreadEvent);
    // Both conditions are needed: the text is set by the first step while the box is still open,
    // and the driver is done only after the click.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !shown.empty() && BoxDriver::running() == nullptr; },
                                                     std::chrono::seconds(10)));
    EXPECT_EQ(shown, "The map is locked");
    // The non-fatal kind is logged as a warning, although its box is titled "Error" in the next
    // test.
    EXPECT_TRUE(log.contains("AppMessageBox: Warning: The map is locked"));
    // Sent after the box has closed, so its handler can run only if the loop survived the
    // exception.
    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU));
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return after; })) << "the loop went on";
    // Destroy, not delete: wxWidgets defers freeing a top-level window until its pending events
    // are handled.
    frame->Destroy();
    app.rethrowMainLoopExceptions = rethrow;
}

TEST(AutomationBoxesInput, TheBoxesOfEscapingExceptionsAreTitledByTheirKind) {
    installStartUpHooks();
    vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
    auto& app = *static_cast<vorn::gui::wx::App*>(wxTheApp);
    const bool rethrow = app.rethrowMainLoopExceptions;
    app.rethrowMainLoopExceptions = false;
    struct Case {
        const char* name;
        std::function<void()> raise;
        int answer;
        const char* title;
    };
    // The buttons differ by kind: the non-fatal box is closed with OK, while the one for a
    // standard exception is closed with Ignore, which lets the loop continue.
    const Case cases[] = {
        {"non-fatal", [] { throw vorn::NonFatalException(String("The map is locked")); }, wxID_OK, "Error"},
        {"standard", [] { throw std::runtime_error("index out of range"); }, wxID_IGNORE, "Unhandled exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "handler");
        // The reference points into the cases array, which outlives the loop pass, so it is still
        // valid when the queued event is handled.
        frame->Bind(wxEVT_THREAD, [&c](wxThreadEvent&) { c.raise(); });
        String title;
        std::vector<BoxDriver::Step> steps{[&](CustomDialog* box) { title = box->GetTitle(); }};
        for (auto& s : BoxDriver::clickId(c.answer)) steps.push_back(s);
        BoxDriver driver(steps);
        wxQueueEvent(frame, new wxThreadEvent);
        EXPECT_TRUE(vorn::testing_support::runLoopUntil(
            [&] { return !title.empty() && BoxDriver::running() == nullptr; }, std::chrono::seconds(10)));
        EXPECT_EQ(title, String(c.title));
        frame->Destroy();
    }
    app.rethrowMainLoopExceptions = rethrow;
}

}  // namespace
