#include "ecu/session/DefinitionIdentity.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"

#include <mutex>

namespace vorncom {

namespace {

struct Registry {
    std::mutex lock;
    VynOpener opener;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

EcuIdentity definitionIdentity(const Vyn* definition) {
    if (!definition) return EcuIdentity();
    if (!definition->identity().empty()) return definition->identity();
    return EcuIdentity::fromNameAndVersion(definition->name(), definition->version());
}

void setDefinitionIdentity(Vyn* definition, const EcuIdentity& identity) {
    if (definition) definition->storeIdentity(identity);
}

void setVynOpener(VynOpener opener) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.opener = std::move(opener);
}

vorn::RefCountedGuardedPtr<Vyn> openVyn(const EcuIdentity& identity) {
    VynOpener opener;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        opener = r.opener;
    }
    vorn::RefCountedGuardedPtr<Vyn> found;
    if (opener) found = opener(identity);
    if (!found.get())
        throw vorn::Exception(vorn::String(L"No installed ECU definition for %0").arg(identity.displayNameOrUnknown()));
    return found;
}

bool calibrationMatchesDefinition(const Vyn* definition, ICalibration* calibration) {
    if (!calibration || !calibration->vyn()) return false;
    return definitionIdentity(definition).matches(definitionIdentity(calibration->vyn()));
}

void applyDefinitionDefaults(ICalibration* calibration, int flags) {
    Vyn* definition = calibration ? calibration->vyn() : nullptr;
    if (!definition) return;
    calibration->beginChanges();
    // The batch closes (and delivers) also when an object's write throws.
    struct Close {
        ICalibration* calibration;
        ~Close() { calibration->endChanges(); }
    } close{calibration};
    const EcuItemCollection* lists[] = {&definition->options(), &definition->channels(), &definition->tables(),
                                        &definition->maps(), &definition->ecuStrings()};
    for (const EcuItemCollection* list : lists)
        for (int i = 0; i < list->count(); ++i) {
            EcuObject* object = list->at(i)->asEcuObject();
            if (object && !object->defaults().empty()) object->writeDefaults(calibration, 1, flags);
        }
}

}  // namespace vorncom
