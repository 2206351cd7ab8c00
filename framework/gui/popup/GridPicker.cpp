/*
 * Joins a value area, a button, a popup with a model grid and a completion list into one picker.
 * The current item is kept as an index of the root model and translated to a grid row when one is
 * needed, so it does not depend on what the grid shows. A choice from the popup, the completion
 * list, typed text or the wheel ends in select(), which closes both lists before it announces a
 * change. Keys go to the open popup first, then to the completion list, then to the closed picker.
 * The text pickers at the end add an edit field that follows the current item.
 */
#include "framework/gui/popup/GridPicker.h"

#include "framework/core/Model.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/popup/PlacePopupWindow.h"
#include "framework/gui/popup/TransientWindow.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>

namespace vorn::gui::wx {

GridPicker::GridPicker(wxWindow* parent, long style) : Panel(parent, style | wxWANTS_CHARS) {
    enableThemedBorder(true);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    setBackgroundSmartColour(SmartColour(5));

    m_valueArea = new Panel(this, wxBORDER_NONE);
    m_valueArea->setBackgroundSmartColour(SmartColour(5));
    m_button = new Button(this, wxS("..."), wxWANTS_CHARS | wxBU_EXACTFIT);
    m_button->SetMinSize(scaleSize(this, 18, 18));
    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_sizer->Add(m_valueArea, 1, wxEXPAND);
    m_sizer->Add(m_button, 0, wxEXPAND);
    SetSizerAndFit(m_sizer);

    m_button->clicked.connect([this] { showPopup(); }, this);
    m_popup = new TransientWindow(this, this);
    m_autoComplete = std::make_shared<AutoCompleteHandler>(this);
    m_autoComplete->chosen.connect([this](ModelIndex index) { select(index); }, this);

    Bind(wxEVT_KEY_DOWN, &GridPicker::onKey, this);
    // Key-down and character events share one handler. The toolkit sends no character event for a
    // key-down that was handled, so a used key is not acted on twice.
    Bind(wxEVT_CHAR, &GridPicker::onKey, this);
    // Key events do not travel up to the parent: the children that take
    // the focus hand theirs to the picker.
    for (wxWindow* child : {static_cast<wxWindow*>(m_valueArea), static_cast<wxWindow*>(m_button)})
        child->Bind(wxEVT_KEY_DOWN, &GridPicker::onKey, this);
    Bind(wxEVT_NAVIGATION_KEY, &GridPicker::onNavigationKey, this);
    Bind(wxEVT_MOUSEWHEEL, &GridPicker::onWheel, this);
    Bind(wxEVT_CONTEXT_MENU, &GridPicker::onContextMenu, this);
}

GridPicker::~GridPicker() {
    // The handler's popup and hooks go before the windows they watch.
    m_autoComplete.reset();
}

bool GridPicker::isPopupShown() const { return m_popup && m_popup->IsShown(); }

// Closes the lists first, so that listeners find the picker closed, and stores the index before
// announcing it, so that they read the new value. Selecting the present item again closes the
// lists but announces nothing. An invalid index clears the choice.
bool GridPicker::select(const ModelIndex& index) {
    hideCompletion();
    closePopup();
    if (index == m_current) return true;
    m_current = index;
    notifyCurrentChanged(index);
    return true;
}

void GridPicker::closePopup() {
    if (!m_popup) return;
    // The capture is given back before the popup is hidden, as a hidden window must not keep the
    // mouse.
    if (m_popup->HasCapture()) m_popup->ReleaseMouse();
    if (m_popup->IsShown()) m_popup->dismiss();
}

void GridPicker::hideCompletion() {
    if (m_autoComplete && m_autoComplete->isShown()) m_autoComplete->close();
}

// Gives -1 without a grid, for an invalid index and for an item that has no row in the grid at
// present.
int GridPicker::gridRowOf(const ModelIndex& rootIndex) {
    if (!m_grid || rootIndex.isInvalid()) return -1;
    const ModelIndex index = m_grid->fromRoot(rootIndex);
    return index.isInvalid() ? -1 : index.row();
}

void GridPicker::choose() {
    if (!m_grid) return;
    // Takes a copy before the popup closes, so that nothing done while closing can change what was
    // picked. The accept filter is asked after that: a refused item leaves the popup closed and
    // the current item as it was.
    const ModelSelection selection = m_grid->rootSelection();
    closePopup();
    const ModelIndex chosen = selection.isEmpty() ? ModelIndex() : selection.front();
    if (m_acceptFilter && !m_acceptFilter(chosen)) return;
    // Forgetting the current item first makes choosing it again count.
    m_current = ModelIndex();
    select(chosen);
}

// Changes the current item itself, without the popup. In a grid of five rows, +1 from row 4 is
// clamped to 4 and nothing is selected. Without a current item the row is -1, and a step either
// way ends at row 0.
void GridPicker::moveSelection(int delta) {
    if (!m_grid) return;
    const int rows = m_grid->rowCount();
    if (rows <= 0) return;
    const int row = gridRowOf(m_current);
    const int target = std::clamp(row + delta, 0, rows - 1);
    if (target != row) select(m_grid->rootIndex(target, 0));
}

// Moves only the highlight in the grid; the current item stays until choose() takes the highlight
// over. The target is clamped, so +10 from row 7 of ten rows gives row 9, and without a highlight
// it starts at row 0 whatever the step.
void GridPicker::moveCurrent(int delta) {
    if (!m_grid) return;
    const int rows = m_grid->rowCount();
    if (rows <= 0) return;
    const ModelSelection& selection = m_grid->selection();
    const int target = selection.isEmpty() ? 0 : std::clamp(selection.front().row() + delta, 0, rows - 1);
    // The highlight covers the row from its first to its last column; the lower bound keeps the
    // last column from becoming -1 in a grid without columns.
    const int columns = std::max(1, m_grid->columnCount());
    m_grid->setSelection(ModelSelection(m_grid->index(target, 0), m_grid->index(target, columns - 1)));
    m_grid->ensureVisible(target, 0);
}

void GridPicker::selectText(const String& text) {
    if (!m_grid) return;
    Model* model = m_grid->model();
    Model* root = model ? model->rootModel() : nullptr;
    // Several items may have the same text. If the current one already matches, it stays, where a
    // search would jump to the first of them.
    if (root && !m_current.isInvalid() && root->data(m_current, DisplayRole).toString() == text) return;
    const int rows = m_grid->rowCount();
    // An exact match anywhere wins over one that differs in case. With the rows "abc" and "ABC",
    // the text "ABC" finds row 1 and "Abc" finds row 0. Only the first column of the rows in the
    // grid is searched, and a text without a match clears the choice.
    int found = -1;
    for (int row = 0; row < rows && found < 0; ++row)
        if (m_grid->cellText(row, 0) == text) found = row;
    for (int row = 0; row < rows && found < 0; ++row)
        if (m_grid->cellText(row, 0).IsSameAs(text, false)) found = row;
    select(found >= 0 ? m_grid->rootIndex(found, 0) : ModelIndex());
}

void GridPicker::showAutoComplete(const String& text) { m_autoComplete->show(text, GetScreenRect()); }

int GridPicker::popupHeight() {
    if (!m_grid) return 0;
    GridAxis* axis = m_grid->rowAxis();
    const int rows = m_grid->rowCount();
    // Takes the first row's height for the others. With 30 rows of 20 plus a line of 1 and at most
    // 8 visible rows, the popup is 8 * 21 + 2 = 170 high; an empty grid gives 2.
    const int rowHeight = rows > 0 ? int(axis->size(0)) + axis->lineWidth() : 0;
    return std::min(rows, m_autoComplete->maximumVisibleRows()) * rowHeight + 2;
}

void GridPicker::showPopup() {
    if (!m_grid) return;
    m_valueArea->SetFocus();
    if (m_popup->IsShown()) return;
    ModelSelection selection;
    if (!m_current.isInvalid()) selection = ModelSelection(m_current);
    // Scrolling comes before selecting: in a tree grid it opens the ancestors of the item, which
    // then has a row that can be highlighted.
    m_grid->scrollToRootSelection(selection);
    m_grid->setRootSelection(selection);
    placePopupWindow(m_popup, popupHeight(), GetScreenRect());
    SetFocus();
    m_grid->Layout();
    m_popup->popup();
    m_grid->SetCursor(*wxSTANDARD_CURSOR);
    // Takes the focus back after the popup has appeared, so that keys keep arriving at the picker.
    // SetFocus() is overridden in the text pickers and leads to the edit field there.
    SetFocus();
}

void GridPicker::setGrid(AbstractModelGrid* grid) {
    m_grid = grid;
    if (!grid) return;
    // The grid becomes a child of the popup, which deletes it along with itself.
    grid->Reparent(m_popup);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 0);
    m_popup->SetSizer(sizer);
    sizer->SetSizeHints(m_popup);
    grid->rootActivated.connect([this](ModelIndex) { choose(); }, this);
    // Handles the list's keys for the case that the grid itself has the focus, for instance after
    // a click into it.
    grid->Bind(wxEVT_KEY_DOWN, &GridPicker::onGridKey, this);
    // The list completes over the items of whatever model the grid shows.
    grid->modelChanged.connect([this](Model* model) { setCompletionModel(model ? model->rootModel() : nullptr); },
                               this);
    // The connection above reports later changes only, so the model that the grid already has is
    // handed over here.
    Model* model = grid->model();
    setCompletionModel(model ? model->rootModel() : nullptr);
}

