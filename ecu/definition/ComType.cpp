/*
 * Converts one scaled quantity between its raw form, its real value and text, and derives its
 * limits. realFromRaw and rawFromReal run routines specialised for the scale kind, mask, user
 * scalar, rounding and raw class; the chosen pair is kept until a setter or a new definition
 * revision clears it. A calibration other than the bound one takes the general routines, which
 * decide everything per call. Text, limits and stepping build on these conversions, so a field
 * that affects the choice of routine must be changed together with resetConverters.
 */
#include "ecu/definition/ComType.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorncom {

namespace {

using Kind = ComType::ScaleKind;
using Class = ComType::RawClass;

// The inverse of these kinds comes from a lookup, so finishRealToRaw neither rounds it nor cuts
// negative results at zero.
bool scalesWithoutRawClass(Kind kind) { return kind == Kind::InverseLookup || kind == Kind::FunctionTable; }

// The tables of the specialised routines, one entry per combination.
template <bool Masked, bool UserScalar, bool Round, std::size_t... I>
constexpr std::array<ComType::RawToRealRoutine, ComType::kScaleKinds> rawToRealRow(std::index_sequence<I...>) {
    return {&ComType::rawToRealRoutine<Masked, static_cast<Kind>(I), UserScalar, Round>...};
}

template <bool UserScalar, Class RawClass, std::size_t... I>
constexpr std::array<ComType::RealToRawRoutine, ComType::kScaleKinds> realToRawRow(std::index_sequence<I...>) {
    // The inverse-lookup and function-table kinds have no raw-class
    // variants: every row names their one routine.
    return {(scalesWithoutRawClass(static_cast<Kind>(I))
                 ? &ComType::realToRawRoutine<static_cast<Kind>(I), UserScalar, Class::Floating>
                 : &ComType::realToRawRoutine<static_cast<Kind>(I), UserScalar, RawClass>)...};
}

using Kinds = std::make_index_sequence<ComType::kScaleKinds>;

// [masked][user scalar][round][kind]
const std::array<ComType::RawToRealRoutine, ComType::kScaleKinds> kRawToReal[2][2][2] = {
    {{rawToRealRow<false, false, false>(Kinds{}), rawToRealRow<false, false, true>(Kinds{})},
     {rawToRealRow<false, true, false>(Kinds{}), rawToRealRow<false, true, true>(Kinds{})}},
    {{rawToRealRow<true, false, false>(Kinds{}), rawToRealRow<true, false, true>(Kinds{})},
     {rawToRealRow<true, true, false>(Kinds{}), rawToRealRow<true, true, true>(Kinds{})}},
};

// [user scalar][raw class][kind]
const std::array<ComType::RealToRawRoutine, ComType::kScaleKinds> kRealToRaw[2][3] = {
    {realToRawRow<false, Class::Floating>(Kinds{}), realToRawRow<false, Class::Signed>(Kinds{}),
     realToRawRow<false, Class::Unsigned>(Kinds{})},
    {realToRawRow<true, Class::Floating>(Kinds{}), realToRawRow<true, Class::Signed>(Kinds{}),
     realToRawRow<true, Class::Unsigned>(Kinds{})},
};

// Looks at the stored bits. A divisor with a zero payload counts as not set.
bool isZeroPayload(const Var& v) { return v.payload() == 0; }

// The value adapted from one element width to another, as the axis source
// of an inverse-lookup table stores it: a narrower element takes the value
// shifted up, a wider one shifted down; floating values stay.
Var adaptWidth(const Var& value, int fromBytes, int toBytes) {
    // Going from one byte to two shifts up by 8 bits; going from four bytes to one shifts down by
    // 24 and drops the low bits.
    if (value.isFloating() || fromBytes == toBytes) return value;
    if (fromBytes < toBytes) return value.shiftLeft(8 * (toBytes - fromBytes));
    return value.shiftRight(8 * (fromBytes - toBytes));
}

vorn::String decimalText(const Var& real) {
    // A floating value becomes an integer after rounding so that no fraction is printed: 2.5 reads
    // "3".
    Var r = roundHalfAwayFromZero(real);
    if (r.isFloating()) r.convertTo(kTypeInt64);
    return r.toString(10);
}

}  // namespace

ComType::ComType(Vyn* definition) : EcuObject(definition) {}
ComType::ComType(Vyn* definition, const vorn::String& name, const EcuDataRef& ref)
    : EcuObject(definition, name, ref) {}
ComType::ComType(const ComType& other) = default;
ComType::~ComType() = default;

int ComType::accept(vorn::Visitor& visitor) {
    // A visitor without a handler for this type is offered the object as its base type.
    if (auto* target = dynamic_cast<vorn::VTarget<ComType>*>(&visitor)) return target->visit(*this);
    return EcuObject::accept(visitor);
}

// ---- the converter cache ---------------------------------------------------

uint64_t ComType::elementValueMask() const {
    const int size = elementSize();
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for eight bytes. A
    // two-byte element gives 0xFFFF.
    return size >= 8 ? ~uint64_t(0) : ((uint64_t(1) << (8 * size)) - 1);
}

// Unsigned enumerated values are cut to the element's width before scaling, so stray upper bits
// cannot spoil the key.
bool ComType::usesMaskedFamily() const { return m_enumerationIndex >= 0 && !isSigned(); }

ComType::ScaleKind ComType::scaleKind(ICalibration* cal) const {
    // The order of the tests sets the precedence: a lookup beats a function table, which beats the
    // reciprocal, and the divisor counts for linear scaling alone. The float kinds need both
    // multiplier and offset floating, because they compute on the double copies.
    if (isInvertLookup(cal)) return Kind::InverseLookup;
    if (m_functionTable) return Kind::FunctionTable;
    if (m_reciprocal) return m_m.isFloating() && m_c.isFloating() ? Kind::ReciprocalFloat : Kind::Reciprocal;
    // The offset has to be zero here because neither of these kinds adds it in scaleForward.
    if (m_mDouble == 1.0 && m_c == Var(0)) return isZeroPayload(m_divisor) ? Kind::Identity : Kind::DivisorOnly;
    if (!isZeroPayload(m_divisor)) return Kind::LinearDivisor;
    return m_m.isFloating() && m_c.isFloating() ? Kind::LinearFloat : Kind::Linear;
}

