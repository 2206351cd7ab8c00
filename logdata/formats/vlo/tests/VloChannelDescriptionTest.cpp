/*
 * Tests how a VloSourceChannel and its outputs are built from a definition, written as an XML
 * document, read back and used to turn raw values into real ones. The first tests start from a
 * hand-made channel or a short text, and a table covers decoding alone. SharedAddress then
 * supplies a small definition for fromEcuObject. The last test runs many texts through
 * fromArchiveXml, fromXml and fromWriterXml and compares the results as strings, with the
 * archive's reading as the reference.
 */
#include "logdata/formats/vlo/VloChannelDescription.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/TextConversion.h"
#include "framework/services/units/UnitId.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

using vorncom::RationalFunction;
using vorncom::Var;

// An object at an address shared by a register and a bit channel: one
// output each, with its own mask and scaling.
VloSourceChannel registerWithBit() {
    // The values are chosen so that a lost or swapped field shows: the names, scalings and masks
    // of the two outputs differ, and only the second has a scalar.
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
    whole.adjustedScaling = whole.scaling;
    whole.min = Var(0.0);
    // Typed as a 16-bit integer while min is a double, so the round trip has to carry the type as
    // well as the number.
    whole.max = Var(uint16_t(1000));
    VloOutputChannel bit;
    bit.name = "Flag";
    bit.size = 2;
    bit.rawType = 2;
    // Bit 63 is set to show that the mask keeps all 64 bits in the text; bit 4 is the one a 16-bit
    // raw value can reach.
    bit.bitmask = 0x8000000000000010ull;
    bit.hasScalar = true;
    bit.scalarScaling = RationalFunction(2.0, 0.0);
    bit.scaling = RationalFunction(1.0, 0.0);
    // The scaling here is the identity, so the composed function is simply 2x.
    bit.adjustedScaling = bit.scalarScaling.compose(bit.scaling);
    c.outputs = {whole, bit};
    return c;
}

TEST(VloChannelDescription, DocumentRoundTripsEveryField) {
    const VloSourceChannel written = registerWithBit();
    const String xml = written.toXml();
    EXPECT_NE(xml.Find("<channel>"), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find("<bitmask>0x8000000000000010</bitmask>"), wxNOT_FOUND) << xml;
    // The type of min travels in an element of its own, beside the value.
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
    // The 16-bit type given to max in registerWithBit comes back, not the double that an untyped
    // value would give.
    EXPECT_EQ(a.max.type(), vorncom::DataType(2));
    EXPECT_NE(xml.Find("<scalar>"), wxNOT_FOUND);
    // The first and the last match are at the same place, so the element occurs exactly once.
    EXPECT_EQ(xml.Find("<scalar>"), xml.rfind("<scalar>"));  // only the output with a scalar
    const VloOutputChannel& b = read.outputs[1];
    EXPECT_EQ(b.bitmask, 0x8000000000000010ull);
    EXPECT_TRUE(b.hasScalar);
    // 0x0013 masked with bit 4 leaves 0x10, which is 16, and the scalar doubles it to 32.
    EXPECT_DOUBLE_EQ(b.rawToReal(Var(uint16_t(0x0013))), 32.0);
    // 100 * 0.5 + 10 = 60; a mask of 0 means that no bits are removed.
    EXPECT_DOUBLE_EQ(a.rawToReal(Var(uint16_t(100))), 60.0);
}

TEST(VloChannelDescription, EmptyAndDamagedTextsGiveAnEmptyChannel) {
    // The target starts out filled, and is filled again before each reading, so the checks prove
    // that old contents are cleared and not just left unset.
    VloSourceChannel out = registerWithBit();
    // An empty text counts as a successful reading, and so does a document with another root
    // element below.
    EXPECT_TRUE(VloSourceChannel::fromXml(String(), out));
    EXPECT_TRUE(out.outputs.empty());
    out = registerWithBit();
    EXPECT_TRUE(VloSourceChannel::fromXml("<other><x/></other>", out));
    EXPECT_TRUE(out.srcName.empty());
    out = registerWithBit();
    // The result is left unchecked for a text that breaks off inside an element; only the clearing
    // of the old contents is required.
    VloSourceChannel::fromXml("<channel><output><name>A", out);
    EXPECT_TRUE(out.srcName.empty());
}

