#include "app/base/intlog/CanTeleChannelModel.h"

#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/CanTeleSupport.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/NameIndex.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Dom.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

using vorncom::EcuComCode;
using vorncom::Option;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

vorncom::ICalibration* calibrationOf(const vorncom::Vyn& definition) { return definition.calibration(); }

uint64_t rawOf(const vorncom::MetaObject* object, vorncom::ICalibration* cal) {
    if (!object) return 0;
    return object->getRaw(SiteIndex::empty(), nullptr, cal).payload();
}

// The option's value through its scaling.
double valueOf(const vorncom::MetaObject* object, vorncom::ICalibration* cal) {
    if (!object) return 0;
    return object->realFromRaw(object->getRaw(SiteIndex::empty(), nullptr, cal), SiteIndex::empty(), cal).toDouble();
}

bool setValue(const vorncom::MetaObject* object, const Var& value, vorncom::ICalibration* cal) {
    if (!object) return false;
    return object->setRaw(object->rawFromReal(value, SiteIndex::empty(), cal), SiteIndex::empty(), 2, cal);
}

int elementSizeOf(const Option* option) { return option ? int(option->dataRef().size) : 0; }

// A non-negative number's decimal digits, as std::to_wstring writes them.
std::wstring decimalText(int value) {
    wchar_t digits[12];
    wchar_t* at = digits + 12;
    unsigned n = unsigned(value);
    do {
        *--at = wchar_t(L'0' + n % 10);
        n /= 10;
    } while (n != 0);
    return std::wstring(at, digits + 12);
}

// Which looked-for name of which message the lower-cased text past
// "ctele" N " " is: the message number and the name, or false.
bool parseNamedOption(std::wstring_view rest, int& message, int& name) {
    auto digitAt = [&](std::size_t k) { return k < rest.size() && rest[k] >= L'0' && rest[k] <= L'9'; };
    auto digitsEnd = [&](std::size_t k) {
        while (digitAt(k)) ++k;
        return k;
    };
    // A number as std::to_wstring writes one of 1 to 99, or as two digits.
    auto shortNumber = [&](std::size_t from, std::size_t to) {
        if (to == from || to - from > 2 || rest[from] == L'0') return -1;
        int n = 0;
        for (std::size_t k = from; k < to; ++k) n = n * 10 + (rest[k] - L'0');
        return n;
    };
    auto twoDigits = [&](std::size_t from) {
        if (!digitAt(from) || !digitAt(from + 1)) return -1;
        const int n = (rest[from] - L'0') * 10 + (rest[from + 1] - L'0');
        return n >= 1 ? n : -1;
    };
    auto endsWith = [&](std::size_t from, std::wstring_view tail) {
        return rest.substr(std::min(from, rest.size())) == tail;
    };
    using N = CanTeleNamedOptions;
    if (rest.starts_with(L"id")) {
        const std::size_t end = digitsEnd(2);
        if (!endsWith(end, L" ext")) return false;
        if (const int n = shortNumber(2, end); n > 0) {
            // Past 9 the one- and two-digit forms are one name, which the
            // message finds as this one first.
            message = n;
            name = N::IdExt;
            return true;
        }
        if (end - 2 == 2 && twoDigits(2) > 0) {
            message = twoDigits(2);
            name = N::IdExtTwoDigits;
            return true;
        }
        return false;
    }
    if (rest.starts_with(L"extended")) {
        message = twoDigits(8);
        name = N::Extended;
        return message > 0 && rest.size() == 10;
    }
    if (rest.starts_with(L"rate")) {
        message = shortNumber(4, digitsEnd(4));
        name = N::RateShort;
        return message > 0 && digitsEnd(4) == rest.size();
    }
    // A slot's name ("m" MM "b" P) is the usual text here: it goes at its
    // fourth character.
    if (!rest.starts_with(L"m") || rest.size() < 4 || (rest[3] != L' ' && rest[3] != L'.')) return false;
    message = twoDigits(1);
    if (message <= 0) return false;
    if (endsWith(3, L" rate")) {
        name = N::Rate;
        return true;
    }
    if (endsWith(3, L" bytes")) {
        name = N::Bytes;
        return true;
    }
    if (endsWith(3, L" disable")) {
        name = N::Disable;
        return true;
    }
    if (rest.size() > 4 && rest[3] == L'.' && rest[4] >= L'1' && rest[4] <= L'0' + CanTeleMessage::kByteOrderBytes) {
        const int byte = rest[4] - L'1';
        if (endsWith(5, L" bigend")) {
            name = N::BigEnd1 + byte;
            return true;
        }
        if (endsWith(5, L" lsb")) {
            name = N::Lsb1 + byte;
            return true;
        }
    }
    return false;
}

