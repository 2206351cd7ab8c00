// Ethernet ECU log blocks converted into STF logs: the set-up found in the
// embedded document, the record table decoded, and damaged blocks refused
// without writing anything.

#include "logdata/logger/EthernetEcuLogProcessor.h"

#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Signal.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/formats/ChannelSequenceDecoderTable.h"
#include "logdata/formats/ProtectedSession.h"
#include "logdata/formats/StfFile.h"
#include "logdata/testsupport/EthernetEcuLogBlockWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using testing::EthernetBlock;
using testing::ethernetBlock;

vorn::String u8s(const std::string& text) { return vorn::String(vorn::String::FromUTF8(text.c_str())); }

std::vector<uint8_t> tableBytes(const std::vector<uint16_t>& entries) {
    std::vector<uint8_t> out;
    for (uint16_t e : entries) testing::put16(out, e);
    return out;
}

constexpr uint32_t kRunTimeMs = 4321;

struct SetupSpec {
    uint32_t screenNumber = 0;
    uint32_t tableKind = 30;
    std::vector<uint16_t> table = {0x1103, 0x00FF, 0x1103, 0x0205, 0x00FF, 0xFFFF};
    // Value 1066; negative: the table's own size. (The store keeps it equal
    // to the stored table, so only an empty table can be declared here.)
    int64_t declaredSize = -1;
    // Recorded channels of the log: TID_DATA items "Recorded n".
    std::vector<std::vector<uint8_t>> recorded;
    // The document saved enciphered with the program's key.
    bool enciphered = false;
};

SetupSpec spec(const std::function<void(SetupSpec&)>& change) {
    SetupSpec s;
    change(s);
    return s;
}

