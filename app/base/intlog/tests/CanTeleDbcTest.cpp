/*
 * Checks how the messages of a telemetry channel become DBC messages and signals. A test fills an
 * in-memory definition with channels and with options named like "ctele1 m01b1", whose raw values
 * are comm codes of channel addresses. It then puts a CanTeleChannelModel over the definition and
 * looks at what buildDbcMessage returns or exportDbc writes. One test passes the written file to a
 * Python script so that canmatrix, an independent reader, confirms bit positions and scaling. The
 * last test compares messages built with and without a ChannelAddressIndex.
 */
#include "app/base/intlog/CanTeleChannelModel.h"
#include "app/base/intlog/CanTeleDbc.h"
#include "app/base/intlog/CanTeleEcuValues.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/FsPath.h"
#include "framework/core/GuardedPtr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using vorn::String;
using vorncom::EcuComCode;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::Parameter;
using vorncom::Var;

namespace {

// One word of a shell command: the temporary folder's name may hold spaces.
std::string shellWord(const std::string& text) {
    // Inside single quotes the shell takes everything literally except the quote itself, so a
    // quote closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A big-endian definition backed by calibration memory. Tests add channels first or last as they
// like, but the model and any address index are created after the definition is filled.
struct Definition {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> cal;
    // Address of the next option. It lies well above the channel addresses the tests use, and
    // advances by 8, so options of up to 8 bytes do not overlap.
    uint32_t next = 0x4000;

    explicit Definition(const char* name = "DEMO") {
        vyn->setName(String(name));
        vyn->setEndianMode(2);
        cal = new vorncom::test::MemoryCalibration(vyn.get());
        vyn->setCalibration(cal.get());
    }
    // cal is declared after vyn and is therefore released first, so the definition is detached
    // from it before either pointer goes.
    ~Definition() { vyn->setCalibration(nullptr); }

    // The name selects the option's role, so it must match what the model looks up. A raw value of
    // 0 is not written and leaves the calibration memory as it was.
    Option* option(const std::string& name, uint32_t size = 2, uint32_t raw = 0) {
        auto* o = new Option(vyn.get(), String(name.c_str()), EcuDataRef{next, size, 0});
        next += 8;
        vyn->options().append(o);
        if (raw != 0) {
            EXPECT_TRUE(o->setRaw(Var(raw))) << name;
        }
        return o;
    }
    Parameter* channel(const char* name, uint32_t address, uint32_t size, double gain = 1, double offset = 0) {
        auto* p = new Parameter(vyn.get(), String(name), {address, size, 0});
        p->setMultiplier(Var(gain));
        p->setOffset(Var(offset));
        vyn->channels().append(p);
        return p;
    }
    // Slot option "ctele1 m0M" kind P holding the code of the address.
    void slot(int message, const char* kind, int position, uint32_t address, int size) {
        // Positions count from 1 in units of the kind: "w" 2 covers bytes 2-3 and "b" 5 is byte 4.
        // The "m0" prefix suits single-digit messages: message 4, "w", 1 gives "ctele1 m04w1".
        option("ctele1 m0" + std::to_string(message) + kind + std::to_string(position), 2,
               EcuComCode::fromDataRef({address, uint32_t(size), 0}).toCc16());
    }
};

// Names are compared after conversion to DBC form, so look for "Engine_Speed", not "Engine Speed".
// The result is null when nothing matches, and it points into the message.
const qvcore::DbcSignal* signalNamed(const qvcore::DbcMessage& message, const std::string& name) {
    for (const auto& s : message.signals())
        if (s && s->name == name) return s.get();
    return nullptr;
}

}  // namespace

TEST(CanTeleDbc, MessagesTakeTheirNameIdentifierAndLength) {
    struct Case {
        uint32_t id;
        bool extended;
        uint32_t bytesOption;  // 0: none
        // DBC marks an extended identifier with bit 31, so 0x123 becomes 0x80000123; a standard
        // one is stored unchanged.
        uint32_t dbcId;
        int length;
    };
    const Case cases[] = {
        {0x123, false, 0, 0x123, 8},
        {0x123, true, 2, 0x80000123u, 2},
        // A classic CAN frame holds 8 bytes, whatever the option says.
        {0x123, false, 9, 0x123, 8},
        {0x124, true, 64, 0x80000124u, 8},
    };
    for (const Case& c : cases) {
        Definition d;
        d.channel("rpm", 0x100, 2);
        d.slot(4, "w", 1, 0x100, 2);
        if (c.extended) {
            d.option("ctele1 id04x b28-0", 4, c.id);
            d.option("ctele1 id4 ext", 1, 1);
        } else {
            // A standard identifier sits in the upper 11 bits of the 16-bit option: 0x123 << 5 is
            // stored as 0x2460. The extended form above is stored unshifted, with a separate flag
            // option.
            d.option("ctele1 id04", 2, c.id << 5);
        }
        // Without this option the length falls back to 8, which the first case checks.
        if (c.bytesOption) d.option("ctele1 m04 bytes", 1, c.bytesOption);
        CanTeleChannelModel channel(1, *d.vyn);
        qvcore::DbcDatabase database;
        qvcore::DbcMessage* m = buildDbcMessage(*channel.message(4), *database.addBus(), 1);
        EXPECT_EQ(m->name(), "CTele1_M4");
        EXPECT_EQ(m->id(), c.dbcId);
        EXPECT_EQ(m->size(), c.length) << "bytes option " << c.bytesOption;
        ASSERT_EQ(m->signals().size(), 1u);
    }
}

TEST(CanTeleDbc, SignalsTakeTheObjectsScalingMaskAndByteOrder) {
    Definition d;
    auto* rpm = d.channel("Engine Speed", 0x100, 2, 0.5, -10);
    // Limits are given in raw units; the exported maximum is 8000 * 0.5 - 10 = 3990.
    rpm->setLimits(Var(0.0), Var(8000.0));
    auto* status = d.channel("status-bits", 0x102, 2, 3);
    // The mask keeps bits 4 to 11, a field of 8 bits. One step of the field is worth 16 raw steps,
    // so the gain of 3 becomes a factor of 48.
    status->setMask(0x0FF0);
    d.channel("tps", 0x104, 1);
    auto* wide = d.channel("odo", 0x108, 4);
    d.slot(1, "w", 1, 0x100, 2);  // bytes 0-1, big-endian definition
    d.slot(1, "w", 2, 0x102, 2);  // bytes 2-3
    d.slot(1, "b", 5, 0x104, 1);  // byte 4
    d.option("ctele1 m01b6", 2, EcuComCode::fromDataRef({0x108, 2, 0}).toCc16());  // 4-byte value, 1 byte
    // Byte order matters even for one byte, because it decides which end the start bit names: tps
    // in byte 4 starts at bit 32 here, and would start at bit 39 if big-endian.
    d.option("ctele1 m01.5 lsb", 1, 1);
    // This overrides the definition's big-endian order for the signal starting at byte 1 of the
    // message, and leaves status-bits in bytes 2-3 big-endian.
    d.option("ctele1 m01.1 lsb", 1, 1);
    CanTeleChannelModel channel(1, *d.vyn);
    qvcore::DbcDatabase database;
    const qvcore::DbcMessage& m = *buildDbcMessage(*channel.message(1), *database.addBus(), 1);

    const qvcore::DbcSignal* speed = signalNamed(m, "Engine_Speed");
    ASSERT_TRUE(speed);
    EXPECT_FALSE(speed->isBigEndian()) << "byte 1 is sent least significant first";
    EXPECT_EQ(speed->startBit, 0);
    EXPECT_EQ(speed->length, 16);
    EXPECT_DOUBLE_EQ(speed->factor, 0.5);
    EXPECT_DOUBLE_EQ(speed->offset, -10);
    EXPECT_DOUBLE_EQ(speed->maximum, 0.5 * 8000 - 10) << "the raw limit through the scaling";
    EXPECT_EQ(speed->attributes.find("vorn_name")->text, "Engine Speed");

    const qvcore::DbcSignal* bits = signalNamed(m, "status_bits");
    ASSERT_TRUE(bits);
    EXPECT_TRUE(bits->isBigEndian());
    EXPECT_EQ(bits->length, 8);
    EXPECT_DOUBLE_EQ(bits->factor, 3 * 16) << "mask 0x0FF0: shift 4";
    // A big-endian start bit names the most significant bit. The field's top bit is bit 11 of the
    // word, which is bit 3 of the first byte sent, so the result is 16 + 3 = 19.
    EXPECT_EQ(bits->startBit, 2 * 8 + ((4 + 8 - 1) & 7));

    const qvcore::DbcSignal* tps = signalNamed(m, "tps");
    ASSERT_TRUE(tps);
    EXPECT_EQ(tps->startBit, 32);
    EXPECT_EQ(tps->length, 8);

    const qvcore::DbcSignal* odo = signalNamed(m, "odo");
    ASSERT_TRUE(odo);
    EXPECT_EQ(odo->length, 8);
    EXPECT_DOUBLE_EQ(odo->factor, 256.0 * 256 * 256) << "a big-endian byte of a 4-byte value is its top byte";
    (void)wide;
}

TEST(CanTeleDbc, TheFileLeavesOutEmptyMessagesAndReadsBackInCanmatrix) {
    Definition d("Demo ECU-2");
    auto* rpm = d.channel("rpm", 0x100, 2, 0.25);
    rpm->setLimits(Var(0.0), Var(16000.0));
    d.channel("gear", 0x104, 1);
    d.slot(1, "w", 1, 0x100, 2);
    d.slot(1, "b", 3, 0x104, 1);
    d.option("ctele1 id01", 2, 0x321u << 5);
    d.option("ctele1 m01 rate", 2, 50);
    d.slot(2, "b", 1, 0x104, 1);  // message 2: identifier 0, bytes option 0
    d.option("ctele1 id02", 2, 0);
    d.option("ctele1 m02 bytes", 1, 0);
    d.slot(3, "b", 1, 0x104, 1);  // message 3: extended
    d.option("ctele1 id03x b28-0", 4, 0x1ABCDE);
    d.option("ctele1 id3 ext", 1, 1);
    CanTeleChannelModel channel(1, *d.vyn);

    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("canteledbc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "tele.dbc";
    ASSERT_TRUE(channel.exportDbc(vorn::fromFsPath(path)));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("BU_: Demo_ECU_2"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Demo_ECU_2_CTele1\""), std::string::npos) << text;
    EXPECT_EQ(text.find("CTele1_M2"), std::string::npos) << "identifier and byte count 0: " << text;
    EXPECT_FALSE(channel.exportDbc(vorn::fromFsPath(folder / "missing" / "x.dbc")));

    const std::filesystem::path script = folder / "read.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts. Exit code 77 tells an absent canmatrix apart from a script that
    // failed.
    std::ofstream(script) << R"PY(
import sys
try:
    import canmatrix.formats
except ImportError:
    sys.exit(77)
db = canmatrix.formats.loadp_flat(sys.argv[1])
for frame in sorted(db.frames, key=lambda f: f.name):
    print("frame", frame.name, frame.arbitration_id.id, int(frame.arbitration_id.extended), frame.size,
          ",".join(frame.transmitters), frame.cycle_time)
    for s in sorted(frame.signals, key=lambda s: s.name):
        print("signal", s.name, s.get_startbit(bit_numbering=1), s.size, int(s.is_little_endian), int(s.is_signed),
              float(s.factor), float(s.offset), float(s.min), float(s.max), s.attributes.get("vorn_name"))
)PY";
    // Standard error joins the output so that a Python traceback shows up in the assertion
    // message.
    const std::string command = "/usr/bin/python3 " + shellWord(script.string()) + " " + shellWord(path.string()) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    // The folder goes before the skip and the assertion below, since both leave the test at once.
    std::filesystem::remove_all(folder);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "python3-canmatrix is not installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("frame CTele1_M1 801 0 8 Demo_ECU_2 50\n"), std::string::npos) << output;
    // 0x1ABCDE is 1752286, followed by the extended flag 1. The text stops before the cycle time
    // because message 3 has no rate option.
    EXPECT_NE(output.find("frame CTele1_M3 1752286 1 8 Demo_ECU_2"), std::string::npos) << output;
    // Big-endian (the definition's order): the start bit is the most
    // significant bit, bit 7 of the value's first byte.
    EXPECT_NE(output.find("signal rpm 7 16 0 0 0.25 0.0 0.0 4000.0 rpm\n"), std::string::npos) << output;
    // gear fills byte 2, bits 16 to 23, so its big-endian start bit is 23. It has no limits of its
    // own and gets the range of an unsigned byte.
    EXPECT_NE(output.find("signal gear 23 8 0 0 1.0 0.0 0.0 255.0 gear\n"), std::string::npos) << output;
}