// Files the option under the message and name the text (a name or old
// name of it, beginning "ctele" N " ", the prefix) is, if it is one a
// message looks for; lower is a buffer kept from name to name.
void fileNamedOption(const vorn::String& text, std::size_t prefix, Option* option, CanTeleNamedOptions& named,
                     std::wstring& lower) {
    // Most of these are slot names, "m" MM then a letter: no looked-for
    // name has one there (nor does lowering make a space or a dot).
    const wchar_t* const chars = text.wc_str();
    if (std::size_t(text.length()) > prefix + 3 && (chars[prefix] == L'm' || chars[prefix] == L'M') &&
        chars[prefix + 3] != L' ' && chars[prefix + 3] != L'.')
        return;
    qvcore::lowerInto(text, lower);
    int message = 0, name = 0;
    if (!parseNamedOption(std::wstring_view(lower).substr(prefix), message, name)) return;
    if (named.messages.size() <= std::size_t(message)) named.messages.resize(std::size_t(message) + 1);
    CanTeleNamedOptions::Entry& entry = named.messages[std::size_t(message)][std::size_t(name)];
    // A name two options share is left to the definition's lookup.
    if (!entry.option && !entry.shared) {
        entry.option = option;
    } else if (entry.option != option) {
        entry.option = nullptr;
        entry.shared = true;
    }
}

bool definitionDeclares(const vorncom::Vyn& definition, const wchar_t* flag) {
    for (const vorncom::Vyn::Constant& c : definition.systemConstants())
        if (!c.empty() && c.front().IsSameAs(wxString(flag), false)) return true;
    return false;
}

}  // namespace

// ---- TelemetryStream ----

TelemetryStream::TelemetryStream(const vorncom::Vyn& definition, vorncom::ICalibration* cal)
    : m_definition(definition), m_calibration(cal) {}

vorncom::ICalibration* TelemetryStream::calibration() const {
    return m_calibration ? m_calibration : calibrationOf(m_definition);
}

Option* TelemetryStream::item(int index) const {
    return index >= 0 && std::size_t(index) < m_slots.size() ? m_slots[std::size_t(index)] : nullptr;
}

Option* TelemetryStream::byteOrderOption(int index) const {
    return index >= 0 && std::size_t(index) < m_byteOrder.size() ? m_byteOrder[std::size_t(index)] : nullptr;
}

bool TelemetryStream::isLsb(int index) const { return rawOf(byteOrderOption(index), calibration()) != 0; }

void TelemetryStream::setLsb(int index, bool lsb) {
    if (Option* option = byteOrderOption(index)) option->setRaw(Var(uint32_t(lsb ? 1 : 0)), SiteIndex::empty(), 2, calibration());
}

uint64_t TelemetryStream::rawAt(int index) const { return rawOf(item(index), calibration()); }

EcuComCode TelemetryStream::codeAt(int index) const {
    const Option* option = item(index);
    if (!option) return EcuComCode();
    return EcuComCode::fromForm(uint32_t(rawAt(index)), elementSizeOf(option));
}

bool TelemetryStream::fixedByte(int index, uint8_t& value) const {
    const Option* option = item(index);
    if (!option || elementSizeOf(option) != 2) return false;
    const uint16_t raw = uint16_t(rawAt(index));
    // A fixed byte is a literal code: it names no object of the definition.
    if (int16_t(raw) < 0x7F00 || !codeAt(index).isLiteral()) return false;
    value = uint8_t(raw & 0xFF);
    return true;
}

bool TelemetryStream::fixedValue(int index, uint64_t& value) const {
    uint8_t byte = 0;
    if (!fixedByte(index, byte)) return false;
    value = byte;
    return true;
}

