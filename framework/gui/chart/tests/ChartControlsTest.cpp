/*
 * Checks chart axes, rotated text and labels, and sliders by running them and then looking at the
 * result. Drawing code paints into a Surface, a white memory bitmap whose image() hands back the
 * pixels; pixel() reads them singly and inkBox() gives the bounds of the dark ones. Controls that
 * need a parent use the Window fixture, which builds a frame for each test and destroys it
 * afterwards. The slider tests feed scroll events straight into the event handler and collect what
 * the signals emit, so the order of calls within a test decides the expected lists.
 */
#include "framework/gui/chart/AxisRenderer.h"
#include "framework/gui/chart/RotatedLabel.h"
#include "framework/gui/chart/RotatedText.h"
#include "framework/gui/chart/Slider.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The box of pixels darker than mid grey.
wxRect inkBox(const wxImage& image) {
    wxRect box;
    // The first dark pixel seeds the box, so that the origin is not drawn into it. An image
    // without ink gives width 0, which the tests read as "nothing drawn".
    bool any = false;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Red alone stands for brightness here. The grid grey of 224 is above 128 and does not
            // count as ink.
            if (image.GetRed(x, y) > 128) continue;
            if (!any) box = wxRect(x, y, 1, 1);
            box.Union(wxRect(x, y, 1, 1));
            any = true;
        }
    return box;
}

class Surface {
public:
    explicit Surface(wxSize size) : bitmap(size, 24), dc(bitmap) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(*wxNORMAL_FONT);
    }
    wxImage image() {
        // The bitmap is taken out of the DC before it is converted and selected again afterwards,
        // so a test can go on drawing.
        dc.SelectObject(wxNullBitmap);
        wxImage result = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return result;
    }
    // Declared before dc, which selects it on construction; it is also destroyed after dc.
    wxBitmap bitmap;
    wxMemoryDC dc;
};

// ------------------------------------------------------------ axis renderer

TEST(AxisRenderer, GridTicksAndLabelsBelowOrAbove) {
    // 201 pixels wide means an axis length of 200, so a range of 0 to 10 has 20 pixels per unit.
    const wxRect plot(40, 20, 201, 100);
    for (bool opposite : {false, true}) {
        Surface s(wxSize(300, 160));
        AxisRenderer axis;
        axis.setRange(0, 10);
        axis.style.oppositeSide = opposite;
        axis.draw(s.dc, plot);
        const wxRect box = axis.measure(s.dc, plot);
        const wxImage image = s.image();
        // A major tick: its grid line through the plot, its mark outside.
        int major = -1;
        // Values above 0 skip the tick on the left edge of the plot, so the sampled column lies
        // inside it.
        for (int i = 0; i <= axis.ticks.lastIndex && major < 0; ++i)
            if (!axis.ticks.isMinor(i) && axis.ticks.valueOf(i) > 0) major = i;
        ASSERT_GE(major, 0);
        const int x = plot.x + axis.ticks.positionOf(major);
        EXPECT_EQ(pixel(image, x, plot.y + 50), wxColour(224, 224, 224)) << opposite;
        // The mark is sampled one pixel beyond the base line: row 18 above the plot, row 121 below
        // it.
        const int markY = opposite ? plot.y - 2 : plot.GetBottom() + 2;
        EXPECT_EQ(pixel(image, x, markY), *wxBLACK) << opposite;
        // Labels lie beyond the ticks; the box takes ticks and gap too.
        EXPECT_GT(box.height, 6);
        if (opposite) {
            EXPECT_EQ(box.GetBottom(), plot.y - 2);  // the base line is at plot.y - 1
        } else {
            EXPECT_EQ(box.y, plot.y + plot.height);
        }
        // The strip starts past the tick marks, so dark pixels in it can come from labels but not
        // from ticks: rows 0 to 13 above, 126 to 155 below.
        const wxImage strip = image.GetSubImage(opposite ? wxRect(0, 0, 300, plot.y - 6)
                                                         : wxRect(0, plot.GetBottom() + 7, 300, 30));
        EXPECT_TRUE(inkBox(strip).width > 0) << "labels drawn " << opposite;
    }
}