TEST(CanTeleDbc, AMessageBuiltOverTheChannelIndexEqualsOneBuiltByWalkingTheChannels) {
    Definition d;
    // Defined first but sent last, so the expected order below shows that signals follow the
    // slots; channels sharing an address follow the definition.
    d.channel("late", 0x300, 2);
    d.channel("rpm", 0x100, 2, 0.5);
    d.channel("rpm copy", 0x100, 2, 2);
    d.channel("tps", 0x104, 1);
    d.slot(1, "w", 1, 0x100, 2);
    d.slot(1, "b", 3, 0x104, 1);
    d.slot(1, "w", 3, 0x300, 2);
    // A code whose address no channel has yields no signal, with or without the index.
    d.slot(1, "b", 7, 0x500, 1);  // no channel there
    d.option("ctele1 id01", 2, 0x101 << 5);
    CanTeleChannelModel channel(1, *d.vyn);
    const qvcore::ChannelAddressIndex index(*d.vyn);
    // Separate databases keep the two builds apart, so their complete texts can be compared.
    qvcore::DbcDatabase walked, indexed;
    const qvcore::DbcMessage& a = *buildDbcMessage(*channel.message(1), *walked.addBus(), 1);
    const qvcore::DbcMessage& b = *buildDbcMessage(*channel.message(1), *indexed.addBus(), 1, &index);
    for (const qvcore::DbcMessage* m : {&a, &b}) {
        std::vector<std::string> names;
        for (const auto& s : m->signals()) names.push_back(s->name);
        EXPECT_EQ(names, (std::vector<std::string>{"rpm", "rpm_copy", "tps", "late"}));
    }
    EXPECT_EQ(indexed.text(), walked.text());
}
