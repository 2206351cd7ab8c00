/*
 * Holds the bounded lists behind element addressing: an index of up to three axes, and the axis
 * sizes that map it to and from a linear offset. Both classes keep a fixed array and a count, and
 * only the slots below the count have meaning. Dimensions::toOffset weights each index by the
 * sizes of the faster axes, and offsetToAxes undoes this by repeated remainder and division. The
 * text form goes out through toString and comes back through fromString, which reads item by item
 * with readIndex.
 */
#include "ecu/definition/SiteIndex.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <string>

namespace vorncom {

SiteIndex::SiteIndex(std::initializer_list<uint32_t> indices) {
    for (uint32_t i : indices) push(i);
}

// Stops at kMaxAxes, so at most three elements of indices are read; a count of zero or less reads
// none.
SiteIndex::SiteIndex(const uint32_t* indices, int count) {
    for (int i = 0; i < count && i < kMaxAxes; ++i) push(indices[i]);
}

const SiteIndex& SiteIndex::empty() {
    static const SiteIndex instance;
    return instance;
}

// Changes the count only: a larger count uncovers whatever the slots already hold, which is zero
// until something was stored there.
void SiteIndex::setCount(int count) { m_count = std::clamp(count, 0, kMaxAxes); }

// A fourth index is dropped without a sign, so a caller that must refuse it checks the count
// first, as fromString does.
void SiteIndex::push(uint32_t index) {
    if (m_count < kMaxAxes) m_indices[std::size_t(m_count++)] = index;
}

vorn::String SiteIndex::toString() const {
    std::wstring text = L"[";
    for (int i = 0; i < m_count; ++i) {
        if (i > 0) text += L", ";
        text += std::to_wstring(m_indices[std::size_t(i)]);
    }
    text += L"]";
    return vorn::String(text);
}

bool SiteIndex::operator==(const SiteIndex& other) const {
    // The counts are compared first and the loop stops at the count, so values left in unused
    // slots do not matter.
    if (m_count != other.m_count) return false;
    for (int i = 0; i < m_count; ++i)
        if (m_indices[std::size_t(i)] != other.m_indices[std::size_t(i)]) return false;
    return true;
}

namespace {

// Reads digits from the start of an item (at most 63 characters looked at);
// false when there is not one.
bool readIndex(const std::wstring& item, uint32_t& value) {
    std::wstring text = item.substr(0, 63);
    int base = 10;
    std::size_t pos = 0;
    // A prefix alone is not a number: "0x" leaves any false, while "0x1F" gives 31 and "12ab"
    // gives 12.
    if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        pos = 2;
    }
    uint64_t v = 0;
    bool any = false;
    for (; pos < text.size(); ++pos) {
        const wchar_t c = text[pos];
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            break;
        any = true;
        // Holds the value at 0xFFFFFFFF once it gets there, so a long run of digits neither wraps
        // nor overflows the 64-bit sum.
        v = std::min<uint64_t>(v * uint64_t(base) + uint64_t(d), 0xFFFFFFFFull);
    }
    value = static_cast<uint32_t>(v);
    return any;
}

}  // namespace

void SiteIndex::fromString(const vorn::String& source) {
    const vorn::String trimmed = source.trimmed();
    if (trimmed.isEmpty()) return;
    std::wstring text = trimmed.ToStdWstring();
    std::size_t pos = 0;
    if (text[0] == L'[') pos = 1;
    SiteIndex result;
    while (true) {
        // An item counts only when a separator follows it: "[3, 4]" gives 3 and 4, but "3, 4"
        // gives 3 alone.
        const std::size_t sep = text.find_first_of(L",]", pos);
        if (sep == std::wstring::npos) break;
        const vorn::String item = vorn::String(text.substr(pos, sep - pos)).trimmed();
        uint32_t value = 0;
        if (!readIndex(item.ToStdWstring(), value)) throw vorn::Exception(vorn::tr("Invalid axis text"));
        // The index is stored after each good item, so when a later item throws, the ones before
        // it are already in this object.
        if (result.m_count >= kMaxAxes) throw vorn::Exception(vorn::tr("Invalid axis dimension"));
        result.push(value);
        *this = result;
        if (text[sep] == L']') break;
        pos = sep + 1;
    }
}

