#include "ecu/definition/Axis.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/NameIndex.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorncom {

namespace {


uint32_t axisSiteIndex(const SiteIndex& site) { return site.isEmpty() ? 0 : site[0]; }

// The decimals a breakpoint spacing needs to show (0 to 6).
int axisStepDecimals(double step) {
    double x = std::fabs(step);
    for (int k = 0; k <= 6; ++k) {
        const double fraction = x - std::floor(x);
        if (fraction < 1e-7 || 1.0 - fraction < 1e-7) return k;
        x *= 10.0;
    }
    return 6;
}

// The smallest integer type that holds a real range.
DataType axisIntegerType(double lower, double upper) {
    if (lower < 0 || upper < 0) {
        const double m = std::max(std::fabs(lower), std::fabs(upper));
        if (m <= 127) return kTypeInt8;
        if (m <= 32767) return kTypeInt16;
        if (m <= 2147483647.0) return kTypeInt32;
        return kTypeInt64;
    }
    if (upper < 256) return kTypeUInt8;
    if (upper <= 65535) return kTypeUInt16;
    if (upper <= 4294967295.0) return kTypeUInt32;
    return kTypeUInt64;
}

}  // namespace

Axis::Axis(Vyn* definition) : m_vyn(definition) {}

Axis::Axis(const Axis& other)
    : MetaObject(other),
      FormaterMixin(other),
      AxisLazyData(other),
      m_vyn(other.m_vyn),
      m_count(other.m_count),
      m_maxCount(other.m_maxCount),
      m_kind(other.m_kind),
      m_start(other.m_start),
      m_offset(other.m_offset),
      m_sourceIndex(other.m_sourceIndex),
      m_userScalarIndex(other.m_userScalarIndex),
      m_units(other.m_units),
      m_indirectChannelOption(other.m_indirectChannelOption),
      m_indirectTableOption(other.m_indirectTableOption),
      m_formatText(other.m_formatText),
      m_breakpoints(other.m_breakpoints) {}

int Axis::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Axis>*>(&visitor)) return target->visit(*this);
    return MetaObject::accept(visitor);
}

// ---- fields ----

void Axis::setFixedStart(const Var& v) {
    if (startFromOption()) throw vorn::Exception(vorn::String(L"Cannot set fixed start on Axis that uses a start option"));
    m_start = v.toDouble();
}

void Axis::setFixedOffset(const Var& v) {
    if (offsetFromOption())
        throw vorn::Exception(vorn::String(L"Cannot set fixed offset on Axis that uses a offset option"));
    m_offset = v.toDouble();
}

void Axis::setCountOption(int index) {
    m_kind |= kFlagged | kCountFromOption;
    m_count = index;
}
void Axis::setStartOption(int index) {
    m_kind |= kFlagged | kStartFromOption;
    m_start = index;
}
void Axis::setOffsetOption(int index) {
    m_kind |= kFlagged | kOffsetFromOption;
    m_offset = index;
}

void Axis::setIndirectChannelOption(int index) {
    m_indirectChannelOption = index;
    channelKey = Var();
    channel = nullptr;
}

void Axis::setIndirectTableOption(int index) {
    m_indirectTableOption = index;
    tableKey = Var();
    table = nullptr;
}

void Axis::setFormatText(const vorn::String& text) {
    m_formatText = text;
    setNumberFormatText(text);
}

// ---- lookups ----

MetaObject* Axis::optionAt(int index) const {
    if (index < 0 || !m_vyn) return nullptr;
    return m_vyn->options().at(index);
}

MetaObject* Axis::countOption() const { return optionAt(countOptionIndex()); }
MetaObject* Axis::startOption() const { return optionAt(startOptionIndex()); }
MetaObject* Axis::offsetOption() const { return optionAt(offsetOptionIndex()); }

