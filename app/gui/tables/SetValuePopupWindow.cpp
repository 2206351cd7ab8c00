#include "app/gui/tables/SetValuePopupWindow.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/SetValueLayout.h"
#include "ecu/definition/Var.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace gw = vorn::gui::wx;

SetValuePopupWindow::SetValuePopupWindow(wxWindow* parent, wxWindow* gridWindow, vorn::GuardedObject* targetView,
                                         IMetaObjectModel* model, const WeightedSelection& selection,
                                         const vorn::String& initialText, const vorn::String& caption)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxBORDER_SIMPLE | wxFRAME_FLOAT_ON_PARENT, "frame"),
      m_gridWindow(gridWindow),
      m_targetView(targetView),
      m_model(model),
      m_selection(selection) {
    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_caption = new wxStaticText(panel, wxID_ANY, wxString(caption));
    m_caption->SetFont(m_caption->GetFont().Bold());
    // The toolkit measures the label with its new font only once shown: the
    // bold text's own extent is its least width.
    m_caption->SetMinSize(wxSize(m_caption->GetTextExtent(wxString(caption)).x + 2, -1));
    column->Add(m_caption, 0, wxALL, 5);
    m_description = new wxStaticText(panel, wxID_ANY, wxString(set_value::selectionDescription(model, selection)));
    column->Add(m_description, 0, wxALL, 5);
    m_edit = new gw::TextEdit(panel, initialText, wxTE_PROCESS_ENTER);
    column->Add(m_edit, 0, wxALL | wxEXPAND, 5);
    panel->SetSizerAndFit(column);
    // The frame takes the panel's whole size: shown as a tool window it
    // would otherwise keep a default width that cuts the caption.
    auto* frame = new wxBoxSizer(wxVERTICAL);
    frame->Add(panel, 1, wxEXPAND);
    SetSizer(frame);
    SetMinClientSize(panel->GetSize());
    SetClientSize(panel->GetSize());
    m_edit->enterPressed.connect([this](const vorn::String&) { commit(); }, this);
    // The size shown may differ from the one fitted before showing.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_placed) applyPlacement();
    });
}

SetValuePopupWindow::~SetValuePopupWindow() = default;

void SetValuePopupWindow::popup() {
    Show();
    Raise();
    m_edit->SetFocus();
    // The initial text is what the user began typing (the key that opened
    // the popup): the caret goes after it, so the next key adds to it. The
    // toolkit selects an entry's text when it is given the focus, so this
    // comes after.
    m_edit->SetInsertionPointEnd();
    m_filter = std::make_unique<gw::AppEventFilter>([this](wxEvent& event) { return filterEvent(event); });
}

void SetValuePopupWindow::placeNear(const wxRect& cells) {
    m_cells = cells;
    m_placed = true;
    applyPlacement();
}

void SetValuePopupWindow::applyPlacement() {
    const wxRect& cells = m_cells;
    const wxPoint centre(cells.x + cells.width / 2, cells.y + cells.height / 2);
    const int index = wxDisplay::GetFromPoint(centre);
    const wxRect area = wxDisplay(unsigned(index == wxNOT_FOUND ? 0 : index)).GetClientArea();
    const wxSize size = GetSize();
    const set_value::ScreenRect placed =
        set_value::placeNear({cells.x, cells.y, cells.width, cells.height},
                             {area.x, area.y, area.width, area.height}, size.x, size.y);
    SetPosition(wxPoint(placed.x, placed.y));
}

void SetValuePopupWindow::commit() {
    if (m_closing) return;
    const vorn::String text = m_edit->text();
    IMetaObjectModel* model = m_model.get();
    if (m_targetView.get() && model && !text.IsEmpty()) {
        vorncom::Var value;
        model->textToReal(value, text);
        // A text the object cannot read writes nothing.
        if (value.isDefined()) {
            if (auto* proxy = dynamic_cast<AbstractMetaObjectModelProxy*>(model)) {
                proxy->setSelectionValue(m_selection, value);
            } else {
                vorn::BatchScope<vorncom::ICalibration> batch(model->calibration());
                model->setWeighted(m_selection.cellWeights(), value);
            }
        }
    }
    close();
}

void SetValuePopupWindow::close() {
    if (m_closing) return;
    m_closing = true;
    m_filter.reset();
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; top && top != this) top->Raise();
    if (m_targetView.get())
        if (wxWindow* grid = m_gridWindow.get()) grid->SetFocus();
    Hide();
    Destroy();
}

namespace {

// A key that types into the value (or ends it) rather than a shortcut.
bool typesIntoValue(const wxKeyEvent& key) {
    if (key.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_META)) return false;
    const int code = key.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_BACK) return true;
    if ((code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) || code == WXK_NUMPAD_DECIMAL ||
        code == WXK_NUMPAD_SUBTRACT || code == WXK_NUMPAD_ADD || code == WXK_DECIMAL || code == WXK_SUBTRACT ||
        code == WXK_ADD)
        return true;
    const wxChar c = key.GetUnicodeKey();
    return c != WXK_NONE && c >= 32 && c != 127;
}

}  // namespace

int SetValuePopupWindow::filterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN) {
        if (event.GetEventObject() != m_edit) close();
        return -1;
    }
    if ((type == wxEVT_KEY_DOWN || type == wxEVT_CHAR_HOOK) &&
        static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
        close();
        return 1;
    }
    // Until the display server hands the keyboard to the edit, keys still
    // go to the window that had it (the grid, which would open another
    // popup, or step its cells on "-"). They belong to the value, in the
    // order typed: the key press is let through unhandled so that the
    // toolkit makes its character, and the character goes into the edit.
    if (event.GetEventObject() != m_edit && (type == wxEVT_KEY_DOWN || type == wxEVT_CHAR)) {
        auto& key = static_cast<wxKeyEvent&>(event);
        if (!typesIntoValue(key)) return -1;
        if (type == wxEVT_KEY_DOWN) return 0;
        typeIntoEdit(key);
        return 1;
    }
    return -1;
}

void SetValuePopupWindow::typeIntoEdit(const wxKeyEvent& key) {
    const int code = key.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) {
        commit();
        return;
    }
    long from = 0, to = 0;
    m_edit->GetSelection(&from, &to);
    if (code == WXK_BACK) {
        if (from == to && from > 0) --from;
        if (from != to) m_edit->Remove(from, to);
        return;
    }
    wxChar c = key.GetUnicodeKey();
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) c = wxChar(L'0' + (code - WXK_NUMPAD0));
    if (c == WXK_NONE || c < 32) return;
    // As typing into the edit would: a selection is replaced.
    m_edit->WriteText(wxString(c));
}
