#pragma once
// Views of a file mapped into memory, for code that works on large files in
// place. One file stream owns the file; views are mapped on a second handle
// of it and must all be unmapped through this object (close and destruction
// unmap what is left).
//
// Views never reach past the file's size as it was when the mapping was
// made: touching such pages would fault, so map refuses them.

#include "framework/core/String.h"
#include "framework/core/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class MemoryMappedFile {
public:
    MemoryMappedFile();
    // Opens path with the file-stream mode (throws as TFileStream) and maps it.
    MemoryMappedFile(const std::wstring& path, int32_t mode);
    MemoryMappedFile(const MemoryMappedFile&) = delete;
    MemoryMappedFile& operator=(const MemoryMappedFile&) = delete;
    ~MemoryMappedFile();

    void open(const std::wstring& path, int32_t mode);
    // length 0 maps from offset to the end. offset must be a multiple of the
    // allocation granularity. Null when the system refuses the view.
    void* map(uint64_t offset, uint32_t length, bool copyOnWrite);
    void* mapWhole(bool copyOnWrite) { return map(0, 0, copyOnWrite); }
    // Writable views are written back to the file first.
    void unmap(void* address);
    // Unmaps every view and drops the mapping; the file stays open.
    void unmapAll();
    // Cuts or extends the file to size and maps it again.
    void resize(uint64_t size);
    void close();

    void flush() { m_stream.flush(); }
    bool isOpen() const { return m_stream.isOpen(); }
    // The file size taken at the last mapping.
    uint64_t size() const { return m_size; }
    const String& path() const { return m_path; }
    bool isWritable() const { return m_writable; }
    std::size_t viewCount() const { return m_views.size(); }

    uint64_t alignDown(uint64_t offset) const { return offset - offset % m_granularity; }
    static uint64_t allocationGranularity();

    // True when a bus error at faultAddress (the in-page error of a view whose
    // file went away or shrank) lies within [rangeStart, rangeStart + length).
    static bool isInPageError(const void* rangeStart, std::size_t rangeLength, const void* faultAddress);

private:
    struct View {
        void* address;
        std::size_t length;
        bool writable;
    };

    void init();
    void closeDuplicate();

    String m_path;
    TFileStream m_stream;
    int32_t m_mode = 0;
    bool m_mapped = false;
    platform::NativeFile m_duplicate = kInvalidFileHandle;
    bool m_writable = false;
    std::vector<View> m_views;
    uint64_t m_size = 0;
    uint64_t m_granularity;
};

}  // namespace vorn