std::vector<uint8_t> setupDocument(const SetupSpec& spec) {
    Corvane5::Session setup;
    Corvane5::Item logger = setup.root().appendChild(32);
    Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
    source.setUtf16(ids::VID_NAME, vorn::String("Speed"));
    source.setValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0x03));
    source.setValue<uint32_t>(ids::VID_BYTE_MASK, 3u);
    Corvane5::Item screen = logger.appendChild(EthernetEcuLogProcessor::kScreenType);
    screen.setValue<uint16_t>(EthernetEcuLogProcessor::kScreenNumber, uint16_t(spec.screenNumber));
    Corvane5::Item table = screen.appendChild(EthernetEcuLogProcessor::kRecordTableType);
    table.setValue<uint16_t>(EthernetEcuLogProcessor::kTableKind, uint16_t(spec.tableKind));
    const std::vector<uint8_t> bytes = tableBytes(spec.table);
    if (!bytes.empty()) table.setValue(EthernetEcuLogProcessor::kTableData, bytes.data(), uint32_t(bytes.size()));
    // After the data: storing the data sets the size value to match.
    table.setValue<uint32_t>(EthernetEcuLogProcessor::kTableSize,
                             uint32_t(spec.declaredSize < 0 ? int64_t(bytes.size()) : spec.declaredSize));
    // The ECU's document carries the log's run time.
    logger.setValue<uint32_t>(ids::VID_TIME_MS, kRunTimeMs);
    for (std::size_t i = 0; i < spec.recorded.size(); ++i) {
        Corvane5::Item data = logger.appendChild(ids::TID_DATA);
        data.setUtf16(ids::VID_NAME, vorn::String(vorn::String::Format("Recorded %d", int(i))));
        EXPECT_EQ(data.setData(spec.recorded[i]), 0);
    }
    if (spec.enciphered) {
        vorn::testing_support::TempFolder folder;
        Corvane5::FileOptions options;
        options.setPassword(stf::cipherKeyText()).setEncipher(true);
        EXPECT_EQ(setup.save(u8s(folder.file("setup.cvx")), &options), 0);
        std::ifstream in(folder.file("setup.cvx"), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> out(std::size_t(setup.saveSize()));
    EXPECT_EQ(setup.save(out.data(), out.size()), 0);
    return out;
}

std::vector<uint8_t> block(const SetupSpec& spec, uint16_t periodCode = 0x8000 | 500) {
    EthernetBlock b;
    b.identifiers = {0x1103};
    b.words = {{1}};
    b.periodCode = periodCode;
    b.records = std::vector<std::array<uint16_t, 3>>{};
    b.document = setupDocument(spec);
    return ethernetBlock(b);
}

struct Conversion {
    bool ok = false;
    std::vector<std::string> messages;
};

Conversion convert(EthernetEcuLogProcessor& processor, const std::vector<uint8_t>& bytes, const std::string& output) {
    Conversion run;
    const vorn::SignalConnection listening = processor.messageSignal.connect(
        [&](const vorn::String& t, vorn::logging::Level) { run.messages.push_back(std::string(t.utf8_str())); });
    run.ok = processor.processBlock(bytes.data(), bytes.size(), u8s(output));
    return run;
}

bool has(const Conversion& run, const std::string& text) {
    for (const std::string& m : run.messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

TEST(EthernetEcuLogProcessor, ABlockBecomesAnStfLogWithItsRecordTableAndPeriod) {
    vorn::testing_support::TempFolder folder;
    const std::string output = folder.file("ethernet.stf");
    EthernetEcuLogProcessor processor;
    const Conversion run = convert(processor, block(SetupSpec{}), output);
    ASSERT_TRUE(run.ok) << ::testing::PrintToString(run.messages);

    // The header's period code, not the set-up's, is the frame period.
    EXPECT_EQ(processor.framePeriod().numerator, 500);
    EXPECT_EQ(processor.framePeriod().denominator, 1000000);
    const auto* table = dynamic_cast<const logger::ChannelSequenceDecoderTable*>(processor.decoder());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ticksPerSequence(), 2u);
    ASSERT_EQ(table->positions(), 3u);
    EXPECT_EQ(table->keyAt(0), 0x1103);
    EXPECT_EQ(table->frameAt(1), 1);
    EXPECT_EQ(table->keyAt(2), 0x0205);
    EXPECT_EQ(table->offsetAt(2), 4u);
    EXPECT_EQ(table->bytesPerSequence(), 6u);
    // The table's record took its name from the set-up's matching source.
    ASSERT_EQ(processor.records().count(0x1103), 1u);
    EXPECT_EQ(std::string(processor.records().at(0x1103)->name.utf8_str()), "Speed");

    // Read back: the STF reader opens it, and the set-up travels unchanged.
    stf::File file;
    ASSERT_TRUE(file.open(u8s(output))) << file.errorText().utf8_str();
    EXPECT_EQ(file.loggerType(), 32);
    EXPECT_EQ(file.runTimeMs(), kRunTimeMs);
    Corvane5::Session result;
    ASSERT_EQ(result.open(u8s(output)), 0);
    const Corvane5::Item logger = result.root().firstChild(32);
    ASSERT_TRUE(logger);
    const Corvane5::Item screen = logger.firstChild(EthernetEcuLogProcessor::kScreenType);
    ASSERT_TRUE(screen);
    const Corvane5::Item stored = screen.firstChild(EthernetEcuLogProcessor::kRecordTableType);
    ASSERT_TRUE(stored);
    const std::vector<uint8_t> expected = tableBytes(SetupSpec{}.table);
    std::vector<uint8_t> got(expected.size());
    uint32_t size = 0;
    ASSERT_TRUE(stored.getValue(EthernetEcuLogProcessor::kTableData, got.data(), uint32_t(got.size()), &size));
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(logger.findChild(ids::TID_DATA, ids::VID_NAME, vorn::String("Speed")));

    // The same block from a file.
    std::vector<std::string> cutMessages;
    const std::vector<uint8_t> bytes = block(SetupSpec{});
    folder.put("block.bin", std::string(bytes.begin(), bytes.end()));
    EthernetEcuLogProcessor fromFile;
    EXPECT_TRUE(fromFile.processFile(u8s(folder.file("block.bin")), u8s(folder.file("file.stf"))));
    stf::File again;
    ASSERT_TRUE(again.open(u8s(folder.file("file.stf"))));
    EXPECT_EQ(again.runTimeMs(), kRunTimeMs);
    EthernetEcuLogProcessor missing;
    EXPECT_FALSE(missing.processFile(u8s(folder.file("none.bin")), u8s(folder.file("none.stf"))));
    EXPECT_FALSE(folder.exists("none.stf"));
    // A file cut inside its document fails as the same bytes in memory do.
    folder.put("cut.bin", std::string(bytes.begin(), bytes.end() - 10));
    EthernetEcuLogProcessor cut;
    const vorn::SignalConnection listening = cut.messageSignal.connect([&](const vorn::String& t, vorn::logging::Level) {
        cutMessages.push_back(std::string(t.utf8_str()));
    });
    EXPECT_FALSE(cut.processFile(u8s(folder.file("cut.bin")), u8s(folder.file("cut.stf"))));
    EXPECT_TRUE(has(Conversion{false, cutMessages}, "Invalid Ethernet ECU log (13)")) << ::testing::PrintToString(cutMessages);
    EXPECT_FALSE(folder.exists("cut.stf"));
}

// Recorded channels larger than every piece the conversion reads or writes
// in travel into the log unchanged, whether the block comes from memory or
// from a file (the document copied on in pieces, its channels left in the
// temporary file until the save).
TEST(EthernetEcuLogProcessor, RecordedChannelsReachTheLogByteForByteFromMemoryAndFromAFile) {
    // A plain document and one enciphered with the program's key, which the
    // file's document must be opened with as the memory's is.
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered);
        SetupSpec big;
        big.enciphered = enciphered;
        for (const std::size_t size : {std::size_t(1), std::size_t(65536), std::size_t(3) << 20}) {
            std::vector<uint8_t> bytes(size);
            for (std::size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 131 + (i >> 12) + size);
            big.recorded.push_back(std::move(bytes));
        }
        const std::vector<uint8_t> container = block(big);
        vorn::testing_support::TempFolder folder;
        folder.put("big.bin", std::string(container.begin(), container.end()));
        EthernetEcuLogProcessor fromMemory, fromFile;
        ASSERT_TRUE(convert(fromMemory, container, folder.file("memory.stf")).ok);
        ASSERT_TRUE(fromFile.processFile(u8s(folder.file("big.bin")), u8s(folder.file("file.stf"))));
        for (const char* name : {"memory.stf", "file.stf"}) {
            SCOPED_TRACE(name);
            stf::File log;
            ASSERT_TRUE(log.open(u8s(folder.file(name)))) << log.errorText().utf8_str();
            EXPECT_EQ(log.runTimeMs(), kRunTimeMs);
            // An enciphered document gives an enciphered log, either way.
            Corvane5::FileOptions key;
            key.setPassword(stf::cipherKeyText());
            Corvane5::Session result;
            ASSERT_EQ(result.open(u8s(folder.file(name)), 0, &key), 0);
            EXPECT_EQ(result.fileType() == ProtectedSession::kEncipheredFileType, enciphered);
            const Corvane5::Item logger = result.root().firstChild(32);
            for (std::size_t i = 0; i < big.recorded.size(); ++i) {
                const Corvane5::Item data = logger.findChild(
                    ids::TID_DATA, ids::VID_NAME, vorn::String(vorn::String::Format("Recorded %d", int(i))));
                ASSERT_TRUE(data) << i;
                std::vector<uint8_t> got;
                ASSERT_TRUE(data.getData(got)) << i;
                EXPECT_TRUE(got == big.recorded[i]) << i << ": " << got.size() << " bytes";
            }
        }
    }
}

