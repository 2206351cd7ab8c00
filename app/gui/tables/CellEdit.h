#pragma once
// The in-cell text editor the older cell grid opens over a cell: a panel in
// the window background colour holding one borderless text edit, placed a
// fixed 7 pixels below the centre of the room left above and below it, so
// the text sits where the cell's text stood. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

namespace vorn::gui::wx {
class TextEdit;
}

class CellEdit : public vorn::gui::wx::Panel {
public:
    // style: the text edit's style (wxBORDER_NONE, with wxTE_CENTRE for a
    // grid whose columns are centred); rect in the parent's coordinates.
    CellEdit(wxWindow* parent, const vorn::String& text, long style, const wxRect& rect);
    ~CellEdit() override;

    vorn::gui::wx::TextEdit* edit() const { return m_edit; }
    // The edit takes the font too, and the layout is run again.
    bool SetFont(const wxFont& font) override;

private:
    vorn::gui::wx::TextEdit* m_edit = nullptr;
};
