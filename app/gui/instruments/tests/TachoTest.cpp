// The round gauge in real windows over the item grids' world (comms never
// connected, so the gauge is not live): the renderer's settings and their
// change signals, its pictures at a few computed pixels, the band editors,
// the view with its listener, menu and layout, and the configuration dialog
// driven through its controls.

#include "app/gui/instruments/GaugeThresholds.h"
#include "app/gui/instruments/TachoConfigDialog.h"
#include "app/gui/instruments/TachoRenderer.h"
#include "app/gui/instruments/TachoView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/tables/LimitsDialog.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/gui/VarEdit.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Gradient.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using vorn::ColourRgba;
using vorn::GaugeThreshold;
using vorn::GaugeThresholdList;
using vorn::String;
using vorn::TachoRenderer;
using vorn::TachoView;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace tacho_test {

// These four differ by at least 55 in some channel, white against the face being the closest pair.
// The tolerances used with near() are 12 at most, so no check can take one for another.
constexpr ColourRgba kWhite{255, 255, 255, 255};
constexpr ColourRgba kFace{200, 200, 200, 255};
constexpr ColourRgba kNeedle{200, 0, 0, 255};
constexpr ColourRgba kHub{0, 0, 200, 255};

// Counts the renderer's two announcements separately, so a test can see that a setting raised both
// or neither. attach() hands out lambdas that hold this object's address, so the recorder must
// stay where it is for as long as the renderer may announce something.
struct Recorder {
    int changed = 0;
    int modified = 0;
    void attach(TachoRenderer& r) {
        r.changed.connect([this] { ++changed; });
        // This is a plain assignment, not a connection: it replaces whatever callback was there.
        // The tests therefore attach a recorder to renderers built without a view.
        r.layoutModified = [this] { ++modified; };
    }
};

// Both ends get the same colour, so a part painted with this gradient has one colour wherever a
// test samples it.
vorn::SmartGradient flat(const ColourRgba& c) {
    vorn::SmartGradient g;
    g.setGradient(vorn::Gradient(vorn::SmartColour(c), vorn::SmartColour(c)));
    return g;
}

// Plain colours, so that pixels can be told apart.
void plainStyle(vorn::TachoStyle& s) {
    // The fields are written directly, which announces nothing. That is enough for tests that draw
    // straight afterwards through drawn(); a window that has to repaint also needs
    // onPropertyChanged().
    s.backgroundColour.setColour(kWhite);
    s.faceGradient = flat(kFace);
    s.armatureColour.setColour(kNeedle);
    s.armatureGlowColour.setColour(kNeedle);
    s.armatureGlowOpacity = 1.0;
    s.armBaseBevelGradient = flat(kHub);
    s.armBaseGradient = flat(kHub);
    s.tickColour.setColour(ColourRgba{0, 0, 0, 255});
    s.majorTicks = 2;
    s.minorTicks = 0;
    // With the value text off, no glyphs can land on a pixel that a test samples.
    s.showValue = false;
}

// The point is rounded down to the pixel that contains it, so (11.1, 85.9) reads pixel (11, 85).
// The caller keeps the point inside the image. Alpha is reported as 255 because only the colour
// channels are read.
ColourRgba pixel(const wxImage& image, double x, double y) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    return ColourRgba{image.GetRed(ix, iy), image.GetGreen(ix, iy), image.GetBlue(ix, iy), 255};
}

// Compares channel by channel with the tolerance included, and ignores alpha. A difference of
// exactly 6 still passes by default, while 7 in a single channel fails.
bool near(const ColourRgba& a, const ColourRgba& b, int tolerance = 6) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

std::string text(const ColourRgba& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Pictures are written only in a build that defines the folder macro. Otherwise the call does
// nothing, and the casts to void keep the compiler from warning about unused parameters. No test
// result depends on the saved file.
void keep(const wxImage& image, const char* name) {
#ifdef VORN_INSTRUMENTS_SCREENSHOT_FOLDER
    wxFileName::Mkdir(VORN_INSTRUMENTS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(wxString(VORN_INSTRUMENTS_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
#else
    (void)image;
    (void)name;
#endif
}

wxImage drawn(TachoRenderer& r, int w, int h, const char* shot = nullptr) {
    // The false leaves the pixels uncleared, so the static pass has to paint the whole picture
    // itself. The dynamic pass comes second because it draws on top of what the static pass left.
    wxImage image(w, h, false);
    r.drawStatic(image);
    r.drawDynamic(image);
    if (shot) keep(image, shot);
    return image;
}

// The order of the members matters. The session takes the address of the world's ecu, so the world
// is declared first and destroyed last, and the frame with its windows goes before both.
struct TachoWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"tacho", wxSize(420, 360)};

    TachoWorld() { appSettings(); }
    // The views hold a pointer to the session. Destroying them in the destructor's body takes them
    // down while the session and the world still exist.
    ~TachoWorld() { frame.frame->DestroyChildren(); }
    // Creates a view bound to the session. The frame owns it as its parent window, so the caller
    // must not delete it. SetSizer replaces any earlier sizer, so a frame lays out one placed view
    // at a time.
    TachoView* place(wxSize size = wxSize(250, 250)) {
        auto* view = new TachoView(frame.frame);
        view->setSession(&session);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 0);
        frame.frame->SetSizer(sizer);
        view->SetSize(size);
        // The sizer item has proportion 0 and is laid out from its minimum size. Without this line
        // Layout() would replace the size set just above with the view's own preferred one.
        view->SetMinSize(size);
        frame.frame->Layout();
        return view;
    }
    // RPM's two bytes, low first.
    void rpm(int value) { world.deliver(0x8000, {uint8_t(value & 0xFF), uint8_t(value >> 8)}); }
};

String xmlOf(vorn::AppView& view) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        // The inner block ends the life of this element, and so closes it, before the text is
        // taken from the writer below.
        vorn::ArchiveElement root(writer, L"view");
        view.serialize(writer);
    }
    String out;
    writer.toString(out, false);
    return out;
}

// The counterpart of xmlOf: the same serialize() runs with a loading archive. The root element's
// name has to match the one written there. What the view refers to must be reachable beforehand,
// so a test calls setSession() first.
void readInto(vorn::AppView& view, const String& xml) {
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(xml);
    vorn::ArchiveElement root(reader, L"view");
    view.serialize(reader);
}

// Three bands that meet at 300 and 700, with one gradient between two solid ones. The first
// minimum keeps its default. As the minimums differ, a test can recognise a band by its minimum
// after the list has been reordered.
GaugeThresholdList bands() {
    GaugeThresholdList list(3);
    list[0].maximum = 300;
    list[1].minimum = 300;
    list[1].maximum = 700;
    list[1].shading = GaugeThreshold::GradientFill;
    list[2].minimum = 700;
    list[2].maximum = 1000;
    return list;
}

}  // namespace tacho_test

using namespace tacho_test;

