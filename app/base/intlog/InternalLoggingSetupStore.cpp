/*
 * Saves a logging set-up as a tree of items and loads it back, adapting it when the file was made
 * with another definition. Under one set-up item lie the definition's identity, the settings by
 * name, and one item per slot with its code, rate and a text naming the object. Loading first
 * compares identities, then applies the settings, then goes through the slots by position. A slot
 * whose object has moved is shifted to the new place; one that cannot be placed is emptied and
 * added to the report.
 */
#include "app/base/intlog/InternalLoggingSetupStore.h"

#include "app/base/intlog/InternalLoggingChannel.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <wx/arrstr.h>
#include <wx/string.h>

using vorncom::EcuComCode;
using vorncom::EcuDataRef;

namespace {

// These ids are the file format: writer and reader share them, so changing one makes files already
// saved unreadable. The same value ids serve several kinds of item, such as kName for definition,
// setting, slot and object names.
constexpr uint16_t kSetupTid = 170, kIdentityTid = 176, kSettingTid = 179, kSlotTid = 181, kObjectTid = 100;
constexpr int kName = 1002, kIdentityText = 1135, kSettingValue = 1056, kCode = 10031, kRate = 1050;

// Zero means success. Calls that return a bool or an item are tested by the caller, which passes
// -1 on failure.
void check(int code, const char* what) {
    if (code != 0) throw vorn::Exception(vorn::String("Failed to write the internal logging set-up: ") + what);
}

uint32_t storedCode(const EcuComCode& code) {
    bool ok = true;
    const uint32_t form = code.toCc32(&ok);
    // A code without a 32-bit form is stored as 0, which the writer then treats like an empty
    // slot.
    return ok ? form : 0;
}

// Objects of the definition at a code's bytes, channels first.
std::vector<vorncom::EcuObject*> objectsAt(const vorncom::Vyn* vyn, const EcuComCode& code) {
    // A literal holds a constant and no address, so looking for objects there would give chance
    // hits.
    if (!vyn || code.sizeCode() == 0 || code.isLiteral()) return {};
    return vyn->objectsOverlapping(code.toDataRef());
}

}  // namespace

vorn::String internalLoggingRefText(const EcuDataRef& ref) {
    // Address 4096, size 4 and extension 0 give "[0x1000,4,0]". parseInternalLoggingRefText reads
    // this form, so the two must change together.
    return vorn::String(wxString::Format("[0x%X,%u,%u]", unsigned(ref.address), unsigned(ref.size), unsigned(ref.extension)));
}

std::optional<EcuDataRef> parseInternalLoggingRefText(const vorn::String& text) {
    wxString body = wxString(text).Trim().Trim(false);
    if (!body.StartsWith("[") || !body.EndsWith("]")) return std::nullopt;
    body = body.Mid(1, body.length() - 2);
    wxArrayString parts = wxSplit(body, ',');
    if (parts.size() != 3) return std::nullopt;
    unsigned long address = 0, size = 0, extension = 0;
    // Base 0 lets the address be hexadecimal with 0x or decimal; size and extension are decimal.
    // The limits are tested because unsigned long can be wider than the fields the values are cast
    // to.
    if (!parts[0].Trim().Trim(false).ToULong(&address, 0) || !parts[1].Trim().Trim(false).ToULong(&size) ||
        !parts[2].Trim().Trim(false).ToULong(&extension) || address > 0xFFFFFFFFul || size > 0xFFFFFFFFul ||
        extension > 0xFFFFul)
        return std::nullopt;
    return EcuDataRef{uint32_t(address), uint32_t(size), uint16_t(extension)};
}

// Used both for writing the identity and for the comparison on loading, so a definition without an
// identity of its own still matches its own files.
vorncom::EcuIdentity internalLoggingIdentityOf(const vorncom::Vyn& definition) {
    vorncom::EcuIdentity identity = definition.identity();
    if (identity.empty()) identity = vorncom::EcuIdentity::fromNameAndVersion(definition.name(), definition.version());
    return identity;
}