// ---- CanTeleMessage ----

CanTeleMessage::CanTeleMessage(int channel, int number, const vorncom::Vyn& definition, const CanIdTable& ids,
                               vorncom::ICalibration* cal, const CanTeleNamedOptions* named)
    : TelemetryStream(definition, cal), m_number(number) {
    // There are some twenty names per message and most are absent, which
    // the table answers without putting the name together; a name is made
    // (in one buffer kept from name to name) only for the definition's
    // lookup.
    const std::wstring f = L"ctele" + decimalText(channel);
    const std::wstring m = decimalText(number), mm = (number < 10 ? L"0" : L"") + m;
    std::wstring name;
    using N = CanTeleNamedOptions;
    using namespace std::string_view_literals;
    auto find = [&](int which, std::initializer_list<std::wstring_view> suffix) -> Option* {
        if (named) {
            const N::Entry* entry = named->find(number, which);
            if (!entry) return nullptr;
            if (entry->option) return entry->option;
            if (!entry->shared) return nullptr;
        }
        name.assign(f);
        for (const std::wstring_view piece : suffix) name.append(piece);
        return definition.findOption(vorn::String(name));
    };
    m_extendedOption = find(N::IdExt, {L" id"sv, m, L" ext"sv});
    if (!m_extendedOption) m_extendedOption = find(N::Extended, {L" Extended"sv, mm});
    if (!m_extendedOption) m_extendedOption = find(N::IdExtTwoDigits, {L" id"sv, mm, L" ext"sv});
    m_rate = find(N::Rate, {L" m"sv, mm, L" rate"sv});
    if (!m_rate) m_rate = find(N::RateShort, {L" rate"sv, m});
    m_bytes = find(N::Bytes, {L" m"sv, mm, L" bytes"sv});
    m_disable = find(N::Disable, {L" m"sv, mm, L" disable"sv});
    m_standard = ids.plain(number);
    m_extended = ids.extended(number);
    static_assert(kByteOrderBytes <= 9, "a byte's number is one digit");
    for (int s = 1; s <= kByteOrderBytes; ++s) {
        const wchar_t digit[1] = {wchar_t(L'0' + s)};
        Option* order = find(N::BigEnd1 + s - 1, {L" m"sv, mm, L"."sv, std::wstring_view(digit, 1), L" bigend"sv});
        if (!order) order = find(N::Lsb1 + s - 1, {L" m"sv, mm, L"."sv, std::wstring_view(digit, 1), L" lsb"sv});
        if (!order) continue;
        if (m_byteOrder.empty()) m_byteOrder.assign(kByteOrderBytes, nullptr);
        m_byteOrder[std::size_t(s - 1)] = order;
    }
    m_fixedAllowed = !definitionDeclares(definition, L"DISABLE_CAN_TELE_FIXED_VALS");
}

bool CanTeleMessage::place(int offset, Option* option) {
    if (m_slots.size() < std::size_t(offset) + 1) m_slots.resize(std::size_t(offset) + 1, nullptr);
    if (m_slots[std::size_t(offset)]) return false;
    m_slots[std::size_t(offset)] = option;
    return true;
}

CanIdField* CanTeleMessage::canIdField() const {
    if (m_extendedOption && rawOf(m_extendedOption, calibration()) != 0 && m_extended) return m_extended;
    return m_standard;
}

int CanTeleMessage::itemWidth(int index) const {
    if (index < 0 || index >= size() || !item(index) || rawAt(index) == 0) return 1;
    if (index % 2 != 0 || codeAt(index).toDataRef().size != 2) return 1;
    const int next = index + 1;
    if (next >= size() || !item(next) || rawAt(next) == 0 || codeAt(next).toDataRef().address == vorncom::kNoEcuAddress)
        return 2;
    return 1;
}

int CanTeleMessage::computedByteCount() const {
    for (int i = size() - 1; i >= 0; --i) {
        if (!item(i) || rawAt(i) == 0) continue;
        if (i % 2 != 0) return i + 1;
        return codeAt(i).toDataRef().size == 2 ? i + 2 : i + 1;
    }
    return 0;
}

