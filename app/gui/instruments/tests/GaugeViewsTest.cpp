// The number and bar gauges in real windows over the item grids' world
// (comms never connected: the value arrives as the comms hand it over, and
// the gauge is not live) and over the simulated ECU: what they draw at a few
// pixels, their listeners while hidden and shown, their limits and layouts,
// and the channel handler's change tracking run on a gauge's own handler.

#include "app/gui/instruments/BarView.h"
#include "app/gui/instruments/NumberView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/DocumentWorld.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "app/testsupport/tables/ParameterHandlerCases.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using vorn::BarView;
using vorn::NumberView;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

// Members are destroyed in reverse order: the frame, then the session, then the world whose ECU
// the session points to. Keep the order when adding members.
struct GaugeWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"gauges", wxSize(420, 360)};

    GaugeWorld() { appSettings(); }
    // The gauges are destroyed here, before any member goes, so they can still reach their session
    // and the comms they listen to.
    ~GaugeWorld() { frame.frame->DestroyChildren(); }
    template <class View>
    View* place(wxSize size) {
        // The frame owns the view as its parent, so nobody deletes it by hand. The session is set
        // here, before a test binds a channel.
        auto* view = new View(frame.frame);
        view->setSession(&session);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 0);
        frame.frame->SetSizer(sizer);
        view->SetSize(size);
        // The sizer item does not stretch, so its minimum size is what the layout gives it.
        // Without this line, Layout could shrink the view to its own best size and the pixel
        // checks would look at another picture.
        view->SetMinSize(size);
        frame.frame->Layout();
        return view;
    }
};

