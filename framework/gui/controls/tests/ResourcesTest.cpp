/*
 * Checks how embedded resources are named, registered and looked up by type, name and scale.
 * Entries go into a ResourceCollection, which keeps one list per type and name in ascending order
 * of scale, and a lookup picks from that list. Embedded byte tables are registered first; table
 * rows then turn them into entries through their generated resource names. The last test runs the
 * same path over the framework's own icons.
 */
#include "framework/gui/controls/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

// The size is just the scale number, not the length of the three bytes, so data must not be read
// up to it. The array is static because the entry keeps only a pointer to it.
ResourceEntry entry(const std::string& name, int scale) {
    static const unsigned char bytes[] = {1, 2, 3};
    ResourceEntry e;
    e.type = "png";
    e.name = name;
    e.scale = scale;
    e.data = bytes;
    e.size = uint32_t(scale);
    return e;
}

TEST(ResourceCollection, PicksTheExactScaleElseTheNextLargerElseTheLargest) {
    ResourceCollection c;
    c.add(entry("a.png", 200));
    c.add(entry("a.png", 100));
    c.add(entry("a.png", 150));
    // The entries were added as 200, 100, 150, so the result cannot depend on insertion order. 125
    // has no exact match and takes 150, the next larger; 300 is above them all and takes 200, the
    // largest.
    const std::pair<int, int> cases[] = {{125, 150}, {200, 200}, {300, 200}, {50, 100}, {100, 100}};
    for (const auto& [asked, found] : cases) {
        ResourceEntry probe;
        probe.type = "png";
        probe.name = "a.png";
        probe.scale = asked;
        const ResourceEntry* e = c.find(probe);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->scale, found) << asked;
    }
    EXPECT_EQ(c.entries("png", "b.png"), nullptr);
    EXPECT_EQ(c.entries("svg", "a.png"), nullptr);
    EXPECT_EQ(ResourceCollection::pick(nullptr, 100), nullptr);
    ResourceCollection::Entries none;
    EXPECT_EQ(ResourceCollection::pick(&none, 100), nullptr);
}

TEST(ResourceCollection, SecondEntryOfAScaleReplacesTheFirst) {
    ResourceCollection c;
    c.add(entry("a.png", 150));
    c.add(entry("a.png", 100));
    // The same scale again with size 7: the list keeps two entries, still sorted, and the later
    // one wins.
    ResourceEntry again = entry("a.png", 150);
    again.size = 7;
    c.add(again);
    const ResourceCollection::Entries* list = c.entries("png", "a.png");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].scale, 100);
    EXPECT_EQ((*list)[1].scale, 150);
    EXPECT_EQ((*list)[1].size, 7u);
    // Names compare as bytes: case matters.
    EXPECT_EQ(c.entries("png", "A.png"), nullptr);
}

TEST(ResourceCollection, ResourceNamesFollowTheBuildsRule) {
    // "-" becomes "_m", "_" becomes "__" and "." becomes "_n". With the flag set, the scale goes
    // in before the extension as "_nx100"; without it the scale is ignored, as "logo.svg" shows.
    EXPECT_EQ(resourceNameOf("active-layout.png", 100, true), "IDR___active_mlayout_nx100_npng");
    EXPECT_EQ(resourceNameOf("help-default.xml", 0, false), "IDR___help_mdefault_nxml");
    EXPECT_EQ(resourceNameOf("my_icon.png", 125, true), "IDR___my__icon_nx125_npng");
    EXPECT_EQ(resourceNameOf("logo.svg", 100, false), "IDR___logo_nsvg");
}

TEST(ResourceCollection, EmbeddedTablesRegisterOnlyRowsWhoseResourceExists) {
    static const unsigned char one[] = {'o', 'n', 'e'};
    static const EmbeddedResource resources[] = {{"IDR___one_ntxt", one, 3}};
    static const ResourceTableRow rows[] = {{"string", "one.txt", 0, "IDR___one_ntxt"},
                                            {"string", "two.txt", 0, "IDR___two_ntxt"}};
    addEmbeddedResources(resources, 1);
    // Registering the same table twice must not produce a second entry; the list below still has
    // one.
    addEmbeddedResources(resources, 1);
    ResourceCollection c;
    registerResources(c, rows, 2);
    const ResourceCollection::Entries* list = c.entries("string", "one.txt");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].data, one);
    EXPECT_EQ((*list)[0].size, 3u);
    EXPECT_EQ(c.entries("string", "two.txt"), nullptr);

    ResourceEntry missing;
    missing.size = 42;
    // A failed load reports false and leaves the entry as it was, so the size set beforehand
    // survives.
    EXPECT_FALSE(missing.load("IDR___two_ntxt"));
    EXPECT_EQ(missing.size, 42u);
}

TEST(ResourceCollection, TheFrameworksIconsComeInSixScalesAsPng) {
    ResourceCollection c;
    registerGuiResources(c);
    for (const char* name : {"tick.png", "cross.png", "info.png", "warning.png", "error.png", "dark-close.png"}) {
        const ResourceCollection::Entries* list = c.entries("png", name);
        ASSERT_NE(list, nullptr) << name;
        std::vector<int> scales;
        for (const ResourceEntry& e : *list) {
            scales.push_back(e.scale);
            // Guards the comparison below, which reads eight bytes: the standard signature at the
            // start of a PNG file.
            ASSERT_GT(e.size, 8u);
            EXPECT_EQ(std::memcmp(e.data, "\x89PNG\r\n\x1a\n", 8), 0) << name;
        }
        EXPECT_EQ(scales, (std::vector<int>{100, 125, 150, 200, 300, 400})) << name;
    }
    // The build names each picture as the program does.
    ResourceEntry e;
    EXPECT_TRUE(e.load(resourceNameOf("dark-close.png", 150, true)));
    // Index 2 is scale 150 in the order checked above. Comparing pointers shows that both routes
    // lead to the same embedded bytes, not to a copy.
    EXPECT_EQ(e.data, c.entries("png", "dark-close.png")->at(2).data);
}

}  // namespace
}  // namespace vorn::gui::wx