// The settings follow three rules. The range ends announce when the type or the value differs, the
// multiplier and the inner label announce even for what they already hold, and the band list
// announces when its contents or their order differ.
TEST(TachoRenderer, SettingsOfItsOwnAnnounceByTheirRules) {
    TachoRenderer r(nullptr);
    Recorder rec;
    rec.attach(r);
    struct Step {
        const char* what;
        std::function<void()> run;
        int announced;
    };
    Var withSpare(5.0);
    // The steps share one renderer and run in this order, each starting from what the earlier ones
    // left. "The same double", for example, expects 0 only because the step before it stored 5.0.
    const Step steps[] = {
        {"the empty minimum again", [&] { r.setMinimum(Var()); }, 0},
        {"a double 5", [&] { r.setMinimum(Var(5.0)); }, 1},
        {"the same double", [&] { r.setMinimum(Var(5.0)); }, 0},
        {"the integer 5 differs in type", [&] { r.setMinimum(Var(int32_t(5))); }, 1},
        {"the integer 5 again", [&] { r.setMinimum(Var(int32_t(5))); }, 0},
        {"a maximum", [&] { r.setMaximum(Var(7000.0)); }, 1},
        {"cleared", [&] { r.setMaximum(Var()); }, 1},
        {"the multiplier it holds", [&] { r.setMultiplier(1.0); }, 1},
        {"the same again", [&] { r.setMultiplier(1.0); }, 1},
        {"an inner label", [&] { r.setInnerLabel(String("x1000")); }, 1},
        {"the same label", [&] { r.setInnerLabel(String("x1000")); }, 1},
        {"three bands", [&] { r.setThresholds(bands()); }, 1},
        {"an equal list", [&] { r.setThresholds(bands()); }, 0},
        {"the list itself", [&] { r.setThresholds(r.thresholds()); }, 0},
        {"the same bands reversed", [&] {
             // The elements stay the same and only their order changes, with 700 now in front. It
             // counts as a change, so the comparison goes by position and not by content alone.
             GaugeThresholdList reversed = bands();
             std::reverse(reversed.begin(), reversed.end());
             r.setThresholds(reversed);
         }, 1},
    };
    for (const Step& step : steps) {
        // The counts are taken before each step and compared as differences, so one wrong step
        // does not make all the later ones fail too.
        const int changed = rec.changed, modified = rec.modified;
        step.run();
        EXPECT_EQ(rec.changed - changed, step.announced) << step.what;
        EXPECT_EQ(rec.modified - modified, step.announced) << step.what;
    }
    // What the steps leave behind: the integer 5 was the last minimum set, the maximum was
    // cleared, and the reversed list starts with the band from 700.
    EXPECT_EQ(r.minimum().type(), vorncom::kTypeInt32);
    EXPECT_TRUE(r.maximum().isUndefined());
    EXPECT_EQ(r.thresholds().front().minimum, 700);
}

TEST(TachoRenderer, PropertiesOfTheStyleAndTheBandsAnnounceOnceAndKeepTheirOrder) {
    TachoRenderer r(nullptr);
    Recorder rec;
    rec.attach(r);
    vorn::PropertyModel model;
    r.defineProperties(model);
    for (const char* key : {"font_size", "gloss_opacity", "major_ticks", "show_value", "start_angle"}) {
        vorn::Property* p = model.findProperty(String(key));
        // An assertion rather than an expectation, because the property is dereferenced a few
        // lines further on.
        ASSERT_NE(p, nullptr) << key;
        const int before = rec.changed;
        // Properties are set by text, as an editor cell would do it. "No" becomes false for
        // show_value and "3" becomes a number for the others; the style checks after the loop
        // confirm three of the five.
        p->setValue(String(key) == String("show_value") ? String("No") : String("3"));
        EXPECT_EQ(rec.changed - before, 1) << key;
        // The totals can be compared directly, without differences, since nothing was announced
        // before the loop.
        EXPECT_EQ(rec.modified, rec.changed) << key;
    }
    EXPECT_EQ(r.style().fontSize, 3);
    EXPECT_EQ(r.style().majorTicks, 3);
    EXPECT_FALSE(r.style().showValue);
    for (const char* hidden : {"thold_radius_inner", "thold_radius_outer"})
        EXPECT_EQ(model.findProperty(String(hidden)), nullptr) << hidden;

    vorn::Property* markers = model.findProperty(String("threshold_markers"));
    ASSERT_NE(markers, nullptr);
    EXPECT_TRUE(markers->isDefault()) << "an empty list";
    // The text is the same for an empty and a full list, so isDefault() is what tells the two
    // apart.
    EXPECT_EQ(markers->valueText(), String("{values}"));
    r.setThresholds(bands());
    EXPECT_EQ(markers->valueText(), String("{values}")) << "whatever the list holds";
    EXPECT_FALSE(markers->isDefault());
    vorn::Property* minimum = model.findProperty(String("minimum"));
    ASSERT_NE(minimum, nullptr);
    const int before = rec.changed;
    minimum->setValue(String("250"));
    EXPECT_EQ(r.minimum().toDouble(), 250);
    minimum->setValue(String("two"));
    EXPECT_EQ(r.minimum().toDouble(), 250) << "no number, no change";
    minimum->setValue(String(""));
    EXPECT_TRUE(r.minimum().isUndefined());
    // Of the three texts, "250" sets the value and "" clears it, which makes two announcements.
    // "two" is refused and announces nothing.
    EXPECT_EQ(rec.changed - before, 2);
}

// An end of the dial is looked up in order: the value set on the renderer, then the channel's own
// limits, then the range of its raw type. RPM is two bytes wide, so the last of these ends at
// 65535.
TEST(TachoRenderer, TheDialStartsFromTheChannelsDefinedRangeThenItsRawRange) {
    TachoWorld w;
    TachoView* view = w.place();
    view->setChannel(w.world.rpm);
    TachoRenderer& r = view->renderer();
    EXPECT_EQ(r.sourceValues().range.maximum.toDouble(), 65535.0) << "no defined range: the raw one";
    // The channel belongs to this test's own world, so the limits set here do not reach other
    // tests. The renderer is not told about them: sourceValues() gives the new range when asked
    // again.
    w.world.rpm->setLimits(Var(uint16_t(500)), Var(uint16_t(8000)));
    EXPECT_EQ(r.sourceValues().range.minimum.toDouble(), 500.0);
    EXPECT_EQ(r.sourceValues().range.maximum.toDouble(), 8000.0);
    r.setMaximum(Var(6000.0));
    EXPECT_EQ(r.sourceValues().range.maximum.toDouble(), 6000.0) << "a set end replaces the channel's";
}

