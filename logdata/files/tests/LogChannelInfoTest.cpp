/*
 * Checks how a channel's information object behaves: its defaults, its archive texts, its ranges
 * and decimals, and the graph of sources and outputs it sits in. Fake sensors, channels and
 * formatters take the place of the real collaborators, so the expected numbers follow from small
 * functions given in the tests. Archive tests save to a text and load it into a fresh object, in
 * places after editing the text. Graph tests compare raw pointers, because copies keep the channel
 * identifier. The formatter maker is static state, so the test that installs it also removes it.
 */
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogChannelInfoModel.h"
#include "logdata/files/LogSensorInformation.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Swizzle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <regex>

namespace yev {
namespace {

using vorncom::Var;

// A sensor whose engineering value is a function of the raw value.
class FakeSensor : public LogSensorInfo {
public:
    // The bounds are the declared range and do not limit m_f. Left out, both are 0; a test that
    // needs declared limits passes them, as the range test does with 0 and 50.
    explicit FakeSensor(std::function<double(double)> f, double lo = 0, double hi = 0) : m_f(std::move(f)), m_lo(lo), m_hi(hi) {}
    // Copies the function, the bounds and m, so a clone decodes like its origin but can be changed
    // through archive without touching it. The output archive test rests on this.
    vorn::RCPtr<LogSensorInfo> clone() const override { return vorn::RCPtr<LogSensorInfo>(new FakeSensor(*this)); }
    double declaredMinimum() const override { return m_lo; }
    double declaredMaximum() const override { return m_hi; }
    bool isTabled() const override { return false; }
    double tableMinimum() const override { return 0; }
    double tableMaximum() const override { return 0; }
    int32_t valueBits() const override { return 0; }
    Var extractRaw(const Var& raw, int32_t) const override { return raw; }
    double realValue(double raw) const override { return m_f(raw); }
    // Runs the same function as realValue, so a value decodes alike by either path; applying both
    // would apply m_f twice.
    Var secondStage(const Var& decoded) const override { return Var(m_f(decoded.toDouble())); }
    // Hands the value back as it came; m_f is not undone, since an arbitrary function offers no
    // inverse to call.
    Var inverse(const Var& value, int32_t) const override { return value; }
    // Fills the block from its raw side: samples is sized to count first, because the loop writes
    // by index, then each slot gets m_f of what rawGetter yields for it. Earlier samples are
    // overwritten, and a count of 0 leaves samples empty.
    void decodeRawBlock(SampleBlock& block) const override {
        block.samples.resize(block.count);
        for (uint32_t i = 0; i < block.count; ++i)
            block.samples[i] = doubleSample(m_f(sampleAsDouble(block.rawGetter(block, i))));
    }
    // Works in place on samples that are already there and takes the length from samples, not from
    // count. It reads no raw data, so on a block without samples it does nothing.
    void applyToSamples(SampleBlock& block) const override {
        for (PackedSample& s : block.samples)
            s = doubleSample(m_f(sampleAsDouble(s)));
    }
    // One key of its own, "m".
    void archive(vorn::Archive& archive) override {
        // m keeps its value when the key object tests false. One body serves both saving and
        // loading.
        vorn::ArchiveAttribute key(archive, vorn::String("m"));
        if (key) vorn::Archive::transferValue(archive, m);
    }
    // Takes no part in decoding; archive carries it. Public, so that a test can set it before
    // saving and compare it after loading.
    double m = 1.0;

private:
    std::function<double(double)> m_f;
    double m_lo, m_hi;
};

// Gives a fresh object with a channel identifier of its own. The caller has to hold the pointer: a
// source link does not keep its target alive.
LogChannelInfoPtr newInfo() { return LogChannelInfoPtr(new LogChannelInfo()); }

TEST(LogChannelInfoTest, NewInformationDefaults) {
    const LogChannelInfoPtr info = newInfo();
    EXPECT_EQ(info->layout.rawType, 2);
    EXPECT_EQ(info->layout.rawSize, 2);
    EXPECT_EQ(info->size, 1);
    EXPECT_EQ(info->filterTaps, 51);
    EXPECT_EQ(info->filterHz1, 10.0);
    EXPECT_EQ(info->filterHz2, 100.0);
    EXPECT_EQ(info->declickMaxWidth, 2);
    EXPECT_EQ(info->resampleMs, 1.0);
    EXPECT_EQ(info->conversionGain, 1.0);
    // -1 means not configured, here and for decimals, and sends computeDecimals to its other
    // rules. For decimals 0 could not serve, as it is a valid count of places.
    EXPECT_EQ(info->resolution, -1.0);
    EXPECT_EQ(info->decimals, -1);
    EXPECT_EQ(info->streamIndex, -1);
    // The flag word is compared whole, so a flag that changes its default or its bit shows up here
    // even though no single check names it.
    EXPECT_EQ(info->flags(), 0x03534000u);
    EXPECT_EQ(info->rate.kind(), SampleRate::Off);
    EXPECT_EQ(info->logger.proxyNumber, -1);
    EXPECT_EQ(info->logger.loggerIndex, -1);
    // 0xFF marks an unused place in a swizzle.
    EXPECT_EQ(info->layout.swizzle[0], 0xFF);
    EXPECT_FALSE(info->channelId.isNull());
    EXPECT_NE(newInfo()->channelId, info->channelId);
    EXPECT_GT(info->cacheTime, 0u);
    // A copy keeps the identifier.
    EXPECT_EQ(LogChannelInfo::cloneBare(*info)->channelId, info->channelId);
}

TEST(LogChannelInfoTest, RawTypeSetsItsSize) {
    // In these cases the size equals the low four bits of the type: 0x8003 gives 3, 0x48 gives 8
    // and 0x8000 gives 0. The higher bits leave it alone, as 0x48 and 0x8008 show with 8 each.
    const std::pair<int32_t, int32_t> cases[] = {{0x8003, 3}, {0x84, 4}, {0x01, 1}, {0x48, 8}, {0x8000, 0}, {0x8008, 8}};
    for (const auto& [type, size] : cases) {
        RawLayout layout;
        layout.setRawType(type);
        EXPECT_EQ(layout.rawSize, size) << std::hex << type;
    }
}

TEST(LogChannelInfoTest, EnumerationTexts) {
    bool found = true;
    // A known text yields its value and leaves the flag true; an unknown one yields the fallback,
    // NotSet or None, and turns it false. The flag pointer may be left out, as further down.
    EXPECT_EQ(endianFromText(vorn::String("Retain"), &found), Endian::Retain);
    EXPECT_TRUE(found);
    EXPECT_EQ(endianFromText(vorn::String("Big"), &found), Endian::NotSet);
    EXPECT_FALSE(found);
    EXPECT_EQ(arithmeticFromText(vorn::String("Float")), Arithmetic::Float);
    // Matching goes by this exact spelling, so "Gaussian" is an unknown text and reads as None.
    // Texts already saved with this spelling would read as None too if it were changed.
    EXPECT_EQ(filterKindFromText(vorn::String("Guassian")), FilterKind::Guassian);
    EXPECT_EQ(filterKindFromText(vorn::String("Gaussian")), FilterKind::None);
    EXPECT_EQ(enumText(DeclickKind::Declick), vorn::String("Declick"));
    EXPECT_EQ(enumText(Arithmetic::NotSet), vorn::String("Not Set"));
}

// Writes the description under an element named output, the name loadDescription enters. The inner
// block ends the element object before toString runs, so the text is taken from a finished
// element.
vorn::String saveDescription(LogChannelInfo& info) {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        vorn::ArchiveElement output(archive, L"output");
        info.serializeDescription(archive);
    }
    vorn::String text;
    archive.toString(text, false);
    return text;
}

// ASSERT_TRUE returns from this helper alone, which is why the helper returns void; the calling
// test goes on after such a failure. The text is printed to show what could not be entered.
void loadDescription(LogChannelInfo& info, const vorn::String& text) {
    vorn::ArchiveXml archive(vorn::Archive::Load);
    archive.fromString(text);
    vorn::ArchiveElement output(archive, L"output");
    ASSERT_TRUE(output.entered()) << text.ToStdString();
    info.serializeDescription(archive);
}

// Saves an object with many fields set, loads the text into a second one, then edits the text to
// see how reading treats odd input. Field values unlike those of a new object matter: with a
// default, a field lost on the way would still compare equal.
TEST(LogChannelInfoTest, DescriptionRoundTripAndReadingRules) {
    const LogChannelInfoPtr info = newInfo();
    info->name = "Engine Speed";
    info->layout.setRawType(0x8003);
    info->layout.bitmask = 0xFFF0;
    info->layout.bitShift = -4;
    info->layout.bitStart = 4;
    info->layout.bitLength = 12;
    info->layout.endian = Endian::Swap;
    info->layout.arithmetic = Arithmetic::Signed;
    // The text form puts the highest place first: places 0, 1 and 2 hold 1, 0 and 2, which is
    // written as "201". The unused 0xFF places are left out.
    info->layout.swizzle = {1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    info->setFlag(LogChannelInfo::Signed, true);
    info->range.set(-5, 8000);
    info->fileUnits = vorn::units::UnitID(vorn::String("rpm"), vorn::String("speed"));
    info->fileInterpolation = 2;
    info->formatString = "%.1f";
    info->canspec = "0x123:0:16";
    info->comment = "from the ECU";
    const vorn::String text = saveDescription(*info);

    const LogChannelInfoPtr back = newInfo();
    loadDescription(*back, text);
    EXPECT_EQ(back->name, info->name);
    EXPECT_EQ(back->layout, info->layout) << text.ToStdString();
    EXPECT_TRUE(back->flag(LogChannelInfo::Signed));
    EXPECT_EQ(back->range, info->range);
    EXPECT_EQ(back->fileUnits, info->fileUnits);
    EXPECT_EQ(back->fileInterpolation, 2);
    EXPECT_EQ(back->interpolation, 2);  // taken from the file with the format
    EXPECT_EQ(back->formatString, info->formatString);
    EXPECT_EQ(back->canspec, info->canspec);
    EXPECT_EQ(back->comment, info->comment);
    // The saved object still had the rate Off of a new one; loading turns it to Variable, as
    // readChannelElement does too.
    EXPECT_EQ(back->rate.kind(), SampleRate::Variable);  // what a description reads as first

    // An inverted range is ordered; an unknown endian text is NotSet.
    vorn::String edited = text;
    // The edits must hit the exact attribute text that the archive writes. A minimum of 10 and a
    // maximum of 2 arrive crossed and are stored as 2 to 10 instead of being refused.
    edited.Replace("min=\"-5\"", "min=\"10\"");
    edited.Replace("max=\"8000\"", "max=\"2\"");
    edited.Replace("\"Swap\"", "\"Big\"");
    // A Replace that finds nothing leaves the text as it was, and the checks below would then run
    // on the unedited description. This stops the test if no edit took hold.
    ASSERT_NE(edited, text) << text.ToStdString();
    const LogChannelInfoPtr other = newInfo();
    loadDescription(*other, edited);
    EXPECT_EQ(other->range, TRange(2, 10));
    EXPECT_EQ(other->layout.endian, Endian::NotSet);
    // A swizzle text with a foreign character is refused.
    vorn::String badSwizzle = text;
    badSwizzle.Replace("swizzle=\"201\"", "swizzle=\"2x1\"");
    ASSERT_NE(badSwizzle, text) << text.ToStdString();
    // Unlike an unknown endian text, which falls back to NotSet, a swizzle that cannot be read
    // ends the load with an exception. The object being filled is a temporary, so nothing half
    // read is kept.
    EXPECT_THROW(loadDescription(*newInfo(), badSwizzle), vorn::Exception);
}

TEST(LogChannelInfoTest, SettingsRoundTripWithAdjustment) {
    const LogChannelInfoPtr info = newInfo();
    // Two flags are cleared and two set, so both directions are covered. The later comparison
    // takes the whole flag word, including the bits left at their defaults.
    info->setFlag(LogChannelInfo::Enabled, false);
    info->setFlag(LogChannelInfo::AutoRange, false);
    info->setFlag(LogChannelInfo::Resample, true);
    info->setFlag(LogChannelInfo::IsAdjustment, true);
    info->range.set(1, 9);
    info->resampleMs = 2.5;
    // Too large for 32 bits, so a narrower read or write would lose the value.
    info->cacheTime = 133000000000000000ull;
    info->script = "a + b";
    info->comment = "note";
    info->adjustmentBase = "Base";
    info->filter = FilterKind::Bandpass;
    info->declick = DeclickKind::Declick;
    // The type travels with the value: an int32 of -7 has to come back as an int32, which is
    // checked apart from the equality.
    info->adjustmentOffset = Var(int32_t(-7));
    info->filterHz1 = 3;
    info->filterHz2 = 30;
    info->filterTaps = 21;
    info->declickThreshold = Var(0.5);
    info->declickMaxWidth = 4;

    // One archive object saves and another loads. serializeSettings is the same call for both; the
    // mode given at construction decides the direction.
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement e(out, L"settings");
        info->serializeSettings(out);
    }
    vorn::String text;
    out.toString(text, false);

    const LogChannelInfoPtr back = newInfo();
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    {
        vorn::ArchiveElement e(in, L"settings");
        ASSERT_TRUE(e.entered());
        back->serializeSettings(in);
    }
    EXPECT_EQ(back->flags(), info->flags()) << text.ToStdString();
    EXPECT_EQ(back->range, info->range);
    EXPECT_EQ(back->resampleMs, 2.5);
    EXPECT_EQ(back->cacheTime, info->cacheTime);
    EXPECT_EQ(back->script, info->script);
    EXPECT_EQ(back->comment, info->comment);
    EXPECT_EQ(back->adjustmentBase, info->adjustmentBase);
    EXPECT_EQ(back->filter, FilterKind::Bandpass);
    EXPECT_EQ(back->declick, DeclickKind::Declick);
    EXPECT_EQ(back->adjustmentOffset, info->adjustmentOffset);
    EXPECT_EQ(back->adjustmentOffset.type(), vorncom::kTypeInt32);
    EXPECT_EQ(back->filterTaps, 21);
    EXPECT_EQ(back->filterHz1, 3);
    EXPECT_EQ(back->filterHz2, 30);
    EXPECT_EQ(back->declickThreshold, info->declickThreshold);
    EXPECT_EQ(back->declickMaxWidth, 4);
}

TEST(LogChannelInfoTest, SettingsDigestFollowsTheSettings) {
    const LogChannelInfoPtr info = newInfo();
    info->cacheTime = 1;
    const vorn::String digest = info->settingsDigest();
    // Eight groups of one to eight upper-case hex digits, parted by single spaces. Groups may be
    // short, so the text has no fixed length and cannot be cut up by position.
    EXPECT_TRUE(std::regex_match(digest.ToStdString(), std::regex("([0-9A-F]{1,8} ){7}[0-9A-F]{1,8}"))) << digest.ToStdString();
    EXPECT_EQ(LogChannelInfo::cloneBare(*info)->settingsDigest(), digest);
    // The bare copy starts with an equal digest, so the one field changed afterwards is what makes
    // the difference: the comment alters the digest, the name does not.
    const LogChannelInfoPtr changed = LogChannelInfo::cloneBare(*info);
    changed->comment = "x";
    EXPECT_NE(changed->settingsDigest(), digest);
    // The name is no setting.
    const LogChannelInfoPtr renamed = LogChannelInfo::cloneBare(*info);
    renamed->name = "other";
    EXPECT_EQ(renamed->settingsDigest(), digest);
}

TEST(LogChannelInfoTest, RangesAndDisplayRange) {
    const LogChannelInfoPtr info = newInfo();
    info->range.set(0, 100);
    // A range with equal ends counts as empty, so 5 to 5 is passed over and the secondary range 1
    // to 9 answers. Once the data range spans something, 2 to 3, it goes first.
    info->dataRange.set(5, 5);
    info->secondaryRange.set(1, 9);
    EXPECT_EQ(info->rangeMinimum(), 1);
    EXPECT_EQ(info->rangeMaximum(), 9);
    EXPECT_EQ(info->displayMinimum(), 1);
    info->dataRange.set(2, 3);
    EXPECT_EQ(info->rangeMinimum(), 2);
    // With AutoRange the display minimum followed rangeMinimum, 1 at that point; without it the
    // display limits come from the configured range, 0 to 100.
    info->setFlag(LogChannelInfo::AutoRange, false);
    EXPECT_EQ(info->displayMinimum(), 0);
    EXPECT_EQ(info->displayMaximum(), 100);
    info->conversionGain = 2;
    info->conversionOffset = 1;
    // displayMaximum is a value before conversion, and displayForm applies gain and offset to it:
    // 100 * 2 + 1 = 201.
    EXPECT_EQ(info->displayForm(info->displayMaximum()).toDouble(), 201);
    // Without sensor the raw type bounds the raw range.
    info->layout.setRawType(0x82);
    // 0x82 is read as a signed 16-bit type, hence -32768 to 32767.
    EXPECT_EQ(info->rawMinimum(), -32768);
    EXPECT_EQ(info->rawMaximum(), 32767);
    info->setSensorInfo(vorn::RCPtr<LogSensorInfo>(new FakeSensor([](double x) { return -x; }, 0, 50)));
    // The raw limits pass through the sensor, and its negation swaps their order: -32768 becomes
    // 32768, the new upper end. Converting the old upper limit alone would give -32767.
    EXPECT_EQ(info->rawMaximum(), 32768);
    EXPECT_EQ(info->declaredMaximum(), 50);
    // Takes over the sensor's declared limits, replacing the configured 0 to 100.
    info->rangeFromSensor();
    EXPECT_EQ(info->range, TRange(0, 50));
}

TEST(LogChannelInfoTest, ComputeDecimals) {
    // The rows cover three ways to a count: a set resolution, own data, and the step between raw 0
    // and raw 1. With decimals at -1, a step of 0.25 needs 2 places, 0.001 needs 3 and 100 none. A
    // configured 1 cuts the 3 places of resolution 0.05 down to 1, while own data takes even a
    // larger count, 5 instead of 2.
    struct Case {
        const char* what;
        double resolution;
        bool ownData;
        int32_t decimals;
        double step;  // raw 1 decodes to this; 0 decodes to 0
        int32_t expected;
    };
    const Case cases[] = {
        {"from the resolution", 0.05, false, -1, 1, 3},
        {"resolution, fewer configured", 0.05, false, 1, 1, 1},
        {"own data, automatic", -1, true, -1, 1, 2},
        {"own data, configured", -1, true, 5, 1, 5},
        {"a quarter step", -1, false, -1, 0.25, 2},
        {"a quarter step, one configured", -1, false, 1, 0.25, 1},
        {"whole steps", -1, false, -1, 100, 0},
        {"a thousandth", -1, false, -1, 0.001, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LogChannelInfoPtr info = newInfo();
        info->resolution = c.resolution;
        info->decimals = c.decimals;
        info->setFlag(LogChannelInfo::OwnData, c.ownData);
        const double step = c.step;
        info->setSensorInfo(vorn::RCPtr<LogSensorInfo>(new FakeSensor([step](double x) { return x * step; })));
        EXPECT_EQ(info->computeDecimals(), c.expected);
    }
    // Raw 0 and 1 decode alike: the display span decides.
    const LogChannelInfoPtr flat = newInfo();
    // A constant function gives a step of 0 between raw 0 and raw 1, which says nothing about
    // places.
    flat->setSensorInfo(vorn::RCPtr<LogSensorInfo>(new FakeSensor([](double) { return 3.0; })));
    // With AutoRange off the display span is the configured range, which the following lines vary.
    flat->setFlag(LogChannelInfo::AutoRange, false);
    flat->range.set(0, 10);
    EXPECT_EQ(flat->computeDecimals(), 3);  // -log10(10 / 10000)
    // Equal ends leave a span of 0, which has no logarithm, so 2 comes back; a configured 4 then
    // replaces it.
    flat->range.set(4, 4);
    EXPECT_EQ(flat->computeDecimals(), 2);
    flat->decimals = 4;
    EXPECT_EQ(flat->computeDecimals(), 4);
    // The cache holds until the conversion changes.
    flat->decimals = -1;
    flat->range.set(0, 10);
    // displayDecimals keeps its first answer, where computeDecimals works it out anew. After the
    // range grows to 1000 it still gives 3, although 1000 / 10000 = 0.1 calls for 1.
    EXPECT_EQ(flat->displayDecimals(), 3);
    flat->range.set(0, 1000);
    EXPECT_EQ(flat->displayDecimals(), 3);
    // A new object already has these values, so nothing changes and the cached count stays.
    EXPECT_TRUE(flat->setConversion(vorn::units::UnitID(), 1.0, 0.0) == false);
    // An offset of 1e-9 is enough to count as a change and drop the cached count, while it barely
    // moves the span. The next call works with 0 to 1000 and gives 1.
    EXPECT_TRUE(flat->setConversion(vorn::units::UnitID(), 1.0, 1e-9));
    EXPECT_EQ(flat->displayDecimals(), 1);
}

TEST(LogChannelInfoTest, ScaledValueByTypeCode) {
    const LogChannelInfoPtr info = newInfo();
    info->conversionGain = 2;
    info->conversionOffset = 1;
    double d = 1.5;
    // scaledValue takes its payload as 64 raw bits and reads them by the type code, so the tests
    // need the bit pattern of the number; memcpy copies it without converting.
    uint64_t dbits;
    std::memcpy(&dbits, &d, 8);
    float f = 0.25f;
    uint32_t fbits;
    std::memcpy(&fbits, &f, 4);
    struct Case {
        uint64_t payload;
        uint32_t type;
        double expected;
    };
    // The expected value is the decoded payload * 2 + 1: 1.5 gives 4 and 0.25 gives 1.5. The same
    // bits, ~0, read as -1 under 0x81 and as the largest unsigned 64-bit value under 0x08, so the
    // type code decides the sign.
    const Case cases[] = {
        {dbits, 'H', 4.0},
        {0xDEADBEEF00000000ull | fbits, 'D', 1.5},  // high bytes ignored
        {~0ull, 0x81, -1.0},                        // signed 64-bit: -1 * 2 + 1
        {5, 0x02, 11.0},
        {~0ull, 0x08, 18446744073709551615.0 * 2 + 1},
    };
    for (const Case& c : cases) {
        const auto v = info->scaledValue(c.payload, c.type, 77);
        EXPECT_DOUBLE_EQ(v.value, c.expected) << std::hex << c.type;
        // The result is a double whatever came in, and its type code says so; the third argument,
        // 77, is handed through unchanged.
        EXPECT_EQ(v.type, uint32_t('H'));
        EXPECT_EQ(v.extra, 77u);
    }
}

TEST(LogChannelInfoTest, SourceChainAndCycles) {
    const LogChannelInfoPtr a = newInfo(), b = newInfo(), c = newInfo();
    b->sampleCount = 40;
    b->layout.setRawType(0x84);
    // Linking copies the count and the raw layout into a's own fields, which is why b gets its
    // values before this call.
    a->setSource(b);
    EXPECT_EQ(a->currentSource().get(), b.get());
    EXPECT_EQ(a->sampleCount, 40u);  // inherited with the raw type
    EXPECT_EQ(a->layout.rawSize, 4);
    EXPECT_EQ(a->sourceId(), b->channelId);
    EXPECT_TRUE(a->derivesFrom(b.get()));
    EXPECT_FALSE(a->derivesFrom(c.get()));
    b->setSource(c);
    // The chain is now a, b, c. rootSource runs to its end, while dataSource looks for a channel
    // with OwnData and finds none until b is flagged.
    EXPECT_EQ(a->rootSource().get(), c.get());
    EXPECT_FALSE(a->dataSource());
    b->setFlag(LogChannelInfo::OwnData, true);
    EXPECT_EQ(a->dataSource().get(), b.get());
    // A second source is an extra one.
    a->attachSource(c);
    EXPECT_EQ(a->currentSource().get(), b.get());
    EXPECT_EQ(a->extraSourceCount(), 1u);

    // A -> B -> A
    const LogChannelInfoPtr x = newInfo(), y = newInfo();
    x->setSourceLink(y);
    y->setSourceLink(x);
    try {
        // c lies outside the circle, so the search cannot stop at a match and has to notice that x
        // leads to y and y back to x. FAIL is reached if no exception comes.
        x->derivesFrom(c.get());
        FAIL();
    } catch (const vorn::InternalException& e) {
        EXPECT_EQ(e.message(), vorn::String("Cyclic channel source graph detected."));
    }
    x->setSourceLink(LogChannelInfoPtr());  // break the circle

    // An expired source reads as none.
    const LogChannelInfoPtr orphan = newInfo();
    {
        // This local is the owner. The link from orphan does not keep the object alive, so after
        // the block currentSource is empty and sourceId is null.
        const LogChannelInfoPtr gone = newInfo();
        orphan->setSource(gone);
        EXPECT_TRUE(orphan->currentSource());
    }
    EXPECT_FALSE(orphan->currentSource());
    EXPECT_TRUE(orphan->sourceId().isNull());
}

TEST(LogChannelInfoTest, OutputsAndDeepClones) {
    const LogChannelInfoPtr parent = newInfo();
    const LogChannelInfoPtr first = newInfo(), second = newInfo(), grandchild = newInfo();
    parent->addOutput(first);
    parent->addOutput(second);
    second->addOutput(grandchild);
    // grandchild is two levels down, so hasOutput has to search below the direct outputs.
    EXPECT_TRUE(parent->hasOutput(grandchild.get()));
    // Attaching one's own output as a source does nothing.
    parent->attachSource(grandchild);
    EXPECT_FALSE(parent->currentSource());
    EXPECT_EQ(parent->extraSourceCount(), 0u);

    parent->setSensorInfo(vorn::RCPtr<LogSensorInfo>(new FakeSensor([](double x) { return x; })));
    // Outputs come along as new objects, level by level, with their sources pointed at the new
    // parents. Identifiers are kept, so pointers have to tell copy from original. The sensor is
    // cloned as well; cloneBare leaves out both sensor and outputs.
    const LogChannelInfoPtr copy = LogChannelInfo::cloneDeep(*parent);
    ASSERT_EQ(copy->outputs().size(), 2u);
    for (const LogChannelInfoPtr& out : copy->outputs()) {
        EXPECT_EQ(out->currentSource().get(), copy.get());
        EXPECT_NE(out.get(), first.get());
        EXPECT_NE(out.get(), second.get());
    }
    EXPECT_EQ(copy->outputs()[0]->channelId, first->channelId);
    ASSERT_EQ(copy->outputs()[1]->outputs().size(), 1u);
    EXPECT_EQ(copy->outputs()[1]->outputs()[0]->currentSource().get(), copy->outputs()[1].get());
    EXPECT_TRUE(copy->sensorInfoRef());
    EXPECT_NE(copy->sensorInfoRef().get(), parent->sensorInfoRef().get());
    EXPECT_FALSE(LogChannelInfo::cloneBare(*parent)->sensorInfoRef());
    EXPECT_TRUE(LogChannelInfo::cloneBare(*parent)->outputs().empty());
    // The originals keep their own source.
    EXPECT_EQ(first->currentSource().get(), parent.get());
}

// A channel that hands out whatever m_info holds, which must not be null. The member is public so
// that a test can swap the object behind a channel already bound; the identifier follows, since it
// is read from m_info on request.
class FakeChannel : public ChannelInfoSource {
public:
    FakeChannel(LogChannelInfoPtr info) : m_info(std::move(info)) {}
    LogChannelInfoPtr currentInfo() const override { return m_info; }
    vorn::Uuid channelIdentifier() const override { return m_info->channelId; }
    LogChannelInfoPtr m_info;
};

TEST(LogChannelInfoTest, BindingTheSourceChannel) {
    const LogChannelInfoPtr source = newInfo();
    // This constructor links the source, which bindSourceChannel requires. An object from newInfo
    // has none and gets the second error below.
    const LogChannelInfoPtr info(new LogChannelInfo(source));
    vorn::RCPtr<FakeChannel> stranger(new FakeChannel(newInfo()));
    try {
        // The stranger's information is not the linked source, so binding is refused. The check
        // after the catch shows that the old link survives the failure.
        info->bindSourceChannel(stranger);
        FAIL();
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String("Invalid source channel fixup"));
    }
    EXPECT_EQ(info->currentSource().get(), source.get());
    vorn::RCPtr<FakeChannel> channel(new FakeChannel(source));
    info->bindSourceChannel(channel);
    // The channel's information replaced by a copy: the bound one follows.
    channel->m_info = LogChannelInfo::cloneBare(*source);
    EXPECT_EQ(info->currentSource().get(), channel->m_info.get());

    const LogChannelInfoPtr unbound = newInfo();
    try {
        unbound->bindSourceChannel(channel);
        FAIL();
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String("Invalid source info in channel fixup routine"));
    }
}

