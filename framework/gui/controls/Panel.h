#pragma once
// The themed container most views and composite controls derive from, and
// the framework's check box and radio button.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/CoreTypes.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

class wxDC;

namespace vorn::gui::wx {

// While a colour theme is active a border of exactly wxBORDER_THEME becomes
// wxBORDER_SIMPLE; otherwise the style is unchanged.
long adjustBorderForTheme(long style);
// While a colour theme is active a theme or default border (no border bits)
// becomes wxBORDER_SIMPLE; otherwise the style is unchanged.
long adjustBorderForThemeDefault(long style);

// The one-pixel frame of a simple border under a colour theme. GTK has no
// non-client painting: the owning window leaves out the native border and
// draws this frame along its client edge itself.
class ThemedEditBorder {
public:
    bool enabled = false;
    // Whether a window with this style draws the frame itself.
    static bool drawsFrame(long style);
    // The frame in framework colour id 16 along the client rectangle.
    static void paintFrame(wxWindow* window, wxDC& dc);
};

class Panel : public wxPanel, public GuardedObject, public IColourObserver {
public:
    explicit Panel(wxWindow* parent, long style = wxTAB_TRAVERSAL);
    Panel(wxWindow* parent, const wxString& name, long style);
    // The id, position and size are not used.
    Panel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
          const wxString& name);
    ~Panel() override;

    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    // Follow a colour source from now on.
    void setBackgroundSmartColour(const SmartColour& colour);
    void setTextSmartColour(const SmartColour& colour);
    const SmartColour& backgroundSmartColour() const { return m_background; }
    const SmartColour& textSmartColour() const { return m_text; }

    virtual wxColour paintBackgroundColour() const;
    void inheritParentBackground();
    bool HasTransparentBackground() override { return m_inheritBackground; }

    using PaintFunction = void (*)(void* context, wxDC& dc);
    void setPaintCallback(void* context, PaintFunction function);

    // One layout on the GUI thread however often it is asked for before then.
    void layoutLater();
    bool isLayoutPending() const { return m_layoutPending; }

    void enableThemedBorder(bool on = true);
    void countFocusInside(bool on = true) { m_focusInside = on; }
    // -1: the toolkit's container rule; 0: accepts focus; other: refuses it.
    void setFocusOverride(int value) { m_focusOverride = value; }

    bool AcceptsFocus() const override;
    bool AcceptsFocusFromKeyboard() const override;
    bool HasFocus() const override;
    bool Enable(bool enable = true) override;

    // Re-checks the focus state and repaints the border when it changed.
    void updateThemedBorder();
    bool drawsOwnFrame() const { return m_drawsFrame; }
    // The focus state the border shows.
    bool borderFocusState() const { return m_lastFocusState; }

    // IColourObserver
    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

private:
    void construct(wxWindow* parent, long style, const wxString& name);
    void applyColours();
    bool focusState() const;
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    void* m_paintContext = nullptr;
    PaintFunction m_paintFunction = nullptr;
    bool m_inheritBackground = false;
    SmartColour m_background{15};
    SmartColour m_text{18};
    int m_focusOverride = -1;
    ThemedEditBorder m_border;
    bool m_lastFocusState = false;
    bool m_focusInside = false;
    bool m_layoutPending = false;
    bool m_drawsFrame = false;
};

class CheckBox : public wxCheckBox, public GuardedObject {
public:
    CheckBox(wxWindow* parent, const wxString& label, long style = 0);

    // The user clicked: true when the box is now checked.
    Signal<bool> toggled;
    // The value changed through SetValue / Set3StateValue.
    Signal<bool> changed;

    void SetValue(bool value) override;
    void Set3StateValue(wxCheckBoxState state);

private:
    void onClick(wxCommandEvent& event);
    bool m_setting = false;
};

// GTK draws the radio indicator natively (its paint cannot be replaced):
// under a colour theme the button gets the theme's colours and keeps GTK's
// drawing.
class RadioButton : public wxRadioButton, public GuardedObject {
public:
    RadioButton(wxWindow* parent, const wxString& label, long style = 0);

    Signal<> clicked;
    Signal<bool> toggled;
    Signal<bool> changed;

    void SetValue(bool value) override;
    bool Enable(bool enable = true) override;

private:
    void onClick(wxCommandEvent& event);
};

}  // namespace vorn::gui::wx