TEST(TachoRenderer, TheNeedleFollowsTheValueAndIsHalfStrongWhileNotLive) {
    TachoWorld w;
    TachoView* view = w.place();
    view->setChannel(w.world.rpm);
    // A hidden view does not listen to its channel, so the test waits until the view is on screen
    // before it delivers values.
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    TachoRenderer& r = view->renderer();
    plainStyle(r.style());
    r.setMinimum(Var(0.0));
    r.setMaximum(Var(1000.0));
    // In a 200 by 200 picture the centre is (100, 100) and the radius 100. The default arm length
    // of 0.9 puts the tip 90 pixels out.
    const double cx = 100, cy = 100, length = 0.9 * 100;
    struct Case {
        int value;
        double degrees;  // screen angle, from +x towards +y
        const char* shot;
    };
    // The sweep starts at 135 degrees and covers 270, clockwise because y grows downwards. 500 of
    // 1000 gives 135 + 135 = 270, straight up, with the tip at (100, 10). The end is 405 and not
    // 45 because the angle is not wrapped, and 4000 stops there as well.
    const Case cases[] = {{0, 135, "tacho_needle_min.png"}, {500, 270, "tacho_needle_mid.png"},
                          {1000, 405, "tacho_needle_max.png"}, {4000, 405, "tacho_needle_past_max.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        w.rpm(c.value);
        const wxImage image = drawn(r, 200, 200, c.shot);
        const double a = c.degrees * M_PI / 180;
        EXPECT_NEAR(r.drawn().needleAngle, a, 1e-9);
        EXPECT_NEAR(r.drawn().needleTip.x, cx + length * std::cos(a), 1e-6);
        EXPECT_NEAR(r.drawn().needleTip.y, cy + length * std::sin(a), 1e-6);
        // Not live: the needle at half strength over the face half-way
        // along, and its colour near the computed tip.
        EXPECT_EQ(r.drawn().needleColour.a, 127);
        // Half of the needle's (200, 0, 0) over the face's (200, 200, 200) keeps red at 200 and
        // brings green and blue to about 100.
        const ColourRgba half{200, 100, 100, 255};
        const ColourRgba middle = pixel(image, cx + 0.5 * length * std::cos(a), cy + 0.5 * length * std::sin(a));
        EXPECT_TRUE(near(middle, half, 12)) << text(middle);
        // Three pixels short of the tip the needle is narrow and its edges blend with the face, so
        // an exact colour cannot be expected. A clear surplus of red is asked for instead: 100
        // would be the full half strength, and more than 60 is enough.
        const ColourRgba tip = pixel(image, cx + (length - 3) * std::cos(a), cy + (length - 3) * std::sin(a));
        EXPECT_GT(int(tip.red) - int(tip.green), 60) << text(tip);
        // The opposite side has no needle.
        EXPECT_TRUE(near(pixel(image, cx - 0.5 * length * std::cos(a), cy - 0.5 * length * std::sin(a)), kFace));
        // The hub covers the centre.
        EXPECT_TRUE(near(pixel(image, cx, cy), kHub)) << text(pixel(image, cx, cy));
    }
}

TEST(TachoRenderer, SolidAndGradientBandsFaceBezelGlossAndAnEllipse) {
    TachoRenderer r(nullptr);
    plainStyle(r.style());
    r.setMinimum(Var(0.0));
    r.setMaximum(Var(1000.0));
    // No band covers 400 to 500, so the face has to show through there. The value 450 is sampled
    // for it below.
    GaugeThresholdList list(2);
    list[0].minimum = 0;
    list[0].maximum = 400;
    list[0].colour.setColour(ColourRgba{0, 160, 0, 255});
    list[1].minimum = 500;
    list[1].maximum = 1000;
    list[1].shading = GaugeThreshold::GradientFill;
    list[1].gradient.setGradient(
        vorn::Gradient(vorn::SmartColour(ColourRgba{255, 255, 0, 255}), vorn::SmartColour(ColourRgba{0, 0, 255, 255})));
    r.setThresholds(list);
    const wxImage image = drawn(r, 200, 200, "tacho_bands.png");
    EXPECT_EQ(r.drawn().bandCount, 2);
    const double radius = 0.9 * 100;  // half-way between the band radii
    // Turns a dial value into the pixel at the middle of the band ring. For 200 the angle is 135 +
    // 54 = 189 degrees, which gives the point (11.1, 85.9) and so pixel (11, 85).
    const auto at = [&](double value) {
        const double a = (135 + 270 * value / 1000) * M_PI / 180;
        return pixel(image, 100 + radius * std::cos(a), 100 + radius * std::sin(a));
    };
    EXPECT_TRUE(near(at(200), ColourRgba{0, 160, 0, 255})) << text(at(200));
    EXPECT_TRUE(near(at(450), kFace)) << "between the bands: " << text(at(450));
    // The gradient runs from its first colour at the band's start to its last.
    const ColourRgba early = at(520), late = at(980);
    // 520 lies 4% of the way from 500 to 1000 and 980 lies 96% along. An even blend from yellow to
    // blue gives about 245 red and 10 blue at the first and the reverse at the second. The limits
    // of 200 and 60 leave room for rounding.
    EXPECT_GT(early.red, 200) << text(early);
    EXPECT_LT(early.blue, 60) << text(early);
    EXPECT_LT(late.red, 60) << text(late);
    EXPECT_GT(late.blue, 200) << text(late);
    // Outside the face: the background.
    EXPECT_TRUE(near(pixel(image, 2, 2), kWhite));
    EXPECT_FALSE(r.drawn().gloss);

    // A bezel replaces the face's rim; a gloss lightens the upper half.
    r.style().bezelWidthOuter = 0.1;
    // Both bezels get the same colour, so the check at (100, 196) does not depend on which of the
    // two rings covers that pixel. It is 96 pixels from the centre, inside the outermost tenth of
    // the radius.
    r.style().bezelGradient = flat(ColourRgba{90, 60, 30, 255});
    r.style().bezelWidthInner = 0.1;
    r.style().bezelInnerGradient = flat(ColourRgba{90, 60, 30, 255});
    r.style().glossColour.setColour(kWhite);
    r.style().glossOpacity = 1.0;
    const wxImage styled = drawn(r, 200, 200, "tacho_bezel_gloss.png");
    EXPECT_TRUE(r.drawn().gloss);
    EXPECT_TRUE(near(pixel(styled, 100, 196), ColourRgba{90, 60, 30, 255})) << text(pixel(styled, 100, 196));
    // This point is above the centre and 50 pixels away from it, so it is clear of both bezels.
    // The face alone would give 200, and the white gloss has to lift that above 210.
    const ColourRgba glossed = pixel(styled, 60, 70);
    EXPECT_GT(glossed.red, kFace.red + 10) << "the gloss over the face: " << text(glossed);

    // Unequal scales: an elliptic face, and the needle on the smaller radius.
    TachoRenderer e(nullptr);
    plainStyle(e.style());
    // The vertical half-axis shrinks to 50 while the horizontal one stays at 100. So 40 pixels
    // above the centre is face, 60 above is already background, and 80 to the left is still face.
    e.style().scaleY = 0.5;
    const wxImage ellipse = drawn(e, 200, 200, "tacho_ellipse.png");
    EXPECT_TRUE(near(pixel(ellipse, 100, 60), kFace)) << text(pixel(ellipse, 100, 60));
    EXPECT_TRUE(near(pixel(ellipse, 100, 40), kWhite)) << text(pixel(ellipse, 100, 40));
    EXPECT_TRUE(near(pixel(ellipse, 20, 100), kFace)) << text(pixel(ellipse, 20, 100));
    const double needle = std::hypot(e.drawn().needleTip.x - 100, e.drawn().needleTip.y - 100);
    // The arm length is a share of the smaller half-axis: 0.9 of 50 is 45. Taken from the larger
    // one, the needle would reach 90 and leave the face when pointing up.
    EXPECT_NEAR(needle, 0.9 * 50, 1e-9);
}

TEST(TachoRenderer, TheFontIsMadeAgainOnlyForANewSizeAndTheTicksAreLabelled) {
    TachoRenderer r(nullptr);
    plainStyle(r.style());
    r.style().showValue = true;
    // With 0 the renderer picks the tick step itself. For 0 to 7000 it puts a tick at each 1000,
    // and the multiplier 0.001 turns these into the labels 0 to 7.
    r.style().majorTicks = 0;
    r.setMinimum(Var(0.0));
    r.setMaximum(Var(7000.0));
    r.setMultiplier(0.001);
    drawn(r, 200, 200, "tacho_labels.png");
    EXPECT_EQ(r.drawn().tickLabels, (std::vector<String>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    // The renderer was built without a view, so it has no channel to take a value from, and the
    // value text says so.
    EXPECT_EQ(r.drawn().valueText, String("NaN")) << "no value";
    // The count is compared with its own earlier state, not with a fixed number. A second drawing
    // in the same sizes must add nothing, and a new size for the value text must add something.
    const int sizes = r.fontSizeChanges();
    drawn(r, 200, 200);
    EXPECT_EQ(r.fontSizeChanges(), sizes) << "the same two sizes, ticks and value";
    r.style().valueFontSize = 30;
    drawn(r, 200, 200);
    EXPECT_GT(r.fontSizeChanges(), sizes);
}

TEST(GaugeThresholdsPanel, TheGridHasItsColumnsTitlesAboveThem) {
    vorn::testing_support::TestFrame frame{"band titles", wxSize(500, 300)};
    auto* panel = new vorn::GaugeThresholdsPanel(frame.frame);
    // The grid returns its header through a general interface, and the titles can be read only
    // from the adapter's inner header view. They are collected in column order, the same order as
    // the indexes 0 to 3 used in the next test.
    auto* header = dynamic_cast<vorn::gui::wx::HeaderViewGridAdapter*>(panel->grid()->columnHeader());
    ASSERT_NE(header, nullptr);
    std::vector<String> titles;
    for (int i = 0; i < header->header()->itemCount(); ++i) titles.push_back(header->header()->itemText(i));
    EXPECT_EQ(titles, (std::vector<String>{String("Minimum"), String("Maximum"), String("Shading"), String("Colour")}));
}

TEST(GaugeThresholdsPanel, RowsAreAddedRemovedMovedAndLoadedWithOneChange) {
    vorn::testing_support::TestFrame frame{"bands", wxSize(500, 300)};
    auto* panel = new vorn::GaugeThresholdsPanel(frame.frame);
    int changes = 0;
    panel->changed.connect([&] { ++changes; });
    // On an empty list with nothing selected, adding makes one default band: both ends 0, solid,
    // in the default colour.
    panel->onAdd();
    ASSERT_EQ(panel->model().count(), 1);
    // The reference is used up to the end of the test, after several loads. It relies on the panel
    // refilling this one model and not replacing it.
    vorn::Model& m = panel->model();
    EXPECT_EQ(m.text(m.index(0, 0, vorn::ModelIndex()), vorn::DisplayRole), String("0"));
    EXPECT_EQ(m.text(m.index(0, 1, vorn::ModelIndex()), vorn::DisplayRole), String("0"));
    EXPECT_EQ(m.text(m.index(0, 2, vorn::ModelIndex()), vorn::DisplayRole), String("Solid"));
    EXPECT_EQ(m.text(m.index(0, 3, vorn::ModelIndex()), vorn::DisplayRole), GaugeThreshold().colour.text());
    // Adding a row may announce more than once, so only a lower bound is checked here. The exact
    // count matters for a load, which is tested next.
    EXPECT_GE(changes, 1);

    // Five rows are loaded first, so that loading three has to overwrite some rows and drop
    // others. The counter is reset in between, and the whole replacement must still come out as
    // one change.
    GaugeThresholdList five(5);
    for (int i = 0; i < 5; ++i) five[std::size_t(i)].minimum = i;
    panel->setThresholds(five);
    changes = 0;
    panel->setThresholds(bands());
    EXPECT_EQ(changes, 1) << "one change for a load";
    GaugeThresholdList back;
    panel->thresholds(back);
    EXPECT_EQ(back, bands());

    // Insert at the selected row 1: the former row 1 moves down.
    panel->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(1, 0)));
    // The list goes from minimums 0, 300, 700 to 0, the new default band, 300, 700. The new row
    // takes the selected position rather than the end.
    panel->onAdd();
    panel->thresholds(back);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[1], GaugeThreshold());
    EXPECT_EQ(back[2].minimum, 300);
    // Down moves row 2 to 3; Up on row 0 moves nothing.
    panel->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(2, 0)));
    // Swaps the bands at rows 2 and 3, so the one from 300 becomes the last.
    panel->onDown();
    panel->thresholds(back);
    EXPECT_EQ(back[3].minimum, 300);
    panel->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0)));
    const GaugeThresholdList before = back;
    // Row 0 has nowhere to go. The list is compared as a whole with the copy, so neither a wrap to
    // the end nor a lost row could pass.
    panel->onUp();
    panel->thresholds(back);
    EXPECT_EQ(back, before);
    panel->grid()->clearSelection();
    panel->onRemove();
    panel->thresholds(back);
    EXPECT_EQ(back.size(), 4u) << "nothing selected, nothing removed";
    // The selection spans two rows and all four columns, eight cells in total. Removal goes by
    // rows, so 4 - 2 = 2 bands must remain.
    panel->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0), vorn::ModelIndex(1, 3)));
    panel->onRemove();
    panel->thresholds(back);
    ASSERT_EQ(back.size(), 2u);

    // Eight significant digits in the cell; a gradient's text once shaded.
    GaugeThresholdList precise(1);
    precise[0].maximum = 123456789;
    precise[0].shading = GaugeThreshold::GradientFill;
    panel->setThresholds(precise);
    // The number has nine digits. At eight significant digits it rounds to 1.2345679 and switches
    // to the exponent form.
    EXPECT_EQ(m.text(m.index(0, 1, vorn::ModelIndex()), vorn::DisplayRole), String("1.2345679e+08"));
    EXPECT_EQ(m.text(m.index(0, 3, vorn::ModelIndex()), vorn::DisplayRole), precise[0].gradient.text());
}

