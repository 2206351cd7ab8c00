#pragma once
// ECU values of the CAN telemetry set-up: written only when they change, so
// that an unchanged setting makes no calibration change, and the definition
// channels that lie at a memory address.

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorncom {
class ICalibration;
class Vyn;
class VynItem;
}  // namespace vorncom

namespace qvcore {

class DbcMessage;

// What the radio telemetry export keeps of one received message: its
// database entry and up to four receiving objects with their memory.
struct CanDataMessageBinding {
    static constexpr vorncom::EcuDataRef kAbsent{vorncom::kNoEcuAddress, 1, 0};

    DbcMessage* message = nullptr;
    std::array<vorncom::EcuDataRef, 4> references{kAbsent, kAbsent, kAbsent, kAbsent};
    std::array<vorncom::MetaObject*, 4> objects{};
    uint32_t first = 0;
    uint32_t second = 0;
};

// The objects at positions 0, 2, 4 and 6 of the list with their memory
// (address, element size, extension); absent ones keep the defaults.
CanDataMessageBinding makeCanDataMessageBinding(DbcMessage* message,
                                                const std::vector<vorncom::MetaObject*>& canDataObjects);

// Writes the raw value at the site (write flags 2) only when it differs
// from the one there; true when it wrote.
bool setRawIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorncom::Var& raw,
                     vorncom::ICalibration* calibration = nullptr);
// The text through the object's conversion, then as setRawIfChanged; a text
// that does not convert writes nothing.
bool setTextIfChanged(const vorncom::MetaObject& object, const vorncom::SiteIndex& site, const vorn::String& text,
                      vorncom::ICalibration* calibration = nullptr);

// Writes the payload as the object's raw value in the type of the value
// it holds now (a comm-code option takes a comm code, not a plain number);
// write flags 2. True when it wrote.
bool setRawPayload(const vorncom::MetaObject& object, uint64_t payload, vorncom::ICalibration* calibration = nullptr);

// The item's name as name() gives it, read in place when it is the stored
// one (no name computed from a value); scratch holds a computed one.
const vorn::String& shownName(const vorncom::VynItem& item, vorn::String& scratch);

// Appends, in the definition's channel order, every channel whose address
// is the reference's. Walks every channel: a pass over many slots builds a
// ChannelAddressIndex once instead.
void channelsAtAddress(const vorncom::Vyn& definition, const vorncom::EcuDataRef& reference,
                       std::vector<vorncom::MetaObject*>& channels);

// The definition's channels ordered by address, for a pass that asks for
// the channels of many addresses. Holds pointers into the channel list: it
// answers for the list as it was when built, so it lives for one pass.
class ChannelAddressIndex {
public:
    explicit ChannelAddressIndex(const vorncom::Vyn& definition);
    // As channelsAtAddress: appends, in channel order, the channels at the
    // reference's address.
    void channelsAt(const vorncom::EcuDataRef& reference, std::vector<vorncom::MetaObject*>& channels) const;

private:
    struct Entry {
        uint32_t address;
        vorncom::MetaObject* channel;
    };
    // Sorted by address, channel order kept among equal addresses.
    std::vector<Entry> m_entries;
};

// The index when there is one, else the walk of the definition's channels.
void channelsAtAddress(const vorncom::Vyn& definition, const ChannelAddressIndex* index,
                       const vorncom::EcuDataRef& reference, std::vector<vorncom::MetaObject*>& channels);

}  // namespace qvcore
