/*
 * Checks PtrArray through its public calls: how pushBack grows the capacity, what reserve, release
 * and swap do to block, count and capacity, and what remains after an allocation that cannot
 * succeed. Each test builds its own arrays, so none depends on another.
 */
#include "framework/services/threads/PointerArray.h"

#include <gtest/gtest.h>

#include <new>

namespace vorn {
namespace {

TEST(PtrArray, GrowsByDoublingFromOne) {
    PtrArray<uint32_t> array;
    std::vector<uint32_t> capacities;
    for (uint32_t i = 0; i < 9; ++i) {
        array.pushBack(i * 3);
        capacities.push_back(array.capacity());
    }
    // Capacity doubles only when a push finds the block full: the fifth element moves it from 4 to
    // 8 and the ninth from 8 to 16.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    ASSERT_EQ(array.count(), 9u);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(array[i], i * 3);
}

TEST(PtrArray, ReserveNeverShrinksAndKeepsElements) {
    int a = 1, b = 2;
    PtrArray<> array;
    array.reserve(10);
    array.pushBack(&a);
    array.pushBack(&b);
    void* const* block = array.items();
    // A request below the present capacity must not even move the block, so pointers from items()
    // stay usable.
    array.reserve(4);
    EXPECT_EQ(array.capacity(), 10u);
    EXPECT_EQ(array.items(), block);
    array.reserve(40);
    EXPECT_EQ(array.capacity(), 40u);
    ASSERT_EQ(array.count(), 2u);
    EXPECT_EQ(array[0], &a);
    EXPECT_EQ(array[1], &b);
}

TEST(PtrArray, FailedReserveLeavesTheArrayAsItWas) {
    PtrArray<uint32_t> array;
    array.pushBack(5);
    array.pushBack(6);
    const uint32_t* block = array.items();
    EXPECT_THROW(array.reserve(PtrArray<uint32_t>::kMaxCapacity), std::bad_alloc);
    EXPECT_EQ(array.items(), block);
    EXPECT_EQ(array.count(), 2u);
    EXPECT_EQ(array.capacity(), 2u);
    EXPECT_EQ(array[1], 6u);
}

TEST(PtrArray, ReleasedArrayIsEmptyAndUsableAgain) {
    PtrArray<uint32_t> array;
    for (uint32_t i = 0; i < 5; ++i) array.pushBack(i);
    array.release();
    EXPECT_EQ(array.items(), nullptr);
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    array.pushBack(42);
    EXPECT_EQ(array.capacity(), 1u);
    EXPECT_EQ(array[0], 42u);
}

TEST(PtrArray, SwapExchangesBlocksCountsAndCapacities) {
    PtrArray<uint32_t> a, b;
    a.pushBack(1);
    for (uint32_t i = 0; i < 3; ++i) b.pushBack(i + 10);
    a.swap(b);
    EXPECT_EQ(a.count(), 3u);
    // Three pushes took b through 1 and 2 to 4, so capacity 4 beside count 3 shows both travelled
    // with the block.
    EXPECT_EQ(a.capacity(), 4u);
    EXPECT_EQ(a[2], 12u);
    EXPECT_EQ(b.count(), 1u);
    EXPECT_EQ(b[0], 1u);
}

}  // namespace
}  // namespace vorn
