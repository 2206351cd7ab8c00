/*
 * Finds the options whose names say they hold a CAN identifier, or a piece of one, and translates
 * between identifier bits and the raw bits of those options. Both constructors pass options to
 * read(), which parses the name and adds a part to the field of its message; a field then joins
 * its parts to read an identifier and splits one to write it. The parts refer to the options
 * themselves, so the options must outlive the table.
 */
#include "app/base/intlog/CanIdTable.h"

#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/CanTeleSupport.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/CanId.h"

#include <bit>
#include <string>

using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// Without a " b" range an option holds the 11 standard bits in register
// layout (shifted left by 5).
constexpr uint32_t kRegisterMask = 0xFFE0u;

// The zero case is needed because countr_zero(0) is 32, and shifting a 32-bit value that far is
// undefined.
int trailingZeros(uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

uint32_t bitsFromTo(int low, int high) {
    // Bit 31 has its own case, since the general form would shift by 32. For low 5 and high 10 the
    // result is 0x7FF without 0x1F, that is 0x7E0.
    const uint32_t upTo = high >= 31 ? 0xFFFFFFFFu : ((uint32_t(1) << (high + 1)) - 1);
    return upTo & ~((uint32_t(1) << low) - 1);
}

}  // namespace

uint32_t CanIdPart::value(vorncom::ICalibration* cal) const {
    if (!option) return 0;
    const uint32_t raw = uint32_t(option->getRaw(SiteIndex::empty(), nullptr, cal).payload());
    // A zero option mask means the whole raw value. In register layout raw 0x2460 is masked with
    // 0xFFE0 and shifted right by 5, giving identifier 0x123.
    return ((raw & (optionMask == 0 ? 0xFFFFFFFFu : optionMask)) >> trailingZeros(optionMask)) << shift;
}

bool CanIdPart::write(uint32_t identifier, vorncom::ICalibration* cal) const {
    if (!option) return false;
    // The reverse of value(): for bits 10 to 5 and an option mask of 0x3F, identifier 0x123 keeps
    // 0x120 and is written as 9.
    const uint32_t raw = ((identifier & mask) >> shift) << trailingZeros(optionMask);
    return qvcore::setRawPayload(*option, raw, cal);
}

void CanIdField::addPart(const CanIdPart& part) {
    m_parts.push_back(part);
    m_mask |= part.mask;
}

uint32_t CanIdField::id() const {
    uint32_t out = 0;
    for (const CanIdPart& part : m_parts) out |= part.value(m_calibration);
    return out;
}

bool CanIdField::setId(uint32_t identifier) const {
    bool all = true;
    // The write stands before "&& all" so that the remaining parts are still written after one has
    // failed. Parts already written are not put back.
    for (const CanIdPart& part : m_parts) all = part.write(identifier, m_calibration) && all;
    return all;
}

namespace {

// A reader of a lower-cased option name from its start.
struct NameCursor {
    // A reference, so the string must outlive the cursor.
    const std::wstring& text;
    std::size_t at = 0;

    // Moves on only when the whole word matches, so a failed take can be followed by another try
    // at the same place.
    bool take(const std::wstring& word) {
        if (text.compare(at, word.size(), word) != 0) return false;
        at += word.size();
        return true;
    }
    bool take(wchar_t c) { return at < text.size() && text[at] == c ? (++at, true) : false; }
    // Between min and max decimal digits.
    bool digits(std::size_t min, std::size_t max, int& value) {
        std::size_t n = 0;
        value = 0;
        while (n < max && at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
            value = value * 10 + (text[at] - L'0');
            ++at;
            ++n;
        }
        // Also fails when a further digit follows the longest allowed run, so "123" is not read as
        // message 12. Unlike take(), a failure here leaves the cursor past the digits it has read.
        return n >= min && !(n == max && at < text.size() && text[at] >= L'0' && text[at] <= L'9');
    }
    bool atEnd() const { return at == text.size(); }
};

}  // namespace

namespace {

std::wstring idPrefix(int channel, CanIdTable::Kind kind) {
    // The blank after the channel number keeps channel 1 from matching names of channel 10.
    return (kind == CanIdTable::Telemetry ? L"ctele" : L"can") + std::to_wstring(channel) +
           (kind == CanIdTable::Telemetry ? L" id" : L" rxid");
}

}  // namespace

