// The conversion over pairs of definitions built in code, with real
// calibrations: the matchers, each site converter with its remarks, the
// passes' bookkeeping lists, the ignore flags and aspects, the alias
// warning, security and the whole-calibration conversion.

#include "app/base/conversion/CalibrationConverter.h"

#include "app/base/conversion/CalibrationComparer.h"

#include "app/base/browser/ItemMatching.h"
#include "app/base/conversion/SiteConverters.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using vorn::String;
using vorncom::CalibrationConverter;
using vorncom::MetaObject;

namespace {

// One half of a conversion: a definition under construction plus the calibration made from it.
// Tests add items first and then call finish(); until then calibration is null, and raw() and
// setRaw() need it. A test builds two of these and converts one into the other.
struct Side {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    editors_test::RpmAndLoad inputs;

    // The name doubles as the version in the identity, so Side(L"From") and Side(L"To") are
    // different versions of "RX", while two sides built with one name share an identity. Tests of
    // the same-version path use that, or store a common identity afterwards.
    explicit Side(const wchar_t* name) {
        definition->setName(String(name));
        // Another version per side: values are converted, not copied.
        definition->storeIdentity(vorncom::EcuIdentity::fromNameAndVersion(String(L"RX"), String(name)));
        editors_test::addMainAndRam(*definition);
        inputs = editors_test::addRpmAndLoad(*definition);
    }
    // Adds a one-byte scalar at the address. Tests that need another width replace the data
    // reference afterwards, before values are written.
    vorncom::Option* option(const wchar_t* name, uint32_t address) {
        return static_cast<vorncom::Option*>(
            definition->options().append(new vorncom::Option(definition.get(), String(name), {address, 1, 0})));
    }
    // Breakpoints run 1000, 2000, 3000 and so on, one per site. A 4-site and a 7-site table
    // therefore share their first four breakpoints but end at different ones, which matters when
    // reading the resampling expectations.
    vorncom::Table* table(const wchar_t* name, uint32_t address, int sites) {
        std::vector<double> breakpoints;
        for (int i = 0; i < sites; ++i) breakpoints.push_back(1000.0 * (i + 1));
        return editors_test::addCurveTable(*definition, inputs, name, address, breakpoints);
    }
    // Call this once the items are in place. It zeroes 0x1000 to 0x13FF, the 1024 bytes in which
    // the tests place their items, so a value no test has set reads as 0 and an untouched target
    // can be told from a written one.
    void finish() {
        calibration = vorncom::Calibration::create(definition.get());
        std::vector<uint8_t> blank(1024, 0);
        calibration->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
    }
    // A negative site means a scalar and reads through the empty index; zero or more picks one
    // element along a single axis. There is no form for maps here: those go through realOf() and
    // setReal().
    int raw(const MetaObject* object, int site = -1) const {
        if (site < 0) return int(object->getRaw(vorncom::SiteIndex::empty(), nullptr, calibration.get()).toInt());
        const uint32_t at[1] = {uint32_t(site)};
        return int(object->getRaw(vorncom::SiteIndex(at, 1), nullptr, calibration.get()).toInt());
    }
    void setRaw(const MetaObject* object, int value, int site = -1) {
        // For site -1 this holds 0xFFFFFFFF, which is harmless because the empty index is chosen
        // below. The array is a local that outlives the whole call, so the index may point into
        // it.
        const uint32_t at[1] = {uint32_t(site)};
        EXPECT_TRUE(object->setRaw(vorncom::Var(value),
                                   site < 0 ? vorncom::SiteIndex::empty() : vorncom::SiteIndex(at, 1), 2,
                                   calibration.get()))
            << object->name();
    }
};

// One pass of raw copies from one side into the other.
void rawPass(CalibrationConverter& converter, vorncom::ItemKind kind, Side& from, Side& to,
             const vorncom::VynItemMatcher& matcher, bool aliasCheck = true,
             vorncom::CalibrationAspectSet* sourceAspect = nullptr) {
    // makeContext takes the destination first and the source second, the reverse of this helper's
    // own from, to order. Swapping them would convert the target back into the source.
    vorncom::ConversionContext c = converter.makeContext(to.calibration.get(), from.calibration.get(), &matcher);
    c.aliasCheck = aliasCheck;
    c.sourceAspect = sourceAspect;
    vorncom::ConversionRule rule;
    // With rawCopy set, stored numbers are carried over as they are, so the expectations of the
    // tests using this helper are raw values and need no scaling.
    rule.rawCopy = true;
    converter.convertPass(kind, rule, c);
}

// Keeps the list's order, so comparing the result with a literal vector checks the order in which
// items were recorded as well as which ones they are.
std::vector<String> namesOf(const CalibrationConverter::ItemList& list) {
    std::vector<String> out;
    for (const MetaObject* object : list) out.push_back(object->name());
    return out;
}

}  // namespace

// Three target options cover the three outcomes: Idle has a partner, Traction has none, and Boost
// has one but carries the ignore flag. On the source side Launch is the one left over. Each block
// uses a fresh converter, because the lists build up over a converter's passes, but the
// calibrations are shared and keep what earlier blocks wrote.
TEST(ConversionPasses, ListsSayWhatWasConvertedAssignedAndIgnored) {
    Side from(L"From"), to(L"To");
    vorncom::Option* idleFrom = from.option(L"Idle", 0x1010);
    from.option(L"Launch", 0x1011);
    vorncom::Option* boostFrom = from.option(L"Boost", 0x1012);
    vorncom::Option* idleTo = to.option(L"Idle", 0x1020);
    to.option(L"Traction", 0x1021);
    vorncom::Option* boostTo = to.option(L"Boost", 0x1022);
    // Only the target's Boost is flagged, yet the pair is expected in both skipped lists: one
    // flagged side is enough to leave out both.
    boostTo->setFlag(vorncom::EcuObject::kFlagIgnoreInCompare, true);
    from.finish();
    to.finish();
    // Non-zero values that differ from each other, so that a target of 0 means "not written" and a
    // mix-up between Idle and Boost would show.
    from.setRaw(idleFrom, 7);
    from.setRaw(boostFrom, 9);

    const vorncom::VynNameMatcher byName;
    {
        CalibrationConverter converter;
        rawPass(converter, vorncom::ItemKind::Options, from, to, byName);
        EXPECT_EQ(namesOf(converter.convertedDest), (std::vector<String>{String(L"Idle")}));
        EXPECT_EQ(namesOf(converter.unassignedDest), (std::vector<String>{String(L"Traction")}));
        EXPECT_EQ(namesOf(converter.skippedDest), (std::vector<String>{String(L"Boost")}))
            << "only the target is flagged: ignored while the flags are honoured";
        EXPECT_EQ(namesOf(converter.skippedSource), (std::vector<String>{String(L"Boost")}));
        EXPECT_EQ(namesOf(converter.usedSource), (std::vector<String>{String(L"Idle")}));
        EXPECT_EQ(namesOf(converter.unusedSource), (std::vector<String>{String(L"Launch")}));
        EXPECT_EQ(to.raw(idleTo), 7);
        EXPECT_EQ(to.raw(boostTo), 0);

        // A second pass over the same lists adds nothing twice.
        rawPass(converter, vorncom::ItemKind::Options, from, to, byName);
        // The pairs are matched again on the second pass, so this holds only if an item is entered
        // in a list at most once.
        EXPECT_EQ(converter.convertedDest.size(), 1u);
        EXPECT_EQ(converter.unusedSource.size(), 1u);
    }
    {
        CalibrationConverter converter;
        // Turning the flags off makes Boost an ordinary pair: it moves from the skipped to the
        // converted list, after Idle as in the definition, and its 9 reaches the target for the
        // first time.
        converter.skipIgnoredItems = false;
        rawPass(converter, vorncom::ItemKind::Options, from, to, byName);
        EXPECT_EQ(namesOf(converter.convertedDest), (std::vector<String>{String(L"Idle"), String(L"Boost")}));
        EXPECT_TRUE(converter.skippedDest.empty());
        EXPECT_EQ(to.raw(boostTo), 9) << "the flag is not honoured";
    }
    {
        // A source filter without Boost: the pair is ignored though it matched.
        CalibrationConverter converter;
        // The flags stay off here so that the aspect filter is the one reason left for skipping
        // Boost. The target's Boost still holds 9 from the block before, which is why this block
        // checks the lists and not the value.
        converter.skipIgnoredItems = false;
        vorncom::CalibrationAspect filter;
        filter.add(7, String(L"Idle"));
        vorncom::CalibrationAspectSet aspects;
        aspects.aspects().push_back(filter);
        rawPass(converter, vorncom::ItemKind::Options, from, to, byName, true, &aspects);
        EXPECT_EQ(namesOf(converter.skippedSource), (std::vector<String>{String(L"Boost")}));
        EXPECT_EQ(namesOf(converter.convertedDest), (std::vector<String>{String(L"Idle")}));
    }
    {
        // Every pass of kind 12 over definitions without a data stream adds nothing.
        CalibrationConverter converter;
        rawPass(converter, vorncom::ItemKind::DataStream, from, to, byName);
        EXPECT_TRUE(converter.convertedDest.empty() && converter.unassignedDest.empty() &&
                    converter.unusedSource.empty());
    }
}

