#include "app/base/controls/LogAnalyserLaunch.h"

#include "framework/core/Exception.h"
#include "framework/services/system/Registry.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace vorn {
namespace {

// The registry lives in a temporary configuration folder; the analysers
// are a small program that writes the arguments it was given, one a line.
class LogAnalyserLaunchTest : public testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", root);
        environment.set("XDG_CONFIG_HOME", root + "/config");
        writeHelper(helper);
    }
    void TearDown() override {
        setLogPlaybackOpener(nullptr);
        setLogLaunchFailureReporter(nullptr);
    }

    void writeHelper(const std::string& file) {
        std::ofstream out(file);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record << ".part\"\n"
            << "mv \"" << record << ".part\" \"" << record << "\"\n";
        out.close();
        ::chmod(file.c_str(), 0755);
    }

    static void registerProgram(const String& key, const String& value, const std::string& program) {
        RegistryKey k(HKEY_LOCAL_MACHINE);
        k.create(key);
        k.setValue(value, RegistryValue(String(String::FromUTF8(program.c_str()))));
    }
    static String wow(const String& key) {
        String tail = key;
        tail.Replace(L"Software/", L"Software/WOW6432Node/", false);
        return tail;
    }

    // The helper's arguments once it has written them; empty at the deadline.
    std::vector<std::string> recordedArguments() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing_support::TempFolder folder{"loglaunchtest"};
    const std::string root = folder.str();
    const std::string helper = root + "/analyser with space";
    const std::string record = root + "/arguments";
    testing_support::ScopedEnvironment environment;
};

