#include "framework/platform/FolderWatch.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

using namespace std::chrono_literals;

class FolderWatchTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(watch.isValid()); }

    // Collects changes until done() holds for what came so far, or a deadline
    // far beyond any normal delay passes: a notice may come late on a loaded
    // machine, so the tests wait for what they expect instead of for a time.
    FolderWatch::Changes collectUntil(const std::function<bool(const FolderWatch::Changes&)>& done) {
        FolderWatch::Changes all;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done(all)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const FolderWatch::Changes c = watch.wait(static_cast<int>(left.count()));
            all.woken |= c.woken;
            all.changed.insert(all.changed.end(), c.changed.begin(), c.changed.end());
            all.gone.insert(all.gone.end(), c.gone.begin(), c.gone.end());
        }
        return all;
    }
    // The changes up to the first that names tree.
    FolderWatch::Changes changesFor(int tree) {
        return collectUntil([tree](const FolderWatch::Changes& all) { return has(all.changed, tree); });
    }
    static bool has(const std::vector<int>& list, int id) { return std::count(list.begin(), list.end(), id) > 0; }

    vorn::testing_support::TempFolder folder{"watchtest"};
    const std::string root = folder.str();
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
    // Notices come in the order of the changes: once the later change in the
    // tree still watched is reported, one for the removed tree would have come.
    std::ofstream(root + "/one/h") << "x";
    const auto after = changesFor(one);
    EXPECT_TRUE(has(after.changed, one));
    EXPECT_FALSE(has(after.changed, two));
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
    EXPECT_TRUE(has(collectUntil([tree](const FolderWatch::Changes& all) { return has(all.gone, tree); }).gone, tree));
}

TEST_F(FolderWatchTest, MissingFolderCannotBeWatched) {
    EXPECT_EQ(watch.addTree(root + "/missing"), 0);
    std::ofstream(root + "/plain") << "x";
    EXPECT_EQ(watch.addTree(root + "/plain"), 0);
}

TEST_F(FolderWatchTest, WakeEndsAWaitFromAnotherThread) {
    std::thread waker([&] {
        std::this_thread::sleep_for(20ms);  // most likely while the wait below runs; before it works too
        watch.wake();
    });
    const auto changes = watch.wait(10000);
    waker.join();
    EXPECT_TRUE(changes.woken);
}

}  // namespace
