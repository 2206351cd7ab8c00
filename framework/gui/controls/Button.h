#pragma once
// The framework's push button. GTK's native button cannot be owner-drawn, so
// ButtonBase is a control of our own that draws itself: theme colours with
// separate colours for hover, pressed, pressed-and-hovered and disabled,
// state bitmaps beside, above or below the label, the default and temporary
// default item of its top-level window, and its keyboard side (Space, Enter
// on the default button, Escape on Cancel, mnemonics) and focus.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Icon.h"

#include <wx/anybutton.h>
#include <wx/control.h>

#include <memory>

class wxDC;
class wxTopLevelWindow;

namespace vorn::gui::wx {

// The abstract holder of a button's bitmaps.
class CustomButtonImageData {
public:
    virtual ~CustomButtonImageData() = default;
    virtual wxBitmap bitmap(int state) const = 0;
    virtual void setBitmap(const wxBitmap& bitmap, int state) = 0;
    virtual wxSize bitmapMargins() const = 0;
    virtual void setBitmapMargins(int x, int y) = 0;
    virtual wxDirection bitmapPosition() const = 0;
    virtual void setBitmapPosition(wxDirection position) = 0;
};

class ButtonBaseBase : public wxControl {
public:
    enum State { StateNormal = 0, StateCurrent = 1, StatePressed = 2, StateDisabled = 3, StateFocus = 4, StateMax };

    // The bitmap of a state; an invalid bitmap drops the image data. The
    // first bitmap given holds only its own state (the others fall back to
    // the normal one, which is empty until given).
    virtual void setStateBitmap(const wxBitmap& bitmap, int state) = 0;
    // The bitmap as the normal one.
    void setBitmap(const wxBitmap& bitmap) { setStateBitmap(bitmap, StateNormal); }
    virtual void setBitmapPosition(wxDirection position) = 0;
    // Shows the icon, rendered for this window's scale, left of the label;
    // an icon without source removes the bitmaps.
    void setIcon(const Icon& icon);
    const Icon& icon() const { return m_icon; }

protected:
    Icon m_icon;
};

class ButtonBase : public ButtonBaseBase, public IColourObserver {
public:
    ButtonBase(wxWindow* parent, wxWindowID id, const wxString& label, long style, const wxString& name);
    ~ButtonBase() override;

    // The ten colours, in the order the button keeps them.
    enum ColourRole : int {
        HoverBackground = 0,
        PressedBackground,
        PressedHoverBackground,
        DisabledBackground,
        Background,
        HoverForeground,
        PressedForeground,
        PressedHoverForeground,
        DisabledForeground,
        Foreground,
        ColourRoleCount
    };
    // The colour itself: the button follows changes made to it in place, as
    // a colour property makes them.
    SmartColour& colour(ColourRole role) { return colours()[role]; }
    const SmartColour& colour(ColourRole role) const { return (&m_hoverBackground)[role]; }

    void setHoverBackground(const SmartColour& colour);
    void setPressedBackground(const SmartColour& colour);
    void setPressedHoverBackground(const SmartColour& colour);
    void setDisabledBackground(const SmartColour& colour);
    void setBackground(const SmartColour& colour);
    void setHoverForeground(const SmartColour& colour);
    void setPressedForeground(const SmartColour& colour);
    void setPressedHoverForeground(const SmartColour& colour);
    void setDisabledForeground(const SmartColour& colour);
    void setForeground(const SmartColour& colour);

    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    void SetLabel(const wxString& label) override;

    wxBitmap stateBitmap(int state) const;
    void setStateBitmap(const wxBitmap& bitmap, int state) override;
    wxSize bitmapMargins() const;
    void setBitmapMargins(int x, int y);
    wxDirection bitmapPosition() const;
    void setBitmapPosition(wxDirection position) override;
    bool hasImageData() const { return m_customImageData != nullptr; }
    bool showsLabel() const;

    // Makes the button its top-level window's default item; returns the
    // previous one.
    wxWindow* SetDefault();
    static void SetDefaultStyle(ButtonBase* button, bool on);
    bool hasDefaultStyle() const { return m_defaultStyle; }
    // The selected bit or its window's current default item.
    bool countsAsDefault() const;

    bool AcceptsFocus() const override { return m_acceptsFocus; }
    bool AcceptsFocusFromKeyboard() const override { return m_acceptsFocus && wxControl::AcceptsFocusFromKeyboard(); }
    void setAcceptsFocus(bool on) { m_acceptsFocus = on; }

    // The pushed state; toggle buttons answer their value.
    virtual bool isPressed() const { return m_pushed && m_pointerInside; }
    bool isPointerInside() const { return m_pointerInside; }
    // Draws the button as it paints itself, the hover and focus states given.
    void draw(wxDC& dc, bool hover, bool focus);
    // Sends the toolkit's button click event, as a click or its key does.
    void click();

    static bool& hideKeyboardCues();
    static bool& showKeyboardCues();
    // Computed once per process from the default GUI font.
    static wxSize defaultPushButtonSize();

    // IColourObserver
    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

protected:
    wxSize DoGetBestSize() const override;

private:
    SmartColour* colours() { return &m_hoverBackground; }
    void setColour(SmartColour& member, const SmartColour& colour);
    void applyColours();
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onTopLevelCharHook(wxKeyEvent& event);
    void clearTemporaryDefault();
    wxTopLevelWindow* topLevel() const;

    std::unique_ptr<CustomButtonImageData> m_customImageData;
    bool m_acceptsFocus = true;
    SmartColour m_hoverBackground;
    SmartColour m_pressedBackground;
    SmartColour m_pressedHoverBackground;
    SmartColour m_disabledBackground;
    SmartColour m_background;
    SmartColour m_hoverForeground;
    SmartColour m_pressedForeground;
    SmartColour m_pressedHoverForeground;
    SmartColour m_disabledForeground;
    SmartColour m_foreground;

    bool m_defaultStyle = false;
    bool m_pushed = false;
    bool m_pointerInside = false;
    bool m_spaceDown = false;
    wxWindow* m_hookedTopLevel = nullptr;
};

class Button : public ButtonBase, public GuardedObject {
public:
    Button(wxWindow* parent, const wxString& label, long style = 0, wxWindowID id = wxID_ANY);
    Button(wxWindow* parent, const Icon& icon, const wxString& label, long style = 0, wxWindowID id = wxID_ANY);

    // Emitted for a click when a slot is connected (the event then stops);
    // otherwise the click reaches the parents as a button event.
    Signal<> clicked;

    static Icon& defaultOkIcon();
    static Icon& defaultCancelIcon();
    static wxBitmap& defaultOkBitmap();
    static wxBitmap& defaultCancelBitmap();

protected:
    virtual void onClick(wxCommandEvent& event);

private:
    void themeStep();
};

Button* createOkButton(wxWindow* parent);
Button* createCancelButton(wxWindow* parent);

}  // namespace vorn::gui::wx
