/*
 * Drives a Canvas through small windows that attach their own draw methods as its base and overlay
 * callbacks, then checks call counters and pixels. One window draws both layers into bitmaps and
 * is painted by hand into a memory DC or by real paint events; the other draws its overlay
 * straight onto a DC and is compared with a capture of the screen. A window gets its size before
 * the paint under test, and counters are read only after painting or after the event loop has run.
 * The last tests check the growing buffer bitmap and the text, archive and placement forms of
 * BoxAlignment without a window.
 */
#include "framework/gui/grids/Canvas.h"

#include "framework/core/ArchiveXmlDoc.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

// A window whose base is solid blue and whose overlay draws a red marker;
// each callback counts its calls.
class Owner : public wxWindow {
public:
    Owner(wxWindow* parent, bool withBase, bool withOverlay) : wxWindow(parent, wxID_ANY) {
        // A null method leaves that layer out, which is how OverlayAloneIsNotPrefilled gets a
        // Canvas without a base.
        canvas.attach(this, this, withBase ? &Owner::drawBase : nullptr, withOverlay ? &Owner::drawOverlay : nullptr);
    }
    void drawBase(wxBitmap& bitmap) {
        ++baseCalls;
        // The bitmap stays selected only until this DC goes out of scope at the end of the method;
        // it must be free again before another DC can select it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
    }
    // Draws the marker at its current place, so a test moves it by changing the field and then
    // invalidating both the old and the new rectangle.
    void drawOverlay(wxBitmap& bitmap) {
        ++overlayCalls;
        wxMemoryDC dc(bitmap);
        // With a base the bitmap arrives already filled with the base pixels, and clearing it
        // would hide them. Without one nothing has filled it, so the overlay must supply its own
        // background.
        if (!withBaseUnder) {
            dc.SetBackground(*wxGREEN_BRUSH);
            dc.Clear();
        }
        dc.SetBrush(*wxRED_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(marker);
    }
    // Paints as a paint event would, into a bitmap of the client size.
    wxImage paintedImage() {
        // The window needs a size before this call, since a zero width or height gives no valid
        // bitmap; the zero-height test therefore brings its own target.
        wxBitmap target(GetClientSize().x, GetClientSize().y, 24);
        wxMemoryDC dc(target);
        canvas.paint(dc);
        // The bitmap must be released from the DC before its pixels are read back.
        dc.SelectObject(wxNullBitmap);
        return target.ConvertToImage();
    }

    Canvas canvas;
    // Covers pixels 10 to 14 in both directions, so the tests sample its centre at (12, 12).
    wxRect marker{10, 10, 5, 5};
    // Not derived from the constructor's withBase: a test that attaches no base must clear it
    // before the first paint.
    bool withBaseUnder = true;
    int baseCalls = 0;
    int overlayCalls = 0;
};

// Owns the frame, which in turn deletes the child windows the tests create with new. Tests
// therefore never delete an owner themselves.
struct Fixture : ::testing::Test {
    Fixture() {
        frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxPoint(40, 40), wxSize(300, 200));
        frame->Show();
    }
    ~Fixture() override { delete frame; }
    wxFrame* frame;
};

// Compares the three channels exactly, without tolerance; the point must lie inside the image.
bool isColour(const wxImage& image, int x, int y, const wxColour& c) {
    return image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue();
}

using CanvasTest = Fixture;