TEST(GaugeThresholdsEditor, OkGivesOkAndCancelAndTheCloseBoxGiveCancel) {
    vorn::testing_support::TestFrame frame{"editor", wxSize(300, 200)};
    struct Case {
        const char* how;
        int result;
    };
    for (const Case& c : {Case{"ok", wxID_OK}, Case{"cancel", wxID_CANCEL}, Case{"close", wxID_CANCEL}}) {
        auto* editor = new vorn::GaugeThresholdsEditor(frame.frame);
        const std::string how = c.how;
        // ShowModal() blocks until the dialog ends, so the click is queued beforehand and runs
        // inside the modal loop. The lambda copies both the pointer and the text, as it runs after
        // this statement is over.
        editor->CallAfter([editor, how] {
            if (how == "close") {
                editor->Close();
                return;
            }
            // The search is limited to this editor's own children, so a button with the same name
            // in another window cannot be hit.
            auto* button = wxWindow::FindWindowByName(how == "ok" ? "okButton" : "cancelButton", editor);
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
        });
        EXPECT_EQ(editor->ShowModal(), c.result) << c.how;
        // Pins the numeric results, which in wxWidgets are 5100 for OK and 5101 for Cancel.
        EXPECT_EQ(c.result, std::string(c.how) == "ok" ? 5100 : 5101);
        // Ending a modal dialog only hides it. It has to be destroyed here, or the editors would
        // pile up until the frame goes.
        editor->Destroy();
    }
}

TEST(TachoView, RegisteredAndConfiguredThroughOneDialogWithItsMenuAndCaption) {
    EXPECT_NE(vorn::ViewRegistry::instance().entry(String("TachoView")), nullptr);
    TachoWorld w;
    TachoView* view = w.place();
    EXPECT_EQ(view->defaultTitle(), String("Tacho"));
    view->setChannel(w.world.rpm);
    EXPECT_EQ(view->defaultTitle(), String("RPM"));
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    EXPECT_EQ(view->configDialog(), nullptr);
    view->configure();
    vorn::TachoConfigDialog* dialog = view->configDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    // The style is changed without an announcement, so the open dialog cannot know of it yet. The
    // next configure() has to read the value afresh, and that shows it does more than raise the
    // window.
    view->renderer().style().fontSize = 25;
    view->configure();
    EXPECT_EQ(view->configDialog(), dialog) << "one dialog per view";
    EXPECT_EQ(dialog->general()->fontSize->doubleValue(), 25) << "brought back and reloaded";
    // A change of the channel from elsewhere reloads the open dialog.
    view->setChannel(w.world.coolant);
    EXPECT_EQ(dialog->general()->inputObject->textField()->GetValue(), wxString("Coolant"));
    dialog->Close();
    // Destroying a top-level window is deferred to the event loop, so the view's pointer to the
    // dialog becomes null a little later. The test waits for that instead of checking at once.
    ASSERT_TRUE(runLoopUntil([&] { return view->configDialog() == nullptr; }));
}

