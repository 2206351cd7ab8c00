// The pin-out view on a real window over the item grids' world, its pin-out
// given by an extension the calibration carries: the label without one, the
// rows and the drawing with one, pins lit for the grid's rows however the
// grid is sorted and rows picked by clicking pins, the drawing's fit read
// from its pixels, and the splitter's position in 96-DPI units.

#include "app/gui/instruments/PinoutView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/extension/ExtensionHooks.h"
#include "ecu/definition/gui/PinResolution.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <vector>

using vorn::PinoutView;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

// One connector of one section: its outline and two pins, "B2" left of
// "A1" (so sorting by name turns their order round).
const char* kPinout = R"J({default_pin: {size: [2, 2], shape: "circle"},
  connectors: {id: "J1", pos: [0, 0], size: [%W%, 20], sections: {id: "S", pin_offset: [5, 5],
    diagram: {shape: "rect", pos: [0, 0], size: [40, 20], stroke_width: 1},
    pins: [{id: "B2", func: "Ign", pos: [0, 0], shape: "rect", size: [8, 8]},
           {id: "A1", func: "Inj", pos: [20, 0], shape: "rect", size: [8, 8]}]}}})J";

std::string pinout(int width) {
    std::string text = kPinout;
    text.replace(text.find("%W%"), 3, std::to_string(width));
    return text;
}

struct PinoutWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"pinout", wxSize(600, 300)};
    PinoutView* view = nullptr;

    PinoutWorld() {
        appSettings();
        // The program's start-up: calibrations read their extensions, and the
        // pin-out model lists their pins and drawings.
        vorncom::installCalibrationExtensionHooks();
        vorncom::installPinHooks();
        view = new PinoutView(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    ~PinoutWorld() { frame.frame->DestroyChildren(); }

    void giveExtension(int width) {
        world.calibration->setExtensionSources({vorncom::ExtensionSource{String(L"pins.edx"), String(), pinout(width)}});
    }
    // The pin names of the grid's rows, top to bottom.
    std::vector<std::string> shownPins() {
        std::vector<std::string> out;
        vorn::Model* shown = view->grid()->model();
        for (int row = 0; row < shown->rowCount(vorn::rootIndex()); ++row)
            out.push_back(vorn::toStdString(shown->text(shown->index(row, 0, vorn::rootIndex()), vorn::DisplayRole)));
        return out;
    }
    static const PinoutView::Hit* find(const std::vector<PinoutView::Hit>& hits, const std::string& name) {
        for (const PinoutView::Hit& h : hits)
            if (h.name == name) return &h;
        return nullptr;
    }
    // Where the pin is on the screen, as the last paint put it.
    const PinoutView::Hit* hit(const std::string& name) { return find(view->hits(), name); }
};

bool near(const wxColour& a, unsigned char r, unsigned char g, unsigned char b, int tolerance = 40) {
    return std::abs(a.Red() - r) <= tolerance && std::abs(a.Green() - g) <= tolerance &&
           std::abs(a.Blue() - b) <= tolerance;
}

// Whether a pixel inside the rectangle (grown by one) has the colour.
bool showsColour(const wxImage& image, const PinoutView::Hit& h, const wxColour& colour) {
    for (int y = h.y - 1; y <= h.y + h.height + 1; ++y)
        for (int x = h.x - 1; x <= h.x + h.width + 1; ++x) {
            if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) continue;
            if (near(colour, image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))) return true;
        }
    return false;
}

