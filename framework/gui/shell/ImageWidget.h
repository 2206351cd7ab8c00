#pragma once
// A panel that shows one icon, for the icons of dialogs.
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Panel.h"

#include <wx/bitmap.h>

namespace vorn::gui::wx {

class ImageWidget : public Panel {
public:
    ImageWidget(wxWindow* parent, const Icon& icon, long style = 0);

    const wxBitmap& cachedBitmap() const { return m_bitmap; }

private:
    void rebuild();
    void draw(wxDC& dc);

    Icon m_icon;
    wxBitmap m_bitmap;
};

}  // namespace vorn::gui::wx
