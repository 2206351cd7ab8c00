/*
 * Writes ECU values through a calibration and finds definition channels by memory address. A text
 * passes through setTextIfChanged to setRawIfChanged, which reads before it writes, while
 * setRawPayload writes without comparing. An address lookup either walks the channel list or
 * searches a ChannelAddressIndex; both append to the caller's vector in channel order, so one can
 * stand in for the other as long as the index was built from the same definition and its list has
 * not changed.
 */
#include "app/base/intlog/CanTeleEcuValues.h"

#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"

#include <algorithm>

namespace qvcore {

bool setRawIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorncom::Var& raw,
                     vorncom::ICalibration* calibration) {
    // False has two meanings here: the value was already there, or setRaw did not write it.
    if (object.getRaw(site, nullptr, calibration) == raw) return false;
    return object.setRaw(raw, site, 2, calibration);
}

bool setTextIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorn::String& text,
                      vorncom::ICalibration* calibration) {
    bool ok = false;
    vorncom::Var raw = object.textToRaw(text, site, &ok, calibration);
    if (!ok) return false;
    return setRawIfChanged(object, site, raw, calibration);
}

bool setRawPayload(const vorncom::MetaObject& object, uint64_t payload, vorncom::ICalibration* calibration) {
    const vorncom::Var current = object.getRaw(vorncom::SiteIndex::empty(), nullptr, calibration);
    // The current value is read only for its type. An object whose value is undefined has no type
    // to follow, so the payload goes in as a plain unsigned number.
    const vorncom::Var raw = current.isUndefined() ? vorncom::Var(payload) : vorncom::Var::fromPayload(current.type(), payload);
    return object.setRaw(raw, vorncom::SiteIndex::empty(), 2, calibration);
}

const vorn::String& shownName(const vorncom::VynItem& item, vorn::String& scratch) {
    const vorncom::Vyn* definition = item.vyn();
    // The returned reference points either into the item or at scratch, so it holds only while
    // both live and scratch is not reused for another item.
    if (item.nameSourceIndex() < 0 || !definition || !definition->dynamicNames()) return item.plainName();
    scratch = item.name();
    return scratch;
}

void channelsAtAddress(const vorncom::Vyn& definition, const vorncom::EcuDataRef& reference,
                       std::vector<vorncom::MetaObject*>& channels) {
    const vorncom::EcuItemCollection& list = definition.channels();
    for (int i = 0; i < list.count(); ++i) {
        vorncom::VynItem* channel = list.at(i);
        if (channel && channel->dataRef().address == reference.address) channels.push_back(channel);
    }
}

ChannelAddressIndex::ChannelAddressIndex(const vorncom::Vyn& definition) {
    const vorncom::EcuItemCollection& list = definition.channels();
    m_entries.reserve(std::size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        if (vorncom::VynItem* channel = list.at(i)) m_entries.push_back({channel->dataRef().address, channel});
    // The sort has to be stable: channels that share an address must come out in list order, as
    // the plain walk gives them.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.address < b.address; });
}

void ChannelAddressIndex::channelsAt(const vorncom::EcuDataRef& reference,
                                     std::vector<vorncom::MetaObject*>& channels) const {
    // Finds the first entry not below the address; equal addresses are adjacent, so the loop stops
    // at the first different one. With no match it appends nothing.
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), reference.address,
                               [](const Entry& e, uint32_t address) { return e.address < address; });
    for (; at != m_entries.end() && at->address == reference.address; ++at) channels.push_back(at->channel);
}

void channelsAtAddress(const vorncom::Vyn& definition, const ChannelAddressIndex* index,
                       const vorncom::EcuDataRef& reference, std::vector<vorncom::MetaObject*>& channels) {
    if (index)
        index->channelsAt(reference, channels);
    else
        channelsAtAddress(definition, reference, channels);
}

CanDataMessageBinding makeCanDataMessageBinding(DbcMessage* message,
                                                const std::vector<vorncom::MetaObject*>& canDataObjects) {
    CanDataMessageBinding binding;
    binding.message = message;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        std::size_t position = 2 * slot;
        vorncom::MetaObject* object = position < canDataObjects.size() ? canDataObjects[position] : nullptr;
        if (!object) continue;
        binding.objects[slot] = object;
        binding.references[slot] = object->dataRef();
    }
    return binding;
}

}  // namespace qvcore
