#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace vorn {
namespace {

uint32_t refs(const GuardWord* word) { return word->load() & kGuardRefMask; }
bool alive(const GuardWord* word) { return (word->load() & kGuardAlive) != 0; }

struct Plain : GuardedObject {
    int value = 7;
};

// A class whose guarded base is not its first base: the pointer must keep
// the T* while taking the guard from the base subobject.
struct Padding {
    virtual ~Padding() = default;
    char bytes[24] = {};
};
struct SecondBase : Padding, GuardedObject {
    int value = 11;
};

struct Counted : RefCountedGuardedObject {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    int* destroyed;
};

TEST(GuardedPtr, EmptyPointerReadsNullAndTouchesNothing) {
    GuardedPtr<Plain> empty;
    GuardedPtr<Plain> fromNull(static_cast<Plain*>(nullptr));
    for (const auto* p : {&empty, &fromNull}) {
        EXPECT_EQ(p->get(), nullptr);
        EXPECT_FALSE(p->isAlive());
        EXPECT_TRUE(p->isNull());
        EXPECT_EQ(p->guardWord(), nullptr);
    }
}

TEST(GuardedPtr, UnguardedPointerIsAlwaysAliveAndNeverCounted) {
    Plain target;
    auto p = GuardedPtr<Plain>::unguarded(&target);
    auto copy = p;
    EXPECT_TRUE(copy.isAlive());
    EXPECT_EQ(copy.get(), &target);
    auto none = GuardedPtr<Plain>::unguarded(nullptr);
    EXPECT_TRUE(none.isAlive());
    EXPECT_EQ(none.get(), nullptr);
    // The target never had to make a guard word of its own.
    EXPECT_EQ(copy.guardWord(), unguardedMarker());
}

TEST(GuardedPtr, PointersReadNullOnceTheObjectDiesAndTheLastOneFreesTheWord) {
    auto* object = new Plain;
    GuardedPtr<Plain> a(object);
    GuardedPtr<Plain> b = a;
    GuardedPtr<Plain> c;
    c = b;
    GuardWord* word = a.guardWord();
    EXPECT_EQ(word, object->guard());
    EXPECT_EQ(refs(word), 3u);
    EXPECT_EQ(a->value, 7);

    delete object;
    EXPECT_FALSE(alive(word));
    EXPECT_EQ(refs(word), 3u);
    for (const auto* p : {&a, &b, &c}) {
        EXPECT_EQ(p->get(), nullptr);
        EXPECT_TRUE(p->isNull());
    }
    a.reset();
    b.reset();
    EXPECT_EQ(refs(word), 1u);
    c.reset();  // frees the word; the sanitizer build reports a leak or double free otherwise
}

TEST(GuardedPtr, CopiesMovesAndAssignmentsKeepTheCountExact) {
    Plain object;
    GuardedPtr<Plain> a(&object);
    GuardWord* word = a.guardWord();

    GuardedPtr<Plain> moved(std::move(a));
    EXPECT_EQ(a.guardWord(), nullptr);
    EXPECT_EQ(refs(word), 1u);

    moved = moved;  // self-assignment
    EXPECT_EQ(refs(word), 1u);
    moved = std::move(moved);
    EXPECT_EQ(refs(word), 1u);
    EXPECT_EQ(moved.get(), &object);

    GuardedPtr<Plain> other;
    other = std::move(moved);
    EXPECT_EQ(refs(word), 1u);
    other = &object;  // the same live object: nothing changes
    EXPECT_EQ(refs(word), 1u);

    Plain second;
    other = &second;
    EXPECT_EQ(refs(word), 0u);
    EXPECT_EQ(other.get(), &second);
}

TEST(GuardedPtr, KeepsTheTargetOfAClassWhoseGuardedBaseIsNotFirst) {
    SecondBase object;
    GuardedPtr<SecondBase> p(&object);
    EXPECT_EQ(p.get(), &object);
    EXPECT_EQ(p->value, 11);
    EXPECT_EQ(p.guardWord(), static_cast<GuardedObject&>(object).guard());
    GuardedPtr<GuardedObject> base = p;
    EXPECT_EQ(base.get(), static_cast<GuardedObject*>(&object));
    EXPECT_EQ(refs(p.guardWord()), 2u);
}

TEST(GuardedPtr, SaturatedWordRefusesAnotherReferenceAndStaysUnchanged) {
    Plain object;
    GuardedPtr<Plain> p(&object);
    GuardWord* word = p.guardWord();
    word->fetch_add(kGuardRefMask - 1);  // as if 0x7FFFFFFF pointers held it
    const uint32_t before = word->load();
    try {
        GuardedPtr<Plain> copy(p);
        ADD_FAILURE() << "a saturated word accepted another reference";
    } catch (const EBadGuardedPtr& e) {
        EXPECT_STREQ(e.what(), "EBadGuardedPtr");
    }
    EXPECT_THROW(GuardedPtr<Plain>{&object}, EBadGuardedPtr);
    EXPECT_EQ(word->load(), before);
    EXPECT_EQ(p.get(), &object);
    word->fetch_sub(kGuardRefMask - 1);
}

TEST(GuardedPtr, ThreadsAskingForTheGuardAtOnceGetOneWord) {
    for (int round = 0; round < 20; ++round) {
        Plain object;
        constexpr int kThreads = 8;
        std::vector<GuardWord*> seen(kThreads);
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = object.guard();
            });
        for (auto& t : threads) t.join();
        for (GuardWord* word : seen) EXPECT_EQ(word, seen[0]);
    }
}

