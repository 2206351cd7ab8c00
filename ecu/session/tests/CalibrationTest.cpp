// The stored calibration's data operations: addressing across regions and
// volatile memory, per-byte state, change delivery and generation, log-map
// cells, texts, keyed settings, copies and the data hash.

#include "ecu/definition/ComType.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/SiteLocking.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorncom::test {
namespace {

using Changes = ICalibration::Changes;

struct Recorder {
    std::vector<std::pair<char, Changes>> events;
    void attach(ICalibration& cal) {
        cal.calibrationDataChanged.connect([this](const Changes& c) { events.emplace_back('c', c); });
        cal.volatileDataChanged.connect([this](const Changes& c) { events.emplace_back('v', c); });
        cal.dataChanged.connect([this](const Changes& c) { events.emplace_back('d', c); });
    }
};

class CalibrationTest : public ::testing::Test {
protected:
    Definition def;
    vorn::RefCountedGuardedPtr<Calibration> cal = Calibration::create(def.get());
};

TEST_F(CalibrationTest, ImagesFollowTheDefinitionsRegions) {
    EXPECT_EQ(cal->data(0).size(), 64u);
    EXPECT_EQ(cal->state(1).size(), 32u);
    EXPECT_EQ(cal->stored(2).size(), 16u);
    EXPECT_TRUE(cal->data(4).empty());  // no such region
    EXPECT_EQ(cal->generation(), 1);
    EXPECT_EQ(cal->storage(), cal.get());
    EXPECT_EQ(cal->asCalibration(), cal.get());
}

TEST_F(CalibrationTest, WritesSpanRegionsAndVolatileMemory) {
    // From the last 2 bytes of "Main" into the 4 bytes after it.
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(cal->writeWithState(EcuDataRef{0x103E, 6, 0}, bytes, nullptr, 1));
    uint8_t back[6] = {};
    ASSERT_TRUE(cal->peek(EcuDataRef{0x103E, 6, 0}, back, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(bytes, bytes + 6));
    EXPECT_EQ(cal->data(0)[62], 1);
    EXPECT_EQ(cal->data(0)[63], 2);
    // The same address in extension 1 is another place.
    uint8_t other[2] = {9, 9};
    cal->peek(EcuDataRef{0x103E, 2, 1}, other, nullptr);
    EXPECT_EQ(other[0], 0);
    // Region "Flash" lives in extension 1.
    const uint8_t flash[2] = {0xAA, 0xBB};
    cal->writeWithState(EcuDataRef{0x3000, 2, 1}, flash, nullptr, 1);
    EXPECT_EQ(cal->data(2)[1], 0xBB);
}

TEST_F(CalibrationTest, StatesFollowTheWriteFlags) {
    EcuRaw out;
    ASSERT_TRUE(cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x11, 1), 0x24, 1));
    uint8_t status = 0;
    cal->readBytes(out, EcuDataRef{0x1000, 1, 0}, &status);
    EXPECT_EQ(status, 0x04);  // bit 5 cleared
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x22, 1), kStateKeep, 1);
    cal->readBytes(out, EcuDataRef{0x1000, 1, 0}, &status);
    EXPECT_EQ(out[0], 0x22);
    EXPECT_EQ(status, 0x04);

    // Locked bytes keep their value while site locking is on.
    const uint8_t states[3] = {0, kStateLocked, 0};
    const uint8_t zeros[3] = {0, 0, 0};
    cal->writeWithState(EcuDataRef{0x1010, 3, 0}, zeros, states, 1);
    setSiteLockingEnabled(true);
    const bool wrote = cal->write(EcuDataRef{0x1010, 3, 0}, EcuRaw(0x030201, 3), kStateKeep, 1);
    setSiteLockingEnabled(false);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(cal->data(0)[0x10], 1);
    EXPECT_EQ(cal->data(0)[0x11], 0);
    EXPECT_EQ(cal->data(0)[0x12], 3);
}

