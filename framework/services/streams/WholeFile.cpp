/*
 * Takes the file's size first, allocates that much, reads once at offset 0 and trims the buffer to
 * what arrived; the path overload only opens a stream and lends its handle to the other.
 */
#include "framework/services/streams/WholeFile.h"

#include "framework/core/FileStream.h"
#include "framework/platform/ErrorText.h"

#include <new>

namespace vorn {

namespace {

constexpr uint32_t kErrorNotEnoughMemory = 8;

}  // namespace

bool readWholeFile(platform::NativeFile file, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint64_t size = 0;
    if (!platform::fileSize(file, size)) return false;
    if (size > SIZE_MAX) {
        platform::setLastError(kErrorNotEnoughMemory);
        return false;
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        platform::setLastError(kErrorNotEnoughMemory);
        return false;
    }
    // The data pointer of an empty vector may be null, so a file of no bytes succeeds without a
    // read call.
    const int64_t got = bytes.empty() ? 0 : platform::fileReadAt(file, 0, bytes.data(), bytes.size());
    if (got < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<std::size_t>(got));
    return true;
}

bool readWholeFile(const String& path, std::vector<uint8_t>& bytes) {
    const TFileStream stream(toStdWString(path), StreamOpenMode::Read | StreamOpenMode::Share | StreamOpenMode::Sequential);
    return readWholeFile(stream.handle(), bytes);
}

}  // namespace vorn
