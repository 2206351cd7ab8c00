/*
 * Reads and writes an ECU definition as a versioned binary file, in memory, on disk or enciphered.
 * The record functions mostly serve both directions: a local is loaded from the object, passed to
 * the archive, and given back through a setter when reading, so the order of archive calls is the
 * file format. The version index picks the body: 0 for read-only fixed byte records, 1 to 9 for
 * the second generation, 10 and up for the current one. VynFileData carries what the Vyn object
 * itself does not hold. Reading ends with the signature check, and only then is the definition
 * finished.
 */
#include "ecu/definition/files/VynFile.h"

#include "framework/core/FromString.h"

#include "ecu/definition/Category.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/LegacyComString.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/streams/WholeFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace vorncom {

namespace {

using vorn::String;

String quoted(const String& s) { return String(L"\"") + s + L"\""; }

// Adds nothing while reading, so a caller may use it in code that serves both directions; the
// caller decides in lost whether the value at hand would really go missing.
void warnUnless(VynArchive& ar, bool lost, const String& name, const wchar_t* text) {
    if (!ar.isReading() && lost) ar.addWarning(name + L": " + text);
}

// A name or short text cut to n characters by versions with fixed fields.
void fixedNameWarning(VynArchive& ar, const String& full, int n, const String& owner, const wchar_t* what) {
    // The version index is one above the minor version number, so 24 stands for V3.23. With n = 20
    // a name of 23 characters gives a warning that quotes its first 20; the text itself is not
    // changed here.
    if (ar.isReading() || ar.version() >= 24 || int(full.length()) <= n) return;
    const String kept = full.Left(std::size_t(n));
    ar.addWarning(quoted(owner) + what + quoted(kept));
}

// A 16-bit object index on the wire; all ones means none.
[[gnu::always_inline]] inline void indexU16(VynArchive& ar, int& index) {
    // Negative indices are written as 0xFFFF and come back as -1, so -1 and -5 read back the same.
    // That leaves 65534 as the highest index this field can name.
    uint16_t x = index < 0 ? 0xFFFF : uint16_t(index);
    ar.u16(x);
    if (ar.isReading()) index = x == 0xFFFF ? -1 : int(x);
}

[[gnu::always_inline]] inline void flagBit(VynArchive& ar, EcuObject& o, uint16_t bit) {
    // The object packs its flags, so the bit travels through a local bool. The setter runs on
    // reading only, which keeps writing from touching the object.
    bool on = (o.flags() & bit) != 0;
    ar.flag(on);
    if (ar.isReading()) o.setFlag(bit, on);
}

// Valid range then view range.
void ranges(VynArchive& ar, EcuObject& o) {
    // The four locals are loaded in both directions: writing sends them, reading overwrites them.
    // The bool tells rangeValue whether it handles a lower bound (true) or an upper one (false),
    // so the two must not be swapped.
    Var vmin, vmax;
    o.storedLimits(&vmin, &vmax);
    Var xmin = o.extendedLower(), xmax = o.extendedUpper();
    ar.rangeValue(vmin, true);
    ar.rangeValue(vmax, false);
    ar.rangeValue(xmin, true);
    ar.rangeValue(xmax, false);
    if (ar.isReading()) {
        o.setLimits(vmin, vmax);
        o.setExtendedLimits(xmin, xmax);
    }
}

void categories(VynArchive& ar, VynItem& item) {
    if (!ar.isReading()) {
        ar.writeU32List(item.categories());
        return;
    }
    // All numbers are read before the first is added, so a list that breaks off partway throws
    // while the item's categories are still as they were.
    std::vector<int32_t> list;
    ar.u32List(list);
    for (int32_t c : list) item.addCategory(c);
}

void aliases(VynArchive& ar, VynItem& item) {
    if (!ar.isReading()) {
        const std::vector<String>& list = item.aliases();
        ar.count(uint32_t(list.size()), 4);
        for (const String& s : list) ar.writeText(s);
        return;
    }
    std::vector<String> list;
    ar.textList(list);
    item.setAliases(std::move(list));
}

// Key and value pairs, as textMap holds them; each read pair goes to the
// item as it comes (a later duplicate key wins, as in the map).
void attributeMap(VynArchive& ar, VynItem& item) {
    // Writing goes straight over the item's own map without copying a text; the order of the pairs
    // in the file is therefore the iteration order of the map.
    if (!ar.isReading()) {
        const VynItem::Attributes& map = item.attributes();
        ar.count(uint32_t(map.size()), 8);
        for (const auto& [key, value] : map) {
            ar.writeText(key);
            ar.writeText(value);
        }
        return;
    }
    const uint32_t n = ar.count(0, 8);
    // Key and value are alive at the same time, so they need two different scratch slots. The
    // strings are reused from pair to pair, which saves an allocation for each.
    String& key = ar.scratchText(0);
    String& value = ar.scratchText(1);
    for (uint32_t i = 0; i < n; ++i) {
        ar.text(key);
        ar.text(value);
        item.setAttribute(key, value);
    }
}

// An object's identifiers are made only when one of them is not empty.
void identifiers(VynArchive& ar, VynItem& item) {
    // Asking through a const reference picks the const accessors. The non-const ones are used
    // below as the place to assign to, and calling them is what makes the identifiers, so tests
    // must go through held.
    const VynItem& held = item;
    if (!ar.isReading()) {
        ar.writeText(held.identifier());
        ar.writeText(held.longIdentifier());
        ar.writeText(held.displayIdentifier());
        return;
    }
    // One scratch string serves all three texts, so each must be copied into the item before the
    // next one is read over it.
    String& s = ar.scratchText(0);
    ar.text(s);
    // An empty text is stored only when it has to replace one that is not empty. For an item
    // without identifiers, three empty texts therefore leave it without them.
    if (!s.isEmpty() || !held.identifier().isEmpty()) item.identifier() = s;
    ar.text(s);
    if (!s.isEmpty() || !held.longIdentifier().isEmpty()) item.longIdentifier() = s;
    ar.text(s);
    if (!s.isEmpty() || !held.displayIdentifier().isEmpty()) item.displayIdentifier() = s;
}

void nameSource(VynArchive& ar, VynItem& item) {
    // A negative index means that the name has no source; lostFieldWarnings tests it the same way.
    int32_t n = item.nameSourceIndex();
    ar.i32(n);
    if (ar.isReading()) item.setNameSource(n);
}

void description(VynArchive& ar, VynItem& item) {
    if (!ar.isReading()) {
        ar.writeText(item.description());
        return;
    }
    String& d = ar.scratchText(0);
    ar.text(d);
    item.setDescription(d);
}

// The width n matters when writing for versions below index 24; from there on the full name goes
// out as plain text. On reading, n is passed in all versions and nameText is left to find the
// right form.
void name(VynArchive& ar, VynItem& item, int n) {
    if (!ar.isReading()) {
        const String& s = item.plainName();
        fixedNameWarning(ar, s, n, s, L" truncated to ");
        if (ar.version() >= 24) {
            ar.writeText(s);
            return;
        }
        // nameText takes a string it may change, so it works on a copy and the item keeps its full
        // name after being written for an old version.
        String copy = s;
        ar.nameText(copy, n);
        return;
    }
    String& s = ar.scratchText(0);
    ar.nameText(s, n);
    item.setName(s);
}

// The item part of compact records and of newer enumerations and scalars.
void vynItemPart(VynArchive& ar, VynItem& item) {
    // This part grows with the version: a category of index 23 has its category list here and no
    // more, index 24 adds the description, 29 the name source, 33 the identifiers and attributes.
    // Compact records use it from 27 on, user scalars and enumerations from 34.
    const int v = ar.version();
    if (v >= 23) categories(ar, item);
    if (v >= 24) description(ar, item);
    if (v >= 29) nameSource(ar, item);
    // Below index 33 the attributes are left out here, and compactRecord stores them itself at a
    // later place. Both tests must use the same index, or the attributes would be stored twice or
    // not at all.
    if (v >= 33) {
        identifiers(ar, item);
        attributeMap(ar, item);
    } else if (!ar.isReading()) {
        const String n = item.plainName();
        const VynItem& held = item;
        if (!held.identifier().isEmpty()) ar.addWarning(String(L"'Identifier' field not supported in VYN versions prior to 3.32"));
        if (!held.longIdentifier().isEmpty())
            ar.addWarning(String(L"'LongIdentifier' field not supported in VYN versions prior to 3.32"));
        if (!held.displayIdentifier().isEmpty())
            ar.addWarning(String(L"'DisplayIdentifier' field not supported in VYN versions prior to 3.32"));
    }
}

void profiles(VynArchive& ar, EcuObject& o) {
    if (!ar.isReading()) {
        ar.writeU32List(o.profileList());
        return;
    }
    std::vector<int32_t> list;
    ar.u32List(list);
    // The list read from the file replaces the object's list as a whole, where categories() adds
    // to what is there.
    o.profileList() = std::move(list);
}

void defaults(VynArchive& ar, EcuObject& o) {
    if (!ar.isReading()) {
        ar.writeByteList(o.defaults());
        return;
    }
    std::vector<uint8_t> bytes;
    ar.byteList(bytes);
    o.setDefaults(std::move(bytes));
}

[[gnu::always_inline]] inline void layoutTail(VynArchive& ar, EcuObject& o) {
    // Nothing here tests the version, so the callers do: both typed and compact records have this
    // tail from index 33 on.
    uint16_t padding = o.padding();
    ar.u16(padding);
    flagBit(ar, o, EcuObject::kFlagStaticLayout);
    flagBit(ar, o, EcuObject::kFlagDiscrete);
    int shift = o.bitShift();
    ar.u16Field(shift);
    uint8_t order = uint8_t(o.byteOrder());
    ar.u8(order);
    if (ar.isReading()) {
        o.setPadding(padding);
        // The cast to int16 restores the sign of a left or right shift: a stored 0xFFFF becomes
        // -1, not 65535.
        o.setBitShift(int16_t(shift));
        o.setByteOrder(order);
    }
}

// The compact record of header strings and (from index 27) ECU strings.
void compactRecord(VynArchive& ar, EcuObject& o) {
    // Record of strings from index 27 on, which is why the first version test below is for 28. The
    // fields follow another order than in comTypeFields, so a field added to one of them needs its
    // own place in the other.
    const int v = ar.version();
    vynItemPart(ar, o);
    // The name goes out as plain text without a width, so it is not cut and needs no truncation
    // warning.
    String n = o.plainName();
    ar.text(n);
    if (ar.isReading()) o.setName(n);
    EcuDataRef ref = o.baseDataRef();
    ar.dataRef(ref);
    if (ar.isReading()) o.setDataRef(ref);
    bool isSigned = o.isSigned(), readOnly = o.isReadOnly();
    ar.flag(isSigned);
    ar.flag(readOnly);
    if (ar.isReading()) {
        o.setSigned(isSigned);
        o.setReadOnly(readOnly);
    }
    profiles(ar, o);
    flagBit(ar, o, EcuObject::kFlagIgnoreInCompare);
    aliases(ar, o);
    // From index 33 on vynItemPart has stored the attributes already; before that their place is
    // here, between the old names and the default values.
    if (v < 33) attributeMap(ar, o);
    defaults(ar, o);
    ranges(ar, o);
    if (v >= 28) flagBit(ar, o, EcuObject::kFlagHidden);
    if (v >= 31) {
        bool f = o.isFloatingRaw();
        ar.flag(f);
        if (ar.isReading()) o.setFloatingRaw(f);
    }
    if (v >= 33) layoutTail(ar, o);
}

void stringRecord(VynArchive& ar, EcuString& s) {
    compactRecord(ar, s);
    int length = s.length();
    ar.u16Field(length);
    if (ar.isReading()) s.setLength(length);
}

// One warning per field the target version has no place for.
void lostFieldWarnings(VynArchive& ar, const ComType& o, const String& name) {
    const int v = ar.version();
    // The first argument is the first index that has a place for the field. Writing index 20, for
    // example, warns about attributes (22) and categories (23), but not about old names (18),
    // which that version still stores.
    auto lost = [&](int firstIndex, bool present, const wchar_t* text) {
        if (v < firstIndex && present) ar.addWarning(name + L": " + text);
    };
    Var validLow, validHigh;
    o.storedLimits(&validLow, &validHigh);
    lost(17, !o.profileList().empty(), L"Profiles cannot be stored in Vyn file versions < 3.16");
    lost(18, o.isIgnoredInCompareAndConvert(), L"Ignore in conversion option cannot be stored in Vyn file versions < 3.17");
    lost(18, !o.aliases().empty(), L"Old names cannot be stored in Vyn file versions < 3.17");
    lost(22, !o.attributes().empty(), L"Attributes cannot be stored in Vyn file versions < 3.21");
    lost(22, !o.defaults().empty(), L"Default values cannot be stored in Vyn file versions < 3.21");
    lost(22, validLow.isDefined() || validHigh.isDefined(), L"Valid range values cannot be stored in Vyn file versions < 3.21");
    lost(22, o.extendedLower().isDefined() || o.extendedUpper().isDefined(),
         L"Default view range values cannot be stored in Vyn file versions < 3.21");
    lost(23, !o.categories().empty(), L"Categories cannot be stored in Vyn file versions < 3.22");
    lost(28, o.isHidden(), L"Hidden flag cannot be stored in Vyn file versions < 3.27");
    lost(29, o.nameSourceIndex() >= 0, L"Dynamic name options cannot be stored in Vyn file versions < 3.28");
    lost(31, o.isFloatingRaw(), L"Floating point raw values cannot be used by Vyn file versions < 3.30");
}

// Point count, then n + 2 int32 (two bounds, the keys) and n + 2 float32
// (two bounds, the values).
vorn::RCPtr<FunctionTable> functionTableRecord(VynArchive& ar, const FunctionTable* table) {
    // The count field has 16 bits, so a table with more than 65535 entries is written with its
    // first 65535. When writing, the table must not be null; callers make sure of that through
    // their has-table flag.
    uint16_t n = table ? uint16_t(std::min<std::size_t>(table->entries.size(), 0xFFFF)) : 0;
    ar.u16(n);
    // Checked before the vectors are made, so a damaged count cannot cause a large allocation for
    // data that is not there. A count of 3 needs (3 + 2) * 8 = 40 bytes: five int32 and five
    // float32.
    if (ar.isReading() && std::size_t(n + 2) * 8 > ar.remaining()) throw vorn::ArchiveReadFailException();
    std::vector<int32_t> numbers(std::size_t(n) + 2, 0);
    std::vector<float> floats(std::size_t(n) + 2, 0.0f);
    if (!ar.isReading()) {
        // Undefined bounds, keys and values are stored as 0, since this form has no mark for
        // undefined; they read back as a defined 0.
        auto toInt = [](const Var& v) { return v.isDefined() ? v.toInt() : 0; };
        auto toFloat = [](const Var& v) { return v.isDefined() ? float(v.toDouble()) : 0.0f; };
        numbers[0] = toInt(table->lowreal);
        numbers[1] = toInt(table->highreal);
        floats[0] = toFloat(table->lowraw);
        floats[1] = toFloat(table->highraw);
        // Entries start at place 2 of both arrays, after the two bounds.
        for (std::size_t i = 0; i < n; ++i) {
            numbers[i + 2] = toInt(table->entries[i].key);
            floats[i + 2] = toFloat(table->entries[i].value);
        }
    }
    for (auto& x : numbers) ar.i32(x);
    for (auto& x : floats) ar.f32(x);
    // Writing has no table to hand back, so the empty pointer is not an error; callers use the
    // result only when reading.
    if (!ar.isReading()) return {};
    return vorn::RCPtr<FunctionTable>(new FunctionTable(n, numbers.data(), floats.data()));
}

// The full record of a typed object (channels, options, legacy strings).
void comTypeFields(VynArchive& ar, ComType& o, bool& hasFunctionTable) {
    // The function table is not handled here: its flag sits in the middle of the record but its
    // data follows the last field. The flag is handed back so that the caller can go on with the
    // table right after the record.
    const int v = ar.version();
    // Position of the record's first byte, from which the padding of old versions is counted
    // further down.
    const std::size_t start = ar.position();
    // Only the writer's warnings use the name; a read replaces it.
    const String& objectName = o.plainName();
    name(ar, o, 20);
    if (ar.isReading()) {
        vorn::units::UnitID units;
        ar.units(units);
        o.setUnits(std::move(units));
    } else {
        const vorn::units::UnitID& units = o.storedUnits();
        // Only the unit text has the limit of six characters in old versions, so only units.unit
        // is checked. writeUnits still gets the whole UnitID.
        if (v < 24) fixedNameWarning(ar, units.unit, 6, objectName, L" units truncated to ");
        ar.writeUnits(units);
    }
    EcuDataRef ref = o.baseDataRef();
    ar.dataRef(ref);
    if (ar.isReading()) o.setDataRef(ref);
    if (v >= 31) {
        // From index 31 on the three scaling values are stored as Var, divisor included, so that a
        // value which is undefined or a whole number need not pass through a float.
        Var m = o.m(), c = o.c(), d = o.divisor();
        ar.var(m);
        ar.var(c);
        ar.var(d);
        if (ar.isReading()) {
            o.setMultiplier(m);
            o.setOffset(c);
            o.setDivisor(d);
        }
    } else {
        // An undefined multiplier counts as 1 and an undefined offset as 0, the values that change
        // nothing. The divisor has no place before index 31 and is worked into the multiplier: 3
        // with divisor 2 is stored as 1.5. Divisors 0 and 1 are passed over, as the first cannot
        // divide and the second makes no difference.
        double m = o.m().isDefined() ? o.m().toDouble() : 1.0;
        const Var& d = o.divisor();
        if (!ar.isReading() && d.isDefined() && d.toDouble() != 0.0 && d.toDouble() != 1.0) {
            m /= d.toDouble();
            warnUnless(ar, true, objectName,
                       L"Scalar denominator cannot be stored in Vyn file versions < 3.30.  Scalar will be converted to "
                       L"a floating point number.");
        }
        double c = o.c().isDefined() ? o.c().toDouble() : 0.0;
        // Stored as float32, so a double such as 0.1 reads back slightly changed from these
        // versions.
        ar.f32Field(m);
        ar.f32Field(c);
        if (ar.isReading()) {
            o.setMultiplier(Var(m));
            o.setOffset(Var(c));
        }
    }
    bool readOnly = o.isReadOnly(), masked = o.isMasked(), isSigned = o.isSigned(), floating = o.floatingPointFlag();
    ar.flag(readOnly);
    ar.flag(masked);
    ar.flag(isSigned);
    ar.flag(floating);
    int style = o.styleCode();
    ar.u16Field(style);
    uint64_t mask = o.mask();
    if (v >= 31) {
        ar.u64(mask);
    } else {
        if (!ar.isReading() && (mask >> 32) != 0)
            ar.addWarning(String(L"bitmask value is to large to be stored in archive"));
        // Only the low 32 bits fit: a mask of 0x100000001 is written as 1, after the warning
        // above. Going back through m32 also gives the reading side its value.
        uint32_t m32 = uint32_t(mask);
        ar.u32(m32);
        mask = m32;
    }
    // Written as zero and dropped on reading; it only keeps the following fields in their places.
    uint32_t reserved = 0;
    ar.u32(reserved);
    // When writing, the flag is the truth about the object; when reading, the archive overwrites
    // it. The caller relies on it in both directions.
    hasFunctionTable = o.functionTable() != nullptr;
    ar.flag(hasFunctionTable);
    Var cmin = o.cachedMinimum(), cmax = o.cachedMaximum();
    ar.var(cmin);
    ar.var(cmax);
    int userScalar = o.userScalarIndex();
    indexU16(ar, userScalar);
    bool reciprocal = o.isReciprocal();
    ar.flag(reciprocal);
    int enumeration = o.enumerationIndex();
    indexU16(ar, enumeration);
    String format;
    if (ar.isReading()) {
        ar.fixedText(format, 12);
    } else {
        // The field holds 12 characters, a full 12 included, so a text of exactly 12 gives no
        // warning. Reading and writing use different calls here because the object's own text must
        // not be changed.
        const String& kept = o.formatText();
        if (kept.length() > 12)
            ar.addWarning(quoted(objectName) + L" format text truncated to " + quoted(kept.Left(12)));
        ar.writeFixedText(kept, 12);
    }
    bool commCode = o.isCommCode();
    ar.flag(commCode);
    // Name, units, data reference and scaling were set as they came; the values from here on wait
    // until the fixed part is complete, as the mask needs the flag read before it.
    if (ar.isReading()) {
        o.setReadOnly(readOnly);
        o.setSigned(isSigned);
        o.setFloatingPoint(floating);
        o.setStyleCode(style);
        // A stored mask counts only together with its flag; without it the object gets 0, which
        // stands for no mask.
        o.setMask(masked ? mask : 0);
        o.setCachedMinimum(cmin);
        o.setCachedMaximum(cmax);
        o.setUserScalarIndex(userScalar);
        o.setReciprocal(reciprocal);
        o.setEnumerationIndex(enumeration);
        o.setFormatText(format);
        o.setCommCode(commCode);
    }
    // Every field has its place from index 31 on.
    if (!ar.isReading() && v < 31) lostFieldWarnings(ar, o, objectName);
    // Before index 17 the record ends here and has a fixed size of at least 124 bytes: after 110
    // used bytes, 14 more are padding. The reader must skip the same number, or the next record
    // would start too early.
    if (v < 17) {
        const std::size_t used = ar.position() - start;
        if (used < 124) ar.padding(124 - used);
        return;
    }
    profiles(ar, o);
    if (v >= 18) {
        flagBit(ar, o, EcuObject::kFlagIgnoreInCompare);
        aliases(ar, o);
    }
    if (v >= 22) {
        if (v >= 24) {
            attributeMap(ar, o);
        } else {
            // Indices 22 and 23 store attribute names without their values. Reading gives each
            // name an empty value, so values do not survive a trip through these versions.
            std::vector<String> keys;
            for (const auto& kv : o.attributes()) keys.push_back(kv.first.text());
            ar.textList(keys);
            if (ar.isReading())
                for (const auto& k : keys) o.setAttribute(k, String());
        }
        defaults(ar, o);
        ranges(ar, o);
    }
    if (v >= 23) categories(ar, o);
    if (v >= 24) description(ar, o);
    if (v >= 28) flagBit(ar, o, EcuObject::kFlagHidden);
    if (v >= 29) nameSource(ar, o);
    if (v >= 31) {
        bool f = o.isFloatingRaw();
        ar.flag(f);
        if (ar.isReading()) o.setFloatingRaw(f);
    }
    if (v >= 33) {
        layoutTail(ar, o);
    } else if (!ar.isReading()) {
        // The layout fields are reported one by one and only when they differ from their zero
        // state, so an object that does not use them stays silent.
        warnUnless(ar, o.byteOrder() != 0, objectName, L"Per-object endian mode not supported by Vyn file versions < 3.32");
        warnUnless(ar, o.bitShift() != 0, objectName, L"Bit shift not supported by Vyn file versions < 3.32");
        if (o.flags() & EcuObject::kFlagDiscrete)
            ar.addWarning(objectName + L": DISCRETE specifier not supported in VYN verions < 3.32.");
        if (o.padding() != 0)
            ar.addWarning(objectName + L": Inter-element padding is not supported in VYN verions < 3.32.");
        if (o.flags() & EcuObject::kFlagStaticLayout)
            ar.addWarning(String(L"STATIC_LAYOUT is not supported in VYN verions < 3.32."));
    }
    if (v >= 35) {
        identifiers(ar, o);
    } else if (!ar.isReading()) {
        // Const access again, so that looking for identifiers to warn about does not make them.
        const ComType& held = o;
        if (!held.identifier().isEmpty()) ar.addWarning(objectName + L": IDENTIFIER not supported in VYN verions < 3.34.");
        if (!held.longIdentifier().isEmpty())
            ar.addWarning(objectName + L": LONG_IDENTIFIER not supported in VYN verions < 3.34.");
        if (!held.displayIdentifier().isEmpty())
            ar.addWarning(objectName + L": DISPLAY_IDENTIFIER not supported in VYN verions < 3.34.");
    }
}

void comTypeRecord(VynArchive& ar, ComType& o) {
    bool hasFunctionTable = false;
    comTypeFields(ar, o, hasFunctionTable);
    // Most objects have no table and end here. Where there is one it must be read at once, since
    // it lies between this record and whatever follows.
    if (!hasFunctionTable) return;
    auto table = functionTableRecord(ar, o.functionTable());
    // The local pointer keeps the table alive up to the end of the call, so setFunctionTable()
    // must take its own reference in that time.
    if (ar.isReading()) o.setFunctionTable(table.get());
}

// An axis start or offset that names an option: its whole part, or -1 (no
// option) for a stored value out of the range of an index or not a number.
double optionIndexValue(double stored) {
    // Written as a negated range test because comparisons with NaN are false, so NaN ends up at -1
    // too. 3.7 gives 3 and 5e9 gives -1. The range must be tested first, as converting a double
    // that does not fit into int32_t is undefined behaviour.
    if (!(stored > -2147483649.0 && stored < 2147483648.0)) return -1.0;
    return double(int32_t(stored));
}

// The table form (16-bit count and kind) or the map form (32-bit).
void axisRecord(VynArchive& ar, Axis& a, bool mapForm) {
    const int v = ar.version();
    // Count comes before kind in both forms; parameterAxisRecord has them the other way round.
    int count = a.count(), kind = a.kind();
    if (mapForm) {
        ar.u32Field(count);
        ar.u32Field(kind);
    } else {
        ar.u16Field(count);
        ar.u16Field(kind);
    }
    // Kind and count go into the axis before start and offset are read: startFromOption() and
    // offsetFromOption() are asked below, and on a new axis these two are all they can answer
    // from.
    if (ar.isReading()) {
        a.setCount(count);
        a.setKind(kind);
    }
    double start = a.storedStart(), offset = a.storedOffset();
    ar.f32Field(start);
    ar.f32Field(offset);
    if (ar.isReading()) {
        // Option indices are whole numbers.
        a.setStoredStart(a.startFromOption() ? optionIndexValue(start) : start);
        a.setStoredOffset(a.offsetFromOption() ? optionIndexValue(offset) : offset);
    }
    int source = a.sourceIndex();
    // -1 means no source and travels as 0xFFFF.
    indexU16(ar, source);
    if (ar.isReading()) a.setSourceIndex(source);
    if (v >= 28) {
        // Two indirect option indices, stored as signed 16-bit values, with -1 for none; writing
        // an older version reports one that is set.
        int channel = a.indirectChannelOptionIndex(), table = a.indirectTableOptionIndex();
        ar.i16Field(channel);
        ar.i16Field(table);
        if (ar.isReading()) {
            a.setIndirectChannelOption(channel);
            a.setIndirectTableOption(table);
        }
    } else if (!ar.isReading()) {
        if (a.indirectChannelOptionIndex() >= 0)
            ar.addWarning(String(L"Indirect axis channel options cannot be stored in Vyn file versions < 3.27"));
        if (a.indirectTableOptionIndex() >= 0)
            ar.addWarning(String(L"Indirect axis table options cannot be stored in Vyn file versions < 3.27"));
    }
    if (v >= 30) {
        String format = a.formatText();
        ar.text(format);
        if (ar.isReading()) a.setFormatText(format);
    } else if (!ar.isReading() && !a.formatText().isEmpty()) {
        ar.addWarning(String(L"Axis formatter strings cannot be stored in Vyn file versions < 3.29"));
    }
    if (v >= 33) {
        int maxCount = a.maxCount();
        ar.u32Field(maxCount);
        if (ar.isReading()) a.setMaxCount(maxCount);
    }
}

// Kept apart from axisRecord because a map stores both of its axes and three more values before
// the first of the two user scalar indices.
void axisUserScalar(VynArchive& ar, Axis& a) {
    int index = a.userScalarIndex();
    ar.i16Field(index);
    if (ar.isReading()) a.setUserScalarIndex(index);
}

void tableRecord(VynArchive& ar, Table& t) {
    // The typed record includes the function table when there is one, so the axis starts right
    // after that table, not at a fixed distance.
    comTypeRecord(ar, t);
    axisRecord(ar, t.xAxis(), false);
    axisUserScalar(ar, t.xAxis());
}

void mapRecord(VynArchive& ar, Map& m) {
    comTypeRecord(ar, m);
    axisRecord(ar, m.xAxis(), true);
    axisRecord(ar, m.yAxis(), true);
    // Copied to a local array so that the same loop can write the three values or read over them.
    std::array<int32_t, 3> values = m.values();
    for (auto& x : values) ar.i32(x);
    uint8_t kind = uint8_t(m.mapKind());
    ar.u8(kind);
    axisUserScalar(ar, m.xAxis());
    axisUserScalar(ar, m.yAxis());
    if (ar.isReading()) {
        m.setValues(values[0], values[1], values[2]);
        // setMapKind() refuses kinds it does not know, and the read stops with an exception, since
        // a wrong kind here suggests that the position in the file has slipped as well.
        if (!m.setMapKind(kind)) throw vorn::ArchiveException(String(L"Archive appears to be corrupted"));
    }
}

// A double on the wire: float64 before index 31, a Var from it.
void scalarValue(VynArchive& ar, Var& v) {
    if (ar.version() >= 31) {
        ar.var(v);
        return;
    }
    // Before index 31 an undefined value is stored as 0.0 and reads back as a defined zero.
    double d = v.isDefined() ? v.toDouble() : 0.0;
    ar.f64(d);
    if (ar.isReading()) v = Var(d);
}

// The 207-byte user scalar of V3.09 to V3.13: float32 scaling, then the
// option groups; names and units keep a zero byte at their end.
void legacyUserScalarRecord(VynArchive& ar, UserScalar& u) {
    const bool reading = ar.isReading();
    // The fields below take 83 bytes, and padding fills the record up to 207; the position is kept
    // to work out the difference.
    const std::size_t start = ar.position();
    // While reading, the texts start empty, as the field is about to replace them. While writing
    // they are cut one short of the field width.
    String n = reading ? String() : u.plainName().Left(19);
    vorn::units::UnitID units = u.declaredUnits();
    String unit = reading ? String() : units.unit.Left(5);
    ar.fixedText(n, 20);
    ar.fixedText(unit, 6);
    double m = u.m().isDefined() ? u.m().toDouble() : 1.0, c = u.c().isDefined() ? u.c().toDouble() : 0.0;
    ar.f32Field(m);
    ar.f32Field(c);
    // The enabled flag has no counterpart in the object: it is written as true, and the value read
    // is dropped.
    bool enabled = true, floating = u.floatingPointFlag(), hasTable = u.functionTable() != nullptr;
    ar.flag(enabled);
    ar.flag(floating);
    ar.flag(hasTable);
    auto value = [&](const Var& v) { return v.isDefined() ? v.toDouble() : 0.0; };
    double k1 = value(u.scalarOptionFactor()), k2 = value(u.scalarOptionAddend()),
           k3 = value(u.offsetOptionFactor()), k4 = value(u.offsetOptionAddend());
    bool scalarMultiplies = u.scalarOptionMultiplies(), offsetMultiplies = u.offsetOptionMultiplies();
    int scalarIndex = u.scalarOptionIndex(), offsetIndex = u.offsetOptionIndex(), next = u.nextUserScalarIndex();
    ar.f64(k1);
    ar.f64(k2);
    ar.flag(scalarMultiplies);
    ar.i32Field(scalarIndex);
    ar.f64(k3);
    ar.f64(k4);
    ar.flag(offsetMultiplies);
    ar.i32Field(offsetIndex);
    ar.i32Field(next);
    // With 83 bytes used this is 124 bytes. The function table is not counted in the 207 bytes and
    // follows after the padding.
    ar.padding(207 - (ar.position() - start));
    vorn::RCPtr<FunctionTable> table;
    if (hasTable) table = functionTableRecord(ar, u.functionTable());
    // Everything was read into locals, the function table included, so a record that breaks off
    // throws before the scalar is changed.
    if (!reading) return;
    u.setName(n);
    // Only the unit text is stored. The rest of units keeps what declaredUnits() gave at the
    // start.
    units.unit = unit;
    u.setUnits(units);
    u.setM(Var(m));
    u.setC(Var(c));
    u.setFloatingPoint(floating);
    if (table) u.setFunctionTable(table.get());
    // Each option group counts only when it names an option.
    if (scalarIndex != -1) {
        u.setScalarOptionFactor(Var(k1));
        u.setScalarOptionAddend(Var(k2));
        u.setScalarOptionMultiplies(scalarMultiplies);
        u.setScalarOptionIndex(scalarIndex);
    }
    if (offsetIndex != -1) {
        u.setOffsetOptionFactor(Var(k3));
        u.setOffsetOptionAddend(Var(k4));
        u.setOffsetOptionMultiplies(offsetMultiplies);
        u.setOffsetOptionIndex(offsetIndex);
    }
    // The link to a next scalar is used from V3.11 on; for older files the value is read, to keep
    // the position, and then ignored.
    if (ar.version() >= 12 && next >= 0) u.setNextUserScalar(next);
}

void userScalarRecord(VynArchive& ar, UserScalar& u) {
    const int v = ar.version();
    // The old layout differs from the first byte and has its own function. The tests below can
    // therefore count on index 15 or higher.
    if (v <= 14) {
        legacyUserScalarRecord(ar, u);
        return;
    }
    const bool reading = ar.isReading();
    const String objectName = u.plainName();
    name(ar, u, 20);
    vorn::units::UnitID units = u.declaredUnits();
    ar.units(units);
    Var m = u.m(), c = u.c();
    scalarValue(ar, m);
    scalarValue(ar, c);
    // Like in the old record, the enabled flag is written as true and what is read for it has no
    // effect.
    bool enabled = true, floating = u.floatingPointFlag(), hasTable = u.functionTable() != nullptr;
    ar.flag(enabled);
    ar.flag(floating);
    ar.flag(hasTable);
    Var k1 = u.scalarOptionFactor(), k2 = u.scalarOptionAddend(), k3 = u.offsetOptionFactor(),
        k4 = u.offsetOptionAddend();
    bool scalarMultiplies = u.scalarOptionMultiplies(), offsetMultiplies = u.offsetOptionMultiplies();
    int scalarIndex = u.scalarOptionIndex(), offsetIndex = u.offsetOptionIndex(), next = u.nextUserScalarIndex();
    // The option groups are stored whether or not they name an option, and unlike in the old
    // record they are also set without asking, with an index of -1 for no option.
    scalarValue(ar, k1);
    scalarValue(ar, k2);
    ar.flag(scalarMultiplies);
    ar.i32Field(scalarIndex);
    scalarValue(ar, k3);
    scalarValue(ar, k4);
    ar.flag(offsetMultiplies);
    ar.i32Field(offsetIndex);
    ar.i32Field(next);
    if (v >= 31) {
        // From index 31 on the table flag is stored a second time. When reading, this later value
        // decides whether a table follows.
        ar.flag(hasTable);
    }
    vorn::RCPtr<FunctionTable> table;
    if (hasTable) table = functionTableRecord(ar, u.functionTable());
    // Loaded before the version test, because writing for an older version needs it for the
    // warning as well.
    int dynamic = u.dynamicOptionIndex();
    if (v >= 28)
        ar.i32Field(dynamic);
    else
        warnUnless(ar, dynamic >= 0, String(), L"Dynamic user scalar units cannot be stored in Vyn file versions < 3.27");
    String format = u.formatText();
    if (v >= 30)
        ar.text(format);
    else if (!reading && !format.isEmpty())
        ar.addWarning(objectName + L": Format strings cannot be stored for User Scalars in Vyn file versions < 3.29");
    // From index 34 on user scalars have the hidden flag and the common item part. vynItemPart
    // works on the object directly, while the flag waits in a local with the rest.
    bool hidden = u.isHidden();
    if (v >= 34) {
        ar.flag(hidden);
        vynItemPart(ar, u);
    }
    // The name and, from index 34 on, the item part are in the object already; all other values
    // are set together here once the whole record has been read.
    if (!reading) return;
    u.setUnits(units);
    u.setM(m);
    u.setC(c);
    u.setFloatingPoint(floating);
    if (table) u.setFunctionTable(table.get());
    u.setScalarOptionFactor(k1);
    u.setScalarOptionAddend(k2);
    u.setScalarOptionMultiplies(scalarMultiplies);
    u.setScalarOptionIndex(scalarIndex);
    u.setOffsetOptionFactor(k3);
    u.setOffsetOptionAddend(k4);
    u.setOffsetOptionMultiplies(offsetMultiplies);
    u.setOffsetOptionIndex(offsetIndex);
    // The chain is resolved when the definition is bound; a self-chain in a
    // damaged file is refused here like any other damage.
    if (next >= 0) u.setNextUserScalar(next);
    // Fields the file's version lacks are not set, so the scalar keeps the values it was made
    // with.
    if (v >= 28) u.setDynamicOptionIndex(dynamic);
    if (v >= 30) u.setFormatText(format);
    if (v >= 34) u.setHidden(hidden);
}

// Log-map settings as the record orders them; what the record holds beyond
// the log map's settings (the target index) is kept beside the definition.
void logMapRecord(VynArchive& ar, LogMap& m, int32_t& target) {
    // Apart from the name the fields are passed by reference, so reading fills the log map
    // directly. A change to the order of these lines changes the file format.
    const std::size_t start = ar.position();
    String n = m.plainName();
    ar.fixedText(n, 20);
    if (ar.isReading()) m.setName(n);
    ar.u32Field(m.baseMapIndex);
    ar.u32Field(m.logParam);
    ar.u32Field(m.secondaryParam);
    ar.u32Field(m.tertiaryParam);
    // The target has no place in LogMap; the caller keeps it in VynFileData::logMapTargets at the
    // same index as the map.
    ar.i32(target);
    ar.f64(m.secondaryMin);
    ar.f64(m.secondaryMax);
    ar.u16(m.siteAccuracyPercent);
    ar.u16(m.weight100Percent);
    ar.u32Field(m.filterType);
    ar.u16(m.filterLimit);
    ar.flag(m.useModMap);
    ar.f64(m.maxAbsoluteChange);
    ar.f64(m.maxPercentChange);
    ar.f64(m.maxAbsoluteChangeNeg);
    ar.f64(m.maxPercentChangeNeg);
    // The fields take 99 bytes, so versions before index 17 add 128 to reach their fixed size of
    // 227.
    if (ar.version() < 17) {
        const std::size_t used = ar.position() - start;
        if (used < 227) ar.padding(227 - used);
    }
}

// The axis form of parameter tables: 32-bit fields, start and offset as
// int32 option indices or float64 values.
void parameterAxisRecord(VynArchive& ar, Axis& a) {
    const int v = ar.version();
    // Kind first, then count, both as 32-bit fields: the reverse of axisRecord. Both are set
    // before the loop because the loop asks the axis whether its start and offset come from
    // options.
    int kind = a.kind(), count = a.count();
    ar.u32Field(kind);
    ar.u32Field(count);
    if (ar.isReading()) {
        a.setKind(kind);
        a.setCount(count);
    }
    // Round 0 handles the start and round 1 the offset. The two choices are independent, so one
    // may take the 4 bytes of an option index and the other the 8 bytes of a value.
    for (int which = 0; which < 2; ++which) {
        const bool fromOption = which == 0 ? a.startFromOption() : a.offsetFromOption();
        double value = which == 0 ? a.storedStart() : a.storedOffset();
        if (fromOption) {
            // optionIndexValue() brings the value into the int32 range first, so the cast is
            // defined: a stored 2.0 is written as 2, and NaN as -1.
            int32_t index = int32_t(optionIndexValue(value));
            ar.i32(index);
            // The index goes back into the double, so that the setter below serves both forms.
            value = index;
        } else {
            ar.f64(value);
        }
        if (ar.isReading()) which == 0 ? a.setStoredStart(value) : a.setStoredOffset(value);
    }
    int source = a.sourceIndex(), userScalar = a.userScalarIndex();
    ar.u32Field(source);
    ar.u32Field(userScalar);
    if (ar.isReading()) {
        a.setSourceIndex(source);
        a.setUserScalarIndex(userScalar);
    }
    if (v >= 24) {
        // Axis units are stored for parameter tables only; axisRecord has no field for them.
        vorn::units::UnitID units = a.storedUnits();
        ar.units(units);
        if (ar.isReading()) a.setUnits(units);
    }
    if (v >= 28) {
        int channel = a.indirectChannelOptionIndex(), table = a.indirectTableOptionIndex();
        ar.u32Field(channel);
        ar.u32Field(table);
        if (ar.isReading()) {
            a.setIndirectChannelOption(channel);
            a.setIndirectTableOption(table);
        }
    }
    if (v >= 30) {
        String format = a.formatText();
        ar.text(format);
        if (ar.isReading()) a.setFormatText(format);
    }
    if (v >= 33) {
        int maxCount = a.maxCount();
        ar.u32Field(maxCount);
        if (ar.isReading()) a.setMaxCount(maxCount);
    }
}

void parameterTableRecord(VynArchive& ar, ParameterTable& t) {
    const int v = ar.version();
    String n = t.plainName();
    // The name is limited to 64 characters here, not 20 as in the typed records.
    fixedNameWarning(ar, n, 64, n, L" truncated to ");
    ar.nameText(n, 64);
    if (ar.isReading()) t.setName(n);
    int count = int(t.channelIndices().size());
    // From index 24 on the complete axis comes before the count. Older files hold only start,
    // offset and source, with the count between offset and source, and the axis keeps its other
    // settings as they were made.
    if (v >= 24) {
        parameterAxisRecord(ar, t.axis());
        ar.u16Field(count);
    } else {
        double start = t.axis().storedStart(), offset = t.axis().storedOffset();
        ar.f64(start);
        ar.f64(offset);
        ar.u16Field(count);
        int source = t.axis().sourceIndex();
        // The source index had 16 bits up to V3.13, with 0xFFFF for none, and has 32 bits from
        // V3.14 on.
        if (v < 15)
            indexU16(ar, source);
        else
            ar.u32Field(source);
        if (ar.isReading()) {
            t.axis().setStoredStart(start);
            t.axis().setStoredOffset(offset);
            t.axis().setSourceIndex(source);
        }
    }
    // Each channel index takes 2 bytes, so a count of 500 needs 1000 bytes. Testing this first
    // avoids making a vector for a damaged count.
    if (ar.isReading() && std::size_t(count) * 2 > ar.remaining()) throw vorn::ArchiveReadFailException();
    std::vector<int16_t> indices = t.channelIndices();
    // Makes room for the values when reading; when writing, count is the size of this very list
    // and nothing changes.
    indices.resize(std::size_t(count));
    for (auto& i : indices) ar.i16(i);
    if (ar.isReading()) t.setChannels(count, indices.data());
}

void channelRecord(VynArchive& ar, Parameter& p) {
    comTypeRecord(ar, p);
    // The index of the map that modifies the channel. Its kind is stored from index 13 on; for
    // indices 7 to 12 the body has applyLegacyModifierKinds() set the kinds once the maps are
    // read.
    int modifier = p.modifierMapIndex();
    ar.u16Field(modifier);
    uint8_t kind = uint8_t(p.modifierKind());
    if (ar.version() >= 13) ar.u8(kind);
    if (ar.isReading()) {
        p.setModifierMapIndex(modifier);
        p.setModifierKind(kind);
    }
}

void regionRecord(VynArchive& ar, Region& r) {
    // Both body generations use this record, so versions below 10 pass through the first branch as
    // well.
    const int v = ar.version();
    if (v < 20) {
        int length = int(r.length());
        ar.u16Field(length);
        String n = r.plainName();
        // The V3.09 and V3.11 forms end the name with a zero byte.
        if (!ar.isReading() && (v == 10 || v == 12)) n = n.Left(19);
        ar.fixedText(n, 20);
        EcuDataRef start = r.start(), second = r.secondRef();
        ar.dataRef(start);
        ar.dataRef(second);
        uint8_t kind = uint8_t(r.kind());
        ar.u8(kind);
        if (!ar.isReading()) return;
        r.setName(n);
        r.setStart(start);
        r.setLength(uint32_t(length));
        r.setSecondRef(second);
        // The old form stores no place for the checksum; it is taken to be the last byte of the
        // region. A region from 0x2000 with length 0x100 gets the address 0x20FF with size 1 and
        // the extension of the start.
        r.setChecksumRef(EcuDataRef{start.address + uint32_t(length) - 1, 1, start.extension});
        r.setKind(kind);
        r.setLayout(0);
        return;
    }
    name(ar, r, 20);
    // From index 20 on the length is not a field of its own: it is the size inside the full
    // reference, from which reading sets both start and length.
    EcuDataRef full = r.fullRef(), checksum = r.checksumRef(), second = r.secondRef();
    ar.dataRef(full);
    ar.dataRef(checksum);
    ar.dataRef(second);
    int kind = r.kind(), layout = r.layout();
    if (!ar.isReading() && v < 26 && layout == Region::kLayoutDiscontinuous)
        ar.addWarning(String(L"Can't have discontinuous regions in pre v3.25 VYN files"));
    ar.u32Field(kind);
    ar.u32Field(layout);
    int order = r.byteOrder();
    if (v >= 33)
        ar.u32Field(order);
    else if (!ar.isReading() && order != 0)
        ar.addWarning(String(L"Per-region endian mode is not supported in pre v3.32 VYN files"));
    if (!ar.isReading()) return;
    r.setStart(full);
    r.setLength(full.size);
    r.setChecksumRef(checksum);
    r.setSecondRef(second);
    r.setLayout(layout);
    r.setKind(kind);
    // The byte order is set only if it was in the file; otherwise order still holds the region's
    // own value and setting it would say nothing new.
    if (v >= 33) r.setByteOrder(order);
}

void enumerationRecord(VynArchive& ar, Enumeration& e) {
    const int v = ar.version();
    // Before index 19 an enumeration is only a list of values and texts, without a name.
    if (v < 19) {
        uint16_t n = uint16_t(e.count());
        ar.u16(n);
        // An entry takes at least 4 bytes, 2 for the value and 2 for the text length, so 400 bytes
        // can hold at most 100 entries. A larger count is refused before the loop starts.
        if (ar.isReading() && n > ar.remaining() / 4) throw vorn::ArchiveException(String(L"Archive appears to be corrupted"));
        for (int i = 0; i < int(n); ++i) {
            uint16_t value = 0;
            std::string text;
            if (!ar.isReading()) {
                value = uint16_t(e.valueAt(i).toInt());
                // Texts have one byte per character here. Characters above 0xFF cannot be stored
                // and become a question mark, while those up to 0xFF return unchanged on reading.
                for (wchar_t ch : e.textAt(i).ToStdWstring()) text.push_back(ch > 0xFF ? '?' : char(ch));
            }
            ar.u16(value);
            int16_t length = int16_t(text.size());
            ar.i16(length);
            // Tested before the resize: as std::size_t a negative length would turn into a huge
            // one.
            if (length < 0) throw vorn::ArchiveException(String(L"Enumeration: Invalid length value"));
            text.resize(std::size_t(length));
            ar.raw(text.data(), text.size());
            if (ar.isReading()) {
                std::wstring w;
                // Through uint8_t first, because char may be signed: without it the byte 0xE9
                // could become a negative character code.
                for (char ch : text) w.push_back(wchar_t(uint8_t(ch)));
                // The oldest files store the value as int16.
                e.addEntry(String(w), v <= 14 ? Var(int32_t(int16_t(value))) : Var(int32_t(value)));
            }
        }
        return;
    }
    name(ar, e, 20);
    const uint32_t n = ar.count(uint32_t(e.count()), 8);
    for (uint32_t i = 0; i < n; ++i) {
        const bool reading = ar.isReading();
        String text = reading ? String() : e.textAt(int(i));
        // Value and range end are loaded from the entry only when writing; when reading, the entry
        // does not exist yet.
        Var value = reading ? Var() : e.entries()[i].value;
        Var upper = reading ? Var() : e.entries()[i].rangeEnd;
        ar.text(text);
        if (v >= 33) {
            ar.var(value);
            ar.var(upper);
        } else {
            // Before index 33 only an int32 fits: an undefined value goes out as 0, and of a range
            // only the lower end is kept.
            int32_t x = value.isDefined() ? value.toInt() : 0;
            ar.i32(x);
            value = Var(x);
            if (!reading && upper.isDefined())
                ar.addWarning(String(L"Range based enumerations not supported in VYN versions prior to 3.32"));
        }
        if (reading) {
            // A defined range end is what tells a range from a single value. In files below index
            // 33 upper stays undefined, so all their entries become single values.
            if (upper.isDefined())
                e.addRange(text, value, upper);
            else
                e.addEntry(text, value);
        }
    }
    if (v >= 33) {
        // The text for values that match no entry does not exist before index 33; there the
        // enumeration keeps its own.
        String invalid = e.invalidText();
        ar.text(invalid);
        if (ar.isReading()) e.setInvalidText(invalid);
    }
    if (v >= 34) vynItemPart(ar, e);
}

void categoryRecord(VynArchive& ar, Category& c, int& parent) {
    vynItemPart(ar, c);
    String n = c.plainName(), display = c.displayName();
    ar.text(n);
    ar.text(display);
    // Handed back rather than set: the parent may be a category that has not been read yet. The
    // caller sets it after the whole list is there.
    parent = c.parentIndex();
    ar.u32Field(parent);
    if (ar.isReading()) {
        c.setName(n);
        c.setDisplayName(display);
    }
}

void connectionRecord(VynArchive& ar, VynConnection& c) {
    if (ar.version() < 25) {
        // One text list: name, number as decimal text, then the texts.
        std::vector<String> list;
        // A connection with name Main, number 5 and one text is stored as the list Main, 5, text.
        // The place in the list gives the meaning, so name and number are written even when empty
        // or zero.
        if (!ar.isReading()) {
            list.push_back(c.name);
            list.push_back(String::number(unsigned(c.number)));
            list.insert(list.end(), c.texts.begin(), c.texts.end());
            if (c.protocol.code() != -1)
                ar.addWarning(String(L"Connection protocols cannot be stored in vyn files before version 3.24"));
        }
        ar.textList(list);
        if (ar.isReading()) {
            // Starts from a fresh connection, so that short lists leave defaults in the missing
            // places and no old protocol remains.
            c = VynConnection();
            if (!list.empty()) c.name = list[0];
            unsigned long number = 0;
            // A number text that does not parse leaves the number at 0; the rest of the connection
            // is still taken.
            if (list.size() > 1 && list[1].ToULong(&number)) c.number = uint32_t(number);
            if (list.size() > 2) c.texts.assign(list.begin() + 2, list.end());
        }
        return;
    }
    ar.text(c.name);
    ar.u32(c.number);
    ar.textList(c.texts);
    serializeProtocolSelection(ar, c.protocol);
}

// Read objects are made in the list's own storage, side by side.
template <class T>
T* append(EcuItemCollection& list, Vyn& vyn) {
    // The object belongs to the list; the pointer returned is for filling it in at once. The
    // element type is a matter of trust between append and at, as both work on an untyped
    // collection.
    return list.emplace<T>(&vyn);
}

template <class T>
T& at(EcuItemCollection& list, int i) {
    // The cast is not checked, so T must be the type that the list was filled with.
    return *static_cast<T*>(list.at(i));
}

// Two passes through one loop body: on reading the lists get their full size first, so the loop
// over the pairs has places to fill.
void entryLists(VynArchive& ar, VynFileData& data) {
    for (auto& list : data.entries) {
        const uint32_t n = ar.count(uint32_t(list.size()), 8);
        // A limit of its own on top of the count check, as each pair of std::string takes far more
        // memory than its few bytes in the file.
        if (ar.isReading() && n > 1048576) throw vorn::ArchiveException(String(L"Archive appears to be corrupted"));
        if (ar.isReading()) list.assign(n, {});
        for (auto& [a, b] : list) {
            // Both halves of a pair are stored the same way, first then second.
            for (std::string* s : {&a, &b}) {
                // Byte strings stored as texts: UTF-8 from index 24, else bytes.
                String t = ar.isReading() ? String() : String(wxString::FromUTF8(s->data(), s->size()));
                ar.text(t);
                if (ar.isReading()) *s = std::string(t.utf8_str().data());
            }
        }
    }
}

// ---- Sections both generations of the body share ----

// Objects of a list lie apart in memory, and writing one waits on each of
// its lines and texts in turn: the lines of an object some places ahead are
// asked for while the current one is written, the texts of a nearer one,
// whose lines are in by then, and the attribute texts of a nearer one still.
constexpr int kLinesAhead = 8;
// The distances must keep their order 8, 4, 2. Asking for the texts reads the object itself, and
// asking for the attribute texts reads the first pair, so each step relies on what the one before
// has brought in.
constexpr int kTextsAhead = 4;
constexpr int kAttributesAhead = 2;

void prefetchLines(const void* object, std::size_t size) {
    const char* p = static_cast<const char*>(object);
    // One request for each 64 bytes: an object of 200 bytes gets four, at 0, 64, 128 and 192. A
    // prefetch is a hint and changes nothing but the timing.
    for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(p + at);
}

// The characters of a text: a longer one spans two lines or more.
void prefetchText(const String& s) {
    const char* p = reinterpret_cast<const char*>(s.wc_str());
    __builtin_prefetch(p);
    // A wide character takes 4 bytes on Linux, so 13 of them with the end mark fill 56 bytes and
    // usually run over a 64-byte line.
    if (s.length() > 12) __builtin_prefetch(p + 64);
}

void prefetchTexts(const VynItem& item) {
    prefetchText(item.plainName());
    prefetchText(item.description());
    // begin() may only be dereferenced when there is a pair, hence the test.
    if (!item.attributes().empty()) {
        // The first pair: its key and its value.
        const char* pair = reinterpret_cast<const char*>(&*item.attributes().begin());
        __builtin_prefetch(pair);
        __builtin_prefetch(pair + 64);
    }
    // Units exist only in typed objects. The cast looks into the object, whose lines have been
    // asked for four places earlier.
    if (const auto* o = dynamic_cast<const ComType*>(&item)) {
        prefetchText(o->storedUnits().quantity);
        prefetchText(o->storedUnits().unit);
    }
}

void prefetchAttributes(const VynItem& item) {
    if (item.attributes().empty()) return;
    const auto& [key, value] = *item.attributes().begin();
    __builtin_prefetch(key.wc_str());
    __builtin_prefetch(value.wc_str());
}

// Writing a channel looks at the map of its index for the modifier kind.
void prefetchPeer(Vyn& vyn, const Parameter*, int i, int stage) {
    // The loop index is used as map index, and there may be more channels than maps, so a null map
    // just ends the work.
    const VynItem* map = vyn.maps().at(i);
    if (!map) return;
    // The stages match the three distances in eachRecord: the object's lines first, then its
    // texts, then its attribute texts.
    if (stage == 0) {
        prefetchLines(map, sizeof(VynItem));
        // Its remembered answer whether it is a fuel map, past the item part.
        __builtin_prefetch(static_cast<const Map*>(map)->fuelAnswerAddress());
    } else if (stage == 1) {
        prefetchTexts(*map);
    } else {
        prefetchAttributes(*map);
    }
}
// Chosen for all list types but channels. The pointer argument is always null and serves only to
// pick the overload by type: a Parameter pointer matches the function above exactly, any other one
// converts to const void*.
void prefetchPeer(Vyn&, const void*, int, int) {}

// Each object of a list section: appended when reading, the list's own
// when writing.
template <class T, class Record>
void eachRecord(VynArchive& ar, Vyn& vyn, EcuItemCollection& list, int n, Record record) {
    // Reading adds to the list and does not clear it, so the definition passed in should be a
    // fresh one.
    if (ar.isReading()) {
        for (int i = 0; i < n; ++i) record(*append<T>(list, vyn));
        return;
    }
    for (int i = 0; i < n; ++i) {
        // The prefetching has no part in the result; the record call at the end of the loop does
        // all the writing. The tests against n keep the look ahead inside the list.
        if (i + kLinesAhead < n) {
            prefetchLines(list.at(i + kLinesAhead), sizeof(T));
            prefetchPeer(vyn, static_cast<const T*>(nullptr), i + kLinesAhead, 0);
        }
        if (i + kTextsAhead < n) {
            prefetchTexts(*list.at(i + kTextsAhead));
            prefetchPeer(vyn, static_cast<const T*>(nullptr), i + kTextsAhead, 1);
        }
        if (i + kAttributesAhead < n) {
            prefetchAttributes(*list.at(i + kAttributesAhead));
            prefetchPeer(vyn, static_cast<const T*>(nullptr), i + kAttributesAhead, 2);
        }
        record(at<T>(list, i));
    }
}

// A data reference of the body: the old-style form before V3.09. A missing
// object writes an empty reference and takes none.
void bodyRef(VynArchive& ar, EcuObject* o) {
    // An empty reference is still written for a missing object, and one is read and dropped, so
    // the fields that follow keep their places.
    EcuDataRef ref = o ? o->baseDataRef() : EcuDataRef{};
    if (ar.version() < 10)
        ar.legacyDataRef(ref);
    else
        ar.dataRef(ref);
    if (ar.isReading() && o) o->setDataRef(ref);
}

// Registers 1 to 3, the log buffer, from index 27 "ProdID"; then the log
// buffer's count.
void registerSection(VynArchive& ar, Vyn& vyn) {
    // The casts give the list one common type, as registers and the log buffer are of different
    // classes.
    for (EcuObject* o : {static_cast<EcuObject*>(vyn.ecuRegister(0)), static_cast<EcuObject*>(vyn.ecuRegister(1)),
                         static_cast<EcuObject*>(vyn.ecuRegister(2)), static_cast<EcuObject*>(vyn.logBuffer())})
        bodyRef(ar, o);
    if (ar.version() >= 27) bodyRef(ar, vyn.ecuRegister(5));
    // Without a log buffer a count of 0 is written, and a count read is dropped.
    int logCount = vyn.logBuffer() ? vyn.logBuffer()->count() : 0;
    ar.u16Field(logCount);
    if (ar.isReading() && vyn.logBuffer()) vyn.logBuffer()->setCount(logCount);
}

// The references of the fixed strings and the calibration name's length;
// V3.00 has the title only.
void fixedStringRefs(VynArchive& ar, Vyn& vyn) {
    // Index 1 is V3.00. It has neither the other three strings nor the length, and reading sets
    // the calibration name's length to 0 to show that there is none.
    const bool titleOnly = ar.version() < 2;
    std::vector<Vyn::FixedString> strings = {Vyn::kTitle};
    if (!titleOnly) strings = {Vyn::kTitle, Vyn::kAuthor, Vyn::kSerialNumber, Vyn::kCalibrationName};
    for (Vyn::FixedString which : strings) bodyRef(ar, vyn.fixedString(which));
    EcuString* calName = vyn.fixedString(Vyn::kCalibrationName);
    if (titleOnly) {
        if (ar.isReading()) calName->setLength(0);
        return;
    }
    int length = calName->length();
    ar.u16Field(length);
    if (ar.isReading()) calName->setLength(length);
}

// How many objects each list section holds, in the order of the counts;
// the lists a version has no count for hold none.
struct SectionCounts {
    // Filled once by sectionCounts, since the file has all counts together ahead of the sections
    // they belong to.
    int regions = 0, channels = 0, options = 0, tables = 0, maps = 0, userScalars = 0, strings = 0,
        enumerations = 0, parameterTables = 0;
    bool hasDataStream = false;
};

// The counts with the modifier and data stream flags: user scalars from
// V3.05, ECU strings from V3.06, enumerations from V3.09, the flags from
// V3.02 and V3.03, parameter tables from V3.13.
SectionCounts sectionCounts(VynArchive& ar, Vyn& vyn) {
    const int v = ar.version();
    const bool reading = ar.isReading();
    SectionCounts n;
    // The counts start with the sizes of the definition's own lists, which is what writing needs;
    // reading overwrites those its version stores.
    n.regions = vyn.regions().count();
    n.channels = vyn.channels().count();
    n.options = vyn.options().count();
    n.tables = vyn.tables().count();
    n.maps = vyn.maps().count();
    n.userScalars = vyn.userScalars().count();
    n.strings = vyn.ecuStrings().count();
    n.enumerations = vyn.enumerations().count();
    n.parameterTables = vyn.channelTables().count();
    for (int* count : {&n.regions, &n.channels, &n.options, &n.tables, &n.maps}) ar.u16Field(*count);
    if (v >= 6) ar.u16Field(n.userScalars);
    if (v >= 7) ar.u16Field(n.strings);
    if (v >= 10) ar.u16Field(n.enumerations);
    bool newModifiers = vyn.usesNewModifiers();
    // Versions before index 4 have no flag for the data stream, so it counts as absent and its
    // section is skipped in both directions.
    n.hasDataStream = vyn.hasDataStream() && v >= 4;
    if (v >= 3) ar.flag(newModifiers);
    if (v >= 4) ar.flag(n.hasDataStream);
    if (v >= 14) ar.u16Field(n.parameterTables);
    // Counts that were not in the file still hold the list sizes from above. They are set to 0 so
    // that the sections do not read records that the file does not have.
    if (reading) {
        if (v < 6) n.userScalars = 0;
        if (v < 7) n.strings = 0;
        if (v < 10) n.enumerations = 0;
        if (v < 14) n.parameterTables = 0;
        vyn.setUsesNewModifiers(newModifiers);
    }
    return n;
}

// An ECU string through the record of a typed object that older versions
// keep it in.
template <class Record>
void viaComString(VynArchive& ar, Vyn& vyn, EcuString& s, Record record) {
    // The carrier lives for this one record. Writing fills it before the record runs and reading
    // empties it afterwards, so inside the record it behaves like any typed object.
    legacy::ComString carrier(&vyn);
    if (!ar.isReading()) carrier.takeFrom(s);
    record(carrier);
    if (ar.isReading()) carrier.giveTo(s);
}

// The data stream, made first when reading.
DataStream& dataStreamSection(VynArchive& ar, Vyn& vyn) {
    // When writing, the caller must have seen hasDataStream, because the pointer is dereferenced
    // without a test.
    if (ar.isReading()) vyn.setDataStream(std::make_unique<DataStream>(&vyn));
    return *vyn.dataStream();
}

// The securable flag with the six password characters, then the log maps
// with the target index each record holds.
void securityAndLogMaps(VynArchive& ar, Vyn& vyn, VynFileData& data) {
    const bool reading = ar.isReading();
    bool securable = vyn.isSecurable();
    ar.flag(securable);
    if (reading) vyn.setSecurable(securable);
    // The six references exist in the file only when the flag is set. Reading tests the value just
    // read, not the one the definition had.
    if (securable)
        for (int i = 0; i < 6; ++i) bodyRef(ar, vyn.securityChar(i));
    // The count is a single byte, so of 300 log maps the first 255 are written.
    uint8_t logMaps = uint8_t(std::min(vyn.logMaps().count(), 255));
    ar.u8(logMaps);
    // Reading starts with -1 for all targets. The resize below is for writing, where the caller's
    // list may be shorter than the list of maps; without it the loop could index past the end.
    if (reading) data.logMapTargets.assign(logMaps, -1);
    data.logMapTargets.resize(logMaps, -1);
    for (int i = 0; i < logMaps; ++i) {
        LogMap* m = reading ? static_cast<LogMap*>(vyn.logMaps().append(newLogMap(&vyn))) : &at<LogMap>(vyn.logMaps(), i);
        logMapRecord(ar, *m, data.logMapTargets[std::size_t(i)]);
    }
}

// ---- V3.00 to V3.08: fixed records of 78 bytes and more ----

// The typed part common to every kind: 78 bytes, the user scalar index and
// reciprocal flag only from V3.07; the cached limits are never read.
void genBCommon(VynArchive& ar, ComType& o, bool& hasFunctionTable) {
    const int v = ar.version();
    const bool reading = ar.isReading();
    String n = o.plainName();
    // The fixed width cuts longer names, and unlike in fixedNameWarning nothing is reported.
    ar.fixedText(n, 20);
    vorn::units::UnitID units = o.nativeUnit();
    ar.fixedText(units.unit, 6);
    EcuDataRef ref = o.baseDataRef();
    ar.legacyDataRef(ref);
    double m = o.m().isDefined() ? o.m().toDouble() : 1.0, c = o.c().isDefined() ? o.c().toDouble() : 0.0;
    ar.f32Field(m);
    ar.f32Field(c);
    bool readOnly = o.isReadOnly(), masked = o.isMasked(), isSigned = o.isSigned(), floating = o.floatingPointFlag();
    ar.flag(readOnly);
    ar.flag(masked);
    ar.flag(isSigned);
    ar.flag(floating);
    int style = o.styleCode();
    ar.u16Field(style);
    // The mask has 32 bits in this generation; higher bits are not written.
    uint32_t mask = uint32_t(o.mask());
    ar.u32(mask);
    uint32_t reserved = 0;
    ar.u32(reserved);
    hasFunctionTable = o.functionTable() != nullptr;
    ar.flag(hasFunctionTable);
    // Cleared only after the flag was read, so the position stays right while no table is looked
    // for.
    if (v < 3) hasFunctionTable = false;  // V3.00 and V3.01 ignore the flag
    // Written as 0.0 to fill the place of the limits; the values read go no further than these
    // locals.
    double cmin = 0, cmax = 0;
    ar.f64(cmin);
    ar.f64(cmax);
    int userScalar = o.userScalarIndex();
    bool reciprocal = o.isReciprocal();
    if (v >= 8) {
        indexU16(ar, userScalar);
        ar.flag(reciprocal);
    } else {
        // Three bytes for the place of the 16-bit index and the flag, so the record has 78 bytes
        // in all versions.
        ar.padding(3);
    }
    if (!reading) return;
    o.setName(n);
    o.setUnits(units);
    o.setDataRef(ref);
    o.setMultiplier(Var(m));
    o.setOffset(Var(c));
    o.setReadOnly(readOnly);
    o.setSigned(isSigned);
    o.setFloatingPoint(floating);
    // Styles outside 0 to 3 count as 0.
    o.setStyleCode(style >= 0 && style <= 3 ? style : 0);
    o.setMask(masked ? mask : 0);
    if (v >= 8) {
        o.setUserScalarIndex(userScalar);
        o.setReciprocal(reciprocal);
    }
}

void genBFunctionTable(VynArchive& ar, ComType& o, bool hasFunctionTable) {
    if (!hasFunctionTable) return;
    auto table = functionTableRecord(ar, o.functionTable());
    if (ar.isReading()) o.setFunctionTable(table.get());
}

// The int32 user scalar places of V3.05 and V3.06.
void genBUserScalarIndex(VynArchive& ar, int& index) {
    int32_t x = index;
    ar.i32(x);
    if (ar.isReading()) index = x;
}

void genBAxis(VynArchive& ar, Axis& a, bool mapForm) {
    int count = a.count(), kind = a.kind();
    if (mapForm) {
        ar.u32Field(count);
        ar.u32Field(kind);
    } else {
        ar.u16Field(count);
        ar.u16Field(kind);
    }
    double start = a.storedStart(), offset = a.storedOffset();
    ar.f32Field(start);
    ar.f32Field(offset);
    int source = a.sourceIndex();
    indexU16(ar, source);
    if (!ar.isReading()) return;
    a.setCount(count);
    // A stored 0x0102 gives kind 2. The kind must be set before the two lines below ask whether
    // start and offset come from options.
    a.setKind(kind & 0xFF);  // only the low byte names the kind
    a.setStoredStart(a.startFromOption() ? optionIndexValue(start) : start);
    a.setStoredOffset(a.offsetFromOption() ? optionIndexValue(offset) : offset);
    a.setSourceIndex(source);
}

// An axis user scalar with bit 15 set means none.
void genBAxisUserScalar(VynArchive& ar, Axis& a, bool wide) {
    int index = a.userScalarIndex();
    if (wide) {
        genBUserScalarIndex(ar, index);
    } else {
        int16_t x = int16_t(index);
        ar.i16(x);
        // -1 is stored as 0xFFFF, which has the bit set, but 0x8005 is read as none as well. Only
        // 0 to 32767 are real indices.
        index = (uint16_t(x) & 0x8000) ? -1 : x;
    }
    if (ar.isReading()) a.setUserScalarIndex(index);
}

void genBRecord(VynArchive& ar, ComType& o, int kind) {
    const int v = ar.version();
    // These two versions store user scalar indices as int32 at places that depend on the kind of
    // object. From index 8 on the common part holds the object's index, and the axes use 16 bits.
    const bool wideIndices = v == 6 || v == 7;  // V3.05, V3.06
    bool hasFunctionTable = false;
    genBCommon(ar, o, hasFunctionTable);
    // Kept in a local because its place differs by kind: after the modifier of a channel, after
    // the axis of a table, after the map kind of a map. It is set once, below the switch.
    int userScalar = o.userScalarIndex();
    switch (kind) {
    case kObjChannel: {
        auto& p = static_cast<Parameter&>(o);
        int modifier = p.modifierMapIndex();
        ar.u16Field(modifier);
        if (ar.isReading()) p.setModifierMapIndex(modifier);
        if (wideIndices) genBUserScalarIndex(ar, userScalar);
        break;
    }
    case kObjOption:
        if (wideIndices) genBUserScalarIndex(ar, userScalar);
        break;
    case kObjTable: {
        auto& t = static_cast<Table&>(o);
        genBAxis(ar, t.xAxis(), false);
        if (wideIndices) genBUserScalarIndex(ar, userScalar);
        // Axis user scalars follow the object's own index. Index 5 and older have none, and
        // nothing is read for them.
        if (v >= 6) genBAxisUserScalar(ar, t.xAxis(), wideIndices);
        break;
    }
    case kObjMap: {
        auto& m = static_cast<Map&>(o);
        genBAxis(ar, m.xAxis(), true);
        genBAxis(ar, m.yAxis(), true);
        std::array<int32_t, 3> values = m.values();
        for (auto& x : values) ar.i32(x);
        uint8_t mapKind = uint8_t(m.mapKind());
        ar.u8(mapKind);
        if (wideIndices) genBUserScalarIndex(ar, userScalar);
        if (v >= 6) {
            genBAxisUserScalar(ar, m.xAxis(), wideIndices);
            genBAxisUserScalar(ar, m.yAxis(), wideIndices);
        }
        if (ar.isReading()) {
            m.setValues(values[0], values[1], values[2]);
            // In V3.00 and V3.01 any value but 0 means kind 1: a stored 3 becomes 1 before
            // setMapKind() judges it.
            if (v <= 2 && mapKind != 0) mapKind = 1;
            if (!m.setMapKind(mapKind)) throw vorn::ArchiveException(String(L"Archive appears to be corrupted"));
        }
        break;
    }
    default: break;
    }
    if (ar.isReading() && wideIndices) o.setUserScalarIndex(userScalar);
    // The table comes last for all kinds, behind the part that belongs to the kind alone.
    genBFunctionTable(ar, o, hasFunctionTable);
}

// The 37-byte user scalar of V3.05 to V3.07; V3.08 has the 207-byte form.
void genBUserScalar(VynArchive& ar, UserScalar& u) {
    if (ar.version() >= 9) {
        legacyUserScalarRecord(ar, u);
        return;
    }
    // The same first 37 bytes as in the 207-byte form: 20 for the name, 6 for the unit, two
    // float32 and three flags. There are no option groups and no link to a next scalar.
    String n = ar.isReading() ? String() : u.plainName().Left(19);
    vorn::units::UnitID units = u.declaredUnits();
    String unit = ar.isReading() ? String() : units.unit.Left(5);
    ar.fixedText(n, 20);
    ar.fixedText(unit, 6);
    double m = u.m().isDefined() ? u.m().toDouble() : 1.0, c = u.c().isDefined() ? u.c().toDouble() : 0.0;
    ar.f32Field(m);
    ar.f32Field(c);
    bool enabled = true, floating = u.floatingPointFlag(), hasTable = u.functionTable() != nullptr;
    ar.flag(enabled);
    ar.flag(floating);
    ar.flag(hasTable);
    vorn::RCPtr<FunctionTable> table;
    if (hasTable) table = functionTableRecord(ar, u.functionTable());
    if (!ar.isReading()) return;
    u.setName(n);
    units.unit = unit;
    u.setUnits(units);
    u.setM(Var(m));
    u.setC(Var(c));
    u.setFloatingPoint(floating);
    if (table) u.setFunctionTable(table.get());
}

// Data streams and ECU strings: the common part and a uint16; the readers
// take only the name, units, data reference, read-only flag and the number.
void genBCounted(VynArchive& ar, ComType& o, int& number) {
    bool hasFunctionTable = false;
    genBCommon(ar, o, hasFunctionTable);
    // The number sits between the common part and the function table, so genBRecord cannot be used
    // for these objects.
    ar.u16Field(number);
    genBFunctionTable(ar, o, hasFunctionTable);
}

// The ECU name and firmware version that open every body.
void nameAndVersion(VynArchive& ar, Vyn& vyn) {
    String name = vyn.name(), version = vyn.version();
    ar.fixedText(name, 8);
    ar.fixedText(version, 5);
    if (ar.isReading()) {
        vyn.setName(name);
        vyn.setVersion(version);
    }
}

void serializeGenBBody(VynArchive& ar, Vyn& vyn, VynFileData& data) {
    const int v = ar.version();
    const bool reading = ar.isReading();
    nameAndVersion(ar, vyn);
    // Name and version are enough to identify a file, so this mode stops before anything else in
    // the definition is changed.
    if (ar.isIdentifyOnly()) return;
    registerSection(ar, vyn);
    fixedStringRefs(ar, vyn);
    const SectionCounts n = sectionCounts(ar, vyn);

    eachRecord<Region>(ar, vyn, vyn.regions(), n.regions, [&](Region& r) { regionRecord(ar, r); });
    eachRecord<UserScalar>(ar, vyn, vyn.userScalars(), n.userScalars, [&](UserScalar& u) { genBUserScalar(ar, u); });
    eachRecord<EcuString>(ar, vyn, vyn.ecuStrings(), n.strings, [&](EcuString& s) {
        viaComString(ar, vyn, s, [&](legacy::ComString& carrier) {
            int length = carrier.length();
            genBCounted(ar, carrier, length);
            // The length goes back into the carrier in both directions; when writing it is the
            // same value, and the carrier is dropped afterwards anyway.
            carrier.setLength(uint16_t(length));
        });
    });
    eachRecord<Parameter>(ar, vyn, vyn.channels(), n.channels, [&](Parameter& p) { genBRecord(ar, p, kObjChannel); });
    eachRecord<Option>(ar, vyn, vyn.options(), n.options, [&](Option& o) { genBRecord(ar, o, kObjOption); });
    eachRecord<Table>(ar, vyn, vyn.tables(), n.tables, [&](Table& t) { genBRecord(ar, t, kObjTable); });
    eachRecord<Map>(ar, vyn, vyn.maps(), n.maps, [&](Map& m) { genBRecord(ar, m, kObjMap); });
    if (n.hasDataStream) {
        DataStream& stream = dataStreamSection(ar, vyn);
        int samples = stream.sampleCount();
        genBCounted(ar, stream, samples);
        // The scaling and the reference's size and extension that came with the record are
        // replaced by fixed ones: factor 1, offset 0, 2 bytes at the stored address.
        if (reading) {
            stream.setSampleCount(samples);
            stream.setMultiplier(Var(1.0));
            stream.setOffset(Var(0.0));
            stream.setDataRef(EcuDataRef{stream.baseDataRef().address, 2, 0});
        }
    }
    if (v >= 9) securityAndLogMaps(ar, vyn, data);
    // Runs after channels and maps are both in their lists, as the modifier index of a channel
    // names a map.
    if (reading && v >= 7 && vyn.usesNewModifiers()) vyn.applyLegacyModifierKinds();
}

// ---- V2.00: 38-byte records with short comm codes (read only) ----

EcuDataRef shortComCode(const uint8_t* p) {
    // The low five bits of the first byte are the high part of a 13-bit address, and its bit 5
    // picks the size. The bytes 0x32 0x10 give address 0x1210 with size 2, while 0x12 0x10 give
    // the same address with size 1.
    return EcuDataRef{uint32_t(((p[0] << 8) & 0x1F00) | p[1]), (p[0] & 0x20) ? 2u : 1u, 0};
}

// Low byte first, with sign: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
int16_t le16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }

