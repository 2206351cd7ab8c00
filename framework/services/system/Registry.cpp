#include "framework/services/system/Registry.h"

#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/RegistryStore.h"

namespace vorn {

namespace {

constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kBadNetPath = 53;

// The store of a root, found anew at each call so that the configuration
// folder may move (tests point it at a temporary tree).
bool storeFor(HKEY root, platform::RegistryStore& out) {
    switch (root) {
    case HKEY_CLASSES_ROOT: out = platform::RegistryStore(platform::registryHiveFile("classes_root")); return true;
    case HKEY_CURRENT_USER: out = platform::RegistryStore(platform::registryHiveFile("current_user")); return true;
    case HKEY_LOCAL_MACHINE: out = platform::RegistryStore(platform::registryHiveFile("local_machine")); return true;
    default: return false;
    }
}

platform::RegistryStore store(HKEY root, uint32_t& error) {
    platform::RegistryStore result{std::string()};
    error = storeFor(root, result) ? 0 : kInvalidHandle;
    return result;
}

}  // namespace

RegistryException::RegistryException(const String& message) : WinApiException(message, platform::lastError()) {}

RegistryException::RegistryException(const String& message, uint32_t code) : WinApiException(message, code) {}

RegistryException::RegistryException(uint32_t code) : WinApiException(code) {}

RegistryValue::RegistryValue(uint32_t value) : type(REG_DWORD) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

RegistryValue::RegistryValue(bool value) : RegistryValue(static_cast<uint32_t>(value ? 1 : 0)) {}

RegistryValue::RegistryValue(const String& value) : type(REG_SZ) {
    for (wxUniChar ch : value) {
        uint32_t c = ch.GetValue();
        if (c > 0xFFFF) {
            c -= 0x10000;
            const uint16_t units[2] = {static_cast<uint16_t>(0xD800 + (c >> 10)),
                                       static_cast<uint16_t>(0xDC00 + (c & 0x3FF))};
            for (uint16_t u : units) {
                data.push_back(static_cast<uint8_t>(u));
                data.push_back(static_cast<uint8_t>(u >> 8));
            }
        } else {
            data.push_back(static_cast<uint8_t>(c));
            data.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    data.push_back(0);
    data.push_back(0);
}

String RegistryValue::toString(const String& defaultValue, bool* ok) const {
    if (type != REG_SZ) {
        if (!ok) throw RegistryException(String("Incorrect type for conversion"));
        *ok = false;
        return defaultValue;
    }
    std::wstring text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        uint32_t unit = data[i] | (uint32_t(data[i + 1]) << 8);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < data.size()) {
            const uint32_t low = data[i + 2] | (uint32_t(data[i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    if (ok) *ok = true;
    return String(text);
}

bool RegistryValue::toBool(bool defaultValue, bool* ok) const {
    if (type != REG_DWORD) {
        if (!ok) throw RegistryException(String("Incorrect type for conversion"));
        *ok = false;
        return defaultValue;
    }
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < data.size(); ++i) value |= uint32_t(data[i]) << (8 * i);
    if (ok) *ok = true;
    return value != 0;
}

RegistryKey::RegistryKey(HKEY root, const String& machine) : m_root(root) {
    if (!machine.empty())
        throw RegistryException(tr("Failed to connect to the registry on machine: %1").arg(machine), kBadNetPath);
}

RegistryKey::RegistryKey(const RegistryKey& other) : m_root(other.m_root), m_access(other.m_access) {
    if (!other.m_path.empty()) openPath(other.m_path, other.m_access);
}

RegistryKey& RegistryKey::operator=(const RegistryKey& other) {
    if (this != &other) {
        RegistryKey copy(other);
        m_root = copy.m_root;
        m_access = copy.m_access;
        m_path = copy.m_path;
    }
    return *this;
}

String RegistryKey::normalisePath(const String& path) {
    std::wstring text = path.ToStdWstring();
    for (wchar_t& c : text)
        if (c == L'/') c = L'\\';
    std::size_t start = 0;
    while (start < text.size() && (text[start] == L' ' || text[start] == L'\\')) ++start;
    std::wstring out;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == L'\\' && !out.empty() && out.back() == L'\\') continue;
        out.push_back(text[i]);
    }
    if (!out.empty() && out.back() == L'\\') out.pop_back();
    return String(out);
}

String RegistryKey::joinPath(const String& name) const {
    if (m_path.empty()) return name;
    return normalisePath(m_path + String("\\") + name);
}

void RegistryKey::openPath(const String& path, uint32_t access) {
    const String normal = normalisePath(path);
    uint32_t code = 0;
    const platform::RegistryStore hive = store(m_root, code);
    if (!code) code = hive.keyExists(normal.ToStdWstring());
    if (code) throw RegistryException(tr("Failed to open registry path: %1").arg(normal), code);
    m_access = access;
    m_path = normal;
}

void RegistryKey::open(const String& subPath, uint32_t access) { openPath(joinPath(subPath), access); }

String RegistryKey::parentKeyPath(const String& path) {
    const std::wstring text = path.ToStdWstring();
    const std::size_t last = text.rfind(L'\\');
    if (last == std::wstring::npos) return path;
    return normalisePath(String(text.substr(0, last)));
}

void RegistryKey::openParent() {
    // Only an opened key has a path; a key at its root has none.
    if (m_path.empty()) throw RegistryException(tr("No parent item"));
    openPath(parentKeyPath(m_path), KEY_READ | KEY_WRITE);
}

void RegistryKey::create(const String& subPath, uint32_t access) {
    const String joined = joinPath(subPath);
    const String normal = normalisePath(joined);
    uint32_t code = 0;
    platform::RegistryStore hive = store(m_root, code);
    if (!code) code = hive.createKey(normal.ToStdWstring());
    if (code) throw RegistryException(tr("Failed to create registry path: %1").arg(joined), code);
    m_access = access;
    m_path = normal;
}

bool RegistryKey::openSubKey(const String& subPath, uint32_t access) const {
    uint32_t code = 0;
    const platform::RegistryStore hive = store(m_root, code);
    return !code && hive.keyExists(normalisePath(joinPath(subPath)).ToStdWstring()) == 0;
}

RegistryKey RegistryKey::subKey(const String& subPath) const {
    RegistryKey key(m_root);
    key.openPath(joinPath(subPath), m_access);
    return key;
}

RegistryValue RegistryKey::queryValue(const String& name, bool* ok) const {
    RegistryValue value;
    uint32_t code = 0;
    const platform::RegistryStore hive = store(m_root, code);
    platform::RegistryData data;
    if (!code && !(m_access & KEY_QUERY_VALUE)) code = kAccessDenied;
    if (!code) code = hive.queryValue(m_path.ToStdWstring(), name.ToStdWstring(), data);
    if (code) {
        if (ok) {
            *ok = false;
            return value;
        }
        if (name.empty()) throw RegistryException(tr("Failed to query value for key %1").arg(m_path), code);
        throw RegistryException(tr("Failed to query value: %1\\%2").arg(m_path).arg(name), code);
    }
    value.type = data.type;
    value.data = std::move(data.bytes);
    if (ok) *ok = true;
    return value;
}

RegistryValue RegistryKey::queryValue(const char* ansiName, bool* ok) const {
    return queryValue(String(ansiName ? ansiName : ""), ok);
}

void RegistryKey::setValue(const String& name, const RegistryValue& value) {
    uint32_t code = 0;
    platform::RegistryStore hive = store(m_root, code);
    if (!code && !(m_access & KEY_SET_VALUE)) code = kAccessDenied;
    if (!code) code = hive.setValue(m_path.ToStdWstring(), name.ToStdWstring(), {value.type, value.data});
    if (code) throw RegistryException(tr("Failed to set value: %1\\%2").arg(m_path).arg(name), code);
}

uint32_t RegistryKey::getDword(const String& name, uint32_t defaultValue) const {
    bool ok = false;
    const RegistryValue value = queryValue(name, &ok);
    if (!ok || value.type != REG_DWORD || value.data.size() < 4) return defaultValue;
    return value.data[0] | (uint32_t(value.data[1]) << 8) | (uint32_t(value.data[2]) << 16) |
           (uint32_t(value.data[3]) << 24);
}

bool RegistryKey::hasValue(const String& name) const {
    bool ok = false;
    queryValue(name, &ok);
    return ok;
}

bool RegistryKey::getBool(const String& name, bool defaultValue) const {
    bool ok = false;
    const RegistryValue value = queryValue(name, &ok);
    return ok ? value.toBool(defaultValue, &ok) : defaultValue;
}

RegistryKey& RegistryKey::classesRoot() {
    static RegistryKey key(HKEY_CLASSES_ROOT);
    return key;
}

RegistryKey& RegistryKey::currentUser() {
    static RegistryKey key(HKEY_CURRENT_USER);
    return key;
}

RegistryKey& RegistryKey::localMachine() {
    static RegistryKey key(HKEY_LOCAL_MACHINE);
    return key;
}

String normaliseRegistryPath(const String& path) { return RegistryKey::normalisePath(path); }

String normaliseRegistryPath(const char* ansiPath) { return RegistryKey::normalisePath(String(ansiPath ? ansiPath : "")); }

String joinRegistryPath(const String& base, const String& sub) {
    if (base.empty()) return sub;
    return RegistryKey::normalisePath(base + String("\\") + sub);
}

const String& registryKeyPath() {
    static const String path = normaliseRegistryPath(String(L"Software\\VORN\\Vorncom"));
    return path;
}

RegistryKeyIterator::RegistryKeyIterator(const RegistryKey& key) {
    uint32_t code = 0;
    const platform::RegistryStore hive = store(key.root(), code);
    std::vector<std::wstring> names;
    if (code || hive.subKeys(key.path().ToStdWstring(), names) != 0 || names.empty()) return;
    for (const std::wstring& name : names) m_names.emplace_back(name);
    m_key = &key;
    m_name = m_names.front();
}

RegistryKeyIterator& RegistryKeyIterator::operator++() {
    if (!m_key) return *this;
    if (++m_index < m_names.size()) {
        m_name = m_names[m_index];
    } else {
        m_key = nullptr;
        m_index = 0;
        m_name.clear();
        m_names.clear();
    }
    return *this;
}

}  // namespace vorn

namespace vorncom {

vorn::String dirKeyPath() { return vorn::joinRegistryPath(vorn::registryKeyPath(), vorn::String(L"Dir")); }

}  // namespace vorncom
