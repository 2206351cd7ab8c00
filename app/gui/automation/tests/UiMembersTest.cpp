// The members that drive the user interface, on a real X server: commands
// of the action table, simulated keys and clicks as a window receives them,
// closing windows and screenshots read back from their files.
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "app/gui/automation/tests/LateBound.h"
#include "app/gui/automation/tests/LevelView.h"
#include "app/gui/automation/tests/OptionsObjects.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/GuiTestEnvironment.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

VORN_GUI_TEST_ENVIRONMENT("automation_server_gui_tests");

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;
using vorn::testing_support::runLoopUntil;

namespace {

// A path from a temporary folder: its bytes are UTF-8, not ANSI as text() takes.
AutomationValue pathText(const std::string& path) { return AutomationValue::text(toUtf16(fromNativePath(path))); }

// A panel that writes down the key events it receives.
struct KeyRecorder : wxPanel {
    explicit KeyRecorder(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(120, 80), wxWANTS_CHARS, "recorder") {
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { events.push_back("down " + std::to_string(e.GetKeyCode())); });
        Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { events.push_back("up " + std::to_string(e.GetKeyCode())); });
    }
    std::vector<std::string> events;
};

struct UiWorld : ::testing::Test {
    UiWorld() {
        setLastError(String());
        host.main = frame.frame;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        recorder = new KeyRecorder(frame.frame);
        entry = new wxTextCtrl(frame.frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "entry");
        button = new gui::wx::Button(frame.frame, wxString("Press"));
        button->SetName("press");
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++clicks; });
        red = new wxPanel(frame.frame, wxID_ANY, wxDefaultPosition, wxSize(60, 40), 0, "red");
        red->SetBackgroundColour(*wxRED);
        for (wxWindow* w : std::initializer_list<wxWindow*>{recorder, entry, button, red}) sizer->Add(w, 0, wxALL, 4);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        EXPECT_TRUE(runLoopUntil([&] { return red->IsShownOnScreen(); }));
        // A click at a window's point and a screenshot read from the screen
        // find the window only where a window manager has put it for good.
        EXPECT_TRUE(vorn::testing_support::waitUntilPlaced(red));
    }
    ~UiWorld() override {
        host.main = nullptr;
        application->Release();
    }

    vorn::testing_support::TestFrame frame{"UI members", wxSize(320, 360)};
    FakeHost host;
    ComApplication* application = new ComApplication;
    KeyRecorder* recorder = nullptr;
    wxTextCtrl* entry = nullptr;
    gui::wx::Button* button = nullptr;
    wxPanel* red = nullptr;
    int clicks = 0;
};

}  // namespace

using UiMembers = UiWorld;

TEST_F(UiMembers, AnAcceleratorTextPressesItsModifiersFirstAndLetsThemGoLast) {
    vorn::testing_support::PointerFocus keyboard(frame.frame);
    ASSERT_TRUE(vorn::testing_support::focusAndWait(recorder));
    ASSERT_EQ(method(application, "Keyboard", {named("recorder", {{"key", text("Ctrl+Shift+S")}})}).hr, hresult::S_OK);
    ASSERT_TRUE(runLoopUntil([&] { return recorder->events.size() >= 6; }));
    const std::vector<std::string> expected = {"down 308", "down 306", "down 83", "up 83", "up 306", "up 308"};
    EXPECT_EQ(recorder->events, expected);

    recorder->events.clear();
    ASSERT_EQ(method(application, "Keyboard",
                     {named("recorder", {{"key", text("Ctrl+Shift+S")}, {"pressed", AutomationValue::boolean(true)}})})
                  .hr,
              hresult::S_OK);
    ASSERT_TRUE(runLoopUntil([&] { return recorder->events.size() >= 3; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"down 308", "down 306", "down 83"}));
    method(application, "Keyboard",
           {named("recorder", {{"key", text("Ctrl+Shift+S")}, {"pressed", AutomationValue::boolean(false)}})});
    ASSERT_TRUE(runLoopUntil([&] { return recorder->events.size() >= 6; }));

    recorder->events.clear();
    ASSERT_EQ(method(application, "Keyboard", {named("recorder", {{"key", i4(13)}})}).hr, hresult::S_OK);
    ASSERT_TRUE(runLoopUntil([&] { return recorder->events.size() >= 2; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"down 13", "up 13"}));

    struct Refusal {
        const char* what;
        AutomationValue options;
    };
    const Refusal refusals[] = {
        {"no target", options({{"key", text("A")}})},
        {"no such window", named("nowhere", {{"key", text("A")}})},
        {"a key text that does not parse", named("recorder", {{"key", text("Ctrl+Nothing")}})},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(method(application, "Keyboard", {r.options}).member(), hresult::E_INVALIDARG) << r.what;
}

TEST_F(UiMembers, TextIsTypedIntoTheFocusedTarget) {
    // Without a window manager the keyboard follows the pointer.
    vorn::testing_support::PointerFocus keyboard(frame.frame);
    ASSERT_EQ(method(application, "Keyboard", {named("entry", {{"text", text("abc")}})}).hr, hresult::S_OK);
    ASSERT_TRUE(runLoopUntil([&] { return entry->GetValue() == "abc"; }))
        << entry->GetValue() << " focus " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("none"));
    EXPECT_EQ(stringFromBstr(method(application, "GetProperty", {named("entry"), text("text")}).result.textValue()),
              String("abc"));
}

