/*
 * Tests saving a telemetry channel's settings to a setup file and loading them into the same or
 * another definition. Source and target definitions live in memory; exportSetup writes a Corvane5
 * document, and importSetup reads it back, finding channels by name and listing those the target
 * lacks. Some tests open the document directly and check its numbered items, or alter them before
 * an import. The refusal tests also check that a failed export leaves no file and that a failed
 * import leaves the options they look at unchanged.
 */
#include "app/base/intlog/CanTeleChannelModel.h"
#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/CanTeleSetupFile.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/FsPath.h"
#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using vorn::String;
using vorncom::EcuComCode;
using vorncom::Option;
using vorncom::Var;

namespace {

// The 16-bit comm code that a 2-byte slot option stores for a value of this address and size.
uint32_t code16(uint32_t address, uint32_t size) { return EcuComCode::fromDataRef({address, size, 0}).toCc16(); }

// Channel 1 with messages 1 and 3: message 1 a fixed byte 0x5A in slot 0
// and a word of rpm in slot 2; message 3 rpm's word at the odd slot 1 and a
// byte of tps in slot 3.
struct Definition {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> cal;
    // Options are placed 8 bytes apart, so even the 8-byte option of the last test does not
    // overlap its neighbour.
    uint32_t next = 0x4000;

    // A target definition can lack tps or keep rpm at another address, which shows whether an
    // import goes by channel name or by stored address.
    explicit Definition(bool withTps = true, uint32_t rpmAddress = 0x100) {
        cal = new vorncom::test::MemoryCalibration(vyn.get());
        vyn->setCalibration(cal.get());
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("rpm"), {rpmAddress, 2, 0}));
        if (withTps) vyn->channels().append(new vorncom::Parameter(vyn.get(), String("tps"), {0x110, 1, 0}));
        auto* speeds = static_cast<vorncom::Enumeration*>(vyn->enumerations().append(new vorncom::Enumeration(vyn.get())));
        speeds->addEntry(String("250 kHz"), Var(uint8_t(0)));
        speeds->addEntry(String("500 kHz"), Var(uint8_t(1)));
        speeds->addEntry(String("1 MHz"), Var(uint8_t(2)));
        // The speed option stores 0 to 2, and the enumeration's text gives the speed. The export
        // turns that text into hertz, and the import looks for the entry that gives the same
        // hertz.
        option("ctele1 speed", 1, 0)->setEnumerationIndex(0);
    }
    // Detaches the calibration first, because cal is released before vyn.
    ~Definition() { vyn->setCalibration(nullptr); }

    Option* option(const std::string& name, uint32_t size, uint32_t raw) {
        auto* o = new Option(vyn.get(), String(name.c_str()), vorncom::EcuDataRef{next, size, 0});
        next += 8;
        vyn->options().append(o);
        // A zero is not written, so the option keeps what the new calibration holds.
        if (raw != 0) {
            EXPECT_TRUE(qvcore::setRawPayload(*o, raw)) << name;
        }
        return o;
    }
    Option* named(const char* name) const { return vyn->findOption(String(name)); }
    // The option must exist, since the lookup result is used without a check.
    uint64_t raw(const char* name) const { return named(name)->getRaw().payload(); }

    // Message 2 gets no options, which leaves a gap between two used messages. The identifiers are
    // stored shifted left by 5, as in the 16-bit identifier option.
    void telemetry(uint32_t fixedSlot0 = 0x7F5A) {
        option("ctele1 id01", 2, 0x123u << 5);
        option("ctele1 m01b1", 2, fixedSlot0);
        option("ctele1 m01w2", 2, code16(0x100, 2));  // slot 2
        option("ctele1 m01 bytes", 1, 4);
        option("ctele1 m01 rate", 2, 20);
        option("ctele1 m01 disable", 1, 0);
        option("ctele1 id03", 2, 0x300u << 5);
        option("ctele1 m03b2", 2, code16(0x100, 2));  // slot 1, odd: a byte
        option("ctele1 m03b4", 2, code16(0x110, 1));  // slot 3
        option("ctele1 m03 bytes", 1, 2);
        option("ctele1 bit rate", 2, 7);
    }
};