TEST(LogChannelInfoTest, UnitsAndConversion) {
    const LogChannelInfoPtr info = newInfo();
    const vorn::units::UnitID kmh(vorn::String("km/h"), vorn::String("speed"));
    // The result tells whether anything changed, so repeating the call gives false.
    EXPECT_TRUE(info->setFileUnits(kmh));
    EXPECT_FALSE(info->setFileUnits(kmh));
    EXPECT_TRUE(info->setUserUnits(vorn::units::UnitID(vorn::String("mph"), vorn::String("speed"))));
    EXPECT_FALSE(info->setUserUnits(vorn::units::UnitID(vorn::String("mph"), vorn::String("speed"))));
    // The file units are the same as before, but the user's units were still set; clearing them is
    // change enough to return true.
    EXPECT_TRUE(info->setFileUnits(kmh));  // clears the user's units
    EXPECT_TRUE(info->userUnits.unit.empty());
    info->setUserUnits(vorn::units::UnitID(vorn::String("mph"), vorn::String("speed")));
    // "unitless:" stands for no units: both parts of the file units end up empty, and the user's
    // units go with them.
    EXPECT_TRUE(info->setFileUnits(vorn::units::UnitID(vorn::String("unitless:"))));
    EXPECT_TRUE(info->fileUnits.unit.empty());
    EXPECT_TRUE(info->fileUnits.quantity.empty());
    EXPECT_TRUE(info->userUnits.unit.empty());
    // Follows the unit setters: true on a change, false when units, gain and offset are the ones
    // already held.
    EXPECT_TRUE(info->setConversion(kmh, 1.609, 0));
    EXPECT_FALSE(info->setConversion(kmh, 1.609, 0));
}

