/*
 * Builds a form of four number-and-unit rows and turns it into two InjectorRating values, one for
 * the old injectors and one for the new. accept() reduces the two ratings to ratios with
 * injectorRatios and hands these to resizeInjectors, which does the work on the model. A unit
 * travels as its index in injectorFlowUnits() or injectorPressureUnits(), so the combo boxes must
 * keep the order of those lists.
 */
#include "app/gui/tables/ResizeInjectorsDialog.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/core/AutomationBoxes.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/NumberEdit.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <limits>

using vorn::String;
using vorn::tr;

namespace {

// The entries keep the order of units, so the selected index is also the index into units. The
// list must not be empty, because names[0] is read as the initial text.
wxComboBox* unitCombo(wxWindow* parent, const std::vector<InjectorUnit>& units, const wxString& name) {
    wxArrayString names;
    for (const InjectorUnit& unit : units) names.Add(wxString(unit.name));
    auto* combo = new wxComboBox(parent, wxID_ANY, names[0], wxDefaultPosition, wxDefaultSize, names, wxCB_READONLY,
                                 wxDefaultValidator, name);
    combo->SetSelection(0);
    return combo;
}

// The lower limit keeps negative ratings out but lets zero through. Zero is also the starting
// value, so a field the user never filled in is caught later, by the ratio check in accept().
vorn::gui::wx::DoubleEdit* numberEdit(wxWindow* parent, const wxString& name) {
    auto* edit = new vorn::gui::wx::DoubleEdit(parent, 0, 0.0);
    edit->SetName(name);
    edit->setMinimum(0.0);
    edit->setMaximum(std::numeric_limits<double>::max());
    edit->setValue(0.0);
    return edit;
}

// wxComboBox reports -1 (wxNOT_FOUND) when nothing is selected; that becomes 0, the first unit, so
// the result can serve as a list index.
int selectionOf(wxComboBox* combo) { return combo->GetSelection() < 0 ? 0 : combo->GetSelection(); }

}  // namespace

ResizeInjectorsDialog::ResizeInjectorsDialog(wxWindow* parent, IMetaObjectModel* model)
    : Dialog(parent, wxString(tr("Resize Injectors / Change Pressure")), wxDEFAULT_DIALOG_STYLE, wxID_ANY,
             wxT("ResizeInjectorsDialog")),
      m_model(model) {
    // wxWidgets takes the default tab order from the order of creation, so the fields are created
    // in the order they are read: each number, then its unit.
    m_oldFlow = numberEdit(this, wxT("oldFlow"));
    m_oldFlowUnit = unitCombo(this, injectorFlowUnits(), wxT("oldFlowUnit"));
    m_oldPressure = numberEdit(this, wxT("oldPressure"));
    m_oldPressureUnit = unitCombo(this, injectorPressureUnits(), wxT("oldPressureUnit"));
    m_newFlow = numberEdit(this, wxT("newFlow"));
    m_newFlowUnit = unitCombo(this, injectorFlowUnits(), wxT("newFlowUnit"));
    m_newPressure = numberEdit(this, wxT("newPressure"));
    m_newPressureUnit = unitCombo(this, injectorPressureUnits(), wxT("newPressureUnit"));

    // Three columns: label, number, unit. Only the number column (index 1) takes up extra width.
    auto* rows = new wxFlexGridSizer(3, 5, 5);
    rows->AddGrowableCol(1);
    auto addRow = [&](const String& label, wxWindow* edit, wxWindow* unit) {
        rows->Add(new wxStaticText(this, wxID_ANY, wxString(label)), 0, wxALIGN_CENTER_VERTICAL);
        rows->Add(edit, 1, wxEXPAND);
        rows->Add(unit, 0, wxEXPAND);
    };
    addRow(tr("Old injectors rated at"), m_oldFlow, m_oldFlowUnit);
    addRow(tr("at"), m_oldPressure, m_oldPressureUnit);
    addRow(tr("New injectors rated at"), m_newFlow, m_newFlowUnit);
    addRow(tr("at"), m_newPressure, m_newPressureUnit);

    auto* info = new wxBoxSizer(wxHORIZONTAL);
    const vorn::gui::wx::Icon icon = vorn::gui::wx::findThemedPng(String("info.png"));
    info->Add(new wxStaticBitmap(this, wxID_ANY, icon.bundle()), 0, wxALL, 5);
    info->Add(new wxStaticText(this, wxID_ANY,
                               wxString(tr("Injector throughput/pressure changes will cause changes to the base fuel "
                                           "map,\ncrank/start fuel table, crank/start pulse table and secondary "
                                           "options."))),
              1, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // A stock id with an empty label makes wxWidgets supply the standard button text.
    auto* ok = new wxButton(this, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("okButton"));
    auto* cancel = new wxButton(this, wxID_CANCEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("cancelButton"));
    ok->SetDefault();
    // The spacer takes the free width and so pushes both buttons to the right edge.
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(rows, 0, wxEXPAND | wxALL, 8);
    top->Add(info, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 3);
    SetSizerAndFit(top);
}

ResizeInjectorsDialog::~ResizeInjectorsDialog() = default;

InjectorRating ResizeInjectorsDialog::oldRating() const {
    return InjectorRating{m_oldFlow->value(), selectionOf(m_oldFlowUnit), m_oldPressure->value(),
                          selectionOf(m_oldPressureUnit)};
}

InjectorRating ResizeInjectorsDialog::newRating() const {
    return InjectorRating{m_newFlow->value(), selectionOf(m_newFlowUnit), m_newPressure->value(),
                          selectionOf(m_newPressureUnit)};
}

void ResizeInjectorsDialog::accept() {
    IMetaObjectModel* model = m_model.get();
    vorncom::MetaObject* object = model ? model->object() : nullptr;
    // Without a model, a calibration or a map there is nothing to rescale, so the dialog ends as
    // accepted with no message. This comes before the ratio check, so here even zero inputs close
    // it.
    if (!model || !model->calibration() || !object || !object->asMap()) {
        Dialog::accept();
        return;
    }
    InjectorRatios ratios;
    // Returning without Dialog::accept() leaves the dialog open with its entries intact. The check
    // has to come before resizeInjectors, so that a refusal leaves the model untouched.
    if (!injectorRatios(oldRating(), newRating(), ratios)) {
        // A plain box, without the information icon.
        vorn::appMessageBox(tr("Both new and old injector throughputs and pressures must be non-zero"), wxOK, this);
        return;
    }
    // The rescaling is finished before any of the boxes below appears. They only report: a table
    // that was not found does not undo the changes made elsewhere.
    const InjectorResizeResult result = resizeInjectors(*model, ratios);
    if (!result.crankFuelFound)
        vorn::appMessageBox(tr("Cannot find the crank fuel table - it will not be re-calibrated."),
                            wxOK | wxICON_INFORMATION, this);
    if (!result.crankPulseFound)
        vorn::appMessageBox(tr("Cannot find the crank pulse table - it will not be re-calibrated."),
                            wxOK | wxICON_INFORMATION, this);
    // Shown after every resize, also when one or both crank tables were missing.
    vorn::appMessageBox(tr("You will now need to set up the battery offset curve for your injector."),
                        wxOK | wxICON_INFORMATION, this);
    // Ends the dialog last, since the boxes above use it as their parent.
    Dialog::accept();
}
