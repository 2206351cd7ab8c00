// The conversion passes over two definitions built in code, with real
// calibrations: the bookkeeping lists, the ignore flags and filters, the
// alias warning and the failure texts of loading a definition.

#include "app/install/CalibrationConverter.h"

#include "app/core/base/AutomationBoxes.h"
#include "app/editors/testsupport/EditorTestWorld.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

using vorn::String;
using vorncom::CalibrationConverter;
using vorncom::MetaObject;

namespace {

struct Side {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    editors_test::RpmAndLoad inputs;

    explicit Side(const wchar_t* name) {
        definition->setName(String(name));
        editors_test::addMainAndRam(*definition);
        inputs = editors_test::addRpmAndLoad(*definition);
    }
    vorncom::Option* option(const wchar_t* name, uint32_t address) {
        return static_cast<vorncom::Option*>(
            definition->options().append(new vorncom::Option(definition.get(), String(name), {address, 1, 0})));
    }
    vorncom::Table* table(const wchar_t* name, uint32_t address, int sites) {
        std::vector<double> breakpoints;
        for (int i = 0; i < sites; ++i) breakpoints.push_back(1000.0 * (i + 1));
        return editors_test::addCurveTable(*definition, inputs, name, address, breakpoints);
    }
    void finish() {
        calibration = vorncom::Calibration::create(definition.get());
        std::vector<uint8_t> blank(1024, 0);
        calibration->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
    }
    int raw(const MetaObject* object, int site = -1) const {
        if (site < 0) return int(object->getRaw(vorncom::SiteIndex::empty(), nullptr, calibration.get()).toInt());
        const uint32_t at[1] = {uint32_t(site)};
        return int(object->getRaw(vorncom::SiteIndex(at, 1), nullptr, calibration.get()).toInt());
    }
    void setRaw(const MetaObject* object, int value, int site = -1) {
        const uint32_t at[1] = {uint32_t(site)};
        EXPECT_TRUE(object->setRaw(vorncom::Var(value),
                                   site < 0 ? vorncom::SiteIndex::empty() : vorncom::SiteIndex(at, 1), 2,
                                   calibration.get()))
            << object->name();
    }
};

vorncom::ConversionPassArguments argumentsFor(Side& from, Side& to, const vorncom::VynItemMatcher& matcher,
                                              bool raw = true) {
    vorncom::ConversionPassArguments a;
    a.rawCopy = raw;
    a.matcher = &matcher;
    a.source = from.calibration.get();
    a.sourceDefinition = from.definition.get();
    a.target = to.calibration.get();
    a.targetDefinition = to.definition.get();
    return a;
}

std::vector<String> namesOf(const CalibrationConverter::ObjectList& list) {
    std::vector<String> out;
    for (const MetaObject* object : list) out.push_back(object->name());
    return out;
}

}  // namespace