// The base is drawn once; moving the marker recomposes only the overlay from
// the cached base, and the old marker position shows the base again.
TEST_F(CanvasTest, LayersAreDrawnOnlyWhenDirty) {
    auto* owner = new Owner(frame, true, true);
    owner->SetSize(0, 0, 100, 50);
    wxImage image = owner->paintedImage();
    EXPECT_EQ(owner->baseCalls, 1);
    EXPECT_EQ(owner->overlayCalls, 1);
    EXPECT_TRUE(isColour(image, 12, 12, *wxRED));
    EXPECT_TRUE(isColour(image, 50, 30, *wxBLUE));

    owner->paintedImage();  // a plain expose: nothing is drawn again
    EXPECT_EQ(owner->baseCalls, 1);
    EXPECT_EQ(owner->overlayCalls, 1);

    // The old rectangle is copied before the marker changes, because both places must be
    // invalidated: the old one to bring the base back, the new one to show the marker.
    const wxRect old = owner->marker;
    owner->marker = wxRect(40, 20, 5, 5);
    owner->canvas.invalidateOverlay(old);
    owner->canvas.invalidateOverlay(owner->marker);
    // Two invalidated rectangles still lead to one overlay call in the next paint, so the count
    // goes from 1 to 2.
    image = owner->paintedImage();
    EXPECT_EQ(owner->baseCalls, 1);
    EXPECT_EQ(owner->overlayCalls, 2);
    EXPECT_TRUE(isColour(image, 12, 12, *wxBLUE));
    EXPECT_TRUE(isColour(image, 42, 22, *wxRED));

    // Makes both layers dirty. The overlay is composed on top of the base, so a new base also
    // costs a new overlay: the counts become 2 and 3.
    owner->canvas.redraw(false);
    owner->paintedImage();
    EXPECT_EQ(owner->baseCalls, 2);
    EXPECT_EQ(owner->overlayCalls, 3);
}

// Without a base, the overlay is not prefilled from anything and the base
// holds no bitmap.
TEST_F(CanvasTest, OverlayAloneIsNotPrefilled) {
    auto* owner = new Owner(frame, false, true);
    owner->withBaseUnder = false;
    owner->SetSize(0, 0, 60, 40);
    const wxImage image = owner->paintedImage();
    EXPECT_EQ(owner->overlayCalls, 1);
    EXPECT_FALSE(owner->canvas.baseBuffer().bitmap().IsOk());
    // This point is outside the marker, so the green comes from the overlay's own clearing.
    EXPECT_TRUE(isColour(image, 30, 30, *wxGREEN));
    EXPECT_TRUE(isColour(image, 12, 12, *wxRED));
}

// The target is a valid 10 by 10 bitmap, so it is the empty window and not the DC that keeps the
// callbacks from running.
TEST_F(CanvasTest, ZeroHeightWindowCallsNoCallback) {
    auto* owner = new Owner(frame, true, true);
    owner->SetSize(0, 0, 100, 0);
    wxBitmap target(10, 10, 24);
    wxMemoryDC dc(target);
    owner->canvas.paint(dc);
    EXPECT_EQ(owner->baseCalls, 0);
    EXPECT_EQ(owner->overlayCalls, 0);
}

// A resize within the largest size seen reuses the buffers but redraws both
// layers, since the size in use changed.
TEST_F(CanvasTest, ShrinkAndGrowBackReusesBuffers) {
    auto* owner = new Owner(frame, true, true);
    owner->SetSize(0, 0, 120, 80);
    owner->paintedImage();
    // Taken after the first paint as the starting point; a later increase would mean that a new
    // bitmap was made.
    const int baseAllocations = owner->canvas.baseBuffer().allocations();
    const int overlayAllocations = owner->canvas.overlayBuffer().allocations();
    EXPECT_EQ(baseAllocations, 1);

    owner->SetSize(0, 0, 60, 30);
    wxImage image = owner->paintedImage();
    // The drawing size follows the window, although the buffers keep room for 120 by 80.
    EXPECT_EQ(owner->canvas.drawSize(), wxSize(60, 30));
    owner->SetSize(0, 0, 120, 80);
    image = owner->paintedImage();
    // Three paints at the sizes 120 by 80, 60 by 30 and 120 by 80 again: each differs from the one
    // before, so each calls both callbacks once.
    EXPECT_EQ(owner->baseCalls, 3);
    EXPECT_EQ(owner->overlayCalls, 3);
    EXPECT_EQ(owner->canvas.baseBuffer().allocations(), baseAllocations);
    EXPECT_EQ(owner->canvas.overlayBuffer().allocations(), overlayAllocations);
    EXPECT_TRUE(isColour(image, 110, 70, *wxBLUE));

    owner->SetSize(0, 0, 130, 80);  // wider than ever: one new bitmap per layer
    owner->paintedImage();
    EXPECT_EQ(owner->canvas.baseBuffer().allocations(), baseAllocations + 1);
}