String fixedAt(const uint8_t* p, std::size_t n) {
    std::wstring w;
    // Ends at the first zero byte or after n bytes, so a text that fills its whole field needs no
    // end mark.
    for (std::size_t i = 0; i < n && p[i]; ++i) w.push_back(wchar_t(p[i]));
    return String(w);
}

void genACommon(const uint8_t* r, ComType& o) {
    o.setName(fixedAt(r, 20));
    o.setDataRef(shortComCode(r + 20));
    vorn::units::UnitID units;
    units.unit = fixedAt(r + 22, 5);
    o.setUnits(units);
    // The factor is a signed number in steps of 1/256: a stored 128 means 0.5. A stored 0 is taken
    // as 1, as it would turn all values into zero.
    const double m = le16(r + 27) * 0.00390625;
    o.setMultiplier(Var(m == 0.0 ? 1.0 : m));
    o.setOffset(Var(double(le16(r + 29))));
    o.setReadOnly(r[31] & 1);
    o.setSigned((r[32] & 2) != 0);
    // Byte 32 packs several settings: bit 0 says that the mask in byte 33 counts, bit 1 signed,
    // bit 2 floating point, bits 3 and 4 the style.
    o.setFloatingPoint((r[32] & 4) != 0);
    o.setStyleCode((r[32] >> 3) & 3);
    o.setMask((r[32] & 1) ? r[33] : 0);
}