TEST(ConversionPasses, ListsSayWhatWasConvertedAssignedAndIgnored) {
    Side from(L"From"), to(L"To");
    vorncom::Option* idleFrom = from.option(L"Idle", 0x1010);
    from.option(L"Launch", 0x1011);
    vorncom::Option* boostFrom = from.option(L"Boost", 0x1012);
    vorncom::Option* idleTo = to.option(L"Idle", 0x1020);
    to.option(L"Traction", 0x1021);
    vorncom::Option* boostTo = to.option(L"Boost", 0x1022);
    boostTo->setFlag(vorncom::EcuObject::kFlagIgnoreInCompare, true);
    from.finish();
    to.finish();
    from.setRaw(idleFrom, 7);
    from.setRaw(boostFrom, 9);

    const vorncom::VynNameMatcher byName;
    {
        CalibrationConverter converter;
        converter.convertPass(7, argumentsFor(from, to, byName));
        EXPECT_EQ(namesOf(converter.convertedTargets), (std::vector<String>{String(L"Idle")}));
        EXPECT_EQ(namesOf(converter.unassignedTargets), (std::vector<String>{String(L"Traction")}));
        EXPECT_EQ(namesOf(converter.ignoredTargets), (std::vector<String>{String(L"Boost")}))
            << "only the target is flagged: ignored while the flags are honoured";
        EXPECT_EQ(namesOf(converter.ignoredSources), (std::vector<String>{String(L"Boost")}));
        EXPECT_EQ(namesOf(converter.convertedSources), (std::vector<String>{String(L"Idle")}));
        EXPECT_EQ(namesOf(converter.unconvertedSources), (std::vector<String>{String(L"Launch")}));
        EXPECT_EQ(to.raw(idleTo), 7);
        EXPECT_EQ(to.raw(boostTo), 0);

        // A second pass over the same lists adds nothing twice.
        converter.convertPass(7, argumentsFor(from, to, byName));
        EXPECT_EQ(converter.convertedTargets.size(), 1u);
        EXPECT_EQ(converter.unconvertedSources.size(), 1u);
    }
    {
        CalibrationConverter converter;
        converter.honourIgnore = false;
        converter.convertPass(7, argumentsFor(from, to, byName));
        EXPECT_EQ(namesOf(converter.convertedTargets), (std::vector<String>{String(L"Idle"), String(L"Boost")}));
        EXPECT_TRUE(converter.ignoredTargets.empty());
        EXPECT_EQ(to.raw(boostTo), 9) << "the flag is not honoured";
    }
    {
        // A source filter without Boost: the pair is ignored though it matched.
        CalibrationConverter converter;
        converter.honourIgnore = false;
        vorncom::CalibrationAspect filter;
        filter.add(7, String(L"Idle"));
        vorncom::ConversionPassArguments a = argumentsFor(from, to, byName);
        a.sourceFilter = &filter;
        converter.convertPass(7, a);
        EXPECT_EQ(namesOf(converter.ignoredSources), (std::vector<String>{String(L"Boost")}));
        EXPECT_EQ(namesOf(converter.convertedTargets), (std::vector<String>{String(L"Idle")}));
    }
    {
        // Every pass of kind 12 over definitions without a data stream adds nothing.
        CalibrationConverter converter;
        converter.convertPass(12, argumentsFor(from, to, byName));
        EXPECT_TRUE(converter.convertedTargets.empty() && converter.unassignedTargets.empty() &&
                    converter.unconvertedSources.empty());
    }
}

