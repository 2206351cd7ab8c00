#pragma once
// Writes PC logs. Each channel appends sample records to its data stream and
// starts a new block (a position record in its format stream) at its first
// sample and whenever a sample's tick offset would not fit the offset size.
// Commit points: the format stream after its header and after every new
// position record; both streams when a position record is finished (at the
// next block or at close). A run cut short keeps what was last committed.

#include "framework/core/CompoundFile.h"
#include "framework/core/String.h"
#include "logdata/formats/vlo/VloFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class VloChannelWriter {
public:
    explicit VloChannelWriter(const VloChannelSpec& spec);
    VloChannelWriter(const VloChannelWriter&) = delete;
    VloChannelWriter& operator=(const VloChannelWriter&) = delete;
    ~VloChannelWriter();

    // Creates both streams and writes the header; false when a stream cannot
    // be created or a write fails. std::runtime_error for a zero tick
    // numerator or denominator.
    bool open(CompoundFile& file);
    // One sample at tick t; value points at value-size bytes.
    bool writeSample(uint64_t tick, const void* value);
    // Finishes the open position record and writes one at (tick, position).
    bool startEntry(uint64_t tick, uint64_t dataPosition);
    // Commits both streams up to the open position record's block.
    void finishEntry();
    void close();

    bool isOpen() const { return m_data != nullptr; }
    uint32_t valueSize() const { return m_valueSize; }
    const VloChannelSpec& spec() const { return m_spec; }
    // The 32 hexadecimal digits naming both streams.
    const std::string& streamBase() const { return m_base; }

private:
    CompoundFile* m_file = nullptr;
    CompoundFile::Writer* m_format = nullptr;
    CompoundFile::Writer* m_data = nullptr;
    VloChannelSpec m_spec;
    std::string m_base;
    uint32_t m_valueSize = 0;
    uint64_t m_blockTick = 0;
    uint64_t m_maxOffset = 0;
    bool m_newBlockNeeded = true;
    bool m_entryOpen = false;
    uint32_t m_range[4] = {0xFFFFFFFF, 0, 0x7FFFFFFF, 0x80000000};
};

class VloWriter {
public:
    VloWriter();
    VloWriter(const VloWriter&) = delete;
    VloWriter& operator=(const VloWriter&) = delete;
    ~VloWriter();

    // Creates the file (replacing the one held, which is closed) and opens
    // every channel writer in it; false, the writer unchanged, when the file
    // cannot be created.
    bool open(const String& path);
    // The new channel's index; opened at once when a file is open.
    std::size_t addChannel(const VloChannelSpec& spec);
    VloChannelWriter& channel(std::size_t index) { return *m_channels.at(index); }
    std::size_t channelCount() const { return m_channels.size(); }
    // Appends a marker and commits; nothing when the stream cannot be made.
    void writeMarker(const VloMarker& marker);
    void writeNotes(const String& text);
    // A new "ecu_info" stream that the caller fills; it belongs to the file.
    CompoundFile::Writer* createEcuInfoStream();
    // Closes every channel, the markers, notes and ecu_info streams and the file.
    void close();
    bool flush();
    bool isOpen() const { return m_file != nullptr; }
    const String& path() const { return m_path; }

private:
    std::unique_ptr<CompoundFile> m_file;
    std::vector<std::unique_ptr<VloChannelWriter>> m_channels;
    String m_path;
    CompoundFile::Writer* m_markers = nullptr;
    CompoundFile::Writer* m_notes = nullptr;
    CompoundFile::Writer* m_ecuInfo = nullptr;
};

// Appends a counted UTF-16LE text; false when the write fails.
bool writeUtf16String(CompoundFile::Writer& stream, const String& text);

}  // namespace vorn
