// The small shared pieces: style-flag texts of the older grid, hexadecimal
// and number texts, the inverse of a unit conversion, the single-kind
// object iterator, and the parameter device's waveform step across its
// 100-second rebase on a clock of the test's own.
#include "app/editors/browser/base/EcuObjectIterator.h"
#include "app/editors/graphs/base/GridStyleFlags.h"
#include "app/editors/graphs/base/ParameterDevice.h"
#include "app/editors/graphs/base/TextConversions.h"
#include "app/editors/testsupport/EditorTestWorld.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/ArchiveXml.h"
#include "framework/services/units/UnitId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vorn::String;

// The named bits are 1, 2 and 4. Writing joins the names in ascending bit order, so 5 = 1 + 4
// gives the axes name, then the auto-size name. A bit without a name, such as 8, leaves no trace
// in the text.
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

    // Reading accepts names in any order, trims spaces and tabs around them and skips empty or
    // unknown parts. Names are case-sensitive: the lower-case one yields 0.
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

// Bit 16 has no name, so 7 | 16 = 23 is archived as three names and comes back as 7.
TEST(MetaGridStyleNames, ArchivesAsTextAndStartsFromZeroWhenReading) {
    int style = 7 | 16;
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // The inner scope closes the root element before the archive is turned into text.
        vorn::ArchiveElement root(out, L"grid");
        serializeMetaGridStyle(out, "style", style);
    }
    String xml;
    out.toString(xml, true);
    EXPECT_NE(xml.find(L"MetaGridStyleDisplayAxes|MetaGridStyleGradient|MetaGridStyleAutoSize"), String::npos) << xml;

    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(xml);
    vorn::ArchiveElement root(in, L"grid");
    // Starting from 99 shows that reading replaces the old value: merging the bits of 7 into 99
    // would give 103. A missing element likewise yields 0 and does not leave 99 in place.
    int back = 99;
    serializeMetaGridStyle(in, "style", back);
    EXPECT_EQ(back, 7) << "the unnamed bit is not kept";
    int absent = 99;
    serializeMetaGridStyle(in, "missing", absent);
    EXPECT_EQ(absent, 0);
}

// The width is 2, 4, 8 or 16 digits, the smallest that holds the value. Each pair of cases sits on
// a boundary: 0xFF still fits two digits, 0x100 needs four.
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
    // The C library's base 0 would read the leading zero as octal and give 15.
    EXPECT_EQ(vorn::textToUInt64(String(L"017"), 0, &ok), 17u) << "base 0 is decimal without 0x";
    EXPECT_TRUE(ok);
    EXPECT_EQ(vorn::textToUInt64(String(L"1F"), 16, &ok), 31u);
    EXPECT_EQ(vorn::textToUInt64(String(L"zz"), 10, &ok), 0u);
    EXPECT_FALSE(ok);
    // Leading spaces and text after the number are accepted, so a value with its unit still
    // parses; only a text with no number at its start clears ok.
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

// The inverse of y = gain * x + offset has gain 1 / gain and offset -offset / gain: (2, 4) becomes
// (0.5, -2). With gain 0 the division is avoided by using 1 in its place, so (0, 5) becomes (1,
// -5).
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

    // The number of the map kind is not written down here; a walk over all objects finds it from
    // the one known map.
    int mapKind = -1;
    for (EcuObjectIterator it = EcuObjectIterator::begin(definition.get()); !it.atEnd(); ++it)
        if (*it == fuel) mapKind = it.kind();
    // Must stop the test on failure: the constructor below would otherwise be given -1 as its
    // kind.
    ASSERT_GE(mapKind, 0);

    EcuObjectIterator maps(definition.get(), mapKind);
    ASSERT_FALSE(maps.atEnd());
    EXPECT_EQ(*maps, fuel);
    ++maps;
    EXPECT_TRUE(maps.atEnd()) << "only the one kind is walked";

    // An iterator for a kind without objects starts at the end and reports kEndKind, not the kind
    // it was asked for. Otherwise it stands on an object at once, without a first increment.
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

// ---- the parameter device ----

class FakeTicks : public vorn::TickSource {
public:
    uint32_t milliseconds() const override { return now; }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    // Time moves only when a test changes this value. It starts above zero, so elapsed time has to
    // be measured from the device's start and not from the clock's origin.
    uint32_t now = 5000;
};