TEST(RefCountedGuardedPtr, LastStrongPointerDeletesTheObjectAndWeakPointersReadNull) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(object->refCount(), 0);
    RefCountedGuardedPtr<Counted> a(object);
    RefCountedGuardedPtr<Counted> b = a;
    GuardedPtr<Counted> weak(object);
    EXPECT_EQ(object->refCount(), 2);

    a = object;  // already held alive: no release and re-acquire
    EXPECT_EQ(object->refCount(), 2);
    a.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(weak.get(), object);

    RefCountedGuardedPtr<Counted> fromWeak(weak);
    EXPECT_EQ(object->refCount(), 2);
    fromWeak = std::move(b);  // takes b's unit, releases its own
    EXPECT_EQ(object->refCount(), 1);
    fromWeak.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weak.isNull());
    EXPECT_EQ(RefCountedGuardedPtr<Counted>(weak).get(), nullptr);
}

TEST(RefCountedGuardedPtr, ReassigningTheOnlyHolderWithItsOwnObjectKeepsItAlive) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    RefCountedGuardedPtr<Counted> only(object);
    only = object;
    only = only;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->refCount(), 1);
}

TEST(RefCountedGuardedPtr, ObjectDeletedDirectlyIsNeverReleasedAgain) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    RefCountedGuardedPtr<Counted> a(object);
    RefCountedGuardedPtr<Counted> b(object);
    delete object;  // as the toolkit does when it closes a window
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), nullptr);
    a.reset();
    // b's destructor releases the guard word only
}

struct Data : RCObject {
    Data(std::vector<std::string>* events) : events(events) {}
    ~Data() override { events->push_back("destroyed"); }
    void onFinalRelease() override { events->push_back("final release at count " + std::to_string(refCount())); }
    std::vector<std::string>* events;
};

TEST(RCPtr, FinalReleaseRunsOnceJustBeforeDeletion) {
    std::vector<std::string> events;
    {
        RCPtr<Data> a(new Data(&events));
        RCPtr<Data> b = a;
        RCPtrConst<Data> c(a.get());
        a = a.get();  // adds before it releases
        a.reset();
        b = RCPtr<Data>();
        EXPECT_TRUE(events.empty());
    }
    EXPECT_EQ(events, (std::vector<std::string>{"final release at count 0", "destroyed"}));
}

