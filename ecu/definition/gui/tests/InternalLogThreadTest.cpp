// The processing thread's result reaches the GUI thread through the message
// delegates, which need the running application of this test program.

#include "ecu/definition/InternalLogFile.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace vorncom;

namespace {

// Lets the job run to its end. The counter is atomic because the job calls its delegate from the
// worker thread.
class QuietDelegate : public IProcessLogDelegate {
public:
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override { ++messages; }
    void setProgress(double) override {}
    std::atomic<int> messages{0};
};

// Reads the file to its end in small steps; the file may vanish meanwhile.
struct ReadingConverter : IInternalLogConverter {
    void validate(vorn::TStream& stream) override {
        char buffer[64];
        while (stream.position() < stream.size()) stream.read(buffer, sizeof buffer);
    }
    void convert(vorn::TStream& stream, const vorn::String&, const vorn::String&) override { validate(stream); }
};

}  // namespace

TEST(InternalLogThread, TheResultIsEmittedOnTheGuiThread) {
    vorn::testing_support::TempFolder folder;
    std::string bytes = std::string("ECU LOGGING FILE V0.02") + '\x1A';
    // The text and its end mark take 23 bytes, so 4096 bytes of filler follow and the file is 4119
    // bytes long.
    bytes.resize(4096 + 23, '\x01');
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // job opens it.
    std::ofstream(folder.file("log.bin"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    setInternalLogConverterFactory(
        [](const InternalLogConverterRequest&) { return std::make_unique<ReadingConverter>(); });

    // The status starts at 99, which neither run expects, so a result that was not delivered
    // cannot pass for success.
    struct Delivery {
        int count = 0;
        bool onGuiThread = false;
        EcuError status = 99;
        std::string text;
    };
    // Runs one job on a worker and joins it before the event loop turns. A count of 0 at that
    // point shows that the result was queued and not emitted by the worker; only then does the
    // loop deliver it. The signal lives until the lambda returns, so it is still there for the
    // delivery.
    auto run = [&](const std::string& name, Delivery& delivery) {
        ProcessLogFinished finished;
        finished.connect([&delivery](EcuError status, vorn::String text) {
            ++delivery.count;
            delivery.onGuiThread = wxThread::IsMain();
            delivery.status = status;
            delivery.text = vorn::toUtf8(text);
        });
        ProcessLogJob job;
        job.path = vorn::fromNativePath(folder.file(name));
        job.checkOnly = true;
        QuietDelegate delegate;
        std::thread worker([&] { runProcessLogJob(job, delegate, vorn::SignalProxy<EcuError, vorn::String>(finished)); });
        worker.join();
        EXPECT_EQ(delivery.count, 0) << "delivered before the GUI thread ran its loop";
        EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return delivery.count > 0; }));
    };

    Delivery good;
    run("log.bin", good);
    EXPECT_EQ(good.count, 1);
    EXPECT_TRUE(good.onGuiThread);
    EXPECT_EQ(good.status, 0u);
    EXPECT_EQ(good.text, "");

    Delivery gone;
    // A file that cannot be opened still ends in a delivery, with an error status and a text.
    run("no such log.bin", gone);
    EXPECT_TRUE(gone.onGuiThread);
    EXPECT_EQ(gone.status, 17u);
    EXPECT_FALSE(gone.text.empty());

    // A signal gone before delivery is not emitted.
    {
        auto finished = std::make_unique<ProcessLogFinished>();
        int emitted = 0;
        finished->connect([&](EcuError, vorn::String) { ++emitted; });
        EXPECT_TRUE(postProcessLogResult(vorn::SignalProxy<EcuError, vorn::String>(*finished), 0, vorn::String()));
        // Posting succeeded while the signal was alive; it dies before the loop has had a chance
        // to run.
        finished.reset();
        // The loop has to run here, or a count of 0 would only show that nothing had been
        // processed yet.
        vorn::testing_support::runLoopFor(std::chrono::milliseconds(30));
        EXPECT_EQ(emitted, 0);
    }
    setInternalLogConverterFactory(nullptr);
}
