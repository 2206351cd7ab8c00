/*
 * Checks how definition objects turn calibration memory into raw values, real values and texts,
 * and how they write them back. The tests share one pattern: create a TestDefinition, add and
 * configure objects, call attach(), then convert through the object and compare with expected
 * values or with def.bytes(). Scaling collects the settings of a table row and scaled() turns them
 * into a TestValue, on which the conversion, limit, stepping and decimal tests build. A null
 * calibration argument stands for the attached calibration where there is one. Definitions are
 * local to a test or a loop pass, so no state carries over between tests.
 */
#include "ecu/definition/EcuComCode.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "ecu/session/base/SiteLocking.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

using namespace vorncom;
using namespace vorncom::test;

namespace {

// Returning a std::string makes EXPECT_EQ against a literal or a const char* table field compare
// characters, and a failure prints readable text.
std::string text(const vorn::String& s) { return s.ToStdString(); }

// The test memory starts at this address, so an address minus kBase is the index into def.bytes():
// a reference {kBase + 8, 2, 0} covers bytes()[8] and bytes()[9].
constexpr uint32_t kBase = 0x1000;

}  // namespace

// Each layout is checked in both directions: the bytes must decode to the value, and writing that
// value into cleared memory must rebuild the same bytes.
TEST(ElementAccess, DecodesAndEncodesElementsInTheirLayout) {
    struct Case {
        const char* what;
        uint32_t size;
        int byteOrder;
        bool isSigned;
        // A mask also moves the sign bit of a signed element. With 0x0FF0 the top bit is bit 11,
        // so the bytes 00 08 read as 0x0800 and extend to -2048, although bit 15 of the element is
        // clear.
        uint64_t mask;
        // Positive shifts left on reading and negative shifts right: 0x0012 with 4 reads 0x120,
        // and 0x0120 with -4 reads 0x12. Writing has to undo the shift to restore the bytes.
        int shift;
        std::vector<uint8_t> memory;
        int64_t value;
    } cases[] = {
        {"2 bytes big-endian", 2, kByteOrderBig, false, 0, 0, {0x12, 0x34}, 0x1234},
        {"4 bytes little-endian", 4, kByteOrderLittle, false, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0x44332211},
        {"4 bytes big-endian", 4, kByteOrderBig, false, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0x11223344},
        {"4 bytes words swapped", 4, kByteOrderWordSwapped, false, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0x33441122},
        {"4 bytes words reversed", 4, kByteOrderWordsReversed, false, 0, 0, {0x11, 0x22, 0x33, 0x44}, 0x22114433},
        {"signed 2 bytes masked", 2, kByteOrderLittle, true, 0x0FF0, 0, {0x00, 0x08}, -2048},
        {"shifted left 4", 2, kByteOrderLittle, false, 0, 4, {0x12, 0x00}, 0x120},
        {"shifted right 4", 2, kByteOrderLittle, false, 0, -4, {0x20, 0x01}, 0x12},
        {"signed 3 bytes", 3, kByteOrderBig, true, 0, 0, {0xFF, 0xFF, 0xFE}, -2},
        {"signed byte", 1, kByteOrderLittle, true, 0, 0, {0x80}, -128},
    };
    for (const Case& c : cases) {
        TestDefinition def(c.byteOrder);
        auto* object = def.add(new TestValue(def.vyn.get(), vorn::String(L"v"), {kBase + 8, c.size, 0}));
        object->setSigned(c.isSigned);
        object->setMask(c.mask);
        object->setBitShift(c.shift);
        def.attach();
        // Offset 8 matches the object's address kBase + 8, so the element does not start at the
        // beginning of the memory and a lost offset would show.
        std::copy(c.memory.begin(), c.memory.end(), def.bytes().begin() + 8);
        const Var raw = object->getRaw();
        EXPECT_EQ(raw.signedPayload(), c.value) << c.what;
        EXPECT_EQ(raw.type(), dataTypeSize(raw.type()) == int(c.size) ? raw.type() : kTypeUndefined) << c.what;

        // Without clearing the memory, a write that did nothing would still pass the comparison
        // below. The masked case also relies on zeros, because its expected bytes have no bits
        // outside the mask.
        std::fill(def.bytes().begin(), def.bytes().end(), 0);
        EXPECT_TRUE(object->setRaw(raw)) << c.what;
        EXPECT_TRUE(std::equal(c.memory.begin(), c.memory.end(), def.bytes().begin() + 8)) << c.what;
    }
}

// Two-byte elements with two bytes of padding give a stride of 4. Site {1, 2} is element 1 * 4 + 2
// = 6 and lies at 0x1010 + 24 = 0x1028; its real value 1.0 becomes raw (1 + 10) * 2 = 22.
TEST(ElementAccess, EverySiteOfASmallMap) {
    TestDefinition def(kByteOrderBig);
    TestAxis rows({0, 1, 2}), columns({10, 20, 30, 40});
    auto* map = def.add(new TestMap(def.vyn.get(), vorn::String(L"map"), {kBase + 0x10, 2, 0}, {&rows, &columns}));
    map->setPadding(2);
    map->setMultiplier(Var(0.5));
    map->setOffset(Var(-10.0));
    map->setFloatingPoint(true);
    def.attach();

    EXPECT_EQ(map->siteCount(), 12);
    // Padding counts between elements but not after the last one, hence 48 - 2 = 46 bytes. The
    // range therefore ends just before kBase + 0x3E, which the overlap checks at the end of this
    // test depend on.
    EXPECT_EQ(map->totalByteSize(), 12 * 4 - 2);
    EXPECT_EQ(map->fullDataRef(), (EcuDataRef{kBase + 0x10, 46, 0}));
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            const SiteIndex site{r, c};
            const uint32_t offset = r * 4 + c;  // the last axis varies fastest
            const uint32_t address = kBase + 0x10 + offset * 4;
            EXPECT_EQ(map->dataRef(site), (EcuDataRef{address, 2, 0}));
            const Var real(double(offset) - 5.0);
            ASSERT_TRUE(map->setReal(real, site));
            // The inverse of real = raw * 0.5 - 10, worked out here independently of the object.
            // Over the twelve sites it runs from 10 to 32, so the cast to an unsigned type never
            // sees a negative or fractional number.
            const uint16_t raw = static_cast<uint16_t>((offset - 5.0 + 10.0) * 2);
            EXPECT_EQ(def.bytes()[address - kBase], raw >> 8) << site.toString().ToStdString();
            EXPECT_EQ(def.bytes()[address - kBase + 1], raw & 0xFF);
            EXPECT_EQ(map->getRaw(site).payload(), raw);
            EXPECT_EQ(map->getReal(site), real);
            SiteIndex back;
            // The address of the second byte is used on purpose: an address anywhere inside an
            // element has to resolve to that element's site, not just its first byte.
            map->siteFromAddress(address + 1, back, nullptr);
            EXPECT_EQ(back, site);
            SiteIndex fromOffset;
            map->offsetToSite(offset, fromOffset, 2, nullptr);
            EXPECT_EQ(fromOffset, site);
        }
    }
    // The padding bytes between elements stay untouched.
    EXPECT_EQ(def.bytes()[0x12], 0);
    EXPECT_EQ(def.bytes()[0x13], 0);
    // A site outside the map is an error for reads and writes alike, and a
    // refused write leaves every byte as it was; so is a wrong index count.
    const std::vector<uint8_t> before = def.bytes();
    // Each index is checked against its own axis. {2, 4} and {3, 0} both work out to linear offset
    // 12, one past the last element, while {2, 9} exceeds only the column axis.
    for (const SiteIndex& outside : {SiteIndex{2, 4}, SiteIndex{3, 0}, SiteIndex{2, 9}}) {
        const std::string expected = "Site " + vorn::toStdString(outside.toString()) + " is outside the range of \"map\"";
        // Returns the exception's message, or a fixed text when nothing was thrown, so that one
        // comparison covers both the throw and its wording. Exceptions of other types pass through
        // and fail the test.
        const auto textOf = [](const auto& call) -> std::string {
            try {
                call();
            } catch (const vorn::Exception& e) {
                return e.what();
            }
            return "no exception";
        };
        EXPECT_EQ(textOf([&] { map->getReal(outside); }), expected);
        EXPECT_EQ(textOf([&] { map->readRaw(outside, nullptr); }), expected);
        EXPECT_EQ(textOf([&] { map->setRaw(Var(uint16_t(7)), outside); }), expected);
        EXPECT_EQ(textOf([&] { map->dataRef(outside); }), expected);
    }
    // The loop above included setRaw calls, so equality with the snapshot shows that the site is
    // checked before a byte is touched.
    EXPECT_EQ(def.bytes(), before);
    EXPECT_THROW(map->getRaw(SiteIndex{1}), vorn::Exception);
    SiteIndex below;
    // An address in front of the map yields an empty site rather than an exception.
    map->siteFromAddress(kBase, below, nullptr);
    EXPECT_TRUE(below.isEmpty());
    // The last element occupies 0x3C and 0x3D, so a change starting at 0x3C still touches the map.
    EXPECT_TRUE(dataRefOverlapsAny(*map, {ChangeDetail(kBase + 0x3C, 4, 0)}));
    // The first range begins right behind the map. The second has the map's own start address but
    // a different third component, and that alone keeps it from overlapping.
    EXPECT_FALSE(dataRefOverlapsAny(*map, {ChangeDetail(kBase + 0x3E, 4, 0), ChangeDetail(kBase + 0x10, 4, 1)}));
}