TEST_F(LogAnalyserLaunchTest, AvailableTargetsFollowTheRegisteredProgramsInTheirOrder) {
    EXPECT_EQ(availableLogTargets(), (std::vector<int>{kLogTargetPlayback}));

    const struct {
        int kind;
        bool wow32;  // registered in the 32-bit view only
        std::vector<int> listed;
    } steps[] = {
        // The Wux analyser is opened when asked for but never offered.
        {kLogTargetWux, false, {5}},
        {kLogTargetLogger, false, {4, 5}},
        {kLogTargetAnalyser, true, {3, 4, 5}},
        {kLogTargetAnalyserPro, false, {2, 3, 4, 5}},
    };
    for (const auto& step : steps) {
        const LogAnalyserRegistration where = logAnalyserRegistration(step.kind);
        registerProgram(step.wow32 ? wow(where.key) : where.key, where.value, helper);
        EXPECT_EQ(availableLogTargets(), step.listed) << step.kind;
        EXPECT_EQ(findLogAnalyser(step.kind), String::FromUTF8(helper.c_str())) << step.kind;
    }
    // The Velk logger is found but never offered.
    const LogAnalyserRegistration velk = velkLoggerRegistration();
    registerProgram(velk.key, velk.value, helper);
    EXPECT_EQ(findVelkLogger(), String::FromUTF8(helper.c_str()));
    EXPECT_EQ(availableLogTargets(), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(LogAnalyserLaunchTest, TheWrongValueOrAnEmptyOneCountsAsNotFound) {
    const LogAnalyserRegistration where = logAnalyserRegistration(kLogTargetAnalyserPro);
    // An empty 64-bit entry falls through to the 32-bit one.
    registerProgram(where.key, where.value, "");
    EXPECT_TRUE(findLogAnalyser(kLogTargetAnalyserPro).empty());
    registerProgram(where.key, String(L"InstallDir"), helper);
    EXPECT_TRUE(findLogAnalyser(kLogTargetAnalyserPro).empty());
    RegistryKey k(HKEY_LOCAL_MACHINE);
    k.create(wow(where.key));
    k.setValue(where.value, RegistryValue(uint32_t(7)));  // not text
    EXPECT_TRUE(findLogAnalyser(kLogTargetAnalyserPro).empty());
    registerProgram(wow(where.key), where.value, helper);
    EXPECT_EQ(findLogAnalyser(kLogTargetAnalyserPro), String::FromUTF8(helper.c_str()));
}

TEST_F(LogAnalyserLaunchTest, AProgramRegisteredIn32BitViewOnlyStartsWithTheLogAsItsOneArgument) {
    const LogAnalyserRegistration where = logAnalyserRegistration(kLogTargetAnalyser);
    registerProgram(wow(where.key), where.value, helper);
    // Shell syntax in the path reaches the program untouched.
    const String path(L"/logs/run 1 \"$(touch x)\"; `id` \u00e4.stf");
    ASSERT_TRUE(openLogIn(path, kLogTargetAnalyser));
    EXPECT_EQ(recordedArguments(), (std::vector<std::string>{std::string(path.utf8_str().data())}));
}

TEST_F(LogAnalyserLaunchTest, EachExternalKindStartsItsOwnProgram) {
    const struct {
        int kind;  // 0: the Velk logger
        const char* program;
    } cases[] = {{kLogTargetWux, "wux"}, {kLogTargetLogger, "marv"}, {0, "velk"}};
    for (const auto& c : cases) {
        const std::string program = root + "/" + c.program;
        writeHelper(program);
        const LogAnalyserRegistration where = c.kind ? logAnalyserRegistration(c.kind) : velkLoggerRegistration();
        registerProgram(where.key, where.value, program);
    }
    for (const auto& c : cases) {
        fs::remove(record);
        const String path = String::FromUTF8((std::string("/logs/") + c.program + ".stf").c_str());
        ASSERT_TRUE(c.kind ? openLogIn(path, c.kind) : openLogInVelkProgram(path)) << c.program;
        EXPECT_EQ(recordedArguments(), (std::vector<std::string>{std::string(path.utf8_str().data())}));
    }
}

TEST_F(LogAnalyserLaunchTest, ThePlaybackKindOnlyHandsTheLogToThePlayback) {
    for (int kind : {1, 2, 3, 4}) {
        const LogAnalyserRegistration where = logAnalyserRegistration(kind);
        registerProgram(where.key, where.value, helper);
    }
    std::vector<String> played;
    EXPECT_FALSE(openLogIn(String(L"/logs/a.stf"), kLogTargetPlayback));  // no playback yet
    setLogPlaybackOpener([&](const String& path) { played.push_back(path); });
    ASSERT_TRUE(openLogIn(String(L"/logs/a.stf"), kLogTargetPlayback));
    EXPECT_EQ(played, (std::vector<String>{String(L"/logs/a.stf")}));
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(LogAnalyserLaunchTest, OtherKindsAndUnregisteredProgramsDoNothing) {
    bool reported = false;
    setLogLaunchFailureReporter([&](const String&, const String&) { reported = true; });
    setLogPlaybackOpener([&](const String&) { reported = true; });
    for (int kind : {-1, 0, 6, 1, 2, 3, 4}) EXPECT_FALSE(openLogIn(String(L"/logs/a.stf"), kind)) << kind;
    EXPECT_FALSE(openLogInVelkProgram(String(L"/logs/a.stf")));
    EXPECT_FALSE(reported);
}

TEST_F(LogAnalyserLaunchTest, AFailedStartIsReportedWithTheProgramAndTheSystemsText) {
    const std::string notExecutable = root + "/plain.txt";
    std::ofstream(notExecutable) << "text\n";
    const struct {
        std::string program;
        uint32_t code;
    } cases[] = {{root + "/missing/analyser", 2}, {notExecutable, 5}};
    for (const auto& c : cases) {
        const LogAnalyserRegistration where = logAnalyserRegistration(kLogTargetAnalyser);
        registerProgram(where.key, where.value, c.program);
        std::vector<std::pair<String, String>> reports;
        setLogLaunchFailureReporter([&](const String& program, const String& text) { reports.emplace_back(program, text); });
        EXPECT_FALSE(openLogIn(String(L"/logs/a.stf"), kLogTargetAnalyser));
        ASSERT_EQ(reports.size(), 1u) << c.program;
        EXPECT_EQ(reports[0].first, String::FromUTF8(c.program.c_str()));
        EXPECT_EQ(reports[0].second, winErrorText(c.code)) << reports[0].second;
        EXPECT_FALSE(reports[0].second.empty());
        const String message = logLaunchFailureText(reports[0].first, reports[0].second);
        EXPECT_NE(message.Find(reports[0].first), wxNOT_FOUND);
        EXPECT_NE(message.Find(reports[0].second), wxNOT_FOUND);
    }
}

}  // namespace
}  // namespace vorn
