/*
 * Collects the properties of several models into groups keyed by category name and entries keyed
 * by property name, then writes one property per entry to a target model. The hash maps own the
 * groups and entries and find them by name; the vectors of raw pointers beside them hold the
 * first-seen order, which the maps do not keep. What fill writes is whatever the merge calls
 * before it gathered.
 */
#include "app/core/PropertyMerger.h"

namespace qvcore {

using vorn::Property;
using vorn::PropertyNode;
using vorn::RCPtr;

PropertyMerger::PropertyMerger() {
    // The root group (no category) always comes first.
    auto root = std::make_unique<Group>();
    m_groupOrder.push_back(root.get());
    m_groups.emplace(std::wstring(), std::move(root));
}

PropertyMerger::~PropertyMerger() = default;

PropertyMerger::Group& PropertyMerger::groupFor(const vorn::String& categoryName) {
    // The map holds unique_ptr, so a group's address survives a rehash and the raw pointers in
    // m_groupOrder stay valid.
    auto& slot = m_groups[categoryName.ToStdWstring()];
    if (!slot) slot = std::make_unique<Group>();
    return *slot;
}

void PropertyMerger::add(Group& group, const RCPtr<Property>& property) {
    auto& slot = group.entries[property->name().ToStdWstring()];
    if (!slot) {
        slot = std::make_unique<Entry>();
        group.entryOrder.push_back(slot.get());
    }
    slot->shared.push_back(property);
    slot->plain.push_back(property.get());
}

void PropertyMerger::merge(const vorn::PropertyModel& model) {
    for (const RCPtr<PropertyNode>& node : model.rootNode().children) {
        const RCPtr<Property>& property = node->property;
        if (!property) continue;
        if (property->isCategory()) {
            Group& group = groupFor(property->name());
            // Only the first model with this category sets its property and its place in the
            // order; later ones just add children.
            if (!group.category) {
                group.category = property;
                m_groupOrder.push_back(&group);
            }
            for (const RCPtr<PropertyNode>& child : node->children)
                if (child->property) add(group, child->property);
        } else {
            add(*m_groupOrder.front(), property);
        }
    }
}

void PropertyMerger::fill(vorn::PropertyModel& target) const {
    for (const Group* group : m_groupOrder) {
        Property* parent = nullptr;
        if (group->category) parent = target.addCategory(group->category);
        for (const Entry* entry : group->entryOrder) {
            if (entry->plain.empty()) continue;
            // A name found once is shown as the property itself; found in three models, the first
            // creates a multi-property from an array of three pointers. A null result is left out.
            RCPtr<Property> shown = entry->plain.size() == 1
                                        ? entry->shared.front()
                                        : entry->plain.front()->createMulti(entry->plain.data(),
                                                                            static_cast<int>(entry->plain.size()));
            if (shown) target.addProperty(std::move(shown), parent);
        }
    }
}

void mergeSelectedProperties(const std::vector<std::shared_ptr<vorn::PropertyModel>>& models,
                             vorn::PropertyModel& target) {
    PropertyMerger merger;
    for (const std::shared_ptr<vorn::PropertyModel>& model : models)
        if (model) merger.merge(*model);
    merger.fill(target);
}

}  // namespace qvcore
