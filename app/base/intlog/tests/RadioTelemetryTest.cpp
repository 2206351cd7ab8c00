/*
 * Exports a small vehicle's telemetry message into a small receiver definition and checks what
 * comes out. Vehicle and Receiver are built in memory on Definition, which pairs a definition with
 * a calibration holding its option values. The export matches the message's words with the
 * receiver's CANDATA channels and yields a package: a copy of the receiver's definition with the
 * generated channels, and an aspect with option values for the receiver. The tests look at both
 * halves, export a second time into the result, and write and reload the files. The last test is
 * separate and covers reading a boolean attribute from a list.
 */
#include "app/base/intlog/RadioTelemetry.h"

#include "app/base/intlog/CanDatabaseRecords.h"
#include "app/base/intlog/CanTeleChannelModel.h"

#include "ecu/definition/Category.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/FsPath.h"
#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using vorn::String;
using vorncom::EcuComCode;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::Parameter;
using vorncom::Var;

namespace {

// Holds a definition and the calibration behind its options. The two refer to each other, so both
// are set up in the constructor and parted again in the destructor.
struct Definition {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> cal;
    // Address of the next option. It moves on by 8 while the options here are 1 or 2 bytes long,
    // so their values never overlap.
    uint32_t next = 0x4000;

    explicit Definition(const char* name) {
        vyn->setName(String(name));
        vyn->setEndianMode(1);
        cal = new vorncom::test::MemoryCalibration(vyn.get());
        vyn->setCalibration(cal.get());
    }
    // Members go in reverse order, cal before vyn, so the definition has to drop its calibration
    // first or it would be left pointing at a released one.
    ~Definition() { vyn->setCalibration(nullptr); }