// Through the toolkit: an expose repaints from the cache without a callback;
// an overlay change of a small rectangle calls only the overlay.
TEST_F(CanvasTest, PaintEventsUseTheCache) {
    auto* owner = new Owner(frame, true, true);
    owner->SetSize(0, 0, 100, 60);
    vorn::testing_support::runLoopUntil([&] { return owner->baseCalls > 0; }, 2000ms);
    // Lets paint events that are still on their way arrive, so that the counts taken next stay
    // still.
    vorn::testing_support::runLoopFor(50ms);
    const int base = owner->baseCalls;
    const int overlay = owner->overlayCalls;
    // Without a first paint both counts would be 0 and the comparisons below would hold for no
    // reason.
    ASSERT_GE(base, 1);

    owner->Refresh(false);
    // Delivers the pending paint now instead of leaving it to the event loop.
    owner->Update();
    vorn::testing_support::runLoopFor(50ms);
    EXPECT_EQ(owner->baseCalls, base);
    EXPECT_EQ(owner->overlayCalls, overlay);

    owner->canvas.invalidateOverlay(wxRect(10, 10, 5, 5));
    owner->Update();
    vorn::testing_support::runLoopUntil([&] { return owner->overlayCalls > overlay; }, 2000ms);
    EXPECT_EQ(owner->baseCalls, base);
    EXPECT_EQ(owner->overlayCalls, overlay + 1);
}

// A window whose overlay (a line and a box, drawn without anti-aliasing:
// the server's rendering of a smoothed edge may round differently) is drawn
// on the screen over a striped base.
class ScreenOwner : public wxWindow {
public:
    explicit ScreenOwner(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
        // The overlay callback takes a DC instead of a bitmap, so it draws onto what is being
        // painted and no copy of the overlay is kept.
        canvas.attachScreenOverlay(this, this, &ScreenOwner::drawBase, &ScreenOwner::drawOverlay);
    }
    void drawBase(wxBitmap& bitmap) {
        ++baseCalls;
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(250, 200, 0)));
        // Stripes 3 pixels wide start every 7 pixels, so a base restored at a wrong offset shows
        // up as a difference. The line starts on blue at x 20 (14 + 6) and later moves onto a
        // stripe at x 85 (84 + 1).
        for (int x = 0; x < bitmap.GetWidth(); x += 7) dc.DrawRectangle(x, 0, 3, bitmap.GetHeight());
    }
    void drawOverlay(wxDC& dc) {
        ++overlayCalls;
        dc.SetPen(wxPen(*wxRED, 1));
        dc.DrawLine(line, 0, line, GetClientSize().y);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxGREEN_BRUSH);
        dc.DrawRectangle(box);
    }
    // Both layers composed in one bitmap, as a buffered overlay is.
    wxImage composed() {
        // Composing calls the same two draw methods as the Canvas does. The counters are saved and
        // put back so that they keep counting only the calls made by the Canvas.
        const int bases = baseCalls, overlays = overlayCalls;
        wxBitmap target(GetClientSize().x, GetClientSize().y, 24);
        drawBase(target);
        {
            // The inner block releases the target before it is converted; drawBase has already
            // released its own DC by then.
            wxMemoryDC dc(target);
            drawOverlay(dc);
        }
        baseCalls = bases;
        overlayCalls = overlays;
        return target.ConvertToImage();
    }

    Canvas canvas;
    int line = 20;
    wxRect box{30, 5, 40, 30};
    int baseCalls = 0;
    int overlayCalls = 0;
};