// Each step returns the sample at the current phase and then advances it. With four entries the
// phases 0, 0.25, 0.5 and 0.75 give entries 0 to 3, and the fifth step is back at entry 0.
TEST(WaveformStep, SamplesInterpolatesAndWrapsThePhase) {
    WaveformRecord wave;
    wave.table = {0.0f, 10.0f, 20.0f, 30.0f};
    wave.increment = 0.25;
    std::vector<float> plain;
    for (int i = 0; i < 5; ++i) plain.push_back(waveformStep(wave));
    EXPECT_EQ(plain, (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f, 0.0f}));

    wave.interpolate = true;
    // 0.875 * 4 = 3.5, so the sample is the mean of 30 and the wrapped-around first entry 0, which
    // is 15. The phase then moves to 1.375 and wraps to 0.375.
    wave.phase = 0.875;  // halfway between the last entry and the first
    wave.increment = 0.5;
    EXPECT_FLOAT_EQ(waveformStep(wave), 15.0f);
    EXPECT_DOUBLE_EQ(wave.phase, 0.375);
    wave.interpolate = false;
    // With an increment of 0 the step adds nothing itself, so the checks on the phase below show
    // that the wrap also brings a negative value into [0, 1).
    wave.phase = -0.2;
    wave.increment = 0.0;
    EXPECT_FLOAT_EQ(waveformStep(wave), 0.0f) << "a negative phase samples the first entry";
    EXPECT_GE(wave.phase, 0.0);
    EXPECT_LT(wave.phase, 1.0);
}

// A write needs both a parameter and a non-empty table. The first step has neither, the second has
// only the parameter, and the third has both and writes once.
TEST(QvParameterDevice, WritesNothingWithoutAParameterOrATable) {
    FakeTicks clock;
    QvParameterDevice device(clock);
    int writes = 0;
    device.setWriter([&](vorncom::MetaObject&, double) { ++writes; });
    device.step();
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    editors_test::addMainAndRam(*definition);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*definition);
    device.setParameter(inputs.rpm);
    device.step();
    EXPECT_EQ(writes, 0);
    device.waveform().table = {1.0f};
    device.step();
    EXPECT_EQ(writes, 1);
}

// Phase is frequency * elapsed + start phase, modulo 1. Restarting the stopwatch sets the elapsed
// time back, so the phase reached by then has to move into the start phase or the output would
// jump.
TEST(QvParameterDevice, ThePhaseRunsSmoothlyAcrossTheRebase) {
    FakeTicks clock;
    QvParameterDevice device(clock);
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    editors_test::addMainAndRam(*definition);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*definition);
    device.setParameter(inputs.rpm);
    // A ramp over one cycle: the sample is the phase in thousandths.
    for (int i = 0; i < 1000; ++i) device.waveform().table.push_back(float(i));
    std::vector<double> written;
    device.setWriter([&](vorncom::MetaObject&, double value) { written.push_back(value); });
    device.start(0.25);
    // A posted frequency takes effect at the next step, not at the call.
    device.postFrequency(0.3);
    device.step();
    EXPECT_DOUBLE_EQ(device.frequency(), 0.3) << "the posted frequency is taken";
    ASSERT_EQ(written.size(), 1u);
    // No time has passed since the start, so the phase is still 0.25 and the sample is entry 0.25
    // * 1000 = 250.
    EXPECT_DOUBLE_EQ(written.back(), 250.0);

    // 0.1 s ticks from 99.5 s to 101.5 s: the phase grows by 0.03 each
    // tick, also across the restart of the stopwatch after 100 s.
    clock.now += 99500;
    device.step();
    double previous = device.phase();
    // 99.5 * 0.3 + 0.25 = 30.1, so the phase is 0.1 just before the rebase.
    EXPECT_NEAR(previous, std::fmod(99.5 * 0.3 + 0.25, 1.0), 1e-9);
    for (int tick = 1; tick <= 20; ++tick) {
        clock.now += 100;
        device.step();
        double delta = device.phase() - previous;
        // A phase that wraps between two ticks gives a negative difference; adding one cycle
        // restores the true advance.
        if (delta < 0) delta += 1.0;
        EXPECT_NEAR(delta, 0.03, 1e-9) << "tick " << tick;
        previous = device.phase();
    }
    EXPECT_LT(device.startPhase(), 1.0);
    EXPECT_NE(device.startPhase(), 0.25) << "the stopwatch was rebased";
    // 101.5 * 0.3 + 0.25 = 30.7, so the phase is 0.7, the same as if the stopwatch had run on from
    // the start.
    EXPECT_NEAR(device.phase(), std::fmod(101.5 * 0.3 + 0.25, 1.0), 1e-9);
}

}  // namespace
