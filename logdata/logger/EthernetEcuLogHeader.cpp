/*
 * Parses the header of an Ethernet ECU log block, from memory or from a file, without running past
 * the block's end. parseHeader checks the magic and hands over to parseSections, which reads the
 * offset table and then seeks to each section it needs. The small read functions throw Failed on a
 * short read, and parseHeader turns that into an error code and a reason. The file input delays
 * its seeks and reads ahead, so many tiny reads cost few file calls.
 */
#include "logdata/logger/EthernetEcuLogHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace yev {

using vorn::String;

// Both units end up over the same denominator: code 0x8005 gives 5/1000000 and code 0x0005 gives
// 5000/1000000.
vorn::Rational64 EthernetEcuLogHeader::recordPeriod() const {
    const int64_t count = periodCode & 0x7FFF;
    return (periodCode & kMicrosecondsFlag) ? vorn::Rational64(count, 1000000) : vorn::Rational64(count * 1000, 1000000);
}

void EthernetEcuLogHeader::clear() { *this = EthernetEcuLogHeader(); }

std::size_t EthernetEcuLogMemoryInput::read(void* into, std::size_t size) {
    // seek and read keep m_position at or below m_size, so this subtraction cannot wrap.
    const std::size_t n = std::min(size, m_size - m_position);
    if (n) std::memcpy(into, m_data + m_position, n);
    m_position += n;
    return n;
}

bool EthernetEcuLogMemoryInput::seek(uint64_t position) {
    // The end itself is a valid position, where a read returns 0. The test is made on the 64-bit
    // value, before it is narrowed.
    if (position > m_size) return false;
    m_position = std::size_t(position);
    return true;
}

// The logical position starts at 0 wherever the stream stands; the first read moves the file if
// the two differ.
EthernetEcuLogFileInput::EthernetEcuLogFileInput(vorn::TFileStream& file)
    : m_file(file), m_size(file.size()), m_filePosition(file.position()) {}

std::size_t EthernetEcuLogFileInput::readFile(uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Pieces of at most 1 GiB keep the count within rawRead's signed 32-bit result.
        const uint32_t part = uint32_t(std::min<std::size_t>(size - done, 0x40000000));
        const int32_t got = m_file.rawRead(into + done, part);
        // A failed or empty read (the file cut meanwhile) is a short read.
        if (got <= 0) break;
        done += std::size_t(got);
    }
    // Advances by what was really read, also after a short read, so that read can tell whether the
    // file must be moved.
    m_filePosition += done;
    return done;
}

// Serves what it can from the read-ahead, then goes to the file. With bytes 0 to 65535 held, a
// read of 6 at 65534 takes 2 from the buffer and 4 from the next piece, without a seek.
std::size_t EthernetEcuLogFileInput::read(void* into, std::size_t size) {
    const std::size_t wanted = std::size_t(std::min<uint64_t>(size, m_size - std::min(m_position, m_size)));
    auto* out = static_cast<uint8_t*>(into);
    std::size_t done = 0;
    // What the read-ahead holds of the wanted bytes.
    if (m_position >= m_aheadAt && m_position < m_aheadAt + m_ahead.size()) {
        const std::size_t from = std::size_t(m_position - m_aheadAt);
        done = std::min(wanted, m_ahead.size() - from);
        std::memcpy(out, m_ahead.data() + from, done);
    }
    if (done < wanted) {
        const uint64_t at = m_position + done;
        if (at != m_filePosition) {
            if (!m_file.seek(int64_t(at), vorn::TStream::FromStart)) {
                // A failed seek counts as a short read: the bytes already copied are kept and
                // reported.
                m_position += done;
                return done;
            }
            m_filePosition = at;
        }
        const std::size_t rest = wanted - done;
        // A large rest bypasses the buffer, which is left unchanged and still stands for its old
        // range.
        if (rest >= kAhead) {
            done += readFile(out + done, rest);
        } else {
            // The next piece of the file, the rest of this read first.
            m_ahead.resize(kAhead);
            m_aheadAt = at;
            const std::size_t got = readFile(m_ahead.data(), std::size_t(std::min<uint64_t>(kAhead, m_size - at)));
            // Cut to the bytes really read, so the range test at the top of read never matches
            // bytes that the file did not deliver.
            m_ahead.resize(got);
            const std::size_t n = std::min(rest, got);
            std::memcpy(out + done, m_ahead.data(), n);
            done += n;
        }
    }
    m_position += done;
    return done;
}

bool EthernetEcuLogFileInput::seek(uint64_t position) {
    // The file itself moves when a read needs it to.
    if (position > m_size) return false;
    m_position = position;
    return true;
}