TEST_F(CalibrationTest, MaskedWriteKeepsTheBitsOutsideTheMask) {
    cal->write(EcuDataRef{0x1001, 1, 0}, EcuRaw(0xA5, 1), kStateKeep, 1);
    cal->writeMasked(EcuDataRef{0x1001, 1, 0}, EcuRaw(0x3C, 1), EcuRaw(0x0F, 1), kStateKeep, 1);
    EXPECT_EQ(cal->data(0)[1], 0xAC);
}

TEST_F(CalibrationTest, ChangesAreDeliveredPerBatchAndKind) {
    Recorder rec;
    rec.attach(*cal);
    cal->beginChanges();
    cal->beginChanges();
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(1, 1), kStateKeep, 1);
    cal->write(EcuDataRef{0x2004, 2, 0}, EcuRaw(0x0102, 2), kStateKeep, 1);
    cal->write(EcuDataRef{0x9000, 1, 0}, EcuRaw(7, 1), kStateKeep, 1);
    cal->endChanges();
    EXPECT_TRUE(rec.events.empty());
    cal->endChanges();
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[0].first, 'c');
    EXPECT_EQ(rec.events[0].second, (Changes{ChangeDetail(0x1000, 1, 0), ChangeDetail(0x2004, 2, 0)}));
    EXPECT_EQ(rec.events[1].first, 'd');
    EXPECT_EQ(rec.events[2].first, 'v');
    EXPECT_EQ(rec.events[2].second, (Changes{ChangeDetail(0x9000, 1, 0)}));
    EXPECT_EQ(cal->generation(), 2);

    // A volatile write alone leaves the generation; an unchanged write
    // announces nothing.
    rec.events.clear();
    cal->write(EcuDataRef{0x9001, 1, 0}, EcuRaw(7, 1), kStateKeep, 1);
    EXPECT_EQ(cal->generation(), 2);
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(1, 1), kStateKeep, 1);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].first, 'v');
}

TEST_F(CalibrationTest, FillSetsEveryStateAndAnnouncesTheLogMaps) {
    Recorder rec;
    rec.attach(*cal);
    std::vector<std::pair<int, int>> cells;
    cal->logMapChanged.connect([&](LogMap* map, int x, int y) {
        EXPECT_EQ(map, def.logMap());
        cells.emplace_back(x, y);
    });
    ASSERT_TRUE(cal->setLogMapCell(def.logMap(), 1, 2, 0.5f, 3, 0));
    cells.clear();
    cal->fill(0xFF);
    EXPECT_EQ(cal->state(0)[5], 0xFF);
    EXPECT_EQ(cal->state(2)[15], 0xFF);
    uint8_t state = 0;
    cal->getLogMapCell(def.logMap(), 1, 2, nullptr, nullptr, &state);
    EXPECT_EQ(state, 0xFF);
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{-1, -1}}));
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].second.size(), 4u);  // every region with an image
    EXPECT_EQ(cal->generation(), 2);
}

TEST_F(CalibrationTest, LogMapCells) {
    LogMap* map = def.logMap();
    float value = -1;
    int count = -1;
    EXPECT_FALSE(cal->getLogMapCell(map, 0, 0, &value, &count, nullptr));  // no readings yet
    int announced = 0;
    cal->logMapChanged.connect([&](LogMap*, int, int) { ++announced; });
    ASSERT_TRUE(cal->setLogMapCell(map, 3, 2, 1.25f, 7, 0x02));
    EXPECT_FALSE(cal->setLogMapCell(map, 4, 0, 1.0f, 1, 0));  // outside 4 x 3
    ASSERT_TRUE(cal->getLogMapCell(map, 3, 2, &value, &count, nullptr));
    EXPECT_EQ(value, 1.25f);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(cal->logMapCells(0)->index(3, 2), 3u * 3 + 2);
    cal->setLogMapCell(map, 3, 2, 1.25f, 9, kStateKeep);  // same value and state
    EXPECT_EQ(announced, 1);

    cal->setLogMapCell(map, 0, 0, 0, 0, kStateLocked);
    setSiteLockingEnabled(true);
    EXPECT_FALSE(cal->setLogMapCell(map, 0, 0, 5, 1, 0));
    setSiteLockingEnabled(false);

    ASSERT_TRUE(cal->setLogMapTarget(map, 1, 1, Var(int16_t(-5))));
    Var target;
    ASSERT_TRUE(cal->getLogMapTarget(map, 1, 1, &target));
    EXPECT_EQ(target, Var(int16_t(-5)));
    ASSERT_TRUE(cal->setLogMapAux(map, 1, 1, 2.5f));
    float aux = 0;
    cal->getLogMapAux(map, 1, 1, &aux);
    EXPECT_EQ(aux, 2.5f);
}

