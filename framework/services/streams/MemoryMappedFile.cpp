#include "framework/services/streams/MemoryMappedFile.h"

#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"

#include <algorithm>

namespace vorn {

MemoryMappedFile::MemoryMappedFile() : m_granularity(allocationGranularity()) {}

MemoryMappedFile::MemoryMappedFile(const std::wstring& path, int32_t mode) : MemoryMappedFile() {
    open(path, mode);
}

MemoryMappedFile::~MemoryMappedFile() { close(); }

uint64_t MemoryMappedFile::allocationGranularity() { return platform::allocationGranularity(); }

bool MemoryMappedFile::isInPageError(const void* rangeStart, std::size_t rangeLength, const void* faultAddress) {
    const auto start = reinterpret_cast<uintptr_t>(rangeStart);
    const auto fault = reinterpret_cast<uintptr_t>(faultAddress);
    return fault >= start && fault - start < rangeLength;
}

void MemoryMappedFile::open(const std::wstring& path, int32_t mode) {
    close();
    m_stream.open(path, mode);
    m_path = String(path);
    m_mode = mode;
    init();
}

void MemoryMappedFile::init() {
    if (!m_stream.isOpen())
        throw InternalException("MemoryMappedFile::init: File is not open");
    const uint64_t size = m_stream.size();
    if (m_mapped)
        throw InternalException("MemoryMappedFile::init: Mapping already open");
    m_size = size;
    if (size == 0)
        return;

    m_writable = (m_mode & (StreamOpenMode::Write | StreamOpenMode::Create)) != 0;

    closeDuplicate();
    m_duplicate = platform::fileDuplicate(m_stream.handle());
    if (m_duplicate == kInvalidFileHandle)
        throw WinApiException(tr("Could not duplicate file handle:"), platform::lastError());

    // Pages can only be mapped from a handle that may read the file.
    if ((m_mode & (StreamOpenMode::Read | StreamOpenMode::OpenRead)) == 0) {
        closeDuplicate();
        m_stream.close();
        m_writable = false;
        throw WinApiException(tr("Could not create file mapping object:"), 5);
    }
    m_mapped = true;
}

void* MemoryMappedFile::map(uint64_t offset, uint32_t length, bool copyOnWrite) {
    if (!m_stream.isOpen())
        throw InternalException("MemoryMappedFile::map: File is not open");
    if (m_size == 0)
        throw Exception(tr("MemoryMappedFile::map: File is zero size"));
    if (offset != alignDown(offset))
        throw InternalException("MemoryMappedFile::map: Invalid offset alignment");
    if (!m_mapped || offset >= m_size) {
        platform::setLastError(5);
        return nullptr;
    }
    const uint64_t available = m_size - offset;
    const uint64_t bytes = length == 0 ? available : length;
    if (bytes > available || bytes > SIZE_MAX) {
        platform::setLastError(5);
        return nullptr;
    }
    const auto access = copyOnWrite ? platform::MapAccess::CopyOnWrite
                        : m_writable ? platform::MapAccess::Write
                                     : platform::MapAccess::Read;
    void* address = platform::mapView(m_duplicate, offset, static_cast<std::size_t>(bytes), access);
    if (address == nullptr)
        return nullptr;
    const bool listed =
        std::any_of(m_views.begin(), m_views.end(), [&](const View& view) { return view.address == address; });
    if (!listed)
        m_views.push_back({address, static_cast<std::size_t>(bytes), access == platform::MapAccess::Write});
    return address;
}

void MemoryMappedFile::unmap(void* address) {
    auto it = std::find_if(m_views.begin(), m_views.end(), [&](const View& view) { return view.address == address; });
    if (it == m_views.end())
        throw InternalException("Address is not mapped");
    const View view = *it;
    m_views.erase(it);
    if (view.writable)
        platform::flushView(view.address, view.length);
    platform::unmapView(view.address, view.length);
}

void MemoryMappedFile::unmapAll() {
    for (const View& view : m_views) {
        if (view.writable)
            platform::flushView(view.address, view.length);
        platform::unmapView(view.address, view.length);
    }
    m_views.clear();
    m_mapped = false;
}

void MemoryMappedFile::resize(uint64_t size) {
    unmapAll();
    m_stream.flush();
    m_stream.truncateAt(size);
    init();
}

void MemoryMappedFile::closeDuplicate() {
    if (m_duplicate != kInvalidFileHandle) {
        platform::closeFile(m_duplicate);
        m_duplicate = kInvalidFileHandle;
    }
}

void MemoryMappedFile::close() {
    unmapAll();
    closeDuplicate();
    m_stream.close();
    m_writable = false;
    m_size = 0;
}

}  // namespace vorn