// Removes the folder also when an assertion leaves the test early. The name depends only on the
// process id, so two live objects would share one folder and the first to go would delete the
// other's files; keep one alive at a time.
struct TempFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cantelesetup_" + std::to_string(::getpid()));
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() { std::filesystem::remove_all(path); }
    String file(const char* name) const { return vorn::fromFsPath(path / name); }
};

// Returns the message of a vorn::Exception, or "(none)" when nothing is thrown, so that a
// comparison fails readably. Other exception types pass through.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const vorn::Exception& e) {
        return vorn::toStdString(e.message());
    }
    return "(none)";
}

}  // namespace

TEST(CanTeleSetupFile, SpeedTextsReadAsHertz) {
    // The unit is read without regard to case and trailing spaces are accepted. A bare number or
    // an unknown unit counts as hertz, and text without a number gives no value.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"500 kHz", 500000.0}, {"1 MHz", 1000000.0}, {"250", 250.0}, {"1.5mhz", 1500000.0},
        {"125 KHZ ", 125000.0}, {"kHz", std::nullopt}, {"", std::nullopt}, {"33 baud", 33.0},
    };
    for (const auto& [text, hz] : cases) EXPECT_EQ(parseCanSpeed(String(text)), hz) << text;
}

TEST(CanTeleSetupFile, TheDocumentNamesEachUsedSlotWithItsBytesCodeAndObjects) {
    Definition d;
    d.telemetry();
    ASSERT_TRUE(qvcore::setRawPayload(*d.named("ctele1 speed"), 1));  // 500 kHz
    TempFolder folder;
    CanTeleChannelModel channel(1, *d.vyn);
    channel.exportSetup(folder.file("one.cts"));

    Corvane5::LegacySession session;
    // open and save return 0 on success.
    ASSERT_EQ(session.open(folder.file("one.cts")), 0);
    const Corvane5::Item top = session.root().firstChild(198);
    ASSERT_FALSE(top.isNull());
    EXPECT_EQ(top.getVersion(), String("00V01"));
    EXPECT_EQ(top.getValue<int32_t>(10013, 0), 500000);
    // The value 7 of the "ctele1 bit rate" option, stored as a double and separate from the speed
    // in hertz.
    EXPECT_EQ(top.getValue<double>(12003, 0.0), 7.0);

    struct Slot {
        std::string name;
        uint32_t code;
        uint16_t index;
        uint8_t bytes;
        uint16_t id;
    };
    std::vector<Slot> slots;
    // Copies each slot record into a plain struct. An absent value reads as 0, so the checks below
    // use nonzero expectations.
    for (const Corvane5::Item& item : Corvane5::ChildRange(top, 100))
        slots.push_back({vorn::toStdString(item.getUtf16(1002)), item.getValue<uint32_t>(10030, 0u),
                         item.getValue<uint16_t>(8000, uint16_t{0}), item.getValue<uint8_t>(1090, uint8_t{0}),
                         item.getValue<uint16_t>(1124, uint16_t{0})});
    // Two used slots in message 1 and two in message 3.
    ASSERT_EQ(slots.size(), 4u);
    // Message numbers in these names count from 0 while positions count from 1, so message 1 is
    // CAN0 and message 3 is CAN2.
    EXPECT_EQ(slots[0].name, "CAN0 Byte1");
    EXPECT_EQ(slots[0].code, 0x7F5Au) << "a fixed byte";
    EXPECT_EQ(slots[0].id, 0x123u << 5);
    EXPECT_EQ(slots[1].name, "CAN0 Word2");
    // One bit per byte of the frame: the word in slot 2 covers bytes 2 and 3, so the mask is 0x04
    // + 0x08 = 0x0C.
    EXPECT_EQ(slots[1].bytes, 0x0C);
    EXPECT_EQ(slots[2].name, "CAN2 Byte2") << "a 2-byte code at an odd slot is a byte";
    EXPECT_EQ(slots[2].bytes, 0x02);
    EXPECT_EQ(slots[2].id, 0x300u << 5);
    EXPECT_EQ(slots[3].name, "CAN2 Byte4");
    EXPECT_EQ(slots[3].index, 3);
    // Slot 3 is a single byte, so its mask is 1 << 3 = 0x08.
    EXPECT_EQ(slots[3].bytes, 0x08);

    // rpm twice, tps once, each with its scaling item and references.
    std::vector<std::string> objects;
    // The fixed byte refers to no channel, which is why four slots give three objects. rpm appears
    // once for each slot that uses it.
    for (const Corvane5::Item& item : Corvane5::ChildRange(top, 107)) {
        objects.push_back(vorn::toStdString(item.getUtf16(1002)));
        EXPECT_FALSE(item.reference(1).isNull());
        EXPECT_EQ(item.reference(65).getUtf16(1002), item.getUtf16(1002) + "_SC");
    }
    EXPECT_EQ(objects, (std::vector<std::string>{"rpm", "rpm", "tps"}));

    // Records run up to the highest used message, so message 2 has one too, without a byte count,
    // rate or enable value.
    ASSERT_EQ(top.childCount(122), 3) << "messages 1 to 3";
    const Corvane5::Item first = top.child(122, 0), second = top.child(122, 1);
    EXPECT_EQ(first.getValue<uint16_t>(1041, uint16_t{0}), 4);
    EXPECT_EQ(first.getValue<int64_t>(1150, int64_t{0}), 20);
    // The file stores the opposite of the option: disable 0 is written as enabled 1.
    EXPECT_EQ(first.getValue<uint8_t>(1097, uint8_t{0}), 1) << "not disabled";
    EXPECT_FALSE(second.hasValue(1041) || second.hasValue(1150) || second.hasValue(1097));
}

