#include "framework/gui/controls/LabelWrapper.h"

#include <wx/window.h>

#include <cwctype>

namespace vorn::gui::wx {

namespace {

bool isWordCharacter(wxUniChar c) { return std::iswalnum(static_cast<wint_t>(c.GetValue())) != 0; }

bool isBlank(wxUniChar c) { return c == 0x200B || std::iswspace(static_cast<wint_t>(c.GetValue())) != 0; }

}  // namespace

wxString LabelWrapper::wrap(const wxWindow* window, const wxString& text, int width) {
    m_result.clear();
    m_breakPending = false;
    const std::wstring chars = text.ToStdWstring();
    std::wstring line;
    std::size_t breakAt = std::wstring::npos;  // index into line: a break lies before it
    bool hasPrevious = false;
    wchar_t previous = 0;
    std::size_t i = 0;
    for (;;) {
        if (m_breakPending) {
            m_result += L'\n';
            line.clear();
            breakAt = std::wstring::npos;
            hasPrevious = false;
            m_breakPending = false;
        }
        if (i >= chars.size() || chars[i] == L'\n') {
            m_result += line;
            if (i >= chars.size()) return m_result;
            m_breakPending = true;
            ++i;
            continue;
        }
        const wchar_t c = chars[i];
        if (hasPrevious) {
            const bool breaks = isBlank(c) || !isWordCharacter(c) || !isWordCharacter(previous);
            if (breaks) breakAt = line.size();
        }
        line += c;
        previous = c;
        hasPrevious = true;
        ++i;
        if (width >= 0 && breakAt != std::wstring::npos && breakAt > 0) {
            const int lineWidth = window->GetTextExtent(wxString(line)).GetWidth();
            if (lineWidth > width) {
                m_result += wxString(line.substr(0, breakAt));
                m_breakPending = true;
                // The next line starts again at the break's character.
                i -= line.size() - breakAt;
            }
        }
    }
}

}  // namespace vorn::gui::wx
