#pragma once
// An icon beside a text, reporting a press on either.
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Panel.h"

class wxBoxSizer;
class wxMouseEvent;

namespace vorn::gui::wx {

class ImageWidget;
class Label;

class IconLabel : public Panel {
public:
    IconLabel(wxWindow* parent, const Icon& icon, const String& text);

    ImageWidget* image() const { return m_image; }
    Label* label() const { return m_label; }

    // The colour goes to the text and the image as well.
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetFont(const wxFont& font) override;

    // A left-button press on the panel, its image or its text.
    Signal<> clicked;

private:
    void onPress(wxMouseEvent& event);

    ImageWidget* m_image = nullptr;
    Label* m_label = nullptr;
    wxBoxSizer* m_sizer = nullptr;
};

}  // namespace vorn::gui::wx
