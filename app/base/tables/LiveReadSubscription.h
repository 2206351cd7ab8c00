#pragma once
// Keeps the comms engine reading the ECU memory of the object a map or table
// view shows, for as long as the view is shown. Each element of the object
// (and of its axes) becomes one registered range with the session's comms
// facade; one-byte elements are registered in pairs, an odd last byte on its
// own. Memory inside the definition's calibration regions is left out: the
// session keeps it without reading it live. A channel (a parameter) is
// neither registered nor descended into: its own listeners read it.
//
// GUI thread only.

#include "ecu/definition/DataListeners.h"
#include "framework/core/GuardedPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorncom {
class CommsApi;
class Ecu;
class MetaObject;
}  // namespace vorncom

class LiveReadSubscription {
public:
    struct Range {
        uint32_t address = 0;
        uint32_t size = 0;
        uint32_t qualifier = 0;
        bool operator==(const Range& other) const {
            return address == other.address && size == other.size && qualifier == other.qualifier;
        }
    };

    // Items deeper than this below the shown object are left out.
    static constexpr int kMaxDepth = 64;
    // The level the registered listeners carry.
    static constexpr int32_t kListenerLevel = 6;

    LiveReadSubscription();
    ~LiveReadSubscription();
    LiveReadSubscription(const LiveReadSubscription&) = delete;
    LiveReadSubscription& operator=(const LiveReadSubscription&) = delete;

    // On registers every range of the target, off removes them; the same
    // state again does nothing.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // A different object drops the ranges of the old one first; while
    // enabled, the target's ranges are registered (again, for the same one).
    // ecu is the session whose comms facade reads them.
    void setTarget(vorncom::MetaObject* object, vorncom::Ecu* ecu);
    vorncom::MetaObject* target() const { return m_target.get(); }

    void subscribeAll();
    void unsubscribeAll();
    const std::vector<Range>& ranges() const { return m_ranges; }

private:
    vorncom::CommsApi* comms() const;
    void visit(vorncom::CommsApi& facade, vorncom::MetaObject& item, int depth);
    void add(vorncom::CommsApi& facade, const Range& range);
    vorncom::DataListener listenerFor(std::size_t index, const Range& range) const;

    vorn::GuardedPtr<vorncom::MetaObject> m_target;
    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    bool m_enabled = false;
    std::vector<Range> m_ranges;
    // The facade the ranges were registered with: removal goes there even
    // when the session has changed since.
    vorn::GuardedPtr<vorncom::CommsApi> m_facade;
    // The listeners' (empty) notification: the engine only needs to read.
    std::shared_ptr<vorncom::DataListenerCallback> m_callback;
};
