/*
 * Exercises knobs and the edit fields built around them through synthetic mouse events, direct
 * calls and paintings into memory bitmaps. A knob keeps a position from 0 to 1; an offset and a
 * scale map it to the value that valueChanged reports, and update suppression silences that
 * signal. In a knob edit, text, value and position follow one another, and an adapter can take
 * over the conversion between them. Drawing is checked at single pixels and against a stored
 * picture.
 */
#include "framework/gui/controls/Knob.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Declared first in each test. The controls are created with new as children of its frame, so the
// window tree owns them and the tests do not delete them.
struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("knob", wxSize(360, 240)) {}
};

// Returns whether a handler took the event; the right-button check relies on this to see that the
// knob leaves the press to others.
bool mouse(wxWindow* window, wxEventType type, int x, int y, bool ctrl = false) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.SetControlDown(ctrl);
    event.SetEventObject(window);
    return window->GetEventHandler()->ProcessEvent(event);
}

TEST(Knob, DragDistanceFineControlAndClamping) {
    Frame f;
    auto* knob = new Knob(f.frame);
    knob->SetSize(0, 0, 40, 40);
    std::vector<double> values;
    std::vector<std::string> drag;
    knob->valueChanged.connect([&](double v) { values.push_back(v); });
    knob->dragStarted.connect([&] { drag.push_back("start"); });
    knob->dragEnded.connect([&] { drag.push_back("end"); });

    mouse(knob, wxEVT_LEFT_DOWN, 20, 300);
    EXPECT_TRUE(knob->isDragging());
    mouse(knob, wxEVT_MOTION, 20, 300);  // no movement: nothing
    EXPECT_TRUE(values.empty());
    // Up increases the position, and 256 pixels cover the whole range, so 128 add 0.5. As the
    // pointer goes back to the press point after each move, the same y sent again counts as
    // another 128 pixels and not as no movement.
    mouse(knob, wxEVT_MOTION, 20, 300 - 128);  // the pointer is warped back each time
    EXPECT_DOUBLE_EQ(knob->position(), 0.5);
    mouse(knob, wxEVT_MOTION, 20, 300 - 128);
    EXPECT_DOUBLE_EQ(knob->position(), 1.0);
    mouse(knob, wxEVT_MOTION, 20, 300 - 50);  // beyond the end: nothing more
    EXPECT_EQ(values, (std::vector<double>{0.5, 1.0}));
    mouse(knob, wxEVT_LEFT_UP, 20, 300);
    EXPECT_FALSE(knob->isDragging());
    EXPECT_EQ(drag, (std::vector<std::string>{"start", "end"}));

    // With Ctrl, 256 pixels move a tenth of the range.
    mouse(knob, wxEVT_LEFT_DOWN, 20, 300, true);
    // Down lowers the position: 256 pixels at a tenth of the speed take 0.1 from 1.0. The result
    // is compared with a tolerance because 0.9 has no exact binary form.
    mouse(knob, wxEVT_MOTION, 20, 300 + 256, true);
    EXPECT_NEAR(knob->position(), 0.9, 1e-12);
    mouse(knob, wxEVT_LEFT_UP, 20, 300, true);

    // The right button is left for context menus and never drags.
    EXPECT_FALSE(mouse(knob, wxEVT_RIGHT_DOWN, 20, 20));
    EXPECT_FALSE(knob->isDragging());

    int clicked = -1;
    knob->doubleClicked.connect([&](int button) { clicked = button; });
    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    dclick.SetEventObject(knob);
    knob->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(clicked, wxMOUSE_BTN_LEFT);
}

