#pragma once
// The drop-down of combo boxes over a model: a model grid in a panel. The row
// under the mouse is highlighted, releasing the left button chooses it, and
// the combo shows the chosen row's text. Values are indexes of the grid's
// root model.

#include "framework/core/ModelIndex.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/combo.h>

namespace vorn::gui::wx {

class ModelGridComboPopupBase : public wxComboPopup {
public:
    using PaintFunction = void (*)(void* context, wxDC& dc, const wxRect& rect);

    // control: the window the popup shows, hidden until Create.
    explicit ModelGridComboPopupBase(wxWindow* control);

    void Init() override;
    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override { return m_control; }
    wxString GetStringValue() const override;
    void SetStringValue(const wxString& value) override;
    void PaintComboControl(wxDC& dc, const wxRect& rect) override;
    wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;

    void setGrid(AbstractModelGrid* grid);
    AbstractModelGrid* grid() const { return m_grid; }
    // Closes the popup, selects the root index in the grid and reports it.
    void choose(const ModelIndex& rootIndex);
    void setPaintCombo(void* context, PaintFunction function);
    const ModelIndex& value() const { return m_value; }
    const ModelIndex& hot() const { return m_hot; }

    Signal<> chosen;

protected:
    wxWindow* m_control;
    AbstractModelGrid* m_grid = nullptr;
    ModelIndex m_value;
    ModelIndex m_hot;
    void* m_paintContext = nullptr;
    PaintFunction m_paintCombo = nullptr;
};

class ModelGridComboPopup : public Panel, public ModelGridComboPopupBase {
public:
    // A child of the combo; the combo takes it with SetPopupControl.
    explicit ModelGridComboPopup(wxWindow* combo);

    using ModelGridComboPopupBase::Create;
    using ModelGridComboPopupBase::Init;

    ModelGrid* modelGrid() const { return m_modelGrid; }
    bool SetFont(const wxFont& font) override;
    // Wheel rotation not yet turned into lines, shared by all these popups.
    static int& wheelAccumulator();

private:
    void onMotion(wxMouseEvent& event, bool fromViewport);
    void onWheel(wxMouseEvent& event);

    ModelGrid* m_modelGrid;
};

}  // namespace vorn::gui::wx
