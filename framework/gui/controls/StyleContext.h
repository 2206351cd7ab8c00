#pragma once
// The pixel context of one layout pass: the pixels of one unit of each style
// unit, asked once per unit from a delegate and kept until reset.

#include "framework/gui/controls/StyleSheet.h"

#include <array>
#include <functional>

class wxFont;
class wxWindow;

namespace vorn::gui::wx {

class StyleContext {
public:
    using Delegate = std::function<double(StyleUnit)>;

    explicit StyleContext(Delegate delegate);
    StyleContext(wxWindow* window, const wxFont& font);

    // Pixels per unit for the window (its DPI and size; its own font for
    // rem) and the font of the item laid out (ch, em). A unit outside the
    // enumeration throws vorn::Exception "StyleContext unit not handled".
    // Without a window the screen stands in: its DPI, text measured on it,
    // and the first display's size for the viewport units.
    static Delegate makeDelegate(wxWindow* window, wxFont font);

    // The cached factor, asked from the delegate the first time.
    double factor(StyleUnit unit);
    // Forgets every factor.
    void reset();

private:
    Delegate m_delegate;
    std::array<double, 11> m_factors;
};

}  // namespace vorn::gui::wx