TEST(TachoView, NoListenerWhileHiddenAndTheLayoutKeepsItsSettings) {
    TachoWorld w;
    TachoView* view = w.place();
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    view->Show(false);
    // The channel is chosen while the view is hidden. It is remembered, but no listener may be
    // registered for it until Show(true).
    view->setChannel(w.world.rpm);
    EXPECT_EQ(w.world.comms.listeners().nodeCount(), 0) << "bound while hidden";
    w.rpm(300);
    const int before = view->repaintCount();
    // The tick is what turns a new value into a repaint, so the test calls it by hand and needs no
    // timer. For a hidden view it must leave the count alone.
    view->handler().onTick();
    EXPECT_EQ(view->repaintCount(), before);
    view->Show(true);
    EXPECT_GT(w.world.comms.listeners().nodeCount(), 0);
    // A different value from the 300 sent before, so the tick has something new to show.
    w.rpm(400);
    view->handler().onTick();
    EXPECT_GT(view->repaintCount(), before);

    view->renderer().setMaximum(Var(8000.0));
    view->renderer().setInnerLabel(String("x1000"));
    view->renderer().setThresholds(bands());
    std::shared_ptr<vorn::PropertyModel> model = view->propertyModel();
    model->findProperty(String("font_size"))->setValue(String("22"));
    const String xml = xmlOf(*view);
    // Checks one band literally in the XML: the numbers are written without decimals and the
    // shading as a word. This pins the saved form, which comparing the reloaded bands would not
    // do.
    EXPECT_NE(xml.Find(L"<item minimum=\"300\" maximum=\"700\" shading_type=\"Gradient\">"), wxNOT_FOUND) << xml;
    auto* back = new TachoView(w.frame.frame);
    // The session comes before the reading, because the channel in the XML has to be resolved to
    // the same object, as the check on object() shows.
    back->setSession(&w.session);
    readInto(*back, xml);
    EXPECT_EQ(back->handler().object(), w.world.rpm);
    EXPECT_EQ(back->renderer().maximum().toDouble(), 8000);
    EXPECT_EQ(back->renderer().innerLabel(), String("x1000"));
    EXPECT_EQ(back->renderer().thresholds(), bands());
    EXPECT_EQ(back->renderer().style().fontSize, 22);
}

TEST(TachoConfigDialog, FollowsFontSizeAutoDecimalsClampsAndGlobalSettings) {
    vorn::Settings settings;
    vorn::gui::wx::setAppSettings(&settings);
    // The dialog's column widths go through the core's accessor.
    vorn::setAppSettingsAccessor([]() -> vorn::ISettings* { return vorn::gui::wx::appSettingsObject(); });
    // Takes both global settings hooks out again. It is declared after the settings and before the
    // world, so on leaving the test, even after a failed assertion, the windows go first, then the
    // hooks, then the settings object they point to.
    struct Unset {
        ~Unset() {
            vorn::gui::wx::setAppSettings(nullptr);
            vorn::setAppSettingsAccessor(nullptr);
        }
    } unset;
    TachoWorld w;
    TachoView* view = w.place();
    view->setChannel(w.world.rpm);
    view->renderer().style().fontSize = 16;
    view->configure();
    vorn::TachoConfigDialog* dialog = view->configDialog();
    ASSERT_NE(dialog, nullptr);
    vorn::TachoConfigGeneral& g = *dialog->general();
    // -1 follows the font size: the box ticked, the spin disabled on it.
    EXPECT_TRUE(g.innerFontSizeUsesFontSize->GetValue());
    // The spin is off while it follows, yet it displays the size in effect, 16, and not the stored
    // -1.
    EXPECT_FALSE(g.innerFontSize->IsEnabled());
    EXPECT_EQ(g.innerFontSize->doubleValue(), 16);
    EXPECT_TRUE(g.labelDecimalsAuto->GetValue());
    EXPECT_FALSE(g.labelDecimals->IsEnabled());
    EXPECT_EQ(g.labelDecimals->doubleValue(), 2);
    g.fontSize->setDoubleValue(30);
    EXPECT_EQ(view->renderer().style().fontSize, 30);
    EXPECT_EQ(g.innerFontSize->doubleValue(), 30) << "a following spin shows the new size";
    // The new size is only displayed in the following spin. Writing 30 into the style here would
    // end the following without anyone asking for it.
    EXPECT_EQ(view->renderer().style().innerFontSize, -1);
    g.innerFontSizeUsesFontSize->SetValue(false);
    // SetValue() on a check box sends no event, so the click's event is built and sent by hand.
    // Without it the page would never learn of the change.
    wxCommandEvent untick(wxEVT_CHECKBOX, g.innerFontSizeUsesFontSize->GetId());
    untick.SetEventObject(g.innerFontSizeUsesFontSize);
    g.innerFontSizeUsesFontSize->ProcessWindowEvent(untick);
    EXPECT_TRUE(g.innerFontSize->IsEnabled());
    g.innerFontSize->setDoubleValue(150);
    EXPECT_EQ(view->renderer().style().innerFontSize, 150) << "the inner size takes any value";
    g.fontSize->setDoubleValue(500);
    // The main font size stops at 120, unlike the inner size just above, which kept 150.
    EXPECT_EQ(view->renderer().style().fontSize, 120);
    g.labelDecimalsAuto->SetValue(false);
    wxCommandEvent manual(wxEVT_CHECKBOX, g.labelDecimalsAuto->GetId());
    manual.SetEventObject(g.labelDecimalsAuto);
    g.labelDecimalsAuto->ProcessWindowEvent(manual);
    g.labelDecimals->setDoubleValue(12);
    // Twelve places were asked for, and the style holds 8 at most.
    EXPECT_EQ(view->renderer().style().tickDecimalPlaces, 8);
    g.majorTicks->setDoubleValue(7.9);
    // The fraction is cut off, not rounded: 7.9 gives 7.
    EXPECT_EQ(view->renderer().style().majorTicks, 7);

    // Global settings: the first two pages off, the grids on the layout's style.
    const double before = vorn::layoutTachoStyle().armLength;
    dialog->editGlobal()->SetValue(true);
    // Called directly because setting the box in the line above sends no event.
    dialog->onEditGlobal(true);
    EXPECT_FALSE(dialog->general()->IsEnabled());
    EXPECT_FALSE(dialog->thresholds()->IsEnabled());
    EXPECT_TRUE(dialog->appearance()->showsGlobal());
    // The property is looked up afresh after each switch, since the page then works on another
    // style. Here the edit goes to the layout's style, and further down the same key changes the
    // view's own.
    dialog->appearance()->model()->findProperty(String("arm_length"))->setValue(String("0.5"));
    EXPECT_EQ(vorn::layoutTachoStyle().armLength, 0.5);
    EXPECT_EQ(view->renderer().style().armLength, 0.9) << "the view's own stays";
    dialog->onEditGlobal(false);
    EXPECT_TRUE(dialog->general()->IsEnabled());
    dialog->appearance()->model()->findProperty(String("arm_length"))->setValue(String("0.7"));
    EXPECT_EQ(view->renderer().style().armLength, 0.7);
    EXPECT_EQ(vorn::layoutTachoStyle().armLength, 0.5);
    // The layout's style is shared by the whole process, so the earlier value is put back for the
    // tests that follow.
    vorn::layoutTachoStyle().armLength = before;

    // The geometry is kept: a dialog made again opens where this one was.
    dialog->SetSize(wxSize(430, 560));
    // The size is read back instead of assuming 430 by 560, as the window system may grant a
    // different one. The reopened dialog is compared with what was actually in force.
    const wxSize kept = dialog->GetSize();
    dialog->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return view->configDialog() == nullptr; }));
    // The geometry and the column widths are stored by the time the dialog is gone, so they are
    // checked after the wait. They only arrive in this object because both hooks were installed at
    // the start.
    EXPECT_FALSE(settings.value(String("TachoConfigDialog/geometry")).toString().empty());
    EXPECT_FALSE(settings.value(String("TachoConfigDialog/appearance/columns")).toString().empty());
    view->configure();
    ASSERT_NE(view->configDialog(), nullptr);
    EXPECT_EQ(view->configDialog()->GetSize(), kept);
}

