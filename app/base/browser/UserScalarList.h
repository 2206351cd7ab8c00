#pragma once
// The list behind the units and scaling dialog's grid: one row per user
// scalar of the open definition, its name and the display unit chosen for
// it ("Default [rpm]", "Base Unit [rpm]", "Kilopascal [kPa]", "Invalid
// [id]"). A unit cell that does not show the base unit is coloured; rows
// sort by either column without regard to case.
//
// GUI thread only. The rows and the preferences are not owned: the
// definition owns the scalars, the dialog's session the preferences.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace vorn {
class UnitPreferences;
}
namespace vorncom {
class UserScalar;
}

struct UserScalarInfo {
    vorncom::UserScalar* scalar = nullptr;
};

struct UserScalarInfoTraits : vorn::FieldTraits<UserScalarInfoTraits, UserScalarInfo> {
    static constexpr uint32_t kChangedUnitColour = 0xFF0000C0u;

    UserScalarInfoTraits();

    vorn::String headerText(int column) const;
    // Roles 5 and 6; other roles give the empty text.
    vorn::String cellText(const UserScalarInfo& row, int column, int role) const;
    // The unit cell of a scalar that does not show its base unit: the
    // colour value for the background, -1 for the text colour (role 15).
    bool unitColour(const UserScalarInfo& row, int column, int role, uint32_t& out) const;
    // What a sort compares.
    vorn::String getDisplayText(const UserScalarInfo& row, int column) const { return cellText(row, column, 5); }

    const vorn::UnitPreferences* preferences = nullptr;
};

using UserScalarListModel = vorn::DequeModel<UserScalarInfo, UserScalarInfoTraits>;

// A new, empty model over the preferences in the owner's slot; the model
// the slot held before is destroyed.
UserScalarListModel* createUserScalarListModel(std::unique_ptr<UserScalarListModel>& slot,
                                               const vorn::UnitPreferences* preferences);