TEST(LogChannelInfoTest, RateCountAndSingleValues) {
    const LogChannelInfoPtr source = newInfo();
    source->rate = SampleRate::fromMilliseconds(10);
    const LogChannelInfoPtr info(new LogChannelInfo(source));
    // Without OwnData the source's rate counts, fixed at 10 ms, and the Variable set here stays
    // hidden until the flag is set.
    info->rate = SampleRate(SampleRate::Variable);
    EXPECT_TRUE(info->isFixedRate());  // inherited
    info->setFlag(LogChannelInfo::OwnData, true);
    EXPECT_TRUE(info->isVariableRate());
    EXPECT_FALSE(info->isSingleValued());
    info->rate = SampleRate(SampleRate::Constant);
    EXPECT_TRUE(info->isSingleValued());
    // A fixed rate with one sample is a single value too, so the answer depends on both the rate
    // kind and the count. With 9 samples at the same rate it is no longer one.
    info->rate = SampleRate::fromMilliseconds(10);
    info->sampleCount = 1;
    EXPECT_TRUE(info->isSingleValued());
    const LogChannelInfoPtr out = newInfo();
    info->addOutput(out);
    // setSampleCount passes the count on to the outputs; assigning the field, as above, changes
    // just this object.
    info->setSampleCount(9);
    EXPECT_EQ(out->sampleCount, 9u);
    EXPECT_FALSE(info->isSingleValued());
}