TEST(AxisRenderer, VerticalAxisLabelsLeftOfTicks) {
    const wxRect plot(60, 10, 200, 121);
    Surface s(wxSize(300, 160));
    AxisRenderer axis;
    axis.style.horizontal = false;
    axis.setRange(-50, 50);
    axis.style.gridLines = false;
    axis.draw(s.dc, plot);
    const wxRect box = axis.measure(s.dc, plot);
    // With plot.x at 60 the box ends at column 52.
    const wxImage image = s.image();
    // Labels end labelGap + tick length left of the base line at plot.x - 1.
    EXPECT_EQ(box.GetRight(), plot.x - 1 - 4 - 2 - 1);
    EXPECT_GT(box.width, 6);
    // No grid: the plot interior stays white; labels left of the plot.
    EXPECT_EQ(pixel(image, plot.x + 100, plot.y + 60), *wxWHITE);
    EXPECT_GT(inkBox(image.GetSubImage(wxRect(0, 0, plot.x - 6, 160))).width, 0);
}

TEST(AxisRenderer, EmptyRangeHiddenLabelsAndThinPlots) {
    Surface s(wxSize(200, 100));
    const wxRect plot(30, 10, 150, 60);
    AxisRenderer axis;
    // Equal ends leave no span to divide into ticks: draw puts down no ink and measure returns an
    // empty rectangle.
    axis.setRange(3, 3);
    axis.draw(s.dc, plot);
    EXPECT_EQ(axis.measure(s.dc, plot), wxRect());
    EXPECT_EQ(inkBox(s.image()).width, 0);

    axis.setRange(0, 100);
    axis.style.showLabels = false;
    const wxRect box = axis.measure(s.dc, plot);
    EXPECT_GT(box.width, 0);  // still measured
    axis.drawTicks(s.dc, plot);
    const wxImage image = s.image();
    // Rows 76 to 95, below the tick marks, where the labels would be.
    EXPECT_EQ(inkBox(image.GetSubImage(wxRect(0, plot.GetBottom() + 7, 200, 20))).width, 0);

    // One pixel wide: length 0 does not recompute, the ticks stay.
    const int last = axis.ticks.lastIndex;
    // The length is the width less one. At length 0 the call still returns true and keeps the old
    // ticks; at width 0 it returns false.
    EXPECT_TRUE(axis.configureTicks(s.dc, wxRect(30, 10, 1, 60)));
    EXPECT_EQ(axis.ticks.lastIndex, last);
    EXPECT_FALSE(axis.configureTicks(s.dc, wxRect(30, 10, 0, 60)));
}

// ------------------------------------------------------------ rotated text