Dimensions::Dimensions(std::initializer_list<uint32_t> sizes) {
    for (uint32_t s : sizes) push(s);
}

void Dimensions::setCount(int count) { m_count = std::clamp(count, 0, SiteIndex::kMaxAxes); }

void Dimensions::push(uint32_t size) {
    if (m_count < SiteIndex::kMaxAxes) m_sizes[std::size_t(m_count++)] = size;
}

// The product is kept in 32 bits and wraps beyond them; one size of 0 makes it 0.
uint32_t Dimensions::total() const {
    uint32_t t = 1;
    for (int i = 0; i < m_count; ++i) t *= m_sizes[std::size_t(i)];
    return t;
}

bool Dimensions::isSingleSite() const {
    for (int i = 0; i < m_count; ++i)
        if (m_sizes[std::size_t(i)] > 1) return false;
    return true;
}

void Dimensions::offsetToAxes(uint32_t offset, uint32_t* out, int capacity, IndexMode mode) const {
    // Tested before the capacity and the mode, so a negative offset returns without throwing.
    // kInvalidOffset is -1 when read as signed and is caught here too.
    if (static_cast<int32_t>(offset) < 0) return;
    if (capacity < m_count) throw vorn::Exception(vorn::String(L"Dimensions::offsetToAxes output size too small"));
    if (mode != kIndexFirstFastest && mode != kIndexLastFastest)
        throw vorn::Exception(vorn::String(L"Dimensions::offsetToAxes IndexMode not supported"));
    for (int k = 0; k < m_count; ++k) {
        const int axis = mode == kIndexLastFastest ? m_count - 1 - k : k;
        const uint32_t size = m_sizes[std::size_t(axis)];
        // An axis of size 0 takes index 0 and leaves the offset as it is, which avoids a division
        // by zero.
        if (size == 0) {
            out[axis] = 0;
            continue;
        }
        // With sizes 4 and 3, last axis fastest, offset 7 gives 7 % 3 = 1 on axis 1, then 7 / 3 =
        // 2 on axis 0: site [2, 1].
        out[axis] = offset % size;
        offset /= size;
    }
}

void Dimensions::offsetToAxes(uint32_t offset, SiteIndex& out, IndexMode mode) const {
    // Works in a local array, so out is replaced, count included, only after the split has
    // succeeded.
    uint32_t indices[SiteIndex::kMaxAxes] = {};
    if (static_cast<int32_t>(offset) < 0 || m_count == 0) return;
    offsetToAxes(offset, indices, SiteIndex::kMaxAxes, mode);
    out = SiteIndex(indices, m_count);
}

uint32_t Dimensions::toOffset(const SiteIndex& site, IndexMode mode) const {
    if (m_count == 0) return 0;
    if (site.count() != m_count) throw vorn::Exception(vorn::String(L"Dimensions::toOffset axis count mismatch"));
    if (mode != kIndexFirstFastest && mode != kIndexLastFastest)
        throw vorn::Exception(vorn::String(L"Dimensions::toOffset IndexMode not supported"));
    uint64_t offset = 0;
    uint64_t weight = 1;
    for (int k = 0; k < m_count; ++k) {
        const int axis = mode == kIndexLastFastest ? m_count - 1 - k : k;
        const uint32_t size = m_sizes[std::size_t(axis)];
        // A size of 0 refuses every index, since none is below it.
        if (site[axis] >= size) return kInvalidOffset;
        // With sizes 4 and 3, last axis fastest, site [2, 1] adds 1 * 1, the weight becomes 3,
        // then 2 * 3 is added: offset 7. With the first axis fastest it is 2 + 1 * 4 = 6.
        offset += uint64_t(site[axis]) * weight;
        weight *= size;
    }
    return static_cast<uint32_t>(offset);
}

}  // namespace vorncom