TEST_F(UiMembers, AButtonIsClickedByItsCommandUnlessTheMouseIsAskedFor) {
    const wxPoint before = wxGetMousePosition();
    ASSERT_EQ(method(application, "Click", {named("press")}).hr, hresult::S_OK);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(wxGetMousePosition(), before) << "the mouse stays where it was";

    ASSERT_EQ(method(application, "Click",
                     {named("press", {{"always_simulate", AutomationValue::boolean(true)}, {"x", i4(5)}, {"y", i4(5)}})})
                  .hr,
              hresult::S_OK);
    ASSERT_TRUE(runLoopUntil([&] { return clicks == 2; })) << clicks;
    EXPECT_EQ(wxGetMousePosition(), button->ClientToScreen(wxPoint(5, 5)));
    EXPECT_EQ(method(application, "Click", {AutomationValue()}).member(), hresult::E_INVALIDARG);
}

TEST_F(UiMembers, ACheckableCommandTakesTheToggleAndAPlainOneRunsOnceDeferredOrNot) {
    gui::wx::Action check, plain;
    check.setCheckable();
    check.setChecked(true);
    int plainRuns = 0;
    plain.triggered.connect([&](bool, gui::wx::ActionEventArgs&) { ++plainRuns; });
    host.actions["view/check"] = &check;
    host.actions["file/plain"] = &plain;

    EXPECT_EQ(method(application, "InvokeAction", {text("view/check"), options({{"toggle", AutomationValue::boolean(false)}})}).hr,
              hresult::S_OK);
    EXPECT_FALSE(check.isChecked());
    EXPECT_EQ(method(application, "InvokeAction", {text("view/check")}).hr, hresult::S_OK);
    EXPECT_TRUE(check.isChecked()) << "without a toggle it flips as a menu choice does";

    EXPECT_EQ(method(application, "InvokeAction", {text("file/plain"), options({{"deferred", AutomationValue::boolean(true)}})}).hr,
              hresult::S_OK);
    EXPECT_EQ(plainRuns, 0) << "deferred: it runs when the GUI thread next takes its events";
    ASSERT_TRUE(runLoopUntil([&] { return plainRuns == 1; }));
    EXPECT_EQ(method(application, "InvokeAction", {text("file/nothing")}).member(), hresult::E_INVALIDARG);
    EXPECT_EQ(plainRuns, 1);
    host.actions.clear();
}

// A click whose command met a failure it would have shown (a warning kept
// as the last error) did not do what it asked: it fails with the warning.
TEST_F(UiMembers, AClickWhoseCommandWarnsFailsWithTheWarningsText) {
    const String warning("The serial number \"abc\" is not a whole number; the simulation was not started.");
    auto* refusing = new gui::wx::Button(frame.frame, wxString("Run"));
    refusing->SetName("refusing");
    int runs = 0;
    refusing->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        ++runs;
        vorn::appMessageBox(warning, wxOK, refusing);
    });
    const Answer plain = method(application, "Click", {named("refusing")});
    EXPECT_EQ(plain.member(), hresult::E_FAIL);
    EXPECT_EQ(plain.description, warning);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(method(application, "Click", {named("press")}).hr, hresult::S_OK) << "a click that acts answers S_OK";
    refusing->Destroy();
}