TEST_F(CalibrationTest, TextsAndPropertiesAnnounceOnlyChanges) {
    Recorder rec;
    rec.attach(*cal);
    int settings = 0;
    cal->settingsChanged.connect([&](ICalibration*) { ++settings; });
    cal->setUserText(vorn::String(L"tuned"));
    cal->setUserText(vorn::String(L"tuned"));
    cal->setTextProperty(vorn::String(L"a"), vorn::String(L"1"));
    cal->setTextProperty(vorn::String(L"b"), vorn::String(L"2"));
    cal->setTextProperty(vorn::String(L"a"), vorn::String(L"1"));
    cal->removeTextProperty(vorn::String(L"zz"));
    EXPECT_EQ(cal->generation(), 4);
    EXPECT_EQ(rec.events.size(), 6u);
    EXPECT_TRUE(rec.events[0].second.empty());
    EXPECT_EQ(cal->textPropertyKey(1), vorn::String(L"b"));
    EXPECT_EQ(cal->textProperty(vorn::String(L"a")), vorn::String(L"1"));
    cal->clearTextProperties();
    EXPECT_EQ(cal->textPropertyCount(), 0);

    EXPECT_TRUE(cal->setNotes(vorn::String(L"n")));
    EXPECT_TRUE(cal->setNotes(vorn::String(L"n")));
    EXPECT_EQ(settings, 1);
}

TEST_F(CalibrationTest, KeyedSettingsAndSystemConstants) {
    int settings = 0;
    cal->settingsChanged.connect([&](ICalibration*) { ++settings; });
    EXPECT_TRUE(cal->setValueForKey(vorn::String(L"k"), vorn::Variant(int32_t(3))));
    EXPECT_FALSE(cal->setValueForKey(vorn::String(L"k"), vorn::Variant(int32_t(3))));
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(cal->valueForKey(vorn::String(L"k"), vorn::Variant()), vorn::Variant(int32_t(3)));
    EXPECT_EQ(cal->valueForKey(vorn::String(L"x"), vorn::Variant(int32_t(9))), vorn::Variant(int32_t(9)));
    EXPECT_TRUE(cal->setValueForKey(vorn::String(L"k"), vorn::Variant()));  // null removes
    EXPECT_EQ(cal->valueForKey(vorn::String(L"k"), vorn::Variant()), vorn::Variant());

    vorn::VariantMap constants;
    constants[vorn::String(L"MAX_RPM")] = vorn::Variant(vorn::String(L"7000"));
    cal->setValueForKey(vorn::String(L"SYSTEM_CONSTANTS"), vorn::Variant(constants));
    ASSERT_NE(cal->systemConstant(vorn::String(L"MAX_RPM")), nullptr);
    EXPECT_EQ(*cal->systemConstant(vorn::String(L"MAX_RPM")), vorn::String(L"7000"));
    cal->clearValueForKey(vorn::String(L"SYSTEM_CONSTANTS"));
    EXPECT_EQ(cal->systemConstant(vorn::String(L"MAX_RPM")), nullptr);
}

TEST_F(CalibrationTest, ReadStoredUsesTheSecondImageOfStoredRegions) {
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x42, 1), kStateKeep, 1);
    EcuRaw out;
    bool found = false;
    cal->readStored(out, EcuDataRef{0x1000, 1, 0}, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(out[0], 0);  // not yet stored
    cal->markStored();
    cal->readStored(out, EcuDataRef{0x1000, 1, 0}, &found);
    EXPECT_EQ(out[0], 0x42);
    cal->readStored(out, EcuDataRef{0x8000, 2, 0}, &found);  // kind 5: not stored
    EXPECT_FALSE(found);
    EXPECT_EQ(out.length(), 2);
}

