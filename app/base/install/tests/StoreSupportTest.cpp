// The store of installed definitions as the windows see it: its changes and
// messages arrive on the GUI thread, a change that alters nothing leaves the
// manifest alone and tells no one, and two processes installing at once
// keep each other's records.

#include "ecu/definition/FileHash.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/Process.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/thread.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuIdentity;
using vorncom::EcuInstallHandler;

vorn::String S(const fs::path& path) { return vorn::fromFsPath(path); }

fs::path writeVyn(const fs::path& path, const std::string& ecu, const char* version) {
    vorncom::Vyn vyn;
    vorncom::VynFileData data;
    vyn.setName(vorn::String(ecu.c_str()));
    vyn.setVersion(vorn::String(version));
    fs::create_directories(path.parent_path());
    const auto bytes = vorncom::writeVyn(vyn, data);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(InstallStoreSignals, ChangesAndMessagesArriveOnTheGuiThreadOnlyForRealChanges) {
    vorn::testing_support::TempFolder folder("store");
    EcuInstallHandler store(S(folder.path() / "defs"), S(folder.path() / "user"));
    int changes = 0;
    bool onGuiThread = true;
    std::vector<std::string> messages;
    store.installationsChanged.connect([&](EcuInstallHandler* handler) {
        EXPECT_EQ(handler, &store);
        onGuiThread = onGuiThread && wxThread::IsMain();
        ++changes;
    });
    store.message.connect([&](vorn::String text, vorn::logging::Level) {
        onGuiThread = onGuiThread && wxThread::IsMain();
        messages.push_back(vorn::toUtf8(text));
    });

    const fs::path source = writeVyn(folder.path() / "src" / "engine.vyn", "ENGINE01", "1.02");
    std::thread worker([&] { store.installFile(S(source)); });
    worker.join();
    EXPECT_EQ(changes, 0);  // posted, not yet delivered
    ASSERT_TRUE(runLoopUntil([&] { return changes == 1 && !messages.empty(); }));
    EXPECT_TRUE(onGuiThread);
    EXPECT_NE(messages.front().find("ENGINE01"), std::string::npos);

    // The same record again: the file is not rewritten and nothing is posted.
    const fs::path manifest = vorn::toFsPath(store.manifestPath());
    const std::string before = fileText(manifest);
    const auto written = fs::last_write_time(manifest);
    vorncom::EcuInstallation record;
    ASSERT_TRUE(store.findByIdentity(EcuIdentity::fromNameAndVersion("ENGINE01", "1.02"), &record));
    store.disableUpdateCheck(record.identity);  // a real change
    ASSERT_TRUE(runLoopUntil([&] { return changes == 2; }));
    const std::string changed = fileText(manifest);
    EXPECT_NE(changed, before);
    const auto changedTime = fs::last_write_time(manifest);
    store.disableUpdateCheck(record.identity);  // already off: nothing to do
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(fileText(manifest), changed);
    EXPECT_EQ(fs::last_write_time(manifest), changedTime);
    (void)written;
}

TEST(InstallStoreSignals, AHandlerGoneBeforeDeliveryGetsNothing) {
    vorn::testing_support::TempFolder folder("store");
    int changes = 0;
    {
        EcuInstallHandler store(S(folder.path() / "defs"), S(folder.path() / "user"));
        store.installationsChanged.connect([&](EcuInstallHandler*) { ++changes; });
        store.installFile(S(writeVyn(folder.path() / "src" / "a.vyn", "A", "1")));
    }
    vorn::testing_support::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(changes, 0);
}

// Two processes install at the same time: every record of both survives,
// because each re-applies its change when it finds the other's manifest.
TEST(InstallStoreRace, TwoProcessesKeepEachOthersRecords) {
    vorn::testing_support::TempFolder folder("store");
    const fs::path defs = folder.path() / "defs", user = folder.path() / "user";
    constexpr int kEach = 12;
    std::vector<std::string> childFiles;
    std::vector<fs::path> ownFiles;
    for (int i = 0; i < kEach; ++i) {
        childFiles.push_back(writeVyn(folder.path() / "child" / ("c" + std::to_string(i) + ".vyn"),
                                      "CHILD" + std::to_string(i), "1").string());
        ownFiles.push_back(writeVyn(folder.path() / "own" / ("p" + std::to_string(i) + ".vyn"),
                                    "OWN" + std::to_string(i), "1"));
    }
    EcuInstallHandler store(S(defs), S(user));
    vorn::platform::SpawnOptions options;
    options.arguments = {VORN_MANIFEST_WRITER, defs.string(), user.string()};
    options.arguments.insert(options.arguments.end(), childFiles.begin(), childFiles.end());
    const int pid = vorn::platform::spawnProcess(options);
    ASSERT_GT(pid, 0);
    for (const fs::path& file : ownFiles) store.installFile(S(file));
    vorn::platform::ProcessEnd end;
    ASSERT_TRUE(vorn::platform::waitProcess(pid, end));
    ASSERT_FALSE(end.signalled);
    ASSERT_EQ(end.code, 0);

    EcuInstallHandler reader(S(defs), S(user));
    for (int i = 0; i < kEach; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(reader.findByNameAndVersion(vorn::String(("CHILD" + std::to_string(i)).c_str()), "1"));
        EXPECT_TRUE(reader.findByNameAndVersion(vorn::String(("OWN" + std::to_string(i)).c_str()), "1"));
    }
}

// Another process commits by renaming its manifest over this one's, at any
// moment: one replaced while this process hashes it to see whether it
// changed is hashed again, not reported as a failed read.
TEST(InstallStoreRace, AManifestReplacedWhileItIsHashedIsReadAgain) {
    vorn::testing_support::TempFolder folder("store");
    EcuInstallHandler store(S(folder.path() / "defs"), S(folder.path() / "user"));
    store.installFile(S(writeVyn(folder.path() / "src" / "a.vyn", "ALPHA", "1")));
    const fs::path manifest = vorn::toFsPath(store.manifestPath());
    const std::string text = fileText(manifest);
    ASSERT_FALSE(text.empty());

    std::atomic<bool> done{false};
    std::atomic<int> replaced{0};
    std::thread other([&] {
        const fs::path temporary = manifest.string() + ".other";
        while (!done.load()) {
            std::ofstream(temporary, std::ios::binary) << text;
            std::error_code error;
            fs::rename(temporary, manifest, error);
            if (!error) ++replaced;
        }
    });
    EcuInstallHandler reader(S(folder.path() / "defs"), S(folder.path() / "user"));
    int reads = 0, found = 0;
    std::string failure;
    for (; reads < 3000 && failure.empty(); ++reads) {
        try {
            found += reader.findByNameAndVersion("ALPHA", "1") ? 1 : 0;
        } catch (const vorn::Exception& e) {
            failure = vorn::toUtf8(e.message());
        }
    }
    done = true;
    other.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(found, reads);
    EXPECT_GT(replaced.load(), 0);
}

}  // namespace
