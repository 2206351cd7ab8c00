#pragma once
// A folder of this process's own below the system's temporary folder (TMPDIR
// where set), for harnesses whose readers take a path: runs side by side,
// and the workers of one forked run, never write the same file. The folder
// goes with what it holds when the process ends normally; a crash leaves it
// for the inputs to be looked at. Its name holds letters beyond ASCII
// ("calvix-fuzz-é ß日本-"), as users' folders do, so that every reader's
// path goes through the program's path conversion. Paths here are the
// system's bytes (UTF-8): a harness turns them into the program's text with
// vorn::fromNativePath, or into UTF-16 for the store's C interface with
// utf16Path.

#include "framework/platform/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace vorn::fuzz {

class ScratchFolder {
public:
    // The process's folder, made on first use.
    static const ScratchFolder& instance() {
        static const ScratchFolder folder;
        return folder;
    }

    // A path in the folder; an empty name gives the folder itself.
    std::string file(const std::string& name) const { return (m_path / name).string(); }

    // Writes the bytes as the named file, replacing it; false when the file
    // cannot be written whole.
    bool put(const std::string& name, const void* bytes, std::size_t size) const {
        std::FILE* out = std::fopen(file(name).c_str(), "wb");
        if (!out) return false;
        const bool whole = size == 0 || std::fwrite(bytes, 1, size, out) == size;
        return std::fclose(out) == 0 && whole;
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    static constexpr const char* kPattern = "calvix-fuzz-\xC3\xA9 \xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC-XXXXXX";

    ScratchFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / kPattern).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // Without a folder of its own the harness would test nothing.
            std::fprintf(stderr, "cannot create a temporary folder from %s\n", pattern.c_str());
            std::abort();
        }
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    std::filesystem::path m_path;
};

// A harness's file name with letters beyond ASCII added to its stem, as
// users' files have: "input.xml" gives "input-é ß日本.xml".
inline std::string beyondAscii(const std::string& name) {
    static const std::string kLetters = "-\xC3\xA9 \xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC";
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name + kLetters : name.substr(0, dot) + kLetters + name.substr(dot);
}

// A path's UTF-8 bytes as UTF-16, as the store's wide paths take them.
inline std::u16string utf16Path(const std::string& bytes) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p != end) {
        const uint32_t c = platform::decodeUtf8(p, end);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace vorn::fuzz