    Option* option(const std::string& name, uint32_t size = 2, uint32_t raw = 0) {
        auto* o = new Option(vyn.get(), String(name.c_str()), EcuDataRef{next, size, 0});
        next += 8;
        vyn->options().append(o);
        // A raw value of 0 is not written; such an option keeps what the new calibration holds,
        // which the test of the aspect expects to read as 0.
        if (raw != 0) {
            EXPECT_TRUE(o->setRaw(Var(raw))) << name;
        }
        return o;
    }
    Parameter* channel(const char* name, uint32_t address, uint32_t size, double gain = 1) {
        auto* p = new Parameter(vyn.get(), String(name), {address, size, 0});
        // The gain is what a generated channel has to take over, so rpm gets 0.25 and not the
        // default of 1.
        p->setMultiplier(Var(gain));
        vyn->channels().append(p);
        return p;
    }
    // Adds one telemetry slot option, such as "ctele1 m01w3" for message 1, kind w, position 3.
    // Its value is the code of the channel memory to send, and an address of 0 leaves the slot
    // empty. The name puts a fixed 0 before the number, so it suits messages 1 to 9.
    void slot(int message, const char* kind, int position, uint32_t address, int size) {
        option("ctele1 m0" + std::to_string(message) + kind + std::to_string(position), 2,
               address == 0 ? 0 : EcuComCode::fromDataRef({address, uint32_t(size), 0}).toCc16());
    }
};

// The vehicle: message 1 carries rpm (word 1), a byte of flags and two
// channels named Speed at one address (word 2), and the odometer in word 3.
struct Vehicle : Definition {
    Parameter* rpm;
    Vehicle() : Definition("CAR") {
        rpm = channel("Engine Speed", 0x100, 2, 0.25);
        channel("flags", 0x104, 1);
        // Two names that differ only in case, at one address. A signal sent from 0x106 therefore
        // matches both channels, and their generated names would clash if they were not numbered.
        channel("Speed", 0x106, 2);
        channel("speed", 0x106, 2);
        channel("odo", 0x108, 2);
        // Word p covers bytes 2p - 1 and 2p. Word 1 takes bytes 1 and 2, the flags byte 3, which
        // is the first half of word 2, and words 3 and 4 take bytes 5 to 8, so the slots do not
        // overlap within the 8-byte message.
        slot(1, "w", 1, 0x100, 2);
        slot(1, "b", 3, 0x104, 1);
        slot(1, "w", 3, 0x106, 2);
        slot(1, "w", 4, 0x108, 2);
        // The identifier is kept shifted left by 5 bits, so 0x321 is stored as 0x6420.
        option("ctele1 id01", 2, 0x321u << 5);
        option("ctele1 m01 bytes", 1, 8);
        option("ctele1 m01 rate", 2, 50);
        option("ctele1 speed", 2, 500);
    }
};

// The receiver: CANDATA words 1 to 3 of message 1 (word 3 without memory)
// and its own telemetry message 1 with word slots 1 to 4.
struct Receiver : Definition {
    Receiver() : Definition("BASE") {
        channel("battery", 0x700, 2);
        channel("candata1_m01w1", 0x800, 2);
        channel("candata1_m01w2", 0x802, 2);
        // Without an address this word cannot receive anything, so signals in word 3 have no place
        // to go. One test gives it 0x804, the gap left between words 2 and 4.
        channel("candata1_m01w3", vorncom::kNoEcuAddress, 2);
        channel("candata1_m01w4", 0x806, 2);
        // Slots, identifier, length and rates start out empty, so values other than 0 in the
        // aspect must have been set by the export.
        for (int p = 1; p <= 4; ++p) slot(1, "w", p, 0, 2);
        option("ctele1 id01", 2, 0);
        option("ctele1 m01 bytes", 1, 0);
        option("ctele1 m01 rate", 2, 0);
        option("ctele1 speed", 2, 0);
    }
};

// Lists the generated channels in the order of the definition, so comparing with a fixed list also
// checks where they were inserted.
std::vector<std::string> generatedNames(const vorncom::Vyn& vyn) {
    std::vector<std::string> out;
    const vorncom::Category* category = vyn.findCategory(String(kRadioTelemetryCategory), vorncom::NameMatch{true, false});
    for (int i = 0; i < vyn.channels().count(); ++i)
        if (vyn.channel(i)->isInCategory(category)) out.push_back(vorn::toStdString(vyn.channel(i)->name()));
    return out;
}

struct TempFolder {
    // The process id keeps test runs going on at the same time out of each other's folder. The
    // destructor removes it with its contents.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("radiotel-" + std::to_string(getpid()));
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() { std::filesystem::remove_all(path); }
    String file(const char* name) const { return vorn::fromFsPath(path / name); }
};

}  // namespace

TEST(RadioTelemetry, EachSignalBecomesAChannelAtTheWordThatReceivesIt) {
    Vehicle vehicle;
    Receiver receiver;
    const RadioTelemetryPackage package = buildRadioTelemetryPackage(*receiver.vyn, *vehicle.vyn);
    // The reference points into the package, which has to stay alive as long as copy is used.
    const vorncom::Vyn& copy = *package.definition;
    // Word 3 has no memory: the Speed channels are left out. The flags byte
    // lies in word 2 (byte 3).
    EXPECT_EQ(generatedNames(copy), (std::vector<std::string>{"Engine Speed (CAN1)", "flags (CAN1)", "odo (CAN1)"}));
    // Inserted before the CANDATA channel of their word.
    const Parameter* rpm = copy.findChannel(String("Engine Speed (CAN1)"), vorncom::NameMatch{true, false});
    ASSERT_TRUE(rpm);
    // Index 0 is battery; the new channel takes index 1 and pushes candata1_m01w1 to 2.
    EXPECT_EQ(rpm->vynIndex(), 1);
    EXPECT_EQ(copy.channel(2)->name(), String("candata1_m01w1"));
    // The address is where the receiver stores word 1, not the 0x100 that rpm has in the vehicle,
    // while the gain of 0.25 comes from the vehicle.
    EXPECT_EQ(rpm->dataRef().address, 0x800u);
    EXPECT_DOUBLE_EQ(rpm->mDouble(), 0.25);
    EXPECT_EQ(rpm->mask(), 0u) << "16 bits get no mask";
    EXPECT_FALSE(rpm->isReciprocal());
    // A byte at byte 2 covers the low half of word 1: swapped, 0xFF00, and
    // the factor divided by 256.
    const Parameter* flags = copy.findChannel(String("flags (CAN1)"), vorncom::NameMatch{true, false});
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->dataRef().address, 0x802u);
    // The flags arrive in the upper half of the word read at 0x802. A flags value of 5 is read
    // there as 0x0500 = 1280, and the factor 1 / 256 turns it back into 5.
    EXPECT_EQ(flags->mask(), 0xFF00u);
    EXPECT_DOUBLE_EQ(flags->mDouble(), 1.0 / 256);
    // The categories, and the receiver itself left as it was.
    const vorncom::Category* radio = copy.findCategory(String(kRadioTelemetryCategory), vorncom::NameMatch{true, false});
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->displayName(), String("Radio Telemetry"));
    ASSERT_TRUE(radio->parent());
    EXPECT_EQ(radio->parent()->name(), String(kGeneratedCategory));
    // Still battery and the four CANDATA channels, because the channels were added to the copy.
    EXPECT_EQ(receiver.vyn->channels().count(), 5);
}

