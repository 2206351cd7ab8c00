/*
 * Checks how address ranges become bounded read requests, how a block that has been read is shared
 * out to the listeners registered on parts of it, and how categories refer to one another. The
 * request tests push ranges through a builder and compare the resulting list, finishing with
 * randomly drawn limits and ranges. The listener tests register callbacks in an interval set, hand
 * it a block and compare the logged notifications. A listener does not keep its callback alive, so
 * whoever made the callback must hold it for as long as calls are expected.
 */
#include "ecu/definition/Category.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/DataRequestList.h"
#include "ecu/definition/KindRegistry.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

using namespace vorncom;

namespace {

using Requests = std::vector<DataRequest>;

// The builder fills the list it was given while ranges are added, so the result is complete after
// the last add and needs no closing call. Sorting is optional because most expectations depend on
// the order in which the builder leaves the requests.
Requests build(const DataRequestLimits& limits, std::initializer_list<DataRequest> ranges, bool sort = false) {
    Requests list;
    DataRequestListBuilder builder(list, limits);
    for (const DataRequest& r : ranges) builder.add(r.address, r.extension, r.size, r.level);
    if (sort) std::sort(list.begin(), list.end());
    return list;
}

// A receiver that records what it is told.
struct Receiver {
    std::vector<DataNotification> got;
    // The lambda captures this, so a Receiver must stay where it was built: a copy would share the
    // callback and still log into the original's vector.
    std::shared_ptr<DataListenerCallback> callback =
        std::make_shared<DataListenerCallback>([this](const DataNotification& n) { got.push_back(n); });

    // Calling this twice with the same arguments yields listeners the set treats as equal. The
    // tests rely on that to remove a listener by building it again.
    DataListener listener(EcuDataRef range, int32_t tag = 0, int32_t level = 0, bool passive = false) const {
        return DataListener{callback, range, tag, level, passive};
    }
};

}  // namespace

// The limits are, in order, the largest request size, the alignment as a shift, the size mode (1
// rounds sizes up to a power of two) and whether neighbours may merge.
TEST(DataRequestList, RoundingChunkingAndMerging) {
    const DataRequestLimits pow64{64, 0, 1, true};
    EXPECT_EQ(build(pow64, {{0x100, 4}, {0x104, 4}}), (Requests{{0x100, 8}}));
    EXPECT_EQ(build(pow64, {{0x100, 4}, {0x104, 4}, {0x108, 4}}), (Requests{{0x100, 8}, {0x108, 4}}))
        << "12 bytes are not a power of two";
    // Compared with the case before, one more range turns two requests into one: 0x108 grows to 8
    // bytes, which then fits with the 8 at 0x100 to give 16. A single add can therefore change
    // more than the last entry.
    EXPECT_EQ(build(pow64, {{0x100, 4}, {0x104, 4}, {0x108, 4}, {0x10C, 4}}), (Requests{{0x100, 16}}));
    // The first 64 bytes fill one request. The 36 left over are rounded up to 64, and joining both
    // would give 128, which is over the limit.
    EXPECT_EQ(build(pow64, {{0x200, 100}}), (Requests{{0x200, 64}, {0x240, 64}}));
    EXPECT_EQ(build({100, 0, 1, true}, {{0x200, 100}}), (Requests{{0x200, 64}, {0x240, 64}})) << "limit 100 acts as 64";
    // A shift of 2 means 4-byte alignment. The start 0x103 moves down to 0x100 while the end stays
    // at 0x105, so 5 bytes are read; in size mode 1, on the next line, those 5 become 8.
    EXPECT_EQ(build({64, 2, 0, true}, {{0x103, 2}}), (Requests{{0x100, 5}}));
    EXPECT_EQ(build({64, 2, 1, true}, {{0x103, 2}}), (Requests{{0x100, 8}}));
    EXPECT_EQ(build({64, 0, 0, false}, {{0x100, 4}, {0x104, 4}}), (Requests{{0x100, 4}, {0x104, 4}}));
    EXPECT_EQ(build({64, 0, 0, true}, {{0x100, 4, 0, 1}, {0x104, 4, 0, 2}, {0x108, 4, 1, 2}}),
              (Requests{{0x100, 4, 0, 1}, {0x104, 4, 0, 2}, {0x108, 4, 1, 2}}))
        << "different levels or extensions never merge";
    // 25 bytes split into 10, 10 and 5. With size mode 0 the last piece keeps its odd size.
    EXPECT_EQ(build({10, 0, 0, true}, {{0x100, 25}}), (Requests{{0x100, 10}, {0x10A, 10}, {0x114, 5}}))
        << "chunks of a long range never merge past the limit";
    // An empty range leaves no request behind, not even one of size zero.
    EXPECT_EQ(build(pow64, {{0x100, 0}}), Requests{});
}