TEST(Knob, ValueMappingLimitsAndSuppression) {
    Frame f;
    auto* knob = new Knob(f.frame);
    std::vector<double> values;
    knob->valueChanged.connect([&](double v) { values.push_back(v); });
    // The range becomes offset 10 and scale 10, so the value 15 lies at (15 - 10) / 10 = 0.5.
    knob->setRange(10, 20);
    knob->setKnobValue(15);
    EXPECT_DOUBLE_EQ(knob->position(), 0.5);
    knob->setPosition(0.5);  // unchanged: nothing
    // Unlike setPosition(), setValue() reports even when nothing changes. The two entries below
    // therefore come from setKnobValue() and from this call.
    knob->setValue(15);      // buddy: heard back once
    EXPECT_EQ(values, (std::vector<double>{15, 15}));
    knob->setRange(5, 5);  // a zero scale is never stored
    EXPECT_DOUBLE_EQ(knob->scale(), 10);
    knob->beginUpdate();
    knob->setPosition(0.25);
    knob->endUpdate();
    // One endUpdate() too many is ignored. If the count went negative, a later beginUpdate() would
    // merely bring it back to 0 and suppress nothing.
    knob->endUpdate();  // not below 0
    EXPECT_EQ(values.size(), 2u);
    knob->step(256);
    EXPECT_DOUBLE_EQ(knob->position(), 1.0);

    knob->setOffset(0);
    knob->setScale(-10);
    // With offset 0 and scale -10 the limits map to -5 / -10 = 0.5 and -2 / -10 = 0.2. The
    // negative scale swaps their order, and the pair is returned with the smaller one first.
    knob->setLimits(-5, -2);
    const auto limits = knob->normalizedLimits();
    EXPECT_DOUBLE_EQ(limits.first, 0.2);
    EXPECT_DOUBLE_EQ(limits.second, 0.5);
    // 10 maps to -1, which is held at 0, and 0 maps to 0, so both limits meet at the lower end.
    knob->setLimits(10, 0);
    EXPECT_EQ(knob->normalizedLimits(), (std::pair<double, double>{0, 0}));
}

TEST(Knob, SuppressionGuardsNestAndEndWithTheirScope) {
    Frame f;
    auto* knob = new Knob(f.frame);
    std::vector<double> values;
    knob->valueChanged.connect([&](double v) { values.push_back(v); });
    {
        UpdateSuppressionGuard<Knob> outer(*knob);
        {
            UpdateSuppressionGuard<Knob> inner(*knob);
            knob->setPosition(0.1);
        }
        knob->setPosition(0.2);  // the outer guard still holds
    }
    EXPECT_TRUE(values.empty());
    // The exception leaves the block while the guard is active; its destructor must still end the
    // suppression, or the change to 0.4 below would go unheard.
    try {
        UpdateSuppressionGuard<Knob> guard(*knob);
        knob->setPosition(0.3);
        throw std::runtime_error("set-up failed");
    } catch (const std::runtime_error&) {
    }
    knob->setPosition(0.4);
    // Changes made under a guard are dropped and not sent later: 0.1, 0.2 and 0.3 never arrive.
    EXPECT_EQ(values, std::vector<double>{0.4});
}

