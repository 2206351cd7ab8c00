#pragma once
// CAN identifiers and acceptance masks assembled from option bit-fields: an
// option named like "ctele1 id01" or "can1 rxid01x b28-16" holds some bits
// of message 1's identifier. A table gathers the fields of one telemetry or
// receive channel; reading and writing go through the options' raw values
// in the definition's calibration. GUI thread only.

#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {
class ICalibration;
class Option;
class Vyn;
}  // namespace vorncom

// The bits of one identifier that one option holds.
struct CanIdPart {
    vorncom::Option* option = nullptr;
    // The identifier bits the option holds, and the lowest of them.
    uint32_t mask = 0;
    int shift = 0;
    // Where those bits sit in the option's raw value.
    uint32_t optionMask = 0;

    uint32_t value(vorncom::ICalibration* cal) const;
    bool write(uint32_t identifier, vorncom::ICalibration* cal) const;
};

class CanIdField {
public:
    explicit CanIdField(vorncom::ICalibration* cal) : m_calibration(cal) {}

    void addPart(const CanIdPart& part);
    const std::vector<CanIdPart>& parts() const { return m_parts; }
    // The OR of the parts' masks.
    uint32_t mask() const { return m_mask; }

    // The OR of the parts' values.
    uint32_t id() const;
    // Writes every part; true when all were written.
    bool setId(uint32_t identifier) const;

private:
    vorncom::ICalibration* m_calibration;
    std::vector<CanIdPart> m_parts;
    uint32_t m_mask = 0;
};

class CanIdTable {
public:
    enum Kind { Telemetry, Receive };
    // Numbers in option names stay within these; a name outside is ignored.
    static constexpr int kMaxChannel = 255;
    static constexpr int kMaxBit = 31;

    // Reads the bit-field options of channel N of the definition, in
    // definition order; options whose names end in " ext" are flags, not
    // fields. Values go through cal (null: the definition's calibration).
    CanIdTable(int channel, const vorncom::Vyn& definition, Kind kind, vorncom::ICalibration* cal = nullptr);
    // The same reading only the given options of the definition (in their
    // order): a caller that has picked out those whose names can begin with
    // the channel's prefix spares a walk over all of them.
    CanIdTable(int channel, const vorncom::Vyn& definition, Kind kind, vorncom::ICalibration* cal,
               const std::vector<vorncom::Option*>& options);

    int channel() const { return m_channel; }
    // Entry of a two-digit message number; null when it has no field.
    CanIdField* plain(int message) const { return at(m_plain, message); }
    CanIdField* extended(int message) const { return at(m_extended, message); }
    CanIdField* mask(int message) const { return at(m_mask, message); }
    CanIdField* extendedMask(int message) const { return at(m_extendedMask, message); }
    // One past the highest message number with a standard identifier field.
    int plainSize() const { return int(m_plain.size()); }

private:
    using Entries = std::vector<std::unique_ptr<CanIdField>>;
    static CanIdField* at(const Entries& entries, int message);
    // Files the option's bit-field when its name is one of the table's.
    void read(vorncom::Option& option, const std::wstring& prefix, Kind kind, vorncom::ICalibration* cal);

    int m_channel;
    Entries m_plain, m_extended, m_mask, m_extendedMask;
};

// The identifier as a set-up shows it (vorn::canIdText): base 16 "0x" and 8
// digits when extended, 3 otherwise; empty without a field.
vorn::String formatCanId(const CanIdField* field, bool extended, int base);
// Reads the text as an unsigned number in the base and writes it to the
// field; false when it does not parse, there is no field or a part refuses.
bool parseCanId(const CanIdField* field, const vorn::String& text, int base);