TEST(RCPtr, CountsRefCountedGuardedObjectsToo) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    RCPtr<Counted> strong(object);
    GuardedPtr<Counted> weak(object);
    RefCountedGuardedPtr<Counted> guarded(object);
    EXPECT_EQ(object->refCount(), 2);
    guarded.reset();
    EXPECT_EQ(destroyed, 0);
    strong.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(weak.isNull());
}

// A calibration-like target: changes made inside a batch are announced once
// when the outermost batch ends.
struct BatchedCalibration : GuardedObject {
    virtual void beginBatch() { ++open; }
    virtual void endBatch() {
        if (--open == 0 && pending) {
            ++announcements;
            pending = 0;
        }
    }
    void change() { ++pending; }
    int open = 0;
    int pending = 0;
    int announcements = 0;
};

TEST(BatchScope, NestedScopesAnnounceOnceWhenTheOuterEnds) {
    BatchedCalibration calibration;
    {
        BatchScope outer(&calibration);
        for (int i = 0; i < 3; ++i) {
            BatchScope inner(&calibration);
            calibration.change();
        }
        EXPECT_EQ(calibration.announcements, 0);
    }
    EXPECT_EQ(calibration.announcements, 1);
    EXPECT_EQ(calibration.open, 0);

    BatchScope<BatchedCalibration> none(nullptr);  // calls nothing
}

// GCC 12 at -O2 takes the scope's guarded pointer, cleared by the target's
// destruction, for a use after free.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
TEST(BatchScope, TargetDestroyedInsideTheScopeIsNotTouchedAgain) {
    struct Tracked : BatchedCalibration {
        explicit Tracked(int* ends) : ends(ends) {}
        void endBatch() override { ++*ends; }
        int* ends;
    };
    int ends = 0;
    {
        auto* target = new Tracked(&ends);
        BatchScope scope(target);
        delete target;
    }
    EXPECT_EQ(ends, 0);
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

// Many threads copy and drop guarded pointers while the object dies on its
// own thread; the word must survive until the very last release and be freed
// exactly once (the sanitizer builds check the freeing).
TEST(GuardedPtrStress, ThreadsCopyAndDropPointersWhileTheObjectDies) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        auto* object = new Plain;
        GuardedPtr<Plain> origin(object);
        std::atomic<int> observedDead{0};
        std::barrier start(kThreads + 1);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, seed = origin] {
                start.arrive_and_wait();
                std::vector<GuardedPtr<Plain>> held;
                for (int n = 0; n < 2000; ++n) {
                    held.push_back(seed);
                    if (held.size() > 16) held.erase(held.begin(), held.begin() + 8);
                    if (held.back().isNull()) observedDead.fetch_add(1, std::memory_order_relaxed);
                }
            });
        start.arrive_and_wait();
        delete object;
        for (auto& t : threads) t.join();
        EXPECT_TRUE(origin.isNull());
        EXPECT_EQ(refs(origin.guardWord()), 1u);
    }
}

TEST(GuardedPtrStress, StrongPointersSharedAcrossThreadsDeleteTheObjectOnce) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 30; ++round) {
        int destroyed = 0;
        auto* object = new Counted(&destroyed);
        GuardedPtr<Counted> weak(object);
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        {
            RefCountedGuardedPtr<Counted> origin(object);
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([&start, mine = origin]() mutable {
                    start.arrive_and_wait();
                    for (int n = 0; n < 2000; ++n) {
                        RefCountedGuardedPtr<Counted> copy = mine;
                        RefCountedGuardedPtr<Counted> moved = std::move(copy);
                        GuardedPtr<Counted> observer = moved.weak();
                        EXPECT_NE(observer.get(), nullptr);
                    }
                    mine.reset();  // the last thread to get here deletes it
                });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(weak.isNull());
    }
}

}  // namespace
}  // namespace vorn
