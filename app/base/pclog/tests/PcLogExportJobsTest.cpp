// The automation jobs: an export job through its states (not started,
// refused, held open at the file seam while it runs, finished, failed,
// cancelled) and an ECU job over a transaction that lives, ends and dies.
#include "app/base/pclog/PcLogExportJobs.h"

#include "app/base/pclog/PcLogExportChannels.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/Files.h"
#include "framework/platform/FaultInjection.h"
#include "framework/platform/TerminationRequests.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

void writeLog(const String& path, int32_t size) {
    VloWriter writer;
    ASSERT_TRUE(writer.open(path));
    VloSourceChannel source;
    source.srcName = "Rpm";
    source.size = size;
    VloOutputChannel out;
    out.name = "Speed";
    source.outputs.push_back(out);
    VloChannelSpec spec;
    spec.typeCode = 4;
    spec.description = source.toXml();
    spec.source = source;
    const std::size_t c = writer.addChannel(spec);
    for (uint64_t t = 0; t <= 1000; t += 10) {
        const uint64_t v = t;
        ASSERT_TRUE(writer.channel(c).writeSample(t, &v));
    }
    writer.close();
}

std::string contents(const String& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#if CALVIX_FAULT_INJECTION
// Holds every open of a path holding "held" until released, then fails it
// as a full disk would.
struct HeldOpen {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool reached = false;
    static inline bool released = false;
    static int open(const char* path, int flags, mode_t mode) {
        if (std::strstr(path, "held")) {
            std::unique_lock<std::mutex> lock(mutex);
            reached = true;
            changed.notify_all();
            changed.wait(lock, [] { return released; });
            errno = ENOSPC;
            return -1;
        }
        return platform::systemFileCalls().open(path, flags, mode);
    }
    static void release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    static bool waitReached() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [] { return reached; });
    }
};
#endif

class ExportJob : public ::testing::Test {
protected:
    testing_support::TempFolder folder{"pclog-jobs"};
    PCLoggingExportSettings settings;
    void SetUp() override {
        settings.logPath = String::FromUTF8(folder.file("run.ZolPcLog"));
        settings.outputPath = String::FromUTF8(folder.file("run.stf"));
        writeLog(settings.logPath, 4);
    }
};

TEST_F(ExportJob, ANotStartedJobAnswersEveryCall) {
    PCLoggingExportJob job;
    EXPECT_EQ(job.progress(), 0.0);
    EXPECT_FALSE(job.cancel());
    EXPECT_FALSE(job.completed());
    EXPECT_FALSE(job.failed());
    EXPECT_EQ(job.errorText(), String("Export was not started."));
    EXPECT_TRUE(job.wait());
    EXPECT_TRUE(job.cancelAndWait());
    EXPECT_TRUE(job.messages().empty());
}

TEST_F(ExportJob, AnExistingOutputIsReplacedOnlyAsTheOptionsAllow) {
    {
        std::ofstream out(settings.outputPath.utf8_string());
        out << "keep me";
    }
    const struct {
        unsigned options;
        const char* error;
    } refusals[] = {
        {0, "Overwrite of file disabled in file options."},
        {kExportOverwriteWithoutAsking, "Overwrite of file disabled in file options."},
        // Asked, and answered No.
        {kExportOverwriteAllowed, "Overwrite of file cancelled by user."},
    };
    std::vector<String> asked;
    setPcLogOverwriteQuestion([&](const String& question) {
        asked.push_back(question);
        return false;
    });
    for (const auto& r : refusals) {
        PCLoggingExportJob job;
        EXPECT_FALSE(job.start(r.options, settings)) << r.options;
        EXPECT_EQ(job.errorText(), String(r.error));
        EXPECT_EQ(job.exporter(), nullptr) << "no thread is started";
        EXPECT_EQ(contents(settings.outputPath), "keep me");
    }
    EXPECT_EQ(asked, std::vector<String>{String("Export log: Overwrite file?\n") + settings.outputPath});

    // Yes replaces the file.
    setPcLogOverwriteQuestion([](const String&) { return true; });
    PCLoggingExportJob asking;
    ASSERT_TRUE(asking.start(kExportOverwriteAllowed, settings));
    EXPECT_TRUE(asking.wait());
    setPcLogOverwriteQuestion(nullptr);

    PCLoggingExportJob job;
    int completions = 0;
    job.completion().connect([&] { ++completions; });
    ASSERT_TRUE(job.start(kExportOverwriteAllowed | kExportOverwriteWithoutAsking, settings));
    EXPECT_TRUE(job.wait());
    ASSERT_TRUE(runLoopUntil([&] { return job.completed(); }));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(job.isFinished());
    EXPECT_FALSE(job.failed());
    EXPECT_TRUE(job.errorText().empty());
    EXPECT_EQ(job.progress(), 1.0);
    EXPECT_NE(contents(settings.outputPath), "keep me");
}

