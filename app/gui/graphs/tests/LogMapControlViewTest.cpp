// The log map control view in a real frame over the table views' world,
// with a fake automapping handler for the log map "Lambda".
#include "app/gui/graphs/LogMapControlView.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectKinds.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/editors/FakeLogMapHandler.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/controls/ToggleButton.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <cmath>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>

using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

// The view is tested at three depths: its static formatting functions without a window, a bare
// view from the registry with no handler, and views docked in a ControlWorld that talk to a
// FakeLogMapHandler. In the last case the handler comes from the session's model of the log map;
// tests set its fields, bind the view, and then check what the edits show and what flows back.
// Mouse clicks, timer ticks and the closing of a view need the event loop, so those steps wait in
// runLoopUntil().
void clickAt(const wxPoint& screen) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen);
    // The simulated move arrives through the system, so the click waits until the pointer is
    // really there. The result is not checked: after a timeout the click is sent all the same.
    runLoopUntil([&] { return wxGetMousePosition() == screen; });
    mouse.MouseClick();
}

// Aims at the centre in screen coordinates, so the window must be visible and not covered.
void clickWindow(wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    clickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

// A click just after the pointer arrived can be lost while the frame is
// still being raised: clicks until the condition holds.
bool clickUntil(wxWindow* w, const std::function<bool()>& done) {
    // Eight tries of 400 ms each give the condition a little over three seconds in all. The loop
    // stops at the first success, so a working click is not repeated.
    for (int attempt = 0; attempt < 8; ++attempt) {
        clickWindow(w);
        if (runLoopUntil(done, std::chrono::milliseconds(400))) return true;
    }
    return false;
}

// Turns labels into plain UTF-8 strings, which compare with the narrow literals of the tests.
std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// "Fuel" (16 x 12) over RPM and Load, and the log maps "Lambda" and
// "Oxygen Feedback 1" over it, in a calibration of an ECU session object.
struct LogMapWorld {
    // The log maps refer to their base map by index, so the fuel map has to be in the definition
    // before its vynIndex() is read. The calibration is created after the log maps have been
    // added.
    LogMapWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"LogMapControl"));
        editors_test::addMainAndRam(*d);
        fuel = editors_test::addFuelMap(*d, editors_test::addRpmAndLoad(*d));
        lambda = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d, String(L"Lambda"))));
        lambda->baseMapIndex = fuel->vynIndex();
        oxygen = static_cast<vorncom::LogMap*>(
            d->logMaps().append(new vorncom::LogMap(d, String(L"Oxygen Feedback 1"))));
        oxygen->baseMapIndex = fuel->vynIndex();
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
    }
    // The ECU lets go of the calibration before the members are destroyed.
    ~LogMapWorld() { ecu.setCalibration(nullptr); }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Map* fuel = nullptr;
    vorncom::LogMap* lambda = nullptr;
    vorncom::LogMap* oxygen = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
};

// The handler factory is in place before any model of the world exists,
// so the log maps' models get fakes.
struct ControlWorld {
    editors_test::FakeLogMapHandlerFactory handlers;
    LogMapWorld world;
    // Holds the address of the world's ECU, so it must stay below world, and below handlers for
    // the factory to be there when models are made.
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"log map control", wxSize(560, 720)};
    vorn::WorkPage* page = nullptr;

    ControlWorld() {
        appSettings();
        page = new vorn::WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // Views go first, while the session and the handlers they use are still there.
    ~ControlWorld() { frame.frame->DestroyChildren(); }

    // Null when the model has no handler or one that is not the fake, so a test can assert that
    // the factory was used. The object must have a model in the session, as that pointer is not
    // checked.
    editors_test::FakeLogMapHandler* handlerOf(vorncom::MetaObject* object) {
        return dynamic_cast<editors_test::FakeLogMapHandler*>(session.metaObjectModel(object)->logMapHandler());
    }
    // Leaves the view without a log map, so that a test can prepare the handler before it binds,
    // or let an archive supply the model. It may be called more than once in a world.
    LogMapControlView* addView() {
        auto* view = new LogMapControlView(page);
        view->setSession(&session);
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(view, String(L"Log Map Control"), vorn::gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        frame.frame->Layout();
        return view;
    }
};

}  // namespace

