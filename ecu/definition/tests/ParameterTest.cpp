#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorncom;
using namespace vorncom::test;

namespace {

vorn::String pp(const char* s) { return vorn::String(s); }

}  // namespace

TEST(ParameterTable, SitesAnsweredByTheirChannels) {
    TestDefinition def;
    std::vector<Parameter*> channels;
    for (int i = 0; i < 8; ++i)
        channels.push_back(def.add(
            new Parameter(def.vyn.get(), pp(("ch" + std::to_string(i)).c_str()), {uint32_t(0x1040 + 2 * i), 2, 0})));
    channels[7]->setMultiplier(Var(0.5));
    channels[7]->setFloatingPoint(true);
    auto* row = def.add(new ParameterTable(def.vyn.get()));
    const int16_t indices[] = {4, -1, 7};
    row->setChannels(3, indices);
    def.attach();

    EXPECT_EQ(row->siteCount(), 3);
    EXPECT_EQ(row->channelAt(0), channels[4]);
    EXPECT_EQ(row->channelAt(1), nullptr);
    EXPECT_EQ(row->channelAt(-1), nullptr);
    EXPECT_TRUE(row->getRaw(SiteIndex{1}).isUndefined());
    Var lower, upper;
    row->rawLimits(&lower, &upper, SiteIndex{1}, nullptr);
    EXPECT_EQ(lower, Var(int32_t(0)));
    EXPECT_EQ(upper, Var(int32_t(1)));
    EXPECT_TRUE(row->getText(SiteIndex{1}).isEmpty());
    EXPECT_FALSE(row->setReal(Var(1.0), SiteIndex{1}));

    ASSERT_TRUE(row->setReal(Var(21.5), SiteIndex{2}));
    EXPECT_EQ(def.bytes()[0x4E], 43) << "channel 7's bytes, little-endian";
    EXPECT_DOUBLE_EQ(row->getReal(SiteIndex{2}).toDouble(), 21.5);

    const int16_t two[] = {4, 7};
    row->setChannels(2, two);
    EXPECT_EQ(row->dependencyCount(), 4);
    EXPECT_EQ(row->dependency(3), channels[7]);
    EXPECT_EQ(row->dependency(4), nullptr);
    row->setChannels(0, nullptr);
    EXPECT_EQ(row->siteCount(), 0);
    EXPECT_EQ(row->axis().count(), 0);
    EXPECT_EQ(row->text(2).ToStdString(), "Channel Table");
}

TEST(Parameter, ModifierMapAndDependencies) {
    TestDefinition def;
    auto* m0 = def.add(new Map(def.vyn.get(), pp("boost"), {0x1000, 1, 0}));
    auto* m1 = def.add(new Map(def.vyn.get(), pp("Fuel"), {0x1010, 1, 0}));
    auto* rpm = def.add(new Parameter(def.vyn.get(), pp("rpm"), {0x1080, 2, 0}));
    auto* tps = def.add(new Parameter(def.vyn.get(), pp("tps"), {0x1082, 2, 0}));
    EXPECT_EQ(rpm->modifierMap(), m0) << "old modifiers: the map with the channel's index";
    EXPECT_EQ(rpm->modifierKind(), 2);
    EXPECT_EQ(tps->modifierKind(), 1) << "map 1 is a fuel map";

    def.vyn->setUsesNewModifiers(true);
    rpm->setModifierMapIndex(2);
    rpm->setModifierKind(2);
    EXPECT_EQ(rpm->modifierMap(), m1);
    EXPECT_EQ(rpm->modifierKind(), 2) << "the stored kind";
    EXPECT_EQ(rpm->dependency(3), m1);
    EXPECT_EQ(rpm->dependencyCount(), 4);
    try {
        rpm->dependency(4);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Channel::getDependency");
    }
}

TEST(Option, DependenciesAndEnumeratedText) {
    TestDefinition def;
    auto* e = def.add(new Enumeration(def.vyn.get()));
    e->addEntry(pp("manual"), Var(int32_t(0)));
    e->addEntry(pp("auto"), Var(int32_t(1)));
    auto* scalar = def.add(new UserScalar(def.vyn.get()));
    auto* option = def.add(new Option(def.vyn.get(), pp("mode"), {0x1000, 1, 0}));
    option->setUserScalarIndex(scalar->vynIndex());
    EXPECT_EQ(option->dependency(1), scalar);
    option->setEnumerationIndex(e->vynIndex());
    EXPECT_EQ(option->dependency(2), e);
    EXPECT_EQ(option->dependency(1), nullptr) << "an enumeration drops the user scalar";
    EXPECT_THROW(option->dependency(3), std::out_of_range);
    def.attach();
    ASSERT_TRUE(option->setText(pp("auto")));
    EXPECT_EQ(def.bytes()[0], 1);
    EXPECT_EQ(option->getText().ToStdString(), "auto");
    EXPECT_EQ(option->text(2).ToStdString(), "Option");

    auto* profile = def.add(new Profile(def.vyn.get(), pp("Race")));
    EXPECT_EQ(def.vyn->profile(0), profile);
    EXPECT_EQ(profile->dataType(), kTypeUndefined);
    EXPECT_EQ(profile->dependencyCount(), 1);
}
