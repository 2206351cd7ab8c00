/*
 * Starts a fake log download with no real connection (null is passed) and checks what its signals
 * deliver through the event loop. A Recorder collects messages, progress and result codes. The
 * first test runs the loop to completion and compares the full record; the second drops the
 * download before its timer fires and expects nothing further.
 */
#include "app/base/intlog/FakeDownloadLogTransaction.h"

#include "ecu/comms/requests/EcuCommsSignals.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/threads/Timer.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qvcore;
using vorn::String;

namespace {

struct Recorder {
    std::vector<std::pair<String, vorncom::CommsMsgLevel>> messages;
    std::vector<double> progress;
    std::vector<vorncom::EcuError> results;
};

// The lambdas hold the recorder by reference, so it has to outlive the download. Both tests
// declare it first, which makes it the last to be destroyed.
vorncom::EcuCommsSignals observe(Recorder& recorder) {
    vorncom::EcuCommsSignals signals;
    signals.observerId = 7;
    signals.message->connect([&recorder](const String& text, vorncom::CommsMsgLevel level, int id) {
        EXPECT_EQ(id, 7);
        recorder.messages.emplace_back(text, level);
    });
    signals.progress->connect([&recorder](double value, int) { recorder.progress.push_back(value); });
    return signals;
}

TEST(FakeDownloadLogTransaction, CompletesOneTickLaterWithTheFourMessages) {
    Recorder recorder;
    vorn::RefCountedGuardedPtr<FakeDownloadLogTransaction> download(new FakeDownloadLogTransaction);
    download->completed.connect(
        [&recorder](vorncom::EcuError code, vorncom::EcuTransaction*) { recorder.results.push_back(code); });
    ASSERT_TRUE(download->start(nullptr, observe(recorder)));
    // The first message arrives inside start() itself; completion needs the loop to run, so no
    // result may be there yet.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].first, String(L"Receiving Log..."));
    EXPECT_TRUE(recorder.results.empty());

    // Waiting on the result is enough for the later comparison only if messages and progress are
    // emitted before completed.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return !recorder.results.empty(); }));
    const std::vector<std::pair<String, vorncom::CommsMsgLevel>> expected = {
        {String(L"Receiving Log..."), vorncom::MsgInformation},
        {String(L"Block 256 of 256..."), vorncom::MsgStatus},
        {String(L"Log download completed."), vorncom::MsgInformation},
        {String(L"Read log in 2.3 seconds."), vorncom::MsgInformation},
    };
    EXPECT_EQ(recorder.messages, expected);
    EXPECT_EQ(recorder.progress, std::vector<double>{1.0});
    EXPECT_EQ(recorder.results, std::vector<vorncom::EcuError>{0});
}

TEST(FakeDownloadLogTransaction, DestroyedBeforeTheTickIsNotCalled) {
    Recorder recorder;
    {
        vorn::RefCountedGuardedPtr<FakeDownloadLogTransaction> download(new FakeDownloadLogTransaction);
        ASSERT_TRUE(download->start(nullptr, observe(recorder)));
    }
    // A later shot fires after the download's would have.
    auto later = vorn::TimerService::instance().singleShot(30);
    bool fired = false;
    later->fired.connect([&fired] { fired = true; });
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return fired; }));
    // The single message is the one start() sent synchronously. A second one would mean that the
    // timer still reached the destroyed download.
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_TRUE(recorder.progress.empty());
}

}  // namespace
