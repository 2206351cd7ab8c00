#include "framework/services/system/FileVersionInfo.h"

#include "framework/platform/VersionResource.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

#include <cstdio>
#include <string>

namespace vorn {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;

uint16_t u16(const std::vector<uint8_t>& d, std::size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }

uint32_t u32(const std::vector<uint8_t>& d, std::size_t at) { return u16(d, at) | (uint32_t(u16(d, at + 2)) << 16); }

std::size_t align4(std::size_t at) { return (at + 3) & ~std::size_t(3); }

// One block of the version tree: wLength, wValueLength, wType, a NUL-ended
// UTF-16 key, then the value and the child blocks, each 32-bit aligned.
struct Block {
    std::size_t start = 0, end = 0;  // [start, end) within the data
    std::u16string key;
    std::size_t valueOffset = 0, valueSize = 0;  // in bytes
    std::size_t childrenOffset = 0;
};

bool readBlock(const std::vector<uint8_t>& d, std::size_t start, std::size_t limit, Block& out) {
    if (start + 6 > limit) return false;
    const std::size_t length = u16(d, start);
    if (length < 6 || length > limit - start) return false;
    const std::size_t valueLength = u16(d, start + 2);
    const bool text = u16(d, start + 4) == 1;
    out = Block{};
    out.start = start;
    out.end = start + length;
    std::size_t at = start + 6;
    for (;;) {
        if (at + 2 > out.end) return false;
        const char16_t c = u16(d, at);
        at += 2;
        if (c == 0) break;
        out.key.push_back(c);
    }
    out.valueOffset = align4(at);
    out.valueSize = text ? valueLength * 2 : valueLength;
    if (out.valueOffset > out.end || out.valueSize > out.end - out.valueOffset) {
        // Some writers count a text value in bytes; only the bounds matter here.
        out.valueSize = out.valueOffset > out.end ? 0 : out.end - out.valueOffset;
    }
    out.childrenOffset = align4(out.valueOffset + out.valueSize);
    return true;
}

bool sameKey(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = (a[i] >= u'a' && a[i] <= u'z') ? char16_t(a[i] - 32) : a[i];
        const char16_t y = (b[i] >= u'a' && b[i] <= u'z') ? char16_t(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// The block at the "\"-separated path below the root ("" is the root).
bool findBlock(const std::vector<uint8_t>& d, const std::vector<std::u16string>& path, Block& out) {
    Block current;
    if (!readBlock(d, 0, d.size(), current)) return false;
    for (const std::u16string& part : path) {
        bool found = false;
        for (std::size_t at = current.childrenOffset; at + 6 <= current.end;) {
            Block child;
            if (!readBlock(d, at, current.end, child)) return false;
            if (sameKey(child.key, part)) {
                current = child;
                found = true;
                break;
            }
            at = align4(child.end);
        }
        if (!found) return false;
    }
    out = current;
    return true;
}

std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

void FileVersionInfo::clear() {
    m_fixed = FixedInfo{};
    m_data.clear();
    m_translationOffset = 0;
    m_translationCount = 0;
    m_current = 0;
    m_valid = false;
}

bool FileVersionInfo::load(const String& path) {
    clear();
    std::vector<uint8_t> data;
    if (!platform::readVersionResource(toNativePath(path), data)) return false;
    return loadBlock(std::move(data));
}

bool FileVersionInfo::loadModule(void* module) {
    clear();
    const std::string path = platform::libraryFilePath(module);
    if (path.empty()) return false;
    return load(fromNativePath(path));
}

bool FileVersionInfo::loadBlock(std::vector<uint8_t> data) {
    clear();
    m_data = std::move(data);
    Block root;
    if (!findBlock(m_data, {}, root) || root.valueSize < 52) {
        clear();
        return false;
    }
    uint32_t* fields[] = {&m_fixed.signature,     &m_fixed.structVersion,    &m_fixed.fileVersionMS,
                          &m_fixed.fileVersionLS, &m_fixed.productVersionMS, &m_fixed.productVersionLS,
                          &m_fixed.fileFlagsMask, &m_fixed.fileFlags,        &m_fixed.fileOS,
                          &m_fixed.fileType,      &m_fixed.fileSubtype,      &m_fixed.fileDateMS,
                          &m_fixed.fileDateLS};
    for (std::size_t i = 0; i < 13; ++i) *fields[i] = u32(m_data, root.valueOffset + 4 * i);
    m_valid = m_fixed.signature == kFixedSignature;
    Block table;
    if (!m_valid || !findBlock(m_data, {u"VarFileInfo", u"Translation"}, table)) {
        clear();
        return false;
    }
    m_translationOffset = table.valueOffset;
    m_translationCount = table.valueSize / 4;
    return true;
}

uint32_t FileVersionInfo::translationWord(int index) const {
    if (!m_valid || index < 0 || static_cast<std::size_t>(index) >= m_translationCount) return 0;
    return u32(m_data, m_translationOffset + 4 * static_cast<std::size_t>(index));
}

uint16_t FileVersionInfo::language(int index) const { return static_cast<uint16_t>(translationWord(index)); }

uint16_t FileVersionInfo::codePage(int index) const { return static_cast<uint16_t>(translationWord(index) >> 16); }

String FileVersionInfo::stringValue(const String& name) const {
    if (!m_valid) return String();
    char table[9];
    std::snprintf(table, sizeof table, "%04X%04X", language(), codePage());
    std::u16string key;
    for (wxUniChar c : name) key.push_back(static_cast<char16_t>(c.GetValue()));
    Block block;
    if (!findBlock(m_data, {u"StringFileInfo", utf16(table), key}, block)) return String();
    std::wstring text;
    for (std::size_t at = block.valueOffset; at + 1 < block.valueOffset + block.valueSize; at += 2) {
        const char16_t c = u16(m_data, at);
        if (c == 0) break;
        text.push_back(static_cast<wchar_t>(c));
    }
    return String(text);
}

FileVersionInfo::Version FileVersionInfo::version() const {
    if (!m_valid) return {};
    return {static_cast<int>(m_fixed.fileVersionMS >> 16), static_cast<int>(m_fixed.fileVersionMS & 0xFFFF),
            static_cast<int>(m_fixed.fileVersionLS & 0xFFFF), static_cast<int>(m_fixed.fileVersionLS >> 16)};
}

String FileVersionInfo::versionText() const {
    const Version v = version();
    return String("%0.%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch).arg(v.build);
}

FileVersionInfoHolder::FileVersionInfoHolder() { m_info->loadModule(nullptr); }
FileVersionInfoHolder::FileVersionInfoHolder(void* module) { m_info->loadModule(module); }
FileVersionInfoHolder::FileVersionInfoHolder(const String& path) { m_info->load(path); }
FileVersionInfoHolder::FileVersionInfoHolder(const char* ansiPath) { m_info->load(String(ansiPath)); }
FileVersionInfoHolder::FileVersionInfoHolder(const wchar_t* path) { m_info->load(String(path)); }

}  // namespace vorn
