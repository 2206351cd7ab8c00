/*
 * Follows the live values of the channels behind a map's first two axes and turns them into
 * positions on those axes. bind() makes one entry per axis and subscribe() registers a listener
 * for each channel with a usable address. Incoming data reaches heard(), which converts it, stores
 * it in the entries and tells the delegate. position() later looks the stored value up on the
 * axis. The entries are shared by all of this, and a listener's tag is the index of its entry.
 */
#include "app/base/graphs/FollowEcuHandler.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/AxisLookup.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"

#include <algorithm>

using vorncom::Var;

// The callback captures a bare this, so registered listeners have to be removed before the handler
// goes; the destructor calls unsubscribe() for that.
FollowEcuHandler::FollowEcuHandler()
    : m_callback(std::make_shared<vorncom::DataListenerCallback>(
          [this](const vorncom::DataNotification& n) { heard(n); })) {}

FollowEcuHandler::~FollowEcuHandler() { unsubscribe(); }

vorncom::CommsApi* FollowEcuHandler::comms() const {
    vorncom::Ecu* ecu = m_ecu.get();
    return ecu ? dynamic_cast<vorncom::CommsApi*>(ecu->comms()) : nullptr;
}

void FollowEcuHandler::bind(IMetaObjectModel* map, IFollowEcuDelegate* delegate) {
    // Must come first: it needs the old entries and the old ECU to find the listeners it removes.
    unsubscribe();
    m_model = map;
    m_delegate = delegate;
    m_entries.clear();
    m_ecu = nullptr;
    vorncom::MetaObject* object = map ? map->object() : nullptr;
    if (!object) return;
    vorncom::Ecu* ecu = map->calibration();
    m_ecu = ecu;
    const vorncom::Vyn* definition = object->vyn();
    const int axes = std::min(2, object->axisCount(ecu));
    for (int i = 0; i < axes; ++i) {
        Entry entry;
        entry.lookup = std::make_unique<AxisLookup>(map, i);
        auto* axis = dynamic_cast<vorncom::Axis*>(object->axis(i, ecu));
        // An axis without a source channel still gets its entry, so that entry numbers stay equal
        // to axis numbers.
        if (axis && definition && axis->sourceIndex() >= 0) entry.channel = definition->channel(axis->sourceIndex());
        m_entries.push_back(std::move(entry));
    }
    subscribe();
}

void FollowEcuHandler::subscribe() {
    vorncom::CommsApi* facade = comms();
    if (!facade) return;
    bool added = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        vorncom::Parameter* channel = entry.channel.get();
        // Entries already listening are skipped, so a repeated call registers nothing twice.
        if (!channel || entry.listening) continue;
        const vorncom::EcuDataRef ref = channel->dataRef(vorncom::SiteIndex::empty(), m_ecu.get());
        if (ref.address == vorncom::kNoEcuAddress || ref.size == 0) continue;
        entry.listener = vorncom::DataListener();
        entry.listener.callback = m_callback;
        entry.listener.range = ref;
        entry.listener.tag = int32_t(i);
        try {
            facade->listeners().add(entry.listener);
        } catch (const vorncom::DuplicateDataListenerException&) {
            // Both axes follow the same channel: the one listener tells the
            // first; the second reads the same value.
            continue;
        }
        entry.listening = true;
        added = true;
    }
    // One update after the loop covers all the listeners added, and none is made when nothing
    // changed.
    if (added) facade->updateListeners();
}

void FollowEcuHandler::unsubscribe() {
    vorncom::CommsApi* facade = comms();
    bool removed = false;
    for (Entry& entry : m_entries) {
        if (!entry.listening) continue;
        if (facade) facade->listeners().remove(entry.listener);
        // Cleared even when there is no comms facade, so a second call finds nothing to do.
        entry.listening = false;
        removed = true;
    }
    if (removed && facade) facade->updateListeners();
}

// Returns whether the mode changed. Subscriptions do not depend on it: values are received and
// stored in Disabled mode too.
bool FollowEcuHandler::setFollowMode(FollowMode mode) {
    if (mode == m_mode) return false;
    m_mode = mode;
    return true;
}

vorncom::Parameter* FollowEcuHandler::inputChannel(int axis) const {
    return axis >= 0 && axis < axisCount() ? m_entries[std::size_t(axis)].channel.get() : nullptr;
}

// False for a second axis that shares the first one's channel, although heard() updates that axis
// as well.
bool FollowEcuHandler::isSubscribed(int axis) const {
    return axis >= 0 && axis < axisCount() && m_entries[std::size_t(axis)].listening;
}

Var FollowEcuHandler::latestValue(int axis) const {
    return axis >= 0 && axis < axisCount() ? m_entries[std::size_t(axis)].value : Var();
}

bool FollowEcuHandler::isFresh(int axis) const {
    return axis >= 0 && axis < axisCount() && m_entries[std::size_t(axis)].fresh;
}

bool FollowEcuHandler::position(int axis, int* index, double* fraction) {
    if (index) *index = 0;
    if (fraction) *fraction = 0.0;
    if (axis < 0 || axis >= axisCount()) return false;
    Entry& entry = m_entries[std::size_t(axis)];
    // Asking for the position uses up the freshness, even when the lookup then fails;
    // latestValue() leaves it alone. On failure the outputs keep the zeros set above.
    entry.fresh = false;
    if (!entry.value.isDefined() || !entry.lookup) return false;
    int i = 0;
    double f = 0.0;
    if (!entry.lookup->lookupReal(entry.value, &i, &f)) return false;
    if (index) *index = i;
    if (fraction) *fraction = f;
    return true;
}

void FollowEcuHandler::heard(const vorncom::DataNotification& n) {
    const int first = n.tag;
    if (first < 0 || first >= axisCount() || n.u == 0) return;
    vorncom::Parameter* channel = m_entries[std::size_t(first)].channel.get();
    // The size is checked against the capacity of EcuRaw before any byte is read.
    if (!channel || n.range.size == 0 || n.range.size > uint32_t(vorncom::EcuRaw::kMaxSize)) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(n.u) + n.offset;
    const Var raw = channel->fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes, int(n.range.size)));
    const Var real = channel->realFromRaw(raw, vorncom::SiteIndex::empty(), m_ecu.get());
    const auto now = std::chrono::steady_clock::now();
    // Steady clock time: fit for measuring intervals between updates, not for showing a date.
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // Every axis that follows this channel takes the value.
    std::vector<int> told;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.channel.get() != channel) continue;
        entry.value = real;
        entry.time = now;
        entry.fresh = true;
        told.push_back(int(i));
    }
    // The values are already stored here, so position() works without a delegate too.
    if (!m_delegate) return;
    // The delegate may rebind this follower while it is told.
    IFollowEcuDelegate* delegate = m_delegate;
    // Walks the local list and not m_entries, which a bind() from within followValue() would
    // clear.
    for (int axis : told) {
        FollowUpdate update;
        update.axis = axis;
        update.value = real;
        update.timeStamp = uint64_t(micro);
        delegate->followValue(update);
        // A change of delegate, or its removal, ends the round: the remaining axis numbers belong
        // to the former binding.
        if (m_delegate != delegate) return;
    }
}
