// End to end: a calibration read from the simulated ECU through the real
// comms engine is converted by a conversion template to another definition,
// the converted values are written back to the ECU and read back; and one
// converted by the conversion engine is compared with its source.

#include "app/base/conversion/ConversionTemplates.h"

#include "app/base/conversion/CalibrationComparer.h"
#include "app/base/conversion/CalibrationConverter.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

namespace fx = vorncom::simfixture;
using VynPtr = vorn::RefCountedGuardedPtr<vorncom::Vyn>;

// Runs calibrations through a simulated ECU and checks that values survive conversion to a
// definition that stores them at other addresses. Both tests write known bytes to the simulator,
// read them back through the comms engine and put them into a calibration of the source
// definition. The first converts that calibration with a template file saved on the spot, then
// writes the result to the new addresses and reads it again. The second uses the converter without
// a template and has the comparer list what differs from the source. The old options lie next to
// each other, and so do the new ones, so a single message can carry several of them.
constexpr uint32_t kIdleAt = fx::kRegion1 + 0x80;
constexpr uint32_t kGainAt = fx::kRegion1 + 0x81;
constexpr uint32_t kNewIdleAt = fx::kRegion1 + 0xA0;
constexpr uint32_t kNewGainAt = fx::kRegion1 + 0xA1;

// Appends a one-byte option and returns it with its real type, so that a caller can go on to add
// an alias. The tests find options by position, which relies on makeDefinition starting with none:
// the first one added is at(0), the second at(1).
vorncom::Option* addOption(vorncom::Vyn& d, const wchar_t* name, uint32_t address) {
    return static_cast<vorncom::Option*>(d.options().append(new vorncom::Option(&d, String(name), {address, 1, 0})));
}

}  // namespace

