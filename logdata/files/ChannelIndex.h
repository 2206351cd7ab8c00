#pragma once
// A channel set's look-up of its channels by one kind of key (a name, an
// identifier): the keys sorted in one flat array, searched by halving. The
// copies of a set share the array until one of them changes it, so a set
// copied to change something else (its distance channel, its layers, its
// closing) copies no key. A wide log holds two keys per channel; a tree made
// a node and a key copy of each, and every copy of the set again.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "logdata/files/LogChannel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace yev {

// The order of String::compare (the characters' values, then the lengths),
// compared in place: a wide log's keys are short and met by the thousand.
inline int compareKeyText(std::wstring_view a, std::wstring_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The first four characters of a key as one word whose order never goes
// against compareKeyText: of two keys, the one with the smaller head is the
// smaller, and equal heads leave the order to compareKeyText. A character
// from 1 to 0xFFFD is itself plus one, the key's end 0; the word ends at the
// first character outside that range (1 for 0 or below, 0xFFFF for 0xFFFE
// or above), whose order is left to the whole comparison.
inline uint64_t keyHead(std::wstring_view text) {
    uint64_t head = 0;
    bool open = true;
    for (std::size_t i = 0; i < 4; ++i) {
        uint64_t slot = 0;
        if (open && i < text.size()) {
            const auto c = static_cast<int64_t>(text[i]);
            if (c <= 0) {
                slot = 1;
                open = false;
            } else if (c >= 0xFFFE) {
                slot = 0xFFFF;
                open = false;
            } else {
                slot = static_cast<uint64_t>(c) + 1;
            }
        } else {
            open = false;
        }
        head = head << 16 | slot;
    }
    return head;
}

inline std::wstring_view keyView(const vorn::String& text) { return std::wstring_view(text.wx_str(), text.length()); }

template <class Key>
class ChannelIndex {
public:
    using value_type = std::pair<Key, LogChannelPtr>;
    using Entries = std::vector<value_type>;
    using const_iterator = typename Entries::const_iterator;
    using iterator = const_iterator;

    const_iterator begin() const { return entries().begin(); }
    const_iterator end() const { return entries().end(); }
    std::size_t size() const { return m_entries ? m_entries->size() : 0; }
    bool empty() const { return size() == 0; }

    const_iterator find(const Key& key) const {
        const Entries& all = entries();
        const auto at = lowerBound(all, key);
        return at != all.end() && !less(key, at->first) ? at : all.end();
    }
    std::size_t count(const Key& key) const { return find(key) != end() ? 1 : 0; }

    void clear() { m_entries.reset(); }
    void reserve(std::size_t n) { writable().reserve(n); }

    // Adds a key that sorts after every key held, which a build from sorted
    // keys gives; a key that does not is put in its place instead, and one
    // already held keeps its channel. False when the key was held.
    bool append(Key key, LogChannelPtr channel) {
        Entries& all = writable();
        if (all.empty() || less(all.back().first, key)) {
            all.emplace_back(std::move(key), std::move(channel));
            return true;
        }
        const auto at = lowerBound(all, key);
        if (at != all.end() && !less(key, at->first)) return false;
        all.emplace(at, std::move(key), std::move(channel));
        return true;
    }

    // The channel held under the key, a null one added there when none is.
    LogChannelPtr& operator[](const Key& key) {
        Entries& all = writable();
        auto at = all.begin() + (lowerBound(all, key) - all.cbegin());
        if (at == all.end() || less(key, at->first)) at = all.emplace(at, key, LogChannelPtr());
        return at->second;
    }

private:
    static const Entries& none() {
        static const Entries empty;
        return empty;
    }
    const Entries& entries() const { return m_entries ? *m_entries : none(); }

    static bool less(const Key& a, const Key& b) {
        if constexpr (std::is_same_v<Key, vorn::String>)
            return compareKeyText(keyView(a), keyView(b)) < 0;
        else
            return a < b;
    }

    static const_iterator lowerBound(const Entries& all, const Key& key) {
        return std::lower_bound(all.cbegin(), all.cend(), key,
                                [](const value_type& entry, const Key& k) { return less(entry.first, k); });
    }

    // The array this index alone holds, copied first when another set
    // shares it. Only a set not yet published is changed, so no other
    // thread takes a share of it meanwhile; the fence orders this thread's
    // writes after the reads of any set that let go of its share.
    Entries& writable() {
        if (!m_entries) {
            m_entries = std::make_shared<Entries>();
        } else if (m_entries.use_count() > 1) {
            m_entries = std::make_shared<Entries>(*m_entries);
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *m_entries;
    }

    std::shared_ptr<Entries> m_entries;
};

// Appends each channel of the listing where it is first listed, a null one
// at most once: the channels of name indexes, which list a channel under
// each of its keys. The channels met are kept in an open-addressed table
// twice as large as the listing, so no entry allocates.
inline void appendFirstOfEachChannel(const std::vector<const LogChannelPtr*>& listed, std::vector<LogChannelPtr>& out) {
    int bits = 4;
    while ((std::size_t(1) << bits) < listed.size() * 2)
        ++bits;
    const std::size_t mask = (std::size_t(1) << bits) - 1;
    std::vector<const LogChannel*> met(mask + 1, nullptr);
    bool metNull = false;
    for (const LogChannelPtr* entry : listed) {
        const LogChannel* channel = entry->get();
        if (!channel) {
            if (!metNull) out.push_back(*entry);
            metNull = true;
            continue;
        }
        const uint64_t address = reinterpret_cast<std::uintptr_t>(channel);
        std::size_t at = std::size_t((address * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (met[at] && met[at] != channel)
            at = (at + 1) & mask;
        if (met[at]) continue;
        met[at] = channel;
        out.push_back(*entry);
    }
}

}  // namespace yev
