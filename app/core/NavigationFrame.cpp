/*
 * Runs a pop-up with two grids, tool windows on the left and work pages on the right. An
 * application-wide filter sees key, mouse, activation and focus events and turns them into step,
 * switchList, activateAndClose or closeOnce; the page grid's own activation leads to the same
 * jump. Both the jump and the cancel end in closeOnce, whose m_closing flag keeps the events set
 * off by closing from acting again. The constructor registers the filter and the focus handler
 * with the application object, and the destructor has to take both back.
 */
#include "app/core/NavigationFrame.h"

#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/shell/App.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/sizer.h>

#include <algorithm>

namespace gw = vorn::gui::wx;
using vorn::ModelSelection;

namespace {

// Serves both as the grids' default column width and as the unit pageListMinimumWidth rounds to,
// so the two stay in step.
constexpr int kColumnWidth = 120;
constexpr int kThemeButtonFace = 15;

gw::ModelGrid* makeList(wxWindow* parent) {
    auto* list = new gw::ModelGrid(parent, wxVSCROLL | wxHSCROLL);
    list->SetBackgroundColour(gw::themeColour(kThemeButtonFace));
    list->columnAxis()->setDefaultSize(float(kColumnWidth));
    list->setAutoRowHeight(true);
    list->SetMinSize(wxSize(kColumnWidth, -1));
    return list;
}

// Falls back to display 0 when there is no top window or it lies on no display: wxNOT_FOUND is -1
// and would turn into a huge index in the cast to unsigned.
int workAreaWidth() {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    int display = top ? wxDisplay::GetFromWindow(top) : wxNOT_FOUND;
    if (display == wxNOT_FOUND) display = 0;
    return wxDisplay(static_cast<unsigned>(display)).GetClientArea().width;
}

}  // namespace

NavigationFrame::NavigationFrame(wxWindow* mainFrame, vorn::WorkspaceDockArea* dockArea,
                                 vorn::MainDocumentPanel* documentArea, wxWindow* focus)
    : gw::Frame(mainFrame, vorn::tr("Navigate"),
                wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT) {
    // The window is its page list's renderer, which the grid does not own:
    // a count of its own keeps any passing reference from deleting it.
    addRef();
    m_toolModel.setDockArea(dockArea);
    m_pageModel.setDocumentArea(documentArea);
    SetBackgroundColour(gw::themeColour(kThemeButtonFace));

    auto* caption = new gw::Label(this, vorn::tr("Tool Windows"));
    wxFont bold = GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    caption->SetFont(bold);
    m_toolList = makeList(this);
    m_toolList->setModel(&m_toolModel);
    m_pageList = makeList(this);
    m_pageList->setDefaultRenderer(this, false);
    m_pageList->setModel(&m_pageModel);
    // The caption takes the height of one default row, as the page list starts with a row of tab
    // titles where the tool list has none.
    caption->SetMinSize(wxSize(-1, int(m_toolList->rowAxis()->defaultSize())));

    auto* tools = new wxBoxSizer(wxVERTICAL);
    tools->Add(caption, 0, wxEXPAND);
    tools->Add(m_toolList, 1, wxEXPAND);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(tools, 0, wxEXPAND | wxALL, 5);
    all->Add(m_pageList, 1, wxEXPAND | wxALL, 5);
    m_pageList->SetMinSize(
        wxSize(pageListMinimumWidth(workAreaWidth(), m_pageModel.columnCount(vorn::rootIndex())), -1));
    SetSizerAndFit(all);
    SetSize(GetMinSize().x, 320);

    // Without an application object neither the filter nor the focus handler is in place, and
    // m_followFocus stays false, so activateAndClose has nothing to disconnect.
    if (gw::App* app = gw::App::instancePointer()) {
        app->addListener(gw::App::Listener{this, &NavigationFrame::filterThunk});
        app->focusChanged.connect([this](wxWindow* previous, wxWindow* current) { onFocusChanged(previous, current); },
                                  static_cast<vorn::GuardedObject*>(this));
        m_followFocus = true;
    }
    m_pageList->selectionChanged.connect([this](ModelSelection& selection) { onPageListCurrentChanged(selection); },
                                         static_cast<vorn::GuardedObject*>(this));
    m_pageList->activated.connect([this](vorn::ModelIndex) { activateAndClose(); },
                                  static_cast<vorn::GuardedObject*>(this));

    // The window that had the focus decides where the selection starts: the tool windows are
    // searched first, then the pages. If neither model knows it, nothing is selected here and
    // m_initialFocus stays null, which Show tests for.
    const int tool = m_toolModel.indexOfWindow(focus);
    const auto [pageColumn, pageRow] = m_pageModel.indexOfWindow(focus);
    if (tool >= 0) {
        setCurrent(m_toolList, tool, 0);
        m_initialFocus = m_toolList;
    } else if (pageColumn >= 0) {
        setCurrent(m_pageList, pageRow, pageColumn);
        m_initialFocus = m_pageList;
    }
    if (m_initialFocus) m_initialFocus->SetFocus();
}

