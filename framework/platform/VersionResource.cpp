#include "framework/platform/VersionResource.h"

#include "framework/platform/File.h"
#include "framework/platform/Folders.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace vorn::platform {

namespace {

uint64_t readLE(const uint8_t* bytes, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= uint64_t(bytes[i]) << (8 * i);
    return value;
}

// Reads only the parts it is asked for: executables built with debug
// information and sanitizers run to hundreds of megabytes, and every start
// of a program asks for its own version block.
class ElfReader {
public:
    explicit ElfReader(const std::string& path)
        : m_file(createFile(path, kGenericRead, kShareRead | kShareWrite | kShareDelete, kOpenExisting,
                            kAttributeNormal)) {
        if (m_file.isValid() && !fileSize(m_file, m_size)) m_size = 0;
    }
    ~ElfReader() {
        if (m_file.isValid()) closeFile(m_file);
    }
    ElfReader(const ElfReader&) = delete;
    ElfReader& operator=(const ElfReader&) = delete;

    bool opened() const { return m_file.isValid(); }
    uint64_t size() const { return m_size; }

    // The size bytes at offset, all of them inside the file; false otherwise.
    bool read(uint64_t offset, uint64_t size, std::vector<uint8_t>& into) const {
        into.clear();
        if (offset > m_size || size > m_size - offset) return false;
        into.resize(static_cast<std::size_t>(size));
        if (fileReadAt(m_file, offset, into.data(), into.size()) == static_cast<int64_t>(size)) return true;
        into.clear();
        return false;
    }

private:
    NativeFile m_file;
    uint64_t m_size = 0;
};

}  // namespace

bool readVersionResource(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    ElfReader file(path);
    if (!file.opened()) return false;  // the open's own code stays
    // e_ident: magic, class (1: 32-bit, 2: 64-bit), data (1: little-endian).
    std::vector<uint8_t> header;
    if (file.size() < 52 || !file.read(0, file.size() < 64 ? 52 : 64, header)) return false;
    if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0 || header[5] != 1) return false;
    const bool is64 = header[4] == 2;
    if (!is64 && header[4] != 1) return false;
    if (is64 && header.size() < 64) return false;
    const uint8_t* h = header.data();
    const uint64_t shoff = is64 ? readLE(h + 0x28, 8) : readLE(h + 0x20, 4);
    const uint64_t shentsize = readLE(h + (is64 ? 0x3A : 0x2E), 2);
    const uint64_t shnum = readLE(h + (is64 ? 0x3C : 0x30), 2);
    const uint64_t shstrndx = readLE(h + (is64 ? 0x3E : 0x32), 2);
    const uint64_t minEntry = is64 ? 64 : 40;
    std::vector<uint8_t> table;
    if (shentsize < minEntry || shstrndx >= shnum || !file.read(shoff, shnum * shentsize, table)) return false;

    auto section = [&](uint64_t index, uint64_t& nameOffset, uint64_t& offset, uint64_t& size) {
        const uint8_t* at = table.data() + index * shentsize;
        nameOffset = readLE(at, 4);
        offset = is64 ? readLE(at + 0x18, 8) : readLE(at + 0x10, 4);
        size = is64 ? readLE(at + 0x20, 8) : readLE(at + 0x14, 4);
    };
    uint64_t ignored, namesOffset, namesSize;
    section(shstrndx, ignored, namesOffset, namesSize);
    std::vector<uint8_t> names;
    if (!file.read(namesOffset, namesSize, names)) return false;
    const std::size_t wanted = std::strlen(kVersionSectionName);
    for (uint64_t i = 0; i < shnum; ++i) {
        uint64_t nameOffset, offset, size;
        section(i, nameOffset, offset, size);
        if (nameOffset >= namesSize || namesSize - nameOffset < wanted + 1) continue;
        if (std::memcmp(&names[nameOffset], kVersionSectionName, wanted + 1) != 0) continue;
        return file.read(offset, size, out);
    }
    return false;
}

std::string libraryFilePath(void* handle) {
    if (!handle) return executablePath();
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name) return {};
    return map->l_name;
}

}  // namespace vorn::platform