TEST(LogChannelInfoTest, CopySettingsAndLoggerTypes) {
    const LogChannelInfoPtr from = newInfo(), to = newInfo();
    from->name = "n";
    from->script = "s";
    from->setFlag(LogChannelInfo::Enabled, false);
    from->setFlag(LogChannelInfo::Concealed, true);
    from->range.set(3, 4);
    from->layout.setRawType(0x84);
    from->filterTaps = 9;
    from->comment = "not a setting that is copied";
    // Name, script, range, layout, filter taps and the Enabled flag arrive, while Concealed, the
    // comment and the identifier stay the target's own. Flags are therefore taken one by one and
    // not as a word; a new flag would have to be copied by name.
    to->copySettingsFrom(*from);
    EXPECT_EQ(to->name, from->name);
    EXPECT_EQ(to->script, from->script);
    EXPECT_FALSE(to->flag(LogChannelInfo::Enabled));
    EXPECT_FALSE(to->flag(LogChannelInfo::Concealed));
    EXPECT_EQ(to->range, from->range);
    EXPECT_EQ(to->layout, from->layout);
    EXPECT_EQ(to->filterTaps, 9);
    EXPECT_TRUE(to->comment.empty());
    EXPECT_NE(to->channelId, from->channelId);

    const LogChannelInfoPtr info = newInfo();
    struct Case {
        int32_t kind, type;
        bool supported;
    };
    // The answer depends on the pair, not on the type alone: 25 passes for kind 1 and fails for
    // kind 4, and 7 does the reverse.
    const Case cases[] = {{1, 25, true}, {1, 31, true}, {4, 25, false}, {4, 21, false}, {1, 21, false},
                          {4, 7, true},  {5, 7, true},  {1, 7, false}};
    for (const Case& c : cases) {
        info->logger.loggerSourceKind = c.kind;
        EXPECT_EQ(info->supportsLoggerType(c.type), c.supported) << c.kind << " " << c.type;
    }
    EXPECT_TRUE(isBeaconLoggerType(28));
    EXPECT_FALSE(isBeaconLoggerType(29));
}

