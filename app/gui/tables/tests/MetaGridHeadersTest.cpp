// The older cell grid on the framework grid over the fixture map (16 x 12
// cells, X axis following "RPM", Y axis following "Load"), with its axis
// header strips: sizes and scrolling kept in step both ways without echo,
// rotated titles and five-pixel gauges, no scroll bar in a strip, the
// subtitle only for a one-axis object, the style names and header sizes in
// its archive, and what reaches the screen.
#include "app/gui/tables/AxisHeader.h"
#include "app/gui/tables/MetaGrid.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/FollowEcuHandler.h"
#include "app/base/graphs/GridStyleFlags.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Gradient.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/chart/RotatedLabel.h"
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <cmath>

#include <wx/filename.h>
#include <wx/image.h>

#include <chrono>
#include <regex>

using tables_gui_test::TableWindowsWorld;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

struct HeaderWorld {
    TableWindowsWorld world;
    vorn::testing_support::TestFrame frame;
    MetaGrid* grid = nullptr;

    explicit HeaderWorld(int style = kMetaGridStyleDisplayAxes, wxSize size = wxSize(420, 300))
        : frame("meta grid headers", size) {
        grid = new MetaGrid(frame.frame, 0, style);
        grid->SetSize(frame.frame->GetClientSize());
        grid->setModel(world.model(world.fuel));
        grid->layoutNow();
        runLoopUntil([this] { return grid->IsShownOnScreen(); });
        settle();
    }
    void settle() {
        // Posted layout passes run, then the sizes are as the grid left them.
        runLoopUntil([] { return !wxTheApp->HasPendingEvents(); });
        grid->layoutNow();
        grid->relayout();
    }
    AxisHeaderWindow* x() const { return grid->xHeader() ? grid->xHeader()->headerWindow() : nullptr; }
    AxisHeaderWindow* y() const { return grid->yHeader() ? grid->yHeader()->headerWindow() : nullptr; }
};

int viewStartX(wxScrollHelperBase* w) {
    int x = 0, y = 0;
    w->GetViewStart(&x, &y);
    return x;
}
int viewStartY(wxScrollHelperBase* w) {
    int x = 0, y = 0;
    w->GetViewStart(&x, &y);
    return y;
}

String xmlOf(MetaGrid& grid) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"grid");
        grid.serialize(writer);
    }
    String xml;
    writer.toString(xml, false);
    return xml;
}

int distance(const wxColour& a, const wxColour& b) {
    return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue());
}

}  // namespace

TEST(MetaGridHeaders, TheAxesGetStripsWhoseCellsFollowTheGridsColumnsAndRows) {
    HeaderWorld w;
    AxisHeaderWindow* x = w.x();
    AxisHeaderWindow* y = w.y();
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->GetLabel(), "X Axis");
    EXPECT_EQ(y->GetLabel(), "Y Axis");
    EXPECT_EQ(x->headerOrientation(), wxHORIZONTAL);
    EXPECT_EQ(y->headerOrientation(), wxVERTICAL);
    // The framework grid places the strips: above and to the left of the cells.
    EXPECT_EQ(w.grid->columnHeader(), w.grid->xHeader());
    EXPECT_EQ(w.grid->rowHeader(), w.grid->yHeader());
    EXPECT_EQ(w.grid->xHeader()->count(), w.grid->columnCount());
    EXPECT_EQ(w.grid->yHeader()->count(), w.grid->rowCount());
    EXPECT_EQ(w.grid->columnCount() * w.grid->rowCount(), 16 * 12);
    EXPECT_GT(x->GetPosition().x, 0) << "beside the row strip";
    EXPECT_GT(y->GetPosition().y, 0) << "below the column strip";

    // The breakpoint cells are as wide (high) as the grid's columns (rows).
    EXPECT_EQ(x->grid()->columnAxis()->size(3), w.grid->columnAxis()->size(3));
    EXPECT_EQ(y->grid()->rowAxis()->size(5), w.grid->rowAxis()->size(5));
    // The vertical strip shows its breakpoints down one column.
    EXPECT_EQ(y->grid()->columnCount(), 1);
    EXPECT_EQ(x->grid()->rowCount(), 1);

    // Resizing a breakpoint column resizes the grid's column, and the reverse
    // through the header handle, without an endless exchange.
    w.grid->setColWidth(2, 70.0f);
    EXPECT_EQ(int(x->grid()->columnAxis()->size(2)), 70);
    x->grid()->setColWidth(4, 55.0f);
    x->grid()->columnResized(4, 55);
    EXPECT_EQ(int(w.grid->columnAxis()->size(4)), 55);
    EXPECT_EQ(int(x->grid()->columnAxis()->size(4)), 55);

    // No scroll bar in either strip: its grid is one bar larger than the
    // panel that clips it.
    EXPECT_GT(x->grid()->GetSize().y, x->innerPanel()->GetClientSize().y);
    EXPECT_GT(y->grid()->GetSize().x, y->innerPanel()->GetClientSize().x);
    EXPECT_FALSE(x->grid()->HasScrollbar(wxHORIZONTAL) && x->grid()->GetScrollThumb(wxHORIZONTAL) > 0 &&
                 x->grid()->IsScrollbarShown(wxHORIZONTAL));
}

