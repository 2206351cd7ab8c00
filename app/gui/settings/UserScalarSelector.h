#pragma once
// Choosing the display unit of one user scalar: the compact selector (a
// drop-down of the units of the scalar's quantity, then "Base Unit" and
// "Default", and a "..." button) and the dialog of all units of the
// quantity that the button opens. Both work on the session's unit
// preferences: a choice is stored there at once, and the selector's
// changed signal tells its owner to apply the preferences.
//
// GUI thread only. Neither the preferences nor the scalar are owned; both
// must outlive the windows that show them.

#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/units/Units.h"

#include <optional>

namespace vorn {
class ModelIndex;
class UnitPreferences;
namespace gui::wx {
class Button;
class ModelComboBox;
class ModelGridAuto;
}  // namespace gui::wx
}  // namespace vorn

namespace vorncom {
class UserScalar;
}

namespace vorn {

// The display name of the record standing for "@Base".
extern const wchar_t* const kBaseUnitLabel;  // "Base Unit"
extern const wchar_t* const kDefaultLabel;   // "Default"

// The text of the scalar's own unit in "Default [...]": the symbol of its
// base units (its source units when none are set), else the unit's text.
String defaultUnitText(const UnitPreferences& preferences, const vorncom::UserScalar& scalar);
// "%0 [%1]".
String unitChoiceText(const String& name, const String& bracket);

// The choices offered for a scalar from the unit: every unit of the unit's
// quantity in the units model's order; then "Base Unit" (unit "@Base") with
// the symbol of the quantity's record of that unit, or of its default unit,
// when there is one; then "Default" (the empty unit) with the scalar's own
// unit text. Only "Default" when the quantity is not known.
units::UnitQuantity userScalarChoices(const UnitPreferences& preferences, const vorncom::UserScalar& scalar,
                                      const units::UnitID& from);
// Whether a record has content: a unit to store (not the "Default" entry).
inline bool hasContent(const units::Unit& record) { return !record.id.toString().isEmpty(); }

class UserScalarSelector : public gui::wx::Panel {
public:
    UserScalarSelector(wxWindow* parent, UnitPreferences* preferences, vorncom::UserScalar* scalar = nullptr);
    ~UserScalarSelector() override;

    // Emitted after the user chose a unit, with the scalar.
    Signal<vorncom::UserScalar*> changed;

    void setUserScalar(vorncom::UserScalar* scalar);
    // Where choices are stored (null: nowhere); the list is built again.
    void setUnitPreferences(UnitPreferences* preferences);
    UnitPreferences* unitPreferences() const { return m_preferences; }
    vorncom::UserScalar* userScalar() const { return m_scalar; }
    // The dialog's title; empty: "Configure <name> [<source unit>]".
    void setDialogTitle(const String& title) { m_dialogTitle = title; }
    String dialogTitle() const;

    // Reads the scalar's base unit and choice again and rebuilds the list.
    void refresh();
    // Shows the unit and stores it as the scalar's choice.
    void select(const units::UnitID& unit);
    // A row picked in the drop-down: its unit (the empty unit for
    // "Default") is selected and the changed signal emitted. Rows past the
    // list, and any row while there is no scalar, do nothing.
    void onRowChosen(int row);
    // The combo's text for the record in force.
    void updateText();
    // Refills the choices from the unit for the scalar; empty without a
    // scalar or preferences.
    void rebuildChoices(const units::UnitID& from);
    void bindGrid();
    // The "..." button: the dialog, then the choice it ends with.
    void openDialog();

    const units::UnitQuantity& choices() const { return m_choices; }
    const units::UnitID& baseUnit() const { return m_baseUnit; }
    const units::UnitID& selectedUnit() const { return m_selectedUnit; }
    String text() const;
    gui::wx::ModelComboBox* comboBox() const { return m_combo; }
    gui::wx::Button* dialogButton() const { return m_button; }

private:
    UnitPreferences* m_preferences;
    vorncom::UserScalar* m_scalar;
    units::UnitID m_baseUnit;
    units::UnitID m_selectedUnit;
    String m_dialogTitle;
    units::UnitQuantity m_choices;
    std::optional<units::Unit> m_record;
    String m_label;
    gui::wx::ModelComboBox* m_combo = nullptr;
    gui::wx::Button* m_button = nullptr;
    bool m_updating = false;
};

class UserScalarSelectorDialog : public gui::wx::Dialog {
public:
    static constexpr const char* kGeometryKey = "ConfigureUnitsDialog/geometry";

    // The choices come from the scalar's source unit; the preselected unit
    // is replaced by the source unit when its quantity differs.
    UserScalarSelectorDialog(wxWindow* parent, const String& title, UnitPreferences* preferences,
                             vorncom::UserScalar* scalar, const units::UnitID& preselected);
    ~UserScalarSelectorDialog() override;

    const units::UnitID& chosenUnit() const { return m_chosen; }
    const units::UnitID& sourceUnit() const { return m_source; }
    const units::UnitQuantity& choices() const { return m_choices; }
    gui::wx::ModelGridAuto* grid() const { return m_grid; }

    // The record in force; none while no row stands for it.
    const std::optional<units::Unit>& currentRecord() const { return m_current; }
    // A row of the grid chosen: its record becomes current and its unit
    // the chosen one.
    void onGridSelection(const ModelIndex& index);
    // Refills the list from the unit, keeping the current record unless
    // the scalar's own record differs from it.
    void refresh(const units::UnitID& from);
    // The row whose record has the current record's name becomes the
    // grid's current row; no row when the record is not known.
    void selectCurrentInGrid();
    void setCurrentRecord(const units::Unit& record);
    // The record of the scalar's choice in the list, else of its source
    // unit.
    units::Unit currentOrDefault() const;
    // Stores the chosen unit as the scalar's choice and closes with OK.
    void acceptChoice();
    // The grid's current row, -1 without.
    int currentRow() const;

private:
    bool isKnown(const units::Unit& record) const;

    UnitPreferences* m_preferences;
    vorncom::UserScalar* m_scalar;
    units::UnitID m_source;
    units::UnitID m_chosen;
    units::UnitQuantity m_choices;
    std::optional<units::Unit> m_current;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    bool m_selecting = false;
};

}  // namespace vorn