namespace {

// Chainable settings for one TestValue, used in case tables. The methods return a reference to the
// object they are called on; a chain that starts with a temporary must be copied within the same
// expression, as the table initialisers do.
struct Scaling {
    // The defaults form the identity scaling: factor 1.0, offset 0.0 and an undefined divisor,
    // which scaled() passes on as it is and which leaves the value undivided.
    Var m = Var(1.0), c = Var(0.0), divisor;
    bool reciprocal = false;
    bool floatingPoint = false;
    uint32_t size = 2;
    bool isSigned = false;
    bool floatingRaw = false;

    Scaling& M(const Var& v) { m = v; return *this; }
    Scaling& C(const Var& v) { c = v; return *this; }
    Scaling& Divisor(const Var& v) { divisor = v; return *this; }
    Scaling& Reciprocal() { reciprocal = true; return *this; }
    Scaling& FloatingPoint() { floatingPoint = true; return *this; }
    Scaling& Size(uint32_t n) { size = n; return *this; }
    Scaling& Signed() { isSigned = true; return *this; }
    Scaling& FloatingRaw() { floatingRaw = true; return *this; }
};

// Applies the settings but leaves attach() to the caller, so that user scalars, enumerations or
// masks can still be added first. Every value is placed at kBase: several of them in one
// definition share the same memory.
TestValue* scaled(TestDefinition& def, const Scaling& s) {
    auto* v = def.add(new TestValue(def.vyn.get(), vorn::String(L"v"), {kBase, s.size, 0}));
    v->setMultiplier(s.m);
    v->setOffset(s.c);
    v->setDivisor(s.divisor);
    v->setReciprocal(s.reciprocal);
    v->setFloatingPoint(s.floatingPoint);
    v->setSigned(s.isSigned);
    v->setFloatingRaw(s.floatingRaw);
    return v;
}

}  // namespace

// The divisor acts before the offset is added: 5 * 3 / 2 + 1 = 8.5. A reciprocal divides the
// multiplier by raw plus offset: 1000 / (20 - 10) = 100, and at raw 10 the denominator is zero, so
// the result is undefined. Integer operands truncate, 10 / 4 = 2 and 100 / 8 = 12, whereas
// floating ones are rounded unless the object is floating point, 10 / 4.0 = 3.0.
TEST(ElementAccess, ScalesRawToRealByKind) {
    struct Case {
        const char* what;
        Scaling scaling;
        Var raw;
        Var real;
    } cases[] = {
        {"identity keeps the raw type", Scaling(), Var(uint16_t(7)), Var(uint16_t(7))},
        {"floating raw rounded 2.5", Scaling().Size(4).FloatingRaw(), Var(2.5f), Var(3.0f)},
        {"floating raw rounded -2.5", Scaling().Size(4).FloatingRaw(), Var(-2.5f), Var(-3.0f)},
        {"floating raw rounded -0.4 to +0", Scaling().Size(4).FloatingRaw(), Var(-0.4f), Var(0.0f)},
        {"integer divisor", Scaling().Divisor(Var(int32_t(4))), Var(uint16_t(10)), Var(uint16_t(2))},
        {"floating divisor keeps decimals",
         Scaling().Divisor(Var(4.0)).FloatingPoint(),
         Var(uint16_t(10)),
         Var(2.5)},
        {"floating divisor rounded", Scaling().Divisor(Var(4.0)), Var(uint16_t(10)), Var(3.0)},
        {"linear with divisor", Scaling().M(Var(3.0)).C(Var(1.0)).Divisor(Var(int32_t(2))).FloatingPoint(),
         Var(uint16_t(5)), Var(8.5)},
        {"floating linear", Scaling().M(Var(0.5)).C(Var(-40.0)).FloatingPoint(), Var(uint16_t(3)), Var(-38.5)},
        {"integer linear", Scaling().M(Var(int32_t(2))).C(Var(int32_t(-3))), Var(uint16_t(5)), Var(int32_t(7))},
        {"reciprocal", Scaling().M(Var(1000.0)).C(Var(-10.0)).Reciprocal(), Var(uint16_t(20)), Var(100.0)},
        {"reciprocal at its pole", Scaling().M(Var(1000.0)).C(Var(-10.0)).Reciprocal(), Var(uint16_t(10)), Var()},
        {"integer reciprocal", Scaling().M(Var(int32_t(100))).C(Var(int32_t(0))).Reciprocal(),
         Var(uint16_t(8)), Var(int32_t(12))},
        {"integer reciprocal at its pole", Scaling().M(Var(int32_t(100))).C(Var(int32_t(0))).Reciprocal(),
         Var(uint16_t(0)), Var()},
    };
    for (const Case& c : cases) {
        TestDefinition def;
        TestValue* v = scaled(def, c.scaling);
        def.attach();
        const Var real = v->realFromRaw(c.raw, SiteIndex::empty(), nullptr);
        // The type is compared separately because the same number may come back in another type:
        // the rounded floating divisor gives a double 3.0, the integer divisor keeps the unsigned
        // 16-bit type.
        EXPECT_EQ(real.type(), c.real.type()) << c.what;
        // Comparing the payload bit by bit tells +0 from -0, which an ordinary floating-point
        // comparison treats as equal; the case of -0.4 rounding to +0 needs this.
        EXPECT_EQ(real.payload(), c.real.payload()) << c.what << ": " << text(real.toTypedText());
    }
}

