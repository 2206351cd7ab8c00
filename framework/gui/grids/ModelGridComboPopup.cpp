// The model-grid popup of combo boxes.
#include "framework/gui/grids/ModelGridComboPopup.h"

#include "framework/gui/controls/DpiScaling.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>

namespace vorn::gui::wx {

// The control is hidden at once so it does not show inside its first parent before Create moves
// it. ModelGridComboPopup passes itself here, which works because its Panel base is listed first
// and so is already constructed.
ModelGridComboPopupBase::ModelGridComboPopupBase(wxWindow* control) : m_control(control) { m_control->Hide(); }

// Both indexes go back to invalid; the grid's own selection is not touched.
void ModelGridComboPopupBase::Init() {
    m_value = ModelIndex();
    m_hot = ModelIndex();
}

// The control already exists, so it is only moved into the popup's window and shown.
bool ModelGridComboPopupBase::Create(wxWindow* parent) {
    m_control->Reparent(parent);
    m_control->Show();
    return true;
}

// The text comes from the grid's live selection and not from m_value, so a row that is only
// hovered counts as well.
wxString ModelGridComboPopupBase::GetStringValue() const {
    if (!m_grid) return wxString();
    Model* m = m_grid->model();
    const ModelSelection& selection = m_grid->selection();
    if (!m || selection.isEmpty()) return wxString();
    const ModelIndex first = selection.front();
    // A selection of a whole row may carry column -1: row 3, column -1 reads the text of cell (3,
    // 0).
    const int column = first.column() == -1 ? 0 : first.column();
    return m->text(m->index(first.row(), column, vorn::rootIndex()), DisplayRole);
}

void ModelGridComboPopupBase::SetStringValue(const wxString& value) {
    Model* m = m_grid ? m_grid->model() : nullptr;
    // This test ignores case but the search below does not: with "Red" shown, "red" changes
    // nothing, and with "Blue" shown, "red" does not find "Red".
    if (!m || value.Lower() == GetStringValue().Lower()) return;
    Model* root = m->rootModel();
    const int rows = root->rowCount(vorn::rootIndex());
    for (int row = 0; row < rows; ++row) {
        const ModelIndex candidate = root->index(row, 0, vorn::rootIndex());
        const String text = root->text(candidate, DisplayRole);
        if (static_cast<const wxString&>(text) == value) {
            // The first of several equal texts wins. Only the selection moves: m_value stays and
            // chosen is not raised.
            m_grid->setRootSelection(ModelSelection(candidate));
            return;
        }
    }
}

void ModelGridComboPopupBase::PaintComboControl(wxDC& dc, const wxRect& rect) {
    wxComboCtrlBase* combo = m_combo;
    if (m_paintCombo && combo && combo->HasFlag(wxCB_READONLY)) {
        combo->PrepareBackground(dc, rect, 0);
        m_paintCombo(m_paintContext, dc, rect);
        return;
    }
    wxComboPopup::PaintComboControl(dc, rect);
}

wxSize ModelGridComboPopupBase::GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) {
    // A negative preferred height, the toolkit's mark for no preference, becomes 0.
    if (!m_grid) return wxSize(minWidth, std::max(0, prefHeight));
    m_grid->InvalidateBestSize();
    const wxSize best = m_grid->GetBestSize();
    const int width = std::max(minWidth, best.x + 2);
    // A preference below 16, or not below the maximum, gives way to the maximum. With a maximum of
    // 400, -1 yields 400 and 200 yields 200; a grid 150 high at 150 percent then asks for 150 + 24
    // = 174 and gets it.
    const int limit = prefHeight >= 16 && prefHeight < maxHeight ? prefHeight : maxHeight;
    const int height = std::min(best.y + 16 * dpiScalePercent(m_grid) / 100, limit);
    return wxSize(width, height);
}

