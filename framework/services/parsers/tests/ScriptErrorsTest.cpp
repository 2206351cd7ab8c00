/*
 * Checks how script errors travel from the threads that report them to the list model that shows
 * them. Reporters append to a shared pending list under a mutex, and flushPendingScriptErrors
 * moves its content into the model while holding that same mutex. Model and statics are shared by
 * the whole process, so the fixture empties them around each test. The threaded tests control who
 * holds the lock, and when, to make the order of events certain.
 */
#include "framework/services/parsers/ScriptErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace vorn::parsers;

ErrorRecord scriptError(const char* message, const char* source, uint32_t line) {
    ErrorRecord e;
    e.code = kExecutionError;
    e.message = message;
    e.location.name = source;
    e.location.line = line;
    e.location.column = 1;
    return e;
}

// Clears the model and the pending list before and after each test, since rows left behind would
// shift the row numbers the next test expects. The pending list is cleared under its lock, as it
// is elsewhere here.
class ScriptErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scriptErrorListModel().clear();
        vorn::Mutex::Lock hold(scriptErrorStatics().lock);
        scriptErrorStatics().pending.clear();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(ScriptErrorsTest, StaticsStartEmpty) {
    ScriptErrorStatics& statics = scriptErrorStatics();
    EXPECT_EQ(statics.flag.load(), 0);
    EXPECT_TRUE(statics.asyncMonitorScopes.empty());
    for (const auto& window : statics.scriptWindows) EXPECT_FALSE(window);
}

TEST_F(ScriptErrorsTest, FlushMovesPendingErrorsAndAnnouncesTheirRowsUnderTheLock) {
    ScriptErrorListModel& model = scriptErrorListModel();
    ScriptErrorStatics& statics = scriptErrorStatics();
    // This row takes index 0, so the two flushed errors must be announced as rows 1 to 2.
    model.append({scriptError("old", "a.js", 1)});

    // The starting values cannot be mistaken for results: a slot that never ran leaves -1 and 99
    // behind.
    struct Announced {
        int first = -1;
        int last = -1;
        int calls = 0;
        bool locked = false;
        std::size_t pendingSeen = 99;
    } seen;
    // The slot ends with the test: the model outlives it.
    vorn::GuardedObject receiver;
    model.rowsInserted->connect([&](const vorn::ModelIndex&, int first, int last) {
        seen.first = first;
        seen.last = last;
        ++seen.calls;
        // The slot runs inside the flush, on the thread that calls it, so it can ask whether that
        // thread holds the lock.
        seen.locked = statics.lock.isLockedByCurrentThread();
        seen.pendingSeen = statics.pending.size();
    }, &receiver);

    // Errors reported by a script thread wait in the pending list.
    std::thread reporter([&] {
        vorn::Mutex::Lock hold(statics.lock);
        statics.pending.push_back(scriptError("ReferenceError: x is not defined", "main.js", 12));
        statics.pending.push_back(scriptError("TypeError: y is null", "lib.js", 0));
    });
    // Joining first guarantees that both errors are pending when the flush starts and that the
    // lock is free.
    reporter.join();

    flushPendingScriptErrors();
    EXPECT_TRUE(statics.pending.empty());
    ASSERT_EQ(model.count(), 3);
    EXPECT_EQ(seen.calls, 1) << "one block announced";
    EXPECT_EQ(seen.first, 1);
    EXPECT_EQ(seen.last, 2);
    EXPECT_TRUE(seen.locked) << "the model changes while the lock is held";
    EXPECT_EQ(seen.pendingSeen, 0u) << "nothing is left pending once the rows are announced";

    auto text = [&](int row, int column) {
        return model.text(model.index(row, column, vorn::rootIndex()), vorn::DisplayRole).ToStdString();
    };
    EXPECT_EQ(text(1, 0), "ReferenceError: x is not defined");
    EXPECT_EQ(text(1, 1), "main.js");
    EXPECT_EQ(text(1, 2), "12");
    EXPECT_EQ(text(2, 2), "") << "no line";

    // Nothing pending: nothing announced.
    flushPendingScriptErrors();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(model.count(), 3);
}

// The reporter takes the lock and signals holding, and the flusher starts only after that. The
// reporter then adds its error after release but before it unlocks, so a flush that really waits
// must find it.
TEST_F(ScriptErrorsTest, FlushWaitsForAReporterHoldingTheLock) {
    ScriptErrorStatics& statics = scriptErrorStatics();
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread reporter([&] {
        vorn::Mutex::Lock hold(statics.lock);
        holding = true;
        while (!release) std::this_thread::yield();
        statics.pending.push_back(scriptError("late", "x.js", 3));
    });
    while (!holding) std::this_thread::yield();
    std::atomic<bool> flushed{false};
    std::thread flusher([&] {
        flushPendingScriptErrors();
        flushed = true;
    });
    // If the flusher has not even started after this pause, flushed is false as well, so slow
    // scheduling cannot make a correct flush fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(flushed) << "the flush waits for the lock";
    release = true;
    reporter.join();
    flusher.join();
    EXPECT_EQ(scriptErrorListModel().count(), 1) << "the error added under the lock is moved";
    EXPECT_TRUE(statics.pending.empty());
}

}  // namespace