TEST(MetaGridHeaders, ScrollingEitherSideScrollsTheOtherWithoutEcho) {
    HeaderWorld w(kMetaGridStyleDisplayAxes, wxSize(260, 200));
    AxisHeaderWindow* x = w.x();
    AxisHeaderWindow* y = w.y();
    ASSERT_TRUE(x && y);
    int unitX = 0, unitY = 0;
    w.grid->GetScrollPixelsPerUnit(&unitX, &unitY);
    ASSERT_GT(unitX, 0);

    // The grid scrolls: both strips follow, and the strips' own scrolled
    // signals do not scroll the grid back.
    int echoes = 0;
    vorn::SignalConnection counter = x->grid()->scrolled.connect([&](int, int) { echoes += x->syncing() ? 0 : 1; });
    w.grid->Scroll(4, 3);
    runLoopUntil([&] { return viewStartX(w.grid) == 4; });
    EXPECT_EQ(viewStartX(w.grid), 4);
    EXPECT_EQ(viewStartY(w.grid), 3);
    int sx = 0, sy = 0;
    x->grid()->scrollPosition(sx, sy);
    EXPECT_EQ(sx, 4 * unitX);
    y->grid()->scrollPosition(sx, sy);
    EXPECT_EQ(sy, 3 * unitY);
    EXPECT_EQ(echoes, 0);
    counter.disconnect();

    // A strip scrolls (the user drags across it): the grid follows along the
    // strip's direction and keeps the other.
    x->grid()->Scroll(1, 0);
    runLoopUntil([&] { return viewStartX(w.grid) == 1; });
    EXPECT_EQ(viewStartX(w.grid), 1);
    EXPECT_EQ(viewStartY(w.grid), 3);
    y->grid()->Scroll(0, 6);
    runLoopUntil([&] { return viewStartY(w.grid) == 6; });
    EXPECT_EQ(viewStartY(w.grid), 6);
    EXPECT_EQ(viewStartX(w.grid), 1);
}

TEST(MetaGridHeaders, StripsHaveRotatedTitlesFivePixelGaugesAndTheSubtitleOnlyForOneAxis) {
    HeaderWorld w;
    AxisHeaderWindow* x = w.x();
    AxisHeaderWindow* y = w.y();
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->title()->angle(), 0);
    EXPECT_EQ(y->title()->angle(), 90);
    // Both axes follow a channel: the gauges show.
    ASSERT_TRUE(x->gauge()->IsShown());
    ASSERT_TRUE(y->gauge()->IsShown());
    EXPECT_EQ(x->gauge()->GetSize().y, 5);
    EXPECT_EQ(y->gauge()->GetSize().x, 5);
    // With the axes shown the grid's columns run along model axis 1 (Load),
    // its rows along axis 0 (RPM).
    EXPECT_TRUE(x->titleText().starts_with(L"Load")) << x->titleText().ToStdString();
    EXPECT_TRUE(y->titleText().starts_with(L"RPM")) << y->titleText().ToStdString();
    EXPECT_EQ(w.grid->columnCount(), 12);
    EXPECT_EQ(w.grid->rowCount(), 16);
    // A map has two axes: no subtitle.
    EXPECT_EQ(x->subtitle(), nullptr);
    EXPECT_EQ(y->subtitle(), nullptr);
    // The strip's grid shows no position box or trails of its own.
    EXPECT_TRUE(x->grid()->isHeaderGrid());
    EXPECT_FALSE(x->grid()->positionBoxShown());
    EXPECT_TRUE(w.grid->positionBoxShown());
    x->grid()->setPositionBoxMode(1);
    EXPECT_TRUE(x->grid()->positionBoxShown());

    // The grid follows both axis inputs; a strip's grid follows none.
    EXPECT_EQ(w.grid->follower()->axisCount(), 2);
    EXPECT_EQ(x->grid()->follower()->axisCount(), 0);

    // A live Load value (axis 1) moves the column strip's gauge to the middle
    // of its twelve breakpoints 10 .. 120; the row strip's stays.
    FollowUpdate update;
    update.axis = 1;
    update.value = vorncom::Var(65.0);
    w.grid->followValue(update);
    EXPECT_NEAR(x->gauge()->position(), 0.5, 0.01);
    EXPECT_LT(y->gauge()->position(), 0.0);
}