TEST(DataRequestList, LimitsThatDoNotFitTheAlignment) {
    Requests list;
    // A shift of 4 asks for 16-byte alignment. 40 is not a multiple of 16, so a chunk following a
    // full one would start off the boundary; 48 is three times 16 and is accepted. A limit of zero
    // is refused even without alignment.
    EXPECT_THROW(DataRequestListBuilder(list, {40, 4, 0, true}), vorn::InternalException);
    EXPECT_NO_THROW(DataRequestListBuilder(list, {48, 4, 0, true}));
    EXPECT_THROW(DataRequestListBuilder(list, {0, 0, 0, true}), vorn::InternalException);
    // The throw itself is checked above; this repeats it only to read the message.
    try {
        DataRequestListBuilder(list, {40, 4, 0, true});
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String(L"DataRequestListBuilder: Invalid size limit for given alignment constraint"));
    }
    // Zero stays zero rather than becoming 1, and a value that already is a power of two is left
    // alone.
    EXPECT_EQ(roundUpToPowerOfTwo(0), 0u);
    EXPECT_EQ(roundUpToPowerOfTwo(1), 1u);
    EXPECT_EQ(roundUpToPowerOfTwo(5), 8u);
    EXPECT_EQ(roundUpToPowerOfTwo(8), 8u);
}

TEST(DataRequestList, Order) {
    Requests list = build({64, 0, 0, false}, {{0x300, 4, 0, 2}, {0x100, 8, 0, 2}, {0x200, 4, 0, 2}, {0x400, 16, 0, 1}},
                          true);
    // The level decides first, then the size, then the address. The 16 bytes at 0x400 lead because
    // of level 1, and within level 2 both 4-byte requests precede the 8 bytes at 0x100 despite its
    // lower address.
    EXPECT_EQ(list, (Requests{{0x400, 16, 0, 1}, {0x200, 4, 0, 2}, {0x300, 4, 0, 2}, {0x100, 8, 0, 2}}));
    // As an unsigned number -1 is the largest level there is, so it sorts last.
    EXPECT_TRUE((DataRequest{0, 4, 0, 1} < DataRequest{0, 4, 0, -1})) << "levels compare unsigned";
}

