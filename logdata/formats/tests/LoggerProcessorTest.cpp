// Logger images converted into STF logs: the combined file and RX36 set-up
// checks, the data run (pages, check bytes, beacons, direct records,
// cancelling), what the document holds afterwards, read back through the
// STF file, and the protected set-up session.

#include "logdata/formats/InternalLogDecoder.h"
#include "logdata/formats/ProtectedSession.h"
#include "framework/services/system/Uuid.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/StfLayout.h"
#include "logdata/formats/tests/LoggerImageFixture.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/StfIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using testing::combinedImage;
using testing::comcode32;
using testing::Rx36Channel;
using testing::Rx36Setup;
using testing::rx36Page;
using testing::rx36Pages;
using testing::rx36SetupArea;
using testing::writeTemporary;

// Plain strings let the tests compare messages and let GoogleTest print them when a check fails.
std::vector<std::string> texts(const std::vector<vorn::String>& messages) {
    std::vector<std::string> out;
    for (const vorn::String& m : messages) out.push_back(std::string(m.utf8_str()));
    return out;
}

vorn::String u8s(const char* text) { return vorn::String(vorn::String::FromUTF8(text)); }

// Matches a whole message, not a part of one, so expected texts must be exact down to their
// spaces.
bool contains(const std::vector<vorn::String>& messages, const std::string& text) {
    const std::vector<std::string> all = texts(messages);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Holds what a test needs after the processor is gone: the result, the messages in the order they
// were reported, the output path and the collected processing text.
struct Conversion {
    bool ok = false;
    std::vector<vorn::String> messages;
    std::string output;
    vorn::String processingText;
};

// Runs one image through a processor without a definition, so channels get names made from their
// comm codes. The name also picks the files: "two" is written as two.bin and converted into
// two.bin.stf.
Conversion convert(const std::string& name, const std::vector<uint8_t>& image,
                   std::function<bool()> keepGoing = nullptr) {
    Conversion c;
    const std::string input = writeTemporary(name + ".bin", image);
    c.output = input + ".stf";
    // An output left by an earlier conversion of the same name would make the checks for a missing
    // output fail, or let a stale one pass for this run's.
    std::filesystem::remove(c.output);
    DecodeRX36M processor(nullptr);
    // Connected before the run, so that messages about a refused header or set-up are caught too.
    // The lambda writes into the local result, which outlives the processor.
    processor.messageSignal.connect(
        [&c](const vorn::String& text, vorn::logging::Level) { c.messages.push_back(text); });
    processor.continuePredicate = std::move(keepGoing);
    c.ok = processor.processCombinedFile(u8s(input.c_str()), u8s(c.output.c_str()));
    c.processingText = processor.processingText();
    return c;
}

// Two channels on a 1 ms tick: a 2-byte value every tick and a 1-byte
// value every 100 ticks; each sequence of 1000 ticks holds 2010 bytes.
Rx36Setup twoChannels() {
    Rx36Setup s;
    s.pageSize = 256;
    // At 1000 us a tick, rate code 0 samples on every tick and code 10 once in 100 ticks. The comm
    // codes come out as 0x02001000 and 0x01001002, which the source names repeat.
    s.channels = {Rx36Channel{comcode32(0x1000, 2), 0}, Rx36Channel{comcode32(0x1002, 1), 10}};
    return s;
}

// The record bytes of whole sequences of twoChannels(): the fast value
// counts its samples, the slow one too.
std::vector<uint8_t> twoChannelRecords(int sequences, std::size_t extra = 0) {
    // One sequence is 1000 x 2 + 10 x 1 = 2010 bytes. The counters run on across sequences, so a
    // lost or doubled sequence shows up in the values; the slow one wraps after 256 samples and
    // the fast one after 65536.
    std::vector<uint8_t> out;
    uint16_t fast = 0;
    uint8_t slow = 0;
    for (int s = 0; s < sequences; ++s)
        for (int tick = 0; tick < 1000; ++tick) {
            out.push_back(uint8_t(fast));
            out.push_back(uint8_t(fast >> 8));
            ++fast;
            // On a tick that both channels share, the fast value comes first, in the order of the
            // channel list. Tests that walk the records rely on this order.
            if (tick % 100 == 0) out.push_back(slow++);
        }
    // Filler for an unfinished sequence. Any count below 2010 must leave the converted samples
    // unchanged.
    for (std::size_t i = 0; i < extra; ++i) out.push_back(0xEE);
    return out;
}

// Gives null when no source has the name. The result is a bare pointer into the file's sources, so
// the file has to stay alive while it is used.
const stf::Source* sourceNamed(const stf::File& file, const std::string& name) {
    for (const vorn::RCPtr<stf::Source>& source : file.sources())
        if (std::string(source->info()->name.utf8_str()) == name) return source.get();
    return nullptr;
}

TEST(LoggerProcessorTest, ConvertsAnRx36LogIntoAnStfLog) {
    const Rx36Setup s = twoChannels();
    // Two whole sequences and part of a third, which is dropped.
    const Conversion c = convert("two", combinedImage(rx36SetupArea(s), rx36Pages(s, twoChannelRecords(2, 301))));
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(texts(c.messages));
    EXPECT_TRUE(contains(c.messages, "Writing file (this may take a moment)..."));
    EXPECT_TRUE(c.processingText.empty());

    stf::File file;
    ASSERT_TRUE(file.open(u8s(c.output.c_str()))) << file.errorText().utf8_str();
    // Two whole sequences of 1000 ticks at 1 ms each; the 301 extra bytes add no time.
    EXPECT_EQ(file.runTimeMs(), 2000u);
    EXPECT_EQ(file.loggerType(), 32);
    // The name is built from the comm code in eight hex digits and the channel's position in the
    // set-up.
    const stf::Source* fast = sourceNamed(file, "Param_0x02001000-src.0");
    const stf::Source* slow = sourceNamed(file, "Param_0x01001002-src.1");
    ASSERT_TRUE(fast && slow);
    // 2 x 1000 samples of the fast value, and 2 x 10 of the slow one.
    EXPECT_EQ(fast->elementCount(), 2000u);
    EXPECT_EQ(slow->elementCount(), 20u);
    EXPECT_EQ(fast->info()->rate.periodSeconds(), vorn::Rational(1, 1000));
    EXPECT_EQ(slow->info()->rate.periodSeconds(), vorn::Rational(1, 10));
    std::vector<uint8_t> bytes;
    // Reads the last two samples, 1998 and 1999. The fast value counts its samples, so they are
    // 0x07CE and 0x07CF, stored low byte first.
    ASSERT_TRUE(fast->readElements(*file.session(), 1998, 2, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xCE, 0x07, 0xCF, 0x07}));
    bytes.clear();
    ASSERT_TRUE(slow->readElements(*file.session(), 0, 20, bytes));
    // The slow value counts on over the sequence border: samples 10 to 19 come from the second
    // sequence.
    for (uint8_t i = 0; i < 20; ++i) EXPECT_EQ(bytes[i], i);

    // The document carries the notes, the file kind and the ECU log flag.
    const Corvane5::Item root = file.session()->root();
    EXPECT_EQ(root.firstChild(ids::TID_FILE_KIND).getUtf8(ids::VID_UUID), "21C9DD287038401590AD853002161777");
    EXPECT_TRUE(root.firstChild(ids::TID_NOTES).firstChild(ids::TID_NOTES).hasValue(ids::VID_TEXT));
    EXPECT_EQ(file.loggerItem().getValue<uint8_t>(ids::VID_ECU_LOG, uint8_t(0)), 1);
    // The two channels run at different rates, so each gets a rate group of its own.
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_RATE_GROUP), 2);
}

