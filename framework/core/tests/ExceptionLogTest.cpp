#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using vorn::String;
using namespace vorn::logging;

namespace {

// Installs a file logger on a temporary file for one test and removes it after.
class LogFileTest : public testing::Test {
protected:
    void TearDown() override { Logger::install(nullptr); }

    void installLogger() {
        Logger::install(std::make_unique<Logger>(
            std::make_unique<FileLoggerPolicy>(vorn::toStdWString(vorn::fromFsPath(path)))));
    }

    std::vector<std::string> lines() {
        flush();
        std::ifstream in(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t pos; (pos = all.find("\r\n", start)) != std::string::npos; start = pos + 2)
            result.push_back(all.substr(start, pos - start));
        EXPECT_EQ(start, all.size()) << "every line must end with CR LF";
        return result;
    }

    vorn::testing_support::TempFolder folder{"calvix-log-test"};
    const fs::path dir = folder.path();
    const fs::path path = dir / "run.log";
};

// Starts near the limit so the limit can be reached without megabytes of text.
class NearlyFullPolicy : public FileLoggerPolicy {
public:
    NearlyFullPolicy(const std::wstring& path, uint32_t written) : FileLoggerPolicy(path) { setWritten(written); }
};

}  // namespace

TEST_F(LogFileTest, ExceptionWritesOneNumberedTimeStampedErrorLine) {
    installLogger();
    vorn::ObjectExpiredException first;
    vorn::Exception second(String("disk on fire"), String("detail not logged"));

    const std::vector<std::string> got = lines();
    ASSERT_EQ(2u, got.size());
    const std::regex form(R"(^(\d{7}) < [A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4} - \d{7} > ~ <Error> :(.*)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[0], m, form)) << got[0];
    EXPECT_EQ("0000000", m[1].str());
    EXPECT_EQ("vorn::Exception: Object Expired", m[2].str());
    ASSERT_TRUE(std::regex_match(got[1], m, form)) << got[1];
    EXPECT_EQ("0000001", m[1].str());
    EXPECT_EQ("vorn::Exception: disk on fire", m[2].str());
    EXPECT_EQ(String("detail not logged"), second.detail());
}

TEST_F(LogFileTest, OnlyLoggedKindsWriteAndCopiesNeverWriteAgain) {
    installLogger();
    { vorn::InternalException internal(String("same text")); }
    EXPECT_TRUE(lines().empty());

    vorn::Exception logged(String("same text"));
    EXPECT_EQ(1u, lines().size());

    vorn::Exception copy(logged);
    try {
        throw logged;
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(String("same text"), e.message());
        EXPECT_STREQ("same text", e.what());
    }
    { vorn::narrow_cast_error quiet("narrow failed"); }
    { vorn::EBadGuardedPtr bad; EXPECT_STREQ("EBadGuardedPtr", bad.what()); }
    EXPECT_EQ(1u, lines().size());
}

TEST_F(LogFileTest, EveryKindCarriesItsMessage) {
    installLogger();
    EXPECT_EQ(String("vorn::Exception"), vorn::Exception().message());
    EXPECT_EQ(String("Operation Aborted"), vorn::OperationAbortedException().message());
    EXPECT_EQ(String("Message delegate server has been corrupted"),
              vorn::MessageDelegateServerCorruptedException().message());
    EXPECT_EQ(String("SendDelegateFailure: Functor"), vorn::SendDelegateFailure(String("Functor")).message());
    EXPECT_EQ(String("missing"), vorn::ResourceNotFoundException(String("missing")).message());
    EXPECT_EQ(String("kept"), vorn::NonFatalException(String("kept")).message());
    EXPECT_EQ(6u, lines().size());
}

TEST_F(LogFileTest, MessagesOfKindsLeaveAnsiTextInWhat) {
    installLogger();
    vorn::Exception e(String(L"caf\u00e9"));
    EXPECT_STREQ("caf\xe9", e.what());
    ASSERT_EQ(1u, lines().size());
    EXPECT_NE(std::string::npos, lines()[0].find("vorn::Exception: caf\xe9"));
}

TEST_F(LogFileTest, EntriesOfAllLevelsCarryTheirKindNames) {
    installLogger();
    Logger* logger = Logger::instance();
    ASSERT_NE(nullptr, logger);
    logger->write(Level::Warning, String("w"));
    logger->write(Level::Info, String("i"));
    logger->write(Level::Debug, String("d"));
    logger->write(static_cast<Level>(9), String("odd"));
    const auto got = lines();
    ASSERT_EQ(4u, got.size());
    EXPECT_NE(std::string::npos, got[0].find("> ~ <Warning> :w"));
    EXPECT_NE(std::string::npos, got[1].find("> ~ <Info> :i"));
    EXPECT_NE(std::string::npos, got[2].find("> ~ <Debug> :d"));
    EXPECT_NE(std::string::npos, got[3].find("> ~ <> :odd"));
}

TEST_F(LogFileTest, NamedInfoEntriesJoinNameAndText) {
    Logger silent(nullptr);
    silent.info(String("ignored"), String("no policy"));  // must not crash or write anywhere

    installLogger();
    Logger::instance()->info(String("Rates: "), String("10 ms x 4"));
    Logger::instance()->info(String(""), String("bare"));
    const auto got = lines();
    ASSERT_EQ(2u, got.size());
    EXPECT_NE(std::string::npos, got[0].find("> ~ <Info> :Rates: 10 ms x 4"));
    EXPECT_TRUE(got[0].ends_with("10 ms x 4"));
    EXPECT_NE(std::string::npos, got[1].find("> ~ <Info> :bare"));
}

TEST_F(LogFileTest, ErrorEntriesReachTheDiskAtOnce) {
    installLogger();
    vorn::Exception e(String("flushed"));
    // Read without flushing: the error entry must already be on disk.
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, all.find("vorn::Exception: flushed\r\n"));
}