// Returns the number of differing colour bytes, so one pixel can add up to 3. Unequal sizes give
// -1, which keeps 0 for identical images.
int differences(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize()) return -1;
    int n = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; ++i) n += a.GetData()[i] != b.GetData()[i];
    return n;
}

// The screen of a window whose overlay is drawn on it shows the pixels of
// both layers composed in one bitmap, after the first paint and after the
// overlay moved over a part; the base is drawn once and no overlay buffer
// is kept.
TEST_F(CanvasTest, AnOverlayDrawnOnTheScreenShowsWhatTheComposedLayersShow) {
    auto* owner = new ScreenOwner(frame);
    owner->SetSize(0, 0, 120, 60);
    // Polls because the server shows the drawing at its own pace. Every round paints what is
    // pending, composes the expected image afresh and captures the window again. On failure the
    // message gives the last result: -2 for no capture, -1 for unequal sizes, otherwise the
    // differing bytes.
    const auto screenShows = [&](const char* after) {
        SCOPED_TRACE(after);
        wxImage expected;
        int last = -2;
        EXPECT_TRUE(vorn::testing_support::runLoopUntil(
            [&] {
                owner->Update();
                expected = owner->composed();
                const vorn::testing_support::ScreenPixels pixels(owner);
                last = pixels.ok() ? differences(pixels.image(), expected) : -2;
                return last == 0;
            },
            5000ms))
            << last << " bytes differ";
    };
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return owner->overlayCalls > 0; }, 30s));
    screenShows("the first paint");
    EXPECT_EQ(owner->baseCalls, 1);
    EXPECT_FALSE(owner->canvas.overlayBuffer().bitmap().IsOk());

    const int overlays = owner->overlayCalls;
    // One pixel wider than the line on either side: for x 20 it covers 19 to 21. It must be taken
    // before the line moves.
    const wxRect before(owner->line - 1, 0, 3, 60);
    owner->line = 85;
    owner->canvas.invalidateOverlay(before);
    owner->canvas.invalidateOverlay(wxRect(owner->line - 1, 0, 3, 60));
    screenShows("the line moved");
    // Only a lower bound, since an overlay without a buffer is drawn again whenever the window is
    // painted; the base count must still be exactly 1.
    EXPECT_GT(owner->overlayCalls, overlays);
    EXPECT_EQ(owner->baseCalls, 1);
}

TEST(BufferBitmap, GrowsOnlyAndReportsTheSizeInUse) {
    BufferBitmap buffer;
    EXPECT_TRUE(buffer.ensureSize(100, 50, 24));
    EXPECT_EQ(buffer.allocations(), 1);
    // Each dimension grows on its own: 80 is within the width of 100 but 60 exceeds the height of
    // 50, so the new bitmap is 100 by 60 while the size in use is 80 by 60.
    EXPECT_TRUE(buffer.ensureSize(80, 60, 24));
    EXPECT_EQ(buffer.allocations(), 2);
    EXPECT_EQ(buffer.bitmap().GetSize(), wxSize(100, 60));
    EXPECT_EQ(buffer.size(), wxSize(80, 60));
    EXPECT_FALSE(buffer.ensureSize(80, 60, 24));
    // The result tells whether the size in use changed, not whether memory was allocated:
    // shrinking returns true with the allocation count still 2.
    EXPECT_TRUE(buffer.ensureSize(20, 10, 24));
    EXPECT_EQ(buffer.allocations(), 2);

    buffer.reset();
    EXPECT_FALSE(buffer.bitmap().IsOk());
    EXPECT_EQ(buffer.capacityWidth(), 0);
    // A size of zero leaves the buffer without a bitmap.
    buffer.ensureSize(0, 0, 24);
    EXPECT_FALSE(buffer.bitmap().IsOk());

    BufferBitmap alpha;
    alpha.ensureSize(4, 4, 32);
    EXPECT_TRUE(alpha.bitmap().HasAlpha());
}

