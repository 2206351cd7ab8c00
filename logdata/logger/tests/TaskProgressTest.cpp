/*
 * Exercises the list of running tasks and the reporters that feed it. A reporter lists its task
 * when constructed and gives it up when destroyed, while the handler keeps one counter for changes
 * to the list and another for progress writes. Progress is held in per mille, with -1 for unknown,
 * and the reporters skip writes that would not change it. Child reporters have no task of their
 * own: they scale their fraction into a slice of the parent's and write to the root's record.
 */
#include "logdata/logger/TaskProgress.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using vorn::String;
using namespace yev;

TEST(TaskProgressTest, ReportersOpenAndCloseTasksInStartOrder) {
    TaskProgressHandler handler;
    EXPECT_EQ(handler.listGeneration(), 1u);
    EXPECT_EQ(handler.progressGeneration(), 1u);
    {
        ProgressReporter first(String(L"Plotting"), handler);
        ProgressReporter second(String(L"Limits"), handler);
        const std::vector<TaskProgressPtr> tasks = handler.tasks();
        ASSERT_EQ(tasks.size(), 2u);
        EXPECT_EQ(tasks[0]->name(), String(L"Plotting"));
        EXPECT_EQ(tasks[0]->id(), 0u);
        EXPECT_EQ(tasks[1]->id(), 1u);
        EXPECT_EQ(tasks[1]->progress(), -1);
        EXPECT_EQ(tasks[1]->users(), 1);
        // The counter starts at 1 and two starts make it 3; the two ends after the scope make it
        // 5.
        EXPECT_EQ(handler.listGeneration(), 3u);
    }
    EXPECT_TRUE(handler.tasks().empty());
    EXPECT_EQ(handler.listGeneration(), 5u);
    ProgressReporter third(String(L"Track"), handler);
    EXPECT_EQ(third.task().id(), 2u);  // ids are never reused
}

TEST(TaskProgressTest, ProgressIsStoredInPerMille) {
    TaskProgressHandler handler;
    TaskProgressPtr task = handler.beginTask(String(L"t"));
    struct Case {
        double fraction;
        int32_t perMille;
    };
    // Fractions are cut off, not rounded: 0.9999 gives 999 and 0.0015 gives 1. A negative fraction
    // becomes -1, the mark for unknown progress, whatever its size.
    for (const Case& c : {Case{0.9999, 999}, Case{-0.5, -1}, Case{0.0, 0}, Case{1.0, 1000}, Case{0.0015, 1}}) {
        handler.reportProgress(*task, c.fraction);
        EXPECT_EQ(task->progress(), c.perMille) << c.fraction;
    }
    EXPECT_EQ(handler.progressGeneration(), 6u);
    // beginTask has no scope object behind it, so the task must be ended by hand.
    handler.endTask(task.get());
}

TEST(TaskProgressTest, RepeatedUpdatesWriteOnce) {
    TaskProgressHandler handler;
    ProgressReporter reporter(String(L"t"), handler);
    reporter.update(5, 10);
    reporter.update(5, 10);
    EXPECT_EQ(reporter.task().progress(), 500);
    EXPECT_EQ(handler.progressGeneration(), 2u);
    reporter.update(3, 0);  // no total counts as done
    EXPECT_EQ(reporter.task().progress(), 1000);

    // The 64-bit form reports whole per-mille steps once each.
    reporter.update64(int64_t(1) << 40, int64_t(1) << 42);
    reporter.update64((int64_t(1) << 40) + 1, int64_t(1) << 42);
    EXPECT_EQ(reporter.task().progress(), 250);
    EXPECT_EQ(handler.progressGeneration(), 4u);

    std::vector<std::pair<int64_t, int64_t>> forwarded;
    // Once a forward is set, both update forms hand it their raw pair and the handler is left
    // alone, so the progress counter stays at 4.
    reporter.setForward([&](int64_t done, int64_t total) { forwarded.emplace_back(done, total); });
    reporter.update(7, 9);
    reporter.update64(8, 9);
    EXPECT_EQ(forwarded, (std::vector<std::pair<int64_t, int64_t>>{{7, 9}, {8, 9}}));
    EXPECT_EQ(handler.progressGeneration(), 4u);
}

TEST(TaskProgressTest, WorkersOnManyThreadsShareOneList) {
    TaskProgressHandler handler;
    constexpr int kThreads = 8;
    constexpr int kTasksEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&handler] {
            for (int i = 0; i < kTasksEach; ++i) {
                ProgressReporter reporter(String(L"work"), handler);
                for (int done = 0; done <= 4; ++done) reporter.update(done, 4);
            }
        });
    }
    // All threads must be joined before the totals are read, and before the handler they refer to
    // is destroyed.
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(handler.tasks().empty());
    // 1600 tasks each change the list twice, giving 3201. Their five updates give 0, 250, 500, 750
    // and 1000, all different, so each one is written and the progress counter reaches 8001.
    EXPECT_EQ(handler.listGeneration(), 1u + 2u * kThreads * kTasksEach);
    EXPECT_EQ(handler.progressGeneration(), 1u + 5u * kThreads * kTasksEach);
    // Ids 0 to 1599 are used up, so the next task gets 1600, which shows that no id was lost or
    // handed out twice.
    EXPECT_EQ(handler.beginTask(String(L"last"))->id(), uint32_t(kThreads * kTasksEach));
}

