#include "logdata/logger/EthernetEcuLogProcessor.h"

#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "logdata/formats/ChannelSequenceDecoderTable.h"
#include "logdata/formats/StfFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace yev {

using vorn::String;
using Level = vorn::logging::Level;
namespace ids = vorncom::stf;

namespace {

// A small whole number of 1, 2 or 4 bytes; false when absent or of another width.
bool readWhole(const Corvane5::Item& item, int vid, uint32_t& out) {
    switch (item.valueSize(vid)) {
    case 1: out = item.getValue<uint8_t>(vid, uint8_t(0)); return true;
    case 2: out = item.getValue<uint16_t>(vid, uint16_t(0)); return true;
    case 4: out = item.getValue<uint32_t>(vid, 0u); return true;
    default: return false;
    }
}

Corvane5::Item childWith(const Corvane5::Item& parent, uint16_t tid, int vid, uint32_t value) {
    for (const Corvane5::Item& child : parent.children(tid)) {
        uint32_t v = 0;
        if (!child.isDetached() && readWhole(child, vid, v) && v == value) return child;
    }
    return Corvane5::Item();
}

}  // namespace

EthernetEcuLogProcessor::EthernetEcuLogProcessor() = default;

EthernetEcuLogProcessor::~EthernetEcuLogProcessor() {
    // The session reads the document's bytes until it closes.
    session().close();
}

bool EthernetEcuLogProcessor::processFile(const String& file, const String& output) {
    std::unique_ptr<vorn::TFileStream> stream;
    try {
        stream = std::make_unique<vorn::TFileStream>(file.ToStdWstring(),
                                                     vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
        // The end offset is 32-bit: a block never needs more.
        if (stream->size() > UINT32_MAX) throw vorn::Exception(String("The file is too large for an Ethernet ECU log."));
    } catch (const std::exception& e) {
        report(String("Error processing data: %0").arg(String(String::FromUTF8(e.what()))), Level::Error);
        return false;
    }
    EthernetEcuLogFileInput input(*stream);
    m_file = file;
    return process(input, output, true);
}

bool EthernetEcuLogProcessor::processBlock(const uint8_t* data, std::size_t size, const String& output) {
    EthernetEcuLogMemoryInput input(data, size);
    return process(input, output, false);
}

bool EthernetEcuLogProcessor::process(EthernetEcuLogInput& input, const String& output, bool documentInPlace) {
    // The records and channels of a conversion stay with the processor, so
    // a second block would be written with the first one's channels.
    if (m_used) {
        report(String("Error processing data: a processor converts one block only."), Level::Error);
        return false;
    }
    m_used = true;
    session().close();
    m_output = output;
    bool result = false;
    try {
        const int32_t code = parseHeader(m_header, input, !documentInPlace);
        if (code != kEthernetLogOk)
            throw vorn::Exception(String("Invalid Ethernet ECU log (%0): %1").arg(int64_t(code)).arg(m_header.error));
        // The session reads the document where it lies (in the file, or in
        // memory), and its recorded channels stay there until the save
        // copies them into the log: no copy of the document through a
        // temporary file, none of the channels into the session, and a
        // file's document is never held in memory whole.
        int opened = 0;
        if (documentInPlace) {
            // Options of its own replace the session's key, so it is given here.
            Corvane5::FileOptions options;
            options.setPassword(stf::cipherKeyText()).setRegion(m_header.documentAt, m_header.documentSize);
            opened = session().open(m_file, QX5_FILE_KEEP_IN_SOURCE, &options);
        } else {
            QX5_FileRef source{};
            source.flags = QX5_FILE_MEMORY | QX5_FILE_KEEP_IN_SOURCE;
            source.lengthLow = uint32_t(m_header.document.size());
            source.target.buffer = m_header.document.data();
            opened = session().open(source);
        }
        if (opened != 0)
            throw vorn::Exception(String("Failed to open decompressed corvane file (%0)").arg(int64_t(opened)));
        if (!checkSetup()) {
            report(String("Error processing setup."), Level::Error);
        } else {
            configureRecords();
            finish();
            result = save();
        }
    } catch (const vorn::Exception& e) {
        report(String("Error processing data: %0").arg(e.message()), Level::Error);
        result = false;
    } catch (const std::exception& e) {
        report(String("Error processing data: %0").arg(String(String::FromUTF8(e.what()))), Level::Error);
        result = false;
    }
    session().close();
    return result;
}

bool EthernetEcuLogProcessor::checkSetup() {
    const Corvane5::Item setup = loggerItem();
    if (!setup) {
        report(String("Invalid logger type in setup file."));
        return false;
    }
    const Corvane5::Item screen = childWith(setup, kScreenType, kScreenNumber, 0);
    if (!screen) throw vorn::Exception(String("Failed to find screen 0."));
    const Corvane5::Item table = childWith(screen, kRecordTableType, kTableKind, kRecordTableKind);
    if (!table) throw vorn::Exception(String("Failed to find record table."));
    // The set-up's millisecond period (value 1067) is replaced by the
    // block's own period code: that is what the ECU recorded with.
    m_framePeriod = m_header.recordPeriod();
    return readRecordTable(table);
}

bool EthernetEcuLogProcessor::readRecordTable(const Corvane5::Item& table) {
    const uint32_t size = table.getValue<uint32_t>(kTableSize, 0u);
    if (size == 0) {
        report(String("Record table is empty."));
        return false;
    }
    // The size value is checked against the bytes the store holds before a
    // buffer is made for it: a table claiming more than it holds must not
    // size an allocation. The store answers a read past its bytes with an
    // error, so the last byte must be readable and the next one not.
    QX5_Value* const data = table.valueHandle(kTableData);
    const auto holds = [&](uint32_t offset) {
        uint8_t byte = 0;
        return session().readValue(data, offset, &byte, 1) == 1;
    };
    if (!data || !holds(size - 1) || (size < UINT32_MAX && holds(size))) {
        report(String("Failed to get record table data."));
        return false;
    }
    std::vector<uint8_t> bytes(std::size_t(size) + 1, uint8_t(0));
    if (session().readValue(data, 0, bytes.data(), size) != size) {
        report(String("Failed to get record table data."));
        return false;
    }
    // Little-endian entries; an odd last byte is an entry of its own.
    std::vector<uint16_t> entries((std::size_t(size) + 1) / 2);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    m_decoder.reset();
    m_decoder = std::make_unique<logger::ChannelSequenceDecoderTable>(
        [this](uint16_t key) -> logger::DataReader& { return record(key); }, entries);
    return true;
}

void EthernetEcuLogProcessor::initRecordLookup(logger::DataReader& record) { record.searchType = ids::TID_SOURCE; }

void EthernetEcuLogProcessor::finish() {
    // The ECU's document holds the log's run time; with no frames decoded
    // here, the run time counted from them (0) must not replace it.
    Corvane5::Item setup = loggerItem();
    bool stored = false;
    const uint32_t runTime = setup ? setup.getValue<uint32_t>(ids::VID_TIME_MS, 0u, &stored) : 0u;
    LoggerProcessor::finish();
    if (stored && totalSequences() == 0) setup.setValue<uint32_t>(ids::VID_TIME_MS, runTime);
}

bool EthernetEcuLogProcessor::save() {
    report(String("Writing file (this may take a moment)..."));
    const int code = session().save(m_output);
    progress(1.0);
    if (code != 0 || session().lastError() != 0) {
        report(String("Corvane Error: %0").arg(session().lastErrorText()), Level::Error);
        return false;
    }
    return true;
}

}  // namespace yev
