/*
 * Asks which user scalars to include and filters the caller's list by the answer. The constructor
 * makes one checked row per entry, and after OK removeUncheckedDependencies drops the entries
 * whose rows were unchecked. Rows and entries are matched by position alone, and the dialog keeps
 * a reference to the vector, so the vector must outlive the dialog and keep its order while it is
 * open.
 */
#include "app/gui/browser/UserScalarDepsDialog.h"

#include "ecu/definition/MetaObject.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/TreeGrid.h"

#include <wx/sizer.h>

#include <algorithm>

UserScalarDepsDialog::UserScalarDepsDialog(wxWindow* parent, std::vector<vorncom::MetaObject*>& dependencies)
    : vorn::gui::wx::Dialog(parent, vorn::tr("Add User Scalar Dependencies"),
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dependencies(dependencies) {
    SetName(wxT("UserScalarDepsDialog"));
    m_label = new vorn::gui::wx::Label(
        this, vorn::tr("Some items on the current tab are scaled depending\nupon the value of some options (User "
                       "Scalars).\n\nIncluding these in the aspect file may affect how some\nquantities are scaled in "
                       "the entire calibration (e.g. Engine Load).\n\nWould you like to include these scaling factors?"));
    m_grid = new vorn::gui::wx::StandardItemGrid(this);
    m_grid->SetName(wxT("dependencies"));
    // A null entry still gets a row, with an empty name, because leaving it out would shift the
    // later rows against their entries.
    for (vorncom::MetaObject* object : dependencies) {
        vorn::StandardModelItemPtr item(new vorn::StandardModelItem(
            object ? object->name() : vorn::String(),
            vorn::ItemSelectable | vorn::ItemEnabled | vorn::ItemCheckable));
        item->markChecked();
        m_grid->append(item);
    }
    auto* ok = new vorn::gui::wx::Button(this, vorn::tr("&Ok"), 0, wxID_OK);
    ok->SetName(wxT("okButton"));
    auto* cancel = new vorn::gui::wx::Button(this, vorn::tr("&Cancel"), 0, wxID_CANCEL);
    cancel->SetName(wxT("cancelButton"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_label, 0, wxEXPAND | wxALL, 5);
    column->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);
    SetSize(FromDIP(wxSize(300, 300)));
    CentreOnParent();
}

UserScalarDepsDialog::~UserScalarDepsDialog() = default;

void UserScalarDepsDialog::removeUncheckedDependencies() {
    vorn::StandardItemModel& items = m_grid->items();
    for (int i = 0, n = std::min<int>(items.count(), static_cast<int>(m_dependencies.size())); i < n; ++i) {
        const vorn::StandardModelItemPtr item = items.itemAt(i);
        // Entries are nulled first and erased after the loop, so positions keep matching the rows.
        // With A, B, C and B unchecked, the list becomes A, null, C and then A, C. Entries that
        // were null from the start go as well.
        if (item && !item->isChecked()) m_dependencies[static_cast<std::size_t>(i)] = nullptr;
    }
    std::erase(m_dependencies, nullptr);
}

// Cancel returns false and leaves the list untouched. OK returns true even when every row was
// unchecked, so the list may come back empty. The guarded pointer covers the dialog being
// destroyed during its modal loop, for instance along with its parent.
bool chooseUserScalarDependencies(wxWindow* parent, std::vector<vorncom::MetaObject*>& dependencies) {
    auto* dialog = new UserScalarDepsDialog(parent, dependencies);
    vorn::GuardedPtr<UserScalarDepsDialog> alive(dialog);
    const bool accepted = dialog->ShowModal() == wxID_OK;
    if (accepted && alive) dialog->removeUncheckedDependencies();
    if (alive) dialog->Destroy();
    return accepted;
}