TEST_F(LogFileTest, CountsLineLengthPlusTwoAndStopsAfterTheLineThatCrossesTheLimit) {
    auto policy = std::make_unique<FileLoggerPolicy>(vorn::toStdWString(vorn::fromFsPath(path)));
    policy->write(std::string(100, 'x'));
    EXPECT_EQ(102u, policy->written());
    policy.reset();

    auto nearlyFull = std::make_unique<NearlyFullPolicy>(vorn::toStdWString(vorn::fromFsPath(path)), 2097100);
    nearlyFull->write(std::string(1000, 'a'));
    EXPECT_EQ(2098102u, nearlyFull->written());
    nearlyFull->write(std::string("dropped"));
    EXPECT_EQ(2098102u, nearlyFull->written());
    nearlyFull.reset();

    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected(1000, 'a');
    expected.append("\r\n");
    EXPECT_EQ(expected, all);
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedIsReported) {
    try {
        FileLoggerPolicy policy(vorn::toStdWString(vorn::fromFsPath(dir / "no-such-folder" / "x.log")));
        FAIL() << "opening must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Failed to open log file stream", e.what());
    }
}

TEST_F(LogFileTest, ConcurrentWritersNeverInterleaveAndNumbersStayInFileOrder) {
    installLogger();
    constexpr int kThreads = 8;
    constexpr int kEntries = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEntries; ++i) info(String("thread %0 entry %1").arg(t).arg(i));
        });
    for (auto& th : threads) th.join();

    const auto got = lines();
    ASSERT_EQ(std::size_t(kThreads * kEntries), got.size());
    const std::regex form(R"(^(\d{7}) < .* > ~ <Info> :thread \d entry \d+$)");
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got[i], m, form)) << got[i];
        EXPECT_EQ(static_cast<int>(i), std::stoi(m[1].str()));
    }
}

TEST(ExceptionWithoutLoggerTest, ConstructingExceptionsNeitherLogsNorFails) {
    Logger::install(nullptr);
    EXPECT_FALSE(Logger::isInstalled());
    EXPECT_EQ(nullptr, Logger::instance());
    vorn::Exception e(String("nobody listens"));
    EXPECT_EQ(String("nobody listens"), e.message());
}

TEST(WinApiExceptionTest, AppendsTheSystemTextForTheCode) {
    vorn::WinApiException withMessage(String("Failed to open file 'x'"), 2);
    EXPECT_EQ(String("Failed to open file 'x'\r\n\r\nThe system cannot find the file specified."), withMessage.message());
    EXPECT_EQ(2u, withMessage.code());
    EXPECT_EQ(String("Access is denied."), vorn::WinApiException(5).message());

    EXPECT_EQ(String("WinApi Error: 99999"), vorn::winErrorText(99999));
    EXPECT_EQ(String("WinHTTP Error: 12002"), vorn::winErrorText(12002));
    EXPECT_EQ(String("WinApi Error: 12501"), vorn::winErrorText(12501));
}