CanIdTable::CanIdTable(int channel, const vorncom::Vyn& definition, Kind kind, vorncom::ICalibration* calibration)
    : m_channel(channel) {
    const std::wstring prefix = idPrefix(channel, kind);
    // A calibration given by the caller goes before the definition's own.
    vorncom::ICalibration* cal = calibration ? calibration : definition.calibration();
    for (int i = 0; i < definition.options().count(); ++i)
        if (vorncom::Option* option = definition.option(i)) read(*option, prefix, kind, cal);
}

CanIdTable::CanIdTable(int channel, const vorncom::Vyn& definition, Kind kind, vorncom::ICalibration* calibration,
                       const std::vector<vorncom::Option*>& options)
    : m_channel(channel) {
    const std::wstring prefix = idPrefix(channel, kind);
    vorncom::ICalibration* cal = calibration ? calibration : definition.calibration();
    for (vorncom::Option* option : options)
        if (option) read(*option, prefix, kind, cal);
}

void CanIdTable::read(vorncom::Option& option, const std::wstring& prefix, Kind kind, vorncom::ICalibration* cal) {
    vorn::String scratch;
    const vorn::String& text = qvcore::shownName(option, scratch);
    // Turns away other options before their names are copied and lower-cased.
    if (!qvcore::startsWithNoCase(text, prefix)) return;
    std::wstring name;
    qvcore::lowerInto(text, name);
    NameCursor cursor{name};
    if (!cursor.take(prefix)) return;
    // Only receive names can have the "m"; in a telemetry name it makes the digits below fail, and
    // the option is skipped.
    const bool isMask = kind == Receive && cursor.take(L'm');
    int message = 0, high = -1, low = -1;
    if (!cursor.digits(2, 2, message)) return;
    const bool isExtended = cursor.take(L'x');
    const std::size_t beforeRange = cursor.at;
    if (!(cursor.take(L" b") && cursor.digits(1, 2, high) && cursor.take(L'-') && cursor.digits(1, 2, low))) {
        // A range that fails halfway has already moved the cursor, so it goes back for the " ext"
        // test. What is left of a malformed range then fails the end test, and the option is
        // dropped.
        cursor.at = beforeRange;
        high = low = -1;
    }
    // An option ending in " ext" is the extended flag, not a bit-field.
    if (cursor.take(L" ext") && cursor.atEnd()) return;
    if (!cursor.atEnd()) return;
    CanIdPart part;
    part.option = &option;
    if (high >= 0) {
        if (high > kMaxBit || low > kMaxBit) return;
        // The name gives the high bit first: " b10-5" means mask 0x7E0 and shift 5.
        part.mask = low <= high ? bitsFromTo(low, high) : 0;
        part.shift = low;
        part.optionMask = uint32_t(option.mask());
    } else {
        part.mask = bitsFromTo(0, 10);
        part.shift = 0;
        part.optionMask = kRegisterMask;
    }
    Entries& entries = isMask ? (isExtended ? m_extendedMask : m_mask) : (isExtended ? m_extended : m_plain);
    // Indexed by the message number itself, so message 05 is at index 5 and unused numbers stay
    // null.
    if (entries.size() < std::size_t(message) + 1) entries.resize(std::size_t(message) + 1);
    if (!entries[std::size_t(message)]) entries[std::size_t(message)] = std::make_unique<CanIdField>(cal);
    // Options of one message share a field: " b10-5" and " b4-0" together cover 0x7FF.
    entries[std::size_t(message)]->addPart(part);
}

// Gives null for a negative number, one past the end or a gap; the two functions below accept
// that.
CanIdField* CanIdTable::at(const Entries& entries, int message) {
    return message >= 0 && std::size_t(message) < entries.size() ? entries[std::size_t(message)].get() : nullptr;
}

vorn::String formatCanId(const CanIdField* field, bool extended, int base) {
    if (!field) return vorn::String();
    return vorn::canIdText(field->id(), extended, base);
}

bool parseCanId(const CanIdField* field, const vorn::String& text, int base) {
    const std::optional<uint32_t> value = vorn::parseCanIdText(text, base);
    // Text that does not parse writes nothing; otherwise the result is true only if every part was
    // written.
    return field && value && field->setId(*value);
}