TEST(CanTeleSetupFile, AValueWiderThanTwoBytesStopsTheExportAndSavesNothing) {
    Definition d;
    d.vyn->channels().append(new vorncom::Parameter(d.vyn.get(), String("odo"), {0x200, 4, 0}));
    // A 4-byte option holds the 32-bit code form, which can describe a 4-byte value.
    d.option("ctele1 m01b1", 4, EcuComCode::fromDataRef({0x200, 4, 0}).toCc32());
    TempFolder folder;
    CanTeleChannelModel channel(1, *d.vyn);
    // failure checks the text and the second export checks the exception type; after both, no file
    // may exist.
    EXPECT_EQ(failure([&] { channel.exportSetup(folder.file("wide.cts")); }), "Cannot export values larger than 2 bytes");
    EXPECT_THROW(channel.exportSetup(folder.file("wide.cts")), InvalidCTeleSetup);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "wide.cts"));
}

// The file maps each slot onto the 8 bytes of a CAN frame: a used slot
// past them is refused, naming it, and nothing is saved; one within them
// goes to its own slot and back.
TEST(CanTeleSetupFile, ASlotPastTheEighthByteStopsTheExportAndSavesNothing) {
    // Word 5 starts at byte (5 - 1) * 2 + 1 = 9, so it is refused with the same text as byte 9.
    const struct {
        const char* option;
        uint32_t size;
        const char* message;
    } cases[] = {
        {"ctele1 m01b9", 2, "Cannot export message 1: byte 9 lies past the 8 bytes of a CAN message"},
        {"ctele1 m01w5", 2, "Cannot export message 1: byte 9 lies past the 8 bytes of a CAN message"},
        {"ctele1 m01b64", 2, "Cannot export message 1: byte 64 lies past the 8 bytes of a CAN message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Definition d;
        // A valid slot stands before the refused one, so the test also shows that no partly filled
        // file is saved.
        d.option("ctele1 m01b1", 2, 0x7F5A);
        d.option(c.option, c.size, code16(0x110, 1));
        TempFolder folder;
        CanTeleChannelModel channel(1, *d.vyn);
        EXPECT_EQ(failure([&] { channel.exportSetup(folder.file("long.cts")); }), c.message);
        EXPECT_THROW(channel.exportSetup(folder.file("long.cts")), InvalidCTeleSetup);
        EXPECT_FALSE(std::filesystem::exists(folder.path / "long.cts"));
    }

    // The eighth byte is the last one a frame has.
    Definition d;
    d.option("ctele1 m01b1", 2, 0x7F5A);
    d.option("ctele1 m01b8", 2, code16(0x110, 1));
    TempFolder folder;
    CanTeleChannelModel(1, *d.vyn).exportSetup(folder.file("eight.cts"));
    // The target has the same channels at the same addresses, so the codes must return unchanged.
    Definition target;
    target.option("ctele1 m01b1", 2, 0);
    target.option("ctele1 m01b8", 2, 0);
    CanTeleChannelModel back(1, *target.vyn);
    std::vector<String> missing;
    back.importSetup(folder.file("eight.cts"), missing);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(target.raw("ctele1 m01b1"), 0x7F5Au);
    EXPECT_EQ(target.raw("ctele1 m01b8"), code16(0x110, 1));
}

TEST(CanTeleSetupFile, ASetupLoadsIntoAnotherDefinitionAndListsTheChannelsItLacks) {
    Definition source;
    source.telemetry();
    ASSERT_TRUE(qvcore::setRawPayload(*source.named("ctele1 speed"), 2));  // 1 MHz
    TempFolder folder;
    CanTeleChannelModel(1, *source.vyn).exportSetup(folder.file("s.cts"));

    // The target has no tps, other values in every option, and its rpm
    // elsewhere in memory.
    Definition target(false, 0x180);
    target.option("ctele1 id01", 2, 0x7FFu << 5);
    target.option("ctele1 m01b1", 2, 0);
    target.option("ctele1 m01w2", 2, 0);
    target.option("ctele1 m01 bytes", 1, 8);
    target.option("ctele1 m01 rate", 2, 100);
    target.option("ctele1 m01 disable", 1, 1);
    target.option("ctele1 id03", 2, 0);
    target.option("ctele1 m03b2", 2, 0);
    target.option("ctele1 m03b4", 2, 0);
    target.option("ctele1 m03 bytes", 1, 8);
    target.option("ctele1 bit rate", 2, 0);
    CanTeleChannelModel channel(1, *target.vyn);
    std::vector<String> missing;
    channel.importSetup(folder.file("s.cts"), missing);

    // The import completes despite the absent channel: it reports the name and still applies every
    // other setting checked below.
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], String("tps"));
    EXPECT_EQ(target.raw("ctele1 m01b1"), 0x7F5Au);
    EXPECT_EQ(target.raw("ctele1 m01w2"), code16(0x180, 2)) << "rpm found by name, at its own address";
    EXPECT_EQ(target.raw("ctele1 m03b4"), code16(0x110, 1)) << "tps is missing: the stored code stays";
    EXPECT_EQ(target.raw("ctele1 m03b2"), code16(0x180, 2));
    // identifier() gives the value without the shift by 5 used in the option.
    EXPECT_EQ(channel.message(1)->identifier(), 0x123u);
    EXPECT_EQ(channel.message(3)->identifier(), 0x300u);
    EXPECT_EQ(target.raw("ctele1 m01 bytes"), 4u);
    EXPECT_EQ(target.raw("ctele1 m01 rate"), 20u);
    EXPECT_EQ(target.raw("ctele1 m01 disable"), 0u);
    EXPECT_EQ(target.raw("ctele1 bit rate"), 7u);
    // The file holds 1000000 hertz, not the raw value 2; the match comes from the text "1 MHz".
    EXPECT_EQ(target.raw("ctele1 speed"), 2u) << "the entry whose text gives the stored hertz";
}