TEST(LoggerProcessorTest, ChannelsAreNamedAfterTheDefinitionsObjects) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    definition->setName(vorn::String("RX36"));
    // Covers exactly the two bytes of the first channel. Nothing in the definition lies at 0x1002,
    // so the second channel shows the fallback name in the same run.
    auto speed = std::make_unique<vorncom::Parameter>(definition.get(), vorn::String("Engine Speed"),
                                                      vorncom::EcuDataRef{0x1000, 2, 0});
    // A factor that differs from 1 and from the 0.0 used as default below, so the sensor check can
    // pass only with the value from here.
    speed->setMultiplier(vorncom::Var(0.5));
    definition->channels().append(std::move(speed));
    Rx36Setup s = twoChannels();
    const std::string input = writeTemporary("named.bin", combinedImage(rx36SetupArea(s), rx36Pages(s, twoChannelRecords(1))));
    DecodeRX36M processor(definition.get());
    ASSERT_TRUE(processor.processCombinedFile(u8s(input.c_str()), u8s((input + ".stf").c_str())));
    // The definition's name reaches the logger info, and from there the check on the written
    // identity item at the end.
    EXPECT_EQ(processor.loggerInfo().name, "RX36");
    Corvane5::Session session;
    ASSERT_EQ(session.open(u8s((input + ".stf").c_str())), 0);
    const Corvane5::Item logger = session.root().firstChild(32);
    // The covered value takes the object's name, the other its comm code.
    EXPECT_TRUE(logger.findChild(ids::TID_SOURCE, ids::VID_NAME, vorn::String("Engine Speed-src.0")));
    EXPECT_TRUE(logger.findChild(ids::TID_SOURCE, ids::VID_NAME, vorn::String("Param_0x01001002-src.1")));
    const Corvane5::Item output = logger.findChild(ids::TID_OUTPUT, ids::VID_NAME, vorn::String("Engine Speed"));
    ASSERT_TRUE(output);
    // Logged whole: the output takes the record as it is.
    EXPECT_FALSE(output.hasValue(ids::VID_BIT_START));
    EXPECT_FALSE(output.hasValue(ids::VID_BIT_LENGTH));
    EXPECT_EQ(std::string(output.reference(ids::REF_SOURCE).getUtf16(ids::VID_NAME).utf8_str()), "Engine Speed-src.0");
    // Its sensor scales as the definition's object does.
    const Corvane5::Item sensor = output.reference(ids::REF_SENSOR);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor.getValue<double>(ids::VID_FACTOR, 0.0), 0.5);
    const Corvane5::Item identity = logger.firstChild(176);
    ASSERT_TRUE(identity);
    EXPECT_EQ(std::string(identity.getUtf16(ids::VID_NAME).utf8_str()), "RX36");
}

// A 2-byte value logged with a byte mask (flag 3) and the definition's
// objects over it: each output says which bits of the value are its own.
TEST(LoggerProcessorTest, MaskedOutputsGetTheirShiftAndBitCount) {
    // The definition places five objects on or next to one logged two-byte value at 0x1000. Four
    // must come out as outputs with their own bit range; the fifth touches the value by address
    // but not by mask.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    definition->setName(vorn::String("RX36"));
    // Byte order 1 is little-endian and 2 big-endian, as the expected endian values 1 and 0 below
    // show. A mask of 0 in the table stands for an object without a mask.
    struct Object {
        const char* name;
        uint32_t address;
        uint32_t size;
        int byteOrder;
        uint64_t mask;
        int bitShift;
    };
    const Object objects[] = {
        {"Low Nibble", 0x1000, 1, 1, 0x0F, 0},
        {"High Byte", 0x1001, 1, 1, 0xF0, 0},
        {"Shifted", 0x1001, 1, 1, 0, 2},
        {"Big Pair", 0x1000, 1, 2, 0x03, 0},
        // Its mask keeps to the byte before the logged value.
        {"Outside", 0x0FFF, 2, 1, 0x00FF, 0},
    };
    for (const Object& o : objects) {
        auto parameter = std::make_unique<vorncom::Parameter>(definition.get(), vorn::String(o.name),
                                                              vorncom::EcuDataRef{o.address, o.size, 0});
        parameter->setByteOrder(o.byteOrder);
        parameter->setBitMask(o.mask);
        parameter->setBitShift(o.bitShift);
        definition->channels().append(std::move(parameter));
    }
    Rx36Setup s;
    // Flag 3 has bits 0 and 1 set, one for each byte of the value, and comes back as the source's
    // byte mask.
    s.channels = {Rx36Channel{comcode32(0x1000, 2), 0, 3}};
    std::vector<uint8_t> records;
    // One sequence of 1000 ticks with a two-byte record each. The checks look at the outputs'
    // layout, so the sample values hardly matter.
    for (int tick = 0; tick < 1000; ++tick) records.insert(records.end(), {uint8_t(tick), 0x5A});
    const std::string input = writeTemporary("masked.bin", combinedImage(rx36SetupArea(s), rx36Pages(s, records)));
    DecodeRX36M processor(definition.get());
    ASSERT_TRUE(processor.processCombinedFile(u8s(input.c_str()), u8s((input + ".stf").c_str())));
    Corvane5::Session session;
    ASSERT_EQ(session.open(u8s((input + ".stf").c_str())), 0);
    const Corvane5::Item logger = session.root().firstChild(32);
    const Corvane5::Item source = logger.firstChild(ids::TID_SOURCE);
    ASSERT_TRUE(source);
    EXPECT_EQ(source.getValue<uint32_t>(ids::VID_BYTE_MASK, 0u), 3u);
    // The masked-off object neither names the value nor widens its range.
    EXPECT_EQ(source.getValue<uint32_t>(10031, 0u), comcode32(0x1000, 2));
    // The object spans 0x0FFF and 0x1000, but its mask 0x00FF keeps only the first of these bytes,
    // which was not logged.
    EXPECT_FALSE(logger.findChild(ids::TID_OUTPUT, ids::VID_NAME, vorn::String("Outside")));

    struct Expected {
        const char* name;
        int shift;
        int bits;
        int endian;
    };
    // Start bits count from the low end of the logged value. "Low Nibble" lies in byte 0 with mask
    // 0x0F, giving start 0 and 4 bits; "Shifted" lies in byte 1, so 8 - 2 = 6.
    const Expected table[] = {
        {"Low Nibble", 0, 4, 1},
        // The second byte of a little-endian value: 8 bits up, the whole
        // byte since its mask does not start at bit 0.
        {"High Byte", 8, 8, 1},
        // Its own shift of 2 takes back two of those 8 bits.
        {"Shifted", 6, 8, 1},
        // Big-endian: counted in the value with its bytes reversed.
        {"Big Pair", 48, 2, 0},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        const Corvane5::Item output = logger.findChild(ids::TID_OUTPUT, ids::VID_NAME, vorn::String(e.name));
        ASSERT_TRUE(output);
        // The default 99 matches none of the expected numbers, so a value missing from the output
        // fails instead of passing as 0.
        EXPECT_EQ(output.getValue<uint8_t>(ids::VID_BIT_START, uint8_t(99)), e.shift);
        EXPECT_EQ(output.getValue<uint8_t>(ids::VID_BIT_LENGTH, uint8_t(99)), e.bits);
        EXPECT_EQ(output.getValue<uint8_t>(ids::VID_ENDIAN, uint8_t(99)), e.endian);
        EXPECT_EQ(output.getValue<uint8_t>(ids::VID_ARITHMETIC_CODE, uint8_t(99)), 1) << "unsigned";
    }
}

