/*
 * Reads, writes, steps and limits the values of an object in ECU memory, translating between
 * sites, addresses, raw bytes and typed values. A read turns the site into a data reference, takes
 * the bytes from the calibration and decodes them with m_codec; setRaw goes the other way through
 * limit validation and clamping to a masked write. Both depend on calibrationChanged, which builds
 * m_codec and m_writeMask from type, size, byte order and bit mask. The type is cached and dropped
 * when the data reference or a flag that decides it changes. Further methods compare and restore
 * defaults and find objects that share memory.
 */
#include "ecu/definition/EcuObject.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vorncom {

namespace {

// At 8 bytes the shift would be by 64, which is undefined, so the full mask is given directly. Two
// bytes give 0xFFFF.
uint64_t elementBits(int size) { return size >= 8 ? ~uint64_t(0) : ((uint64_t(1) << (8 * size)) - 1); }

// __builtin_clzll is undefined for 0, hence the guard. 0x0FF0 has 52 leading zeros, so the result
// is bit 11, 0x0800.
uint64_t highestBit(uint64_t v) { return v == 0 ? 0 : uint64_t(1) << (63 - __builtin_clzll(v)); }

int popCount(uint64_t v) { return __builtin_popcountll(v); }

}  // namespace

EcuObject::EcuObject(Vyn* definition) : VynItem(definition) {}

EcuObject::EcuObject(Vyn* definition, const vorn::String& name, const EcuDataRef& ref)
    : VynItem(definition, name), m_dataRef(ref) {}

EcuObject::EcuObject(const EcuObject& other) = default;