TEST(CanTeleSetupFile, AFileThatCannotBeReadSaysWhyAndChangesNothing) {
    Definition d;
    d.telemetry();
    CanTeleChannelModel channel(1, *d.vyn);
    TempFolder folder;
    std::vector<String> missing;
    EXPECT_EQ(failure([&] { channel.importSetup(folder.file("absent.cts"), missing); }), "Failed to open file");
    {
        // A readable document whose root has no item 198 gets a different message from a file that
        // cannot be opened. The block ends the session before the import reads the file.
        Corvane5::LegacySession other;
        other.root().appendChild(170);
        ASSERT_EQ(other.save(folder.file("other.cts")), 0);
    }
    EXPECT_EQ(failure([&] { channel.importSetup(folder.file("other.cts"), missing); }),
              "Failed to locate telemetry details in the file");
    {
        // The file is closed before the import so that its text is on disk. Content that is not a
        // document fails the same way as an absent file.
        std::FILE* f = std::fopen((folder.path / "junk.cts").c_str(), "wb");
        std::fputs("not a store document", f);
        std::fclose(f);
    }
    EXPECT_EQ(failure([&] { channel.importSetup(folder.file("junk.cts"), missing); }), "Failed to open file");
    EXPECT_TRUE(missing.empty());
    // Still the word of rpm set by telemetry(), after three failed imports.
    EXPECT_EQ(d.raw("ctele1 m01w2"), code16(0x100, 2));
}