void GridPicker::setCompletionModel(Model* model) {
    // An open list shows items of the old model, so it is closed before the model is exchanged.
    hideCompletion();
    m_autoComplete->setModel(model);
}

// The picker owns the extra button: a replaced one is taken out of the sizer and destroyed, and
// null just removes it. Passing the present button again does nothing; without that check it would
// be destroyed and then used.
void GridPicker::setExtraButton(Button* button) {
    if (button == m_extraButton) return;
    if (m_extraButton) {
        m_sizer->Detach(m_extraButton);
        m_extraButton->Destroy();
        m_extraButton = nullptr;
    }
    if (button) {
        button->Reparent(this);
        m_sizer->Add(button, 0, wxEXPAND);
        button->clicked.connect([this] { extraButtonClicked(); }, this);
        m_extraButton = button;
    }
    m_sizer->SetSizeHints(this);
    Layout();
}

// Reports any key as handled, so nothing typed while the popup is open gets through to the
// controls behind it.
bool GridPicker::popupKey(wxKeyEvent& event) {
    const int rows = m_grid ? m_grid->rowCount() : 0;
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: choose(); return true;
        case WXK_ESCAPE:
        case WXK_CANCEL: closePopup(); return true;
        case WXK_UP: moveCurrent(-1); return true;
        case WXK_DOWN: moveCurrent(+1); return true;
        case WXK_PAGEUP: moveCurrent(-10); return true;
        case WXK_PAGEDOWN: moveCurrent(+10); return true;
        // A step of the full row count always reaches the end after clamping: from row 7 of 20,
        // -20 gives row 0 and +20 gives row 19.
        case WXK_HOME: moveCurrent(-rows); return true;
        case WXK_END: moveCurrent(+rows); return true;
        case WXK_LEFT:
        case WXK_RIGHT:
            if (m_grid && !m_grid->selection().isEmpty())
                m_grid->setExpanded(m_grid->index(m_grid->selection().front().row(), 0),
                                    event.GetKeyCode() == WXK_RIGHT);
            return true;
        default: return true;
    }
}