TEST(AddressIntervalSet, DuplicatesAndBucketStatistics) {
    AddressIntervalSet set;
    Receiver a, b;
    set.add(a.listener({0x100, 4, 0}, 1, 3));
    // Callback, range, tag and level all match the listener just added, and the set refuses the
    // second one instead of calling it twice.
    EXPECT_THROW(set.add(a.listener({0x100, 4, 0}, 1, 3)), DuplicateDataListenerException);
    set.add(b.listener({0x100, 16, 0}, 2, 1));
    // A listener without an address is dropped silently. The other two start at the same address
    // and share one node although their sizes differ, hence the count of 1.
    set.add(a.listener({kNoEcuAddress, 4, 0}));
    EXPECT_EQ(set.nodeCount(), 1);
    int32_t lo = 0, hi = 0;
    // The result is the lowest and highest level among the listeners of that node, here 1 from b
    // and 3 from a.
    set.levels({0x100, 1, 0}, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    EXPECT_TRUE(set.covers(0x100, 0, 16));
    // 0x108 plus 8 ends at 0x110, exactly where the 16-byte listener ends. No node starts at
    // 0x108, so the answer has to come from the one at 0x100.
    EXPECT_TRUE(set.covers(0x108, 0, 8));
    set.remove(b.listener({0x100, 16, 0}, 2, 1));
    EXPECT_TRUE(set.covers(0x100, 0, 4));
    EXPECT_FALSE(set.covers(0x100, 0, 16));
    EXPECT_FALSE(set.covers(0x108, 0, 8)) << "removing the larger listener shrinks the extent";
    // A node goes away with its last listener, which is what makes the set empty again.
    set.remove(a.listener({0x100, 4, 0}, 1, 3));
    EXPECT_TRUE(set.isEmpty());
    EXPECT_FALSE(set.covers(0x100, 0, 1));
}

TEST(AddressIntervalSet, CoversThroughEarlierExtents) {
    AddressIntervalSet set;
    Receiver r;
    set.add(r.listener({0x100, 0x40, 0}));
    set.add(r.listener({0x110, 4, 0}));
    set.add(r.listener({0x120, 4, 0}));
    set.add(r.listener({0x100, 4, 1}));
    // The wide listener reaches up to 0x140, and 0x130 plus 0x10 stops right there; one byte more
    // fails.
    EXPECT_TRUE(set.covers(0x130, 0, 0x10));
    EXPECT_FALSE(set.covers(0x130, 0, 0x11)) << "starts inside, ends beyond";
    // The node at 0x110 ends at 0x114, but the request runs to 0x130. Looking only at the node
    // with the matching start would give the wrong answer.
    EXPECT_TRUE(set.covers(0x110, 0, 0x20)) << "a node of the start that is too small; earlier extent reaches";
    EXPECT_FALSE(set.covers(0x140, 0, 1));
    // The extension 1 listener starts at 0x100, so it says nothing about address 0.
    EXPECT_FALSE(set.covers(0x0, 1, 1));
    // Removing the wide node lowers the extent the later nodes rely on.
    set.remove(r.listener({0x100, 0x40, 0}));
    EXPECT_FALSE(set.covers(0x130, 0, 4));
    EXPECT_TRUE(set.covers(0x120, 0, 4));
    // 0x112 plus 4 is 0x116, two bytes past the end of the node at 0x110, and no wider node is
    // left to make up for it.
    EXPECT_FALSE(set.covers(0x112, 0, 4));
}

TEST(AddressIntervalSet, DeliversThePartThatConcernsEachListener) {
    AddressIntervalSet set;
    Receiver whole, inner, later, tooBig, passive, global;
    set.add(whole.listener({0x100, 16, 0}, 1));
    set.add(inner.listener({0x104, 4, 0}, 2));
    set.add(later.listener({0x10C, 4, 0}, 3));
    set.add(tooBig.listener({0x100, 32, 0}, 4));
    set.add(passive.listener({0x100, 4, 0}, 5, 0, true));
    EXPECT_TRUE(set.changeGlobalListeners({global.callback, 9, false}));
    // Repeating the same change reports false and registers nothing twice: the block below reaches
    // the global listener once.
    EXPECT_FALSE(set.changeGlobalListeners({global.callback, 9, false}));

    // The offset passed in belongs to the start of the block. Each listener gets it advanced by
    // its own distance from there, so 0x104 sees 100 + 4 and 0x10C sees 100 + 12.
    set.deliver({0x100, 16, 0}, 100, 7, 8);
    ASSERT_EQ(whole.got.size(), 1u);
    EXPECT_EQ(whole.got[0].range, (EcuDataRef{0x100, 16, 0}));
    EXPECT_EQ(whole.got[0].offset, 100u);
    EXPECT_EQ(whole.got[0].tag, 1);
    EXPECT_EQ(whole.got[0].u, 7u);
    EXPECT_EQ(whole.got[0].w, 8u);
    ASSERT_EQ(inner.got.size(), 1u);
    EXPECT_EQ(inner.got[0].range, (EcuDataRef{0x104, 4, 0}));
    EXPECT_EQ(inner.got[0].offset, 104u);
    ASSERT_EQ(later.got.size(), 1u);
    EXPECT_EQ(later.got[0].offset, 112u);
    EXPECT_TRUE(tooBig.got.empty()) << "the block ends before that listener's range does";
    EXPECT_EQ(later.got[0].range, (EcuDataRef{0x10C, 4, 0}));
    EXPECT_EQ(passive.got.size(), 1u);
    ASSERT_EQ(global.got.size(), 1u);
    EXPECT_EQ(global.got[0].range, (EcuDataRef{0x100, 16, 0}));

    set.setActiveOnly(true);
    set.deliver({0x100, 16, 0}, 0, 0, 0);
    EXPECT_EQ(passive.got.size(), 1u) << "passive listeners wait while only active ones are served";
    EXPECT_EQ(whole.got.size(), 2u);

    // A block that starts where no listener starts reaches nobody; one that
    // stops short of a node's extent ends the walk there.
    set.deliver({0x102, 8, 0}, 0, 0, 0);
    EXPECT_EQ(whole.got.size(), 2u);
    // This block runs from 0x104 to 0x10C, so it holds all 4 bytes of the first listener and none
    // of the next. The third notification for inner follows the two full deliveries; the block at
    // 0x102 added none.
    set.deliver({0x104, 8, 0}, 0, 0, 0);
    EXPECT_EQ(inner.got.size(), 3u);
    EXPECT_EQ(later.got.size(), 2u) << "the block ends inside the node of 0x10C";
}

TEST(AddressIntervalSet, EachListenerIsPointedAtItsOwnBytesWithTheReadTime) {
    AddressIntervalSet set;
    Receiver whole, inner, later;
    set.add(whole.listener({0x100, 8, 0}, 1));
    set.add(inner.listener({0x102, 2, 0}, 2));
    set.add(later.listener({0x106, 2, 0}, 3));
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The listeners receive pointers into the caller's own buffer, moved on by their distance from
    // the block start. Such a pointer is good only as long as that buffer is.
    set.deliver({0x100, 8, 0}, 0, reinterpret_cast<uintptr_t>(block), 5, block, 123456789);
    ASSERT_EQ(whole.got.size(), 1u);
    ASSERT_EQ(inner.got.size(), 1u);
    ASSERT_EQ(later.got.size(), 1u);
    EXPECT_EQ(whole.got[0].bytes, block);
    EXPECT_EQ(inner.got[0].bytes, block + 2);
    EXPECT_EQ(later.got[0].bytes, block + 6);
    EXPECT_EQ(later.got[0].timeUs, 123456789u);
    // A deliverer without the bytes leaves them unset.
    set.deliver({0x100, 8, 0}, 0, 0, 0);
    EXPECT_EQ(inner.got.back().bytes, nullptr);
    EXPECT_EQ(inner.got.back().timeUs, 0u);
}

TEST(AddressIntervalSet, ChangesDuringADelivery) {
    for (bool activeOnly : {false, true}) {
        AddressIntervalSet set;
        set.setActiveOnly(activeOnly);
        Receiver victim, survivor;
        DataListener victimListener = victim.listener({0x100, 4, 0}, 2);
        // The remover must be told before the victim for the test to show anything, so it is added
        // first and also has the lowest tag.
        auto remover = std::make_shared<DataListenerCallback>(
            [&](const DataNotification&) { set.remove(victimListener); });
        set.add(DataListener{remover, {0x100, 4, 0}, 1});
        set.add(victimListener);
        set.add(survivor.listener({0x100, 4, 0}, 3));
        set.deliver({0x100, 4, 0}, 0, 0, 0);
        EXPECT_TRUE(victim.got.empty()) << "removed during the delivery";
        EXPECT_EQ(survivor.got.size(), activeOnly ? 0u : 1u) << "active-only deliveries stop at a change";
    }
    // A receiver that is gone is not called and does not stop others.
    AddressIntervalSet set;
    Receiver kept;
    auto gone = std::make_unique<Receiver>();
    set.add(gone->listener({0x100, 4, 0}));
    set.add(kept.listener({0x100, 4, 0}));
    // This destroys the only strong reference to the callback, while the listener itself stays
    // registered.
    gone.reset();
    set.deliver({0x100, 4, 0}, 0, 0, 0);
    EXPECT_EQ(kept.got.size(), 1u);
}

// A block for one listener alone is delivered as any other: the part, the
// flags, a receiver that is gone, and a callback that changes the set.
TEST(AddressIntervalSet, ALoneListenerIsToldAsInAnyDelivery) {
    const uint8_t bytes[4] = {9, 8, 7, 6};
    struct Case {
        const char* what;
        EcuDataRef listened;
        EcuDataRef block;
        bool passive;
        bool activeOnly;
        std::size_t calls;
    };
    const Case cases[] = {
        {"its own range", {0x200, 4, 0}, {0x200, 4, 0}, false, false, 1},
        {"a block longer than its range", {0x200, 2, 0}, {0x200, 4, 0}, false, false, 1},
        {"a block shorter than its range", {0x200, 8, 0}, {0x200, 4, 0}, false, false, 0},
        {"passive, all served", {0x200, 4, 0}, {0x200, 4, 0}, true, false, 1},
        {"passive, only active ones served", {0x200, 4, 0}, {0x200, 4, 0}, true, true, 0},
        {"another extension", {0x200, 4, 1}, {0x200, 4, 0}, false, false, 0},
    };
    // Each listened range starts where its block does, so the offset arrives unchanged at 40. The
    // range reported is the listener's own, which differs from the block in the case with 2 of 4
    // bytes.
    for (const Case& c : cases) {
        AddressIntervalSet set;
        set.setActiveOnly(c.activeOnly);
        Receiver r;
        set.add(r.listener(c.listened, 7, 0, c.passive));
        set.deliver(c.block, 40, 1, 2, bytes, 555);
        ASSERT_EQ(r.got.size(), c.calls) << c.what;
        if (c.calls == 0) continue;
        EXPECT_EQ(r.got[0].tag, 7) << c.what;
        EXPECT_EQ(r.got[0].range, c.listened) << c.what;
        EXPECT_EQ(r.got[0].offset, 40u) << c.what;
        EXPECT_EQ(r.got[0].u, 1u) << c.what;
        EXPECT_EQ(r.got[0].w, 2u) << c.what;
        EXPECT_EQ(r.got[0].bytes, bytes) << c.what;
        EXPECT_EQ(r.got[0].timeUs, 555u) << c.what;
    }

    AddressIntervalSet set;
    auto gone = std::make_unique<Receiver>();
    set.add(gone->listener({0x200, 4, 0}));
    gone.reset();
    set.deliver({0x200, 4, 0}, 0, 0, 0);  // nobody left to call

    // The callback takes its own listener out and puts another in its
    // place: the delivery ends with the first, the next one reaches the new.
    Receiver next;
    std::vector<int> order;
    DataListener self;
    // The callback reads self by reference because it is itself a part of that listener, which can
    // be filled in only after the callback exists.
    auto replacing = std::make_shared<DataListenerCallback>([&](const DataNotification&) {
        order.push_back(1);
        set.remove(self);
        set.add(next.listener({0x300, 4, 0}));
    });
    self = DataListener{replacing, {0x300, 4, 0}, 1};
    set.add(self);
    // A listener added during a delivery is not told about the block in progress, even though its
    // range matches.
    set.deliver({0x300, 4, 0}, 0, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_TRUE(next.got.empty());
    set.deliver({0x300, 4, 0}, 0, 0, 0);
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(next.got.size(), 1u);
}

// Values delivered one after the other through deliverEach reach the same
// receivers with the same notifications, in the same order, as one deliver
// per value, also when the callbacks change the set on the way.
TEST(AddressIntervalSet, EachValueOfARunIsToldAsASingleDeliveryWouldTellIt) {
    struct Call {
        int receiver;
        int32_t tag;
        EcuDataRef range;
        uint32_t offset;
        uintptr_t u, w;
        uint64_t timeUs;
        // The position counts from the start of the whole value table, 4 bytes per value. A
        // listener at the block start logs 8 for value 2, so a wrong value shows up as well as a
        // wrong part.
        std::ptrdiff_t byte;  // into the value's bytes; -1 without
        bool operator==(const Call&) const = default;
    };
    // A world: a set, its receivers, and what they were told. A scenario
    // registers listeners and may give the callbacks work to do at a call.
    struct World {
        AddressIntervalSet set;
        std::vector<Call> calls;
        // Holds the strong references that keep the callbacks alive; clearing it makes all
        // receivers of this world vanish at once.
        std::vector<std::shared_ptr<DataListenerCallback>> callbacks;
        std::function<void(int receiver, std::size_t call)> onCall = [](int, std::size_t) {};
        const uint8_t* bytes = nullptr;
        DataListener listen(int receiver, EcuDataRef range, int32_t tag, bool passive = false) {
            auto cb = std::make_shared<DataListenerCallback>([this, receiver](const DataNotification& n) {
                calls.push_back({receiver, n.tag, n.range, n.offset, n.u, n.w, n.timeUs,
                                 n.bytes ? n.bytes - bytes : -1});
                // The call is logged before the hook runs, so call numbers start at 1.
                onCall(receiver, calls.size());
            });
            callbacks.push_back(cb);
            DataListener l{cb, range, tag, 0, passive};
            set.add(l);
            return l;
        }
    };
    const EcuDataRef block{0x400, 4, 0};
    using Scenario = std::function<void(World&)>;
    const std::pair<const char*, Scenario> scenarios[] = {
        {"one listener", [&](World& w) { w.listen(1, block, 5); }},
        {"one listener on part of the block", [&](World& w) { w.listen(1, {0x400, 2, 0}, 5); }},
        {"two listeners", [&](World& w) {
             w.listen(1, block, 5);
             w.listen(2, block, 6);
         }},
        {"a further node inside the block", [&](World& w) {
             w.listen(1, block, 5);
             w.listen(2, {0x402, 2, 0}, 6);
         }},
        {"a global listener besides", [&](World& w) {
             w.listen(1, block, 5);
             // The global entry reuses the first listener's callback, so both are logged as
             // receiver 1 and differ only by tag, 5 against 9.
             EXPECT_TRUE(w.set.changeGlobalListeners({w.callbacks.back(), 9, false}));
         }},
        {"the listener takes itself out and another in", [&](World& w) {
             const DataListener first = w.listen(1, block, 5);
             // The hook runs long after the scenario function has returned, so the local listener
             // is captured by value. The swap happens at the second value, and from the third on
             // receiver 2 is the one told.
             w.onCall = [&w, first, block](int receiver, std::size_t call) {
                 if (receiver != 1 || call != 2) return;
                 w.set.remove(first);
                 w.listen(2, block, 6);
             };
         }},
        {"the receiver lets its callback go", [&](World& w) {
             w.listen(1, block, 5);
             w.onCall = [&w](int, std::size_t call) {
                 // The third call belongs to value 2. Values 4 and 5 then find a registered
                 // listener whose callback is gone.
                 if (call == 3) w.callbacks.clear();
             };
         }},
        {"passive, and only active ones served from the second value", [&](World& w) {
             w.listen(1, block, 5, true);
             // The first value still reaches the passive listener, whose own call shuts it out for
             // the rest of the run.
             w.onCall = [&w](int, std::size_t) { w.set.setActiveOnly(true); };
         }},
        {"a block no listener starts at", [&](World& w) { w.listen(1, {0x402, 2, 0}, 5); }},
    };
    uint8_t values[6][4] = {};
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 4; ++b) values[i][b] = uint8_t(i * 16 + b);
    // Value 3 is not delivered.
    const auto value = [&](std::size_t i, AddressIntervalSet::BlockValue& v) {
        v = {1000 + i, 2000 + i, values[i], 30000 + i};
        // Returning false skips this one value without ending the run; values 4 and 5 must still
        // be asked for.
        return i != 3;
    };
    for (const auto& [what, scenario] : scenarios) {
        // Scenarios change their set on the way, so each method of delivery gets a world of its
        // own, prepared identically.
        World single, each;
        single.bytes = each.bytes = &values[0][0];
        scenario(single);
        scenario(each);
        for (std::size_t i = 0; i < 6; ++i) {
            AddressIntervalSet::BlockValue v;
            if (value(i, v)) single.set.deliver(block, 0, v.u, v.w, v.data, v.timeUs);
        }
        std::vector<std::size_t> asked;
        each.set.deliverEach(block, 6, [&](std::size_t i, AddressIntervalSet::BlockValue& v) {
            asked.push_back(i);
            return value(i, v);
        });
        // Each index is asked for once and in ascending order, even where no listener starts at
        // the block or the last one has gone midway.
        EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << what;
        EXPECT_EQ(each.calls, single.calls) << what;
    }
}

TEST(AddressIntervalSet, BuildsSortedRequestsFromItsNodes) {
    AddressIntervalSet set;
    Receiver r;
    set.add(r.listener({0x100, 4, 0}, 0, 2));
    set.add(r.listener({0x104, 4, 0}, 0, 2));
    // This adds level 5 to a node that already has level 2. The expected request carries the lower
    // of the two, which is also what lets it merge with the 4 bytes at 0x100.
    set.add(r.listener({0x104, 2, 0}, 1, 5));
    set.add(r.listener({0x200, 2, 0}, 0, 1));
    // The entry put in beforehand must not survive: building replaces the list's contents.
    Requests list{{1, 1}};
    set.buildRequests(list, {64, 0, 1, true});
    EXPECT_EQ(list, (Requests{{0x200, 2, 0, 1}, {0x100, 8, 0, 2}}));
    const int32_t before = set.revision();
    set.clear();
    EXPECT_GT(set.revision(), before);
    set.buildRequests(list, {64, 0, 1, true});
    EXPECT_TRUE(list.empty());
}

TEST(Category, ParentsAndDependencies) {
    Vyn vyn;
    Category* root = vyn.addCategory();
    Category* child = vyn.addCategory();
    vyn.addCategory();
    child->setParentIndex(0);
    EXPECT_EQ(child->parent(), root);
    EXPECT_EQ(child->dependency(1), root);
    EXPECT_EQ(root->parent(), nullptr);
    // The parent is dependency 1 and the last one, so index 2 is already out of range.
    EXPECT_THROW(child->dependency(2), std::out_of_range);
    // A negative index is stored as -1, which stands for no parent.
    child->setParentIndex(-5);
    EXPECT_EQ(child->parentIndex(), -1);
    child->setParentIndex(3);
    EXPECT_EQ(child->parentIndex(), -1) << "three categories: index 3 is out of range";
    child->setDisplayName(vorn::String(L"Fuel"));
    // The caller owns the clone, as it does the object from the factory below.
    std::unique_ptr<Category> copy(static_cast<Category*>(child->clone()));
    EXPECT_EQ(copy->displayName(), vorn::String(L"Fuel"));
    EXPECT_EQ(copy->objectId(), kObjCategory);
    // The count stays at 2 although the parent has just been unset, so the slot for the parent
    // exists even when empty.
    EXPECT_EQ(child->dependencyCount(), 2);
    std::unique_ptr<VynItem> made(createDefinitionObject(kObjCategory, &vyn));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->asCategory(), nullptr);
}