// Each case changes one thing in an otherwise good image and names the exact reason it must give.
// The cases follow the image from the header through the set-up area to the page geometry.
TEST(LoggerProcessorTest, BadFilesAndSetupsFailWithTheirReason) {
    const Rx36Setup good = twoChannels();
    // Header and set-up without pages: 44 + 28 + 2 x 8 = 88 bytes. Every header case below edits
    // its own copy.
    const std::vector<uint8_t> valid = combinedImage(rx36SetupArea(good), {});
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* reason;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> image = valid;
        // Byte 22 is the last digit of the version in the header text, so "00v01" becomes "00v02".
        image[22] = '2';
        cases.push_back({"magic", image, "Invalid file (not a combined log + setup)."});
    }
    {
        std::vector<uint8_t> image = valid;
        // Byte 23 is the 0x1A that closes the header text.
        image[23] = 0;
        cases.push_back({"terminator", image, "Invalid file (not a combined log + setup)."});
    }
    {
        std::vector<uint8_t> image = valid;
        // Copies the set-up offset over the pages offset. Both are then 44, which leaves a set-up
        // area of no length.
        std::copy(image.begin() + 24, image.begin() + 32, image.begin() + 36);
        cases.push_back({"empty", image, "File does not appear to contain a valid setup area."});
    }
    {
        std::vector<uint8_t> image = valid;
        // Sets the low bytes of the little-endian pages offset, making it 65535 in a file of 88
        // bytes.
        image[36] = 0xFF;
        image[37] = 0xFF;
        cases.push_back({"beyond", image, "Failed to memory map setup area in log binary."});
    }
    // 30 bytes hold the whole header text but end inside the two offsets, so the header must be
    // refused before they are used.
    cases.push_back({"short", std::vector<uint8_t>(valid.begin(), valid.begin() + 30),
                     "Invalid file (not a combined log + setup)."});
    Rx36Setup s = good;
    s.identifier = "RX36M LOG 02 ";
    cases.push_back({"version", combinedImage(rx36SetupArea(s), {}), "RX36M LOG version not supported."});
    // Starting again from the good set-up keeps the previous change out, so that every case has a
    // single cause.
    s = good;
    s.identifier = "RX37M LOG 01 ";
    cases.push_back({"id", combinedImage(rx36SetupArea(s), {}), "Invalid setup header ID."});
    s = good;
    s.order = "XE";
    cases.push_back({"order", combinedImage(rx36SetupArea(s), {}), "Invalid setup header ID (must end with LE/BE)."});
    s = good;
    // Size 16 is encoded as size code 6, giving 0x06002000; the message prints it without the
    // leading zero.
    s.channels.push_back(Rx36Channel{comcode32(0x2000, 16), 0});
    cases.push_back({"size", combinedImage(rx36SetupArea(s), {}), "Invalid sample size (16 bytes) in comcode (0x6002000)."});
    {
        std::vector<uint8_t> area = rx36SetupArea(good);
        // Leaves 40 of 44 bytes. The header still announces two channels, but the second entry has
        // lost half of its 8 bytes.
        area.resize(area.size() - 4);
        cases.push_back({"cut", combinedImage(area, {}), "The setup area is too short for its 2 channels."});
    }
    {
        // Page geometry that cannot be walked: no page size, or pages larger
        // than the data that follows the set-up.
        s = good;
        s.pageSize = 0;
        // The page data is given as raw bytes, because the page builder cannot cut records into
        // pages of size 0.
        cases.push_back({"page size 0", combinedImage(rx36SetupArea(s), std::vector<uint8_t>(64, 0xFF)),
                         "The setup gives a page size of 0."});
        s = good;
        s.eccSize = 16;
        // One page would take 256 + 16 = 272 bytes, more than the 100 that follow the set-up.
        cases.push_back({"pages past the file", combinedImage(rx36SetupArea(s), std::vector<uint8_t>(100, 0xFF)),
                         "The setup's pages (256 + 16 bytes) do not fit the 100 bytes of log data."});
    }
    for (const Case& c : cases) {
        const Conversion result = convert(c.name, c.image);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(contains(result.messages, std::string("Error processing data: ") + c.reason))
            << c.name << ": " << ::testing::PrintToString(texts(result.messages));
        // A refused image leaves no output behind. The file was removed before the run, so one
        // found here would come from this conversion.
        EXPECT_FALSE(std::filesystem::exists(result.output)) << c.name;
        // Failures are errors, so the processing text that goes with the
        // log's report holds them.
        EXPECT_EQ(std::string(result.processingText.utf8_str()),
                  std::string("Error: Error processing data: ") + c.reason)
            << c.name;
    }
}

