/*
 * Presents a log map's settings as editable properties and checks whether the map can be used.
 * Each property pairs a policy, which converts and limits what is typed, with two closures that
 * read and write one field of the live map through a guarded pointer. Links to maps and channels
 * are edited as plain indices chosen from lists built when the properties are added. Edits go
 * straight into the map without the checks of logMapProblem, which a caller runs separately to get
 * the first problem as text.
 */
#include "app/base/browser/UserLogMapEditing.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/LogMap.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Choices = std::vector<std::pair<vorn::String, int64_t>>;

// One of a fixed set of values, each shown by its text.
struct ChoicePolicy : vorn::PropertyPolicy {
    // Shared by text, variant and editor handling, so the combo offers the same values that
    // fromVariant accepts. It is a copy taken when the property is made and does not follow later
    // changes of the source list.
    Choices choices;

    vorn::String toText(int value) const {
        for (const auto& [text, v] : choices)
            if (v == value) return text;
        // A value outside the choices, such as an index whose object is not in the list, shows as
        // empty text.
        return vorn::String();
    }
    bool parseText(const vorn::String& text, int& out) const {
        // Labels are compared without regard to case. When two objects share a name, the first in
        // the list wins. On failure out is left as it was.
        for (const auto& [label, v] : choices)
            if (label.CmpNoCase(text) == 0) {
                out = static_cast<int>(v);
                return true;
            }
        return false;
    }
    vorn::Variant toVariant(int value) const { return vorn::Variant(static_cast<int64_t>(value)); }
    bool fromVariant(const vorn::Variant& value, int& out) const {
        // Absent values are turned away before the conversion, so they cannot be taken for a
        // number that happens to be a choice.
        if (value.type() == vorn::Variant::Null || value.type() == vorn::Variant::Empty) return false;
        const int64_t v = value.toInt64();
        // Membership is tested on the full 64-bit value, before the cast to int, so a number too
        // large for int cannot be cut down to a valid choice.
        if (std::none_of(choices.begin(), choices.end(), [v](const auto& c) { return c.second == v; })) return false;
        out = static_cast<int>(v);
        return true;
    }
    void describeEditor(vorn::PropertyEditorRequest& request) const {
        request.kind = vorn::PropertyEditorKind::EnumCombo;
        request.choices = choices;
    }
};

// The objects of a list, by their index in the definition; "none" first
// where the reference may be empty.
Choices listChoices(AbstractMetaObjectListModel* list, bool withNone) {
    Choices out;
    // The value -1 is the same "no object" index that UserLogMap writes for an empty reference.
    if (withNone) out.emplace_back(vorn::tr("(None)"), -1);
    if (!list) return out;
    for (int i = 0, n = list->objectCount(); i < n; ++i)
        if (vorncom::MetaObject* object = list->objectAt(i)) out.emplace_back(object->name(), i);
    return out;
}

template <class T, class Policy, class Get, class Set>
void add(vorn::PropertyModel& model, const wchar_t* key, const char* label, Policy policy, Get get, Set set) {
    // Set on this call's own copy of the policy, so a policy passed for several properties, such
    // as channelChoice, is not changed for the caller.
    policy.saveMode = vorn::PropertyPolicy::SaveAlways;
    auto accessor = vorn::makePropertyAccessor(std::move(get), std::move(set));
    // The key stays untranslated, so it is the same in every language, while the label goes
    // through tr.
    model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::Property2<decltype(accessor), Policy>(
        vorn::makePropertyDescription(vorn::String(key), vorn::tr(label), vorn::String()), policy,
        std::move(accessor))));
}

// A property of one field of the map: read and written in place while the
// map lives; a default once it is gone.
template <class T, class Policy, class Field, class Store>
void addField(vorn::PropertyModel& model, vorncom::LogMap& map, const wchar_t* key, const char* label,
              Policy policy, Field field, Store store) {
    // Both closures hold the guarded pointer and not the reference, so the model may outlive the
    // map. After that, reads give zero, false or empty text, and writes are dropped.
    vorn::GuardedPtr<vorncom::LogMap> weak(&map);
    add<T>(model, key, label, std::move(policy),
           [weak, field]() -> T {
               vorncom::LogMap* m = weak.get();
               return m ? static_cast<T>(field(*m)) : T{};
           },
           [weak, store](const T& value) {
               if (vorncom::LogMap* m = weak.get()) store(*m, value);
           });
}

