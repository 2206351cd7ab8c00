#include "framework/platform/RegistryStore.h"

#include "framework/platform/CodePage.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/SystemCalls.h"
#include "framework/platform/Folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <map>
#include <mutex>
#include <sstream>

namespace vorn::platform {

namespace {

constexpr uint32_t kNotFound = 2;
constexpr uint32_t kBadDatabase = 1009;  // ERROR_BADDB
constexpr const char* kHeader = "VORN-REGISTRY 1";

std::wstring folded(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return out;
}

std::string utf8(const std::wstring& text) {
    std::string out;
    wideToMultiByte(65001, text.data(), text.size(), out);
    return out;
}

std::wstring wide(const std::string& text) {
    std::wstring out;
    multiByteToWide(65001, text.data(), text.size(), out);
    return out;
}

// Names are written percent-encoded so that a line splits at its blanks.
std::string escape(const std::wstring& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8(text)) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(const std::string& text, std::wstring& out) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    out = wide(bytes);
    return true;
}

bool unhex(const std::string& text, std::vector<uint8_t>& out) {
    if (text.size() % 2) return false;
    out.clear();
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

struct Value {
    std::wstring name;
    RegistryData data;
};

struct Key {
    std::wstring path;
    std::map<std::wstring, Value> values;  // by folded name, in a stable order
};

// A whole hive in memory: keys by folded path.
struct Hive {
    std::map<std::wstring, Key> keys;

    Key* find(const std::wstring& path) {
        auto it = keys.find(folded(path));
        return it == keys.end() ? nullptr : &it->second;
    }

    Key& create(const std::wstring& path) {
        // Every ancestor exists as a key of its own, as in the registry.
        std::size_t pos = 0;
        for (;;) {
            pos = path.find(L'\\', pos);
            const std::wstring prefix = pos == std::wstring::npos ? path : path.substr(0, pos);
            Key& key = keys[folded(prefix)];
            if (key.path.empty()) key.path = prefix;
            if (pos == std::wstring::npos) return key;
            ++pos;
        }
    }
};

uint32_t load(const std::string& file, Hive& hive) {
    hive.keys.clear();
    hive.keys[L""];
    const int fd = sys::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : winErrorFromErrno(errno);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const uint32_t code = winErrorFromErrno(errno);
            ::close(fd);
            return code;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text.empty()) return 0;

    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return kBadDatabase;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line.compare(0, 2, "K ") == 0) {
            std::wstring path;
            if (!unescape(line.substr(2), path)) return kBadDatabase;
            current = &hive.create(path);
        } else if (line.compare(0, 2, "V ") == 0 && current) {
            // V <type> <name> <hex data>; the name may be empty.
            const std::size_t a = line.find(' ', 2);
            const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
            if (b == std::string::npos || line.find(' ', b + 1) != std::string::npos) return kBadDatabase;
            Value value;
            const std::string typeText = line.substr(2, a - 2);
            if (typeText.empty() || typeText.size() > 10 || typeText.find_first_not_of("0123456789") != std::string::npos)
                return kBadDatabase;
            const unsigned long type = std::stoul(typeText);
            if (type > 0xFFFFFFFFul) return kBadDatabase;
            value.data.type = static_cast<uint32_t>(type);
            if (!unescape(line.substr(a + 1, b - a - 1), value.name)) return kBadDatabase;
            if (!unhex(line.substr(b + 1), value.data.bytes)) return kBadDatabase;
            current->values[folded(value.name)] = std::move(value);
        } else {
            return kBadDatabase;
        }
    }
    return 0;
}

std::string serialise(const Hive& hive) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [id, key] : hive.keys) {
        if (id.empty() && key.values.empty()) continue;
        out += "K " + escape(key.path) + "\n";
        for (const auto& [vid, value] : key.values) {
            out += "V " + std::to_string(value.data.type) + " " + escape(value.name) + " ";
            for (uint8_t b : value.data.bytes) {
                out += hex[b >> 4];
                out += hex[b & 15];
            }
            out += "\n";
        }
    }
    return out;
}