ComType::RawClass ComType::rawClass(ICalibration* cal) const {
    // The floating test comes first; sign matters just for integer types, where it decides whether
    // negative results are cut at zero.
    if (isFloatingType(dataType(cal))) return Class::Floating;
    return isSigned(cal) ? Class::Signed : Class::Unsigned;
}

void ComType::resetConverters() const {
    // Null pointers make the next conversion through the bound calibration choose its routines
    // again.
    m_rawToReal = nullptr;
    m_realToRaw = nullptr;
}

void ComType::checkConverterStamp(ICalibration* use) const {
    if (!use) return;
    // The calibration's own definition is preferred to this object's. A changed revision may have
    // altered the user scalar or the scaling, so routines chosen under the old one are dropped.
    // Without a calibration there is nothing to compare and the routines stay.
    const Vyn* definition = use->vyn() ? use->vyn() : vyn();
    const int stamp = definition ? definition->revision() : 0;
    if (stamp == m_converterStamp) return;
    m_converterStamp = stamp;
    resetConverters();
}

void ComType::selectConverters(ICalibration* bound) const {
    resetConverters();
    const Kind kind = scaleKind(bound);
    const bool masked = usesMaskedFamily();
    // The masked routines read this member instead of working the mask out for each value, so it
    // has to be set before they run.
    if (masked) m_elementMask = elementValueMask();
    const bool userScalar = enabledUserScalar(bound) != nullptr;
    // Leaves both pointers null, which sends the callers to the general routines, when an enabled
    // user scalar is found but not held in the cache the routines read.
    if (userScalar && !m_activeUserScalar) return;
    const bool round = !isFloatingPoint(bound);
    m_rawToReal = kRawToReal[masked][userScalar][round][std::size_t(kind)];
    // The first indices must follow the nesting of the tables: the raw-class rows are ordered
    // floating, signed, unsigned, as the enumerators have to be.
    m_realToRaw = kRealToRaw[userScalar][std::size_t(rawClass(bound))][std::size_t(kind)];
}

Var ComType::realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const {
    // The routines expect the element's own type; masking and width changes work on that payload.
    const Var r = raw.convertedTo(dataType(cal));
    ICalibration* bound = calibration();
    ICalibration* use = cal ? cal : bound;
    checkConverterStamp(use);
    if (m_rawToReal) {
        // The cached routine was picked from the bound calibration's properties, so another
        // calibration cannot use it.
        if (cal && cal != bound) return generalRawToReal(r, site, cal);
        if (bound) return (this->*m_rawToReal)(r, site, bound);
    }
    // First use since a reset: choose, then run. The general path below remains for a call without
    // any calibration, for a foreign one and for a selection that left the pointers null.
    if (use && use == bound) {
        selectConverters(bound);
        if (m_rawToReal) return (this->*m_rawToReal)(r, site, bound);
    }
    return generalRawToReal(r, site, cal);
}

Var ComType::unroundedRealFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const {
    // Follows generalRawToReal but leaves out the last rounding. With multiplier 0.25 on a
    // quantity that is not floating, raw 9 gives 2.25 here and 2 from realFromRaw.
    Var r = raw.convertedTo(dataType(cal));
    if (usesMaskedFamily()) r.setPayload(r.payload() & elementValueMask());
    Var result = scaleForward(scaleKind(cal), r, cal);
    if (const MetaObject* us = enabledUserScalar(cal)) result = us->realFromRaw(result, site, cal);
    return result;
}

Var ComType::rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const {
    // Takes the same path as realFromRaw. The real value is not converted beforehand;
    // finishRealToRaw brings the result into the raw type's range at the end.
    ICalibration* bound = calibration();
    ICalibration* use = cal ? cal : bound;
    checkConverterStamp(use);
    if (m_realToRaw) {
        if (cal && cal != bound) return generalRealToRaw(real, site, cal);
        if (bound) return (this->*m_realToRaw)(real, site, bound);
    }
    if (use && use == bound) {
        selectConverters(bound);
        if (m_realToRaw) return (this->*m_realToRaw)(real, site, bound);
    }
    return generalRealToRaw(real, site, cal);
}

template <bool Masked, ComType::ScaleKind K, bool UserScalar, bool Round>
Var ComType::rawToRealRoutine(const Var& raw, const SiteIndex& site, ICalibration* cal) const {
    Var r = raw;
    // The mask comes before the scaling and the rounding after the user scalar; another order
    // would scale stray bits or round an intermediate value.
    if constexpr (Masked) r.setPayload(r.payload() & m_elementMask);
    Var result = scaleForward(K, r, cal);
    if constexpr (UserScalar) {
        // Whether the scalar is enabled was settled when the routine was chosen. If none can be
        // found any more, the value passes on without it.
        if (const MetaObject* us = routineUserScalar(cal)) result = us->realFromRaw(result, site, cal);
    }
    if constexpr (Round) result = roundHalfAwayFromZero(result);
    return result;
}

template <ComType::ScaleKind K, bool UserScalar, ComType::RawClass C>
Var ComType::realToRawRoutine(const Var& real, const SiteIndex& site, ICalibration* cal) const {
    Var v = real;
    if constexpr (UserScalar) {
        // Undoes the steps in reverse: the user scalar was applied last on the way to real, so it
        // is removed first.
        if (const MetaObject* us = routineUserScalar(cal)) v = us->rawFromReal(v, site, cal);
    }
    return finishRealToRaw(K, C, v, cal);
}

Var ComType::generalRawToReal(const Var& raw, const SiteIndex& site, ICalibration* cal) const {
    // Has to keep the same steps in the same order as rawToRealRoutine, since realFromRaw may use
    // either for the same value.
    Var r = raw;
    if (usesMaskedFamily()) r.setPayload(r.payload() & elementValueMask());
    Var result = scaleForward(scaleKind(cal), r, cal);
    if (const MetaObject* us = enabledUserScalar(cal)) result = us->realFromRaw(result, site, cal);
    if (!isFloatingPoint(cal)) result = roundHalfAwayFromZero(result);
    return result;
}

Var ComType::generalRealToRaw(const Var& real, const SiteIndex& site, ICalibration* cal) const {
    // The counterpart of realToRawRoutine, with the kind and raw class worked out for the given
    // calibration.
    Var v = real;
    if (const MetaObject* us = enabledUserScalar(cal)) v = us->rawFromReal(v, site, cal);
    return finishRealToRaw(scaleKind(cal), rawClass(cal), v, cal);
}