UserScalar* Axis::axisUserScalar() const { return m_vyn ? m_vyn->userScalar(m_userScalarIndex) : nullptr; }
MetaObject* Axis::userScalar() const { return axisUserScalar(); }

const UserScalar* Axis::enabledUserScalar() const {
    const UserScalar* s = axisUserScalar();
    return s && s->isEnabled() ? s : nullptr;
}

MetaObject* Axis::resolveIndirect(int optionIndex, int kind, Var& key, vorn::GuardedPtr<MetaObject>& cache,
                                  bool commCodeAllowed, ICalibration* cal) const {
    const MetaObject* option = optionAt(optionIndex);
    if (!option || !m_vyn) return nullptr;
    const Enumeration* e = option->enumeration(cal);
    if (!e && !commCodeAllowed) return nullptr;
    const Var value = option->getRaw(SiteIndex::empty(), nullptr, cal);
    if (value.isDefined() && value == key && cache.get()) return cache.get();
    MetaObject* found = nullptr;
    if (!e) {
        found = option->commCodeTarget(SiteIndex::empty(), cal);
    } else {
        const int entry = e->indexOf(value);
        if (entry >= 0) found = m_vyn->findObject(kind, e->textAt(entry), NameMatch{});
    }
    key = value;
    cache = found;
    return found;
}

MetaObject* Axis::indirectChannel(ICalibration* cal) const {
    if (m_indirectChannelOption < 0) return nullptr;
    return resolveIndirect(m_indirectChannelOption, kObjChannel, channelKey, channel, true, cal);
}

MetaObject* Axis::indirectTable(ICalibration* cal) const {
    if (m_indirectTableOption < 0) return nullptr;
    return resolveIndirect(m_indirectTableOption, kObjTable, tableKey, table, false, cal);
}

MetaObject* Axis::axisTable(ICalibration* cal) const {
    if (!isTableAxis()) return nullptr;
    if (m_indirectTableOption >= 0) return indirectTable(cal);
    return m_vyn && m_sourceIndex >= 0 ? m_vyn->tables().at(m_sourceIndex) : nullptr;
}

MetaObject* Axis::axisChannel(ICalibration* cal) const {
    if (m_indirectChannelOption >= 0) return indirectChannel(cal);
    if (isTableAxis()) {
        const MetaObject* t = axisTable(cal);
        return t ? t->axisChannel(0, cal) : nullptr;
    }
    return m_vyn && m_sourceIndex >= 0 ? m_vyn->channels().at(m_sourceIndex) : nullptr;
}

int Axis::channelIndex() const {
    if (m_indirectChannelOption >= 0) {
        const MetaObject* c = indirectChannel();
        return c ? c->vynIndex() : -1;
    }
    return m_sourceIndex;
}

int64_t Axis::siteCount(ICalibration* cal) const {
    if (countFromOption()) {
        const MetaObject* option = countOption();
        if (!option) return 0;
        Var real;
        option->getReal(real, SiteIndex::empty(), nullptr, cal);
        // The option holds whatever the calibration says: a count that no
        // int holds (NaN, 1e30) is no count, and a negative one none.
        const double count = std::trunc(real.toDouble());
        if (!(count >= 0.0 && count <= double(INT32_MAX))) return 0;
        return static_cast<int64_t>(count);
    }
    if (isTableAxis()) {
        const MetaObject* t = axisTable(cal);
        return t ? std::min<int64_t>(t->siteCount(cal), int64_t(m_count)) : 0;
    }
    if (!m_breakpoints.empty()) return static_cast<int>(m_breakpoints.size());
    return m_count;
}

int Axis::maxSiteCount() const {
    int result = m_count;
    if (countFromOption()) result = std::max(result, static_cast<int>(m_maxCount));
    if (const MetaObject* t = axisTable()) {
        if (const MetaObject* a = t->axis(0)) {
            if (const Axis* tableAxis = const_cast<MetaObject*>(a)->asAxis())
                result = std::max(result, tableAxis->maxSiteCount());
        }
    }
    return result;
}

