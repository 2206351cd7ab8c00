/*
 * Registers the memory behind a shown object as a list of ranges with the comms facade, and takes
 * the same ranges back later. setEnabled and setTarget drive subscribeAll, which walks the object
 * and its axes with visit; add records each range. The index in m_ranges doubles as the listener's
 * tag, so the list must keep its order and lose no single entry between registering and removing.
 * unsubscribeAll rebuilds the listeners from that list and sends them to the remembered facade.
 */
#include "app/base/tables/LiveReadSubscription.h"

#include "ecu/definition/Parameter.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"

#include <algorithm>

namespace {

// Regions of this kind are live memory, which the engine must read.
constexpr int kLiveRegionKind = 5;

// Only the given address is tested, not the extent of the object behind it. Without a definition
// the answer is false, so the memory is treated as live and gets registered.
bool inCalibrationRegion(const vorncom::Vyn* definition, uint32_t address, uint16_t extension) {
    if (!definition) return false;
    const vorncom::EcuItemCollection& regions = definition->regions();
    for (int i = 0; i < regions.count(); ++i) {
        auto* region = dynamic_cast<const vorncom::Region*>(regions.at(i));
        if (!region || region->kind() == kLiveRegionKind) continue;
        if (region->fullRef().extension == extension && region->contains(address)) return true;
    }
    return false;
}

}  // namespace

// One callback object is shared by all the listeners; what differs between them is the range and
// the tag.
LiveReadSubscription::LiveReadSubscription()
    : m_callback(std::make_shared<vorncom::DataListenerCallback>(nullptr)) {}

LiveReadSubscription::~LiveReadSubscription() { unsubscribeAll(); }

void LiveReadSubscription::setEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    if (on) subscribeAll();
    else unsubscribeAll();
}

void LiveReadSubscription::setTarget(vorncom::MetaObject* object, vorncom::Ecu* ecu) {
    // The old ranges go before the members change. Switching the session alone also drops them,
    // even when the object stays the same.
    if (object != m_target.get() || ecu != m_ecu.get()) unsubscribeAll();
    m_target = object;
    m_ecu = ecu;
    if (m_enabled) subscribeAll();
}

vorncom::CommsApi* LiveReadSubscription::comms() const {
    vorncom::Ecu* ecu = m_ecu.get();
    return ecu ? dynamic_cast<vorncom::CommsApi*>(ecu->comms()) : nullptr;
}

// Used for both adding and removing, so the two describe a listener by identical fields. Anything
// that varied between the calls would break that match.
vorncom::DataListener LiveReadSubscription::listenerFor(std::size_t index, const Range& range) const {
    vorncom::DataListener listener;
    listener.callback = m_callback;
    listener.range = vorncom::EcuDataRef{range.address, range.size, uint16_t(range.qualifier)};
    listener.tag = int32_t(index);
    listener.level = kListenerLevel;
    return listener;
}

void LiveReadSubscription::add(vorncom::CommsApi& facade, const Range& range) {
    // The size before push_back is the index the new range will have, which is the tag removal
    // passes later.
    const vorncom::DataListener listener = listenerFor(m_ranges.size(), range);
    try {
        facade.listeners().add(listener);
    } catch (const vorncom::DuplicateDataListenerException&) {
        // Cannot happen with distinct indexes; the range stays listed so
        // that removal stays paired with registration.
    }
    m_ranges.push_back(range);
}

void LiveReadSubscription::subscribeAll() {
    vorncom::MetaObject* target = m_target.get();
    vorncom::CommsApi* facade = comms();
    if (!target || !facade) return;
    // Ranges held at another facade are removed there first, because m_facade can name just one
    // owner for the whole list.
    if (m_facade.get() && m_facade.get() != facade) unsubscribeAll();
    m_facade = facade;
    visit(*facade, *target, 0);
    // Called once after the whole walk, not for each range.
    facade->updateListeners();
}

void LiveReadSubscription::visit(vorncom::CommsApi& facade, vorncom::MetaObject& item, int depth) {
    // A hidden item ends the walk here, so its axes are left out with it.
    if (depth > kMaxDepth || item.isHidden(m_ecu.get())) return;
    // A channel is read by its own listeners, and nothing below it is part
    // of the shown object.
    if (static_cast<vorncom::MetaObject*>(item.asParameter()) == &item) return;
    vorncom::Ecu* ecu = m_ecu.get();
    const vorncom::EcuDataRef full = item.fullDataRef(ecu);
    // The first site: index 0 on every axis (the empty index of a scalar).
    vorncom::SiteIndex first;
    first.setCount(std::min(item.axisCount(ecu), vorncom::SiteIndex::kMaxAxes));
    const vorncom::EcuDataRef element = item.dataRef(first, ecu);
    // The size test also guards the division below. An item that fails this condition registers
    // nothing itself, but its axes are still visited.
    if (full.address != vorncom::kNoEcuAddress && element.size > 0 &&
        !inCalibrationRegion(ecu ? ecu->vyn() : nullptr, full.address, full.extension)) {
        uint32_t count = full.size / element.size;
        uint32_t size = element.size;
        bool trailingByte = false;
        // Five one-byte elements at 0x100 become two ranges of 2 bytes, at 0x100 and 0x102, and
        // one single byte at 0x104. Sixteen elements of 2 bytes stay sixteen ranges.
        if (size == 1) {
            trailingByte = (count % 2) != 0;
            count /= 2;
            size = 2;
        }
        m_ranges.reserve(m_ranges.size() + count + 1);
        uint32_t address = full.address;
        for (uint32_t i = 0; i < count; ++i, address += size) add(facade, Range{address, size, full.extension});
        // The loop has left address just past the last pair, which is where the odd byte lies; a
        // lone one-byte element has no pairs and is registered here.
        if (trailingByte) add(facade, Range{address, 1, full.extension});
    }
    const int axes = item.axisCount(ecu);
    for (int i = 0; i < axes; ++i) {
        vorncom::MetaObject* child = item.axis(i, ecu);
        // An item may be its own axis, and following it would register it again. Longer cycles are
        // cut off by the depth limit.
        if (child && child != &item) visit(facade, *child, depth + 1);
    }
}

void LiveReadSubscription::unsubscribeAll() {
    vorncom::CommsApi* facade = m_facade.get();
    if (facade && !m_ranges.empty()) {
        for (std::size_t i = 0; i < m_ranges.size(); ++i) facade->listeners().remove(listenerFor(i, m_ranges[i]));
        facade->updateListeners();
    }
    // The list is cleared even when the facade is gone, so the next registration starts again at
    // tag 0.
    m_ranges.clear();
    m_facade = nullptr;
}
