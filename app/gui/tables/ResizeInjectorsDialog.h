#pragma once
// "Resize Injectors / Change Pressure": the old and the new injectors'
// ratings (flow and pressure, each with its unit); OK rescales the base fuel
// map of the view, the crank fuel and crank pulse tables and the secondary
// option in one batch (see InjectorResize.h), tells what could not be found
// and reminds the user of the battery offset curve. Zero inputs are refused
// and change nothing. GUI thread only.

#include "app/base/tables/InjectorResize.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/shell/Dialog.h"

class IMetaObjectModel;
class wxComboBox;

namespace vorn::gui::wx {
class DoubleEdit;
}

class ResizeInjectorsDialog : public vorn::gui::wx::Dialog {
public:
    ResizeInjectorsDialog(wxWindow* parent, IMetaObjectModel* model);
    ~ResizeInjectorsDialog() override;

    InjectorRating oldRating() const;
    InjectorRating newRating() const;
    // Rescales and ends the dialog; with a zero input shows the refusal and
    // stays open.
    void accept() override;

    vorn::gui::wx::DoubleEdit* oldFlowEdit() const { return m_oldFlow; }
    vorn::gui::wx::DoubleEdit* oldPressureEdit() const { return m_oldPressure; }
    vorn::gui::wx::DoubleEdit* newFlowEdit() const { return m_newFlow; }
    vorn::gui::wx::DoubleEdit* newPressureEdit() const { return m_newPressure; }
    wxComboBox* oldFlowUnit() const { return m_oldFlowUnit; }
    wxComboBox* oldPressureUnit() const { return m_oldPressureUnit; }
    wxComboBox* newFlowUnit() const { return m_newFlowUnit; }
    wxComboBox* newPressureUnit() const { return m_newPressureUnit; }

private:
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::gui::wx::DoubleEdit* m_oldFlow = nullptr;
    vorn::gui::wx::DoubleEdit* m_oldPressure = nullptr;
    vorn::gui::wx::DoubleEdit* m_newFlow = nullptr;
    vorn::gui::wx::DoubleEdit* m_newPressure = nullptr;
    wxComboBox* m_oldFlowUnit = nullptr;
    wxComboBox* m_oldPressureUnit = nullptr;
    wxComboBox* m_newFlowUnit = nullptr;
    wxComboBox* m_newPressureUnit = nullptr;
};
