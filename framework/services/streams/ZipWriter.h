#pragma once
// Writing zip archives (deflated entries through minizip) and compressing a
// memory block into a zlib stream: the writing side of the zip reader.

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

namespace vorn {

// The time stamp and attributes a new entry gets. The time fields follow
// minizip's tm_zip: month counts from 0, the year is the full year.
struct ZipWriteInfo {
    int32_t second = 0;
    int32_t minute = 0;
    int32_t hour = 0;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    uint32_t attributes = 0;  // Windows attribute bits, kept as external attributes

    // From a file time (100 ns units since 1601, UTC); false and nothing
    // changed when it is not a representable calendar time.
    bool setTime(uint64_t fileTime);
    // The current time, UTC.
    bool setTimeNow();
    // The file's attributes and last-write time (UTC); nothing changes when
    // the file is not found.
    void setFromFile(const String& path);
};

class ZipWriter {
public:
    ZipWriter() = default;
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    ~ZipWriter();

    // Creates (or replaces) the archive; any open archive is closed first.
    bool open(const String& path);
    // Adds the file under its file name alone.
    bool addFile(const String& path);
    // Copies the stream in 2048-byte blocks; an empty stream makes an empty
    // entry and counts as success.
    bool addStream(std::istream& input, const String& entryName, const ZipWriteInfo& info);
    bool addBuffer(const void* data, std::size_t size, const String& entryName, const ZipWriteInfo& info);
    // True when nothing was open or minizip closed the archive cleanly.
    bool close();

    bool isOpen() const { return m_handle != nullptr; }
    // Entries opened since the archive was opened.
    int count() const { return m_count; }

private:
    bool openEntry(const String& entryName, const ZipWriteInfo& info);

    void* m_handle = nullptr;
    int m_count = 0;
};

// Compresses data into a zlib stream (header and checksum), level 9.
bool deflateBuffer(const void* data, std::size_t size, std::vector<uint8_t>& output);

}  // namespace vorn
