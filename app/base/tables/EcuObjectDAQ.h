#pragma once
// Keeps an ECU session reading the memory of a set of ECU objects for as
// long as a view shows them (the option grids, option editors). Each
// distinct piece of memory (address, total size, extension) is registered
// once with the session's live-data listeners, however many objects share
// it; the registrations go when the set is cleared, bound to another ECU or
// destroyed.
//
// The registrations are made on the comms facade's listener list, which
// outlives each connection: a set filled before the ECU connects is read
// once it does.
//
// GUI thread only.

#include "ecu/definition/DataListeners.h"
#include "framework/core/GuardedPtr.h"

#include <memory>
#include <vector>

namespace vorncom {
class CommsApi;
class Ecu;
class MetaObject;
class SiteIndex;
}  // namespace vorncom

// Whether the object's value lives in ECU memory that the calibration does
// not hold (outside every region stored in calibration files), so that only
// a live read shows it.
bool hasLiveData(const vorncom::MetaObject& object);
// The same for the memory of one site of the object.
bool hasLiveDataAt(const vorncom::MetaObject& object, const vorncom::SiteIndex& site);

class EcuObjectDAQ {
public:
    // Listener level of the registrations.
    static constexpr int32_t kListenerLevel = 6;

    EcuObjectDAQ();
    ~EcuObjectDAQ();
    EcuObjectDAQ(const EcuObjectDAQ&) = delete;
    EcuObjectDAQ& operator=(const EcuObjectDAQ&) = delete;

    // A different ECU clears the set first; the same one keeps it.
    void setEcu(vorncom::Ecu* ecu);
    vorncom::Ecu* ecu() const { return m_ecu.get(); }

    // Throws vorn::Exception "EcuObjectDAQ: ECU not set" when no live ECU is
    // bound. An object without ECU memory adds nothing.
    void add(vorncom::MetaObject* object);
    // Removes every registration (from the ECU while it lives).
    void clear();

    int registrationCount() const { return int(m_registrations.size()); }
    // The live objects that use the registration of that reference (0 when
    // there is none).
    int userCount(const vorncom::EcuDataRef& ref) const;

private:
    struct Registration {
        vorncom::EcuDataRef ref;
        vorncom::DataListener listener;
        bool listening = false;
        std::vector<vorn::GuardedPtr<vorncom::MetaObject>> users;
    };

    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    vorn::GuardedPtr<vorncom::CommsApi> m_comms;
    // Nobody is told anything: the registrations only make the session read.
    std::shared_ptr<vorncom::DataListenerCallback> m_callback;
    std::vector<Registration> m_registrations;  // sorted by reference
};
