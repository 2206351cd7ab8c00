#include "framework/gui/controls/AutoCompleteHandler.h"

#include "framework/core/Model.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/TransientFrame.h"
#include "framework/gui/shell/App.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {

// The popup's frame: presses inside it go nowhere, so its grid never takes
// the focus (or the mouse) from the field being typed into; motion and
// releases go on to the handler's mouse hook.
class AutoCompletePopup : public EscapeReportingFrame {
public:
    explicit AutoCompletePopup(wxWindow* parent)
        : EscapeReportingFrame(parent, wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR) {}

protected:
    int filterMouseEvent(wxMouseEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
            type == wxEVT_MIDDLE_DOWN)
            return 1;
        return -1;
    }
};

}  // namespace

AutoCompleteHandler::AutoCompleteHandler(wxWindow* textWindow, wxWindow* popupParent)
    : m_textWindow(textWindow), m_popupParent(popupParent ? popupParent : textWindow) {
    if (m_textWindow) m_font = m_textWindow->GetFont();
    m_sort.setSourceModel(&m_list.list());
    m_sort.setSort(0, SortAscending);
}

AutoCompleteHandler::~AutoCompleteHandler() {
    unregisterHook();
    close();
    if (popupAlive()) {
        m_grid->setModel(nullptr);
        m_popup->Destroy();
    }
}

void AutoCompleteHandler::setModel(Model* model) {
    close();
    m_model = model;
}

void AutoCompleteHandler::setRenderer(IGridCellRenderer* renderer) {
    close();
    m_renderer = renderer;
}

void AutoCompleteHandler::setExclusion(std::function<bool(const ModelIndex&)> exclude) {
    m_list.exclude = std::move(exclude);
}

void AutoCompleteHandler::setMatcher(std::function<bool(const String&, const ModelIndex&)> matcher) {
    if (!matcher) {
        m_list.matcher = nullptr;
        return;
    }
    // The list hands over the lower-cased text; the owner's matcher gets it
    // as typed.
    m_list.matcher = [this, matcher = std::move(matcher)](const ModelIndex& index, const String&) {
        return matcher(m_typed, index);
    };
}

// ---- the popup -----------------------------------------------------------------------------

bool AutoCompleteHandler::popupAlive() {
    // The popup goes with its parent window: the grid went with it.
    if (!m_popup) m_grid = nullptr;
    return m_grid != nullptr;
}

ModelGrid* AutoCompleteHandler::grid() {
    if (!popupAlive()) createPopup();
    return m_grid;
}

void AutoCompleteHandler::createPopup() {
    auto* popup = new AutoCompletePopup(m_popupParent);
    m_popup = popup;
    m_grid = new ModelGrid(popup, long(0x80200000));
    m_grid->setSelectionUnit(1);
    m_grid->setStretchColumn(0);
    m_grid->setModel(&m_sort);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 0);
    popup->SetSizerAndFit(sizer);
    popup->closed.connect([this] { onPopupClosed(); }, this);
    popup->escaped = [this] { escaped(); };
    m_grid->SetFont(m_font);
}

void AutoCompleteHandler::onPopupClosed() {
    unregisterHook();
    m_shown = false;
    m_rowUnderMouse = -1;
}

bool AutoCompleteHandler::isShown() const { return m_popup && m_popup->IsShown(); }

void AutoCompleteHandler::close() {
    if (TransientFrame* popup = m_popup.get(); popup && popup->IsShown()) popup->Hide();
    unregisterHook();
    m_shown = false;
    m_rowUnderMouse = -1;
}

// ---- filtering -------------------------------------------------------------------------------

void AutoCompleteHandler::show(const String& typed, const wxRect& anchor, int context) {
    if (m_busy) return;
    if (!popupAlive()) createPopup();
    m_typed = typed;
    m_anchor = anchor;
    m_context = context;
    Model* source = m_model.get();
    const String lowered = typed.Lower();
    if (!source || !m_list.build(source, lowered)) {
        close();
        return;
    }
    m_current = ModelIndex();
    const int rows = m_sort.rowCount(vorn::rootIndex());
    if (rows == 0) {
        close();
        return;
    }
    if (m_renderer) m_grid->setDefaultRenderer(m_renderer.get(), true);
    m_grid->SetFont(m_font);
    {
        m_busy = true;
        m_grid->onModelReset();
        if (m_grid->selection().isEmpty() && m_autoSelect) selectRow(0);
        m_busy = false;
    }
    GridAxis* axis = m_grid->rowAxis();
    const int rowHeight = int(axis->size(0)) + axis->lineWidth();
    const int height = std::min(rows, m_maxVisibleRows) * rowHeight + 2;
    m_popup->SetSize(anchor.x, anchor.GetBottom() + 1, anchor.width, height);
    m_popup->Layout();
    if (m_autoSelect) preselect(lowered);
    registerHook();
    m_popup->Show();
    m_grid->SetCursor(*wxSTANDARD_CURSOR);
    m_shown = true;
}

