#include "framework/platform/VersionResource.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/Folders.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <algorithm>

namespace vorn::platform {

namespace {

uint64_t readLE(const std::vector<uint8_t>& file, uint64_t offset, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= uint64_t(file[offset + i]) << (8 * i);
    return value;
}

}  // namespace

bool readVersionResource(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setLastError(2);
        return false;
    }
    // Only the headers, the section names and the section itself are read:
    // executables run to hundreds of megabytes.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return false;
    const auto fileSize = static_cast<uint64_t>(end);
    auto readAt = [&](uint64_t offset, uint64_t size, std::vector<uint8_t>& into) {
        into.clear();
        if (offset > fileSize || size > fileSize - offset) return false;
        into.resize(size);
        if (size == 0) return true;
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(size)));
    };

    std::vector<uint8_t> header;
    // e_ident: magic, class (1: 32-bit, 2: 64-bit), data (1: little-endian).
    if (fileSize < 52 || !readAt(0, std::min<uint64_t>(fileSize, 64), header)) return false;
    if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0 || header[5] != 1) return false;
    const bool is64 = header[4] == 2;
    if (!is64 && header[4] != 1) return false;
    if (is64 && header.size() < 64) return false;
    const uint64_t shoff = is64 ? readLE(header, 0x28, 8) : readLE(header, 0x20, 4);
    const uint64_t shentsize = readLE(header, is64 ? 0x3A : 0x2E, 2);
    const uint64_t shnum = readLE(header, is64 ? 0x3C : 0x30, 2);
    const uint64_t shstrndx = readLE(header, is64 ? 0x3E : 0x32, 2);
    const uint64_t minEntry = is64 ? 64 : 40;
    std::vector<uint8_t> table;
    if (shentsize < minEntry || shstrndx >= shnum || !readAt(shoff, shnum * shentsize, table)) return false;

    auto section = [&](uint64_t index, uint64_t& nameOffset, uint64_t& offset, uint64_t& size) {
        const uint64_t at = index * shentsize;
        nameOffset = readLE(table, at, 4);
        offset = is64 ? readLE(table, at + 0x18, 8) : readLE(table, at + 0x10, 4);
        size = is64 ? readLE(table, at + 0x20, 8) : readLE(table, at + 0x14, 4);
    };
    uint64_t ignored, namesOffset, namesSize;
    section(shstrndx, ignored, namesOffset, namesSize);
    std::vector<uint8_t> names;
    if (!readAt(namesOffset, namesSize, names)) return false;
    const std::size_t wanted = std::strlen(kVersionSectionName);
    for (uint64_t i = 0; i < shnum; ++i) {
        uint64_t nameOffset, offset, size;
        section(i, nameOffset, offset, size);
        if (nameOffset >= namesSize || namesSize - nameOffset < wanted + 1) continue;
        if (std::memcmp(&names[nameOffset], kVersionSectionName, wanted + 1) != 0) continue;
        if (readAt(offset, size, out)) return true;
        out.clear();
        return false;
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