TEST(RotatedTextExtent, BoxesAndWhatGtkPaints) {
    Surface s(wxSize(200, 200));
    const wxString text = "Rotated 123";
    const wxSize flat = s.dc.GetTextExtent(text);
    EXPECT_EQ(GetRotatedTextExtent(s.dc, text, 0), flat);
    // A quarter turn swaps width and height. Angles other than 0 add one pixel each way, while 0
    // gives the plain text extent.
    EXPECT_EQ(GetRotatedTextExtent(s.dc, text, 90), wxSize(flat.y + 1, flat.x + 1));
    EXPECT_EQ(GetRotatedTextExtent(s.dc, text, 180), wxSize(flat.x + 1, flat.y + 1));
    const wxSize diagonal = GetRotatedTextExtent(s.dc, text, 45);
    // At 45 degrees both sides of the box are (w + h) x cos 45. A text of 80 x 16 gives 96 x
    // 0.7071 = 67.9, so 67 + 1 = 68.
    EXPECT_NEAR(diagonal.x, int((flat.x + flat.y) * 0.7071) + 1, 2);
    // What GTK paints at 90 degrees lies in the box above the anchor.
    s.dc.SetTextForeground(*wxBLACK);
    s.dc.DrawRotatedText(text, 50, 150, 90);
    const wxRect ink = inkBox(s.image());
    const wxSize box = GetRotatedTextExtent(s.dc, text, 90);
    // The text runs upwards from (50, 150), so its ink lies right of column 50 and above row 150,
    // give or take a pixel.
    EXPECT_GE(ink.x, 50 - 1);
    EXPECT_LE(ink.GetRight(), 50 + box.x);
    EXPECT_GE(ink.y, 150 - box.y);
    EXPECT_LE(ink.GetBottom(), 150 + 1);
    // No font: the Swiss font measures.
    wxBitmap bitmap(10, 10, 24);
    wxMemoryDC bare(bitmap);
    bare.SetFont(wxNullFont);
    int w = -1, h = -1;
    GetRotatedTextExtent(bare, text, &w, &h, 90);
    wxMemoryDC swiss(bitmap);
    swiss.SetFont(*wxSWISS_FONT);
    const wxSize expected = swiss.GetTextExtent(text);
    EXPECT_EQ(wxSize(w, h), wxSize(expected.y + 1, expected.x + 1));
}

// ------------------------------------------------------------- the sliders

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxDefaultPosition, wxSize(400, 300));
        frame->Show();
    }
    void TearDown() override {
        // Destroy on a frame only queues the deletion; the short event loop run lets it happen
        // before the next test.
        frame->Destroy();
        testing_support::runLoopFor(20ms);
    }
    wxFrame* frame = nullptr;
};

using SliderTest = Window;

TEST_F(SliderTest, SignalsClampingAndScrollEvents) {
    auto* slider = new Slider(frame, 10, 0, 50);
    EXPECT_EQ(slider->GetName(), "slider");
    std::vector<int> values;
    std::vector<double> fractions;
    slider->valueChanged.connect([&](int v) { values.push_back(v); });
    slider->setValue(10);  // unchanged: nothing
    EXPECT_TRUE(values.empty());
    // The signal carries the clamped 50, not the 80 that was asked for.
    slider->setValue(80);  // clamped by the toolkit
    ASSERT_EQ(values, std::vector<int>{50});
    EXPECT_EQ(slider->value(), 50);
    slider->fractionChanged.connect([&](double f) { fractions.push_back(f); });
    slider->setValue(20);
    ASSERT_EQ(fractions.size(), 1u);
    // 20 of a span of 50 is 0.4.
    EXPECT_DOUBLE_EQ(fractions[0], 0.4);
    // A scroll event with a new position reports it; the same one does not.
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), 30);
    scroll.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(scroll);
    // The position 30 equals the value reported last, so the second event adds nothing to the
    // list.
    slider->GetEventHandler()->ProcessEvent(scroll);
    EXPECT_EQ(values, (std::vector<int>{50, 20, 30}));
    // An empty range reports the fraction 0.
    auto* flat = new Slider(frame, 5, 5, 5);
    std::vector<double> flatFractions;
    flat->fractionChanged.connect([&](double f) { flatFractions.push_back(f); });
    wxScrollEvent other(wxEVT_SCROLL_CHANGED, flat->GetId(), 7);
    flat->GetEventHandler()->ProcessEvent(other);
    ASSERT_EQ(flatFractions.size(), 1u);
    // Minimum and maximum are both 5, so there is no span to divide by.
    EXPECT_EQ(flatFractions[0], 0.0);
}