TEST_F(CalibrationTest, ReadListenersHearEveryRead) {
    struct Listener : ICalibration::ReadListener {
        std::vector<std::pair<EcuDataRef, bool>> reads;
        void rangeRead(const EcuDataRef& range, bool inRegion) override { reads.emplace_back(range, inRegion); }
    } listener;
    cal->addListener(&listener);
    cal->addListener(&listener);
    EcuRaw out;
    cal->readBytes(out, EcuDataRef{0x1000, 2, 0}, nullptr);
    cal->readBytes(out, EcuDataRef{0x9000, 2, 0}, nullptr);
    cal->removeListener(&listener);
    cal->readBytes(out, EcuDataRef{0x1000, 2, 0}, nullptr);
    ASSERT_EQ(listener.reads.size(), 2u);
    EXPECT_TRUE(listener.reads[0].second);
    EXPECT_FALSE(listener.reads[1].second);
}

TEST_F(CalibrationTest, HashFollowsTheData) {
    const vorn::String empty = cal->getCalDataHash();
    EXPECT_EQ(empty.length(), 64);
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(1, 1), kStateKeep, 1);
    const vorn::String changed = cal->getCalDataHash();
    EXPECT_NE(changed, empty);
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0, 1), kStateKeep, 1);
    EXPECT_EQ(cal->getCalDataHash(), empty);
    // Volatile memory is not part of it.
    cal->write(EcuDataRef{0x9000, 1, 0}, EcuRaw(1, 1), kStateKeep, 1);
    EXPECT_EQ(cal->getCalDataHash(), empty);
}

TEST_F(CalibrationTest, CopiesAndCompatibleCopies) {
    cal->write(EcuDataRef{0x1004, 1, 0}, EcuRaw(0x5A, 1), 0x03, 1);
    cal->setNotes(vorn::String(L"notes"));
    Recorder rec;
    rec.attach(*cal);
    vorn::RefCountedGuardedPtr<Calibration> copy(cal->clone());
    EXPECT_EQ(copy->data(0), cal->data(0));
    EXPECT_EQ(copy->notes(), vorn::String(L"notes"));
    copy->write(EcuDataRef{0x1004, 1, 0}, EcuRaw(0x11, 1), kStateKeep, 1);
    EXPECT_EQ(rec.events.size(), 2u);  // the source's listeners hear the copy
    EXPECT_EQ(cal->data(0)[4], 0x5A);

    // Same identity and regions: copied; another identity: refused.
    Calibration target(def.get());
    EXPECT_TRUE(target.copyFromCompatible(*copy));
    EXPECT_EQ(target.data(0)[4], 0x11);
    EXPECT_EQ(target.state(0)[4], 0x03);
    Definition otherDef("RX36", "3.11");
    Calibration other(otherDef.get());
    EXPECT_FALSE(other.copyFromCompatible(*copy));
    EXPECT_EQ(other.data(0)[4], 0);
}

TEST(DefinitionChecks, MatchingAndDefaults) {
    Definition a, b, c("ZX10", "1.00");
    Calibration cal(b.get());
    EXPECT_TRUE(calibrationMatchesDefinition(a.get(), &cal));
    Calibration otherCal(c.get());
    EXPECT_FALSE(calibrationMatchesDefinition(a.get(), &otherCal));
    NullCalibration none;
    EXPECT_FALSE(calibrationMatchesDefinition(a.get(), &none));
}

}  // namespace
}  // namespace vorncom::test

