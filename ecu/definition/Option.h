#pragma once
// Options, the single-valued calibration settings that user scalars and
// axes read their scaling, counts and names from, and profiles, the named
// calibration profiles objects belong to.

#include "ecu/definition/ComType.h"

namespace vorncom {

// The dependencies every scaled definition object shares: 0 the name
// source, 1 the user scalar, 2 the enumeration; out_of_range (with what)
// for any other index.
MetaObject* scaledObjectDependency(const ComType& object, int index, ICalibration* cal, const char* what);

class Option : public ComType {
public:
    explicit Option(Vyn* definition = nullptr) : ComType(definition) {}
    Option(Vyn* definition, const vorn::String& name, const EcuDataRef& ref) : ComType(definition, name, ref) {}
    Option(const Option& other) = default;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Option(*this); }
    Option* asOption() override { return this; }
    int objectId() const override { return 7; }
    int dependencyCount(ICalibration* cal = nullptr) const override { return 3; }
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override {
        return scaledObjectDependency(*this, index, cal, "ComType::getDependency");
    }
    int32_t extra() const { return m_extra; }
    void setExtra(int32_t value) { m_extra = value; }
    // Set after loading when some item takes its name from this option.
    bool namesOtherItems() const { return m_namesOthers; }
    void setNamesOtherItems(bool on) { m_namesOthers = on; }

private:
    int32_t m_extra = 0;
    bool m_namesOthers = false;
};

class Profile : public VynItem {
public:
    explicit Profile(Vyn* definition = nullptr) : VynItem(definition) {}
    Profile(Vyn* definition, const vorn::String& name) : VynItem(definition, name) {}
    Profile(const Profile& other) = default;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Profile(*this); }
    Profile* asProfile() override { return this; }
    int objectId() const override { return 16; }
};

}  // namespace vorncom
