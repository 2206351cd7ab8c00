// The folder tree over a temporary folder, loaded and scanned through the
// real event loop: the lazy load queue, the subfolder scan on fixed and
// other disks, refreshes that keep nodes, and finding the node of a path.
#include "framework/gui/files/FileTreeModel.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

class FileTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("HOME", home.str());
        env.set("XDG_DATA_HOME", home.file("data"));
        env.set("XDG_CONFIG_HOME", home.file("config"));
        model.setFixedDiskTest([this](const std::string&) { return fixed; });
    }
    void mkdir(const std::string& name) const { fs::create_directories(dir.file(name)); }
    // The node of a folder, loading the folders on the way as a view would.
    FileTreeNode* reach(const std::string& path) {
        const ShellPath target{String(wxString::FromUTF8(path))};
        FileTreeNode* node = nullptr;
        runLoopUntil([&] {
            node = model.findNode(target);
            if (!node) return false;
            if (node->value.nativePath == path) return true;
            model.rowCount(model.indexOfNode(node));  // asks for its children
            return false;
        });
        return node && node->value.nativePath == path ? node : nullptr;
    }
    FileTreeNode* child(FileTreeNode* parent, const char* name) const {
        for (auto& c : parent->children)
            if (c->value.name == String(name)) return c.get();
        return nullptr;
    }

    testing_support::TempFolder home{"calvix-tree-home"};
    testing_support::TempFolder dir{"calvix-tree"};
    testing_support::ScopedEnvironment env;
    FileTreeModel model{nullptr};
    bool fixed = true;
};

TEST_F(FileTreeTest, AFreshTreeShowsTheDesktopAndLoadsItWhenAsked) {
    EXPECT_EQ(model.rowCount(invalidIndex()), 1);
    const ModelIndex desktop = model.index(0, 0, invalidIndex());
    EXPECT_TRUE(model.hasChildren(desktop));
    EXPECT_EQ(model.text(desktop, DisplayRole), String(L"Desktop"));
    EXPECT_EQ(model.rowCount(desktop), 0);  // queued, loaded by a later step
    EXPECT_EQ(model.desktopNode()->childCount(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return model.desktopNode()->childCount() == 1; }));
    EXPECT_EQ(model.desktopNode()->children[0]->value.nativePath, "/");
    EXPECT_TRUE(model.data(desktop, IconRole).type() != Variant::Null);
}

TEST_F(FileTreeTest, TheMostRecentlyAskedNodeLoadsFirst) {
    for (const char* name : {"a/x", "b/x", "c/x"}) mkdir(name);
    FileTreeNode* top = reach(dir.str());
    ASSERT_NE(top, nullptr);
    model.rowCount(model.indexOfNode(top));
    ASSERT_TRUE(runLoopUntil([&] { return top->childCount() == 3; }));
    std::vector<String> order;
    SignalConnection connection = model.rowsInserted->connect([&](const ModelIndex& parent, int, int) {
        if (FileTreeNode* n = model.itemNode(parent)) order.push_back(n->value.name);
    });
    for (const char* name : {"a", "b", "c"}) model.rowCount(model.indexOfNode(child(top, name)));
    ASSERT_TRUE(runLoopUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<String>{L"c", L"b", L"a"}));
}

TEST_F(FileTreeTest, TheScanDropsExpandersOnlyOnFixedDisks) {
    mkdir("onlyfiles");
    std::ofstream(dir.file("onlyfiles/f.txt")) << "x";
    mkdir("withsub/inner");
    for (bool onFixedDisk : {false, true}) {
        fixed = onFixedDisk;
        FileTreeNode* top = reach(dir.str());
        ASSERT_NE(top, nullptr);
        model.rowCount(model.indexOfNode(top));
        ASSERT_TRUE(runLoopUntil([&] { return top->childCount() == 2; }));
        model.refreshAll();  // restarts the scan over the whole loaded tree
        ASSERT_TRUE(runLoopUntil([&] { return !model.scanPending(); }, 20s));
        EXPECT_EQ(model.hasChildren(model.indexOfNode(child(top, "onlyfiles"))), !onFixedDisk);
        EXPECT_TRUE(model.hasChildren(model.indexOfNode(child(top, "withsub"))));
    }
}

