#pragma once
// A calibration aspect: a named selection of definition objects (by kind and
// name) that restricts what comparisons and imports look at, and that can
// carry the objects' values, so that an aspect file restores them into
// another calibration. An empty aspect selects nothing; a calibration keeps
// a set of them.
//
// Aspect files are XML (see docs/decisions.md for the layout); the legacy
// extension holds the same XML.

#include "ecu/definition/AspectValueList.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <memory>
#include <utility>
#include <vector>

namespace vorn {
class Archive;
class UndoHandler;
}  // namespace vorn

namespace vorncom {

class ICalibration;
class MetaObject;
class Vyn;

class CalibrationAspect {
public:
    using ItemPtr = std::shared_ptr<CalibrationAspectItem>;

    struct Entry {
        int kind = 0;
        vorn::String name;
        // The object's values; null when the aspect names the object only.
        ItemPtr item;
        bool operator==(const Entry& other) const;
    };

    const vorn::String& name() const { return m_name; }
    void setName(const vorn::String& name) { m_name = name; }
    void add(int kind, const vorn::String& name);
    // Adds the item under its name, or gives an entry of the same kind and
    // name these values.
    void addItem(int kind, const ItemPtr& item);
    // Drops the entry holding the item; false when none does.
    bool removeItem(int kind, const ItemPtr& item);
    bool empty() const { return m_entries.empty(); }
    const std::vector<Entry>& entries() const { return m_entries; }
    // Whether an entry names the item's kind and name.
    bool contains(const MetaObject* item) const;
    bool contains(int kind, const vorn::String& name) const;

    const EcuIdentity& identity() const { return m_identity; }
    void setIdentity(const EcuIdentity& identity) { m_identity = identity; }
    const vorn::String& description() const { return m_description; }
    void setDescription(const vorn::String& text) { m_description = text; }
    // The work-page tab template stored with the aspect; empty for none.
    const vorn::String& tabFile() const { return m_tabFile; }
    void setTabFile(const vorn::String& text) { m_tabFile = text; }
    bool hasTabFile() const { return !m_tabFile.empty(); }

    bool operator==(const CalibrationAspect&) const = default;

    // ---- values ----
    // Gives every entry the current values of its object in the calibration
    // (the definition's object of that kind and name; real values, first
    // index fastest). An entry whose object the definition lacks keeps what
    // it had and adds a warning.
    void readValues(Vyn* definition, ICalibration* calibration, std::vector<vorn::String>& warnings);
    // Writes the values of every entry into the calibration, found by name
    // or by one of the item's other names. An unknown object, a shape that
    // differs, a read-only object or a value the object refuses adds a
    // warning and the next one is written; the number of values written is
    // returned. With an undo handler the writes are one undo step, named
    // stepName ("Apply calibration aspect" when empty).
    int applyTo(Vyn* definition, ICalibration* calibration, std::vector<vorn::String>& warnings,
                vorn::UndoHandler* undo = nullptr, const vorn::String& stepName = vorn::String()) const;

    // ---- files ----
    // Writes the aspect to the file, whichever aspect extension it has;
    // throws vorn::Exception (nothing written over the old file) on failure.
    void save(const vorn::String& path) const;
    void saveXml(const vorn::String& path) const;
    void saveXml(vorn::Archive& archive) const;
    // Replaces the aspect by the file's; what is odd but readable (an item
    // without a name, a kind that is not an option, table or map, values
    // that do not parse) is skipped with a warning. A file that cannot be
    // read or is not an aspect file throws vorn::Exception and leaves the
    // aspect as it was. Answers whether the aspect now holds entries.
    bool load(const vorn::String& path, std::vector<vorn::String>& warnings);
    bool loadXml(const vorn::String& path, std::vector<vorn::String>& warnings);
    bool loadXml(vorn::Archive& archive, std::vector<vorn::String>& warnings);

private:
    vorn::String m_name;
    std::vector<Entry> m_entries;
    EcuIdentity m_identity;
    vorn::String m_description;
    vorn::String m_tabFile;
};

// The aspect file extensions (with the dot): the XML form and the legacy
// one.
extern const wchar_t* const kAspectFileExtension;
extern const wchar_t* const kLegacyAspectFileExtension;

class CalibrationAspectSet {
public:
    std::vector<CalibrationAspect>& aspects() { return m_aspects; }
    const std::vector<CalibrationAspect>& aspects() const { return m_aspects; }
    // Whether any aspect of the set contains the item.
    bool contains(const MetaObject* item) const;
    bool operator==(const CalibrationAspectSet&) const = default;

private:
    std::vector<CalibrationAspect> m_aspects;
};

}  // namespace vorncom
