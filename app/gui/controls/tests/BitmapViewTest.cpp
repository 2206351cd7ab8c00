// The image view on a real window: a PNG and an SVG read from files and
// checked on the screen, the pictures carried by a layout file whose picture
// files are gone, and only the first of several dropped files loaded.
#include "app/gui/controls/BitmapView.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// A 40 x 40 drawing, blue in columns 0 to 19 and green in columns 20 to 39. Stretched over a 200 x
// 200 view it grows five times, so the colours meet at x = 100.
const char* const kBlueSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
    "<rect x=\"0\" y=\"0\" width=\"20\" height=\"40\" fill=\"#0000ff\"/>"
    "<rect x=\"20\" y=\"0\" width=\"20\" height=\"40\" fill=\"#00ff00\"/></svg>";

// What one test works with: a frame for the views and a temporary folder for their files. Points
// given to shows() count from the view's own corner, so a copy placed at x = 250 in the frame is
// still checked at x = 50.
struct ImageWorld {
    ImageWorld() : frame("image view", wxSize(500, 300)) { gui::wx::ensureImageHandlers(); }
    // The destructor's body runs before the members go, so the views are destroyed while the frame
    // and the folder still exist.
    ~ImageWorld() { frame.frame->DestroyChildren(); }

    // Returns null after recording a failure when the registry makes no such view. The x lets a
    // second view of the same width stand beside the first: 10 to 209 and 250 to 449 do not
    // overlap, which matters because pixels are read from the screen.
    BitmapView* make(int x = 10) {
        auto* view = dynamic_cast<BitmapView*>(ViewRegistry::instance().create(String("BitmapView"), frame.frame));
        EXPECT_NE(view, nullptr) << "registered as BitmapView";
        if (!view) return nullptr;
        view->SetSize(wxRect(wxPoint(x, 10), wxSize(200, 200)));
        // The tests expect white wherever the picture does not reach, so the background is set
        // here and not left to a default.
        view->backgroundSetting().setColour(gui::wx::toRgba(*wxWHITE));
        return view;
    }
    // A 400 x 100 picture: red left half, yellow right half.
    std::string widePng(const char* name) {
        wxImage image(400, 100);
        // The halves meet at column 200, which a 200 wide view shows at x = 100. The tests sample
        // x = 50 and x = 150, far from any blending at the seam.
        image.SetRGB(wxRect(0, 0, 200, 100), 255, 0, 0);
        image.SetRGB(wxRect(200, 0, 200, 100), 255, 255, 0);
        const std::string path = files.file(name);
        EXPECT_TRUE(image.SaveFile(fromNativePath(path), wxBITMAP_TYPE_PNG));
        return path;
    }
    // Waits (reading the screen at most every 50 ms) until the view's pixels
    // at the points have the colours; keeps the last screen as an artifact.
    bool shows(wxWindow* view, const std::vector<std::pair<wxPoint, wxColour>>& expected, const char* screenshot) {
        view->Refresh();
        // Starting one second in the past makes the first poll read the screen at once.
        auto last = std::chrono::steady_clock::now() - 1s;
        bool seen = false;
        const bool ok = testing_support::runLoopUntil([&] {
            // Between two reads the poll repeats the last result, and a match once seen ends the
            // wait.
            if (seen || std::chrono::steady_clock::now() - last < 50ms) return seen;
            last = std::chrono::steady_clock::now();
            testing_support::ScreenPixels pixels(view);
            // A match is assumed, and one wrong point takes it back.
            seen = true;
            for (const auto& [point, colour] : expected)
                if (pixels.at(point.x, point.y) != colour) seen = false;
            return seen;
        }, 5s);
#ifdef VORN_CONTROLS_SCREENSHOT_FOLDER
        // The capture is made afresh after the wait, also when the wait timed out, so a failure
        // leaves a picture to look at.
        wxFileName::Mkdir(VORN_CONTROLS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        testing_support::ScreenPixels(view).image().SaveFile(
            String(VORN_CONTROLS_SCREENSHOT_FOLDER) + L"/" + String(screenshot), wxBITMAP_TYPE_PNG);
#endif
        return ok;
    }
    // Saves the view and loads the file into a new one. The inner block closes the element and
    // then the document before the same path is opened for reading.
    BitmapView* roundTrip(BitmapView* from, const char* name) {
        const std::string path = files.file(name);
        {
            ArchiveXmlDoc out(String::FromUTF8(path.c_str()), Archive::Save);
            ArchiveElement root(out, L"view");
            from->serialize(out);
        }
        BitmapView* copy = make(250);
        ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
        EXPECT_TRUE(in.openChild(L"view"));
        // The same serialize() writes or reads depending on the mode the archive was opened with.
        copy->serialize(in);
        return copy;
    }

    testing_support::TestFrame frame;
    testing_support::TempFolder files{"image-view"};
};

TEST(BitmapView, APngAndAnSvgFromFilesShowScaledInTheView) {
    ImageWorld w;
    BitmapView* view = w.make();
    ASSERT_NE(view, nullptr);
    AutomationCallScope quiet;
    view->loadImage(String::FromUTF8(w.widePng("wide.png")));
    EXPECT_TRUE(quiet.text().empty()) << quiet.text();
    // Stretched with its aspect: 200 x 50, centred vertically.
    EXPECT_EQ(view->targetSize(), wxSize(200, 50));
    // The 50 rows left over from (200 - 50) / 2 = 75 cover y = 75 to 124, so y = 100 hits the
    // picture while y = 60 and y = 140 hit the background.
    EXPECT_TRUE(w.shows(view,
                        {{{50, 100}, *wxRED}, {{150, 100}, wxColour(255, 255, 0)}, {{100, 60}, *wxWHITE},
                         {{100, 140}, *wxWHITE}},
                        "image-view-png.png"));

    w.files.put("DRAWING.SVG", kBlueSquare);
    view->loadImage(String::FromUTF8(w.files.file("DRAWING.SVG")));
    EXPECT_TRUE(quiet.text().empty()) << quiet.text();
    EXPECT_FALSE(view->pictureSvg().empty()) << "read as SVG despite the capitals";
    // A square drawing fills the whole view, so even the corner point (5, 5) is blue and not
    // white.
    EXPECT_TRUE(w.shows(view, {{{50, 100}, *wxBLUE}, {{150, 100}, *wxGREEN}, {{5, 5}, *wxBLUE}},
                        "image-view-svg.png"));
}

TEST(BitmapView, ALayoutCarriesItsPicturesWhenTheFilesAreGone) {
    ImageWorld w;
    BitmapView* png = w.make();
    ASSERT_NE(png, nullptr);
    const std::string pngPath = w.widePng("gone.png");
    png->loadImage(String::FromUTF8(pngPath));
    // Moves the 200 x 50 picture to rows 0 to 49, so y = 10 is inside it and y = 100 is
    // background. The copy shows this only if the alignment was carried too.
    png->setVerticalAlignment(AlignStart);
    // Removed before saving, so the layout has to be written from the picture the view holds.
    ASSERT_EQ(std::remove(pngPath.c_str()), 0);
    AutomationCallScope quiet;
    BitmapView* copy = w.roundTrip(png, "png.ZolLayout");
    EXPECT_TRUE(quiet.text().empty()) << "no message for the missing file: " << quiet.text();
    EXPECT_TRUE(copy->hasPicture());
    EXPECT_EQ(copy->imagePath(), String(L"gone.png")) << "only the file's name is kept";
    EXPECT_EQ(copy->verticalAlignment(), int(AlignStart));
    EXPECT_TRUE(w.shows(copy, {{{50, 10}, *wxRED}, {{150, 10}, wxColour(255, 255, 0)}, {{100, 100}, *wxWHITE}},
                        "image-view-layout-png.png"));

    w.files.put("gone.svg", kBlueSquare);
    BitmapView* svg = w.make();
    svg->loadImage(String::FromUTF8(w.files.file("gone.svg")));
    // At its own size the drawing starts at x = 200 - 40 = 160, blue to 179 and green to 199; its
    // rows run from 80 to 119.
    svg->setStretch(false);
    svg->setHorizontalAlignment(AlignEnd);
    ASSERT_EQ(std::remove(w.files.file("gone.svg").c_str()), 0);
    BitmapView* svgCopy = w.roundTrip(svg, "svg.ZolLayout");
    EXPECT_EQ(svgCopy->pictureSvg(), std::string(kBlueSquare));
    EXPECT_FALSE(svgCopy->stretch());
    // Unstretched, 40 x 40 at the right edge, centred vertically.
    EXPECT_TRUE(w.shows(svgCopy, {{{170, 100}, *wxBLUE}, {{190, 100}, *wxGREEN}, {{100, 100}, *wxWHITE}},
                        "image-view-layout-svg.png"));
}

TEST(BitmapView, OnlyTheFirstDroppedFileLoads) {
    ImageWorld w;
    BitmapView* view = w.make();
    ASSERT_NE(view, nullptr);
    const std::string first = w.widePng("first.png");
    w.files.put("second.svg", kBlueSquare);
    auto* target = dynamic_cast<BitmapPanelFileDropTarget*>(view->GetDropTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->OnDragOver(5, 5, wxDragCopy), wxDragLink);
    wxArrayString dropped;
    // The names run against the order of the drop: "second.svg" is dropped first, so the test
    // tells list position from name and from the order of creation.
    dropped.Add(fromNativePath(w.files.file("second.svg")));
    dropped.Add(fromNativePath(first));
    EXPECT_TRUE(target->OnDropFiles(5, 5, dropped));
    EXPECT_EQ(view->imagePath(), String::FromUTF8(w.files.file("second.svg")));
    EXPECT_FALSE(view->pictureSvg().empty());
    EXPECT_FALSE(view->pictureBitmap().IsOk()) << "the second file was not read";
}

}  // namespace
}  // namespace vorn