// Throws at the first item or value that cannot be written. The items appended up to then are not
// removed here.
Corvane5::Item writeInternalLoggingSetup(const InternalLoggingChannel& channel, const Corvane5::Item& parent) {
    Corvane5::Item setup = parent.appendChild(kSetupTid);
    if (!setup) check(-1, "set-up item");
    vorncom::ICalibration* cal = channel.calibration();
    if (const vorncom::Vyn* vyn = channel.definition()) {
        Corvane5::Item identity = setup.appendChild(kIdentityTid);
        if (!identity) check(-1, "identity item");
        check(identity.setUtf16(kName, vyn->name()), "definition name");
        if (!vyn->version().empty() && !identity.setVersion(vyn->version())) check(-1, "definition version");
        check(identity.setUtf8(kIdentityText, internalLoggingIdentityOf(*vyn).toJson()), "identity");
    }
    for (const vorncom::Option* option : channel.settingsList()) {
        Corvane5::Item item = setup.appendChild(kSettingTid);
        if (!item) check(-1, "setting item");
        check(item.setUtf16(kName, option->name()), "setting name");
        // The real as shown is rounded for an option that is no floating-
        // point value: the file keeps the one that gives the raw value back.
        const vorncom::Var raw = option->getRaw(vorncom::SiteIndex::empty(), nullptr, cal);
        vorncom::Var real = option->unroundedRealFromRaw(raw, vorncom::SiteIndex::empty(), cal);
        // Falls back to the real as shown when the raw value cannot be turned into an unrounded
        // one.
        if (real.isUndefined() || real.isNaN()) option->getReal(real, vorncom::SiteIndex::empty(), nullptr, cal);
        const double value = real.toDouble();
        if (!item.setValue(kSettingValue, &value, 8)) check(-1, "setting value");
    }
    // Empty slots get an item too, because the loader assigns items to slots by position alone.
    for (int i = 0; i < channel.slotCount(); ++i) {
        Corvane5::Item item = setup.appendChild(kSlotTid);
        if (!item) check(-1, "slot item");
        const EcuComCode code = channel.code(i);
        const uint32_t form = storedCode(code);
        if (!item.setValue(kCode, &form, 4)) check(-1, "slot code");
        if (const vorncom::Option* rate = channel.logRate(i)) {
            // The raw rate is stored as a single byte, the form that the loader's getByte expects.
            const uint8_t raw = uint8_t(channel.rateRaw(i));
            (void)rate;
            if (!item.setValue(kRate, &raw, 1)) check(-1, "slot rate");
        }
        // An empty slot ends with its code and rate; it has no text and no objects.
        if (form == 0) continue;
        const vorncom::MetaObject* logged = channel.loggedObject(i);
        vorn::String text = logged ? logged->name() : vorn::String();
        // The text holds the place of the whole object, not of the slot's code. The loader needs
        // it to work out the offset: a code at 0x1004 with the text "[0x1000,16,0]" lies 4 bytes
        // into its object.
        const EcuDataRef ref = logged ? logged->dataRef() : code.toDataRef();
        text += internalLoggingRefText(ref);
        check(item.setUtf16(kName, text), "slot text");
        // Lists each object that overlaps the slot's bytes. loadInternalLoggingSetup does not read
        // these children back.
        for (const vorncom::EcuObject* object : objectsAt(channel.definition(), code)) {
            Corvane5::Item child = item.appendChild(kObjectTid);
            if (!child) check(-1, "slot object");
            check(child.setUtf16(kName, object->name()), "slot object name");
            const uint32_t objectCode = storedCode(EcuComCode::fromDataRef(object->dataRef()));
            if (!child.setValue(kCode, &objectCode, 4)) check(-1, "slot object code");
        }
    }
    return setup;
}

