/*
 * Converts rows of the log list to and from JSON text and edits the set-up's slots in bulk.
 * Copying walks the slots and writes one array entry per row. Pasting takes two steps:
 * readLoggedPaste turns the text into PastedSlot values without touching the set-up, then
 * pasteSlots writes them, so a bad number is found before the first slot changes. The edits keep
 * no state here; they work on a slot's code, its reference to a named object and, where the row
 * has one, its rate. A slot counts as empty when its code has size code 0.
 */
#include "app/base/intlog/InternalLoggingList.h"

#include "ecu/definition/ICalibration.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace intlog {

namespace {

// The working copy announces the changes of one operation together.
class ChangeBatch {
public:
    // A set-up without a calibration is allowed: the begin and end calls are then both skipped.
    explicit ChangeBatch(const IInternalLoggingChannel& setup) : m_calibration(setup.calibration()) {
        if (m_calibration) m_calibration->beginChanges();
    }
    // Runs on an early return or an exception too, so a batch once begun cannot stay open.
    ~ChangeBatch() {
        if (m_calibration) m_calibration->endChanges();
    }
    // A copy would call endChanges a second time for a single beginChanges.
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

private:
    vorncom::ICalibration* m_calibration;
};

vorn::String number(long long value) { return vorn::String(wxString::Format("%lld", value)); }

vorn::String jsonString(const vorn::String& text) { return vorn::Variant(text).toJson(); }

const char* jsonBool(bool on) { return on ? "true" : "false"; }

// ---- reading one key of a pasted element ----

[[noreturn]] void narrowingFailed(const char* target, const vorn::Variant& value) {
    // The text reads like "narrow_cast<uint32_t>(-1) failed"; readLoggedPaste catches the
    // exception and hands this text on as the paste's error.
    throw vorn::narrow_cast_error(std::string("narrow_cast<") + target + ">(" + vorn::toStdString(value.toJson()) +
                                  ") failed");
}

// Bool is not counted as a number; callers handle it themselves.
bool isNumber(const vorn::Variant& v) {
    switch (v.type()) {
    case vorn::Variant::Int32:
    case vorn::Variant::UInt32:
    case vorn::Variant::Int64:
    case vorn::Variant::UInt64:
    case vorn::Variant::Double:
    case vorn::Variant::Float: return true;
    default: return false;
    }
}

// The reader saturates integers beyond 64 bits; the same text read as
// doubles tells those apart from UINT64_MAX itself.
bool saturated(const vorn::Variant& v, const vorn::Variant* asDouble) {
    // Without a twin value there is nothing to compare with, and the integer is taken as read.
    if (!asDouble) return false;
    const double d = asDouble->toDouble();
    return d >= 18446744073709551616.0 || d < -9223372036854775808.0;
}

// A JSON number that must convert exactly to an unsigned value up to max.
uint64_t exactUnsigned(const vorn::Variant& v, uint64_t max, const char* target,
                       const vorn::Variant* asDouble = nullptr) {
    // The error quotes the twin, because v itself has already been clamped to the 64-bit range.
    if (saturated(v, asDouble)) narrowingFailed(target, *asDouble);
    switch (v.type()) {
    case vorn::Variant::UInt32:
    case vorn::Variant::UInt64: {
        const uint64_t u = v.toUInt64();
        if (u > max) narrowingFailed(target, v);
        return u;
    }
    case vorn::Variant::Int32:
    case vorn::Variant::Int64: {
        const int64_t i = v.toInt64();
        // The sign is tested before the cast: -1 cast to uint64_t would be 2^64 - 1 and would pass
        // when max is UINT64_MAX.
        if (i < 0 || uint64_t(i) > max) narrowingFailed(target, v);
        return uint64_t(i);
    }
    default: {
        // Written as !(d >= 0), the test rejects NaN as well as negative values. The range tests
        // come before the cast to uint64_t, which is undefined for a double outside the target's
        // range. So 3.0 gives 3, while 3.5 and -1.0 throw.
        const double d = v.toDouble();
        // 2^64 itself is out of range; a fraction does not convert exactly.
        if (!(d >= 0) || d >= 18446744073709551616.0 || std::floor(d) != d || uint64_t(d) > max)
            narrowingFailed(target, v);
        return uint64_t(d);
    }
    }
}

// Null, empty, array and map values count as a missing key, so they lead to the default and not to
// an error. The pointer refers into element and is valid only as long as that map is.
const vorn::Variant* present(const vorn::VariantMap& element, const char* key) {
    const auto it = element.find(vorn::String(key));
    if (it == element.end()) return nullptr;
    switch (it->second.type()) {
    case vorn::Variant::Null:
    case vorn::Variant::Empty:
    case vorn::Variant::Array:
    case vorn::Variant::Map: return nullptr;
    default: return &it->second;
    }
}

// The element's twin read as doubles, for the saturation check.
const vorn::Variant* twinOf(const vorn::VariantMap* twin, const char* key) {
    if (!twin) return nullptr;
    const auto it = twin->find(vorn::String(key));
    return it == twin->end() ? nullptr : &it->second;
}

// Numbers are strict and text is lenient: a number that does not fit throws and ends the whole
// paste, while text that does not parse counts as a missing key. A bool gives 1 or 0, which is how
// the "literal" that copyRows writes comes back.
std::optional<uint64_t> readUnsigned(const vorn::VariantMap& element, const vorn::VariantMap* twin, const char* key,
                                     bool wide) {
    const vorn::Variant* v = present(element, key);
    if (!v) return std::nullopt;
    if (v->type() == vorn::Variant::Bool) return v->toBool() ? 1 : 0;
    if (isNumber(*v))
        return exactUnsigned(*v, wide ? UINT64_MAX : UINT32_MAX, wide ? "uint64_t" : "uint32_t", twinOf(twin, key));
    if (v->type() == vorn::Variant::String || v->type() == vorn::Variant::Utf8) {
        bool ok = true;
        const vorn::String text = v->toString();
        const uint64_t value = wide ? vorn::fromString<uint64_t>(text, &ok, -1)
                                    : uint64_t(vorn::fromString<unsigned int>(text, &ok, -1));
        // Blank text counts as missing even if the conversion reported success.
        if (!ok || text.Strip(wxString::both).empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

bool readFlag(const vorn::VariantMap& element, const vorn::VariantMap* twin, const char* key) {
    const vorn::Variant* v = present(element, key);
    if (!v) return false;
    if (v->type() == vorn::Variant::Bool) return v->toBool();
    // As a number, only 0 and 1 are flags; a 2 throws and ends the paste. Text that is no bool
    // just reads as false.
    if (isNumber(*v)) return exactUnsigned(*v, 1, "bool", twinOf(twin, key)) != 0;
    if (v->type() == vorn::Variant::String || v->type() == vorn::Variant::Utf8) {
        bool ok = true;
        const bool on = vorn::toBool(v->toString(), &ok);
        return ok && on;
    }
    return false;
}

std::optional<vorn::String> readText(const vorn::VariantMap& element, const char* key) {
    const vorn::Variant* v = present(element, key);
    if (!v) return std::nullopt;
    if (v->type() == vorn::Variant::String || v->type() == vorn::Variant::Utf8) return v->toString();
    // An unquoted value is accepted as its JSON text, so a rate given as a number still arrives as
    // rate text.
    if (isNumber(*v) || v->type() == vorn::Variant::Bool) return v->toJson();
    return std::nullopt;
}

// Sizes 0 to 4 are their own codes, then 8, 16 and 32 bytes become 5, 6 and 7. Another size, such
// as 5, gives 0 and thereby an empty slot. readElement ORs the flag bits onto the result.
uint8_t sizeCodeOf(uint64_t bytes) {
    switch (bytes) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: return uint8_t(bytes);
    case 8: return 5;
    case 16: return 6;
    case 32: return 7;
    default: return 0;
    }
}

// Null asks for the row to be emptied, an object becomes a code, and anything else keeps the
// default kind Ignored, which leaves the row as it is. Throws narrow_cast_error for a number that
// does not fit its key.
PastedSlot readElement(const vorn::Variant& element, const vorn::Variant* asDoubles) {
    PastedSlot slot;
    if (element.type() == vorn::Variant::Null) {
        slot.kind = PastedSlot::Empty;
        return slot;
    }
    if (element.type() != vorn::Variant::Map) return slot;
    const vorn::VariantMap& fields = element.asMap();
    const vorn::VariantMap* twin =
        asDoubles && asDoubles->type() == vorn::Variant::Map ? &asDoubles->asMap() : nullptr;
    uint8_t kind = sizeCodeOf(readUnsigned(fields, twin, "size", false).value_or(0));
    if (readFlag(fields, twin, "float")) kind |= vorncom::EcuComCode::kFloat;
    if (readFlag(fields, twin, "signed")) kind |= vorncom::EcuComCode::kSigned;
    if (readFlag(fields, twin, "swap")) kind |= vorncom::EcuComCode::kSwapped;
    uint32_t value = 0;
    // A literal wins over an address: when both are given, "addr" and "name" are not read, since a
    // constant refers to no object.
    if (const std::optional<uint64_t> literal = readUnsigned(fields, twin, "literal", false)) {
        kind |= vorncom::EcuComCode::kLiteral;
        value = uint32_t(*literal);
    } else {
        // The address is read as 64 bits and cut to its low 32, so 4294967312 (2^32 + 16) becomes
        // 16. A literal that large would throw instead.
        value = uint32_t(readUnsigned(fields, twin, "addr", true).value_or(0) & 0xFFFFFFFFu);
        if (const std::optional<vorn::String> name = readText(fields, "name")) slot.name = *name;
    }
    slot.kind = PastedSlot::Code;
    slot.code = vorncom::EcuComCode(value, kind);
    // Stays unset when the key is missing, and pasteSlots then leaves the row's rate alone.
    slot.rate = readText(fields, "rate");
    return slot;
}

// Where a slot's item lies, with the extension of the object it refers to.
std::optional<vorncom::EcuDataRef> itemRef(const IInternalLoggingChannel& setup, int row) {
    const vorncom::EcuComCode* code = setup.slot(row);
    if (!code || code->sizeCode() == 0) return std::nullopt;
    // The extension comes from the named object when the name can be resolved; otherwise the
    // code's own place has to do.
    const vorn::String name = setup.referencedName(row);
    if (!name.empty())
        if (const std::optional<LogChannelInfo> channel = setup.findChannel(name)) return channel->ref;
    return code->toDataRef();
}

// Code and reference are held separately, so both are cleared; the row's rate is not written here.
void emptySlot(IInternalLoggingChannel& setup, int row) {
    setup.setSlotReference(row, vorn::String());
    setup.setSlotCode(row, vorncom::EcuComCode());
}

// Gives the slot the channel's whole place. On false no reference has been set, and a channel of
// unsuitable size leaves the slot untouched.
bool bindChannel(IInternalLoggingChannel& setup, int row, const LogChannelInfo& channel) {
    vorncom::EcuComCode code;
    try {
        code = vorncom::EcuComCode::fromDataRef(channel.ref);
    } catch (const std::domain_error&) {
        return false;  // a size no comm code can hold
    }
    if (!setup.setSlotCode(row, code)) return false;
    // Only parameters are referred to by name; for other objects the slot holds just the place.
    if (channel.isParameter) setup.setSlotReference(row, channel.name);
    return true;
}

}  // namespace

// Rows run fast, medium, slow, and each class counts from 1. With 2 fast and 3 medium channels,
// row 4 is "Medium 3" (4 - 2 + 1) and row 5 is "Slow 1" (5 - 2 - 3 + 1). Log type 1 has no classes
// and numbers straight through. The row is not checked against the slot count.
vorn::String rowLabel(const IInternalLoggingChannel& setup, int row) {
    const int g = setup.fastChannelCount();
    const int m = setup.mediumChannelCount();
    if (setup.logType() == 1) return vorn::String(vorn::tr("Channel %0").arg(number(row + 1)));
    if (row < g) return vorn::String(vorn::tr("Fast %0").arg(number(row + 1)));
    if (row < g + m) return vorn::String(vorn::tr("Medium %0").arg(number(row - g + 1)));
    return vorn::String(vorn::tr("Slow %0").arg(number(row - g - m + 1)));
}

// A row's own rate slot decides first; the class is used only for rows without one, with the same
// boundaries as rowLabel.
RateColumnTint rateColumnTint(const IInternalLoggingChannel& setup, int row) {
    if (setup.hasRateSlot(row)) return setup.rateIsDefault(row) ? RateColumnTint::DefaultRate : RateColumnTint::Rate;
    if (setup.logType() == 1) return RateColumnTint::Rate;
    const int g = setup.fastChannelCount();
    if (row < g) return RateColumnTint::Fast;
    if (row < g + setup.mediumChannelCount()) return RateColumnTint::Medium;
    return RateColumnTint::Slow;
}

Rgba tintedColour(const Rgba& text, RateColumnTint tint) {
    // Starts as the Rate colour. DefaultRate would end up with it too, so callers must treat that
    // tint separately.
    Rgba target{255, 127, 0, 255};
    switch (tint) {
    case RateColumnTint::Fast: target = {255, 0, 0, 255}; break;
    case RateColumnTint::Medium: target = {236, 88, 0, 255}; break;
    case RateColumnTint::Slow: target = {0, 0, 255, 255}; break;
    default: break;
    }
    // The weighted sum peaks at 255 * 100 = 25500, so the quotient fits a byte. For example 10
    // towards 236 gives (200 + 18880) / 100 = 190.
    const auto mix = [](uint8_t a, uint8_t b) { return uint8_t((unsigned(a) * 20 + unsigned(b) * 80) / 100); };
    return {mix(text.r, target.r), mix(text.g, target.g), mix(text.b, target.b), mix(text.a, target.a)};
}

LogListCopy copyRows(const IInternalLoggingChannel& setup, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    LogListCopy out;
    vorn::String json = "{\"logged\":[";
    bool first = true;
    for (int row : rows) {
        // Negative rows and rows without a slot add no entry, not even a null.
        const vorncom::EcuComCode* code = row >= 0 ? setup.slot(row) : nullptr;
        if (!code) continue;
        if (!first) json += ",";
        first = false;
        // An empty slot goes out as null to hold its position, so pasting the text empties the
        // matching row. Rows that were not selected leave no gap: rows 1 and 5 paste as
        // neighbours.
        if (code->sizeCode() == 0) {
            json += "null";
            continue;
        }
        json += "{";
        const vorn::String name = setup.referencedName(row);
        // A literal goes out as true or false by whether its value is nonzero, and carries no name
        // in the JSON.
        if (code->isLiteral()) {
            json += wxString::Format("\"literal\":%s", jsonBool(code->address() != 0));
        } else {
            json += wxString::Format("\"addr\":%u", unsigned(code->address()));
            if (!name.empty()) json += ",\"name\":" + jsonString(name);
        }
        // The size written is size(), not the size code; sizeCodeOf turns it back into a code when
        // the text is read.
        json += wxString::Format(",\"size\":%d,\"float\":%s,\"swap\":%s,\"signed\":%s", code->size(),
                                 jsonBool(code->isFloat()), jsonBool(code->isSwapped()), jsonBool(code->isSigned()));
        if (setup.hasRateSlot(row)) {
            const vorn::String rate = setup.rateText(row);
            if (!rate.empty()) json += ",\"rate\":" + jsonString(rate);
        }
        json += "}";
        // Names follow row order, and an object that two slots refer to appears twice.
        if (!name.empty()) out.names.push_back(name);
    }
    json += "]}";
    out.json = json;
    return out;
}

LoggedPaste readLoggedPaste(const std::string& utf8) {
    LoggedPaste out;
    bool ok = false;
    const vorn::VariantMap root = vorn::Variant::parseJsonObject(utf8, &ok);
    if (!ok) return out;
    const auto logged = root.find(vorn::String("logged"));
    if (logged == root.end() || logged->second.type() != vorn::Variant::Array) return out;
    // Set before the elements are read: text with a bad number still counts as recognised and
    // carries an error. An empty array is recognised too, with no slots and no error.
    out.recognised = true;
    const vorn::VariantArray& elements = logged->second.asArray();
    bool twinOk = false;
    // The same text is parsed again with its numbers as doubles, to find integers that the first
    // parse clamped.
    const vorn::Variant doubles = vorn::Variant::parseJsonDoubles(utf8, &twinOk);
    const vorn::VariantArray* twins = nullptr;
    // Twins are matched by index, so they are used only when both arrays have the same length.
    // Otherwise the elements are read without the clamping check.
    if (twinOk && doubles.type() == vorn::Variant::Map) {
        const auto it = doubles.asMap().find(vorn::String("logged"));
        if (it != doubles.asMap().end() && it->second.type() == vorn::Variant::Array &&
            it->second.asArray().size() == elements.size())
            twins = &it->second.asArray();
    }
    out.slots.reserve(elements.size());
    try {
        for (std::size_t i = 0; i < elements.size(); ++i)
            out.slots.push_back(readElement(elements[i], twins ? &(*twins)[i] : nullptr));
    } catch (const vorn::narrow_cast_error& error) {
        // One bad number discards the elements already read, so a paste is taken whole or not at
        // all.
        out.slots.clear();
        out.error = vorn::String::FromUTF8(error.what());
    }
    return out;
}

int pasteSlots(IInternalLoggingChannel& setup, const std::vector<PastedSlot>& slots, int first) {
    // Returns before the batch is opened, so a negative start announces nothing.
    if (first < 0) return 0;
    ChangeBatch batch(setup);
    int row = first;
    int written = 0;
    for (const PastedSlot& pasted : slots) {
        // With 6 slots and first = 4, three elements fill rows 4 and 5, the third is dropped and 2
        // is returned.
        if (row >= setup.slotCount()) break;
        if (pasted.kind == PastedSlot::Empty) {
            emptySlot(setup, row);
        } else if (pasted.kind == PastedSlot::Code) {
            // The raw code is written first and remains if the name is unknown or its channel
            // cannot be bound.
            setup.setSlotCode(row, pasted.code);
            if (!pasted.name.empty())
                if (const std::optional<LogChannelInfo> channel = setup.findChannel(pasted.name)) {
                    // If the pasted place still touches the named channel, the code is kept, which
                    // preserves a slot that logs only part of an object. If not, the channel lies
                    // elsewhere in this definition and the slot moves to where it is now.
                    if (channel->ref.overlaps(pasted.code.toDataRef())) {
                        setup.setSlotReference(row, channel->name);
                    } else if (bindChannel(setup, row, *channel)) {
                        vorncom::EcuComCode bound = *setup.slot(row);
                        // Binding built a new code from the channel's place, so the byte order
                        // chosen in the pasted slot is put back.
                        bound.setFlag(vorncom::EcuComCode::kSwapped, pasted.code.isSwapped());
                        setup.setSlotCode(row, bound);
                    }
                }
            if (pasted.rate && setup.hasRateSlot(row)) setup.setRateText(row, *pasted.rate);
        }
        // An ignored element changes nothing but still uses up its row and is counted, so the
        // elements after it keep their positions.
        ++written;
        ++row;
    }
    return written;
}

bool insertChannel(IInternalLoggingChannel& setup, int row, const vorn::String& name) {
    // The negative test comes first, so slot() is not asked for a row below 0.
    if (row < 0 || !setup.slot(row)) return false;
    const std::optional<LogChannelInfo> channel = setup.findChannel(name);
    if (!channel) return false;
    return bindChannel(setup, row, *channel);
}

void clearRows(IInternalLoggingChannel& setup, const std::vector<int>& rows) {
    ChangeBatch batch(setup);
    for (int row : rows)
        if (row >= 0 && setup.slot(row)) emptySlot(setup, row);
}

void setRateOfRows(IInternalLoggingChannel& setup, const std::vector<int>& rows, const vorn::String& text) {
    ChangeBatch batch(setup);
    // Rows without a rate slot are passed over, so a mixed selection is fine.
    for (int row : rows)
        if (row >= 0 && setup.hasRateSlot(row)) setup.setRateText(row, text);
}

void clearDuplicates(IInternalLoggingChannel& setup) {
    ChangeBatch batch(setup);
    // The key is the exact place. Four bytes and two bytes at the same address are different items
    // and both stay, while two slots that differ only in their flags are duplicates.
    std::set<std::tuple<uint16_t, uint32_t, uint32_t>> seen;
    for (int row = 0; row < setup.slotCount(); ++row) {
        const std::optional<vorncom::EcuDataRef> ref = itemRef(setup, row);
        if (!ref) continue;
        // insert reports false when the place was already seen, so the lowest row keeps the item.
        // Later rows are emptied where they stand; nothing moves up.
        if (!seen.insert({ref->extension, ref->address, ref->size}).second) emptySlot(setup, row);
    }
}

void sortByRate(IInternalLoggingChannel& setup) {
    if (!setup.hasRateSlots()) return;
    // One row's content, lifted out before any row is overwritten. order is the rate as a number
    // and decides the sorting; rate is the raw form that is written back.
    struct Record {
        uint64_t rate;
        double order;
        vorncom::EcuComCode code;
        vorn::String object;
    };
    ChangeBatch batch(setup);
    std::vector<int> rows;
    std::vector<Record> records;
    for (int row = 0; row < setup.slotCount(); ++row) {
        // Rows without a rate slot stay where they are; the sorted records are dealt out over the
        // remaining rows only.
        if (!setup.hasRateSlot(row)) continue;
        const vorncom::EcuComCode code = *setup.slot(row);
        // Done before the rate is read below, so an empty slot sorts by its reset rate and not by
        // a leftover one.
        if (code.sizeCode() == 0) setup.resetRate(row);
        rows.push_back(row);
        records.push_back({setup.rateRaw(row), setup.rateValue(row), code, setup.referencedName(row)});
    }
    // Rates 50, 10, 10 in rows 0, 1, 2 come out as old rows 1, 2, 0: the two equal ones keep their
    // order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.order < b.order; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        const Record& record = records[i];
        // Only differences are written, so rows already in place cause no change. The reference is
        // compared after the code is written, so it ends up as recorded even if that write altered
        // it.
        if (setup.rateRaw(row) != record.rate) setup.setRateRaw(row, record.rate);
        if (!(*setup.slot(row) == record.code)) setup.setSlotCode(row, record.code);
        if (setup.referencedName(row) != record.object) setup.setSlotReference(row, record.object);
    }
}

int firstEmptyRow(const IInternalLoggingChannel& setup) {
    for (int row = 0; row < setup.slotCount(); ++row)
        if (setup.slot(row)->sizeCode() == 0) return row;
    return -1;
}

}  // namespace intlog
