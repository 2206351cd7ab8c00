#pragma once
// Wraps a label's text to a width in pixels, breaking only between runs of
// letters and digits, so a long path breaks at its separators and never
// inside a folder name.

#include <wx/string.h>

class wxWindow;

namespace vorn::gui::wx {

class LabelWrapper {
public:
    // The text with newlines inserted where a line would be wider than width
    // in the window's font; a negative width keeps only the text's own breaks.
    wxString wrap(const wxWindow* window, const wxString& text, int width);

private:
    wxString m_result;
    bool m_breakPending = false;
};

}  // namespace vorn::gui::wx
