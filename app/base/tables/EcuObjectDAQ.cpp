/*
 * Registers the memory behind ECU objects with the comms listener list and remembers which objects
 * asked for each piece. An ECU is bound first; each added object is resolved to a memory
 * reference, looked up in a list sorted by that reference, and joined to an existing registration
 * or given a new one. Clearing undoes the registrations that the listener list accepted. Separate
 * checks tell whether an object's memory lies outside the regions stored in the calibration.
 */
#include "app/base/tables/EcuObjectDAQ.h"

#include "app/base/tables/EcuObjectWatch.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <tuple>

namespace {

// The binary search in add depends on this order. Size takes part, so two references at one
// address with different sizes are separate registrations.
bool refLess(const vorncom::EcuDataRef& a, const vorncom::EcuDataRef& b) {
    return std::tie(a.extension, a.address, a.size) < std::tie(b.extension, b.address, b.size);
}

}  // namespace

bool hasLiveData(const vorncom::MetaObject& object) { return hasLiveDataAt(object, vorncom::SiteIndex::empty()); }

bool hasLiveDataAt(const vorncom::MetaObject& object, const vorncom::SiteIndex& site) {
    const vorncom::EcuDataRef ref = object.dataRef(site);
    if (ref.address == vorncom::kNoEcuAddress || ref.size == 0) return false;
    const vorncom::Vyn* definition = object.vyn();
    if (!definition) return false;
    const vorncom::EcuItemCollection& regions = definition->regions();
    // Only the start address is tested, and the extension must match too: the same address under
    // another extension does not make the value part of the calibration.
    for (int i = 0; i < regions.count(); ++i) {
        auto* region = dynamic_cast<const vorncom::Region*>(regions.at(i));
        if (region && region->isStoredInCalibration() && region->fullRef().extension == ref.extension &&
            region->contains(ref.address))
            return false;
    }
    return true;
}

// One callback without a function serves every registration of this set.
EcuObjectDAQ::EcuObjectDAQ() : m_callback(std::make_shared<vorncom::DataListenerCallback>(nullptr)) {}

EcuObjectDAQ::~EcuObjectDAQ() { clear(); }

void EcuObjectDAQ::setEcu(vorncom::Ecu* ecu) {
    if (ecu == m_ecu.get()) return;
    // Must run before the members change, since clear takes the listeners off the old ECU's list.
    // The objects are not carried over; the caller adds them again.
    clear();
    m_ecu = ecu;
    m_comms = commsFacadeOf(ecu);
}

void EcuObjectDAQ::add(vorncom::MetaObject* object) {
    vorncom::Ecu* ecu = m_ecu.get();
    if (!ecu) throw vorn::Exception(vorn::String(L"EcuObjectDAQ: ECU not set"));
    if (!object) return;
    const vorncom::EcuDataRef ref = object->fullDataRef(ecu);
    if (ref.address == vorncom::kNoEcuAddress || ref.size == 0) return;
    auto it = std::lower_bound(m_registrations.begin(), m_registrations.end(), ref,
                               [](const Registration& r, const vorncom::EcuDataRef& key) { return refLess(r.ref, key); });
    if (it == m_registrations.end() || !(it->ref == ref)) {
        Registration registration;
        registration.ref = ref;
        registration.listener.callback = m_callback;
        registration.listener.range = ref;
        registration.listener.level = kListenerLevel;
        it = m_registrations.insert(it, std::move(registration));
        // Without a comms facade the registration is still recorded, but stays marked as not
        // listening.
        if (vorncom::CommsApi* comms = m_comms.get()) {
            try {
                comms->listeners().add(it->listener);
                // Set only once add has returned, so after a duplicate exception clear does not
                // remove a listener that this set did not place.
                it->listening = true;
            } catch (const vorncom::DuplicateDataListenerException&) {
                // Distinct references make distinct records; nothing to undo.
            }
            comms->updateListeners();
        }
    }
    auto& users = it->users;
    // Entries whose object is gone read as null and would break the pointer order that the next
    // search needs.
    users.erase(std::remove_if(users.begin(), users.end(), [](const auto& p) { return !p.get(); }), users.end());
    auto at = std::lower_bound(users.begin(), users.end(), object,
                               [](const auto& p, const vorncom::MetaObject* o) { return p.get() < o; });
    // An object added twice is kept once, so it counts as one user.
    if (at == users.end() || at->get() != object) users.emplace(at, object);
}

void EcuObjectDAQ::clear() {
    // The facade is used only while the ECU itself is alive; otherwise the records are just
    // dropped.
    vorncom::CommsApi* comms = m_ecu.get() ? m_comms.get() : nullptr;
    bool removed = false;
    if (comms) {
        for (const Registration& registration : m_registrations) {
            if (!registration.listening) continue;
            comms->listeners().remove(registration.listener);
            removed = true;
        }
        // One update after all the removals, instead of one for each.
        if (removed) comms->updateListeners();
    }
    m_registrations.clear();
}

int EcuObjectDAQ::userCount(const vorncom::EcuDataRef& ref) const {
    for (const Registration& registration : m_registrations) {
        if (!(registration.ref == ref)) continue;
        // Users destroyed since the last add may still have an entry, so the live ones are counted
        // instead of taking the vector's size.
        return int(std::count_if(registration.users.begin(), registration.users.end(),
                                 [](const auto& p) { return p.get() != nullptr; }));
    }
    return 0;
}