int EcuObject::accept(vorn::Visitor& visitor) {
    // A visitor that takes EcuObject gets this object; any other is passed to the base class,
    // which may offer a more general type.
    if (auto* target = dynamic_cast<vorn::VTarget<EcuObject>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

int64_t EcuObject::siteCount(ICalibration* cal) const {
    // In 64 bits: two axes of 65,536 sites have 2^32; a product beyond
    // even that stays the largest count rather than wrapping round.
    int64_t count = 1;
    for (int i = 0; i < axisCount(cal); ++i) {
        const MetaObject* a = axis(i, cal);
        // An axis that is missing counts as one site and a negative count as none, so an object
        // without axes has exactly one site.
        const int64_t sites = a ? std::max<int64_t>(a->siteCount(cal), 0) : 1;
        if (__builtin_mul_overflow(count, sites, &count)) return INT64_MAX;
    }
    return count;
}

Dimensions EcuObject::dimensions(ICalibration* cal) const {
    Dimensions dims;
    const int n = std::min(axisCount(cal), SiteIndex::kMaxAxes);
    for (int i = 0; i < n; ++i) {
        const MetaObject* a = axis(i, cal);
        // Dimensions holds 32-bit counts, so larger ones are limited rather than cut to their low
        // bits. The null-axis rule is that of siteCount.
        dims.push(a ? static_cast<uint32_t>(std::clamp<int64_t>(a->siteCount(cal), 0, UINT32_MAX)) : 1u);
    }
    return dims;
}

uint32_t EcuObject::siteOffset(const SiteIndex& site, ICalibration* cal) const {
    if (site.isEmpty()) return 0;
    const Dimensions dims = dimensions(cal);
    const uint32_t offset = dims.toOffset(site, m_indexMode);
    // Clamping here would silently read or write a neighbouring element.
    if (offset == Dimensions::kInvalidOffset)
        throw vorn::Exception(vorn::String(L"Site ") + site.toString() + L" is outside the range of \"" + name() +
                              L"\"");
    return offset;
}

EcuDataRef EcuObject::dataRef(const SiteIndex& site, ICalibration* cal) const {
    if (site.isEmpty() || m_dataRef.address == kNoEcuAddress) return m_dataRef;
    // Elements lie size plus padding apart: at 0x1000 with size 2 and padding 2, offset 3 is at
    // 0x1000 + 3 * 4 = 0x100C. An empty site gives the reference of the whole object unchanged.
    const uint64_t stride = uint64_t(m_dataRef.size) + m_padding;
    const uint64_t address = uint64_t(m_dataRef.address) + uint64_t(siteOffset(site, cal)) * stride;
    return EcuDataRef{static_cast<uint32_t>(address), m_dataRef.size, m_dataRef.extension};
}

// The cases are tried in order: comm code, floating, one byte, then plain integers. A floating
// flag on a two-byte object therefore has no effect and the type is a two-byte integer. The answer
// is cached without regard to cal, so whatever changes the size or the signed or floating flag
// must reset the cache.
DataType EcuObject::dataType(ICalibration* cal) const {
    if (m_cachedType >= 0) return m_cachedType;
    const uint32_t size = m_dataRef.size;
    const bool isSigned = (m_flags & kFlagSigned) != 0;
    DataType type = kTypeUndefined;
    if (isCommCode(cal) && size >= 2 && size <= 4) {
        type = kTypeCommCodeBit | DataType(size);
    } else if ((m_flags & kFlagFloatingRaw) != 0 && (size == 4 || size == 8)) {
        type = size == 4 ? kTypeFloat : kTypeDouble;
    } else if (size == 1) {
        type = hasAttribute(vorn::String(L"bool")) ? kTypeBool : (isSigned ? kTypeInt8 : kTypeUInt8);
    } else if (size == 2 || size == 3 || size == 4 || size == 8) {
        type = DataType(size) | (isSigned ? kTypeSignedBit : 0);
    }
    m_cachedType = type;
    return type;
}

int EcuObject::codecSize(ICalibration* cal) const {
    const DataType type = dataType(cal);
    // Without a known type the stored size counts, so a five-byte object still gets a size. The
    // clamp keeps it within what EcuRaw can hold.
    const int size = type != kTypeUndefined ? dataTypeSize(type) : static_cast<int>(m_dataRef.size);
    return std::clamp(size, 0, EcuRaw::kMaxSize);
}

bool EcuObject::isBit(ICalibration* cal) const {
    if (dataType(cal) == kTypeBool) return true;
    return mask() != 0 && popCount(mask()) == 1;
}

Enumeration* EcuObject::enumeration(ICalibration* cal) const {
    MetaObject* object = enumerationObject(cal);
    return object ? object->asEnumeration() : nullptr;
}

MetaObject* EcuObject::enumerationObject(ICalibration* cal) const {
    const int index = enumerationIndex(cal);
    if (index < 0 || !vyn()) return nullptr;
    return vyn()->enumerations().at(index);
}

// Rebuilds the codec and the write mask from the current layout; fromEcuRaw, toEcuRaw and the
// masked writes use the results. With a size of 0 it returns early and both stay as they were.
void EcuObject::calibrationChanged(ICalibration* cal) {
    const DataType type = dataType(cal);
    const int n = codecSize(cal);
    if (n == 0) return;
    // Floating types are left out, since sign extension of the decoded bits is meant for integers.
    const bool isSigned = !isFloatingType(type) && isSignedType(type);
    const int order = effectiveByteOrder();
    m_codec = ByteCodec(order, n, mask(), isSigned, m_bitShift);
    if (mask() != 0)
        m_writeMask = EcuRaw(ByteCodec(order, n, mask(), false, m_bitShift).encode(mask()), n);
    else
        m_writeMask = EcuRaw();
}

Var EcuObject::fromEcuRaw(const EcuRaw& raw) const {
    return Var::fromPayload(dataType(), m_codec.decode(raw));
}

EcuRaw EcuObject::toEcuRaw(const Var& value) const {
    return EcuRaw(m_codec.encode(value.payload()), codecSize(nullptr));
}

Var EcuObject::getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    if (!c) {
        // A caller can tell a missing calibration from a read value by this status; readRaw has no
        // status to report it.
        if (status) *status = kStateNoCalibration;
        return Var();
    }
    EcuRaw bytes;
    c->readBytes(bytes, dataRef(site, c), status);
    return fromEcuRaw(bytes);
}

Var EcuObject::readRaw(const SiteIndex& site, ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    if (!c) return Var();
    EcuRaw bytes;
    c->read(bytes, dataRef(site, c));
    return fromEcuRaw(bytes);
}

bool EcuObject::setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    if (!c) return false;
    // An undefined value has no bytes; writing zeros in its place would
    // change the calibration behind the caller's back.
    if (raw.isUndefined()) return false;
    // Limits come first and the type's range second, because the validated value may still not fit
    // the element. Clamping also converts it to the element's type, whose payload toEcuRaw
    // encodes.
    const Var value = clampToType(c->validateLimits(raw, *this, site).value, c);
    if (value.isUndefined()) return false;
    return c->writeMasked(dataRef(site, c), toEcuRaw(value), m_writeMask, mode, 1);
}

