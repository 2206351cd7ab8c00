/*
 * Checks that a LogSensorInformation built from an ECU item describes and decodes logged data as
 * the item itself would. The tests set up TestValue items in a TestDefinition, construct the
 * sensor from one, and compare fields, flags or decoded numbers. They move from the copied
 * properties, through the choice of bytes by a reference, to a sweep of raw values that sets the
 * sensor's decoding against the item's own reading.
 */
#include "logdata/files/LogSensorInformation.h"

#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/services/records/EcuValueRecords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace yev {
namespace {

using vorncom::EcuDataRef;
using vorncom::Var;
using vorncom::test::TestDefinition;
using vorncom::test::TestValue;
using Info = LogSensorInformation;

// The decoding test feeds an item at this address through bytes()[0x10] and bytes()[0x11], so
// those indexes have to move along with it.
constexpr uint32_t kAt = 0x1010;

// The item covers two bytes at kAt. A negative shift means a shift to the right, a positive one a
// shift to the left.
TestValue* twoByteValue(TestDefinition& def, bool isSigned, uint64_t mask, int shift) {
    auto* value = def.add(new TestValue(def.vyn.get(), L"Boost", EcuDataRef{kAt, 2, 0}));
    value->setSigned(isSigned);
    value->setMask(mask);
    value->setBitShift(shift);
    return value;
}

TEST(LogSensorFromItemTest, TakesTheItemsNameRangeAndScalingOrTable) {
    TestDefinition def;
    TestValue* linear = twoByteValue(def, true, 0x0FF0, 0);
    linear->setMultiplier(Var(0.5));
    linear->setOffset(Var(3.0));
    TestValue* reciprocal = twoByteValue(def, false, 0, 0);
    reciprocal->setMultiplier(Var(100.0));
    reciprocal->setReciprocal(true);
    TestValue* tabled = twoByteValue(def, false, 0, 0);
    // Entries go in first and updateRanges follows, before the table is handed to the item.
    auto* table = new vorncom::FunctionTable;
    table->entries = {{Var(0.0), Var(10.0)}, {Var(100.0), Var(20.0)}};
    table->updateRanges();
    tabled->setFunctionTable(table);
    def.attach();

    const Info fromLinear(*linear);
    EXPECT_EQ(fromLinear.name, vorn::String(L"Boost"));
    EXPECT_TRUE(fromLinear.isSigned());
    EXPECT_EQ(fromLinear.dataType, linear->dataType());
    EXPECT_EQ(fromLinear.bitmask, 0x0FF0u);
    // The limits are compared with what the item reports, not with fixed numbers, so they follow
    // its sign, mask and scaling.
    EXPECT_EQ(fromLinear.min, linear->minimum().toDouble());
    EXPECT_EQ(fromLinear.max, linear->maximum().toDouble());
    EXPECT_EQ(fromLinear.kind, 101);
    // The whole flag word is compared, so any further flag set by the constructor would fail here.
    EXPECT_EQ(fromLinear.flags, uint32_t(Info::Constructed | Info::Signed | Info::LinearScaling));
    EXPECT_EQ(fromLinear.scaling, linear->scaling());

    const Info fromReciprocal(*reciprocal);
    EXPECT_EQ(fromReciprocal.kind, 288);
    // Masking with both scaling flags shows that the rational one is set and also that the linear
    // one isn't. The table case below uses the same pattern.
    EXPECT_EQ(fromReciprocal.flags & (Info::LinearScaling | Info::RationalScaling), uint32_t(Info::RationalScaling));

    const Info fromTable(*tabled);
    EXPECT_EQ(fromTable.kind, 102);
    EXPECT_EQ(fromTable.flags & (Info::HasFunctionTable | Info::LinearScaling), uint32_t(Info::HasFunctionTable));
    // The table does the whole conversion, so the scaling has to stay neutral or the value would
    // be converted twice.
    EXPECT_TRUE(fromTable.scaling.isIdentity());
    // 50 lies halfway between the entries at 0 and 100, so the result is halfway between 10 and
    // 20.
    EXPECT_EQ(fromTable.scaleValue(50.0), 15.0);
}

// Which bytes of the item a channel's reference selects.
TEST(LogSensorFromItemTest, TheReferenceSelectsBytesOfTheItem) {
    // The expected narrowing depends on byte order, item size and reference together. A reference
    // to the whole item gives 0 for two bytes and 10 for four; a one-byte reference gives 9 for
    // the high byte of a 2-byte item and 1 otherwise.
    const struct Case {
        int byteOrder;
        uint32_t itemSize;
        EcuDataRef reference;
        uint8_t narrowing;
    } cases[] = {
        {vorncom::kByteOrderBig, 2, {kAt, 1, 0}, 9},         // the first byte is the high one
        {vorncom::kByteOrderBig, 2, {kAt + 1, 1, 0}, 1},
        {vorncom::kByteOrderLittle, 2, {kAt - 1, 1, 0}, 9},
        {vorncom::kByteOrderLittle, 2, {kAt, 1, 0}, 1},
        {vorncom::kByteOrderBig, 4, {kAt, 1, 0}, 1},          // only a 2-byte item has a high byte to pick
        {vorncom::kByteOrderLittle, 2, {kAt, 2, 0}, 0},
        {vorncom::kByteOrderLittle, 4, {kAt, 4, 0}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.byteOrder << " size " << c.itemSize << " at "
                                        << c.reference.address - kAt << " of " << c.reference.size);
        // No attach() is needed, as nothing is read from memory: the sensor is built from the
        // item's description alone.
        TestDefinition def;
        auto* value = def.add(new TestValue(def.vyn.get(), L"Boost", EcuDataRef{kAt, c.itemSize, 0}));
        value->setByteOrder(c.byteOrder);
        EXPECT_EQ(Info(c.reference, *value).narrowing, c.narrowing);
    }
}

// The logged element decodes to the value the ECU item reads from the same
// bytes, whatever its shift, mask, sign and scaling or table.
TEST(LogSensorFromItemTest, AShiftedFieldDecodesToTheItemsRealValue) {
    for (const int shift : {-3, 0, 2, 4})
        for (const bool isSigned : {false, true})
            for (const bool tabled : {false, true}) {
                SCOPED_TRACE(testing::Message() << "shift " << shift << " signed " << isSigned << " table " << tabled);
                // The mask for shift -3 is the other mask moved down by the same amount: 0x0FF0 >>
                // 3 is 0x01FE.
                TestDefinition def;
                // A right shift moves the field down: its mask is lower too.
                TestValue* value = twoByteValue(def, isSigned, shift < 0 ? 0x01FE : 0x0FF0, shift);
                if (tabled) {
                    auto* table = new vorncom::FunctionTable;
                    // The slope changes at 0, from 5/400 below it to 8/2000 above, so a raw value
                    // with the wrong sign doesn't land on the right result by chance.
                    table->entries = {{Var(-400.0), Var(-4.0)}, {Var(0.0), Var(1.0)}, {Var(2000.0), Var(9.0)}};
                    table->updateRanges();
                    value->setFunctionTable(table);
                } else {
                    value->setMultiplier(Var(0.25));
                    value->setOffset(Var(-40.0));
                }
                def.attach();
                // The reference covers the full item, so no byte is picked out and shift, mask and
                // sign alone shape the raw value.
                const Info info(EcuDataRef{kAt, 2, 0}, *value);
                // A step of 97 keeps the sweep to 676 values per combination. As 97 is odd, the
                // low byte still passes through all 256 of its values.
                for (uint32_t r = 0; r < 0x10000; r += 97) {
                    // The low byte goes to the lower address, so the item reads from memory the
                    // same number r that decodeToDouble receives directly.
                    def.bytes()[0x10] = uint8_t(r);
                    def.bytes()[0x11] = uint8_t(r >> 8);
                    // The item's raw value through its scaling or table (its
                    // real value would be rounded to its resolution too).
                    const Var raw = value->getRaw();
                    const double want =
                        (tabled ? value->functionTable()->lookup(raw) : value->scaling().evaluate(raw)).toDouble();
                    ASSERT_DOUBLE_EQ(info.decodeToDouble(r, 2), want) << "raw 0x" << std::hex << r;
                }
            }
}

}  // namespace
}  // namespace yev