TEST(ElementAccess, ScalesRealToRawWithLimits) {
    struct Case {
        const char* what;
        Scaling scaling;
        Var real;
        Var raw;
    } cases[] = {
        {"unsigned takes no negative value", Scaling(), Var(-5.0), Var(uint16_t(0))},
        {"limited to one byte", Scaling().Size(1), Var(300.0), Var(uint8_t(255))},
        {"limited to the largest float", Scaling().Size(4).FloatingRaw(), Var(1e40), Var(FLT_MAX)},
        {"signed limited below", Scaling().Size(1).Signed(), Var(-300.0), Var(int8_t(-128))},
        {"rounded half away from zero", Scaling().M(Var(0.5)), Var(1.25), Var(uint16_t(3))},
        {"signed rounded", Scaling().M(Var(0.5)).Signed(), Var(-1.25), Var(int16_t(-3))},
        {"floating raw not rounded", Scaling().M(Var(0.5)).Size(4).FloatingRaw(), Var(1.25), Var(2.5f)},
        {"divisor-only inverse", Scaling().Divisor(Var(int32_t(4))), Var(int32_t(3)), Var(uint16_t(12))},
        {"reciprocal", Scaling().M(Var(1000.0)).C(Var(-10.0)).Reciprocal(), Var(100.0), Var(uint16_t(20))},
        {"reciprocal of zero", Scaling().M(Var(1000.0)).C(Var(-10.0)).Reciprocal(), Var(0.0), Var()},
        {"linear with offset", Scaling().M(Var(0.5)).C(Var(-40.0)), Var(-38.5), Var(uint16_t(3))},
        {"three bytes signed", Scaling().Size(3).Signed(), Var(-9000000.0),
         Var::fromPayload(kTypeInt24, static_cast<uint64_t>(int64_t(-8388608)))},
    };
    for (const Case& c : cases) {
        TestDefinition def;
        TestValue* v = scaled(def, c.scaling);
        def.attach();
        const Var raw = v->rawFromReal(c.real, SiteIndex::empty(), nullptr);
        EXPECT_EQ(raw.type(), c.raw.type()) << c.what;
        // Payloads of signed types are sign-extended to 64 bits. The three-byte case expects
        // -8388608, the lowest 24-bit value, in that extended form and not as 0x800000.
        EXPECT_EQ(raw.payload(), c.raw.payload()) << c.what << ": " << text(raw.toTypedText());
    }
}

// Crosses the raw layouts with an increasing, a decreasing and an integer scaling, since limits
// and rounding are most likely to disagree at the ends of the raw range. For an unsigned byte, 255
// * 0.5 - 10 = 117.5 has to lead back to 255.
TEST(ElementAccess, RoundTripsAtTheRawLimits) {
    struct Layout {
        uint32_t size;
        bool isSigned;
        bool floatingRaw;
    } layouts[] = {{1, false, false}, {1, true, false}, {2, false, false}, {2, true, false}, {3, false, false},
                   {3, true, false},  {4, false, false}, {4, true, false}, {4, false, true},  {8, false, true},
                   {8, false, false}, {8, true, false}};
    const Scaling scalings[] = {
        Scaling().M(Var(0.5)).C(Var(-10.0)).FloatingPoint(),
        Scaling().M(Var(-0.25)).C(Var(100.0)).FloatingPoint(),
        Scaling().M(Var(int32_t(3))).C(Var(int32_t(-1))),
    };
    for (const Layout& layout : layouts) {
        for (const Scaling& base : scalings) {
            Scaling scaling = base;
            // The layout overwrites only size, signedness and raw class; multiplier, offset and
            // the floating-point flag stay those of the base scaling.
            scaling.size = layout.size;
            scaling.isSigned = layout.isSigned;
            scaling.floatingRaw = layout.floatingRaw;
            TestDefinition def;
            TestValue* v = scaled(def, scaling);
            def.attach();
            // Integer scalings overflow the 64-bit payload at 8-byte limits.
            if ((layout.floatingRaw || layout.size == 8) && scaling.m.type() == kTypeInt32) continue;
            for (const Var& raw : {v->minRaw(), v->maxRaw(), Var::fromPayload(v->dataType(), 0)}) {
                const Var real = v->realFromRaw(raw, SiteIndex::empty(), nullptr);
                const Var back = v->rawFromReal(real, SiteIndex::empty(), nullptr);
                // A double holds 53 significant bits and a float 24, so 8-byte integers and
                // floating raws cannot be expected to return bit for bit. The tolerance is
                // relative to the raw value, which makes it zero for a raw of zero: that one must
                // come back exactly.
                if (layout.floatingRaw || layout.size == 8)
                    EXPECT_NEAR(back.toDouble(), raw.toDouble(), std::fabs(raw.toDouble()) * 1e-6)
                        << layout.size << " " << text(raw.toTypedText());
                else
                    EXPECT_EQ(back, raw) << layout.size << (layout.isSigned ? " signed " : " ")
                                         << text(raw.toTypedText()) << " -> " << text(real.toTypedText());
                // Writing and reading the element keeps it too.
                ASSERT_TRUE(v->setRaw(raw));
                EXPECT_EQ(v->getRaw().payload(), raw.payload()) << text(raw.toTypedText());
            }
        }
    }
}

// Loading a legacy record replaces the earlier state of the object instead of merging with it. The
// byte order, hidden flag and profile list are set beforehand just to show that they are reset.
TEST(ElementAccess, LegacyRecordSetUp) {
    TestDefinition def;
    auto* v = def.add(new TestValue(def.vyn.get(), vorn::String(L"x"), {kBase, 1, 0}));
    v->setByteOrder(kByteOrderBig);
    v->setFlag(EcuObject::kFlagHidden, true);
    v->profileList() = {3};
    ComType::LegacyDefinition record;
    record.name = vorn::String(L"a name longer than twenty characters");
    record.units = vorn::String(L"kPa abs");
    record.dataRef = {kBase + 2, 2, 0};
    record.readOnly = true;
    // A factor of zero would map every raw value to the offset and could not be inverted, so the
    // loader substitutes 1.0.
    record.multiplier = 0.0f;
    record.offset = -2.5f;
    record.mask = 0xFF;
    record.styleCode = 9;
    record.formatText = vorn::String(L"00000.000000000");
    record.minimum = -5;
    record.maximum = 5;
    v->setLegacyDefinition(record);
    // Texts are cut to fixed lengths without an error: the name to 20 characters, the unit to 5
    // and the number format to 12.
    EXPECT_EQ(text(v->plainName()), "a name longer than t");
    EXPECT_EQ(text(v->nativeUnit().unit), "kPa a");
    EXPECT_EQ(v->m(), Var(1.0)) << "a multiplier of 0 becomes 1.0";
    EXPECT_EQ(v->c(), Var(-2.5));
    EXPECT_EQ(v->mask(), 0u) << "the mask counts only with its flag";
    EXPECT_EQ(v->styleCode(), 0);
    EXPECT_EQ(v->byteOrder(), 0);
    EXPECT_FALSE(v->isHidden());
    EXPECT_TRUE(v->isReadOnly());
    EXPECT_TRUE(v->profileList().empty());
    EXPECT_EQ(text(v->formatText()), "00000.000000");
    EXPECT_EQ(v->cachedMaximum(), Var(5.0));
    EXPECT_EQ(v->cachedMinimum(), Var(-5.0));
    EXPECT_EQ(v->dataType(), kTypeUInt16);
    // The attribute is set while the element still has two bytes. The type is checked after the
    // reference shrinks to one byte, so it has to follow both the attribute and the size.
    v->setAttribute(vorn::String(L"bool"), vorn::String(L"1"));
    v->setDataRef({kBase + 2, 1, 0});
    EXPECT_EQ(v->dataType(), kTypeBool) << "the attribute \"bool\" makes a byte boolean";
}

