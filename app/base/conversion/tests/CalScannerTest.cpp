// The calibration scanner over real calibration files in a temporary tree:
// which files match, the order they are told in, recursion, damaged files,
// stopping mid-scan and a calibration that is gone.

#include "app/base/conversion/CalScanner.h"

#include "ecu/session/Calibration.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::testing_support::runLoopUntil;
using vorncom::CalScanner;
using vorncom::Calibration;
using vorncom::EcuDataRef;
using vorncom::EcuRaw;

namespace fs = std::filesystem;

std::string narrow(const vorn::String& path) { return vorn::toNativePath(path); }

class CalScannerTest : public ::testing::Test {
protected:
    CalScannerTest() {
        live = Calibration::create(def.get());
        std::vector<uint8_t> bytes(64);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 5 + 3);
        live->writeWithState(EcuDataRef{0x1000, 64, 0}, bytes.data(), nullptr, 1);
        live->writeWithState(EcuDataRef{0x3000, 16, 1}, bytes.data(), nullptr, 1);
        scanner.found.connect([this](vorn::String path) { found.push_back(narrow(path)); });
        scanner.finished.connect([this](vorn::StringList all) {
            ++finishedCount;
            listed.clear();
            for (const vorn::String& path : all) listed.push_back(narrow(path));
        });
    }

    // Saves a copy of the live calibration, changed by change first.
    void save(const std::string& name, const std::function<void(Calibration&)>& change = {}) {
        fs::create_directories(fs::path(folder.file(name)).parent_path());
        auto copy = Calibration::create(def.get());
        ASSERT_TRUE(copy->copyFrom(*live));
        if (change) change(*copy);
        ASSERT_EQ(copy->save(vorn::fromNativePath(folder.file(name))), vorncom::kCalibrationOk);
    }

    void scan(bool recursive) {
        scanner.start(vorn::fromFsPath(folder.path()), recursive, vorn::RefCountedGuardedPtr<vorncom::ICalibration>(live.get()));
        ASSERT_TRUE(runLoopUntil([this] { return finishedCount > 0; }, std::chrono::seconds(60)));
    }

    // Runs everything posted to the GUI thread so far.
    void drainPosted() {
        bool done = false;
        vorn::postDelegate([&done] { done = true; });
        ASSERT_TRUE(runLoopUntil([&done] { return done; }));
    }

    vorncom::test::Definition def;
    vorn::RefCountedGuardedPtr<Calibration> live;
    vorn::testing_support::TempFolder folder{"calvix-scan"};
    CalScanner scanner;
    std::vector<std::string> found;
    std::vector<std::string> listed;
    int finishedCount = 0;
};

TEST_F(CalScannerTest, ReportsTheFilesWhoseCalibrationRegionsMatchInSearchOrder) {
    save("a.RX36.3.10.ZolTune");
    // One byte of a compared region.
    save("b.RX36.3.10.ZolTune", [](Calibration& c) { c.write(EcuDataRef{0x1010, 1, 0}, EcuRaw(0xEE, 1), 0, 1); });
    // Only what the regions do not hold: notes and the volatile region.
    save("c.RX36.3.10.ZolTune", [](Calibration& c) {
        c.setNotes(vorn::String(L"other notes"));
        c.write(EcuDataRef{0x8004, 1, 0}, EcuRaw(0x55, 1), 0, 1);
    });
    save("d.RX36.3.10.ZolTune");
    // Damaged: a cut copy of a matching file, and bytes that are no file.
    const std::string whole = folder.get("a.RX36.3.10.ZolTune");
    folder.put("e.RX36.3.10.ZolTune", whole.substr(0, whole.size() / 2));
    folder.put("f.RX36.3.10.ZolTune", "not a calibration");
    // Named for another version: never a candidate.
    save("g.RX36.3.11.ZolTune");
    save("sub/h.RX36.3.10.ZolTune");

    struct Case {
        bool recursive;
        std::vector<std::string> matching;
        std::size_t listedCount;
    };
    const Case cases[] = {
        {false, {"a.RX36.3.10.ZolTune", "c.RX36.3.10.ZolTune", "d.RX36.3.10.ZolTune"}, 6},
        {true, {"a.RX36.3.10.ZolTune", "c.RX36.3.10.ZolTune", "d.RX36.3.10.ZolTune", "sub/h.RX36.3.10.ZolTune"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recursive);
        found.clear();
        finishedCount = 0;
        scan(c.recursive);
        drainPosted();
        EXPECT_EQ(finishedCount, 1);
        EXPECT_TRUE(scanner.isDone());
        EXPECT_EQ(scanner.progressFraction(), 1.0);
        ASSERT_EQ(listed.size(), c.listedCount);
        // The matches, in the order the search listed them.
        std::vector<std::string> inSearchOrder;
        for (const std::string& path : listed)
            for (const std::string& name : c.matching)
                if (path == folder.file(name)) inSearchOrder.push_back(path);
        EXPECT_EQ(found, inSearchOrder);
        ASSERT_EQ(found.size(), c.matching.size());
        EXPECT_EQ(scanner.matches().size(), found.size());
    }
}

// A folder and files named beyond ASCII: candidates are read and the
// matching ones reported under their own names.
TEST_F(CalScannerTest, FilesNamedBeyondAsciiAreExaminedAndReportedUnderTheirNames) {
    save("Übung ø 日本/kalibrierung-é.RX36.3.10.ZolTune");
    save("Übung ø 日本/zweite-ß日本.RX36.3.10.ZolTune",
         [](Calibration& c) { c.write(EcuDataRef{0x1010, 1, 0}, EcuRaw(0xEE, 1), 0, 1); });
    save("Übung ø 日本/café ø.RX36.3.10.ZolTune");
    scanner.start(vorn::fromNativePath(folder.file("Übung ø 日本")), false,
                  vorn::RefCountedGuardedPtr<vorncom::ICalibration>(live.get()));
    ASSERT_TRUE(runLoopUntil([this] { return finishedCount > 0; }, std::chrono::seconds(60)));
    drainPosted();
    EXPECT_EQ(listed.size(), 3u);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{folder.file("Übung ø 日本/café ø.RX36.3.10.ZolTune"),
                                               folder.file("Übung ø 日本/kalibrierung-é.RX36.3.10.ZolTune")}));
}

