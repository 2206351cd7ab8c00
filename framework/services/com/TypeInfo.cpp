/*
 * Turns GUID text into binary form and back, and answers from member tables the look-ups a
 * late-bound call needs. A caller can map names to ids with idsOfNames and then fetch the entry
 * with member, whose parameter flags give the argument counts. Member searches are linear and stop
 * at the first match, so table order decides between entries that share a name.
 */
#include "framework/services/com/TypeInfo.h"

#include <cstdio>

namespace vorn::com {

namespace {

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool sameNameIgnoringCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Equal sizes let one index serve both strings. The cast to unsigned char keeps a byte of 0x80
    // or more from sign-extending: 0xE9 is compared as U+00E9.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(char16_t(static_cast<unsigned char>(b[i])))) return false;
    return true;
}

std::optional<Guid> Guid::fromString(std::string_view text) {
    // Braces count only as a pair: 38 characters with both become 36, while 37 with one brace fail
    // the next test.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    uint8_t bytes[16];
    std::size_t b = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The dashes sit where a pair would start, so i + 1 stays inside the 36 characters and a
        // full pass writes exactly 16 bytes.
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[b++] = uint8_t(high * 16 + low);
        i += 2;
    }
    Guid g;
    g.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
    return g;
}

Guid Guid::parse(std::string_view text) { return fromString(text).value_or(Guid{}); }

std::string Guid::toString() const {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", unsigned(data1),
                  unsigned(data2), unsigned(data3), data4[0], data4[1], data4[2], data4[3], data4[4], data4[5],
                  data4[6], data4[7]);
    return buffer;
}

std::size_t MemberInfo::argumentCount() const {
    std::size_t n = 0;
    for (const ParamInfo& p : params)
        if (!(p.flags & kRetval)) ++n;
    return n;
}

std::size_t MemberInfo::optionalCount() const {
    std::size_t n = 0;
    for (const ParamInfo& p : params)
        if (p.flags & kOptional) ++n;
    return n;
}

bool MemberInfo::hasResult() const {
    for (const ParamInfo& p : params)
        if (p.flags & kRetval) return true;
    return false;
}

HRESULT TypeInfo::idsOfNames(const std::u16string* names, uint32_t count, DispId* ids) const {
    // Asking for nothing succeeds even with null pointers, hence the place before the pointer
    // test.
    if (count == 0) return hresult::S_OK;
    if (!names || !ids) return hresult::E_INVALIDARG;
    const MemberInfo* found = nullptr;
    for (const MemberInfo& m : members)
        if (sameNameIgnoringCase(names[0], m.name)) {
            found = &m;
            break;
        }
    HRESULT hr = hresult::S_OK;
    ids[0] = found ? found->dispid : DISPID_UNKNOWN;
    if (!found) hr = hresult::DISP_E_UNKNOWNNAME;
    // A parameter's id is its zero-based position in the member found: a member and its second
    // parameter give {dispid, 1}. Without a member the other names stay unknown too.
    for (uint32_t i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        // A parameter with an empty name is skipped, so an empty request cannot match it.
        if (found)
            for (std::size_t p = 0; p < found->params.size(); ++p)
                if (*found->params[p].name && sameNameIgnoringCase(names[i], found->params[p].name))
                    ids[i] = DispId(p);
        if (ids[i] == DISPID_UNKNOWN) hr = hresult::DISP_E_UNKNOWNNAME;
    }
    return hr;
}

const MemberInfo* TypeInfo::member(DispId dispid, DispatchKind kind) const {
    // Both must match, since entries of different kinds may share one DISPID.
    for (const MemberInfo& m : members)
        if (m.dispid == dispid && m.kind == kind) return &m;
    return nullptr;
}

bool TypeInfo::hasDispId(DispId dispid) const {
    for (const MemberInfo& m : members)
        if (m.dispid == dispid) return true;
    return false;
}

}  // namespace vorn::com
