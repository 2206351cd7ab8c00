// Application views with real windows: sizes, titles mirrored to the docked
// window, the property model and its geometry rows on placed areas, focus
// on locked pages and the session's current object, script events, context
// menus and the dispatch of context actions.
#include "app/base/session/Session.h"
#include "app/gui/workspace/tests/ViewTestSupport.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/Property.h"
#include "framework/core/SourceText.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::focusAndWait;
using testing_support::runLoopUntil;
using testing_support::TestFrame;
using views_test::CountingView;
using views_test::dockOnPage;
using views_test::propertyNames;
using views_test::TestPage;

// Handles the events queued so far and makes one idle pass, without waiting for anything. Where
// the result may take longer, the tests use runLoopUntil() instead.
void runPending() {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

TEST(AppViewSizes, ANewViewIsTwoHundredSquareAndNeverBelowItsMinimum) {
    TestFrame frame("view sizes");
    auto* view = new CountingView(frame.frame);
    EXPECT_EQ(view->GetMinSize(), wxSize(20, 20));
    EXPECT_EQ(view->GetBestSize(), wxSize(200, 200));

    // The height is stored first: a sheet listener sees it alone.
    std::vector<bool> widthPresentAtChange;
    // Records at each change of the sheet whether the width is already stored. Storing the height
    // first gives false and then true; with the width first, both entries would be true.
    view->defaultStyleSheet()->changed.connect([&] {
        widthPresentAtChange.push_back(view->defaultStyleSheet()->lookupOwn("best_width") != nullptr);
    });
    view->setBestSize(wxSize(120, 80));
    EXPECT_EQ(widthPresentAtChange, (std::vector<bool>{false, true}));
    EXPECT_EQ(view->GetBestSize(), wxSize(120, 80));
    // The size is kept in the style sheet as text with its unit, so a height of 80 reads back as
    // "80px".
    EXPECT_EQ(view->defaultStyleSheet()->lookupOwn("best_height")->text, "80px");

    struct Case {
        wxSize request, expected;
    };
    view->SetSize(100, 100);
    // The cases build on each other. {10, 50} has its width raised to the minimum of 20, {50, 5}
    // has its height raised to 20, and {-1, 70} keeps the width of 50 left by the case before it.
    for (const Case& c : {Case{{10, 50}, {20, 50}}, Case{{50, 5}, {50, 20}}, Case{{-1, 70}, {50, 70}}}) {
        // With wxSIZE_USE_EXISTING a -1 means "leave as it is", for the position here and for the
        // width in the last case. It must not be taken as a size below the minimum.
        view->SetSize(-1, -1, c.request.x, c.request.y, wxSIZE_USE_EXISTING);
        EXPECT_EQ(view->GetSize(), c.expected) << c.request.x << " x " << c.request.y;
    }
}

TEST(AppViewSizes, EveryShowIsReportedEvenWhenNothingChanges) {
    TestFrame frame("view shown");
    auto* view = new CountingView(frame.frame);
    std::vector<bool> reports;
    view->shownChanged.connect([&](bool shown) { reports.push_back(shown); });
    // A new child window is already shown, so the first two calls change nothing, yet each is
    // reported. A listener therefore can't read a report as a change of state.
    view->Show(true);
    view->Show(true);
    view->Show(false);
    EXPECT_EQ(reports, (std::vector<bool>{true, true, false}));
}

TEST(AppViewTitles, TitlesGoToTheDockedWindowAndDefaultsApplyOnlyWhenTheyChange) {
    TestFrame frame("view titles", wxSize(500, 400));
    auto* page = new TestPage(frame.frame);
    auto* view = new CountingView(page);
    RefCountedGuardedPtr<DockedWindow> docked = dockOnPage(*page, view, "Boost");
    EXPECT_EQ(view->title(), "Boost");

    std::vector<String> signalled;
    view->titleChanged.connect([&](const String& text) { signalled.push_back(text); });
    // The record changed behind the view's back: the same title still goes
    // to the docked window, but nothing is signalled.
    docked->activeInfo()->title = "Stale";
    // setTitle() compares with the view's own title, not the record's. The text is equal, so there
    // is no signal, but the record is written anyway and loses its stale text.
    view->setTitle("Boost");
    EXPECT_EQ(docked->activeInfo()->title, "Boost");
    EXPECT_TRUE(signalled.empty());

    struct Step {
        const char* defaultTitle;
        const char* title;
        const char* base;
    };
    // The steps run on one view, in order. The empty default leaves both title and base alone, the
    // second step replaces "Boost" and becomes the base title, and the third repeats it with no
    // effect.
    const Step steps[] = {
        {"", "Boost", ""},            // an empty default leaves the title
        {"Rail Pressure", "Rail Pressure", "Rail Pressure"},
        {"Rail Pressure", "Rail Pressure", "Rail Pressure"},  // unchanged: not applied again
    };
    view->setTitle("Boost");
    for (const Step& s : steps) {
        view->nextDefault = s.defaultTitle;
        view->updateTitle();
        EXPECT_EQ(view->title(), s.title) << s.defaultTitle;
        EXPECT_EQ(view->baseTitle(), s.base) << s.defaultTitle;
    }
    // Only the second step changed the title, so there is a single signal. The repeated "Boost"
    // before the loop and the unchanged default after it add none.
    EXPECT_EQ(signalled, std::vector<String>{"Rail Pressure"});
    EXPECT_EQ(docked->activeInfo()->title, "Rail Pressure");
    // A user title survives an update whose default did not change.
    view->setTitle("Mine");
    view->updateTitle();
    EXPECT_EQ(view->title(), "Mine");
    // A reset drops the user's title and returns to the base title that the last applied default
    // left, here "Rail Pressure".
    view->resetTitle();
    EXPECT_EQ(view->title(), "Rail Pressure");
}

TEST(AppViewScriptIds, IdentifiersAreMadeFromTitlesAndSurrogatesAreRefused) {
    struct Case {
        std::wstring text;
        std::string id;
    };
    // Characters are replaced one for one. In "2nd Gear" the leading digit and the space each
    // become an underscore and the G is lowered, giving "_nd_gear". A digit further on stays, as
    // do the dollar sign, the dash and the dot in "$rate-1.5".
    const Case cases[] = {
        {L"Boost Pressure", "boost_pressure"},
        {L"2nd Gear", "_nd_gear"},
        {L"$rate-1.5", "$rate-1.5"},
        {L"Überdruck", "\xc3\x9c" "berdruck"},  // only ASCII letters change case
        {L"a/b", "a_b"},
        {L"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AppView::makeScriptIdentifier(String(c.text)), c.id);
    std::wstring raw = L"a";
    // The lone surrogate is appended by value because a string literal can't name one with a
    // universal character name. It has no UTF-8 form, so the conversion throws instead of
    // returning an identifier with a substitute in it.
    raw.push_back(wchar_t(0xD800));
    const String surrogate(raw);
    EXPECT_THROW(AppView::makeScriptIdentifier(surrogate), parsers::EncodingException);
}

TEST(AppViewProperties, GeometryRowsAppearOnlyOnPlacedAreasBetweenScriptIdAndToolTip) {
    TestFrame frame("view properties", wxSize(500, 400));
    auto* workspace = new TestPage(frame.frame, DockArea::Workspace);
    auto* view = new CountingView(workspace);
    RefCountedGuardedPtr<DockedWindow> inWorkspace = dockOnPage(*workspace, view, "Gauge");
    // The rows are defined after docking through the event loop, so it has to run before the model
    // is read.
    runPending();
    std::shared_ptr<PropertyModel> model = view->propertyModel();
    EXPECT_EQ(propertyNames(*model), (std::vector<std::string>{"title", "id", "tooltip"}));

    // Into a new docked window on a work page, as a drop makes one.
    auto* page = new TestPage(frame.frame);
    // The old record is closed while the view is still in the workspace. Only then does the view
    // move to the page and get a new docked window there, so that it is never held by two records.
    inWorkspace->closeWindow(view);
    view->Reparent(page);
    RefCountedGuardedPtr<DockedWindow> docked = dockOnPage(*page, view, "Gauge");
    ASSERT_TRUE(view->isRedefinePending());
    // Docking has already left one redefinition pending. The request on the next line joins it, so
    // the count rises by 1 and not by 2.
    const int before = view->definitions;
    view->redefineProperties();  // a second request before the loop runs
    ASSERT_TRUE(runLoopUntil([&] { return !view->isRedefinePending(); }, 30s));
    EXPECT_EQ(view->definitions, before + 1);
    // The model object stays the same and only its rows change, so whoever holds the shared
    // pointer sees the new rows without fetching it again.
    EXPECT_EQ(view->propertyModel(), model);  // rebuilt in place
    const std::vector<std::string> names = propertyNames(*model);
    // The docked window's own rows follow in their own category.
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
              (std::vector<std::string>{"title", "id", "width", "height", "x", "y", "tooltip"}));

    // With a minimum width of 300, the entered 255 is stored as 300. Entering 300 afterwards is
    // then no change, which the unchanged layoutChanges counter shows.
    view->SetMinSize(wxSize(300, 20));
    Property* width = model->findProperty("width");
    ASSERT_NE(width, nullptr);
    width->setValue("255");
    EXPECT_EQ(docked->layout().horz.size, 300);
    const int changes = page->layoutChanges;
    width->setValue("300");
    EXPECT_EQ(page->layoutChanges, changes);  // unchanged: not modified
    // Setting one coordinate must leave the others alone: x becomes 17, while y keeps its 10 and
    // the width its 300.
    model->findProperty("x")->setValue("17");
    EXPECT_EQ(docked->layout().horz.position, 17);
    EXPECT_EQ(docked->layout().vert.position, 10);
    EXPECT_EQ(docked->layout().horz.size, 300);
    EXPECT_GT(page->layoutChanges, changes);
}

TEST(AppViewFocus, ALockedPageRefusesTheFocusToViewsThatFollowItsLock) {
    TestFrame frame("view focus", wxSize(500, 400));
    auto* page = new TestPage(frame.frame);
    auto* view = new CountingView(page);
    RefCountedGuardedPtr<DockedWindow> docked = dockOnPage(*page, view, "Locked");
    struct Case {
        AppView::EditMode mode;
        bool pageLocked, appLocked, editable;
    };
    // Either lock is enough to stop a view that follows the page, and both together do not stop
    // one in EditAlways mode.
    const Case cases[] = {
        {AppView::EditFollowsPageLock, true, false, false}, {AppView::EditFollowsPageLock, false, true, false},
        {AppView::EditFollowsPageLock, false, false, true}, {AppView::EditAlways, true, true, true},
    };
    for (const Case& c : cases) {
        view->setEditMode(c.mode);
        page->locked = c.pageLocked;
        setApplicationLayoutLocked(c.appLocked);
        SCOPED_TRACE(testing::Message() << c.mode << c.pageLocked << c.appLocked);
        EXPECT_EQ(view->isEditable(), c.editable);
        EXPECT_EQ(view->AcceptsFocus(), c.editable);
        // Each way of getting the focus has to be closed: directly, by keyboard navigation and
        // through child controls. wxWidgets asks these questions separately, so leaving one open
        // would still let the focus in.
        if (!c.editable) {
            EXPECT_FALSE(view->AcceptsFocusFromKeyboard());
            EXPECT_FALSE(view->AcceptsFocusRecursively());
            EXPECT_FALSE(view->CanBeFocused());
        } else {
            EXPECT_TRUE(view->CanBeFocused());
        }
    }
    // This lock belongs to the application and not to the page, so it would outlive the test and
    // affect the ones that follow.
    setApplicationLayoutLocked(false);
    // A view in follow mode without a page is editable.
    auto* loose = new CountingView(frame.frame);
    loose->setEditMode(AppView::EditFollowsPageLock);
    EXPECT_TRUE(loose->isEditable());
}

TEST(AppViewFocus, FocusInsideAViewMakesItsObjectTheSessionsCurrentObject) {
    TestFrame frame("view current object", wxSize(500, 400));
    Session session(nullptr, nullptr, Session::kPrivate);
    vorncom::Parameter shown;
    auto* withObject = new CountingView(frame.frame);
    withObject->SetPosition(wxPoint(0, 0));
    withObject->object = &shown;
    auto* child = new wxTextCtrl(withObject, wxID_ANY, "x");
    auto* without = new CountingView(frame.frame);
    // The second view starts at 220, clear of the first one's default width of 200, so the two do
    // not overlap.
    without->SetPosition(wxPoint(220, 0));
    auto* otherChild = new wxTextCtrl(without, wxID_ANY, "y");
    // The signal hands the session to the existing views, so it is sent after both have been
    // created.
    viewSessionSignal()(&session);
    EXPECT_EQ(withObject->session(), &session);

    // The view without an object is focused first, to show that the current object is still null
    // before the other view sets it.
    ASSERT_TRUE(focusAndWait(otherChild));
    EXPECT_EQ(session.currentObject(), nullptr);
    // The focus goes to a text control inside the view. The view has to notice focus on its
    // descendants, not only on itself.
    ASSERT_TRUE(focusAndWait(child));
    EXPECT_EQ(session.currentObject(), &shown);
    ASSERT_TRUE(focusAndWait(otherChild));
    EXPECT_EQ(session.currentObject(), &shown);  // a view without one changes nothing
    // The session is a local declared after the frame, so it is destroyed while the views still
    // exist. Sending null first makes them let go of it.
    viewSessionSignal()(nullptr);
}

TEST(AppViewActions, ContextActionsGoToTheFocusedViewOrAreNotHandled) {
    TestFrame frame("view actions", wxSize(500, 400));
    auto* view = new CountingView(frame.frame);
    auto* child = new wxTextCtrl(view, wxID_ANY, "x");
    auto* outside = new wxTextCtrl(frame.frame, wxID_ANY, "y", wxPoint(250, 0));
    struct Case {
        wxWindow* focus;
        const char* action;
        bool handled;
        int configured;
    };
    // The last column is the running total of configure calls on the one view. It stays 0 with the
    // focus outside, becomes 1 in the second case and stays there, since the last two actions are
    // not handled.
    const Case cases[] = {
        {outside, "actions/context/configure", false, 0},
        {child, "actions/context/configure", true, 1},
        {child, "actions/context/interpolate", false, 1},
        {child, "actions/context/no-such-action", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_TRUE(focusAndWait(c.focus));
        gui::wx::ActionEventArgs args;
        // Starts as true so that a false afterwards must have been written by the dispatch, not
        // merely left over.
        args.handled = true;
        EXPECT_EQ(dispatchContextAction(c.action, false, args), c.handled);
        EXPECT_EQ(args.handled, c.handled);
        EXPECT_EQ(view->configured, c.configured);
    }
}

// Lists labels without mnemonics, skips separators and puts each submenu's entries after their
// parent. Every level adds two spaces, so "  Close" is an entry of the "Window" item before it.
std::vector<std::string> menuLabels(wxMenu& menu) {
    std::vector<std::string> labels;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        labels.push_back(std::string(item->GetItemLabelText().utf8_str()));
        if (wxMenu* sub = item->GetSubMenu())
            for (const std::string& inner : menuLabels(*sub)) labels.push_back("  " + inner);
    }
    return labels;
}

TEST(AppViewMenus, TheOwnMenuHasTheWindowCommandsAndTheReducedOneOnlyPropertiesAndFloat) {
    TestFrame frame("view menus", wxSize(500, 400));
    auto* page = new TestPage(frame.frame);
    auto* view = new CountingView(page);
    RefCountedGuardedPtr<DockedWindow> docked = dockOnPage(*page, view, "Menu View");
    struct Case {
        MenuStyle style;
        bool windowCommands;
        std::vector<std::string> labels;
    };
    // The view's title heads the menu in all three cases. The reduced style drops the "Window"
    // submenu, renaming and the screen shot; switching the window commands off drops everything
    // that acts on the docked window and leaves the screen shot.
    const Case cases[] = {
        {MenuStyleOwn, true,
         {"Menu View", "Window", "  Close", "  Show Title Bar", "  Show Border", "  Select Window", "Properties",
          "Rename...", "Float / Un-float Window", "Take Screen Shot"}},
        {MenuStyleReduced, true, {"Menu View", "Properties", "Float / Un-float Window"}},
        {MenuStyleOwn, false, {"Menu View", "Take Screen Shot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        view->setWindowCommandsEnabled(c.windowCommands);
        gui::wx::MenuPopup menu;
        view->addContextMenuItems(menu, c.style, nullptr);
        EXPECT_EQ(menuLabels(menu), c.labels);
    }
}

class PrintedView : public CountingView {
public:
    using CountingView::CountingView;
    // Changes the colour as well as counting, so the captured picture itself tells whether this
    // ran before the drawing or after it.
    void beforePrintClient() override {
        ++prepared;
        SetBackgroundColour(wxColour(200, 100, 0));
    }
    int prepared = 0;
};

TEST(AppViewScreenshot, TheViewIsPreparedAndThenDrawnIntoTheImage) {
    TestFrame frame("view screenshot");
    auto* view = new PrintedView(frame.frame);
    view->SetSize(120, 90);
    view->SetBackgroundColour(*wxBLUE);
    runPending();
    const wxImage image = view->captureImage().ConvertToImage();
    EXPECT_EQ(view->prepared, 1);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(120, 90));
    // Reads the pixel in the middle of the 120 by 90 image. The blue set at the start would mean
    // that the view was drawn before it was prepared.
    EXPECT_EQ(wxColour(image.GetRed(60, 45), image.GetGreen(60, 45), image.GetBlue(60, 45)), wxColour(200, 100, 0));
}

TEST(AppViewTitles, RenameAsksForTheTitleAndTakesItTrimmedOnlyOnOk) {
    TestFrame frame("view rename", wxSize(500, 400));
    auto* page = new TestPage(frame.frame);
    auto* view = new CountingView(page);
    RefCountedGuardedPtr<DockedWindow> docked = dockOnPage(*page, view, "Boost");
    using Driver = testing_support::ModalDriver<gui::wx::CustomDialog>;
    struct Case {
        int button;
        const char* typed;
        const char* title;
    };
    // The order matters: the cancelled case leaves the title at "Boost", which is why both cases
    // expect that text to be offered.
    const Case cases[] = {
        {wxID_CANCEL, "Spark", "Boost"},       // the typed text is dropped
        {wxID_OK, "  Spark Map  ", "Spark Map"},
    };
    for (const Case& c : cases) {
        String message;
        String offered;
        // renameInteractively() blocks until its dialog closes, so the dialog can only be read and
        // filled from a step running inside its modal loop. The texts are copied out here because
        // the dialog may be gone when they are checked.
        std::vector<Driver::Step> steps{[&](gui::wx::CustomDialog* d) {
            message = d->bodyLabel() ? String(d->bodyLabel()->GetLabel()) : String();
            for (wxWindow* child : d->GetChildren())
                if (auto* edit = dynamic_cast<gui::wx::TextEdit*>(child)) {
                    offered = String(edit->GetValue());
                    edit->SetValue(c.typed);
                }
        }};
        // The click comes after the typing step; in the other order the dialog would be answered
        // with its text untouched.
        for (auto& s : Driver::clickId(c.button)) steps.push_back(s);
        Driver driver(steps);
        view->renameInteractively();
        EXPECT_EQ(message, "Enter a new title for the window:");
        EXPECT_EQ(offered, "Boost") << "the current title is offered";
        EXPECT_EQ(view->title(), c.title) << c.typed;
    }
    EXPECT_EQ(docked->activeInfo()->title, "Spark Map");
}

TEST(AppViewPlacing, AWindowGoesBesideTheRectangleWhereThereIsMoreRoomAndStaysOnTheDisplay) {
    const wxRect display(0, 0, 1000, 800);
    struct Case {
        const char* name;
        wxRect rect;
        wxSize window;
        wxPoint expected;
    };
    // The first rectangle has 300 pixels above it and 450 below, so the window goes below. Its y
    // is the rectangle's last row, 300 + 50 - 1 = 349, and its x is the centre 124 less half of
    // 200, which is 24. The second has 400 pixels on its left and 300 on its right, so x is 400 -
    // 200 = 200 with the tops aligned.
    const Case cases[] = {
        {"below, centred on a narrow rectangle", {100, 300, 50, 50}, {200, 100}, {24, 349}},
        {"left of a tall rectangle with less room on its right", {400, 100, 300, 600}, {200, 100}, {200, 100}},
        {"above, pushed back inside the display", {900, 700, 80, 80}, {300, 200}, {699, 500}},
        {"right of a rectangle at the left edge", {0, 0, 100, 800}, {200, 100}, {99, 0}},
    };
    // In the third case the window goes above, at y 700 - 200 = 500. Centred it would start at 789
    // and end past the display, so it is pushed back to 999 - 300 = 699. In the fourth there is no
    // room on the left, and x is the rectangle's last column, 99.
    for (const Case& c : cases) EXPECT_EQ(placeBesideIn(display, c.window, c.rect), c.expected) << c.name;
}

// Logs each edit command under a short name, which shows which override a menu entry reached and
// in what order.
class EditingView : public CountingView {
public:
    using CountingView::CountingView;
    void cut() override { calls.push_back("cut"); }
    void copy() override { calls.push_back("copy"); }
    void paste() override { calls.push_back("paste"); }
    bool deleteSelection() override {
        calls.push_back("delete");
        return true;
    }
    void selectAll() override { calls.push_back("all"); }
    void selectNone() override { calls.push_back("none"); }
    std::vector<std::string> calls;
};

TEST(AppViewMenus, TheEditHelpersAddTheirCommandsAndCallTheView) {
    TestFrame frame("edit menu");
    auto* view = new EditingView(frame.frame);
    gui::wx::MenuPopup menu;
    // The helpers share one signature and are called through pointers. Their order here is the
    // order of the menu entries and, further down, of the logged calls.
    for (auto add : {&addCutMenu, &addCopyMenu, &addPasteMenu, &addDeleteMenu, &addSelectAllMenu, &addSelectNoneMenu})
        add(menu, *view);
    EXPECT_EQ(menuLabels(menu),
              (std::vector<std::string>{"Cut", "Copy", "Paste", "Delete", "Select All", "Select None"}));
    // Runs the callbacks directly, without opening the menu. An entry wired to the wrong method
    // would show as a wrong word in the log, even with a correct label.
    for (wxMenuItem* item : menu.GetMenuItems())
        if (auto* own = dynamic_cast<gui::wx::MenuItem*>(item); own && own->callback()) own->callback()();
    EXPECT_EQ(view->calls, (std::vector<std::string>{"cut", "copy", "paste", "delete", "all", "none"}));
}

// ---- script events ----

// Listeners in a script context on the engine, logging "name(arguments)".
struct ViewListeners : script_tests::ScriptTestContext {
    // logger(name) returns a function that appends "name(arguments)" to log. The arguments object
    // is not a real array, so it is turned into one before join() can be used.
    ViewListeners() {
        run("var log = []; function logger(name) { return function() {"
            "  log.push(name + '(' + Array.prototype.slice.call(arguments).join(',') + ')'); }; }");
    }
    // A global function of the script calling back into the test.
    void define(const char* name, std::function<void()>* body) {
        // V8 takes a plain function pointer, so the lambda can't capture anything and finds the
        // body through the External value. Only the pointer is stored: the std::function has to
        // live as long as a script may call it.
        auto call = [](const v8::FunctionCallbackInfo<v8::Value>& info) {
            (*static_cast<std::function<void()>*>(info.Data().As<v8::External>()->Value()))();
        };
        v8::Local<v8::Context> local = context->localContext();
        // Set() returns a Maybe that is empty if the script engine threw. FromMaybe(false) turns
        // that into a failed assertion.
        ASSERT_TRUE(local->Global()
                        ->Set(local, jscript::toV8String(isolate, name),
                              v8::Function::New(local, call, v8::External::New(isolate, body)).ToLocalChecked())
                        .FromMaybe(false));
    }
    // The function argument is script source that is evaluated on the spot. A global's name gives
    // the same function object every time, so a listener added by name can be removed by name.
    void listen(AppView* view, const char* event, const char* function) {
        context->addEventListener(view, object(), event, run(function));
    }
    // Reads the log and then empties it, so each check sees only the calls made since the one
    // before.
    std::string calls() {
        std::string logged = text("log.join(' ')");
        run("log = [];");
        return logged;
    }
};

TEST(AppViewScriptEvents, AnEmissionCallsTheListenersRegisteredWhenItBegan) {
    TestFrame frame("script events");
    auto* view = new CountingView(frame.frame);
    view->setScriptId("gauge1");
    ViewListeners scripts;
    // The first listener removes the second and adds a new one: the second
    // is still called in this emission, the new one only from the next.
    std::function<void()> reshuffle = [&] {
        scripts.context->removeEventListener(view, "click", scripts.run("second"));
        scripts.listen(view, "click", "late");
        reshuffle = nullptr;
    };
    scripts.define("reshuffle", &reshuffle);
    // The script's first() logs its call and then calls reshuffle() a single time. The flag is
    // cleared before that call, so later emissions only log.
    scripts.run("var second = logger('second'), late = logger('late'), firstLog = logger('first');"
                "function first() { firstLog.apply(null, arguments); if (reshuffleOnce) { reshuffleOnce = false;"
                "  reshuffle(); } } var reshuffleOnce = true;");
    scripts.listen(view, "click", "first");
    scripts.listen(view, "click", "second");
    // The same function listens to a second event. Removing it from "click" must not touch this
    // registration, which is needed for the last part of the test.
    scripts.listen(view, "change", "second");
    view->emitScriptEvent("click", {Variant(1), Variant(2)});
    EXPECT_EQ(scripts.calls(), "first(1,2) second(1,2)");

    // Now the changed list counts: "second" is gone and "late" is called. With no values passed,
    // the parentheses in the log are empty.
    view->emitScriptEvent("click", {});
    EXPECT_EQ(scripts.calls(), "first() late()");

    // Takes away the listeners of all events at once, so the "change" registration goes too. An
    // event nobody ever listened to is emitted as well and must pass without effect.
    scripts.context->removeAllEventListeners(view);
    view->emitScriptEvent("change", {});
    view->emitScriptEvent("unknown", {});
    EXPECT_EQ(scripts.calls(), "");
    EXPECT_FALSE(view->hasScriptSubscriber("change", scripts.context.get()));
}

TEST(AppViewDock, ClosingInTheDockFindsTheRecordThatHoldsTheViewAndOtherWindowsAreRefused) {
    TestFrame frame("close in dock", wxSize(500, 400));
    auto* page = new TestPage(frame.frame, DockArea::Workspace);
    // The record's window is a wrapper that the view sits in.
    auto* wrapper = new wxPanel(page);
    auto* view = new CountingView(wrapper);
    auto* inner = new wxTextCtrl(view, wxID_ANY, "x");
    RefCountedGuardedPtr<DockedWindow> docked = dockOnPage(*page, wrapper, "Wrapped");
    // The view finds its docked window although the record names the wrapper around it and not the
    // view.
    ASSERT_EQ(view->dockedWindow(), docked.get());
    EXPECT_FALSE(closeViewOfWindow(page)) << "a window of no view";
    // The refused call must not have closed anything, which the record still being there shows.
    EXPECT_TRUE(docked->findInfo(wrapper));
    // Starts from the text control: the search goes up to the view it belongs to, and from there
    // to the record that holds the view's wrapper.
    EXPECT_TRUE(closeViewOfWindow(inner));
    EXPECT_FALSE(docked->findInfo(wrapper)) << "the wrapper's record is closed";
    runPending();
}

TEST(AppViewNotices, TheMissingObjectNoticeNamesTheObjectAndTheEcuOrUnknown) {
    TestFrame frame("not available");
    Session session(nullptr, nullptr, Session::kPrivate);
    // A session without an ECU and no session at all have to give the same text. The cast is
    // needed because the elements of the list must share one pointer type.
    for (Session* s : {&session, static_cast<Session*>(nullptr)}) {
        wxWindow* notice = showNotAvailableNotice(frame.frame, String("Boost Map"), s);
        auto* label = dynamic_cast<gui::wx::IconLabel*>(notice);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(notice->GetParent(), frame.frame);
        EXPECT_EQ(String(label->label()->GetLabel()), String("Boost Map is not available for Unknown"));
        EXPECT_EQ(notice->GetForegroundColour(), gui::wx::themeColour(12));
        // Removes the notice so that the second round starts with an empty frame again.
        notice->Destroy();
    }
}

TEST(AppViewScriptEvents, AListenerThatDestroysTheViewEndsTheEmission) {
    TestFrame frame("script events destroy");
    auto* view = new CountingView(frame.frame);
    view->setScriptId("doomed");
    ViewListeners scripts;
    // Deletes the view at once instead of calling Destroy(), so it is already gone when the script
    // returns into the running emission. The emission has to notice this before it touches the
    // view or goes on to the next listener.
    std::function<void()> destroy = [&] { delete view; };
    scripts.define("destroyView", &destroy);
    scripts.run("var after = logger('after'); function killer() { log.push('killer'); destroyView(); }");
    scripts.listen(view, "click", "killer");
    scripts.listen(view, "click", "after");
    view->emitScriptEvent("click", {});
    // "after" was registered when the emission began and would normally be called, but the end of
    // the view takes precedence. The log is kept by the script context, so it can still be read
    // without the view.
    EXPECT_EQ(scripts.calls(), "killer");
}

}  // namespace
}  // namespace vorn