// A deferred command runs as the user's, with its own options for its own
// questions; a plain one runs inside its call.
TEST_F(UiMembers, ADeferredCommandRunsAsTheUsersWithItsOwnOptions) {
    gui::wx::Action action;
    int depth = -1;
    std::optional<uint32_t> answering;
    action.triggered.connect([&](bool, gui::wx::ActionEventArgs&) {
        depth = gui::wx::automationCallDepth();
        answering = vorn::questionOptions();
    });
    host.actions["file/probe"] = &action;
    const AutomationValue keep = options({{"discardModifiedFiles", AutomationValue::boolean(false)}});
    EXPECT_EQ(method(application, "InvokeAction", {text("file/probe"), keep}).hr, hresult::S_OK);
    EXPECT_NE(depth, 0) << "a plain command runs in its call";
    EXPECT_EQ(answering, std::optional<uint32_t>(2u));
    EXPECT_EQ(method(application, "InvokeAction",
                     {text("file/probe"), options({{"deferred", AutomationValue::boolean(true)},
                                                   {"promptSaveModified", AutomationValue::boolean(true)}})})
                  .hr,
              hresult::S_OK);
    depth = -1;
    ASSERT_TRUE(runLoopUntil([&] { return depth != -1; }));
    EXPECT_EQ(depth, 0) << "a deferred command is the user's";
    EXPECT_EQ(answering, std::optional<uint32_t>(14u)) << "its own options answer its own questions";
    EXPECT_EQ(vorn::questionOptions(), std::nullopt) << "and nothing after it";
    EXPECT_EQ(vorn::automationFileOptions(), 0u);
    host.actions.clear();
}

TEST_F(UiMembers, CloseWindowReportsWhetherTheWindowWasOneItCloses) {
    Answer plain = method(application, "CloseWindow", {named("red")});
    EXPECT_EQ(plain.hr, hresult::S_OK);
    EXPECT_EQ(plain.result.type(), com::VT_BOOL);
    EXPECT_EQ(plain.result.boolValue(), 0);
    EXPECT_TRUE(red->IsShown());
    EXPECT_EQ(method(application, "SetProperty", {named("red"), text("checked"), i4(1)}).member(), hresult::E_INVALIDARG);
}

