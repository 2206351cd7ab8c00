/*
 * Tests how the log files are named and cleaned up, how toolkit messages and uncaught exceptions
 * reach the log, and what is written when no logger is installed. The fixture points the user's
 * folders into a temporary folder. Tests that check written lines install a logger whose policy
 * appends to m_lines, and then read that vector raw or through texts(). The logger is
 * process-wide, so it has to be taken out again before m_lines goes. The death test stands apart
 * from the fixture: its logger lives in another process, so the log file itself carries the result
 * back.
 */
#include "app/base/core/LogFiles.h"

#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using vorn::String;
using vorn::testing_support::ScopedEnvironment;
using vorn::testing_support::TempFolder;
namespace fs = std::filesystem;

// Collects the lines a logger hands over.
class LinePolicy : public vorn::logging::LoggerPolicy {
public:
    // Keeps a reference, so the vector has to outlive the logger that owns this policy.
    explicit LinePolicy(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// The text after the line header and level.
std::vector<std::string> texts(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // The search finds the '>' that closes the level, and the three characters "> :" are
        // skipped: a line ending in "<Info> :done." gives "done.". A line without the mark is kept
        // whole, so a failed comparison shows it as it was written.
        const auto at = line.find("> :");
        out.push_back(at == std::string::npos ? line : line.substr(at + 3));
    }
    return out;
}

class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.set("HOME", m_home.str());
        m_env.set("XDG_CONFIG_HOME", m_home.file("config"));
        m_env.set("XDG_DATA_HOME", m_home.file("data"));
    }
    // Runs while m_lines still exists, so no installed logger is left with a reference to a
    // destroyed vector.
    void TearDown() override { vorn::logging::Logger::install(nullptr); }

    void installCollector() {
        vorn::logging::Logger::install(
            std::make_unique<vorn::logging::Logger>(std::make_unique<LinePolicy>(m_lines)));
    }

    // A file of that size written that long ago.
    void put(const fs::path& path, std::size_t size, std::chrono::hours age) {
        // Makes the parent folders too, which an entry such as "sub/old.log" needs. The stream is
        // a temporary and is closed at the end of its statement, so the time set afterwards is not
        // overwritten by a late write. A negative age gives a time in the future.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }

    TempFolder m_home;
    // Declared after m_home and therefore destroyed before it: the folder is still there while the
    // environment names it.
    ScopedEnvironment m_env;
    std::vector<std::string> m_lines;
};

