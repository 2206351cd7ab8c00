#include "framework/platform/VersionResource.h"

#include "framework/platform/ErrorText.h"
#include "framework/platform/Folders.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace vorn::platform {

namespace {

uint64_t readLE(const std::vector<uint8_t>& file, uint64_t offset, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= uint64_t(file[offset + i]) << (8 * i);
    return value;
}

bool inside(const std::vector<uint8_t>& file, uint64_t offset, uint64_t size) {
    return offset <= file.size() && size <= file.size() - offset;
}

}  // namespace

bool readVersionResource(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setLastError(2);
        return false;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // e_ident: magic, class (1: 32-bit, 2: 64-bit), data (1: little-endian).
    if (file.size() < 52 || std::memcmp(file.data(), "\x7F" "ELF", 4) != 0 || file[5] != 1) return false;
    const bool is64 = file[4] == 2;
    if (!is64 && file[4] != 1) return false;
    if (is64 && file.size() < 64) return false;
    const uint64_t shoff = is64 ? readLE(file, 0x28, 8) : readLE(file, 0x20, 4);
    const uint64_t shentsize = readLE(file, is64 ? 0x3A : 0x2E, 2);
    const uint64_t shnum = readLE(file, is64 ? 0x3C : 0x30, 2);
    const uint64_t shstrndx = readLE(file, is64 ? 0x3E : 0x32, 2);
    const uint64_t minEntry = is64 ? 64 : 40;
    if (shentsize < minEntry || shstrndx >= shnum || !inside(file, shoff, shnum * shentsize)) return false;

    auto section = [&](uint64_t index, uint64_t& nameOffset, uint64_t& offset, uint64_t& size) {
        const uint64_t at = shoff + index * shentsize;
        nameOffset = readLE(file, at, 4);
        offset = is64 ? readLE(file, at + 0x18, 8) : readLE(file, at + 0x10, 4);
        size = is64 ? readLE(file, at + 0x20, 8) : readLE(file, at + 0x14, 4);
    };
    uint64_t ignored, namesOffset, namesSize;
    section(shstrndx, ignored, namesOffset, namesSize);
    if (!inside(file, namesOffset, namesSize)) return false;
    const std::size_t wanted = std::strlen(kVersionSectionName);
    for (uint64_t i = 0; i < shnum; ++i) {
        uint64_t nameOffset, offset, size;
        section(i, nameOffset, offset, size);
        if (nameOffset >= namesSize || namesSize - nameOffset < wanted + 1) continue;
        if (std::memcmp(&file[namesOffset + nameOffset], kVersionSectionName, wanted + 1) != 0) continue;
        if (!inside(file, offset, size)) return false;
        out.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                   file.begin() + static_cast<std::ptrdiff_t>(offset + size));
        return true;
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
