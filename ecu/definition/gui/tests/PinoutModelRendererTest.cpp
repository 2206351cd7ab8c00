#include "ecu/definition/gui/PinoutModelRenderer.h"

#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/PinoutTestPins.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <string>
#include <vector>

// GTK and its libraries keep allocations until exit that the leak checker
// reports; the sanitizer builds check these tests for everything else.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

using namespace vorncom;
using namespace vorncom::test;

namespace {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("ecu_definition_gui_tests", [] { return new wxApp; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxEntryCleanup(); }
};
[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr int kWidth = 160;
constexpr int kHeight = 40;

enum Pixel { White, Red, Blue, Other };

Pixel kindOf(const wxImage& image, int x, int y) {
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    if (r == 255 && g == 255 && b == 255) return White;
    if (r == 255 && g == 0 && b == 0) return Red;
    if (r == 0 && g == 0 && b == 255) return Blue;
    return Other;
}

class RendererTest : public ::testing::Test {
protected:
    RendererTest() : vyn(new Vyn), cal(new ExtensionCalibration(vyn.get())) {}
    void SetUp() override {
        pins.install();
        pins.setConnectors(1, 1, 1);
        model.setCalibration(cal.get());
    }
    void TearDown() override { setPinoutHooks(nullptr, nullptr); }

    // Draws cell (0, column) of the model into a white bitmap.
    wxImage drawn(const PinWire& wire, int column = PinoutModel::Wire, bool* swatch = nullptr) {
        pins.pins[0]->wireValue = wire;
        wxBitmap bitmap(kWidth, kHeight, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            PinoutModelRenderer renderer(&model);
            const bool drew = renderer.draw(dc, wxRect(0, 0, kWidth, kHeight),
                                            model.index(0, column, vorn::ModelIndex()), *wxWHITE);
            if (swatch) *swatch = drew;
            scale = vorn::gui::wx::dcScalePercent(dc);
            charHeight = dc.GetCharHeight();
        }
        return bitmap.ConvertToImage();
    }

    vorn::RefCountedGuardedPtr<Vyn> vyn;
    vorn::RefCountedGuardedPtr<ExtensionCalibration> cal;
    TestPinSource pins;
    PinoutModel model;
    int scale = 100;
    int charHeight = 0;
};

PinWire wireOf(std::vector<uint32_t> colours, int32_t pattern) {
    PinWire wire;
    wire.colours = std::move(colours);
    wire.pattern = pattern;
    return wire;
}

}  // namespace

TEST_F(RendererTest, SolidWireFillsACentredSwatchInsideTheMargins) {
    bool swatch = false;
    const wxImage image = drawn(wireOf({kRed}, PinWire::Solid), PinoutModel::Wire, &swatch);
    EXPECT_TRUE(swatch);
    const int margin = scale * 5 / 100;
    const int height = charHeight * 2 / 3;
    ASSERT_GT(margin, 1);
    ASSERT_LT(height, kHeight - 4);
    // The cell is background; the swatch sits between the margins, centred.
    EXPECT_EQ(kindOf(image, margin / 2, kHeight / 2), White);
    EXPECT_EQ(kindOf(image, kWidth - 1 - margin / 2, kHeight / 2), White);
    EXPECT_EQ(kindOf(image, kWidth / 2, 1), White);
    EXPECT_EQ(kindOf(image, kWidth / 2, kHeight - 2), White);
    EXPECT_EQ(kindOf(image, kWidth / 2, kHeight / 2), Red);
    EXPECT_EQ(kindOf(image, margin + 3, kHeight / 2), Red);
    // The outline contrasts with the white background.
    const int top = (kHeight - height) / 2;
    EXPECT_EQ(image.GetRed(kWidth / 2, top), 0);
    EXPECT_EQ(image.GetBlue(kWidth / 2, top), 0);
}

TEST_F(RendererTest, StripesFollowThePattern) {
    // Along the wire the colours repeat every half height; as a line they
    // are laid out once and the last one continues.
    auto runsDown = [&](const wxImage& image) {
        std::vector<Pixel> column;
        for (int y = 0; y < kHeight; ++y) {
            const Pixel p = kindOf(image, kWidth / 2, y);
            if ((p == Red || p == Blue) && (column.empty() || column.back() != p)) column.push_back(p);
        }
        return column;
    };
    {
        const std::vector<Pixel> column = runsDown(drawn(wireOf({kRed, kBlue}, PinWire::Longitudinal)));
        ASSERT_GE(column.size(), 3u);
        EXPECT_EQ(column[0], Red);
        EXPECT_EQ(column[1], Blue);
        EXPECT_EQ(column[2], Red);
    }
    EXPECT_EQ(runsDown(drawn(wireOf({kRed, kBlue}, PinWire::Line))), (std::vector<Pixel>{Red, Blue}));
    // Across the wire: the colours alternate along the row every half period.
    {
        const wxImage image = drawn(wireOf({kRed, kBlue}, PinWire::Transverse));
        int changes = 0;
        Pixel last = Other;
        for (int x = 0; x < kWidth; ++x) {
            const Pixel p = kindOf(image, x, kHeight / 2);
            if (p != Red && p != Blue) continue;
            if (last != Other && p != last) ++changes;
            last = p;
        }
        const int period = scale * 30 / 100;
        EXPECT_GE(changes, (kWidth - 2 * (scale * 5 / 100)) / period * 2 - 2);
    }
    // A solid pattern with two colours shows the first only.
    {
        const wxImage image = drawn(wireOf({kBlue, kRed}, PinWire::Solid));
        for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) EXPECT_NE(kindOf(image, x, kHeight / 2), Red) << x;
        EXPECT_EQ(kindOf(image, kWidth / 2, kHeight / 2), Blue);
    }
    // Diagonal stripes change along a row and along a column.
    {
        const wxImage image = drawn(wireOf({kRed, kBlue}, PinWire::Diagonal));
        bool red = false, blue = false;
        for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
            red |= kindOf(image, x, kHeight / 2) == Red;
            blue |= kindOf(image, x, kHeight / 2) == Blue;
        }
        EXPECT_TRUE(red && blue);
    }
}