TEST(RadioTelemetry, DuplicateNamesAreNumberedAndASecondExportReplacesTheFirst) {
    Vehicle vehicle;
    Receiver receiver;
    // Index 3 is candata1_m01w3, since battery comes first. With an address it can receive word 3,
    // so both Speed channels now appear.
    receiver.vyn->channel(3)->setDataRef({0x804, 2, 0});  // word 3 now received
    RadioTelemetryPackage first = buildRadioTelemetryPackage(*receiver.vyn, *vehicle.vyn);
    const std::vector<std::string> expected{"Engine Speed (CAN1)", "flags (CAN1)", "Speed (CAN1)", "speed (CAN1.1)",
                                            "odo (CAN1)"};
    EXPECT_EQ(generatedNames(*first.definition), expected);
    // Exporting into the result again replaces, never adds.
    const RadioTelemetryPackage second = buildRadioTelemetryPackage(*first.definition, *vehicle.vyn);
    EXPECT_EQ(generatedNames(*second.definition), expected);
    // Five channels of the receiver and five generated ones. Adding instead of replacing would
    // give 15, and the two categories would be at risk of doubling in the same way.
    EXPECT_EQ(second.definition->channels().count(), 5 + 5);
    EXPECT_EQ(second.definition->categories().count(), 2);
}

TEST(RadioTelemetry, TheAspectSetsTheReceiversSlotsIdentifierAndRates) {
    Vehicle vehicle;
    Receiver receiver;
    const RadioTelemetryPackage package = buildRadioTelemetryPackage(*receiver.vyn, *vehicle.vyn);
    const RadioTelemetryAspect& aspect = package.aspect;
    struct Case {
        const char* option;
        double value;
    };
    // The slot codes are built from the receiver's CANDATA addresses, because it sends on what it
    // received; identifier, length and rates are the vehicle's. Multiplying by 1.0 yields a
    // double, as braces do not allow a narrowing conversion from a run-time integer.
    const Case cases[] = {
        {"ctele1 m01w1", EcuComCode::fromDataRef({0x800, 2, 0}).toCc16() * 1.0},
        {"ctele1 m01w2", EcuComCode::fromDataRef({0x802, 2, 0}).toCc16() * 1.0},
        // A CANDATA channel without memory gives the empty code.
        {"ctele1 m01w3", EcuComCode::fromDataRef({vorncom::kNoEcuAddress, 1, 0}).toCc16() * 1.0},
        {"ctele1 m01w4", EcuComCode::fromDataRef({0x806, 2, 0}).toCc16() * 1.0},
        {"ctele1 id01", double(0x321u << 5)},
        {"ctele1 m01 bytes", 8},
        {"ctele1 m01 rate", 50},
        {"ctele1 speed", 500},
    };
    for (const Case& c : cases) {
        const RadioTelemetryAspect::Value* v = aspect.find(String(c.option));
        // Stops here if the option is missing, since v is dereferenced next.
        ASSERT_TRUE(v) << c.option;
        EXPECT_DOUBLE_EQ(v->value.toDouble(), c.value) << c.option;
    }
    // The receiver's own calibration is untouched.
    EXPECT_EQ(receiver.vyn->findOption(String("ctele1 id01"))->getRaw().payload(), 0u);
    // The aspect carries the name of the receiver, not "CAR", as its values are meant for that
    // definition.
    EXPECT_EQ(aspect.identity.text("Name"), std::optional<std::string>("BASE"));
}