Var EcuObject::clampToType(const Var& value, ICalibration* cal) const {
    if (value.isUndefined()) return value;
    const DataType type = dataType(cal);
    // A double needs no clamping, as its type is the widest here, so it is converted directly.
    if (type == kTypeDouble) return value.convertedTo(type);
    Var v = value;
    const Var lo = Var::minOf(type), hi = Var::maxOf(type);
    // At or beyond an end (in double precision a uint64's top is 2^64 itself)
    // the value is that end.
    if (v >= hi)
        v = hi;
    else if (v <= lo)
        v = lo;
    v.convertTo(type);
    return v;
}

Var EcuObject::applyElementMask(const Var& value) const {
    if (value.isUndefined()) return value;
    const DataType type = dataType();
    // Without a bit mask all bits of the element count, and the top one is the sign bit of a
    // signed type.
    const uint64_t valueMask = mask() != 0 ? mask() : elementBits(codecSize(nullptr));
    const uint64_t sign = (!isFloatingType(type) && isSignedType(type)) ? highestBit(valueMask) : 0;
    uint64_t v = value.payload() & valueMask;
    // Fills the bits above the sign: with mask 0x0F the sign is 0x08, and 0x0C becomes ...FC,
    // which is -4. If the sign is bit 63 the shift gives 0 and nothing is added.
    if (sign != 0 && (v & sign) != 0) v |= ~((sign << 1) - 1);
    return Var::fromPayload(value.type(), v);
}

Var EcuObject::stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const {
    if (n == 0) return raw;
    if (const MetaObject* e = enumerationObject(cal)) {
        // Enumerations step among their entries in real values, so the raw value is converted
        // there and back. For an unsigned element the stepped payload is cut to the element's
        // width, which turns -1 in one byte into 0xFF.
        Var stepped = e->stepRaw(realFromRaw(raw, site, cal), n, SiteIndex::empty(), cal);
        if (!isSigned(cal)) stepped.setPayload(stepped.payload() & elementBits(elementSize()));
        return rawFromReal(stepped, site, cal);
    }
    if (isBit(cal)) {
        // A single bit has two states, so the size of the step does not matter: down gives 0, up
        // gives the bit at its place in the mask.
        if (n < 0) return Var(uint32_t(0));
        return mask() != 0 ? Var(mask()) : Var(uint32_t(1));
    }
    const uint64_t m = mask();
    if (m != 0) {
        // One step is worth the lowest bit of the mask: for 0xF0, z is 4 and a step adds 16. At
        // bit 63 or on overflow the amount becomes the largest one in the direction of n.
        const int z = __builtin_ctzll(m);
        int64_t amount = 0;
        if (z >= 63 || __builtin_mul_overflow(int64_t(n), int64_t(1) << z, &amount))
            amount = n > 0 ? INT64_MAX : INT64_MIN;
        const Var s = raw.step(amount);
        const bool sgn = isSigned(cal);
        // A signed field keeps its sign: the masked bits are sign-extended,
        // as decoding does.
        const Var masked = sgn ? applyElementMask(s) : Var::fromPayload(s.type(), s.payload() & m);
        if (n < 0) {
            if (sgn) {
                // The unmasked sum is compared with the limit, because masking first could hide
                // that the step had left the field.
                const Var lo = minRaw(cal);
                return s < lo ? lo : masked;
            }
            return s.payload() < (uint64_t(1) << z) ? Var::fromPayload(raw.type(), 0) : masked;
        }
        if (sgn) {
            const Var hi = maxRaw(cal);
            return s > hi ? hi : masked;
        }
        // With mask 0xF0, a step up from 0xF0 to 0x100 would mask to 0; the comparison holds it at
        // 0xF0 instead.
        return s.payload() > m ? Var::fromPayload(raw.type(), m) : masked;
    }
    const Var s = raw.step(n);
    const DataType type = dataType(cal);
    if (n > 0) {
        const Var hi = Var::maxOf(type);
        return hi < s ? hi : s;
    }
    const Var lo = Var::minOf(type);
    return s < lo ? lo : s;
}

void EcuObject::rawToText(vorn::String& out, const Var& raw, const SiteIndex&, int, ICalibration*) const {
    out = raw.toString(16);
}

Var EcuObject::textToRaw(const vorn::String& text, const SiteIndex&, bool* ok, ICalibration* cal) const {
    return Var::parseWholeAs(text, dataType(cal), ok);
}