TEST(LogChannelInfoTest, ReadChannelElementBuildsTheStoredChannelAndItsOutputs) {
    // raw_type 130 is 0x82, so the raw size comes out as 2. The units text puts the quantity
    // before the colon, whereas UnitID takes the unit first. 70000 exceeds 65535, so a comcode32
    // cut to 16 bits would be noticed.
    const vorn::String text(
        "<description><channel src_name=\"Boost\" address=\"4660\" size=\"2\" comcode=\"7\" comcode32=\"70000\" "
        "signed=\"1\" units=\"temperature:degC\" raw_type=\"130\">"
        "<output name=\"A\" raw_type=\"0\"/>"
        "<output name=\"B\"><comment>second</comment></output>"
        "</channel></description>");
    const LogChannelInfoPtr stored = newInfo();
    // Set before reading to see what the element overrides: the count of 50 survives and reaches
    // the outputs, while the rate goes from 10 ms to Variable.
    stored->sampleCount = 50;
    stored->rate = SampleRate::fromMilliseconds(10);
    ASSERT_TRUE(stored->readChannelElement(text));
    EXPECT_EQ(stored->name, vorn::String("Boost"));
    EXPECT_EQ(stored->address, 4660);
    EXPECT_EQ(stored->size, 2);
    EXPECT_EQ(stored->comcode, 7);
    EXPECT_EQ(stored->comcode32, 70000u);
    EXPECT_TRUE(stored->flag(LogChannelInfo::Signed));
    EXPECT_TRUE(stored->flag(LogChannelInfo::Raw));
    EXPECT_EQ(stored->fileUnits, vorn::units::UnitID(vorn::String("degC"), vorn::String("temperature")));
    EXPECT_EQ(stored->layout.rawType, 130);
    EXPECT_EQ(stored->layout.rawSize, 2);
    EXPECT_EQ(stored->rate.kind(), SampleRate::Variable);

    ASSERT_EQ(stored->outputs().size(), 2u);
    const LogChannelInfoPtr a = stored->outputs()[0], b = stored->outputs()[1];
    EXPECT_EQ(a->name, vorn::String("A"));
    EXPECT_EQ(a->layout.rawType, 0) << "a zero type takes the stored channel's layout later";
    EXPECT_EQ(b->name, vorn::String("B"));
    EXPECT_EQ(b->comment, vorn::String("second"));
    EXPECT_EQ(b->layout.rawType, 130) << "without a type an output keeps the stored one";
    for (const LogChannelInfoPtr& output : {a, b}) {
        EXPECT_EQ(output->sampleCount, 50u);
        EXPECT_EQ(output->currentSource().get(), stored.get());
    }

    // A text that is no XML changes nothing; one without a channel leaves
    // the outputs empty; "unitless:" leaves no units.
    EXPECT_FALSE(stored->readChannelElement(vorn::String("<description><channel")));
    EXPECT_EQ(stored->outputs().size(), 2u);
    // True means that the text could be parsed, not that a channel was found in it.
    EXPECT_TRUE(stored->readChannelElement(vorn::String("<description/>")));
    EXPECT_TRUE(stored->outputs().empty());
    const LogChannelInfoPtr unitless = newInfo();
    ASSERT_TRUE(unitless->readChannelElement(vorn::String("<d><channel units=\"unitless:\"/></d>")));
    EXPECT_EQ(unitless->fileUnits, vorn::units::UnitID());
}

