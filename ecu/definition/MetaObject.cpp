/*
 * Supplies the default behaviour of definition objects on top of the operations a subclass must
 * provide. Reads of real values and texts start with getRaw and then convert; writes convert first
 * and end in setRaw. Address and size helpers build on dataRef and the site counts, while
 * interpolation reads breakpoints and table values through getReal. The const operations here
 * change no member except the cached number of decimal places.
 */
#include "ecu/definition/MetaObject.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace vorncom {

// The members are listed by hand, so a new field must be added here or clones lose it. The cached
// decimal places travel with their key, which lets a copy reuse them until the generation changes.
MetaObject::MetaObject(const MetaObject& other)
    : vorn::GuardedObject(other),
      m_firstInteger(other.m_firstInteger),
      m_mask(other.m_mask),
      m_maskInEffect(other.m_maskInEffect),
      m_shared(other.m_shared),
      m_decimalPlaces(other.m_decimalPlaces),
      m_decimalPlacesKey(other.m_decimalPlacesKey),
      m_enabled(other.m_enabled) {}

MetaObject::~MetaObject() = default;

int MetaObject::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<MetaObject>*>(&visitor)) return target->visit(*this);
    throw std::bad_cast();
}

EcuDataRef MetaObject::dataRef(const SiteIndex&, ICalibration*) const { return EcuDataRef{kNoEcuAddress, 1, 0}; }

void MetaObject::setUserScalar(MetaObject*) {}

MetaObject* MetaObject::axisChannel(int axisIndex, ICalibration* cal) const {
    const MetaObject* a = axis(axisIndex, cal);
    // An object that is its own axis would otherwise call itself here without end.
    if (!a || a == this) return nullptr;
    return a->axisChannel(0, cal);
}

void MetaObject::setName(const vorn::String&) {}

vorn::units::UnitID MetaObject::unit(ICalibration*) const { return vorn::units::UnitID(); }
vorn::units::UnitID MetaObject::nativeUnit() const { return vorn::units::UnitID(); }
vorn::String MetaObject::units(ICalibration* cal) const { return unit(cal).unit; }

void MetaObject::textToReal(Var& out, const vorn::String& text, const SiteIndex& site, bool* ok,
                            ICalibration* cal) const {
    // The conversion runs even when the text did not parse, so callers must check ok before they
    // use out.
    out = realFromRaw(textToRaw(text, site, ok, cal), site, cal);
}

void MetaObject::realToText(vorn::String& out, const Var& real, const SiteIndex& site, int mode,
                            ICalibration* cal) const {
    rawToText(out, rawFromReal(real, site, cal), site, mode, cal);
}

bool MetaObject::setReal(const Var& real, const SiteIndex& site, int mode, ICalibration* cal) const {
    // No number, no write: the scaling would make 0 (or a limit) of it.
    if (real.isUndefined() || real.isNaN()) return false;
    return setRaw(rawFromReal(real, site, cal), site, mode, cal);
}

bool MetaObject::setText(const vorn::String& text, const SiteIndex& site, int mode, ICalibration* cal) const {
    // Starting at false means that a textToRaw which never touches the flag counts as a failure,
    // and nothing is written.
    bool ok = false;
    const Var raw = textToRaw(text, site, &ok, cal);
    if (!ok) return false;
    return setRaw(raw, site, mode, cal);
}

void MetaObject::getReal(Var& out, const SiteIndex& site, uint8_t* status, ICalibration* cal) const {
    out = realFromRaw(getRaw(site, status, cal), site, cal);
}

void MetaObject::getText(vorn::String& out, const SiteIndex& site, uint8_t* status, ICalibration* cal) const {
    rawToText(out, getRaw(site, status, cal), site, -1, cal);
}

Var MetaObject::getReal(const SiteIndex& site) const {
    Var v;
    getReal(v, site, nullptr, nullptr);
    return v;
}

