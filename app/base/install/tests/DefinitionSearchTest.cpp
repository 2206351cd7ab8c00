// The definition search on real folders: the status lines and the folders
// walked, the file kinds, duplicates, stopping, and the results model's
// sorting by file time.

#include "app/base/install/DefinitionSearch.h"

#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvcore::InstallEcuSearch;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;
using vorncom::EcuIdentity;

vorn::String S(const fs::path& path) { return vorn::fromFsPath(path); }

void writeVyn(const fs::path& path, const char* name, const char* version) {
    fs::create_directories(path.parent_path());
    vorncom::Vyn vyn;
    vorncom::VynFileData data;
    vyn.setName(vorn::String(name));
    vyn.setVersion(vorn::String(version));
    const auto bytes = vorncom::writeVyn(vyn, data);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void writePacked(const fs::path& path, const EcuIdentity& identity) {
    fs::create_directories(path.parent_path());
    vorn::TStdStringStream source;
    source.write("x", 1);
    source.seek(0, 0);
    vorncom::writeDefinitionArchive(S(path), identity, source);
}

// What a search reported, in the order it arrived on the GUI thread.
struct Recorder {
    explicit Recorder(InstallEcuSearch& search) {
        search.status.connect([this](vorn::String s) { statuses.push_back(vorn::toUtf8(s)); });
        search.error.connect([this](vorn::String s) { errors.push_back(vorn::toUtf8(s)); });
        search.matchFound.connect([this](vorn::String s) { found.push_back(vorn::toUtf8(s)); });
        search.finished.connect([this](bool ok) { result = ok; });
    }
    bool waitFinished() { return runLoopUntil([this] { return result.has_value(); }, std::chrono::seconds(20)); }
    std::vector<std::string> statuses, errors, found;
    std::optional<bool> result;
};

const EcuIdentity kEngine = EcuIdentity::fromNameAndVersion(vorn::String("ENGINE01"), vorn::String("1.02"));

TEST(DefinitionSearch, EmptyFolderListCompletesWithNoMatches) {
    InstallEcuSearch search;
    Recorder record(search);
    search.start(std::vector<vorn::String>{}, kEngine, true);
    ASSERT_TRUE(record.waitFinished());
    EXPECT_TRUE(*record.result);
    EXPECT_EQ(record.statuses, (std::vector<std::string>{"Complete.  Found 0 matches."}));
}

TEST(DefinitionSearch, FoldersAfterTheFirstWithAMatchAreNotWalked) {
    TempFolder folder("search");
    writeVyn(folder.path() / "one" / "other.vyn", "OTHER", "9.9");
    writeVyn(folder.path() / "two" / "engine.vyn", "ENGINE01", "1.02");
    writePacked(folder.path() / "two" / "engine.ecudef", kEngine);
    folder.put("two/engine.a2l", "not looked at");
    InstallEcuSearch search;
    Recorder record(search);
    // A third folder that is missing would report an error if it were walked.
    search.start({S(folder.path() / "one"), S(folder.path() / "two"), S(folder.path() / "missing")}, kEngine, false);
    ASSERT_TRUE(record.waitFinished());
    EXPECT_TRUE(*record.result);
    const std::string searching = "Searching for " + vorn::toUtf8(kEngine.displayNameOrUnknown());
    EXPECT_EQ(record.statuses,
              (std::vector<std::string>{"Gathering Files in search folder 0...", searching,
                                        "Gathering Files in search folder 1...", searching,
                                        "Complete.  Found 2 matches."}));
    EXPECT_TRUE(record.errors.empty());
    std::vector<std::string> names;
    for (const std::string& path : record.found) names.push_back(fs::path(path).filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"engine.ecudef", "engine.vyn"}));
    EXPECT_EQ(search.matches().size(), 2u);
    EXPECT_DOUBLE_EQ(search.progress(), 1.0);
}

TEST(DefinitionSearch, MissingFolderIsReportedAndTheSearchGoesOn) {
    TempFolder folder("search");
    InstallEcuSearch search;
    Recorder record(search);
    search.start(S(folder.path() / "missing"), kEngine, true);
    ASSERT_TRUE(record.waitFinished());
    EXPECT_TRUE(*record.result);
    EXPECT_FALSE(record.errors.empty());
    EXPECT_EQ(record.statuses.back(), "Complete.  Found 0 matches.");
}

