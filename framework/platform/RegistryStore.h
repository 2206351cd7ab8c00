#pragma once
// The stand-in for the Windows registry: a key store kept in files, one file
// per hive. Keys are paths of names separated by "\", values are typed byte
// records (the registry's type numbers: 1 string, 3 binary, 4 32-bit number,
// 7 multi-string, 11 64-bit number, ...) kept exactly as written. Key and
// value names compare without case, as in the registry, and keep the case
// they were created with.
//
// Every change rewrites the hive file atomically (temporary file, flush,
// rename) under an advisory lock, so other processes never see half a file
// and concurrent writers never lose each other's changes. A hive file that
// cannot be read is reported (error 1009, ERROR_BADDB) and never overwritten.
//
// Results are Windows error codes: 0 success, 2 no such key or value, 5 the
// file cannot be read or written for lack of permission, others from errno.

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform {

struct RegistryData {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};

class RegistryStore {
public:
    // The hive kept in this file; the file need not exist yet.
    explicit RegistryStore(std::string file) : m_file(std::move(file)) {}

    const std::string& file() const { return m_file; }

    // key: "\"-separated path below the hive's root; empty is the root.
    uint32_t keyExists(const std::wstring& key) const;
    // Creates the key and its missing parents.
    uint32_t createKey(const std::wstring& key);
    uint32_t queryValue(const std::wstring& key, const std::wstring& name, RegistryData& out) const;
    // The key must exist.
    uint32_t setValue(const std::wstring& key, const std::wstring& name, const RegistryData& data);
    // The names of the key's direct sub-keys, ordered without case.
    uint32_t subKeys(const std::wstring& key, std::vector<std::wstring>& names) const;

private:
    std::string m_file;
};

// The hive file of a root key ("classes_root", "current_user",
// "local_machine"): <configHome>/vorn-registry/<hive>.reg.
std::string registryHiveFile(const std::string& hive);

}  // namespace vorn::platform