// Export then import gives back the slots as they were: a slot's size is
// its own, not that of the channel at its address (a byte of a word, a word
// over a byte channel), a channel found by name moves only the address, and
// a slot option too narrow for a comm code form keeps its raw value.
TEST(CanTeleSetupFile, ExportThenImportGivesBackTheSameSlots) {
    // Source and target get the same options with the same sizes; the values are filled in for the
    // source alone.
    const auto shaped = [](Definition& d) {
        d.option("ctele1 id01", 2, 0x123u << 5);
        d.option("ctele1 m01b1", 2, 0);
        d.option("ctele1 m01w2", 2, 0);
        // One byte is too narrow for a comm code, so 0x5A has to travel as a plain raw value.
        d.option("ctele1 m01b5", 1, 0);
        d.option("ctele1 m01b6", 2, 0);
    };
    Definition source;
    shaped(source);
    // The code asks for one byte although rpm has two. An import that took the size from the
    // channel would turn this into a word.
    ASSERT_TRUE(qvcore::setRawPayload(*source.named("ctele1 m01b1"), code16(0x100, 1)));  // rpm's first byte
    ASSERT_TRUE(qvcore::setRawPayload(*source.named("ctele1 m01w2"), code16(0x110, 2)));  // a word over tps
    ASSERT_TRUE(qvcore::setRawPayload(*source.named("ctele1 m01b5"), 0x5A));
    ASSERT_TRUE(qvcore::setRawPayload(*source.named("ctele1 m01b6"), 0x7F33));  // a fixed byte
    TempFolder folder;
    CanTeleChannelModel(1, *source.vyn).exportSetup(folder.file("slots.cts"));

    // The second case moves rpm, so its slot must follow to 0x180 while keeping size 1. The word
    // over tps stays the same in both cases, since tps does not move.
    const struct {
        const char* what;
        uint32_t rpmAddress;
        uint32_t byteOfRpm;
    } cases[] = {
        {"the same definition", 0x100, code16(0x100, 1)},
        {"rpm elsewhere", 0x180, code16(0x180, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Definition target(true, c.rpmAddress);
        shaped(target);
        CanTeleChannelModel channel(1, *target.vyn);
        std::vector<String> missing;
        channel.importSetup(folder.file("slots.cts"), missing);
        EXPECT_TRUE(missing.empty());
        EXPECT_EQ(target.raw("ctele1 m01b1"), c.byteOfRpm);
        EXPECT_EQ(target.raw("ctele1 m01w2"), code16(0x110, 2));
        EXPECT_EQ(target.raw("ctele1 m01b5"), 0x5Au);
        EXPECT_EQ(target.raw("ctele1 m01b6"), 0x7F33u);
    }
}

// A slot option keeps every bit it holds through the file, also those its
// code form does not read (bits 14 and 15 of the 16-bit form, the zero bits
// of the 24- and 32-bit forms); a channel found by name moves only the
// address.
TEST(CanTeleSetupFile, SlotOptionsComeBackWithEveryBitTheyHold) {
    // With rpm moved from 0x100 to 0x180, 0xA100 becomes 0xA180: the address part changes and the
    // upper bits stay. 0xE150 points at 0x150, where no channel lies, so it comes back as it was.
    const struct {
        const char* option;
        uint32_t size;
        uint32_t raw;
        uint32_t rpmAddress;
        uint32_t expected;
    } cases[] = {
        {"ctele1 m01w2", 2, 0xA100, 0x100, 0xA100},
        {"ctele1 m01w2", 2, 0x6100, 0x100, 0x6100},
        {"ctele1 m01b3", 2, 0xC110, 0x100, 0xC110},
        {"ctele1 m01w2", 2, 0xE150, 0x100, 0xE150},
        {"ctele1 m01w2", 2, 0xA100, 0x180, 0xA180},
        {"ctele1 m01b3", 3, 0x190110, 0x100, 0x190110},
        {"ctele1 m01w2", 4, 0x1A000100, 0x180, 0x1A000180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " = 0x" << std::hex << c.raw);
        Definition source;
        source.option("ctele1 id01", 2, 0x123u << 5);
        source.option(c.option, c.size, c.raw);
        TempFolder folder;
        CanTeleChannelModel(1, *source.vyn).exportSetup(folder.file("bits.cts"));

        Definition target(true, c.rpmAddress);
        // The target options start at 0, so the expected value can only come from the file.
        target.option("ctele1 id01", 2, 0);
        target.option(c.option, c.size, 0);
        std::vector<String> missing;
        CanTeleChannelModel(1, *target.vyn).importSetup(folder.file("bits.cts"), missing);
        EXPECT_TRUE(missing.empty());
        EXPECT_EQ(target.raw(c.option), c.expected);
    }
}

namespace {

// Rewrites the code and code size of the slot record at a slot index.
void rewriteSlot(const String& path, uint16_t index, uint32_t code, uint8_t codeSize) {
    // An ASSERT in here leaves this helper, not the calling test; the failure is still recorded.
    Corvane5::LegacySession session;
    ASSERT_EQ(session.open(path), 0);
    Corvane5::Item top = session.root().firstChild(198);
    bool found = false;
    for (Corvane5::Item item : Corvane5::ChildRange(top, 100)) {
        // Matches by slot index without looking at the message, which is enough for a file with
        // one message.
        if (item.getValue<uint16_t>(8000, uint16_t{0}) != index) continue;
        ASSERT_TRUE(item.setValue(10030, &code, 4));
        ASSERT_TRUE(item.setValue(6062, &codeSize, 1));
        found = true;
    }
    // Without this check, a wrong index would leave the file as exported and the caller would test
    // the wrong thing.
    ASSERT_TRUE(found);
    ASSERT_EQ(session.save(path), 0);
}

}  // namespace

// A slot record reads in the option's own form or stops the import before
// anything changes, naming the slot: no option takes a value the file never
// held.
TEST(CanTeleSetupFile, ASlotRecordItsOptionCannotHoldStopsTheImportAndNamesTheSlot) {
    // The rate is a second setting next to the slot, used to show whether a refused import had
    // already changed something else.
    const auto shaped = [](Definition& d, uint32_t word, uint32_t rate) {
        d.option("ctele1 id01", 2, 0x123u << 5);
        d.option("ctele1 m01w2", 2, word);
        d.option("ctele1 m01 rate", 2, rate);
    };
    // Bit 22 of the 24-bit form has no place in the 16-bit form. Converting the code would drop
    // it, so the import must refuse.
    const uint32_t signedByte = EcuComCode::fromDataRef({0x150, 1, 0}).toCc24() | (1u << 22);
    // The target option is 2 bytes wide. A wider code is accepted if its address, size and flags
    // fit the 16-bit form, and is then converted; otherwise the import stops. A code must also fit
    // its stated size: 0x12150 needs more than the 2 bytes given.
    const struct {
        const char* what;
        uint32_t code;
        uint8_t codeSize;
        std::optional<uint32_t> taken;  // none: refused
    } cases[] = {
        {"a raw value of a size the option does not have", 0x1234, 1, std::nullopt},
        {"a code size with no code form", 0x12345, 7, std::nullopt},
        {"a 16-bit code wider than 16 bits", 0x12150, 2, std::nullopt},
        {"an address past the 16-bit form", EcuComCode::fromDataRef({0x12345, 2, 0}).toCc32(), 4, std::nullopt},
        {"a flag the 16-bit form does not keep", signedByte, 3, std::nullopt},
        {"a 24-bit code wider than 24 bits", 0x1010150, 3, std::nullopt},
        {"a code size of zero", 0x2150, 0, std::nullopt},
        {"a 32-bit code the 16-bit form holds", EcuComCode::fromDataRef({0x150, 2, 0}).toCc32(), 4, code16(0x150, 2)},
        {"a 24-bit code the 16-bit form holds", EcuComCode::fromDataRef({0x150, 1, 0}).toCc24(), 3, code16(0x150, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Definition source;
        shaped(source, code16(0x150, 2), 20);
        TempFolder folder;
        CanTeleChannelModel(1, *source.vyn).exportSetup(folder.file("slot.cts"));
        // Index 2 is the first byte of word 2. The error text counts bytes from 1 and therefore
        // names byte 3.
        rewriteSlot(folder.file("slot.cts"), 2, c.code, c.codeSize);

        Definition target;
        // Word and rate differ from both the exported and the rewritten values, so either outcome
        // can be told apart.
        shaped(target, 0x2160, 100);
        CanTeleChannelModel channel(1, *target.vyn);
        std::vector<String> missing;
        if (c.taken) {
            channel.importSetup(folder.file("slot.cts"), missing);
            EXPECT_EQ(target.raw("ctele1 m01w2"), *c.taken);
            // Once the slot record is accepted, the remaining settings are imported as well.
            EXPECT_EQ(target.raw("ctele1 m01 rate"), 20u);
        } else {
            EXPECT_EQ(failure([&] { channel.importSetup(folder.file("slot.cts"), missing); }),
                      "Cannot import message 1: the value for byte 3 does not fit its option");
            EXPECT_EQ(target.raw("ctele1 m01w2"), 0x2160u) << "the slot keeps its value";
            EXPECT_EQ(target.raw("ctele1 m01 rate"), 100u) << "nothing else changes";
        }
    }
}

// A slot option wider than the file's 4-byte code field is refused by name.
TEST(CanTeleSetupFile, AnOptionValueWiderThanTheFileHoldsStopsTheExport) {
    Definition d;
    d.option("ctele1 id01", 2, 0x123u << 5);
    Option* wide = d.option("ctele1 m01b2", 8, 0);
    // Bit 32 lies just past the 4-byte field, while the lower half is a valid code. Cutting the
    // value off would give a plausible but different slot, so the export has to refuse.
    ASSERT_TRUE(qvcore::setRawPayload(*wide, 0x100000000ull | code16(0x150, 1)));
    TempFolder folder;
    CanTeleChannelModel channel(1, *d.vyn);
    EXPECT_EQ(failure([&] { channel.exportSetup(folder.file("wide.cts")); }),
              "Cannot export message 1: the value of byte 2 does not fit in the file");
    // The check comes before saving, so the refusal leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "wide.cts"));
}