int CanTeleMessage::byteCount() const {
    if (m_bytes) return int(valueOf(m_bytes, calibration()));
    return computedByteCount();
}

void CanTeleMessage::autoByteCount() {
    if (!m_bytes) return;
    const int computed = computedByteCount();
    if (int(valueOf(m_bytes, calibration())) != computed) setValue(m_bytes, Var(int32_t(computed)), calibration());
}

uint32_t CanTeleMessage::identifier() const {
    const CanIdField* field = canIdField();
    return field ? field->id() : 0;
}

bool CanTeleMessage::setIdentifier(uint32_t value) {
    const CanIdField* field = canIdField();
    return field && field->setId(value);
}

bool CanTeleMessage::isExtended() const { return m_extendedOption && rawOf(m_extendedOption, calibration()) != 0; }
bool CanTeleMessage::isEnabled() const { return !m_disable || rawOf(m_disable, calibration()) == 0; }
vorncom::MetaObject* CanTeleMessage::extendedObject() const { return m_extendedOption; }
vorncom::MetaObject* CanTeleMessage::rateObject() const { return m_rate; }
vorncom::MetaObject* CanTeleMessage::byteCountObject() const { return m_bytes; }
vorncom::MetaObject* CanTeleMessage::disableObject() const { return m_disable; }

vorncom::MetaObject* CanTeleMessage::channelAt(int slot) const {
    if (!item(slot) || rawAt(slot) == 0) return nullptr;
    const vorncom::EcuDataRef ref = codeAt(slot).toDataRef();
    if (ref.address == vorncom::kNoEcuAddress) return nullptr;
    std::vector<vorncom::MetaObject*> found;
    qvcore::channelsAtAddress(m_definition, ref, found);
    return found.empty() ? nullptr : found.front();
}

vorn::String CanTeleMessage::toXml() const {
    vorncom::ICalibration* cal = calibration();
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(archive, L"ctele_msg");
        if (const CanIdField* field = canIdField()) {
            int id = int(field->id());
            vorn::archiveIntAttribute(archive, L"canid", id);
        }
        if (m_bytes) {
            int bytes = int(valueOf(m_bytes, cal));
            vorn::archiveIntAttribute(archive, L"bytes", bytes);
        }
        if (m_extendedOption) {
            int32_t extended = int32_t(valueOf(m_extendedOption, cal));
            qvcore::archiveNamedInt(archive, L"extended", extended);
        }
        if (m_rate) {
            double rate = valueOf(m_rate, cal);
            qvcore::archiveNamedDouble(archive, L"rate", rate);
        }
        if (m_disable) {
            int32_t disable = int32_t(valueOf(m_disable, cal));
            qvcore::archiveNamedInt(archive, L"disable", disable);
        }
        vorn::ArchiveElementIterator slots(archive, vorn::String(L"slot"));
        for (int i = 0; i < size(); ++i) {
            slots.next();
            int idx = i;
            vorn::archiveIntAttribute(archive, L"idx", idx);
            if (Option* order = byteOrderOption(i)) {
                int lsb = int(valueOf(order, cal));
                vorn::archiveIntAttribute(archive, L"is_lsb", lsb);
            }
            const Option* option = item(i);
            const uint64_t raw = rawAt(i);
            if (!option || raw == 0) continue;
            int rawValue = int(uint32_t(raw));
            vorn::archiveIntAttribute(archive, L"raw", rawValue);
            std::vector<vorncom::MetaObject*> channels;
            const vorncom::EcuDataRef ref = codeAt(i).toDataRef();
            if (ref.address != vorncom::kNoEcuAddress) qvcore::channelsAtAddress(m_definition, ref, channels);
            vorn::ArchiveElementIterator params(archive, vorn::String(L"param"));
            for (vorncom::MetaObject* channel : channels) {
                params.next();
                vorn::String name = channel->name();
                vorn::archiveStringAttribute(archive, L"name", name);
            }
        }
    }
    vorn::String text;
    archive.toString(text, false);
    return text;
}