TEST(ElementAccess, SpecialisedRoutinesMatchTheGeneralPath) {
    // Every scaling kind, with and without user scalar, mask family,
    // rounding and raw class, against a wide spread of values: the bound
    // calibration takes the chosen routine, a second calibration the
    // general path.
    const Scaling scalings[] = {
        Scaling(),
        Scaling().Divisor(Var(int32_t(3))),
        Scaling().Divisor(Var(2.5)).FloatingPoint(),
        Scaling().M(Var(2.0)).C(Var(1.0)).Divisor(Var(int32_t(3))),
        Scaling().M(Var(0.25)).C(Var(-12.0)).FloatingPoint(),
        Scaling().M(Var(0.25)).C(Var(-12.0)),
        Scaling().M(Var(int32_t(3))).C(Var(int32_t(-7))).Signed(),
        Scaling().M(Var(500.0)).C(Var(-3.0)).Reciprocal().FloatingPoint(),
        Scaling().M(Var(int32_t(500))).C(Var(int32_t(-3))).Reciprocal(),
        Scaling().M(Var(0.5)).Size(4).FloatingRaw(),
        Scaling().M(Var(-0.75)).C(Var(3.0)).Size(1).Signed(),
    };
    const double reals[] = {-1e9, -300.5, -2.5, -1, -0.4, 0, 0.4, 1, 2.5, 3.25, 127.5, 255, 65535.5, 1e9};
    int checked = 0;
    for (std::size_t s = 0; s < std::size(scalings); ++s) {
        // The variant is a pair of bits: 1 adds the user scalar and 2 adds the enumeration, so
        // variant 3 has both index setters called.
        for (int variant = 0; variant < 4; ++variant) {
            TestDefinition def;
            TestValue* v = scaled(def, scalings[s]);
            auto* us = def.add(new TestUserScalar(def.vyn.get(), 1.5, -2.0));
            if (variant & 1) v->setUserScalarIndex(us->vynIndex());
            if (variant & 2) {
                def.add(new TestEnumeration(def.vyn.get(), {{vorn::String(L"a"), Var(int32_t(1))}}));
                v->setEnumerationIndex(0);
                // Setting an enumeration index removes the user scalar index, so variant 3 has to
                // set the latter again afterwards.
                if (variant & 1) v->setUserScalarIndex(us->vynIndex());
            }
            def.attach();
            MemoryCalibration other(def.vyn.get());
            for (double real : reals) {
                const Var specialised = v->rawFromReal(Var(real), SiteIndex::empty(), nullptr);
                // The converters exist only after the first conversion through the attached
                // calibration. If they were missing here, both calls would take the general path
                // and the comparison would prove nothing.
                ASSERT_TRUE(v->hasConverters());
                const Var general = v->rawFromReal(Var(real), SiteIndex::empty(), &other);
                EXPECT_EQ(specialised.type(), general.type()) << s << "/" << variant << " " << real;
                EXPECT_EQ(specialised.payload(), general.payload()) << s << "/" << variant << " " << real;
                // Some real values have no raw value, such as 0 under a reciprocal scaling. A
                // fixed raw value then stands in, so that the opposite direction is still compared
                // for every combination.
                const Var raw = general.isDefined() ? general : Var(uint16_t(0x80FF));
                const Var back = v->realFromRaw(raw, SiteIndex::empty(), nullptr);
                const Var backGeneral = v->realFromRaw(raw, SiteIndex::empty(), &other);
                EXPECT_EQ(back.type(), backGeneral.type()) << s << "/" << variant << " " << real;
                EXPECT_EQ(back.payload(), backGeneral.payload()) << s << "/" << variant << " " << real;
                ++checked;
            }
            EXPECT_TRUE(v->hasConverters()) << "a foreign calibration leaves the cache alone";
        }
    }
    // 11 scalings, 4 variants and 14 values make 616 comparisons; the count guards against a loop
    // that silently skips some of them.
    EXPECT_EQ(checked, int(std::size(scalings)) * 4 * int(std::size(reals)));
}

// Cached converters must not outlive the settings they were built from. While the user scalar is
// disabled 3 * 2 = 6; once enabled its factor 10 gives 60, although the converters had already
// been built without it.
TEST(ElementAccess, ConvertersFollowTheDefinitionRevision) {
    TestDefinition def;
    TestValue* v = scaled(def, Scaling().M(Var(2.0)).FloatingPoint());
    auto* us = def.add(new TestUserScalar(def.vyn.get(), 10.0, 0.0));
    us->setEnabled(false);
    v->setUserScalarIndex(us->vynIndex());
    def.attach();
    EXPECT_EQ(v->realFromRaw(Var(uint16_t(3)), SiteIndex::empty(), nullptr), Var(6.0));
    EXPECT_TRUE(v->hasConverters());
    us->setEnabled(true);  // advances the revision
    EXPECT_EQ(v->realFromRaw(Var(uint16_t(3)), SiteIndex::empty(), nullptr), Var(60.0));
    // The inverse is subject to the same rule: 60 / 10 / 2 = 3 comes out only if the user scalar
    // is included in this direction too.
    EXPECT_EQ(v->rawFromReal(Var(60.0), SiteIndex::empty(), nullptr), Var(uint16_t(3)));
    EXPECT_EQ(v->unit(), vorn::units::UnitID());
    v->setMultiplier(Var(4.0));
    EXPECT_FALSE(v->hasConverters()) << "a setter drops the converters";
    // The converters are built anew from the changed factor while the user scalar stays in force:
    // 3 * 4 * 10 = 120.
    EXPECT_EQ(v->realFromRaw(Var(uint16_t(3)), SiteIndex::empty(), nullptr), Var(120.0));
    // Without any calibration the general path answers.
    TestValue loose(nullptr, vorn::String(L"loose"), {kBase, 2, 0});
    loose.setMultiplier(Var(0.5));
    loose.setFloatingPoint(true);
    EXPECT_EQ(loose.realFromRaw(Var(uint16_t(3)), SiteIndex::empty(), nullptr), Var(1.5));
    EXPECT_FALSE(loose.hasConverters());
    uint8_t status = 0;
    // Scaling a given number needs no memory, but reading an element does. Without a calibration
    // the read returns an undefined value and gives the reason through the status argument; the
    // write below reports failure.
    EXPECT_TRUE(loose.getRaw(SiteIndex::empty(), &status, nullptr).isUndefined());
    EXPECT_EQ(status, kStateNoCalibration);
    EXPECT_FALSE(loose.setRaw(Var(uint16_t(1))));
}