Var ComType::scaleForward(ScaleKind kind, const Var& raw, ICalibration* cal) const {
    // An undefined result means that no real value exists, which rawToText shows as "Error". For a
    // linear kind with multiplier 0.5 and offset -40, raw 100 gives 10; for a reciprocal with
    // multiplier 1000 and offset 0, raw 4 gives 250 and raw 0 is undefined.
    switch (kind) {
    case Kind::InverseLookup: {
        const MetaObject* source = axisSource(cal);
        if (!source) return Var();
        // The source's scaling expects values of its own element size, so the raw value is shifted
        // to that width first; finishRealToRaw shifts back.
        const Var adapted = adaptWidth(raw, elementSize(), static_cast<int>(source->dataRef().size));
        return source->realFromRaw(adapted, SiteIndex::empty(), cal);
    }
    case Kind::FunctionTable: return m_functionTable->lookup(raw);
    case Kind::ReciprocalFloat: {
        const double divisor = raw.toDouble() + m_cDouble;
        if (divisor == 0.0) return Var();
        return Var(m_mDouble / divisor);
    }
    case Kind::Reciprocal: {
        const Var t = raw + m_c;
        if (isZeroPayload(t)) return Var();
        return m_m / t;
    }
    case Kind::Identity: return raw;
    case Kind::DivisorOnly: return raw / m_divisor;
    // The offset is added after the division, so the inverse has to subtract it before multiplying
    // by the divisor.
    case Kind::LinearDivisor: return m_m * raw / m_divisor + m_c;
    case Kind::LinearFloat: return Var(m_mDouble * raw.toDouble() + m_cDouble);
    case Kind::Linear: return m_m * raw + m_c;
    }
    return Var();
}

Var ComType::finishRealToRaw(ScaleKind kind, RawClass rawClass, const Var& v, ICalibration* cal) const {
    Var w;
    switch (kind) {
    case Kind::InverseLookup: {
        const MetaObject* source = axisSource(cal);
        if (!source) {
            // Without a source the raw result is a zero of the element's type, whereas the forward
            // direction returns undefined.
            w = Var::fromPayload(dataType(cal), 0);
        } else {
            w = source->rawFromReal(v, SiteIndex::empty(), calibration());
            w = adaptWidth(w, static_cast<int>(source->dataRef().size), elementSize());
        }
        break;
    }
    case Kind::FunctionTable: w = m_functionTable->lookupInverse(v); break;
    case Kind::ReciprocalFloat: {
        const double d = v.toDouble();
        // No finite raw value gives a real 0 under a reciprocal, so the result is undefined
        // instead of a division by zero.
        w = d == 0.0 ? Var() : Var(m_mDouble / d - m_cDouble);
        break;
    }
    case Kind::Reciprocal: w = isZeroPayload(v) ? Var() : m_m / v - m_c; break;
    case Kind::Identity: w = v; break;
    // scaleKind picks this kind for a zero offset, so the subtraction does not change the number.
    case Kind::DivisorOnly: w = (v - m_c) * m_divisor; break;
    case Kind::LinearDivisor: w = (v - m_c) * m_divisor / m_m; break;
    case Kind::LinearFloat: w = Var((v.toDouble() - m_cDouble) / m_mDouble); break;
    case Kind::Linear: w = (v - m_c) / m_m; break;
    }
    if (!scalesWithoutRawClass(kind) && rawClass != Class::Floating) {
        // Negative results go to 0 before rounding, so an unsigned element is not handed a value
        // such as -3.
        if (rawClass == Class::Unsigned && w < Var(uint32_t(0))) w = Var(uint32_t(0));
        // Division often lands just beside the intended integer; rounding makes 99.9999 the raw
        // value 100 instead of letting it be cut to 99.
        w = roundHalfAwayFromZero(w);
    }
    // The range limit needs the whole value, so the mask is applied last.
    w = clampToType(w, cal);
    return applyElementMask(w);
}

// ---- user scalars ------------------------------------------------------------

MetaObject* ComType::activeUserScalar(ICalibration*) const {
    // An explicitly set scalar wins over the index. An empty cache is not remembered as an answer,
    // so a failed search is repeated on the next call.
    if (MetaObject* cached = m_activeUserScalar.get()) return cached;
    MetaObject* found = nullptr;
    if (MetaObject* own = m_explicitUserScalar.get())
        found = own;
    else if (m_userScalarIndex >= 0 && vyn())
        found = vyn()->userScalars().at(m_userScalarIndex);
    m_activeUserScalar = found;
    return found;
}

const MetaObject* ComType::enabledUserScalar(ICalibration* cal) const {
    const MetaObject* us = activeUserScalar(cal);
    // A disabled scalar counts as none, so callers fall back to this object's own unit, format and
    // scaling.
    return us && us->isEnabled() ? us : nullptr;
}

const MetaObject* ComType::routineUserScalar(ICalibration* cal) const {
    // Skips the enabled test of enabledUserScalar, because the routine calling it was selected for
    // an enabled scalar.
    if (const MetaObject* us = m_activeUserScalar.get()) return us;
    return activeUserScalar(cal);
}

void ComType::setUserScalar(MetaObject* userScalar) {
    resetConverters();
    m_explicitUserScalar = userScalar;
    // activeUserScalar returns the cached pointer first, so a stale one would hide the new scalar.
    // Passing null makes the index count again.
    m_activeUserScalar.reset();
}

void ComType::resetUserScalarBinding() {
    m_explicitUserScalar.reset();
    m_activeUserScalar.reset();
    // Limits are real values that went through the old scalar, so they are dropped too. The stored
    // index stays and is looked up again on demand.
    invalidateCache();
}

RationalFunction ComType::userScaling(ICalibration* cal) const {
    const MetaObject* us = enabledUserScalar(cal);
    return us ? us->userScaling(cal) : RationalFunction();
}

RationalFunction ComType::scaling() const {
    return m_reciprocal ? RationalFunction::reciprocal(m_m, m_c) : RationalFunction(m_m, m_c);
}

vorn::units::UnitID ComType::unit(ICalibration* cal) const {
    if (const MetaObject* us = enabledUserScalar(cal)) return us->unit(cal);
    return m_units;
}