bool GridPicker::closedKey(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_UP:
        case WXK_DOWN:
            showPopup();
            // The popup opens with the current item highlighted, so Down on row 3 highlights row 4
            // at once. Without a current item, the first row is highlighted. The choice itself
            // does not change yet.
            moveCurrent(event.GetKeyCode() == WXK_UP ? -1 : +1);
            return true;
        case WXK_F2:
        case WXK_F4: showPopup(); return true;
        case WXK_TAB:
            // Returning false leaves Tab to the usual handling of the control that has the focus.
            if (!m_tabNavigates) return false;
            // The toolkit's own Tab rule moves the focus from here.
            HandleAsNavigationKey(event);
            return true;
        default: return false;
    }
}

// The popup has precedence over the completion list, and the rules for the closed picker apply
// only when neither is open.
bool GridPicker::dispatchKey(wxKeyEvent& event) {
    if (isPopupShown()) return popupKey(event);
    if (m_autoComplete->isShown()) return m_autoComplete->onKeyDown(event);
    return closedKey(event);
}

void GridPicker::onKey(wxKeyEvent& event) {
    if (!dispatchKey(event)) event.Skip();
}

void GridPicker::onGridKey(wxKeyEvent& event) {
    // Keys the list does not use stay with the grid.
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_ESCAPE:
        case WXK_CANCEL:
        case WXK_UP:
        case WXK_DOWN:
        case WXK_PAGEUP:
        case WXK_PAGEDOWN:
        case WXK_HOME:
        case WXK_END:
        case WXK_LEFT:
        case WXK_RIGHT: popupKey(event); break;
        default: event.Skip(); break;
    }
}

