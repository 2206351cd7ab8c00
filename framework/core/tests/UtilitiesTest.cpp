#include "framework/core/Mutex.h"
#include "framework/core/Utilities.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

using vorn::Mutex;

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
    Mutex mutex;
    int counter = 0;
    std::atomic<bool> overlap{false};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            Mutex::Lock outer(mutex);
            Mutex::Lock inner(mutex);
            if (!mutex.isLockedByCurrentThread() || mutex.recursion() != 2) overlap = true;
            const int seen = counter;
            counter = seen + 1;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(mutex.owner(), 0u);
    EXPECT_EQ(mutex.recursion(), 0u);
}

TEST(Mutex, OwnerAndRecursionReturnToZeroAfterNestedLocks) {
    Mutex mutex;
    std::thread t([&] {
        mutex.lock();
        mutex.lock();
        EXPECT_EQ(mutex.owner(), vorn::currentThreadId());
        EXPECT_EQ(mutex.recursion(), 2u);
        mutex.unlock();
        EXPECT_EQ(mutex.owner(), vorn::currentThreadId());
        EXPECT_EQ(mutex.recursion(), 1u);
        mutex.unlock();
    });
    t.join();
    EXPECT_EQ(mutex.owner(), 0u);
    EXPECT_EQ(mutex.recursion(), 0u);
    EXPECT_FALSE(mutex.isLockedByCurrentThread());
    // Free again for another thread.
    EXPECT_TRUE(mutex.tryLock());
    EXPECT_TRUE(mutex.isLockedByCurrentThread());
    mutex.unlock();
}

TEST(Mutex, TryLockFailsWhileAnotherThreadHoldsIt) {
    Mutex mutex;
    Mutex::Lock lock(mutex);
    bool acquired = true;
    std::thread([&] { acquired = mutex.tryLock(); }).join();
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(mutex.isLockedByCurrentThread());
}

TEST(Bits, HighestBitIsFloorLog2) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 1}, {0x10, 4}, {0x1F, 4}, {0x12345, 16}, {0x80000000u, 31}, {0xFFFFFFFFu, 31},
    };
    for (auto [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(vorn::highestBit(value), expected);
    }
    // Every single bit and every bit with all lower bits set.
    for (uint32_t bit = 0; bit < 32; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(vorn::highestBit(uint32_t(1) << bit), bit);
        EXPECT_EQ(vorn::highestBit(uint32_t((uint64_t(2) << bit) - 1)), bit);
    }
    const std::pair<uint64_t, uint32_t> cases64[] = {
        {0, 0}, {1, 0}, {uint64_t(1) << 40, 40}, {0xFFFFFFFFull, 31}, {0x100000000ull, 32}, {~0ull, 63},
    };
    for (auto [value, expected] : cases64) {
        SCOPED_TRACE(value);
        EXPECT_EQ(vorn::highestBit(value), expected);
    }
}

TEST(Bits, LowBitsMask64) {
    EXPECT_EQ(vorn::lowBitsMask64(1), 1u);
    EXPECT_EQ(vorn::lowBitsMask64(8), 0xFFu);
    EXPECT_EQ(vorn::lowBitsMask64(32), 0xFFFFFFFFu);
    EXPECT_EQ(vorn::lowBitsMask64(63), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(vorn::lowBitsMask64(64), ~0ull);
}

TEST(Bits, SwapBytesReversesEachSize) {
    struct Case {
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        {{}, {}},
        {{0x7F}, {0x7F}},
        {{0x01, 0x02}, {0x02, 0x01}},
        {{0x01, 0x02, 0x03}, {0x03, 0x02, 0x01}},
        {{0x11, 0x22, 0x33, 0x44}, {0x44, 0x33, 0x22, 0x11}},
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.size());
        // Unaligned on purpose: fields in ECU data sit at any offset.
        std::vector<uint8_t> buffer(c.in.size() + 1, 0xEE);
        std::copy(c.in.begin(), c.in.end(), buffer.begin() + 1);
        vorn::swapBytes(buffer.data() + 1, c.in.size());
        EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 1, buffer.end()), c.out);
    }
}

TEST(ScratchArray, GrowingReplacesBlockAndShrinkingKeepsIt) {
    vorn::ScratchArray<double> array;
    array.resize(4);
    for (uint32_t i = 0; i < 4; ++i) array[i] = 1.5;
    const double* first = array.data();

    array.resize(2);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array.capacity(), 4u);
    EXPECT_EQ(array.data(), first);
    EXPECT_EQ(array[1], 1.5);

    array.resize(4);  // within capacity: same block, contents kept
    EXPECT_EQ(array.data(), first);
    EXPECT_EQ(array[3], 1.5);

    array.resize(100);  // scratch space: the old contents are not carried over
    EXPECT_EQ(array.size(), 100u);
    EXPECT_EQ(array.capacity(), 100u);
    EXPECT_EQ(array[0], 0.0);
    EXPECT_EQ(array[99], 0.0);
}

TEST(ScratchArray, ImpossibleSizeThrowsAndKeepsOldBlock) {
    vorn::ScratchArray<double> doubles;
    doubles.resize(8);
    doubles[7] = 2.0;
    const double* block = doubles.data();
    EXPECT_THROW(doubles.resize(0x20000000), std::bad_alloc);
    EXPECT_THROW(doubles.resize(-1), std::bad_alloc);
    EXPECT_EQ(doubles.data(), block);
    EXPECT_EQ(doubles.size(), 8u);
    EXPECT_EQ(doubles.capacity(), 8u);
    EXPECT_EQ(doubles[7], 2.0);

    vorn::ScratchArray<wchar_t> chars;
    EXPECT_THROW(chars.resize(-2), std::bad_alloc);
    EXPECT_EQ(chars.data(), nullptr);
    EXPECT_EQ(chars.size(), 0u);

    vorn::ByteArray bytes;
    bytes.resize(3);
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_THROW(bytes.resize(-1), std::bad_alloc);
    EXPECT_EQ(bytes.size(), 3u);
}

TEST(Lookups, ContainsNamedPointersAndTriples) {
    const std::vector<vorn::String> list = {vorn::String("alpha"), vorn::String("Beta")};
    EXPECT_TRUE(vorn::contains(list, vorn::String("Beta")));
    EXPECT_FALSE(vorn::contains(list, vorn::String("beta")));
    EXPECT_FALSE(vorn::contains({}, vorn::String("")));

    int first = 0, second = 0, third = 0;
    vorn::NamedPointerList named;
    named.push_back({"one", &first});
    named.push_back({"two", &second});
    named.push_back({"one", &third});
    EXPECT_EQ(named.find("one"), &first);
    EXPECT_EQ(named.find("two"), &second);
    EXPECT_EQ(named.find("One"), nullptr);
    EXPECT_EQ(named.find("on"), nullptr);

    const uint32_t a[3] = {1, 2, 3}, same[3] = {1, 2, 3}, lastDiffers[3] = {1, 2, 4};
    EXPECT_TRUE(vorn::compareTriple32(a, same));
    EXPECT_FALSE(vorn::compareTriple32(a, lastDiffers));
}

TEST(ScopedFlag, RestoresPreviousValue) {
    bool flag = false;
    {
        vorn::ScopedFlag set(flag, true);
        EXPECT_TRUE(flag);
        {
            vorn::ScopedFlag clear(flag, false);
            EXPECT_FALSE(flag);
        }
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
}
