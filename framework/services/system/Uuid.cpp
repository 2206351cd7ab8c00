#include "framework/services/system/Uuid.h"

#include "framework/core/Exception.h"
#include "framework/platform/SystemRandom.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

namespace vorn {

namespace {

// New identifiers take their bytes from a pool of each thread's, filled from
// the kernel's generator in one call: opening a wide log makes a few for
// every channel, and a call each was a system call each. A forked child
// starts a pool of its own, so it never hands out its parent's next bytes.
constexpr std::size_t kPoolBytes = 4096;
std::atomic<uint32_t> g_forks{0};

void countFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

struct RandomPool {
    uint8_t bytes[kPoolBytes];
    std::size_t used = kPoolBytes;
    uint32_t forks = 0;
};

bool takeRandomBytes(uint8_t* out, std::size_t count) {
    static const int watching = pthread_atfork(nullptr, nullptr, &countFork);
    (void)watching;
    thread_local RandomPool pool;
    const uint32_t forks = g_forks.load(std::memory_order_relaxed);
    if (pool.forks != forks) {
        pool.used = kPoolBytes;
        pool.forks = forks;
    }
    if (kPoolBytes - pool.used < count) {
        if (!platform::systemRandomBytes(pool.bytes, kPoolBytes)) return false;
        pool.used = 0;
    }
    std::memcpy(out, pool.bytes + pool.used, count);
    // Bytes handed out are not kept.
    std::memset(pool.bytes + pool.used, 0, count);
    pool.used += count;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Byte positions of the standard form's digit pairs, in text order: the
// first three fields are little-endian in memory, so their bytes run backwards.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

Uuid::Uuid(uint32_t flags) {
    if (flags & Create) create();
}

Uuid::Uuid(const char* text) {
    if (!fromString(text)) throw Exception(String("Could not create UUID"));
}

bool Uuid::create() {
    if (!takeRandomBytes(m_bytes, sizeof m_bytes)) {
        clear();
        return false;
    }
    m_bytes[7] = static_cast<uint8_t>((m_bytes[7] & 0x0F) | 0x40);  // version 4, high nibble of the third field
    m_bytes[8] = static_cast<uint8_t>((m_bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return true;
}

void Uuid::clear() { std::memset(m_bytes, 0, sizeof m_bytes); }

bool Uuid::isNull() const {
    for (uint8_t b : m_bytes)
        if (b) return false;
    return true;
}

bool Uuid::fromString(const char* text) {
    if (!text || std::strlen(text) != 36) return false;
    uint8_t parsed[16];
    int pair = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        parsed[kTextOrder[pair++]] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    std::memcpy(m_bytes, parsed, sizeof m_bytes);
    return true;
}

void Uuid::fromPacked(const std::string& text) {
    if (text.size() != 32) throw Exception(String("Invalid packed uuid string"));
    for (int i = 0; i < 16; ++i) {
        const int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        m_bytes[i] = static_cast<uint8_t>((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
    }
}

std::string Uuid::toStdString() const {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int pair = 0; pair < 16; ++pair) {
        if (pair == 4 || pair == 6 || pair == 8 || pair == 10) out += '-';
        const uint8_t b = m_bytes[kTextOrder[pair]];
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

String Uuid::toString() const { return String(toStdString().c_str()); }

String Uuid::toStringBraced() const { return String("{") + toString() + String("}"); }

std::string Uuid::toPacked() const {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (uint8_t b : m_bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

void Uuid::createPacked(char* buffer33) {
    const std::string packed = Uuid(Create).toPacked();
    std::memcpy(buffer33, packed.c_str(), 33);
}

bool Uuid::operator==(const Uuid& other) const { return std::memcmp(m_bytes, other.m_bytes, 16) == 0; }

}  // namespace vorn