TEST(LogChannelInfoTest, OutputArchiveCarriesTheSensorKeysWithoutChangingASharedSensor) {
    const LogChannelInfoPtr info = newInfo();
    info->name = vorn::String("Lambda");
    vorn::RCPtr<FakeSensor> sensor(new FakeSensor([](double x) { return x; }));
    sensor->m = 2.5;
    info->setSensorInfo(sensor);
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement output(out, L"output");
        info->serializeOutput(out);
    }
    vorn::String text;
    out.toString(text, false);
    EXPECT_NE(text.ToStdString().find("m=\"2.5\""), std::string::npos) << text.ToStdString();

    const LogChannelInfoPtr back = newInfo();
    vorn::RCPtr<FakeSensor> shared(new FakeSensor([](double x) { return x; }));
    back->setSensorInfo(shared);
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    {
        vorn::ArchiveElement output(in, L"output");
        ASSERT_TRUE(output.entered());
        // The sensor's keys are loaded into a clone, which then takes the place of the shared one.
        // Others that hold the same sensor see no change, which is why the pointers differ below.
        back->serializeOutput(in);
    }
    EXPECT_EQ(back->name, vorn::String("Lambda"));
    // sensorInfoRef yields the base type; the cast reaches m and also proves that the clone kept
    // its concrete type.
    const auto* read = dynamic_cast<const FakeSensor*>(back->sensorInfoRef().get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m, 2.5);
    EXPECT_NE(read, shared.get());
    EXPECT_EQ(shared->m, 1.0) << "the shared sensor stays as it was";
}

