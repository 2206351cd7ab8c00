#include "ecu/definition/FuelScalar.h"

#include "ecu/definition/NameIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"

#include <cmath>

namespace vorncom {

namespace {

uint32_t fuelSiteIndex(const SiteIndex& site, int i) { return site.count() > i ? site[i] : 0; }

}  // namespace

FuelScalarBase::FuelScalarBase(Vyn* definition, MetaObject* map) : UserScalar(definition), m_map(map) {
    setEnabled(true);
    setFloatingPoint(true);
    setLinear(false);
    findOptions();
    if (map) m_mapInMilliseconds = map->nativeUnit().unit.CmpNoCase(vorn::String(L"ms")) == 0;
}

void FuelScalarBase::findOptions() {
    m_microsecPerBit = nullptr;
    m_ld0mpc = nullptr;
    Vyn* definition = vyn();
    if (!definition) return;
    for (const wchar_t* name : {L"mspb", L"microsec/bit", L"inj microsec/bit"}) {
        if (VynItem* o = definition->findObject(kObjOption, vorn::String(name), NameMatch{})) {
            m_microsecPerBit = o;
            break;
        }
    }
    m_ld0mpc = definition->findObject(kObjOption, vorn::String(L"LD0MPC"), NameMatch{});
}

void FuelScalarBase::setVyn(Vyn* definition) {
    const vorn::String mapName = m_map.get() ? m_map->name() : vorn::String();
    UserScalar::setVyn(definition);
    findOptions();
    m_map = definition ? definition->findObject(kObjMap, mapName, NameMatch{}) : nullptr;
}

MetaObject* FuelScalarBase::dependency(int index, ICalibration* cal) const {
    if (index < 5) return UserScalar::dependency(index, cal);
    if (index == 5) return m_microsecPerBit.get();
    if (index == 6) return m_ld0mpc.get();
    return nullptr;
}

double FuelScalarBase::loadFactor(uint32_t i1, ICalibration* cal) const {
    const MetaObject* option = m_ld0mpc.get();
    if (!option) return 1.0;
    const Var raw = option->getRaw(SiteIndex::empty(), nullptr, cal);
    const double d = raw.isFloating() ? raw.toDouble() : 0.0;
    // A floating option outside the integer range (or NaN) counts as unset.
    const int64_t b = !raw.isFloating() ? raw.signedPayload() : (std::fabs(d) < 0x1p62 ? static_cast<int64_t>(d) : 0);
    if (b == 0 || b == 255) return 1.0;
    const MetaObject* map = m_map.get();
    const MetaObject* loadAxis = map ? map->axis(1, cal) : nullptr;
    const int n = loadAxis ? intSites(loadAxis->siteCount(cal)) - 1 : 0;
    if (n <= 0) return double(b) / 256.0;
    return double(n - int(i1)) / n * (double(b) / 256.0) + double(i1) / n;
}

double FuelScalarBase::microsecondsPerBit(ICalibration* cal) const {
    const MetaObject* option = m_microsecPerBit.get();
    if (!option) return 1.0;
    Var v;
    option->getReal(v, SiteIndex::empty(), nullptr, cal);
    return v.toDouble();
}

double FuelScalarBase::rpmAt(uint32_t i0, ICalibration* cal) const {
    const MetaObject* map = m_map.get();
    const MetaObject* axis = map ? map->axis(0, cal) : nullptr;
    if (!axis) return 0.0;
    return axis->getReal(SiteIndex{i0}).toDouble();
}

PulseWidthScalar::PulseWidthScalar(Vyn* definition, MetaObject* map) : FuelScalarBase(definition, map) {
    setName(vorn::String(L"Pulse Width"));
    setUnits(vorn::units::UnitID(vorn::String(L"ms"), vorn::String()));
}

Var PulseWidthScalar::apply(const Var& x, const SiteIndex& site, ICalibration* cal) const {
    if (!hasLoadOption() && mapInMilliseconds()) return x;
    double v = x.toDouble();
    if (hasLoadOption()) v *= loadFactor(fuelSiteIndex(site, 1), cal);
    if (!mapInMilliseconds()) v = v * microsecondsPerBit(cal) / 1000.0;
    return Var(v);
}

Var PulseWidthScalar::applyInverse(const Var& y, const SiteIndex& site, ICalibration* cal) const {
    const double mspb = microsecondsPerBit(cal);
    if (hasMicrosecondOption() && mspb == 0.0) return Var(0.0);
    double v = y.toDouble();
    if (!mapInMilliseconds()) v = v * 1000.0 / mspb;
    if (hasLoadOption()) v /= loadFactor(fuelSiteIndex(site, 1), cal);
    return Var(v);
}

DutyCycleScalar::DutyCycleScalar(Vyn* definition, MetaObject* map, double dutyFactor)
    : FuelScalarBase(definition, map), m_dutyFactor(dutyFactor) {
    setName(vorn::String(L"Duty Cycle"));
    setUnits(vorn::units::UnitID(vorn::String(L"%"), vorn::String()));
}

Var DutyCycleScalar::apply(const Var& x, const SiteIndex& site, ICalibration* cal) const {
    double v = x.toDouble();
    if (hasLoadOption()) v *= loadFactor(fuelSiteIndex(site, 1), cal);
    if (!mapInMilliseconds()) v = v * microsecondsPerBit(cal) / 1000.0;
    return Var(rpmAt(fuelSiteIndex(site, 0), cal) * v / 600.0 * m_dutyFactor);
}

Var DutyCycleScalar::applyInverse(const Var& y, const SiteIndex& site, ICalibration* cal) const {
    const double mspb = microsecondsPerBit(cal);
    if (hasMicrosecondOption() && mspb == 0.0) return Var(0.0);
    double v = y.toDouble();
    if (!mapInMilliseconds()) v = v * 1000.0 / mspb;
    // A zero rpm or duty factor would divide by zero; such a cell has no
    // pulse width to show.
    const double rpm = rpmAt(fuelSiteIndex(site, 0), cal);
    if (rpm == 0.0 || m_dutyFactor == 0.0) return Var(0.0);
    v = v * 600.0 / rpm / m_dutyFactor;
    if (hasLoadOption()) v /= loadFactor(fuelSiteIndex(site, 1), cal);
    return Var(v);
}

}  // namespace vorncom