namespace {

// A pasted message, read whole before anything is written.
struct PastedMessage {
    std::optional<int> canId, bytes, extended, disable;
    std::optional<double> rate;
    struct Slot {
        int index = -1;
        int lsb = 0;
        uint32_t raw = 0;
    };
    std::vector<Slot> slots;
};

std::optional<PastedMessage> readPasted(const vorn::String& text) {
    // The text is untrusted: it must parse whole (within the reader's depth
    // limit) before the archive walks it.
    vorn::Dom check;
    if (!vorn::XmlFormat().parse(check, text).ok) return std::nullopt;
    vorn::ArchiveXml archive(vorn::Archive::Load);
    archive.fromString(text);
    vorn::ArchiveElement root(archive, L"ctele_msg");
    if (!root) return std::nullopt;
    PastedMessage out;
    int number = 0;
    if (vorn::archiveIntAttribute(archive, L"canid", number)) out.canId = number;
    if (vorn::archiveIntAttribute(archive, L"bytes", number)) out.bytes = number;
    int32_t child = 0;
    if (qvcore::archiveNamedInt(archive, L"extended", child)) out.extended = child;
    double rate = 0;
    if (qvcore::archiveNamedDouble(archive, L"rate", rate)) out.rate = rate;
    if (qvcore::archiveNamedInt(archive, L"disable", child)) out.disable = child;
    vorn::ArchiveElementIterator slots(archive, vorn::String(L"slot"));
    while (slots.next()) {
        PastedMessage::Slot slot;
        vorn::archiveIntAttribute(archive, L"idx", slot.index);
        vorn::archiveIntAttribute(archive, L"is_lsb", slot.lsb);
        int raw = 0;
        if (vorn::archiveIntAttribute(archive, L"raw", raw)) slot.raw = uint32_t(raw);
        out.slots.push_back(slot);
    }
    return out;
}

}  // namespace

bool CanTeleMessage::fromXml(const vorn::String& text) {
    std::optional<PastedMessage> pasted;
    try {
        pasted = readPasted(text);
    } catch (const vorn::Exception&) {
        return false;  // a value that is no number: nothing is applied
    }
    if (!pasted) return false;
    vorncom::ICalibration* cal = calibration();
    if (pasted->bytes && m_bytes) setValue(m_bytes, Var(int32_t(*pasted->bytes)), cal);
    if (pasted->extended && m_extendedOption) setValue(m_extendedOption, Var(int32_t(*pasted->extended)), cal);
    if (pasted->rate && m_rate) setValue(m_rate, Var(*pasted->rate), cal);
    if (pasted->disable && m_disable) setValue(m_disable, Var(int32_t(*pasted->disable)), cal);
    // After the extended flag, so that it selects the field.
    if (pasted->canId)
        if (const CanIdField* field = canIdField()) field->setId(uint32_t(*pasted->canId));
    for (const PastedMessage::Slot& slot : pasted->slots) {
        if (slot.index < 0) continue;
        if (Option* order = byteOrderOption(slot.index)) setValue(order, Var(int32_t(slot.lsb)), cal);
        Option* option = item(slot.index);
        if (!option) continue;
        const int width = elementSizeOf(option);
        uint32_t raw = slot.raw;
        if (width >= 2 && width <= 4) {
            // The option holds a comm code: the pasted one in the option's form.
            const EcuComCode code = EcuComCode::fromForm(slot.raw, width);
            raw = width == 2 ? code.toCc16() : width == 3 ? code.toCc24() : code.toCc32();
        }
        qvcore::setRawPayload(*option, raw, cal);
    }
    return true;
}

// ---- CanTeleChannelModel ----

CanTeleChannelModel::Candidates CanTeleChannelModel::candidatesOf(int channel, const vorncom::Vyn& definition) {
    const std::wstring names = L"ctele" + decimalText(channel) + L" ";
    Candidates out;
    vorn::String scratch;  // a computed name
    for (int i = 0; i < definition.options().count(); ++i) {
        Option* option = definition.option(i);
        if (!option) continue;
        if (option->nameSourceIndex() >= 0 && definition.dynamicNames()) out.computedNames = true;
        const vorn::String& shown = qvcore::shownName(*option, scratch);
        bool candidate = qvcore::startsWithNoCase(shown, names) ||
                         (&shown != &option->plainName() && qvcore::startsWithNoCase(option->plainName(), names));
        for (auto old = option->aliases().begin(); !candidate && old != option->aliases().end(); ++old)
            candidate = qvcore::startsWithNoCase(*old, names);
        if (candidate) out.options.push_back(option);
    }
    return out;
}

