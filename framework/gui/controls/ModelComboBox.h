#pragma once
// Combo boxes that choose one row of an item model. The drop-down is a model
// grid, so the choices show the model's icons, columns and rendering, and
// once a cell renderer is given the closed face draws the chosen row the way
// the grid does. Keyboard, wheel, Enter and the themed face are those of the
// framework's ComboBox. Further choosers derive from ModelComboBox.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/Signal.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/String.h"
#include "framework/gui/grids/GridCellRenderer.h"

#include <wx/combo.h>

namespace vorn {
class Model;
}

namespace vorn::gui::wx {

class AbstractModelGrid;
class ModelGridComboPopup;
class ModelGridComboPopupBase;

class ModelComboBoxBase : public wxComboCtrl, public GuardedObject {
public:
    ModelComboBoxBase(wxWindow* parent, long style = 0);
    ~ModelComboBoxBase() override;

    Signal<String> textChanged;
    Signal<ModelIndex> currentChanged;
    Signal<> enterPressed;

    // Installs the popup (owned by the toolkit control from then on) and
    // reports the row it chooses.
    void setPopup(ModelGridComboPopupBase* popup);
    ModelGridComboPopupBase* popup() const { return m_popup; }
    AbstractModelGrid* grid() const;
    // The popup's grid draws with it, and so does the closed face.
    void setRenderer(IGridCellRenderer* renderer);
    bool customRendered() const { return m_customRendered; }
    // The column given to indexes the combo makes itself (keys, wheel).
    void setColumn(int column) { m_column = column; }
    int column() const { return m_column; }

    // The first index of the grid's selection; invalid when nothing is.
    ModelIndex currentIndex() const;
    void setCurrentIndex(const ModelIndex& index);
    // Selects the row showing the text (when there is one) and shows it.
    void setValue(const String& text);
    // Shows the text without touching the grid's selection.
    void setText(const String& text);
    // Shows the popup's text for the current row.
    void refreshText();
    // Reports the current index when it is not the one reported last.
    void notifyCurrent();
    // Moves the current row by delta, clamped to the rows.
    void moveCurrent(int delta);
    const ModelIndex& lastNotifiedIndex() const { return m_lastNotifiedIndex; }

    // The themed face for the state flags of comboThemeState, with the
    // current row drawn over the text area by the renderer once there is one.
    void paintFace(wxDC& dc, const wxRect& client, int state);
    // Where the renderer draws the current row on the face.
    wxRect renderedArea(const wxRect& client) const;
    // Wheel rotation not yet turned into moves, shared by all model combos.
    static int& wheelAccumulator();

protected:
    virtual void onCurrentChanged(const ModelIndex& index);

private:
    bool drawsBorder() const;
    void onKeyDown(wxKeyEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onEnterInText(wxCommandEvent& event);
    void onPaint(wxPaintEvent& event);

    ModelGridComboPopupBase* m_popup = nullptr;
    ModelIndex m_lastNotifiedIndex;
    int m_column = 0;
    bool m_customRendered = false;
    bool m_pointerInside = false;
    bool m_borderless = false;
};

class ModelComboBox : public ModelComboBoxBase {
public:
    ModelComboBox(wxWindow* parent, long style = 0);

    // The model is the caller's; its changes refresh the shown text.
    void setModel(Model* model);
    Model* model() const;
    ModelGridComboPopup* popupPanel() const { return m_popupPanel; }
    bool SetFont(const wxFont& font) override;

private:
    ModelGridComboPopup* m_popupPanel;
};

// A model combo over a standard item model of its own, filled by its user.
class StandardModelComboBox : public ModelComboBox {
public:
    StandardModelComboBox(wxWindow* parent, long style = 0);
    ~StandardModelComboBox() override;

    StandardItemModel& standardModel() { return m_model; }

private:
    StandardItemModel m_model;
};

}  // namespace vorn::gui::wx