TEST(GaugeThresholdsPropertyPolicy, TheCellsButtonEditsTheListAndCancelChangesNothing) {
    vorn::testing_support::TestFrame frame{"cell", wxSize(300, 80)};
    TachoRenderer r(nullptr);
    Recorder rec;
    rec.attach(r);
    vorn::PropertyModel model;
    r.defineProperties(model);
    vorn::Property* markers = model.findProperty(String("threshold_markers"));
    ASSERT_NE(markers, nullptr);
    // Makes the same control that a property grid would put into the cell, but directly in the
    // frame, so no grid is needed.
    wxWindow* editor = markers->createEditor(&model, frame.frame);
    auto* cell = dynamic_cast<vorn::gui::wx::ButtonEdit*>(editor);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textField()->GetValue(), wxString("{values}"));
    struct Case {
        bool ok;
        std::size_t bands;
        int announced;
    };
    // Cancel runs first and must leave the list empty. OK then starts from that empty list and
    // ends with two bands and a single announcement, so the two additions stay inside the editor
    // until it is confirmed.
    for (const Case& c : {Case{false, 0, 0}, Case{true, 2, 1}}) {
        const int before = rec.changed;
        // While the editor runs modally: two bands added, then OK or Cancel.
        using Driver = vorn::testing_support::ModalDriver<vorn::GaugeThresholdsEditor>;
        // The driver has to exist before the button is pressed: the press opens the modal editor
        // and returns only once that has closed, so nothing after it could act on the dialog.
        Driver driver({[c](vorn::GaugeThresholdsEditor* dialog) {
            dialog->panel()->onAdd();
            dialog->panel()->onAdd();
            auto* button = wxWindow::FindWindowByName(c.ok ? "okButton" : "cancelButton", dialog);
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
        }});
        wxCommandEvent press(wxEVT_BUTTON, cell->button()->GetId());
        press.SetEventObject(cell->button());
        cell->button()->ProcessWindowEvent(press);
        EXPECT_EQ(r.thresholds().size(), c.bands) << (c.ok ? "OK" : "Cancel");
        EXPECT_EQ(rec.changed - before, c.announced) << (c.ok ? "OK" : "Cancel");
        // The editor's window goes away in the event loop, not during the press. Waiting for it
        // keeps the first round's editor from being mistaken for the second's.
        EXPECT_TRUE(runLoopUntil([] { return wxWindow::FindWindowByName("GaugeThresholdsEditor") == nullptr; }))
            << "the editor is gone";
    }
    editor->Destroy();
}

TEST(TachoConfigDialog, TypedTicksAreTruncatedAndTheTitleFollowsBothWays) {
    TachoWorld w;
    TachoView* view = w.place();
    view->setChannel(w.world.rpm);
    view->configure();
    vorn::TachoConfigDialog* dialog = view->configDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    wxWindow* field = dialog->general()->majorTicks->edit();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(field));
    wxUIActionSimulator keys;
    // Selects the present text, so that the typed number replaces it and is not added to it. These
    // are real key events and go to whichever window has the focus, which is why the focus was
    // awaited first.
    keys.Char('A', wxMOD_CONTROL);
    keys.Text("7.9");
    keys.Char(WXK_RETURN);
    // The keys arrive through the window system some time later, so the result is polled for. The
    // return key confirms the entry, and 7.9 is cut to 7 as when it is set from code.
    EXPECT_TRUE(runLoopUntil([&] { return view->renderer().style().majorTicks == 7; }))
        << view->renderer().style().majorTicks;
    // The first page shows all its rows at the dialog's first size.
    const vorn::TachoConfigGeneral& g = *dialog->general();
    const wxRect tabs = dialog->tabs()->GetScreenRect(), last = g.valueDecimalsAuto->GetScreenRect();
    // The page's last row must end no lower than the tab area. Screen coordinates are used because
    // the two controls have different parents.
    EXPECT_LE(last.GetBottom(), tabs.GetBottom())
        << "the last row ends at " << last.GetBottom() - tabs.y << " of " << tabs.height;
    // The title is changed first in the dialog and then on the view, and each side has to take
    // over the other's change.
    dialog->titleEdit()->SetValue("Engine speed");
    EXPECT_EQ(view->title(), String("Engine speed"));
    view->setTitle(String("Revs"));
    EXPECT_EQ(dialog->titleEdit()->GetValue(), wxString("Revs"));
}

TEST(TachoView, TheLayoutKeepsTheStyleNewTachosStartFrom) {
    vorn::testing_support::TestFrame frame{"document", wxSize(600, 400)};
    auto* panel = new vorn::MainDocumentPanel(frame.frame);
    const auto write = [panel] {
        vorn::ArchiveXmlDoc doc(vorn::Archive::Save);
        {
            vorn::ArchiveElement layout(doc, L"layout");
            panel->writeTabs(doc);
        }
        String out;
        doc.toString(out);
        return out;
    };
    const auto read = [panel](const String& xml) {
        vorn::ArchiveXmlDoc doc(vorn::Archive::Load);
        doc.fromUtf8(std::string(xml.utf8_str()));
        // A failed assertion here leaves only this lambda, not the test; the checks on the style
        // after the call would then fail in turn.
        ASSERT_TRUE(doc.openChild(L"layout"));
        panel->readTabs(doc);
    };
    vorn::TachoStyle& global = vorn::layoutTachoStyle();
    // Both values differ from the defaults, 0.9 and 11, so a style that was never saved or never
    // read cannot pass for a restored one.
    global.armLength = 0.6;
    global.majorTicks = 5;
    const String xml = write();
    EXPECT_NE(xml.Find(L"<gauge_tacho>"), wxNOT_FOUND) << xml;
    // Puts the shared style back to its defaults, so 0.6 and 5 can come back only from the XML.
    global.reset();
    read(xml);
    EXPECT_EQ(global.armLength, 0.6);
    EXPECT_EQ(global.majorTicks, 5);
    TachoWorld w;
    // The view is created after the layout was read, because a tacho takes over the layout's style
    // when it is made.
    EXPECT_EQ(w.place()->renderer().style().majorTicks, 5) << "a new tacho starts from the layout's style";
    String without = xml;
    const int from = without.Find(L"<gauge_tacho>");
    const int to = without.Find(L"</gauge_tacho>");
    ASSERT_TRUE(from != wxNOT_FOUND && to != wxNOT_FOUND);
    // The found position is where the closing tag begins, so its 14 characters are added to remove
    // the element completely.
    without.erase(std::size_t(from), std::size_t(to - from) + 14);
    read(without);
    EXPECT_EQ(global.armLength, 0.9) << "a layout without it resets it";
    // Reading a layout without the element must bring the defaults back and not keep the previous
    // layout's style. It also leaves the shared style clean for later tests.
    EXPECT_EQ(global.majorTicks, 11);
}