vorn::String MetaObject::getText(const SiteIndex& site) const {
    vorn::String text;
    getText(text, site, nullptr, nullptr);
    return text;
}

const vorn::String& MetaObject::oldName(int) const { return vorn::sharedEmptyString(); }
const vorn::String& MetaObject::getAttribute(const vorn::String&) const { return vorn::sharedEmptyString(); }

Var MetaObject::stepReal(const Var& real, int n, const SiteIndex&, ICalibration*) const { return real.step(n); }
Var MetaObject::realResolution(const Var&, const SiteIndex&, ICalibration*) const { return Var(uint32_t(1)); }

const Var& MetaObject::scaleFactor() const {
    // The method returns a reference, so the value has to outlive the call.
    static const Var one(1.0);
    return one;
}

const Var& MetaObject::scaleOffset() const {
    static const Var zero(0.0);
    return zero;
}

Var MetaObject::fromEcuRaw(const EcuRaw& raw) const {
    return Var::fromPayload(unsignedTypeOfSize(raw.length()), raw.value());
}

EcuRaw MetaObject::toEcuRaw(const Var& value) const {
    return EcuRaw(value.payload(), std::min(value.size(), EcuRaw::kMaxSize));
}

// The base class has no flag of its own: the answer comes from an axis whose class overrides this,
// and objects without axes end the recursion with false.
bool MetaObject::axisFlag(ICalibration* cal) const {
    for (int i = 0; i < axisCount(cal); ++i) {
        const MetaObject* a = axis(i, cal);
        if (a && a != this && a->axisFlag(cal)) return true;
    }
    return false;
}

void MetaObject::limits(Var* lower, Var* upper, ICalibration* cal) const {
    realLimits(lower, upper, SiteIndex::empty(), 1, cal);
}

EcuDataRef MetaObject::fullDataRef(ICalibration* cal) const {
    EcuDataRef ref = dataRef(SiteIndex::empty(), cal);
    // With no sites and a padding of 2 the total is -2, which would turn into a huge unsigned size
    // without the lower bound of 0.
    ref.size = static_cast<uint32_t>(std::max(totalByteSize(cal), 0));
    return ref;
}

// ---- sites and addresses ---------------------------------------------------

namespace {

// The sizes of up to three axes of an object, by their site counts.
Dimensions axisSizes(const MetaObject& object, ICalibration* cal) {
    Dimensions dims;
    const int n = std::min(object.axisCount(cal), SiteIndex::kMaxAxes);
    for (int i = 0; i < n; ++i) {
        const MetaObject* a = object.axis(i, cal);
        // A missing axis still takes its place with size 0, so that later sizes stay at their own
        // axis index.
        dims.push(a ? static_cast<uint32_t>(std::clamp<int64_t>(a->siteCount(cal), 0, UINT32_MAX)) : 0u);
    }
    return dims;
}

// Splits a running element number into one index per axis, the last axis changing fastest. For
// sizes 4 and 6, element 15 gives 15 % 6 = 3 on the last axis and 15 / 6 = 2 on the first. An axis
// of size 0 gets index 0 and is left out of the division.
void splitLastFastest(const Dimensions& dims, uint32_t element, SiteIndex& out) {
    out.setCount(dims.count());
    for (int axis = dims.count() - 1; axis >= 0; --axis) {
        const uint32_t size = dims.size(axis);
        out[axis] = size == 0 ? 0 : element % size;
        if (size != 0) element /= size;
    }
}

}  // namespace

void MetaObject::siteFromAddress(uint32_t address, SiteIndex& out, ICalibration* cal) const {
    // Cleared first, so each early return below leaves the empty site.
    out.clear();
    const EcuDataRef base = dataRef(SiteIndex::empty(), cal);
    if (base.address == kNoEcuAddress || address < base.address) return;
    // The padding belongs to the element before it: from base 0x1000 with size 2 and padding 2,
    // address 0x1006 gives 6 / 4 = element 1.
    const uint32_t stride = base.size + padding();
    if (stride == 0) return;
    splitLastFastest(axisSizes(*this, cal), (address - base.address) / stride, out);
}

