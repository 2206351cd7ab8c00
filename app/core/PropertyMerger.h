#pragma once
// One property set for several selected objects: properties of the same
// name in the same category become one multi-property that edits them all.

#include "framework/core/PropertyModel.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace qvcore {

class PropertyMerger {
public:
    PropertyMerger();
    PropertyMerger(const PropertyMerger&) = delete;
    PropertyMerger& operator=(const PropertyMerger&) = delete;
    ~PropertyMerger();

    // Gathers the top-level nodes of one selected object's model.
    void merge(const vorn::PropertyModel& model);
    // Adds the merged set to target, groups and names in first-seen order.
    void fill(vorn::PropertyModel& target) const;

private:
    struct Entry {
        std::vector<vorn::RCPtr<vorn::Property>> shared;
        std::vector<vorn::Property*> plain;
    };
    struct Group {
        vorn::RCPtr<vorn::Property> category;  // null for the root group
        std::unordered_map<std::wstring, std::unique_ptr<Entry>> entries;
        std::vector<Entry*> entryOrder;
    };

    Group& groupFor(const vorn::String& categoryName);
    static void add(Group& group, const vorn::RCPtr<vorn::Property>& property);

    std::unordered_map<std::wstring, std::unique_ptr<Group>> m_groups;
    std::vector<Group*> m_groupOrder;
};

// The page's merge of several selected windows: one merger fed each
// window's model in turn, then the target filled (the target is not
// cleared here; the page clears it before asking).
void mergeSelectedProperties(const std::vector<std::shared_ptr<vorn::PropertyModel>>& models,
                             vorn::PropertyModel& target);

}  // namespace qvcore