TEST(ElementAccess, EnumeratedMaskedFamily) {
    TestDefinition def;
    def.add(new TestEnumeration(def.vyn.get(), {{vorn::String(L"low"), Var(int32_t(1))},
                                                 {vorn::String(L"high"), Var(int32_t(128))}}));
    auto* v = def.add(new TestValue(def.vyn.get(), vorn::String(L"e"), {kBase, 1, 0}));
    v->setEnumerationIndex(0);
    def.attach();
    // A payload with every upper bit set converts as its low byte.
    const Var wide = Var::fromPayload(kTypeUInt8, 0xFFFFFFFFFFFFFF80ull);
    EXPECT_EQ(v->realFromRaw(wide, SiteIndex::empty(), nullptr).payload(), 128u);
    vorn::String shown;
    // A raw value with an entry shows that entry's text, again judged by its low byte; a value
    // without one, such as 5 below, shows a dash.
    v->rawToText(shown, wide, SiteIndex::empty(), -1, nullptr);
    EXPECT_EQ(text(shown), "high");
    v->rawToText(shown, Var(uint8_t(5)), SiteIndex::empty(), -1, nullptr);
    EXPECT_EQ(text(shown), "-");
    bool ok = false;
    EXPECT_EQ(v->textToRaw(vorn::String(L"low"), SiteIndex::empty(), &ok, nullptr), Var(uint8_t(1)));
    EXPECT_TRUE(ok);
    // Entry texts are matched with their case. A failed lookup is reported through ok, which still
    // holds true from the previous call and therefore has to be overwritten.
    v->textToRaw(vorn::String(L"LOW"), SiteIndex::empty(), &ok, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(v->setText(vorn::String(L"LOW"))) << "nothing is written for an unknown text";
    EXPECT_TRUE(v->setText(vorn::String(L"high")));
    EXPECT_EQ(def.bytes()[0], 128);
    EXPECT_FALSE(v->isFloatingPoint());
    // realToText of an enumerated object goes through raw to the text.
    v->realToText(shown, Var(128.0), SiteIndex::empty(), -1, nullptr);
    EXPECT_EQ(text(shown), "high");
    // Stepping moves from entry to entry, not by one raw count: from 1 the next value is 128, not
    // 2.
    EXPECT_EQ(v->stepRaw(Var(uint8_t(1)), 1, SiteIndex::empty(), nullptr), Var(uint8_t(128)));
    // The largest entry sets the limit, where the byte itself could hold 255.
    EXPECT_DOUBLE_EQ(v->maximum().toDouble(), 128.0);

    // An enumeration index that names nothing is an internal error.
    v->setEnumerationIndex(7);
    EXPECT_THROW(v->rawToText(shown, Var(uint8_t(1)), SiteIndex::empty(), -1, nullptr), vorn::InternalException);
    EXPECT_THROW(v->textToRaw(vorn::String(L"low"), SiteIndex::empty(), &ok, nullptr), vorn::InternalException);
}

// Hexadecimal and binary texts are padded to the element's width: 255 in two bytes gives 0x00FF, 5
// in one byte gives 0b00000101. A mask of a single bit shows ON or OFF, and a negative multiplier
// swaps the two. Where the scaling yields no value, as at 1000 / (10 - 10), the text is "Error".
TEST(ElementAccess, TextsByKind) {
    struct Case {
        const char* what;
        std::function<void(TestValue&)> setup;
        uint32_t size;
        Var raw;
        const char* text;
    } cases[] = {
        {"comm code not set", [](TestValue& v) { v.setCommCode(true); }, 2, Var(uint16_t(0)), "Not Set"},
        {"literal comm code in hexadecimal", [](TestValue& v) { v.setCommCode(true); }, 2, Var(uint16_t(0x7F05)),
         "0x7F05"},
        {"binary style", [](TestValue& v) { v.setStyleCode(2); }, 1, Var(uint8_t(5)), "0b00000101"},
        {"hexadecimal style", [](TestValue& v) { v.setStyleCode(1); }, 2, Var(uint16_t(255)), "0x00FF"},
        {"invalid style", [](TestValue& v) { v.setStyleCode(3); }, 2, Var(uint16_t(1)), "Error"},
        {"decimal rounded", [](TestValue& v) { v.setMultiplier(Var(0.5)); }, 2, Var(uint16_t(5)), "3"},
        {"floating with scaling decimals", [](TestValue& v) {
             v.setMultiplier(Var(0.05));
             v.setFloatingPoint(true);
         }, 2, Var(uint16_t(7)), "0.35"},
        {"bit set", [](TestValue& v) { v.setMask(0x04); }, 1, Var(uint8_t(4)), "ON"},
        {"bit set, negative multiplier", [](TestValue& v) {
             v.setMask(0x04);
             v.setMultiplier(Var(-1.0));
         }, 1, Var(uint8_t(4)), "OFF"},
        {"bit clear, negative multiplier", [](TestValue& v) {
             v.setMask(0x04);
             v.setMultiplier(Var(-1.0));
         }, 1, Var(uint8_t(0)), "ON"},
        {"reciprocal pole", [](TestValue& v) {
             v.setMultiplier(Var(1000.0));
             v.setOffset(Var(-10.0));
             v.setReciprocal(true);
         }, 2, Var(uint16_t(10)), "Error"},
        {"number format", [](TestValue& v) { v.setFormatText(vorn::String(L"000.0")); }, 2, Var(uint16_t(7)),
         "007.0"},
    };
    for (const Case& c : cases) {
        TestDefinition def;
        auto* v = def.add(new TestValue(def.vyn.get(), vorn::String(L"v"), {kBase, c.size, 0}));
        c.setup(*v);
        def.attach();
        vorn::String shown;
        v->rawToText(shown, c.raw, SiteIndex::empty(), -1, nullptr);
        EXPECT_EQ(text(shown), c.text) << c.what;
    }
}

// How a text is read depends on the kind of object: a number for the scaled value, a switch word
// for the single bit, the name of another object for the comm code.
TEST(ElementAccess, TextToRawByKind) {
    TestDefinition def;
    auto* styled = def.add(new TestValue(def.vyn.get(), vorn::String(L"styled"), {kBase, 2, 0}));
    styled->setMultiplier(Var(2.0));
    auto* bit = def.add(new TestValue(def.vyn.get(), vorn::String(L"bit"), {kBase + 2, 1, 0}));
    bit->setMask(0x10);
    auto* code = def.add(new TestValue(def.vyn.get(), vorn::String(L"code"), {kBase + 4, 2, 0}));
    code->setCommCode(true);
    // This address lies below kBase, outside the test memory. That does no harm because the test
    // looks the object up by name and address and never reads its value.
    auto* target = def.add(new TestValue(def.vyn.get(), vorn::String(L"target"), {0x123, 2, 0}));
    def.attach();
    bool ok = false;
    EXPECT_EQ(styled->textToRaw(vorn::String(L"0x1F"), SiteIndex::empty(), &ok, nullptr), Var(uint16_t(31)))
        << "style 0: a hexadecimal text is the raw value";
    styled->setStyleCode(1);
    EXPECT_EQ(styled->textToRaw(vorn::String(L"0x1F"), SiteIndex::empty(), &ok, nullptr), Var(uint16_t(16)))
        << "style 1: the number is a real value (31 / 2 rounded)";
    // 7 / 2 = 3.5 is rounded away from zero to 4, as in the conversion from real to raw.
    EXPECT_EQ(styled->textToRaw(vorn::String(L"7"), SiteIndex::empty(), &ok, nullptr), Var(uint16_t(4)));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(styled->textToRaw(vorn::String(L"seven"), SiteIndex::empty(), &ok, nullptr).isUndefined());
    EXPECT_FALSE(ok);

    // These words clear the bit, whatever their case. Any other non-empty text sets it, so a
    // misspelled "off" would switch the bit on.
    for (const wchar_t* clear : {L"off", L"OFF", L"No", L"n", L"0"}) {
        EXPECT_EQ(bit->textToRaw(vorn::String(clear), SiteIndex::empty(), &ok, nullptr), Var(uint8_t(0)));
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(bit->textToRaw(vorn::String(L"anything"), SiteIndex::empty(), &ok, nullptr), Var(uint8_t(0x10)))
        << "any other text sets the bit with the mask";
    EXPECT_TRUE(bit->textToRaw(vorn::String(), SiteIndex::empty(), &ok, nullptr).isUndefined());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(bit->setText(vorn::String())) << "an empty text writes nothing";

    EXPECT_TRUE(code->setText(vorn::String(L"target")));
    // The code holds more than the address. The two-byte target at 0x123 gives 0x2123, the
    // one-byte reference at 0x55 further down gives plain 0x0055, and address() returns 0x123
    // without the extra bit.
    EXPECT_EQ(code->getRaw().payload(), 0x2123u) << "the named object's comm code";
    EXPECT_EQ(code->commCodeValue().address(), 0x123u);
    EXPECT_EQ(code->commCodeTarget(SiteIndex::empty(), nullptr), target);
    EXPECT_TRUE(code->writeCommCode({0x55, 1, 0}));
    EXPECT_EQ(code->getRaw().payload(), 0x0055u);
    // No object of this definition lies at 0x55, so a valid code can still have no target; callers
    // have to expect null.
    EXPECT_EQ(code->commCodeTarget(SiteIndex::empty(), nullptr), nullptr);
}

TEST(ElementAccess, UserScalarsAndTheirTexts) {
    TestDefinition def;
    auto* v = def.add(new TestValue(def.vyn.get(), vorn::String(L"v"), {kBase, 2, 0}));
    auto* us = def.add(new TestUserScalar(def.vyn.get(), 0.1, 0.0));
    v->setUserScalarIndex(us->vynIndex());
    def.attach();
    ASSERT_TRUE(v->setReal(Var(2.5)));
    // The user scalar takes part in writing as well: 2.5 / 0.1 gives raw 25.
    EXPECT_EQ(v->getRaw().payload(), 25u);
    vorn::String shown;
    v->getText(shown, SiteIndex::empty(), nullptr, nullptr);
    EXPECT_EQ(text(shown), "2.5");
    // From here on the user scalar's own format decides the text, and it applies to stored values
    // and to given real values alike.
    us->setFormat(vorn::String(L"0.000"));
    v->getText(shown, SiteIndex::empty(), nullptr, nullptr);
    EXPECT_EQ(text(shown), "2.500");
    v->realToText(shown, Var(1.25), SiteIndex::empty(), -1, nullptr);
    EXPECT_EQ(text(shown), "1.250");
    EXPECT_EQ(v->userScaling().A(), Var(0.1));
    // The enumeration takes the user scalar's place.
    def.add(new TestEnumeration(def.vyn.get()));
    v->setEnumerationIndex(0);
    EXPECT_EQ(v->userScalarIndex(), -1);
    EXPECT_EQ(v->activeUserScalar(), nullptr);
    // An explicit user scalar wins over the index.
    TestUserScalar own(def.vyn.get(), 2.0, 1.0);
    v->setEnumerationIndex(-1);
    v->setUserScalar(&own);
    EXPECT_EQ(v->activeUserScalar(), &own);
    // 3 * 2 + 1 = 7, computed with the factor and offset of the explicitly bound scalar.
    EXPECT_EQ(v->realFromRaw(Var(uint16_t(3)), SiteIndex::empty(), nullptr), Var(7.0));
    // The object holds a pointer to a local variable here, and own is destroyed before def.
    // Removing the binding ends that dependency.
    v->resetUserScalarBinding();
    EXPECT_EQ(v->userScalar(), nullptr);
}

// Limits start from the raw range and pass through the scaling. For raw 0 to 255 with real = 10 -
// raw / 2 the bounds are 10 and -117.5. maximum() and minimum() sort them by size, while
// realRange() keeps the order of the raw bounds.
TEST(ElementAccess, LimitsAndRanges) {
    TestDefinition def;
    auto* f = scaled(def, Scaling().Size(4).FloatingRaw());
    auto* byte = scaled(def, Scaling().M(Var(-0.5)).C(Var(10.0)).Size(1).FloatingPoint());
    auto* masked = scaled(def, Scaling().Size(2).Signed());
    masked->setMask(0x0FF0);
    def.attach();
    EXPECT_EQ(f->maximum(), Var(1e10f));
    EXPECT_EQ(f->minimum(), Var(-1e10f));
    EXPECT_EQ(byte->maximum(), Var(10.0)) << "a decreasing scaling takes the smallest raw value";
    EXPECT_EQ(byte->minimum(), Var(-117.5));
    Var lo, hi;
    byte->realRange(&lo, &hi);
    EXPECT_EQ(lo, Var(10.0)) << "the order of the raw bounds, even when the scaling decreases";
    EXPECT_EQ(hi, Var(-117.5));
    // Limits are set as raw values and read back as real ones: 20 becomes 10 - 10 = 0 and 40
    // becomes 10 - 20 = -10.
    byte->setLimits(Var(uint8_t(20)), Var(uint8_t(40)));
    byte->realRange(&lo, &hi);
    EXPECT_EQ(lo, Var(0.0));
    EXPECT_EQ(hi, Var(-10.0));
    byte->limits(&lo, &hi, nullptr);
    EXPECT_EQ(lo, Var(0.0));
    EXPECT_EQ(hi, Var(-10.0));
    // The mask narrows the range and carries the sign: bits 4 to 11 give 0x07F0 = 2032 at the top
    // and -2048 at the bottom, with the four low bits zero.
    EXPECT_EQ(masked->maxRaw().signedPayload(), 0x07F0);
    EXPECT_EQ(masked->minRaw().signedPayload(), -2048);
    // An explicit maximum replaces the computed one instead of being combined with it.
    byte->setMaximumOverride(Var(3.0));
    EXPECT_EQ(byte->maximum(), Var(3.0));

    byte->getLimits(&lo, &hi, nullptr, false, nullptr);
    EXPECT_EQ(byte->cachedMaximum(), hi);
    EXPECT_LE(byte->cachedMinimum().toDouble(), byte->cachedMaximum().toDouble());
    // Raising the cached minimum above the cached maximum moves the maximum along with it, so the
    // pair stays in order.
    byte->setCachedMinimum(Var(50.0));
    EXPECT_EQ(byte->cachedMaximum(), Var(50.0)) << "the cached minimum never exceeds the maximum";

    // Over sites: a map whose user scalar varies by site.
    TestAxis axis({0, 1, 2});
    auto* map = def.add(new TestMap(def.vyn.get(), vorn::String(L"m"), {kBase + 0x20, 1, 0}, {&axis}));
    // A user scalar whose factor is the site index plus one. The map's upper limit is then reached
    // at its last site, 255 * 3 = 765, and cannot be found by looking at a single element.
    struct SiteScalar : TestUserScalar {
        using TestUserScalar::TestUserScalar;
        // The copy has to be made with the derived type; otherwise a cloned scalar would lose the
        // factor that depends on the site.
        MetaObject* clone() const override { return new SiteScalar(*this); }
        bool isLinear(ICalibration*) const override { return false; }
        Var realFromRaw(const Var& x, const SiteIndex& site, ICalibration*) const override {
            const double factor = site.isEmpty() ? 1.0 : double(site[0] + 1);
            return Var(x.toDouble() * factor);
        }
    };
    auto* varying = def.add(new SiteScalar(def.vyn.get(), 1.0, 0.0));
    map->setUserScalarIndex(varying->vynIndex());
    map->setFloatingPoint(true);
    // The map and its scalar were added after the first attach(), so the definition is attached
    // again before they are used.
    def.attach();
    EXPECT_EQ(map->maximum(), Var(765.0)) << "255 at the third site";
    map->realRange(&lo, &hi);
    EXPECT_EQ(hi, Var(765.0));
    EXPECT_EQ(lo, Var(0.0));
}

// A step moves by the lowest bit of the mask. With 0x30 that is 0x10, so the values run 0, 0x10,
// 0x20, 0x30 and stop at either end. Without a mask the step is one count and also stops at the
// limit: 254 + 5 gives 255.
TEST(ElementAccess, SteppingMaskedAndBitObjects) {
    TestDefinition def;
    auto* masked = scaled(def, Scaling().Size(1));
    masked->setMask(0x30);
    auto* bit = scaled(def, Scaling().Size(1));
    bit->setMask(0x08);
    auto* plain = scaled(def, Scaling().Size(1));
    def.attach();
    EXPECT_EQ(masked->stepRaw(Var(uint8_t(0x10)), 1, SiteIndex::empty(), nullptr), Var(uint8_t(0x20)));
    EXPECT_EQ(masked->stepRaw(Var(uint8_t(0x30)), 1, SiteIndex::empty(), nullptr), Var(uint8_t(0x30)));
    EXPECT_EQ(masked->stepRaw(Var(uint8_t(0x10)), -1, SiteIndex::empty(), nullptr), Var(uint8_t(0)));
    EXPECT_EQ(masked->stepRaw(Var(uint8_t(0x20)), 0, SiteIndex::empty(), nullptr), Var(uint8_t(0x20)));
    EXPECT_EQ(bit->stepRaw(Var(uint8_t(0)), 1, SiteIndex::empty(), nullptr), Var(uint64_t(0x08)));
    // For a single bit only the direction of the step counts: -3 clears it just as -1 would.
    EXPECT_EQ(bit->stepRaw(Var(uint8_t(0x08)), -3, SiteIndex::empty(), nullptr), Var(uint32_t(0)));
    EXPECT_EQ(plain->stepRaw(Var(uint8_t(254)), 5, SiteIndex::empty(), nullptr), Var(uint8_t(255)));
    EXPECT_EQ(plain->stepValue(Var(uint8_t(4)), -2), Var(uint8_t(2)));
    // stepValue wraps a single bit: stepping up from the set state returns to 0, in contrast to
    // the masked field above, which stays at its highest value under stepRaw.
    EXPECT_EQ(bit->stepValue(Var(uint8_t(8)), 1), Var(uint8_t(0)));
    EXPECT_TRUE(bit->isBit());
    EXPECT_FALSE(masked->isBit());
    EXPECT_DOUBLE_EQ(plain->realResolution(Var(uint8_t(4)), SiteIndex::empty(), nullptr).toDouble(), 1.0);
}

// Defaults are a byte string that may cover several elements; six bytes over two-byte elements
// make three defaults. With a mask they are written element by element, without one as a single
// block, which shows in the number of reported ranges.
TEST(ElementAccess, DefaultBytes) {
    TestDefinition def;
    auto* masked = def.add(new TestValue(def.vyn.get(), vorn::String(L"masked"), {kBase + 0x10, 2, 0}));
    masked->setMask(0x0FF0);
    masked->setDefaults({0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A});
    auto* plain = def.add(new TestValue(def.vyn.get(), vorn::String(L"plain"), {kBase + 0x20, 2, 0}));
    plain->setDefaults({1, 2, 3, 4, 5, 6});
    auto* shortDefault = def.add(new TestValue(def.vyn.get(), vorn::String(L"short"), {kBase + 0x30, 4, 0}));
    shortDefault->setDefaults({1, 2});
    def.attach();
    // All bits are set beforehand, so that bits outside the mask can be recognised as preserved
    // after the reset.
    std::fill(def.bytes().begin(), def.bytes().end(), 0xFF);

    int deliveries = 0;
    std::vector<ChangeDetail> ranges;
    def.calibration->calibrationDataChanged.connect([&](const ICalibration::Changes& changes) {
        ++deliveries;
        ranges = changes;
    });
    EXPECT_FALSE(masked->isDefault());
    masked->resetToDefaults();
    EXPECT_EQ(deliveries, 1) << "one batch for the three masked writes";
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0], ChangeDetail(kBase + 0x10, 2, 0));
    EXPECT_EQ(ranges[2], ChangeDetail(kBase + 0x14, 2, 0));
    // Only the mask's bits of each element changed.
    EXPECT_EQ(def.bytes()[0x10], 0x3F);
    EXPECT_EQ(def.bytes()[0x11], 0xF2);
    EXPECT_EQ(def.calibration->state(0)[0x10], 4);
    // The comparison respects the mask too: the memory holds 3F F2 and the default is 34 12, yet
    // the element counts as being at its default.
    EXPECT_TRUE(masked->isDefault());

    plain->resetToDefaults();
    EXPECT_EQ(deliveries, 2);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], ChangeDetail(kBase + 0x20, 6, 0));
    EXPECT_TRUE(plain->isDefault());
    // This is the last of the six default bytes, so isDefault() has to look beyond the object's
    // first element.
    def.bytes()[0x25] = 0;
    EXPECT_FALSE(plain->isDefault());

    EXPECT_TRUE(shortDefault->isDefault()) << "defaults shorter than one element cover none";
    // Having no defaults at all differs from having too few: an empty list makes isDefault()
    // false, whereas the two bytes above left no whole element to compare and gave true.
    shortDefault->setDefaults({});
    EXPECT_FALSE(shortDefault->isDefault());
    EXPECT_EQ(masked->defaultOfElement(1), (std::vector<uint8_t>{0x78, 0x56}));
    EXPECT_TRUE(masked->defaultOfElement(3).empty());
}