// Pixels of the simple renderer at a few positions: the value arc in red
// where the position reaches, the grey track elsewhere, nothing but the
// background in a tiny knob.
TEST(Knob, SimpleRendererDrawsTrackValueAndPointer) {
    Frame f;
    auto* knob = new Knob(f.frame);
    knob->SetBackgroundColour(*wxWHITE);
    knob->SetSize(0, 0, 64, 64);
    // Paints the knob at a position and returns the colour on the ring at an angle. Angles start
    // straight down and grow clockwise: with r = 23.25, an angle of pi / 2 gives x = 32 - 23.25,
    // rounded to 9, and y = 32, the left side.
    auto pixelAt = [&](double position, double angle) {
        knob->setPosition(position);
        wxBitmap target(64, 64, 24);
        {
            // The inner scope ends the DC before the bitmap is converted, which releases the
            // bitmap from it.
            wxMemoryDC dc(target);
            knob->canvas().paint(dc);
        }
        const wxImage image = target.ConvertToImage();
        const double R = 31, r = R - R / 4;
        const int x = int(std::lround(32 - r * std::sin(angle)));
        const int y = int(std::lround(32 + r * std::cos(angle)));
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    auto near = [](const wxColour& c, int r, int g, int b) {
        return std::abs(c.Red() - r) <= 8 && std::abs(c.Green() - g) <= 8 && std::abs(c.Blue() - b) <= 8;
    };
    // Left at 0.2 and right at 0.8 put 180 degrees into 0.6 of the range, so the track spans 300
    // degrees, from 30 to 330. At position 0.5 the arc reaches 30 + 150 = 180 degrees, the top:
    // the left side is red and the right side still grey.
    const double left = M_PI / 2;  // straight left: position 0.2
    const double right = 3 * M_PI / 2;  // straight right: position 0.8
    const double down = 0;  // the gap of the track
    EXPECT_TRUE(near(pixelAt(0, left), 77, 77, 77));
    EXPECT_TRUE(near(pixelAt(0.5, left), 255, 51, 51));
    EXPECT_TRUE(near(pixelAt(0.5, right), 77, 77, 77));
    EXPECT_TRUE(near(pixelAt(0.75, M_PI), 255, 51, 51));  // two-piece arc past the top
    EXPECT_TRUE(near(pixelAt(1, right), 255, 51, 51));
    EXPECT_TRUE(near(pixelAt(1, down), 255, 255, 255));

    knob->SetSize(0, 0, 4, 4);
    knob->setPosition(0.5);
    wxBitmap tiny(4, 4, 24);
    {
        wxMemoryDC dc(tiny);
        knob->canvas().paint(dc);
    }
    const wxImage image = tiny.ConvertToImage();
    const wxSize client = knob->GetClientSize();
    ASSERT_GT(client.x, 0);
    // Red and green add up to 510 only if both are 255, so any trace of the grey track or the red
    // arc would fail.
    for (int y = 0; y < client.y; ++y)
        for (int x = 0; x < client.x; ++x) EXPECT_EQ(image.GetRed(x, y) + image.GetGreen(x, y), 2 * 255);
}

// An adapter that shows a value of 0..100 in whole numbers.
class Percent : public EditValue {
public:
    double v = 0;
    void setText(const String& text) override {
        long n = 0;
        // Text that is no whole number leaves the old value in place; numbers outside the range
        // are clamped, so 250 becomes 100.
        if (text.ToLong(&n)) v = std::clamp(double(n), 0.0, 100.0);
    }
    // Rounding here makes the knob land on whole numbers: 0.333 is stored as 33, not 33.3.
    void setNormalized(double p) override { v = std::round(p * 100); }
    void setValue(double value) override { v = value; }
    String text() override { return String::Format("%d", int(v)); }
    double normalized() override { return v / 100; }
    double value() override { return v; }
    void step(int direction) override { v = std::clamp(v + direction * 5, 0.0, 100.0); }
    Buddyable::Range range() override { return {0, 100, 5}; }
};

TEST(Knob, KnobEditsKeepTextValueAndPositionInStep) {
    Frame f;
    auto* edit = new SpinKnobEdit(f.frame);
    std::vector<double> values;
    edit->valueChanged.connect([&](double v) { values.push_back(v); });
    // Imitates a user's entry. ChangeValue() sends no text event, so the mark that the user
    // changed the text is set by hand before commit().
    auto commit = [&](const char* text) {
        edit->edit()->ChangeValue(text);
        edit->edit()->setModifiedByUser(true);
        edit->edit()->commit();
    };

    // Without an adapter: the whole finite range, the knob's own mapping.
    EXPECT_EQ(edit->range().minimum, std::numeric_limits<double>::lowest());
    EXPECT_DOUBLE_EQ(edit->range().step, 0.1);
    // Text that is no number leaves the position as it was and reports nothing.
    commit("abc");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0);
    EXPECT_TRUE(values.empty());
    commit("0.25");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.25);
    EXPECT_EQ(values.back(), 0.25);
    edit->knob()->setPosition(0.5);
    EXPECT_EQ(edit->edit()->text(), "0.5");
    EXPECT_EQ(values.back(), 0.5);
    edit->setNumber(0.75);
    EXPECT_EQ(edit->edit()->text(), "0.75");

    // With an adapter it decides text, value and position.
    values.clear();
    RCPtr<Percent> percent(new Percent);
    percent->v = 40;
    edit->setEditValue(EditValuePtr(percent.get()));
    EXPECT_EQ(edit->edit()->text(), "40");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.4);
    EXPECT_TRUE(values.empty());  // the knob was moved quietly
    // The adapter clamps 250 to 100, and the corrected value is written back to the text and the
    // knob. One report follows, although three things were brought into step.
    commit("250");
    EXPECT_EQ(edit->edit()->text(), "100");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 1.0);
    EXPECT_EQ(values, (std::vector<double>{100}));
    // The adapter decides how far a step goes: 100 - 5 = 95.
    edit->onStepped(-1);
    EXPECT_EQ(edit->edit()->text(), "95");
    EXPECT_EQ(values.back(), 95);
    edit->knob()->setPosition(0.333);
    EXPECT_EQ(edit->edit()->text(), "33");
    EXPECT_DOUBLE_EQ(edit->range().step, 5);

    edit->showMultiple();
    EXPECT_EQ(edit->edit()->text(), "");
    EXPECT_EQ(edit->edit()->GetHint(), tr("{Multiple}"));

    // A knob edit resized to height 30 gets a 30 x 30 knob.
    auto* plain = new KnobEdit(f.frame);
    plain->SetSize(0, 100, 200, 30);
    EXPECT_TRUE(runLoopUntil([&] { return plain->knob()->GetSize() == wxSize(30, 30); }, 30s))
        << plain->knob()->GetSize().x << "x" << plain->knob()->GetSize().y;
}

