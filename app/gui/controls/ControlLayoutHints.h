#pragma once
// The docking's size hints of a view that shows one control: the view keeps
// its height ("layout_shrink_y" and "layout_grow_y" "0") and takes the
// control's best and minimum sizes. GUI thread only.

#include "framework/gui/controls/StyleSheet.h"

#include <wx/window.h>

#include <string>

namespace vorn {

inline void recordControlLayoutHints(gui::wx::StyleSheet& styles, wxWindow& control) {
    styles.set("layout_shrink_y", std::string("0"));
    styles.set("layout_grow_y", std::string("0"));
    control.InvalidateBestSize();
    const wxSize best = control.GetBestSize();
    const wxSize minimum = control.GetMinSize();
    const auto length = [&styles](const char* name, int pixels) {
        if (pixels >= 0)
            styles.setLength(name, pixels);
        else
            styles.setOrRemove(name, std::string());
    };
    length("best_height", best.y);
    length("best_width", best.x);
    length("min_height", minimum.y);
    length("min_width", minimum.x);
}

}  // namespace vorn