TEST(TachoView, TheMenuAndTheCaptionOpenTheConfiguration) {
    TachoWorld w;
    TachoView* view = w.place();
    view->setChannel(w.world.rpm);
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    vorn::gui::wx::MenuPopup menu;
    view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
    // The entry, a separator, then the view's common entries and the gauge's.
    int at = -1, limitsAt = -1;
    for (std::size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
        const wxString label = menu.FindItemByPosition(i)->GetItemLabelText();
        // The first matching entry is kept, while for the limits entry a later match would win.
        // Both indexes start at -1, so an entry that is not there fails the checks below.
        if (label == "Configure Gauge..." && at < 0) at = int(i);
        if (label == "Limits...") limitsAt = int(i);
    }
    ASSERT_GE(at, 0);
    wxMenuItem* first = menu.FindItemByPosition(std::size_t(at));
    EXPECT_EQ(first->GetHelp(), wxString("Configure the view."));
    // Ensures that there is an entry after this one before it is fetched and asked whether it is a
    // separator.
    ASSERT_LT(std::size_t(at + 1), menu.GetMenuItemCount());
    EXPECT_TRUE(menu.FindItemByPosition(std::size_t(at + 1))->IsSeparator());
    EXPECT_GT(limitsAt, at) << "the gauge's own entries follow";
    // The event carries the entry's id and is handed to the menu itself, so the entry acts without
    // the menu ever being shown.
    wxCommandEvent choose(wxEVT_MENU, first->GetId());
    menu.ProcessEvent(choose);
    ASSERT_NE(view->configDialog(), nullptr) << "the entry opens the dialog";
    // The first dialog is closed and waited for, so the check at the end can be met only by one
    // that the caption button opened.
    view->configDialog()->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return view->configDialog() == nullptr; }));

    vorn::RCPtr<vorn::DockedWindowInfo> info(new vorn::DockedWindowInfo(view, String("RPM"), vorn::gui::wx::Icon(), 0));
    view->addCaptionButtons(info.get());
    ASSERT_EQ(info->captionButtons.size(), 2u) << "the channel picker, then configure";
    vorn::DockButton& configure = *info->captionButtons[1];
    EXPECT_EQ(configure.toolTip(), String("Configure..."));
    configure.setPressed(true);
    // The button was never laid out in a caption, so it gets its area by hand. The release at (8,
    // 8) falls inside it, and together with the pressed state this counts as a click.
    configure.setRect(wxRect(0, 0, 16, 16));
    configure.releaseAt(wxPoint(8, 8));
    EXPECT_NE(view->configDialog(), nullptr) << "the caption button opens the dialog";
}

namespace tacho_test {

// A window with the browser selector's operations, standing in for the
// program's selector, which sits above these views.
class ChannelSelector : public wxWindow {
public:
    // installObjectSelector() is a template over the window class, so this class offers the
    // operations by name without deriving from a common interface. It just records the lists and
    // the object it was given, for the test to look at.
    ChannelSelector(wxWindow* parent, long style) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {}
    void setModels(const ObjectSelectorControl::Lists& lists) { models = lists; }
    void setObject(const vorncom::MetaObject* object) { shown = const_cast<vorncom::MetaObject*>(object); }
    vorncom::MetaObject* currentObject() const { return shown; }
    // Accepted and ignored, as nothing in the test depends on the selection mode.
    void setMultipleSelection(bool) {}

    // The test emits this itself to play the part of a user who picks an object.
    vorn::Signal<vorncom::MetaObject*> objectChosen;
    vorn::Signal<const std::vector<vorncom::MetaObject*>&> objectsPicked;
    ObjectSelectorControl::Lists models;
    vorncom::MetaObject* shown = nullptr;
};

}  // namespace tacho_test

TEST(TachoConfigDialog, TheObjectSelectorPicksTheChannelAndTheLimitEditsSetOrClearTheRange) {
    // Must come before the dialog is made. With a maker installed the page builds the selector,
    // and without one it builds the plain input field, so exactly one of the two is non-null.
    installObjectSelector<tacho_test::ChannelSelector>();
    struct Uninstall {
        // The maker is global. It is declared before the world, so the dialog goes first and the
        // maker is removed after it; other tests count on the plain field.
        ~Uninstall() { setObjectSelectorMaker(nullptr); }
    } uninstall;
    TachoWorld w;
    TachoView* view = w.place();
    view->setChannel(w.world.rpm);
    view->renderer().setMinimum(Var(500.0));
    view->configure();
    vorn::TachoConfigDialog* dialog = view->configDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    vorn::TachoConfigGeneral& g = *dialog->general();
    ASSERT_NE(g.inputSelector, nullptr);
    EXPECT_EQ(g.inputObject, nullptr);
    auto* selector = dynamic_cast<tacho_test::ChannelSelector*>(g.inputSelector->window());
    ASSERT_NE(selector, nullptr);
    // Over the calibration's parameters, showing the channel.
    ASSERT_EQ(selector->models.size(), 1u);
    ASSERT_TRUE(selector->models[0]);
    bool listsRpm = false;
    for (int i = 0; i < selector->models[0]->objectCount(); ++i)
        listsRpm = listsRpm || selector->models[0]->objectAt(i) == w.world.rpm;
    EXPECT_TRUE(listsRpm);
    EXPECT_EQ(selector->shown, w.world.rpm);

    // A parameter chosen binds the view; a map does not.
    selector->objectChosen(w.world.coolant);
    // Emitting the signal runs its handlers at once, so the view is already bound to the new
    // channel here, with no wait.
    EXPECT_EQ(view->handler().object(), w.world.coolant);
    EXPECT_EQ(view->title(), String("Coolant"));
    EXPECT_EQ(selector->shown, w.world.coolant) << "the reload shows the new channel";
    selector->objectChosen(w.world.fuel);
    EXPECT_EQ(view->handler().object(), w.world.coolant);
    // The refused map must not stay displayed either: the selector still shows the channel that
    // the view really has.
    EXPECT_EQ(selector->shown, w.world.coolant);

    // The limits: typed and confirmed, then cleared in three ways.
    EXPECT_EQ(g.minimum->textEdit()->GetValue(), wxString("500"));
    // An end that is not set on the renderer appears as this text rather than as the channel's own
    // limit.
    EXPECT_EQ(g.maximum->textEdit()->GetValue(), wxString("Not Set"));
    ASSERT_TRUE(vorn::testing_support::focusAndWait(g.maximum->textEdit()));
    wxUIActionSimulator keys;
    keys.Char('A', wxMOD_CONTROL);
    keys.Text("7000");
    keys.Char(WXK_RETURN);
    EXPECT_TRUE(runLoopUntil([&] { return view->renderer().maximum().isDefined(); }));
    EXPECT_EQ(view->renderer().maximum().toDouble(), 7000);
    struct Case {
        const char* how;
        std::function<void()> act;
        bool defined;
        double value;
    };
    // The cases run in order on one field. "No number" expects 500 because that was set at the
    // start, and a valid number comes before each way of clearing, so there is something to clear.
    const Case cases[] = {
        {"no number", [&] { g.minimum->onTextEntered(String("two")); }, true, 500},
        {"another number", [&] { g.minimum->onTextEntered(String("250")); }, true, 250},
        {"emptied", [&] { g.minimum->onTextEntered(String("")); }, false, 0},
        {"typed again", [&] { g.minimum->onTextEntered(String("100")); }, true, 100},
        {"\"Not Set\" typed", [&] { g.minimum->onTextEntered(String("Not Set")); }, false, 0},
        {"typed once more", [&] { g.minimum->onTextEntered(String("50")); }, true, 50},
        {"reset", [&] { g.minimum->resetToDefault(); }, false, 0},
    };
    for (const Case& c : cases) {
        c.act();
        const Var& minimum = view->renderer().minimum();
        EXPECT_EQ(minimum.isDefined(), c.defined) << c.how;
        // The expected value counts only for a defined minimum; the 0 in the clearing cases is a
        // filler. For those the field's text is checked instead.
        if (c.defined) {
            EXPECT_EQ(minimum.toDouble(), c.value) << c.how;
        } else {
            EXPECT_EQ(g.minimum->textEdit()->GetValue(), wxString("Not Set")) << c.how;
        }
    }
    // A range set elsewhere shows in the dialog.
    view->renderer().setMinimum(Var(10.0));
    // The change was made on the renderer and not in the dialog, so the field can show 10 only by
    // following the renderer's announcement.
    EXPECT_EQ(g.minimum->textEdit()->GetValue(), wxString("10"));
}