TEST(MetaGridHeaders, TheGaugeMarksTheBreakpointsCellGreenOnItAndRedHalfWayAndRepaintsOnlyForANewSite) {
    HeaderWorld w;
    AxisHeaderWindow* x = w.x();
    ASSERT_TRUE(x);
    AxisHeaderGauge* gauge = x->gauge();
    const wxSize size = gauge->GetClientSize();
    ASSERT_GT(size.x, 100);
    gauge->setSite(-1, 0.0, x->count());
    const wxImage empty = gauge->render(size).ConvertToImage();
    const wxColour strip(empty.GetRed(size.x / 2, 4), empty.GetGreen(size.x / 2, 4), empty.GetBlue(size.x / 2, 4));
    // Load breakpoints 10 .. 120: 70 is breakpoint 6 itself, 72.5 a quarter
    // beyond it, 75 half-way to the next.
    const struct {
        double load;
        double fraction;
        wxColour colour;
    } cases[] = {
        {70.0, 0.0, wxColour(0, 255, 0)},
        {72.5, 0.25, wxColour(255, 255, 0)},
        {67.5, -0.25, wxColour(255, 255, 0)},
    };
    const wxRect cell = x->grid()->cellRect(0, 6);
    const int cellStart = gauge->ScreenToClient(x->grid()->ClientToScreen(cell.GetTopLeft())).x;
    for (const auto& c : cases) {
        FollowUpdate update;
        update.axis = 1;
        update.value = vorncom::Var(c.load);
        w.grid->followValue(update);
        ASSERT_EQ(gauge->siteIndex(), 6) << c.load;
        const wxImage image = gauge->render(size).ConvertToImage();
        const int centre = int(std::lround(cellStart + cell.width * (c.fraction + 0.5)));
        const auto at = [&](int px, int py) { return wxColour(image.GetRed(px, py), image.GetGreen(px, py), image.GetBlue(px, py)); };
        // Below the lit edge the marker is its plain colour, five wide.
        EXPECT_EQ(at(centre, 3), c.colour) << c.load;
        EXPECT_EQ(at(centre - 2, 4), c.colour) << c.load;
        EXPECT_EQ(at(centre + 2, 4), c.colour) << c.load;
        EXPECT_EQ(at(centre + 4, 4), strip) << c.load;
        EXPECT_EQ(at(centre - 4, 4), strip) << c.load;
        EXPECT_NE(at(centre, 0), c.colour) << "the marker's lit edge";
        if (c.fraction == 0.0) {
            const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
            wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
            image.SaveFile(folder + "/axis-gauge-marker.png", wxBITMAP_TYPE_PNG);
        }
    }
    EXPECT_EQ(AxisHeaderGauge::markerColour(0.5), wxColour(255, 0, 0));
    EXPECT_EQ(AxisHeaderGauge::markerColour(-0.5), wxColour(255, 0, 0));
    // The same site again asks for no repaint; another one does.
    EXPECT_FALSE(gauge->setSite(6, -0.25, x->count()));
    EXPECT_TRUE(gauge->setSite(7, -0.25, x->count()));
    EXPECT_TRUE(gauge->setSite(-1, 0.0, x->count()));
    EXPECT_FALSE(gauge->setSite(-3, 0.4, x->count())) << "no site is no site";
    const wxImage none = gauge->render(size).ConvertToImage();
    for (int px = 0; px < size.x; px += 7)
        EXPECT_EQ(wxColour(none.GetRed(px, 4), none.GetGreen(px, 4), none.GetBlue(px, 4)), strip) << px;
}

