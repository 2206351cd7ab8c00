// The telemetry slot layout over fixture slot lists: capacities brought to
// their comm codes, unused slots dropped, neighbours merged, the names of
// slots without objects, and the byte map of one object in a slot.
#include "app/base/intlog/TeleSlotLayout.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using vorn::String;
using vorn::TeleObject;
using vorn::TeleSlotExtractor;
using vorn::TeleSlotLayout;
using vorn::TeleSlotSource;

namespace {

// Message double that a layout is built from. Tests fill the public vectors directly or through
// the helpers below. A slot's number is its index in the slots vector, and slot() does no range
// check, so numbers must stay below slotCount().
class FakeMessage : public vorn::ITeleSlotMessage {
public:
    std::vector<TeleSlotSource> slots;
    std::vector<TeleObject> objects;
    bool messageOrder = false;
    bool definitionOrder = false;

    int slotCount() const override { return int(slots.size()); }
    TeleSlotSource slot(int number) const override { return slots[size_t(number)]; }
    bool messageByteOrder() const override { return messageOrder; }
    bool definitionByteOrder() const override { return definitionOrder; }
    // Objects with any byte in the range.
    std::vector<TeleObject> objectsIn(uint32_t address, uint32_t length) const override {
        std::vector<TeleObject> out;
        // Both ranges are half-open, and the sums are widened to 64 bits so that a range ending at
        // the top of the address space does not wrap. An object at 0x401 of 2 bytes is found from
        // 0x400 with length 2 (0x401 < 0x402) and also from 0x402 (0x402 < 0x403).
        for (const TeleObject& o : objects)
            if (o.address < uint64_t(address) + length && address < uint64_t(o.address) + o.elementSize)
                out.push_back(o);
        return out;
    }
    String channelText(const std::array<uint8_t, 16>& channel) const override {
        char text[8];
        // Only the first two channel bytes are printed, as four digits that fit the buffer with
        // their terminator: 0xC0 and 0x31 give "C031".
        std::snprintf(text, sizeof text, "%02X%02X", channel[0], channel[1]);
        return String(text);
    }

