// The start-up and exit calls into subsystems that register themselves, and
// the module log of the start-up.
#include "app/base/core/ModuleLog.h"
#include "app/base/core/StartUpServices.h"
#include "app/base/scripting/ScriptEngine.h"
#include "framework/core/Exception.h"

#include "framework/core/Logger.h"
#include "framework/platform/DynamicLibrary.h"
#include "framework/platform/LoadedModules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorn;

// The logger owns the policy, so a test cannot ask the object for its count. The count is static
// for that reason, and runs on from test to test instead of starting at zero.
struct CapturedLog : logging::LoggerPolicy {
    explicit CapturedLog(std::vector<std::string>& lines) : lines(lines) {}
    void write(const std::string& line) override { lines.push_back(line); }
    void flush() override { ++flushes; }
    std::vector<std::string>& lines;
    static inline int flushes = 0;
};

class StartUpServicesTest : public ::testing::Test {
protected:
    void SetUp() override { logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<CapturedLog>(lines))); }
    // The fakes live on a test body's stack, so their registrations must not stay for the next
    // test. The logger is taken out last, while the vector its policy refers to still exists.
    void TearDown() override {
        setScriptPlatform(nullptr);
        setHardwareControllers(nullptr);
        setAutomationClassFactory(nullptr);
        platform_notifications_off();
        logging::Logger::install(nullptr);
    }
    static void platform_notifications_off() { platform::setModuleNotification(nullptr); }
    // Flushes first, so that lines the logger may still hold are in the copy returned.
    std::vector<std::string> written() {
        logging::flush();
        return lines;
    }
    bool logged(const std::string& text) {
        for (const std::string& line : written())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

// One object plays all three parts, so calls made through different registrations land in one list
// and their order can be compared.
struct FakeServices : ScriptPlatform, HardwareControllers, AutomationClassFactory {
    void initialize() override {
        calls.push_back("init");
        if (failInit) throw std::runtime_error("V8 Platform already initialized");
    }
    bool pump() override {
        calls.push_back("pump");
        // Counts down at each call: with pending at 1 the first pump returns true and leaves 0,
        // the second returns false, and so do later ones.
        return pending-- > 0;
    }
    void shutdown() override { calls.push_back("shutdown"); }
    void closeAll() override { calls.push_back("closeAll"); }
    void registerClassFactory() override { calls.push_back("register"); }
    void createApplicationObject() override { calls.push_back("create"); }
    std::vector<std::string> calls;
    int pending = 0;
    bool failInit = false;
};

TEST_F(StartUpServicesTest, WithoutImplementationsTheCallsDoNothingAndTheScriptStartIsStillLogged) {
    initScriptPlatform();
    EXPECT_FALSE(pumpScriptPlatform());
    shutdownScriptPlatform();
    closeHardwareControllers();
    registerClassFactory();
    createApplicationAutomationObject();
    // The start of the script platform leaves its line in the log even when there is no platform
    // to start.
    EXPECT_TRUE(logged("JSInitialize"));
}

TEST_F(StartUpServicesTest, RegisteredImplementationsReceiveEachCallAndThePumpTellsWhetherItWorked) {
    FakeServices fake;
    fake.pending = 1;
    setScriptPlatform(&fake);
    setHardwareControllers(&fake);
    setAutomationClassFactory(&fake);
    registerClassFactory();
    initScriptPlatform();
    EXPECT_TRUE(pumpScriptPlatform());
    EXPECT_FALSE(pumpScriptPlatform());
    createApplicationAutomationObject();
    closeHardwareControllers();
    shutdownScriptPlatform();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"register", "init", "pump", "pump", "create", "closeAll", "shutdown"}));
    // A platform that cannot start says so to the start-up, which decides.
    fake.failInit = true;
    // The exception has to pass through initScriptPlatform() unchanged; nothing on the way may
    // swallow it.
    EXPECT_THROW(initScriptPlatform(), std::runtime_error);
}

// The only test of this program that starts V8, which starts once per
// process: the start-up's calls reach the engine itself.
TEST_F(StartUpServicesTest, TheEnginesPlatformStartsOnceIsPumpedAndStops) {
    setScriptPlatform(&engineScriptPlatform());
    // A pump before the start must be harmless and report that no work was done.
    EXPECT_FALSE(pumpScriptPlatform()) << "not started yet";
    initScriptPlatform();
    EXPECT_TRUE(jscript::scriptPlatformRunning());
    EXPECT_NE(jscript::JSMainThreadIsolate::get(), nullptr);
    // Written out as try and catch because the message is compared as well as the type. Without an
    // exception ADD_FAILURE reports the accepted start, and the test goes on to stop the platform.
    try {
        initScriptPlatform();
        ADD_FAILURE() << "a second start was accepted";
    } catch (const vorn::InternalException& e) {
        EXPECT_EQ(e.message(), vorn::String("V8 Platform already initialized"));
    }
    EXPECT_TRUE(jscript::scriptPlatformRunning()) << "the first start keeps running";
    EXPECT_FALSE(pumpScriptPlatform()) << "nothing queued";
    shutdownScriptPlatform();
    EXPECT_FALSE(jscript::scriptPlatformRunning());
    EXPECT_FALSE(pumpScriptPlatform());
    // The platform is already stopped here, so this checks that a second stop is accepted.
    shutdownScriptPlatform();
}

// Follows symbolic links to the real path, as "/proc/self/exe" is itself a link to the running
// program. A path that cannot be resolved gives an empty string.
std::string resolved(const char* path) {
    char buffer[PATH_MAX];
    return realpath(path, buffer) ? std::string(buffer) : std::string();
}

TEST_F(StartUpServicesTest, TheModuleListStartsWithTheProgramAndEndsWithAFlush) {
    const int flushesBefore = CapturedLog::flushes;
    listLoadedModules();
    const std::vector<std::string> log = written();
    // The heading, the program and at least one library. The checks below index the first two
    // lines, so a shorter log has to end the test here.
    ASSERT_GE(log.size(), 3u);
    EXPECT_NE(log[0].find("Listing currently loaded modules..."), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("Module: " + resolved("/proc/self/exe") + ", version: "), std::string::npos) << log[1];
    bool libc = false;
    // Both texts must be in the same line, so a mention of the library outside a module entry does
    // not count.
    for (const std::string& line : log) libc = libc || (line.find("libc.so") != std::string::npos && line.find("Module: ") != std::string::npos);
    EXPECT_TRUE(libc);
    EXPECT_GT(CapturedLog::flushes, flushesBefore);
    // A file without a version block.
    EXPECT_EQ(moduleVersionText(String("/nonexistent")), String("unknown"));
}

TEST_F(StartUpServicesTest, LibrariesLoadedAfterTheRegistrationAreLoggedOnLoadAndRelease) {
    const std::string library = resolved(CALVIX_TEST_LIBRARY);
    // An empty path means the test library is not there. Going on would only fail later and less
    // clearly.
    ASSERT_FALSE(library.empty());
    // Has to come before the load, since the notification reports what happens from then on.
    registerModuleNotifications();
    EXPECT_TRUE(logged("Registered for DLL loader notifications."));
    void* handle = platform::loadLibrary(library);
    ASSERT_NE(handle, nullptr) << platform::libraryError();
    EXPECT_TRUE(logged("DLL loaded: " + library));
    // A library leaves the process with its last handle, so the unload line depends on nothing
    // else in the program holding this one.
    platform::freeLibrary(handle);
    EXPECT_TRUE(logged("DLL unloaded: " + library));
}

}  // namespace
