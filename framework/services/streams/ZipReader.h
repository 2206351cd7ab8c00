#pragma once
// Reading zip archives (definition and layout packages, firmware packages)
// entry by entry, and expanding a zlib stream held in memory. Failures are
// reported by the results alone: nothing throws, nothing is logged.

#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace vorn {

// One entry's central-directory record.
struct ZipEntryInfo {
    String name;
    String comment;
    uint32_t version = 0;
    uint32_t versionNeeded = 0;
    uint32_t flag = 0;
    uint32_t compressionMethod = 0;
    uint32_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
};

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Closes any open archive first; false for an empty path or an archive
    // that does not open. An archive without entries opens and has none.
    bool open(const String& path);
    // True when nothing was open.
    bool close();
    bool isOpen() const { return m_zip != nullptr || m_empty; }
    // 0 without an archive or when its directory cannot be read.
    unsigned count() const;
    bool first();
    // False past the last entry.
    bool next();
    bool goTo(unsigned index);
    // Resets out first.
    bool currentInfo(ZipEntryInfo& out);
    // The whole entry into the stream; true only when all of it was read
    // and written.
    bool extract(unsigned index, std::ostream& out);
    // The same into a byte buffer (emptied first).
    bool extract(unsigned index, std::vector<uint8_t>& out);
    // The index of the first entry from start on for which the predicate
    // holds (out then describes it), or -1.
    int find(const std::function<bool(const ZipEntryInfo&)>& predicate, ZipEntryInfo& out, unsigned start = 0);

private:
    void* m_zip = nullptr;
    bool m_empty = false;  // open on an archive without entries
};

// Expands a zlib stream (with its header) into out. False for an empty
// input, a damaged stream or one that ends early; out then holds what was
// produced so far.
bool inflateBuffer(const void* data, unsigned size, std::vector<unsigned char>& out);

}  // namespace vorn