TEST(MetaGridHeaders, WithoutTheAxesStyleThereAreNoStripsAndNoAxisElements) {
    HeaderWorld w(0);
    EXPECT_EQ(w.grid->xHeader(), nullptr);
    EXPECT_EQ(w.grid->yHeader(), nullptr);
    EXPECT_EQ(w.grid->columnHeader(), nullptr);
    const String xml = xmlOf(*w.grid);
    EXPECT_EQ(xml.find(L"xaxis"), String::npos) << xml.ToStdString();
    EXPECT_EQ(xml.find(L"yaxis"), String::npos);
    // The map is shown with axis 0 along the columns.
    EXPECT_EQ(w.grid->columnCount(), 16);
    EXPECT_EQ(w.grid->rowCount(), 12);

    // Turning the style on makes both strips; off again destroys them.
    w.grid->setStyle(kMetaGridStyleDisplayAxes | kMetaGridStyleAutoSize);
    ASSERT_NE(w.grid->xHeader(), nullptr);
    wxWeakRef<wxWindow> strip(w.grid->xHeader()->window());
    w.grid->setStyle(0);
    EXPECT_EQ(w.grid->xHeader(), nullptr);
    runLoopUntil([&] { return !strip; });
    EXPECT_FALSE(strip);
}

TEST(MetaGridHeaders, TheArchiveKeepsStyleNamesOrientationAndStripSizes) {
    HeaderWorld w(kMetaGridStyleDisplayAxes | kMetaGridStyleAutoSize);
    ASSERT_TRUE(w.x() && w.y());
    w.y()->SetSize(wxSize(77, w.y()->GetSize().y));
    w.x()->SetSize(wxSize(w.x()->GetSize().x, 41));
    const String xml = xmlOf(*w.grid);
    const std::string text = xml.ToStdString();
    EXPECT_NE(text.find("MetaGridStyleDisplayAxes|MetaGridStyleAutoSize"), std::string::npos) << text;
    const size_t yAt = text.find("<yaxis");
    const size_t xAt = text.find("<xaxis");
    ASSERT_NE(yAt, std::string::npos) << text;
    ASSERT_NE(xAt, std::string::npos);
    EXPECT_LT(yAt, xAt) << "the Y strip first";
    EXPECT_NE(text.find("77", yAt), std::string::npos);
    EXPECT_NE(text.find("41", xAt), std::string::npos);
    EXPECT_NE(text.find("<grid", yAt), std::string::npos) << "the strip's grid archives itself";

    // Read into a fresh grid without the model reference (which needs the
    // application's session): the style and the sizes come back and reach
    // the strips once the map is bound.
    const std::string noModel = std::regex_replace(text, std::regex("<model>[\\s\\S]*?</model>"), "");
    vorn::testing_support::TestFrame frame("read back", wxSize(420, 300));
    auto* other = new MetaGrid(frame.frame, 0, 0);
    {
        vorn::ArchiveXml reader(vorn::Archive::Load);
        reader.fromString(String(noModel.c_str()));
        vorn::ArchiveElement root(reader, L"grid");
        other->serialize(reader);
    }
    EXPECT_EQ(other->style(), kMetaGridStyleDisplayAxes | kMetaGridStyleAutoSize);
    EXPECT_EQ(other->headerSize(1), 77);
    EXPECT_EQ(other->headerSize(0), 41);
    other->setModel(w.world.model(w.world.fuel));
    ASSERT_TRUE(other->yHeader() && other->xHeader());
    EXPECT_EQ(other->yHeader()->size().x, 77);
    EXPECT_EQ(other->xHeader()->size().y, 41);

    // Unknown words and spaces in the style are ignored; an archived size of
    // -1 leaves the strip at its own size.
    const std::string odd = std::regex_replace(
        std::regex_replace(noModel, std::regex("MetaGridStyleDisplayAxes\\|MetaGridStyleAutoSize"),
                           "MetaGridStyleAutoSize | Bogus | MetaGridStyleDisplayAxes"),
        std::regex("\"77\""), "\"-1\"");
    auto* third = new MetaGrid(frame.frame, 0, 0);
    {
        vorn::ArchiveXml reader(vorn::Archive::Load);
        reader.fromString(String(odd.c_str()));
        vorn::ArchiveElement root(reader, L"grid");
        third->serialize(reader);
    }
    EXPECT_EQ(third->style(), 5);
    EXPECT_EQ(third->headerSize(1), -1);
}

