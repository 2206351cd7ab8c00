#include "framework/core/OwnedPointerSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Counted {
    explicit Counted(int& alive) : alive(alive) { ++alive; }
    ~Counted() { --alive; }
    int& alive;
};

// Every object inserted is found until erased, and deleted exactly once:
// when erased, when cleared or with the set. Erased in the order made, in
// reverse and at random (which moves entries back inside their runs), with
// an address the set never held and one it held before erased again.
TEST(OwnedPointerSetTest, HoldsEachObjectUntilErasedAndDeletesItOnce) {
    enum Order { Made, Reverse, Random };
    for (Order order : {Made, Reverse, Random}) {
        SCOPED_TRACE(int(order));
        int alive = 0;
        {
            vorn::OwnedPointerSet<Counted> set;
            std::vector<Counted*> held;
            for (int i = 0; i < 5000; ++i) held.push_back(set.insert(std::make_unique<Counted>(alive)));
            ASSERT_EQ(set.size(), held.size());
            ASSERT_EQ(alive, 5000);
            if (order == Reverse) std::reverse(held.begin(), held.end());
            if (order == Random) std::shuffle(held.begin(), held.end(), std::mt19937(7));

            int stranger = 0;
            Counted outside(stranger);
            EXPECT_FALSE(set.erase(&outside));
            EXPECT_FALSE(set.erase(nullptr));

            // The first half erased; the rest still found, the erased not.
            const std::size_t half = held.size() / 2;
            for (std::size_t i = 0; i < half; ++i) ASSERT_TRUE(set.erase(held[i]));
            EXPECT_EQ(alive, int(held.size() - half));
            EXPECT_EQ(set.size(), held.size() - half);
            for (std::size_t i = 0; i < held.size(); ++i) ASSERT_EQ(set.contains(held[i]), i >= half) << i;
            EXPECT_FALSE(set.erase(held[0]));

            // Inserting again after erasures finds room and keeps the rest.
            Counted* late = set.insert(std::make_unique<Counted>(alive));
            EXPECT_TRUE(set.contains(late));
            for (std::size_t i = half; i < held.size(); ++i) ASSERT_TRUE(set.contains(held[i]));
            EXPECT_EQ(stranger, 1);
        }
        EXPECT_EQ(alive, 0);
    }

    int alive = 0;
    vorn::OwnedPointerSet<Counted> set;
    for (int i = 0; i < 100; ++i) set.insert(std::make_unique<Counted>(alive));
    set.clear();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.insert(nullptr), nullptr);
    EXPECT_TRUE(set.contains(set.insert(std::make_unique<Counted>(alive))));
}

}  // namespace
