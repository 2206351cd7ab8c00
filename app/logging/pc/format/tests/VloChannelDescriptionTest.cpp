/*
 * Checks that channel descriptions survive the trip through XML, that poor input leaves an empty
 * channel, and that raw values decode to the expected numbers. One group of tests works on
 * descriptions filled by hand, which fixes each field independently of any definition. The last
 * test builds a small definition with channels sharing an address and follows it through
 * fromEcuObject, the XML text and rawToReal.
 */
#include "app/logging/pc/format/VloChannelDescription.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/units/UnitId.h"
#include "ecu/definition/Var.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

using vorncom::RationalFunction;
using vorncom::Var;

// An object at an address shared by a register and a bit channel: one
// output each, with its own mask and scaling.
VloSourceChannel registerWithBit() {
    VloSourceChannel c;
    c.srcName = "Status";
    c.address = 0x12340;
    c.size = 2;
    c.comcode = 0x1234;
    c.comcode32 = 0x00123402;
    VloOutputChannel whole;
    whole.name = "StatusWord";
    whole.size = 2;
    whole.rawType = 2;
    whole.units = "rpm";
    whole.scaling = RationalFunction(0.5, 10.0);
    // Set by hand to match what loading produces for an output without a scalar.
    whole.adjustedScaling = whole.scaling;
    whole.min = Var(0.0);
    whole.max = Var(uint16_t(1000));
    VloOutputChannel bit;
    bit.name = "Flag";
    bit.size = 2;
    bit.rawType = 2;
    // Bit 63 and bit 4 together: a 32-bit integer or a double on the way through the text would
    // lose one of them.
    bit.bitmask = 0x8000000000000010ull;
    bit.hasScalar = true;
    bit.scalarScaling = RationalFunction(2.0, 0.0);
    bit.scaling = RationalFunction(1.0, 0.0);
    bit.adjustedScaling = bit.scalarScaling.compose(bit.scaling);
    c.outputs = {whole, bit};
    return c;
}

// Compares the two outputs field by field after a save and a load; the first lacks a scalar and a
// mask, the second has both.
TEST(VloChannelDescription, DocumentRoundTripsEveryField) {
    const VloSourceChannel written = registerWithBit();
    const String xml = written.toXml();
    EXPECT_NE(xml.Find("<channel>"), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find("<bitmask>0x8000000000000010</bitmask>"), wxNOT_FOUND) << xml;
    // The type is stored beside the number, which is how max comes back below as the 16-bit type
    // it was written with and not as a double.
    EXPECT_NE(xml.Find("<min_t>"), wxNOT_FOUND) << xml;
    VloSourceChannel read;
    ASSERT_TRUE(VloSourceChannel::fromXml(xml, read));
    EXPECT_EQ(read.srcName, written.srcName);
    EXPECT_EQ(read.address, written.address);
    EXPECT_EQ(read.size, written.size);
    EXPECT_EQ(read.comcode, written.comcode);
    EXPECT_EQ(read.comcode32, written.comcode32);
    ASSERT_EQ(read.outputs.size(), 2u);
    const VloOutputChannel& a = read.outputs[0];
    EXPECT_EQ(a.name, String("StatusWord"));
    EXPECT_EQ(a.rawType, 2u);
    EXPECT_EQ(a.units, String("rpm"));
    EXPECT_EQ(a.bitmask, 0u);
    EXPECT_FALSE(a.hasScalar);
    EXPECT_TRUE(a.scalarScaling.isIdentity());  // no "scalar" element: identity
    EXPECT_DOUBLE_EQ(a.max.toDouble(), 1000.0);
    EXPECT_EQ(a.max.type(), vorncom::DataType(2));
    EXPECT_NE(xml.Find("<scalar>"), wxNOT_FOUND);
    // First and last occurrence are the same, so the element appears exactly once.
    EXPECT_EQ(xml.Find("<scalar>"), xml.rfind("<scalar>"));  // only the output with a scalar
    const VloOutputChannel& b = read.outputs[1];
    EXPECT_EQ(b.bitmask, 0x8000000000000010ull);
    EXPECT_TRUE(b.hasScalar);
    // 0x0013 under the mask leaves 0x10, which is 16, and the scalar doubles it to 32.
    EXPECT_DOUBLE_EQ(b.rawToReal(Var(uint16_t(0x0013))), 32.0);
    // No mask and no scalar: 100 * 0.5 + 10 = 60.
    EXPECT_DOUBLE_EQ(a.rawToReal(Var(uint16_t(100))), 60.0);
}