// The count, start and source arguments are byte offsets in the record, not values; the axis
// offset always lies 2 bytes after the start.
void genAAxis(const uint8_t* r, Axis& a, std::size_t count, std::size_t start, std::size_t source, int kind) {
    a.setKind(kind);
    a.setCount(r[count]);
    a.setStoredStart(le16(r + start));
    a.setStoredOffset(le16(r + start + 2));
    // The cast to uint16_t undoes the sign of le16(), so indices above 32767 stay positive and
    // 0xFFFF can be told apart as none.
    const int index = uint16_t(le16(r + source));
    a.setSourceIndex(index == 0xFFFF ? -1 : index);
}

void readGenABody(VynArchive& ar, Vyn& vyn, VynFileData& data) {
    uint8_t head[20] = {};
    ar.raw(head, sizeof head);
    vyn.setName(fixedAt(head, 8));
    vyn.setVersion(fixedAt(head + 8, 5));
    if (ar.isIdentifyOnly()) return;
    uint8_t b[66] = {};
    ar.raw(b, sizeof b);
    for (int i = 0; i < 3; ++i) vyn.ecuRegister(i)->setDataRef(shortComCode(b + 2 * i));
    vyn.logBuffer()->setDataRef(shortComCode(b + 6));
    // The files of this version hold no count for the log buffer and no length for the calibration
    // name, so both get the fixed value 8.
    vyn.logBuffer()->setCount(8);
    const EcuDataRef second = shortComCode(b + 8);
    // 6 bytes not read at 10
    vyn.fixedString(Vyn::kCalibrationName)->setDataRef(shortComCode(b + 16));
    vyn.fixedString(Vyn::kCalibrationName)->setLength(8);
    const EcuDataRef start = shortComCode(b + 18);
    vyn.fixedString(Vyn::kTitle)->setDataRef(shortComCode(b + 40));
    const int maps = b[42], tables = b[43], channels = uint16_t(le16(b + 44)), options = uint16_t(le16(b + 46));
    const int regionLength = le16(b + 48);
    vyn.setUsesNewModifiers((b[51] & 2) != 0);
    // This version knows a single region, which is built here from two references and a length.
    vyn.regions().append(std::make_unique<Region>(&vyn, uint32_t(regionLength), start, second, String(L"Region 1"), 0));

    std::vector<uint8_t> r(111);
    // With 15 channels and options, 2 maps and 3 tables this is 570 + 222 + 228 = 1020 bytes.
    // Testing the sum at once refuses a damaged header before any object is made.
    const std::size_t recordsNeeded = std::size_t(channels + options) * 38 + std::size_t(maps) * 111 + std::size_t(tables) * 76;
    if (recordsNeeded > ar.remaining()) throw vorn::ArchiveReadFailException();
    for (int i = 0; i < channels; ++i) {
        ar.raw(r.data(), 38);
        Parameter* p = vyn.addChannel();
        genACommon(r.data(), *p);
        p->setModifierMapIndex(r[34]);
    }
    for (int i = 0; i < options; ++i) {
        ar.raw(r.data(), 38);
        genACommon(r.data(), *append<Option>(vyn.options(), vyn));
    }
    for (int i = 0; i < maps; ++i) {
        ar.raw(r.data(), 111);
        Map& m = *append<Map>(vyn.maps(), vyn);
        genACommon(r.data(), m);
        // Byte 105 holds one bit for each axis, bit 0 for x and bit 1 for y; a set bit gives kind
        // 2.
        genAAxis(r.data(), m.xAxis(), 38, 39, 68, (r[105] & 1) ? 2 : 0);
        genAAxis(r.data(), m.yAxis(), 70, 71, 100, (r[105] & 2) ? 2 : 0);
        m.setMapKind(r[102] & 0x7F);
        m.setValues(r[103], r[104], 0);
    }
    for (int i = 0; i < tables; ++i) {
        ar.raw(r.data(), 76);
        Table& t = *append<Table>(vyn.tables(), vyn);
        genACommon(r.data(), t);
        genAAxis(r.data(), t.xAxis(), 38, 39, 68, 0);
    }
}

}  // namespace