// Floating types answer a fixed bound rather than the extreme of their type; integers answer the
// largest value the bit mask lets through.
Var EcuObject::maxRaw(ICalibration* cal) const {
    const DataType type = dataType(cal);
    if (type == kTypeFloat) return Var(1e10f);
    if (type == kTypeDouble) return Var(1e10);
    const Var top = Var::maxOf(type);
    const uint64_t m = mask();
    if (m == 0) return top;
    // Shifting the mask drops its sign bit: 0xF0 gives 0x78, and ANDed with 0xF0 again 0x70, or
    // 112 for a signed byte.
    if (isSigned(cal)) return Var::fromPayload(type, (m >> 1) & top.payload() & m);
    return Var::fromPayload(type, top.payload() & m);
}

Var EcuObject::minRaw(ICalibration* cal) const {
    const DataType type = dataType(cal);
    if (type == kTypeFloat) return Var(-1e10f);
    if (type == kTypeDouble) return Var(-1e10);
    const uint64_t m = mask();
    if (m == 0) return Var::minOf(type);
    if (isSigned(cal)) {
        const uint64_t sign = highestBit(m);
        // The sign bit and all bits above it are set: mask 0xF0 gives ...FF80, or -128.
        return Var::fromPayload(type, sign | ~((sign << 1) - 1));
    }
    return Var::fromPayload(type, Var::minOf(type).payload() & m);
}

Var EcuObject::maxReal(ICalibration* cal) const { return realFromRaw(maxRaw(cal), SiteIndex::empty(), cal); }
Var EcuObject::minReal(ICalibration* cal) const { return realFromRaw(minRaw(cal), SiteIndex::empty(), cal); }

void EcuObject::rawLimits(Var* lower, Var* upper, const SiteIndex&, ICalibration* cal) const {
    if (lower) *lower = minRaw(cal);
    if (upper) *upper = maxRaw(cal);
}

void EcuObject::realLimits(Var* lower, Var* upper, const SiteIndex& site, int, ICalibration* cal) const {
    if (lower) *lower = realFromRaw(minRaw(cal), site, cal);
    if (upper) *upper = realFromRaw(maxRaw(cal), site, cal);
}

void EcuObject::limits(Var* lower, Var* upper, ICalibration* cal) const {
    // Objects without limits of their own use the range of the type and mask. Stored limits are
    // raw values, narrowed to that range before conversion, so a limit wider than the element is
    // not reported.
    if (!hasLimits()) {
        realLimits(lower, upper, SiteIndex::empty(), 0, cal);
        return;
    }
    if (lower) {
        const Var lo = minRaw(cal);
        *lower = realFromRaw(m_lower < lo ? lo : m_lower, SiteIndex::empty(), cal);
    }
    if (upper) {
        const Var hi = maxRaw(cal);
        *upper = realFromRaw(hi < m_upper ? hi : m_upper, SiteIndex::empty(), cal);
    }
}

void EcuObject::extendedLimits(Var* lower, Var* upper, ICalibration* cal) const {
    if (lower)
        *lower = m_extendedLower.isDefined() ? realFromRaw(m_extendedLower, SiteIndex::empty(), cal) : minReal(cal);
    if (upper)
        *upper = m_extendedUpper.isDefined() ? realFromRaw(m_extendedUpper, SiteIndex::empty(), cal) : maxReal(cal);
}

void EcuObject::displayRange(Var* lower, Var* upper, ICalibration* cal) const {
    Var lo, hi;
    limits(&lo, &hi, cal);
    Var extLo, extHi;
    extendedLimits(&extLo, &extHi, cal);
    // Each end is chosen separately, so a defined lower limit can be paired with an extended upper
    // one.
    if (lower) *lower = lo.isDefined() ? lo : extLo;
    if (upper) *upper = hi.isDefined() ? hi : extHi;
}

void EcuObject::siteFromAddress(uint32_t address, SiteIndex& out, ICalibration* cal) const {
    out.clear();
    if (m_dataRef.address == kNoEcuAddress || address < m_dataRef.address) return;
    const uint32_t stride = m_dataRef.size + m_padding;
    if (stride == 0) return;
    // The division rounds down, so an address inside an element or in the padding after it gives
    // that element: offset 7 with a stride of 4 is element 1. out stays empty for an address
    // before the object.
    const uint32_t element = (address - m_dataRef.address) / stride;
    dimensions(cal).offsetToAxes(element, out, m_indexMode);
}

