#include "app/base/instruments/AspectRequirement.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <algorithm>

#include <filesystem>

namespace vorn {

AspectRequirement AspectRequirement::make(int kind, const String& name, bool flexible,
                                          std::vector<String> alternativeNames) {
    AspectRequirement made;
    made.kind = kind;
    made.name = name;
    made.flexible = flexible;
    made.alternativeNames = std::move(alternativeNames);
    made.derive();
    return made;
}

void AspectRequirement::derive() {
    key = std::to_string(kind) + ":" + toUtf8(name);
    label = String(vorncom::vynObjectTypeName(uint32_t(kind)) + wxString(L": ") + name);
}

AspectRequirementTraits::AspectRequirementTraits() {
    Column& name = addColumn(tr("Name"));
    name.displayTextFunction = [this](const AspectRequirement& r) { return getDisplayText(r, nameColumn); };
    name.flagsFunction = [](const AspectRequirement&) { return uint32_t(ItemSelectable | ItemEnabled); };
    Column& flexible =
        addColumn(tr("Flexible?"), tr("If flexible, the aspect selector will match aspects that do not exactly match "
                                      "on this item."));
    flexible.displayTextFunction = [this](const AspectRequirement& r) { return getDisplayText(r, flexibleColumn); };
    flexible.toolTipFunction = [](const AspectRequirement&) {
        return tr("If flexible, the aspect selector will match aspects that do not exactly match on this item.");
    };
    flexible.flagsFunction = [](const AspectRequirement&) {
        return uint32_t(ItemSelectable | ItemEnabled | ItemCheckable);
    };
    flexible.roleData[CheckStateRole] = [](const AspectRequirement& r) { return Variant(int32_t(r.flexible ? 2 : 0)); };
    flexible.roleSetters[CheckStateRole] = [](AspectRequirement& r, const Variant& value) {
        r.flexible = value.toInt() != 0;
        return true;
    };
}

String AspectRequirementTraits::getDisplayText(const AspectRequirement& requirement, int column) const {
    if (column == nameColumn) return requirement.label;
    if (column == flexibleColumn) return requirement.flexible ? tr("Yes") : tr("No");
    return String();
}

AspectSelectorItemTraits::AspectSelectorItemTraits() {
    Column& name = addColumn(tr("Name"));
    name.displayTextFunction = [this](const AspectSelectorItem& item) { return getDisplayText(item, 0); };
    name.flagsFunction = [](const AspectSelectorItem&) { return uint32_t(ItemSelectable | ItemEnabled); };
}

String AspectSelectorItemTraits::getDisplayText(const AspectSelectorItem& item, int column) const {
    return column == 0 ? item.name : String();
}

vorncom::MetaObject* resolveAspectObject(vorncom::Vyn* definition, int kind, const String& name,
                                         const std::vector<String>& alternativeNames) {
    if (!definition) return nullptr;
    vorncom::MetaObject* object = definition->findObject(kind, name);
    for (std::size_t i = 0; !object && i < alternativeNames.size(); ++i)
        object = definition->findObject(kind, alternativeNames[i]);
    return object;
}

std::vector<String> validateAspects(const std::vector<AspectRequirement>& requirements,
                                    const std::vector<AspectSelectorItem>& items, vorncom::Vyn* definition) {
    std::vector<String> messages;
    for (const AspectRequirement& r : requirements)
        if (!resolveAspectObject(definition, r.kind, r.name, r.alternativeNames))
            messages.push_back(tr("ECU Definition File is missing required item: ") + r.label);
    if (requirements.empty()) return messages;
    for (const AspectSelectorItem& item : items) {
        if (!item.aspect) continue;
        for (const AspectRequirement& r : requirements)
            if (!item.aspect->contains(r.kind, r.name))
                messages.push_back(tr("Aspect '%1' is missing required item '%2'").arg(item.name).arg(r.label));
        for (const vorncom::CalibrationAspect::Entry& entry : item.aspect->entries()) {
            const bool covered = std::any_of(requirements.begin(), requirements.end(), [&](const AspectRequirement& r) {
                return r.kind == entry.kind && r.name == entry.name;
            });
            if (!covered)
                messages.push_back(tr("Aspect '%1' contains item '%2' which is not in the specified requirements")
                                       .arg(item.name)
                                       .arg(entry.name));
        }
    }
    return messages;
}

String aspectNameFromFile(const String& path) {
    const std::filesystem::path file = toFsPath(path);
    const String whole = fromFsPath(file.filename());
    const bool xml = whole.length() >= 3 && whole.Right(3).Lower() == wxString("xml");
    std::filesystem::path stem = file.filename().stem();
    if (xml) stem = stem.stem();
    return fromFsPath(stem);
}

}  // namespace vorn