void MetaObject::offsetToSite(uint32_t offset, SiteIndex& out, int, ICalibration* cal) const {
    const Dimensions dims = axisSizes(*this, cal);
    // Without axes out keeps what the caller put there, unlike in siteFromAddress.
    if (dims.count() == 0) return;
    splitLastFastest(dims, offset, out);
}

int MetaObject::totalByteSize(ICalibration* cal) const {
    const EcuDataRef ref = dataRef(SiteIndex::empty(), cal);
    const int64_t sites = std::min<int64_t>(siteCount(cal), INT32_MAX);
    // Padding lies between elements and not after the last: 3 sites of 2 bytes with padding 2 take
    // 3 * 4 - 2 = 10 bytes. Capping the sites beforehand keeps the product within 64 bits.
    const int64_t bytes = sites * int64_t(ref.size + padding()) - padding();
    return int(std::clamp<int64_t>(bytes, INT32_MIN, INT32_MAX));
}

bool MetaObject::isInRegion() const {
    const Vyn* definition = vyn();
    const EcuDataRef ref = dataRef();
    if (!definition || ref.address == kNoEcuAddress) return false;
    // Tests the start address alone, not the object's whole extent.
    return definition->anyRegionContains(ref.address);
}

bool MetaObject::isInUnsecurePage() const {
    const Vyn* definition = vyn();
    const EcuDataRef ref = dataRef();
    if (!definition || ref.address == kNoEcuAddress) return false;
    return definition->isInUnsecurePage(ref.address);
}

// ---- decimal places and widest text -----------------------------------------

double roundToSignificantDigits(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value)) return value;
    // The power of ten that brings the value below 1. For 0.012345 and 3 digits it is 0.1, the
    // shifted value is 123.45, and the result is 0.0123.
    const double scale = std::pow(10.0, std::floor(std::log10(std::fabs(value))) + 1);
    const double shifted = value / scale * std::pow(10.0, digits);
    return roundHalfAwayFromZero(shifted) / std::pow(10.0, digits) * scale;
}

int MetaObject::decimalPlacesKey(ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    return c ? c->generation() : 0;
}

int MetaObject::decimalPlaces(ICalibration* cal) const {
    const int key = decimalPlacesKey(cal);
    // One result is kept, for the latest key; a negative count means that nothing has been
    // computed yet.
    if (key != m_decimalPlacesKey || m_decimalPlaces < 0) {
        m_decimalPlaces = computeDecimalPlaces(cal);
        m_decimalPlacesKey = key;
    }
    return m_decimalPlaces;
}

namespace {

// The number of times (0 to 15) the factor is multiplied by 10 before its
// fraction is within 1e-7 of a whole number.
int fractionalDigits(double factor) {
    double x = std::fabs(factor);
    if (x == 0.0) return 0;
    for (int k = 0; k <= 15; ++k) {
        const double fraction = x - std::floor(x);
        // Both ends are tested because rounding noise can leave a whole number slightly below
        // itself, such as 2.9999999999 for 3.
        if (fraction < 1e-7 || 1.0 - fraction < 1e-7) return k;
        x *= 10.0;
    }
    return 16;
}

}  // namespace

