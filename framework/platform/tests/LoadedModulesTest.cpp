#include "framework/platform/DynamicLibrary.h"
#include "framework/platform/LoadedModules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using namespace vorn::platform;

std::vector<std::pair<ModuleEvent, std::string>> g_events;

void record(ModuleEvent event, const std::string& path) { g_events.emplace_back(event, path); }

std::string resolved(const char* path) {
    char buffer[PATH_MAX];
    return realpath(path, buffer) ? std::string(buffer) : std::string();
}

TEST(LoadedModules, TheExecutableComesFirstThenTheLibrariesUpToTheLimit) {
    const std::vector<std::string> all = loadedModulePaths(1024);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.front(), resolved("/proc/self/exe"));
    bool libc = false;
    for (const std::string& path : all) libc = libc || path.find("libc.so") != std::string::npos;
    EXPECT_TRUE(libc);
    // The kernel's vDSO has no file to name or read a version from.
    for (const std::string& path : all) EXPECT_EQ(path.find("vdso"), std::string::npos) << path;
    for (const std::string& path : all) EXPECT_EQ(access(path.c_str(), F_OK), 0) << path;
    EXPECT_EQ(loadedModulePaths(2).size(), 2u);
    EXPECT_TRUE(loadedModulePaths(0).empty());
}

TEST(LoadedModules, ALibraryNewToTheProcessIsAnnouncedOnLoadAndOnItsLastRelease) {
    const std::string library = resolved(CALVIX_TEST_LIBRARY);
    ASSERT_FALSE(library.empty());
    g_events.clear();
    setModuleNotification(&record);
    void* first = loadLibrary(library);
    ASSERT_NE(first, nullptr) << libraryError();
    void* second = loadLibrary(library);  // already in the process: no news
    bool listed = false;
    for (const std::string& path : loadedModulePaths(1024)) listed = listed || path == library;
    EXPECT_TRUE(listed);
    freeLibrary(second);  // still held by the first handle
    EXPECT_EQ(g_events.size(), 1u);
    freeLibrary(first);
    setModuleNotification(nullptr);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0], std::make_pair(ModuleEvent::Loaded, library));
    EXPECT_EQ(g_events[1], std::make_pair(ModuleEvent::Unloaded, library));
    // A library that does not load announces nothing and leaves its reason.
    EXPECT_EQ(loadLibrary("/nonexistent/libnothing.so"), nullptr);
    EXPECT_FALSE(libraryError().empty());
    EXPECT_EQ(g_events.size(), 2u);
}

}  // namespace