bool NavigationFrame::Show(bool show) {
    const bool changed = gw::Frame::Show(show);
    if (show && m_initialFocus) m_initialFocus->SetFocus();
    return changed;
}

NavigationFrame::~NavigationFrame() {
    if (gw::App* app = gw::App::instancePointer()) {
        // Names the same context and function as the registration did. Left in place, the entry
        // would have the application call filterThunk with a pointer to a destroyed window.
        app->removeListener(gw::App::Listener{this, &NavigationFrame::filterThunk});
        app->focusChanged.disconnect(static_cast<vorn::GuardedObject*>(this));
    }
    // The grids go with the window's children; they watch the models by
    // guarded pointer, so the order does not matter.
    DestroyChildren();
}

NavigationFrame* NavigationFrame::open(wxWindow* mainFrame, vorn::WorkspaceDockArea* dockArea,
                                       vorn::MainDocumentPanel* documentArea, wxWindow* focus) {
    auto* frame = new NavigationFrame(mainFrame, dockArea, documentArea, focus);
    frame->Show();
    // Has to follow Show, because step chooses its list by the keyboard focus, and Show is what
    // gives that to the initial list.
    frame->step(1);
    return frame;
}

int NavigationFrame::pageListMinimumWidth(int workAreaWidth, int columns) {
    // A work area of 1920 leaves 1890, rounded down to 1800, or 15 columns; with 5 tabs the result
    // is 600. With no tabs, or a very narrow screen, the last line still gives one column of 120.
    const int usable = workAreaWidth - 30;
    int m = usable - usable % kColumnWidth;
    m = std::min(m, columns * kColumnWidth);
    return std::max(kColumnWidth, m);
}

std::pair<int, int> NavigationFrame::currentCell(gw::ModelGrid* list) {
    if (!list || list->selection().isEmpty()) return {-1, -1};
    const vorn::ModelIndex first = list->selection().front();
    return {first.row(), first.column()};
}

void NavigationFrame::setCurrent(gw::ModelGrid* list, int row, int column) {
    vorn::Model* model = list->model();
    if (!model) return;
    // A cell the model does not have leaves the selection as it was, so callers may ask for row 0
    // of an empty list.
    const vorn::ModelIndex index = model->index(row, column, vorn::rootIndex());
    if (index.isInvalid()) return;
    ModelSelection single;
    single.setCurrent(index);
    list->setSelection(single);
    list->scrollToCurrent();
}

bool NavigationFrame::focusInToolList() const { return vorn::windowIsOrIsIn(wxWindow::FindFocus(), m_toolList); }

bool NavigationFrame::focusInside() const {
    return vorn::windowIsOrIsIn(wxWindow::FindFocus(), const_cast<NavigationFrame*>(this));
}