CanTeleChannelModel::CanTeleChannelModel(int channel, const vorncom::Vyn& definition, vorncom::ICalibration* cal)
    : CanTeleChannelModel(channel, definition, cal, candidatesOf(channel, definition)) {}

CanTeleChannelModel::CanTeleChannelModel(int channel, const vorncom::Vyn& definition, vorncom::ICalibration* cal,
                                         const Candidates& candidates)
    : m_number(channel),
      m_definition(definition),
      m_calibration(cal),
      m_ids(channel, definition, CanIdTable::Telemetry, cal, candidates.options) {
    // One walk over the options that can be the channel's reads both the
    // slot options and the options whose names the messages look for; the
    // messages are made after it, when those are all known. A name computed
    // from a value leaves the looking to the definition's name index, which
    // answers for names no list shows.
    const std::wstring names = L"ctele" + decimalText(channel) + L" ";
    const std::wstring prefix = names + L"m";
    CanTeleNamedOptions named;
    const bool computedNames = candidates.computedNames;
    std::wstring lower;
    struct Placement {
        int number, offset;
        Option* option;
    };
    std::vector<Placement> placements;
    vorn::String scratch;  // a computed name
    for (Option* option : candidates.options) {
        const vorn::String& plain = option->plainName();
        const bool plainPrefixed = qvcore::startsWithNoCase(plain, names);
        if (!computedNames) {
            if (plainPrefixed) fileNamedOption(plain, names.size(), option, named, lower);
            for (const vorn::String& old : option->aliases())
                if (qvcore::startsWithNoCase(old, names)) fileNamedOption(old, names.size(), option, named, lower);
        }
        // "ctele" N " m" MM ("w" or "b") P, anything after the digits of P.
        const vorn::String& text = qvcore::shownName(*option, scratch);
        if (&text == &plain) {
            // The stored name: its prefix is known but for the "m".
            if (!plainPrefixed || std::size_t(plain.length()) <= names.size()) continue;
            const wchar_t m = plain.wc_str()[names.size()];
            if (m != L'm' && m != L'M') continue;
        } else if (!qvcore::startsWithNoCase(text, prefix)) {
            continue;
        }
        // Read in place: past the prefix only digits and the kind's letter
        // count, and no other character lowers to one of those.
        const wchar_t* const name = text.wc_str();
        const std::size_t length = std::size_t(text.length());
        std::size_t at = prefix.size();
        auto digit = [&](std::size_t k) { return k < length && name[k] >= L'0' && name[k] <= L'9'; };
        if (!digit(at) || !digit(at + 1) || at + 2 >= length) continue;
        const int number = (name[at] - L'0') * 10 + (name[at + 1] - L'0');
        const wchar_t kind = name[at + 2] == L'W' ? L'w' : name[at + 2] == L'B' ? L'b' : name[at + 2];
        if (kind != L'w' && kind != L'b') continue;
        const int width = kind == L'w' ? 2 : 1;
        at += 3;
        if (!digit(at)) continue;
        // Position 0 would give a negative offset; a position past the frame
        // would size the slots after it.
        long position = 0;
        while (digit(at) && position <= kMaxSlotBytes) position = position * 10 + (name[at++] - L'0');
        if (number == 0 || position == 0 || (position - 1) * width >= kMaxSlotBytes) continue;
        placements.push_back({number, int((position - 1) * width), option});
    }
    for (const Placement& p : placements) {
        if (m_messages.size() < std::size_t(p.number)) m_messages.resize(std::size_t(p.number));
        auto& entry = m_messages[std::size_t(p.number - 1)];
        if (!entry)
            entry = std::make_shared<CanTeleMessage>(channel, p.number, definition, m_ids, cal,
                                                     computedNames ? nullptr : &named);
        auto* message = static_cast<CanTeleMessage*>(entry.get());
        if (!message->place(p.offset, p.option))
            throw InvalidCTeleSetup(vorn::tr("CAN message %1 offset %2 already occupied by '%3' when adding '%4'.")
                                        .arg(p.number)
                                        .arg(p.offset)
                                        .arg(message->occupant(p.offset)->name())
                                        .arg(p.option->name()));
    }
    if (m_messages.empty()) return;
    const vorn::String f = vorn::String("ctele") + vorn::String(std::to_wstring(channel));
    const vorn::String speed = f + " speed", rate = f + " rate", bitRate = f + " bit rate", enable = f + " enable";
    if (computedNames) {
        m_speed = definition.findOption(speed);
        m_rate = definition.findOption(rate);
        m_bitRate = definition.findOption(bitRate);
        m_enable = definition.findOption(enable);
        return;
    }
    // Without computed names the candidates hold every option the index
    // could answer with (their stored or old names begin with the channel's
    // prefix); asked there, the set-up needs no name index built.
    Option* found[4] = {};
    findAmongCandidates(candidates.options, {&speed, &rate, &bitRate, &enable}, found);
    m_speed = found[0];
    m_rate = found[1];
    m_bitRate = found[2];
    m_enable = found[3];
}