// Four source sites go into six target sites by raw copy. Nothing is interpolated: sites 0 to 3
// take 10 to 13 one to one, and the two extra sites repeat the last source element.
TEST(ConversionPasses, RawCopiesWriteEveryDestinationSiteAndAxisChangesAreReported) {
    Side from(L"From"), to(L"To");
    vorncom::Table* shortFrom = from.table(L"Spark", 0x1100, 4);
    vorncom::Table* longTo = to.table(L"Spark", 0x1100, 6);
    from.finish();
    to.finish();
    for (int i = 0; i < 4; ++i) from.setRaw(shortFrom, 10 + i, i);
    // Sites 4 and 5 get values of their own beforehand. Ending up with 13 then proves that they
    // were written; without this a skipped site would merely show the 0 from finish().
    to.setRaw(longTo, 55, 4);
    to.setRaw(longTo, 66, 5);
    const vorncom::VynNameMatcher byName;
    CalibrationConverter converter;
    std::vector<String> messages;
    converter.messages.connect([&](const String& text) { messages.push_back(text); });
    rawPass(converter, vorncom::ItemKind::Tables, from, to, byName);
    EXPECT_EQ(namesOf(converter.convertedDest), (std::vector<String>{String(L"Spark")}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(to.raw(longTo, i), 10 + i);
    // Every destination site is written: past the source's sites the
    // definition model reads the source's last element.
    EXPECT_EQ(to.raw(longTo, 4), 13);
    EXPECT_EQ(to.raw(longTo, 5), 13);
    // The whole message list is compared, so the change of size has to be reported once for the
    // table and not once per site, and no alias remark may join it although the alias check is on.
    EXPECT_EQ(messages,
              (std::vector<String>{String(L"Dimensions changed when converting Table \"Spark\" to Table \"Spark\"")}));
}

// Alpha and Beta are separate in the source but lie on the same bytes in the target, so whichever
// is converted last decides what both hold. The three blocks build on each other: each starts from
// the target bytes the previous one left.
TEST(ConversionPasses, AnAliasConflictIsReportedOnceNamingTheSecondTableFirst) {
    Side from(L"From"), to(L"To");
    vorncom::Table* aFrom = from.table(L"Alpha", 0x1100, 4);
    vorncom::Table* bFrom = from.table(L"Beta", 0x1200, 4);
    // In the target the two tables share their memory.
    to.table(L"Alpha", 0x1100, 4);
    vorncom::Table* bTo = to.table(L"Beta", 0x1100, 4);
    from.finish();
    to.finish();
    // Alpha is filled with 1 and Beta with 2, so the second conversion has to change bytes that
    // the first has just written. That is the condition for the warning.
    for (int i = 0; i < 4; ++i) {
        from.setRaw(aFrom, 1, i);
        from.setRaw(bFrom, 2, i);
    }
    const vorncom::VynNameMatcher byName;
    {
        CalibrationConverter converter;
        std::vector<String> messages;
        converter.messages.connect([&](const String& text) { messages.push_back(text); });
        rawPass(converter, vorncom::ItemKind::Tables, from, to, byName);
        // An ASSERT, because the next check indexes messages[0] and would read past the end of an
        // empty vector.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  String(L"Alias conflict: Table \"Beta\" is aliased with Table \"Alpha\", which had different "
                         L"conversion results."));
        // Beta comes second in the definition, so its 2 replaces Alpha's 1 in the shared bytes.
        EXPECT_EQ(to.raw(bTo, 0), 2);
        EXPECT_GT(converter.changeCount, 0u);
    }
    {
        // Values equal to those in the target change nothing: no warning.
        CalibrationConverter converter;
        std::vector<String> messages;
        converter.messages.connect([&](const String& text) { messages.push_back(text); });
        // Alpha now holds 2 as well. The shared target bytes are already 2 from the first block,
        // so neither table changes them, and an overlap alone gives no cause for a warning.
        for (int i = 0; i < 4; ++i) from.setRaw(aFrom, 2, i);
        rawPass(converter, vorncom::ItemKind::Tables, from, to, byName);
        // The call to front() is made only when the check fails, since gtest evaluates the
        // streamed text on failure alone. It is thus never reached with an empty vector.
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(converter.convertedDest.size(), 2u);
    }
    {
        // Without the alias check nothing is said at all.
        CalibrationConverter converter;
        std::vector<String> messages;
        converter.messages.connect([&](const String& text) { messages.push_back(text); });
        // Beta is set to 3 against Alpha's 2 to bring the conflict back. Otherwise the silence
        // expected below would follow from equal values and say nothing about the aliasCheck
        // switch.
        for (int i = 0; i < 4; ++i) from.setRaw(bFrom, 3, i);
        rawPass(converter, vorncom::ItemKind::Tables, from, to, byName, false);
        EXPECT_TRUE(messages.empty());
    }
}

namespace {

// Builds an index from a braced list; an empty list stands for a scalar. The index is made over a
// buffer shared by all calls on the thread, and the next call refills it, so use the result within
// the same expression, as the helpers below do, and do not hold two at once.
vorncom::SiteIndex at(std::initializer_list<uint32_t> indices) {
    static thread_local std::vector<uint32_t> storage;
    storage.assign(indices);
    return storage.empty() ? vorncom::SiteIndex::empty() : vorncom::SiteIndex(storage.data(), int(storage.size()));
}

// Reads the value in real units, after the item's scaling, where Side::raw() gives the stored
// number. Indices are in axis order, {x, y} for a map, and are left out for a scalar.
double realOf(const MetaObject* item, vorncom::ICalibration* calibration, std::initializer_list<uint32_t> indices = {}) {
    vorncom::Var real;
    item->getReal(real, at(indices), nullptr, calibration);
    return real.toDouble();
}

// Stores a real value through the item's own scaling. A refused write fails the test under the
// item's name but does not stop it, so later mismatches may be consequences of that first failure.
void setReal(const MetaObject* item, vorncom::ICalibration* calibration, double value,
             std::initializer_list<uint32_t> indices = {}) {
    EXPECT_TRUE(item->setReal(vorncom::Var(value), at(indices), 0x1f, calibration)) << item->name();
}

// Converts one pair with the converter choice and returns the remarks.
std::vector<String> convertPair(Side& from, MetaObject* source, Side& to, MetaObject* dest,
                                const vorn::String& function = vorn::String(), bool raw = false) {
    // The pair is put into the context by hand, so source and dest need not match by name and the
    // converter's search and lists play no part. Dimensions are checked before the conversion, as
    // separate steps, and the remarks of both are collected in the order they were made.
    CalibrationConverter converter;
    std::vector<String> remarks;
    converter.messages.connect([&](const String& text) { remarks.push_back(text); });
    // The context is given the address of this matcher, so it has to live until the conversion
    // below is over.
    const vorncom::VynNameMatcher byName;
    vorncom::ConversionContext c = converter.makeContext(to.calibration.get(), from.calibration.get(), &byName);
    c.destItem = dest;
    c.sourceItem = source;
    vorncom::ConversionRule rule;
    rule.function = function;
    vorncom::checkDimensions(c);
    if (raw)
        vorncom::convertItemRaw(c);
    else
        vorncom::convertItem(rule, c);
    return remarks;
}

}  // namespace