// The smallest rectangle holding every pixel that differs from the
// background.
wxRect drawnArea(const wxImage& image, const wxColour& background) {
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (!near(background, image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), 8)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

TEST(PinoutView, IsRegisteredAndWithoutAPinoutShowsOnlyTheLabel) {
    PinoutWorld w;
    wxWindow* made = vorn::ViewRegistry::instance().create(String("PinoutView"), static_cast<wxWindow*>(w.frame.frame));
    ASSERT_NE(dynamic_cast<PinoutView*>(made), nullptr);
    made->Destroy();
    w.view->setSession(&w.session);
    EXPECT_FALSE(w.view->showsPinout());
    EXPECT_TRUE(w.view->noPinoutLabel()->IsShown());
    EXPECT_FALSE(w.view->splitter()->IsShown());
    EXPECT_EQ(w.view->noPinoutLabel()->label()->GetLabel(), "No pinout information available");
    EXPECT_FALSE(w.view->noPinoutLabel()->GetToolTipText().empty());
    EXPECT_TRUE(w.view->icon().hasSource());

    // An extension with connectors arrives: the grid and the drawing.
    w.giveExtension(40);
    ASSERT_TRUE(runLoopUntil([&] { return w.view->showsPinout(); }));
    EXPECT_FALSE(w.view->noPinoutLabel()->IsShown());
    EXPECT_EQ(w.shownPins(), (std::vector<std::string>{"B2", "A1"}));
}

TEST(PinoutView, TheGridsRowsLightTheirPinsAndAClickedPinSelectsItsRowHoweverTheGridIsSorted) {
    PinoutWorld w;
    w.giveExtension(40);
    w.view->setSession(&w.session);
    ASSERT_TRUE(w.view->showsPinout());
    const wxColour highlight = vorn::gui::wx::themeColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour text = vorn::gui::wx::themeColour(wxSYS_COLOUR_WINDOWTEXT);
    ASSERT_FALSE(near(highlight, text.Red(), text.Green(), text.Blue()));
    struct Case {
        const char* name;
        vorn::ModelSortMode mode;
        std::vector<std::string> order;
    };
    for (const Case& c : {Case{"unsorted", vorn::SortNone, {"B2", "A1"}}, Case{"up", vorn::SortAscending, {"A1", "B2"}},
                          Case{"down", vorn::SortDescending, {"B2", "A1"}}}) {
        SCOPED_TRACE(c.name);
        w.view->sortProxy()->setSort(0, c.mode);
        ASSERT_EQ(w.shownPins(), c.order);
        // The grid's first row, whichever pin it shows, lights that pin.
        w.view->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0)));
        ASSERT_EQ(w.view->selectedPins(), (std::unordered_set<std::string>{c.order[0]}));
        std::vector<PinoutView::Hit> drawn;
        const wxImage image = w.view->renderDrawing(wxSize(400, 200), &drawn);
        const PinoutView::Hit* lit = PinoutWorld::find(drawn, c.order[0]);
        const PinoutView::Hit* plain = PinoutWorld::find(drawn, c.order[1]);
        ASSERT_TRUE(lit && plain);
        EXPECT_TRUE(showsColour(image, *lit, highlight));
        EXPECT_FALSE(showsColour(image, *plain, highlight));
        EXPECT_TRUE(showsColour(image, *plain, text));
    }

#ifdef VORN_INSTRUMENTS_SCREENSHOT_FOLDER
    wxFileName::Mkdir(VORN_INSTRUMENTS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    w.view->renderDrawing(wxSize(400, 200))
        .SaveFile(wxString(VORN_INSTRUMENTS_SCREENSHOT_FOLDER) + "/pinout-drawing.png", wxBITMAP_TYPE_PNG);
#endif

    // Both rows selected: both pins lit.
    w.view->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0), vorn::ModelIndex(1, 0)));
    EXPECT_EQ(w.view->selectedPins().size(), 2u);

    // A click on the drawn pin "A1" makes its row the grid's only one. The
    // images made above leave the screen's hit list alone: the click goes
    // where the paint put the pin. An image of another size did replace it
    // once, and a click at that image's place then missed the pin.
    w.view->sortProxy()->setSort(0, vorn::SortDescending);
    ASSERT_TRUE(runLoopUntil([&] { return w.view->drawing()->IsShownOnScreen() && w.hit("A1"); }));
    std::vector<PinoutView::Hit> offScreen;
    w.view->renderDrawing(wxSize(123, 77), &offScreen);
    const PinoutView::Hit* elsewhere = PinoutWorld::find(offScreen, "A1");
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_NE(elsewhere->x, w.hit("A1")->x) << "the screen's hit list is the paint's, not the image's";
    const PinoutView::Hit a1 = *w.hit("A1");
    const wxPoint centre = w.view->drawing()->ClientToScreen(wxPoint(a1.x + a1.width / 2, a1.y + a1.height / 2));
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    mouse.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return w.view->selectedPins() == std::unordered_set<std::string>{"A1"}; }));
    std::vector<int> rows;
    w.view->grid()->selection().rows(rows);
    EXPECT_EQ(rows, std::vector<int>{1}) << "the sorted grid's row of A1";
    w.view->grid()->rootSelection().rows(rows);
    EXPECT_EQ(rows, std::vector<int>{1}) << "the pin-out model's row of A1";
}