// A named pipe named like a calibration is no match, and the scan goes on
// past it to its end: opening it would wait for a writer that never comes.
TEST_F(CalScannerTest, ANamedPipeNamedLikeACalibrationIsNoMatchAndTheScanEnds) {
    save("a.RX36.3.10.ZolTune");
    ASSERT_EQ(::mkfifo(folder.file("b.RX36.3.10.ZolTune").c_str(), 0600), 0);
    scan(false);
    drainPosted();
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(found, std::vector<std::string>{folder.file("a.RX36.3.10.ZolTune")});
}

TEST_F(CalScannerTest, AFolderWithoutCandidatesFinishesAtOnce) {
    folder.put("notes.txt", "x");
    save("other.RX37.3.10.ZolTune");
    scan(true);
    drainPosted();
    EXPECT_EQ(finishedCount, 1);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(scanner.progressFraction(), 1.0);

    // A missing folder is the same.
    finishedCount = 0;
    scanner.start(vorn::fromFsPath(folder.path()) + L"/missing", true,
                  vorn::RefCountedGuardedPtr<vorncom::ICalibration>(live.get()));
    ASSERT_TRUE(runLoopUntil([this] { return finishedCount > 0; }));
    EXPECT_TRUE(listed.empty());
}

TEST_F(CalScannerTest, ACalibrationThatIsGoneFinishesWithoutAThread) {
    save("a.RX36.3.10.ZolTune");
    scanner.start(vorn::fromFsPath(folder.path()), true, vorn::RefCountedGuardedPtr<vorncom::ICalibration>());
    EXPECT_TRUE(scanner.isDone());
    EXPECT_FALSE(scanner.isRunning());
    ASSERT_TRUE(runLoopUntil([this] { return finishedCount > 0; }));
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(found.empty());
}

TEST_F(CalScannerTest, StopDuringTheScanSendsNoFinishAndKeepsTheProgress) {
    constexpr int kFiles = 3;
    save("a.RX36.3.10.ZolTune");
    const fs::path first = folder.file("a.RX36.3.10.ZolTune");
    for (int i = 1; i < kFiles; ++i) fs::copy_file(first, folder.file("m" + std::to_string(i) + ".RX36.3.10.ZolTune"));

    // The worker is held after its first file until the stop is sent, so
    // the stop comes part-way through however the threads are scheduled.
    std::atomic<bool> held{false};
    scanner.afterEachFile = [this, &held] {
        if (held.exchange(true)) return;
        while (scanner.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    scanner.start(vorn::fromFsPath(folder.path()), false, vorn::RefCountedGuardedPtr<vorncom::ICalibration>(live.get()));
    const bool reached = runLoopUntil([&held] { return held.load(); });
    scanner.stop();
    scanner.afterEachFile = nullptr;
    ASSERT_TRUE(reached) << "the scan examined no file";
    const int32_t at = scanner.progress();
    EXPECT_EQ(at, CalScanner::kProgressDone / kFiles) << "the progress of the one file examined";
    drainPosted();
    EXPECT_EQ(finishedCount, 0);
    EXPECT_FALSE(scanner.isDone());
    EXPECT_EQ(scanner.progress(), at);
    EXPECT_EQ(found.size(), 1u);

    // A new start after a stop scans again from the beginning.
    found.clear();
    scan(false);
    EXPECT_EQ(listed.size(), std::size_t(kFiles));
    drainPosted();
    EXPECT_EQ(found.size(), std::size_t(kFiles));
}

}  // namespace