void ModelGridComboPopupBase::setGrid(AbstractModelGrid* grid) {
    m_grid = grid;
    if (!grid) return;
    grid->SetExtraStyle(grid->GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    grid->setDimSelectionUnfocused(false);
    grid->refresh();
}

// The signal comes last, so its handlers already find the new index in value() and in the grid's
// selection.
void ModelGridComboPopupBase::choose(const ModelIndex& rootIndex) {
    if (m_combo) Dismiss();
    if (m_grid) m_grid->setRootSelection(ModelSelection(rootIndex));
    m_value = rootIndex;
    chosen();
}

// The context is kept as a raw pointer and handed back at each custom paint, so it must stay valid
// as long as the function is set.
void ModelGridComboPopupBase::setPaintCombo(void* context, PaintFunction function) {
    m_paintContext = context;
    m_paintCombo = function;
}

// ---- the panel -----------------------------------------------------------------------------

ModelGridComboPopup::ModelGridComboPopup(wxWindow* combo)
    : Panel(combo, 0), ModelGridComboPopupBase(this) {
    m_modelGrid = new ModelGrid(this, new GridAxisAutoVariable(), wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_modelGrid, 1, wxEXPAND);
    SetSizer(sizer);
    setGrid(m_modelGrid);
    // Mouse motion and button events do not travel up to parent windows, so grid and viewport are
    // each bound, and the flag tells onMotion whose coordinates it gets.
    m_modelGrid->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { onMotion(e, false); });
    m_modelGrid->viewport()->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { onMotion(e, true); });
    // m_hot is read at the release, not at binding, so a release over empty space chooses the row
    // last pointed at.
    auto chooseHot = [this](wxMouseEvent&) { choose(m_hot); };
    m_modelGrid->Bind(wxEVT_LEFT_UP, chooseHot);
    m_modelGrid->viewport()->Bind(wxEVT_LEFT_UP, chooseHot);
    m_modelGrid->Bind(wxEVT_KEY_UP, [](wxKeyEvent& e) { e.Skip(); });
    m_modelGrid->viewport()->Bind(wxEVT_MOUSEWHEEL, &ModelGridComboPopup::onWheel, this);
}

bool ModelGridComboPopup::SetFont(const wxFont& font) {
    const bool changed = Panel::SetFont(font);
    m_modelGrid->SetFont(font);
    m_modelGrid->relayout();
    return changed;
}

int& ModelGridComboPopup::wheelAccumulator() {
    static int accumulator = 0;
    return accumulator;
}

void ModelGridComboPopup::onMotion(wxMouseEvent& event, bool fromViewport) {
    wxPoint p = event.GetPosition();
    // Points of the grid window are taken to the viewport's coordinates.
    if (!fromViewport) p -= m_modelGrid->viewport()->GetPosition();
    const ModelIndex index = m_modelGrid->indexAtClientPoint(p.x, p.y);
    // Off the rows the last highlight and m_hot stay as they were.
    if (index.isInvalid()) return;
    m_modelGrid->setSelection(ModelSelection(index));
    // The hit index belongs to the model the grid shows, while choose() expects one of the root
    // model; reading the selection back as a root selection converts it.
    m_hot = m_modelGrid->rootSelection().front();
}

void ModelGridComboPopup::onWheel(wxMouseEvent& event) {
    // A wheel event without a usable delta counts 120 per notch, which also keeps the divisions
    // below from dividing by zero.
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    int& accumulator = wheelAccumulator();
    accumulator += event.GetWheelRotation();
    if (std::abs(accumulator) < delta) return;
    // Small rotations add up until they make a notch: with a delta of 120, three turns of 50 reach
    // 150, scroll one row up and leave 30. The remainder keeps its sign, so -150 scrolls one row
    // down and leaves -30.
    const int lines = -(accumulator / delta);
    accumulator %= delta;
    int x = 0, y = 0;
    m_modelGrid->scrollPosition(x, y);
    m_modelGrid->scrollTo(x, y + lines * int(m_modelGrid->rowAxis()->defaultSize()));
}

}  // namespace vorn::gui::wx
