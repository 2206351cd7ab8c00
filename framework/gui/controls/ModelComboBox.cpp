/*
 * Keeps no current row of its own: the selection of the popup's grid is the current row, and the
 * combo's text is a copy of what the popup gives for it. Arrow keys and the wheel go through
 * moveCurrent() to setCurrentIndex(), which sets the selection, refreshes the text and then calls
 * notifyCurrent(). The popup's chosen signal and the combo's own text events lead to
 * notifyCurrent() too; it compares with the index reported last, so one change arriving by several
 * ways is reported once. setPopup() has to come first, since grid() is null until then.
 */
#include "framework/gui/controls/ModelComboBox.h"

#include "framework/core/Model.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/ListViewComboPopup.h"
#include "framework/gui/grids/ModelGridComboPopup.h"
#include "framework/gui/shell/App.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {
// A border style other than none is dropped, so wxBORDER_SUNKEN becomes the default while
// wxBORDER_NONE passes through. Without wxTE_PROCESS_ENTER the text field would send no
// wxEVT_TEXT_ENTER and onEnterInText() would not run.
long modelComboStyle(long style) {
    if ((style & wxBORDER_MASK) != wxBORDER_NONE) style &= ~long(wxBORDER_MASK);
    return style | wxTE_PROCESS_ENTER;
}
}  // namespace

ModelComboBoxBase::ModelComboBoxBase(wxWindow* parent, long style)
    : m_borderless((style & wxBORDER_MASK) == wxBORDER_NONE) {
    Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, modelComboStyle(style),
           wxDefaultValidator, "comboBox");
    SetBackgroundColour(themeColour(5));
    if (App::hasColourTheme()) {
        applyExplorerTheme(this);
        SetBackgroundColour(themeColour(5));
        // The qualified call bypasses wxComboCtrl's override, so that the window itself takes the
        // colour as well.
        wxWindow::SetBackgroundColour(themeColour(5));
        SetForegroundColour(themeColour(8));
        if (wxTextCtrl* text = GetTextCtrl()) {
            text->SetBackgroundColour(themeColour(5));
            text->SetForegroundColour(themeColour(8));
        }
        // Bound only under a colour theme; otherwise the toolkit goes on painting the closed
        // combo.
        Bind(wxEVT_PAINT, &ModelComboBoxBase::onPaint, this);
    }
    // Keeps idle events coming when the application limits them to windows that ask for them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    // Typing that leaves the grid's selection alone only repaints, as notifyCurrent() then finds
    // the index unchanged.
    Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        notifyCurrent();
        event.Skip();
    });
    Bind(wxEVT_MOUSEWHEEL, &ModelComboBoxBase::onMouseWheel, this);
    Bind(wxEVT_KEY_DOWN, &ModelComboBoxBase::onKeyDown, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
        m_pointerInside = true;
        Refresh();
        event.Skip();
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        m_pointerInside = false;
        Refresh();
        event.Skip();
    });
    // A read-only combo has no text field; its Enter key arrives in onKeyDown().
    if (wxTextCtrl* text = GetTextCtrl()) text->Bind(wxEVT_TEXT_ENTER, &ModelComboBoxBase::onEnterInText, this);
    Refresh(true);
}

ModelComboBoxBase::~ModelComboBoxBase() = default;

void ModelComboBoxBase::setPopup(ModelGridComboPopupBase* popup) {
    m_popup = popup;
    SetPopupControl(popup);
    if (popup) popup->chosen.connect(this, &ModelComboBoxBase::notifyCurrent);
}

AbstractModelGrid* ModelComboBoxBase::grid() const { return m_popup ? m_popup->grid() : nullptr; }

// Call it after setPopup(): the renderer is handed to the grid and not kept here, so without a
// grid only the flag is set.
void ModelComboBoxBase::setRenderer(IGridCellRenderer* renderer) {
    if (!renderer) return;
    m_customRendered = true;
    if (AbstractModelGrid* g = grid()) g->setDefaultRenderer(renderer, true);
    Refresh();
}

// ---- current row -----------------------------------------------------------------------

ModelIndex ModelComboBoxBase::currentIndex() const {
    AbstractModelGrid* g = grid();
    if (!g || g->selection().isEmpty()) return ModelIndex();
    return g->selection().front();
}