TEST(TachoRenderer, BezelsShowWhereTheyAreNotCoveredAndThroughATranslucentFace) {
    // Being static, these can be used inside the lambda below, which captures nothing, even though
    // flat() takes them by reference.
    static constexpr ColourRgba kOuter{90, 60, 30, 255}, kInner{30, 90, 60, 255};
    // Nothing on the dial is drawn dark, so the colour of any skipped pixel
    // that showed would stand out.
    const auto style = [](vorn::TachoStyle& s) {
        plainStyle(s);
        s.tickColour.setColour(ColourRgba{250, 0, 250, 255});
        s.labelOpacity = 0;
        s.bezelWidthOuter = 0.1;
        s.bezelGradient = flat(kOuter);
        s.bezelWidthInner = 0.2;
        s.bezelInnerGradient = flat(kInner);
    };
    struct Case {
        int width, height;
        double scaleY;
    };
    // A square, a wide window and an ellipse, since the shape of the dial decides which pixels lie
    // on the edge between a bezel, the face and the background.
    for (const Case& c : {Case{200, 200, 1.0}, Case{640, 360, 1.0}, Case{300, 300, 0.5}}) {
        TachoRenderer r(nullptr);
        style(r.style());
        r.style().scaleY = c.scaleY;
        const wxImage image = drawn(r, c.width, c.height);
        int dark = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (image.GetRed(x, y) < 20 && image.GetGreen(x, y) < 20 && image.GetBlue(x, y) < 20) ++dark;
        EXPECT_EQ(dark, 0) << c.width << "x" << c.height;
    }
    // Each ring in its colour, along a ray from the centre (radius 100).
    TachoRenderer r(nullptr);
    style(r.style());
    const wxImage rings = drawn(r, 200, 200, "tacho_rings.png");
    // With a radius of 100 the outer bezel takes the last 10 pixels and the inner one the 20
    // inside it. The samples lie 95, 85 and 50 pixels below the centre, so they hit outer ring,
    // inner ring and face.
    EXPECT_TRUE(near(pixel(rings, 100, 195), kOuter)) << text(pixel(rings, 100, 195));
    EXPECT_TRUE(near(pixel(rings, 100, 185), kInner)) << text(pixel(rings, 100, 185));
    EXPECT_TRUE(near(pixel(rings, 100, 150), kFace)) << text(pixel(rings, 100, 150));
    // A face that lets half through shows the bezels under its middle.
    r.style().faceGradient = flat(ColourRgba{200, 200, 200, 128});
    const wxImage seeThrough = drawn(r, 200, 200);
    const ColourRgba under = pixel(seeThrough, 100, 150);
    // Alpha 128 is about a half, and the inner bezel lies beneath. (200 + 30) / 2 = 115, (200 +
    // 90) / 2 = 145 and (200 + 60) / 2 = 130. The result also shows that the inner bezel is
    // painted below the whole face and not just at its rim.
    EXPECT_TRUE(near(under, ColourRgba{115, 145, 130, 255}, 8)) << text(under);
}

TEST(TachoView, ThePaintedWindowShowsTheRenderersPicture) {
    TachoWorld w;
    TachoView* view = w.place(wxSize(260, 220));
    view->setChannel(w.world.rpm);
    vorn::TachoStyle& s = view->renderer().style();
    s.bezelWidthOuter = 0.05;
    s.bezelWidthInner = 0.05;
    s.glossOpacity = 0.5;
    s.minorTicks = 5;
    s.armatureColour.setColour(ColourRgba{220, 30, 10, 255});
    // The style fields above were written directly, so the view is told here that its picture is
    // out of date.
    view->renderer().onPropertyChanged();
    w.rpm(3000);
    view->handler().onTick();
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    const wxImage painted = view->snapshot();
    ASSERT_TRUE(painted.IsOk());
    keep(painted, "tacho_painted.png");
    // The comparison picture takes the size of the painted one, because the layout of the dial
    // depends on it. The same renderer draws both, with the same value, so even a single differing
    // pixel is a fault in the painting.
    wxImage expected(painted.GetWidth(), painted.GetHeight(), false);
    view->renderer().drawStatic(expected);
    view->renderer().drawDynamic(expected);
    int differing = 0;
    for (int y = 0; y < painted.GetHeight(); ++y)
        for (int x = 0; x < painted.GetWidth(); ++x)
            if (painted.GetRed(x, y) != expected.GetRed(x, y) || painted.GetGreen(x, y) != expected.GetGreen(x, y) ||
                painted.GetBlue(x, y) != expected.GetBlue(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
    // The needle is where the renderer says, in its colour, red first.
    const TachoRenderer::Drawn& d = view->renderer().drawn();
    // Half-way out, where the kite is some pixels wide; half strong, as the
    // gauge is not live.
    const vorn::TachoMetrics m = view->renderer().metrics(painted.GetWidth(), painted.GetHeight());
    // The middle between the centre and the tip. At half strength over a grey, the needle's (220,
    // 30, 10) leaves red about 95 above green and 105 above blue, so 60 is a safe margin. Swapped
    // red and blue channels would fail here.
    const ColourRgba onNeedle = pixel(painted, (m.centerX + d.needleTip.x) / 2, (m.centerY + d.needleTip.y) / 2);
    EXPECT_GT(int(onNeedle.red), int(onNeedle.blue) + 60) << text(onNeedle);
    EXPECT_GT(int(onNeedle.red), int(onNeedle.green) + 60) << text(onNeedle);
}

// The properties panel showing a tacho follows what its own windows change:
// the configuration dialog while the focus is in it, and a confirmed limits
// editor; a change made elsewhere while the dialog is open leaves it alone.
TEST(TachoView, ThePropertiesPanelFollowsItsDialogAndItsLimitsEditor) {
    TachoWorld w;
    TachoView* view = w.place();
    view->setChannel(w.world.rpm);
    vorn::PropertiesPanel* panel = vorn::PropertiesPanel::instance(w.frame.frame);
    ASSERT_NE(panel, nullptr);
    panel->showPropertiesFor(view, true);
    // Counts the refresh requests sent to the properties panel. The panel already shows the view
    // at this point, so that first display is not included.
    int refreshes = 0;
    vorn::PropertiesPanel::providerChanged().connect([&refreshes] { ++refreshes; }, panel);

    view->configure();
    vorn::TachoConfigDialog* dialog = view->configDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    vorn::TachoConfigGeneral& g = *dialog->general();
    // Each move waits for the X server's focus event: the toolkit reports an
    // asked-for focus at once, and a focus event still on its way would
    // otherwise move it back after the test has gone on.
    const auto focusInDialog = [dialog] { return vorn::testing_support::focusReached(dialog); };
    ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(view));
    view->renderer().style().fontSize = 18;
    view->renderer().onPropertyChanged();
    // The focus is in the view, so a change to its style must not reach the panel, even though the
    // dialog is open.
    EXPECT_EQ(refreshes, 0) << "a change from outside the dialog";
    ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(g.fontSize));
    ASSERT_TRUE(focusInDialog());
    g.fontSize->setDoubleValue(24);
    EXPECT_EQ(view->renderer().style().fontSize, 24);
    // One edit in the dialog may cause several announcements, so only a lower bound is checked.
    EXPECT_GE(refreshes, 1) << "the dialog's change reaches the panel";
    EXPECT_EQ(panel->currentProvider(), static_cast<vorn::IPropertyProvider*>(view));
    dialog->Destroy();

    // Taken afresh because the number of refreshes so far is not fixed; from here on the count has
    // to be exact.
    const int before = refreshes;
    {
        // Set up before editLimits(), which blocks until the limits dialog ends. The result that
        // the driver ends it with becomes the return value: true for OK, false for Cancel.
        vorn::testing_support::ModalDriver<LimitsDialog> ok({[](LimitsDialog* d) { d->EndModal(wxID_OK); }});
        EXPECT_TRUE(view->editLimits());
    }
    EXPECT_EQ(refreshes, before + 1) << "a confirmed limits editor reaches the panel";
    {
        vorn::testing_support::ModalDriver<LimitsDialog> cancel(
            {[](LimitsDialog* d) { d->EndModal(wxID_CANCEL); }});
        EXPECT_FALSE(view->editLimits());
    }
    // Cancelling must not add a refresh, so the count still includes only the confirmed edit.
    EXPECT_EQ(refreshes, before + 1);
}