bool ComType::isFloatingPoint(ICalibration* cal) const {
    // Enumerations and bits count as not floating, whatever a user scalar says. The answer also
    // decides whether realFromRaw rounds.
    if (m_enumerationIndex >= 0 || isBit(cal)) return false;
    if (const MetaObject* us = enabledUserScalar(cal)) return us->isFloatingPoint(cal);
    return m_floatingPoint;
}

bool ComType::isLinear(ICalibration* cal) const {
    // The limit methods use this to decide whether one site is enough. The object's own scaling
    // does not depend on the site, so without a user scalar the answer is true.
    if (const MetaObject* us = enabledUserScalar(cal)) return us->isLinear(cal);
    return true;
}

void ComType::formatString(vorn::String& out, ICalibration* cal) const {
    if (const MetaObject* us = enabledUserScalar(cal)) {
        us->formatString(out, cal);
        // A user scalar without a format text leaves the choice to this object's own text.
        if (!out.isEmpty()) return;
    }
    out = m_formatText;
}

// ---- texts -----------------------------------------------------------------

void ComType::formatWithUserScalar(vorn::String& out, const Var& real, const MetaObject& us, int decimals,
                                   const SiteIndex& site, ICalibration* cal) const {
    // The scalar's format comes first, then this object's, then a number of decimals if the scalar
    // is floating, and last a rounded integer.
    vorn::String format;
    us.formatString(format, cal);
    if (!format.isEmpty()) {
        out = NumberFormat(format).format(real);
        return;
    }
    if (m_numberFormat) {
        out = m_numberFormat->format(real);
        return;
    }
    if (us.isFloatingPoint(cal)) {
        formatFloatingReal(out, real, decimals, site, cal);
        return;
    }
    out = decimalText(real);
}

void ComType::rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int decimals,
                        ICalibration* cal) const {
    if (m_enumerationIndex >= 0) {
        const MetaObject* e = enumerationObject(cal);
        if (!e) throw vorn::InternalException(vorn::String(L"Invalid enumeration pointer"));
        Var key;
        // Depending on the definition, enumeration keys are raw values or scaled ones. Raw keys
        // take the enumeration's type when that is floating, so both sides compare in the same
        // type.
        if (vyn() && vyn()->enumerationKeysAreRaw()) {
            key = raw;
            const DataType firstKeyType = e->dataType(cal);
            if (isFloatingType(firstKeyType)) key.convertTo(firstKeyType);
        } else {
            key = realFromRaw(raw, SiteIndex::empty(), cal);
        }
        e->rawToText(out, key, SiteIndex::empty(), -1, cal);
        return;
    }
    if (m_isCommCode) {
        if (raw.payload() == 0) {
            out = vorn::tr("Not Set");
            return;
        }
        const int size = std::clamp(elementSize(), 1, 8);
        Var code = raw.convertedTo(unsignedTypeOfSize(size));
        // A code of one byte or of more than four is read as a four-byte code.
        const int width = size >= 2 && size <= 4 ? size : 4;
        // Two-byte codes from 0x7F00 up are shown in hexadecimal without asking whether they are
        // literal.
        const bool literalRange = width == 2 && code.payload() >= 0x7F00;
        code = Var::fromPayload(kTypeCommCodeBit | width, code.payload());
        if (literalRange || code.toEcuComCode().isLiteral()) {
            out = raw.convertedTo(unsignedTypeOfSize(size)).toString(16);
            return;
        }
        // The comm-code resolver names the objects a code covers; without a
        // match the value is shown as a number below.
    }
    const Var r = realFromRaw(raw, site, cal);
    if (r.isUndefined()) {
        out = vorn::String(L"Error");
        return;
    }
    if (const MetaObject* us = enabledUserScalar(cal)) {
        formatWithUserScalar(out, r, *us, decimals, site, cal);
        return;
    }
    if (m_numberFormat) {
        out = m_numberFormat->format(r);
        return;
    }
    if (isFloatingPoint(cal)) {
        formatFloatingReal(out, r, decimals, site, cal);
        return;
    }
    if (isBit(cal)) {
        bool on = raw.payload() != 0;
        // A negative multiplier inverts the display: with multiplier -1, raw 0 reads as ON.
        if (m_m < Var(0)) on = !on;
        out = on ? vorn::tr("ON") : vorn::tr("OFF");
        return;
    }
    switch (m_styleCode) {
    case 0: out = decimalText(r); return;
    case 1:
    case 2: {
        Var v = r;
        // For integer elements the digits are taken from an unsigned value of the element's size;
        // floating elements keep the real value as it is.
        if (!isFloatingType(dataType(cal))) {
            v = roundHalfAwayFromZero(v);
            v.convertTo(unsignedTypeOfSize(std::clamp(elementSize(), 1, 8)));
        }
        out = v.toString(m_styleCode == 1 ? 16 : 2);
        return;
    }
    default: out = vorn::String(L"Error"); return;
    }
}

void ComType::formatFloatingReal(vorn::String& out, const Var& r, int decimals, const SiteIndex& site,
                                 ICalibration* cal) const {
    // Decimals of -1 mean that the caller made no choice; the object's own format applies just
    // then, so an explicit number of decimals overrides it.
    if (decimals == -1 && m_numberFormat) {
        out = m_numberFormat->format(r);
        return;
    }
    if (!r.isFloating()) {
        out = r.toString(10);
        return;
    }
    if (decimals == -1 && objectId() == kObjOption) {
        // An option derives its decimals from the distance to its neighbouring raw values, so that
        // one step shows in the text.
        const Var raw = rawFromReal(r, site, cal);
        const double value = r.toDouble();
        const double below = realFromRaw(stepRaw(raw, -1, site, cal), site, cal).toDouble();
        const double above = realFromRaw(stepRaw(raw, 1, site, cal), site, cal).toDouble();
        double step = -1;
        for (double d : {value - below, above - value})
            if (d > 0 && (step < 0 || d < step)) step = d;
        if (step >= 10) {
            decimals = 0;
        } else if (step > 0) {
            const std::wstring text = vorn::formatDouble(step, 'f', 8).ToStdWstring();
            const std::size_t point = text.find(L'.');
            decimals = 0;
            if (point != std::wstring::npos)
                for (std::size_t i = point + 1; i < text.size(); ++i)
                    if (text[i] != L'0') {
                        decimals = static_cast<int>(i - point);
                        break;
                    }
            // Steps of 1 or more get one decimal at most, so 1.05 shows one place instead of two.
            if (step >= 1) decimals = std::min(decimals, 1);
        }
    }
    if (decimals == -1) decimals = decimalPlaces(cal);
    // A negative number of decimals is raised to 0 before formatting.
    out = vorn::formatDouble(r.toDouble(), 'f', std::max(decimals, 0));
}

