/*
 * Keeps the user's choice of display unit for each scalar and applies it to a definition's
 * scalars. Loading takes the selections, the base unit tables and the user's own units from one
 * XML file, then the base units stored with the calibration; saving writes the file's parts back.
 * Applying looks up a scalar's selection by name, works out its base unit and sets the override
 * and display units on the scalar. The calibration given to the latest load is remembered, and
 * export and import use it to drop selections that its definition does not know.
 */
#include "app/base/settings/UnitPreferences.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/services/units/Units.h"

#include <wx/filename.h>

namespace vorn {

const wchar_t* const UnitPreferences::kFileName = L"units.ZolUnits";
const wchar_t* const UnitPreferences::kBaseUnit = L"@Base";

namespace {

// The status-message kind of the file reader's reports.
constexpr int kReaderMessageKind = 2;

// Serves both directions, so the attribute names are stated once. The unit travels as text: saving
// writes the text made from it, and only loading parses the text back, which leaves the unit
// untouched during a save.
void archiveUnitAttributes(Archive& archive, String& scalar, units::UnitID& unit) {
    archiveStringAttribute(archive, L"scalar", scalar);
    String id = unit.toString();
    archiveStringAttribute(archive, L"id", id);
    if (archive.isLoading()) unit.parse(id);
}

// The "unit" children of the element the archive stands in.
void readUnitTable(Archive& archive, UnitPreferences::BaseUnitTable& table) {
    // Adds to the table without clearing it, so a caller that wants only the file's entries has to
    // pass an empty one.
    ArchiveElementIterator it(archive, String(L"unit"));
    while (it.next()) {
        String scalar;
        units::UnitID unit;
        archiveUnitAttributes(archive, scalar, unit);
        table[scalar] = unit;  // a later entry of the same scalar wins
    }
}

// The keys and values are copied first because the archive functions take references they may
// write to, and the table is const.
void writeUnitTable(Archive& archive, const UnitPreferences::BaseUnitTable& table) {
    for (const auto& [name, id] : table) {
        ArchiveElement element(archive, L"unit");
        String scalar = name;
        units::UnitID unit = id;
        archiveUnitAttributes(archive, scalar, unit);
    }
}

// The calibration's stored text, also through the ECU session object.
String calibrationUnitText(vorncom::ICalibration* calibration) {
    // No calibration, or one that is neither a stored calibration nor an ECU session, gives an
    // empty text, which the caller treats as having no units of its own.
    if (!calibration) return String();
    if (vorncom::Calibration* stored = calibration->asCalibration()) return stored->unitText();
    if (vorncom::Ecu* ecu = calibration->asEcu()) {
        vorn::RefCountedGuardedPtr<vorncom::ICalibration> inner = ecu->calibration();
        // An ECU object can be asked for its calibration and might return itself; the comparison
        // stops that from recursing without end. The local pointer holds the inner object for the
        // duration of the call.
        if (inner && inner.get() != calibration) return calibrationUnitText(inner.get());
    }
    return String();
}

// Builds the path from a folder and a file name, so wxFileName supplies the separator between
// them.
String unitsFileIn(const String& folder) {
    wxFileName name(folder, wxString(UnitPreferences::kFileName));
    return String(name.GetFullPath());
}

}  // namespace

void UnitSelection::serialize(Archive& archive) {
    archiveUnitAttributes(archive, scalarName, unit);
}

UnitPreferences::UnitPreferences(DefinitionSource session, units::UnitSystem& units, MessageSink messages)
    : m_session(std::move(session)), m_units(units), m_messages(std::move(messages)) {}

String UnitPreferences::userFilePath() {
    return unitsFileIn(appFolder(1, true));
}

String UnitPreferences::commonFilePath() {
    return unitsFileIn(appFolder(3, true));
}

// The first file that exists decides. If the user file is there but has no usable root element,
// the result is NotLoaded and the common file is not tried. With neither file, nothing is read and
// the remembered calibration stays as it was.
UnitPreferences::LoadResult UnitPreferences::load(vorncom::ICalibration* calibration) {
    const String user = userFilePath();
    if (wxFileName::FileExists(user)) return loadImpl(user, calibration, m_selections);
    const String common = commonFilePath();
    if (wxFileName::FileExists(common)) return loadImpl(common, calibration, m_selections);
    return NotLoaded;
}

UnitPreferences::LoadResult UnitPreferences::loadImpl(const String& path, vorncom::ICalibration* calibration,
                                                      std::vector<UnitSelection>& list) {
    // Set before reading and even when the file turns out to be unusable, because
    // filterToDefinition depends on it after an import.
    m_calibration = calibration;
    LoadResult result = NotLoaded;
    {
        ArchiveXml archive(path, Archive::Load);
        // Passes the reader's warnings on while the file is read. The message sink is optional, so
        // it is tested at each report.
        SignalConnection reports = archive.warnings().connect([this](const String& text) {
            if (m_messages) m_messages(text, kReaderMessageKind);
        });
        // Without this root element the selections, base tables and user units all keep their
        // earlier contents, and the result stays NotLoaded.
        ArchiveElement root(archive, L"units");
        if (root) {
            // Starts at 0, which counts as old. Version 1 gives LoadedOldVersion and version 2 or
            // later gives Loaded, though the contents are read in the same way for each.
            int version = 0;
            archiveIntAttribute(archive, L"version", version);
            {
                ArchiveElement selected(archive, L"selected");
                if (selected) Archive::serializeList(archive, list);
            }
            readBase(archive);
            {
                ArchiveElement user(archive, L"user");
                if (user) m_units.loadUserUnits(archive);
            }
            result = version >= 2 ? Loaded : LoadedOldVersion;
        }
    }
    // Runs after the file's archive has been closed and whether or not the file was usable, since
    // the calibration's units do not come from that file.
    readCalibrationUnits(calibration);
    return result;
}

// Both tables are cleared before the element is looked for, so a file without base units leaves
// them empty instead of keeping those of the previous file.
void UnitPreferences::readBase(Archive& archive) {
    m_baseUnits.clear();
    m_ecuBaseUnits.clear();
    ArchiveElement base(archive, L"base");
    if (!base) return;
    readUnitTable(archive, m_baseUnits);
    ArchiveElementIterator ecus(archive, String(L"ecu"));
    while (ecus.next()) {
        String name;
        archiveStringAttribute(archive, L"name", name);
        // The name is the table's key, so an element without one is skipped along with everything
        // inside it. The same holds for a version without text further down.
        if (name.isEmpty()) continue;
        // Finds or creates the entry, so two elements with the same ECU name are merged into one
        // set of tables.
        EcuBaseUnits& tables = m_ecuBaseUnits[name];
        readUnitTable(archive, tables.units);
        ArchiveElementIterator versions(archive, String(L"version"));
        while (versions.next()) {
            String version;
            archiveStringAttribute(archive, L"version", version);
            if (version.isEmpty()) continue;
            readUnitTable(archive, tables.versions[version]);
        }
    }
}

// Has to produce the nesting that readBase expects: general units first, then for each ECU its own
// units and its versions. A change to one of the two needs the matching change in the other.
void UnitPreferences::writeBase(Archive& archive) const {
    ArchiveElement base(archive, L"base");
    writeUnitTable(archive, m_baseUnits);
    for (const auto& [ecuName, tables] : m_ecuBaseUnits) {
        ArchiveElement ecu(archive, L"ecu");
        String name = ecuName;
        archiveStringAttribute(archive, L"name", name);
        writeUnitTable(archive, tables.units);
        for (const auto& [versionText, table] : tables.versions) {
            ArchiveElement version(archive, L"version");
            String text = versionText;
            archiveStringAttribute(archive, L"version", text);
            writeUnitTable(archive, table);
        }
    }
}

// The text is an XML document of its own, with the same root and base elements as the units file,
// of which only the general base units are read.
void UnitPreferences::readCalibrationUnits(vorncom::ICalibration* calibration) {
    const String text = calibrationUnitText(calibration);
    BaseUnitTable table;
    if (!text.isEmpty()) {
        ArchiveXml archive(Archive::Load);
        archive.fromString(text);
        ArchiveElement root(archive, L"units");
        if (root) {
            ArchiveElement base(archive, L"base");
            if (base) readUnitTable(archive, table);
        }
    }
    // Assigned only at the end: an exception while parsing leaves the previous table in place, and
    // a calibration without unit text replaces it with an empty one.
    m_calibrationBaseUnits = std::move(table);
}

// Takes the list by value because serializeList needs one it can modify, while this method is
// const. The inner scopes close each element before the next begins, and the root is closed before
// finish is called.
void UnitPreferences::save(const String& path, std::vector<UnitSelection> list) const {
    ArchiveXml archive(path, Archive::Save);
    {
        ArchiveElement root(archive, L"units");
        int version = 2;
        archiveIntAttribute(archive, L"version", version);
        {
            ArchiveElement selected(archive, L"selected");
            Archive::serializeList(archive, list);
        }
        writeBase(archive);
        {
            ArchiveElement user(archive, L"user");
            m_units.saveUserUnits(archive);
        }
    }
    archive.finish();
}

// Writes the file that load tries first, so from then on load no longer reaches the common file.
void UnitPreferences::saveUser() const {
    save(userFilePath());
}

// Only the selections are narrowed to the current definition; the base unit tables and the user's
// units are written in full.
void UnitPreferences::exportTo(const String& path) const {
    save(path, filterToDefinition(m_selections));
}

// Selections are read into a separate list and merged: an imported unit replaces the one of a
// scalar that already has a selection, and other imported entries change nothing. The base tables
// and user units, by contrast, are loaded straight into this object.
void UnitPreferences::importFrom(const String& path, vorncom::ICalibration* calibration) {
    std::vector<UnitSelection> read;
    if (loadImpl(path, calibration, read) != NotLoaded) {
        for (const UnitSelection& entry : filterToDefinition(read))
            for (UnitSelection& current : m_selections)
                if (current.scalarName == entry.scalarName) current.unit = entry.unit;
    }
    // Runs even when the file could not be loaded, so the definition's scalars then receive the
    // existing selections again.
    if (calibration)
        if (vorncom::Vyn* definition = calibration->vyn()) applyTo(*definition);
}

// With no remembered calibration there is nothing to compare with and the list comes back whole.
// With a calibration that has no definition the result is empty.
std::vector<UnitSelection> UnitPreferences::filterToDefinition(const std::vector<UnitSelection>& list) const {
    vorncom::ICalibration* calibration = m_calibration.get();
    if (!calibration) return list;
    vorncom::Vyn* definition = calibration->vyn();
    std::vector<UnitSelection> kept;
    for (const UnitSelection& entry : list)
        if (definition && definition->findUserScalarByName(entry.scalarName)) kept.push_back(entry);
    return kept;
}

// Replaces the unit of an existing entry or appends a new one, so it never adds a second entry for
// a name. It only records the choice; the scalar shows it after applyToScalar or applyTo.
bool UnitPreferences::setSelection(vorncom::UserScalar* scalar, const units::UnitID& unit) {
    if (!scalar) return false;
    const String name = scalar->name();
    for (UnitSelection& entry : m_selections) {
        if (entry.scalarName == name) {
            entry.unit = unit;
            return true;
        }
    }
    m_selections.push_back(UnitSelection{name, unit});
    return true;
}

// Asks the session for its definition on each call, so the name is looked up in the one that is
// current. Returns false, changing nothing, if there is no definition or it has no such scalar.
bool UnitPreferences::setSelectionByName(const String& scalarName, const units::UnitID& unit) {
    vorncom::Vyn* definition = m_session ? m_session() : nullptr;
    if (!definition) return false;
    vorncom::UserScalar* scalar = definition->findUserScalarByName(scalarName);
    return scalar && setSelection(scalar, unit);
}

// Returns a copy, which stays valid when the list grows. If a file held the same name twice, the
// first entry is the one found.
std::optional<UnitSelection> UnitPreferences::findSelection(const String& scalarName) const {
    for (const UnitSelection& entry : m_selections)
        if (entry.scalarName == scalarName) return entry;
    return std::nullopt;
}

std::optional<UnitSelection> UnitPreferences::findSelection(const vorncom::UserScalar& scalar) const {
    return findSelection(scalar.name());
}

// A scalar that refers to another takes that one's unit, and the last in such a chain uses its
// declared units. The id is then resolved in place by the current unit system, so compare other
// ids with this result and not with the declared text.
units::UnitID UnitPreferences::sourceUnit(const vorncom::UserScalar& scalar) const {
    units::UnitID source;
    if (const vorncom::UserScalar* next = scalar.nextUserScalar())
        source = next->unit();
    else
        source = scalar.declaredUnits();
    m_units.current().resolveUnitId(source);
    return source;
}

// Tries the loaded base unit table first, for scalars that belong to a definition, then the unit
// system's record for the source unit. An empty table entry counts as absent, and an unknown
// source unit gives an empty id.
units::UnitID UnitPreferences::baseUnit(const vorncom::UserScalar& scalar) const {
    if (scalar.vyn()) {
        const auto it = m_baseUnits.find(scalar.name());
        if (it != m_baseUnits.end() && !isEmptyUnit(it->second)) return it->second;
    }
    if (const units::Unit* record = m_units.current().findUnit(sourceUnit(scalar))) return record->id;
    return units::UnitID();
}

// With source A, base B and a request for C, the override becomes B and the display unit C. If
// base and source are both A, the override is cleared and only the display unit is set.
void UnitPreferences::applyUnit(vorncom::UserScalar& scalar, const units::UnitID& unit) const {
    const units::UnitID base = baseUnit(scalar);
    if (!isBaseUnitRequest(unit)) {
        const units::UnitID source = sourceUnit(scalar);
        scalar.setUnitsOverride(!isBaseUnitRequest(base) && base != source ? base : units::UnitID());
        scalar.setDisplayUnits(unit);
    } else if (!isBaseUnitRequest(base)) {
        // A request for the base unit is replaced by that unit and applied again. The test above
        // ensures the second call takes the first branch, so this goes one level deep; if the base
        // is itself such a request, the scalar is left alone.
        applyUnit(scalar, base);
    }
}

// The definition is told of a change even when no selection matched the name.
void UnitPreferences::applyToScalar(vorncom::UserScalar& scalar) const {
    const String name = scalar.name();
    for (const UnitSelection& entry : m_selections)
        if (entry.scalarName == name) applyUnit(scalar, entry.unit);
    if (vorncom::Vyn* definition = scalar.vyn()) definition->userScalarsChanged();
}

void UnitPreferences::applyTo(vorncom::Vyn& definition) const {
    for (int i = 0; i < definition.userScalars().count(); ++i) {
        vorncom::UserScalar* scalar = definition.userScalar(i);
        if (!scalar) continue;
        if (const std::optional<UnitSelection> entry = findSelection(scalar->name())) applyUnit(*scalar, entry->unit);
    }
    // Sent once after the loop, so listeners see all the scalars updated and are not called for
    // each one.
    definition.userScalarsChanged();
}

// True also when there is nothing to convert: no selection, an empty unit, or a request for the
// base unit.
bool UnitPreferences::isSelectionConvertible(const vorncom::UserScalar& scalar) const {
    const std::optional<UnitSelection> entry = findSelection(scalar);
    if (!entry || isEmptyUnit(entry->unit) || isBaseUnitRequest(entry->unit)) return true;
    const units::UnitID base = baseUnit(scalar);
    // Equal units need no conversion, so this holds even for a unit the unit system does not know.
    if (base == entry->unit) return true;
    try {
        return m_units.current().canConvert(base, entry->unit);
    } catch (...) {  // a conversion test that fails counts as not convertible
        return false;
    }
}

// An unknown unit gives an empty optional, which keeps it apart from a known unit whose texts
// happen to be empty.
std::optional<UnitPreferences::UnitRecord> UnitPreferences::findUnitRecord(const units::UnitID& unit) const {
    const units::Unit* record = m_units.current().findUnit(unit);
    if (!record) return std::nullopt;
    return UnitRecord{record->name, record->unitText};
}

}  // namespace vorn
