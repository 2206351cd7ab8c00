#pragma once
// Settings held in memory, for tests that hand code an ISettings of its own.

#include "framework/core/Settings.h"
#include "framework/core/Variant.h"

#include <map>

namespace vorn::testing_support {

class MemorySettings : public ISettings {
public:
    bool setValue(const String& key, const Variant& value) override {
        m_values[key] = value;
        return true;
    }
    Variant value(const String& key, const Variant& defaultValue) const override {
        auto it = m_values.find(key);
        return it == m_values.end() ? defaultValue : it->second;
    }
    void remove(const String& key) override { m_values.erase(key); }
    bool holds(const String& key) const { return m_values.count(key) != 0; }

private:
    std::map<String, Variant> m_values;
};

}  // namespace vorn::testing_support