Var ComType::textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const {
    if (ok) *ok = true;
    if (m_enumerationIndex >= 0) {
        const MetaObject* e = enumerationObject(cal);
        if (!e) throw vorn::InternalException(vorn::String(L"invalid enumeration pointer"));
        bool found = true;
        Var k = e->textToRaw(text, SiteIndex::empty(), &found, cal);
        if (ok) *ok = found;
        // Raw keys are stored without going through the scaling; a floating key is rounded first
        // unless the quantity itself is floating.
        if (vyn() && vyn()->enumerationKeysAreRaw()) {
            if (k.isFloating() && !m_floatingPoint) k = roundHalfAwayFromZero(k);
            k.convertTo(dataType(cal));
            return k;
        }
        // A key for an unsigned element loses the bits beyond the element's width before it is
        // scaled back.
        if (!isSigned(cal)) k.setPayload(k.payload() & elementValueMask());
        return rawFromReal(k, SiteIndex::empty(), cal);
    }
    if (isBit(cal)) {
        const DataType rawType = dataType(cal);
        if (text.isEmpty()) {
            // Nothing to write: an empty text sets no value.
            if (ok) *ok = false;
            return Var();
        }
        const wchar_t first = text[0];
        // The translated "off" or a first letter N, n or 0 clears the bit; other non-empty text
        // sets it.
        const bool clear = text.CmpNoCase(vorn::tr("off")) == 0 || first == L'N' || first == L'n' || first == L'0';
        if (rawType == kTypeBool) return Var(!clear);
        const DataType resultType = unsignedTypeOfSize(std::clamp(elementSize(), 1, 8));
        // Setting writes the whole mask, so a bit masked with 0x08 yields 8 and not 1.
        return Var::fromPayload(resultType, clear ? 0 : mask());
    }
    if (m_isCommCode && vyn()) {
        // An object's name is tried before the text is read as a number, so a name made of digits
        // selects the object.
        if (const VynItem* target = vyn()->findObjectByName(text)) {
            try {
                const EcuComCode code = EcuComCode::fromDataRef(target->dataRef());
                return Var::fromComCode(code, std::clamp(elementSize(), 2, 4));
            } catch (const std::domain_error&) {
                // A target of no representable size: read the text as a number.
            }
        }
    }
    // The text a person typed or a script or client gave: only a text that
    // is wholly a number writes it.
    const int base = vorn::numberBase(text);
    if (base == 2 || base == 16) {
        bool read = false;
        const uint64_t value = vorn::fromWholeString<uint64_t>(text, &read, -1);
        if (read) {
            const Var typed = Var::fromPayload(dataType(cal), value);
            // With style 0, hexadecimal and binary text is the raw value itself; with other styles
            // it is a real value. Under multiplier 0.5 and style 0, hexadecimal 14 stores raw 20,
            // whereas decimal 20 stores raw 40.
            if (m_styleCode == 0) return typed;
            return rawFromReal(typed, site, cal);
        }
    }
    bool read = false;
    const double number = vorn::fromWholeString<double>(text, &read);
    // The undefined result together with the cleared flag tells the caller to write nothing.
    if (!read || text.isEmpty()) {
        if (ok) *ok = false;
        return Var();
    }
    return rawFromReal(Var(number), site, cal);
}

void ComType::realToText(vorn::String& out, const Var& real, const SiteIndex& site, int decimals,
                         ICalibration* cal) const {
    // Plain numbers are formatted directly, without a trip through raw that would snap them to the
    // nearest step: with steps of 0.1, 2.34 would turn into 2.3.
    if (m_enumerationIndex < 0 && !m_isCommCode && real.isDefined()) {
        if (const MetaObject* us = enabledUserScalar(cal)) {
            formatWithUserScalar(out, real, *us, decimals, site, cal);
            return;
        }
        if (m_numberFormat) {
            out = m_numberFormat->format(real);
            return;
        }
        if (isFloatingPoint(cal)) {
            formatFloatingReal(out, real, decimals, site, cal);
            return;
        }
    }
    // Enumerations, comm codes, undefined values, bits and integer styles are shown as they would
    // be stored.
    rawToText(out, rawFromReal(real, site, cal), site, decimals, cal);
}

int ComType::decimalPlaces(ICalibration* cal) const {
    // The order matches the display: a number format decides first and a bit needs no decimals.
    if (m_numberFormat) return m_numberFormat->decimals();
    if (isBit(cal)) return 0;
    return MetaObject::decimalPlaces(cal);
}

void ComType::widestText(vorn::String& out, int mode, ICalibration* cal) const {
    if (const MetaObject* e = m_enumerationIndex >= 0 ? enumerationObject(cal) : nullptr) {
        e->widestText(out, mode, cal);
        return;
    }
    if (isBit(cal)) {
        out = vorn::tr("OFF");
        return;
    }
    Var lo, hi;
    // Works the limits out anew instead of using the stored pair, and renews that pair as a side
    // effect.
    getLimits(&lo, &hi, nullptr, false, cal);
    vorn::String a, b;
    if (m_numberFormat) {
        a = m_numberFormat->format(lo);
        b = m_numberFormat->format(hi);
    } else {
        realToText(a, lo, SiteIndex::empty(), mode, cal);
        realToText(b, hi, SiteIndex::empty(), mode, cal);
    }
    // Takes the longer text of the two limits as the widest, so a minimum of -100 beats a maximum
    // of 99. Equal lengths keep the minimum's text.
    out = a.length() >= b.length() ? a : b;
}

// ---- limits ----------------------------------------------------------------

void ComType::invalidateCache() const {
    // The overrides go as well, so the next request computes the limits again. The pair that
    // getLimits keeps for cached use is left alone.
    m_minimumOverride = Var();
    m_maximumOverride = Var();
    m_limits.clear();
    resetConverters();
}