void AutoCompleteHandler::refresh() {
    if (isShown()) show(m_typed, m_anchor, m_context);
}

void AutoCompleteHandler::preselect(const String& lowered) {
    const int rows = m_sort.rowCount(vorn::rootIndex());
    const int current = m_grid->selection().isEmpty() ? -1 : m_grid->selection().front().row();
    const int best = m_list.chooseBest(m_sort, lowered, current < rows ? current : -1);
    if (best >= 0) selectRow(best);
}

void AutoCompleteHandler::selectRow(int row) {
    ModelSelection selection(m_sort.index(row, 0, vorn::rootIndex()));
    m_grid->setSelection(selection);
    m_grid->ensureVisible(row, 0);
    m_current = m_grid->toRoot(m_sort.index(row, 0, vorn::rootIndex()));
}

ModelIndex AutoCompleteHandler::currentIndex() const {
    if (!m_popup || !m_grid || m_grid->selection().isEmpty()) return ModelIndex();
    return m_grid->toRoot(m_grid->selection().front());
}

// ---- keys ------------------------------------------------------------------------------------

void AutoCompleteHandler::moveSelection(int step) {
    const int rows = m_sort.rowCount(vorn::rootIndex());
    if (rows <= 0) return;
    int row;
    if (m_grid->selection().isEmpty())
        row = step < 0 ? rows - 1 : 0;
    else
        row = std::clamp(m_grid->selection().front().row() + step, 0, rows - 1);
    selectRow(row);
    selectionMoved();
}

bool AutoCompleteHandler::onKeyDown(wxKeyEvent& event) {
    if (!isShown()) {
        event.Skip();
        return false;
    }
    switch (event.GetKeyCode()) {
    case WXK_UP: moveSelection(-1); return true;
    case WXK_DOWN: moveSelection(+1); return true;
    case WXK_PAGEUP: moveSelection(-10); return true;
    case WXK_PAGEDOWN: moveSelection(+10); return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_TAB: accept(); return true;
    case WXK_ESCAPE:
    case WXK_CANCEL: close(); return true;
    default: event.Skip(); return false;
    }
}

void AutoCompleteHandler::accept() {
    GuardedPtr<AutoCompleteHandler> self(this);
    chosen(currentIndex());
    if (self) close();
}

void AutoCompleteHandler::scrollLines(int lines) {
    if (!popupAlive()) return;
    int x = 0, y = 0;
    m_grid->scrollPosition(x, y);
    m_grid->scrollTo(x, y + lines * int(m_grid->rowAxis()->defaultSize()));
}

void AutoCompleteHandler::refreshGrid() {
    if (popupAlive()) m_grid->refresh();
}

// ---- the mouse anywhere while shown --------------------------------------------------------

void AutoCompleteHandler::registerHook() {
    if (m_hooked) return;
    if (App* app = App::instancePointer()) {
        app->addListener({this, &AutoCompleteHandler::mouseHook});
        m_hooked = true;
    }
}

void AutoCompleteHandler::unregisterHook() {
    if (!m_hooked) return;
    if (App* app = App::instancePointer()) app->removeListener({this, &AutoCompleteHandler::mouseHook});
    m_hooked = false;
}

int AutoCompleteHandler::mouseHook(void* context, wxEvent& event) {
    return static_cast<AutoCompleteHandler*>(context)->onMouse(event);
}

int AutoCompleteHandler::onMouse(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_MOTION && type != wxEVT_LEFT_UP) return -1;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    TransientFrame* popup = m_popup.get();
    if (!window || !popupAlive()) return -1;
    const wxPoint screen = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
    if (popup->GetScreenRect().Contains(screen)) {
        const wxPoint p = m_grid->viewport()->ScreenToClient(screen);
        const ModelIndex index = m_grid->indexAtClientPoint(p.x, p.y);
        if (!index.isInvalid() && index.row() >= 0) {
            m_rowUnderMouse = index.row();
            if (m_grid->selection().isEmpty() || m_grid->selection().front().row() != index.row())
                selectRow(index.row());
        }
    }
    if (type == wxEVT_LEFT_UP) {
        GuardedPtr<AutoCompleteHandler> self(this);
        if (m_rowUnderMouse >= 0 && m_rowUnderMouse < m_sort.rowCount(vorn::rootIndex()))
            chosen(m_grid->toRoot(m_sort.index(m_rowUnderMouse, 0, vorn::rootIndex())));
        if (self) close();
    }
    return -1;
}

}  // namespace vorn::gui::wx