// A build without the file-call table has no way to hold a save.
#if CALVIX_FAULT_INJECTION
TEST_F(ExportJob, ARunningJobHasNotFailedUntilItEnds) {
    settings.outputPath = String::FromUTF8(folder.file("held.stf"));
    platform::FileCallTable calls = platform::systemFileCalls();
    calls.open = &HeldOpen::open;
    platform::setFileCalls(calls);
    PCLoggingExportJob job;
    ASSERT_TRUE(job.start(0, settings));
    ASSERT_TRUE(HeldOpen::waitReached()) << "the export reaches its save and is held there";
    EXPECT_FALSE(job.completed());
    EXPECT_FALSE(job.failed()) << "about to fail, but still running";
    EXPECT_GT(job.progress(), 0.9) << "the channel is filled";
    HeldOpen::release();
    EXPECT_FALSE(job.wait());
    platform::resetFileFaults();
    ASSERT_TRUE(runLoopUntil([&] { return job.completed(); }));
    EXPECT_TRUE(job.failed());
    EXPECT_FALSE(job.errorText().empty());
    EXPECT_FALSE(fileExists(settings.outputPath));
}
#endif

TEST_F(ExportJob, TheExportersErrorOrAPlainFailureIsTheJobsError) {
    writeLog(settings.logPath, 5);  // four-byte values described as five
    PCLoggingExportJob job;
    ASSERT_TRUE(job.start(0, settings));
    EXPECT_FALSE(job.wait());
    ASSERT_TRUE(runLoopUntil([&] { return job.completed(); }));
    EXPECT_TRUE(job.failed());
    EXPECT_EQ(job.errorText(), String("Unhandled element size (5) for channel \"Rpm\""));
    EXPECT_TRUE(job.messages().empty());

    PCLoggingExportJob cancelled;
    ASSERT_TRUE(cancelled.start(0, settings));
    EXPECT_TRUE(cancelled.cancel());
    EXPECT_FALSE(cancelled.cancelAndWait());
}

class Transaction : public vorncom::EcuTransaction {
public:
    Transaction() : vorncom::EcuTransaction(String("test")) {}
    bool onStart() override { return true; }
    void end(vorncom::EcuError code) {
        result = code;
        completed(code, this);
    }
};

TEST(EcuJob, FollowsItsTransactionAndKeepsItsMessages) {
    vorn::RefCountedGuardedPtr<Transaction> t(new Transaction);
    EcuJob job{GuardedPtr<vorncom::EcuTransaction>(t.get())};
    t->lastProgress = 0.25;
    EXPECT_EQ(job.progress(), 0.25);
    EXPECT_FALSE(job.completed());
    EXPECT_FALSE(job.failed());

    const struct {
        vorncom::CommsMsgLevel level;
        const char* text;
    } messages[] = {{vorncom::MsgInformation, "info"}, {vorncom::MsgStatus, "status"}, {vorncom::MsgWarning, "warm"}, {vorncom::MsgError, "cold"}};
    for (const auto& m : messages) t->messagePosted(t.get(), String(m.text), m.level);
    EXPECT_EQ(job.messages(),
              (std::vector<String>{String("info"), String("status"), String("[Warning] warm"), String("[Error] cold")}));

    int completions = 0;
    job.completion().connect([&] { ++completions; });
    t->end(vorncom::ecu_error::kSuccess);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(job.completed());
    EXPECT_FALSE(job.failed());
    EXPECT_TRUE(job.errorText().empty());
    EXPECT_EQ(job.progress(), 1.0);
    EXPECT_TRUE(job.wait());

    vorn::RefCountedGuardedPtr<Transaction> bad(new Transaction);
    EcuJob failing{GuardedPtr<vorncom::EcuTransaction>(bad.get())};
    bad->end(17);
    EXPECT_TRUE(failing.failed());
    EXPECT_EQ(failing.errorText(), vorncom::ecuErrorText(17));
    EXPECT_FALSE(failing.wait());

    // Once the transaction is gone the job has ended with nothing to stop.
    vorn::RefCountedGuardedPtr<Transaction> gone(new Transaction);
    gone->lastProgress = 0.5;
    EcuJob orphan{GuardedPtr<vorncom::EcuTransaction>(gone.get())};
    gone.reset();
    EXPECT_EQ(orphan.progress(), 0.0);
    EXPECT_TRUE(orphan.completed());
    EXPECT_FALSE(orphan.cancel());
    EXPECT_FALSE(orphan.cancelAndWait());
    EXPECT_TRUE(orphan.wait());

    // A transaction that failed before its job was made (its finished
    // signal had gone out): the job tells the failure, also once the
    // transaction has gone and its wait answers at once.
    vorn::RefCountedGuardedPtr<Transaction> early(new Transaction);
    early->end(17);
    EcuJob late{GuardedPtr<vorncom::EcuTransaction>(early.get())};
    early.reset();
    EXPECT_TRUE(late.completed());
    EXPECT_TRUE(late.failed());
    EXPECT_EQ(late.errorText(), vorncom::ecuErrorText(17));
    EXPECT_TRUE(late.wait());
    EXPECT_TRUE(late.failed());
}