// The size of the input, not of the result, picks the rule. 999.94 is below a thousand, so three
// significant digits make it 1000, while 1000.0006 keeps three decimals and becomes 1000.001. The
// sign plays no part: -1234.5675 gives -1234.568.
TEST(LogMapControlViewFigures, ValuesKeepThreeSignificantDigitsBelowAThousandAndThreeDecimalsFromIt) {
    const struct {
        double x, shown;
    } cases[] = {
        {123.456, 123},           {0.0123456, 0.0123},  {999.94, 1000},       {1000.0004, 1000},
        {1000.0006, 1000.001},    {-0.0004, -0.0004},   {0, 0},               {-2.5, -2.5},
        {-1234.5675, -1234.568},  {12345.6789, 12345.679},
    };
    // The tolerance allows for decimal results that have no exact binary form.
    for (const auto& c : cases) EXPECT_NEAR(LogMapControlView::displayRound(c.x), c.shown, 1e-9) << c.x;
    // NaN never compares equal, not even to itself, so it needs its own check.
    EXPECT_TRUE(std::isnan(LogMapControlView::displayRound(std::nan(""))));
}

TEST(LogMapControlViewFigures, TextsOfTheThreeFigures) {
    // An error that is not zero but would round away keeps its sign: 0.0004 reads "+0.000" and
    // -0.0009 reads "-0.000", while an exact zero reads "0.0". From 0.001 on the ordinary rounding
    // applies, as in -2.34567 to "-2.35".
    struct ErrorCase {
        double error;
        const char* text;
    } const errors[] = {{0.0, "0.0"}, {0.0004, "+0.000"}, {-0.0009, "-0.000"}, {0.001, "0.001"}, {-2.34567, "-2.35"}};
    for (const ErrorCase& c : errors) EXPECT_EQ(utf8(LogMapControlView::targetErrorText(c.error)), c.text) << c.error;
    // The share is weight over before, cut down to a whole percent and held at 100. So 99.9 of 100
    // reads "99 %" and full capture is not claimed early, 150 of 100 reads "100 %", and a before
    // of zero or less reads "0 %" instead of being divided by.
    struct CaptureCase {
        double weight, before;
        const char* text;
    } const captures[] = {{50.0, 0.0, "0 %"}, {50.0, -1.0, "0 %"}, {150.0, 100.0, "100 %"},
                          {99.9, 100.0, "99 %"}, {25.0, 100.0, "25 %"}};
    for (const CaptureCase& c : captures)
        EXPECT_EQ(utf8(LogMapControlView::captureText(c.weight, c.before)), c.text) << c.weight << "/" << c.before;
    // Both numbers follow the rounding of displayRound(): 12.3456 becomes 12.3 and 4.56789 becomes
    // 4.57, while 1234.56789 is past a thousand and keeps three decimals.
    EXPECT_EQ(utf8(LogMapControlView::adjustmentText(12.3456, 4.56789)), "12.3 (4.57% raw)");
    EXPECT_EQ(utf8(LogMapControlView::adjustmentText(1234.56789, 0.0)), "1234.568 (0% raw)");
}

TEST(LogMapControlView, TheRegistryBuildsItEmptyWithItsControls) {
    vorn::testing_support::TestFrame frame{"registry", wxSize(400, 500)};
    wxWindow* made = vorn::ViewRegistry::instance().create(String(L"LogMapControlView"), frame.frame);
    // Null both when the registry makes nothing and when it makes another class, so the next
    // assertion covers either case.
    auto* view = dynamic_cast<LogMapControlView*>(made);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), wxString("LogMapControlView"));
    EXPECT_EQ(view->handler(), nullptr);
    auto* combo = view->methodCombo();
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(utf8(combo->itemText(0)), "Additive");
    EXPECT_EQ(utf8(combo->itemText(1)), "Percentage");
    EXPECT_EQ(combo->value(), LogMapModMethod::Percentage);
    EXPECT_EQ(utf8(view->startStopButton()->GetLabel()), "Start Auto Mapping");
    EXPECT_TRUE(view->multiplierEdit()->GetValue().IsEmpty());
    // The minimum widths are compared in device-independent pixels, so the check holds on a scaled
    // display too.
    EXPECT_GE(view->targetAccuracyEdit()->GetMinSize().x, view->FromDIP(80));
    EXPECT_GE(view->maxValuePositiveEdit()->GetMinSize().x, view->FromDIP(30));

    // Pressing start with no log map only changes the look.
    view->onStartStopToggled(true);
    EXPECT_EQ(utf8(view->startStopButton()->GetLabel()), "Stop Auto Mapping");
    view->onStartStopToggled(false);
    EXPECT_EQ(utf8(view->startStopButton()->GetLabel()), "Start Auto Mapping");
    // Without a handler nothing is written and nothing fails.
    view->applySettings();
    view->applyOneAdjustment();
    view->restartCapturing();
    view->refreshStatistics();
    EXPECT_TRUE(view->captureLabel()->GetLabel().IsEmpty());
    view->Destroy();
}

