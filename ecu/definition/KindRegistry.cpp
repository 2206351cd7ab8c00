/*
 * Maps a kind number to a function that allocates the matching object, using one process-wide
 * table indexed by that number. The table fills itself with the built-in classes on the first call
 * that reaches it. Registering a kind then replaces its slot, so later lookups and creations see
 * the new entry.
 */
#include "ecu/definition/KindRegistry.h"

#include "ecu/definition/Category.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/VynObjectId.h"

#include <array>

namespace vorncom {

namespace {

using Factories = std::array<DefinitionObjectFactory, kObjUndefined + 1>;

// The table is a local static, so a registration made during static initialization in another
// source file still finds the built-in entries in place and overrides them.
Factories& factories() {
    static Factories table = [] {
        // Slots start as empty functions, and a kind not assigned below stays empty, which the
        // lookups read as having no class.
        Factories t;
        t[kObjEcuRegister] = [](Vyn* v) -> VynItem* { return new EcuRegister(v); };
        t[kObjLogBuffer] = [](Vyn* v) -> VynItem* { return new EcuLogBuffer(v); };
        // The header strings and the feature strings are ECU strings.
        for (int kind : {kObjTitle, kObjCalibrationName, kObjAuthor, kObjSerialNumber, kObjString, kObjFeatureStat,
                         kObjFeatureCtrl})
            t[std::size_t(kind)] = [](Vyn* v) -> VynItem* { return new EcuString(v); };
        t[kObjSecurity] = [](Vyn* v) -> VynItem* { return new SecurityChar(v); };
        t[kObjOption] = [](Vyn* v) -> VynItem* { return new Option(v); };
        t[kObjChannel] = [](Vyn* v) -> VynItem* { return new Parameter(v); };
        t[kObjTable] = [](Vyn* v) -> VynItem* { return new Table(v); };
        t[kObjMap] = [](Vyn* v) -> VynItem* { return new Map(v); };
        t[kObjDataStream] = [](Vyn* v) -> VynItem* { return new DataStream(v); };
        t[kObjUserScalar] = [](Vyn* v) -> VynItem* { return new UserScalar(v); };
        t[kObjEnumeration] = [](Vyn* v) -> VynItem* { return new Enumeration(v); };
        t[kObjChannelTable] = [](Vyn* v) -> VynItem* { return new ParameterTable(v); };
        t[kObjProfile] = [](Vyn* v) -> VynItem* { return new Profile(v); };
        t[kObjCategory] = [](Vyn* v) -> VynItem* { return new Category(v); };
        return t;
    }();
    return table;
}

}  // namespace

VynItem* createDefinitionObject(int kind, Vyn* definition) {
    // kObjUndefined is itself a valid index, because the array has one slot more than its value.
    if (kind < 0 || kind > kObjUndefined) return nullptr;
    const DefinitionObjectFactory& make = factories()[std::size_t(kind)];
    // Calling an empty std::function would throw, so an unfilled slot is tested first and answers
    // null.
    return make ? make(definition) : nullptr;
}

bool hasDefinitionObjectKind(int kind) {
    return kind >= 0 && kind <= kObjUndefined && static_cast<bool>(factories()[std::size_t(kind)]);
}

void registerDefinitionObjectKind(int kind, DefinitionObjectFactory factory) {
    if (kind < 0 || kind > kObjUndefined) return;
    // Passing an empty factory unregisters the kind.
    factories()[std::size_t(kind)] = std::move(factory);
}

}  // namespace vorncom
