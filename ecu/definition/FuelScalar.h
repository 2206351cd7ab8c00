#pragma once
// The built-in user scalars of a fuel map: injector pulse width in ms and
// duty cycle in %, from the injector's microseconds per map bit and an
// optional load correction at the first load breakpoint. Their result
// depends on the map cell, so they are not linear.

#include "ecu/definition/UserScalar.h"

namespace vorncom {

class FuelScalarBase : public UserScalar {
public:
    FuelScalarBase(Vyn* definition, MetaObject* map);
    FuelScalarBase(const FuelScalarBase& other) = default;

    int dependencyCount(ICalibration* cal = nullptr) const override { return 7; }
    // 5 the microseconds-per-bit option, 6 "LD0MPC"; null beyond.
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;
    // Finds the map (by name) and the options again in the definition.
    void setVyn(Vyn* definition) override;

    MetaObject* map() const { return m_map.get(); }
    bool mapInMilliseconds() const { return m_mapInMilliseconds; }

protected:
    // The load correction at load index i1; 1 without "LD0MPC" or for its
    // raw values 0 and 255.
    double loadFactor(uint32_t i1, ICalibration* cal) const;
    bool hasLoadOption() const { return m_ld0mpc.get() != nullptr; }
    bool hasMicrosecondOption() const { return m_microsecPerBit.get() != nullptr; }
    double microsecondsPerBit(ICalibration* cal) const;
    // The real value of the map's first axis at breakpoint i0.
    double rpmAt(uint32_t i0, ICalibration* cal) const;

private:
    void findOptions();

    vorn::GuardedPtr<MetaObject> m_map;
    vorn::GuardedPtr<MetaObject> m_microsecPerBit;
    vorn::GuardedPtr<MetaObject> m_ld0mpc;
    bool m_mapInMilliseconds = false;
};

class PulseWidthScalar : public FuelScalarBase {
public:
    PulseWidthScalar(Vyn* definition, MetaObject* map);
    MetaObject* clone() const override { return new PulseWidthScalar(*this); }
    Var apply(const Var& x, const SiteIndex& site, ICalibration* cal) const override;
    Var applyInverse(const Var& y, const SiteIndex& site, ICalibration* cal) const override;
};

class DutyCycleScalar : public FuelScalarBase {
public:
    DutyCycleScalar(Vyn* definition, MetaObject* map, double dutyFactor);
    MetaObject* clone() const override { return new DutyCycleScalar(*this); }
    Var apply(const Var& x, const SiteIndex& site, ICalibration* cal) const override;
    Var applyInverse(const Var& y, const SiteIndex& site, ICalibration* cal) const override;
    double dutyFactor() const { return m_dutyFactor; }

private:
    double m_dutyFactor;
};

}  // namespace vorncom