// LoadLayout needs an existing file and closes the pages first unless told
// to append; SaveLayout saves the working layout or, with "current", the
// current page, and answers S_FALSE when nothing was written.
TEST_F(UiMembers, LayoutsLoadIntoTheDocumentAreaAndSaveWholeOrTheCurrentPage) {
    vorn::testing_support::TempFolder folder;
    const std::string layout = folder.str() + "/pages.ZolLayout";
    std::ofstream(layout) << "<layout/>";
    const std::string missing = folder.str() + "/none.ZolLayout";
    struct Case {
        const char* member;
        std::string path;
        AutomationValue options;
        bool saves;
        HRESULT hr;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"LoadLayout", missing, options({}), true, hresult::E_INVALIDARG, {}},
        {"LoadLayout", std::string(), options({}), true, hresult::E_INVALIDARG, {}},
        {"LoadLayout", layout, options({}), true, hresult::S_OK, {"close pages", "load layout " + layout}},
        {"LoadLayout", layout, options({{"append", AutomationValue::boolean(true)}}), true, hresult::S_OK, {"load layout " + layout}},
        {"SaveLayout", layout, options({}), true, hresult::S_OK, {"save layout " + layout}},
        {"SaveLayout", layout, options({{"current", AutomationValue::boolean(true)}}), true, hresult::S_OK, {"save page " + layout}},
        {"SaveLayout", missing, options({}), false, hresult::S_FALSE, {"save layout " + missing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.path);
        host.calls.clear();
        host.layoutSaves = c.saves;
        EXPECT_EQ(method(application, c.member, {pathText(c.path), c.options}).member(), c.hr);
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST_F(UiMembers, AScreenshotFileShowsTheWindowInTheFormatOfItsName) {
    vorn::testing_support::TempFolder folder;
    const std::string png = folder.str() + "/red.png";
    const std::string jpeg = folder.str() + "/red.jpeg";
    ASSERT_EQ(method(application, "TakeScreenShot", {named("red", {{"outputFile", pathText(png)}})}).hr,
              hresult::S_OK);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(fromNativePath(png), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), red->GetSize());
    for (const wxPoint p : {wxPoint(2, 2), wxPoint(30, 20), wxPoint(57, 37)}) {
        EXPECT_EQ(image.GetRed(p.x, p.y), 255) << p.x << "," << p.y;
        EXPECT_EQ(image.GetGreen(p.x, p.y), 0) << p.x << "," << p.y;
    }
    ASSERT_EQ(method(application, "TakeScreenShot", {named("red", {{"outputFile", pathText(jpeg)}})}).hr,
              hresult::S_OK);
    EXPECT_TRUE(wxImage::CanRead(fromNativePath(jpeg)));
    EXPECT_EQ(wxImage(fromNativePath(jpeg)).GetType(), wxBITMAP_TYPE_JPEG);

    const std::string clipped = folder.str() + "/not-written.png";
    EXPECT_EQ(method(application, "TakeScreenShot",
                     {named("red", {{"outputFile", pathText(clipped)}, {"clipboard", AutomationValue::boolean(true)}})})
                  .hr,
              hresult::S_OK);
    EXPECT_FALSE(wxFileExists(fromNativePath(clipped)));
    EXPECT_EQ(method(application, "TakeScreenShot", {named("red")}).member(), hresult::E_INVALIDARG);
}


TEST_F(UiMembers, AViewTakesItsPropertiesFromThePropsArgumentAndListsThemAsJson) {
    auto* view = new LevelView(frame.frame);
    // The options name the view; a "level" among them is not a value to set.
    const AutomationValue target = named("levelView", {{"level", i4(3)}});
    EXPECT_EQ(method(application, "SetProperties", {target, options({{"level", i4(7)}})}).hr, hresult::S_OK);
    EXPECT_EQ(view->level, 7);
    EXPECT_EQ(method(application, "SetProperties", {target, options({})}).hr, hresult::S_OK);
    EXPECT_EQ(view->level, 7) << "an absent value changes nothing";

    const Answer listed = method(application, "GetProperties", {named("levelView")});
    ASSERT_EQ(listed.hr, hresult::S_OK);
    const std::string json = stringFromBstr(listed.result.textValue()).utf8_string();
    EXPECT_NE(json.find("\n    \"level\": 7"), std::string::npos) << json;
    EXPECT_EQ(json.back(), '\n');
    EXPECT_EQ(method(application, "GetProperties", {named("red")}).member(), hresult::E_INVALIDARG);
    view->Destroy();
}

// The plural member reads each value as the singular one does: a text that
// only begins as a number or a truth value is refused with the reason, and
// a refusal writes none of the values given with it.
TEST_F(UiMembers, SetPropertiesRefusesTheTextsSetPropertyRefusesAndWritesNothing) {
    auto* view = new LevelView(frame.frame);
    const AutomationValue target = named("levelView");
    struct Case {
        const char* name;
        const char* given;
    } refused[] = {{"level", "12abc"}, {"level", "7x"}, {"lit", "1abc"}, {"lit", "0x"}, {"level", "1e+"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.name) + " " + c.given);
        const Answer plural = method(application, "SetProperties",
                                     {target, options({{"level", i4(5)}, {c.name, text(c.given)}})});
        EXPECT_EQ(plural.member(), hresult::E_INVALIDARG);
        EXPECT_NE(plural.description.utf8_string().find(std::string("\"") + c.given + "\" is not a number"),
                  std::string::npos)
            << plural.description.utf8_string();
        EXPECT_EQ(view->level, 1) << "nothing is written";
        EXPECT_FALSE(view->lit);
        EXPECT_EQ(method(application, "SetProperty", {target, text(c.name), text(c.given)}).member(),
                  hresult::E_INVALIDARG)
            << "the singular member agrees";
    }
    // Texts that are a number or a truth value all through are taken.
    EXPECT_EQ(method(application, "SetProperties", {target, options({{"level", text("12")}, {"lit", text("1")}})}).hr,
              hresult::S_OK);
    EXPECT_EQ(view->level, 12);
    EXPECT_TRUE(view->lit);
    view->Destroy();
}