void serializeProtocolSelection(VynArchive& ar, ConnectionProtocol& selection) {
    int32_t code = selection.code();
    ar.i32(code);
    // The assignment replaces the whole selection, lengths included, so it must come before the
    // two lengths are read into it.
    if (ar.isReading()) selection = ConnectionProtocol::fromCode(code);
    ar.i32(selection.readLength);
    ar.i32(selection.writeLength);
}

void serializeVynBody(VynArchive& ar, Vyn& vyn, VynFileData& data) {
    const int v = ar.version();
    const bool reading = ar.isReading();
    if (v >= 1 && v <= 9) {
        serializeGenBBody(ar, vyn, data);
        return;
    }
    if (v == 0) {
        // There is no writer for this layout, so the attempt ends with an exception and not with a
        // file nobody can read.
        if (!reading) throw VynArchiveVersionNotSupportedException(vynVersionText(0));
        readGenABody(ar, vyn, data);
        return;
    }
    // The signature block comes ahead of all other fields of this body, so it stands before even
    // the name.
    ar.signatureBlock();
    nameAndVersion(ar, vyn);
    if (ar.isIdentifyOnly()) return;
    if (v >= 32) entryLists(ar, data);

    registerSection(ar, vyn);
    // Up to index 26 the header strings are bare references, with a length for the calibration
    // name only. From 27 on six strings have full records.
    if (v < 27) {
        fixedStringRefs(ar, vyn);
    } else {
        for (Vyn::FixedString which : {Vyn::kTitle, Vyn::kAuthor, Vyn::kSerialNumber, Vyn::kCalibrationName,
                                       Vyn::kFeatureStatus, Vyn::kFeatureControl})
            stringRecord(ar, *vyn.fixedString(which));
    }

    // One bit of the protocol settings that older versions keep here: 1 when writes may be longer
    // than one byte. For files below index 25 the end of this function turns it back into a
    // length.
    uint8_t wideWrites = data.protocol.writeLength > 1 ? 1 : 0;
    if (v >= 11) ar.u8(wideWrites);
    bool bigEndian = vyn.endianMode() == 2;
    if (v >= 14) ar.flag(bigEndian);
    // Below index 14 the file does not say the byte order, and the definition keeps the mode it
    // has.
    if (reading && v >= 14) vyn.setEndianMode(bigEndian ? 2 : 1);

    const SectionCounts n = sectionCounts(ar, vyn);
    eachRecord<Region>(ar, vyn, vyn.regions(), n.regions, [&](Region& r) { regionRecord(ar, r); });
    eachRecord<UserScalar>(ar, vyn, vyn.userScalars(), n.userScalars, [&](UserScalar& u) { userScalarRecord(ar, u); });
    eachRecord<Enumeration>(ar, vyn, vyn.enumerations(), n.enumerations,
                            [&](Enumeration& e) { enumerationRecord(ar, e); });
    eachRecord<EcuString>(ar, vyn, vyn.ecuStrings(), n.strings, [&](EcuString& s) {
        // Strings have had three layouts: the compact record from 27 on, the typed record with a
        // length behind it from 15 to 26, and up to 14 the typed record with the length inside.
        if (v >= 27) {
            stringRecord(ar, s);
        } else if (v <= 14) {
            // The old readers take the length from the enumeration index's
            // place; our writers put it there too.
            viaComString(ar, vyn, s, [&](legacy::ComString& carrier) {
                if (!reading) carrier.setEnumerationIndex(s.length());
                comTypeRecord(ar, carrier);
                carrier.setLength(uint16_t(carrier.enumerationIndex() < 0 ? 0xFFFF : carrier.enumerationIndex()));
            });
        } else {
            viaComString(ar, vyn, s, [&](legacy::ComString& carrier) {
                comTypeRecord(ar, carrier);
                int length = carrier.length();
                ar.u16Field(length);
                carrier.setLength(uint16_t(length));
            });
        }
    });
    eachRecord<Parameter>(ar, vyn, vyn.channels(), n.channels, [&](Parameter& p) { channelRecord(ar, p); });
    eachRecord<Option>(ar, vyn, vyn.options(), n.options, [&](Option& o) { comTypeRecord(ar, o); });
    // The flag is in the record of these versions too, but does not count there, so it is cleared
    // after being read.
    if (reading && v < 14) {
        // Before V3.13 only options (from V3.12) keep the comm-code flag.
        for (int i = 0; i < vyn.channels().count(); ++i) vyn.channel(i)->setCommCode(false);
        if (v < 13)
            for (int i = 0; i < vyn.options().count(); ++i) vyn.option(i)->setCommCode(false);
    }

    eachRecord<Table>(ar, vyn, vyn.tables(), n.tables, [&](Table& t) { tableRecord(ar, t); });
    eachRecord<Map>(ar, vyn, vyn.maps(), n.maps, [&](Map& m) { mapRecord(ar, m); });

    if (n.hasDataStream) {
        DataStream& stream = dataStreamSection(ar, vyn);
        comTypeRecord(ar, stream);
        int samples = stream.sampleCount();
        ar.u16Field(samples);
        if (reading) stream.setSampleCount(samples);
    }

    securityAndLogMaps(ar, vyn, data);
    eachRecord<ParameterTable>(ar, vyn, vyn.channelTables(), n.parameterTables,
                               [&](ParameterTable& t) { parameterTableRecord(ar, t); });

    if (reading && v >= 7 && v <= 12 && vyn.usesNewModifiers()) vyn.applyLegacyModifierKinds();

    if (v >= 16) {
        // These three are carried from reading to writing without being looked at, so that saving
        // a file again does not lose them.
        ar.u64(data.keptValues[0]);
        ar.u64(data.keptValues[1]);
        ar.text(data.keptText);
        const uint32_t n = ar.count(uint32_t(vyn.profiles().count()), 4);
        // The file's list replaces the profiles already there, where the other sections add to
        // theirs.
        if (reading) vyn.profiles().clear();
        for (uint32_t i = 0; i < n; ++i) {
            Profile& p = reading ? *append<Profile>(vyn.profiles(), vyn) : at<Profile>(vyn.profiles(), int(i));
            String s = p.plainName();
            ar.nameText(s, 20);
            if (reading) p.setName(s);
        }
    }
    if (v >= 19)
        ar.u64(data.loggingSize);
    else if (!reading && data.loggingSize)
        ar.addWarning(String(L"Logging size cannot be saved in vyn files before version 3.18"));
    if (v >= 23) {
        const uint32_t n = ar.count(uint32_t(vyn.categories().count()), 16);
        if (reading) vyn.categories().clear();
        // Parent indices wait here until the second loop; -1 means no parent.
        std::vector<int> parents(n, -1);
        for (uint32_t i = 0; i < n; ++i)
            categoryRecord(ar, reading ? *append<Category>(vyn.categories(), vyn)
                                       : at<Category>(vyn.categories(), int(i)),
                           parents[i]);
        // Parents may come later in the list, so they are set once all exist.
        if (reading)
            for (uint32_t i = 0; i < n; ++i) at<Category>(vyn.categories(), int(i)).setParentIndex(parents[i]);
    } else if (!reading && vyn.categories().count()) {
        ar.addWarning(String(L"Categories cannot be saved in vyn files before version 3.22"));
    }
    if (v >= 24) {
        const uint32_t n = ar.count(uint32_t(data.connections.size()), v >= 25 ? 24 : 4);
        if (reading) data.connections.assign(n, VynConnection());
        for (auto& c : data.connections) connectionRecord(ar, c);
        // The system constants, each its key and its values.
        std::vector<Vyn::Constant>& constants = vyn.systemConstants();
        const uint32_t lists = ar.count(uint32_t(constants.size()), 4);
        // Sized first, so that one loop can read into the lists or write them.
        if (reading) constants.assign(lists, {});
        for (Vyn::Constant& c : constants) ar.textList(c);
    } else if (!reading && !data.connections.empty()) {
        ar.addWarning(String(L"Connection protocols cannot be stored in vyn files before version 3.24"));
    }
    if (v >= 25) {
        serializeProtocolSelection(ar, data.protocol);
        ar.text(data.protocolText);
    } else if (reading && data.protocol.code() == 0) {
        // Files below index 25 have no protocol settings. If the data passed in selects code 0,
        // the early byte gives its write length: 0 becomes 1 and 1 becomes 2.
        data.protocol.writeLength = wideWrites + 1;
    }
    if (v >= 34)
        ar.text(data.unitsText);
    else if (!reading && !data.unitsText.isEmpty())
        ar.addWarning(String(L"User defined units can't be stored in VYN file versions prior to 3.33"));
}