namespace {

// Whether the name's key (NameIndex::key, folded) is the given key. For a
// key of ASCII characters (as the channel's names are) the name's
// characters are compared in place: a character beyond ASCII or a NUL
// makes bytes no such key has, but for one NUL at the end, which the key of
// a name leaves out.
bool isAsciiKey(std::string_view key) {
    for (const char c : key)
        if (std::make_unsigned_t<char>(c) - 1u >= 0x7Fu) return false;
    return true;
}

[[gnu::always_inline]] inline bool foldsTo(const vorn::String& name, std::string_view key, bool asciiKey) {
    if (!asciiKey) return vorncom::NameIndex::key(name, true) == key;
    std::size_t length = std::size_t(name.length());
    if (length - key.size() > 1) return false;  // neither the key's length nor one more
    const wchar_t* const chars = name.wc_str();
    if (length == key.size() + 1 && chars[key.size()] == 0) length = key.size();
    if (length != key.size()) return false;
    const auto same = [&](std::size_t i) {
        const wchar_t c = chars[i];
        return wchar_t(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) == wchar_t(key[i]);
    };
    // Names of a channel share their start: the last character first.
    if (length == 0 || !same(length - 1)) return length == 0;
    for (std::size_t i = 0; i + 1 < length; ++i)
        if (!same(i)) return false;
    return true;
}

}  // namespace

void CanTeleChannelModel::findAmongCandidates(const std::vector<Option*>& options,
                                              std::initializer_list<const vorn::String*> names, Option** found) {
    // As the definition's index answers a name ignoring case, with old names
    // and no computed names: the last option whose stored name folds to the
    // name's key, else the last with such an old name.
    struct Wanted {
        std::string key;
        bool ascii;
        Option* found = nullptr;
    };
    std::vector<Wanted> wanted;
    std::size_t left = 0;
    for (const vorn::String* name : names) {
        std::string key = vorncom::NameIndex::key(*name, true);
        const bool ascii = isAsciiKey(key);
        if (!key.empty()) ++left;  // an empty name is never found
        wanted.push_back(Wanted{std::move(key), ascii});
    }
    const auto look = [&](const vorn::String& name, Option* option) {
        for (Wanted& w : wanted)
            if (!w.found && !w.key.empty() && foldsTo(name, w.key, w.ascii)) {
                w.found = option;
                --left;
            }
    };
    for (auto it = options.rbegin(); it != options.rend() && left; ++it) look((*it)->plainName(), *it);
    for (auto it = options.rbegin(); it != options.rend() && left; ++it)
        for (const vorn::String& old : (*it)->aliases()) look(old, *it);
    for (std::size_t k = 0; k < wanted.size(); ++k) found[k] = wanted[k].found;
}

CanTeleMessage* CanTeleChannelModel::message(int number) const {
    if (number < 1 || std::size_t(number) > m_messages.size()) return nullptr;
    return static_cast<CanTeleMessage*>(m_messages[std::size_t(number - 1)].get());
}

vorncom::ICalibration* CanTeleChannelModel::calibration() const {
    return m_calibration ? m_calibration : m_definition.calibration();
}

