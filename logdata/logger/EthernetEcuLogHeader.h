#pragma once
// The file header of logs an ECU records over its Ethernet link. Such a log
// arrives as one block: a magic text, a table of section offsets, the
// sections that describe the channels and the record layout, and the
// compressed store document holding the log. It carries its base record
// period itself, as a 16-bit period code, where other logger recordings
// take it from their set-up.
//
// Blocks come from the ECU and are not trusted: every read is checked
// against the end of the input, and a size is checked before a buffer is
// made for it.

#include "framework/core/FileStream.h"
#include "framework/core/Rational64.h"
#include "framework/core/String.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace yev {

// What a block is read from.
class EthernetEcuLogInput {
public:
    virtual ~EthernetEcuLogInput() = default;
    // Copies up to size bytes; returns how many were copied (fewer at the end).
    virtual std::size_t read(void* into, std::size_t size) = 0;
    // Absolute position; false (position unchanged) past the end.
    virtual bool seek(uint64_t position) = 0;
    virtual uint64_t position() const = 0;
    virtual uint64_t size() const = 0;
};

// A block held in memory (not copied; it must outlive the input).
class EthernetEcuLogMemoryInput : public EthernetEcuLogInput {
public:
    EthernetEcuLogMemoryInput(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t read(void* into, std::size_t size) override;
    bool seek(uint64_t position) override;
    uint64_t position() const override { return m_position; }
    uint64_t size() const override { return m_size; }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// A block read from an open file, so the embedded document goes from the
// file straight into the header without a copy of the whole block in memory.
// The stream must outlive the input; its size is taken once. The header's
// fields of a few bytes each come from a read-ahead of the file's next
// 64 KiB; a large read (the document) goes to the file directly.
class EthernetEcuLogFileInput : public EthernetEcuLogInput {
public:
    explicit EthernetEcuLogFileInput(vorn::TFileStream& file);
    std::size_t read(void* into, std::size_t size) override;
    bool seek(uint64_t position) override;
    uint64_t position() const override { return m_position; }
    uint64_t size() const override { return m_size; }

private:
    static constexpr std::size_t kAhead = std::size_t(64) * 1024;
    // Reads from the file at m_filePosition on; short at its end or a failure.
    std::size_t readFile(uint8_t* into, std::size_t size);

    vorn::TFileStream& m_file;
    uint64_t m_size;
    uint64_t m_position = 0;
    // The file's own position, and the bytes read ahead: they stand for
    // the file from m_aheadAt on.
    uint64_t m_filePosition = 0;
    std::vector<uint8_t> m_ahead;
    uint64_t m_aheadAt = 0;
};

struct EthernetEcuLogEntry {
    uint16_t identifier = 0;
    std::vector<uint32_t> words;
};

struct EthernetEcuLogRecord {
    uint8_t a = 0;
    uint8_t b = 0;
    uint16_t c = 0;
    bool operator==(const EthernetEcuLogRecord&) const = default;
};

class EthernetEcuLogHeader {
public:
    static constexpr char kMagic[] = "COPRO ELOG 00V00";
    static constexpr std::size_t kMagicSize = 16;
    static constexpr std::size_t kSectionCount = 13;
    // The sections the parser reads.
    static constexpr std::size_t kEntryCount = 0, kIdentifiers = 1, kWordCounts = 2, kWords = 3, kPeriod = 6,
                                 kRecords = 7, kDocument = 12;
    // Bit 15 set: the count is in microseconds, else in milliseconds.
    static constexpr uint16_t kMicrosecondsFlag = 0x8000;

    // The magic as read, with its terminator.
    std::array<char, kMagicSize + 1> magic{};
    // Offsets from the start of the block; 0: the section is absent.
    std::array<uint16_t, kSectionCount> sections{};
    // Where the embedded document ends.
    uint32_t endOffset = 0;
    std::vector<EthernetEcuLogEntry> entries;
    // The 16-bit value of the period section.
    uint16_t periodCode = 0;
    std::vector<EthernetEcuLogRecord> records;
    // The embedded (compressed) store document; empty when the parse was
    // asked to leave it in the input.
    std::vector<uint8_t> document;
    // Where the document lies in the block, whether read or left there.
    uint64_t documentAt = 0;
    uint64_t documentSize = 0;
    // Why the last parse failed; empty after a success.
    vorn::String error;

    // The period in seconds over 1,000,000, as built (not normalised), so a
    // code of 0 gives 0/1000000.
    vorn::Rational64 recordPeriod() const;
    // Back to a new header's state.
    void clear();
};

inline constexpr int32_t kEthernetLogOk = 0;
// The block is cut short or its offsets point outside it.
inline constexpr int32_t kEthernetLogInvalidData = 13;
inline constexpr int32_t kEthernetLogWrongMagic = 17;

// Reads a block's header from the start of the input into header: 0, 17
// when the magic does not match, 13 for a damaged block (header emptied,
// the reason in header.error). Absent sections are skipped. Without
// readDocument the document's place is checked and kept but its bytes are
// not read, for a caller that copies them on from the input in pieces.
int32_t parseHeader(EthernetEcuLogHeader& header, EthernetEcuLogInput& input, bool readDocument = true);

}  // namespace yev