void readVyn(std::span<const uint8_t> bytes, Vyn& vyn, VynFileData& data, uint32_t mode,
             const std::vector<uint8_t>& key) {
    VynArchive ar(bytes, mode);
    // The key must be set before the header is read, as the signature check starts there.
    if (!key.empty()) ar.setSigningKey(key);
    // A large file's signature is checked while its body is read; a file
    // whose signature fails throws for that whatever its body holds.
    ar.readHeaderCheckingAside();
    const int v = ar.version();
    if (v == kVynVersionTreeStore) throw VynArchiveCorvaneNotSupportedException();
    if (v < 0 || v == kVynVersionNoText || v > kVynVersionNewest)
        throw VynArchiveVersionNotSupportedException(vynHeaderDisplayText(bytes.data(), kVynHeaderSize));
    try {
        // The body goes straight into vyn and data while the signature may still be open. After an
        // exception both can be half filled, and the caller must not use them.
        serializeVynBody(ar, vyn, data);
    } catch (...) {
        // If the signature is bad, this throws and its exception takes the place of the one being
        // handled; otherwise the original error is passed on.
        ar.awaitSignature();
        throw;
    }
    ar.awaitSignature();
    if (!ar.isIdentifyOnly()) {
        // The comms layer asks the definition, not the file data, which
        // protocol to speak.
        const auto choiceOf = [](const ConnectionProtocol& p) {
            return ProtocolChoice{p.code(), p.readLength, p.writeLength};
        };
        std::vector<std::pair<vorn::String, ProtocolChoice>> connections;
        for (const VynConnection& c : data.connections) connections.emplace_back(c.name, choiceOf(c.protocol));
        vyn.setProtocolSelections(choiceOf(data.protocol), std::move(connections));
        // Reached only when the signature has held and the protocol choices are set.
        vyn.finishLoad();
        return;
    }
    // The body was not read: the identity comes from the name and version,
    // and the stored identity is looked for in the bytes.
    vyn.updateIdentity();
    vyn.scanIdentity(bytes);
}