// Covers three rules in turn: decimals taken from a linear factor, decimals taken from the step of
// one raw count, and the caching of the result.
TEST(ElementAccess, DecimalPlacesFollowScalingAndResolution) {
    // The factor of a linear scaling decides when it has 1 to 3 decimals.
    struct FactorCase {
        Scaling scaling;
        int expected;
    } factors[] = {
        {Scaling().M(Var(0.05)).FloatingPoint(), 2},
        {Scaling().M(Var(0.5)).FloatingPoint(), 1},
        {Scaling().M(Var(0.05)), 0},
        {Scaling().M(Var(0.05)).Size(4).FloatingRaw(), 2},
    };
    for (const FactorCase& c : factors) {
        TestDefinition def;
        TestValue* v = scaled(def, c.scaling);
        def.attach();
        EXPECT_EQ(v->decimalPlaces(), c.expected) << c.scaling.m.toDouble();
    }

    // Otherwise the real step of one raw count decides, capped by the size
    // of the limits.
    struct NonLinearScalar : TestUserScalar {
        using TestUserScalar::TestUserScalar;
        MetaObject* clone() const override { return new NonLinearScalar(*this); }
        RationalFunction userScaling(ICalibration*) const override {
            return RationalFunction(Var(1.0), Var(0.0), Var(0.0), Var(2.0));
        }
    };
    // For one byte the upper limit is 255 steps. A step of 0.03 reaches 7.65 and keeps two
    // decimals, while 0.07 reaches 17.85 and keeps only one.
    struct StepCase {
        double step;
        uint32_t size;
        bool floatingRaw;
        int expected;
    } steps[] = {{0.03, 1, false, 2}, {1.5, 1, false, 1}, {2.0, 1, false, 0}, {2.0, 4, true, 2}, {0.07, 1, false, 1}};
    for (const StepCase& c : steps) {
        TestDefinition def;
        Scaling scaling = Scaling().Size(c.size);
        scaling.floatingRaw = c.floatingRaw;
        TestValue* v = scaled(def, scaling);
        auto* us = def.add(new NonLinearScalar(def.vyn.get(), c.step, 0.0));
        v->setUserScalarIndex(us->vynIndex());
        def.attach();
        EXPECT_EQ(v->decimalPlaces(), c.expected) << c.step;
    }

    // Cached until the calibration reports changed data.
    TestDefinition def;
    TestValue* v = scaled(def, Scaling().Size(1));
    auto* us = def.add(new NonLinearScalar(def.vyn.get(), 0.03, 0.0));
    v->setUserScalarIndex(us->vynIndex());
    def.attach();
    EXPECT_EQ(v->decimalPlaces(), 2);
    // Changing the scale does not change calibration data, so the cached count of 2 remains. The
    // write below reports a change, and the count is then computed from the new step of 1.5.
    us->setScale(1.5);
    EXPECT_EQ(v->decimalPlaces(), 2);
    v->setRaw(Var(uint8_t(1)));
    EXPECT_EQ(v->decimalPlaces(), 1);
}