TEST(LoggerProcessorTest, SetupHeaderByteOrder) {
    for (const bool bigEndian : {true, false}) {
        Rx36Setup s = twoChannels();
        s.bigEndian = bigEndian;
        std::vector<uint8_t> area = rx36SetupArea(s);
        // Bytes 16 and 17 hold the page size. 08 00 reads as 0x0800 = 2048 big-endian and as
        // 0x0008 = 8 little-endian, so the same two bytes tell which order was used.
        area[16] = 0x08;
        area[17] = 0x00;
        const std::string input = writeTemporary(bigEndian ? "be.bin" : "le.bin", combinedImage(area, {}));
        DecodeRX36M processor(nullptr);
        ASSERT_TRUE(processor.processCombinedFile(u8s(input.c_str()),
                                                  u8s((input + ".stf").c_str())));
        EXPECT_EQ(processor.loggerInfo().pageSize, bigEndian ? 2048u : 8u);
        // The tick was written in the set-up's own order, so both variants must read 1000 us. A
        // reader that swapped just the page size would fail here.
        EXPECT_EQ(processor.framePeriod(), vorn::Rational(1, 1000));
        auto* decoder = dynamic_cast<logger::ChannelSequenceDecoderCompact*>(processor.decoder());
        ASSERT_TRUE(decoder);
        // One sequence has 1000 fast and 10 slow samples, and each counts as one position whatever
        // its size in bytes.
        EXPECT_EQ(decoder->positions(), 1010u);
    }
}

TEST(LoggerProcessorTest, SetupWithoutDataStillWritesItsChannels) {
    const Rx36Setup s = twoChannels();
    const Conversion c = convert("nodata", combinedImage(rx36SetupArea(s), {}));
    ASSERT_TRUE(c.ok);
    // No run time: the document opens in the store, not as a log.
    Corvane5::Session session;
    ASSERT_EQ(session.open(u8s(c.output.c_str())), 0);
    const Corvane5::Item logger = session.root().firstChild(32);
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger.childCount(ids::TID_DATA), 2);
    EXPECT_EQ(logger.childCount(ids::TID_SOURCE), 2);
    // The default of 7 tells a stored 0 from a missing value; the same holds for the data size
    // below.
    EXPECT_EQ(logger.getValue<uint32_t>(ids::VID_TIME_MS, 7u), 0u);
    EXPECT_EQ(logger.firstChild(ids::TID_DATA).getValue<uint32_t>(ids::VID_DATA_SIZE, 7u), 0u);
}

// The same kind of damage is judged by its size and its place: one flipped bit is repaired, two
// are reported and passed over on a later page, and two on the first page end the run.
TEST(LoggerProcessorTest, CheckBytesRepairOrStopTheRun) {
    Rx36Setup s = twoChannels();
    s.eccSize = 3;
    const std::vector<uint8_t> records = twoChannelRecords(1);
    std::vector<uint8_t> pages = rx36Pages(s, records);
    // 256 bytes of page and 3 check bytes. Pages are counted from 0, so this is also the offset of
    // page 1.
    const std::size_t pageBytes = 259;
    {
        std::vector<uint8_t> one = pages;
        // Byte 10 lies behind the block number and end marker, which fill bytes 0 to 3, so the
        // flipped bit is in record data.
        one[pageBytes + 10] ^= 0x01;
        const Conversion c = convert("ecc1", combinedImage(rx36SetupArea(s), one));
        EXPECT_TRUE(c.ok);
        EXPECT_TRUE(contains(c.messages, "Page 1: recovered single bit corruption."));
    }
    {
        std::vector<uint8_t> later = pages;
        later[pageBytes + 10] ^= 0x03;
        const Conversion c = convert("ecc2", combinedImage(rx36SetupArea(s), later));
        EXPECT_TRUE(c.ok);
        EXPECT_TRUE(contains(c.messages, "Page 1: multiple bits corrupted, continuing."));
    }
    {
        std::vector<uint8_t> first = pages;
        // The same two bits as in the case before, now on page 0. Only the position differs, and
        // here the conversion fails.
        first[10] ^= 0x03;
        const Conversion c = convert("ecc0", combinedImage(rx36SetupArea(s), first));
        EXPECT_FALSE(c.ok);
        EXPECT_TRUE(contains(c.messages, "Page 0 corrupted."));
        EXPECT_TRUE(contains(c.messages, "Error processing data: Unrecoverable ECC error"))
            << ::testing::PrintToString(texts(c.messages));
    }
}

// A log long enough that its fast record goes to its file and the pages
// come in many read-ahead pieces: every sample reads back from the STF log
// as the logger wrote it, a repaired bit included. At 600 sequences the
// fast record fills its MiB of memory first; at 800 the image's size tells
// it it will outgrow that, and it goes to its file early.
TEST(LoggerProcessorTest, ALongLogReadsBackSampleForSample) {
    // The fast record takes 2000 bytes a sequence: 1,200,000 at 600 sequences and 1,600,000 at
    // 800, both above the 1,048,576 bytes of a MiB.
    for (const int sequences : {600, 800}) {
        SCOPED_TRACE(sequences);
        Rx36Setup s = twoChannels();
        s.eccSize = 3;
        const std::vector<uint8_t> records = twoChannelRecords(sequences, 301);
        std::vector<uint8_t> pages = rx36Pages(s, records);
        const std::size_t pageBytes = 259;
        // Makes sure that page 3001, damaged below, exists. 600 sequences and the 301 extra bytes
        // are 1,206,301 record bytes, or 4787 pages of up to 252.
        ASSERT_GT(pages.size() / pageBytes, 4000u);
        // A single bit in the record bytes of a page deep in the log, within what the check bytes
        // can repair.
        pages[3001 * pageBytes + 100] ^= 0x10;
        const Conversion c = convert("long", combinedImage(rx36SetupArea(s), pages));
        ASSERT_TRUE(c.ok) << ::testing::PrintToString(texts(c.messages));
        EXPECT_TRUE(contains(c.messages, "Page 3001: recovered single bit corruption."));

        // The samples as the records placed them, the cut sequence left out.
        std::vector<uint8_t> fastWant, slowWant;
        // Walks the records in the order they were laid down: two bytes on every tick and one more
        // on each hundredth. It stops after the whole sequences, so the 301 bytes of filler are
        // not expected in the output.
        for (std::size_t at = 0, tick = 0; tick < std::size_t(sequences) * 1000; ++tick) {
            fastWant.insert(fastWant.end(), records.begin() + std::ptrdiff_t(at), records.begin() + std::ptrdiff_t(at + 2));
            at += 2;
            if (tick % 100 == 0) slowWant.push_back(records[at++]);
        }
        stf::File file;
        ASSERT_TRUE(file.open(u8s(c.output.c_str()))) << file.errorText().utf8_str();
        EXPECT_EQ(file.runTimeMs(), uint32_t(sequences) * 1000);
        const stf::Source* fast = sourceNamed(file, "Param_0x02001000-src.0");
        const stf::Source* slow = sourceNamed(file, "Param_0x01001002-src.1");
        ASSERT_TRUE(fast && slow);
        // The expected bytes are halved because each fast sample has two of them; slow samples
        // have one.
        ASSERT_EQ(fast->elementCount(), fastWant.size() / 2);
        ASSERT_EQ(slow->elementCount(), slowWant.size());
        std::vector<uint8_t> got;
        ASSERT_TRUE(fast->readElements(*file.session(), 0, fast->elementCount(), got));
        // Compared as a plain condition, so that a mismatch does not make the test print more than
        // a megabyte of bytes.
        EXPECT_TRUE(got == fastWant);
        got.clear();
        ASSERT_TRUE(slow->readElements(*file.session(), 0, slow->elementCount(), got));
        EXPECT_TRUE(got == slowWant);
    }
}