void EcuObject::offsetToSite(uint32_t offset, SiteIndex& out, int, ICalibration* cal) const {
    dimensions(cal).offsetToAxes(offset, out, m_indexMode);
}

int EcuObject::totalByteSize(ICalibration* cal) const {
    const int stride = codecSize(cal) + m_padding;
    const int64_t sites = siteCount(cal);
    if (sites <= 0) return stride;
    // More bytes than an int counts is no size a caller can use: the
    // largest one is given rather than one wrapped round to a small size.
    if (sites > INT32_MAX) return INT32_MAX;
    // The last element has no padding after it: four elements of 2 bytes with padding 2 take 4 * 4
    // - 2 = 14 bytes. The product is formed in 64 bits before it is limited.
    return int(std::min<int64_t>(sites * stride - m_padding, INT32_MAX));
}

// The negative ids are special: -3 is skipped, -2 matches any object and -1 matches objects
// without profiles. An empty list matches everything, but a list holding just -3 matches nothing.
bool EcuObject::isInProfiles(const std::vector<int>& profiles) const {
    for (int id : profiles) {
        if (id == -3) continue;
        if (id == -2) return true;
        if (id == -1) {
            if (m_profiles.empty()) return true;
            continue;
        }
        if (std::find(m_profiles.begin(), m_profiles.end(), id) != m_profiles.end()) return true;
    }
    return profiles.empty();
}

void EcuObject::setDataRef(const EcuDataRef& ref) {
    m_dataRef = ref;
    resetCachedType();
}

void EcuObject::setFlag(uint16_t flag, bool on) {
    m_flags = on ? uint16_t(m_flags | flag) : uint16_t(m_flags & ~flag);
    // dataType reads these two flags, so changing either makes the cached type stale; other flags
    // leave it alone.
    if (flag & (kFlagSigned | kFlagFloatingRaw)) resetCachedType();
}

void EcuObject::setSigned(bool on) { setFlag(kFlagSigned, on); }
void EcuObject::setFloatingRaw(bool on) { setFlag(kFlagFloatingRaw, on); }
void EcuObject::setBitMask(uint64_t mask) { setMaskValue(mask); }

int EcuObject::effectiveByteOrder() const {
    // The object's own order wins, then that of its region, then that of the definition; 0 means
    // not set at the first two levels.
    if (m_byteOrder != 0) return m_byteOrder;
    if (!vyn()) return 0;
    if (const Region* r = region()) {
        const int order = r->effectiveByteOrder();
        if (order != 0) return order;
    }
    return vyn()->endianMode();
}

Region* EcuObject::region() const {
    if (!vyn() || m_dataRef.address == kNoEcuAddress) return nullptr;
    return vyn()->regionContaining(m_dataRef.address);
}

void EcuObject::replaceProfile(int oldId, int newId) { std::replace(m_profiles.begin(), m_profiles.end(), oldId, newId); }

void EcuObject::setLimits(const Var& lower, const Var& upper) {
    m_lower = lower;
    m_upper = upper;
}

void EcuObject::storedLimits(Var* lower, Var* upper) const {
    if (lower) *lower = m_lower;
    if (upper) *upper = m_upper;
}

void EcuObject::setExtendedLimits(const Var& lower, const Var& upper) {
    m_extendedLower = lower;
    m_extendedUpper = upper;
}

std::vector<uint8_t> EcuObject::defaultOfElement(int i) const {
    const std::size_t s = m_dataRef.size;
    // Defaults no longer than one element are given whole for any index. Otherwise index i takes
    // bytes i * s up to (i + 1) * s, so with s = 2 element 1 is bytes 2 and 3; an index past the
    // data gives an empty vector.
    if (m_defaults.size() <= s) return m_defaults;
    if (i < 0 || m_defaults.size() < (std::size_t(i) + 1) * s) return {};
    return std::vector<uint8_t>(m_defaults.begin() + std::ptrdiff_t(std::size_t(i) * s),
                                m_defaults.begin() + std::ptrdiff_t((std::size_t(i) + 1) * s));
}