// An integer property takes a text or a number only as the whole number it
// is, within the property's type: "1e3", "1.5", "2.5e9", 1.5, -1 for an
// unsigned one and 2^31 for a signed one are refused with the reason, by
// the singular member and the plural one alike, and a refusal by the plural
// one writes none of its values, those before it included. A truth value
// is a type mismatch, a text with a NUL no number, and a number within the
// type but beyond what the owner keeps is refused naming the range it keeps.
// White space around the digits and a hexadecimal marker are taken.
TEST_F(UiMembers, AnIntegerPropertyTakesOnlyTheWholeNumberItIsGiven) {
    auto* view = new LevelView(frame.frame);
    const AutomationValue target = named("levelView");
    struct Refused {
        const char* name;
        AutomationValue given;
        std::string reason;  // NULs kept
    } refused[] = {
        {"span", text("1e3"), "\"1e3\" is not a whole number from 0 to 4294967295"},
        {"span", text("1.5"), "\"1.5\" is not a whole number from 0 to 4294967295"},
        {"span", text("2.5e9"), "\"2.5e9\" is not a whole number from 0 to 4294967295"},
        {"span", text("-1"), "\"-1\" is not a whole number from 0 to 4294967295"},
        {"span", text("4294967296"), "\"4294967296\" is not a whole number from 0 to 4294967295"},
        {"span", i4(-1), "\"-1\" is not a whole number from 0 to 4294967295"},
        {"span", r8(1.5), "\"1.5\" is not a whole number from 0 to 4294967295"},
        {"level", text("2147483648"), "\"2147483648\" is not a whole number from -2147483648 to 2147483647"},
        {"level", r8(2.5e9), "\"2500000000\" is not a whole number from -2147483648 to 2147483647"},
        {"level", text("8px"), "\"8px\" is not a number"},
        // A truth value is no number: not taken as 1 or 0.
        {"span", AutomationValue::boolean(true), "type mismatch: true is a truth value, not a whole number from 0 to 4294967295"},
        {"level", AutomationValue::boolean(false),
         "type mismatch: false is a truth value, not a whole number from -2147483648 to 2147483647"},
        // A text with a NUL is not the number before it.
        {"span", AutomationValue::text(std::u16string(u"5\0junk", 6)), std::string("\"5\0junk\" is not a number", 24)},
        {"level", AutomationValue::text(std::u16string(u"-3\0", 3)), std::string("\"-3\0\" is not a number", 21)},
        // Within the type, beyond what the owner keeps: refused naming the
        // range it keeps, not written as its highest.
        {"room", i4(1001), "\"1001\" is not a whole number from 0 to 1000"},
        {"room", text("4294967295"), "\"4294967295\" is not a whole number from 0 to 1000"},
        {"room", i4(-1), "\"-1\" is not a whole number from 0 to 1000"},
    };
    for (const Refused& c : refused) {
        const std::string& reason = c.reason;
        SCOPED_TRACE(std::string(c.name) + " " + reason);
        const Answer singular = method(application, "SetProperty", {target, text(c.name), c.given});
        EXPECT_EQ(singular.member(), hresult::E_INVALIDARG);
        EXPECT_EQ(singular.description.utf8_string(),
                  std::string("SetProperty of \"") + c.name + "\": " + reason + "; nothing was written.");
        const Answer plural = method(application, "SetProperties", {target, options({{"level", text("300")}, {c.name, c.given}})});
        EXPECT_EQ(plural.member(), hresult::E_INVALIDARG);
        EXPECT_EQ(plural.description.utf8_string(),
                  std::string("SetProperties of \"") + c.name + "\": " + reason + "; nothing was written.");
        EXPECT_EQ(view->level, 1) << "nothing is written";
        EXPECT_EQ(view->span, 10u);
        EXPECT_EQ(view->room, 5u);
    }
    struct Taken {
        AutomationValue level, span;
        int32_t levelIs;
        uint32_t spanIs;
    } taken[] = {
        {text("300"), text(" 8 "), 300, 8},
        {text("-7"), text("0x10"), -7, 16},
        {r8(-2147483648.0), r8(4294967295.0), INT32_MIN, 4294967295u},
        {i4(5), text("4294967295"), 5, 4294967295u},
    };
    for (const Taken& c : taken) {
        EXPECT_EQ(method(application, "SetProperties", {target, options({{"level", c.level}, {"span", c.span}})}).hr,
                  hresult::S_OK);
        EXPECT_EQ(view->level, c.levelIs);
        EXPECT_EQ(view->span, c.spanIs);
    }
    EXPECT_EQ(method(application, "SetProperty", {target, text("span"), text(" 12 ")}).hr, hresult::S_OK);
    EXPECT_EQ(view->span, 12u);
    EXPECT_EQ(method(application, "SetProperty", {target, text("room"), i4(1000)}).hr, hresult::S_OK);
    EXPECT_EQ(view->room, 1000u) << "the highest the owner keeps is written exactly";
    view->Destroy();
}

