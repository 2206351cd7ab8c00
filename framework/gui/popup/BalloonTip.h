#pragma once
// A one-off hint beside a control: a balloon with an information icon, a
// title, a close button and a text, pointing at a spot below the control. It
// has no timer: it stays until its close button hides it, the application is
// deactivated, its keeper destroys it or the owner window goes (it is one of
// the owner's children). GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <wx/popupwin.h>

class wxButton;
class wxStaticText;

namespace vorn::gui::wx {

class BalloonTip : public wxPopupWindow, public GuardedObject {
public:
    // Created hidden, pointed at the owner's bottom-left corner on the screen
    // moved by (dx, dy). Without an owner the balloon stays an inert window.
    BalloonTip(wxWindow* owner, const String& text, const String& title, int dx, int dy);
    ~BalloonTip() override;

    // Creates a balloon and shows it; callers keep it in a GuardedPtr and
    // may destroy it themselves.
    static BalloonTip* show(wxWindow* owner, const String& text, const String& title, int dx, int dy);

    bool Show(bool show = true) override;

    // The screen point the balloon's stem touches.
    wxPoint anchor() const { return m_anchor; }
    wxButton* closeButton() const { return m_close; }
    String title() const;
    String text() const;

private:
    void build(const String& text, const String& title);
    void onPaint(wxPaintEvent& event);
    void onActiveChanged(bool active);

    wxPoint m_anchor;
    wxButton* m_close = nullptr;
    wxStaticText* m_title = nullptr;
    wxStaticText* m_text = nullptr;
    bool m_created = false;
};

}  // namespace vorn::gui::wx
