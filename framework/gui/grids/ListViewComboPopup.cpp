/*
 * A list box serving as a combo box's drop-down, which keeps the highlighted item apart from the
 * chosen value. Mouse movement and the arrow keys change only the highlight; a press or Enter
 * makes it the value. Release or Enter then closes the popup and emits the chosen signal, so
 * listeners find the new value already set.
 */
#include "framework/gui/grids/ListViewComboPopup.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"

#include <wx/renderer.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace vorn::gui::wx {

// The combo control calls this before Create, when no native list exists yet, so it touches only
// plain fields.
void ListViewComboPopup::Init() {
    m_value = -1;
    m_hot = -1;
}

bool ListViewComboPopup::Create(wxWindow* parent) {
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    const bool created =
        wxListBox::Create(parent, 1, wxPoint(0, 0), wxDefaultSize, 0, nullptr, wxLB_SINGLE, wxDefaultValidator, "listBox");
    // On failure neither colours nor handlers are set, as there is no window to carry them.
    if (!created) return false;
    if (App::hasColourTheme()) {
        SetBackgroundColour(themeColour(5));
        SetForegroundColour(themeColour(8));
    }
    Bind(wxEVT_MOTION, &ListViewComboPopup::onMotion, this);
    Bind(wxEVT_LEFT_DOWN, &ListViewComboPopup::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ListViewComboPopup::onLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &ListViewComboPopup::onKeyDown, this);
    return true;
}

// Reads the value, not the selection, so moving the highlight leaves the combo's text alone. An
// index the list no longer has gives an empty text.
wxString ListViewComboPopup::GetStringValue() const {
    if (m_value < 0 || m_value >= int(GetCount())) return wxString();
    return GetString(unsigned(m_value));
}

void ListViewComboPopup::SetStringValue(const wxString& value) {
    // The match is case-sensitive; a text not in the list clears both selection and value.
    const int n = FindString(value, true);
    if (n == wxNOT_FOUND)
        SetSelection(wxNOT_FOUND);
    else
        SetSelection(n);
    m_value = GetSelection();
}

namespace {

// The height GTK's list takes for its rows and its frame, as it draws them:
// the toolkit's best size counts a text line and four pixels a row and no
// frame, which left the last row half hidden.
int rowsHeight(wxListBox& list, int rows) {
    // 0 means the rows can't be measured, for lack of a widget, column or first row; the caller
    // then keeps the best size.
    if (!list.m_treeview || !list.m_widget) return 0;
    GtkTreeView* view = GTK_TREE_VIEW(list.m_treeview);
    GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0);
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    GtkTreeIter first;
    if (!column || !model || !gtk_tree_model_get_iter_first(model, &first)) return 0;
    // The cell size depends on the data loaded into the renderers, so the first row is loaded
    // before measuring. It stands for every row's height.
    gtk_tree_view_column_cell_set_cell_data(column, model, &first, FALSE, FALSE);
    int cell = 0;
    gtk_tree_view_column_cell_get_size(column, nullptr, nullptr, nullptr, nullptr, &cell);
    int separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view), "vertical-separator", &separator, nullptr);
    GtkStyleContext* frame = gtk_widget_get_style_context(list.m_widget);
    GtkBorder border{}, padding{};
    gtk_style_context_get_border(frame, gtk_style_context_get_state(frame), &border);
    gtk_style_context_get_padding(frame, gtk_style_context_get_state(frame), &padding);
    // Ten rows of 20 pixels with a separator of 2 and a 1-pixel border give 10 x 22 + 2 = 222,
    // without padding.
    return rows * (cell + separator) + border.top + border.bottom + padding.top + padding.bottom;
}

// Rows shown before the list scrolls.
constexpr unsigned kRowsShown = 10;

}  // namespace

wxSize ListViewComboPopup::GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) {
    (void)prefHeight;
    const wxSize best = GetBestSize();
    int height = best.y;
    if (const unsigned count = GetCount(); count > 0)
        if (const int rows = rowsHeight(*this, int(std::min(count, kRowsShown))); rows > 0) height = rows;
    // With 25 items the height is that of ten rows, unless maxHeight cuts it further; the width
    // never falls below minWidth.
    return wxSize(std::max(minWidth, best.x), std::min(height, maxHeight));
}

void ListViewComboPopup::setValue(int n) {
    if (n < 0 || n >= int(GetCount()))
        SetSelection(wxNOT_FOUND);
    else
        SetSelection(n);
    m_value = n < int(GetCount()) ? n : -1;
}

void ListViewComboPopup::onMotion(wxMouseEvent& event) {
    const int item = HitTest(event.GetPosition());
    // Over empty space the last highlight stays.
    if (item != wxNOT_FOUND) {
        SetSelection(item);
        m_hot = item;
    }
    event.Skip();
}

void ListViewComboPopup::onLeftDown(wxMouseEvent& event) {
    (void)event;
    // Takes the highlighted item, not the one at the event's position. Without a Skip, the native
    // list doesn't handle the press itself.
    setValue(m_hot);
}

void ListViewComboPopup::choose() {
    // Closing the popup may run handlers that destroy this object; the guard then keeps the signal
    // from being emitted on it.
    GuardedPtr<ListViewComboPopup> self(this);
    if (IsCreated()) Dismiss();
    if (self) chosen();
}

void ListViewComboPopup::onLeftUp(wxMouseEvent& event) {
    (void)event;
    choose();
}

void ListViewComboPopup::onKeyDown(wxKeyEvent& event) {
    // Combinations with modifier keys are left to the default handling.
    if (event.GetModifiers() != wxMOD_NONE) {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        setValue(m_hot);
        choose();
    } else if (key == WXK_UP || key == WXK_DOWN) {
        const int count = int(GetCount());
        if (count == 0) return;
        const int current = GetSelection();
        // Stops at the ends instead of wrapping. With nothing selected current is -1, so either
        // arrow goes to item 0.
        const int next = std::clamp(current + (key == WXK_UP ? -1 : 1), 0, count - 1);
        SetSelection(next);
        m_hot = next;
    } else {
        event.Skip();
    }
}

wxSize treeExpanderSize(wxWindow* window) {
    // 10 pixels at 100 percent, 15 at 150; fractions are cut off.
    const int side = 10 * dpiScalePercent(window) / 100;
    return wxSize(side, side);
}

void drawTreeExpander(wxWindow* window, wxDC& dc, const wxRect& rect, int flags) {
    wxRendererNative::Get().DrawTreeItemButton(window, dc, rect, flags);
}

void applyExplorerTheme(wxWindow* control) { (void)control; }

void refreshFrame(wxWindow* window) {
    if (window) window->Refresh();
}

}  // namespace vorn::gui::wx