namespace vorncom::test {
namespace {

TEST(CalibrationExtension, HooksMakeTheExtensionAndFollowChanges) {
    // Stand-ins for the extension layer's objects: the calibration only
    // keeps and passes them.
    static int extensionToken = 0, runtimeToken = 0;
    int extensionsMade = 0, updates = 0;
    CalibrationExtensionHooks installed;
    installed.makeExtension = [&](Calibration&) {
        ++extensionsMade;
        return std::shared_ptr<EcuDefExtension>(reinterpret_cast<EcuDefExtension*>(&extensionToken),
                                                [](EcuDefExtension*) {});
    };
    installed.makeRuntimeFunctions = [&](Calibration&, EcuDefExtension& extension) {
        EXPECT_EQ(&extension, reinterpret_cast<EcuDefExtension*>(&extensionToken));
        return std::shared_ptr<RuntimeFunctions>(reinterpret_cast<RuntimeFunctions*>(&runtimeToken),
                                                 [](RuntimeFunctions*) {});
    };
    Calibration* target = nullptr;
    installed.update = [&](RuntimeFunctions&, ICalibration::Changes& pending) {
        EXPECT_TRUE(pending.empty());
        ++updates;
        // A function that follows 0x1000 into 0x1001.
        if (target) {
            uint8_t source = 0;
            target->peek(EcuDataRef{0x1000, 1, 0}, &source, nullptr);
            target->write(EcuDataRef{0x1001, 1, 0}, EcuRaw(source, 1), kStateKeep, 1);
        }
    };
    setCalibrationExtensionHooks(installed);
    Definition def;
    Calibration cal(def.get());
    EXPECT_EQ(extensionsMade, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(cal.extension(), reinterpret_cast<EcuDefExtension*>(&extensionToken));

    target = &cal;
    std::vector<ICalibration::Changes> delivered;
    cal.calibrationDataChanged.connect([&](const ICalibration::Changes& c) { delivered.push_back(c); });
    cal.write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0x5C, 1), kStateKeep, 1);
    EXPECT_EQ(cal.data(0)[1], 0x5C);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1], (ICalibration::Changes{ChangeDetail(0x1001, 1, 0)}));
    EXPECT_EQ(cal.generation(), 3);

    int rebuilt = 0;
    cal.extensionChanged.connect([&] { ++rebuilt; });
    target = nullptr;
    cal.setExtensionSources({ExtensionSource{vorn::String(L"x.edx"), vorn::String(), "<edx/>"}});
    EXPECT_EQ(extensionsMade, 2);
    EXPECT_EQ(rebuilt, 1);
    setCalibrationExtensionHooks(CalibrationExtensionHooks());
}

TEST(CalibrationAspects, ContainsByKindAndName) {
    Definition def;
    Calibration cal(def.get());
    CalibrationAspectSet* set = cal.aspects();
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->contains(def.logMap()));
    CalibrationAspect aspect;
    aspect.add(17, vorn::String(L"Lambda"));
    aspect.add(17, vorn::String(L"Lambda"));
    EXPECT_EQ(aspect.entries().size(), 1u);
    set->aspects().push_back(aspect);
    EXPECT_TRUE(set->contains(def.logMap()));
    EXPECT_FALSE(set->contains(def->region(0)));
}

}  // namespace
}  // namespace vorncom::test


namespace vorncom::test {
namespace {

class DefaultedValue : public ComType {
public:
    DefaultedValue(Vyn* vyn, const EcuDataRef& ref) : ComType(vyn, vorn::String(L"Idle"), ref) {}
    MetaObject* clone() const override { return new DefaultedValue(*this); }
    int objectId() const override { return kObjChannel; }
};

TEST(DefinitionDefaults, WrittenInOneBatchWithTheGivenState) {
    Definition def;
    auto* value = new DefaultedValue(def.get(), EcuDataRef{0x1005, 1, 0});
    value->setDefaults({0x77});
    def->channels().append(value);
    def->channels().append(new DefaultedValue(def.get(), EcuDataRef{0x1006, 1, 0}));  // no default
    Calibration cal(def.get());
    int deliveries = 0;
    cal.calibrationDataChanged.connect([&](const ICalibration::Changes&) { ++deliveries; });
    applyDefinitionDefaults(&cal, 4);
    EXPECT_EQ(cal.data(0)[5], 0x77);
    EXPECT_EQ(cal.state(0)[5], 4);
    EXPECT_EQ(cal.data(0)[6], 0);
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(cal.changeBatchDepth(), 0);
}

}  // namespace
}  // namespace vorncom::test