Var ComType::elementLimit(bool upper, const SiteIndex& site, ICalibration* cal) const {
    if (m_enumerationIndex >= 0) {
        const MetaObject* e = enumerationObject(cal);
        if (!e) return Var();
        Var v = upper ? e->maximum(cal) : e->minimum(cal);
        if (v.isUndefined()) return v;
        // Raw keys still have to be scaled to give a real limit; other keys are real values
        // already.
        if (vyn() && vyn()->enumerationKeysAreRaw()) return realFromRaw(v, site, cal);
        return v.convertedTo(kTypeDouble);
    }
    const DataType type = dataType(cal);
    // Plain floating elements use a range of 1e10 either way instead of the extremes of their
    // type.
    if (!isMasked() && !m_reciprocal && !m_functionTable && isFloatingType(type)) {
        if (type == kTypeFloat) return Var(upper ? 1e10f : -1e10f);
        return Var(upper ? 1e10 : -1e10);
    }
    const Var lowest = realFromRaw(minRaw(cal), site, cal);
    const Var highest = realFromRaw(maxRaw(cal), site, cal);
    // If one end has no real value, as raw 0 under a reciprocal with offset 0, the other end
    // serves for both limits.
    if (lowest.isUndefined()) return highest;
    if (highest.isUndefined()) return lowest;
    // A falling scaling swaps the ends: with multiplier -1 and offset 100, raw 0 to 255 gives 100
    // to -155, so the maximum comes from the lowest raw value.
    const bool increasing = !(highest < lowest);
    return upper == increasing ? highest : lowest;
}

Var ComType::limitOverSites(bool upper, ICalibration* cal) const {
    const Dimensions dims = dimensions(cal);
    Var best;
    bool first = true;
    SiteIndex site;
    site.setCount(dims.count());
    const uint32_t total = dims.total();
    for (uint32_t offset = 0; offset < total; ++offset) {
        // Offsets in order with the last axis fastest run the first axis
        // outermost.
        dims.offsetToAxes(offset, site, kIndexLastFastest);
        const Var v = elementLimit(upper, site, cal);
        // The flag lets the first site set the start value, since best is still undefined then.
        // With no sites the result stays undefined.
        if (first || (upper ? best < v : v < best)) best = v;
        first = false;
    }
    return best;
}

Var ComType::maximum(ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    syncCalibration(c);
    checkConverterStamp(c);
    // An override wins over the computed limit and is returned without touching the cache.
    if (m_maximumOverride.isDefined()) return m_maximumOverride;
    Limits& cache = m_limits.get();
    // A separate flag marks the entry as filled, so an undefined limit is cached like any other.
    // One site is enough when the scaling is linear or there are no axes.
    if (!cache.hasMaximum) {
        cache.maximum = (isLinear(c) || axisCount(c) == 0) ? elementLimit(true, SiteIndex::empty(), c)
                                                       : limitOverSites(true, c);
        cache.hasMaximum = true;
    }
    return cache.maximum;
}

Var ComType::minimum(ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    syncCalibration(c);
    checkConverterStamp(c);
    if (m_minimumOverride.isDefined()) return m_minimumOverride;
    Limits& cache = m_limits.get();
    // The minimum has its own flag, so asking for one limit does not compute the other.
    if (!cache.hasMinimum) {
        cache.minimum = (isLinear(c) || axisCount(c) == 0) ? elementLimit(false, SiteIndex::empty(), c)
                                                       : limitOverSites(false, c);
        cache.hasMinimum = true;
    }
    return cache.minimum;
}

void ComType::getLimits(Var* minimumOut, Var* maximumOut, const SiteIndex* site, bool useCached,
                        ICalibration* cal) const {
    // Limits for a given site are computed afresh; overrides and stored limits play no part.
    if (site) {
        if (minimumOut) *minimumOut = elementLimit(false, *site, effectiveCalibration(cal));
        if (maximumOut) *maximumOut = elementLimit(true, *site, effectiveCalibration(cal));
        return;
    }
    // With useCached set, the caller gets the pair as last stored by the setters, by
    // bindDefinitionObjects or by an earlier uncached call.
    if (!useCached) {
        m_cachedMinimum = minimum(cal);
        m_cachedMaximum = maximum(cal);
    }
    if (minimumOut) *minimumOut = m_cachedMinimum;
    if (maximumOut) *maximumOut = m_cachedMaximum;
}

void ComType::realRange(Var* smallest, Var* largest, ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    syncCalibration(c);
    const DataType type = dataType(c);
    const Var typeLow = Var::minOf(type), typeHigh = Var::maxOf(type);
    Var lower, upper;
    storedLimits(&lower, &upper);
    auto hold = [&](const Var& v, const Var& fallback) {
        // An undefined bound becomes the type's own extreme and one outside the type moves to the
        // nearest end: for an unsigned byte, an upper bound of 300 becomes 255.
        if (v.isUndefined()) return fallback;
        if (v < typeLow) return typeLow;
        if (v > typeHigh) return typeHigh;
        return v;
    };
    const Var rawLow = hold(lower, typeLow), rawHigh = hold(upper, typeHigh);
    Limits& cache = m_limits.get();
    // The cached range belongs to the raw bounds it was computed from; when either moves, it is
    // worked out again.
    if (!(cache.hasRange && rawLow == cache.rangeRawLower && rawHigh == cache.rangeRawUpper)) {
        cache.rangeRawLower = rawLow;
        cache.rangeRawUpper = rawHigh;
        if (isLinear(c) || axisCount(c) == 0) {
            cache.rangeRealLower = realFromRaw(rawLow, SiteIndex::empty(), c);
            cache.rangeRealUpper = realFromRaw(rawHigh, SiteIndex::empty(), c);
        } else {
            const Dimensions dims = dimensions(c);
            SiteIndex site;
            bool first = true;
            for (uint32_t offset = 0; offset < dims.total(); ++offset) {
                dims.offsetToAxes(offset, site, kIndexLastFastest);
                // Both bounds are tried at each site, because a falling scaling puts the smallest
                // real value at the upper raw bound.
                for (const Var& rawBound : {rawLow, rawHigh}) {
                    const Var v = realFromRaw(rawBound, site, c);
                    if (first || v < cache.rangeRealLower) cache.rangeRealLower = v;
                    if (first || cache.rangeRealUpper < v) cache.rangeRealUpper = v;
                    first = false;
                }
            }
        }
        cache.hasRange = true;
    }
    if (smallest) *smallest = cache.rangeRealLower;
    if (largest) *largest = cache.rangeRealUpper;
}