TEST(MetaGridHeaders, ItIsRegisteredAndItsStripsReachTheScreen) {
    wxWindow* made = nullptr;
    {
        vorn::testing_support::TestFrame frame("registry", wxSize(200, 100));
        made = vorn::ViewRegistry::instance().create(String(L"MetaGrid"), frame.frame);
        ASSERT_NE(dynamic_cast<MetaGrid*>(made), nullptr);
        EXPECT_EQ(static_cast<MetaGrid*>(made)->style(), 0);
        EXPECT_EQ(static_cast<MetaGrid*>(made)->kind(), 0);
    }

    HeaderWorld w(kMetaGridStyleDisplayAxes, wxSize(520, 360));
    w.grid->setColourMode(1);
    // The strips' breakpoints are coloured by the axis gradient.
    const vorn::ColourRgba pale{200, 230, 200, 255};
    w.grid->setAxisGradient(vorn::SmartGradient(vorn::Gradient(vorn::SmartColour(pale), vorn::SmartColour(pale))));
    AxisHeaderWindow* x = w.x();
    ASSERT_TRUE(x);
    MetaGrid* strip = x->grid();
    const wxRect breakpoint = strip->clientCellRect(0, 2);
    const wxPoint inBreakpoint = strip->viewport()->ClientToScreen(wxPoint(breakpoint.x + 2, breakpoint.y + 2));
    const wxColour axisBackground = vorn::gui::wx::toWxColour(vorn::SmartColour(String(L"Preferences/GridAxisBackground")));
    const wxColour solid = vorn::gui::wx::toWxColour(vorn::SmartColour(String(L"Preferences/GridSolidBgColour")));
    // The title band of the X strip, and a cell of the grid.
    const wxPoint band = x->GetScreenPosition() + wxPoint(x->GetSize().x - 3, 1);
    const wxRect cell = w.grid->clientCellRect(1, 1);
    const wxPoint inCell = w.grid->viewport()->ClientToScreen(wxPoint(cell.x + 2, cell.y + 2));
    const wxRect all = w.grid->GetScreenRect();
    bool ok = false;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    runLoopUntil([&] {
        if (ok || std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return ok;
        last = std::chrono::steady_clock::now();
        vorn::testing_support::ScreenPixels pixels(all);
        if (!pixels.ok()) return false;
        const wxColour b = pixels.at(band.x - all.x, band.y - all.y);
        const wxColour c = pixels.at(inCell.x - all.x, inCell.y - all.y);
        const wxColour p = pixels.at(inBreakpoint.x - all.x, inBreakpoint.y - all.y);
        ok = distance(b, axisBackground) < 10 && distance(c, solid) < 10 &&
             distance(p, vorn::gui::wx::toWxColour(pale)) < 10;
        return ok;
    });
    EXPECT_TRUE(ok) << "strip title band, breakpoint cell and solid cell";
    const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(vorn::testing_support::ScreenPixels(all).image().SaveFile(folder + "/meta-grid-headers.png",
                                                                          wxBITMAP_TYPE_PNG));
}

TEST(MetaGridHeaders, TheStripsFontPropertiesKeepWholePointsAndDefaultFollowsThePreference) {
    HeaderWorld w;
    AxisHeaderWindow* x = w.x();
    ASSERT_TRUE(x);
    std::shared_ptr<vorn::PropertyModel> properties = x->propertyModel();
    ASSERT_TRUE(properties);
    vorn::Property* size = properties->findProperty(String("font_size"));
    vorn::Property* minimum = properties->findProperty(String("min_font_size"));
    vorn::Property* automatic = properties->findProperty(String("auto_font_size"));
    vorn::Property* places = properties->findProperty(String("decimal_places"));
    ASSERT_TRUE(size && minimum && automatic && places);

    size->setValue(String("13.7"));
    EXPECT_DOUBLE_EQ(x->grid()->fontSize(), 13.0);
    size->setValue(String("12.996"));
    EXPECT_DOUBLE_EQ(x->grid()->fontSize(), 13.0) << "rounded to two places first";
    minimum->setValue(String("9.4"));
    EXPECT_DOUBLE_EQ(x->grid()->minimumFontSize(), 9.0);

    UserSettings& user = appSettings().user;
    const vorn::YesNoDefault saved = user.autoSizeGrids;
    user.autoSizeGrids = vorn::YesNoDefaultDefault;
    x->setAutoFontSizeSetting(vorn::YesNoDefaultNo);
    EXPECT_FALSE(x->grid()->autoFontSize());
    x->setAutoFontSizeSetting(vorn::YesNoDefaultDefault);
    EXPECT_TRUE(x->grid()->autoFontSize()) << "a preference of Default counts as Yes";
    user.autoSizeGrids = vorn::YesNoDefaultNo;
    x->setAutoFontSizeSetting(vorn::YesNoDefaultDefault);
    EXPECT_FALSE(x->grid()->autoFontSize());
    user.autoSizeGrids = saved;

    places->setValue(String("2"));
    EXPECT_EQ(x->grid()->decimalPlaces(), 2);
}
