/*
 * Checks how raw logged bytes become typed samples and doubles, how a sensor's settings survive an
 * archive round trip, and how a value gets its label text. Block tests build a SampleBlock from
 * literal, patterned or seeded random bytes, decode it and compare type and payload with
 * hand-worked numbers or with referenceDecode, a slow second version of the pipeline. The order
 * under test is byte swap, byte selection, mask, sign extension, scaling, table lookup. The
 * direct-to-double routines are then held to the samples bit for bit, so the sample path is the
 * standard for the fast one. The archive tests save a sensor, load the text into a fresh one and
 * save again, expecting identical text.
 */
#include "logdata/files/LogSensorInformation.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace yev {
namespace {

using vorncom::Var;
using Info = LogSensorInformation;

// Builds a block as it stands before decoding: descriptor applied, raw bytes in place, samples
// zeroed. count is taken as given and not worked out from the bytes, so a test can ask for more
// elements than the bytes hold. The zeroed samples let a test tell a written result from an
// untouched one.
SampleBlock rawBlock(int32_t rawType, uint32_t elementSize, std::vector<uint8_t> bytes, uint32_t count) {
    SampleBlock block;
    SampleBlock::Descriptor d;
    d.rawType = rawType;
    d.elementSize = elementSize;
    block.applyDescriptor(d);
    block.start = 0;
    block.raw = std::move(bytes);
    block.count = count;
    block.samples.assign(count, PackedSample{});
    return block;
}

// The defaults switch the optional steps off: narrowing 10 lies outside the 1 to 9 that select a
// byte, mask 0 means no mask, and the scaling stays as a new sensor has it.
Info sensor(bool isSigned, uint8_t narrowing = 10, uint64_t mask = 0, bool swap = false) {
    Info info;
    info.setSigned(isSigned);
    info.narrowing = narrowing;
    info.bitmask = mask;
    // Both flags are needed, since the swap flag without the setting flag has no effect;
    // SingleValuesAndTheirInverse checks that case.
    if (swap) info.flags |= Info::EndianSettingPresent | Info::EndianSwap;
    return info;
}

// The payload is an unsigned 64-bit word holding a sign-extended value, so the cast brings the
// negative number back: 0xFFFFFFFFFFFFFFF0 becomes -16.
int64_t signedOf(const PackedSample& s) { return static_cast<int64_t>(s.payload); }
// By value: the packed field cannot be bound to a reference.
uint64_t payloadOf(const PackedSample& s) { return s.payload; }
// Reinterprets the payload's bits as a double and does not convert the number, so it has meaning
// only for samples whose type is 0x48. Copying bytes also avoids binding a reference to the packed
// field.
double doubleOf(const PackedSample& s) {
    double d;
    std::memcpy(&d, &s.payload, 8);
    return d;
}

// Gives 39 points with keys -4, 4, 12 and so on to 300, each mapped to its square. Byte values
// fall both on keys (12 gives 144) and between them, while signed bytes below -4 and wide elements
// above 300 run off the ends.
vorncom::FunctionTable squareTable() {
    vorncom::FunctionTable table;
    for (int k = -4; k <= 300; k += 8)
        table.entries.push_back({Var(double(k)), Var(double(k) * double(k))});
    // The ranges are derived from the entries, so this comes after the last one is added.
    table.updateRanges();
    return table;
}

// Each row decodes a single element and checks both the stored type code and the value, because a
// right number under a wrong code would be misread later.
TEST(RawSampleDecodingTest, TheWorkedCases) {
    struct Case {
        const char* label;
        int32_t rawType;
        uint32_t size;
        std::vector<uint8_t> bytes;
        Info info;
        uint8_t type;
        int64_t value;
    };
    // The bytes A5 F0 are little-endian 0xF0A5, which is -3931 as a signed 16-bit word. Narrowing
    // 9 shifts by 8 and keeps 0xF0, or -16; narrowing 1 shifts by 0 and keeps 0xA5, or -91. With
    // mask 0x00FF the sign-extended 0xFFA5 is cut back to 0xA5, and as bit 15 is now clear the
    // result is 165. Three-byte elements are stored under the four-byte codes, and six-byte ones
    // under the eight-byte codes.
    const Case cases[] = {
        {"narrowing 9 takes the high byte", 0x82, 2, {0xA5, 0xF0}, sensor(true, 9), 0x82, -16},
        {"narrowing 1 takes the low byte", 0x82, 2, {0xA5, 0xF0}, sensor(true, 1), 0x82, -91},
        {"narrowing 0 keeps 16 bits", 0x82, 2, {0xA5, 0xF0}, sensor(true, 0), 0x82, -3931},
        {"a mask after the sign-extended byte", 0x82, 2, {0xA5, 0xF0}, sensor(true, 1, 0x00FF), 0x82, 165},
        {"unsigned narrowing 9", 0x02, 2, {0xA5, 0xF0}, sensor(false, 9), 0x02, 0xF0},
        {"3 bytes signed", 0x83, 3, {0x00, 0x00, 0x80}, sensor(true), 0x84, -8388608},
        {"3 bytes unsigned", 0x03, 3, {0x00, 0x00, 0x80}, sensor(false), 0x04, 8388608},
        {"4 bytes swapped", 0x04, 4, {0x00, 0x00, 0x01, 0x02}, sensor(false, 10, 0, true), 0x04, 258},
        {"3 bytes swapped within three", 0x03, 3, {0x01, 0x02, 0x03}, sensor(false, 10, 0, true), 0x04, 0x010203},
        // The sign of a masked field comes from the element's width here.
        {"masked signed byte", 0x81, 1, {0x08}, sensor(true, 10, 0x0F), 0x81, 8},
        {"6-byte element signed", 0x08, 6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, sensor(true), 0x88, -1},
        {"signedness from the sensor, not the code", 0x81, 1, {0xFF}, sensor(false), 0x01, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SampleBlock block = rawBlock(c.rawType, c.size, c.bytes, 1);
        c.info.decodeRawBlock(block);
        EXPECT_EQ(block.samples[0].type, c.type);
        EXPECT_EQ(signedOf(block.samples[0]), c.value);
    }
    // The single-value decoding takes that sign from the mask's top bit.
    EXPECT_EQ(sensor(true, 10, 0x0F).decodeInteger(0x08, 1), -8);
}

TEST(RawSampleDecodingTest, EdgesOfTheBlock) {
    // Nothing to decode leaves the samples alone.
    SampleBlock empty = rawBlock(0x02, 2, {1, 2}, 0);
    // A count of 0 leaves the samples empty, so one recognisable sample is put in by hand to show
    // that it survives.
    empty.samples.assign(1, PackedSample{0x48, 7});
    sensor(false).decodeRawBlock(empty);
    EXPECT_EQ(payloadOf(empty.samples[0]), 7u);

    // Doubles have no raw reader: every element is the scaling of 0.
    Info scaled = sensor(false);
    // With 2x + 5 a zero input gives 5.0, which tells a scaled zero from a sample that was simply
    // left zeroed.
    scaled.scaling = vorncom::RationalFunction(2.0, 5.0);
    SampleBlock doubles = rawBlock(0x48, 8, std::vector<uint8_t>(24, 0xAB), 3);
    scaled.decodeRawBlock(doubles);
    for (const PackedSample& s : doubles.samples) {
        EXPECT_EQ(s.type, 0x48);
        EXPECT_EQ(doubleOf(s), 5.0);
    }

    // More elements asked for than bytes given: the rest read as 0.
    SampleBlock cut = rawBlock(0x04, 4, {1, 0, 0, 0, 2, 0}, 3);
    sensor(false).decodeRawBlock(cut);
    EXPECT_EQ(payloadOf(cut.samples[0]), 1u);
    EXPECT_EQ(payloadOf(cut.samples[1]), 0u);
    EXPECT_EQ(payloadOf(cut.samples[2]), 0u);

    // A width the families do not have leaves the block alone.
    SampleBlock wide = rawBlock(0x08, 9, std::vector<uint8_t>(9, 1), 1);
    // The marker 42 shows that the nine-byte element was not written at all; a zero would not tell
    // that apart from a decode of nothing.
    wide.samples[0] = PackedSample{0x48, 42};
    sensor(false).decodeRawBlock(wide);
    EXPECT_EQ(payloadOf(wide.samples[0]), 42u);

    // The stored type is the table's output's.
    Info tabled = sensor(false);
    tabled.functionTable = squareTable();
    tabled.flags |= Info::HasFunctionTable;
    SampleBlock looked = rawBlock(0x01, 1, {12}, 1);
    tabled.decodeRawBlock(looked);
    // The expectation comes from the table itself, with the input under the unsigned byte code, so
    // type and payload are checked without fixing the table's output type here. 12 is one of its
    // keys.
    const Var expected = tabled.functionTable.lookup(Var::fromPayload(0x01, 12));
    EXPECT_EQ(looked.samples[0].type, uint8_t(expected.type()));
    EXPECT_EQ(payloadOf(looked.samples[0]), expected.payload());

    // Packed fields are converted first and then given the sensor's transform.
    Info doubled = sensor(false);
    doubled.scaling = vorncom::RationalFunction(2.0, 0.0);
    // The raw value 5 is first converted to a plain number and then doubled, giving 10.0 stored as
    // a double.
    SampleBlock field = rawBlock(0x8002, 2, {5, 0}, 1);
    doubled.decodeRawBlock(field);
    EXPECT_EQ(field.samples[0].type, 0x48);
    EXPECT_EQ(doubleOf(field.samples[0]), 10.0);
}

// The pipeline element by element, written out plainly.
PackedSample referenceDecode(const uint8_t* p, int w, bool isFloat, const Info& info) {
    uint64_t raw = 0;
    for (int k = 0; k < w; ++k)
        raw |= uint64_t(p[k]) << (8 * k);
    // Widths 5, 6 and 7 keep their order even when a swap is asked for, and a single byte has
    // nothing to turn. A three-byte element is turned within its own three bytes: 0x030201 becomes
    // 0x010203.
    if (info.swapsBytes() && (w == 2 || w == 3 || w == 4 || w == 8)) {
        uint64_t turned = 0;
        for (int k = 0; k < w; ++k)
            turned |= ((raw >> (8 * k)) & 0xFF) << (8 * (w - 1 - k));
        raw = turned;
    }
    if (!isFloat && w == 2 && info.narrowing >= 1 && info.narrowing <= 9) {
        const int16_t whole = int16_t(uint16_t(raw));
        // Narrowing n keeps the eight bits starting at bit n - 1. For 0xF0A5 and narrowing 6 the
        // shift is 5 and the kept byte is 0x85. The largest shift is 8, so the sign bits shifted
        // in from the left stay above the kept byte.
        raw = uint64_t(whole >> (info.narrowing - 1)) & 0xFF;
        // Extends the sign to 16 bits only, because the general sign extension below looks at bit
        // 15 of a two-byte element. Doing it before the mask lets the mask clear these bits again.
        if (info.isSigned() && (raw & 0x80)) raw |= 0xFF00;
    }
    if (info.bitmask) raw &= info.bitmask;
    Var value;
    if (isFloat) {
        // A float is passed on as its 32-bit pattern. Swap and mask have already acted on that
        // pattern, while narrowing and sign extension do not apply to it.
        value = Var::fromPayload(vorncom::kTypeFloat, raw & 0xFFFFFFFFu);
    } else {
        const int bits = 8 * w;
        // The 64-bit case is handled apart because shifting a 64-bit value by 64 is undefined in
        // C++. The same holds for the sign extension on the next line, which eight-byte values do
        // not need.
        uint64_t v = bits == 64 ? raw : raw & ((uint64_t(1) << bits) - 1);
        // The sign is read from the element's top bit after masking, so a mask that clears this
        // bit makes the value non-negative whatever the raw bytes held.
        if (info.isSigned() && bits < 64 && (v >> (bits - 1)) & 1) v |= ~uint64_t(0) << bits;
        // Odd widths are stored in the next wider code: 3 bytes under 0x04, and 5 to 7 bytes under
        // 0x08. A signed sensor adds 0x80.
        const int base = w == 1 ? 0x01 : w == 2 ? 0x02 : w <= 4 ? 0x04 : 0x08;
        value = Var::fromPayload(info.isSigned() ? base | 0x80 : base, v);
    }
    // An identity scaling is skipped and not evaluated, so an unscaled integer keeps its integer
    // type code.
    if (!info.scaling.isIdentity()) value = info.scaling.evaluate(value);
    if (info.hasTable()) value = info.functionTable.lookup(value);
    return PackedSample{uint8_t(value.type()), value.payload()};
}

TEST(RawSampleDecodingTest, EveryCombinationMatchesTheElementByElementPipeline) {
    // A fixed seed keeps the bytes and masks the same on each run, so a failing combination can be
    // reproduced from its message.
    std::mt19937_64 random(20261228);
    // Four kinds of scaling: identity, a line, a function with a nonzero C, and a line whose
    // coefficients are int32 values, so that arithmetic on integer coefficients is compared as
    // well.
    const vorncom::RationalFunction scalings[] = {
        vorncom::RationalFunction(),
        vorncom::RationalFunction(0.25, -40.0),
        vorncom::RationalFunction(Var(3.0), Var(1.0), Var(0.5), Var(7.0)),
        vorncom::RationalFunction(Var(int32_t(3)), Var(int32_t(-2)), Var(int32_t(0)), Var(int32_t(1))),
    };
    const vorncom::FunctionTable table = squareTable();
    int combinations = 0;
    for (int family = 0; family <= 8; ++family) {  // widths 1 to 8, then float
        const bool isFloat = family == 0;
        const int w = isFloat ? 4 : family;
        // The raw codes are the unsigned ones even when isSigned is true, so the signedness of the
        // result has to come from the sensor.
        const int32_t rawType = isFloat ? 0x44 : (w == 1 ? 0x01 : w == 2 ? 0x02 : w <= 4 ? 0x04 : 0x08);
        for (const bool isSigned : {false, true})
            for (const bool swap : {false, true})
                for (const uint8_t narrowing : {uint8_t(0), uint8_t(1), uint8_t(6), uint8_t(9), uint8_t(10)}) {
                    // Narrowing acts on two-byte elements only, so the other widths run once, with
                    // 10, and do not repeat the same case five times.
                    if (w != 2 && narrowing != 10) continue;
                    for (const bool masked : {false, true})
                        for (const vorncom::RationalFunction& scaling : scalings)
                            for (const bool tabled : {false, true}) {
                                // Setting the lowest bit keeps a random mask from being 0, which
                                // would mean no mask and quietly drop the masked case.
                                Info info = sensor(isSigned, narrowing, masked ? (random() | 1) : 0, swap);
                                info.scaling = scaling;
                                if (tabled) {
                                    info.functionTable = table;
                                    info.flags |= Info::HasFunctionTable;
                                }
                                // 37 is odd, so a loop that handles elements in groups is left
                                // with a remainder to deal with.
                                const uint32_t count = 37;
                                std::vector<uint8_t> bytes(size_t(count) * w);
                                for (uint8_t& b : bytes)
                                    b = uint8_t(random());
                                SampleBlock block = rawBlock(rawType, uint32_t(w), bytes, count);
                                info.decodeRawBlock(block);
                                for (uint32_t i = 0; i < count; ++i) {
                                    const PackedSample want = referenceDecode(bytes.data() + size_t(i) * w, w, isFloat, info);
                                    ASSERT_EQ(block.samples[i].type, want.type)
                                        << "width " << w << " float " << isFloat << " signed " << isSigned << " swap "
                                        << swap << " narrowing " << int(narrowing) << " mask " << masked << " table "
                                        << tabled << " element " << i;
                                    ASSERT_EQ(payloadOf(block.samples[i]), payloadOf(want))
                                        << "width " << w << " float " << isFloat << " signed " << isSigned << " swap "
                                        << swap << " narrowing " << int(narrowing) << " mask " << masked << " table "
                                        << tabled << " element " << i;
                                }
                                ++combinations;
                            }
                }
    }
    // Guards against the skip above swallowing the test. The loops give 832 combinations: 64 for
    // each of the eight families other than width 2, and 320 for width 2.
    EXPECT_GT(combinations, 500);
}

// Plain comparison would not do: NaN differs from itself, and 0.0 equals -0.0. Comparing the bit
// patterns accepts the same NaN and rejects a changed zero sign.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The doubles written straight from the raw elements are the doubles of the
// samples decodeRawBlock makes, bit for bit, over every combination, for
// ranges starting inside the block and reaching past its raw bytes; the
// paths that have such a loop take it.
TEST(RawSampleDecodingTest, StraightDoublesAreTheDoublesOfTheSamples) {
    std::mt19937_64 random(20261231);
    const vorncom::RationalFunction scalings[] = {
        vorncom::RationalFunction(),
        vorncom::RationalFunction(0.25, -40.0),
        vorncom::RationalFunction(-0.5, 0.0),  // -0 from every 0
        vorncom::RationalFunction(Var(3.0), Var(1.0), Var(0.5), Var(7.0)),
    };
    // Float patterns: NaN, -0, -infinity, a signalling NaN, the largest float.
    const uint32_t specials[] = {0x7FC00001u, 0x80000000u, 0xFF800000u, 0x7F800001u, 0x7F7FFFFFu};
    int straight = 0;
    for (int family = 0; family <= 8; ++family) {  // widths 1 to 8, then float
        const bool isFloat = family == 0;
        const int w = isFloat ? 4 : family;
        const int32_t rawType = isFloat ? 0x44 : (w == 1 ? 0x81 : w == 2 ? 0x82 : w <= 4 ? 0x04 : 0x88);
        for (const bool isSigned : {false, true})
            for (const bool swap : {false, true})
                for (const uint8_t narrowing : {uint8_t(1), uint8_t(6), uint8_t(9), uint8_t(10)}) {
                    if (w != 2 && narrowing != 10) continue;
                    for (const bool masked : {false, true})
                        for (std::size_t sc = 0; sc < std::size(scalings); ++sc)
                            for (const bool tabled : {false, true}) {
                                Info info = sensor(isSigned, narrowing, masked ? (random() | 1) : 0, swap);
                                info.scaling = scalings[sc];
                                if (tabled) {
                                    info.functionTable = squareTable();
                                    info.flags |= Info::HasFunctionTable;
                                }
                                const uint32_t count = 41;
                                // Raw bytes for 37 of the elements: the last four read as 0.
                                std::vector<uint8_t> bytes(size_t(37) * w);
                                for (uint8_t& b : bytes)
                                    b = uint8_t(random());
                                // The special patterns go to elements 1, 4, 7, 10 and 13, clear of
                                // the zero element at 5. With a swap or mask active they are
                                // altered like other bytes, so they reach the decoder as written
                                // only in the combinations without either.
                                for (int k = 0; isFloat && k < 5; ++k)
                                    std::memcpy(bytes.data() + 4 * (3 * k + 1), &specials[k], 4);
                                for (int k = 0; k < w; ++k)
                                    bytes[size_t(5) * w + k] = 0;  // a zero element
                                SampleBlock block = rawBlock(rawType, uint32_t(w), bytes, count);
                                // The copy is decoded while block stays raw, because
                                // decodeRawValues is to read the raw bytes and not samples that
                                // are already there.
                                SampleBlock decoded = block;
                                info.decodeRawBlock(decoded);
                                // A direct loop is expected for the identity, and for integers
                                // also with the two linear scalings. Tables, the function with a
                                // nonzero C, and floats with a real scaling are expected to be
                                // declined. A new direct path needs this condition widened.
                                const bool expectStraight = !tabled && (sc == 0 || (!isFloat && sc <= 2));
                                const std::string what = "width " + std::to_string(w) + " float " +
                                                         std::to_string(isFloat) + " signed " +
                                                         std::to_string(isSigned) + " swap " + std::to_string(swap) +
                                                         " narrowing " + std::to_string(narrowing) + " mask " +
                                                         std::to_string(masked) + " scaling " + std::to_string(sc) +
                                                         " table " + std::to_string(tabled);
                                // Pairs of first element and length: the whole block, a range
                                // within the raw bytes (3 to 32), one crossing element 37 where
                                // the bytes end, the last element alone, and an empty range. The
                                // empty one must still report the same answer and write nothing.
                                for (const auto& [from, n] : {std::pair<uint32_t, uint32_t>{0, count}, {3, 30}, {30, 11},
                                                              {40, 1}, {7, 0}}) {
                                    // One extra slot holds a marker value, so a write just past
                                    // the range shows up in the check on out[n].
                                    std::vector<double> out(n + 1, -12345.0);
                                    const bool took = info.decodeRawValues(block, from, n, out.data());
                                    ASSERT_EQ(took, expectStraight) << what;
                                    // A false return means that the caller has to go by way of the
                                    // samples, so the buffer's contents are not looked at.
                                    if (!took) continue;
                                    ++straight;
                                    for (uint32_t k = 0; k < n; ++k)
                                        ASSERT_TRUE(sameBits(out[k], sampleAsDouble(decoded.samples[from + k])))
                                            << what << " element " << from + k << ": " << out[k] << " against "
                                            << sampleAsDouble(decoded.samples[from + k]);
                                    EXPECT_EQ(out[n], -12345.0) << what << ": written past the range";
                                }
                                std::vector<double> beyond(4);
                                // Elements 39 to 41 would need 42 elements and the block has 41.
                                // Reading past the raw bytes gives zeros, but asking past the
                                // count is refused, whatever the sensor's settings.
                                EXPECT_FALSE(info.decodeRawValues(block, 39, 3, beyond.data())) << "past the block";
                            }
                }
    }
    // Shows that the direct path was really taken and compared: 272 combinations qualify, with
    // five ranges each, making 1360.
    EXPECT_GT(straight, 300);
}

// The same for the elements of a channel without a sensor: the whole-element
// codes in one loop, the others (a descriptor's arithmetic, fields, elements
// cut short) by way of the samples.
TEST(RawSampleDecodingTest, StraightDoublesOfPlainElementsAreTheDoublesOfTheSamples) {
    std::mt19937_64 random(7);
    std::vector<uint8_t> bytes(64 * 8);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    const struct {
        int32_t rawType;
        uint32_t size;
        uint8_t arithmetic;
        bool straight;
    } cases[] = {
        {0x01, 1, 0, true}, {0x81, 1, 1, true}, {0x02, 2, 0, true},  {0x82, 2, 0, true},
        {0x04, 4, 1, true}, {0x84, 4, 0, true}, {0x82, 2, 2, false}, {0x04, 4, 3, false},
        {0x03, 3, 0, false}, {0x08, 8, 0, false}, {0x44, 4, 0, false}, {0x8002, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw type 0x" << std::hex << c.rawType << " arithmetic " << int(c.arithmetic));
        // The largest element takes 60 * 8 = 480 of the 512 random bytes, so the slice stays
        // inside the source for each row.
        SampleBlock block = rawBlock(c.rawType, c.size, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60 * c.size), 60);
        block.descriptor.arithmetic = c.arithmetic;
        SampleBlock decoded = block;
        convertRawBlock(decoded);
        std::vector<double> out(61, -12345.0);
        // Starts at element 5 and ends at 54 of 60, so an implementation that ignored the start
        // offset would give the wrong doubles.
        ASSERT_EQ(rawElementsToDoubles(block, 5, 50, out.data()), c.straight);
        if (c.straight) {
            for (uint32_t k = 0; k < 50; ++k)
                ASSERT_TRUE(sameBits(out[k], sampleAsDouble(decoded.samples[5 + k]))) << "element " << 5 + k;
            EXPECT_EQ(out[50], -12345.0);
        }
        // Raw bytes short of the count: by way of the samples, whose getter reads 0 there.
        SampleBlock cut = block;
        // One missing byte spoils only element 59, while the range asked for is 0 to 9. The
        // refusal therefore depends on the whole block's bytes and not on the range.
        cut.raw.resize(cut.raw.size() - 1);
        EXPECT_FALSE(rawElementsToDoubles(cut, 0, 10, out.data()));
    }
}

// The whole-element loop over every length up to a few vectors' worth, from
// every offset within a vector, and over the extremes of each width (every
// byte value, the top bit set, the signed minimum): each double the bits of
// the sample's, and nothing written past the range.
TEST(RawSampleDecodingTest, StraightDoublesOfEveryLengthAndExtremeMatchTheSamples) {
    // The factor 37 is odd, so 256 bytes in a row take on all byte values; adding k / 256 shifts
    // the pattern from one run to the next. The same bytes are then read at each width.
    std::vector<uint8_t> bytes(300 * 4);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = uint8_t(k * 37 + k / 256);
    const uint8_t extremes[][4] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80}, {0xFF, 0xFF, 0xFF, 0x7F},
                                   {0, 0x80, 0, 0}, {0xFF, 0x7F, 0, 0}, {0x80, 0, 0, 0}, {1, 0, 0, 0}};
    // The extremes start at byte 80 and lie 36 bytes apart, a multiple of 4, so they are aligned
    // for each width. The first falls on element 20 of the four-byte reading, 40 of the two-byte
    // one and 80 of the single bytes. The last ends at byte 336, well inside the 1200.
    for (size_t e = 0; e < std::size(extremes); ++e)
        std::memcpy(bytes.data() + 4 * (20 + 9 * e), extremes[e], 4);
    const struct {
        int32_t rawType;
        uint32_t size;
    } cases[] = {{0x01, 1}, {0x81, 1}, {0x02, 2}, {0x82, 2}, {0x04, 4}, {0x84, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw type 0x" << std::hex << c.rawType);
        const uint32_t count = uint32_t(bytes.size() / c.size);
        SampleBlock block = rawBlock(c.rawType, c.size, bytes, count);
        SampleBlock decoded = block;
        convertRawBlock(decoded);
        // Sized for the longest range, from 0 to the block's end, plus the marker slot behind it.
        std::vector<double> out(count + 1);
        for (uint32_t from = 0; from < 4; ++from) {
            // Lengths 0 to 96, then one that reaches the end of the block, where a loop that reads
            // ahead would run out of bytes.
            std::vector<uint32_t> lengths(97);
            std::iota(lengths.begin(), lengths.end(), 0u);
            lengths.push_back(count - from);  // to the block's end
            for (const uint32_t n : lengths) {
                // Refilled for each length, since doubles left by a longer or earlier run could
                // hide a missing write or trip the marker check.
                std::fill(out.begin(), out.end(), -12345.0);
                ASSERT_TRUE(rawElementsToDoubles(block, from, n, out.data()));
                for (uint32_t k = 0; k < n; ++k)
                    ASSERT_TRUE(sameBits(out[k], sampleAsDouble(decoded.samples[from + k])))
                        << "from " << from << " count " << n << " element " << from + k;
                ASSERT_EQ(out[n], -12345.0) << "from " << from << " count " << n << ": written past the range";
            }
        }
    }
}

// Every byte value through tables of each kind: floating tables are looked
// up in doubles, the others through the table itself, and both must give
// what the table's own lookup gives, including its ends and error values.
TEST(RawSampleDecodingTest, TablesOfEveryKindMatchTheTablesOwnLookup) {
    // Takes the points in the order given, without sorting, so the unsorted and duplicate-key
    // tables reach the lookup as written. The ranges are updated last, once the points are in.
    auto make = [](std::vector<std::pair<Var, Var>> points, bool interpolate = true) {
        vorncom::FunctionTable table;
        for (auto& [key, value] : points)
            table.entries.push_back({key, value});
        table.interpolate = interpolate;
        table.updateRanges();
        return table;
    };
    std::vector<std::pair<const char*, vorncom::FunctionTable>> tables;
    // The key 40 appears twice with different values, making a jump, and bytes below 10 or above
    // 250 fall outside the table.
    tables.push_back({"doubles", make({{Var(10.0), Var(-1.5)}, {Var(40.0), Var(3.25)}, {Var(40.0), Var(9.0)},
                                       {Var(90.5), Var(100.0)}, {Var(200.0), Var(1e30)}, {Var(250.0), Var(2e30)}})});
    tables.push_back({"stepped", make({{Var(0.0), Var(1.0)}, {Var(100.0), Var(2.0)}, {Var(255.0), Var(3.0)}}, false)});
    tables.push_back({"floats", make({{Var(1.5f), Var(0.25f)}, {Var(128.0f), Var(7.0)}, {Var(129.0), Var(-7.0f)}})});
    tables.push_back({"unsorted", make({{Var(50.0), Var(1.0)}, {Var(20.0), Var(2.0)}, {Var(200.0), Var(3.0)}})});
    tables.push_back({"one point", make({{Var(64.0), Var(6.0)}})});
    tables.push_back({"integers", make({{Var(int32_t(10)), Var(int32_t(100))}, {Var(int32_t(200)), Var(int32_t(-50))}})});
    tables.push_back({"mixed", make({{Var(int32_t(10)), Var(1.0)}, {Var(200.0), Var(int32_t(2))}})});
    // The key 1e25 is beyond what a 64-bit integer can hold, so a lookup that turned keys into
    // integers would fail here.
    tables.push_back({"huge keys", make({{Var(0.0), Var(1.0)}, {Var(1e25), Var(2.0)}})});
    vorncom::FunctionTable withError = make({{Var(30.0), Var(1.0)}, {Var(60.0), Var(2.0)}});
    withError.error = Var(-99.0);
    tables.push_back({"error value", withError});
    // Copied from the table with the error value, so this one carries both an error value and an
    // error text.
    vorncom::FunctionTable withText = withError;
    withText.errorText = L"Out of range";
    tables.push_back({"error text", withText});

    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = uint8_t(i);
    for (const auto& [label, table] : tables)
        for (const bool isSigned : {false, true})
            for (const bool scaled : {false, true}) {
                Info info = sensor(isSigned);
                // Scaling by 0.5x + 3 turns the unsigned bytes into 3 to 130.5 and the signed ones
                // into -61 to 66.5, which also gives fractional inputs between the table's keys.
                if (scaled) info.scaling = vorncom::RationalFunction(0.5, 3.0);
                info.functionTable = table;
                info.flags |= Info::HasFunctionTable;
                SampleBlock block = rawBlock(0x01, 1, bytes, 256);
                info.decodeRawBlock(block);
                for (uint32_t i = 0; i < 256; ++i) {
                    const PackedSample want = referenceDecode(bytes.data() + i, 1, false, info);
                    ASSERT_EQ(block.samples[i].type, want.type) << label << " signed " << isSigned << " scaled " << scaled << " byte " << i;
                    ASSERT_EQ(payloadOf(block.samples[i]), payloadOf(want))
                        << label << " signed " << isSigned << " scaled " << scaled << " byte " << i;
                }
            }
}

// decodeInteger stops before the scaling and decodeToDouble applies it: 0xF0A5 gives -3931 and
// then -3931 * 0.5 + 10 = -1955.5. encode runs the other way and returns the raw word under a type
// that fits the sensor.
TEST(RawSampleDecodingTest, SingleValuesAndTheirInverse) {
    Info info = sensor(true, 0);
    info.scaling = vorncom::RationalFunction(0.5, 10.0);
    EXPECT_EQ(info.decodeInteger(0xF0A5, 2), -3931);
    EXPECT_DOUBLE_EQ(info.decodeToDouble(0xF0A5, 2), -3931 * 0.5 + 10.0);
    // Encoding gives back the raw word of a decoded value.
    const Var raw = info.encode(Var(-3931 * 0.5 + 10.0), 2);
    EXPECT_EQ(raw.type(), vorncom::kTypeInt16);
    EXPECT_EQ(int16_t(raw.payload()), int16_t(0xF0A5));

    Info byteSelect = sensor(false, 9);
    // Narrowing 9 reads the high byte, so encoding has to put 0x12 back there, giving 0x1200.
    // Decoding that word returns 0x12, and byteFactor is the matching 2 to the power of 8.
    const Var shifted = byteSelect.encode(Var(int32_t(0x12)), 2);
    EXPECT_EQ(shifted.payload(), uint64_t(0x12) << 8);
    EXPECT_EQ(byteSelect.decodeInteger(shifted.payload(), 2), 0x12);
    EXPECT_DOUBLE_EQ(byteSelect.byteFactor(), 256.0);

    Info swapped = sensor(false, 10, 0, true);
    EXPECT_EQ(swapped.endianSwap(0x0102, 2), 0x0201u);
    EXPECT_EQ(swapped.endianSwap(0x010203, 3), 0x030201u);
    EXPECT_EQ(swapped.endianSwap(0x01020304, 5), 0x01020304u) << "five bytes keep their order";
    Info half = sensor(false);
    half.flags |= Info::EndianSwap;
    EXPECT_EQ(half.endianSwap(0x0102, 2), 0x0102u) << "the swap needs its setting too";

    EXPECT_EQ(info.clone()->declaredMinimum(), info.min);
}


// Writes the sensor into an output element and returns the text. The inner block ends the
// element's scope before the text is taken. The parameter is not const because the same archive
// method also loads into the sensor.
vorn::String savedSensor(LogSensorInformation& info) {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        vorn::ArchiveElement output(archive, L"output");
        info.archive(archive);
    }
    vorn::String text;
    archive.toString(text, false);
    return text;
}