// Each damaged block or set-up fails with its reason and writes no file;
// a good block still converts after them.
TEST(EthernetEcuLogProcessor, DamagedBlocksAndSetupsFailWithTheirReasonAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"wrong magic", [] { auto b = block(SetupSpec{}); b[0] = 'X'; return b; }, "Invalid Ethernet ECU log (17)"},
        {"cut short", [] { auto b = block(SetupSpec{}); b.resize(b.size() - 10); return b; },
         "Invalid Ethernet ECU log (13)"},
        {"hostile end offset",
         [] { auto b = block(SetupSpec{}); testing::set32(b, testing::kEndOffsetAt, 0xFFFFFFFFu); return b; },
         "Invalid Ethernet ECU log (13)"},
        {"document that is no store file",
         [] {
             auto b = block(SetupSpec{});
             const uint16_t at = uint16_t(b[testing::sectionAt(12)] | (b[testing::sectionAt(12) + 1] << 8));
             std::fill(b.begin() + at, b.begin() + at + 16, uint8_t(0x5A));
             return b;
         },
         "Failed to open decompressed corvane file ("},
        {"no screen 0", [] { return block(spec([](SetupSpec& s) { s.screenNumber = 1; })); }, "Failed to find screen 0."},
        {"no record table", [] { return block(spec([](SetupSpec& s) { s.tableKind = 29; })); }, "Failed to find record table."},
        {"empty record table", [] { return block(spec([](SetupSpec& s) { s.table.clear(); s.declaredSize = 0; })); }, "Record table is empty."},
        {"unknown table entry", [] { return block(spec([](SetupSpec& s) { s.table = {0x1103, 0x0A01, 0xFFFF}; })); },
         "Unknown record table entry: 0xA01"},
    };
    vorn::testing_support::TempFolder folder;
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "bad" + std::to_string(n++) + ".stf";
        EthernetEcuLogProcessor processor;
        const std::vector<uint8_t> bytes = c.bytes();
        const Conversion run = convert(processor, bytes, folder.file(name));
        EXPECT_FALSE(run.ok) << c.name;
        EXPECT_TRUE(has(run, c.message)) << c.name << ": " << ::testing::PrintToString(run.messages);
        EXPECT_FALSE(folder.exists(name)) << c.name;
        // The same bytes from a file, whose document is copied on in pieces.
        folder.put("bad.bin", std::string(bytes.begin(), bytes.end()));
        EthernetEcuLogProcessor fromFile;
        Conversion fileRun;
        const vorn::SignalConnection listening = fromFile.messageSignal.connect(
            [&](const vorn::String& t, vorn::logging::Level) { fileRun.messages.push_back(std::string(t.utf8_str())); });
        EXPECT_FALSE(fromFile.processFile(u8s(folder.file("bad.bin")), u8s(folder.file(name)))) << c.name;
        EXPECT_TRUE(has(fileRun, c.message)) << c.name << ": " << ::testing::PrintToString(fileRun.messages);
        EXPECT_FALSE(folder.exists(name)) << c.name;
    }
    EthernetEcuLogProcessor processor;
    EXPECT_TRUE(convert(processor, block(SetupSpec{}), folder.file("good.stf")).ok);
    EXPECT_TRUE(folder.exists("good.stf"));
    // Its records stay with it: a second block is refused, not mixed in.
    const Conversion again = convert(processor, block(SetupSpec{}), folder.file("again.stf"));
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(has(again, "converts one block only"));
    EXPECT_FALSE(folder.exists("again.stf"));
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

