/*
 * Exercises a list of favourite folders that is kept as one .lnk file per entry in a folder.
 * load() fills the list from that folder and add() writes a new file and extends the list, so the
 * tests compare the list in memory with the files on disk. Entries are read either directly
 * through items or through the model's index and text roles. load() comes first in each test,
 * since it tells the list which folder to use.
 */
#include "app/base/layouts/FavouriteLinks.h"

#include "app/base/layouts/tests/LayoutHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

using namespace layout_test;
using vorn::layouts::FavouriteLinks;

class FavouriteLinksTest : public LayoutHome {
protected:
    std::string folder() const { return m_home.file("favourites/tabs"); }
    // The folder must exist, as the directory iterator throws otherwise. Subfolders would be
    // counted too, since entries are not filtered.
    std::set<std::string> linkFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) names.insert(entry.path().filename().string());
        return names;
    }
    // Favourites are top-level rows, hence the empty parent index, and their text stands in column
    // 0.
    static std::string text(const FavouriteLinks& links, int row, int role) {
        return u(links.text(links.index(row, 0, vorn::ModelIndex()), role));
    }
};

TEST_F(FavouriteLinksTest, AMissingFolderIsCreatedAndGivesNoFavourites) {
    FavouriteLinks links;
    links.load(S(folder()));
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
    EXPECT_EQ(links.count(), 0);
    EXPECT_EQ(u(links.folder()), folder());
}

TEST_F(FavouriteLinksTest, DamagedLinksAreSkipped) {
    std::filesystem::create_directories(m_home.file("data/one"));
    std::filesystem::create_directories(m_home.file("data/two"));
    // b.lnk is written before a.lnk, yet One is expected first: the order of the list does not
    // follow the order of writing.
    write(folder() + "/b.lnk", "[Desktop Entry]\nType=Link\nName=Two\nURL=file://" + m_home.file("data/two") + "\n");
    write(folder() + "/a.lnk", "[Desktop Entry]\nType=Link\nName=One\nURL=file://" + m_home.file("data/one") + "\n");
    // Of five files two remain: c.lnk is no link, d.lnk points to a folder that does not exist,
    // and e.txt is a good link with the wrong ending.
    write(folder() + "/c.lnk", "\x01\x02 not a link at all");
    write(folder() + "/d.lnk", "[Desktop Entry]\nType=Link\nName=Gone\nURL=file://" + m_home.file("data/gone") + "\n");
    write(folder() + "/e.txt", "[Desktop Entry]\nType=Link\nName=Other\nURL=file://" + m_home.file("data/one") + "\n");
    FavouriteLinks links;
    links.load(S(folder()));
    // An assertion that stops the test, because the lines below index items 0 and 1.
    ASSERT_EQ(links.count(), 2);
    EXPECT_EQ(u(links.items[0].description), "One");
    EXPECT_EQ(u(links.items[0].target.path()), m_home.file("data/one"));
    EXPECT_EQ(u(links.items[0].file()), folder() + "/a.lnk");
    EXPECT_EQ(u(links.items[1].description), "Two");
    // Loading again replaces, it does not add.
    links.load(S(folder()));
    EXPECT_EQ(links.count(), 2);
}

TEST_F(FavouriteLinksTest, AddingTwiceGivesTwoFilesWithUuidNames) {
    std::filesystem::create_directories(m_home.file("data/cal"));
    FavouriteLinks links;
    links.load(S(folder()));
    const vorn::ShellPath target(S(m_home.file("data/cal")));
    ASSERT_TRUE(links.add(target, S("Cal")));
    // The same target is accepted again, and an empty name is allowed: the entry then shows its
    // path.
    ASSERT_TRUE(links.add(target, S("")));
    ASSERT_EQ(links.count(), 2);
    const std::set<std::string> files = linkFiles();
    ASSERT_EQ(files.size(), 2u);
    // regex_match needs the whole name to fit: lower-case hex digits in groups of 8, 4, 4, 4 and
    // 12, then .lnk. Upper case or braces would fail.
    const std::regex uuidName("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.lnk");
    for (const std::string& name : files) EXPECT_TRUE(std::regex_match(name, uuidName)) << name;
    // The name shows, else the folder's path; the tool tip says the same.
    EXPECT_EQ(text(links, 0, vorn::DisplayRole), "Cal");
    EXPECT_EQ(text(links, 1, vorn::DisplayRole), m_home.file("data/cal"));
    EXPECT_EQ(text(links, 1, vorn::ToolTipRole), m_home.file("data/cal"));

    // What was written reads back.
    FavouriteLinks again;
    again.load(S(folder()));
    EXPECT_EQ(again.count(), 2);

    // A target that is no place is not written.
    EXPECT_FALSE(links.add(vorn::ShellPath(), S("None")));
    // A refused target must leave no trace in memory or on disk, so the entries and the files are
    // both counted again.
    EXPECT_EQ(links.count(), 2);
    EXPECT_EQ(linkFiles().size(), 2u);
}

}  // namespace