void NavigationFrame::step(int delta) {
    if (focusInToolList()) {
        if (!m_toolList->selection().isEmpty()) {
            m_toolList->moveCurrent(0, delta);
        } else {
            // With nothing selected yet, a step forward starts at the first row and a step back at
            // the last.
            const int rows = m_toolModel.rowCount(vorn::rootIndex());
            if (rows > 0) setCurrent(m_toolList, delta >= 0 ? 0 : rows - 1, 0);
        }
        m_toolList->scrollToCurrent();
        return;
    }
    const auto [row, column] = currentCell(m_pageList);
    if (column < 0) {
        // For a step back into an empty first column, the count less one would be -1; the maximum
        // keeps the row at 0.
        setCurrent(m_pageList, delta >= 0 ? 0 : std::max(m_pageModel.itemCount(0) - 1, 0), 0);
        return;
    }
    const int n = m_pageModel.itemCount(column);
    if (n <= 0) return;
    // Wraps at both ends: with n = 4, row 3 and a step of 1 give 0, and row 0 with a step of -1
    // gives (-1 + 4) % 4 = 3. The added n is needed because % keeps a negative sign in C++.
    const int next = ((row + delta) % n + n) % n;
    setCurrent(m_pageList, next, column);
}

// A list that already has a selection keeps it, so the user comes back to the same item; only a
// list without one starts at its first cell.
void NavigationFrame::switchList() {
    if (focusInToolList()) {
        m_pageList->SetFocus();
        if (m_pageList->selection().isEmpty()) setCurrent(m_pageList, 0, 0);
    } else {
        m_toolList->SetFocus();
        if (m_toolList->selection().isEmpty()) setCurrent(m_toolList, 0, 0);
    }
}

void NavigationFrame::activateAndClose() {
    if (m_closing) return;
    // The jump itself moves the focus out of this window. Disconnecting first keeps onFocusChanged
    // from treating that move as a reason to close.
    if (m_followFocus) {
        if (gw::App* app = gw::App::instancePointer()) app->focusChanged.disconnect(static_cast<vorn::GuardedObject*>(this));
        m_followFocus = false;
    }
    // The jump is made only while the focus is still in this window; otherwise the call just
    // closes it.
    if (focusInside()) {
        if (focusInToolList()) {
            const int row = currentCell(m_toolList).first;
            const auto& tools = m_toolModel.entries();
            if (row >= 0 && row < int(tools.size())) {
                wxWindow* window = tools[std::size_t(row)]->window();
                if (window) window->SetFocus();
                if (vorn::WorkspaceDockArea* area = m_toolModel.dockArea(); area && window)
                    area->showDockedWindow(window, true);
            }
        } else if (const auto [row, column] = currentCell(m_pageList); column >= 0) {
            // A column of the page list is a tab, so its number serves as the tab index. The tab
            // is selected even when the current cell holds no item; an item with a window then
            // brings that forward, and its view too if it has one.
            if (vorn::MainDocumentPanel* documents = m_pageModel.documentArea()) documents->selectTabIndex(column);
            if (const vorn::NavigationEntry* item = m_pageModel.itemAt(row, column); item && item->window) {
                item->window->bringToFront();
                if (item->info) {
                    item->window->activateInfo(item->info.get());
                    // The user jumped to the view to work in it.
                    item->info->focus();
                }
            }
        }
    }
    closeOnce();
}

void NavigationFrame::closeOnce() {
    if (m_closing) return;
    // Set before Close, because closing deactivates the window and moves the focus, and those
    // events would lead straight back here.
    m_closing = true;
    Close(false);
}

// The application's listener holds a plain function and a context pointer; the context is the
// frame that registered itself in the constructor.
int NavigationFrame::filterThunk(void* context, wxEvent& event) {
    return static_cast<NavigationFrame*>(context)->filterEvent(event);
}

