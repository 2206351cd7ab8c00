#pragma once
// The version block of the running program or of an executable or library
// file: the fixed version numbers, the translation table and the named
// strings of the string table (among them the program's "BuildDateTime").

#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class FileVersionInfo {
public:
    // The 52-byte fixed block, field by field.
    struct FixedInfo {
        uint32_t signature = 0, structVersion = 0, fileVersionMS = 0, fileVersionLS = 0, productVersionMS = 0,
                 productVersionLS = 0, fileFlagsMask = 0, fileFlags = 0, fileOS = 0, fileType = 0,
                 fileSubtype = 0, fileDateMS = 0, fileDateLS = 0;
    };
    struct Version {
        int major = 0, minor = 0, patch = 0, build = 0;
    };

    // Clears, then reads the file's block; whether it is valid.
    bool load(const String& path);
    // The block of a loaded library (null: the running program).
    bool loadModule(void* module);
    // Reads a block held in memory (the bytes of a version resource).
    bool loadBlock(std::vector<uint8_t> data);
    void clear();

    bool valid() const { return m_valid; }
    const FixedInfo& fixedInfo() const { return m_fixed; }
    // Halves of a translation word; 0 when invalid or index >= count.
    uint16_t language(int index) const;
    uint16_t language() const { return language(m_current); }
    uint16_t codePage(int index) const;
    uint16_t codePage() const { return codePage(m_current); }
    int translationCount() const { return static_cast<int>(m_translationCount); }
    void setCurrentTranslation(int index) { m_current = index; }

    // The string of that name in the current translation's table; empty
    // when there is none.
    String stringValue(const String& name) const;
    String buildDateTime() const { return stringValue(String("BuildDateTime")); }
    Version version() const;
    // The four numbers of version() as "major.minor.release.build".
    String versionText() const;

private:
    uint32_t translationWord(int index) const;

    FixedInfo m_fixed;
    std::vector<uint8_t> m_data;
    std::size_t m_translationOffset = 0;
    std::size_t m_translationCount = 0;
    int m_current = 0;
    bool m_valid = false;
};

// Owns one FileVersionInfo, loaded at construction.
class FileVersionInfoHolder {
public:
    // The running program.
    FileVersionInfoHolder();
    explicit FileVersionInfoHolder(void* module);
    explicit FileVersionInfoHolder(const String& path);
    explicit FileVersionInfoHolder(const char* ansiPath);
    explicit FileVersionInfoHolder(const wchar_t* path);

    const FileVersionInfo& info() const { return *m_info; }
    const FileVersionInfo* operator->() const { return m_info.get(); }

private:
    std::unique_ptr<FileVersionInfo> m_info = std::make_unique<FileVersionInfo>();
};

}  // namespace vorn
