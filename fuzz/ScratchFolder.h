#pragma once
// A folder of this process's own below the system's temporary folder (TMPDIR
// where set), for harnesses whose readers take a path: runs side by side,
// and the workers of one forked run, never write the same file. The folder
// goes with what it holds when the process ends normally; a crash leaves it
// for the inputs to be looked at.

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
    ScratchFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "calvix-fuzz-XXXXXX").string();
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

}  // namespace vorn::fuzz