namespace {

void checkWritableVersion(int version) {
    // Of the versions before V3.09 only V3.06 has a writer.
    if ((version < 10 && version != 7) || version == kVynVersionNoText || version > kVynVersionNewest)
        throw VynArchiveVersionNotSupportedException(vynVersionText(version));
}

// The signed file in the archive.
void writeVynInto(VynArchive& ar, Vyn& vyn, const VynFileData& data, std::vector<vorn::String>* warnings,
                  const std::vector<uint8_t>& key) {
    if (!key.empty()) ar.setSigningKey(key);
    // Typical records take a few hundred bytes; a file of longer ones grows.
    std::size_t objects = 0;
    for (const EcuItemCollection* list : {&vyn.channels(), &vyn.options(), &vyn.tables(), &vyn.maps(),
                                          &vyn.userScalars(), &vyn.ecuStrings(), &vyn.enumerations(),
                                          &vyn.channelTables(), &vyn.categories()})
        objects += std::size_t(list->count());
    // A definition of 1000 objects reserves 65536 + 320000 = 385536 bytes, which saves growing and
    // copying the buffer step by step.
    ar.reserve(65536 + 320 * objects);
    ar.writeHeader();
    // The body functions take the data by reference, as they serve reading too, and may resize the
    // target list. The copy keeps the caller's data as it was.
    VynFileData copy = data;
    serializeVynBody(ar, vyn, copy);
    // The signature covers the body, so it can only be made once the last field is written.
    ar.sign();
    if (warnings) *warnings = ar.warnings();
}

}  // namespace

