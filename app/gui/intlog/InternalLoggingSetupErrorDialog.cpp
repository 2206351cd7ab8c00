/*
 * Shows the rejected entries of a log set-up import in a three-column grid with a Close button.
 * The constructor copies the list it is given and binds the grid to that copy; the destructor
 * unbinds it again.
 */
#include "app/gui/intlog/InternalLoggingSetupErrorDialog.h"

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

    // The columns keep their own widths (wider together than the window, so
    // the grid scrolls across) instead of sharing out the grid's width: an
    // axis that fills the grid cannot hold pixel widths.
    m_grid = new gw::ModelGrid(this, new vorn::gui::GridAxisVariable(), wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->SetName(wxT("grid"));
    m_grid->setShowToolTips(true);
    m_grid->setEllipsize(true);
    m_grid->setModel(m_errors.get());
    m_grid->createHeaderView();
    // Pixel widths scaled for the window's DPI: 120 + 300 + 300 = 720, against a window width of
    // 600, which is why the grid scrolls sideways.
    const int widths[] = {gw::scaleInt(this, 120), gw::scaleInt(this, 300), gw::scaleInt(this, 300)};
    m_grid->columnAxis()->setSizes(widths, 3);
    m_grid->relayout();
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
    // Child windows are destroyed by the base window's destructor, after this class's members. The
    // grid therefore outlives m_errors here and has to let go of the model first.
    if (m_grid) m_grid->detachModel();
}