void ComType::viewRangeReal(Var* minimumOut, Var* maximumOut, ICalibration* cal) const {
    ICalibration* c = effectiveCalibration(cal);
    const DataType type = dataType(c);
    const Var typeLow = Var::minOf(type), typeHigh = Var::maxOf(type);
    auto inside = [&](const Var& v, const Var& extreme) {
        // A bound outside the type is replaced by the extreme of its own side, not by the nearest
        // end: for an unsigned byte a lower bound of 300 becomes 0 here and 255 in realRange.
        if (v.isUndefined() || v < typeLow || v > typeHigh) return extreme;
        return v;
    };
    const Var rawLow = inside(extendedLower(), typeLow), rawHigh = inside(extendedUpper(), typeHigh);
    Limits& cache = m_limits.get();
    // A defined lower value marks the entry as filled, so an undefined result is computed again on
    // the next call.
    if (!(cache.viewRealLower.isDefined() && rawLow == cache.viewRawLower && rawHigh == cache.viewRawUpper)) {
        SiteIndex site;
        // A scaling that varies by site is evaluated at the first site, with index 0 on each axis.
        if (axisCount(c) > 0 && !isLinear(c))
            for (int i = 0; i < std::min(axisCount(c), SiteIndex::kMaxAxes); ++i) site.push(0);
        cache.viewRawLower = rawLow;
        cache.viewRawUpper = rawHigh;
        cache.viewRealLower = realFromRaw(rawLow, site, c);
        cache.viewRealUpper = realFromRaw(rawHigh, site, c);
    }
    if (minimumOut) *minimumOut = cache.viewRealLower;
    if (maximumOut) *maximumOut = cache.viewRealUpper;
}

Var ComType::realResolution(const Var& raw, const SiteIndex& site, ICalibration* cal) const {
    const double value = realFromRaw(raw, site, cal).toDouble();
    const double below = realFromRaw(stepRaw(raw, -1, site, cal), site, cal).toDouble();
    const double above = realFromRaw(stepRaw(raw, 1, site, cal), site, cal).toDouble();
    // A step that leaves the value unchanged, as at the end of the raw range, would give 0, so the
    // other side is used. Otherwise the smaller distance counts: for 1000 / raw at raw 10 the
    // neighbours are 111.1 and 90.9, giving about 9.1.
    if (value == below) return Var(std::fabs(above - value));
    if (value == above) return Var(std::fabs(value - below));
    return Var(std::min(std::fabs(value - below), std::fabs(above - value)));
}

Var ComType::stepValue(const Var& raw, int steps, ICalibration* cal) const {
    if (steps == 0) return raw;
    if (m_enumerationIndex >= 0) return stepRaw(raw, steps, SiteIndex::empty(), cal);
    // A bit has two states, so any non-zero number of steps toggles it once.
    if (isBit(cal)) return Var::fromPayload(raw.type(), raw.payload() != 0 ? 0 : 1);
    if (isFloatingType(dataType(cal)) || isMasked()) return stepRaw(raw, steps, SiteIndex::empty(), cal);
    const int direction = steps > 0 ? 1 : -1;
    Var current = raw;
    for (int s = 0; s < std::abs(steps); ++s) {
        const Var start = realFromRaw(current, SiteIndex::empty(), cal);
        // Moves on until the real value changes, since rounding can give several raw values the
        // same one. With multiplier 0.25 and rounding, a step up from raw 8, which reads 2, passes
        // 9 and stops at 10, which reads 3. The bound on tries limits the search where the scaling
        // is flat.
        for (int tries = 0; tries < 65535; ++tries) {
            const Var next = stepRaw(current, direction, SiteIndex::empty(), cal);
            if (next == current) break;  // at the end of the raw range
            current = next;
            if (!(realFromRaw(current, SiteIndex::empty(), cal) == start)) break;
        }
    }
    return current;
}

// ---- comm codes and pin roles -------------------------------------------------

EcuComCode ComType::commCodeValue(const SiteIndex& site, ICalibration* cal) const {
    return getRaw(site, nullptr, cal).toEcuComCode();
}

bool ComType::writeCommCode(const EcuDataRef& ref, ICalibration* cal) const {
    // A reference whose size has no code makes this throw std::domain_error, which textToRaw
    // catches and this method passes on.
    const EcuComCode code = EcuComCode::fromDataRef(ref);
    return setRaw(Var::fromComCode(code, std::clamp(elementSize(), 2, 4)), SiteIndex::empty(), kSetterMode, cal);
}

MetaObject* ComType::commCodeTarget(const SiteIndex& site, ICalibration* cal) const {
    const EcuComCode code = commCodeValue(site, cal);
    if (code.isLiteral()) return nullptr;
    const EcuDataRef ref = code.toDataRef();
    if (MetaObject* cached = m_commCodeTarget.get()) {
        const EcuDataRef at = cached->dataRef();
        // The remembered target counts just while it still lies at the address and extension the
        // code names; a changed code leads to a new search.
        if (at.address == ref.address && at.extension == ref.extension) return cached;
    }
    MetaObject* found = vyn() ? vyn()->findObjectAtDataRef(ref) : nullptr;
    m_commCodeTarget = found;
    return found;
}

bool ComType::pinRole(int slot, const wchar_t* attribute) const {
    int& cached = m_pinRoles[std::size_t(slot)];
    // A negative entry means not asked yet, then 0 or 1 is kept. The cache goes by slot alone, so
    // each slot has to be used with one attribute name. A missing, unreadable or zero attribute
    // answers false.
    if (cached < 0) {
        const vorn::String key(attribute);
        bool answer = false;
        if (hasAttribute(key)) {
            bool read = false;
            const double value = vorn::fromString<double>(getAttribute(key).trimmed(), &read);
            answer = read && value != 0.0;
        }
        cached = answer ? 1 : 0;
    }
    return cached != 0;
}

// ---- setters -----------------------------------------------------------------