std::vector<uint8_t> writeVyn(Vyn& vyn, const VynFileData& data, int version, std::vector<vorn::String>* warnings,
                              const std::vector<uint8_t>& key) {
    // Refuses the version before an archive is made, so a wrong one costs nothing.
    checkWritableVersion(version);
    VynArchive ar(version);
    writeVynInto(ar, vyn, data, warnings, key);
    return ar.takeWritten();
}

void readVynFile(const vorn::String& path, Vyn& vyn, VynFileData& data, uint32_t mode, const vorn::String& shownAs) {
    namespace pf = vorn::platform;
    const std::string native = vorn::toNativePath(path);
    const pf::NativeFile file = pf::createFile(native, pf::kGenericRead, pf::kShareRead, pf::kOpenExisting,
                                               pf::kFlagSequentialScan);
    if (file == pf::kInvalidFile)
        throw vorn::ArchiveInvalidFileException(path + L": " + String(pf::systemErrorMessage(pf::lastError())));
    struct Closer {
        pf::NativeFile file;
        ~Closer() { pf::closeFile(file); }
    } closer{file};
    // Read, not mapped: a file rewritten in place while we read it then
    // comes back short instead of faulting.
    std::vector<uint8_t> bytes;
    // The message, with the system's last error in it, is built before closer closes the file, so
    // closing cannot replace that error.
    if (!vorn::readWholeFile(file, bytes))
        throw vorn::ArchiveInvalidFileException(path + L": " + String(pf::systemErrorMessage(pf::lastError())));
    // An empty file counts as a failed read and not as an invalid file: it could be opened, but
    // holds nothing.
    if (bytes.empty()) throw vorn::ArchiveReadFailException();
    bool noted = false;
    const vorn::String& named = shownAs.isEmpty() ? path : shownAs;
    // Must live through readVyn() and gets noted by reference, so the flag is copied to the
    // definition only after the read. If the read throws, neither the source file nor the flag is
    // set.
    const vorn::NumberTextSource numbers(named, noted);
    readVyn(bytes, vyn, data, mode);
    vyn.setSourceFile(named);
    vyn.numbersNoted() = noted;
}