namespace {

// Not derived from std::exception; the handler in parseHeader catches it by this type.
struct Failed {
    String reason;
};

void readExactly(EthernetEcuLogInput& input, void* into, std::size_t size, const char* what) {
    if (input.read(into, size) != size) throw Failed{String::Format("The block ends inside its %s.", what)};
}

uint8_t read8(EthernetEcuLogInput& input, const char* what) {
    uint8_t b = 0;
    readExactly(input, &b, 1, what);
    return b;
}

uint16_t read16(EthernetEcuLogInput& input, const char* what) {
    uint8_t b[2];
    readExactly(input, b, 2, what);
    // Built from single bytes, so the host's byte order does not matter: 34 12 in the block is
    // 0x1234.
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t read32(EthernetEcuLogInput& input, const char* what) {
    uint8_t b[4];
    readExactly(input, b, 4, what);
    // Each byte is widened before its shift; a high byte shifted by 24 as a signed int could
    // overflow.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// False for an absent section.
bool seekSection(EthernetEcuLogHeader& header, EthernetEcuLogInput& input, std::size_t section) {
    // The offset has 16 bits, so a section starts within the first 64 KiB. One equal to the
    // block's size passes the seek and fails at the first read.
    const uint16_t offset = header.sections[section];
    if (offset == 0) return false;
    if (!input.seek(offset))
        throw Failed{String::Format("Section %u lies at offset %u, past the end of the %llu-byte block.",
                                    unsigned(section), unsigned(offset), (unsigned long long)input.size())};
    return true;
}

// Needs the input just behind the magic. The entry count comes first because it sizes the list the
// next sections fill, and the word counts must precede the words. Each count is one byte, so there
// are at most 255 entries of 255 words.
void parseSections(EthernetEcuLogHeader& header, EthernetEcuLogInput& input, bool readDocument) {
    for (uint16_t& offset : header.sections) offset = read16(input, "section table");
    header.endOffset = read32(input, "section table");

    if (seekSection(header, input, EthernetEcuLogHeader::kEntryCount))
        header.entries.resize(read8(input, "channel entry count"));
    if (seekSection(header, input, EthernetEcuLogHeader::kIdentifiers))
        for (EthernetEcuLogEntry& entry : header.entries) entry.identifier = read16(input, "channel identifiers");
    if (seekSection(header, input, EthernetEcuLogHeader::kWordCounts))
        for (EthernetEcuLogEntry& entry : header.entries) entry.words.resize(read8(input, "channel word counts"));
    if (seekSection(header, input, EthernetEcuLogHeader::kWords))
        for (EthernetEcuLogEntry& entry : header.entries)
            for (uint32_t& word : entry.words) word = read32(input, "channel words");
    if (seekSection(header, input, EthernetEcuLogHeader::kPeriod)) header.periodCode = read16(input, "period");
    if (seekSection(header, input, EthernetEcuLogHeader::kRecords)) {
        // The list ends at its end record; a list that runs into the
        // document or off the block is damaged, not read on.
        const uint64_t start = input.position();
        // An end offset at or before the list cannot bound it, so the block's size does. With a
        // start of 100 and an end offset of 112, three records fit, and one of them must be the
        // end record.
        const uint64_t limit = header.endOffset > start ? std::min<uint64_t>(header.endOffset, input.size()) : input.size();
        for (;;) {
            if (input.position() + 4 > limit)
                throw Failed{String("The record list of the block has no end record.")};
            EthernetEcuLogRecord record;
            record.a = read8(input, "record list");
            record.b = read8(input, "record list");
            record.c = read16(input, "record list");
            if (record.a == 255) break;
            header.records.push_back(record);
        }
    }
    if (seekSection(header, input, EthernetEcuLogHeader::kDocument)) {
        const uint64_t at = input.position();
        // Checked before the size is worked out, so the document's buffer can never be larger than
        // the block.
        if (header.endOffset > input.size())
            throw Failed{String::Format("The end offset %u lies past the end of the %llu-byte block.",
                                        unsigned(header.endOffset), (unsigned long long)input.size())};
        // An end offset at or before the document's start is no error: the document stays empty
        // with size 0.
        if (at < header.endOffset) {
            header.documentAt = at;
            header.documentSize = header.endOffset - at;
            if (readDocument) {
                header.document.resize(std::size_t(header.documentSize));
                readExactly(input, header.document.data(), header.document.size(), "document");
            }
        }
    }
}

}  // namespace

int32_t parseHeader(EthernetEcuLogHeader& header, EthernetEcuLogInput& input, bool readDocument) {
    header.clear();
    // The order matters: a short read ends the test before the comparison. The 17 bytes compared
    // include the terminator, which clear has just set to zero.
    if (!input.seek(0) || input.read(header.magic.data(), EthernetEcuLogHeader::kMagicSize) !=
                              EthernetEcuLogHeader::kMagicSize ||
        std::memcmp(header.magic.data(), EthernetEcuLogHeader::kMagic, EthernetEcuLogHeader::kMagicSize + 1) != 0) {
        header.error = String("The block is not an Ethernet ECU log (wrong magic).");
        return kEthernetLogWrongMagic;
    }
    try {
        parseSections(header, input, readDocument);
    } catch (const Failed& failed) {
        // clear wipes the magic too, so it is saved first and put back: a damaged block still
        // shows which magic it carried.
        const std::array<char, EthernetEcuLogHeader::kMagicSize + 1> magic = header.magic;
        header.clear();
        header.magic = magic;
        header.error = failed.reason;
        return kEthernetLogInvalidData;
    }
    return kEthernetLogOk;
}

}  // namespace yev