// Matchers are tried directly on pairs, without a converter. Options share addresses across the
// two definitions on purpose, so that name, layout and memory can agree or disagree independently:
// "Spark" and "Other" have the same memory under two names, while the two "Boost" options have one
// name and two sizes.
TEST(ItemMatchers, PairItemsByNameOldNamesLayoutMemoryAndProfiles) {
    Side a(L"A"), b(L"B");
    vorncom::Option* idle = a.option(L"Idle Speed", 0x1010);
    vorncom::Option* idleLower = b.option(L"IDLE speed", 0x1010);
    vorncom::Option* renamed = b.option(L"Rev Limit", 0x1011);
    vorncom::Option* limiter = a.option(L"Limiter", 0x1011);
    vorncom::Option* wide = b.option(L"Boost", 0x1012);
    // Widened to two bytes at the same address: still a match by name, but neither by layout nor
    // by memory.
    wide->setDataRef(vorncom::EcuDataRef{0x1012, 2, 0});
    vorncom::Option* boost = a.option(L"Boost", 0x1012);
    vorncom::Table* spark = a.table(L"Spark", 0x1100, 4);
    vorncom::Table* longer = b.table(L"Spark", 0x1100, 5);
    vorncom::Table* same = b.table(L"Other", 0x1100, 4);
    const vorncom::VynNameMatcher byName;
    // Wraps the name matcher and adds a layout condition, so a pair has to pass both. It refers to
    // byName, which is declared first and therefore outlives it.
    const vorncom::BinaryCompatibleVynItemMatcher binary(byName);
    const vorncom::VynDataRefMatcher byMemory;
    struct Case {
        const char* what;
        const vorncom::VynItemMatcher* matcher;
        const MetaObject* first;
        const MetaObject* second;
        bool matches;
    };
    // The same pairs recur under different matchers: Spark with 4 and 5 sites matches by name but
    // not under the binary rule, and Boost fails both the binary and the memory rule because of
    // its second byte.
    const Case cases[] = {
        {"names differing in case", &byName, idle, idleLower, true},
        {"another name", &byName, limiter, renamed, false},
        {"an extra breakpoint, same name", &byName, spark, longer, true},
        {"binary: an extra breakpoint", &binary, spark, longer, false},
        {"binary: a widened element type", &binary, boost, wide, false},
        {"binary: same layout", &binary, limiter, limiter, true},
        {"memory: same address, size and extension", &byMemory, spark, same, true},
        {"memory: same address, another size", &byMemory, boost, wide, false},
        {"memory: another address", &byMemory, idle, limiter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.matcher->matches(c.first, c.second), c.matches);
    }
    // Added only after the loop, since the case "another name" needs Limiter and Rev Limit to be
    // strangers. The old name is in lower case, so the checks below also show that old names are
    // compared without regard to case.
    renamed->addAlias(String(L"limiter"));
    EXPECT_TRUE(byName.matches(limiter, renamed)) << "the first's name among the second's old names";
    EXPECT_TRUE(byName.matches(renamed, limiter)) << "and the other way round";
    // Both options are one byte wide, so once the old name makes the names agree the layout
    // condition is met too.
    EXPECT_TRUE(binary.matches(limiter, renamed));

    // Profile lists: -3 passes nothing, empty and -2 pass everything.
    idle->profileList() = {4};
    // One profile list with the answers for two items: idle, which has profile 4, and limiter,
    // which has no profile.
    struct ProfileCase {
        std::vector<int32_t> list;
        bool admitsProfiled;
        bool admitsPlain;
    };
    // From the last four rows: -1 admits items without a profile only, a number admits the items
    // that carry it, and in {-3, 4} the 4 still counts although -3 alone admits nothing.
    const ProfileCase profileCases[] = {
        {{-3}, false, false}, {{}, true, true}, {{-2}, true, true}, {{-1}, false, true}, {{4}, true, false}, {{-3, 4}, true, false},
    };
    for (const ProfileCase& c : profileCases) {
        SCOPED_TRACE(testing::PrintToString(c.list));
        EXPECT_EQ(vorncom::VynNameAndProfileMatcher::inProfiles(idle, c.list), c.admitsProfiled);
        EXPECT_EQ(vorncom::VynNameAndProfileMatcher::inProfiles(limiter, c.list), c.admitsPlain);
    }
    // Each list belongs to a definition: items of a need profile 4, items of b must have none. The
    // matcher finds out which side an item is on from its definition, so the order of the two
    // arguments does not matter.
    const vorncom::VynNameAndProfileMatcher profiled(a.definition.get(), {4}, b.definition.get(), {-1});
    EXPECT_TRUE(profiled.matches(idle, idleLower));
    EXPECT_TRUE(profiled.matches(idleLower, idle)) << "either side first";
    // By name these two match since the old name was added above, so it is the profile list that
    // turns the pair down.
    EXPECT_FALSE(profiled.matches(limiter, renamed)) << "Limiter has no profile 4";
    EXPECT_FALSE(profiled.matches(idle, idle)) << "both of one definition";
}