TEST(DefinitionSearch, TwoCopiesGiveTwoResultsWithOneDigest) {
    TempFolder folder("search");
    writeVyn(folder.path() / "a" / "engine.vyn", "ENGINE01", "1.02");
    fs::create_directories(folder.path() / "b");
    fs::copy_file(folder.path() / "a" / "engine.vyn", folder.path() / "b" / "engine.vyn");
    InstallEcuSearch search;
    Recorder record(search);
    search.start(S(folder.path()), kEngine, true);
    ASSERT_TRUE(record.waitFinished());
    ASSERT_EQ(record.found.size(), 2u);
    const qvcore::VynSearchResult first(vorn::fromNativePath(record.found[0]));
    const qvcore::VynSearchResult second(vorn::fromNativePath(record.found[1]));
    EXPECT_FALSE(first.digest.empty());
    EXPECT_EQ(first.digest, second.digest);
    EXPECT_EQ(first.installed.identity.name(), "ENGINE01");
    EXPECT_NE(first.modified, 0u);
    EXPECT_FALSE(first.dateText.isEmpty());
}

// Holds the worker at its first check until the test has asked it to stop.
class HeldSearch : public InstallEcuSearch {
public:
    ~HeldSearch() override { stop(); }

protected:
    bool fits(const vorn::String& path, const EcuIdentity& identity) override {
        if (++m_checked > 1) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return stopRequested(); });
            return false;
        }
        return InstallEcuSearch::fits(path, identity);
    }
    void stopRequest() override {
        InstallEcuSearch::stopRequest();
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }

private:
    int m_checked = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

TEST(DefinitionSearch, StopEndsWithFalseAndKeepsTheMatchesSoFar) {
    TempFolder folder("search");
    writeVyn(folder.path() / "a0.vyn", "ENGINE01", "1.02");
    for (int i = 1; i < 20; ++i) writeVyn(folder.path() / ("a" + std::to_string(i) + ".vyn"), "ENGINE01", "1.02");
    HeldSearch search;
    Recorder record(search);
    search.start(S(folder.path()), kEngine, false);
    ASSERT_TRUE(runLoopUntil([&] { return !record.found.empty(); }));
    search.stop();
    ASSERT_TRUE(record.waitFinished());
    EXPECT_FALSE(*record.result);
    EXPECT_EQ(search.matches().size(), 1u);
    EXPECT_EQ(record.found.size(), 1u);
    EXPECT_EQ(std::count(record.statuses.begin(), record.statuses.end(), "Complete.  Found 1 matches."), 0);
}

TEST(VynSearchResults, DateModifiedSortsByTimeNotText) {
    qvcore::VynSearchResultsModel model;
    const struct {
        const char* path;
        uint64_t modified;
        const char* text;
    } rows[] = {{"/b", 300, "same minute"}, {"/a", 100, "same minute"}, {"/c", 200, "a later text"}};
    for (const auto& row : rows) {
        qvcore::VynSearchResult result;
        result.installed.originalPath = vorn::String(row.path);
        result.modified = row.modified;
        result.dateText = vorn::String(row.text);
        model.append(result);
    }
    EXPECT_EQ(model.columnHeaderText(1, vorn::rootIndex()), vorn::String("Date modified"));
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&model);
    proxy.setSortPolicy(&model);
    const auto paths = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < proxy.rowCount(vorn::rootIndex()); ++row)
            out.push_back(vorn::toUtf8(proxy.text(proxy.index(row, 2, vorn::rootIndex()), vorn::DisplayRole)));
        return out;
    };
    proxy.setSort(1, vorn::SortAscending);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/a", "/c", "/b"}));
    proxy.setSort(1, vorn::SortDescending);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/b", "/c", "/a"}));
    proxy.setSort(2, vorn::SortAscending);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/a", "/b", "/c"}));
    // An empty identity shows as "Unknown".
    EXPECT_EQ(model.text(model.index(0, 0, vorn::rootIndex()), vorn::DisplayRole), vorn::String("Unknown"));
    EXPECT_EQ(model.flags(model.index(0, 0, vorn::rootIndex())) & vorn::ItemEditable, 0u);
}

}  // namespace
