// The archive form of the units catalogue: "quantity" elements holding "unit"
// elements, read from the user's units file and from ECU definitions and
// written back by the unit preferences.

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Dom.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/services/units/Units.h"

namespace vorn::units {

namespace {

// Structured archives keep each value in a named attribute; compact ones
// keep the values in order. The result says whether the value was there.
bool unitsXmlText(Archive& archive, const wchar_t* name, String& value) {
    // In a structured archive the value is looked up by name and may be missing. A compact archive
    // can't show that something is missing, so true is the only answer there.
    if (archive.isStructured()) return archiveStringAttribute(archive, name, value);
    Archive::transferValue(archive, value);
    return true;
}

// Callers that ignore the result depend on what the value held before the call, which is why
// unitsXmlLoadUnit sets its factors and offsets to zero first.
bool unitsXmlNumber(Archive& archive, const wchar_t* name, double& value) {
    if (archive.isStructured()) return archiveDoubleAttribute(archive, name, value);
    Archive::transferValue(archive, value);
    return true;
}

void unitsXmlDescription(Archive& archive, String& description) {
    if (archive.isStructured()) {
        // A structured save leaves an empty description out, while a load has to look for one
        // whatever the text holds so far.
        if (archive.isLoading() || !description.isEmpty()) Archive::serializeNamed(archive, L"description", description);
        return;
    }
    // The compact form transfers even an empty text, because its reader goes by position and a
    // skipped value would shift every later one.
    Archive::transferValue(archive, description);
}

// For compact archives the order of these calls is the format itself. unitsXmlLoadUnit reads in
// the same order, so a new field has to be added to both at the same place.
void unitsXmlSaveUnit(Archive& archive, Unit& unit) {
    String id = unit.id.toString();
    unitsXmlText(archive, L"id", id);
    unitsXmlText(archive, L"name", unit.name);
    unitsXmlText(archive, L"unit", unit.unitText);
    unitsXmlNumber(archive, L"m", unit.transform.factor);
    unitsXmlNumber(archive, L"c", unit.transform.offset);
    const bool relative = unit.isRelative();
    // An absolute unit leaves its relative side out of a structured archive. On loading, that side
    // stays at factor 0 and counts as unresolved until resolveRelativeUnits fills it in.
    if (relative || !archive.isStructured()) {
        unitsXmlNumber(archive, L"rel_m", unit.relTransform.factor);
        unitsXmlNumber(archive, L"rel_c", unit.relTransform.offset);
        unitsXmlText(archive, L"rel", unit.rel);
    }
    unitsXmlDescription(archive, unit.description);
    if (!unit.attributes.empty() || !archive.isStructured()) archiveAttributes(archive, L"attributes", unit.attributes);
    if (!unit.aliases.empty() || !archive.isStructured()) archiveAliases(archive, unit.aliases);
}

Unit unitsXmlLoadUnit(Archive& archive) {
    Unit unit;
    String id;
    if (archive.isStructured()) {
        // Older files name the long name and the symbol differently.
        archiveStringAttribute(archive, L"long_name", unit.name);
        archiveStringAttribute(archive, L"display_unit", unit.unitText);
    }
    unitsXmlText(archive, L"id", id);
    unitsXmlText(archive, L"name", unit.name);
    unitsXmlText(archive, L"unit", unit.unitText);
    // An absent factor leaves that side unresolved, to be computed from the other.
    unit.transform = LinearTransform(0.0, 0.0);
    unit.relTransform = LinearTransform(0.0, 0.0);
    unitsXmlNumber(archive, L"m", unit.transform.factor);
    unitsXmlNumber(archive, L"c", unit.transform.offset);
    unitsXmlNumber(archive, L"rel_m", unit.relTransform.factor);
    unitsXmlNumber(archive, L"rel_c", unit.relTransform.offset);
    unitsXmlText(archive, L"rel", unit.rel);
    // Read after "rel", so a "user_src" attribute takes precedence when both are present.
    if (archive.isStructured()) archiveStringAttribute(archive, L"user_src", unit.rel);
    unitsXmlDescription(archive, unit.description);
    archiveAttributes(archive, L"attributes", unit.attributes);
    archiveAliases(archive, unit.aliases);
    unit.id.parse(id);
    // A base may be written in full: "speed:mph" in a unit with the id "speed:x" is cut down to
    // "mph", as a base is looked up within the unit's own quantity. This runs before addUnit sets
    // the quantity part, so a base written in full needs an id written in full too.
    if (unit.rel.indexOf(String(L":")) >= 0) {
        const UnitID base(unit.rel);
        if (base.quantity != unit.id.quantity)
            throw Exception(String(L"relative unit quanitity does not match unit ID"));
        unit.rel = base.unit;
    }
    // Every unit read here is marked, whatever archive it came from; UnitQuantity::rootUnit
    // prefers units without the mark.
    unit.userDefined = 1;
    return unit;
}

void unitsXmlSaveQuantity(Archive& archive, UnitQuantity& quantity) {
    UnitQuantityData& data = quantity.data();
    unitsXmlText(archive, L"id", data.id);
    unitsXmlText(archive, L"name", data.name);
    unitsXmlDescription(archive, data.description);
    if (!data.attributes.empty() || !archive.isStructured()) archiveAttributes(archive, L"attributes", data.attributes);
    if (archive.isStructured()) {
        for (Unit& unit : data.units) {
            ArchiveElement element(archive, L"unit");
            unitsXmlSaveUnit(archive, unit);
        }
        return;
    }
    // Compact archives have no element names to stop at, so the count goes first and the loader
    // reads exactly that many units.
    unsigned int count = static_cast<unsigned int>(data.units.size());
    archive.writeValue(count);
    for (Unit& unit : data.units) unitsXmlSaveUnit(archive, unit);
}

// A quantity without id is skipped with a warning.
void unitsXmlLoadQuantity(Archive& archive, UnitsModel& into) {
    String id;
    String name;
    unitsXmlText(archive, L"id", id);
    unitsXmlText(archive, L"name", name);
    // Only the structured form may skip. Returning here in a compact archive would leave the
    // quantity's units unread and put every later read out of step.
    if (archive.isStructured() && id.isEmpty()) {
        archive.reportWarning(tr("Loading units: Ignored 'quantity' with empty 'id' attribute"));
        return;
    }
    // The quantity gets its id before its units are read, because addUnit writes that id into the
    // units it takes in: "x" read under "speed" becomes "speed:x".
    UnitQuantity& quantity = into.addQuantity(id, name);
    UnitQuantityData& data = quantity.data();
    if (archive.isStructured()) {
        archiveAttributes(archive, L"attributes", data.attributes);
        unitsXmlDescription(archive, data.description);
    } else {
        // The compact form keeps the order in which they were written.
        unitsXmlDescription(archive, data.description);
        archiveAttributes(archive, L"attributes", data.attributes);
    }
    if (archive.isStructured()) {
        ArchiveElementIterator units(archive, String(L"unit"));
        while (units.next()) quantity.addUnit(unitsXmlLoadUnit(archive));
        // Without the attribute, UnitSystem adds the units to the built-in quantity of the same
        // id; with it set, they replace that quantity.
        bool override = false;
        archiveBoolAttribute(archive, L"override", override);
        data.override = override ? 1 : 0;
        return;
    }
    unsigned int count = 0;
    archive.readValue(count);
    for (unsigned int i = 0; i < count; ++i) quantity.addUnit(unitsXmlLoadUnit(archive));
}

}  // namespace

void UnitsModel::archive(Archive& archive) {
    if (!archive.isLoading()) {
        if (archive.isStructured()) {
            for (UnitQuantity& quantity : items) {
                ArchiveElement element(archive, L"quantity");
                unitsXmlSaveQuantity(archive, quantity);
            }
            return;
        }
        unsigned int count = static_cast<unsigned int>(items.size());
        archive.writeValue(count);
        for (UnitQuantity& quantity : items) unitsXmlSaveQuantity(archive, quantity);
        return;
    }
    // Read into a list of its own, so that a file that fails half-way adds nothing.
    UnitsModel loaded;
    if (archive.isStructured()) {
        ArchiveElementIterator quantities(archive, String(L"quantity"));
        while (quantities.next()) unitsXmlLoadQuantity(archive, loaded);
    } else {
        unsigned int count = 0;
        archive.readValue(count);
        for (unsigned int i = 0; i < count; ++i) unitsXmlLoadQuantity(archive, loaded);
    }
    // Quantities already in the list stay, and one with an id that is already there is appended as
    // a second entry, not merged. Each addition announces its row.
    for (const UnitQuantity& quantity : loaded.items) addQuantity(quantity);
}

void UnitsModel::toXml(String& out) {
    ArchiveXml xml(Archive::Save);
    {
        // archive() writes into whatever element is open, so this one supplies the root. fromXml
        // enters the same name, and the two must stay alike. The inner block closes the element
        // before the text is taken.
        ArchiveElement root(xml, L"units");
        archive(xml);
    }
    xml.toString(out, false);
}

void UnitsModel::fromXml(const String& text) {
    Dom document;
    const XmlParseResult parsed = Dom::parse(document, text);
    if (!parsed.ok) throw DomXmlException(parsed);
    ArchiveXml xml(Archive::Load);
    xml.swapDocument(document);
    ArchiveElement root(xml, L"units");
    // Well-formed XML with a different root element adds nothing and raises no error.
    if (root.entered()) archive(xml);
}

}  // namespace vorn::units
