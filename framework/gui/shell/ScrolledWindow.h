#pragma once
// The framework's scrolled panel: a wxScrolled panel that scrolls a child
// target window and can keep its scroll bars hidden. The toolkit draws the
// bars for now.

#include "framework/core/GuardedPtr.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

namespace vorn::gui::wx {

class ScrolledWindow : public wxScrolled<wxPanel>, public GuardedObject {
public:
    ScrolledWindow(wxWindow* parent, long style, const wxString& name = wxS("panel"));
    ~ScrolledWindow() override;

    // The child whose content scrolls; the panel keeps the bars.
    void setScrollTarget(wxWindow* target);
    wxWindow* scrollTarget() const { return GetTargetWindow(); }

    void setHideAllScrollBars(bool hide);
    void setHideHorizontalScrollBar(bool hide);
    bool hidesAllScrollBars() const { return m_hideAll; }
    bool hidesHorizontalScrollBar() const { return m_hideHorizontal; }

protected:
    // Applies the hide options again (the toolkit may have shown a bar).
    void applyScrollBarPolicy();

private:
    bool m_hideAll = false;
    bool m_hideHorizontal = false;
};

}  // namespace vorn::gui::wx