// The table decoder cuts a record stream by its table: frames counted per
// cycle, samples in table order, a cut last cycle dropped at the end.
TEST(ChannelSequenceDecoderTable, CutsTheStreamByTheTableAndDropsACutCycle) {
    std::map<uint16_t, std::unique_ptr<logger::DataReader>> records;
    const auto source = [&](uint16_t key) -> logger::DataReader& {
        auto& slot = records[key];
        if (!slot) {
            slot = std::make_unique<logger::DataReader>(key);
            slot->sampleSize = logger::keySampleSize(key);
        }
        return *slot;
    };
    // Frame 0: 0x1000 (1 byte), 0x1103 (2 bytes); frame 1: 0x1000; the last
    // frame has no end entry of its own.
    logger::ChannelSequenceDecoderTable decoder(source, {0x1000, 0x1103, 0x00FF, 0x1000});
    EXPECT_EQ(decoder.ticksPerSequence(), 2u);
    EXPECT_EQ(decoder.bytesPerSequence(), 4u);
    EXPECT_EQ(decoder.tickAtOffset(0), 0);
    EXPECT_EQ(decoder.tickAtOffset(2), 0);
    EXPECT_EQ(decoder.tickAtOffset(3), 1);
    const std::vector<uint8_t> stream = {0xA1, 0x01, 0x02, 0xA2, 0xA3, 0x03, 0x04, 0xA4, 0xA5, 0x05};
    // Fed in two pieces that split a sample.
    logger::ByteRange first{stream.data(), stream.data() + 6};
    decoder.decode(first);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(decoder.currentTick(), 0);
    logger::ByteRange second{stream.data() + 6, stream.data() + stream.size()};
    decoder.decode(second);
    EXPECT_EQ(decoder.completeSequences(), 2u);
    EXPECT_EQ(decoder.currentTick(), 0);
    decoder.finish();
    EXPECT_EQ(records.at(0x1000)->samples(), (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4}));
    EXPECT_EQ(records.at(0x1103)->samples(), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04}));

    // The two valid frame and table ends aside, an entry must be a known record kind.
    EXPECT_THROW(logger::ChannelSequenceDecoderTable(source, {0x0A00}), vorn::Exception);
    EXPECT_EQ(logger::ChannelSequenceDecoderTable(source, {0x1000, 0xFFFF, 0x0A00}).positions(), 1u);
}

}  // namespace
}  // namespace yev
