/*
 * Creates the children first, then arranges them with sizers, and last connects the grid's signals
 * to the OK button and to accept().
 */
#include "framework/gui/shell/ModelPickerDialog.h"

#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace vorn::gui::wx {

// Without an application object the title stays empty instead of a null pointer being read.
ModelPickerDialog::ModelPickerDialog(wxWindow* parent, const wxString& explanation)
    : Dialog(parent, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxID_ANY, wxString()) {
    m_label = new Label(this, explanation);
    m_grid = new ModelGrid(this, wxBORDER_THEME);
    // One item is picked: the selection is whole rows.
    m_grid->setSelectionUnit(1);
    m_okButton = createOkButton(this);
    m_cancelButton = createCancelButton(this);

    const int border = wxSizerFlags::GetDefaultBorder();
    // The standard order of the toolkit's button row here: OK, then Cancel,
    // at the right.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_okButton, 0);
    buttons->AddSpacer(border);
    buttons->Add(m_cancelButton, 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_label, 0, wxALL, border);
    // The grid alone has a proportion, so it takes all extra height while the explanation and the
    // button row keep theirs.
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, border);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, border);
    SetSizer(sizer);

    // Clearing the selection disables OK again.
    m_grid->selectionChanged.connect([this](ModelSelection& selection) { m_okButton->Enable(!selection.isEmpty()); });
    // Activation accepts directly, without asking whether OK is enabled.
    m_grid->activated.connect([this](ModelIndex) { accept(); });
}

}  // namespace vorn::gui::wx