void ModelComboBoxBase::setCurrentIndex(const ModelIndex& index) {
    if (AbstractModelGrid* g = grid()) {
        if (index.isInvalid()) {
            g->clearSelection();
        } else {
            ModelIndex cell = index;
            // Whatever column the caller's index has, the selection is made in the combo's own
            // column.
            cell.setColumn(m_column);
            ModelSelection selection(cell);
            selection.setCurrent(selection.front());
            g->setSelection(selection);
        }
    }
    // The text goes first because onCurrentChanged() reads it back for textChanged.
    refreshText();
    notifyCurrent();
}

void ModelComboBoxBase::setValue(const String& text) {
    if (!m_popup) return;
    m_popup->SetStringValue(text);
    SetValue(m_popup->GetStringValue());
    // An editable combo shows the given text even when the popup has no such row. ChangeValue()
    // sends no text event, so the report is left to the call below.
    if (!HasFlag(wxCB_READONLY))
        if (wxTextCtrl* field = GetTextCtrl()) field->ChangeValue(text);
    notifyCurrent();
}

void ModelComboBoxBase::setText(const String& text) {
    SetValue(text);
    if (!HasFlag(wxCB_READONLY))
        if (wxTextCtrl* field = GetTextCtrl()) field->ChangeValue(text);
}

void ModelComboBoxBase::refreshText() {
    if (m_popup) SetValue(m_popup->GetStringValue());
}

void ModelComboBoxBase::notifyCurrent() {
    const ModelIndex index = currentIndex();
    if (index != m_lastNotifiedIndex) {
        // Stored before the signals go out, so a slot that leads back here with the same index
        // does not report it again.
        m_lastNotifiedIndex = index;
        onCurrentChanged(index);
    }
    Refresh();
}

// The text is read after the currentChanged slots have run, so textChanged carries any text they
// have set.
void ModelComboBoxBase::onCurrentChanged(const ModelIndex& index) {
    GuardedPtr<ModelComboBoxBase> self(this);
    currentChanged(index);
    if (self) textChanged(String(GetValue()));
}

void ModelComboBoxBase::moveCurrent(int delta) {
    AbstractModelGrid* g = grid();
    Model* m = g ? g->model() : nullptr;
    if (!m) return;
    const int rows = m->rowCount(vorn::rootIndex());
    if (rows <= 0) return;
    const ModelIndex current = currentIndex();
    // No current row counts as -1, so a step either way lands on row 0: -1 + 1 is 0, and -1 - 1 is
    // clamped from -2 to 0. With 5 rows, a step down from row 4 stays at 4 and returns without a
    // report.
    const int from = current.isInvalid() ? -1 : current.row();
    const int row = std::max(std::min(from + delta, rows - 1), 0);
    if (row == from) return;
    setCurrentIndex(m->index(row, m_column, vorn::rootIndex()));
}

// ---- input -------------------------------------------------------------------------------

void ModelComboBoxBase::onKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
        if (m_popup) {
            // Read before HidePopup() can change it. An Enter that finds the popup open ends
            // there; enterPressed is for a closed combo, after its current row has been chosen
            // again.
            const bool shown = IsPopupShown();
            AbstractModelGrid* g = grid();
            const ModelIndex current = currentIndex();
            // Committing takes the highlighted row as a click would.
            if (g && !current.isInvalid())
                m_popup->choose(g->toRoot(current));
            else if (shown)
                HidePopup();
            if (shown) return;
        }
        enterPressed();
        return;
    }
    case WXK_UP:
        moveCurrent(-1);
        return;
    case WXK_DOWN:
        moveCurrent(+1);
        return;
    default:
        event.Skip();
    }
}

// When nobody listens to enterPressed, the key is passed on as navigation instead of being lost in
// the text field.
void ModelComboBoxBase::onEnterInText(wxCommandEvent&) {
    if (enterPressed.hasLiveSlots())
        enterPressed();
    else
        navigateFromCombo(this, true, false, GetEventHandler());
}

int& ModelComboBoxBase::wheelAccumulator() {
    static int accumulator = 0;
    return accumulator;
}

void ModelComboBoxBase::onMouseWheel(wxMouseEvent& event) {
    // An open popup gets the wheel in its grid, and the combo makes no move of its own.
    if (IsPopupShown()) {
        if (AbstractModelGrid* g = grid()) g->viewport()->GetEventHandler()->ProcessEvent(event);
        return;
    }
    if (!wheelChangesChoice(this)) {
        passWheelOutward(this, event);
        return;
    }
    const int notches = takeWheelNotches(wheelAccumulator(), event);
    // Positive notches go towards the first row: 2 notches at row 5 call moveCurrent(-2) and give
    // row 3.
    if (notches != 0) moveCurrent(-notches);
}