TEST_F(LogFilesTest, EachRunGetsAFreshStampedNameInTheUsersLogFolder) {
    EXPECT_EQ(logFileName(String("20240131T235959"), 272), String("20240131T235959-272.log"));
    const String folder = logFolder();
    // The folder lies under XDG_CONFIG_HOME, not under XDG_DATA_HOME. The test creates no folder
    // itself, so it must exist by the time logFolder() has returned.
    EXPECT_EQ(folder.utf8_string(), m_home.file("config") + "/Zol/Calvix/log");
    EXPECT_TRUE(fs::is_directory(folder.utf8_string()));

    // "yyyyMMddThhmmss-<n>.log"
    auto number = [](const std::string& file) {
        // Eight date digits, 'T', six time digits and '-' make 16 characters and ".log" makes 4,
        // so a name with at least one digit for the number is longer than 20. The length is tested
        // first because the indexes after it rely on it.
        const bool stamp = file.size() > 20 && file[8] == 'T' && file[15] == '-' &&
                           std::all_of(file.begin(), file.begin() + 8, ::isdigit) &&
                           std::all_of(file.begin() + 9, file.begin() + 15, ::isdigit);
        // "20240131T235959-272.log" has 23 characters, so this takes 23 - 16 - 4 = 3 of them from
        // position 16: "272".
        const std::string digits = file.substr(16, file.size() - 16 - 4);
        const bool ok = stamp && file.ends_with(".log") && !digits.empty() &&
                        std::all_of(digits.begin(), digits.end(), ::isdigit);
        // -1 marks a name of another form, which the ASSERT_GE in the loop turns into a failure
        // that shows the name.
        return ok ? std::stoi(digits) : -1;
    };
    std::vector<std::string> seen;
    // 10000 is 8192 + 1024 + 512 + 256 + 16, so a number masked with it has 32 possible values;
    // 272 = 256 + 16 is one of them. Forty different names therefore need at least two different
    // time stamps.
    for (int run = 0; run < 40; ++run) {
        const fs::path path = newLogFilePath().utf8_string();
        EXPECT_EQ(path.parent_path().string(), folder.utf8_string());
        const std::string file = path.filename().string();
        const int n = number(file);
        ASSERT_GE(n, 0) << file;
        EXPECT_EQ(n & ~10000, 0) << "the number is rand() & 10000";
        EXPECT_FALSE(fs::exists(path));
        std::ofstream(path) << "run";  // the next run must not take it
        seen.push_back(file);
    }
    // Sorting brings equal names next to each other, which is where adjacent_find looks.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_F(LogFilesTest, CleanUpDeletesOldAndLargeLogFilesOnly) {
    using std::chrono::hours;
    const fs::path dir = m_home.file("logs");
    struct Entry {
        const char* name;
        std::size_t size;
        hours age;
        bool kept;
    };
    // The pairs enclose the limits. 14 days and 23 hours is kept and 15 days is deleted; 0x400000
    // bytes (4 MiB) is kept and one byte more is deleted, even at an hour old. An old file stays
    // if its name does not end in ".log" or if it lies in a subfolder.
    const Entry entries[] = {
        {"young.log", 1024, hours(14 * 24 + 23), true},
        {"old.log", 1024, hours(15 * 24), false},
        {"old-empty.log", 0, hours(400 * 24), false},
        {"large.log", 0x400001, hours(1), false},
        {"limit.log", 0x400000, hours(1), true},
        {"future.log", 10, hours(-48), true},
        {"old.txt", 10, hours(30 * 24), true},
        {"sub/old.log", 10, hours(30 * 24), true},
    };
    for (const Entry& e : entries) put(dir / e.name, e.size, e.age);
    for (bool withLogger : {true, false}) {
        SCOPED_TRACE(withLogger ? "with a logger" : "without a logger");
        // Puts back what the round before deleted, so both rounds start from the same files. The
        // kept ones are left alone with the times they were given.
        for (const Entry& e : entries)
            if (!fs::exists(dir / e.name)) put(dir / e.name, e.size, e.age);
        m_lines.clear();
        if (withLogger) installCollector();
        cleanLogFolder(vorn::fromFsPath(dir));
        // The logger goes before the checks, so the second round runs without one.
        vorn::logging::Logger::install(nullptr);
        for (const Entry& e : entries) EXPECT_EQ(fs::exists(dir / e.name), e.kept) << e.name;
        if (!withLogger) {
            EXPECT_TRUE(m_lines.empty());
            continue;
        }
        std::vector<std::string> lines = texts(m_lines);
        // The opening line, three deletions and "done." make five. The sort and the comparison
        // below leave out the first and last line and need both to exist.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines.front(), "Deleting old log files...");
        EXPECT_EQ(lines.back(), "done.");
        // A directory is listed in no fixed order, so the lines between the first and the last are
        // sorted. "Delete large" comes before "Delete log", and "old-empty.log" before "old.log"
        // because '-' sorts before '.'.
        std::sort(lines.begin() + 1, lines.end() - 1);
        // The log's lines are in the ANSI code page, the paths in them too.
        const auto logged = [&](const char* name) { return vorn::fromFsPath(dir / name).toAnsi(); };
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1),
                  (std::vector<std::string>{"Delete large log file: " + logged("large.log"),
                                            "Delete log file: " + logged("old-empty.log"),
                                            "Delete log file: " + logged("old.log")}));
    }
}