TEST(PinoutView, TheDrawingKeepsItsAspectCentredInsideTheMarginAndABoxWithoutWidthIsNotScaled) {
    PinoutWorld w;
    w.giveExtension(40);
    w.view->setSession(&w.session);
    const wxColour background = vorn::gui::wx::themeColour(wxSYS_COLOUR_WINDOW);
    const int margin = vorn::gui::wx::dpiScalePercent(w.view) / 10;
    for (const wxSize size : {wxSize(400, 160), wxSize(200, 400), wxSize(600, 300)}) {
        SCOPED_TRACE(size.x);
        const wxRect drawn = drawnArea(w.view->renderDrawing(size), background);
        ASSERT_FALSE(drawn.IsEmpty());
        // The outline is 40 by 20: twice as wide as high.
        EXPECT_NEAR(double(drawn.width) / double(drawn.height), 2.0, 0.05);
        // Centred, and touching the margin on the side that limits it.
        EXPECT_NEAR(drawn.x, size.x - drawn.GetRight() - 1, 2);
        EXPECT_NEAR(drawn.y, size.y - drawn.GetBottom() - 1, 2);
        EXPECT_TRUE(std::abs(drawn.x - margin) <= 1 || std::abs(drawn.y - margin) <= 1)
            << drawn.x << "," << drawn.y << " margin " << margin;
    }

    w.giveExtension(0);
    ASSERT_TRUE(runLoopUntil([&] { return w.view->model().diagram() != nullptr; }));
    std::vector<PinoutView::Hit> drawn;
    w.view->renderDrawing(wxSize(400, 200), &drawn);
    const PinoutView::Hit* a1 = PinoutWorld::find(drawn, "A1");
    ASSERT_NE(a1, nullptr);
    // At its diagram place: pin offset 5, 5 plus its own 20, 0; 8 by 8.
    EXPECT_EQ(a1->x, 25);
    EXPECT_EQ(a1->y, 5);
    EXPECT_EQ(a1->width, 8);
    EXPECT_EQ(a1->height, 8);
}

TEST(PinoutView, TheSplitterPositionIsKeptInDpAndTheLayoutKeepsItWithTheColumns) {
    PinoutWorld w;
    w.giveExtension(40);
    w.view->setSession(&w.session);
    vorn::PropertyModel properties;
    w.view->defineProperties(properties);
    vorn::Property* split = properties.findProperty(String("split_dp"));
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->label(), String(L"Splitter Position"));
    const int scale = vorn::gui::wx::dpiScalePercent(w.view);
    EXPECT_NEAR(w.view->splitDp(), 200.0, 1.0) << "the sash starts at 200 dp";
    split->setValue(String(L"150"));
    int sash = 0;
    w.view->splitter()->getSashPosition(&sash, nullptr);
    EXPECT_EQ(sash, 150 * scale / 100) << "pixels at the screen's scale";
    EXPECT_NEAR(w.view->splitDp(), 150.0, 100.0 / scale);

    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        w.view->serialize(writer);
    }
    String text;
    writer.toString(text, false);
    EXPECT_NE(text.Find("<columns"), wxNOT_FOUND) << vorn::toStdString(text);
    auto* back = new PinoutView(w.frame.frame);
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(text);
    {
        vorn::ArchiveElement root(reader, L"view");
        back->serialize(reader);
    }
    EXPECT_NEAR(back->splitDp(), 150.0, 100.0 / scale);
}
