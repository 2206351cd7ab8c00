/*
 * Implements the tree link between categories: the parent is stored as an index and looked up in
 * the definition on request, so no pointer is held.
 */
#include "ecu/definition/Category.h"

#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"

#include <stdexcept>

namespace vorncom {

namespace {
const TypeDisplayNameRegistrar<Category> categoryDisplayName("Category");
}  // namespace

int Category::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Category>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

DataType Category::dataType(ICalibration*) const { return kTypeUInt32; }

MetaObject* Category::dependency(int index, ICalibration* cal) const {
    if (index <= 0) return VynItem::dependency(index, cal);
    if (index == 1) return parent();
    throw std::out_of_range("Category::getDependency");
}

void Category::setParentIndex(int index) {
    // An index past the last category becomes -1, a root; without a definition the upper bound is
    // not tested and the index is stored as given.
    if (index < -1) index = -1;
    if (const Vyn* definition = vyn(); definition && index >= definition->categories().count()) index = -1;
    m_parentIndex = index;
}

Category* Category::parent() const {
    const Vyn* definition = vyn();
    return definition && m_parentIndex >= 0 ? definition->category(m_parentIndex) : nullptr;
}

}  // namespace vorncom
