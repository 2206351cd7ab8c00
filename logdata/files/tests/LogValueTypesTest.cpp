/*
 * Checks the atomic reference-counted cell, first with exact counts in one thread, then with four
 * readers against one writer, and after that the small log value types. The two cell tests share
 * one tally of live objects and expect it at zero when they end, so an object leaked by one would
 * also fail a later one. The value-type tests share no state.
 */
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/AtomicRCPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace yev {
namespace {

// Counts the objects alive and checks each one's payload on every read, so
// that a reader which saw a freed object fails (and ThreadSanitizer or
// AddressSanitizer name it).
struct Counted : vorn::RCObject {
    static inline std::atomic<int> alive{0};
    explicit Counted(int v) : value(v) { alive.fetch_add(1); }
    ~Counted() override {
        // Payloads in these tests start at 0 or higher, so a negative value marks an object whose
        // destructor has run.
        value = -1;
        alive.fetch_sub(1);
    }
    int value;
};

vorn::RCPtr<Counted> newCounted(int v) { return vorn::RCPtr<Counted>(new Counted(v)); }

TEST(AtomicRCPtrTest, CellHoldsAReferenceAndReleasesIt) {
    {
        vorn::RCPtr<Counted> a = newCounted(1);
        EXPECT_EQ(a->refCount(), 1);
        vorn::RCPtr<Counted> b = a;
        EXPECT_EQ(a->refCount(), 2);
        vorn::AtomicRCPtr<Counted> cell(a);
        EXPECT_EQ(a->refCount(), 3);
        vorn::RCPtr<Counted> c = cell.load();
        EXPECT_EQ(c.get(), a.get());
        EXPECT_EQ(a->refCount(), 4);
        // Drops only the cell's own reference: the count goes from 4 to 3, held by a, b and c, and
        // the object lives on.
        cell.reset();
        EXPECT_FALSE(cell.load());
        EXPECT_EQ(a->refCount(), 3);
        // The temporary pointer dies with this statement, so the cell alone keeps object 2 alive.
        cell.store(newCounted(2));
        EXPECT_EQ(Counted::alive.load(), 2);
        vorn::RCPtr<Counted> before = cell.exchange(a);
        EXPECT_EQ(before->value, 2);
        EXPECT_EQ(cell.load()->value, 1);
    }
    EXPECT_EQ(Counted::alive.load(), 0);
}

TEST(AtomicRCPtrTest, LoadAgainstConcurrentResetsNeverSeesAFreedObject) {
    vorn::AtomicRCPtr<Counted> cell(newCounted(0));
    std::atomic<bool> stop{false};
    std::atomic<long> loads{0}, nulls{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                vorn::RCPtr<Counted> p = cell.load();
                if (!p) {
                    nulls.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                // Held by our reference even after the cell moved on.
                if (p->value < 0) ADD_FAILURE() << "a freed object was loaded";
                loads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    std::thread writer([&] {
        for (int i = 1; i <= 20000; ++i) {
            // Steps 3, 6 and so on empty the cell, so readers can meet null as well as objects
            // being replaced. The last step, 20000, leaves remainder 2 and stores, so the cell
            // still owns an object when the writer ends and must be emptied before the final
            // tally.
            if (i % 3 == 0)
                cell.reset();
            else
                cell.store(newCounted(i));
        }
        stop = true;
    });
    writer.join();
    for (auto& t : readers)
        t.join();
    cell.reset();
    EXPECT_EQ(Counted::alive.load(), 0);
    EXPECT_GT(loads.load() + nulls.load(), 0);
}

TEST(LogValueTypesTest, RangeKeepsItsOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TRange r;
    r.set(5, 2);
    EXPECT_EQ(r, TRange(2, 5));
    EXPECT_EQ(r.low, 2);
    r.set(-1, 3);
    EXPECT_EQ(r.low, -1);
    EXPECT_EQ(r.high, 3);
    // A NaN compares false with any number, so the ends cannot be ordered and stay where they were
    // given.
    r.set(nan, 1);
    EXPECT_TRUE(std::isnan(r.low));
    EXPECT_EQ(r.high, 1);
    r.set(1, nan);
    EXPECT_EQ(r.low, 1);
    EXPECT_TRUE(std::isnan(r.high));
    EXPECT_FALSE(TRange(4, 4).isValid());
    EXPECT_TRUE(TRange(4, 3).isValid());
}

TEST(LogValueTypesTest, NewMarkerDefaultsAndFreshIdentifiers) {
    const LogDataMarker m = newMarker(2, TimeValue(1500));
    EXPECT_EQ(m.markerClass, 2);
    EXPECT_EQ(m.time, TimeValue(1500));
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.enabled, 1);
    EXPECT_EQ(m.active, 1);
    EXPECT_EQ(m.split, 0);
    EXPECT_TRUE(m.name.empty());
    EXPECT_TRUE(m.note.empty());
    EXPECT_TRUE(m.date.isNull());
    EXPECT_EQ(m.splitSpan, TimeValue(0));
    EXPECT_EQ(m.lapSpan, TimeValue(0));
    EXPECT_FALSE(m.id.isNull());
    // Equal arguments still give a new identifier.
    EXPECT_NE(newMarker(2, TimeValue(1500)).id, m.id);
}

TEST(LogValueTypesTest, TildeNames) {
    EXPECT_TRUE(startsWithTilde(vorn::String("~hidden")));
    EXPECT_TRUE(startsWithTilde(vorn::String("~")));
    EXPECT_FALSE(startsWithTilde(vorn::String("a~b")));
    EXPECT_FALSE(startsWithTilde(vorn::String()));
}

}  // namespace
}  // namespace yev