int MetaObject::computeDecimalPlaces(ICalibration* cal) const {
    const DataType rawType = dataType(cal);
    // A floating raw type shows 2 decimals wherever the rules below arrive at 0.
    auto finish = [rawType](int result) { return result == 0 && isFloatingType(rawType) ? 2 : result; };
    if (!isFloatingPoint(cal)) return finish(0);
    const RationalFunction composed = userScaling(cal).compose(scaling());
    if (composed.isLinear()) {
        // A factor of 0.25 settles on 2 places here, while 0.0625 needs 4 and goes on to the
        // estimate from limits and step size.
        const int k = fractionalDigits(composed.A().toDouble());
        if (k >= 1 && k <= 3) return finish(k);
    }
    Var lower, upper;
    limits(&lower, &upper, cal);
    if (!lower.isFloating() && !upper.isFloating()) return finish(0);
    const double magnitude = std::max(std::fabs(lower.toDouble()), std::fabs(upper.toDouble()));
    const double logarithm = std::log10(magnitude);
    const int r = std::isfinite(logarithm) ? static_cast<int>(std::trunc(logarithm)) : -1;
    // Larger ranges get fewer decimals: a magnitude of 0.05 allows 3, 50 allows 2, 250 allows 1
    // and 6500 none. A zero or infinite magnitude has no finite logarithm and allows 3.
    const int cap = r < 0 ? 3 : (r <= 1 ? 2 : (r == 2 ? 1 : 0));

    SiteIndex first;
    // The site needs one index per axis to name the first element.
    for (int i = 0; i < std::min(axisCount(cal), SiteIndex::kMaxAxes); ++i) first.push(0);
    const Var raw0 = Var::fromPayload(rawType, 0);
    const Var r0 = realFromRaw(raw0, first, cal);
    const Var r1 = realFromRaw(stepRaw(raw0, 1, first, cal), first, cal);
    if (r0 == r1) return finish(cap);
    // The real size of one raw step, measured by converting raw 0 and its successor, since the
    // scaling need not be a plain factor.
    const double w = roundToSignificantDigits(std::fabs(r1.toDouble() - r0.toDouble()), 3);
    int e;
    // fmod, not an integer cast: a step past 2^63 would overflow the cast.
    if (w > 1 && std::fmod(std::ceil(2 * w), 2.0) == 1.0) {
        // A step such as 1.5, where 2 * w rounds up to the odd number 3, needs one decimal.
        e = -1;
    } else {
        e = static_cast<int>(std::floor(std::log10(w)));
        if (e < 0) {
            const double c = std::pow(10.0, -e);
            const double b = c * w;
            // A step above 5 in its leading decimal place counts as the next power of ten: 0.06
            // becomes 0.1 and needs one decimal, while 0.02 stays and needs two.
            const double v = b > 5 ? 10.0 / c : w;
            e = static_cast<int>(std::floor(std::log10(v)));
        }
    }
    return finish(e < 0 ? std::min(-e, cap) : 0);
}

void MetaObject::widestText(vorn::String& out, int mode, ICalibration* cal) const {
    Var lower, upper;
    realLimits(&lower, &upper, SiteIndex::empty(), 0, cal);
    // On equal magnitudes the lower limit is taken, so a range of -100 to 100 is measured with its
    // minus sign.
    const Var& pick = std::fabs(lower.toDouble()) < std::fabs(upper.toDouble()) ? upper : lower;
    const Var raw = rawFromReal(pick, SiteIndex::empty(), nullptr);
    rawToText(out, raw, SiteIndex::empty(), mode, cal);
}

// ---- axis position and interpolated output ---------------------------------