vorncom::EcuIdentity readInternalLoggingIdentity(const Corvane5::Item& setup) {
    const Corvane5::Item identity = setup ? setup.firstChild(kIdentityTid) : Corvane5::Item();
    if (!identity) return {};
    bool found = false;
    const std::string json = identity.getUtf8(kIdentityText, &found);
    vorncom::EcuIdentity out;
    // The JSON identity comes first; name and version are used when it is missing or does not
    // parse. Without a name the result is empty, and the loader then treats the file as made for
    // another definition.
    if (found && out.parseJson(json)) return out;
    const vorn::String name = identity.getUtf16(kName, &found);
    if (!found) return {};
    return vorncom::EcuIdentity::fromNameAndVersion(name, identity.getVersion());
}

void saveInternalLoggingSetup(const InternalLoggingChannel& channel, const vorn::String& path) {
    Corvane5::LegacySession session;
    // If this throws, save is not reached and no file is saved.
    writeInternalLoggingSetup(channel, session.root());
    if (session.save(path) != 0) throw vorn::Exception(vorn::tr("Failed to save file"));
}

void loadInternalLoggingSetup(InternalLoggingChannel& channel, const vorn::String& path, LogSetupChannelErrorList& report) {
    Corvane5::LegacySession session;
    if (session.open(path) != 0) throw vorn::Exception(vorn::tr("Failed to open file"));
    const Corvane5::Item setup = session.root().firstChild(kSetupTid);
    if (!setup || setup.isDetached()) throw vorn::Exception(vorn::tr("Failed to locate data in the file"));
    loadInternalLoggingSetup(channel, setup, report);
}

namespace {

// Ends the calibration's change batch however the load leaves.
struct ChangeBatch {
    explicit ChangeBatch(vorncom::ICalibration* cal) : m_cal(cal) {
        if (m_cal) m_cal->beginChanges();
    }
    ~ChangeBatch() {
        if (m_cal) m_cal->endChanges();
    }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;
    vorncom::ICalibration* m_cal;
};

vorn::String lowerCase(const vorn::String& text) {
    // toLower works in place, so it is applied to a copy.
    vorn::String out = text;
    out.toLower();
    return out;
}

}  // namespace