void ComType::setM(const Var& m) {
    m_m = m;
    // The float kinds and the identity test read this double copy, so both members have to change
    // together. The converters are not reset here; callers do that.
    m_mDouble = m.toDouble();
}

void ComType::setC(const Var& c) {
    m_c = c;
    m_cDouble = c.toDouble();
}

void ComType::setMask(uint64_t mask) {
    resetConverters();
    setBitMask(mask);
}

void ComType::setUnits(const vorn::units::UnitID& units) {
    resetConverters();
    m_units = units;
}

void ComType::setUnits(vorn::units::UnitID&& units) {
    // The toolkit's string copies when moved; a swap hands the text over.
    resetConverters();
    // After the swap the caller's object holds the units that were stored here before.
    m_units.unit.swap(units.unit);
    m_units.quantity.swap(units.quantity);
    m_units.variant.swap(units.variant);
}

void ComType::setMultiplier(const Var& m) {
    resetConverters();
    setM(m);
}

void ComType::setOffset(const Var& c) {
    resetConverters();
    setC(c);
}

void ComType::setDivisor(const Var& divisor) {
    // Whether the divisor is zero helps decide the scale kind, so routines chosen for the old one
    // no longer fit.
    resetConverters();
    m_divisor = divisor;
}

void ComType::setReciprocal(bool on) {
    resetConverters();
    m_reciprocal = on;
}

void ComType::setFloatingPoint(bool on) {
    // This flag decides whether conversions round, and rounding is built into the selected
    // routine.
    resetConverters();
    m_floatingPoint = on;
}

void ComType::setStyleCode(int code) {
    resetConverters();
    m_styleCode = static_cast<int16_t>(code);
}

void ComType::setCommCode(bool on) {
    resetConverters();
    m_isCommCode = on;
    resetCachedType();
}

void ComType::setFormatText(const vorn::String& text) {
    resetConverters();
    m_formatText = text;
    // An empty text removes the format, and the text methods then fall through to decimals or the
    // style code.
    if (text.isEmpty())
        m_numberFormat.reset();
    else
        m_numberFormat.emplace(text);
}

void ComType::setFunctionTable(FunctionTable* table) {
    resetConverters();
    // A null table returns the quantity to its reciprocal or linear scaling.
    m_functionTable = table;
}

void ComType::setUserScalarIndex(int index) {
    resetConverters();
    const int16_t value = static_cast<int16_t>(index);
    // Every negative index is stored as -1, meaning no scalar by index. An explicitly set scalar
    // still takes precedence.
    m_userScalarIndex = value >= 0 ? value : int16_t(-1);
    m_activeUserScalar.reset();
}

void ComType::setEnumerationIndex(int index) {
    resetConverters();
    if (index < 0) {
        m_enumerationIndex = -1;
        return;
    }
    m_enumerationIndex = static_cast<int16_t>(index);
    // An enumeration displaces the user scalar index. Clearing the enumeration does not bring the
    // old index back.
    setUserScalarIndex(-1);
}

void ComType::setCachedMinimum(const Var& value) {
    resetConverters();
    m_cachedMinimum = value;
    // Keeps the pair ordered by moving the other limit along: with a maximum of 10, a new minimum
    // of 20 raises the maximum to 20.
    if (m_cachedMaximum < m_cachedMinimum) m_cachedMaximum = m_cachedMinimum;
}

void ComType::setCachedMaximum(const Var& value) {
    resetConverters();
    m_cachedMaximum = value;
    if (m_cachedMaximum < m_cachedMinimum) m_cachedMinimum = m_cachedMaximum;
}

void ComType::renumberUserScalar(int oldIndex, int newIndex) {
    if (m_userScalarIndex == oldIndex) setUserScalarIndex(newIndex);
}

void ComType::renumberEnumeration(int oldIndex, int newIndex) {
    if (m_enumerationIndex == oldIndex) {
        resetConverters();
        // Assigned directly because setEnumerationIndex would also clear the user scalar index,
        // which a mere renumbering must leave alone.
        m_enumerationIndex = static_cast<int16_t>(newIndex < 0 ? -1 : newIndex);
    }
}

bool ComType::setCommCodeTarget(MetaObject* target, ICalibration* cal) {
    // Remembered first, so that commCodeTarget can return it without a search once the code is
    // written. A null target clears the memory and writes nothing.
    m_commCodeTarget = target;
    if (!target) return false;
    return writeCommCode(target->dataRef(), cal);
}

void ComType::setLegacyDefinition(const LegacyDefinition& record) {
    resetConverters();
    setName(record.name.mid(0, 20));
    m_units = vorn::units::UnitID(record.units.mid(0, 5), vorn::String());
    setDataRef(record.dataRef);
    // A multiplier of 0 becomes 1; otherwise the real value would be constant and the inverse
    // would divide by zero.
    setM(record.multiplier == 0.0f ? Var(1.0) : Var(static_cast<double>(record.multiplier)));
    setC(Var(static_cast<double>(record.offset)));
    setBitMask(record.masked ? record.mask : 0);
    m_floatingPoint = record.floatingPoint;
    m_styleCode = static_cast<int16_t>(record.styleCode >= 0 && record.styleCode <= 3 ? record.styleCode : 0);
    m_reciprocal = record.reciprocal;
    m_isCommCode = record.commCode;
    setUserScalarIndex(record.userScalarIndex);
    // Comes after the user scalar so that a record naming both ends up with the enumeration alone.
    setEnumerationIndex(record.enumerationIndex);
    profileList().clear();
    setByteOrder(0);
    setFlag(kFlagHidden, false);
    setFlag(kFlagFloatingRaw, false);
    setFlag(kFlagSigned, record.isSigned);
    setFlag(kFlagReadOnly, record.readOnly);
    resetCachedType();
    setFormatText(record.formatText.mid(0, 12));
    // Maximum first, then minimum, stores an ordered pair as given whatever was there before: over
    // an old 100 to 200, a maximum of 50 pulls the minimum to 50, and a minimum of 0 then sets 0.
    setCachedMaximum(Var(record.maximum));
    setCachedMinimum(Var(record.minimum));
}

void ComType::bindDefinitionObjects() {
    // Fills the stored pair, so that getLimits with useCached has values before any uncached call.
    m_cachedMaximum = maximum();
    m_cachedMinimum = minimum();
}

}  // namespace vorncom
