#pragma once
// A named group of definition objects. Categories form a tree through their
// parent index; items list the categories they belong to, and the object
// browser shows the definition as that tree.

#include "ecu/definition/VynItem.h"

#include <cstdint>

namespace vorncom {

class Category : public VynItem {
public:
    explicit Category(Vyn* definition = nullptr) : VynItem(definition) {}
    Category(const Category& other) = default;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new Category(*this); }
    Category* asCategory() override { return this; }
    int objectId() const override { return 18; }
    DataType dataType(ICalibration* cal = nullptr) const override;
    int dependencyCount(ICalibration* cal = nullptr) const override { return 2; }
    // 0 and below: the item's own; 1: the parent; above 1 throws
    // std::out_of_range "Category::getDependency".
    MetaObject* dependency(int index, ICalibration* cal = nullptr) const override;

    const vorn::String& displayName() const { return m_displayName; }
    void setDisplayName(const vorn::String& text) { m_displayName = text; }
    int parentIndex() const { return m_parentIndex; }
    // Below -1, or (with a definition) not below its category count: -1.
    void setParentIndex(int index);
    // Null for a root category or one without a definition.
    Category* parent() const;

private:
    vorn::String m_displayName;
    int32_t m_parentIndex = -1;
};

}  // namespace vorncom