// Reads one byte and ends with the request's answer, which the test gives,
// or not.
class OneRead : public vorncom::EcuTransaction {
public:
    OneRead() : vorncom::EcuTransaction(String("Read")) {}
    bool onStart() override {
        resetRequestSignals();
        requestSignals.finished->connect([this](vorncom::EcuError code, int) { finish(code); }, this);
        return queueRead(vorncom::EcuDataRef{0x10, 1, 0}, -1) != 0;
    }
};

// A job over a read running on a session whose link is online and
// identified, without errors: a link that answers.
class EcuJobOnALink : public ::testing::Test, protected vorncom::testing::FakeSession {
protected:
    EcuJobOnALink() { comms->status = 0x03; }
    vorn::RefCountedGuardedPtr<OneRead> started() {
        vorn::RefCountedGuardedPtr<OneRead> read(new OneRead);
        EXPECT_TRUE(mediator.runImmediately(read.get(), observer.signals));
        return read;
    }
};

// The link answers, but the operation is stuck: nothing of its own moves.
// The wait ends at its bound with the reason, its request cancelled.
TEST_F(EcuJobOnALink, AWaitForAnOperationStuckOnAHealthyLinkEndsAtItsBound) {
    vorn::RefCountedGuardedPtr<OneRead> read = started();
    EcuJob job{GuardedPtr<vorncom::EcuTransaction>(read.get())};
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(job.wait());
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::seconds(EcuJob::kNoAnswerLimitSeconds));
    EXPECT_EQ(job.errorText(), String("Read: the operation has made no progress for 20 seconds while the ECU "
                                      "answers, so it was cancelled."));
    EXPECT_EQ(comms->cancelled.size(), 1u);
    EXPECT_TRUE(job.completed());
    EXPECT_TRUE(job.failed());
}

// A request to end the program ends a wait at once, whatever the bound.
TEST_F(EcuJobOnALink, ATerminationRequestEndsAWaitAndCancelsTheOperation) {
    vorn::RefCountedGuardedPtr<OneRead> read = started();
    EcuJob job{GuardedPtr<vorncom::EcuTransaction>(read.get())};
    // Asked again and again until the wait has answered: the first request
    // may come before the wait has begun, which it does not count.
    std::atomic<bool> answered{false};
    std::thread asker([&] {
        while (!answered) {
            platform::noteTerminationRequest();
            std::this_thread::yield();
        }
    });
    const auto begun = std::chrono::steady_clock::now();
    const bool succeeded = job.wait();
    answered = true;
    asker.join();
    EXPECT_FALSE(succeeded);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(EcuJob::kNoAnswerLimitSeconds));
    EXPECT_EQ(job.errorText(), String("Read: the program was asked to end, so the operation was cancelled."));
    EXPECT_EQ(comms->cancelled.size(), 1u);
    // A wait that begins after the request is not ended by it.
    vorn::RefCountedGuardedPtr<OneRead> next = started();
    EcuJob later{GuardedPtr<vorncom::EcuTransaction>(next.get())};
    comms->complete(comms->pending(), vorncom::ecu_error::kSuccess);
    EXPECT_TRUE(later.wait());
}

// An operation let go before it reported a result: its job's error names
// why, from what its requests said or the state of the link, not the bare
// "No command executed".
TEST_F(EcuJobOnALink, AnOperationGoneWithoutAResultNamesTheCause) {
    const struct {
        const char* name;
        std::function<void(FakeSession&, uint64_t request)> before;
        const char* error;
    } cases[] = {
        {"request failed",
         [](FakeSession& s, uint64_t id) {
             (*s.comms->request(id).signals.error)(vorncom::ecu_error::kDisconnected, -1);
         },
         "Read did not finish: Disconnected"},
        {"error message",
         [](FakeSession& s, uint64_t id) {
             (*s.comms->request(id).signals.message)(String("Port closed"), vorncom::MsgError, -1);
         },
         "Read did not finish: Port closed"},
        {"offline", [](FakeSession& s, uint64_t) { s.comms->status = 0x11; },
         "Read did not finish: the link to the ECU went offline"},
        {"healthy", [](FakeSession&, uint64_t) {}, "Read did not finish: it was stopped before it reported a result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        comms->status = 0x03;
        vorn::RefCountedGuardedPtr<OneRead> read = started();
        EcuJob job{GuardedPtr<vorncom::EcuTransaction>(read.get())};
        c.before(*this, comms->pending());
        mediator.removeTransaction(read.get());
        read.reset();
        EXPECT_TRUE(job.completed());
        EXPECT_TRUE(job.failed());
        EXPECT_EQ(job.errorText(), String(c.error));
        comms->complete(comms->pending(), vorncom::ecu_error::kAborted);
    }
}

}  // namespace
}  // namespace vorn
