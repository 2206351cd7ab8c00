#include "ecu/definition/EcuString.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"

#include <algorithm>
#include <cstring>

namespace vorncom {

namespace {

const TypeDisplayNameRegistrar<EcuString> ecuStringDisplayName("String");

// Bytes move through the calibration in pieces of at most this many.
constexpr uint32_t kStringChunk = EcuRaw::kMaxSize;

std::vector<uint16_t> toUtf16(const vorn::String& text) {
    std::vector<uint16_t> units;
    for (std::size_t i = 0; i < std::size_t(text.length()); ++i) {
        const uint32_t c = static_cast<uint32_t>(static_cast<wchar_t>(text[i]));
        if (c >= 0x10000 && c <= 0x10FFFF) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(c));
        }
    }
    return units;
}

vorn::String fromUtf16(const std::vector<uint16_t>& units) {
    std::wstring out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return vorn::String(out.c_str(), out.size());
}

}  // namespace

EcuString* EcuString::create(Vyn* definition, const char* name, const EcuDataRef& ref, bool readOnly, int length) {
    const std::size_t n = name ? strnlen(name, 20) : 0;
    auto* s = new EcuString(definition, vorn::String(std::string(name ? name : "", n).c_str()), ref, length);
    s->setReadOnly(readOnly);
    return s;
}

int EcuString::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<EcuString>*>(&visitor)) return target->visit(*this);
    return EcuObject::accept(visitor);
}

std::vector<uint8_t> EcuString::rawBytes(ICalibration* cal) const {
    ICalibration* use = useCalibration(cal);
    std::vector<uint8_t> bytes;
    if (!use || !isValid()) return bytes;
    const EcuDataRef& ref = baseDataRef();
    const uint32_t total = uint32_t(m_length) * std::max<uint32_t>(ref.size, 1);
    for (uint32_t at = 0; at < total; at += kStringChunk) {
        const uint32_t n = std::min(kStringChunk, total - at);
        EcuRaw piece;
        use->readBytes(piece, EcuDataRef{ref.address + at, n, ref.extension}, nullptr);
        for (uint32_t i = 0; i < n; ++i) bytes.push_back(i < piece.size() ? piece[int(i)] : 0);
    }
    return bytes;
}

bool EcuString::readText(vorn::String& out, uint8_t* status, ICalibration* cal) const {
    ICalibration* use = useCalibration(cal);
    if (!use || !isValid()) return false;
    const uint32_t size = baseDataRef().size;
    if (size != 1 && size != 2) return false;
    const std::vector<uint8_t> bytes = rawBytes(use);
    vorn::String text;
    if (size == 1) {
        text = vorn::detail::utf8ToString(std::string(bytes.begin(), bytes.end()));
    } else {
        const bool swap = effectiveByteOrder() == 2;
        std::vector<uint16_t> units;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            units.push_back(swap ? uint16_t(bytes[i] << 8 | bytes[i + 1]) : uint16_t(bytes[i + 1] << 8 | bytes[i]));
        text = fromUtf16(units);
    }
    if (status) {
        EcuRaw one;
        use->readBytes(one, EcuDataRef{baseDataRef().address, 1, baseDataRef().extension}, status);
    }
    out = text;
    return true;
}

bool EcuString::setText(const vorn::String& text, const SiteIndex&, int, ICalibration* cal) const {
    ICalibration* use = useCalibration(cal);
    if (!use || !isValid()) return false;
    const uint32_t size = baseDataRef().size;
    if (size != 1 && size != 2) return false;
    std::vector<uint8_t> bytes;
    if (size == 1) {
        std::vector<unsigned char> utf8;
        vorn::toUtf8Bytes(text, utf8);
        if (!utf8.empty()) utf8.pop_back();  // the terminating zero
        utf8.resize(m_length, ' ');
        bytes.assign(utf8.begin(), utf8.end());
    } else {
        std::vector<uint16_t> units = toUtf16(text);
        units.resize(m_length, uint16_t(' '));
        const bool swap = effectiveByteOrder() == 2;
        for (uint16_t u : units) {
            const uint8_t lo = uint8_t(u & 0xFF), hi = uint8_t(u >> 8);
            bytes.push_back(swap ? hi : lo);
            bytes.push_back(swap ? lo : hi);
        }
    }
    const EcuDataRef& ref = baseDataRef();
    bool ok = true;
    use->beginChanges();
    for (uint32_t at = 0; at < bytes.size(); at += kStringChunk) {
        const uint32_t n = std::min<uint32_t>(kStringChunk, uint32_t(bytes.size()) - at);
        ok = use->write(EcuDataRef{ref.address + at, n, ref.extension},
                        EcuRaw::fromBytes(bytes.data() + at, int(n)), 31, 0) &&
             ok;
    }
    use->endChanges();
    return ok;
}

bool EcuString::setTextUtf8(const std::string& utf8) {
    return setText(vorn::detail::utf8ToString(utf8), SiteIndex::empty(), kSetterMode, nullptr);
}

std::vector<uint8_t> EcuString::bytesOfNumber(uint64_t value) const {
    std::vector<uint8_t> bytes(m_length, 0);
    for (int i = int(m_length) - 1, shift = 0; i >= 0 && shift < 64; --i, shift += 8)
        bytes[std::size_t(i)] = uint8_t(value >> shift);
    return bytes;
}

}  // namespace vorncom