void writeVynFile(const vorn::String& path, Vyn& vyn, const VynFileData& data, int version,
                  std::vector<vorn::String>* warnings) {
    // Checked before the temporary file is made, so a refused version leaves nothing on disk.
    checkWritableVersion(version);
    const std::string target = vorn::toNativePath(path);
    // The new file grows beside the target, in the same directory, so the rename at the end stays
    // inside one file system. Until then the old file is untouched, whatever goes wrong.
    const std::string temporary = target + ".part";
    std::ofstream out;
    // For failures the stream reports by its state and not by an exception; used after the try
    // block, so the temporary file is not cleaned up twice.
    const auto fail = [&] {
        out.close();
        std::remove(temporary.c_str());
        throw vorn::ArchiveWriteFailException();
    };
    try {
        out.open(temporary, std::ios::binary | std::ios::trunc);
        // A large body goes to the file block by block while the rest is
        // written, from the thread that hashes it; the header with the
        // signature follows at the end.
        std::size_t at = 0;
        // Declared after out and at, so it is destroyed before them: the sink holds references to
        // both and may run on another thread.
        VynArchive ar(version);
        // The bytes are written from the archive, never taken out of it.
        ar.leaveRoomUnfilled();
        if (out)
            ar.setBodySink([&](std::size_t offset, const uint8_t* bytes, std::size_t n) {
                // Seeks only when a block does not follow the one before. The first block lies
                // behind the header, so it leaves a gap at the start that is filled in below.
                if (offset != at) out.seekp(std::streamoff(offset));
                out.write(reinterpret_cast<const char*>(bytes), std::streamsize(n));
                at = offset + n;
                // The result tells the archive whether the block got through; a write that failed
                // sends the code below to the branch that writes the whole file.
                return bool(out);
            });
        writeVynInto(ar, vyn, data, warnings, {});
        const std::span<const uint8_t> bytes = ar.bytes();
        const std::size_t head = VynArchive::kSignatureSize + kVynHeaderSize;
        // Only when the sink has taken everything up to the last byte is the header all that is
        // missing. sunkUpTo() falls short of the size for a file too small to be sent ahead.
        if (ar.sunkUpTo() == bytes.size() && bytes.size() > head) {
            out.seekp(0);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(head));
        } else {
            // Nothing or not all of it went ahead: the whole file.
            out.close();
            // Opening anew with trunc drops the blocks already there, and a successful open clears
            // the stream's error state, so a failed block does not spoil this second attempt.
            out.open(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        // Pushes the buffered bytes out while the stream's state can still be tested; the test
        // follows below.
        out.flush();
    } catch (...) {
        out.close();
        std::remove(temporary.c_str());
        throw;
    }
    if (!out) fail();
    out.close();
    // The old file held by its name, so that the rename does not wait for it
    // to be freed (and for its pages still being written out): that is left
    // to a background thread.
    const int old = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    // The rename puts the new file in place of the old one in a single step, so another process
    // sees either the old contents or the new ones.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        if (old >= 0) ::close(old);
        std::remove(temporary.c_str());
        throw vorn::ArchiveWriteFailException();
    }
    // With no old file the descriptor is -1 and there is nothing to hand over. From here on the
    // called function owns it and closes it.
    if (old >= 0) vorn::platform::closeReplacedFile(vorn::platform::NativeFile(old));
}

namespace {

bool setCopyKey(vorn::Blowfish& cipher, const vorn::String& key) {
    // A key given by the caller wins; otherwise the key of the settings is taken.
    const String text = key.isEmpty() ? vynCopyKey() : key;
    const std::string bytes(text.utf8_str().data());
    // Without any key bytes there is nothing to set up, and both callers then return false.
    if (bytes.empty()) return false;
    const uint8_t iv[8] = {};
    cipher.setKey(bytes.data(), bytes.size(), iv);
    return true;
}

}  // namespace

vorn::String vynCopyKey() {
    const String fallback(L"{6B1E9F42-0C3A-4D7E-9A15-3F8C2B7D4E61}");
    vorn::ISettings* settings = vorn::appSettings();
    // The fallback serves both when there is no settings object, as in a tool without an
    // application, and when the setting is empty. Files enciphered under one key need the same key
    // to be read again, so changing the setting affects older copies.
    if (!settings) return fallback;
    const String value = settings->value(String(kVynCopyKeySetting)).toString();
    return value.isEmpty() ? fallback : value;
}

bool encipherVyn(Vyn& vyn, const VynFileData& data, std::vector<uint8_t>& out, int version, const vorn::String& key) {
    try {
        std::vector<uint8_t> bytes = writeVyn(vyn, data, version);
        // Blowfish works on blocks of 8 bytes, so the file is filled with zeros up to the next
        // multiple: 21 bytes become 24, and 16 stay 16. The added length is not stored;
        // decipherVyn finds it again.
        bytes.resize((bytes.size() + 7) / 8 * 8, 0);
        vorn::Blowfish cipher;
        if (!setCopyKey(cipher, key)) return false;
        cipher.encryptInPlace(bytes.data(), bytes.size());
        // Assigned only after everything has worked, so on false the caller's vector is as it was.
        out = std::move(bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool decipherVyn(const std::vector<uint8_t>& bytes, Vyn& vyn, VynFileData& data, const vorn::String& key) {
    // Enciphered files consist of whole blocks, so any other size cannot come from encipherVyn.
    if (bytes.empty() || bytes.size() % 8 != 0) return false;
    try {
        vorn::Blowfish cipher;
        if (!setCopyKey(cipher, key)) return false;
        std::vector<uint8_t> plain(bytes.size());
        cipher.decrypt(bytes.data(), plain.data(), plain.size());
        // The padding to whole blocks is not part of the signed file: try the
        // lengths it may have had, shortest padding first. A wrong length
        // fails at the signature; the body is read once, at the length whose
        // signature holds.
        for (std::size_t pad = 0; pad < 8 && pad < plain.size(); ++pad) {
            // Padding is zero bytes. As pad grows by one, each round tests just the byte it newly
            // cuts off, and a byte that is not zero shows that the file reaches at least that far.
            if (pad > 0 && plain[plain.size() - pad] != 0) break;
            const std::span<const uint8_t> file(plain.data(), plain.size() - pad);
            try {
                VynArchive header(file);
                header.readHeader();
            } catch (const VynArchiveSignatureException&) {
                // Only a failed signature leads to another length. Any other exception leaves the
                // loop for the outer handler and ends in false.
                continue;
            }
            readVyn(file, vyn, data);
            return true;
        }
        return false;
    } catch (const std::exception&) {
        // False can also come from a body that failed halfway, so after it vyn and data are not to
        // be used.
        return false;
    }
}

}  // namespace vorncom
