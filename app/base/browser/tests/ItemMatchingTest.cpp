// Pairing items of two definitions, carrying sites between them, the
// template list text and the scanner's list of found files.

#include "app/base/browser/CalScannerFiles.h"
#include "app/base/browser/ItemMatching.h"
#include "app/base/browser/tests/WalkDefinition.h"

#include "framework/core/FsPath.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using browser_test::S;
using browser_test::WalkDefinition;

// Appends a map with the given axis lengths. Its data reference is the same for each map, so only
// the name and the shape tell them apart. The cast is valid because the list hands back the object
// just passed in.
vorncom::Map* addMap(vorncom::Vyn& d, const char* name, int x, int y) {
    auto* map = static_cast<vorncom::Map*>(d.maps().append(new vorncom::Map(&d, S(name), {0x1000, 2, 0})));
    map->xAxis().setCount(x);
    map->yAxis().setCount(y);
    return map;
}

TEST(ItemMatching, BinaryCompatibilityNeedsTheNameMatchTheTypeAndEveryAxisLength) {
    WalkDefinition a("A"), b("B");
    vorncom::Map* source = addMap(*a.vyn, "Spark", 16, 16);
    vorncom::Map* renamed = addMap(*b.vyn, "Ignition", 16, 16);
    // The alias makes the names agree although the maps are called differently, so the shape alone
    // decides between this map and the narrower one.
    renamed->addAlias(S("Spark"));
    vorncom::Map* narrower = addMap(*b.vyn, "Spark Narrow", 16, 12);
    narrower->addAlias(S("Spark"));

    // Declared before the matcher that is built on it and therefore destroyed after it.
    const vorncom::VynNameMatcher byName;
    const vorncom::BinaryCompatibleVynItemMatcher binary(byName);
    EXPECT_TRUE(byName.matches(source, renamed));
    // The alias sits on one side only, so matching has to look at it from both directions.
    EXPECT_TRUE(byName.matches(renamed, source));
    EXPECT_TRUE(binary.matches(source, renamed));
    EXPECT_TRUE(byName.matches(source, narrower));
    // The names match and the first axis has 16 entries on both sides, but 16 against 12 on the
    // second axis rules the pair out.
    EXPECT_FALSE(binary.matches(source, narrower));
    EXPECT_FALSE(binary.matches(source, b.fuel));
    // Same shape, other value type.
    auto* wide = addMap(*b.vyn, "Spark", 16, 16);
    // Changes the element size from 2 to 4. The name still matches, and the binary matcher must
    // follow whether the two data types are equal.
    wide->setDataRef({0x1000, 4, 0});
    EXPECT_EQ(byName.matches(source, wide), true);
    EXPECT_EQ(binary.matches(source, wide), source->dataType() == wide->dataType());
    EXPECT_FALSE(binary.matches(nullptr, renamed));
}