TEST_F(SliderTest, UnitsCompositeKeepsSliderAndEditInStep) {
    SliderWithValueAndUnits composite;
    wxSizer* sizer = composite.create(frame, 40, 0, 100, "ms", 30);
    frame->SetSizer(sizer);
    frame->Layout();
    EXPECT_EQ(sizer->GetItemCount(), 3u);
    EXPECT_EQ(composite.unitsLabel->GetMinSize().x, 30);
    EXPECT_EQ(composite.edit->intValue(), 40);
    std::vector<int> values;
    composite.slider->valueChanged.connect([&](int v) { values.push_back(v); });
    // The slider moves the edit.
    composite.slider->setValue(70);
    EXPECT_EQ(composite.edit->intValue(), 70);
    // A typed value beyond the range: the slider clamps, the edit keeps it.
    composite.edit->setValue(150.0);
    // The slider's own clamped change must not be written back, or the 150 in the edit would turn
    // into 100.
    EXPECT_EQ(composite.slider->GetValue(), 100);
    EXPECT_EQ(composite.edit->intValue(), 150);
    composite.edit->setValue(25.0);
    EXPECT_EQ(composite.slider->GetValue(), 25);
    // setValue moves both without the slider's signals.
    values.clear();
    composite.setValue(60);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(composite.slider->GetValue(), 60);
    // GetValue is the toolkit's position, value() the one the slider remembers; setValue has to
    // update both.
    EXPECT_EQ(composite.slider->value(), 60);
    EXPECT_EQ(composite.edit->intValue(), 60);
    // The user then drags back to where the slider was before: a change.
    wxScrollEvent back(wxEVT_SCROLL_CHANGED, composite.slider->GetId(), 25);
    composite.slider->GetEventHandler()->ProcessEvent(back);
    EXPECT_EQ(values, std::vector<int>{25});
    EXPECT_EQ(composite.edit->intValue(), 25);
}

// ----------------------------------------------------------- rotated label

using RotatedLabelTest = Window;

TEST_F(RotatedLabelTest, BestSizeBordersAndVerticalDrawing) {
    auto* label = new RotatedLabel(frame, "Caption");
    EXPECT_EQ(label->GetName(), "control");
    EXPECT_FALSE(label->AcceptsFocus());
    wxClientDC dc(label);
    dc.SetFont(label->GetFont());
    const wxSize text = dc.GetTextExtent("Caption");
    const int themed = 6;  // wxControl's default border is the theme's
    EXPECT_EQ(label->GetBestSize(), wxSize(text.x + themed, text.y + themed));
    label->setVertical();
    EXPECT_EQ(label->angle(), 90);
    // Read without a layout in between: setVertical itself resizes the window to the swapped
    // extent.
    EXPECT_EQ(label->GetSize(), wxSize(text.y + themed, text.x + themed));
    label->SetWindowStyleFlag(wxBORDER_SIMPLE);
    label->SetLabel("Caption");
    // One pixel of simple border on either side, in place of the themed 6 in all.
    EXPECT_EQ(label->GetBestSize(), wxSize(text.y + 2, text.x + 2));
    EXPECT_EQ(label->GetLabel(), "Caption");

    // Drawn from the bottom-left corner upwards.
    EXPECT_EQ(label->textOrigin(wxSize(20, 80)), wxPoint(0, 79));
    wxBitmap bitmap(20, 80, 24);
    {
        // The inner block ends the DC, and so frees the bitmap, before it is converted.
        wxMemoryDC mdc(bitmap);
        label->drawInto(mdc, wxSize(20, 80));
    }
    const wxRect ink = inkBox(bitmap.ConvertToImage());
    ASSERT_GT(ink.height, 0);
    // Text that starts at row 79 must leave ink in the lowest quarter of the 80 rows, and more of
    // it upwards than across.
    EXPECT_GT(ink.GetBottom(), 60);
    EXPECT_GT(ink.height, ink.width);

    // The colour follows setColour.
    label->setColour(SmartColour(toRgba(wxColour(200, 0, 0))));
    EXPECT_EQ(toWxColour(label->colour()), wxColour(200, 0, 0));
}

}  // namespace
}  // namespace vorn::gui::wx