// The channel is filled again before each call, so an empty result proves that fromXml cleared it
// and not that it was empty all along.
TEST(VloChannelDescription, EmptyAndDamagedTextsGiveAnEmptyChannel) {
    VloSourceChannel out = registerWithBit();
    EXPECT_TRUE(VloSourceChannel::fromXml(String(), out));
    EXPECT_TRUE(out.outputs.empty());
    out = registerWithBit();
    // Well-formed XML with a different root is not an error: the call succeeds and describes
    // nothing.
    EXPECT_TRUE(VloSourceChannel::fromXml("<other><x/></other>", out));
    EXPECT_TRUE(out.srcName.empty());
    out = registerWithBit();
    // Text cut off inside an element. Only the emptied name is checked here, not the return value.
    VloSourceChannel::fromXml("<channel><output><name>A", out);
    EXPECT_TRUE(out.srcName.empty());
}

// Without type elements the limits take the default type that serialize passes, double. The mask
// text also shows that an upper-case prefix and lower-case digits are accepted.
TEST(VloChannelDescription, MinAndMaxWithoutTypesReadAsDoubles) {
    VloSourceChannel out;
    ASSERT_TRUE(VloSourceChannel::fromXml(
        "<channel><src_name>X</src_name><output><name>A</name><min>-2.5</min><max>7</max>"
        "<bitmask>0X1f</bitmask></output></channel>",
        out));
    ASSERT_EQ(out.outputs.size(), 1u);
    EXPECT_EQ(out.outputs[0].min.type(), vorncom::kTypeDouble);
    EXPECT_DOUBLE_EQ(out.outputs[0].min.toDouble(), -2.5);
    EXPECT_EQ(out.outputs[0].max.type(), vorncom::kTypeDouble);
    EXPECT_EQ(out.outputs[0].bitmask, 0x1Fu);
}

TEST(VloChannelDescription, RawToRealMasksSignExtendsAndScales) {
    struct Case {
        uint32_t size;
        bool isSigned;
        uint64_t mask;
        RationalFunction f;
        Var raw;
        double expected;
    };
    // The first two rows differ only in the sign flag: 0xFFFF is 65535 or -1. In the third, 0x80
    // is -128 and halves to -64. The masked row keeps its bits in place, and the last two rows
    // pass floating values, which must be scaled as numbers and not as bit patterns.
    const Case cases[] = {
        {2, false, 0, RationalFunction(), Var(uint16_t(0xFFFF)), 65535.0},
        {2, true, 0, RationalFunction(), Var(uint16_t(0xFFFF)), -1.0},
        {1, true, 0, RationalFunction(0.5, 0.0), Var(uint8_t(0x80)), -64.0},
        {2, false, 0x0F00, RationalFunction(), Var(uint16_t(0xABCD)), 0x0B00},
        {4, false, 0, RationalFunction(0.25, 1.0), Var(uint32_t(8)), 3.0},
        {4, false, 0, RationalFunction(), Var(1.5f), 1.5},
        {8, false, 0, RationalFunction(2.0, 0.0), Var(2.25), 4.5},
    };
    for (const Case& c : cases) {
        VloOutputChannel o;
        o.size = static_cast<int32_t>(c.size);
        o.isSigned = c.isSigned;
        o.bitmask = c.mask;
        // Only adjustedScaling is set because rawToReal does not read scaling.
        o.adjustedScaling = c.f;
        EXPECT_DOUBLE_EQ(o.rawToReal(c.raw), c.expected) << c.size << " " << c.isSigned << " " << c.mask;
    }
}

