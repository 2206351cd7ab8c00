/*
 * Checks the job object that clients poll, wait on and cancel, together with the file options
 * object. Most job tests wrap a ScriptedJob, whose fields decide what the getters, Wait and Cancel
 * report. The last test instead builds a job from a transaction and follows it through progress, a
 * message, failure and the loss of the transaction.
 */
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComECU.h"
#include "app/gui/automation/ComFileOptions.h"
#include "app/gui/automation/ComJob.h"
#include "app/gui/automation/tests/FakeHost.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;

namespace {

// A job whose state the test sets.
class ScriptedJob : public Job {
public:
    double progress() override { return progressValue; }
    bool cancel() override { return cancellable; }
    bool completed() const override { return done; }
    // An error text alone is not a failure; the job must also be done.
    bool failed() override { return done && !error.empty(); }
    String errorText() override { return error; }
    // Finishes at once instead of blocking, and succeeds only if no error text was set.
    bool wait() override {
        done = true;
        return error.empty();
    }
    // A job that cannot be cancelled is not waited for, so done keeps its value.
    bool cancelAndWait() override { return cancel() && wait(); }
    std::vector<String> messages() override { return texts; }

    double progressValue = 0.25;
    bool cancellable = true;
    bool done = false;
    String error;
    std::vector<String> texts;
};

struct JobFixture : ::testing::Test {
    JobFixture() { setLastError(String()); }
    ~JobFixture() override { job->Release(); }
    FakeHost host;
    ScriptedJob* scripted = new ScriptedJob;
    // Keeps a reference to the scripted job, so that the raw pointer above stays usable for the
    // whole test. It must be declared before job, which is built from it.
    RefCountedGuardedPtr<Job> held{scripted};
    ComJob* job = new ComJob(held);
};

}  // namespace

TEST(FileOptions, ANewObjectReadsItsDefaultsAndAnyNonZeroSets) {
    auto* options = new ComFileOptions;
    using Get = HRESULT (ComFileOptions::*)(int32_t*);
    const Get getters[] = {&ComFileOptions::get_OverwriteAllow, &ComFileOptions::get_OverwriteSilent,
                           &ComFileOptions::get_SaveModifiedDiscard, &ComFileOptions::get_SaveModifiedPrompt,
                           &ComFileOptions::get_UpdateRecentFiles};
    // Same order as the getters above: only OverwriteSilent and SaveModifiedDiscard start as 1.
    const int32_t defaults[] = {0, 1, 1, 0, 0};
    for (std::size_t i = 0; i < std::size(getters); ++i) {
        int32_t value = -1;
        EXPECT_EQ((options->*getters[i])(&value), hresult::S_OK);
        EXPECT_EQ(value, defaults[i]) << i;
    }
    EXPECT_EQ(options->put_OverwriteAllow(5), hresult::S_OK);
    int32_t value = 0;
    options->get_OverwriteAllow(&value);
    // The 5 reads back as 1: the object keeps a flag, not the number it was given.
    EXPECT_EQ(value, 1);
    EXPECT_EQ(options->get_OverwriteAllow(nullptr), hresult::E_INVALIDARG);
    // What a member reads from it: all five flags.
    options->put_UpdateRecentFiles(1);
    // The defaults contribute 2 + 4, and the two flags set in this test add 1 and 16, which makes
    // 23. A null object yields the defaults alone, 6.
    EXPECT_EQ(fileOptionsOf(options), 1u + 2 + 4 + 16);
    EXPECT_EQ(fileOptionsOf(nullptr), 6u);
    options->Release();
}

using Jobs = JobFixture;