TEST(DataRequestList, RequestsCoverEveryRangeWithinTheLimits) {
    // The fixed seed makes a failing round repeatable. The draws inside the braces are evaluated
    // from left to right, so their order is fixed too.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // The size limit is 16, 32, 64 or 128 and the alignment 1, 2 or 4 bytes. Every such limit
        // is a multiple of the alignment, so the constructor accepts all combinations.
        const DataRequestLimits limits{uint16_t(16u << (random() % 4)), uint8_t(random() % 3), int32_t(random() % 2),
                                       random() % 2 == 0};
        std::vector<DataRequest> ranges;
        // Lengths run from 1 to 70 bytes, enough to exceed the three smaller limits and force
        // splitting, and ranges may overlap.
        for (int i = 0; i < 8; ++i)
            ranges.push_back({0x100u + uint32_t(random() % 0x100), 1u + uint32_t(random() % 70), 0, int32_t(random() % 2)});
        Requests list;
        DataRequestListBuilder builder(list, limits);
        for (const DataRequest& r : ranges) builder.add(r.address, r.extension, r.size, r.level);
        for (const DataRequest& q : list) {
            EXPECT_LE(q.size, builder.sizeLimit());
            EXPECT_EQ(q.address % (1u << limits.alignShift), 0u);
            if (limits.sizeMode == 1) {
                EXPECT_EQ(roundUpToPowerOfTwo(q.size), q.size);
            }
        }
        // Requests may read more than was asked for because of rounding, so the check goes byte by
        // byte and only demands that some request of the same level contains each one.
        for (const DataRequest& r : ranges)
            for (uint32_t a = r.address; a < r.address + r.size; ++a)
                EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                                        [&](const DataRequest& q) {
                                            return q.level == r.level && a >= q.address && a < q.address + q.size;
                                        }))
                    << "byte " << std::hex << a << " of level " << r.level << " is read";
    }
}