// Without min_t and max_t both values become doubles, even 7, which is written as a whole number.
// The mask also shows that the prefix 0X is accepted in upper case.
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
    // as a signed byte is -128, and half of that is -64. The mask row keeps 0x0B00 in place, since
    // masking does not shift the result down. The fifth gives 8 * 0.25 + 1 = 3. The last two have
    // floating-point raw values, which keep their fractions: 2.25 * 2 = 4.5.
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
        // Only the adjusted scaling is set, so the expected numbers hold only if decoding uses
        // that one and not the plain scaling.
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
        // The byte order for channels that set none of their own, such as Speed; Flag and Odd
        // override it.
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
        add("Odd", 0x3000, [](vorncom::Parameter& p) { p.setByteOrder(3); });
    }
    // The callback runs last, after the name and the address are in place, and changes only what
    // is special about the channel.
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
    vorncom::Parameter object(d.vyn.get(), String("Status"), vorncom::EcuDataRef{0x1000, 2, 0});
    // Works although the definition also holds Odd with its unsupported byte order: a channel at
    // another address does not disturb this object.
    const VloSourceChannel c = VloSourceChannel::fromEcuObject(object);
    EXPECT_EQ(c.srcName, String("Status"));
    EXPECT_EQ(c.address, 0x1000u);
    EXPECT_EQ(c.size, 2);
    EXPECT_NE(c.comcode32, 0u);
    // Speed and Flag, in the order they were added; Elsewhere at 0x2000 must not appear.
    ASSERT_EQ(c.outputs.size(), 2u);
    EXPECT_EQ(c.outputs[0].name, String("Speed"));
    EXPECT_EQ(c.outputs[0].units, String("rpm"));
    // Speed follows the definition's byte order, so nothing has to be swapped.
    EXPECT_FALSE(c.outputs[0].endianSwap);
    EXPECT_FALSE(c.outputs[0].hasScalar);
    EXPECT_DOUBLE_EQ(c.outputs[0].rawToReal(Var(uint16_t(100))), 50.0);
    const VloOutputChannel& flag = c.outputs[1];
    EXPECT_EQ(flag.name, String("Flag"));
    EXPECT_TRUE(flag.endianSwap);
    // The shift moves the mask down and scales by 2^4 instead.
    EXPECT_EQ(flag.bitmask, 0x1u);
    // The raw value is taken as already swapped. If decoding swapped it again, 0x0001 would become
    // 0x0100, the mask 0x1 would leave 0, and the result would not be 16.
    EXPECT_DOUBLE_EQ(flag.rawToReal(Var(uint16_t(0x0001))), 16.0);
    // Round trip through the document keeps what decoding needs.
    VloSourceChannel back;
    ASSERT_TRUE(VloSourceChannel::fromXml(c.toXml(), back));
    ASSERT_EQ(back.outputs.size(), 2u);
    EXPECT_DOUBLE_EQ(back.outputs[1].rawToReal(Var(uint16_t(0x0001))), 16.0);
    EXPECT_TRUE(back.outputs[1].endianSwap);

    // Odd is the only channel at 0x3000, so this object does meet byte order 3.
    vorncom::Parameter odd(d.vyn.get(), String("OddObject"), vorncom::EcuDataRef{0x3000, 2, 0});
    try {
        (void)VloSourceChannel::fromEcuObject(odd);
        // Without this line the test would pass when nothing is thrown, because the check of the
        // message sits in the handler.
        ADD_FAILURE() << "no error for byte order 3";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String("Odd Endian mode not supported"));
    }
}