// ---- painting ----------------------------------------------------------------------------

bool ModelComboBoxBase::drawsBorder() const {
    // The generic combo control frames itself rather than through a window
    // border; a combo asked for none still gets a custom frame's edge.
    return !m_borderless || m_widthCustomBorder != 0;
}

// For a bordered 200 by 24 client at the origin with a 20 pixel button, 180 by 24 shrinks to 178
// by 22 at (1, 1), and the text inset leaves x 3 and width 175. The cast is there because
// GetButtonSize() is not const.
wxRect ModelComboBoxBase::renderedArea(const wxRect& client) const {
    const int button = const_cast<ModelComboBoxBase*>(this)->GetButtonSize().x;
    wxRect area(client.x, client.y, client.width - button, client.height);
    if (drawsBorder()) area.Deflate(1);
    area.x += 2;
    area.width -= 3;
    return area;
}

// The plain face is painted first and stands whenever there is no renderer, grid or current row.
void ModelComboBoxBase::paintFace(wxDC& dc, const wxRect& client, int state) {
    paintComboFace(this, dc, client, state, String(GetValue()), String(), drawsBorder());
    AbstractModelGrid* g = grid();
    const ModelIndex current = currentIndex();
    if (!m_customRendered || !g || current.isInvalid() || !g->defaultRenderer()) return;
    const ComboThemeColours colours = comboThemeColours(this, state);
    const wxRect area = renderedArea(client);
    // A client just as wide as its button leaves a width of -3 here.
    if (area.width <= 0 || area.height <= 0) return;
    dc.SetClippingRegion(area);
    dc.SetFont(GetFont());
    GridCellRenderInfo info(g, &dc, area, current.row(), 0, 0);
    // The combo's shown text is drawn, so a text given by setText() appears here too.
    info.text = String(GetValue());
    info.backgroundColour = colours.background;
    info.textColour = colours.text;
    dc.SetTextForeground(colours.text);
    g->defaultRenderer()->renderSteps(info, kStepBackground | kStepText | 8);
    dc.DestroyClippingRegion();
}

void ModelComboBoxBase::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // The event is not skipped, so the toolkit's own painting does not follow.
    paintFace(dc, GetClientRect(), comboThemeState(this, m_pointerInside));
}

// ---- the combo with its grid popup ---------------------------------------------------------

ModelComboBox::ModelComboBox(wxWindow* parent, long style) : ModelComboBoxBase(parent, style) {
    m_popupPanel = new ModelGridComboPopup(this);
    setPopup(m_popupPanel);
    Refresh(true);
}

void ModelComboBox::setModel(Model* model) {
    ModelGrid* g = m_popupPanel->modelGrid();
    Model* old = g->model();
    // Returning here keeps the same model from being connected twice. The old model's connections
    // are dropped by owner, as the lambdas below are registered under this.
    if (old == model) return;
    if (old) {
        old->dataChanged->disconnect(this);
        old->rowsInserted->disconnect(this);
        old->rowsRemoved->disconnect(this);
        old->layoutChanged->disconnect(this);
    }
    g->setModel(model);
    if (!model) return;
    model->dataChanged->connect([this] { refreshText(); }, this);
    model->rowsInserted->connect([this] { refreshText(); }, this);
    model->rowsRemoved->connect([this] { refreshText(); }, this);
    model->layoutChanged->connect([this] { refreshText(); }, this);
}

Model* ModelComboBox::model() const { return m_popupPanel->modelGrid()->model(); }

bool ModelComboBox::SetFont(const wxFont& font) {
    const bool changed = ModelComboBoxBase::SetFont(font);
    m_popupPanel->SetFont(font);
    return changed;
}

StandardModelComboBox::StandardModelComboBox(wxWindow* parent, long style) : ModelComboBox(parent, style) {
    // Set in the body because m_model is constructed only after the base class.
    setModel(&m_model);
}

// m_model is destroyed before the base class, so the grid and the signal connections have to let
// go of it first.
StandardModelComboBox::~StandardModelComboBox() { setModel(nullptr); }

}  // namespace vorn::gui::wx