// The resampled cases go by position and not by breakpoint value. For 16 sites into 31, target
// site i reads source position i * 15 / 30: site 1 reads 0.5, halfway between 0 and 10, giving 5,
// and site 29 reads 14.5, giving 145. End sites meet end sites, although the breakpoints end at
// 16000 and 31000.
TEST(SiteConverters, ResampleCopyAndReshapeValuesWithTheirRemarks) {
    struct Case {
        const char* what;
        int sourceSites;  // 0: a scalar option
        int destSites;
        const wchar_t* destName;
        std::vector<std::pair<uint32_t, double>> expected;  // destination site, real value
        std::vector<const wchar_t*> remarks;
    };
    // Source values: site i holds 10 * i (+ 5 for a scalar).
    const Case cases[] = {
        {"16 sites into 31", 16, 31, L"Spark", {{0, 0.0}, {1, 5.0}, {2, 10.0}, {29, 145.0}, {30, 150.0}},
         {L"Dimensions changed when converting Table \"Spark\" to Table \"Spark\""}},
        {"equal sites copy real values", 4, 4, L"Spark", {{0, 0.0}, {3, 30.0}}, {}},
        {"a 1-site axis reads index 0", 4, 1, L"Spark", {{0, 0.0}},
         {L"Dimensions changed when converting Table \"Spark\" to Table \"Spark\""}},
        {"tooth control is not resampled", 4, 7, L"TOOTH Control", {{0, 0.0}, {1, 10.0}, {3, 30.0}, {6, 30.0}},
         {L"Dimensions changed when converting Table \"TOOTH Control\" to Table \"TOOTH Control\""}},
        {"a scalar fills a table", 0, 3, L"Spark", {{0, 5.0}, {1, 5.0}, {2, 5.0}},
         {L"Axis count changed when converting Option \"Spark\" to Table \"Spark\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Side from(L"From"), to(L"To");
        MetaObject* source = nullptr;
        if (c.sourceSites)
            source = from.table(c.destName, 0x1100, c.sourceSites);
        else {
            // With a multiplier of 0.5 the real value 5.0 is stored as raw 10. A conversion that
            // copied the raw number would not produce the 5.0 expected at each site.
            vorncom::Option* option = from.option(c.destName, 0x1100);
            option->setMultiplier(vorncom::Var(0.5));
            source = option;
        }
        MetaObject* dest = to.table(c.destName, 0x1100, c.destSites);
        from.finish();
        to.finish();
        if (c.sourceSites)
            for (int i = 0; i < c.sourceSites; ++i) setReal(source, from.calibration.get(), 10.0 * i, {uint32_t(i)});
        else
            setReal(source, from.calibration.get(), 5.0);
        // Sides are rebuilt for each case, so the target starts from zeros and the remarks belong
        // to this pair alone.
        const std::vector<String> remarks = convertPair(from, source, to, dest);
        for (const auto& [site, value] : c.expected)
            EXPECT_DOUBLE_EQ(realOf(dest, to.calibration.get(), {site}), value) << "site " << site;
        std::vector<String> expectedRemarks(c.remarks.begin(), c.remarks.end());
        EXPECT_EQ(remarks, expectedRemarks);
    }

    // A table into a scalar takes the table's first element.
    Side from(L"From"), to(L"To");
    vorncom::Table* table = from.table(L"Warmup", 0x1100, 4);
    vorncom::Option* scalar = to.option(L"Warmup", 0x1100);
    scalar->setMultiplier(vorncom::Var(0.1));
    // Two bytes wide with a factor of 0.1, so that the 7.0 of the first element is stored as 70.
    // The other elements hold 8, 9 and 10, which makes a wrong choice of element or an average
    // visible.
    scalar->setDataRef(vorncom::EcuDataRef{0x1100, 2, 0});
    from.finish();
    to.finish();
    for (int i = 0; i < 4; ++i) setReal(table, from.calibration.get(), 7.0 + i, {uint32_t(i)});
    convertPair(from, table, to, scalar);
    EXPECT_DOUBLE_EQ(realOf(scalar, to.calibration.get()), 7.0);
}

TEST(SiteConverters, ExchangedAxesFollowTheirBreakpointTables) {
    // Both versions have the breakpoint tables "RpmAxis" (4 sites) and
    // "LoadAxis" (3 sites); the map's axes changed places.
    Side from(L"From"), to(L"To");
    // Both definitions get the tables in the same order, so position 0 is RpmAxis and position 1
    // is LoadAxis on either side. The axes below refer to them by position, so changing this order
    // changes which table an axis uses.
    for (Side* side : {&from, &to}) {
        side->table(L"RpmAxis", 0x1000, 4);
        side->table(L"LoadAxis", 0x1010, 3);
    }
    // Makes a map whose axes take their breakpoints from the given tables. The map is created with
    // one site per axis, and the counts are then set to the length of the chosen table; sites[] is
    // indexed by table position and must agree with the tables added above.
    const auto mapOver = [](Side& side, int xTable, int yTable) {
        vorncom::Map* map = editors_test::addSizedMap(*side.definition, side.inputs, L"Fuel", 0x1100, 1, 1);
        const int sites[2] = {4, 3};
        map->xAxis().setKind(vorncom::Axis::kLegacyTable);
        map->xAxis().setSourceIndex(xTable);
        map->xAxis().setCount(sites[xTable]);
        map->yAxis().setKind(vorncom::Axis::kLegacyTable);
        map->yAxis().setSourceIndex(yTable);
        map->yAxis().setCount(sites[yTable]);
        return map;
    };
    // The source has RPM on x and load on y, 4 by 3; the target has them the other way round, 3 by
    // 4. Both have the same number of cells, so a conversion blind to the exchange would still
    // fill the map, but with values in the wrong places.
    vorncom::Map* source = mapOver(from, 0, 1);
    vorncom::Map* dest = mapOver(to, 1, 0);
    from.finish();
    to.finish();
    // These stop the test if an axis did not take up its table's length, because the loops below
    // rely on 4 and 3 sites.
    ASSERT_EQ(source->xAxis().siteCount(from.calibration.get()), 4);
    ASSERT_EQ(dest->xAxis().siteCount(to.calibration.get()), 3);
    // 10 * x + y is different for each cell, so a misplaced cell cannot go unnoticed. Cell (3, 1)
    // holds 31 and is expected at {1, 3} in the target.
    for (uint32_t x = 0; x < 4; ++x)
        for (uint32_t y = 0; y < 3; ++y) setReal(source, from.calibration.get(), 10.0 * x + y, {x, y});
    const std::vector<String> remarks = convertPair(from, source, to, dest);
    for (uint32_t x = 0; x < 4; ++x)
        for (uint32_t y = 0; y < 3; ++y)
            EXPECT_DOUBLE_EQ(realOf(dest, to.calibration.get(), {y, x}), 10.0 * x + y) << x << "," << y;
    // The exchange itself draws no remark of its own; what is reported is that the site counts per
    // axis differ.
    EXPECT_EQ(remarks, (std::vector<String>{String(L"Dimensions changed when converting Map \"Fuel\" to Map \"Fuel\"")}));
}

// An enumerated source is converted by text: raw 1 is "On", and "On" is 6 in the target. A plain
// source has no texts, so its number is looked up among the target's values: 6 is there and stays,
// 9 is not and becomes 5, the value of the first entry.
TEST(SiteConverters, EnumerationsKeepTheirTextsOrFallBackToTheFirstEntry) {
    struct Case {
        const char* what;
        bool sourceEnumerated;
        int sourceRaw;
        int expectedRaw;
        std::vector<const wchar_t*> remarks;
    };
    // Source texts: 0 Off, 1 On, 2 Auto. Destination: 5 Auto, 6 On, 7 Off.
    const Case cases[] = {
        {"a text that exists keeps it", true, 1, 6, {}},
        {"a missing text gives the first entry", true, 3, 5,
         {L"No matching enumeration name \"-\" when converting Option \"Mode\" to Option \"Mode\" at offset []. "
          L"Setting value to default enumeration item"}},
        {"a plain value found among the values", false, 6, 6,
         {L"Converting non-enumeration item Option \"Mode\" to enumeration item Option \"Mode\""}},
        {"a plain value not found", false, 9, 5,
         {L"Converting non-enumeration item Option \"Mode\" to enumeration item Option \"Mode\"",
          L"No matching enumeration value \"9\" when converting non-Enumeration Option \"Mode\" to Option \"Mode\" "
          L"at offset []. Setting value to default enumeration item"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Side from(L"From"), to(L"To");
        vorncom::Option* source = from.option(L"Mode", 0x1010);
        vorncom::Option* dest = to.option(L"Mode", 0x1010);
        // Without an enumeration the source option stays a plain number, which is the second half
        // of the cases.
        if (c.sourceEnumerated) {
            auto* names = new vorncom::Enumeration(from.definition.get());
            names->addEntry(String(L"Off"), vorncom::Var(0));
            names->addEntry(String(L"On"), vorncom::Var(1));
            names->addEntry(String(L"Auto"), vorncom::Var(2));
            from.definition->enumerations().append(names);
            // Refers to the enumeration by its position in the definition's list. The one appended
            // just above is expected to be the first, so another one added earlier would shift the
            // meaning of 0.
            source->setEnumerationIndex(0);
        }
        // No number means the same on both sides, and the entries come in another order. A raw
        // copy or a match by position would therefore give a wrong result: raw 1 is not a target
        // value at all, and position 1 agrees only for "On".
        auto* names = new vorncom::Enumeration(to.definition.get());
        names->addEntry(String(L"Auto"), vorncom::Var(5));
        names->addEntry(String(L"On"), vorncom::Var(6));
        names->addEntry(String(L"Off"), vorncom::Var(7));
        to.definition->enumerations().append(names);
        dest->setEnumerationIndex(0);
        from.finish();
        to.finish();
        from.setRaw(source, c.sourceRaw);
        const std::vector<String> remarks = convertPair(from, source, to, dest);
        EXPECT_EQ(to.raw(dest), c.expectedRaw);
        EXPECT_EQ(remarks, std::vector<String>(c.remarks.begin(), c.remarks.end()));
    }
}

// The stored value is the address of a channel, which is meaningless in another version. It has to
// be traced to a channel in the source, then by name or old name to one in the target, whose
// address is written. If either step fails, the raw code is kept and a remark says which step it
// was.
TEST(SiteConverters, CommCodesFollowTheirChannelsByNameAndOldNames) {
    struct Case {
        const char* what;
        uint32_t sourceAddress;  // the code's address in the source
        bool sameVersion;
        uint32_t expectedAddress;
        std::vector<const wchar_t*> remarks;
    };
    // Source channels: "RPM" 0x8000, "Load" 0x8002, "Lambda" 0x8010.
    // Destination: "RPM" 0x8100, "Engine Load" 0x8102 (old name "Load").
    const Case cases[] = {
        {"a channel of the same name", 0x8000, false, 0x8100, {}},
        {"a renamed channel through its old name", 0x8002, false, 0x8102, {}},
        {"a removed channel keeps the raw value", 0x8010, false, 0x8010,
         {L"Cannot find match for channel \"Lambda\" in destination when converting comcode Option \"Input\" to "
          L"Option \"Input\". Setting to raw value"}},
        {"no channel at the code", 0x8020, false, 0x8020,
         {L"Cannot find channel with address 0x00008020 from Option \"Input\" to convert to Option \"Input\". Setting to "
          L"raw value"}},
        {"identical versions copy raw", 0x8000, true, 0x8000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Side from(L"From"), to(L"To");
        // Lambda exists in the source only, which gives the case of a channel that is found but
        // has no counterpart in the target.
        from.definition->channels().append(
            new vorncom::Parameter(from.definition.get(), String(L"Lambda"), {0x8010, 2, 0}));
        // The target's channels move away from the source's addresses, so a code that was merely
        // copied differs from one that was followed.
        to.inputs.rpm->setDataRef(vorncom::EcuDataRef{0x8100, 2, 0});
        to.inputs.load->setDataRef(vorncom::EcuDataRef{0x8102, 2, 0});
        to.inputs.load->setName(String(L"Engine Load"));
        to.inputs.load->addAlias(String(L"Load"));
        // One identity for both sides selects the raw path. RPM is at 0x8100 in the target even
        // here, so the expected 0x8000 shows that no channel was looked up.
        if (c.sameVersion)
            for (Side* side : {&from, &to})
                side->definition->storeIdentity(vorncom::EcuIdentity::fromNameAndVersion(String(L"RX"), String(L"1.0")));
        vorncom::Option* source = from.option(L"Input", 0x1010);
        vorncom::Option* dest = to.option(L"Input", 0x1010);
        // Both options become four bytes wide and are marked as comm codes; the lookup by channel
        // depends on that mark, and plain numbers take another path.
        for (vorncom::Option* o : {source, dest}) {
            o->setDataRef(vorncom::EcuDataRef{0x1010, 4, 0});
            o->setCommCode(true);
        }
        from.finish();
        to.finish();
        const vorncom::EcuComCode code(c.sourceAddress, 2);
        // The code has to be stored before anything is judged: after a failed write the option
        // would still hold zeros, and the conversion would be looking for the wrong channel.
        ASSERT_TRUE(source->setRaw(vorncom::Var::fromComCode(code, 4), vorncom::SiteIndex::empty(), 0x1f,
                                   from.calibration.get()));
        const std::vector<String> remarks = convertPair(from, source, to, dest);
        EXPECT_EQ(dest->getRaw(vorncom::SiteIndex::empty(), nullptr, to.calibration.get()).toEcuComCode().address(),
                  c.expectedAddress);
        EXPECT_EQ(remarks, std::vector<String>(c.remarks.begin(), c.remarks.end()));
    }
}

// The function is applied to the source's real value x, site by site. For site 3 that is 13 * 2 +
// 1 = 27. If the text cannot be evaluated, the target is to be left as it was, and not filled with
// zeros or with the unconverted source.
TEST(SiteConverters, AFunctionThatCannotBeEvaluatedWritesNothing) {
    Side from(L"From"), to(L"To");
    vorncom::Table* source = from.table(L"Spark", 0x1100, 4);
    vorncom::Table* dest = to.table(L"Spark", 0x1100, 4);
    from.finish();
    to.finish();
    for (uint32_t i = 0; i < 4; ++i) {
        // The source holds 10 to 13 and the target 1.0 throughout, so a target site that was left
        // alone differs from one that received a source value or 0.
        setReal(source, from.calibration.get(), 10.0 + i, {i});
        setReal(dest, to.calibration.get(), 1.0, {i});
    }
    std::vector<String> remarks = convertPair(from, source, to, dest, String(L"x * 2 + 1"));
    EXPECT_DOUBLE_EQ(realOf(dest, to.calibration.get(), {3}), 27.0);
    EXPECT_TRUE(remarks.empty());

    // The first conversion has changed the target, so it is set back to 1.0 to make the check for
    // kept values meaningful.
    for (uint32_t i = 0; i < 4; ++i) setReal(dest, to.calibration.get(), 1.0, {i});
    remarks = convertPair(from, source, to, dest, String(L"x # 2"));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(realOf(dest, to.calibration.get(), {i}), 1.0) << "the destination keeps its value";
    // Four sites are affected but one remark is expected, with the function's text and the target
    // item in it.
    EXPECT_EQ(remarks, (std::vector<String>{String(
                           L"The function \"x # 2\" cannot be evaluated; Table \"Spark\" keeps its value.")}))
        << "said once for the item";
}

// The full run with default rules, covering a name in other case, a renamed item, a removed and an
// added one, a longer table, security, notes and text properties. The addresses are chosen for the
// second run at the end: the target's IDLE lies where the source has Limiter, and Added lies where
// it has Removed.
TEST(CalibrationConversion, CarriesACalibrationAcrossADefinitionChange) {
    Side from(L"From"), to(L"To");
    from.option(L"Idle", 0x1010);
    vorncom::Option* oldName = from.option(L"Limiter", 0x1011);
    vorncom::Option* removed = from.option(L"Removed", 0x1012);
    vorncom::Table* spark = from.table(L"Spark", 0x1100, 4);
    vorncom::Option* idle = to.option(L"IDLE", 0x1011);
    vorncom::Option* renamed = to.option(L"Rev Limit", 0x1021);
    renamed->addAlias(String(L"Limiter"));
    vorncom::Option* added = to.option(L"Added", 0x1012);
    // Has no counterpart in the source by name. The run is still expected to list it as converted,
    // so it must not turn up next to "Added" among the unassigned items.
    vorncom::Option* secured = to.option(L"vornecSecurity", 0x1023);
    vorncom::Table* longer = to.table(L"Spark", 0x1100, 7);
    // Makes the target securable and gives each of its six security characters one byte, 0x1200 to
    // 0x1205, away from the other items, so that the 0xFF written there can be read back one by
    // one.
    to.definition->setSecurable(true);
    for (int i = 0; i < 6; ++i)
        to.definition->securityChar(i)->setDataRef(vorncom::EcuDataRef{uint32_t(0x1200 + i), 1, 0});
    from.finish();
    to.finish();
    from.setRaw(from.definition->options().at(0), 7);
    from.setRaw(oldName, 9);
    from.setRaw(removed, 4);
    // The source holds 0, 30, 60 and 90. Stretched to seven sites, each step is half a source
    // step, so the target is expected to rise by 15 per site.
    for (uint32_t i = 0; i < 4; ++i) setReal(spark, from.calibration.get(), 30.0 * i, {i});
    from.calibration->setNotes(String(L"tuned on the dyno"));
    from.calibration->setTextProperty(String(L"Owner"), String(L"bench"));

    CalibrationConverter converter;
    std::vector<String> remarks;
    converter.messages.connect([&](const String& text) { remarks.push_back(text); });
    // The destination comes first, the source second. This form takes no matcher from the caller
    // and ends with the lists filled, which the checks below and the second run both use.
    converter.convert(to.calibration.get(), from.calibration.get());
    EXPECT_EQ(to.raw(idle), 7);
    EXPECT_EQ(to.raw(renamed), 9) << "matched through its old name";
    for (uint32_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(realOf(longer, to.calibration.get(), {i}), 15.0 * i);
    EXPECT_EQ(namesOf(converter.unassignedDest), (std::vector<String>{String(L"Added")}));
    EXPECT_EQ(namesOf(converter.unusedSource), (std::vector<String>{String(L"Removed")}));
    EXPECT_TRUE(CalibrationConverter::holds(converter.convertedDest, secured)) << "never unassigned";
    // Six characters are set but the remark is expected once; counting it leaves room for other
    // remarks in the same run.
    EXPECT_EQ(std::count(remarks.begin(), remarks.end(), String(L"Set security to 0xFF")), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(to.raw(to.definition->securityChar(i)), 0xFF);
    EXPECT_EQ(to.calibration->notes(), String(L"tuned on the dyno"));
    EXPECT_EQ(to.calibration->textProperty(String(L"Owner")), String(L"bench"));

    // A second run by memory without a reset only works on the rest:
    // "Added" takes "Removed" at its address, while "IDLE", converted
    // before, is not rewritten from "Limiter" at its address.
    const vorncom::VynDataRefMatcher byMemory;
    // The converter is deliberately the same object: its lists tell this run what is already done.
    // With a fresh one IDLE would count as open, and Limiter's 9 at address 0x1011 could replace
    // its 7.
    converter.convertWith(to.calibration.get(), from.calibration.get(), byMemory);
    EXPECT_EQ(to.raw(added), 4);
    EXPECT_EQ(to.raw(idle), 7);
    // Items have to leave the open lists once a later run pairs them, so that after several runs
    // these lists show what is still without a partner.
    EXPECT_TRUE(converter.unassignedDest.empty());
    EXPECT_TRUE(converter.unusedSource.empty());
}

// A value the destination cannot hold, or one outside its limits, is
// written as it can be (the type's end, the limit) with one remark each.
TEST(CalibrationConversion, AValueTheDestinationCannotHoldIsFittedAndSaid) {
    Side from(L"From"), to(L"To");
    vorncom::Option* wide = from.option(L"Wide", 0x1010);
    // Two bytes at an address away from the other options, so that the source can hold 300, which
    // does not fit the one-byte target of the same name.
    wide->setDataRef(vorncom::EcuDataRef{0x1040, 2, 0});
    vorncom::Option* below = from.option(L"Below", 0x1011);
    below->setSigned(true);
    vorncom::Option* fraction = from.option(L"Fraction", 0x1012);
    fraction->setSigned(true);
    fraction->setMultiplier(vorncom::Var(0.1));
    fraction->setFloatingPoint(true);
    from.option(L"Over", 0x1013);
    from.option(L"Within", 0x1014);
    vorncom::Option* rawWide = from.option(L"Raw Wide", 0x1015);
    rawWide->setDataRef(vorncom::EcuDataRef{0x1042, 2, 0});
    // This attribute asks for a raw copy of the one item, although the two definitions are of
    // different versions. The limit of the type applies there too, and the remark then speaks of
    // raw values.
    rawWide->setAttribute(String(L"convert_raw"), String(L"1"));
    std::vector<vorncom::Option*> dest;
    // The targets are one-byte unsigned options in the order of the source list, at 0x1020 plus
    // their position. dest[i], expected[i] and the order of the remarks depend on that order.
    for (const wchar_t* name : {L"Wide", L"Below", L"Fraction", L"Over", L"Within", L"Raw Wide"})
        dest.push_back(to.option(name, 0x1020 + uint32_t(dest.size())));
    // Positions 3 and 4 are "Over" and "Within". Both get the limits 0 to 100, so 150 has to be
    // cut to 100 while 99 passes without a remark.
    for (int i : {3, 4}) dest[std::size_t(i)]->setLimits(vorncom::Var(uint8_t(0)), vorncom::Var(uint8_t(100)));
    from.finish();
    to.finish();
    // The signed options have their codec rebuilt before values are written, so that -5 and -123
    // go in as negative numbers.
    for (vorncom::Option* signedOne : {below, fraction}) signedOne->rebuildCodec(from.calibration.get());
    for (const auto& [object, raw] : std::vector<std::pair<MetaObject*, int>>{
             {wide, 300}, {below, -5}, {fraction, -123}, {from.definition->options().at(3), 150},
             {from.definition->options().at(4), 99}, {rawWide, 300}})
        from.setRaw(object, raw);

    CalibrationConverter converter;
    std::vector<String> remarks;
    converter.messages.connect([&](const String& text) { remarks.push_back(text); });
    converter.convert(to.calibration.get(), from.calibration.get());
    // In order: 300 becomes the type's end 255; -5 and -12.3 (raw -123 times 0.1) become 0; 150
    // becomes the limit 100; 99 stays; raw 300 becomes 255. Five of the six are altered, which
    // matches the five remarks below.
    const int expected[] = {255, 0, 0, 100, 99, 255};
    for (std::size_t i = 0; i < dest.size(); ++i) EXPECT_EQ(to.raw(dest[i]), expected[i]) << dest[i]->name();
    EXPECT_EQ(remarks, (std::vector<String>{
                           String(L"Option \"Wide\" at []: 300 cannot be held; 255 was written instead"),
                           String(L"Option \"Below\" at []: -5 cannot be held; 0 was written instead"),
                           String(L"Option \"Fraction\" at []: -12.3 cannot be held; 0 was written instead"),
                           String(L"Option \"Over\" at []: 150 is outside its limits; 100 was written instead"),
                           String(L"Option \"Raw Wide\" at []: raw 300 cannot be held; raw 255 was written instead"),
                       }));

    // Within one version the raw copy keeps a value past the limits.
    Side first(L"Same"), second(L"Same");
    first.option(L"Over", 0x1010);
    // The target's limit is 100, but both sides have the same identity, so the value 150 has to
    // arrive unchanged and without a remark. Limits are applied on the way between versions only.
    second.option(L"Over", 0x1010)->setLimits(vorncom::Var(uint8_t(0)), vorncom::Var(uint8_t(100)));
    first.finish();
    second.finish();
    first.setRaw(first.definition->options().at(0), 150);
    CalibrationConverter same;
    remarks.clear();
    same.messages.connect([&](const String& text) { remarks.push_back(text); });
    same.convert(second.calibration.get(), first.calibration.get());
    EXPECT_EQ(second.raw(second.definition->options().at(0)), 150);
    EXPECT_TRUE(remarks.empty()) << remarks.front();
}

TEST(CalibrationConversion, TheSameVersionCopiesRawAndAspectsSkipItems) {
    Side from(L"From"), to(L"To");
    // One identity on both sides is what selects the raw path here; the sides' names still differ,
    // and the axis count changed below does not undo it.
    for (Side* side : {&from, &to}) {
        side->definition->storeIdentity(vorncom::EcuIdentity::fromNameAndVersion(String(L"RX"), String(L"2.1")));
        side->option(L"Idle", 0x1010);
        side->option(L"Boost", 0x1011);
        side->table(L"Spark", 0x1100, 4);
    }
    vorncom::Table* longer = static_cast<vorncom::Table*>(to.definition->tables().at(0));
    // The target table becomes longer than the source's. Resampled by position, target site 1
    // would read source position 0.6, between 20 and 21; the expected 21 therefore shows an
    // element-by-element copy.
    longer->xAxis().setCount(6);
    from.finish();
    to.finish();
    vorncom::VynItem* spark = from.definition->tables().at(0);
    for (int i = 0; i < 4; ++i) from.setRaw(spark, 20 + i, i);
    from.setRaw(from.definition->options().at(1), 3);
    vorncom::CalibrationAspect aspect;
    // An aspect names the items it covers. Spark and Idle are in it, Boost is not, and Boost has a
    // non-zero source value, so leaving it out can be seen in the target.
    aspect.add(spark->objectId(), spark->name());
    aspect.add(7, String(L"Idle"));
    // Put on the source calibration itself; convert() gets no aspect argument and has to pick it
    // up from there.
    from.calibration->aspects()->aspects().push_back(aspect);

    CalibrationConverter converter;
    converter.convert(to.calibration.get(), from.calibration.get());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(to.raw(longer, i), 20 + i) << "raw, without resampling";
    EXPECT_EQ(to.raw(to.definition->options().at(1)), 0) << "outside the aspect: not written";
    EXPECT_EQ(namesOf(converter.skippedDest), (std::vector<String>{String(L"Boost")}));
    EXPECT_EQ(namesOf(converter.skippedSource), (std::vector<String>{String(L"Boost")}));
}

namespace {

// Writes each difference as "current=source", the order in which the comparer stores the pair.
// Names keep their own case, so "trim=Trim" also shows which side an item came from.
std::vector<String> pairsOf(const vorncom::CompareResult& result) {
    std::vector<String> out;
    for (const auto& [current, source] : result.differences) out.push_back(current->name() + L"=" + source->name());
    return out;
}

}  // namespace

// One pair of each kind is compared under several changes. A case passes only if the list of
// differences is exactly the expected one, so the pairs that were not touched are checked for
// false alarms each time.
TEST(CalibrationComparison, ComparesItemsByTheirNatureAndListsExactlyTheDifferences) {
    Side current(L"Current"), source(L"Source");
    // Same raw values unless a case changes them.
    vorncom::Option* fine = source.option(L"Trim", 0x1010);
    // The source's Trim has a step of 0.1, the current one a step of 1. Raw 101 is 10.1 against
    // 10: a difference as it stands, but none once 10.1 is brought to the current item's step. Raw
    // 120 is 12.0 and still differs after that.
    fine->setMultiplier(vorncom::Var(0.1));
    fine->setFloatingPoint(true);
    vorncom::Option* coarse = current.option(L"trim", 0x1010);
    vorncom::Option* plain = source.option(L"Mode", 0x1011);
    vorncom::Option* named = current.option(L"Mode", 0x1011);
    auto* names = new vorncom::Enumeration(current.definition.get());
    names->addEntry(String(L"Off"), vorncom::Var(0));
    names->addEntry(String(L"On"), vorncom::Var(1));
    current.definition->enumerations().append(names);
    named->setEnumerationIndex(0);
    // Index 0 is the source and index 1 the current side, for these options and for the Spark
    // tables below; the cases rely on that order.
    vorncom::Option* inputs[2] = {source.option(L"Input", 0x1014), current.option(L"Input", 0x1014)};
    for (vorncom::Option* o : inputs) {
        o->setDataRef(vorncom::EcuDataRef{0x1014, 4, 0});
        o->setCommCode(true);
    }
    // Moves Load on the current side only. Codes 0x8002 in the source and 0x8012 here then mean
    // the same channel, so equality has to come from the channel's name, not from the stored
    // address.
    current.inputs.load->setDataRef(vorncom::EcuDataRef{0x8012, 2, 0});
    vorncom::Table* spark[2] = {source.table(L"Spark", 0x1100, 4), current.table(L"Spark", 0x1100, 4)};
    source.finish();
    current.finish();
    // ASSERT_TRUE needs a function returning void, which this lambda is. On failure it leaves the
    // lambda alone, and the case carries on.
    const auto pointAt = [](vorncom::Option* o, Side& side, uint32_t address) {
        ASSERT_TRUE(o->setRaw(vorncom::Var::fromComCode(vorncom::EcuComCode(address, 2), 4), vorncom::SiteIndex::empty(),
                              0x1f, side.calibration.get()));
    };

    // The change is a function and not a set of values, because cases write to different items on
    // either or both sides. It runs on freshly blanked calibrations.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool snap;
        std::vector<const wchar_t*> differing;
    };
    const Case cases[] = {
        {"equal values", [] {}, false, {}},
        {"below the current item's resolution, without snapping", [&] { source.setRaw(fine, 101); current.setRaw(coarse, 10); },
         false, {L"trim=Trim"}},
        {"below the current item's resolution, snapped", [&] { source.setRaw(fine, 101); current.setRaw(coarse, 10); }, true,
         {}},
        {"a real difference, snapped", [&] { source.setRaw(fine, 120); current.setRaw(coarse, 10); }, true,
         {L"trim=Trim"}},
        {"comm codes at channels of one name", [&] { pointAt(inputs[0], source, 0x8002); pointAt(inputs[1], current, 0x8012); },
         false, {}},
        {"comm codes at different channels", [&] { pointAt(inputs[0], source, 0x8000); pointAt(inputs[1], current, 0x8012); },
         false, {L"Input=Input"}},
        {"a site of a table", [&] { current.setRaw(spark[1], 5, 2); }, false, {L"Spark=Spark"}},
        {"an enumeration against a plain value", [&] { source.setRaw(plain, 1); }, false, {L"Mode=Mode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sides are shared by all cases, so both are zeroed before each change. Otherwise a
        // difference made by one case would show up in the next.
        for (Side* side : {&source, &current}) {
            std::vector<uint8_t> blank(1024, 0);
            side->calibration->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
        }
        c.change();
        vorncom::CalibrationComparer comparer;
        comparer.optionA = c.snap;
        std::vector<String> notices;
        comparer.messages.connect([&](const String& text) { notices.push_back(text); });
        vorncom::CompareResult result;
        comparer.compare(current.calibration.get(), source.calibration.get(), &result, false);
        EXPECT_EQ(pairsOf(result), std::vector<String>(c.differing.begin(), c.differing.end()));
        // Expected in every case, even with equal values: the Mode pair joins a plain option to an
        // enumerated one, and that is worth a notice whenever it is compared, whatever the result.
        EXPECT_EQ(notices, (std::vector<String>{String(L"Comparing non-enumeration Option, \"Mode\" with an "
                                                       L"enumeration Option \"Mode\", assuming the original has the "
                                                       L"same raw value as the enumeration")}))
            << "once per pair";
        // Despite its name, this list holds the pairs that were compared, different or not: all
        // options and the one table. Together with the empty leftover lists it shows that no item
        // was passed over.
        EXPECT_EQ(comparer.convertedDest.size(), current.definition->options().count() + 1u);
        EXPECT_TRUE(comparer.unassignedDest.empty() && comparer.unusedSource.empty());
    }
}

// The two definitions share only "Idle". Launch and Spark are left on the current side, both
// without a profile, and Boost is left on the source side with profile 2. The cases show that
// profile lists decide which leftovers are mentioned.
TEST(CalibrationComparison, ACalibrationEqualsItselfAndProfilesFilterTheLeftovers) {
    Side side(L"One"), other(L"Two");
    vorncom::Option* idle = side.option(L"Idle", 0x1010);
    vorncom::Option* launch = side.option(L"Launch", 0x1011);
    side.table(L"Spark", 0x1100, 4);
    static_cast<vorncom::EcuObject*>(idle)->profileList() = {1};
    vorncom::Option* boost = other.option(L"Boost", 0x1010);
    boost->profileList() = {2};
    other.option(L"Idle", 0x1011)->profileList() = {1};
    side.finish();
    other.finish();
    side.setRaw(idle, 3);
    {
        vorncom::CalibrationComparer comparer;
        vorncom::CompareResult result;
        // The true result goes with an empty list of differences here, but it does not mean
        // "equal": the checksum test below expects true with differences present.
        EXPECT_TRUE(comparer.compare(side.calibration.get(), side.calibration.get(), &result, true));
        EXPECT_TRUE(result.differences.empty());
        EXPECT_EQ(namesOf(comparer.convertedDest), (std::vector<String>{String(L"Idle"), String(L"Launch"), String(L"Spark")}));
        // Compares pointers, not names. With one calibration on both sides each item has to be
        // paired with itself.
        EXPECT_EQ(comparer.usedSource, comparer.convertedDest);
    }
    struct Case {
        std::vector<int32_t> currentProfiles, sourceProfiles;
        std::vector<const wchar_t*> unassigned, unused;
    };
    // With {1} on both sides the items without a profile and Boost are filtered out, so nothing is
    // left over. In the last row Idle fails both lists, as it has profile 1 on either side, and
    // must not appear as a leftover although it was not paired.
    const Case cases[] = {
        {{-2}, {-2}, {L"Launch", L"Spark"}, {L"Boost"}},
        {{1}, {1}, {}, {}},
        {{-1}, {2}, {L"Launch", L"Spark"}, {L"Boost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.currentProfiles) + testing::PrintToString(c.sourceProfiles));
        vorncom::CalibrationComparer comparer;
        vorncom::CompareResult result;
        // Each list is passed with the definition it applies to, so the two sides can be filtered
        // differently, as the last case does.
        comparer.compareWithProfiles(side.calibration.get(), other.calibration.get(), &result,
                                     {side.definition.get(), c.currentProfiles}, {other.definition.get(), c.sourceProfiles},
                                     false);
        EXPECT_EQ(namesOf(comparer.unassignedDest), std::vector<String>(c.unassigned.begin(), c.unassigned.end()));
        EXPECT_EQ(namesOf(comparer.unusedSource), std::vector<String>(c.unused.begin(), c.unused.end()));
    }
    (void)launch;
}

// Both sides carry one identity. The comparer and the result object are used for two runs in a row
// to show what is remembered: items already compared are left alone, while checksums are compared
// and added again.
TEST(CalibrationComparison, OnlyRegionsWithAChecksumAreComparedAndARepeatAddsOnlyChecksums) {
    Side current(L"RX"), source(L"RX");
    current.option(L"Idle", 0x1010);
    source.option(L"Idle", 0x1010);
    for (Side* side : {&current, &source}) {
        auto* main = static_cast<vorncom::Region*>(side->definition->regions().at(0));
        // The checksum sits in the last two bytes of the block that finish() zeroes, so both sides
        // start with equal checksums and the difference comes from the bytes written below.
        main->setChecksumRef(vorncom::EcuDataRef{0x13FE, 2, 0});
        main->rebuildCodec(nullptr);
    }
    current.finish();
    source.finish();
    current.setRaw(current.definition->options().at(0), 1);
    const uint8_t checksum[2] = {0x34, 0x12};
    current.calibration->writeWithState(vorncom::EcuDataRef{0x13FE, 2, 0}, checksum, nullptr, 1);
    vorncom::CalibrationComparer comparer;
    vorncom::CompareResult result;
    // The run returns true although it finds an item and a checksum that differ, so callers have
    // to look at the result to learn whether the calibrations agree.
    EXPECT_TRUE(comparer.compare(current.calibration.get(), source.calibration.get(), &result, false));
    EXPECT_EQ(pairsOf(result), (std::vector<String>{String(L"Idle=Idle")}));
    ASSERT_EQ(result.checksumDifferences.size(), 1u);
    EXPECT_TRUE(comparer.compare(current.calibration.get(), source.calibration.get(), &result, false));
    EXPECT_EQ(result.differences.size(), 1u) << "nothing compared again";
    EXPECT_EQ(result.checksumDifferences.size(), 2u);

    // Takes the checksum location away on both sides. The bytes at 0x13FE still differ, so an
    // empty list shows that a region without a location is left out rather than read.
    for (Side* side : {&current, &source})
        static_cast<vorncom::Region*>(side->definition->regions().at(0))
            ->setChecksumRef(vorncom::EcuDataRef{vorncom::kNoEcuAddress, 2, 0});
    vorncom::CompareResult none;
    EXPECT_TRUE(vorncom::CalibrationComparer::compareChecksums(current.calibration.get(), source.calibration.get(), &none));
    EXPECT_TRUE(none.checksumDifferences.empty()) << "a region without a checksum location";
}

// MatchIndex is a quicker way to the answer of findMatch, and the two have to agree for every
// matcher, down to which source item is returned. The names are built to reach each way of
// matching and to leave some items without a partner.
TEST(ItemMatchers, TheIndexOfABigDefinitionFindsWhatTheSearchFinds) {
    Side from(L"From"), to(L"To");
    for (uint32_t i = 0; i < 40; ++i) {
        vorncom::Option* option = from.option((L"Item" + std::to_wstring(i)).c_str(), 0x1010 + i);
        // Items 0, 7, 14, 21, 28 and 35 get an old name that the target uses as its current one,
        // in lower case.
        if (i % 7 == 0) option->addAlias(String(L"Older") + String::number(i));
        // Twice as wide as its target: found by name, but refused by the binary and the memory
        // matcher. The index must apply the matcher's full condition and not stop at a name that
        // fits.
        if (i == 30) option->setDataRef(vorncom::EcuDataRef{0x1010 + i, 2, 0});
    }
    // Equal names in other case, new names whose old name is the source's,
    // the source's old names, a duplicate, a widened item and one unknown.
    for (uint32_t i = 0; i < 40; ++i) {
        // The later lines override the earlier ones. Item 3 becomes "ITEM3", 4 becomes "New4" with
        // the old name "item4", 7 becomes "older7", and 5 becomes "New5" with no link to the
        // source. Item 39 takes the name of the source's fifth-numbered item, away from its own
        // position and address.
        std::wstring name = i % 3 == 0 ? L"ITEM" + std::to_wstring(i) : L"New" + std::to_wstring(i);
        if (i % 7 == 0) name = L"older" + std::to_wstring(i);
        if (i == 39) name = L"Item5";
        vorncom::Option* option = to.option(name.c_str(), 0x1010 + i);
        if (i % 3 == 1) option->addAlias(String(L"item") + String::number(i));
    }
    const vorncom::VynNameMatcher byName;
    const vorncom::BinaryCompatibleVynItemMatcher binary(byName);
    const vorncom::VynIndexMatcher byIndex;
    const vorncom::VynDataRefMatcher byMemory;
    for (const vorncom::VynItemMatcher* matcher :
         std::initializer_list<const vorncom::VynItemMatcher*>{&byName, &binary, &byIndex, &byMemory}) {
        const vorncom::MatchIndex index(vorncom::ItemKind::Options, from.definition.get(), *matcher);
        int found = 0;
        for (int i = 0; i < to.definition->options().count(); ++i) {
            const MetaObject* item = to.definition->options().at(i);
            MetaObject* searched =
                CalibrationConverter::findMatch(vorncom::ItemKind::Options, item, from.definition.get(), *matcher);
            // Compares pointers, null included, so an item the search cannot place has to stay
            // unplaced in the index as well.
            EXPECT_EQ(index.find(item), searched) << item->name();
            found += searched != nullptr;
        }
        // Guards against agreement on nothing: if both ways returned null throughout, the
        // comparison above would pass. By name, 29 of the 40 have a partner, and 28 under the
        // binary rule because of the widened one.
        EXPECT_GT(found, 20);
    }
}

// Copies a single element between different sites, 2 in the source to 1 in the target, as chosen
// by the caller. The same 12.0 is raw 120 in the source and raw 60 in the target, whose step is
// 0.2, so the result tells a conversion by real value from a raw copy.
TEST(SiteConverters, OneSiteIsCopiedByTheSingleSiteChoiceAndAMissingSourceSiteWritesTheDefault) {
    Side from(L"From"), to(L"To");
    vorncom::Table* source = from.table(L"Spark", 0x1100, 4);
    vorncom::Table* dest = to.table(L"Spark", 0x1100, 4);
    dest->setMultiplier(vorncom::Var(0.2));
    from.finish();
    to.finish();
    setReal(source, from.calibration.get(), 12.0, {2});
    struct Case {
        const char* what;
        bool rawOnly;
        bool missing;
        int expectedRaw;
        std::vector<const wchar_t*> remarks;
    };
    const Case cases[] = {
        {"a real value", false, false, 60, {}},
        {"raw only", true, false, 120, {}},
        {"no source site", true, true, 0,
         {L"No matching site in Table \"Spark\" at offset [] when converting to Table \"Spark\" at offset [1]. "
          L"Setting value to 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to 99 before each case, so that the 0 expected without a source site is a value that
        // was written and not one left from the start.
        to.setRaw(dest, 99, 1);
        CalibrationConverter converter;
        std::vector<String> remarks;
        converter.messages.connect([&](const String& text) { remarks.push_back(text); });
        const vorncom::VynNameMatcher byName;
        vorncom::ConversionContext context =
            converter.makeContext(to.calibration.get(), from.calibration.get(), &byName);
        context.destItem = dest;
        context.sourceItem = source;
        const uint32_t destAt[1] = {1}, sourceAt[1] = {2};
        const vorncom::SiteIndex destSite(destAt, 1), sourceSite(sourceAt, 1);
        // A null source site stands for "no matching site". It counts as handled, since the call
        // is expected to return true, with 0 written and a remark naming the target offset.
        EXPECT_TRUE(vorncom::convertOneSite(context, destSite, c.missing ? nullptr : &sourceSite, c.rawOnly));
        EXPECT_EQ(to.raw(dest, 1), c.expectedRaw);
        EXPECT_EQ(remarks, std::vector<String>(c.remarks.begin(), c.remarks.end()));
    }
}
