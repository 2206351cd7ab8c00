#pragma once
// A small definition for the session tests: regions of the calibration
// (one of each checksum kind the tests need, and one volatile region), a
// map with two axes and a log map over it, registered under a VYN identity.

#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/LogMap.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"

#include <cstdint>

namespace vorncom::test {

// An axis with a fixed number of sites.
class FixedAxis : public VynItem {
public:
    explicit FixedAxis(int sites) : VynItem(nullptr, vorn::String(L"axis")), m_sites(sites) {}
    MetaObject* clone() const override { return new FixedAxis(*this); }
    int objectId() const override { return 0; }
    int64_t siteCount(ICalibration* = nullptr) const override { return m_sites; }

private:
    int m_sites;
};

// A map whose axes are FixedAxis objects (owned by the fixture).
class GridMap : public Map {
public:
    GridMap(Vyn* definition, const MetaObject* x, const MetaObject* y)
        : Map(definition, vorn::String(L"Fuel"), EcuDataRef{0x1000, 1, 0}), m_x(x), m_y(y) {}
    MetaObject* clone() const override { return new GridMap(*this); }
    MetaObject* axis(int index, ICalibration* = nullptr) const override {
        return const_cast<MetaObject*>(index == 0 ? m_x : index == 1 ? m_y : nullptr);
    }

private:
    const MetaObject* m_x;
    const MetaObject* m_y;
};

struct RegionSpec {
    const wchar_t* name;
    uint32_t start;
    uint32_t length;
    uint16_t extension;
    int kind;
    int layout;
};

// The definition: regions "Main" (0x1000, 64 bytes, byte sum), "Words"
// (0x2000, 32 bytes, word sum, 2-byte checksum), "Flash" (0x3000, 16
// bytes, extension 1, no checksum) and "Ram" (0x8000, 16 bytes, kind 5,
// not stored); a 4 x 3 map with log map "Lambda".
class Definition {
public:
    explicit Definition(const char* name = "RX36", const char* version = "3.10");
    ~Definition();
    Vyn* get() const { return m_vyn.get(); }
    Vyn* operator->() const { return m_vyn.get(); }
    LogMap* logMap() const;
    EcuIdentity identity;

    static const RegionSpec kRegions[4];

private:
    FixedAxis m_x{4}, m_y{3};
    vorn::RefCountedGuardedPtr<Vyn> m_vyn;
};

}  // namespace vorncom::test