TEST(LogMapControlView, BindingShowsTheHandlersSettingsAndEditsWriteOnlyWhatParses) {
    ControlWorld w;
    LogMapControlView* view = w.addView();
    editors_test::FakeLogMapHandler* handler = w.handlerOf(w.world.lambda);
    ASSERT_NE(handler, nullptr);
    // Set before the view is bound, since binding is when the edits are filled. The later 0 for
    // the offset and 10 for the positive limit were not set here, so they are starting values.
    handler->targetAccuracy = 0.25;
    handler->weightBeforeChange = 40.0;
    handler->modMethod = LogMapModMethod::Additive;
    handler->modMultiplier = 1.5;
    handler->maxPercentChangeNegative = 12.5;
    view->setLogMap(w.world.lambda);
    EXPECT_EQ(view->handler(), handler);
    EXPECT_EQ(utf8(view->title()), "Lambda Log Map Control");
    EXPECT_EQ(utf8(view->targetAccuracyEdit()->GetValue()), "0.25");
    EXPECT_EQ(utf8(view->weightBeforeChangeEdit()->GetValue()), "40");
    EXPECT_EQ(view->methodCombo()->value(), LogMapModMethod::Additive);
    EXPECT_EQ(utf8(view->multiplierEdit()->GetValue()), "1.5");
    EXPECT_EQ(utf8(view->offsetEdit()->GetValue()), "0");
    EXPECT_EQ(utf8(view->maxValuePositiveEdit()->GetValue()), "10");
    EXPECT_EQ(utf8(view->maxPercentNegativeEdit()->GetValue()), "12.5");
    // Nothing went back to the handler while the edits were filled.
    EXPECT_EQ(handler->targetAccuracy, 0.25);
    EXPECT_EQ(handler->modMethod, LogMapModMethod::Additive);

    // A typed number reaches the handler; a cleared edit leaves its setting.
    view->offsetEdit()->SetValue(wxT("2.5"));
    EXPECT_EQ(handler->modOffset, 2.5);
    // An empty text does not count as 0: the handler keeps 1.5.
    view->multiplierEdit()->SetValue(wxString());
    EXPECT_EQ(handler->modMultiplier, 1.5) << "a cleared edit leaves the multiplier";
    view->weightBeforeChangeEdit()->SetValue(wxT("fifty"));
    EXPECT_EQ(handler->weightBeforeChange, 40.0);
    // At this point the multiplier edit is empty and the weight edit holds "fifty". A valid entry
    // elsewhere must reach its own setting without dragging these along.
    view->targetAccuracyEdit()->SetValue(wxT("0.5"));
    EXPECT_EQ(handler->targetAccuracy, 0.5);
    EXPECT_EQ(handler->modMultiplier, 1.5) << "still, whatever the other edits hold";

    // The properties read and write the same edits.
    std::shared_ptr<vorn::PropertyModel> properties = view->propertyModel();
    vorn::Property* multiplier = properties->findProperty(String(L"mod_multiplier"));
    ASSERT_NE(multiplier, nullptr);
    EXPECT_EQ(multiplier->label(), String(L"Modifier multiplier"));
    // Writing the property has to show up in two places, the handler and the edit, so that panel
    // and view cannot drift apart.
    multiplier->setValue(String(L"3"));
    EXPECT_EQ(handler->modMultiplier, 3.0);
    EXPECT_EQ(utf8(view->multiplierEdit()->GetValue()), "3");
    vorn::Property* method = properties->findProperty(String(L"mod_method"));
    ASSERT_NE(method, nullptr);
    // The method is set by the text shown in the combo box, not by a number.
    method->setValue(String(L"Percentage"));
    EXPECT_EQ(handler->modMethod, LogMapModMethod::Percentage);
    // For the remaining keys only their presence is checked.
    for (const char* key : {"enable_automapping", "target_accuracy", "weight_before_change", "mod_offset",
                            "max_value_change_positive", "max_value_change_negative", "max_percent_change_positive",
                            "max_percent_change_negative", "show_advanced_controls", "show_target_controls",
                            "show_modification_controls", "show_maximum_controls"})
        EXPECT_NE(properties->findProperty(String(key)), nullptr) << key;
}

