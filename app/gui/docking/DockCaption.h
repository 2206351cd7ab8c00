#pragma once
// The title bar of a docked window: icon, title, a row of small buttons at
// the right (close, pin, and whatever the active view adds), drawn in the
// active colours while the keyboard focus is inside the window, and the
// place where a drag to undock begins.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <wx/bitmap.h>
#include <wx/window.h>

#include <functional>
#include <vector>

class wxDC;

namespace vorn {

class DockedWindow;

// An icon drawn in one colour at the window's scale, cached until the scale
// or the colour changes.
class TintedIcon {
public:
    TintedIcon() = default;
    explicit TintedIcon(const gui::wx::Icon& icon) : m_icon(icon) {}

    bool hasSource() const { return m_icon.hasSource(); }
    const gui::wx::Icon& icon() const { return m_icon; }
    // Equal colours (validity included) keep the cached bitmap.
    void setTint(const wxColour& colour);
    const wxColour& tint() const { return m_tint; }
    // At the window's scale (the top window's when null), every pixel in
    // the tint with its alpha kept; untinted without a valid tint.
    wxBitmap bitmap(wxWindow* window);

private:
    gui::wx::Icon m_icon;
    wxBitmap m_cache;
    int m_scale = 0;
    wxColour m_tint;
};

class DockButton : public RCObject {
public:
    // A plain button.
    DockButton(const gui::wx::Icon& icon, std::function<void()> clicked);
    // A toggle button: the checked icon shows while checked.
    DockButton(const gui::wx::Icon& icon, const gui::wx::Icon& checkedIcon, bool checked,
               std::function<void(bool)> toggled);

    void setChecked(bool checked);
    void setVisible(bool visible);
    // Tints both images.
    void setColour(const wxColour& colour);
    void setToolTip(const String& text) { m_toolTip = text; }
    void setClicked(std::function<void()> clicked) { m_clicked = std::move(clicked); }

    bool isChecked() const { return m_checked; }
    bool isVisible() const { return m_visible; }
    bool isToggle() const { return m_toggle; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    const wxColour& colour() const { return m_colour; }
    const String& toolTip() const { return m_toolTip; }
    const wxRect& rect() const { return m_rect; }
    void setRect(const wxRect& rect) { m_rect = rect; }
    void setHovered(bool hovered) { m_hovered = hovered; }
    void setPressed(bool pressed) { m_pressed = pressed; }

    // A release at the point (caption coordinates): only after a press, and
    // only inside the button, does it click; a toggle flips first.
    void releaseAt(const wxPoint& point);
    // The normal image, or the checked one while checked.
    wxBitmap image(wxWindow* window);
    // Draws the hover and press square and the image; background is the
    // caption's.
    void draw(wxDC& dc, wxWindow* window, const wxColour& background);

    // When checked or visible changes.
    Signal<> changed;

private:
    wxColour m_colour;
    wxRect m_rect{0, 0, 16, 16};
    TintedIcon m_image;
    TintedIcon m_checkedImage;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_checked = false;
    bool m_visible = true;
    bool m_toggle = false;
    std::function<void()> m_clicked;
    std::function<void(bool)> m_toggled;
    String m_toolTip;
};

// One buffer bitmap for every caption and tab strip: at least the window's
// client size and 16 x 16, never shrinking, and made again at the window's
// content scale when that differs.
wxBitmap& sharedPaintBuffer(wxWindow* window);

// The caption's height: the larger of 16 pixels at the scale and the text
// height of the printable ASCII characters plus 4.
int captionHeightFor(int scalePercent, int textHeight);
// The button rectangles from the right edge of a client area: 16 x 16 at
// the scale, a margin of 2 at the scale to the left of each, centred
// vertically.
std::vector<wxRect> captionButtonRects(const wxSize& client, int scalePercent, int count);

// The background of an inactive caption (the drag frame shows one).
wxColour dockCaptionInactiveBackground();

class DockCaption : public wxWindow, public GuardedObject {
public:
    DockCaption(wxWindow* parent, const String& title, DockedWindow* owner);
    ~DockCaption() override;

    const String& title() const { return m_title; }
    void setTitle(const String& title);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    void setIcon(const gui::wx::Icon& icon);
    DockedWindow* owner() const { return m_owner.get(); }

    DockButton* addButton(const gui::wx::Icon& icon, std::function<void()> clicked, const String& toolTip);
    DockButton* addToggleButton(const gui::wx::Icon& icon, const gui::wx::Icon& checkedIcon, bool checked,
                                std::function<void(bool)> toggled, const String& toolTip);
    void setExtraButtons(std::vector<RCPtr<DockButton>> buttons);
    // Own visible buttons first, then the extra ones.
    void rebuildVisibleButtons();
    const std::vector<DockButton*>& visibleButtons() const { return m_visibleButtons; }
    DockButton* trackedButton() const { return m_trackedButton; }

    // The larger of "font/min_pt_size" and the GUI font's size.
    void applyFontSize();
    void updateHeight();
    bool SetFont(const wxFont& font) override;

    // The button rectangles as painting sets them; also run by paint.
    void placeButtons();
    // Where the title would be drawn and in how many pixels; (0, 0) when the
    // buttons leave none.
    int titleStart() const;
    int titleRoom() const { return m_titleRoom; }

private:
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onSettingsChanged(wxEvent& event);
    void onFocusChanged(wxWindow* lost, wxWindow* gained);
    void followFocus(wxWindow* focus);
    DockButton* buttonAt(const wxPoint& point) const;
    void untrack();
    void paint(wxDC& dc);

    String m_title;
    bool m_active = false;
    gui::wx::Icon m_icon;
    GuardedPtr<DockedWindow> m_owner;
    std::vector<RCPtr<DockButton>> m_buttons;
    std::vector<RCPtr<DockButton>> m_extraButtons;
    std::vector<DockButton*> m_visibleButtons;
    DockButton* m_trackedButton = nullptr;
    int m_titleRoom = 0;
};

}  // namespace vorn
