#pragma once
// A static text that can be drawn turned by 90, 180 or 270 degrees: the
// vertical captions beside graphs and grids.
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/CoreTypes.h"

#include <wx/control.h>

namespace vorn::gui::wx {

class RotatedLabel : public wxControl, public GuardedObject, public IColourObserver {
public:
    RotatedLabel(wxWindow* parent, const String& text);
    ~RotatedLabel() override;

    void SetLabel(const wxString& text) override;
    wxString GetLabel() const override { return m_text; }
    bool SetFont(const wxFont& font) override;
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    bool HasTransparentBackground() override { return true; }

    // Turns the text to read upwards.
    void setVertical();
    void setColour(const SmartColour& colour);
    int angle() const { return m_angle; }
    const SmartColour& colour() const { return m_colour; }
    // Where DrawRotatedText starts for a client size.
    wxPoint textOrigin(const wxSize& client) const;
    // What a paint draws, into any DC of that size.
    void drawInto(wxDC& dc, const wxSize& client);

    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

protected:
    wxSize DoGetBestSize() const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    void refit();
    void onPaint(wxPaintEvent& event);

    String m_text;
    int m_angle = 0;
    SmartColour m_colour;
};

}  // namespace vorn::gui::wx
