#pragma once
// "Add User Scalar Dependencies": asks which of the options, tables and maps
// that scale the current tab's user scalars go into the aspect too. Every
// entry starts checked; after OK the owner drops the unchecked ones from
// its list.

#include "framework/gui/shell/Dialog.h"

#include <vector>

namespace vorn::gui::wx {
class Button;
class Label;
class StandardItemGrid;
}  // namespace vorn::gui::wx
namespace vorncom {
class MetaObject;
}

class UserScalarDepsDialog : public vorn::gui::wx::Dialog {
public:
    // The list is not owned; the dialog edits it.
    UserScalarDepsDialog(wxWindow* parent, std::vector<vorncom::MetaObject*>& dependencies);
    ~UserScalarDepsDialog() override;

    // Drops the entries whose row is unchecked.
    void removeUncheckedDependencies();

    vorn::gui::wx::StandardItemGrid* grid() const { return m_grid; }

private:
    std::vector<vorncom::MetaObject*>& m_dependencies;
    vorn::gui::wx::Label* m_label = nullptr;
    vorn::gui::wx::StandardItemGrid* m_grid = nullptr;
};

// Shows the dialog modally over the list and keeps only what the user
// chose; false (and the list untouched) when the user cancelled.
bool chooseUserScalarDependencies(wxWindow* parent, std::vector<vorncom::MetaObject*>& dependencies);
