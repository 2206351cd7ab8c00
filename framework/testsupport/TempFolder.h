#pragma once
// A fresh folder below the system's temporary folder, removed with all it
// holds when the object goes, with small helpers to put and get whole files
// in it. TempFolderTest is the fixture form: one folder per test.

#include "framework/platform/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace vorn::testing_support {

class TempFolder {
public:
    // The folder is named "<prefix>-" and six random characters.
    explicit TempFolder(const std::string& prefix = "calvix-test")
        : TempFolder(prefix, std::filesystem::temp_directory_path()) {}
    // The same below another folder: "/tmp" for a folder whose paths must
    // stay short whatever TMPDIR is (a socket's address holds 107 bytes).
    TempFolder(const std::string& prefix, const std::filesystem::path& base) {
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder from " + pattern);
        m_path = pattern;
    }
    ~TempFolder() { remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder, and a name below it, as narrow strings.
    std::string str() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

    void put(const std::string& name, const std::string& content) const {
        std::ofstream(m_path / name, std::ios::binary) << content;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(m_path / name); }

private:
    // Tests take write or search rights away from files and folders to make
    // operations fail; give them back where removal needs them.
    void remove() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        if (!ec) return;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(m_path, ec);
    }

    std::filesystem::path m_path;
};

class TempFolderTest : public ::testing::Test {
protected:
    // As the program's strings hold it: the name's UTF-8 decoded, whatever
    // the locale (a wide path of the library's own throws beyond ASCII).
    std::wstring path(const std::string& name) const {
        const std::string bytes = (m_dir / name).native();
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* end = p + bytes.size();
        std::wstring out;
        while (p != end) out += static_cast<wchar_t>(vorn::platform::decodeUtf8(p, end));
        return out;
    }
    void put(const std::string& name, const std::string& content) const { m_folder.put(name, content); }
    std::string get(const std::string& name) const { return m_folder.get(name); }
    bool exists(const std::string& name) const { return m_folder.exists(name); }

    TempFolder m_folder;
    const std::filesystem::path m_dir = m_folder.path();
};

}  // namespace vorn::testing_support