void GridPicker::onNavigationKey(wxNavigationKeyEvent& event) {
    // Navigation that does not come from Tab, such as from an arrow key, moves the highlight while
    // the popup is open. Tab keeps its usual meaning.
    if (isPopupShown() && !event.IsFromTab()) {
        moveCurrent(event.GetDirection() ? +1 : -1);
        return;
    }
    event.Skip();
}

void GridPicker::onWheel(wxMouseEvent& event) {
    const int delta = event.GetWheelDelta();
    // Fine wheels send parts of a notch, so the rotation is added up until a full one is reached.
    // With a delta of 120, three turns of 40 make one step; a single turn of 180 makes one step
    // and keeps 60. Division and remainder both round towards zero, so turning back works the same
    // way with negative numbers.
    m_wheelRemainder += event.GetWheelRotation();
    if (delta <= 0 || std::abs(m_wheelRemainder) < delta) return;
    const int steps = m_wheelRemainder / delta;
    m_wheelRemainder %= delta;
    if (m_autoComplete->isShown()) {
        m_autoComplete->scrollLines(-steps);
    } else if (isPopupShown()) {
        int x = 0, y = 0;
        m_grid->scrollPosition(x, y);
        m_grid->scrollTo(x, y - steps * int(m_grid->rowAxis()->defaultSize()));
    } else {
        // Turning the wheel up gives positive steps and has to move towards the first row, hence
        // the minus sign here and in the two branches above.
        moveSelection(-steps);
    }
}

void GridPicker::onContextMenu(wxContextMenuEvent& event) {
    if (m_grid && !isPopupShown())
        showPopup();
    else
        event.Skip();
}

void GridPicker::OnInternalIdle() {
    Panel::OnInternalIdle();
    // A picker on a hidden page never leaves its lists open.
    if (!IsShownOnScreen()) {
        hideCompletion();
        if (isPopupShown()) closePopup();
    }
}