// A definition (little-endian) whose channels at 0x1000 are a scaled
// register and a shifted bit field read big-endian, with one channel
// elsewhere and one of an unknown byte order at 0x3000.
struct SharedAddress {
    RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    SharedAddress() {
        vyn->setEndianMode(1);
        add("Speed", 0x1000, [](vorncom::Parameter& p) {
            p.setMultiplier(Var(0.5));
            p.setUnits(vorn::units::UnitID(String("rpm")));
        });
        add("Elsewhere", 0x2000, [](vorncom::Parameter&) {});
        add("Flag", 0x1000, [](vorncom::Parameter& p) {
            p.setMask(0x10);
            p.setBitShift(4);
            p.setByteOrder(2);
        });
        // Order 3 does no harm to objects at other addresses; it matters once an object at 0x3000
        // is described.
        add("Odd", 0x3000, [](vorncom::Parameter& p) { p.setByteOrder(3); });
    }
    // Gives each channel two bytes at the address, then lets setUp change whatever else the case
    // needs.
    template <class F>
    void add(const char* name, uint32_t address, F setUp) {
        vorncom::Parameter* p = vyn->addChannel();
        p->setName(String(name));
        p->setDataRef(vorncom::EcuDataRef{address, 2, 0});
        setUp(*p);
    }
};

TEST(VloChannelDescription, AnObjectGetsOneOutputPerChannelAtItsAddress) {
    SharedAddress d;
    // The object refers to the definition but is not added to its channels, so "Status" gets no
    // output of its own.
    vorncom::Parameter object(d.vyn.get(), String("Status"), vorncom::EcuDataRef{0x1000, 2, 0});
    const VloSourceChannel c = VloSourceChannel::fromEcuObject(object);
    EXPECT_EQ(c.srcName, String("Status"));
    EXPECT_EQ(c.address, 0x1000u);
    EXPECT_EQ(c.size, 2);
    EXPECT_NE(c.comcode32, 0u);
    ASSERT_EQ(c.outputs.size(), 2u);
    EXPECT_EQ(c.outputs[0].name, String("Speed"));
    EXPECT_EQ(c.outputs[0].units, String("rpm"));
    EXPECT_FALSE(c.outputs[0].endianSwap);
    EXPECT_FALSE(c.outputs[0].hasScalar);
    // 100 * 0.5 = 50; the multiplier reaches adjustedScaling though there is no user scalar.
    EXPECT_DOUBLE_EQ(c.outputs[0].rawToReal(Var(uint16_t(100))), 50.0);
    const VloOutputChannel& flag = c.outputs[1];
    EXPECT_EQ(flag.name, String("Flag"));
    // Order 2 in a definition of mode 1 differs, hence the swap; "Speed" sets no order and follows
    // the definition.
    EXPECT_TRUE(flag.endianSwap);
    // The shift moves the mask down and scales by 2^4 instead.
    EXPECT_EQ(flag.bitmask, 0x1u);
    EXPECT_DOUBLE_EQ(flag.rawToReal(Var(uint16_t(0x0001))), 16.0);
    // Round trip through the document keeps what decoding needs.
    VloSourceChannel back;
    ASSERT_TRUE(VloSourceChannel::fromXml(c.toXml(), back));
    ASSERT_EQ(back.outputs.size(), 2u);
    // The text holds no "scalar" element here, so the factor of 16 comes back through scaling,
    // which loading copies to adjustedScaling.
    EXPECT_DOUBLE_EQ(back.outputs[1].rawToReal(Var(uint16_t(0x0001))), 16.0);
    EXPECT_TRUE(back.outputs[1].endianSwap);

    vorncom::Parameter odd(d.vyn.get(), String("OddObject"), vorncom::EcuDataRef{0x3000, 2, 0});
    try {
        (void)VloSourceChannel::fromEcuObject(odd);
        ADD_FAILURE() << "no error for byte order 3";
    } catch (const Exception& e) {
        // The message names the channel "Odd" that has the unsupported order, not the object being
        // described.
        EXPECT_EQ(e.message(), String("Odd Endian mode not supported"));
    }
}

}  // namespace
}  // namespace vorn