bool Axis::hasVariableSize() const {
    if (countFromOption()) return true;
    if (const MetaObject* t = axisTable())
        if (const MetaObject* a = t->axis(0))
            if (const Axis* tableAxis = const_cast<MetaObject*>(a)->asAxis()) return tableAxis->hasVariableSize();
    return false;
}

Var Axis::breakpointValue(uint32_t i, ICalibration* cal) const {
    const UserScalar* us = enabledUserScalar();
    Var s;
    if (const MetaObject* o = startOption()) {
        o->getReal(s, SiteIndex::empty(), nullptr, cal);
    } else {
        s = Var(m_start);
        if (us) s = us->apply(s, SiteIndex::empty(), cal);
    }
    if (i == 0) return s;
    return s + breakpointStep(cal) * Var(i);
}

Var Axis::breakpointStep(ICalibration* cal) const {
    if (const MetaObject* o = offsetOption()) {
        Var d;
        o->getReal(d, SiteIndex::empty(), nullptr, cal);
        return d;
    }
    Var d(m_offset == 0.0 ? 1.0 : m_offset);
    if (const UserScalar* us = enabledUserScalar())
        d = us->apply(d, SiteIndex::empty(), cal) - us->apply(Var(0.0), SiteIndex::empty(), cal);
    return d;
}

// ---- values ----

Var Axis::getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->getRaw(site, status, cal);
    const uint32_t i = axisSiteIndex(site);
    if (!m_breakpoints.empty()) return i < m_breakpoints.size() ? m_breakpoints[i] : Var();
    if (i != 0) {
        if (const MetaObject* o = offsetOption()) return o->getRaw(SiteIndex::empty(), status, cal);
    } else if (const MetaObject* o = startOption()) {
        return o->getRaw(SiteIndex::empty(), status, cal);
    }
    return rawFromReal(breakpointValue(i, cal), site, cal);
}

Var Axis::realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->realFromRaw(raw, site, cal);
    const uint32_t i = axisSiteIndex(site);
    const UserScalar* us = axisUserScalar();
    auto scaled = [&](const Var& v) { return us ? us->apply(v, site, cal) : v; };
    if (!m_breakpoints.empty()) return scaled(raw);
    if (i != 0) {
        if (const MetaObject* o = offsetOption()) {
            Var start(0.0);
            if (const MetaObject* so = startOption()) so->getReal(start, SiteIndex::empty(), nullptr, cal);
            return scaled(start + Var(i) * o->realFromRaw(raw, SiteIndex::empty(), cal));
        }
    } else if (const MetaObject* so = startOption()) {
        return scaled(so->realFromRaw(raw, SiteIndex::empty(), cal));
    }
    return breakpointValue(i, cal);
}

Var Axis::rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->rawFromReal(real, site, cal);
    const uint32_t i = axisSiteIndex(site);
    Var v = real;
    if (const UserScalar* us = axisUserScalar()) v = us->applyInverse(v, site, cal);
    if (i != 0) {
        if (const MetaObject* o = offsetOption()) {
            if (const MetaObject* so = startOption()) {
                Var start;
                so->getReal(start, SiteIndex::empty(), nullptr, cal);
                v = v - start;
            }
            return o->rawFromReal(v / Var(i), SiteIndex::empty(), cal);
        }
        return Var(static_cast<int32_t>(i)).convertedTo(dataType(cal));
    }
    if (const MetaObject* so = startOption()) return so->rawFromReal(v, SiteIndex::empty(), cal);
    return Var(int32_t(0)).convertedTo(dataType(cal));
}

bool Axis::setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->setRaw(raw, site, mode, cal);
    const MetaObject* o = axisSiteIndex(site) != 0 ? offsetOption() : startOption();
    return o ? o->setRaw(raw, SiteIndex::empty(), mode, cal) : false;
}

