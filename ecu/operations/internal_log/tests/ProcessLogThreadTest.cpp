// The worker reports through message delegates, which need the running
// console application of this test program.

#include "ecu/operations/internal_log/ProcessLogThread.h"

#include "ecu/testsupport/operations/InternalLogFixtures.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/thread.h>

#include <filesystem>

using namespace vorncom;
using namespace vorncom::log_fixtures;

namespace {

struct Recorder {
    std::vector<std::string> events;  // "m:<text>", "p", "f:<code>:<text>"
    bool allOnGuiThread = true;
    void attach(ProcessLogThread& thread) {
        thread.messageSignal.connect([this](vorn::String text) {
            allOnGuiThread &= wxThread::IsMain();
            events.push_back("m:" + vorn::toUtf8(text));
        });
        thread.progressSignal.connect([this](double) {
            allOnGuiThread &= wxThread::IsMain();
            if (events.empty() || events.back() != "p") events.push_back("p");
        });
        thread.finishedSignal.connect([this](EcuError code, vorn::String text) {
            allOnGuiThread &= wxThread::IsMain();
            events.push_back("f:" + std::to_string(code) + ":" + vorn::toUtf8(text));
        });
    }
    int finishedCount() const {
        return int(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("f:", 0) == 0; }));
    }
};

std::string smallLog(std::size_t frames) {
    FrameLog log;
    log.type = 5;
    log.codes.assign(9, 0x2001);
    log.startMarker = 0x0101;
    log.markers.assign(frames, 0x0101);
    log.frameBytes = frameBytes1245(std::vector<uint32_t>(9, 2));
    return log.build();
}

}  // namespace

TEST(ProcessLogThread, ARunReportsOnTheGuiThreadAndFinishesOnceLast) {
    vorn::testing_support::TempFolder folder;
    folder.put("log.bin", smallLog(40));
    Recorder recorder;
    {
        ProcessLogThread thread;
        recorder.attach(thread);
        thread.process(vorn::fromNativePath(folder.file("log.bin")), vorn::fromNativePath(folder.file("out.vrn")),
                       nullptr, L"notes", L"second");
        ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return recorder.finishedCount() > 0; }));
        vorn::testing_support::runLoopFor(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(recorder.allOnGuiThread);
    EXPECT_EQ(recorder.finishedCount(), 1);
    EXPECT_EQ(recorder.events.back(), "f:0:");
    EXPECT_EQ(recorder.events.front(), "m:Reading File...");
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "p"), recorder.events.end());
    EXPECT_TRUE(std::filesystem::exists(folder.file("out.vrn")));
}

TEST(ProcessLogThread, FailuresAndStopsEndWithTheirCodeAndText) {
    vorn::testing_support::TempFolder folder;
    folder.put("tiny.bin", std::string(256, 'x'));
    folder.put("big.bin", smallLog(200000));
    struct Case {
        std::string file;
        bool stop;
        std::string finished;
    } cases[] = {
        {"tiny.bin", false, "f:17:Log file too small"},
        {"big.bin", true, "f:16777216:Aborted"},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        {
            ProcessLogThread thread;
            recorder.attach(thread);
            thread.process(vorn::fromNativePath(folder.file(c.file)), vorn::fromNativePath(folder.file("out.vrn")),
                           nullptr, vorn::String(), vorn::String());
            if (c.stop) thread.stopAndJoin();
            ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return recorder.finishedCount() > 0; }));
            vorn::testing_support::runLoopFor(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(recorder.finishedCount(), 1) << c.file;
        EXPECT_EQ(recorder.events.back(), c.finished);
        // The failure text is also a message, just before the result.
        ASSERT_GE(recorder.events.size(), 2u);
        EXPECT_EQ(recorder.events[recorder.events.size() - 2], "m:" + c.finished.substr(c.finished.rfind(':') + 1));
        EXPECT_FALSE(std::filesystem::exists(folder.file("out.vrn"))) << c.file;
    }
}

TEST(ProcessLogThread, ValidationChecksTheFileAndWritesNothing) {
    vorn::testing_support::TempFolder folder;
    folder.put("log.bin", smallLog(40));
    Recorder recorder;
    {
        ProcessLogThread thread;
        recorder.attach(thread);
        thread.validate(vorn::fromNativePath(folder.file("log.bin")), nullptr);
        ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return recorder.finishedCount() > 0; }));
    }
    std::vector<std::string> lines;
    for (const auto& e : recorder.events)
        if (e != "p") lines.push_back(e);
    EXPECT_EQ(lines, (std::vector<std::string>{"m:Validating File...", "m:Validated OK.", "f:0:"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}
