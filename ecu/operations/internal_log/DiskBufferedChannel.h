#pragma once
// The sample store of one decoded log channel: samples collect in memory
// and, past about 1 MiB, move to a temporary file that later samples are
// written through to, so a channel of any length costs little memory.

#include "framework/core/FileStream.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorncom {

// The fixed name of the sub-folder of the system temporary folder that
// holds our temporary files.
const vorn::String& tempSubFolderName();
// The sub-folder (created private to this user); empty when the system
// gives no temporary folder. Throws vorn::Exception when the sub-folder is a
// link, not a folder, or belongs to another user.
vorn::String tempFolder();
// A new empty file in that sub-folder whose name starts with prefix; throws
// vorn::Exception "Failed to generate temporary file name" without a
// temporary folder.
vorn::String makeTempFileName(const vorn::String& prefix);

class DiskBufferedChannel {
public:
    static constexpr uint32_t kChunkSize = 0x100000;
    static constexpr uint32_t kSpillSize = 0xFFFFF;
    static constexpr uint32_t kPendingLimit = 4096;

    DiskBufferedChannel() = default;
    DiskBufferedChannel(DiskBufferedChannel&& other) noexcept;
    DiskBufferedChannel& operator=(DiskBufferedChannel&& other) noexcept;
    DiskBufferedChannel(const DiskBufferedChannel&) = delete;
    DiskBufferedChannel& operator=(const DiskBufferedChannel&) = delete;
    ~DiskBufferedChannel();

    void setSampleSize(uint8_t n) { m_sampleSize = n; }
    uint8_t sampleSize() const { return m_sampleSize; }
    // Appends sampleSize bytes from sample.
    void append(const void* sample);
    // Drops the most recently appended sample.
    void removeLast();
    uint64_t sampleCount() const { return m_sampleSize ? byteSize() / m_sampleSize : 0; }
    uint64_t byteSize() const { return m_flushedBytes + m_memoryBytes; }
    // Writes what is in memory to the file and closes it; the path stays.
    void closeFile();
    // Deletes the temporary file and forgets its path.
    void deleteFile();

    const vorn::String& tempPath() const { return m_tempPath; }
    uint64_t flushedBytes() const { return m_flushedBytes; }
    uint32_t memoryBytes() const { return m_memoryBytes; }
    // The memory contents in append order.
    std::vector<uint8_t> memoryContents() const;

private:
    void spill();
    void flush();
    void release() noexcept;

    uint64_t m_flushedBytes = 0;
    uint8_t m_sampleSize = 2;
    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    uint32_t m_memoryBytes = 0;
    vorn::String m_tempPath;
    std::unique_ptr<vorn::TFileStream> m_file;
};

}  // namespace vorncom