int NavigationFrame::filterEvent(wxEvent& event) {
    if (m_closing) return -1;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_UP) {
        // Only the release of Ctrl makes the choice; any other key going up passes through
        // untouched.
        if (static_cast<wxKeyEvent&>(event).GetKeyCode() != WXK_CONTROL) return -1;
        activateAndClose();
        return 1;
    }
    if (type == wxEVT_KEY_DOWN) {
        auto& key = static_cast<wxKeyEvent&>(event);
        switch (key.GetKeyCode()) {
            case WXK_ESCAPE: closeOnce(); return -1;
            case WXK_RETURN:
            case WXK_NUMPAD_ENTER: activateAndClose(); return -1;
            case WXK_TAB:
                // Consumed in both cases, so that the focused grid does not act on the same Tab as
                // well.
                if (key.AltDown())
                    switchList();
                else
                    step(key.ShiftDown() ? -1 : 1);
                return 1;
            case WXK_LEFT:
                // Left changes lists only from the first column; from column 2 it goes on to the
                // grid, which moves within the pages. With no selection the column is -1, and the
                // key goes on too.
                if (!focusInToolList() && currentCell(m_pageList).second == 0) {
                    switchList();
                    return 1;
                }
                return -1;
            case WXK_RIGHT:
                if (focusInToolList()) {
                    switchList();
                    return 1;
                }
                return -1;
            default: return -1;
        }
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN) {
        if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow)) {
            // The event's position is relative to the window that was clicked, so it is turned
            // into screen coordinates before the comparison with this window's rectangle. The
            // click goes on to its target either way.
            const wxPoint screen = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
            if (!GetScreenRect().Contains(screen)) closeOnce();
        }
        return -1;
    }
    // Only this window's own deactivation: showing it deactivates the frame
    // under it.
    if (type == wxEVT_ACTIVATE) {
        if (event.GetEventObject() == this && !static_cast<wxActivateEvent&>(event).GetActive()) closeOnce();
        return -1;
    }
    if (type == wxEVT_SET_FOCUS) {
        if (auto* window = wxDynamicCast(event.GetEventObject(), wxWindow); window && !vorn::windowIsOrIsIn(window, this))
            closeOnce();
        return -1;
    }
    return -1;
}

// Remembers the row the user chose while the selection crosses shorter columns. From row 5 into a
// column of 3 items, the wanted row 5 is cut to 2; moving on to a column of 8 arrives with row 2,
// equal to m_lastRow, and goes back to 5. A row that differs from m_lastRow is a new choice and
// replaces both values. An empty column gives row -1, and the selection is left alone.
void NavigationFrame::onPageListCurrentChanged(const ModelSelection& selection) {
    if (selection.isEmpty()) return;
    const vorn::ModelIndex first = selection.front();
    const int b = first.row(), c = first.column();
    int wanted;
    if (b == m_lastRow) {
        wanted = m_preferredRow;
    } else {
        m_lastRow = m_preferredRow = b;
        wanted = b;
    }
    const int count = m_pageModel.itemCount(c);
    const int row = wanted < count ? wanted : count - 1;
    if (row >= 0 && row != b) {
        // Has to come before setCurrent, which changes the selection and so leads back into this
        // method: the corrected row must already count as the last one, or it would overwrite the
        // preferred row.
        m_lastRow = row;
        setCurrent(m_pageList, row, c);
    }
}

void NavigationFrame::onFocusChanged(wxWindow*, wxWindow* current) {
    // A focus leaving for another top-level window names no window (the
    // pop-up's own showing reports that, often late); where it went is told
    // by that window's own focus event.
    if (current && !vorn::windowIsOrIsIn(current, this)) closeOnce();
}

void NavigationFrame::render(gw::GridCellRenderInfo& info) {
    // Set before the base class draws, as the cell is drawn from this structure.
    if (info.row == 0) info.bold = 1;
    gw::BasicGridCellRenderer::render(info);
}