TEST_F(LogFilesTest, AFolderThatCannotBeListedGivesTheErrorLineThenDone) {
    installCollector();
    cleanLogFolder(vorn::fromNativePath(m_home.file("missing")));
    EXPECT_EQ(texts(m_lines), (std::vector<std::string>{"Deleting old log files...",
                                                        "DeleteOldLogFiles: Failed to get file list", "done."}));
    // texts() has cut the level off, so it is looked up in the raw line.
    EXPECT_NE(m_lines[1].find("<Error>"), std::string::npos) << m_lines[1];
}

TEST_F(LogFilesTest, ToolkitMessagesReachTheLogAtTheirMappedLevel) {
    installCollector();
    AppWxLog* target = new AppWxLog;
    wxLog* previous = wxLog::SetActiveTarget(target);
    // The toolkit's level and active target are process-wide; both are kept here and put back at
    // the end of the test.
    const wxLogLevel level = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Trace);
    struct Case {
        wxLogLevel level;
        const char* name;
    };
    const Case cases[] = {{wxLOG_FatalError, "Error"}, {wxLOG_Error, "Error"},   {wxLOG_Warning, "Warning"},
                          {wxLOG_Message, "Info"},     {wxLOG_Status, "Debug"},  {wxLOG_Info, "Info"},
                          {wxLOG_Debug, "Debug"},      {wxLOG_Trace, "Debug"},   {wxLOG_Progress, "Debug"},
                          {wxLOG_User + 3, "Debug"}};
    for (const Case& c : cases)
        EXPECT_STREQ(vorn::logging::levelName(logLevelOfToolkitLevel(c.level)), c.name) << c.level;
    // Through the toolkit (a fatal message would end the process).
    for (const Case& c : cases) {
        if (c.level == wxLOG_FatalError) continue;
        m_lines.clear();
        // The text carries the level's number, so no two messages of the loop are alike. After the
        // flush each must have become exactly one line.
        wxLog::OnLog(c.level, wxString::Format("message at %u", unsigned(c.level)), wxLogRecordInfo());
        wxLog::FlushActive();
        ASSERT_EQ(m_lines.size(), 1u) << c.level;
        EXPECT_NE(m_lines[0].find(std::string("<") + c.name + "> :"), std::string::npos) << m_lines[0];
        EXPECT_NE(m_lines[0].find("message at"), std::string::npos) << m_lines[0];
    }
    vorn::logging::Logger::install(nullptr);
    m_lines.clear();
    wxLog::OnLog(wxLOG_Error, "dropped", wxLogRecordInfo());
    EXPECT_TRUE(m_lines.empty());
    wxLog::SetLogLevel(level);
    // SetActiveTarget returns the target it replaces, here the AppWxLog made above, so this both
    // restores the previous target and frees the test's own.
    delete wxLog::SetActiveTarget(previous);
}

}  // namespace

namespace {

// The death test's statement runs in a new process started by this one, so
// both name the log after this process's id.
std::string deathLogPath(pid_t owner) {
    return (std::filesystem::temp_directory_path() / ("calvix-unhandled-" + std::to_string(owner) + ".log")).string();
}

TEST(UnhandledExceptionDeathTest, AnExceptionNothingCaughtIsLoggedAndFlushedBeforeTheProcessEnds) {
    // In this style the child starts the program anew and runs this test from its top, rather than
    // going on from a copy of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = deathLogPath(getpid());
    // The child passes this line as well, but with its own process id in the path, so it does not
    // remove the file that the parent will read.
    std::filesystem::remove(path);
    EXPECT_DEATH(
        {
            vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(
                std::make_unique<vorn::logging::FileLoggerPolicy>(
                    vorn::toStdWString(vorn::fromNativePath(deathLogPath(getppid()))))));
            installUnhandledExceptionLogging();
            std::thread([] { throw std::runtime_error("worker failed"); }).join();
        },
        "");
    // The child has ended by now, so the text found here had left its buffers before the process
    // died.
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("<Error> :Unhandled thread exception:worker failed"), std::string::npos) << text;
    std::filesystem::remove(path);
}

}  // namespace