// Shows a value as its format text and the number.
class EchoFormatter : public SampleFormatter {
public:
    // Keeps the format text without interpreting it, so a result shows which text the maker was
    // given.
    explicit EchoFormatter(vorn::String format) : m_format(std::move(format)) {}
    // Joins the format text and the value cut to a whole number: "%.2f" with 2.0 gives "%.2f|2",
    // and 2.9 would give the same. Meant for values from zero up, since the cast goes to unsigned.
    vorn::String format(const Var& value) const override { return m_format + vorn::String("|") + vorn::String::number(unsigned(value.toDouble())); }

private:
    vorn::String m_format;
};

TEST(LogChannelInfoTest, FormatStringMakesItsFormatterThroughTheInstalledMaker) {
    const LogChannelInfoPtr info = newInfo();
    info->setFormatString(vorn::String("%.2f"));
    EXPECT_FALSE(info->formatter()) << "no maker installed";
    int made = 0;
    // Installed for the class, not for one object. The lambda counts its calls through a reference
    // to made.
    LogChannelInfo::setUserFormatterMaker([&made](const vorn::String& text) {
        ++made;
        return SampleFormatterPtr(new EchoFormatter(text));
    });
    // The text equals the one already stored, yet setting it again is what brings the formatter.
    // Skipping equal texts in setFormatString would leave the object without one.
    info->setFormatString(vorn::String("%.2f"));
    ASSERT_TRUE(info->formatter());
    EXPECT_EQ(info->formatter()->format(Var(2.0)), vorn::String("%.2f|2"));
    EXPECT_EQ(LogChannelInfo::cloneBare(*info)->formatter().get(), info->formatter().get()) << "copies share it";
    info->setFormatString(vorn::String());
    EXPECT_FALSE(info->formatter());
    // Checked before the description is loaded, as that load calls the maker once more.
    EXPECT_EQ(made, 1) << "an empty text makes none";

    // A description read with a format text has its formatter.
    const LogChannelInfoPtr read = newInfo();
    loadDescription(*read, vorn::String("<output format_str=\"%d rpm\"/>"));
    ASSERT_TRUE(read->formatter());
    EXPECT_EQ(read->formatter()->format(Var(3.0)), vorn::String("%d rpm|3"));
    // The maker refers to the local made, which ends with this test, and it would otherwise stay
    // installed for later tests.
    LogChannelInfo::setUserFormatterMaker({});
}

TEST(LogChannelInfoTest, ValueLayoutTextDescribesTheRawField) {
    struct Case {
        Arithmetic arithmetic;
        vorn::Swizzle swizzle;
        Endian endian;
        uint8_t bitLength, bitStart;
        uint64_t bitmask;
        int16_t shift;
        const char* expected;
    };
    const vorn::Swizzle none = vorn::kSwizzleUnset;
    const vorn::Swizzle identity4{0, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF};
    // Unset parts add nothing, nor do Retain, a bit length of 0 or a shift of 0. Swizzle bytes are
    // listed highest place first. The mask is padded to 2, 4, 8 or 16 digits, the smallest that
    // holds it: 0x1FF becomes 0x01FF and 0x10000 becomes 0x00010000. A negative shift is written
    // as >> with its size, a positive one as <<.
    const Case cases[] = {
        {Arithmetic::NotSet, none, Endian::NotSet, 0, 0, 0, 0, ""},
        {Arithmetic::Signed, identity4, Endian::Swap, 12, 4, 0, 0, " signed, bytes[3 2 1 0], swapped, 12 bits, bit offset: 4"},
        {Arithmetic::Float, none, Endian::Retain, 0, 0, 0, 0, " float"},
        {Arithmetic::Unsigned, none, Endian::NotSet, 0, 0, 0x1F, -3, " unsigned, mask: 0x1F, shift: >> 3"},
        {Arithmetic::NotSet, none, Endian::NotSet, 0, 0, 0x1FF, 2, ", mask: 0x01FF, shift: << 2"},
        {Arithmetic::NotSet, none, Endian::NotSet, 0, 0, 0xabc, 0, ", mask: 0x0ABC"},
        {Arithmetic::NotSet, none, Endian::NotSet, 0, 0, 0x10000, 0, ", mask: 0x00010000"},
        {Arithmetic::NotSet, none, Endian::NotSet, 0, 0, 0x100000000ull, 0, ", mask: 0x0000000100000000"},
    };
    for (const Case& c : cases) {
        const LogChannelInfoPtr info = newInfo();
        info->layout.arithmetic = c.arithmetic;
        info->layout.swizzle = c.swizzle;
        info->layout.endian = c.endian;
        info->layout.bitLength = c.bitLength;
        info->layout.bitStart = c.bitStart;
        info->layout.bitmask = c.bitmask;
        info->layout.bitShift = c.shift;
        EXPECT_EQ(info->valueLayoutText(), vorn::String(c.expected));
        // Concealing replaces the whole text, even the empty one of the first row, so the stars do
        // not tell whether a layout is set.
        info->setFlag(LogChannelInfo::Concealed, true);
        EXPECT_EQ(info->valueLayoutText(), vorn::String("***"));
    }
}