TEST_F(RendererTest, CellsWithoutASwatchAreOnlyBackground) {
    bool swatch = true;
    wxImage image = drawn(wireOf({}, PinWire::Solid), PinoutModel::Wire, &swatch);
    EXPECT_TRUE(swatch);
    for (int x = 0; x < kWidth; x += 7) EXPECT_EQ(kindOf(image, x, kHeight / 2), White) << x;

    image = drawn(wireOf({kRed}, PinWire::Solid), PinoutModel::Pin, &swatch);
    EXPECT_FALSE(swatch);
    for (int x = 0; x < kWidth; x += 7) EXPECT_EQ(kindOf(image, x, kHeight / 2), White) << x;

    PinoutModelRenderer orphan(nullptr);
    wxBitmap bitmap(20, 10, 24);
    wxMemoryDC dc(bitmap);
    EXPECT_FALSE(orphan.draw(dc, wxRect(0, 0, 20, 10), model.index(0, PinoutModel::Wire, vorn::ModelIndex()), *wxWHITE));
}

TEST_F(RendererTest, ManyCalibrationChangesGiveOneChangeNotice) {
    int notices = 0;
    model.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++notices; });
    for (int i = 0; i < 10; ++i) cal->calibrationDataChanged(std::vector<ChangeDetail>{ChangeDetail(0x1000 + i, 1, 0)});
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return notices > 0; })) << "no change notice";
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(100));  // room for a second, which must not come
    EXPECT_EQ(notices, 1);

    // A model gone before the notice runs is left alone.
    int doomedNotices = 0;
    {
        vorn::RefCountedGuardedPtr<PinoutModel> doomed(new PinoutModel);
        doomed->setCalibration(cal.get());
        doomed->dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++doomedNotices; });
        cal->calibrationDataChanged(std::vector<ChangeDetail>{});
    }
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(doomedNotices, 0);
    EXPECT_EQ(notices, 2);
}