TEST(ElementAccess, ScalarsAndIndexRenumbering) {
    TestDefinition def;
    auto* scalar = def.add(new TestValue(def.vyn.get(), vorn::String(L"s"), {kBase + 0x40, 2, 0}));
    def.attach();
    EXPECT_EQ(scalar->axisCount(), 0);
    EXPECT_EQ(scalar->siteCount(), 1);
    EXPECT_EQ(scalar->dataRef(SiteIndex{4}), scalar->dataRef()) << "a scalar has one site whatever the index";
    SiteIndex untouched{7};
    scalar->offsetToSite(3, untouched, 1, nullptr);
    EXPECT_EQ(untouched, SiteIndex{7}) << "a scalar writes no site";
    EXPECT_EQ(scalar->dimensions().toOffset(SiteIndex{}), 0u);
    ASSERT_TRUE(scalar->setRaw(Var(uint16_t(0x1234))));
    EXPECT_EQ(scalar->getRaw(SiteIndex{}).payload(), 0x1234u);

    scalar->setUserScalarIndex(2);
    // Renumbering takes the old and the new index and touches only an object that holds the old
    // one. Index 2 ignores the move from 3 to 5 and follows the move from 2 to 5; enumerations
    // behave the same way.
    scalar->renumberUserScalar(3, 5);
    EXPECT_EQ(scalar->userScalarIndex(), 2);
    scalar->renumberUserScalar(2, 5);
    EXPECT_EQ(scalar->userScalarIndex(), 5);
    scalar->setEnumerationIndex(2);
    EXPECT_EQ(scalar->userScalarIndex(), -1) << "an enumeration removes the user scalar";
    scalar->renumberEnumeration(4, 6);
    EXPECT_EQ(scalar->enumerationIndex(), 2);
    scalar->renumberEnumeration(2, 6);
    EXPECT_EQ(scalar->enumerationIndex(), 6);
    // Any negative index means that there is none, not just -1.
    scalar->setUserScalarIndex(-7);
    EXPECT_FALSE(scalar->hasUserScalar());
    scalar->setEnumerationIndex(-3);
    EXPECT_TRUE(scalar->hasNoEnumeration());
}