TEST(LogChannelInfoTest, ModelTraitsShowTheNameOnly) {
    vorn::DequeModel<LogChannelInfoPtr, LogChannelInfoModelTraits> model;
    const LogChannelInfoPtr first = newInfo(), second = newInfo();
    first->name = vorn::String("RPM");
    second->name = vorn::String("Boost");
    model.items = {first, second};
    EXPECT_EQ(model.columnCount(vorn::ModelIndex()), 1);
    EXPECT_EQ(model.text(vorn::ModelIndex(1, 0), vorn::DisplayRole), vorn::String("Boost"));
    for (const int role : {int(vorn::ToolTipRole), int(vorn::DescriptionRole), int(vorn::UserTextRole)})
        EXPECT_TRUE(model.text(vorn::ModelIndex(0, 0), role).empty()) << role;
}

TEST(LogChannelInfoTest, SetUpListsFindRemoveAndSortByName) {
    auto named = [](const char* name) {
        const LogChannelInfoPtr info = newInfo();
        info->name = vorn::String(name);
        return info;
    };
    const LogChannelInfoPtr rpm = named("RPM"), boost = named("boost"), lambda = named("Lambda"), rp = named("rp");
    // Both lists hold pointers to the same records, so a removal from one has to leave the other
    // alone.
    LogChannelInfoListModel inputs, logged;
    std::vector<std::pair<int, int>> removed;
    int changes = 0, layouts = 0, inserted = 0;
    inputs.rowsRemoved->connect([&](const vorn::ModelIndex&, int a, int b) { removed.emplace_back(a, b); });
    inputs.rowsInserted->connect([&](const vorn::ModelIndex&, int, int) { ++inserted; });
    inputs.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++changes; });
    inputs.layoutChanged->connect([&] { ++layouts; });

    // Sorting fewer than two rows announces nothing.
    inputs.sortByName(LogInfoAscending);
    inputs.append(rpm);
    inputs.sortByName(LogInfoDescending);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(layouts, 0);

    // The rows are now RPM, boost, RPM, Lambda, rp, with one and the same RPM record at 0 and 2.
    for (const LogChannelInfoPtr& info : {boost, rpm, lambda, rp}) inputs.append(info);
    logged.append(rpm);
    logged.append(boost);

    EXPECT_EQ(inputs.find(vorn::String("rpm"), vorn::DisplayRole, false).row(), 0);
    EXPECT_EQ(inputs.find(vorn::String("rpm"), vorn::DisplayRole, true).row(), -1);
    EXPECT_EQ(inputs.find(vorn::String("rp"), vorn::DisplayRole, true).row(), 4);
    EXPECT_EQ(LogChannelInfoListModel().find(vorn::String("rpm"), vorn::DisplayRole, false).row(), -1);

    // Both rows of RPM go from this list as one range; the other list keeps it.
    inputs.removeRecord(rpm);
    ASSERT_EQ(inputs.count(), 3);
    // The record stood at rows 0 and 2, and one signal reports 0 to 1: two rows counted from the
    // first hit. Listeners get a single call for the whole removal.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(logged.count(), 2);
    EXPECT_EQ(logged.items[0].get(), rpm.get());
    // An equal copy is another record.
    const LogChannelInfoPtr copy(new LogChannelInfo(*boost));
    // Records are matched by pointer, so a copy made from boost removes nothing.
    inputs.removeRecord(copy);
    EXPECT_EQ(inputs.count(), 3);

    // "rp" sorts before "RPM"-like longer names and "boost" before "Lambda",
    // whatever the case.
    inputs.append(named("RPM2"));
    // By plain character codes the upper-case names would lead: Lambda, RPM2, boost, rp. Ignoring
    // case puts boost first.
    inputs.sortByName(LogInfoAscending);
    std::vector<vorn::String> names;
    for (const LogChannelInfoPtr& info : inputs.items) names.push_back(info->name);
    EXPECT_EQ(names, (std::vector<vorn::String>{vorn::String("boost"), vorn::String("Lambda"), vorn::String("rp"),
                                               vorn::String("RPM2")}));
    inputs.sortByName(LogInfoDescending);
    EXPECT_EQ(inputs.items.front()->name, vorn::String("RPM2"));
    // One for each of the two sorts; the clear below adds the third.
    EXPECT_EQ(layouts, 2);

    // A copy of a list holds the same records.
    const LogChannelInfoListModel copied(logged);
    EXPECT_EQ(copied.items[1].get(), boost.get());

    inputs.clear();
    EXPECT_EQ(inputs.count(), 0);
    EXPECT_EQ(layouts, 3);

    LogSensorInfoListModel sensors;
    vorn::RCPtr<LogSensorInformation> map(new LogSensorInformation());
    map->name = vorn::String("MAP sensor");
    // Makes a second counting pointer from the raw one, which works because the count lives in the
    // object itself; map and the list then share ownership.
    sensors.append(vorn::RCPtr<LogSensorInfo>(map.get()));
    EXPECT_EQ(sensors.text(vorn::ModelIndex(0, 0), vorn::DisplayRole), vorn::String("MAP sensor"));
    EXPECT_TRUE(sensors.text(vorn::ModelIndex(0, 0), vorn::ToolTipRole).empty());
    EXPECT_EQ(sensors.find(vorn::String("map SENSOR"), vorn::DisplayRole, false).row(), 0);
}

}  // namespace
}  // namespace yev