TEST(TaskProgressTest, TwoScopesOnOneRecordKeepItListed) {
    TaskProgressHandler handler;
    auto first = std::make_unique<ProgressReporter>(String(L"Calculate Limits: rpm"), handler);
    {
        // Built from the record instead of a title, this reporter joins the running task as a
        // second user. The task leaves the list only when the last user is gone, whichever
        // reporter was first.
        ProgressReporter second(TaskProgressPtr(&first->task()), handler);
        EXPECT_EQ(first->task().users(), 2);
        first.reset();
        ASSERT_EQ(handler.tasks().size(), 1u);
    }
    EXPECT_TRUE(handler.tasks().empty());
}

TEST(TaskProgressTest, ChildScopesPassTheirSliceUpToTheRoot) {
    struct Case {
        int32_t childPart, childParts;
        bool partForm;  // updatePart (1, 4, 1, 2) instead of update64 (1, 2)
        int32_t expected;
    };
    // The result is (part + fraction) / parts. Part 1 of 4 at one half gives 1.5 / 4 = 375 per
    // mille. In the part form the child's own fraction is (1 + 0.5) / 4 = 0.375, and as part 0 of
    // 2 that becomes 0.1875, cut to 187.
    const Case cases[] = {
        {1, 4, false, 375},
        {0, 2, true, 187},
        {3, 4, false, 875},
        {0, 0, false, 0},  // no parts: 0 of the parent
    };
    for (const Case& c : cases) {
        TaskProgressHandler handler;
        ProgressReporter root(String(L"Plot Channel 'x'"), handler);
        ProgressReporter child(root, c.childParts);
        child.setPart(c.childPart);
        if (c.partForm)
            child.updatePart(1, 4, 1, 2);
        else
            child.update64(1, 2);
        EXPECT_EQ(root.task().progress(), c.expected) << c.childPart << "/" << c.childParts;
        EXPECT_EQ(&child.task(), &root.task());
    }

    TaskProgressHandler handler;
    ProgressReporter root(String(L"r"), handler);
    root.updatePart(1, 4, 1, 2);
    EXPECT_EQ(root.task().progress(), 375);
    root.update64(1, 3);
    const uint32_t generation = handler.progressGeneration();
    root.update64(1, 3);
    EXPECT_EQ(root.task().progress(), 333);
    EXPECT_EQ(handler.progressGeneration(), generation);  // reported once
    // A grandchild: part 1 of 2 of a child that is part 1 of 2 at its end.
    ProgressReporter child(root, 2);
    child.setPart(1);
    ProgressReporter grandchild(child, 2);
    grandchild.setPart(1);
    // The grandchild's (1 + 1) / 2 completes the child's part, and the child's (1 + 1) / 2
    // completes the root, so finishing the last slice reaches exactly 1000.
    grandchild.update64(1, 1);
    EXPECT_EQ(root.task().progress(), 1000);
    child.setPart(5);
    EXPECT_EQ(child.part(), 2);  // never above parts
    root.setFraction(-0.25);
    EXPECT_EQ(root.task().progress(), -1);
}

TEST(TaskProgressTest, TitlesFillInTheChannel) {
    EXPECT_EQ(plotChannelTitle(String(L"rpm")), String(L"Plot Channel 'rpm'"));
    EXPECT_EQ(calculateLimitsTitle(String(L"rpm")), String(L"Calculate Limits: rpm"));
    EXPECT_EQ(readTimeSegmentsTitle(), String(L"Read Time Segments"));
}

TEST(TaskProgressTest, TrackBuildsAreListedWhileTheyRun) {
    TaskProgressHandler handler;
    // The result is a factory: each call lists a new task, and destroying the returned object
    // takes it off the list again.
    const TrackProgressTasks tasks = trackProgressTasks(handler);
    {
        std::unique_ptr<TrackProgressTask> task = tasks(String(L"Calculate Track"));
        ASSERT_EQ(handler.tasks().size(), 1u);
        EXPECT_EQ(handler.tasks()[0]->name(), String(L"Calculate Track"));
        task->report(0.25);
        EXPECT_EQ(handler.tasks()[0]->progress(), 250);
        task->report(1.0);
        EXPECT_EQ(handler.tasks()[0]->progress(), 1000);
    }
    EXPECT_TRUE(handler.tasks().empty());
}
