#include "framework/services/records/EcuValueRecords.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vorncom;
using namespace vorncom::comms;

TEST(EcuDataRef, OverlapsOnlyWhenSharingAByteInTheSameExtension) {
    struct Case {
        EcuDataRef a, b;
        bool overlaps;
    } cases[] = {
        {{0x100, 4, 0}, {0x103, 1, 0}, true},
        {{0x100, 4, 0}, {0x104, 1, 0}, false},  // touching
        {{0x100, 4, 0}, {0x0FF, 1, 0}, false},
        {{0x100, 4, 0}, {0x0F0, 0x11, 0}, true},
        {{0x100, 4, 0}, {0x101, 1, 0}, true},   // contained
        {{0x100, 4, 0}, {0x100, 4, 1}, false},  // other address space
        {{0x100, 0, 0}, {0x100, 0, 0}, false},  // empty ranges overlap nothing, themselves included
        {{0x100, 0, 0}, {0x0, 0x1000, 0}, false},
        {{kNoEcuAddress, 4, 0}, {kNoEcuAddress, 4, 0}, false},
        {{0xFFFFFFF0, 0x10, 0}, {0xFFFFFFFE, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a.address << "+" << c.a.size << " vs " << c.b.address << "+"
                                        << c.b.size);
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.b.overlaps(c.a), c.overlaps);
    }
}

TEST(EcuDataRef, EqualityComparesTheExtensionToo) {
    EXPECT_TRUE((EcuDataRef{0x10, 2, 3} == EcuDataRef{0x10, 2, 3}));
    EXPECT_FALSE((EcuDataRef{0x10, 2, 3} == EcuDataRef{0x10, 2, 4}));
    EXPECT_FALSE((EcuDataRef{0x10, 2, 3} == EcuDataRef{0x10, 1, 3}));
}

TEST(EcuStorage, NeedsAnAddressAndALength) {
    EXPECT_TRUE(hasEcuStorage(0x1000, 4));
    EXPECT_TRUE(hasEcuStorage(0, 1));
    EXPECT_FALSE(hasEcuStorage(kNoEcuAddress, 4));
    EXPECT_FALSE(hasEcuStorage(0x1000, 0));
}

namespace {

// Stands for a password character object of the definition model.
struct CharObject {
    static int live;
    static int copiesBeforeFailure;
    char c = 0;
    CharObject() { ++live; }
    CharObject(const CharObject& o) : c(o.c) {
        if (copiesBeforeFailure-- == 0) throw std::runtime_error("copy failed");
        ++live;
    }
    ~CharObject() { --live; }
};
int CharObject::live = 0;
int CharObject::copiesBeforeFailure = -1;

}  // namespace

TEST(SecurityCharacters, SixCharactersAndNullOutsideThem) {
    SecurityCharacters<CharObject> security;
    ASSERT_NE(security.character(5), nullptr);
    EXPECT_EQ(security.character(5), security.character(0) + 5);
    EXPECT_EQ(security.character(6), nullptr);
    EXPECT_EQ(security.character(static_cast<uint32_t>(-1)), nullptr);
}

TEST(SecurityCharacters, CopyThatFailsPartWayDestroysWhatItMade) {
    CharObject::live = 0;
    {
        SecurityCharacters<CharObject> security;
        EXPECT_EQ(CharObject::live, 6);
        CharObject::copiesBeforeFailure = 3;
        EXPECT_THROW(SecurityCharacters<CharObject>{security}, std::runtime_error);
        EXPECT_EQ(CharObject::live, 6);
        CharObject::copiesBeforeFailure = -1;
    }
    EXPECT_EQ(CharObject::live, 0);
}

TEST(EcuHeader, BlockSizeFromTheCodeOnlyWhenAnnounced) {
    struct Case {
        uint8_t features, code;
        uint32_t expected;
    } cases[] = {
        {0x94, 0, 256}, {0x94, 1, 128}, {0x94, 2, 64}, {0x94, 3, 512}, {0x94, 5, 0},
        {0x84, 3, 256},  // no feature marker
        {0x92, 3, 256},  // bit 2 clear
        {0x9F, 1, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.features) << " code " << int(c.code));
        EXPECT_EQ((EcuHeader{c.features, c.code}.blockSize(256)), c.expected);
    }
    EXPECT_EQ((EcuHeader{0x00, 3}.blockSize(64)), 64u);
}

TEST(EcuHeader, FeatureBit1NeedsTheMarker) {
    for (uint8_t f : {0x92, 0x9F}) EXPECT_TRUE((EcuHeader{f, 0}.featureBit1())) << int(f);
    for (uint8_t f : {0x82, 0x94, 0x02}) EXPECT_FALSE((EcuHeader{f, 0}.featureBit1())) << int(f);
}

namespace {

struct TagPayload : CommandPayload {
    explicit TagPayload(std::string t) : tag(std::move(t)) {}
    std::unique_ptr<CommandPayload> clone() const override { return std::make_unique<TagPayload>(tag); }
    std::string tag;
};

}  // namespace

TEST(CommsMessage, DefaultsAndDeepCopies) {
    const CommsMessage fresh;
    EXPECT_TRUE((fresh.dataRef == EcuDataRef{0, 1, 0}));
    EXPECT_EQ(fresh.type, 0);
    EXPECT_EQ(fresh.checksumMode, 1);
    EXPECT_EQ(fresh.flags & 0x07, 0x02);
    EXPECT_EQ(fresh.payload, nullptr);
    EXPECT_TRUE(fresh.data.empty());

    CommsMessage original;
    original.type = CommsMessage::kWrite;
    original.payload = std::make_unique<TagPayload>("p");
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    original.data.assign(bytes, sizeof bytes);
    EXPECT_FALSE(original.data.isInline());

    CommsMessage copy(original);
    ASSERT_NE(copy.payload, nullptr);
    EXPECT_NE(copy.payload.get(), original.payload.get());
    EXPECT_EQ(static_cast<TagPayload&>(*copy.payload).tag, "p");
    ASSERT_EQ(copy.data.size(), 10u);
    EXPECT_NE(copy.data.data(), original.data.data());
    EXPECT_EQ(copy.data.data()[9], 10);

    copy.data.assign(bytes, 3);
    EXPECT_TRUE(copy.data.isInline());
    EXPECT_EQ(copy.data.data()[2], 3);
    copy = fresh;
    EXPECT_EQ(copy.payload, nullptr);
    EXPECT_TRUE(copy.data.empty());
}

TEST(SmallBuffer, TruncateKeepsTheFirstBytes) {
    const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SmallBuffer buffer;
    buffer.assign(bytes, 12);
    buffer.truncate(10);
    EXPECT_FALSE(buffer.isInline());
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size()),
              std::vector<uint8_t>(bytes, bytes + 10));
    buffer.truncate(8);
    EXPECT_TRUE(buffer.isInline()) << "eight bytes move back inside the object";
    EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size()),
              std::vector<uint8_t>(bytes, bytes + 8));
    buffer.truncate(8);
    EXPECT_EQ(buffer.size(), 8u);
    try {
        buffer.truncate(9);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Cant truncate SmallBuffer to a larger size");
    }
    EXPECT_EQ(buffer.size(), 8u);
    buffer.truncate(0);
    EXPECT_TRUE(buffer.empty());
}
