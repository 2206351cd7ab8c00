#include "framework/core/BytePack.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace vorn {

namespace {

// A whole text of decimal digits (or, with hex allowed, "0x" and hexadecimal
// digits). Values beyond any bit number are kept large rather than wrapped.
bool readBitNumber(const std::wstring& text, bool allowHex, unsigned& out) {
    std::size_t i = 0;
    unsigned base = 10;
    if (allowHex && text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        i = 2;
    }
    if (i == text.size()) return false;
    unsigned value = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else
            return false;
        if (value < 0x10000) value = value * base + digit;
    }
    out = value;
    return true;
}

uint8_t bitOf(unsigned index) { return index < 8 ? static_cast<uint8_t>(1u << index) : 0; }

}  // namespace

void BytePack::setSize(uint8_t size) {
    if (size > 8) throw std::domain_error("vorn::BytePack::setSize: size must be <= 8.");
    m_size = size;
}

uint8_t BytePack::countedBits() const {
    return m_size >= 8 ? m_mask : static_cast<uint8_t>(m_mask & ((1u << m_size) - 1));
}

uint8_t BytePack::count() const { return static_cast<uint8_t>(std::popcount(countedBits())); }

uint8_t BytePack::firstIndex() const {
    if (m_mask == 0) return m_size;
    const auto lowest = static_cast<uint8_t>(std::countr_zero(m_mask));
    return lowest < m_size ? lowest : m_size;
}

bool BytePack::isContiguous() const {
    unsigned bits = countedBits();
    if (bits == 0) return true;
    bits >>= std::countr_zero(bits);
    return (bits & (bits + 1)) == 0;
}

String BytePack::text() const {
    const unsigned n = count();
    const unsigned first = firstIndex();
    if (n == 1) {
        if (first == 0) return String(L"LSB");
        if (m_size == first + 1) return String(L"MSB");
        return String(L"B%0").arg(first);
    }
    if (!isContiguous()) {
        std::wstring list;
        const uint8_t bits = countedBits();
        for (unsigned i = 0; i < 8; ++i) {
            if (!(bits & (1u << i))) continue;
            if (!list.empty()) list += L',';
            list += std::to_wstring(i);
        }
        return String(L"B{" + list + L"}");
    }
    return String(L"B%0-B%1").arg(static_cast<int>(first)).arg(static_cast<int>(first + n) - 1);
}

void BytePack::fromText(const String& text) {
    if (text == String(L"LSB")) {
        m_mask = 1;
        return;
    }
    if (text == String(L"MSB")) {
        // A pack of no bytes has no most significant one.
        m_mask = m_size == 0 ? 0 : static_cast<uint8_t>(1u << (m_size - 1));
        return;
    }
    const std::wstring t = text.ToStdWstring();
    if (t.empty() || t[0] != L'B') return;

    if (t.size() > 1 && t[1] == L'{') {
        std::size_t pos = 2;
        while (pos < t.size()) {
            std::size_t end = t.find_first_of(L",}", pos);
            if (end == std::wstring::npos) end = t.size();
            unsigned index = 0;
            if (!readBitNumber(t.substr(pos, end - pos), false, index)) return;
            m_mask |= bitOf(index);
            if (end >= t.size() || t[end] == L'}') return;
            pos = end + 1;
        }
        return;
    }

    const std::size_t dash = t.find(L'-', 1);
    unsigned first = 0;
    if (dash == std::wstring::npos) {
        if (readBitNumber(t.substr(1), true, first)) m_mask |= bitOf(first);
        return;
    }
    // The range form that text() writes, bits first to last inclusive.
    std::size_t lastStart = dash + 1;
    if (lastStart < t.size() && t[lastStart] == L'B') ++lastStart;
    unsigned last = 0;
    if (!readBitNumber(t.substr(1, dash - 1), true, first) || !readBitNumber(t.substr(lastStart), true, last)) return;
    for (unsigned i = first; i <= last && i < 8; ++i) m_mask |= bitOf(i);
}

}  // namespace vorn