TEST(RadioTelemetry, TheFilesAreWrittenAndReadBack) {
    Vehicle vehicle;
    Receiver receiver;
    TempFolder folder;
    ASSERT_TRUE(exportRadioTelemetry(*receiver.vyn, *vehicle.vyn, nullptr, folder.file("base.vyn"),
                                     folder.file("base.ZolAspectx")));
    // Reads into a new definition, so the names found can only come from the file.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> loaded(new vorncom::Vyn);
    vorncom::VynFileData data;
    vorncom::readVynFile(folder.file("base.vyn"), *loaded, data);
    EXPECT_EQ(generatedNames(*loaded), (std::vector<std::string>{"Engine Speed (CAN1)", "flags (CAN1)", "odo (CAN1)"}));
    const RadioTelemetryAspect aspect = readRadioTelemetryAspect(folder.file("base.ZolAspectx"));
    const RadioTelemetryAspect::Value* id = aspect.find(String("ctele1 id01"));
    ASSERT_TRUE(id);
    EXPECT_DOUBLE_EQ(id->value.toDouble(), double(0x321u << 5));
    EXPECT_EQ(aspect.identity.text("Name"), std::optional<std::string>("BASE"));

    // A definition file that cannot be written leaves no aspect behind.
    const String blocked = folder.file("missing/base.vyn");
    const String aspectPath = folder.file("second.ZolAspectx");
    EXPECT_FALSE(exportRadioTelemetry(*receiver.vyn, *vehicle.vyn, nullptr, blocked, aspectPath));
    EXPECT_FALSE(std::filesystem::exists(vorn::toFsPath(aspectPath)));
}

TEST(RadioTelemetry, ABooleanAttributeReadsFalseWhenMissing) {
    // An integer and a text definition, because flag() has to read both: 0 and 1 as numbers, and
    // words such as "TRUE" as text.
    qvcore::CanDbAttributeDefinition number(3, "vorn_is_reciprocal", qvcore::CanDbAttributeValue::Integer);
    qvcore::CanDbAttributeDefinition text(3, "vorn_flag", qvcore::CanDbAttributeValue::Text);
    struct Case {
        const qvcore::CanDbAttributeDefinition* definition;
        qvcore::CanDbAttributeValue value;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, qvcore::CanDbAttributeValue(), "vorn_is_reciprocal", false},
        {&number, qvcore::CanDbAttributeValue(int64_t(0)), "vorn_is_reciprocal", false},
        {&number, qvcore::CanDbAttributeValue(int64_t(1)), "vorn_is_reciprocal", true},
        {&text, qvcore::CanDbAttributeValue(std::string("TRUE")), "vorn_flag", true},
        {&text, qvcore::CanDbAttributeValue(std::string("no")), "vorn_flag", false},
    };
    for (const Case& c : cases) {
        qvcore::CanDbAttributeList list;
        // A null definition leaves the list empty, which makes the first case the missing
        // attribute. The list is new on each pass, so no value is left from the case before.
        if (c.definition) list.set(c.definition, c.value);
        EXPECT_EQ(list.flag(c.name), c.expected) << c.name;
    }
}