TEST(ConversionPasses, TablesTakeTheCommonSitesAndAxisChangesAreReported) {
    Side from(L"From"), to(L"To");
    vorncom::Table* shortFrom = from.table(L"Spark", 0x1100, 4);
    vorncom::Table* longTo = to.table(L"Spark", 0x1100, 6);
    from.finish();
    to.finish();
    for (int i = 0; i < 4; ++i) from.setRaw(shortFrom, 10 + i, i);
    to.setRaw(longTo, 55, 4);
    to.setRaw(longTo, 66, 5);
    const vorncom::VynNameMatcher byName;
    CalibrationConverter converter;
    std::vector<String> messages;
    converter.message.connect([&](const String& text) { messages.push_back(text); });
    converter.convertObjects(argumentsFor(from, to, byName));
    EXPECT_EQ(namesOf(converter.convertedTargets), (std::vector<String>{String(L"Spark")}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(to.raw(longTo, i), 10 + i);
    EXPECT_EQ(to.raw(longTo, 4), 55) << "past the source's sites: kept";
    EXPECT_EQ(to.raw(longTo, 5), 66);
    EXPECT_EQ(messages, (std::vector<String>{String(L"Dimensions changed when converting Spark to Spark")}));
}

TEST(ConversionPasses, AnAliasConflictIsReportedOnceNamingTheSecondTableFirst) {
    Side from(L"From"), to(L"To");
    vorncom::Table* aFrom = from.table(L"Alpha", 0x1100, 4);
    vorncom::Table* bFrom = from.table(L"Beta", 0x1200, 4);
    // In the target the two tables share their memory.
    to.table(L"Alpha", 0x1100, 4);
    vorncom::Table* bTo = to.table(L"Beta", 0x1100, 4);
    from.finish();
    to.finish();
    for (int i = 0; i < 4; ++i) {
        from.setRaw(aFrom, 1, i);
        from.setRaw(bFrom, 2, i);
    }
    const vorncom::VynNameMatcher byName;
    {
        CalibrationConverter converter;
        std::vector<String> messages;
        converter.message.connect([&](const String& text) { messages.push_back(text); });
        converter.convertPass(9, argumentsFor(from, to, byName));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  String(L"Alias conflict: Table \"Beta\" is aliased with Table \"Alpha\", which had different "
                         L"conversion results."));
        EXPECT_EQ(to.raw(bTo, 0), 2);
        EXPECT_GT(converter.changeCount, 0u);
    }
    {
        // Values equal to those in the target change nothing: no warning.
        CalibrationConverter converter;
        std::vector<String> messages;
        converter.message.connect([&](const String& text) { messages.push_back(text); });
        for (int i = 0; i < 4; ++i) from.setRaw(aFrom, 2, i);
        converter.convertPass(9, argumentsFor(from, to, byName));
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(converter.convertedTargets.size(), 2u);
    }
    {
        // Without the alias check nothing is said at all.
        CalibrationConverter converter;
        std::vector<String> messages;
        converter.message.connect([&](const String& text) { messages.push_back(text); });
        for (int i = 0; i < 4; ++i) from.setRaw(bFrom, 3, i);
        vorncom::ConversionPassArguments a = argumentsFor(from, to, byName);
        a.aliasCheck = false;
        converter.convertPass(9, a);
        EXPECT_TRUE(messages.empty());
    }
}

TEST(ConversionPasses, ValueConversionGoesThroughTheGivenConverterAndAFailureLeavesTheListsAlone) {
    Side from(L"From"), to(L"To");
    from.option(L"Idle", 0x1010);
    from.option(L"Boost", 0x1011);
    to.option(L"Idle", 0x1010);
    to.option(L"Boost", 0x1011);
    from.finish();
    to.finish();
    struct Fake : vorncom::IValueConversion {
        std::vector<String> asked;
        bool convertValues(const MetaObject& source, vorncom::ICalibration&, const MetaObject& target,
                           vorncom::ICalibration&) override {
            asked.push_back(source.name() + L">" + target.name());
            return source.name() == L"Idle";
        }
    };
    auto fake = std::make_shared<Fake>();
    CalibrationConverter converter;
    converter.setValueConversion(fake);
    const vorncom::VynIndexMatcher byIndex;
    converter.convertObjects(argumentsFor(from, to, byIndex, false));
    EXPECT_EQ(fake->asked, (std::vector<String>{String(L"Idle>Idle"), String(L"Boost>Boost")}));
    EXPECT_EQ(namesOf(converter.convertedTargets), (std::vector<String>{String(L"Idle")}));
    EXPECT_TRUE(converter.unassignedTargets.empty()) << "a failed conversion changes no list";
    EXPECT_EQ(namesOf(converter.unconvertedSources), (std::vector<String>{String(L"Boost")}));
}

TEST(ConversionPasses, TheChannelMatchIsTheFirstAcceptedChannel) {
    Side from(L"From"), to(L"To");
    const vorncom::VynNameMatcher byName;
    EXPECT_EQ(CalibrationConverter::findChannel(from.inputs.load, to.definition.get(), byName), to.inputs.load);
    const vorncom::VynIndexMatcher byIndex;
    EXPECT_EQ(CalibrationConverter::findChannel(from.inputs.rpm, to.definition.get(), byIndex), to.inputs.rpm);
    vorncom::Option* lone = from.option(L"Lone", 0x1010);
    EXPECT_EQ(CalibrationConverter::findChannel(lone, to.definition.get(), byName), nullptr);
    EXPECT_EQ(CalibrationConverter::findChannel(lone, nullptr, byName), nullptr);
}

TEST(ConversionPasses, FailuresToLoadADefinitionAreNamed) {
    const auto text = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return vorn::exceptionText(std::current_exception());
        }
        return String();
    };
    EXPECT_EQ(text([] { throw vorn::Exception(String(L"Definition not installed")); }),
              String(L"Definition not installed"));
    EXPECT_EQ(text([] { throw std::runtime_error("caf\xC3\xA9 broken"); }), String(L"caf\u00E9 broken"));
    EXPECT_EQ(text([] { throw 42; }), String(L"Unspecified Exception"));

    // A file that does not exist: the error box says what its loading threw,
    // and there is no definition.
    const String missing(L"/nonexistent/cal.qcal");
    String loadFailure;
    try {
        vorncom::CalibrationMessages messages;
        vorncom::Calibration::loadFile(missing, messages);
    } catch (...) {
        loadFailure = vorn::exceptionText(std::current_exception());
    }
    ASSERT_FALSE(loadFailure.empty());
    vorn::AutomationCallScope quiet;
    EXPECT_FALSE(vorncom::loadDefinitionOfCalibrationFile(missing, nullptr));
    EXPECT_EQ(vorn::lastAutomationError(), loadFailure);
}