Var Axis::stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->stepRaw(raw, n, site, cal);
    const MetaObject* o = axisSiteIndex(site) != 0 ? offsetOption() : startOption();
    return o ? o->stepRaw(raw, n, SiteIndex::empty(), cal) : raw.step(n);
}

void Axis::rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->rawToText(out, raw, site, mode, cal);
    realToText(out, realFromRaw(raw, site, cal), site, mode, cal);
}

Var Axis::textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->textToRaw(text, site, ok, cal);
    bool read = false;
    const Var real = Var::parseAs(text, realType(), &read);
    if (ok) *ok = read;
    if (!read) return Var();
    return rawFromReal(real, site, cal);
}

void Axis::rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->rawLimits(lower, upper, site, cal);
    const bool first = axisSiteIndex(site) == 0;
    if (const MetaObject* o = first ? startOption() : offsetOption()) return o->rawLimits(lower, upper, SiteIndex::empty(), cal);
    Var lo, hi;
    realLimits(&lo, &hi, site, 1, cal);
    if (lower) *lower = rawFromReal(lo, site, cal);
    if (upper) *upper = rawFromReal(hi, site, cal);
}

void Axis::realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->realLimits(lower, upper, site, mode, cal);
    const uint32_t i = axisSiteIndex(site);
    const MetaObject* so = startOption();
    if (i == 0 && so) return so->realLimits(lower, upper, SiteIndex::empty(), mode, cal);
    if (const MetaObject* o = offsetOption()) return o->realLimits(lower, upper, SiteIndex::empty(), mode, cal);
    Var lo(m_start);
    if (so) so->getReal(lo, SiteIndex::empty(), nullptr, cal);
    if (lower) *lower = lo;
    if (upper) *upper = lo + Var(static_cast<double>(siteCount(cal)) * m_offset);
}

MetaObject* Axis::dependency(int index, ICalibration* cal) const {
    switch (index) {
        case 0:
            return isTableAxis() ? axisTable(cal) : axisChannel(cal);
        case 1:
            return axisUserScalar();
        case 2:
            return countOption();
        case 3:
            return startOption();
        case 4:
            return offsetOption();
        case 5:
            return optionAt(m_indirectChannelOption);
        case 6:
            return optionAt(m_indirectTableOption);
        default:
            return nullptr;
    }
}

EcuDataRef Axis::dataRef(const SiteIndex& site, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->dataRef(site, cal);
    return EcuDataRef{kNoEcuAddress, 1, 0};
}

vorn::units::UnitID Axis::unit(ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->unit(cal);
    if (const MetaObject* c = axisChannel(cal)) return c->unit(cal);
    return storedUnits();
}

const vorn::units::UnitID& Axis::storedUnits() const {
    static const vorn::units::UnitID kNone;
    return m_units ? *m_units : kNone;
}

DataType Axis::dataType(ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->dataType(cal);
    if (const MetaObject* o = startOption()) return o->dataType(cal);
    if (const MetaObject* o = offsetOption()) return o->dataType(cal);
    return m_breakpoints.empty() ? kTypeInt32 : m_breakpoints.front().type();
}

DataType Axis::realType() const {
    if (const MetaObject* t = axisTable()) return t->realType();
    if (const MetaObject* o = startOption()) return o->realType();
    if (const MetaObject* o = offsetOption()) return o->realType();
    return kTypeDouble;
}

void Axis::realToText(vorn::String& out, const Var& real, const SiteIndex& site, int mode, ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->realToText(out, real, site, mode, cal);
    if (const UserScalar* us = axisUserScalar(); us && !us->formatText().isEmpty()) {
        us->formatValue(out, real);
        return;
    }
    const bool floating = isFloatingPoint(cal);
    if (const NumberFormat* format = numberFormat()) {
        Var v = real;
        if (!floating && (format->isHexadecimal() || format->isBinary())) {
            Var lo, hi;
            realLimits(&lo, &hi, SiteIndex::empty(), 1, cal);
            v = v.convertedTo(axisIntegerType(lo.toDouble(), hi.toDouble()));
        }
        out = format->format(v);
        return;
    }
    if (floating) {
        out = real.convertedTo(kTypeDouble).format(mode < 0 ? 'g' : 'f', mode);
        return;
    }
    out = real.isFloating() ? real.convertedTo(kTypeInt64).toString(10) : real.toString(10);
}