TEST_F(Jobs, GettersReportTheJobAndANullPointerLeavesTheLastError) {
    setLastError(String("earlier"));
    // The null pointer is refused before the last error is cleared, so the earlier text survives.
    EXPECT_EQ(job->get_Progress(nullptr), hresult::E_INVALIDARG);
    EXPECT_EQ(lastError(), String("earlier"));
    double progress = 0;
    EXPECT_EQ(job->get_Progress(&progress), hresult::S_OK);
    EXPECT_EQ(progress, 0.25);
    int32_t flag = -1;
    EXPECT_EQ(job->get_Completed(&flag), hresult::S_OK);
    EXPECT_EQ(flag, 0);
    scripted->done = true;
    scripted->error = String("Timeout");
    EXPECT_EQ(job->get_Failed(&flag), hresult::S_OK);
    EXPECT_EQ(flag, 1);
    String text;
    EXPECT_EQ(job->get_Error(&text), hresult::S_OK);
    EXPECT_EQ(text, String("Timeout"));
}

TEST_F(Jobs, AllMessagesJoinsWithOneLineFeedBetween) {
    // A starting value other than empty shows that a job without messages still writes its output.
    String text("x");
    EXPECT_EQ(job->get_AllMessages(&text), hresult::S_OK);
    EXPECT_EQ(text, String());
    scripted->texts = {String("[Warning] slow"), String("[Error] lost")};
    EXPECT_EQ(job->get_AllMessages(&text), hresult::S_OK);
    EXPECT_EQ(text, String("[Warning] slow\n[Error] lost"));
}

TEST_F(Jobs, WaitFillsTheLastErrorOnlyWhenItIsEmpty) {
    scripted->error = String("Checksum mismatch");
    EXPECT_EQ(job->Wait(), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("Checksum mismatch"));
    // With the error text gone the same job now waits successfully, since the scripted wait()
    // looks only at that text.
    scripted->error = String();
    EXPECT_EQ(job->Wait(), hresult::S_OK);
    scripted->cancellable = false;
    EXPECT_EQ(job->Cancel(), hresult::E_FAIL);
}

TEST_F(Jobs, AJobThatHasGoneAnswersEPointer) {
    // The wrapper itself is valid but holds no job, so the members must test for that before they
    // use it.
    ComJob* empty = new ComJob(RefCountedGuardedPtr<Job>());
    double progress = 0;
    EXPECT_EQ(empty->get_Progress(&progress), hresult::E_POINTER);
    EXPECT_EQ(empty->Wait(), hresult::E_POINTER);
    EXPECT_EQ(empty->Cancel(), hresult::E_POINTER);
    empty->Release();
}

TEST(EcuJobs, ProgressIsOneWhenFinishedAndZeroOnceTheTransactionIsGone) {
    FakeHost host;
    AutomationHost::Transaction transaction(new TestTransaction);
    com::IDispatch* dispatch = ComECU::newJob(transaction);
    // Neither cast is checked at run time; they hold because newJob() hands out a ComJob. The step
    // through ICalvixJob follows the inheritance path from IDispatch.
    auto* job = static_cast<ComJob*>(static_cast<ICalvixJob*>(dispatch));
    double progress = -1;
    static_cast<TestTransaction*>(transaction.get())->lastProgress = 0.5;
    job->get_Progress(&progress);
    EXPECT_EQ(progress, 0.5);
    transaction->messagePosted(transaction.get(), String("slow link"), vorncom::MsgWarning);
    static_cast<TestTransaction*>(transaction.get())->end(vorncom::EcuError(3));
    job->get_Progress(&progress);
    // Completion overrides the transaction's own figure, which is still 0.5, and does so even for
    // a failed transaction.
    EXPECT_EQ(progress, 1.0);
    int32_t failed = 0;
    job->get_Failed(&failed);
    EXPECT_EQ(failed, 1);
    String messages;
    job->get_AllMessages(&messages);
    EXPECT_EQ(messages, String("[Warning] slow link"));

    // Drops the last strong reference. The job does not keep the transaction alive, so from here
    // it has only what it remembered.
    transaction = AutomationHost::Transaction();  // the mediator lets it go
    job->get_Progress(&progress);
    EXPECT_EQ(progress, 0.0);
    EXPECT_EQ(job->Wait(), hresult::S_OK);  // gone: success at once
    job->get_Failed(&failed);
    // The failure was noted when the transaction ended and outlives it, although progress falls
    // back to 0 and Wait reports success.
    EXPECT_EQ(failed, 1);
    job->Release();
}