    // A used slot over ECU memory.
    void add(uint32_t address, uint32_t capacity, uint32_t size, uint8_t id) {
        // The number must be taken before the push so that it equals the new slot's index. The
        // byte order is copied from messageOrder here, so a later change of that flag does not
        // reach slots already added.
        TeleSlotSource s;
        s.number = int(slots.size());
        s.capacity = capacity;
        s.hasDataRef = true;
        s.address = address;
        s.size = size;
        s.channel[0] = 0xC0;
        s.channel[1] = id;
        s.byteOrder = messageOrder;
        slots.push_back(s);
    }
    void addUnused(uint32_t address, uint32_t capacity) {
        add(address, capacity, capacity, 0);
        // What marks the slot as unused is a channel of zeros only. Passing id 0 is not enough,
        // because add() has already put 0xC0 into the first byte.
        slots.back().channel.fill(0);
    }
    void object(const char* name, uint32_t address, uint32_t size) {
        // The handles count up from 1, which keeps them distinct and non-null. They point at
        // nothing and must not be dereferenced.
        objects.push_back(TeleObject{reinterpret_cast<const void*>(uintptr_t(objects.size() + 1)), String(name),
                                     address, size});
    }
};

// The part of a laid-out slot that the merge cases compare. The defaulted equality lets a whole
// vector be checked at once, so the order and number of slots count too.
struct Merged {
    uint32_t address, capacity;
    bool reversed;
    bool operator==(const Merged&) const = default;
};

std::vector<Merged> mergedSlots(const TeleSlotLayout& layout) {
    std::vector<Merged> out;
    for (const auto& s : layout.slots()) out.push_back({s.address, s.capacity, s.reversed});
    return out;
}

// Names in channel order. One slot can contribute several entries, so an index here is not a slot
// index.
std::vector<std::string> names(const TeleSlotLayout& layout) {
    std::vector<std::string> out;
    for (const auto& d : layout.channels()) out.push_back(vorn::toUtf8(d.name));
    return out;
}

TEST(TeleSlotLayout, SlotsAreMergedIntoCommCodesOfAtMostEightBytes) {
    struct Case {
        const char* name;
        void (*fill)(FakeMessage&);
        std::vector<Merged> merged;
    };
    const Case cases[] = {
        {"two adjacent 4-byte slots of one order make one 8-byte code",
         [](FakeMessage& m) {
             // The second slot starts where the first ends, 0x200 + 4 = 0x204, and 4 + 4 just
             // reaches the limit of eight bytes.
             m.add(0x200, 4, 4, 1);
             m.add(0x204, 4, 4, 2);
         },
         {{0x200, 8, false}}},
        {"an unused slot between two used ones is dropped first",
         [](FakeMessage& m) {
             // The slot at 0x300 separates the two in list order. Once it is gone, 0x200 and 0x204
             // are neighbours as in the case before.
             m.add(0x200, 4, 4, 1);
             m.addUnused(0x300, 2);
             m.add(0x204, 4, 4, 2);
         },
         {{0x200, 8, false}}},
        {"a one-byte slot short of its code takes the next byte after it",
         [](FakeMessage& m) {
             // Capacity 1 in a code of 2 leaves one byte free, which the slot at 0x101 fills.
             m.add(0x100, 1, 2, 1);
             m.add(0x101, 1, 1, 2);
         },
         {{0x100, 2, false}}},
        {"and the byte before it, the merged slot then reversed",
         [](FakeMessage& m) {
             // The list runs downwards in memory here. The result still starts at the lower
             // address, 0x100, and the reversed flag records that the first listed slot held the
             // higher byte.
             m.add(0x101, 1, 2, 1);
             m.add(0x100, 1, 1, 2);
         },
         {{0x100, 2, true}}},
        {"an object reaching into the next slot joins them",
         [](FakeMessage& m) {
             // WIDE covers 0x401 and 0x402, one byte in each slot, so it can only be read whole
             // from a joined slot of 2 + 2 bytes.
             m.add(0x400, 2, 2, 1);
             m.add(0x402, 2, 2, 2);
             m.object("WIDE", 0x401, 2);
         },
         {{0x400, 4, false}}},
        {"slots that are full and carry their own objects stay apart",
         [](FakeMessage& m) {
             // Same slots as before, but A ends at 0x401 and B begins at 0x402. With no object
             // across the border and no spare byte, adjacency alone does not merge them.
             m.add(0x400, 2, 2, 1);
             m.add(0x402, 2, 2, 2);
             m.object("A", 0x400, 2);
             m.object("B", 0x402, 2);
         },
         {{0x400, 2, false}, {0x402, 2, false}}},
        {"a capacity above the comm code is cut to it",
         [](FakeMessage& m) { m.add(0x500, 4, 2, 1); },
         {{0x500, 2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh message for each case, since the fill functions only append.
        FakeMessage message;
        c.fill(message);
        const TeleSlotLayout layout(message);
        EXPECT_EQ(mergedSlots(layout), c.merged);
    }
}

TEST(TeleSlotLayout, ObjectsAreDescribedAndSlotsWithoutObjectsNamedByValueOrChannel) {
    FakeMessage message;
    // These two merge into one 8-byte slot at 0x200, which is why RPM and MAP below are both
    // expected from that slot although MAP lies at 0x206.
    message.add(0x200, 4, 4, 1);
    message.add(0x204, 4, 4, 2);
    message.object("RPM", 0x200, 2);
    message.object("MAP", 0x206, 2);
    message.add(0x600, 2, 2, 0x31);
    message.add(0x700, 2, 2, 0x32);
    // back() is the slot at 0x700 just added, so these settings must directly follow its add(). It
    // is expected to yield two entries, "Fixed 0x12" for the value 18 and then its own object.
    message.slots.back().fixed = true;
    message.slots.back().fixedValue = 18;
    // The slot keeps only a pointer to this object, so it has to outlive the layout and the
    // channels checked below.
    TeleObject own{reinterpret_cast<const void*>(uintptr_t(99)), String("OWN"), 0x700, 2};
    message.slots.back().ownObject = &own;
    const TeleSlotLayout layout(message);
    EXPECT_EQ(names(layout), (std::vector<std::string>{"RPM", "MAP", "Channel 0xC031", "Fixed 0x12", "OWN"}));
    const auto channels = layout.channels();
    EXPECT_EQ(channels[0].slotAddress, 0x200u);
    EXPECT_EQ(channels[0].slotSize, 8u);
    EXPECT_EQ(channels[1].objectAddress, 0x206u);
    EXPECT_EQ(channels[2].object, nullptr);
    EXPECT_EQ(channels[2].slotAddress, 0x600u);
    EXPECT_EQ(channels[4].object->name, String("OWN"));
}

TEST(TeleSlotLayout, FixedValuesAreNamedInTwoFourEightOrSixteenDigits) {
    // The value is padded to the smallest of the four widths that holds it: 300 is 0x12C, three
    // digits, and so takes four. 1 << 40 needs eleven and takes sixteen.
    const std::pair<uint64_t, const char*> cases[] = {
        {18, "Fixed 0x12"},          {255, "Fixed 0xFF"},         {300, "Fixed 0x012C"},
        {0xFFFF, "Fixed 0xFFFF"},    {0x12345, "Fixed 0x00012345"}, {0x1ull << 40, "Fixed 0x0000010000000000"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(vorn::toUtf8(vorn::fixedSlotName(value)), text) << value;
}

TEST(TeleSlotLayout, SizesNoCommCodeCanNameAreRefused) {
    FakeMessage message;
    // The message names the capacity, 5, and not the size of 8 given beside it.
    message.add(0x200, 5, 8, 1);
    try {
        const TeleSlotLayout layout(message);
        FAIL() << "a 5-byte slot was accepted";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Invalid comcode size: 5");
    }
    try {
        TeleSlotExtractor::map(8, 9, 1, 0, false, false, 0);
        FAIL() << "a 9-byte comm code was accepted";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "TeleSlotExtractor: Invalid cc size");
    }
}

TEST(TeleSlotExtractor, BytesOfOneObjectInOneSlot) {
    struct Case {
        const char* name;
        uint32_t s, c, e;
        int o;
        bool r, l;
        int shift;
        bool valid;
        int start, count;
        uint32_t lowest;
    };
    const Case cases[] = {
        {"a 2-byte value filling its slot, most significant first", 2, 2, 2, 0, false, false, 0, true, 0, 2, 0x1000},
        {"one byte at the end, least significant first, slot swapped", 2, 2, 1, 1, false, true, 0, true, 1, 1, 0x1000},
        {"the high byte of a value that starts before the slot", 1, 1, 2, -1, true, true, 8, true, 0, 1, 0x1001},
        {"a value outside the slot maps nothing", 2, 2, 1, 8, false, false, 0, false, 1, 0, 0x1001},
        {"a 4-byte value in the second half of an 8-byte slot", 8, 8, 4, 4, false, false, 0, true, 0, 4, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same base address, 0x1000, serves all rows, so the lowest address shows directly
        // which byte was chosen. The row that maps nothing is compared in full as well, which pins
        // its start byte and address.
        const vorn::TeleByteMap m = TeleSlotExtractor::map(c.s, c.c, c.e, c.o, c.r, c.l, 0x1000);
        EXPECT_EQ(m.shift, c.shift);
        EXPECT_EQ(m.valid, c.valid);
        EXPECT_EQ(m.reversed, c.r);
        EXPECT_EQ(m.startByte, c.start);
        EXPECT_EQ(m.byteCount, c.count);
        EXPECT_EQ(m.lowestByteAddress, c.lowest);
    }
}

}  // namespace