void EcuObject::writeDefaults(ICalibration* cal, int origin, int flags) const {
    if (!cal || m_defaults.empty() || m_dataRef.address == kNoEcuAddress) return;
    const uint32_t s = m_dataRef.size;
    // With a write mask the other bits of an element may belong to other objects, so the elements
    // are written one at a time through the mask. beginChanges and endChanges bracket them as one
    // group.
    if (!m_writeMask.isEmpty() && s > 0 && s <= uint32_t(EcuRaw::kMaxSize)) {
        const int elements = static_cast<int>(m_defaults.size() / s);
        cal->beginChanges();
        for (int i = 0; i < elements; ++i) {
            const std::vector<uint8_t> bytes = defaultOfElement(i);
            const EcuDataRef ref{m_dataRef.address + uint32_t(i) * s, s, m_dataRef.extension};
            cal->writeMasked(ref, EcuRaw::fromBytes(bytes.data(), int(bytes.size())), m_writeMask, flags, origin);
        }
        cal->endChanges();
        return;
    }
    const EcuDataRef ref{m_dataRef.address, static_cast<uint32_t>(m_defaults.size()), m_dataRef.extension};
    // The unmasked write takes one state per byte, all with the same flags.
    const std::vector<uint8_t> states(m_defaults.size(), static_cast<uint8_t>(flags));
    cal->writeWithState(ref, m_defaults.data(), states.data(), origin);
}

void EcuObject::resetToDefaults() const { writeDefaults(calibration(), 1, 4); }

bool EcuObject::isDefault() const {
    ICalibration* cal = calibration();
    if (!cal || m_defaults.empty()) return false;
    const uint32_t s = m_dataRef.size;
    if (s == 0) return true;
    const int elements = static_cast<int>(m_defaults.size() / s);
    // Without a write mask all bits are compared; with one, bits outside it may differ and the
    // object still counts as default.
    const uint64_t maskBits = m_writeMask.isEmpty() ? ~uint64_t(0) : m_writeMask.value();
    for (int i = 0; i < elements; ++i) {
        const EcuDataRef ref{m_dataRef.address + uint32_t(i) * s, s, m_dataRef.extension};
        const std::vector<uint8_t> expected = defaultOfElement(i);
        std::vector<uint8_t> actual(s);
        if (s <= uint32_t(EcuRaw::kMaxSize)) {
            EcuRaw bytes;
            cal->readBytes(bytes, ref, nullptr);
            std::memcpy(actual.data(), bytes.data(), s);
            uint64_t a = 0, e = 0;
            for (uint32_t k = 0; k < s; ++k) {
                // Both sides are assembled with byte k at bits 8k, so 34 12 becomes 0x1234 on each
                // side and one mask serves both.
                a |= uint64_t(actual[k]) << (8 * k);
                e |= uint64_t(expected[k]) << (8 * k);
            }
            if ((a & maskBits) != (e & maskBits)) return false;
        } else {
            cal->peek(ref, actual.data(), nullptr);
            if (actual != expected) return false;
        }
    }
    return true;
}

}  // namespace vorncom

namespace vorncom {

bool EcuObject::sharesData(const EcuObject& other) const {
    if (&other == this || !fullDataRef().overlaps(other.fullDataRef())) return false;
    if (mask() == 0) return true;
    // Two objects at the same address with masks 0x0F and 0xF0 use different bits and so share
    // nothing. A mask of 0 stands for the whole element and shares with any overlapping object.
    if (other.mask() != 0 && (mask() & other.mask()) == 0) return false;
    return true;
}

bool EcuObject::overlaps(const EcuObject& other) const {
    return &other != this && fullDataRef().overlaps(other.fullDataRef());
}

const std::vector<EcuObject*>& EcuObject::overlappingObjects() const {
    if (m_overlapCache.filled) return m_overlapCache.objects;
    // Set before the search, so an empty result is remembered too, including the one for an object
    // without a definition. Callers get a reference to the cached list.
    m_overlapCache.filled = true;
    const Vyn* definition = vyn();
    if (!definition) return m_overlapCache.objects;
    // The kinds whose values share memory with others: options, channels,
    // tables, maps, strings and log maps, in definition order.
    for (EcuObject* object : definition->objectsOverlapping(dataRef())) {
        const int kind = object->objectId();
        // The range test relies on the numeric order of the object ids: an id placed between
        // kObjOption and kObjString is included automatically.
        if (object != this && ((kind >= kObjOption && kind <= kObjString) || kind == kObjLogMap))
            m_overlapCache.objects.push_back(object);
    }
    return m_overlapCache.objects;
}

}  // namespace vorncom