AbstractCustomModelGridPicker::AbstractCustomModelGridPicker(wxWindow* parent, long style)
    : GridPicker(parent, style) {
    m_textEdit = new TextEdit(valueArea(), String(), wxBORDER_SIMPLE);
    m_textEdit->setInnerMargins(2, 0, 2, 0);
    m_textEdit->Bind(wxEVT_KEY_DOWN, &AbstractCustomModelGridPicker::onTextKey, this);
    m_textEdit->edited.connect(
        [this](String text) {
            // Text set by notifyCurrentChanged() must not open the completion list as typed text
            // does.
            if (m_settingText) return;
            // Showing the list and setting the focus again may move the caret, so its position is
            // kept and restored for the next character.
            const long caret = m_textEdit->GetInsertionPoint();
            showAutoComplete(text);
            m_textEdit->SetFocus();
            m_textEdit->SetInsertionPoint(caret);
        },
        this);
    m_textEdit->committed.connect(
        [this](String text) {
            // While the completion list is open, the choice made there decides, not the unfinished
            // text in the field.
            if (!m_settingText && !autoComplete()->isShown()) selectText(text);
        },
        this);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_textEdit, 1, wxEXPAND);
    valueArea()->SetSizer(sizer);
    const int m = cachedGuiFontMetric() + 8;
    button()->SetMinSize(wxSize(m, m));
    m_textEdit->SetMinSize(wxSize(2, m));
    button()->SetSize(button()->GetBestSize());
    // The base constructor fitted the picker around an empty value area, so its size is worked out
    // again now that the edit is inside.
    GetSizer()->SetSizeHints(this);
}

AbstractCustomModelGridPicker::~AbstractCustomModelGridPicker() {
    // The edit is a child window and is deleted later, by the base class. Without disconnecting, a
    // signal it sends on its way out would reach a picker that is already partly destroyed.
    m_textEdit->edited.disconnect(this);
    m_textEdit->committed.disconnect(this);
}

void AbstractCustomModelGridPicker::SetFocus() { m_textEdit->SetFocus(); }

void AbstractCustomModelGridPicker::notifyCurrentChanged(const ModelIndex& index) {
    // A listener of the first signal may destroy the picker; the guarded pointer then keeps the
    // second from being sent.
    GuardedPtr<AbstractCustomModelGridPicker> self(this);
    String text;
    if (grid() && !index.isInvalid()) {
        const ModelIndex shown = grid()->fromRoot(index);
        // Takes the text as the grid shows it. An item that has no row there leaves the field
        // empty, although it stays the current item.
        if (!shown.isInvalid()) text = grid()->cellText(shown.row(), 0);
    }
    m_settingText = true;
    m_textEdit->ChangeValue(text);
    m_settingText = false;
    currentTextChanged(text);
    if (self.get()) currentChanged(index);
}

void AbstractCustomModelGridPicker::onTextKey(wxKeyEvent& event) {
    GuardedPtr<AbstractCustomModelGridPicker> self(this);
    const int key = event.GetKeyCode();
    bool handled = false;
    if (autoComplete()->isShown() || isPopupShown()) {
        handled = dispatchKey(event);
    } else if (key == WXK_UP || key == WXK_DOWN) {
        // Steps straight to the neighbouring item, the popup stays closed.
        if (!current().isInvalid()) moveSelection(key == WXK_UP ? -1 : +1);
        // The arrow counts as used even without a current item, so it does not reach the edit or
        // open the popup as it does in the plain picker.
        handled = true;
    } else {
        handled = dispatchKey(event);
    }
    if (!handled) event.Skip();
    // Comes after the key has been dispatched, so a choice made with Return is already in the
    // field when its text is sent. The guard covers a picker destroyed by a listener along the
    // way.
    if (self.get() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) returnPressed(m_textEdit->GetValue());
}

AbstractModelGridPicker::AbstractModelGridPicker(wxWindow* parent, long style)
    : AbstractCustomModelGridPicker(parent, style) {
    // The grid starts as a child of the picker, because a window needs a parent when it is
    // created, and setGrid() moves it into the popup.
    setGrid(new ModelGridAuto(this, 0));
}

}  // namespace vorn::gui::wx