// SetProperty sets a view's own property first, then the window-level
// names: expanding is for tree grids (others answer S_OK unchanged), the
// status settings are the user's, and a name nothing knows is refused.
TEST_F(UiMembers, SetPropertyTakesTheViewsPropertyThenTheWindowLevelNames) {
    auto* view = new LevelView(frame.frame);
    EXPECT_EQ(method(application, "SetProperty", {named("levelView"), text("level"), i4(9)}).hr, hresult::S_OK);
    EXPECT_EQ(view->level, 9);
    EXPECT_EQ(method(application, "SetProperty", {named("red"), text("expand_all"), AutomationValue::boolean(true)}).hr,
              hresult::S_OK);
    bool& suppressed = ::appSettings().user.suppressStatusPopup;
    const bool before = suppressed;
    EXPECT_EQ(method(application, "SetProperty", {named("red"), text("suppress_status_popup"), AutomationValue::boolean(!before)}).hr,
              hresult::S_OK);
    EXPECT_EQ(suppressed, !before);
    suppressed = before;
    EXPECT_EQ(method(application, "SetProperty", {named("red"), text("no_such_name"), i4(1)}).member(), hresult::E_INVALIDARG);
    EXPECT_EQ(method(application, "SetProperty", {named("levelView"), text("no_such_name"), i4(1)}).member(),
              hresult::E_INVALIDARG);
    view->Destroy();
}

// The help and window documents come back as text, or go whole into the
// file "outputFile" names; a text answer needs somewhere to go.
TEST_F(UiMembers, TheHelpAndWindowDocumentsAnswerAsTextOrGoToTheOutputFile) {
    vorn::testing_support::TempFolder folder;
    struct Row {
        const char* member;
        const char* key;
    };
    for (const Row& row : {Row{"GenerateHelpInfo", "\"helpIds\""}, Row{"EnumerateWindows", "\"windows\""}}) {
        SCOPED_TRACE(row.member);
        Answer shown = method(application, row.member, {options({})});
        ASSERT_EQ(shown.hr, hresult::S_OK);
        ASSERT_EQ(shown.result.type(), com::VT_BSTR);
        const std::string text = stringFromBstr(shown.result.textValue()).utf8_string();
        EXPECT_NE(text.find(row.key), std::string::npos) << text.substr(0, 200);
        const std::string path = folder.str() + "/" + row.member + ".json";
        ASSERT_EQ(method(application, row.member, {options({{"outputFile", pathText(path)}})}).hr,
                  hresult::S_OK);
        std::ifstream in(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(written.find(row.key), std::string::npos) << path;
    }
    EXPECT_EQ(application->GenerateHelpInfo(options({}), nullptr), hresult::E_INVALIDARG);
}