vorncom::MetaObject* CanTeleChannelModel::speedObject() const { return m_speed; }
vorncom::MetaObject* CanTeleChannelModel::bitRateObject() const { return m_bitRate; }
vorncom::MetaObject* CanTeleChannelModel::rateObject() const { return m_rate; }
vorncom::MetaObject* CanTeleChannelModel::enableObject() const { return m_enable; }

namespace {

// What a name beginning "ctele" N (any case) says of channel N: N (0 when
// the name does not begin so or N is past the last channel), whether N is
// written as decimalText writes it and followed by " " (the prefix of the
// channel's options) and whether the digits are followed by " m" (a
// message's slot).
struct ChannelName {
    std::size_t number = 0;
    bool prefixed = false, message = false;
};

ChannelName channelName(const vorn::String& name) {
    ChannelName out;
    const wchar_t* const chars = name.wc_str();
    const std::size_t length = std::size_t(name.length());
    // Most names fail at their first character (no other lowers to "c").
    if (length < 6 || (chars[0] != L'c' && chars[0] != L'C')) return out;
    if (!qvcore::startsWithNoCase(name, std::wstring_view(L"ctele", 5))) return out;
    constexpr std::size_t kLast = std::size_t(CanIdTable::kMaxChannel);
    std::size_t at = 5, number = 0;
    while (at < length && chars[at] >= L'0' && chars[at] <= L'9' && number <= kLast)
        number = number * 10 + std::size_t(chars[at++] - L'0');
    if (number == 0 || number > kLast) return out;
    out.number = number;
    // Past "ctele" only digits and spaces are compared: no other character
    // lowers to one of those.
    const bool spaced = at < length && chars[at] == L' ';
    out.prefixed = spaced && chars[5] != L'0';
    out.message = spaced && at + 1 < length && (chars[at + 1] == L'm' || chars[at + 1] == L'M');
    return out;
}

}  // namespace

std::vector<std::shared_ptr<CanTeleChannelModel>> CanTeleChannelModel::readAll(const vorncom::Vyn& definition,
                                                                              vorncom::ICalibration* cal) {
    // One walk over the options reads which channel numbers some option's
    // name begins "ctele" N " m" with (only those can have messages, so the
    // channel after the last one is not built just to be found empty) and,
    // for every channel, the options whose shown, stored or old names begin
    // "ctele" N " ", which each channel's own walk then reads. The stored
    // name is read in place; a name computed from a value is asked for.
    constexpr std::size_t kChannels = std::size_t(CanIdTable::kMaxChannel) + 1;
    std::vector<bool> named(kChannels, false);
    std::vector<Candidates> candidates(kChannels);
    bool computedNames = false;
    vorn::String scratch;  // a computed name
    for (int i = 0; i < definition.options().count(); ++i) {
        Option* option = definition.option(i);
        if (!option) continue;
        if (option->nameSourceIndex() >= 0 && definition.dynamicNames()) computedNames = true;
        auto file = [&](const ChannelName& name) {
            if (!name.prefixed) return;
            std::vector<Option*>& list = candidates[name.number].options;
            if (list.empty() || list.back() != option) list.push_back(option);
        };
        const vorn::String& shown = qvcore::shownName(*option, scratch);
        const ChannelName shownChannel = channelName(shown);
        if (shownChannel.message) named[shownChannel.number] = true;
        file(shownChannel);
        if (&shown != &option->plainName()) file(channelName(option->plainName()));
        for (const vorn::String& old : option->aliases()) file(channelName(old));
    }
    std::vector<std::shared_ptr<CanTeleChannelModel>> out;
    for (std::size_t n = 1; n < kChannels; ++n) {
        if (!named[n]) break;
        candidates[n].computedNames = computedNames;
        std::shared_ptr<CanTeleChannelModel> channel(new CanTeleChannelModel(int(n), definition, cal, candidates[n]));
        if (channel->messages().empty()) break;
        out.push_back(std::move(channel));
    }
    return out;
}

std::vector<std::shared_ptr<CanTeleChannelModel>> buildCanTeleChannels(const vorncom::Vyn& definition,
                                                                     vorncom::ICalibration* cal) {
    return CanTeleChannelModel::readAll(definition, cal);
}
