#pragma once
// A command link: a large flat button with an icon, a title line, optional
// note lines and an optional further line, drawn through the canvas with
// anti-aliased plates for hover and focus. The fonts come from the system
// GUI font (GTK has no visual-style text classes).
#include "framework/core/String.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/Canvas.h"

#include <wx/font.h>

#include <vector>

namespace vorn::gui::wx {

struct TaskButtonRecord {
    Icon icon;
    String label;
    String note;
    String extra;
};

class TaskButton : public Button {
public:
    TaskButton(wxWindow* parent, wxWindowID id, const TaskButtonRecord& task);

    // The icon, label and note as given.
    const TaskButtonRecord& task() const { return m_task; }

    const wxFont& labelFont() const { return m_labelFont; }
    const wxFont& noteFont() const { return m_noteFont; }
    const wxFont& extraFont() const { return m_extraFont; }
    const std::vector<String>& noteLines() const { return m_noteLines; }
    int noteLineHeight() const { return m_noteLineHeight; }
    bool isPointerOver() const { return m_pointerOver; }
    Canvas& canvas() { return m_canvas; }

    // Draws the button into a bitmap of its size, as the canvas does.
    void draw(wxBitmap& bitmap);

    // The plate colours of the light theme: border, fill top and bottom,
    // inner line top and bottom.
    struct Plate {
        wxColour border, fillTop, fillBottom, lineTop, lineBottom;
    };
    static Plate lightPlate(bool hover, bool focused);

private:
    void onMouse(wxMouseEvent& event);
    void onFocus(wxFocusEvent& event);
    wxSize computeSize();

    wxFont m_labelFont;
    wxFont m_noteFont;
    wxFont m_extraFont;
    wxColour m_labelColour;
    wxColour m_noteColour;
    wxColour m_extraColour;
    TaskButtonRecord m_task;
    Canvas m_canvas;
    bool m_pointerOver = false;
    bool m_focused = false;
    std::vector<String> m_noteLines;
    int m_noteLineHeight = 0;
};

}  // namespace vorn::gui::wx
