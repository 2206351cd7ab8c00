/*
 * Collects fixed-size samples in memory chunks and moves them to a temporary file once they reach
 * kSpillSize. From then on m_flushedBytes counts the bytes in the file and m_memoryBytes those
 * still pending, so the channel's length is their sum. Appending, removing and flushing keep these
 * counts in step with the file position. The file belongs to one channel and is deleted when that
 * channel is released.
 */
#include "ecu/operations/internal_log/DiskBufferedChannel.h"

#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vorncom {

const vorn::String& tempSubFolderName() {
    static const vorn::String name(L"VORNCOM-E0AEAD016078");
    return name;
}

// Empty when the system gives no temporary path; throws when the folder cannot be made or is not
// ours.
vorn::String tempFolder() {
    const vorn::String base = vorn::tempPath();
    if (base.empty()) return vorn::String();
    const vorn::String folder = vorn::joinPath(base, tempSubFolderName());
    // The folder has a fixed name in a folder everyone may write to: make it
    // ours alone, and never follow a link someone else put there.
    const std::string native = vorn::toNativePath(folder);
    namespace pf = vorn::platform;
    // Error 183 does not end the call; the checks below then decide whether what stands at the
    // path can be used.
    if (!pf::createFolder(native, 0700) && pf::lastError() != 183)
        throw vorn::Exception(vorn::tr("Failed to create temporary folder %0").arg(folder));
    pf::FileStatus info;
    if (!pf::linkStatus(native, info) || !info.directory)
        throw vorn::Exception(vorn::tr("Temporary folder %0 is not a folder").arg(folder));
    if (info.owner != pf::effectiveUserId())
        throw vorn::Exception(vorn::tr("Temporary folder %0 belongs to another user").arg(folder));
    // Tests the group and other bits: 0755 leaves 055 and is tightened to 0700, while 0700 leaves
    // 0 and is kept.
    if ((info.mode & 077) != 0 && !pf::setMode(native, 0700))
        throw vorn::Exception(vorn::tr("Failed to make temporary folder %0 private").arg(folder));
    return folder;
}

vorn::String makeTempFileName(const vorn::String& prefix) {
    // Called for its effect as well: the folder must exist and pass its checks before a name
    // inside it is generated.
    if (tempFolder().empty()) throw vorn::Exception(vorn::tr("Failed to generate temporary file name"));
    return vorn::GenerateTemporaryFileNameSubDir(prefix, tempSubFolderName());
}

DiskBufferedChannel::DiskBufferedChannel(DiskBufferedChannel&& other) noexcept { *this = std::move(other); }

DiskBufferedChannel& DiskBufferedChannel::operator=(DiskBufferedChannel&& other) noexcept {
    if (this != &other) {
        // Drops this channel's own file first, as its path is about to be overwritten.
        release();
        m_flushedBytes = std::exchange(other.m_flushedBytes, 0);
        m_sampleSize = other.m_sampleSize;
        m_chunks = std::move(other.m_chunks);
        m_memoryBytes = std::exchange(other.m_memoryBytes, 0);
        // The source must lose the path, or its destructor would delete the file that now belongs
        // here.
        m_tempPath = std::exchange(other.m_tempPath, vorn::String());
        m_file = std::move(other.m_file);
    }
    return *this;
}

DiskBufferedChannel::~DiskBufferedChannel() { release(); }

void DiskBufferedChannel::release() noexcept {
    try {
        closeFile();
    } catch (...) {  // noexcept: release runs from the destructor
        // Leaving: the file goes below whatever its content.
    }
    m_file.reset();
    deleteFile();
    m_chunks.clear();
    m_memoryBytes = 0;
}

void DiskBufferedChannel::append(const void* sample) {
    // Flushing before the new sample is stored, not after, keeps the newest one in memory, where
    // removeLast only has to lower a count.
    if (m_file && m_memoryBytes >= kPendingLimit) flush();
    const auto* bytes = static_cast<const uint8_t*>(sample);
    // Goes byte by byte because a sample may straddle two chunks. Chunks left over from removed
    // samples are reused.
    for (uint32_t i = 0; i < m_sampleSize; ++i) {
        const uint32_t chunk = m_memoryBytes / kChunkSize;
        if (chunk >= m_chunks.size()) m_chunks.push_back(std::make_unique<uint8_t[]>(kChunkSize));
        m_chunks[chunk][m_memoryBytes % kChunkSize] = bytes[i];
        ++m_memoryBytes;
    }
    if (!m_file && m_memoryBytes >= kSpillSize) spill();
}

void DiskBufferedChannel::spill() {
    m_tempPath = makeTempFileName(L"DiskBufferedChannel");
    m_file = std::make_unique<vorn::TFileStream>(m_tempPath.ToStdWstring(), vorn::StreamOpenMode::Create | vorn::StreamOpenMode::Share);
    flush();
}

// Writes whole chunks and then the rest: two and a half pending chunks go out as three writes.
void DiskBufferedChannel::flush() {
    if (!m_file) return;
    uint32_t written = 0;
    for (std::size_t chunk = 0; written < m_memoryBytes; ++chunk) {
        const uint32_t length = std::min(m_memoryBytes - written, kChunkSize);
        m_file->write(m_chunks[chunk].get(), length);
        written += length;
    }
    m_flushedBytes += m_memoryBytes;
    m_memoryBytes = 0;
    // Past the spill only a few KiB are ever pending.
    if (m_chunks.size() > 1) m_chunks.resize(1);
}

// A sample already in the file is taken back by moving the position, so the next flush overwrites
// it. With 4-byte samples and 100 flushed bytes, the count and the position go to 96.
void DiskBufferedChannel::removeLast() {
    if (m_memoryBytes > 0) {
        m_memoryBytes -= std::min<uint32_t>(m_memoryBytes, m_sampleSize);
    } else if (m_file && m_flushedBytes >= m_sampleSize) {
        m_flushedBytes -= m_sampleSize;
        m_file->seek(-int64_t(m_sampleSize), vorn::TStream::FromCurrent);
    }
}

void DiskBufferedChannel::closeFile() {
    if (!m_file) return;
    flush();
    // A sample taken back after the last flush must not stay in the file.
    m_file->truncateAt(m_flushedBytes);
    m_file->close();
    m_file.reset();
}

void DiskBufferedChannel::deleteFile() {
    if (m_tempPath.empty()) return;
    vorn::deleteFile(m_tempPath);
    m_tempPath = vorn::String();
}

// Copies the pending bytes only; after a spill, what was flushed is found in the file alone.
std::vector<uint8_t> DiskBufferedChannel::memoryContents() const {
    std::vector<uint8_t> out;
    out.reserve(m_memoryBytes);
    uint32_t copied = 0;
    for (std::size_t chunk = 0; copied < m_memoryBytes; ++chunk) {
        const uint32_t length = std::min(m_memoryBytes - copied, kChunkSize);
        out.insert(out.end(), m_chunks[chunk].get(), m_chunks[chunk].get() + length);
        copied += length;
    }
    return out;
}

}  // namespace vorncom
