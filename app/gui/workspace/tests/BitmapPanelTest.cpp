// The image panel: where a picture lands (sizes and crops), and PNG and SVG
// files shown for real, with the messages of files that cannot be shown.
#include "app/base/core/AutomationBoxes.h"
#include "app/gui/workspace/BitmapPanel.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/sizer.h>

#include <chrono>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Stretching with the aspect kept is expected to use the smaller of the two scale factors. A 3x3
// picture in 10x7 could grow by 3.33 across but only 2.33 down, so it becomes 7x7. The row with a
// 0x0 picture has no ratio to keep and expects the whole client size. Without stretching, the
// natural size comes back unchanged.
TEST(BitmapPlacementRules, TargetSizes) {
    const struct {
        wxSize natural, client;
        bool stretch, keepAspect;
        wxSize expected;
    } cases[] = {
        {{200, 100}, {300, 300}, true, true, {300, 150}},
        {{100, 200}, {300, 300}, true, true, {150, 300}},
        {{200, 100}, {300, 300}, true, false, {300, 300}},
        {{200, 100}, {300, 300}, false, true, {200, 100}},
        {{0, 0}, {300, 300}, true, true, {300, 300}},
        {{3, 3}, {10, 7}, true, true, {7, 7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitmapTargetSize(c.natural, c.client, c.stretch, c.keepAspect), c.expected)
            << c.natural.x << "x" << c.natural.y << " in " << c.client.x << "x" << c.client.y;
}

// A picture smaller than the area moves its destination: 150 high in 300 and centred, it starts at
// y = (300 - 150) / 2 = 75, and the source stays at 0,0. A larger one fills the area, and the
// alignment picks the crop instead: 500x400 leaves 200x100 over, so centre starts reading at
// 100,50 and end at 200,100.
TEST(BitmapPlacementRules, AlignedPicturesAndCrops) {
    const struct {
        wxSize bitmap;
        int horizontal, vertical;
        wxRect destination;
        wxPoint source;
    } cases[] = {
        {{300, 150}, AlignCentre, AlignCentre, {0, 75, 300, 150}, {0, 0}},
        {{100, 100}, AlignStart, AlignEnd, {0, 200, 100, 100}, {0, 0}},
        {{100, 100}, AlignEnd, AlignStart, {200, 0, 100, 100}, {0, 0}},
        {{500, 400}, AlignCentre, AlignCentre, {0, 0, 300, 300}, {100, 50}},
        {{500, 400}, AlignStart, AlignStart, {0, 0, 300, 300}, {0, 0}},
        {{500, 400}, AlignEnd, AlignEnd, {0, 0, 300, 300}, {200, 100}},
    };
    for (const auto& c : cases) {
        const BitmapPlacement at = placeBitmap(c.bitmap, wxRect(0, 0, 300, 300), c.horizontal, c.vertical);
        EXPECT_EQ(at.destination, c.destination) << c.bitmap.x << " " << c.horizontal << "/" << c.vertical;
        EXPECT_EQ(at.source, c.source) << c.bitmap.x << " " << c.horizontal << "/" << c.vertical;
    }
}

class ImagePanel : public BitmapPanelBase {
public:
    explicit ImagePanel(wxWindow* parent) : BitmapPanelBase(parent, "ImagePanel") {}
};

struct PanelFixture {
    PanelFixture() : frame("image", wxSize(300, 300)) {
        // wxWidgets needs the PNG handler registered before an image can be saved or loaded as
        // PNG, and the PNG test saves its own file once the fixture is built.
        gui::wx::ensureImageHandlers();
        panel = new ImagePanel(frame.frame);
        // White differs from the red and blue pictures, so a white pixel proves that no picture
        // covers that point.
        panel->setBackground(*wxWHITE);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        // The expected sizes and sample points count on a client area of exactly 300x300. Layout
        // then gives the panel that size at once, before a test asks for its target size.
        frame.frame->SetClientSize(300, 300);
        frame.frame->Layout();
    }
    // Waits (reading the screen at most every 50 ms) until the pixels at the
    // points of the panel have the colours.
    bool shows(const std::vector<std::pair<wxPoint, wxColour>>& expected) {
        panel->Refresh();
        // Dated one second back so that the first poll already passes the 50 ms limit and reads
        // the screen.
        auto last = std::chrono::steady_clock::now() - 1s;
        bool seen = false;
        return testing_support::runLoopUntil([&] {
            if (seen || std::chrono::steady_clock::now() - last < 50ms) return seen;
            last = std::chrono::steady_clock::now();
            testing_support::ScreenPixels pixels(panel);
            // Assumed true until a point differs. All points are judged on the same reading, so
            // colours that only appear one after another do not count as a match.
            seen = true;
            for (const auto& [point, colour] : expected)
                if (pixels.at(point.x, point.y) != colour) seen = false;
            return seen;
        }, 5s);
    }
    testing_support::TestFrame frame;
    ImagePanel* panel;
    testing_support::TempFolder files{"calvix-image"};
};

TEST(BitmapPanel, APngIsStretchedWithItsAspectAndCentred) {
    PanelFixture f;
    wxImage image(200, 100);
    image.SetRGB(wxRect(0, 0, 200, 100), 255, 0, 0);
    const std::string path = f.files.file("wide.png");
    ASSERT_TRUE(image.SaveFile(fromNativePath(path), wxBITMAP_TYPE_PNG));
    AutomationCallScope scope;
    f.panel->loadImage(String::FromUTF8(path));
    EXPECT_TRUE(scope.text().empty()) << scope.text();
    EXPECT_EQ(f.panel->targetSize(), wxSize(300, 150));
    // The picture covers y from 75 to 224. The points at y 20 and 280 lie in the bands above and
    // below it, and 5,80 lies just inside its upper left corner, which shows that it spans the
    // full width.
    EXPECT_TRUE(f.shows({{{150, 150}, *wxRED}, {{150, 20}, *wxWHITE}, {{150, 280}, *wxWHITE}, {{5, 80}, *wxRED}}));
    EXPECT_EQ(f.panel->scaledBitmap().GetSize(), wxSize(300, 150));

    // The file is not loaded again: the change alone must make the bands at y 20 and 280 turn red.
    f.panel->setKeepAspect(false);
    EXPECT_TRUE(f.shows({{{150, 20}, *wxRED}, {{150, 280}, *wxRED}})) << "without aspect the picture fills the panel";
}

TEST(BitmapPanel, AnSvgInCapitalsIsDrawnAsSvg) {
    PanelFixture f;
    f.files.put("PIC.SVG",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\" width=\"10\" height=\"10\">"
                "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>");
    AutomationCallScope scope;
    f.panel->loadImage(String::FromUTF8(f.files.file("PIC.SVG")));
    EXPECT_TRUE(scope.text().empty()) << scope.text();
    EXPECT_TRUE(f.panel->hasPicture());
    // Drawn at its own 10x10 size and centred, the square would only cover about 145 to 154, so
    // blue at 10,10 shows that it was scaled up to the panel.
    EXPECT_TRUE(f.shows({{{150, 150}, *wxBLUE}, {{10, 10}, *wxBLUE}}));
}

TEST(BitmapPanel, FilesThatCannotBeShownSayWhyAndAnEmptyPathSaysNothing) {
    PanelFixture f;
    f.files.put("broken.png", "not a picture");
    f.files.put("bad.svg", "<svg><path d=\"M 1e\"/></svg>");
    const String missing = String::FromUTF8(f.files.file("missing.png"));
    const String broken = String::FromUTF8(f.files.file("broken.png"));
    const struct {
        String path;
        String reason;
    } cases[] = {{missing, "File not found."}, {broken, "File is corrupted or format not supported."}};
    for (const auto& c : cases) {
        // A new scope for each file, so the text compared below holds the message of that load
        // alone.
        AutomationCallScope scope;
        f.panel->loadImage(c.path);
        EXPECT_EQ(String::FromUTF8(scope.text()), "Failed to load image\n\n\"" + c.path + "\"\n\n" + c.reason);
        EXPECT_FALSE(f.panel->hasPicture());
        // The path is kept even though the load failed and there is no picture.
        EXPECT_EQ(f.panel->imagePath(), c.path);
    }
    {
        AutomationCallScope scope;
        f.panel->loadImage(String::FromUTF8(f.files.file("bad.svg")));
        // Only the start of the message is checked here, so the reason given for a malformed SVG
        // is left open.
        EXPECT_NE(scope.text().find("Failed to load image"), std::string::npos);
        EXPECT_FALSE(f.panel->hasPicture());
    }
    AutomationCallScope scope;
    f.panel->loadImage(String());
    EXPECT_TRUE(scope.text().empty());
    // The panel has only seen failed loads and an empty path by now, so its plain background must
    // show.
    EXPECT_TRUE(f.shows({{{150, 150}, *wxWHITE}}));
}

}  // namespace
}  // namespace vorn