// The knob at three positions side by side against a reference image kept
// beside the tests; a small tolerance per channel absorbs rounding in the
// toolkit's bitmap conversions. CALVIX_REGENERATE_FIXTURES=1 rewrites it.
TEST(Knob, PositionsMatchTheReferenceImage) {
    Frame f;
    auto* knob = new Knob(f.frame);
    knob->SetBackgroundColour(*wxWHITE);
    knob->SetSize(0, 0, 32, 32);
    wxBitmap strip(96, 32, 24);
    {
        wxMemoryDC stripDc(strip);
        int column = 0;
        for (double position : {0.0, 0.4, 1.0}) {
            knob->setPosition(position);
            wxBitmap one(32, 32, 24);
            {
                wxMemoryDC dc(one);
                knob->canvas().paint(dc);
            }
            // Places the three 32-pixel pictures at x = 0, 32 and 64, which fills the 96-pixel
            // strip.
            stripDc.DrawBitmap(one, 32 * column++, 0);
        }
    }
    const wxImage actual = strip.ConvertToImage();
    // Adds the PNG handler only if none is registered yet; wxImage takes ownership of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const wxString path = wxString(VORN_GUI_TEST_DATA) + "/controls/tests/fixtures/knob-positions.png";
    // After rewriting the picture the test goes on, loading the new file and comparing with it.
    if (wxGetenv("CALVIX_REGENERATE_FIXTURES")) {
        ASSERT_TRUE(actual.SaveFile(path, wxBITMAP_TYPE_PNG));
    }
    wxImage reference;
    ASSERT_TRUE(reference.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
    // The loop below reads both images at the same coordinates, so different sizes must end the
    // test here.
    ASSERT_EQ(reference.GetSize(), actual.GetSize());
    int worst = 0;
    for (int y = 0; y < actual.GetHeight(); ++y) {
        for (int x = 0; x < actual.GetWidth(); ++x) {
            // Keeps the largest difference of any channel of any pixel; a single pixel off by more
            // than 3 is enough to fail.
            worst = std::max({worst, std::abs(actual.GetRed(x, y) - reference.GetRed(x, y)),
                              std::abs(actual.GetGreen(x, y) - reference.GetGreen(x, y)),
                              std::abs(actual.GetBlue(x, y) - reference.GetBlue(x, y))});
        }
    }
    EXPECT_LE(worst, 3);
}

}  // namespace
}  // namespace vorn::gui::wx