TEST(ItemMatching, AxisMapCarriesTheLeadingAxesAndDropsTheRest) {
    WalkDefinition world;
    AxisMap map;
    // A source of three axes into a map's two.
    map.init(*world.fuel, 3);
    // The list has an entry for each source axis, holding the target axis it goes to. The target
    // has two, so the third source axis gets -1 and its coordinate is dropped: {4, 7, 9} becomes
    // {4, 7}.
    EXPECT_EQ(map.map, (std::vector<int>{0, 1, -1}));
    vorncom::SiteIndex site = map.mapSite(vorncom::SiteIndex{4, 7, 9});
    ASSERT_EQ(site.count(), 2);
    EXPECT_EQ(site[0], 4u);
    EXPECT_EQ(site[1], 7u);
    // Exchanged entries pair the axes the other way round.
    std::swap(map.map[0], map.map[1]);
    // The map now reads {1, 0, -1}: coordinate 4 goes to axis 1 and 7 to axis 0. The site has
    // fewer coordinates than the map has entries, which is allowed.
    site = map.mapSite(vorncom::SiteIndex{4, 7});
    EXPECT_EQ(site[0], 7u);
    EXPECT_EQ(site[1], 4u);
    // A single value has no axes: the empty site.
    map.init(*world.idle, 2);
    EXPECT_EQ(map.map, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(map.mapSite(vorncom::SiteIndex{3, 1}).isEmpty());
    // A table takes the first coordinate only.
    map.init(*world.boost, 2);
    site = map.mapSite(vorncom::SiteIndex{5, 6});
    ASSERT_EQ(site.count(), 1);
    EXPECT_EQ(site[0], 5u);
}

TEST(ItemMatching, ATemplateIsListedByItsNameAndItsFileName) {
    // A local type with just a name and a path, which shows that the label function accepts any
    // type with these two members.
    struct Entry {
        vorn::String name, path;
    };
    EXPECT_EQ(vorn::toUtf8(conversionTemplateLabel(Entry{S("A"), S("/conversions/sub/B.x")})), "A (B.x)");
    EXPECT_EQ(vorn::toUtf8(conversionTemplateLabel(S("Race"), S("plain.cvt"))), "Race (plain.cvt)");
}

TEST(CalScannerFileList, ShowsNameAndFolderAndSortsByEitherColumn) {
    vorn::testing_support::TempFolder folder("scanner");
    // Only the folder exists on disk. The two .cal paths added below are never created, so the
    // list must accept them as they are.
    std::filesystem::create_directories(folder.path() / "cals" / "Track");
    const std::string base = (folder.path() / "cals").string();
    vorn::RefCountedGuardedPtr<CalScannerFileList> files(new CalScannerFileList());
    // The first path added returns true and the later ones false.
    EXPECT_TRUE(files->appendFoundFile(vorn::fromNativePath(base + "/b.cal")));
    EXPECT_FALSE(files->appendFoundFile(vorn::fromNativePath(base + "/Track")));
    EXPECT_FALSE(files->appendFoundFile(vorn::fromNativePath(base + "/a.cal")));

    // Takes the model as an argument so that the same helper reads the list itself and the sorted
    // view over it.
    const auto cell = [&](const vorn::Model& model, int row, int column, int role = vorn::DisplayRole) {
        return vorn::toUtf8(model.text(model.index(row, column, vorn::rootIndex()), role));
    };
    EXPECT_EQ(vorn::toUtf8(files->columnHeaderText(0, vorn::rootIndex())), "Name");
    EXPECT_EQ(vorn::toUtf8(files->columnHeaderText(1, vorn::rootIndex())), "Path");
    EXPECT_EQ(cell(*files, 0, 0), "b.cal");
    EXPECT_EQ(cell(*files, 0, 1), base);
    EXPECT_EQ(cell(*files, 0, 1, vorn::ToolTipRole), base);
    // A folder is its own path.
    EXPECT_EQ(cell(*files, 1, 0), "Track");
    EXPECT_EQ(cell(*files, 1, 1), base + "/Track");

    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> sorted(new vorn::ModelProxySort());
    sorted->setSourceModel(files.get());
    // The list is both the source of the rows and the one that decides their order.
    sorted->setSortPolicy(files.get());
    // Reads the rows anew at each call, so it shows the order after the latest setSort.
    const auto names = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < sorted->rowCount(vorn::rootIndex()); ++row) out.push_back(cell(*sorted, row, 0));
        return out;
    };
    sorted->setSort(0, vorn::SortDescending);
    // In plain character order a capital T comes before a small a. Track standing beyond both
    // files shows that the names are not compared that way.
    EXPECT_EQ(names(), (std::vector<std::string>{"Track", "b.cal", "a.cal"}));
    sorted->setSort(0, vorn::SortAscending);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.cal", "b.cal", "Track"}));
    sorted->setSort(1, vorn::SortDescending);
    // Track's path is longer than the folder path the two files share, so it comes first. The
    // files are equal in this column, so their order is not checked.
    EXPECT_EQ(names().front(), "Track");
}

}  // namespace
