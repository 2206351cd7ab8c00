#pragma once
// What an aspect selector asks of its items: the definition objects (kind
// and name) every item must carry, each perhaps flexible (left out when
// matching flexibly), with the checks that compare items, requirements
// and the definition.
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <string>
#include <vector>

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace vorn {

struct AspectRequirement {
    std::string key;  // kind number, ":", the UTF-8 name
    int kind = 0;
    String name;
    std::vector<String> alternativeNames;
    String label;  // kind display name, ": ", name
    bool flexible = false;

    static AspectRequirement make(int kind, const String& name, bool flexible = false,
                                  std::vector<String> alternativeNames = {});
    // Key and label again from kind and name.
    void derive();
    // Alternative names take no part.
    bool operator==(const AspectRequirement& other) const {
        return kind == other.kind && name == other.name && flexible == other.flexible;
    }
};

// The requirement lists' columns: "Name" (the label, read-only) and
// "Flexible?" ("Yes" or "No", a check the user edits).
struct AspectRequirementTraits : FieldTraits<AspectRequirementTraits, AspectRequirement> {
    static constexpr int nameColumn = 0;
    static constexpr int flexibleColumn = 1;
    AspectRequirementTraits();
    String getDisplayText(const AspectRequirement& requirement, int column) const;
};
using AspectRequirementModel = VectorModel<AspectRequirement, AspectRequirementTraits>;

// The object of that kind under the name, else under the alternative
// names in order; null when none is in the definition.
vorncom::MetaObject* resolveAspectObject(vorncom::Vyn* definition, int kind, const String& name,
                                         const std::vector<String>& alternativeNames);

struct AspectSelectorItem {
    String name;
    // Empty until the item's patterns are built.
    std::string matchKey;
    std::shared_ptr<vorncom::CalibrationAspect> aspect;
};

// The item lists' one column: the item's name.
struct AspectSelectorItemTraits : FieldTraits<AspectSelectorItemTraits, AspectSelectorItem> {
    AspectSelectorItemTraits();
    String getDisplayText(const AspectSelectorItem& item, int column) const;
};
using AspectSelectorItemModel = VectorModel<AspectSelectorItem, AspectSelectorItemTraits>;

// The messages of a validation, in order: requirements the definition
// lacks, then per item the requirements its aspect lacks and the entries
// no requirement covers. Nothing to say without requirements.
std::vector<String> validateAspects(const std::vector<AspectRequirement>& requirements,
                                    const std::vector<AspectSelectorItem>& items, vorncom::Vyn* definition);

// An item's name from its file's name: the extension dropped, and once
// more when the file name ends in "xml".
String aspectNameFromFile(const String& path);

}  // namespace vorn
