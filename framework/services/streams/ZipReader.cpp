#include "framework/services/streams/ZipReader.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

#include <unzip.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace vorn {

namespace {

unzFile handle(void* zip) { return static_cast<unzFile>(zip); }

// Entry names and comments carry no encoding mark we rely on: read in the
// ANSI code page, as the archive tools of the packages write them.
String ansiText(const char* text) { return String(text); }

}  // namespace

ZipReader::~ZipReader() { close(); }

namespace {

// Whether the file is an archive without entries: nothing but the end
// record (and its comment). minizip never finds an end record at the very
// start of a file, so it refuses the archive that its own writer leaves
// when nothing was added.
bool isEmptyArchive(const std::string& utf8Path) {
    std::ifstream in(std::filesystem::u8path(utf8Path), std::ios::binary);
    if (!in) return false;
    unsigned char record[22];
    if (!in.read(reinterpret_cast<char*>(record), sizeof record)) return false;
    const auto word = [&record](int at) { return unsigned(record[at]) | unsigned(record[at + 1]) << 8; };
    if (word(0) != 0x4b50 || word(2) != 0x0605) return false;
    // Disk numbers, entry counts, directory size and offset are all zero.
    for (int at = 4; at < 20; ++at)
        if (record[at] != 0) return false;
    const unsigned commentLength = word(20);
    in.seekg(0, std::ios::end);
    return in && static_cast<std::streamoff>(in.tellg()) == static_cast<std::streamoff>(sizeof record + commentLength);
}

}  // namespace

bool ZipReader::open(const String& path) {
    close();
    if (path.empty()) return false;
    // The file system takes UTF-8 names here; its ANSI form would garble
    // every path outside ASCII.
    const std::string name = toNativePath(path);
    m_zip = unzOpen64(name.c_str());
    if (!m_zip) m_empty = isEmptyArchive(name);
    return isOpen();
}

bool ZipReader::close() {
    m_empty = false;
    if (!m_zip) return true;
    unzCloseCurrentFile(handle(m_zip));
    const int rc = unzClose(handle(m_zip));
    m_zip = nullptr;
    return rc == UNZ_OK;
}

unsigned ZipReader::count() const {
    if (!m_zip) return 0;
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(handle(m_zip), &info) != UNZ_OK) return 0;
    return static_cast<unsigned>(info.number_entry);
}

bool ZipReader::first() { return m_zip && unzGoToFirstFile(handle(m_zip)) == UNZ_OK; }

bool ZipReader::next() { return m_zip && unzGoToNextFile(handle(m_zip)) == UNZ_OK; }

bool ZipReader::goTo(unsigned index) {
    if (!m_zip || index >= count()) return false;
    if (!first()) return false;
    for (unsigned i = 0; i < index; ++i)
        if (!next()) return false;
    return true;
}

bool ZipReader::currentInfo(ZipEntryInfo& out) {
    out = ZipEntryInfo();
    if (!m_zip) return false;
    unz_file_info info{};
    char name[260] = {};
    char comment[255] = {};
    if (unzGetCurrentFileInfo(handle(m_zip), &info, name, sizeof name, nullptr, 0, comment, sizeof comment) != UNZ_OK)
        return false;
    name[sizeof name - 1] = 0;
    comment[sizeof comment - 1] = 0;
    out.name = ansiText(name);
    out.comment = ansiText(comment);
    out.version = static_cast<uint32_t>(info.version);
    out.versionNeeded = static_cast<uint32_t>(info.version_needed);
    out.flag = static_cast<uint32_t>(info.flag);
    out.compressionMethod = static_cast<uint32_t>(info.compression_method);
    out.dosDate = static_cast<uint32_t>(info.dosDate);
    out.crc = static_cast<uint32_t>(info.crc);
    out.compressedSize = static_cast<uint32_t>(info.compressed_size);
    out.uncompressedSize = static_cast<uint32_t>(info.uncompressed_size);
    out.internalAttributes = static_cast<uint32_t>(info.internal_fa);
    out.externalAttributes = static_cast<uint32_t>(info.external_fa);
    return true;
}

namespace {

// Reads the current entry block by block into sink; true only when the
// whole entry came out: minizip checks the CRC on closing only when every
// byte the directory announces was read, so a damaged stream that ends
// early must be caught by its length.
template <class Sink>
bool readWholeEntry(unzFile zip, Sink sink) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    char block[2048];
    uint64_t total = 0;
    bool ok = false;
    for (;;) {
        const int n = unzReadCurrentFile(zip, block, sizeof block);
        if (n == 0) {
            ok = total == info.uncompressed_size;
            break;
        }
        if (n < 0 || !sink(block, n)) break;
        total += uint64_t(n);
    }
    const int closed = unzCloseCurrentFile(zip);
    return ok && closed == UNZ_OK;
}

}  // namespace

bool ZipReader::extract(unsigned index, std::ostream& out) {
    if (!goTo(index)) return false;
    return readWholeEntry(handle(m_zip), [&out](const char* data, int n) { return bool(out.write(data, n)); });
}

bool ZipReader::extract(unsigned index, std::vector<uint8_t>& out) {
    out.clear();
    if (!goTo(index)) return false;
    return readWholeEntry(handle(m_zip), [&out](const char* data, int n) {
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + n);
        return true;
    });
}

int ZipReader::find(const std::function<bool(const ZipEntryInfo&)>& predicate, ZipEntryInfo& out, unsigned start) {
    if (!goTo(start)) return -1;
    for (unsigned index = start;; ++index) {
        if (currentInfo(out) && predicate(out)) return static_cast<int>(index);
        if (!next()) return -1;
    }
}

bool inflateBuffer(const void* data, unsigned size, std::vector<unsigned char>& out) {
    out.clear();
    if (size == 0) return false;
    z_stream z{};
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = size;
    if (inflateInit(&z) != Z_OK) return false;
    std::vector<unsigned char> buffer(0x20000);
    bool ok = false;
    for (;;) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Z_BUF_ERROR: no progress was possible, the input ended early.
        if (rc != Z_OK) break;
    }
    inflateEnd(&z);
    return ok;
}

}  // namespace vorn