// A scan over many folders tells the views of its changes when it ends and
// at most every quarter second meanwhile, not once a slice of it: each
// notice lays the whole tree out again.
TEST_F(FileTreeTest, AScanOverManyFoldersTellsItsChangesAFewTimes) {
    constexpr int kFolders = 400;
    for (int i = 0; i < kFolders; ++i) mkdir("f" + std::to_string(i));
    FileTreeNode* top = reach(dir.str());
    ASSERT_NE(top, nullptr);
    model.rowCount(model.indexOfNode(top));
    ASSERT_TRUE(runLoopUntil([&] { return top->childCount() == kFolders; }, 20s));
    ASSERT_TRUE(runLoopUntil([&] { return !model.scanPending(); }, 20s));
    int changes = 0;
    SignalConnection counting = model.dataChanged->connect([&](const ModelSelection&, const Model*) { ++changes; });
    const auto started = std::chrono::steady_clock::now();
    model.refreshAll();
    for (auto& c : top->children) c->value.loaded = false;  // the scan looks into each again
    ASSERT_TRUE(runLoopUntil([&] { return !model.scanPending(); }, 20s));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    int withExpander = 0;
    for (auto& c : top->children) withExpander += model.hasChildren(model.indexOfNode(c.get()));
    EXPECT_EQ(withExpander, 0) << "every empty folder lost its expander";
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 2 + int(took.count() / 250)) << "the scan took " << took.count() << " ms";
}

TEST_F(FileTreeTest, RefreshRemovesVanishedFoldersAndKeepsTheRest) {
    mkdir("gone");
    mkdir("kept/old");
    FileTreeNode* top = reach(dir.str());
    ASSERT_NE(top, nullptr);
    model.rowCount(model.indexOfNode(top));
    ASSERT_TRUE(runLoopUntil([&] { return top->childCount() == 2; }));
    FileTreeNode* kept = child(top, "kept");
    model.rowCount(model.indexOfNode(kept));
    ASSERT_TRUE(runLoopUntil([&] { return kept->childCount() == 1; }));

    fs::remove_all(dir.file("gone"));
    mkdir("kept/new");
    int removed = 0;
    // Other programs come and go in the shared temporary folder: only the
    // removals under the test's folder count.
    SignalConnection connection = model.rowsRemoved->connect([&](const ModelIndex& parent, int, int) {
        if (model.itemNode(parent) == top) ++removed;
    });
    model.refreshAll();
    EXPECT_EQ(removed, 1);
    ASSERT_EQ(top->childCount(), 1);
    EXPECT_EQ(top->children[0].get(), kept);  // the same node: its expansion stays
    // A new folder joins at the end; the old node stays where it was.
    ASSERT_EQ(kept->childCount(), 2);
    EXPECT_EQ(kept->children[0]->value.name, String(L"old"));
    EXPECT_EQ(kept->children[1]->value.name, String(L"new"));
}

TEST_F(FileTreeTest, FindNodeStopsAtTheDeepestLoadedFolder) {
    mkdir("one/two/three");
    FileTreeNode* top = reach(dir.str());
    ASSERT_NE(top, nullptr);
    const ShellPath deep{String(wxString::FromUTF8(dir.file("one/two/three")))};
    EXPECT_EQ(model.findNode(deep), top);  // top is not loaded yet
    EXPECT_EQ(model.findNode(ShellPath()), nullptr);
    EXPECT_EQ(model.nodePath(model.indexOfNode(top)), ShellPath(String(wxString::FromUTF8(dir.str()))));
    EXPECT_NE(reach(dir.file("one/two/three")), nullptr);
}

TEST_F(FileTreeTest, ALoadAnnouncesEachRowAndOneChangeForTheBurst) {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) mkdir(name);
    std::ofstream(dir.file("not-a-folder.txt")) << "x";
    mkdir(".hidden");
    fixed = false;  // the scan changes nothing here
    FileTreeNode* top = reach(dir.str());
    ASSERT_NE(top, nullptr);
    runLoopFor(50ms);
    int inserted = 0, changes = 0;
    SignalConnection c1 = model.rowsInserted->connect([&](const ModelIndex&, int, int) { ++inserted; });
    SignalConnection c2 = model.dataChanged->connect([&](const ModelSelection&, const Model*) { ++changes; });
    model.rowCount(model.indexOfNode(top));
    ASSERT_TRUE(runLoopUntil([&] { return top->childCount() == 6; }));
    runLoopFor(100ms);
    EXPECT_EQ(inserted, 6);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(child(top, ".hidden"), nullptr);
}

}  // namespace
}  // namespace vorn