TEST(ConversionTemplateEndToEnd, ACalibrationReadFromTheEcuIsConvertedWrittenBackAndReadBack) {
    VynPtr source = fx::makeDefinition();
    addOption(*source, L"Idle", kIdleAt);
    addOption(*source, L"Gain", kGainAt);
    // The new definition keeps the two options elsewhere.
    VynPtr target = fx::makeDefinition();
    // Both definitions come from the same makeDefinition, so the version is what tells them apart.
    // The identity is set again from the new version because the converter's lookup below chooses
    // a definition by identity.
    target->setVersion(String(L"9.99 "));
    vorncom::setDefinitionIdentity(
        target.get(), vorncom::EcuIdentity::fromNameAndVersion(target->name(), target->version()));
    addOption(*target, L"Idle", kNewIdleAt);
    addOption(*target, L"Gain", kNewGainAt);

    fx::SimEcu sim(source);
    ASSERT_EQ(sim.open(), 0u);
    vorncom::CommsApi& api = sim.api();
    // Queues one message and runs the event loop until the mediator reports it finished, for at
    // most 10 seconds. As used here, type 3 writes the given bytes and type 2 reads size bytes. A
    // timeout is recorded as a failure but does not end the test.
    const auto request = [&](uint16_t type, uint32_t address, std::vector<uint8_t> bytes, uint32_t size) {
        vorncom::CommsMessage message;
        message.type = type;
        message.dataRef = vorncom::EcuDataRef{address, size, 0};
        if (!bytes.empty()) message.data.assign(bytes.data(), bytes.size());
        const uint64_t id = api.engine()->queueMessage(message, -1, -1);
        EXPECT_TRUE(runLoopUntil([&] { return sim.mediator.finished(id); }, 10s));
        return sim.mediator.data[id];
    };

    // The ECU's options as a tuner left them, then read into a calibration
    // of its definition.
    request(3, kIdleAt, {0x40, 0x22}, 2);
    const std::vector<uint8_t> read = request(2, kIdleAt, {}, 2);
    // An ASSERT, because read[0] and read[1] are indexed further down and need both bytes to be
    // there.
    ASSERT_EQ(read, (std::vector<uint8_t>{0x40, 0x22}));
    vorn::RefCountedGuardedPtr<vorncom::Calibration> fromEcu = vorncom::Calibration::create(source.get());
    std::vector<uint8_t> blank(fx::kRegion1Size, 0);
    // The zeros cover the whole region and so must go in before the two bytes read from the ECU.
    // In the other order they would wipe out 0x40 and 0x22.
    fromEcu->writeWithState(vorncom::EcuDataRef{fx::kRegion1, fx::kRegion1Size, 0}, blank.data(), nullptr, 1);
    fromEcu->writeWithState(vorncom::EcuDataRef{kIdleAt, 2, 0}, read.data(), nullptr, 1);

    // The template: Idle as it is, Gain halved.
    vorn::testing_support::TempFolder folder("template-e2e");
    const String path = String::FromUTF8(folder.file("update.cvt").c_str());
    {
        // The block ends the session before the converter opens the same file.
        Corvane5::Session session;
        Corvane5::Item root = session.root();
        // The first 110 item holds the source's name and version and the second the target's. The
        // conversion rules are children of the target's item.
        Corvane5::Item from = root.appendChild(110);
        from.setUtf16(1002, source->name());
        from.setUtf16(1003, source->version());
        Corvane5::Item to = root.appendChild(110);
        to.setUtf16(1002, target->name());
        to.setUtf16(1003, target->version());
        to.appendChild(179).setValue<int32_t>(10000, 0);
        Corvane5::Item half = to.appendChild(179);
        half.setValue<int32_t>(10010, 1);
        // With Gain read as 0x22, which is 34, this formula gives 17, or 0x11.
        half.setUtf16(2002, String(L"x/2"));
        ASSERT_EQ(session.save(path), 0);
    }
    // The lookup returns the first definition whose identity matches, or a null pointer if neither
    // does. It captures source and target by reference, so they must outlive the converter; being
    // declared earlier, they are destroyed after it.
    qvcore::TemplateConverter converter([&](const vorncom::EcuIdentity& identity) -> VynPtr {
        for (const VynPtr& d : {source, target})
            if (vorncom::definitionIdentity(d.get()).matches(identity)) return d;
        return {};
    });
    ASSERT_TRUE(converter.open(path));
    vorn::RefCountedGuardedPtr<vorncom::Calibration> converted = converter.apply(fromEcu.get());
    ASSERT_TRUE(converted);
    const auto rawOf = [&](int option) {
        // Narrowed to a byte so that the results can stand in the braces of a byte vector, where a
        // plain int would not compile.
        return uint8_t(target->options().at(option)->getRaw(vorncom::SiteIndex::empty(), nullptr, converted.get()).toInt());
    };
    EXPECT_EQ(rawOf(0), read[0]);
    EXPECT_EQ(rawOf(1), uint8_t(read[1] / 2));

    // Written back where the new definition keeps them, and read back.
    request(3, kNewIdleAt, {rawOf(0), rawOf(1)}, 2);
    // The new addresses end in 0xA0 and 0xA1, so one two-byte request covers both options. The
    // bytes expected back are 0x40 and 0x11.
    const std::vector<uint8_t> back = request(2, kNewIdleAt, {}, 2);
    EXPECT_EQ(back, (std::vector<uint8_t>{read[0], uint8_t(read[1] / 2)}));
    api.disconnect(true);
}

