#pragma once
// A view with number properties of its own, "level" (signed), "span"
// (unsigned) and "room" (unsigned, up to 1000), and a flag, "lit", for the
// members that read and write a view's properties.

#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"

#include <cstdint>

namespace vorn::automation::testing {

struct IntAccessor {
    using ValueType = int32_t;
    int32_t* value;
    int32_t get() const { return *value; }
    void set(const int32_t& v) const { *value = v; }
};

struct UnsignedAccessor {
    using ValueType = uint32_t;
    uint32_t* value;
    uint32_t get() const { return *value; }
    void set(const uint32_t& v) const { *value = v; }
};

struct FlagAccessor {
    using ValueType = bool;
    bool* value;
    bool get() const { return *value; }
    void set(const bool& v) const { *value = v; }
};

class LevelView : public AppViewPanel {
public:
    explicit LevelView(wxWindow* parent) : AppViewPanel(parent, "LevelView") { SetName("levelView"); }
    void defineProperties(PropertyModel& model) override {
        AppView::defineProperties(model);
        model.addProperty(RCPtr<Property>(new Property2<IntAccessor, IntegerPropertyPolicy<int32_t>>(
            makePropertyDescription(String("level"), String("level"), String()), IntegerPropertyPolicy<int32_t>(),
            IntAccessor{&level})));
        model.addProperty(RCPtr<Property>(new Property2<UnsignedAccessor, IntegerPropertyPolicy<uint32_t>>(
            makePropertyDescription(String("span"), String("span"), String()), IntegerPropertyPolicy<uint32_t>(),
            UnsignedAccessor{&span})));
        // A number its owner keeps fewer of than its type holds.
        IntegerPropertyPolicy<uint32_t> roomPolicy;
        roomPolicy.givenHighest = 1000;
        model.addProperty(RCPtr<Property>(new Property2<UnsignedAccessor, IntegerPropertyPolicy<uint32_t>>(
            makePropertyDescription(String("room"), String("room"), String()), roomPolicy, UnsignedAccessor{&room})));
        model.addProperty(RCPtr<Property>(new Property2<FlagAccessor, BoolPropertyPolicy>(
            makePropertyDescription(String("lit"), String("lit"), String()), BoolPropertyPolicy(),
            FlagAccessor{&lit})));
    }
    int32_t level = 1;
    uint32_t span = 10;
    uint32_t room = 5;
    bool lit = false;
};

}  // namespace vorn::automation::testing