void loadInternalLoggingSetup(InternalLoggingChannel& channel, const Corvane5::Item& setup, LogSetupChannelErrorList& report) {
    if (!setup || setup.isDetached()) throw vorn::Exception(vorn::tr("Failed to locate data in the file"));
    const vorncom::Vyn* vyn = channel.definition();
    const vorncom::EcuIdentity stored = readInternalLoggingIdentity(setup);
    // An empty stored identity or a channel without a definition counts as different, which makes
    // the slot handling below the stricter one.
    const bool sameIdentity = vyn && !stored.empty() && stored.matches(internalLoggingIdentityOf(*vyn));
    vorncom::ICalibration* cal = channel.calibration();
    // Opened after the check that can refuse the item, so a refused load starts no batch.
    ChangeBatch batch(cal);

    // Settings come before slots, so the slot count and rate slots asked for below already reflect
    // them. Names match regardless of case, unknown ones are skipped, and a setting without a
    // value is read as 0.
    for (const Corvane5::Item& item : setup.children(kSettingTid)) {
        const vorn::String name = lowerCase(item.getUtf16(kName));
        const double value = item.getValue<double>(kSettingValue, 0.0);
        for (const vorncom::Option* option : channel.settingsList())
            if (lowerCase(option->name()) == name) option->setReal(vorncom::Var(value), vorncom::SiteIndex::empty(), 2, cal);
    }

    const auto report_ = [&](int slot, const vorn::String& name, const vorn::String& text, const EcuDataRef& ref,
                             const char* status) {
        LogSetupChannelError row;
        row.row = uint32_t(slot);
        row.name = name;
        row.entry = text;
        row.address = ref.address;
        row.size = ref.size;
        row.addressExtension = ref.extension;
        row.error = vorn::tr(status);
        report.append(row);
    };

    const Corvane5::ChildRange slots = setup.children(kSlotTid);
    int i = 0;
    for (const Corvane5::Item& item : slots) {
        // Surplus slots in the file are dropped. If the file has fewer, the remaining slots keep
        // what they had.
        if (i >= channel.slotCount()) break;
        const int slot = i++;
        const vorn::String text = item.getUtf16(kName);
        // "Speed[0x1000,4,0]" splits into the name "Speed" and the bracket "[0x1000,4,0]". Without
        // a closing bracket the rest of the text is taken, which the parser then rejects.
        const int open = text.indexOf(vorn::String("["));
        const vorn::String name = (open < 0 ? text : text.mid(0, open)).trimmed();
        vorn::String bracket;
        if (open >= 0) {
            const int close = text.indexOf(vorn::String("]"), open);
            bracket = close < 0 ? text.mid(open, int(text.length()) - open) : text.mid(open, close - open + 1);
        }
        bool present = false;
        // present tells a stored 0, meaning an empty slot, from a missing code, which is handled
        // by name in the last branch.
        const uint32_t form = item.getValue<uint32_t>(kCode, uint32_t(0), &present);
        const EcuComCode code = EcuComCode::fromCc32(form);
        vorncom::Parameter* target = channel.channelNamed(name);

        if (present && code.sizeCode() == 0) {
            channel.setSlotCode(slot, code);
        } else if (present && target) {
            channel.setSlotCode(slot, code);
            const EcuDataRef own = target->dataRef();
            EcuDataRef ref = code.toDataRef();
            // The extension is first assumed to be the target's own; the branch below replaces it
            // with the one from the file's text.
            ref.extension = own.extension;
            const std::optional<EcuDataRef> from = parseInternalLoggingRefText(bracket);
            // With the object at 0x1000 in the file, the code at 0x1004 and the object now at
            // 0x2000, the slot goes to 0x2004. A code below its object's start wraps in the
            // subtraction and back in the addition, lands before the object and fails the inside
            // test.
            if (from && !sameIdentity) {
                // The code lay at an offset into the object of the other
                // definition; the same offset into this one's.
                ref.address = own.address + (ref.address - from->address);
                ref.extension = from->extension;
            } else if (bracket.empty() && ref.size == own.size) {
                ref = own;
            }
            // The ends are added in 64 bits: 0xFFFFFFFE + 4 would wrap to 2 in 32 bits and seem to
            // lie inside.
            const bool inside = ref.extension == own.extension && ref.address >= own.address &&
                                uint64_t(ref.address) + ref.size <= uint64_t(own.address) + own.size;
            if (inside) {
                // The channel gives the place; how the value is read (its
                // float, signed and swapped flags) stays as the file kept it.
                EcuComCode placed = EcuComCode::fromDataRef(ref);
                placed.setKind(uint8_t(placed.kind() |
                                       (code.kind() & (EcuComCode::kFloat | EcuComCode::kSigned | EcuComCode::kSwapped))));
                channel.setSlotCode(slot, placed);
                // Uses the definition's spelling of the name, not the file's.
                channel.setSlotReference(slot, target->name());
            } else if (sameIdentity) {
                channel.setSlotReference(slot, target->name());
            } else {
                channel.setSlotCode(slot, EcuComCode());
                channel.setSlotReference(slot, vorn::String());
                report_(slot, name, text, ref, "Address + Size Mismatch");
            }
        } else if (present) {
            channel.setSlotCode(slot, code);
            // The name is unknown here. Under another definition the stored address could hold
            // something unrelated, so the slot is emptied and reported. A code without a name, or
            // from the same definition, stays as stored.
            if (!name.empty() && !sameIdentity && form != 0) {
                channel.setSlotCode(slot, EcuComCode());
                channel.setSlotReference(slot, vorn::String());
                report_(slot, name, text, code.toDataRef(), "Missing");
            }
        } else {
            // No code was stored, so the name alone decides: the whole channel if it exists,
            // otherwise an empty slot, without a report.
            channel.setSlotCode(slot, target ? EcuComCode::fromDataRef(target->dataRef()) : EcuComCode());
            if (target) channel.setSlotReference(slot, target->name());
        }

        uint8_t rate = 0;
        // A missing rate leaves the slot's present one. It is applied even when the slot was
        // emptied above.
        if (channel.logRate(slot) && item.getByte(kRate, &rate)) channel.setRateRaw(slot, rate);
    }
}
