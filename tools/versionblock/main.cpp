// Writes the version block of one program or library as an assembly file
// whose only content is the ".vorn_version" section: the block a Windows
// build keeps as its version resource (VS_VERSIONINFO: the fixed numbers,
// one string table and its translation), byte for byte, which
// framework/services/system/FileVersionInfo reads back from the linked file.
//
//   version_block OUTPUT.s VERSION FILETYPE NAME=VALUE...
//
// VERSION is "major.minor.release.build"; FILETYPE "app" or "dll". The
// build time is now, or SOURCE_DATE_EPOCH when set (reproducible builds;
// empty counts as unset, a value that is no number is refused); it fills
// the fixed block's file date and the "BuildDateTime" string.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void align4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

// The texts are ASCII (version numbers, names, a date), so UTF-16 is each
// byte widened.
void putText(Bytes& b, const std::string& text) {
    for (unsigned char c : text) put16(b, c);
    put16(b, 0);
}

// One node: wLength, wValueLength, wType, key, value, children; wLength
// counts everything but the padding after the last child.
Bytes node(const std::string& key, const Bytes& value, uint32_t valueLength, bool text,
           const std::vector<Bytes>& children) {
    Bytes b;
    put16(b, 0);
    put16(b, valueLength);
    put16(b, text ? 1 : 0);
    putText(b, key);
    align4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        align4(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    b[0] = uint8_t(b.size());
    b[1] = uint8_t(b.size() >> 8);
    return b;
}

Bytes stringNode(const std::string& name, const std::string& value) {
    Bytes text;
    putText(text, value);
    return node(name, text, uint32_t(value.size() + 1), true, {});
}

bool parseVersion(const std::string& text, uint32_t parts[4]) {
    int index = 0;
    parts[0] = parts[1] = parts[2] = parts[3] = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            parts[index] = parts[index] * 10 + uint32_t(c - '0');
            if (parts[index] > 0xFFFF) return false;
            digits = true;
        } else if (c == '.' && digits && index < 3) {
            ++index;
            digits = false;
        } else {
            return false;
        }
    }
    return digits;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: version_block OUTPUT.s VERSION app|dll NAME=VALUE...\n";
        return 2;
    }
    const std::string output = argv[1];
    const std::string versionText = argv[2];
    const std::string fileType = argv[3];
    uint32_t v[4];
    if (!parseVersion(versionText, v) || (fileType != "app" && fileType != "dll")) {
        std::cerr << "version_block: the version must be four numbers below 65536 (" << versionText
                  << ") and the type app or dll\n";
        return 2;
    }

    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        // An empty value is taken as unset; anything else must be the
        // seconds since 1970, or the block would silently say 1970.
        if (!*epoch) {
            std::cerr << "version_block: SOURCE_DATE_EPOCH is empty and is ignored: the build time is now\n";
        } else {
            char* end = nullptr;
            errno = 0;
            const long long seconds = std::strtoll(epoch, &end, 10);
            if (errno != 0 || *end != '\0' || seconds < 0 || *epoch < '0' || *epoch > '9') {
                std::cerr << "version_block: SOURCE_DATE_EPOCH must be the seconds since 1970 as a whole number ("
                          << epoch << ")\n";
                return 2;
            }
            now = std::time_t(seconds);
        }
    }
    std::tm utc{};
    gmtime_r(&now, &utc);
    char built[40];
    std::strftime(built, sizeof built, "%Y-%m-%d %H:%M:%S UTC", &utc);
    // The file date as a FILETIME: 100 ns steps since 1601.
    const uint64_t fileTime = (uint64_t(now) + 11644473600ULL) * 10000000ULL;

    // The readers take major and minor from the high double word, the
    // release from the low word of the low double word and the build from
    // its high word.
    const uint32_t ms = (v[0] << 16) | v[1];
    const uint32_t ls = (v[3] << 16) | v[2];
    Bytes fixed;
    for (uint32_t field : {0xFEEF04BDu, 0x00010000u, ms, ls, ms, ls, 0x3Fu, 0u, 0u,
                           fileType == "app" ? 1u : 2u, 0u, uint32_t(fileTime >> 32), uint32_t(fileTime)})
        put32(fixed, field);

    std::vector<Bytes> strings;
    for (int i = 4; i < argc; ++i) {
        const std::string pair = argv[i];
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "version_block: not NAME=VALUE: " << pair << "\n";
            return 2;
        }
        strings.push_back(stringNode(pair.substr(0, eq), pair.substr(eq + 1)));
    }
    strings.push_back(stringNode("FileVersion", versionText));
    strings.push_back(stringNode("ProductVersion", versionText));
    strings.push_back(stringNode("BuildDateTime", built));

    // One string table: UK English (0x0809) in the Western code page 1252 (0x04E4).
    const Bytes table = node("080904E4", {}, 0, true, strings);
    const Bytes stringInfo = node("StringFileInfo", {}, 0, true, {table});
    Bytes translation;
    put16(translation, 0x0809);
    put16(translation, 0x04E4);
    const Bytes var = node("Translation", translation, 4, false, {});
    const Bytes varInfo = node("VarFileInfo", {}, 0, true, {var});
    const Bytes block = node("VS_VERSION_INFO", fixed, 52, false, {stringInfo, varInfo});
    if (block.size() > 0xFFFF) {
        std::cerr << "version_block: the block is too long\n";
        return 1;
    }

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << "# Written by version_block; the program's version block.\n"
        << "\t.section .vorn_version,\"a\",@progbits\n\t.balign 4\n";
    for (std::size_t i = 0; i < block.size(); ++i) {
        out << (i % 16 == 0 ? "\t.byte " : ",") << unsigned(block[i]);
        if (i % 16 == 15 || i + 1 == block.size()) out << "\n";
    }
    out << "\t.section .note.GNU-stack,\"\",@progbits\n";
    out.close();
    if (!out) {
        std::cerr << "version_block: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