uint32_t makeParents(const std::string& file) {
    std::size_t pos = 0;
    while ((pos = file.find('/', pos + 1)) != std::string::npos) {
        const std::string folder = file.substr(0, pos);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return winErrorFromErrno(errno);
    }
    return 0;
}

uint32_t save(const std::string& file, const Hive& hive) {
    const std::string text = serialise(hive);
    const std::string temp = file + ".tmp" + std::to_string(::getpid());
    const int fd = sys::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return winErrorFromErrno(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = sys::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const uint32_t code = winErrorFromErrno(errno);
            ::close(fd);
            sys::unlink(temp.c_str());
            return code;
        }
        done += static_cast<std::size_t>(n);
    }
    if (sys::fsync(fd) != 0) {
        const uint32_t code = winErrorFromErrno(errno);
        ::close(fd);
        sys::unlink(temp.c_str());
        return code;
    }
    if (::close(fd) != 0) {
        const uint32_t code = winErrorFromErrno(errno);
        sys::unlink(temp.c_str());
        return code;
    }
    if (sys::rename(temp.c_str(), file.c_str()) != 0) {
        const uint32_t code = winErrorFromErrno(errno);
        sys::unlink(temp.c_str());
        return code;
    }
    return 0;
}

// Threads of this process, then other processes, change a hive one at a time.
std::mutex g_writeMutex;

class WriteLock {
public:
    explicit WriteLock(const std::string& file) : m_guard(g_writeMutex) {
        m_error = makeParents(file);
        if (m_error) return;
        m_fd = sys::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = winErrorFromErrno(errno);
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = winErrorFromErrno(errno);
                return;
            }
        }
    }
    ~WriteLock() {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    uint32_t error() const { return m_error; }

private:
    std::lock_guard<std::mutex> m_guard;
    int m_fd = -1;
    uint32_t m_error = 0;
};

uint32_t result(uint32_t code) {
    setLastError(code);
    return code;
}

}  // namespace

uint32_t RegistryStore::keyExists(const std::wstring& key) const {
    Hive hive;
    if (const uint32_t code = load(m_file, hive)) return result(code);
    return result(hive.find(key) ? 0 : kNotFound);
}

uint32_t RegistryStore::createKey(const std::wstring& key) {
    WriteLock lock(m_file);
    if (lock.error()) return result(lock.error());
    Hive hive;
    if (const uint32_t code = load(m_file, hive)) return result(code);
    if (hive.find(key)) return result(0);
    hive.create(key);
    return result(save(m_file, hive));
}

uint32_t RegistryStore::queryValue(const std::wstring& key, const std::wstring& name, RegistryData& out) const {
    Hive hive;
    if (const uint32_t code = load(m_file, hive)) return result(code);
    const Key* found = hive.find(key);
    if (!found) return result(kNotFound);
    auto it = found->values.find(folded(name));
    if (it == found->values.end()) return result(kNotFound);
    out = it->second.data;
    return result(0);
}

uint32_t RegistryStore::setValue(const std::wstring& key, const std::wstring& name, const RegistryData& data) {
    WriteLock lock(m_file);
    if (lock.error()) return result(lock.error());
    Hive hive;
    if (const uint32_t code = load(m_file, hive)) return result(code);
    Key* found = hive.find(key);
    if (!found) return result(kNotFound);
    Value& value = found->values[folded(name)];
    value.name = name;
    value.data = data;
    return result(save(m_file, hive));
}

uint32_t RegistryStore::subKeys(const std::wstring& key, std::vector<std::wstring>& names) const {
    names.clear();
    Hive hive;
    if (const uint32_t code = load(m_file, hive)) return result(code);
    if (!hive.find(key)) return result(kNotFound);
    const std::wstring prefix = key.empty() ? std::wstring() : folded(key) + L"\\";
    for (const auto& [id, entry] : hive.keys) {
        if (id.empty() || id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) continue;
        if (id.find(L'\\', prefix.size()) != std::wstring::npos) continue;
        names.push_back(entry.path.substr(prefix.size()));
    }
    return result(0);
}

std::string registryHiveFile(const std::string& hive) {
    return configHome() + "/vorn-registry/" + hive + ".reg";
}

}  // namespace vorn::platform