// The first letter sets the horizontal and the second the vertical place, in either case. C means
// HCentre in the first position and VCentre in the second; a missing or unknown letter falls back
// to left or top, so "Lz" is written back as "LT".
TEST(BoxAlignment, TextForms) {
    struct Case {
        const wchar_t* text;
        int flags;
        const wchar_t* written;
    } cases[] = {
        {L"cb", BoxAlignment::HCentre | BoxAlignment::Bottom, L"CB"},
        {L"R", BoxAlignment::Right | BoxAlignment::Top, L"RT"},
        {L"x", 0, L"LT"},
        {L"", 0, L"LT"},
        {L"rC", BoxAlignment::Right | BoxAlignment::VCentre, L"RC"},
        {L"Lz", 0, L"LT"},
        {L"CT", BoxAlignment::HCentre, L"CT"},
    };
    for (const Case& c : cases) {
        const BoxAlignment a = BoxAlignment::fromText(String(c.text));
        EXPECT_EQ(a.flags(), c.flags) << String(c.text);
        EXPECT_EQ(a.toText(), String(c.written)) << String(c.text);
    }
    // A combination that has no letters gives an empty text.
    EXPECT_EQ(BoxAlignment(3 | 12).toText(), String());
}

TEST(BoxAlignment, ArchivesUnderAlign) {
    ArchiveXmlDoc saved(Archive::Save);
    saved.setPrettyPrint(false);
    {
        // The element is closed at the end of this block, before the document is turned into text.
        ArchiveElement element(saved, L"panel");
        BoxAlignment(BoxAlignment::Right | BoxAlignment::VCentre).archive(saved, 0);
    }
    std::string xml;
    saved.toUtf8(xml);
    EXPECT_NE(xml.find("align=\"RC\""), std::string::npos) << xml;

    struct Case {
        const char* xml;
        int flags;
    } cases[] = {
        {"<panel align=\"cb\"/>", BoxAlignment::HCentre | BoxAlignment::Bottom},
        {"<panel align=\"\"/>", BoxAlignment::Right},
        {"<panel/>", BoxAlignment::Right},
    };
    for (const Case& c : cases) {
        ArchiveXmlDoc reader(Archive::Load);
        reader.fromUtf8(c.xml);
        ArchiveElement element(reader, L"panel");
        // Starts with a value that no case expects, so Right can only come from the default passed
        // to archive and not from what the object held before.
        BoxAlignment a(BoxAlignment::Bottom);
        a.archive(reader, BoxAlignment::Right);
        EXPECT_EQ(a.flags(), c.flags) << c.xml;
    }
}

TEST(BoxAlignment, PlacesInsideTheOuterRectangle) {
    // The outer box leaves 80 by 40 pixels free around the 20 by 10 inner one. Centring adds half
    // of that, giving (10 + 40, 20 + 20) = (50, 40); right and bottom add all of it, giving (90,
    // 60).
    const wxRect outer(10, 20, 100, 50);
    const wxRect inner(0, 0, 20, 10);
    struct Case {
        int flags;
        wxPoint at;
    } cases[] = {
        {0, {10, 20}},
        {BoxAlignment::HCentre | BoxAlignment::VCentre, {50, 40}},
        {BoxAlignment::Right | BoxAlignment::Bottom, {90, 60}},
        {BoxAlignment::Right, {90, 20}},
        {BoxAlignment::Bottom, {10, 60}},
    };
    for (const Case& c : cases) {
        const wxRect r = BoxAlignment(c.flags).place(inner, outer);
        EXPECT_EQ(r.GetPosition(), c.at) << c.flags;
        EXPECT_EQ(r.GetSize(), inner.GetSize());
    }
}

}  // namespace
}  // namespace vorn::gui::wx
