#include "framework/platform/FolderWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

class FolderWatchTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "watchtest-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ASSERT_TRUE(watch.isValid());
    }
    void TearDown() override { fs::remove_all(root); }

    // Collects the changes of the next second or until one names tree.
    FolderWatch::Changes changesFor(int tree) {
        FolderWatch::Changes all;
        for (int i = 0; i < 20; ++i) {
            const FolderWatch::Changes c = watch.wait(50);
            all.woken |= c.woken;
            all.changed.insert(all.changed.end(), c.changed.begin(), c.changed.end());
            all.gone.insert(all.gone.end(), c.gone.begin(), c.gone.end());
            if (std::count(all.changed.begin(), all.changed.end(), tree)) break;
        }
        return all;
    }
    static bool has(const std::vector<int>& list, int id) { return std::count(list.begin(), list.end(), id) > 0; }

    std::string root;
    FolderWatch watch;
};

TEST_F(FolderWatchTest, SeesChangesDeepInTheTreeIncludingNewFolders) {
    fs::create_directories(root + "/a/b");
    const int tree = watch.addTree(root + "/a");
    ASSERT_GT(tree, 0);
    std::ofstream(root + "/a/b/file") << "x";
    EXPECT_TRUE(has(changesFor(tree).changed, tree));

    // A folder created after the watch began is watched as well.
    fs::create_directories(root + "/a/new");
    EXPECT_TRUE(has(changesFor(tree).changed, tree));
    std::ofstream(root + "/a/new/inner") << "y";
    EXPECT_TRUE(has(changesFor(tree).changed, tree));
}

TEST_F(FolderWatchTest, TreesAreReportedSeparatelyAndRemovedTreesFallSilent) {
    fs::create_directories(root + "/one");
    fs::create_directories(root + "/two");
    const int one = watch.addTree(root + "/one");
    const int two = watch.addTree(root + "/two");
    ASSERT_GT(one, 0);
    ASSERT_NE(one, two);
    std::ofstream(root + "/two/f") << "x";
    const auto changes = changesFor(two);
    EXPECT_TRUE(has(changes.changed, two));
    EXPECT_FALSE(has(changes.changed, one));

    watch.removeTree(two);
    std::ofstream(root + "/two/g") << "x";
    EXPECT_FALSE(has(changesFor(two).changed, two));
}

TEST_F(FolderWatchTest, NestedTreesShareFoldersWithoutLosingEither) {
    fs::create_directories(root + "/outer/inner");
    const int outer = watch.addTree(root + "/outer");
    const int inner = watch.addTree(root + "/outer/inner");
    watch.removeTree(outer);
    std::ofstream(root + "/outer/inner/f") << "x";
    EXPECT_TRUE(has(changesFor(inner).changed, inner));
}

TEST_F(FolderWatchTest, DeletedRootIsReportedGone) {
    fs::create_directories(root + "/doomed/sub");
    const int tree = watch.addTree(root + "/doomed");
    fs::remove_all(root + "/doomed");
    FolderWatch::Changes all;
    for (int i = 0; i < 20 && !has(all.gone, tree); ++i) {
        const auto c = watch.wait(50);
        all.gone.insert(all.gone.end(), c.gone.begin(), c.gone.end());
    }
    EXPECT_TRUE(has(all.gone, tree));
}

TEST_F(FolderWatchTest, MissingFolderCannotBeWatched) {
    EXPECT_EQ(watch.addTree(root + "/missing"), 0);
    std::ofstream(root + "/plain") << "x";
    EXPECT_EQ(watch.addTree(root + "/plain"), 0);
}

TEST_F(FolderWatchTest, WakeEndsAWaitFromAnotherThread) {
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watch.wake();
    });
    const auto changes = watch.wait(5000);
    waker.join();
    EXPECT_TRUE(changes.woken);
}

}  // namespace
