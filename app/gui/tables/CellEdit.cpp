/*
 * Lays out a panel over a cell with one text edit in it and keeps the edit's font in step with the
 * panel's.
 */
#include "app/gui/tables/CellEdit.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/sizer.h>

namespace {

constexpr int kCellEditOffset = 7;

}  // namespace

CellEdit::CellEdit(wxWindow* parent, const vorn::String& text, long style, const wxRect& rect)
    : vorn::gui::wx::Panel(parent, wxString("CellEdit"), wxBORDER_NONE) {
    SetSize(rect, wxSIZE_AUTO);
    SetBackgroundColour(vorn::gui::wx::themeColour(5));
    m_edit = new vorn::gui::wx::TextEdit(this, text, style);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The two stretch spacers share the spare height: a panel 40 high with an edit 19 high leaves
    // 14, so the edit starts at 7 + 7 = 14.
    column->AddStretchSpacer(1);
    column->AddSpacer(kCellEditOffset);
    column->Add(m_edit, 0, wxEXPAND);
    column->AddStretchSpacer(1);
    SetSizer(column);
    Layout();
}

CellEdit::~CellEdit() = default;

bool CellEdit::SetFont(const wxFont& font) {
    const bool changed = vorn::gui::wx::Panel::SetFont(font);
    if (m_edit) m_edit->SetFont(font);
    if (GetSizer()) GetSizer()->Layout();
    return changed;
}
