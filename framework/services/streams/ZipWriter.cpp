/*
 * Builds zip archives through minizip and packs memory blocks with zlib. addFile feeds addStream;
 * addStream and addBuffer both start with openEntry, write their data in blocks and close the
 * entry again, so one entry at a time is in progress. Everything hangs on m_handle: open sets it,
 * close clears it, and adding without it returns false. The archive becomes complete only in
 * close, where minizip writes the central directory; the destructor calls it too but drops the
 * result.
 */
#include "framework/services/streams/ZipWriter.h"

#include "framework/core/Files.h"
#include "framework/core/NativePath.h"
#include "framework/core/Paths.h"
#include "framework/platform/CodePage.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <ctime>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace vorn {

namespace {

// Entry names are stored in the ANSI code page, as the archives' readers
// on the other side expect.
std::string ansiName(const String& name) {
    const std::wstring wide = name.ToStdWstring();
    std::string out;
    platform::wideToMultiByte(platform::kCpAnsi, wide.data(), wide.size(), out);
    return out;
}

constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ull;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600ll;
// The largest value the system's conversion accepts.
constexpr uint64_t kLargestFileTime = 0x7FFFFFFFFFFFFFFFull;

}  // namespace

bool ZipWriteInfo::setTime(uint64_t fileTime) {
    if (fileTime > kLargestFileTime) return false;
    // The division drops fractions of a second, and the signed type lets times before 1970 come
    // out negative. 116444736000000000 gives 11644473600 seconds, so t is 0 and the fields read 1
    // January 1970, with month 0.
    const auto seconds = static_cast<int64_t>(fileTime / kFileTimeUnitsPerSecond) - kSecondsFrom1601To1970;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&t, &parts) == nullptr) return false;
    second = parts.tm_sec;
    minute = parts.tm_min;
    hour = parts.tm_hour;
    day = parts.tm_mday;
    month = parts.tm_mon;
    year = parts.tm_year + 1900;
    return true;
}

bool ZipWriteInfo::setTimeNow() { return setTime(nowFileTime()); }

void ZipWriteInfo::setFromFile(const String& path) {
    String lookup = path;
    // A folder path such as maps/ is looked up as maps, without its final slash.
    if (!lookup.empty() && lookup.Last() == L'/') lookup.RemoveLast();
    FindData data;
    if (!findData(lookup, data)) return;
    attributes = data.attributes;
    // A time that setTime refuses leaves the time fields as they were, while the attributes are
    // already taken over.
    setTime(data.lastWriteTime);
}

ZipWriter::~ZipWriter() { close(); }

bool ZipWriter::open(const String& path) {
    close();
    if (path.empty()) return false;
    m_handle = zipOpen64(nativepath::native(path).c_str(), APPEND_STATUS_CREATE);
    return m_handle != nullptr;
}

bool ZipWriter::close() {
    if (m_handle == nullptr) return true;
    const int result = zipClose(m_handle, nullptr);
    // The handle is dropped whatever zipClose returned, so a second close returns true, and
    // count() has to be read before this point.
    m_handle = nullptr;
    m_count = 0;
    return result == ZIP_OK;
}