TEST(LogMapControlView, StartStopManualStepsAndFiguresOnTheTimerTick) {
    ControlWorld w;
    LogMapControlView* view = w.addView();
    editors_test::FakeLogMapHandler* handler = w.handlerOf(w.world.lambda);
    view->setLogMap(w.world.lambda);
    // Real clicks go to screen positions, so the button must be on screen and, as checked next,
    // inside the frame; otherwise they would land elsewhere.
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen() && view->startStopButton()->IsShownOnScreen(); }));
    ASSERT_TRUE(w.frame.frame->GetScreenRect().Contains(view->startStopButton()->GetScreenRect()))
        << "the buttons lie inside the frame";
    EXPECT_TRUE(view->holdsTimer()) << "the timer is held while shown";

    ASSERT_TRUE(clickUntil(view->startStopButton(), [&] { return handler->enabled; })) << "a click starts automapping";
    EXPECT_EQ(utf8(view->startStopButton()->GetLabel()), "Stop Auto Mapping");
    ASSERT_TRUE(clickUntil(view->restartButton(), [&] { return handler->restarts > 0; }));
    // Exactly one: clickUntil() stops after the first click that works, so a higher count would
    // mean that one press asked twice.
    EXPECT_EQ(handler->restarts, 1);
    ASSERT_TRUE(clickUntil(view->applyButton(), [&] { return handler->adjustmentsApplied > 0; }));
    EXPECT_EQ(handler->adjustmentsApplied, 1);

    // Figures change only after the handler says so, at the next tick.
    view->refreshStatistics();
    handler->captureWeight = 99.9;
    handler->weightBeforeChange = 100.0;
    handler->targetError = 0.0004;
    handler->adjustment = 12.3456;
    handler->adjustmentRawPercent = 4.56789;
    // The condition is never true, so the loop runs for the full 80 ms and gives the timer time to
    // tick.
    runLoopUntil([] { return false; }, std::chrono::milliseconds(80));
    EXPECT_NE(utf8(view->captureLabel()->GetLabel()), "99 %") << "no change announced yet";
    handler->changed();
    ASSERT_TRUE(runLoopUntil([&] { return utf8(view->captureLabel()->GetLabel()) == "99 %"; }));
    EXPECT_EQ(utf8(view->targetErrorLabel()->GetLabel()), "+0.000");
    EXPECT_EQ(utf8(view->adjustmentLabel()->GetLabel()), "12.3 (4.57% raw)");

    // Stopped with a click: the handler no longer modifies the map.
    ASSERT_TRUE(clickUntil(view->startStopButton(), [&] { return !handler->enabled; }));
    EXPECT_EQ(utf8(view->startStopButton()->GetLabel()), "Start Auto Mapping");

    // A handler that refuses to start leaves the button released.
    handler->baseMap = false;
    const int requests = handler->automappingRequests;
    ASSERT_TRUE(clickUntil(view->startStopButton(), [&] { return handler->automappingRequests > requests; }));
    EXPECT_FALSE(handler->enabled);
    EXPECT_FALSE(view->startStopButton()->GetValue());
    EXPECT_EQ(utf8(view->startStopButton()->GetLabel()), "Start Auto Mapping");
    handler->baseMap = true;
    // Pending painting is done and the loop gets 100 ms before the screen is read, as the pixels
    // come from what is really displayed.
    view->Update();
    runLoopUntil([] { return false; }, std::chrono::milliseconds(100));
    // The released button is drawn in its green.
    const vorn::testing_support::ScreenPixels pixels(view->startStopButton());
    const wxImage image = pixels.image();
    ASSERT_TRUE(image.IsOk());
    // Counts pixels with strong green and weak red and blue. A quarter of the button is enough,
    // which leaves room for the text and the border.
    int green = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetGreen(x, y) > 150 && image.GetRed(x, y) < 120 && image.GetBlue(x, y) < 120) ++green;
    EXPECT_GT(green, image.GetWidth() * image.GetHeight() / 4) << "mostly the start colour";
    const wxString folder(VORN_GRAPHS_SCREENSHOT_FOLDER);
    // Creates missing parent folders as well, because saving the image does not make them.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(vorn::testing_support::ScreenPixels(view).image().SaveFile(folder + "/log-map-control-view.png",
                                                                           wxBITMAP_TYPE_PNG));

    // A hidden view gives the timer back, so it is not refreshed while nobody can see it.
    view->Show(false);
    EXPECT_FALSE(view->holdsTimer());
}