// Objects created with kObjOption choose their decimals by the size of the step, others by
// decimalPlaces(). With the same factor 0.25 the value 2.5 is therefore shown as "2.5" by the
// option and as "2.50" by the channel.
TEST(ElementAccess, RealTextsOfOptionsFollowTheirStep) {
    TestDefinition def;
    auto* option = def.add(new TestValue(def.vyn.get(), vorn::String(L"o"), {kBase, 2, 0}, kObjOption));
    option->setMultiplier(Var(0.25));
    option->setFloatingPoint(true);
    auto* coarse = def.add(new TestValue(def.vyn.get(), vorn::String(L"c"), {kBase + 2, 2, 0}, kObjOption));
    coarse->setMultiplier(Var(12.5));
    coarse->setFloatingPoint(true);
    auto* channel = def.add(new TestValue(def.vyn.get(), vorn::String(L"p"), {kBase + 4, 2, 0}));
    channel->setMultiplier(Var(0.25));
    channel->setFloatingPoint(true);
    def.attach();
    struct Case {
        const ComType* object;
        Var real;
        // -1 leaves the number of decimals to the object; a count of zero or more, such as the 3
        // below, is used as given.
        int decimals;
        const char* text;
    } cases[] = {
        {option, Var(2.5), -1, "2.5"},        // a step of 0.25: its first non-zero decimal is the first
        {coarse, Var(25.0), -1, "25"},        // a step of 10 or more: no decimals
        {channel, Var(2.5), -1, "2.50"},      // decimalPlaces of the factor 0.25
        {channel, Var(2.5), 3, "2.500"},
        {channel, Var(int32_t(7)), -1, "7"},  // a whole number stays whole
    };
    for (const Case& c : cases) {
        vorn::String out;
        c.object->realValueText(out, c.real, c.decimals);
        EXPECT_EQ(text(out), c.text) << text(c.object->name());
    }
    auto* stepOne = def.add(new TestValue(def.vyn.get(), vorn::String(L"s"), {kBase + 6, 2, 0}, kObjOption));
    stepOne->setMultiplier(Var(1.5));
    stepOne->setFloatingPoint(true);
    def.attach();
    vorn::String out;
    stepOne->realValueText(out, Var(3.0), -1);
    EXPECT_EQ(text(out), "3.0") << "a step of 1 or more keeps at most one decimal";
}
