/*
 * Tests two helpers of the set-value window that need no window: the text describing the selected
 * sites and the placement of the window beside them. The description takes axis labels and
 * breakpoints from the model and manages with bare indices when there is none. The placement is
 * plain rectangle arithmetic within one display. Both tests are tables of named cases, so a
 * failure tells which situation broke.
 */
#include "app/base/tables/SetValueLayout.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/tests/TablesFixture.h"

#include <gtest/gtest.h>

using set_value::ScreenRect;
using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorn::ModelSelection;

namespace {

// Converts to a standard string so that the expected texts can be joined with + and are readable
// in a failure message.
std::string utf8(const vorn::String& text) { return std::string(text.utf8_str()); }

// Both corners belong to the box, so equal corners select one site.
ModelSelection box(int row0, int column0, int row1, int column1) {
    ModelSelection s;
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c) s.add(ModelIndex(r, c));
    return s;
}

}  // namespace

TEST(SetValueLayout, DescriptionOfTheSelectedSites) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);    // X 500 by 500 over "RPM", Y 10 by 10 over "Load"
    IMetaObjectModel* boost = world.model(world.boost);  // one axis of breakpoints
    ModelSelection scattered = box(1, 1, 1, 2);
    scattered.add(ModelIndex(3, 3));
    ModelSelection withWholeRow(ModelIndex(2, 2));
    // A column of -1 stands for the whole row. Such an index has no single site to name, so the
    // selection must be described as multiple sites.
    withWholeRow.add(ModelIndex(4, -1));
    // Column 3 on an axis starting at 500 in steps of 500 is 2000, and row 2 on one starting at 10
    // in steps of 10 is 30. The rectangle's far corner, row 5 and column 7, gives 60 and 4000 in
    // the same way.
    const std::string x3 = utf8(fuel->axisLabel(0)) + ": 2000", y2 = utf8(fuel->axisLabel(1)) + ": 30";
    struct Case {
        const char* name;
        IMetaObjectModel* model;
        ModelSelection selection;
        std::string text;
    } const cases[] = {
        {"nothing", fuel, ModelSelection(), ""},
        {"one site", fuel, ModelSelection(ModelIndex(2, 3)), x3 + "\n" + y2},
        {"rectangle", fuel, box(2, 3, 5, 7),
         "From:\n" + x3 + "\n" + y2 + "\n\nTo:\n" + utf8(fuel->axisLabel(0)) + ": 4000\n" +
             utf8(fuel->axisLabel(1)) + ": 60"},
        {"scattered", fuel, scattered, "{Multiple Sites}"},
        {"with a whole row", fuel, withWholeRow, "{Multiple Sites}"},
        {"one axis", boost, ModelSelection(ModelIndex(0, 3)), utf8(boost->axisLabel(0)) + ": 4000"},
        {"no model", nullptr, box(0, 1, 0, 2), "From:\nX: 1, Y: 0\n\nTo:\nX: 2, Y: 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(set_value::selectionDescription(c.model, c.selection)), c.text) << c.name;
    // The axis labels are the channels' names (the fixture gives no units).
    EXPECT_EQ(utf8(fuel->axisLabel(0)).find("RPM"), 0u) << utf8(fuel->axisLabel(0));
}

TEST(SetValueLayout, PlacementBesideTheCellsInsideTheDisplay) {
    const ScreenRect display{0, 0, 1920, 1080};
    // This display starts at x 1920, so its right edge is at 3200. It shows that placement works
    // in coordinates common to both displays: a window 200 wide is held at 3000.
    const ScreenRect second{1920, 0, 1280, 1024};
    struct Case {
        const char* name;
        ScreenRect near, area;
        int width, height;
        ScreenRect placed;
    } const cases[] = {
        {"below, centred", {800, 500, 100, 40}, display, 200, 100, {750, 540, 200, 100}},
        {"above at the bottom", {800, 1000, 100, 40}, display, 200, 100, {750, 900, 200, 100}},
        {"right of a full-height column", {800, 0, 100, 1080}, display, 200, 100, {900, 490, 200, 100}},
        {"left at the right edge", {1800, 0, 120, 1080}, display, 200, 100, {1600, 490, 200, 100}},
        {"nowhere beside: at the cells", {0, 0, 1920, 1080}, display, 200, 100, {0, 0, 200, 100}},
        {"pushed in from the left edge", {0, 500, 50, 20}, display, 200, 100, {0, 520, 200, 100}},
        {"second display's right edge", {3100, 500, 100, 40}, second, 200, 100, {3000, 540, 200, 100}},
        {"wider than the display", {100, 100, 10, 10}, display, 2500, 100, {0, 110, 2500, 100}},
    };
    // Below and centred comes first: 800 + 50 - 100 gives x 750, and 500 + 40 gives y 540. Near
    // the bottom 1040 + 100 would pass 1080, so the window goes above, at 900. Next come the right
    // and the left side, centred in the height at 490. A window wider than the display keeps its
    // left edge visible.
    for (const Case& c : cases)
        EXPECT_EQ(set_value::placeNear(c.near, c.area, c.width, c.height), c.placed)
            << c.name << ": " << set_value::placeNear(c.near, c.area, c.width, c.height).x << ","
            << set_value::placeNear(c.near, c.area, c.width, c.height).y;
}
