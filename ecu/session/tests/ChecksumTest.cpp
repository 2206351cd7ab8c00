// Region checksums: the kinds and widths of the sequence, its walk in
// 4096-byte chunks, and the calibration operations built on it.

#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationMemory.h"
#include "ecu/session/RegionChecksumSequence.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vorncom::test {
namespace {

// One region in a definition of its own.
struct OneRegion {
    vorn::RefCountedGuardedPtr<Vyn> vyn{new Vyn()};
    Region* region;
    OneRegion(uint32_t start, uint32_t length, int layout, int byteOrder = 0, uint32_t checksumSize = 1) {
        region = new Region(vyn.get(), length, EcuDataRef{start, 1, 0}, EcuDataRef{kNoEcuAddress, 1, 0},
                            vorn::String(L"R"), 0);
        region->setLayout(layout);
        region->setByteOrder(byteOrder);
        region->setChecksumRef(EcuDataRef{start + length - checksumSize, checksumSize, 0});
        vyn->regions().append(region);
    }
};

// The sequence fed from a byte vector that starts at the region's start.
uint32_t sumOver(const Vyn& vyn, const std::vector<uint8_t>& bytes, uint32_t start, std::vector<EcuDataRef>* chunks) {
    RegionChecksumSequence sequence(vyn, 0);
    EcuDataRef chunk;
    while (sequence.next(chunk)) {
        if (chunks) chunks->push_back(chunk);
        sequence.add(bytes.data() + (chunk.address - start), chunk.size);
    }
    return sequence.value();
}

TEST(RegionChecksumSequence, KindsWidthsAndByteOrders) {
    std::vector<uint8_t> bytes(16);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0xF0));  // F0 F1 ... FF
    struct Case {
        const char* what;
        uint32_t start;
        int layout;
        int byteOrder;
        uint32_t width;
        uint32_t expected;
    };
    // Byte sum of F0..FE (15 bytes) = 0xE97; words of F0..FD (14 bytes) in
    // pairs, then the checksum word at 0x0E.
    const Case cases[] = {
        {"byte sum, 1 byte", 0x100, 0, 0, 1, 0x97},
        {"byte sum, 2 bytes", 0x100, 0, 0, 2, 0x0E97},
        {"byte sum, odd start", 0x101, 0, 0, 1, 0x97},
        {"word sum big-endian", 0x100, 1, 2, 2, (0xF0F1 + 0xF2F3 + 0xF4F5 + 0xF6F7 + 0xF8F9 + 0xFAFB + 0xFCFD) & 0xFFFF},
        {"word sum little-endian", 0x100, 1, 1, 2, (0xF1F0 + 0xF3F2 + 0xF5F4 + 0xF7F6 + 0xF9F8 + 0xFBFA + 0xFDFC) & 0xFFFF},
        {"word sum, odd byte big-endian", 0x100, 1, 2, 1, (0xF0F1 + 0xF2F3 + 0xF4F5 + 0xF6F7 + 0xF8F9 + 0xFAFB + 0xFCFD + 0xFE00) & 0xFF},
        {"word sum, odd byte little-endian", 0x100, 1, 1, 1, (0xF1F0 + 0xF3F2 + 0xF5F4 + 0xF7F6 + 0xF9F8 + 0xFBFA + 0xFDFC + 0xFE) & 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneRegion one(c.start, 16, c.layout, c.byteOrder, c.width);
        const uint32_t expected =
            c.layout == 0 ? (std::accumulate(bytes.begin(), bytes.begin() + (16 - c.width), 0u) &
                             (c.width == 1 ? 0xFFu : 0xFFFFu))
                          : c.expected;
        EXPECT_EQ(sumOver(*one.vyn, bytes, c.start, nullptr), expected);
    }
}

TEST(RegionChecksumSequence, ChunksEndAtBlockBoundaries) {
    OneRegion one(0x0FF0, 0x30, 0, 0, 4);
    std::vector<uint8_t> bytes(0x30, 1);
    std::vector<EcuDataRef> chunks;
    EXPECT_EQ(sumOver(*one.vyn, bytes, 0x0FF0, &chunks), 0x2Cu);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], (EcuDataRef{0x0FF0, 0x10, 0}));
    EXPECT_EQ(chunks[1], (EcuDataRef{0x1000, 0x1C, 0}));
}

TEST(RegionChecksumSequence, RefusesWhatItCannotCompute) {
    struct Case {
        int layout;
        uint32_t width;
        int index;
        const wchar_t* message;
    };
    const Case cases[] = {
        {2, 1, 0, L"RegionChecksumSequence: Region does not have a checksum"},
        {3, 1, 0, L"RegionChecksumSequence: Region does not have a checksum"},
        {7, 1, 0, L"RegionChecksumSequence: Checksum type not handled"},
        {0, 8, 0, L"RegionChecksumSequence: Checksum type not handled"},
        {0, 1, -1, L"RegionChecksumSequence: Invalid region index"},
        {0, 1, 1, L"RegionChecksumSequence: Invalid region index"},
    };
    for (const Case& c : cases) {
        OneRegion one(0x100, 16, c.layout, 0, c.width);
        try {
            RegionChecksumSequence sequence(*one.vyn, c.index);
            ADD_FAILURE() << "no exception for layout " << c.layout << " index " << c.index;
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.message(), vorn::String(c.message));
        }
    }
}

TEST(CalibrationMemory, NeverSetBytesMakeAReadFail) {
    CalibrationMemory memory;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    memory.write(EcuDataRef{0x0FFE, 4, 2}, bytes, nullptr);
    uint8_t out[6] = {};
    EXPECT_TRUE(memory.read(EcuDataRef{0x0FFE, 4, 2}, out, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(bytes, bytes + 4));
    // One byte past the written ones was never set; another extension has none.
    EXPECT_FALSE(memory.read(EcuDataRef{0x0FFE, 5, 2}, out, nullptr));
    EXPECT_FALSE(memory.read(EcuDataRef{0x0FFE, 4, 0}, out, nullptr));
    EXPECT_TRUE(memory.equal(EcuDataRef{0x0FFE, 4, 2}, bytes));
}

TEST(CalibrationChecksums, UpdateWritesWhatDiffersAndValidityFollows) {
    Definition def;
    Calibration cal(def.get());
    const uint8_t bytes[3] = {0x10, 0x20, 0x30};
    cal.writeWithState(EcuDataRef{0x1000, 3, 0}, bytes, nullptr, 1);
    cal.writeWithState(EcuDataRef{0x2000, 3, 0}, bytes, nullptr, 1);
    EXPECT_FALSE(cal.checksumsValid());
    int value = 0;
    ASSERT_TRUE(cal.computeChecksum(0, &value));
    EXPECT_EQ(value, 0x60);
    EXPECT_FALSE(cal.computeChecksum(2, &value));  // no checksum

    int deliveries = 0;
    cal.calibrationDataChanged.connect([&](const ICalibration::Changes&) { ++deliveries; });
    cal.updateChecksums();
    EXPECT_EQ(deliveries, 1);  // both checksums in one delivery
    EXPECT_TRUE(cal.checksumsValid());
    EXPECT_EQ(cal.data(0)[63], 0x60);
    // Big-endian words: 0x1020 + 0x3000.
    EXPECT_EQ(cal.data(1)[30], 0x40);
    EXPECT_EQ(cal.data(1)[31], 0x20);
    cal.updateChecksums();
    EXPECT_EQ(deliveries, 1);  // nothing differed
}

}  // namespace
}  // namespace vorncom::test
