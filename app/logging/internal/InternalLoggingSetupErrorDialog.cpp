/*
 * Shows the errors of a set-up import in a table with a Close button. The dialog copies the list
 * it is given and uses that copy as the grid's model, so the caller's list may go away while the
 * window is open. On destruction the model is taken off the grid first.
 */
#include "app/logging/internal/InternalLoggingSetupErrorDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridAxis.h"

#include <wx/sizer.h>

namespace gw = vorn::gui::wx;

InternalLoggingSetupErrorDialog::InternalLoggingSetupErrorDialog(wxWindow* setupWindow,
                                                                 const LogSetupChannelErrorList& errors)
    : Dialog(setupWindow, vorn::tr("Log Setup Errors"), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_setupWindow(setupWindow), m_errors(new LogSetupChannelErrorList(errors)) {
    const int border = wxSizerFlags::GetDefaultBorder();
    auto* main = new wxBoxSizer(wxVERTICAL);

    m_grid = new gw::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->SetName(wxT("grid"));
    m_grid->setModel(m_errors.get());
    m_grid->createHeaderView();
    // The loop bound of 3 below must match the number of widths.
    const int widths[] = {120, 300, 300};
    for (int column = 0; column < 3; ++column)
        m_grid->columnAxis()->setSize(column, float(gw::scaleInt(this, widths[column])));
    main->Add(m_grid, 1, wxEXPAND | wxALL, border);

    auto* close = new gw::Button(this, vorn::tr("Close"), 0, wxID_OK);
    close->SetName(wxT("close"));
    close->clicked.connect([this]() { endDialog(wxID_OK); }, this);
    main->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, border);

    SetSizer(main);
    SetSize(gw::scaleSize(this, 600, 600));
    Layout();
    CentreOnParent(wxBOTH);
}

InternalLoggingSetupErrorDialog::~InternalLoggingSetupErrorDialog() {
    // Members are destroyed after this body and child windows later still, in the base class, so
    // the grid could otherwise outlive its model.
    if (m_grid) m_grid->detachModel();
}