TEST(LoggerProcessorTest, CancellingKeepsWhatWasDecoded) {
    const Rx36Setup s = twoChannels();
    // Counts the calls of the predicate, which answers true nine times and false from the tenth
    // on. Three sequences fill 24 pages, so there is still data left when it does.
    int calls = 0;
    const Conversion c = convert("cancel", combinedImage(rx36SetupArea(s), rx36Pages(s, twoChannelRecords(3))),
                                 [&calls] { return ++calls < 10; });
    // Cancelling is not a failure of the conversion: it returns true, reports the broken run and
    // still writes a document.
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(contains(c.messages, "Error processing one of the log runs."));
    Corvane5::Session session;
    ASSERT_EQ(session.open(u8s(c.output.c_str())), 0);
    // finish stopped before the first channel; the document has no notes.
    const Corvane5::Item logger = session.root().firstChild(32);
    EXPECT_EQ(logger.childCount(ids::TID_DATA), 0);
    EXPECT_FALSE(session.root().firstChild(ids::TID_NOTES));
}

TEST(LoggerProcessorTest, BeaconsAndDirectRecordsBecomeItems) {
    const Rx36Setup s = twoChannels();
    // Byte 0 is the type, followed by year, month, day, hour, minute, second and hundredths, so 50
    // becomes 500 ms. The last four bytes are a little-endian time: 10 27 00 00 is 0x2710 = 10000
    // ms.
    std::vector<uint8_t> dated = {1, 26, 12, 29, 10, 30, 15, 50, 0x10, 0x27, 0, 0};  // 10 s into the frame
    // A data-block header with one block: identifier 0x1203 and 3 bytes,
    // then identifier 0 ends the block.
    std::vector<uint8_t> header = {7, 0, 1, 0, 0, 0, 0, 0, 0x64, 0, 0, 0};
    // The identifier is stored low byte first, so 03 12 is 0x1203, and its three data bytes follow
    // directly.
    std::vector<uint8_t> block = {0x03, 0x12, 0xA1, 0xA2, 0xA3, 0x00, 0x00, 0, 0, 0, 0, 0};
    // This header and the block after it carry identifier 0x0A03, which must leave no direct
    // record: the count of such records below stays at 1.
    std::vector<uint8_t> invalid = {7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> badType = {0x03, 0x0A, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> pages = rx36Page(s, 0, {dated, header, block, invalid, badType}, {});
    // Ordinary data pages follow the beacon page, so the image also holds a whole sequence to
    // convert.
    const std::vector<uint8_t> more = rx36Pages(s, twoChannelRecords(1));
    pages.insert(pages.end(), more.begin(), more.end());
    const Conversion c = convert("beacons", combinedImage(rx36SetupArea(s), pages));
    ASSERT_TRUE(c.ok) << ::testing::PrintToString(texts(c.messages));
    Corvane5::Session session;
    ASSERT_EQ(session.open(u8s(c.output.c_str())), 0);
    const Corvane5::Item logger = session.root().firstChild(32);
    ASSERT_EQ(logger.childCount(ids::TID_RUN_RECORD), 3);
    const Corvane5::Item first = logger.firstChild(ids::TID_RUN_RECORD);
    EXPECT_EQ(first.getValue<uint16_t>(1073, uint16_t(0)), 2026);
    EXPECT_EQ(first.getValue<uint8_t>(1072, uint8_t(0)), 12);
    EXPECT_EQ(first.getValue<uint16_t>(1067, uint16_t(0)), 500);
    EXPECT_EQ(first.getValue<uint32_t>(ids::VID_TIME_MS, 0u), 10000u);
    // The data-block header takes the date of the beacon before it.
    const Corvane5::Item second = logger.childAt(ids::TID_RUN_RECORD, 1);
    EXPECT_EQ(second.getValue<uint8_t>(1074, uint8_t(0)), 7);
    // The header's own bytes hold no date. 12 and 29 are the month and day of the dated beacon in
    // front of it.
    EXPECT_EQ(second.getValue<uint8_t>(1072, uint8_t(0)), 12);
    EXPECT_EQ(second.getValue<uint8_t>(1071, uint8_t(0)), 29);

    ASSERT_EQ(logger.childCount(251), 1);
    const Corvane5::Item direct = logger.firstChild(251);
    EXPECT_EQ(std::string(direct.getUtf16(ids::VID_NAME).utf8_str()), "~Z:1203");
    EXPECT_EQ(direct.getValue<uint8_t>(ids::VID_BYTE_LENGTH, uint8_t(0)), 3);
    // One bit for each of the three bytes: 7 is binary 111.
    EXPECT_EQ(direct.getValue<uint32_t>(ids::VID_BYTE_MASK, 0u), 7u);
    const Corvane5::Item values = logger.findChild(ids::TID_DATA, ids::VID_NAME, vorn::String("~Z:1203"));
    std::vector<uint8_t> data;
    ASSERT_TRUE(values.getData(data));
    EXPECT_EQ(data, (std::vector<uint8_t>{0xA1, 0xA2, 0xA3}));
    // The record's time is kept in an item of its own. Its four bytes are the 64 00 00 00 from the
    // end of the data-block header, which is 100.
    const Corvane5::Item time = direct.reference(96);
    ASSERT_TRUE(time);
    ASSERT_TRUE(time.getData(data));
    EXPECT_EQ(data, (std::vector<uint8_t>{0x64, 0, 0, 0}));
}

// Converts one image twice, with and without a converter. The first pass pins down the logged
// date, so the second can show that the written change comes from the converter alone.
TEST(LoggerProcessorTest, BeaconDatesGoThroughTheTimeZoneConverter) {
    const Rx36Setup s = twoChannels();
    const std::vector<uint8_t> dated = {1, 26, 12, 31, 23, 30, 15, 50, 0, 0, 0, 0};
    std::vector<uint8_t> pages = rx36Page(s, 0, {dated}, {});
    const std::vector<uint8_t> more = rx36Pages(s, twoChannelRecords(1));
    pages.insert(pages.end(), more.begin(), more.end());
    const std::string input = writeTemporary("zone.bin", combinedImage(rx36SetupArea(s), pages));
    struct Case {
        const char* name;
        bool convert;
        logger::BeaconDate expected;
    };
    // An hour east of the logger's clock crosses the year.
    const Case cases[] = {
        {"as logged", false, logger::BeaconDate{2026, 12, 31, 23, 30, 15, 500}},
        {"converted", true, logger::BeaconDate{2027, 1, 1, 0, 30, 15, 500}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Separate outputs keep the second pass from reading what the first one wrote.
        const std::string output = input + "." + (k.convert ? "east" : "plain") + ".stf";
        DecodeRX36M processor(nullptr);
        std::vector<logger::BeaconDate> seen;
        if (k.convert)
            processor.timeZoneConverter = [&seen](logger::BeaconDate& date) {
                // Records the date before it is overwritten, to prove that the converter receives
                // the logger's own values.
                seen.push_back(date);
                // Sets the new day and hour directly and carries over the rest, so 23:30:15.500 on
                // 31 December becomes 0:30:15.500 on 1 January.
                date = logger::BeaconDate{2027, 1, 1, 0, date.minute, date.second, date.milliseconds};
            };
        ASSERT_TRUE(processor.processCombinedFile(u8s(input.c_str()), u8s(output.c_str())));
        if (k.convert) {
            // One beacon in the image, so one call; converting a date twice would be noticed here.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0], cases[0].expected) << "the converter gets the logger's date";
        }
        Corvane5::Session session;
        ASSERT_EQ(session.open(u8s(output.c_str())), 0);
        const Corvane5::Item beacon = session.root().firstChild(32).firstChild(ids::TID_RUN_RECORD);
        ASSERT_TRUE(beacon);
        // The values are read in the order of the BeaconDate members, year down to milliseconds,
        // because the braces fill them by position.
        const logger::BeaconDate written{beacon.getValue<uint16_t>(1073, uint16_t(0)),
                                         beacon.getValue<uint8_t>(1072, uint8_t(0)),
                                         beacon.getValue<uint8_t>(1071, uint8_t(0)),
                                         beacon.getValue<uint8_t>(1070, uint8_t(0)),
                                         beacon.getValue<uint8_t>(1069, uint8_t(0)),
                                         beacon.getValue<uint8_t>(1068, uint8_t(0)),
                                         beacon.getValue<uint16_t>(1067, uint16_t(0))};
        EXPECT_EQ(written, k.expected);
        EXPECT_EQ(beacon.getValue<uint8_t>(1074, uint8_t(0)), 1) << "the type is the logger's";
    }
}

// Opens the output in the caller's session, which keeps the returned item usable after the call.
// Without a run record the time is 0xFFFFFFFF, which no case expects. EXPECT is used because
// ASSERT needs a function that returns void.
Corvane5::Item firstRunRecordTime(Corvane5::Session& session, const std::string& output, uint32_t& time) {
    EXPECT_EQ(session.open(u8s(output.c_str())), 0);
    const Corvane5::Item record = session.root().firstChild(32).firstChild(ids::TID_RUN_RECORD);
    time = record ? record.getValue<uint32_t>(ids::VID_TIME_MS, 0u) : 0xFFFFFFFFu;
    return record;
}

TEST(LoggerProcessorTest, BeaconTimesFollowTheBlocksAndTheirCountIsCapped) {
    const Rx36Setup s = twoChannels();
    const std::vector<uint8_t> records = twoChannelRecords(1);
    // 252 bytes fill a 256-byte page exactly. Ticks 0 to 99 take 201 bytes, tick 100 takes 3, and
    // the remaining 48 are 24 more ticks: 125 in all, at 1 ms each.
    const std::vector<uint8_t> firstPage(records.begin(), records.begin() + 252);
    // The last four bytes, the beacon's own time, are 0, so the time found in the document comes
    // from its place in the log.
    const std::vector<uint8_t> marker = {1, 26, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0};
    // The first page ends 125 ticks into the sequence: a beacon of the same
    // block is that far into the log; one of a new block starts the count
    // again at the next whole sequence, here 0.
    for (const auto& [block, expected] : {std::pair{uint16_t(0), 125u}, std::pair{uint16_t(1), 0u}}) {
        std::vector<uint8_t> pages = rx36Page(s, 0, {}, firstPage);
        // The second page holds the beacon and no records; its block number is the one thing that
        // differs between the two cases.
        const std::vector<uint8_t> second = rx36Page(s, block, {marker}, {});
        pages.insert(pages.end(), second.begin(), second.end());
        const Conversion c = convert("blocks" + std::to_string(block), combinedImage(rx36SetupArea(s), pages));
        ASSERT_TRUE(c.ok);
        Corvane5::Session session;
        uint32_t time = 0;
        ASSERT_TRUE(firstRunRecordTime(session, c.output, time));
        EXPECT_EQ(time, expected) << block;
    }

    // 20 beacons a page, 5,200 in all: 5,000 are kept.
    std::vector<uint8_t> many;
    // 20 beacons of 12 bytes with block number and end marker take 244 of the page's 256 bytes,
    // and 260 such pages give 5200 beacons.
    for (int p = 0; p < 260; ++p) {
        const std::vector<uint8_t> page = rx36Page(s, 0, std::vector<std::vector<uint8_t>>(20, marker), {});
        many.insert(many.end(), page.begin(), page.end());
    }
    const Conversion c = convert("many", combinedImage(rx36SetupArea(s), many));
    ASSERT_TRUE(c.ok);
    EXPECT_TRUE(contains(c.messages, "Attempting to insert an excessive beacon count 5200.  Truncating to 5000"));
    Corvane5::Session session;
    ASSERT_EQ(session.open(u8s(c.output.c_str())), 0);
    EXPECT_EQ(session.root().firstChild(32).childCount(ids::TID_RUN_RECORD), 5000);
}

TEST(LoggerProcessorTest, DataIndexBeaconAlignsTheStartOrFailsTheRun) {
    const Rx36Setup s = twoChannels();
    const std::vector<uint8_t> records = twoChannelRecords(2);
    struct Case {
        uint32_t offset;
        bool ok;
    };
    // A sequence is 2010 bytes long. An offset equal to it is still accepted, and one byte more
    // fails, so the limit is tested on both sides.
    for (const Case& k : {Case{0, true}, Case{2010, true}, Case{2011, false}}) {
        // Type 8 with the offset behind it, low byte first: 2011 is 0x07DB and is stored as DB 07.
        const std::vector<uint8_t> index = {8, uint8_t(k.offset), uint8_t(k.offset >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> pages = rx36Page(s, 0, {index}, {});
        const std::vector<uint8_t> rest = rx36Pages(s, records);
        pages.insert(pages.end(), rest.begin(), rest.end());
        const Conversion c = convert("index" + std::to_string(k.offset), combinedImage(rx36SetupArea(s), pages));
        EXPECT_EQ(c.ok, k.ok) << k.offset;
        if (!k.ok) {
            EXPECT_TRUE(contains(c.messages,
                                 "Error processing data: Invalid offset in data index beacon (larger than frame size)"));
        }
    }
}

// A processor that opens its set-up as a store document.
class StoreSetupProcessor : public logger::LoggerProcessor {
protected:
    // Accepts the set-up as soon as the opened store has a logger item. It creates no decoder, so
    // the conversion has no run to decode.
    bool checkSetup() override { return bool(loggerItem()); }
    // Has records looked up among the store's source items.
    void initRecordLookup(logger::DataReader& record) override { record.searchType = ids::TID_SOURCE; }
};

// Builds a minimal store with one logger item and one named source, and saves it to memory. The
// buffer is sized from saveSize first, because save writes into the space it is given.
std::vector<uint8_t> storeSetup() {
    Corvane5::Session setup;
    setup.root().appendChild(32).appendChild(ids::TID_SOURCE).setUtf16(ids::VID_NAME, vorn::String("Speed"));
    std::vector<uint8_t> bytes(std::size_t(setup.saveSize()));
    EXPECT_EQ(setup.save(bytes.data(), bytes.size()), 0);
    return bytes;
}

TEST(LoggerProcessorTest, StoreSetupWithOverwrittenSignatureOpens) {
    std::vector<uint8_t> area = storeSetup();
    ASSERT_GE(area.size(), 8u);
    // Confirms that the signature goes on behind the first four bytes. Those are overwritten next,
    // while "ANE" at bytes 4 to 6 stays in place.
    ASSERT_EQ(std::string(area.begin() + 4, area.begin() + 7), "ANE");
    std::copy_n("XXXX", 4, area.begin());
    const std::string input = writeTemporary("store.bin", combinedImage(area, {}));
    StoreSetupProcessor processor;
    std::vector<vorn::String> messages;
    processor.messageSignal.connect([&](const vorn::String& t, vorn::logging::Level) { messages.push_back(t); });
    EXPECT_TRUE(processor.processCombinedFile(u8s(input.c_str()),
                                              u8s((input + ".stf").c_str())))
        << ::testing::PrintToString(texts(messages));
    // Without a decoder there is no run to decode; a damaged store file
    // is refused.
    std::vector<uint8_t> broken = storeSetup();
    // Overwrites 16 bytes, and with them the part of the signature that the case above left
    // intact.
    std::fill(broken.begin(), broken.begin() + 16, uint8_t(0x5A));
    const std::string bad = writeTemporary("badstore.bin", combinedImage(broken, {}));
    StoreSetupProcessor refused;
    // Both processors report into the same list. Clearing it makes sure the error found below
    // belongs to the second one.
    messages.clear();
    refused.messageSignal.connect([&](const vorn::String& t, vorn::logging::Level) { messages.push_back(t); });
    EXPECT_FALSE(refused.processCombinedFile(u8s(bad.c_str()),
                                             u8s((bad + ".stf").c_str())));
    EXPECT_TRUE(contains(messages, "Error processing data: Failed to open corvane setup."));
}

// A store set-up whose record 0x1203 arrives only in data blocks.
class DirectRecordProcessor : public logger::LoggerProcessor {
protected:
    bool checkSetup() override {
        // Has to equal the page size the test's pages are built with, which is the 256 that
        // Rx36Setup starts from.
        m_info.pageSize = 256;
        // Makes 0x1203 known as a record, the identifier that the test's data block carries as 03
        // 12.
        record(0x1203);
        createCompactDecoder({{16, 0, 0x1203}});
        return bool(loggerItem());
    }
    void initRecordLookup(logger::DataReader& record) override { record.searchType = ids::TID_SOURCE; }
};

TEST(LoggerProcessorTest, OutputsOfDirectRecordsGetTheirDerivedOutputs) {
    Corvane5::Session setup;
    Corvane5::Item logger = setup.root().appendChild(32);
    Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
    source.setUtf16(ids::VID_NAME, vorn::String("Speed"));
    // Comes before the reference below, which finds its source by this identifier.
    stf::writeUuid(source, vorn::Uuid(vorn::Uuid::Create));
    // The low byte of the record identifier 0x1203. The byte mask 7 matches the three data bytes
    // B1 B2 B3 of the block.
    source.setValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0x03));
    source.setValue<uint32_t>(ids::VID_BYTE_MASK, 7u);
    Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
    output.setUtf16(ids::VID_NAME, vorn::String("Speed out"));
    output.setValue<uint16_t>(8030, uint16_t(5));
    output.createReference(ids::REF_SOURCE, ids::VID_UUID, source);
    // A derived output of an earlier conversion goes.
    logger.appendChild(ids::TID_OUTPUT).setUtf16(ids::VID_NAME, vorn::String("~Z:old"));
    std::vector<uint8_t> area(std::size_t(setup.saveSize()));
    ASSERT_EQ(setup.save(area.data(), area.size()), 0);

    // Serves only to lay out the page; the set-up area in this image is the store saved above.
    Rx36Setup pageLayout;
    const std::vector<uint8_t> header = {7, 0, 1, 0, 0, 0, 0, 0, 0x20, 0, 0, 0};
    const std::vector<uint8_t> block = {0x03, 0x12, 0xB1, 0xB2, 0xB3, 0, 0, 0, 0, 0, 0, 0};
    const std::string input =
        writeTemporary("derived.bin", combinedImage(area, rx36Page(pageLayout, 0, {header, block}, {})));
    DirectRecordProcessor processor;
    std::vector<vorn::String> messages;
    processor.messageSignal.connect([&](const vorn::String& t, vorn::logging::Level) { messages.push_back(t); });
    ASSERT_TRUE(processor.processCombinedFile(u8s(input.c_str()), u8s((input + ".stf").c_str())))
        << ::testing::PrintToString(texts(messages));

    Corvane5::Session result;
    ASSERT_EQ(result.open(u8s((input + ".stf").c_str())), 0);
    const Corvane5::Item written = result.root().firstChild(32);
    EXPECT_FALSE(written.findChild(ids::TID_OUTPUT, ids::VID_NAME, vorn::String("~Z:old")));
    const Corvane5::Item derived = written.findChild(ids::TID_OUTPUT, ids::VID_NAME, vorn::String("~Z:Speed out"));
    ASSERT_TRUE(derived);
    // The derived output reads from the derived source, not from "Speed", so direct values and
    // those of the normal run stay apart.
    EXPECT_EQ(std::string(derived.reference(ids::REF_SOURCE).getUtf16(ids::VID_NAME).utf8_str()), "~Z:Speed");
    const Corvane5::Item original = written.findChild(ids::TID_OUTPUT, ids::VID_NAME, vorn::String("Speed out"));
    // The original output leads to its derived one through this reference.
    EXPECT_TRUE(original.reference(97) == derived);
}

TEST(LoggerProcessorTest, ProcessingTextCollectsErrorsAndWarningsUpToItsLimit) {
    DecodeRX36M processor(nullptr);
    processor.report(vorn::String("only shown"), vorn::logging::Level::Info);
    // Info messages go to the listeners but are not collected in the processing text.
    EXPECT_TRUE(processor.processingText().empty());
    processor.report(vorn::String("first"), vorn::logging::Level::Warning);
    processor.report(vorn::String("second"), vorn::logging::Level::Error);
    // Each entry begins with its level and is parted from the one before by a line break, with
    // none at the end.
    EXPECT_EQ(std::string(processor.processingText().utf8_str()), "Warning: first\nError: second");
    const vorn::String line(u8s(std::string(1000, 'x').c_str()));
    int grew = 0;
    for (int i = 0; i < 40; ++i) {
        const int before = processor.processingText().length();
        processor.report(line, vorn::logging::Level::Error);
        // A full entry adds 1008 characters: a line break, "Error: " and the 1000 of the line.
        // Counting changes in length shows when the limit is reached without naming it.
        if (processor.processingText().length() != before) ++grew;
    }
    const std::string text(processor.processingText().utf8_str());
    // The text stops growing after 33 of the 40 reports. The closing note is therefore added once,
    // and the last seven reports change nothing.
    EXPECT_EQ(grew, 33);
    EXPECT_TRUE(text.ends_with("\n\n... further messages truncated ..."));
}

TEST(ProtectedSessionTest, PlainDocumentsHaveFullAccessAndStayPlain) {
    // The empty file just reserves a path in the test's folder; the save below replaces its
    // content.
    const std::string path = writeTemporary("plain.stf", {});
    {
        Corvane5::Session plain;
        plain.root().appendChild(32);
        ASSERT_EQ(plain.save(u8s(path.c_str())), 0);
    }
    ProtectedSession session;
    ASSERT_EQ(session.open(u8s(path.c_str())), 0);
    EXPECT_FALSE(session.isEnciphered());
    EXPECT_FALSE(session.isProtected());
    // A document without an access list restricts nobody: the rights checks, the one for everyone
    // and the administrator check all say yes.
    EXPECT_TRUE(session.hasRight(kRightViewLog));
    EXPECT_TRUE(session.everyoneHasRight(kRightEditSetup));
    EXPECT_TRUE(session.isAdministrator());
    // An empty result means no error. With nothing to unlock, any password is accepted.
    EXPECT_TRUE(session.unlock("anything").empty());
    Corvane5::Session other;
    // Neither session has an access list, and two missing lists do not count as the same one.
    EXPECT_FALSE(session.sameAcl(other));
    // Copying from a session without a list must not create one, so the document stays
    // unprotected.
    session.copyAclFrom(other);
    EXPECT_FALSE(session.isProtected());
    ASSERT_EQ(session.save(u8s(path.c_str())), 0);
    Corvane5::Session reread;
    ASSERT_EQ(reread.open(u8s(path.c_str())), 0);
    // Saving through the protected session keeps the plain file type, so an ordinary session can
    // still open the result.
    EXPECT_NE(reread.fileType(), ProtectedSession::kEncipheredFileType);
}

TEST(ProtectedSessionTest, EncipheredDocumentsOpenWithTheKeyAndStayEnciphered) {
    const std::string path = writeTemporary("secret.stf", {});
    {
        Corvane5::Session secret;
        secret.root().appendChild(32).setUtf16(ids::VID_NAME, vorn::String("hidden"));
        Corvane5::FileOptions options;
        // The password alone is only set on the options; the encipher flag is set with it so that
        // the file is written enciphered.
        options.setPassword(stf::cipherKeyText());
        options.setEncipher(true);
        ASSERT_EQ(secret.save(u8s(path.c_str()), &options), 0);
    }
    {
        // An ordinary session without the password must fail. This shows that the file really is
        // enciphered, which the checks after it build on.
        Corvane5::Session keyless;
        EXPECT_NE(keyless.open(u8s(path.c_str())), 0);
    }
    ProtectedSession session;
    // No password is passed in here: the protected session applies the key itself and remembers
    // that the document was enciphered.
    ASSERT_EQ(session.open(u8s(path.c_str())), 0);
    EXPECT_TRUE(session.isEnciphered());
    EXPECT_EQ(std::string(session.root().firstChild(32).getUtf16(ids::VID_NAME).utf8_str()), "hidden");
    const std::string copy = path + ".copy";
    // Saved without any options, yet the copy has to be enciphered again, as the last two sessions
    // confirm from both sides.
    ASSERT_EQ(session.save(u8s(copy.c_str())), 0);
    ProtectedSession reread;
    ASSERT_EQ(reread.open(u8s(copy.c_str())), 0);
    EXPECT_TRUE(reread.isEnciphered());
    Corvane5::Session keyless;
    EXPECT_NE(keyless.open(u8s(copy.c_str())), 0);
}

TEST(ProtectedSessionTest, AccessListTravelsBetweenSessions) {
    Corvane5::Session source;
    // Works on the session it is given, so protect() puts the access list into source, from where
    // it is copied.
    SessionSetupAcl made(source);
    made.protect();
    ASSERT_TRUE(made.isProtected());
    ProtectedSession target;
    target.copyAclFrom(source);
    EXPECT_TRUE(target.isProtected());
    EXPECT_TRUE(target.sameAcl(source));
    Corvane5::Session none;
    // Copying replaces the target's list even when the other session has none: the protection ends
    // and the access item is removed from the root.
    target.copyAclFrom(none);
    EXPECT_FALSE(target.isProtected());
    EXPECT_FALSE(target.root().firstChild(ids::TID_ACCESS));
}

}  // namespace
}  // namespace yev