double MetaObject::axisPosition(int axisIndex, ICalibration* cal) const {
    const MetaObject* a = axis(axisIndex, cal);
    const MetaObject* channel = a ? a->axisChannel(0, cal) : nullptr;
    if (!a || !channel) return 0.0;
    Var value;
    channel->getReal(value, SiteIndex::empty(), nullptr, cal);
    const double x = value.toDouble();
    const int n = intSites(a->siteCount(cal));
    if (n < 2) return 0.0;
    auto breakpoint = [&](int i) {
        Var b;
        a->getReal(b, SiteIndex{uint32_t(i)}, nullptr, cal);
        return b.toDouble();
    };
    const double b0 = breakpoint(0), b1 = breakpoint(1);
    if (b0 == b1) return 0.0;
    // The first two breakpoints decide the direction for the whole axis; the second half of the
    // method mirrors this one for falling breakpoints.
    if (b1 > b0) {
        if (x < b0) return 0.0;
        double bi = b0;
        for (int i = 0; i + 1 < n; ++i) {
            const double next = i == 0 ? b1 : breakpoint(i + 1);
            // With breakpoints 0, 10 and 30, an input of 15 lies a quarter into the second
            // interval and gives 1 + 5 / 20 = 1.25.
            if (x < next) return next == bi ? double(i) : i + (x - bi) / (next - bi);
            bi = next;
        }
        // Inputs at or past the last breakpoint stay on the last site.
        return double(n - 1);
    }
    if (x > b0) return 0.0;
    double bi = b0;
    for (int i = 0; i + 1 < n; ++i) {
        const double next = i == 0 ? b1 : breakpoint(i + 1);
        // With breakpoints 30, 10 and 0, an input of 15 gives 0 + 15 / 20 = 0.75.
        if (x > next) return next == bi ? double(i) : i + (bi - x) / (bi - next);
        bi = next;
    }
    return double(n - 1);
}

Var MetaObject::interpolatedValue(double position, ICalibration* cal) const {
    const int last = int(std::clamp<int64_t>(siteCount(cal) - 1, 0, INT32_MAX));
    const int lo = std::clamp(static_cast<int>(std::trunc(position)), 0, last);
    const double f = position - lo;
    // At the last site both ends are the same element, so the fraction has no effect.
    const int hi = std::min(lo + 1, last);
    Var r0, r1;
    getReal(r0, SiteIndex{uint32_t(lo)}, nullptr, cal);
    getReal(r1, SiteIndex{uint32_t(hi)}, nullptr, cal);
    const double a = r0.toDouble(), b = r1.toDouble();
    return Var(a + (b - a) * f);
}

Var MetaObject::interpolatedValue(double px, double py, ICalibration* cal) const {
    auto clampAxis = [&](int axisIndex, double p, int& i0, int& i1) {
        i0 = std::max(static_cast<int>(std::trunc(p)), 0);
        const MetaObject* a = axis(axisIndex, cal);
        if (!a) {
            // Equal indexes switch off interpolation along a missing axis.
            i1 = i0;
            return;
        }
        const int size = intSites(a->siteCount(cal));
        i0 = std::min(i0, std::max(size - 1, 0));
        i1 = i0 + 1 < size ? i0 + 1 : i0;
    };
    int x0, x1, y0, y1;
    clampAxis(0, px, x0, x1);
    clampAxis(1, py, y0, y1);
    const double fx = px - x0, fy = py - y0;
    auto at = [&](int x, int y) {
        Var v;
        getReal(v, SiteIndex{uint32_t(x), uint32_t(y)}, nullptr, cal);
        return v.toDouble();
    };
    const double A = at(x0, y0), B = at(x0, y1), C = at(x1, y0), D = at(x1, y1);
    // With corners A = 0, B = 10, C = 20, D = 50 and both fractions 0.5, the terms are 0 + 10 + 5
    // + 5 = 20, the mean of the four.
    return Var(A + (C - A) * fx + (B - A) * fy + (D - C - B + A) * fx * fy);
}

Var MetaObject::outputValue(ICalibration* cal) const {
    switch (axisCount(cal)) {
    case 0: {
        Var v;
        getReal(v, SiteIndex::empty(), nullptr, cal);
        return v;
    }
    case 1: return interpolatedValue(axisPosition(0, cal), cal);
    case 2: return interpolatedValue(axisPosition(0, cal), axisPosition(1, cal), cal);
    default: return Var();
    }
}

// ---- change records --------------------------------------------------------

bool dataRefOverlapsAny(const MetaObject& object, const std::vector<ChangeDetail>& changes) {
    // Passes the range of all elements, so a change to a later site counts as well as one to the
    // first.
    return dataRefOverlapsAny(object.fullDataRef(), changes);
}

}  // namespace vorncom
