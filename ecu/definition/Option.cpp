/*
 * Resolves the dependencies of scaled objects by index and dispatches visitors for options and
 * profiles. Each accept tries the visitor for its own class first and otherwise hands it to the
 * base class.
 */
#include "ecu/definition/Option.h"

#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"

#include <stdexcept>

namespace vorncom {

namespace {

const TypeDisplayNameRegistrar<Option> optionDisplayName("Option");
const TypeDisplayNameRegistrar<Profile> profileDisplayName("Profile");

}  // namespace

MetaObject* scaledObjectDependency(const ComType& object, int index, ICalibration* cal, const char* what) {
    // The qualified call bypasses virtual dispatch; a plain dependency call on an Option would
    // come straight back here.
    if (index < 1) return object.VynItem::dependency(index, cal);
    if (index == 1) {
        // The object's own user scalar takes precedence over the one its index selects in the
        // definition; with neither, the result is null.
        if (MetaObject* own = object.userScalar()) return own;
        return object.vyn() && object.userScalarIndex() >= 0 ? object.vyn()->userScalars().at(object.userScalarIndex())
                                                             : nullptr;
    }
    if (index == 2) return object.enumerationObject(cal);
    throw std::out_of_range(what);
}

int Option::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Option>*>(&visitor)) return target->visit(*this);
    return ComType::accept(visitor);
}

int Profile::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Profile>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

}  // namespace vorncom