bool ZipWriter::openEntry(const String& entryName, const ZipWriteInfo& info) {
    if (m_handle == nullptr) return false;
    zip_fileinfo fileInfo{};
    fileInfo.tmz_date.tm_sec = static_cast<uInt>(info.second);
    fileInfo.tmz_date.tm_min = static_cast<uInt>(info.minute);
    fileInfo.tmz_date.tm_hour = static_cast<uInt>(info.hour);
    fileInfo.tmz_date.tm_mday = static_cast<uInt>(info.day);
    fileInfo.tmz_date.tm_mon = static_cast<uInt>(info.month);
    fileInfo.tmz_date.tm_year = static_cast<uInt>(info.year);
    fileInfo.dosDate = 0;  // minizip derives the DOS stamp from tmz_date
    fileInfo.internal_fa = 0;
    fileInfo.external_fa = info.attributes;
    const std::string name = ansiName(entryName);
    const int result = zipOpenNewFileInZip(m_handle, name.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    if (result != ZIP_OK) return false;
    // The caller now owes a zipCloseFileInZip. The entry counts from here on, even if writing its
    // data fails later.
    ++m_count;
    return true;
}

bool ZipWriter::addStream(std::istream& input, const String& entryName, const ZipWriteInfo& info) {
    if (!openEntry(entryName, info)) return false;
    char buffer[2048];
    // An empty stream writes nothing and is still a complete (empty) entry.
    int lastWrite = ZIP_OK;
    bool failed = false;
    for (;;) {
        // The last read can come up short and set eof, yet gcount still tells what arrived: 5000
        // bytes come as 2048, 2048 and 904.
        input.read(buffer, sizeof buffer);
        if (input.bad()) {
            failed = true;
            break;
        }
        const std::streamsize got = input.gcount();
        if (got > 0) lastWrite = zipWriteInFileInZip(m_handle, buffer, static_cast<unsigned>(got));
        if (input.eof() || lastWrite != ZIP_OK) break;
    }
    zipCloseFileInZip(m_handle);
    return !failed && lastWrite == ZIP_OK;
}

bool ZipWriter::addBuffer(const void* data, std::size_t size, const String& entryName, const ZipWriteInfo& info) {
    if (!openEntry(entryName, info)) return false;
    int result = ZIP_OK;
    const auto* bytes = static_cast<const char*>(data);
    // minizip takes an unsigned length per call; larger buffers go in pieces.
    while (size > 0 && result == ZIP_OK) {
        // A buffer of 2.5 GiB goes as 1, 1 and 0.5 GiB. Size 0 skips the loop, so data is not
        // touched and the entry stays empty.
        const auto piece = static_cast<unsigned>(std::min<std::size_t>(size, 0x40000000u));
        result = zipWriteInFileInZip(m_handle, bytes, piece);
        bytes += piece;
        size -= piece;
    }
    zipCloseFileInZip(m_handle);
    return result == ZIP_OK;
}

bool ZipWriter::addFile(const String& path) {
    ZipWriteInfo info;
    info.setFromFile(path);
    std::ifstream input(nativepath::native(path), std::ios::binary);
    if (!input.is_open()) {
        // The entry is still made, empty, so the archive lists what was meant.
        std::istringstream nothing;
        addStream(nothing, fileName(path), info);
        return false;
    }
    return addStream(input, fileName(path), info);
}

bool deflateBuffer(const void* data, std::size_t size, std::vector<uint8_t>& output) {
    output.clear();
    constexpr std::size_t kWorkSize = 0x20000;
    std::vector<uint8_t> work(kWorkSize);
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return false;
    stream.next_out = work.data();
    stream.avail_out = static_cast<uInt>(kWorkSize);

    // Moves a full work block to output and gives zlib fresh space. It runs before each deflate
    // call, since zlib can make no progress without room for output.
    auto flushFull = [&] {
        if (stream.avail_out == 0) {
            output.insert(output.end(), work.begin(), work.end());
            stream.next_out = work.data();
            stream.avail_out = static_cast<uInt>(kWorkSize);
        }
    };

    const auto* bytes = static_cast<const Bytef*>(data);
    std::size_t remaining = size;
    while (remaining > 0 || stream.avail_in > 0) {
        if (stream.avail_in == 0) {
            const auto piece = static_cast<uInt>(std::min<std::size_t>(remaining, 0x40000000u));
            stream.next_in = const_cast<Bytef*>(bytes);
            stream.avail_in = piece;
            bytes += piece;
            remaining -= piece;
        }
        flushFull();
        if (deflate(&stream, Z_NO_FLUSH) == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            return false;
        }
    }
    int result = Z_OK;
    // Z_OK from Z_FINISH means that the block filled up with more to come; Z_STREAM_END ends the
    // loop. With size 0 this loop alone writes the whole, empty stream.
    while (result == Z_OK) {
        flushFull();
        result = deflate(&stream, Z_FINISH);
    }
    const bool finished = result == Z_STREAM_END;
    // Only the used front of the last block is added: with avail_out at 131000 of 131072 these are
    // 72 bytes.
    output.insert(output.end(), work.begin(), work.begin() + static_cast<std::ptrdiff_t>(kWorkSize - stream.avail_out));
    deflateEnd(&stream);
    return finished;
}

}  // namespace vorn