// What a reading gives, every field in a text: the document it writes back,
// each coefficient's type, and a few raw values decoded.
std::string readingOf(bool ok, const VloSourceChannel& c) {
    // The outcome comes first and the contents follow even after a failure, so comparing two
    // readings also compares what a failed one leaves behind.
    std::string text = (ok ? "ok " : "failed ") + toUtf8(c.toXml());
    for (const VloOutputChannel& o : c.outputs) {
        // Types are listed separately because two values of different type can look alike as text.
        for (const Var& v : {o.scaling.A(), o.scaling.B(), o.scaling.C(), o.scaling.D(), o.min, o.max})
            text += " " + std::to_string(v.type());
        // The values lie at the ends of the 16-bit range and on both sides of its sign bit, where
        // a difference in sign, mask or scaling is most likely to show.
        for (uint16_t raw : {0, 1, 0x7FFF, 0x8000, 0xFFFF})
            text += " " + std::to_string(o.rawToReal(Var(raw)));
        text += o.hasScalar ? " scalar" : " -";
    }
    return text;
}

// Texts in the writer's own form are read without the archive; every text
// reads as the archive reads it, whichever way it goes.
TEST(VloChannelDescription, EveryTextReadsAsTheArchiveReadsIt) {
    struct Case {
        String text;
        bool writerForm;  // read without the archive, unless a value does not convert
    };
    std::vector<Case> cases;
    {
        VloSourceChannel c = registerWithBit();
        // A scalar element takes a text out of the writer's form, so it is switched off here; the
        // unchanged channel is added further down with the opposite expectation.
        c.outputs[1].hasScalar = false;
        cases.push_back({c.toXml(), true});
        // Brackets, an apostrophe, a slash and an equals sign do not keep a text from being read
        // directly, unlike the characters in the names further down.
        c.srcName = String("Name [3] ]] ' / = ?");
        // From here on the fields take limits and unusual values: the largest 32-bit address, a
        // negative size, and minimum and maximum of different types.
        c.address = 0xFFFFFFFFu;
        c.size = -4;
        c.isSigned = true;
        c.comcode = 0xFFFF;
        c.outputs[0].min = Var(int8_t(-128));
        c.outputs[0].max = Var(1.5f);
        c.outputs[0].isSigned = true;
        c.outputs[0].endianSwap = true;
        // Four coefficients of mixed types, among them 1e300 and 2^60, so that both a change of
        // type and a loss of range would show.
        c.outputs[0].scaling = RationalFunction(Var(int64_t(-3)), Var(1e300), Var(0.0), Var(uint64_t(1) << 60));
        // A value that was never set, together with an empty name below, must survive the direct
        // reading too.
        c.outputs[1].min = Var();
        c.outputs[1].name = String();
        c.outputs[1].units = String("m/s^2");
        cases.push_back({c.toXml(), true});
        // The outputs stay empty for the next cases, so there the channel name alone decides which
        // way the text is read.
        c.outputs.clear();
        cases.push_back({c.toXml(), true});
        // Written as entities: read by the archive.
        c.srcName = String(L"Drehzahl \u00fc\u20ac \u6f22 \U0001F600");
        cases.push_back({c.toXml(), false});
        c.srcName = String("A & B <C> \"");
        cases.push_back({c.toXml(), false});
        cases.push_back({registerWithBit().toXml(), false});  // with a scalar
    }
    // The flag says whether the text has the writer's form, not whether it reads without error.
    // Order, repetition and unknown plain elements do not break that form: in the first entry the
    // name is B, not C, and the mask is 31. Declarations, white space between elements,
    // attributes, comments, CDATA, entities, self-closing tags and mismatched or missing end tags
    // do.
    const std::pair<const char*, bool> made[] = {
        // Reordered, repeated (the first counts), unknown and missing elements.
        {"<channel><output><bitmask>0X1f</bitmask><name>B</name><name>C</name><zz>1</zz></output>"
         "<signed>1</signed><src_name>S</src_name><src_name>T</src_name><output></output></channel>",
         true},
        {"<channel><output><min_t>3</min_t></output><output><min>12</min><max_t>5</max_t><max>-1</max></output>"
         "</channel>",
         true},
        {"<channel><output><min_t>9</min_t><min>2.75</min><m>7</m><rc>0</rc><size></size><units></units>"
         "<bitmask></bitmask><raw_type>4294967295</raw_type></output></channel>",
         true},
        {"<channel><comcode>70000</comcode><signed>true</signed></channel>", true},
        // Values that may not convert: when the archive's reading fails, so does the direct one.
        {"<channel><address>0x10</address></channel>", true},
        {"<channel><size>+12</size></channel>", true},
        {"<channel><comcode32>-1</comcode32></channel>", true},
        {"<channel><address>12abc</address></channel>", true},
        {"<channel><output><size>1e3</size></output></channel>", true},
        {"<channel><signed>2</signed><output><bitmask>017</bitmask><m>undefined</m><c>abc</c><rm>1,5</rm>"
         "<endian_swap>yes</endian_swap></output></channel>",
         true},
        {"<channel><output><bitmask>zz</bitmask><min>281474976710656</min><max>-9</max></output></channel>", true},
        {"<channel></channel>", true},
        // Outside the writer's form.
        {"<?xml version=\"1.0\"?><channel><src_name>S</src_name></channel>", false},
        {"<channel>\n  <src_name>S</src_name>\n</channel>\n", false},
        {"<channel><src_name> S </src_name><output><name>\tN</name></output></channel>", false},
        {"<channel><src_name>A  B</src_name></channel>", false},
        {"<channel><src_name a=\"1\">S</src_name></channel>", false},
        {"<channel><src_name>S<!-- c --></src_name></channel>", false},
        {"<channel><src_name><![CDATA[S<]]></src_name></channel>", false},
        {"<channel><src_name>a<b>c</b>d</src_name><extra><x>1</x></extra></channel>", false},
        {"<channel><src_name>S</src_name><output/></channel>", false},
        {"<channel><src_name>S</src_name></channel >", false},
        {"<channel><src_name>S</srcname></channel>", false},
        {"<channel><src_name>S</src_name>", false},
        {"<channel><src_name>S</src_name></channel><channel/>", false},
        {"<channel><src_name>a]]>b</src_name></channel>", false},
        {"<other><src_name>S</src_name></other>", false},
        {"<channel><output><name>N</name><scalar><m>2</m></scalar></output></channel>", false},
        {"<channel><output><name>N</name><function_table></function_table></output></channel>", false},
        {"<channel><Src_Name>S</Src_Name><src_name>&#x41;&amp;</src_name></channel>", false},
    };
    for (const auto& [text, direct] : made) cases.push_back({String(text), direct});

    for (const Case& c : cases) {
        // New objects for each case, so nothing carries over from one text or one reader to the
        // next.
        VloSourceChannel viaArchive, viaEither, viaWriter;
        const bool archived = VloSourceChannel::fromArchiveXml(c.text, viaArchive);
        const bool either = VloSourceChannel::fromXml(c.text, viaEither);
        // Holds for failures as well: fromXml must fail where the archive fails and leave the same
        // contents.
        EXPECT_EQ(readingOf(either, viaEither), readingOf(archived, viaArchive)) << toUtf8(c.text);
        const bool direct = VloSourceChannel::fromWriterXml(c.text, viaWriter);
        // A text in the writer's form may still hold a value that does not convert. An address of
        // 12abc, for instance, is expected to be read directly only if the archive accepts it. For
        // a text outside the form, false is the right answer even when the archive can read it.
        EXPECT_EQ(direct, c.writerForm && archived) << toUtf8(c.text);
        // After a refusal the contents of viaWriter are not compared; the check of fromXml above
        // already covers what a caller gets for that text.
        if (direct) {
            EXPECT_EQ(readingOf(true, viaWriter), readingOf(archived, viaArchive)) << toUtf8(c.text);
        }
    }
}

}  // namespace
}  // namespace vorn
