// Docking drags without a display: where the drop sites stand at 100 and
// 150 percent, the pictures of the positions, and where a dropped window
// would land.
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/tests/DockTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace vorn {
namespace {

using docking_test::Leaf;

// Sites of differing sizes, so that each formula shows which size it uses.
wxSize siteSize(int position) {
    switch (position) {
        case DockLeft: return {20, 22};
        case DockRight: return {24, 22};
        case DockTop: return {22, 20};
        case DockBottom: return {22, 26};
        default: return {22, 22};
    }
}

std::map<int, wxPoint> byPosition(const std::vector<DockSitePlace>& places) {
    std::map<int, wxPoint> out;
    for (const DockSitePlace& place : places) out[place.position] = place.at;
    return out;
}

TEST(DockSites, AreaSitesStandTheGapInsideEachEdge) {
    struct Case {
        int scale;
        int gap;
    };
    // 150 x 5 / 100 = 7.5, truncated.
    for (const Case c : {Case{100, 5}, Case{150, 7}, Case{200, 10}}) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(dockSiteGap(c.scale), c.gap);
        const wxRect area(100, 50, 601, 401);  // centre (400, 250)
        const std::map<int, wxPoint> at = byPosition(areaSitePlaces(area, c.scale, wxSize(22, 22), siteSize));
        ASSERT_EQ(at.size(), 4u);
        EXPECT_EQ(at.at(DockLeft), wxPoint(100 + c.gap, 250 - 11));
        EXPECT_EQ(at.at(DockRight), wxPoint(100 + 601 - 24 - c.gap, 250 - 11));
        EXPECT_EQ(at.at(DockTop), wxPoint(400 - 11, 50 + c.gap));
        EXPECT_EQ(at.at(DockBottom), wxPoint(400 - 11, 50 + 401 - c.gap - 26));
    }
}

TEST(DockSites, ComponentSitesSurroundTheInsideSiteAndInsertFollowsBottom) {
    const wxRect target(200, 100, 300, 201);  // centre (350, 200)
    const wxSize inside(22, 22);
    const int px = 350 - 11, py = 200 - 11;
    for (const int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        const int m = dockSiteGap(scale);
        const std::map<int, wxPoint> all =
            byPosition(componentSitePlaces(target, scale, inside, siteSize, [](int) { return true; }));
        ASSERT_EQ(all.size(), 6u);
        EXPECT_EQ(all.at(DockInside), wxPoint(px, py));
        EXPECT_EQ(all.at(DockLeft), wxPoint(px - 20 - m, py));
        EXPECT_EQ(all.at(DockRight), wxPoint(px + 22 + m, py));
        EXPECT_EQ(all.at(DockTop), wxPoint(px, py - m - 20));
        EXPECT_EQ(all.at(DockBottom), wxPoint(px, py + 22 + m));
        EXPECT_EQ(all.at(DockInsert), wxPoint(px + 22 + m, py + 22 + m)) << "diagonally below right of Inside";

        const std::map<int, wxPoint> noBottom = byPosition(
            componentSitePlaces(target, scale, inside, siteSize, [](int position) { return position != DockBottom; }));
        ASSERT_EQ(noBottom.size(), 5u);
        EXPECT_EQ(noBottom.count(DockBottom), 0u);
        EXPECT_EQ(noBottom.at(DockInsert), wxPoint(px, py + 22 + m)) << "straight below Inside";
    }
    // A document takes only its sides.
    const auto sides = componentSitePlaces(target, 100, inside, siteSize,
                                           [](int position) { return position != DockInside && position != DockInsert; });
    EXPECT_EQ(sides.size(), 4u);
}

TEST(DockSites, EachPositionHasItsPicturesAndOthersAreRefused) {
    const std::map<int, std::string> stems = {{DockTop, "top"},       {DockLeft, "left"},    {DockRight, "right"},
                                              {DockBottom, "bottom"}, {DockInside, "inside"}, {DockInsert, "insert"}};
    for (const auto& [position, stem] : stems) {
        EXPECT_EQ(std::string(dockSiteImageNames(position).normal), "dock_" + stem + ".png");
        EXPECT_EQ(std::string(dockSiteImageNames(position).hover), "dock_" + stem + "_hover.png");
    }
    for (const int bad : {int(DockNone), 7, -1}) {
        try {
            dockSiteImageNames(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "Unable to locate dock button image");
        }
    }
}

// A target that offers an insertion mark (in its own coordinates) or none.
class InsertLeaf : public Leaf {
public:
    bool canDrop(int position, const gui::wx::DragInfo&, wxRect* rect) override {
        if (position != DockInsert || !accepts) return false;
        if (rect) *rect = mark;
        return true;
    }
    bool accepts = true;
    wxRect mark{0, 0, 0, 0};
};

TEST(DockDropPrediction, SidesSplitTheTargetsPlaceAndInsideAndInsertKeepIt) {
    using Ptr = RefCountedGuardedPtr<DockComponent>;
    Ptr keep(new InsertLeaf);
    auto* target = static_cast<InsertLeaf*>(keep.get());
    target->setGeometry(10, 20, 404, 104, 0);
    DockLayoutRecord dragged;
    dragged.horz.size = 150;
    dragged.vert.size = 80;
    const gui::wx::DragInfo info;
    // Each side gets half of the place: the temporary splitter has no sash.
    const int halfWidth = 404 / 2, halfHeight = 104 / 2;
    struct Case {
        int position;
        wxRect expected;
    };
    const Case cases[] = {
        {DockLeft, wxRect(10, 20, halfWidth, 104)},
        {DockRight, wxRect(10 + 404 - halfWidth, 20, halfWidth, 104)},
        {DockTop, wxRect(10, 20, 404, halfHeight)},
        {DockBottom, wxRect(10, 20 + 104 - halfHeight, 404, halfHeight)},
        {DockInside, wxRect(10, 20, 404, 104)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(predictDropRect(target, c.position, dragged, info), c.expected) << c.position;
        EXPECT_EQ(target->rect(), wxRect(10, 20, 404, 104)) << "the target itself is not touched";
        EXPECT_EQ(target->parent(), nullptr);
    }

    target->mark = wxRect(5, 30, 100, 2);
    EXPECT_EQ(predictDropRect(target, DockInsert, dragged, info), wxRect(15, 50, 100, 2)) << "the view's mark";
    target->mark = wxRect(5, 30, 100, 0);
    EXPECT_EQ(predictDropRect(target, DockInsert, dragged, info), wxRect(10, 20, 404, 104)) << "an empty mark";
    target->accepts = false;
    EXPECT_EQ(predictDropRect(target, DockInsert, dragged, info), wxRect(10, 20, 404, 104)) << "refused";
}

}  // namespace
}  // namespace vorn
