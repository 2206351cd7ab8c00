// The small shared pieces: style-flag texts of the older grid, hexadecimal
// and number texts, the inverse of a unit conversion and the single-kind
// object iterator.
#include "app/base/browser/EcuObjectIterator.h"
#include "app/base/graphs/GridStyleFlags.h"
#include "app/base/graphs/TextConversions.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/ArchiveXml.h"
#include "framework/services/units/UnitId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vorn::String;

TEST(MetaGridStyleNames, WritesNamedBitsInOrderAndReadsTolerantly) {
    const MetaGridStyleNames& names = MetaGridStyleNames::instance();
    const struct {
        int flags;
        const wchar_t* text;
    } written[] = {{0, L""},
                   {1, L"MetaGridStyleDisplayAxes"},
                   {5, L"MetaGridStyleDisplayAxes|MetaGridStyleAutoSize"},
                   {7, L"MetaGridStyleDisplayAxes|MetaGridStyleGradient|MetaGridStyleAutoSize"},
                   {8, L""},
                   {8 | 2, L"MetaGridStyleGradient"}};
    for (const auto& c : written) EXPECT_EQ(names.text(c.flags), String(c.text)) << c.flags;

    const struct {
        const wchar_t* text;
        int flags;
    } read[] = {{L"MetaGridStyleAutoSize | Bogus |  MetaGridStyleDisplayAxes", 5},
                {L"", 0},
                {L"|||", 0},
                {L"metagridstylegradient", 0},
                {L"\tMetaGridStyleGradient\t", 2}};
    for (const auto& c : read) EXPECT_EQ(names.flags(String(c.text)), c.flags) << String(c.text);

    ASSERT_EQ(names.entries().size(), 3u);
    EXPECT_EQ(names.entries()[0].value, 1);
    EXPECT_EQ(names.entries()[2].value, 4);
}

TEST(MetaGridStyleNames, ArchivesAsTextAndStartsFromZeroWhenReading) {
    int style = 7 | 16;
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(out, L"grid");
        serializeMetaGridStyle(out, "style", style);
    }
    String xml;
    out.toString(xml, true);
    EXPECT_NE(xml.find(L"MetaGridStyleDisplayAxes|MetaGridStyleGradient|MetaGridStyleAutoSize"), String::npos) << xml;

    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(xml);
    vorn::ArchiveElement root(in, L"grid");
    int back = 99;
    serializeMetaGridStyle(in, "style", back);
    EXPECT_EQ(back, 7) << "the unnamed bit is not kept";
    int absent = 99;
    serializeMetaGridStyle(in, "missing", absent);
    EXPECT_EQ(absent, 0);
}

TEST(TextConversions, HexTextWidthFollowsTheMagnitude) {
    const struct {
        uint64_t value;
        const wchar_t* text;
    } cases[] = {{0, L"00"},
                 {0xFF, L"FF"},
                 {0x100, L"0100"},
                 {0xFFFF, L"FFFF"},
                 {0x10000, L"00010000"},
                 {0xFFFFFFFF, L"FFFFFFFF"},
                 {0x100000000ull, L"0000000100000000"},
                 {0xFEDCBA9876543210ull, L"FEDCBA9876543210"}};
    for (const auto& c : cases) EXPECT_EQ(vorn::hexText(c.value), String(c.text)) << c.value;
}

TEST(TextConversions, NumbersAndTextTests) {
    bool ok = false;
    EXPECT_EQ(vorn::textToUInt64(String(L"0x1F"), 0, &ok), 31u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(vorn::textToUInt64(String(L"017"), 0, &ok), 17u) << "base 0 is decimal without 0x";
    EXPECT_TRUE(ok);
    EXPECT_EQ(vorn::textToUInt64(String(L"1F"), 16, &ok), 31u);
    EXPECT_EQ(vorn::textToUInt64(String(L"zz"), 10, &ok), 0u);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(vorn::textToDouble(String(L"  2.5e1 rpm"), &ok), 25.0);
    EXPECT_TRUE(ok);
    vorn::textToDouble(String(L"rpm"), &ok);
    EXPECT_FALSE(ok);
    // Only the first 63 characters are read.
    const String longNumber = String(std::wstring(63, L'1') + L"9");
    EXPECT_DOUBLE_EQ(vorn::textToDouble(longNumber, &ok), std::stod(std::string(63, '1')));

    EXPECT_TRUE(vorn::startsWith(String(L"Fuel Map"), L"Fuel"));
    EXPECT_FALSE(vorn::startsWith(String(L"Fu"), L"Fuel"));
    EXPECT_TRUE(vorn::endsWith(String(L"Fuel Map"), L"Map"));
    EXPECT_FALSE(vorn::endsWith(String(L"ap"), L"Map"));
    EXPECT_TRUE(vorn::endsWith(String(L"x"), L""));
    EXPECT_EQ(vorn::firstChar(String()), wchar_t(0));
    EXPECT_EQ(vorn::firstChar(String(L"Rpm")), L'R');
}

TEST(UnitConversionInverse, ZeroGainCountsAsOne) {
    EXPECT_EQ(vorn::LinearTransform(0.0, 5.0).inverse(), vorn::LinearTransform(1.0, -5.0));
    EXPECT_EQ(vorn::LinearTransform(2.0, 4.0).inverse(), vorn::LinearTransform(0.5, -2.0));
    EXPECT_EQ(vorn::LinearTransform().inverse(), vorn::LinearTransform());
}

TEST(EcuObjectIteratorOfOneKind, StandsOnTheFirstObjectOrAtTheEnd) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    editors_test::addMainAndRam(*definition);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*definition);
    vorncom::Map* fuel = editors_test::addFuelMap(*definition, inputs);

    int mapKind = -1;
    for (EcuObjectIterator it = EcuObjectIterator::begin(definition.get()); !it.atEnd(); ++it)
        if (*it == fuel) mapKind = it.kind();
    ASSERT_GE(mapKind, 0);

    EcuObjectIterator maps(definition.get(), mapKind);
    ASSERT_FALSE(maps.atEnd());
    EXPECT_EQ(*maps, fuel);
    ++maps;
    EXPECT_TRUE(maps.atEnd()) << "only the one kind is walked";

    for (int kind = 0; kind < EcuObjectIterator::kEndKind; ++kind) {
        EcuObjectIterator one(definition.get(), kind);
        if (one.atEnd()) {
            EXPECT_EQ(one.kind(), EcuObjectIterator::kEndKind) << kind;
            continue;
        }
        EXPECT_EQ(one.kind(), kind);
        EXPECT_NE(*one, nullptr);
    }
    EXPECT_TRUE(EcuObjectIterator(definition.get(), EcuObjectIterator::kEndKind).atEnd());
}

}  // namespace