// Reads a sensor from text whose element is named output. It returns void because a fatal gtest
// assertion needs that; a failure leaves this helper only, and the calling test goes on.
void loadSensor(LogSensorInformation& info, const char* xml) {
    vorn::ArchiveXml archive(vorn::Archive::Load);
    archive.fromString(vorn::String(xml));
    vorn::ArchiveElement output(archive, L"output");
    ASSERT_TRUE(output.entered()) << xml;
    info.archive(archive);
}

TEST(SensorArchiveTest, KeysRoundTripAndTheOlderScalarElementWins) {
    Info written = sensor(true, 10, 0x0FF0, true);
    written.name = "Lambda";
    written.size = 2;
    written.min = -1.5;
    written.max = 3.25;
    written.scaling = vorncom::RationalFunction(Var(0.5), Var(-4.0), Var(0.0), Var(1.0));
    written.formatString = "%.3f";
    written.mathFunction = "x*2";
    const vorn::String text = savedSensor(written);

    Info read;
    loadSensor(read, text.ToStdString().c_str());
    EXPECT_EQ(read.name, vorn::String("Lambda"));
    EXPECT_EQ(read.bitmask, 0x0FF0u);
    EXPECT_DOUBLE_EQ(read.min, -1.5);
    EXPECT_DOUBLE_EQ(read.max, 3.25);
    EXPECT_TRUE(read.isSigned());
    EXPECT_DOUBLE_EQ(read.scaling.A().toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(read.scaling.B().toDouble(), -4.0);
    EXPECT_EQ(read.formatString, vorn::String("%.3f"));
    EXPECT_EQ(read.mathFunction, vorn::String("x*2"));
    EXPECT_NE(read.flags & Info::EndianSettingPresent, 0u);
    EXPECT_NE(read.flags & Info::EndianSwap, 0u);
    // Saving the loaded sensor again must give the same text, which covers saved keys that have no
    // check of their own above.
    EXPECT_EQ(savedSensor(read), text);

    // Without the byte-order setting nothing is written for it.
    Info plain;
    EXPECT_EQ(savedSensor(plain).Find("endian_swap"), wxNOT_FOUND);

    // Size 1 selects the low byte; a "scalar" element's adjusted values win
    // and what it leaves out is the identity's.
    Info old;
    // m_adjusted 3 wins over m 2, and both win over the outer m 7. The outer c 9 is dropped as
    // well: since the scalar element gives no offset, B becomes 0 and not 9.
    loadSensor(old, "<output size=\"1\" m=\"7\" c=\"9\"><scalar m=\"2\" m_adjusted=\"3\"/></output>");
    EXPECT_EQ(old.narrowing, 1);
    EXPECT_DOUBLE_EQ(old.scaling.A().toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(old.scaling.B().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(old.scaling.C().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(old.scaling.D().toDouble(), 1.0);
}

// The texts that label values travel in child elements of their own, the
// units as two keys, and a read format text makes the sensor's formatter.
TEST(SensorArchiveTest, ValueTextsUnitsAndFormatterRoundTrip) {
    // Ignores the value and returns the format text it was made with, so formatting a number later
    // shows which text reached the maker.
    struct Named : SampleFormatter {
        vorn::String text;
        explicit Named(vorn::String t) : text(std::move(t)) {}
        vorn::String format(const vorncom::Var&) const override { return text; }
    };
    // Registered before loading, because reading the format text is what calls the maker. The
    // setting is shared by the whole class, so the test clears it at its end.
    LogChannelInfo::setUserFormatterMaker(
        [](const vorn::String& text) { return SampleFormatterPtr(new Named(text)); });

    Info written = sensor(false);
    written.units = vorn::units::UnitID(vorn::String("kPa"), vorn::String("pressure"));
    written.formatString = "#.#";
    // The flags decide which parts are written, so they are set along with the contents; a filled
    // table without its flag would not reach the archive.
    written.flags |= Info::HasFunctionTable | Info::HasFunctionString | Info::HasBitStrings;
    written.functionTable.entries = {{Var(int32_t(0)), Var(1.5)}, {Var(int32_t(10)), Var(4.0)}};
    written.functionString.setEntries({{Var(int32_t(1)), Var(), vorn::String("Open")},
                                       {Var(int32_t(2)), Var(), vorn::String("Shut")}});
    vorn::BitStringItem fault;
    fault.priority = 1;
    fault.mask = 0x4;
    fault.string = "Fault";
    written.bitStrings.addItem(fault);
    // Called once the items are added; the texts are looked up afterwards.
    written.bitStrings.finalise();
    const vorn::String text = savedSensor(written);

    Info read;
    loadSensor(read, text.ToStdString().c_str());
    EXPECT_EQ(read.units.unit, vorn::String("kPa"));
    EXPECT_EQ(read.units.quantity, vorn::String("pressure"));
    const uint32_t parts = Info::HasFunctionTable | Info::HasFunctionString | Info::HasBitStrings;
    EXPECT_EQ(read.flags & parts, parts);
    EXPECT_TRUE(read.functionTable.entries == written.functionTable.entries);
    ASSERT_EQ(read.functionString.entries().size(), 2u);
    EXPECT_EQ(read.functionString.textFor(Var(int32_t(2))), vorn::String("Shut"));
    // 0x6 has the bit of mask 0x4 set along with another, so a match needs the masked bit and not
    // an equal value.
    EXPECT_EQ(read.bitStrings.text(0x6), vorn::String("Fault"));
    ASSERT_TRUE(read.formatter);
    EXPECT_EQ(read.formatter->format(Var(1.0)), vorn::String("#.#"));
    EXPECT_EQ(savedSensor(read), text);

    // A part whose flag is clear is not written; an element read sets it.
    Info plain = sensor(false);
    const vorn::String plainText = savedSensor(plain);
    EXPECT_EQ(plainText.Find("function_table"), wxNOT_FOUND);
    EXPECT_EQ(plainText.Find("bit_string"), wxNOT_FOUND);
    Info tabled;
    // An empty element is enough to set its own flag, and the flags of the two other parts stay
    // clear.
    loadSensor(tabled, "<output><function_string/></output>");
    EXPECT_EQ(tabled.flags & parts, uint32_t(Info::HasFunctionString));
    EXPECT_FALSE(tabled.formatter) << "no format text, no formatter";

    // Takes the maker away again, so sensors loaded by later tests do not get this one's
    // formatter.
    LogChannelInfo::setUserFormatterMaker({});
}

// label returns whether the text is a label, not whether there is a text: the formatter case fills
// in n5 and still returns false. An unmatched bit value is the opposite, true with an empty text.
// A caller therefore cannot judge by the text alone.
TEST(SensorLabelTest, LabelsBeforeFormattedNumbers) {
    struct Echo : SampleFormatter {
        vorn::String format(const vorncom::Var& value) const override {
            return vorn::String::Format("n%g", value.toDouble());
        }
    };
    Info tabled = sensor(false);
    tabled.flags |= Info::HasFunctionTable;
    // The error text appears for an empty value, which is how the table case gets its label; the
    // number 4 gets none and is left to be formatted.
    tabled.functionTable.errorText = "Out of table";
    Info bits = sensor(false);
    bits.flags |= Info::HasBitStrings;
    vorn::BitStringItem open;
    open.mask = 0x2;
    open.string = "Open";
    bits.bitStrings.addItem(open);
    bits.bitStrings.finalise();
    Info strings = sensor(false);
    strings.flags |= Info::HasFunctionString;
    strings.functionString.setEntries({{Var(int32_t(3)), Var(), vorn::String("Three")}});
    Info formatted = sensor(false);
    formatted.formatter = SampleFormatterPtr(new Echo());
    const Info plain = sensor(false);

    // The rows point to the sensors above, which stay alive until the test ends. 2.7 is cut to 2,
    // whose bit matches mask 0x2, while 1 does not have that bit.
    const struct {
        const Info* info;
        vorncom::Var value;
        bool isLabel;
        const char* text;
    } cases[] = {
        {&tabled, Var(), true, "Out of table"},
        {&tabled, Var(int32_t(4)), false, ""},
        {&bits, Var(int32_t(3)), true, "Open"},
        {&bits, Var(2.7), true, "Open"},  // a floating value cut to its bits
        {&bits, Var(int32_t(1)), true, ""},
        {&strings, Var(int32_t(3)), true, "Three"},
        {&formatted, Var(int32_t(5)), false, "n5"},
        {&plain, Var(int32_t(5)), false, ""},
    };
    for (const auto& c : cases) {
        // Starts with a leftover text, so the rows that expect an empty string show that label
        // clears it and does not just leave it alone.
        vorn::String text("stale");
        EXPECT_EQ(c.info->label(c.value, text), c.isLabel) << c.text;
        EXPECT_EQ(vorn::toUtf8(text), c.text);
    }
}

}  // namespace
}  // namespace yev