wxColour at(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The pixel that differs most from the colour: a text's full colour,
// whatever its edges are smoothed into.
wxColour farthestFrom(const wxImage& image, const wxColour& colour) {
    wxColour best = colour;
    // Starting below zero lets the first pixel win even at distance 0, so an image of one single
    // colour returns that colour. On a tie the pixel found first stays.
    int bestDistance = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const wxColour c = at(image, x, y);
            const int d = std::abs(c.Red() - colour.Red()) + std::abs(c.Green() - colour.Green()) +
                          std::abs(c.Blue() - colour.Blue());
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

// Allows a difference of 3 in each channel, enough for rounding when a colour half-way between two
// others is worked out and drawn.
bool near(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) <= 3 && std::abs(a.Green() - b.Green()) <= 3 && std::abs(a.Blue() - b.Blue()) <= 3;
}

// Compares exactly, unlike near(): one pixel of precisely this colour is enough.
bool holds(const wxImage& image, const wxColour& colour) {
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (at(image, x, y) == colour) return true;
    return false;
}

void keep(const wxImage& image, const char* name) {
#ifdef VORN_INSTRUMENTS_SCREENSHOT_FOLDER
    // Creates missing parent folders too and does not mind a folder that is already there.
    wxFileName::Mkdir(VORN_INSTRUMENTS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(wxString(VORN_INSTRUMENTS_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
#else
    (void)image;
    (void)name;
#endif
}

String xmlOf(vorn::AppView& view) {
    // As the root element must be finished before the text is taken, it lives in a block of its
    // own.
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        view.serialize(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

void readInto(vorn::AppView& view, const String& text) {
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(text);
    vorn::ArchiveElement root(reader, L"view");
    view.serialize(reader);
}

}  // namespace

// A press on a gauge's face and a move drag its docked window, as a press on
// its caption does; a locked page drags nothing.
TEST(GaugeViews, PressingTheFaceDragsItsDockedWindow) {
    using namespace std::chrono_literals;
    // The unlocked pass comes first and has to show a drag, so the locked pass cannot succeed
    // merely because the simulated mouse never reached the gauge.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        vorn::testing_support::DocumentWorld document("Boost Enable", "gauge drag");
        vorn::WorkPage* page = document.addPage("Gauges");
        auto* gauge = new NumberView(page);
        document.dock(page, gauge, "Gauge");
        page->dockArea().setDragDockingAllowed(!locked);
        // The docking layout may need several rounds before the gauge has its real size. A
        // rectangle taken earlier would put the press in the wrong place.
        ASSERT_TRUE(runLoopUntil([&] { return gauge->IsShownOnScreen() && gauge->GetSize().y > 20; }, 30s));
        const wxRect face = gauge->GetScreenRect();
        const wxPoint start(face.x + face.width / 2, face.y + face.height / 2);
        wxUIActionSimulator mouse;
        mouse.MouseMove(start);
        // The result of this wait is not checked; whether the press hit the gauge shows in the
        // drag itself.
        runLoopUntil([&] { return wxGetMousePosition() == start; }, 2s);
        mouse.MouseDown();
        bool dragging = false;
        // Eight steps of 6 pixels lead 48 pixels away in both directions. The loop runs after each
        // step so that the gauge sees a series of moves with the button held, not one jump.
        for (int step = 1; step <= 8; ++step) {
            mouse.MouseMove(start + wxPoint(6 * step, 6 * step));
            vorn::testing_support::runLoopFor(30ms);
            // Once seen, a drag stays noted, even if the handler is gone again at a later step.
            dragging = dragging || vorn::gui::wx::DragEventHandler::instance().handler() != nullptr;
        }
        mouse.MouseUp();
        // The drag handler is shared by the whole process. One left over from the unlocked pass
        // would be counted as a drag in the locked one.
        EXPECT_TRUE(runLoopUntil([] { return !vorn::gui::wx::DragEventHandler::instance().handler(); }, 30s));
        EXPECT_EQ(dragging, !locked);
    }
}

TEST(GaugeViews, BothKindsAreRegistered) {
    for (const char* name : {"NumberView", "BarView"})
        EXPECT_NE(vorn::ViewRegistry::instance().entry(String(name)), nullptr) << name;
}

TEST(NumberView, TheHandlersChangeTrackingOnTheGaugesOwnHandler) {
    GaugeWorld w;
    auto* view = w.place<NumberView>(wxSize(300, 110));
    // A hidden gauge declines its repaints, so the shared tracking cases need the view on screen
    // first.
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    tables_test::runParameterHandlerChangeTracking(w.world, view->handler());
}

TEST(NumberView, ClampsOfItsNumbers) {
    GaugeWorld w;
    auto* view = w.place<NumberView>(wxSize(300, 110));
    const struct {
        int set, read;
    } places[] = {{20, 14}, {-5, -1}, {3, 3}, {14, 14}, {-1, -1}};
    // Decimal places are held between -1 and 14: 20 comes back as 14 and -5 as -1, while the two
    // ends and a value between them are kept.
    for (const auto& c : places) {
        view->setDecimalPlaces(c.set);
        EXPECT_EQ(view->decimalPlaces(), c.read) << c.set;
    }
    const struct {
        double set, read;
    } percents[] = {{150, 100}, {-3, 0}, {42.5, 42.5}}, maxima[] = {{900, 500}, {-1, 0}, {40, 40}};
    // Percentages are held between 0 and 100 (150 reads back as 100, -3 as 0) and the maxima below
    // between 0 and 500 (900 as 500, -1 as 0). Label and value heights follow the same limits, and
    // fractions such as 42.5 survive.
    for (const auto& c : percents) {
        view->setLabelHeightPercent(c.set);
        view->setValueHeightPercent(c.set);
        EXPECT_EQ(view->labelHeightPercent(), c.read);
        EXPECT_EQ(view->valueHeightPercent(), c.read);
    }
    for (const auto& c : maxima) {
        view->setLabelHeightMaxDp(c.set);
        view->setValueHeightMaxDp(c.set);
        EXPECT_EQ(view->labelHeightMaxDp(), c.read);
        EXPECT_EQ(view->valueHeightMaxDp(), c.read);
    }
}

TEST(NumberView, AlarmColoursAndTextsAndTheDimmedText) {
    GaugeWorld w;
    auto* view = w.place<NumberView>(wxSize(300, 110));
    view->setChannel(w.world.coolant);
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    // The delivered 40 reads as 20.0 on this channel. All the limits below are chosen around that
    // number.
    w.world.deliver(0x8004, {40, 0});
    ASSERT_DOUBLE_EQ(view->currentValue().toDouble(), 20.0);
    // Only the high alarm gets a text to show in place of the value.
    view->highLimitText = String(L"HOT");
    const wxColour background = vorn::GaugeView::toColour(view->bgColour);
    const wxColour text = vorn::GaugeView::toColour(view->textColour);
    const wxColour alarmBackground = vorn::GaugeView::toColour(view->alarmHighBgColour);
    const wxColour alarmText = vorn::GaugeView::toColour(view->alarmHighTextColour);
    // If the two backgrounds were equal, the corner pixel could not tell an alarm from the normal
    // state.
    ASSERT_NE(background, alarmBackground);

    // The value stays at 20. A low limit of 25 gives state 1 and a high limit of 19.5 gives state
    // 2, but a high limit of exactly 20 gives none: the value must be beyond the limit. The first
    // row has a high limit of 0 that is switched off, so 20 being above it does not matter.
    const struct {
        bool lowOn;
        double low;
        bool highOn;
        double high;
        int state;
        const char* shot;
    } cases[] = {{false, 0, false, 0, 0, "number_normal.png"},
                 {true, 25, false, 0, 1, "number_low_alarm.png"},
                 {false, 0, true, 20, 0, "number_on_the_limit.png"},
                 {false, 0, true, 19.5, 2, "number_high_alarm.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        // The limits change without a new delivery, so the snapshot has to judge the value already
        // held against them. Both pairs are set in every row, which keeps a limit from leaking
        // into the next.
        view->limits().limits.alarmMinimum = {Var(c.low), c.lowOn};
        view->limits().limits.alarmMaximum = {Var(c.high), c.highOn};
        const wxImage image = view->snapshot();
        keep(image, c.shot);
        EXPECT_EQ(view->drawnAlarmState(), c.state);
        // State 1 is checked against the same pair of colours as state 2.
        const wxColour bg = c.state ? alarmBackground : background;
        const wxColour fg = c.state ? alarmText : text;
        // A pixel close to the corner, away from the text, shows the plain background.
        EXPECT_EQ(at(image, 1, 1), bg);
        // Not live: the text half-way to the background.
        const wxColour drawn = farthestFrom(image, bg);
        EXPECT_TRUE(near(drawn, vorn::GaugeView::midColour(bg, fg)))
            << drawn.GetAsString().ToStdString() << " for " << bg.GetAsString().ToStdString() << " and "
            << fg.GetAsString().ToStdString();
        // The full text colour must not occur even once, which rules out a text drawn at full
        // strength and only smoothed at its edges.
        EXPECT_FALSE(holds(image, fg));
        EXPECT_EQ(view->drawnValueText(), c.state == 2 ? String(L"HOT") : view->drawnValueText());
    }
    // The last row is the high alarm, so its text is what the gauge drew last.
    EXPECT_EQ(view->drawnValueText(), String(L"HOT"));
}

TEST(NumberView, NoListenerWhileHiddenAndOneRepaintAfterShowing) {
    GaugeWorld w;
    auto* view = w.place<NumberView>(wxSize(300, 110));
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    EXPECT_EQ(w.world.comms.listeners().nodeCount(), 0) << "no object, no listener";
    view->Show(false);
    // Binding a channel to a hidden gauge must not register with the comms; that waits until the
    // gauge is shown.
    view->setChannel(w.world.rpm);
    EXPECT_EQ(w.world.comms.listeners().nodeCount(), 0) << "bound while hidden";
    w.world.deliver(0x8000, {0, 9});
    const int before = view->repaintCount();
    // The tick finds the gauge hidden and draws nothing, but the handler stays dirty, so the
    // pending repaint is made up for after showing and not lost.
    view->handler().onTick();
    EXPECT_TRUE(view->handler().isDirty()) << "a hidden gauge declines the repaint";
    view->Show(true);
    EXPECT_GT(w.world.comms.listeners().nodeCount(), 0);
    view->handler().onTick();
    EXPECT_FALSE(view->handler().isDirty());
    // Only more than before is asked for, since showing the window may cause a repaint of its own.
    EXPECT_GT(view->repaintCount(), before);
    // The earlier delivery came while nobody was listening, so this is the first one the shown
    // gauge hears. It and its tick settle the value before the count is taken. From here on the
    // ticks are given by hand with no event loop in between, which is why the counts can be exact.
    w.world.deliver(0x8000, {0, 9});
    view->handler().onTick();
    const int drawn = view->repaintCount();
    w.world.deliver(0x8000, {0, 9});
    view->handler().onTick();
    EXPECT_EQ(view->repaintCount(), drawn) << "the same value: no repaint";
    w.world.deliver(0x8000, {0, 10});
    view->handler().onTick();
    // Exactly one repaint for one changed value and one tick.
    EXPECT_EQ(view->repaintCount(), drawn + 1);
}

TEST(NumberView, TitleAndLayoutRoundTrip) {
    GaugeWorld w;
    auto* view = w.place<NumberView>(wxSize(300, 110));
    EXPECT_EQ(view->defaultTitle(), String(L"Number Gauge"));
    view->setChannel(w.world.coolant);
    EXPECT_EQ(view->defaultTitle(), String(L"Coolant"));
    // Entering the focus is what hands the gauge's channel to the session as its current object.
    view->focusEntered();
    EXPECT_EQ(w.session.currentObject(), w.world.coolant) << "activating the gauge makes its channel current";
    std::shared_ptr<vorn::PropertyModel> model = view->propertyModel();
    // The properties take the texts a user would see: "0 (Fastest)" has to come back as the rate
    // 0.
    model->findProperty(String(L"decimal_places"))->setValue(String(L"2"));
    model->findProperty(String(L"update_rate"))->setValue(String(L"0 (Fastest)"));
    model->findProperty(String(L"prefix_text"))->setValue(String(L"T="));
    EXPECT_EQ(model->findProperty(String(L"limits"))->valueText(), String(L"{limits}"));
    // Only an alarm limit is set, so the layout is expected to hold the alarm range and no view
    // range.
    view->limits().limits.alarmMaximum = {Var(105.0), true};
    const String text = xmlOf(*view);
    EXPECT_NE(text.Find(L"alarm_range"), wxNOT_FOUND) << text;
    EXPECT_EQ(text.Find(L"view_range"), wxNOT_FOUND) << text;

    auto* back = new NumberView(w.frame.frame);
    // With the session in place before reading, the channel's name in the text can be looked up in
    // the ECU's definition.
    back->setSession(&w.session);
    readInto(*back, text);
    EXPECT_EQ(back->handler().object(), w.world.coolant);
    EXPECT_EQ(back->decimalPlaces(), 2);
    EXPECT_EQ(back->handler().updateRate(), 0);
    EXPECT_EQ(back->prefixText, String(L"T="));
    EXPECT_EQ(back->limits().limits.alarmMaximum, view->limits().limits.alarmMaximum);

    // A channel the definition lacks: loaded without an object, its name kept.
    String other = text;
    // Replaces the name throughout the text, leaving a layout that is sound except for a channel
    // this world does not define. Keeping the name lets the title still say which channel is
    // meant.
    other.Replace(L"Coolant", L"Oil Temp");
    auto* missing = new NumberView(w.frame.frame);
    missing->setSession(&w.session);
    readInto(*missing, other);
    EXPECT_EQ(missing->handler().object(), nullptr);
    EXPECT_EQ(missing->defaultTitle(), String(L"Oil Temp"));
}

TEST(NumberView, TheFontsAreKeptByTheLayoutAndDrawn) {
    GaugeWorld w;
    auto* view = w.place<NumberView>(wxSize(300, 110));
    view->setChannel(w.world.coolant);
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    w.world.deliver(0x8004, {40, 0});
    std::shared_ptr<vorn::PropertyModel> model = view->propertyModel();
    vorn::Property* labelFont = model->findProperty(String(L"label_font"));
    vorn::Property* valueFont = model->findProperty(String(L"value_font"));
    ASSERT_TRUE(labelFont && valueFont);
    EXPECT_EQ(labelFont->label(), String(L"Label Font"));
    EXPECT_EQ(valueFont->label(), String(L"Value Font"));
    // The defaults follow the window's font and are not stored.
    EXPECT_EQ(valueFont->valueText(), String(L";;"));
    EXPECT_EQ(xmlOf(*view).Find(L"value_font"), wxNOT_FOUND);
    // The drawn fonts are those of the last drawing, so each look at them needs a snapshot first.
    view->snapshot();
    const wxFont plainValue = view->drawnValueFont();
    EXPECT_EQ(plainValue.GetNumericWeight(), view->GetFont().GetNumericWeight());

    const wxString face = view->GetFont().GetFaceName();
    // The text holds face, weight and style separated by semicolons, and an empty part leaves that
    // part to the window's font, so ";;" is the plain default. The value font gets all three
    // parts, the label font no face.
    valueFont->setValue(String(face + L";bold;italic"));
    labelFont->setValue(String(L";bold;normal"));
    EXPECT_EQ(valueFont->valueText(), String(face + L";bold;italic"));
    view->snapshot();
    const wxFont drawnValue = view->drawnValueFont();
    // Bold is weight 700 on the numeric scale.
    EXPECT_EQ(drawnValue.GetNumericWeight(), 700);
    EXPECT_EQ(drawnValue.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(drawnValue.GetFaceName(), face);
    EXPECT_EQ(view->drawnLabelFont().GetNumericWeight(), 700);
    EXPECT_EQ(view->drawnLabelFont().GetStyle(), wxFONTSTYLE_NORMAL);
    // The size is still fitted to the value strip, not taken from the
    // window's font.
    EXPECT_GT(drawnValue.GetFractionalPointSize(), view->GetFont().GetFractionalPointSize());
    EXPECT_DOUBLE_EQ(drawnValue.GetFractionalPointSize(), view->drawnValuePoints());

    // The second view starts with default fonts, so equal texts and an equal value font can only
    // come from the layout.
    const String text = xmlOf(*view);
    auto* back = new NumberView(w.frame.frame);
    back->setSession(&w.session);
    readInto(*back, text);
    std::shared_ptr<vorn::PropertyModel> backModel = back->propertyModel();
    EXPECT_EQ(backModel->findProperty(String(L"value_font"))->valueText(), String(face + L";bold;italic")) << text;
    EXPECT_EQ(backModel->findProperty(String(L"label_font"))->valueText(), String(L";bold;normal")) << text;
    EXPECT_TRUE(back->valueFont == view->valueFont);

    // Malformed texts change nothing.
    for (const wchar_t* bad : {L"", L"Sans", L"a;b;c;d"}) {
        // An empty text, a single part and four parts are all refused. The font set before stays;
        // it does not fall back to the default.
        valueFont->setValue(String(bad));
        EXPECT_EQ(valueFont->valueText(), String(face + L";bold;italic")) << bad;
    }
}

TEST(BarView, FillsFromTheZeroLineVerticalAndHorizontal) {
    GaugeWorld w;
    // The offset moves the delivered value from 20.0 to -20.0, below zero, so the bar has to fill
    // downwards from the zero line.
    w.world.coolant->setOffset(Var(-40.0));
    auto* view = w.place<BarView>(wxSize(100, 300));
    view->setChannel(w.world.coolant);
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    w.world.deliver(0x8004, {40, 0});
    ASSERT_DOUBLE_EQ(view->currentValue().toDouble(), -20.0);
    // The scale from -50 to 150 spans 200. Zero lies 50 above its start, at 50/200 = 0.25, and the
    // value 30 above it, at 30/200 = 0.15.
    view->axisSettings().setMinimum(-50);
    view->axisSettings().setMaximum(150);
    EXPECT_DOUBLE_EQ(view->zeroPosition(), 0.25);
    for (const BarView::Orientation orientation : {BarView::Vertical, BarView::Horizontal}) {
        SCOPED_TRACE(orientation == BarView::Vertical ? "vertical" : "horizontal");
        // The first pass sets the orientation the view already has, which must leave 100 by 300
        // alone; otherwise the second pass would not arrive at 300 by 100.
        view->setOrientation(orientation);
        if (orientation == BarView::Horizontal) {
            EXPECT_EQ(view->GetSize(), wxSize(300, 100)) << "changed by hand: width and height swap";
        }
        const wxImage image = view->snapshot();
        keep(image, orientation == BarView::Vertical ? "bar_vertical.png" : "bar_horizontal.png");
        const wxRect bar = view->barRect();
        // On a bar of only a few pixels the fractions below would run into each other.
        ASSERT_GT(bar.width, 10);
        ASSERT_GT(bar.height, 10);
        const wxColour background = vorn::GaugeView::toColour(view->bgColour);
        const bool vertical = orientation == BarView::Vertical;
        const int length = vertical ? bar.height : bar.width;
        // Along the bar from its base: zero at 0.25, the value at 0.15.
        const auto pixelAt = [&](double f) {
            // A fraction becomes a whole number of pixels from the bar's base, rounded down: 0.20
            // of 200 pixels is 40. A vertical bar counts upwards from its last row, a horizontal
            // one rightwards from its left edge, both along the middle of the bar.
            const int along = int(f * length);
            return vertical ? at(image, bar.x + bar.width / 2, bar.GetBottom() - along)
                            : at(image, bar.x + along, bar.y + bar.height / 2);
        };
        // 0.20 lies between the value at 0.15 and zero at 0.25. A bar filled from its base instead
        // of from the zero line would also colour 0.07, and one filled upwards from zero would
        // colour 0.45.
        EXPECT_NE(pixelAt(0.20), background) << "filled between the value and the zero line";
        EXPECT_EQ(pixelAt(0.07), background) << "below the value";
        EXPECT_EQ(pixelAt(0.45), background) << "above the zero line";
    }
    EXPECT_EQ(view->limits().limits.viewMinimum.value.toDouble(), -50.0) << "the view range mirrors the axis";
}

TEST(BarView, TicksAndTheLayoutKeepsTheScaleWithoutSwappingOnLoad) {
    GaugeWorld w;
    auto* view = w.place<BarView>(wxSize(100, 300));
    view->setChannel(w.world.rpm);
    view->axisSettings().setMinimum(0);
    view->axisSettings().setMaximum(100);
    view->axisSettings().setMajorTicks(5);
    // The ticks are read after a drawing. Five major ticks count both ends of the scale, which
    // leaves four steps of 25 between 0 and 100.
    view->snapshot();
    EXPECT_EQ(view->tickValues(), (std::vector<double>{0, 25, 50, 75, 100}));
    // A negative position stands for no zero line; a real one is a fraction of the scale, like the
    // 0.25 in the test above.
    EXPECT_LT(view->zeroPosition(), 0) << "zero on the scale's end: no zero line";
    view->setOrientation(BarView::Horizontal);
    const String text = xmlOf(*view);
    // No view range was set directly: it is in the layout because the axis limits are mirrored
    // into it.
    EXPECT_NE(text.Find(L"view_range"), wxNOT_FOUND) << text;
    EXPECT_EQ(text.Find(L"center_zero"), wxNOT_FOUND) << text;

    auto* back = new BarView(w.frame.frame);
    // The upright size is set before reading, so a swap during loading would show up as 300 by
    // 100. A layout stores the orientation along with a size that already fits it, which is why
    // only a change by hand swaps.
    back->SetSize(wxSize(100, 300));
    back->setSession(&w.session);
    readInto(*back, text);
    EXPECT_EQ(back->orientation(), BarView::Horizontal);
    EXPECT_EQ(back->GetSize(), wxSize(100, 300)) << "loading does not swap";
    EXPECT_EQ(back->axisSettings().maximum(), 100.0) << "the stored scale over the channel's own";
    EXPECT_EQ(back->axisSettings().majorTicks(), 5);
}

TEST(NumberView, AnotherPagesEcuTakesTheListener) {
    GaugeWorld w;
    // Both worlds define the same channels but have separate comms, so the listener counts show
    // which of the two feeds the gauge.
    tables_test::ItemGridWorld other;
    Session otherSession(&other.ecu, nullptr, Session::kPrivate);
    auto* view = w.place<NumberView>(wxSize(300, 110));
    view->setChannel(w.world.rpm);
    ASSERT_GT(w.world.comms.listeners().nodeCount(), 0);
    view->setSession(&otherSession);
    EXPECT_EQ(w.world.comms.listeners().nodeCount(), 0) << "the old ECU no longer feeds the gauge";
    // The channel pointer belongs to one ECU's definition, so a change of session has to find the
    // object again by name and not carry the old one over.
    EXPECT_EQ(view->handler().object(), other.rpm) << "the channel's name found in the new ECU's definition";
    EXPECT_GT(other.comms.listeners().nodeCount(), 0);
    EXPECT_EQ(view->ecu(), &other.ecu);
    // The second session and its world are declared after w and so are destroyed before it, while
    // the view lives until w's frame is emptied. Going back to the first session keeps the view
    // from ending its life with a pointer to objects already gone.
    view->setSession(&w.session);
}
