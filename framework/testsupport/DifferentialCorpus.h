#pragma once
// Helpers of the differential tests, which run a reader over a large seeded
// corpus and compare a digest of every result with one recorded from an
// earlier implementation. Both the generator and the digest must give the
// same sequence on every platform and standard library, so neither uses the
// library's distributions or hashes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace vorn::testing {

// SplitMix64: small, fast and fully specified.
class CorpusRandom {
public:
    explicit CorpusRandom(uint64_t seed) : m_state(seed) {}

    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; n > 0.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    bool percent(uint32_t p) { return below(100) < p; }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<uint32_t>(N))];
    }

private:
    uint64_t m_state;
};

// FNV-1a over everything added, with separators so that ("ab","c") and
// ("a","bc") differ.
class CorpusDigest {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            m_hash ^= p[i];
            m_hash *= 0x100000001B3ull;
        }
    }
    void add(std::string_view text) {
        number(text.size());
        bytes(text.data(), text.size());
    }
    // Wide text by code unit value, independent of wchar_t's size.
    void add(std::wstring_view text) {
        number(text.size());
        for (wchar_t c : text) number(static_cast<uint32_t>(c));
    }
    void number(uint64_t value) {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
        bytes(b, 8);
    }
    uint64_t value() const { return m_hash; }
    std::string hex() const {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(m_hash));
        return buf;
    }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

// One group of results: its name, the digest recorded from the earlier
// implementation, and the digest of this run.
struct DigestGroup {
    const char* name;
    const char* expected;
    CorpusDigest digest;
};

// With CALVIX_DIFF_DUMP naming a file, every result line is also appended to
// it, so that a changed digest can be traced to the lines that changed.
class DumpFile {
public:
    DumpFile() {
        if (const char* path = std::getenv("CALVIX_DIFF_DUMP")) m_out.open(path, std::ios::binary | std::ios::app);
    }
    void write(const char* group, const std::string& line) {
        if (m_out.is_open()) m_out << group << ' ' << line << '\n';
    }

private:
    std::ofstream m_out;
};

inline void record(DigestGroup& group, DumpFile& file, const std::string& line) {
    group.digest.add(line);
    file.write(group.name, line);
}

}  // namespace vorn::testing