// Limits before narrowing: 150 gives 100, and 70000 also gives 100, where a bare cast to 16 bits
// would give 4464.
uint16_t percent(unsigned value) { return static_cast<uint16_t>(std::min(value, 100u)); }

}  // namespace

void addLogMapProperties(vorn::PropertyModel& model, vorncom::LogMap& map, ObjectModelSession* session) {
    using vorncom::LogMap;
    // Without a session or manager both lists are null. The properties are still added, but the
    // base map then has no choices and the channels offer just "(None)".
    ModelManager* manager = session ? session->modelManager() : nullptr;
    AbstractMetaObjectListModel* maps = manager ? manager->vynObjectModelFor<vorncom::Map>() : nullptr;
    AbstractMetaObjectListModel* channels = manager ? manager->vynObjectModelFor<vorncom::Parameter>() : nullptr;
    ChoicePolicy mapChoice;
    // The base map gets no "(None)" entry, since a log map needs one to pass logMapProblem. The
    // channel list has it because a filter may be left without a channel, and the logged value
    // shares that list.
    mapChoice.choices = listChoices(maps, false);
    ChoicePolicy channelChoice;
    channelChoice.choices = listChoices(channels, true);
    ChoicePolicy filterChoice;
    filterChoice.choices = {{vorn::tr("Proportional"), LogMap::kProportional}, {vorn::tr("Bell Shaped"), LogMap::kBellShaped}};
    // The combo lists the filter types by name, not by value.
    std::sort(filterChoice.choices.begin(), filterChoice.choices.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    vorn::RealPropertyPolicy real;
    real.maxDecimals = 1;

    // The name goes through the virtual setName, so a UserLogMap still raises nameChanged. The
    // other properties write their fields directly and raise nothing here.
    addField<vorn::String>(model, map, L"name", "Name", vorn::StringPropertyPolicy(),
                           [](LogMap& m) { return m.name(); }, [](LogMap& m, const vorn::String& v) { m.setName(v); });
    // Just the index is written. A UserLogMap brings its base map reference into line the next
    // time baseMapId() is called.
    addField<int>(model, map, L"base_map", "Map Base", mapChoice, [](LogMap& m) { return m.baseMapIndex; },
                  [](LogMap& m, int v) { m.baseMapIndex = v; });
    addField<int>(model, map, L"logged_value", "Logged Value", channelChoice, [](LogMap& m) { return m.logParam; },
                  [](LogMap& m, int v) { m.logParam = v; });
    // Negative times are stored as 0, so entering -5 reads back as 0. The weight time follows the
    // same rule.
    addField<int>(model, map, L"remove_time", "Remove Time (ms)", vorn::SignedIntPolicy(),
                  [](LogMap& m) { return m.removeTimeMs; }, [](LogMap& m, int v) { m.removeTimeMs = std::max(v, 0); });
    addField<int>(model, map, L"weight_time", "Weight Time (ms)", vorn::SignedIntPolicy(),
                  [](LogMap& m) { return m.weightTimeMs; }, [](LogMap& m, int v) { m.weightTimeMs = std::max(v, 0); });
    // Edited as unsigned but stored in 16 bits, hence percent(): entering 250 stores 100. The
    // accuracy and weighting below are limited in the same way.
    addField<unsigned>(model, map, L"filter_limits", "Filter Limits (%)", vorn::UnsignedIntPolicy(),
                       [](LogMap& m) { return m.filterLimit; }, [](LogMap& m, unsigned v) { m.filterLimit = percent(v); });
    addField<unsigned>(model, map, L"site_accuracy", "Site Accuracy (%)", vorn::UnsignedIntPolicy(),
                       [](LogMap& m) { return m.siteAccuracyPercent; },
                       [](LogMap& m, unsigned v) { m.siteAccuracyPercent = percent(v); });
    addField<unsigned>(model, map, L"weighting", "100% Weighting", vorn::UnsignedIntPolicy(),
                       [](LogMap& m) { return m.weight100Percent; },
                       [](LogMap& m, unsigned v) { m.weight100Percent = percent(v); });
    addField<int>(model, map, L"filter_type", "Filter Type", filterChoice, [](LogMap& m) { return m.filterType; },
                  [](LogMap& m, int v) { m.filterType = v; });
    // The switch is a field of its own, so turning the filter off keeps its channel and limits for
    // when it is turned on again.
    addField<bool>(model, map, L"use_secondary", "Use Secondary Filtering", vorn::YesNoPolicy(),
                   [](LogMap& m) { return m.secondaryInUse; }, [](LogMap& m, bool v) { m.secondaryInUse = v; });
    addField<int>(model, map, L"secondary_filter", "Secondary Filter", channelChoice,
                  [](LogMap& m) { return m.secondaryParam; }, [](LogMap& m, int v) { m.secondaryParam = v; });
    addField<double>(model, map, L"secondary_min", "Secondary Min", real, [](LogMap& m) { return m.secondaryMin; },
                     [](LogMap& m, double v) { m.secondaryMin = v; });
    addField<double>(model, map, L"secondary_max", "Secondary Max", real, [](LogMap& m) { return m.secondaryMax; },
                     [](LogMap& m, double v) { m.secondaryMax = v; });
    // The tertiary filter repeats the secondary group with its own switch, channel and limits;
    // neither group reads or changes the other.
    addField<bool>(model, map, L"use_tertiary", "Use Tertiary Filtering", vorn::YesNoPolicy(),
                   [](LogMap& m) { return m.tertiaryInUse; }, [](LogMap& m, bool v) { m.tertiaryInUse = v; });
    addField<int>(model, map, L"tertiary_filter", "Tertiary Filter", channelChoice,
                  [](LogMap& m) { return m.tertiaryParam; }, [](LogMap& m, int v) { m.tertiaryParam = v; });
    addField<double>(model, map, L"tertiary_min", "Tertiary Min", real, [](LogMap& m) { return m.tertiaryMin; },
                     [](LogMap& m, double v) { m.tertiaryMin = v; });
    addField<double>(model, map, L"tertiary_max", "Tertiary Max", real, [](LogMap& m) { return m.tertiaryMax; },
                     [](LogMap& m, double v) { m.tertiaryMax = v; });
    addField<double>(model, map, L"max_pos_abs", "Max +ve Absolute Change", real,
                     [](LogMap& m) { return m.maxAbsoluteChange; }, [](LogMap& m, double v) { m.maxAbsoluteChange = v; });
    addField<double>(model, map, L"max_pos_pct", "Max +ve % Change", real, [](LogMap& m) { return m.maxPercentChange; },
                     [](LogMap& m, double v) { m.maxPercentChange = v; });
    addField<double>(model, map, L"max_neg_abs", "Max -ve Absolute Change", real,
                     [](LogMap& m) { return m.maxAbsoluteChangeNeg; },
                     [](LogMap& m, double v) { m.maxAbsoluteChangeNeg = v; });
    addField<double>(model, map, L"max_neg_pct", "Max -ve % Change", real,
                     [](LogMap& m) { return m.maxPercentChangeNeg; },
                     [](LogMap& m, double v) { m.maxPercentChangeNeg = v; });
}

// Checks run in a fixed order and the first failure is returned, so a map with several problems
// reports them one at a time. Empty text means that none was found. The null test comes first
// because the later checks use both pointers.
vorn::String logMapProblem(const vorncom::LogMap* map, vorncom::Vyn* definition) {
    if (!map || !definition) return vorn::tr("No ECU definition file loaded.");
    if (!definition->map(map->baseMapIndex)) return vorn::tr("Invalid \"Base Map\".");
    if (!definition->channel(map->logParam)) return vorn::tr("Invalid \"Logged Value\" input.");
    const vorn::String name = map->name();
    if (name.isEmpty()) return vorn::tr("You must provide a name for the Log Map.");
    const vorncom::EcuItemCollection& logMaps = definition->logMaps();
    for (int i = 0, n = logMaps.count(); i < n; ++i) {
        vorncom::VynItem* existing = logMaps.at(i);
        // The map may itself belong to the definition, and without this test it would clash with
        // its own name. The comparison is by address, so a copy of a definition's log map under
        // the same name is still reported.
        if (!existing || existing == map) continue;
        // The search covers the definition's log maps alone; names of user log maps held by the
        // model manager are not compared here.
        if (objectHasName(*existing, name)) return vorn::tr("A Log Map called \"%1\" already exists in the ECU definition file.").arg(name).str();
    }
    return vorn::String();
}
