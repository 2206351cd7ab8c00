#pragma once
// The display units the user chose for the user scalars of a definition, by
// scalar name; the base units to convert from, globally and per ECU; and the
// user-defined units of the session's units model. Kept in "units.ZolUnits"
// (the user's file, else the common one), applied to a definition's user
// scalars, and moved between machines as unit configuration files.
//
// One per session of an open calibration. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/units/UnitId.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vorn {
class Archive;
namespace units {
class UnitSystem;
}
}  // namespace vorn

namespace vorncom {
class ICalibration;
class UserScalar;
class Vyn;
}  // namespace vorncom

namespace vorn {

// One choice: the scalar's display unit. An empty unit is no choice
// ("Default"); the text "@Base" asks for the scalar's base unit.
struct UnitSelection {
    String scalarName;
    units::UnitID unit;

    void serialize(Archive& archive);
};

class UnitPreferences {
public:
    enum LoadResult {
        NotLoaded = 0,         // no "units" element: nothing taken
        Loaded = 1,            // "version" 2 or more
        LoadedOldVersion = 2,  // "version" below 2, or none
    };
    using BaseUnitTable = std::map<String, units::UnitID>;
    struct EcuBaseUnits {
        BaseUnitTable units;
        std::map<String, BaseUnitTable> versions;
    };
    // The definition of the session's open calibration; null while there is
    // none or once the session is gone.
    using DefinitionSource = std::function<vorncom::Vyn*()>;
    // Where the texts the file reader reports go (the main frame's status
    // messages), with their message kind.
    using MessageSink = std::function<void(const String& text, int kind)>;

    static const wchar_t* const kFileName;  // "units.ZolUnits"
    static const wchar_t* const kBaseUnit;  // "@Base"

    UnitPreferences(DefinitionSource session, units::UnitSystem& units, MessageSink messages = {});

    // The user's file, else the common one; NotLoaded when neither exists.
    // Archive errors of a file that exists reach the caller.
    LoadResult load(vorncom::ICalibration* calibration);
    LoadResult loadImpl(const String& path, vorncom::ICalibration* calibration, std::vector<UnitSelection>& list);
    void save(const String& path) const { save(path, m_selections); }
    void saveUser() const;
    // The selections reduced to the scalars of the last loaded calibration's
    // definition.
    void exportTo(const String& path) const;
    // Takes the file's units for the scalars already chosen; adds no name.
    void importFrom(const String& path, vorncom::ICalibration* calibration);
    std::vector<UnitSelection> filterToDefinition(const std::vector<UnitSelection>& list) const;

    bool setSelection(vorncom::UserScalar* scalar, const units::UnitID& unit);
    bool setSelectionByName(const String& scalarName, const units::UnitID& unit);
    std::optional<UnitSelection> findSelection(const String& scalarName) const;
    std::optional<UnitSelection> findSelection(const vorncom::UserScalar& scalar) const;

    void applyUnit(vorncom::UserScalar& scalar, const units::UnitID& unit) const;
    void applyToScalar(vorncom::UserScalar& scalar) const;
    void applyTo(vorncom::Vyn& definition) const;

    units::UnitID baseUnit(const vorncom::UserScalar& scalar) const;
    units::UnitID sourceUnit(const vorncom::UserScalar& scalar) const;
    bool isSelectionConvertible(const vorncom::UserScalar& scalar) const;
    // The units model's record (name and symbol) of the unit.
    struct UnitRecord {
        String name;
        String symbol;
    };
    std::optional<UnitRecord> findUnitRecord(const units::UnitID& unit) const;

    const std::vector<UnitSelection>& selections() const { return m_selections; }
    // The session's units model the choices are made from.
    units::UnitSystem& unitSystem() const { return m_units; }
    const BaseUnitTable& baseUnits() const { return m_baseUnits; }
    BaseUnitTable& baseUnits() { return m_baseUnits; }
    const std::map<String, EcuBaseUnits>& ecuBaseUnits() const { return m_ecuBaseUnits; }
    const BaseUnitTable& calibrationBaseUnits() const { return m_calibrationBaseUnits; }

    static bool isBaseUnitRequest(const units::UnitID& unit) { return unit.toString() == kBaseUnit; }
    static bool isEmptyUnit(const units::UnitID& unit) { return unit.quantity.isEmpty() && unit.unit.isEmpty(); }
    static String userFilePath();
    static String commonFilePath();

private:
    void save(const String& path, std::vector<UnitSelection> list) const;
    void readBase(Archive& archive);
    void writeBase(Archive& archive) const;
    void readCalibrationUnits(vorncom::ICalibration* calibration);

    DefinitionSource m_session;
    units::UnitSystem& m_units;
    MessageSink m_messages;
    std::vector<UnitSelection> m_selections;
    BaseUnitTable m_baseUnits;
    std::map<String, EcuBaseUnits> m_ecuBaseUnits;
    BaseUnitTable m_calibrationBaseUnits;
    GuardedPtr<vorncom::ICalibration> m_calibration;
};

}  // namespace vorn
