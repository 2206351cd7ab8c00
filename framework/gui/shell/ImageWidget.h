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
    // A new icon: the minimum size becomes its bitmap's size.
    void setIcon(const Icon& icon);
    const Icon& icon() const { return m_icon; }

private:
    void rebuild();
    void draw(wxDC& dc);

    Icon m_icon;
    wxBitmap m_bitmap;
};

}  // namespace vorn::gui::wx