int Axis::decimalPlaces(ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->decimalPlaces(cal);
    if (const UserScalar* us = axisUserScalar()) {
        const int d = us->decimalPlaces(cal);
        if (d >= 0) return d;
    }
    if (const NumberFormat* format = numberFormat()) return format->decimals();
    if (siteCount(cal) < 2) return 0;
    const SiteIndex s0{0}, s1{1};
    return axisStepDecimals(getReal(s1).toDouble() - getReal(s0).toDouble());
}

bool Axis::isFloatingPoint(ICalibration* cal) const {
    if (const UserScalar* us = enabledUserScalar()) return us->isFloatingPoint(cal);
    if (const MetaObject* t = axisTable(cal)) return t->isFloatingPoint(cal);
    auto notWhole = [](double v) { return v != std::trunc(v); };
    const MetaObject* o = offsetOption();
    const MetaObject* so = startOption();
    const bool offsetFloating = o ? o->isFloatingPoint(cal) : notWhole(m_offset);
    const bool startFloating = so ? so->isFloatingPoint(cal) : notWhole(m_start);
    return offsetFloating || startFloating;
}

bool Axis::isWritable(ICalibration* cal) const {
    if (const MetaObject* t = axisTable(cal)) return t->isWritable(cal);
    const MetaObject* so = startOption();
    const MetaObject* o = offsetOption();
    return (so && so->isWritable(cal)) || (o && o->isWritable(cal));
}

vorn::String Axis::text(int kind, ICalibration* cal) const {
    switch (kind) {
        case 0:
            return name(cal);
        case 4:
            return m_name;
        case 6:
            if (const MetaObject* c = axisChannel(cal)) return c->name(cal);
            if (const MetaObject* t = axisTable(cal)) return t->name(cal);
            return name(cal);
        default:
            return vorn::String();
    }
}

vorn::String Axis::name(ICalibration* cal) const {
    const MetaObject* t = axisTable(cal);
    const MetaObject* c = axisChannel(cal);
    if (t) {
        m_name = t->name(cal);
        if (c) {
            const vorn::String channelName = c->name(cal);
            if (channelName.CmpNoCase(m_name) != 0) m_name = m_name + vorn::String(L": ") + channelName;
        }
        return m_name;
    }
    return c ? c->name(cal) : vorn::String();
}

// ---- renumbering ----

void Axis::renumberOption(int oldIndex, int newIndex) {
    if (countFromOption() && m_count == oldIndex) m_count = newIndex;
    if (startFromOption() && static_cast<int>(m_start) == oldIndex) m_start = newIndex;
    if (offsetFromOption() && static_cast<int>(m_offset) == oldIndex) m_offset = newIndex;
    if (m_indirectChannelOption == oldIndex) m_indirectChannelOption = newIndex;
    if (m_indirectTableOption == oldIndex) m_indirectTableOption = newIndex;
}

void Axis::renumberTable(int oldIndex, int newIndex) {
    if (isTableAxis() && m_sourceIndex == oldIndex) m_sourceIndex = newIndex;
}

void Axis::renumberChannel(int oldIndex, int newIndex) {
    if (!isTableAxis() && m_sourceIndex == oldIndex) m_sourceIndex = newIndex;
}

void Axis::renumberUserScalar(int oldIndex, int newIndex) {
    if (m_userScalarIndex == oldIndex) m_userScalarIndex = newIndex;
}

}  // namespace vorncom
