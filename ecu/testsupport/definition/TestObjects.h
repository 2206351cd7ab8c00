#pragma once
// Small definition objects for the tests of the object base: a scaled value
// of any kind, an axis with fixed breakpoints and an input channel, a map
// over such axes, an enumeration and a linear user scalar, each answering
// only what the object base asks of its kind.

#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"

#include <memory>
#include <utility>
#include <vector>

namespace vorncom::test {

// A scaled ECU value; its kind is a constructor argument.
class TestValue : public ComType {
public:
    TestValue(Vyn* vyn, const vorn::String& name, const EcuDataRef& ref, int kind = kObjChannel)
        : ComType(vyn, name, ref), m_kind(kind) {}
    MetaObject* clone() const override { return new TestValue(*this); }
    int objectId() const override { return m_kind; }

private:
    int m_kind;
};

// An axis whose breakpoints are fixed reals, with an optional input channel.
class TestAxis : public VynItem {
public:
    TestAxis(std::vector<double> breakpoints, const MetaObject* channel = nullptr)
        : VynItem(nullptr, vorn::String(L"axis")), m_points(std::move(breakpoints)), m_channel(channel) {}
    MetaObject* clone() const override { return new TestAxis(*this); }
    int objectId() const override { return kObjVirtualObject; }
    int axisCount(ICalibration* = nullptr) const override { return 1; }
    int64_t siteCount(ICalibration* = nullptr) const override { return static_cast<int>(m_points.size()); }
    Var getRaw(const SiteIndex& site, uint8_t*, ICalibration*) const override {
        const uint32_t i = site.isEmpty() ? 0 : site[0];
        return i < m_points.size() ? Var(m_points[i]) : Var();
    }
    MetaObject* axisChannel(int, ICalibration* = nullptr) const override {
        return const_cast<MetaObject*>(m_channel);
    }
    DataType dataType(ICalibration* = nullptr) const override { return kTypeDouble; }

private:
    std::vector<double> m_points;
    const MetaObject* m_channel;
};

// A scaled value with one to three axes (not owned).
class TestMap : public TestValue {
public:
    TestMap(Vyn* vyn, const vorn::String& name, const EcuDataRef& ref, std::vector<const MetaObject*> axes)
        : TestValue(vyn, name, ref, kObjMap), m_axes(std::move(axes)) {}
    MetaObject* clone() const override { return new TestMap(*this); }
    int axisCount(ICalibration* = nullptr) const override { return static_cast<int>(m_axes.size()); }
    MetaObject* axis(int index, ICalibration* = nullptr) const override {
        return index >= 0 && index < axisCount() ? const_cast<MetaObject*>(m_axes[std::size_t(index)]) : nullptr;
    }

private:
    std::vector<const MetaObject*> m_axes;
};

// Value-to-text entries, first match wins; "-" for values without an entry.
class TestEnumeration : public VynItem {
public:
    explicit TestEnumeration(Vyn* vyn, std::vector<std::pair<vorn::String, Var>> entries = {})
        : VynItem(vyn), m_entries(std::move(entries)) {}
    MetaObject* clone() const override { return new TestEnumeration(*this); }
    int objectId() const override { return kObjEnumeration; }
    void rawToText(vorn::String& out, const Var& raw, const SiteIndex&, int, ICalibration*) const override {
        const int i = indexOf(raw);
        out = i < 0 ? vorn::String(L"-") : m_entries[std::size_t(i)].first;
    }
    Var textToRaw(const vorn::String& text, const SiteIndex&, bool* ok, ICalibration*) const override {
        for (const auto& [t, v] : m_entries)
            if (t == text) {
                if (ok) *ok = true;
                return v;
            }
        if (ok) *ok = false;
        return m_entries.empty() ? Var() : m_entries.front().second;
    }
    Var stepRaw(const Var& raw, int n, const SiteIndex&, ICalibration*) const override {
        const int i = indexOf(raw);
        if (i < 0) return m_entries.empty() ? Var() : m_entries.front().second;
        const int j = std::clamp(i + n, 0, static_cast<int>(m_entries.size()) - 1);
        return m_entries[std::size_t(j)].second;
    }
    DataType dataType(ICalibration* = nullptr) const override {
        return m_entries.empty() ? kTypeInt32 : m_entries.front().second.type();
    }
    Var maximum(ICalibration* = nullptr) const override { return pick(true); }
    Var minimum(ICalibration* = nullptr) const override { return pick(false); }

private:
    int indexOf(const Var& v) const {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].second == v) return static_cast<int>(i);
        return -1;
    }
    Var pick(bool largest) const {
        Var best;
        for (const auto& [t, v] : m_entries)
            if (best.isUndefined() || (largest ? best < v : v < best)) best = v;
        return best;
    }
    std::vector<std::pair<vorn::String, Var>> m_entries;
};

// y = scale * x + offset, when enabled.
class TestUserScalar : public VynItem {
public:
    TestUserScalar(Vyn* vyn, double scale, double offset, bool floatingPoint = true)
        : VynItem(vyn, vorn::String(L"user scalar")), m_scale(scale), m_offset(offset), m_floating(floatingPoint) {}
    MetaObject* clone() const override { return new TestUserScalar(*this); }
    int objectId() const override { return kObjUserScalar; }
    Var realFromRaw(const Var& x, const SiteIndex&, ICalibration*) const override {
        return isEnabled() ? Var(x.toDouble() * m_scale + m_offset) : x;
    }
    Var rawFromReal(const Var& y, const SiteIndex&, ICalibration*) const override {
        return isEnabled() ? Var((y.toDouble() - m_offset) / m_scale) : y;
    }
    bool isFloatingPoint(ICalibration* = nullptr) const override { return m_floating; }
    RationalFunction userScaling(ICalibration* = nullptr) const override {
        return RationalFunction(m_scale, m_offset);
    }
    void formatString(vorn::String& out, ICalibration*) const override { out = m_format; }
    void setFormat(const vorn::String& format) { m_format = format; }
    // Changes the scale without telling anyone (as an option value would).
    void setScale(double scale) { m_scale = scale; }
    void setEnabled(bool on) override {
        VynItem::setEnabled(on);
        if (vyn()) vyn()->bumpRevision();
    }

private:
    double m_scale, m_offset;
    bool m_floating;
    vorn::String m_format;
};

// A definition with one stored region [0x1000, 0x1100) in extension 0,
// attached to a memory calibration.
struct TestDefinition {
    vorn::RefCountedGuardedPtr<Vyn> vyn;
    vorn::RefCountedGuardedPtr<MemoryCalibration> calibration;

    explicit TestDefinition(int byteOrder = kByteOrderLittle) : vyn(new Vyn) {
        vyn->setEndianMode(byteOrder);
        vyn->regions().append(new Region(vyn.get(), 0x100, EcuDataRef{0x1000, 1, 0}, EcuDataRef{kNoEcuAddress, 1, 0},
                                         vorn::String(L"cal"), 0));
        calibration = new MemoryCalibration(vyn.get());
    }
    // Appends an object to the list of its kind and returns it.
    template <class T>
    T* add(T* object) {
        vyn->listOfKind(object->objectId())->append(object);
        return object;
    }
    // Attaches the calibration (the objects rebuild their codecs).
    void attach() { vyn->setCalibration(calibration.get()); }
    std::vector<uint8_t>& bytes() { return calibration->data(0); }
};

}  // namespace vorncom::test
