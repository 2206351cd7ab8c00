#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/KindRegistry.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorncom;
using namespace vorncom::test;

TEST(DefinitionKinds, RegistryCreatesEveryKindWithItsClass) {
    const struct {
        int kind;
        const char* displayName;  // null: no class in the object model yet
    } kinds[] = {{kObjEcuRegister, "ECU Register"}, {kObjLogBuffer, "Log Buffer"}, {kObjTitle, "String"},
                 {kObjCalibrationName, "String"},   {kObjAuthor, "String"},      {kObjSerialNumber, "String"},
                 {kObjSecurity, ""},        {kObjOption, "Option"},      {kObjChannel, "Channel"},
                 {kObjTable, "Table"},              {kObjMap, "Map"},            {kObjString, "String"},
                 {kObjDataStream, "Data Stream"},   {kObjUserScalar, "User Scalar"},
                 {kObjEnumeration, "Enumeration"},  {kObjChannelTable, "Channel Table"},
                 {kObjProfile, "Profile"},          {kObjFeatureStat, "String"}, {kObjFeatureCtrl, "String"},
                 {kObjLogMap, nullptr},             {kObjCategory, "Category"},  {kObjLogMapTarget, nullptr},
                 {kObjVirtualObject, nullptr},      {-1, nullptr},               {99, nullptr}};
    TestDefinition def;
    for (const auto& k : kinds) {
        std::unique_ptr<VynItem> object(createDefinitionObject(k.kind, def.vyn.get()));
        EXPECT_EQ(hasDefinitionObjectKind(k.kind), k.displayName != nullptr) << k.kind;
        if (!k.displayName) {
            EXPECT_EQ(object, nullptr) << k.kind;
            continue;
        }
        ASSERT_NE(object, nullptr) << k.kind;
        EXPECT_EQ(object->vyn(), def.vyn.get());
        // An empty name: a class without a row of its own (the password
        // characters; the block they belong to is "Security").
        if (*k.displayName)
            EXPECT_EQ(object->text(2).ToStdString(), k.displayName) << k.kind;
        else
            EXPECT_FALSE(object->text(2).isEmpty()) << k.kind;
        std::unique_ptr<MetaObject> copy(object->clone());

        EXPECT_EQ(typeid(*copy), typeid(*object)) << "a clone keeps the class of kind " << k.kind;
    }
}

// One definition, built in code, with an object of every kind the model
// holds, each reading and writing its memory through one calibration.
TEST(DefinitionKinds, SmallDefinitionOfEveryKind) {
    TestDefinition def(kByteOrderBig);
    Vyn* vyn = def.vyn.get();
    auto make = [&](int kind) { return createDefinitionObject(kind, vyn); };

    auto* e = static_cast<Enumeration*>(def.add(make(kObjEnumeration)));
    e->addEntry(vorn::String("rpm"), Var(int32_t(0)));
    e->addEntry(vorn::String("load"), Var(int32_t(1)));
    auto* mode = static_cast<Option*>(def.add(make(kObjOption)));
    mode->setName(vorn::String("mode"));
    mode->setDataRef({0x1000, 1, 0});
    mode->setEnumerationIndex(e->vynIndex());
    auto* scale = static_cast<Option*>(def.add(make(kObjOption)));
    scale->setDataRef({0x1001, 1, 0});
    auto* us = static_cast<UserScalar*>(def.add(make(kObjUserScalar)));
    us->setScalarOptionIndex(scale->vynIndex());
    us->setEnabled(true);
    us->setFloatingPoint(true);
    auto* rpm = static_cast<Parameter*>(def.add(make(kObjChannel)));
    rpm->setName(vorn::String("rpm"));
    rpm->setDataRef({0x1080, 2, 0});
    auto* table = static_cast<Table*>(def.add(make(kObjTable)));
    table->setDataRef({0x1010, 1, 0});
    table->xAxis().setCount(4);
    table->xAxis().setSourceIndex(rpm->vynIndex());
    table->setUserScalarIndex(us->vynIndex());
    auto* map = static_cast<Map*>(def.add(make(kObjMap)));
    map->setDataRef({0x1020, 2, 0});
    map->xAxis().setCount(3);
    map->yAxis().setCount(2);
    auto* text = static_cast<EcuString*>(def.add(make(kObjString)));
    text->setDataRef({0x1040, 1, 0});
    text->setLength(6);
    auto* row = static_cast<ParameterTable*>(def.add(make(kObjChannelTable)));
    const int16_t channels[] = {0};
    row->setChannels(1, channels);
    auto* profile = static_cast<Profile*>(def.add(make(kObjProfile)));
    profile->setName(vorn::String("Race"));
    std::unique_ptr<EcuRegister> reg(static_cast<EcuRegister*>(make(kObjEcuRegister)));
    reg->setDataRef({0x1050, 2, 0});
    std::unique_ptr<DataStream> stream(static_cast<DataStream*>(make(kObjDataStream)));
    stream->setSampleCount(4);
    def.attach();
    reg->calibrationChanged(def.calibration.get());

    ASSERT_TRUE(mode->setText(vorn::String("load")));
    ASSERT_TRUE(scale->setRaw(Var(uint8_t(4))));
    ASSERT_TRUE(table->setReal(Var(20.0), SiteIndex{2}));
    ASSERT_TRUE(map->setRaw(Var(uint16_t(0x0102)), SiteIndex{1, 1}));
    ASSERT_TRUE(rpm->setRaw(Var(uint16_t(3000))));
    ASSERT_TRUE(text->setText(vorn::String("cal")));
    ASSERT_TRUE(reg->setRaw(Var(uint16_t(0xBEEF))));

    const struct {
        uint32_t offset;
        uint8_t byte;
        const char* what;
    } bytes[] = {{0x00, 1, "option text"},         {0x01, 4, "scalar option"},   {0x12, 5, "table cell 2: 20 / 4"},
                 {0x26, 0x01, "map cell (1,1) high"}, {0x27, 0x02, "map low"},     {0x80, 0x0B, "rpm high"},
                 {0x81, 0xB8, "rpm low"},             {0x40, 'c', "string"},      {0x45, ' ', "string padding"},
                 {0x50, 0xBE, "register high"}};
    for (const auto& b : bytes) EXPECT_EQ(def.bytes()[b.offset], b.byte) << b.what;

    EXPECT_EQ(mode->getText().ToStdString(), "load");
    EXPECT_DOUBLE_EQ(table->getReal(SiteIndex{2}).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(row->getReal(SiteIndex{0}).toDouble(), 3000.0);
    EXPECT_EQ(table->axis(0)->axisChannel(0), rpm);
    EXPECT_EQ(map->siteCount(), 6);
    EXPECT_EQ(vyn->profile(0), profile);
    EXPECT_EQ(stream->axis(0)->siteCount(), 4);
    EXPECT_EQ(vyn->findObject(kObjChannel, vorn::String("RPM")), rpm);
}