TEST(ConversionEngineEndToEnd, ACalibrationReadFromTheEcuIsConvertedAndOnlyTheExpectedItemsDiffer) {
    VynPtr source = fx::makeDefinition();
    addOption(*source, L"Idle", kIdleAt);
    addOption(*source, L"Gain", kGainAt);
    addOption(*source, L"Launch", kGainAt + 1);
    // The next version: Gain renamed (it keeps its old name), Launch gone,
    // Extra new, everything elsewhere.
    VynPtr target = fx::makeDefinition();
    target->setVersion(String(L"9.99 "));
    vorncom::setDefinitionIdentity(
        target.get(), vorncom::EcuIdentity::fromNameAndVersion(target->name(), target->version()));
    addOption(*target, L"Idle", kNewIdleAt);
    // The alias is the only link between the renamed option and the source's Gain, as the two
    // names differ and so do the addresses.
    addOption(*target, L"Gain Factor", kNewGainAt)->addAlias(String(L"Gain"));
    addOption(*target, L"Extra", kNewGainAt + 1);

    fx::SimEcu sim(source);
    ASSERT_EQ(sim.open(), 0u);
    vorncom::CommsApi& api = sim.api();
    const auto request = [&](uint16_t type, uint32_t address, std::vector<uint8_t> bytes, uint32_t size) {
        vorncom::CommsMessage message;
        message.type = type;
        message.dataRef = vorncom::EcuDataRef{address, size, 0};
        if (!bytes.empty()) message.data.assign(bytes.data(), bytes.size());
        const uint64_t id = api.engine()->queueMessage(message, -1, -1);
        EXPECT_TRUE(runLoopUntil([&] { return sim.mediator.finished(id); }, 10s));
        return sim.mediator.data[id];
    };
    // One write fills three neighbouring options: Idle gets 0x31, Gain 0x17 and Launch 0x05.
    request(3, kIdleAt, {0x31, 0x17, 0x05}, 3);
    const std::vector<uint8_t> read = request(2, kIdleAt, {}, 3);
    ASSERT_EQ(read, (std::vector<uint8_t>{0x31, 0x17, 0x05}));
    vorn::RefCountedGuardedPtr<vorncom::Calibration> fromEcu = vorncom::Calibration::create(source.get());
    fromEcu->writeWithState(vorncom::EcuDataRef{kIdleAt, 3, 0}, read.data(), nullptr, 1);

    vorn::RefCountedGuardedPtr<vorncom::Calibration> converted = vorncom::Calibration::create(target.get());
    vorncom::CalibrationConverter converter;
    converter.convert(converted.get(), fromEcu.get());
    // Position 1 is Gain Factor, so finding 0x17 there shows that the value followed the old name.
    EXPECT_EQ(target->options().at(1)->getRaw(vorncom::SiteIndex::empty(), nullptr, converted.get()).toInt(), 0x17);

    // The converted calibration against its source: every carried item is
    // equal; Extra has no source and Launch no destination. Then one
    // changed value is the only difference.
    const auto compare = [&](std::vector<String>& differing) {
        vorncom::CalibrationComparer comparer;
        vorncom::CompareResult result;
        EXPECT_FALSE(comparer.compare(converted.get(), fromEcu.get(), &result, false)) << "other versions";
        for (const auto& [current, old] : result.differences) differing.push_back(current->name());
        const auto has = [](const vorncom::CalibrationProcessor::ItemList& list, const wchar_t* name) {
            for (const vorncom::MetaObject* item : list)
                if (item->name() == String(name)) return true;
            return false;
        };
        EXPECT_TRUE(has(comparer.unassignedDest, L"Extra"));
        EXPECT_TRUE(has(comparer.unusedSource, L"Launch"));
        EXPECT_TRUE(has(comparer.convertedDest, L"Gain Factor"));
    };
    std::vector<String> differing;
    compare(differing);
    // The message part is evaluated only when the check fails, that is when the list has an entry,
    // so front() is not called on an empty list.
    EXPECT_TRUE(differing.empty()) << differing.front();
    // Idle was carried over as 0x31. Raising it by one in the converted calibration alone makes
    // exactly one difference.
    target->options().at(0)->setRaw(vorncom::Var(0x32), vorncom::SiteIndex::empty(), 0x1f, converted.get());
    // compare appends to the list, so names from an earlier call would otherwise be counted again.
    differing.clear();
    compare(differing);
    EXPECT_EQ(differing, std::vector<String>{String(L"Idle")});
    api.disconnect(true);
}
