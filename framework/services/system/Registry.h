#pragma once
// Registry keys. A key names a path below one of the three roots, opens or
// creates it with access rights, and reads and writes typed values. The
// registry here is the file-backed key store of the platform layer (one
// file per root under the user's configuration folder). Every failure of a
// key throws RegistryException naming the key path and, where there is one,
// the value; queries that take a success flag never throw.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

// The predefined roots, with their Windows values.
using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Value types and access rights used by the program.
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

class RegistryException : public WinApiException {
public:
    // The thread's last error as the code.
    explicit RegistryException(const String& message);
    RegistryException(const String& message, uint32_t code);
    // The system's text for the code as the message.
    explicit RegistryException(uint32_t code);
};

struct RegistryValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;

    RegistryValue() = default;
    RegistryValue(uint32_t type_, std::vector<uint8_t> data_) : type(type_), data(std::move(data_)) {}
    // REG_DWORD, 4 bytes little-endian.
    explicit RegistryValue(uint32_t value);
    // REG_DWORD 0 or 1.
    explicit RegistryValue(bool value);
    // REG_SZ: the UTF-16 code units and a 2-byte NUL.
    explicit RegistryValue(const String& value);

    // REG_SZ read up to its first NUL. Another type gives defaultValue and a
    // false flag, or, without a flag, throws "Incorrect type for conversion".
    String toString(const String& defaultValue = String(), bool* ok = nullptr) const;
    // REG_DWORD: non-zero is true; other types as toString.
    bool toBool(bool defaultValue = false, bool* ok = nullptr) const;
};

class RegistryKey {
public:
    // At the root; a machine name asks for another machine's registry, which
    // this platform does not offer (RegistryException).
    explicit RegistryKey(HKEY root, const String& machine = String());
    RegistryKey(const RegistryKey& other);
    RegistryKey& operator=(const RegistryKey& other);
    ~RegistryKey() = default;

    // Opens root + joinPath(subPath); throws "Failed to open registry path: %1".
    void open(const String& subPath, uint32_t access = KEY_READ | KEY_WRITE);
    // Creates or opens it; throws "Failed to create registry path: %1".
    void create(const String& subPath, uint32_t access = KEY_READ | KEY_WRITE);
    // Whether the joined path can be opened; this key stays as it is.
    bool openSubKey(const String& subPath, uint32_t access = KEY_READ) const;
    RegistryKey subKey(const String& subPath) const;

    RegistryValue queryValue(const String& name, bool* ok = nullptr) const;
    RegistryValue queryValue(const char* ansiName, bool* ok = nullptr) const;
    void setValue(const String& name, const RegistryValue& value);
    uint32_t getDword(const String& name, uint32_t defaultValue) const;
    bool getBool(const String& name, bool defaultValue) const;
    // Whether a value of that name exists under the open key; never throws.
    bool hasValue(const String& name) const;

    // The key path with name appended: an empty key path takes name as it
    // is, otherwise both are joined and normalised.
    String joinPath(const String& name) const;
    // "/" made "\", leading blanks and separators dropped, runs of "\" made
    // one, a trailing "\" dropped.
    static String normalisePath(const String& path);
    // The text before the last "\", normalised; a path without one is its
    // own parent ("Software" gives "Software").
    static String parentKeyPath(const String& path);

    // Reopens this key at its parent (parentKeyPath of its path, same root)
    // with KEY_READ | KEY_WRITE. A key that is not open, or open at its
    // root, throws RegistryException "No parent item"; a parent that cannot
    // be opened throws as open does and leaves the key as it was.
    void openParent();

    HKEY root() const { return m_root; }
    uint32_t access() const { return m_access; }
    const String& path() const { return m_path; }

    static RegistryKey& classesRoot();
    static RegistryKey& currentUser();
    static RegistryKey& localMachine();

private:
    void openPath(const String& path, uint32_t access);

    HKEY m_root;
    uint32_t m_access = KEY_READ | KEY_WRITE;
    String m_path;
};

// The sub-key names of an open key, in the store's order (by name, case
// ignored); a failing step ends the iteration.
class RegistryKeyIterator {
public:
    RegistryKeyIterator() = default;  // the end
    explicit RegistryKeyIterator(const RegistryKey& key);

    const String& operator*() const { return m_name; }
    const String* operator->() const { return &m_name; }
    RegistryKeyIterator& operator++();
    bool operator==(const RegistryKeyIterator& other) const {
        return m_key == other.m_key && m_index == other.m_index && m_name == other.m_name;
    }
    bool operator!=(const RegistryKeyIterator& other) const { return !(*this == other); }

private:
    const RegistryKey* m_key = nullptr;
    std::size_t m_index = 0;
    String m_name;
    std::vector<String> m_names;
};

// The name the settings import uses for it.
using RegistrySubkeyIterator = RegistryKeyIterator;

// The normal form of a registry path (RegistryKey::normalisePath); the
// narrow form takes ANSI text.
String normaliseRegistryPath(const String& path);
String normaliseRegistryPath(const char* ansiPath);
// sub as it is when base is empty, else the normal form of base\sub.
String joinRegistryPath(const String& base, const String& sub);
// The program's own key below HKEY_CURRENT_USER: "Software\VORN\Vorncom".
const String& registryKeyPath();

}  // namespace vorn

namespace vorncom {

// The key below the program's key that keeps the folders the ECU
// definition installation remembers: registryKeyPath() + "\Dir".
vorn::String dirKeyPath();

}  // namespace vorncom
