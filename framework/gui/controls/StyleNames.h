#pragma once
// Interned style names: a fixed table of 1024 chains keyed by the name's
// bytes (XXH32, seed 0, the hash the style sheets' key registry uses), and
// the two byte-string helpers the style-sheet readers share.

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace vorn::gui::wx {

struct StyleName {
    StyleName() = default;
    StyleName(int id, const char* name);

    std::string name;
    int id = 0;
    int hash = 0;
};

class StyleNameTable {
public:
    static constexpr std::size_t kBuckets = 1024;

    struct Entry {
        Entry* next = nullptr;
        std::string key;
        StyleName name;
    };

    StyleNameTable() = default;
    ~StyleNameTable() { clear(); }
    StyleNameTable(const StyleNameTable&) = delete;
    StyleNameTable& operator=(const StyleNameTable&) = delete;

    // The stored record and false when the key is there already; else the
    // new record (at the head of its chain) and true.
    std::pair<StyleName*, bool> insert(const std::string& key, const StyleName& name);
    Entry* find(const std::string& key, std::size_t bucket) const;
    static std::size_t bucketOf(const std::string& key);
    // Frees every entry.
    void clear();
    std::size_t count() const { return m_count; }

private:
    std::array<Entry*, kBuckets> m_buckets{};
    std::size_t m_count = 0;
};

// The text without surrounding whitespace, cut at its first NUL character.
std::string trimmed(const std::string& text);
// Equal length and equal bytes.
bool sameBytes(const std::string& a, const std::string& b);

}  // namespace vorn::gui::wx