TEST(LogMapControlView, AdvancedControlsHideTheGroupsTogetherAndTheFlagsPersist) {
    ControlWorld w;
    LogMapControlView* view = w.addView();
    view->setLogMap(w.world.lambda);
    // A group counts as shown when at least one of its items is, so false means that the whole
    // group is hidden.
    auto shown = [](wxSizer* group) { return group->AreAnyItemsShown(); };
    // This flag hides its own group and leaves the others alone.
    view->setShowModificationControls(false);
    EXPECT_TRUE(shown(view->targetingGroup()));
    EXPECT_FALSE(shown(view->modificationsGroup()));
    // The advanced flag works on top of the group flags: a group shows only when both are on.
    // Turning it back on therefore brings back targeting and limits but not modifications.
    view->setShowAdvanced(false);
    EXPECT_FALSE(shown(view->targetingGroup()));
    EXPECT_FALSE(shown(view->modificationsGroup()));
    EXPECT_FALSE(shown(view->limitsGroup()));
    view->setShowAdvanced(true);
    EXPECT_TRUE(shown(view->targetingGroup()));
    EXPECT_FALSE(shown(view->modificationsGroup())) << "its own flag still holds";
    EXPECT_TRUE(shown(view->limitsGroup()));

    // Written and read back into a fresh view.
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // Gives the archive the session through which the log map's model is written and, further
        // down, found again. The braces end the root element before the text is taken.
        ObjectModelArchiveScope scope(out, &w.session);
        vorn::ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    String text;
    out.toString(text, true);
    EXPECT_NE(text.Find(L"show_modification_controls"), wxNOT_FOUND) << text;
    // Never gets a log map from the test, so the model it shows at the end must have come from the
    // archive.
    LogMapControlView* again = w.addView();
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    {
        ObjectModelArchiveScope scope(in, &w.session);
        vorn::ArchiveElement root(in, L"view");
        again->serialize(in);
    }
    // The flag differs from the shown state of a fresh view, so false here was really read and not
    // just left at its start value.
    EXPECT_FALSE(again->showModificationControlsFlag());
    EXPECT_TRUE(again->showAdvanced());
    EXPECT_FALSE(shown(again->modificationsGroup()));
    EXPECT_EQ(again->model(), view->model()) << "the log map's model comes back";
}

TEST(LogMapControlView, RemovingTheShownModelClosesTheView) {
    ControlWorld w;
    // Two views on two log maps in the same session, so that closing can be seen to depend on the
    // model and not on the removal as such.
    LogMapControlView* oxygenView = w.addView();
    oxygenView->setLogMap(w.world.oxygen);
    LogMapControlView* lambdaView = w.addView();
    lambdaView->setLogMap(w.world.lambda);
    // A weak reference turns null when its window is destroyed, so asking it does not touch a
    // deleted view as the plain pointer would.
    wxWeakRef<LogMapControlView> oxygenAlive(oxygenView);
    wxWeakRef<LogMapControlView> lambdaAlive(lambdaView);
    w.session.modelManager()->removeObject(w.world.lambda);
    // The view may close later than removeObject() returns, so the loop runs until the reference
    // is null.
    ASSERT_TRUE(runLoopUntil([&] { return !lambdaAlive; })) << "the view of the removed model closes";
    EXPECT_TRUE(oxygenAlive) << "a view of another model stays";
    EXPECT_EQ(oxygenView->model(), w.session.metaObjectModel(w.world.oxygen));
}
