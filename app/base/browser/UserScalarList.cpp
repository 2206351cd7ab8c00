/*
 * Answers the cells of a two-column list, a scalar's name and its display unit, by asking the unit
 * preferences on each request, so no text is cached here. The constructor registers callbacks that
 * forward column and role to cellText and unitColour. Both depend on the preferences pointer,
 * which createUserScalarListModel sets once the model exists; while it is null, unit cells are
 * empty and uncoloured.
 */
#include "app/base/browser/UserScalarList.h"

#include "app/base/settings/UnitPreferences.h"
#include "ecu/definition/UserScalar.h"
#include "framework/core/Translator.h"

namespace {

vorn::String unitText(const vorn::String& first, const vorn::String& second) {
    return vorn::tr(first) + vorn::String(L" [") + vorn::tr(second) + vorn::String(L"]");
}

// Whether the scalar's preference is set, not "@Base", and neither the
// base unit nor the same unit of the units model.
bool showsOtherThanBase(const vorn::UnitPreferences& preferences, const vorncom::UserScalar& scalar) {
    const std::optional<vorn::UnitSelection> selection = preferences.findSelection(scalar);
    if (!selection || vorn::UnitPreferences::isEmptyUnit(selection->unit)) return false;
    if (vorn::UnitPreferences::isBaseUnitRequest(selection->unit)) return false;
    const vorn::units::UnitID base = preferences.baseUnit(scalar);
    if (selection->unit == base) return false;
    // Two different ids can still stand for the same unit, so the records' name and symbol decide.
    // If either record is missing the comparison is skipped and the result is true, which also
    // colours a unit that cannot be found.
    const auto chosen = preferences.findUnitRecord(selection->unit);
    const auto baseRecord = preferences.findUnitRecord(base);
    if (chosen && baseRecord && chosen->name == baseRecord->name && chosen->symbol == baseRecord->symbol) return false;
    return true;
}

}  // namespace

UserScalarInfoTraits::UserScalarInfoTraits() {
    for (int c = 0; c < 2; ++c) {
        auto& column = addColumn(headerText(c));
        // The callbacks hold this, so the traits object must stay at its address for as long as
        // its columns are used.
        column.displayTextFunction = [this, c](const UserScalarInfo& row) { return cellText(row, c, 5); };
        column.toolTipFunction = [this, c](const UserScalarInfo& row) { return cellText(row, c, 6); };
        for (int role : {15, 16})
            column.roleColours[role] = [this, c, role](const UserScalarInfo& row, uint32_t& out) {
                return unitColour(row, c, role, out);
            };
    }
}

vorn::String UserScalarInfoTraits::headerText(int column) const {
    if (column == 0) return vorn::String(L"Name");
    if (column == 1) return vorn::String(L"Unit");
    return vorn::String();
}

vorn::String UserScalarInfoTraits::cellText(const UserScalarInfo& row, int column, int role) const {
    if ((role != 5 && role != 6) || !row.scalar) return vorn::String();
    if (column == 0) return row.scalar->name();
    if (column != 1 || !preferences) return vorn::String();
    const vorncom::UserScalar& scalar = *row.scalar;
    const std::optional<vorn::UnitSelection> selection = preferences->findSelection(scalar);
    if (!selection || vorn::UnitPreferences::isEmptyUnit(selection->unit)) {
        // With nothing chosen the cell shows the scalar's source unit, not the base unit; if that
        // has no record, its raw id goes in the brackets.
        const vorn::units::UnitID own = preferences->sourceUnit(scalar);
        const auto record = preferences->findUnitRecord(own);
        return unitText(vorn::String(L"Default"), record ? record->symbol : own.unit);
    }
    if (vorn::UnitPreferences::isBaseUnitRequest(selection->unit)) {
        const vorn::units::UnitID base = preferences->baseUnit(scalar);
        if (const auto record = preferences->findUnitRecord(base))
            return unitText(vorn::String(L"Base Unit"), record->symbol);
        // The brackets hold the stored request here, not the id of the base unit that was not
        // found.
        return unitText(vorn::String(L"Invalid"), selection->unit.toString());
    }
    if (const auto record = preferences->findUnitRecord(selection->unit)) return unitText(record->name, record->symbol);
    return unitText(vorn::String(L"Invalid"), selection->unit.toString());
}

bool UserScalarInfoTraits::unitColour(const UserScalarInfo& row, int column, int role, uint32_t& out) const {
    if (column != 1 || !row.scalar || !preferences || (role != 15 && role != 16)) return false;
    if (!showsOtherThanBase(*preferences, *row.scalar)) return false;
    // out is written just before returning true; on false the caller's value is untouched.
    out = role == 15 ? 0xFFFFFFFFu : kChangedUnitColour;
    return true;
}

UserScalarListModel* createUserScalarListModel(std::unique_ptr<UserScalarListModel>& slot,
                                               const vorn::UnitPreferences* preferences) {
    auto model = std::make_unique<UserScalarListModel>();
    model->traits.preferences = preferences;
    // The assignment destroys the slot's old model, so pointers returned earlier for this slot
    // dangle.
    slot = std::move(model);
    return slot.get();
}
