#pragma once
// The page that lists every quantity of a units model with its units: long
// name, symbol and the name maths texts use, with the aliases. Built once in
// the theme's colours for the screen and once plain for printing.

#include "framework/core/String.h"

namespace vorn::units {
class UnitsModel;
}

namespace yev {

struct UnitInfoPageStyle {
    bool plain = false;  // no colour attributes are written
    vorn::String background;
    vorn::String text;
    vorn::String border;
    vorn::String link;

    // The colour theme's colours as "#RRGGBB".
    static UnitInfoPageStyle screen();
    static UnitInfoPageStyle print();
};

// Text escaped for the page: markup characters as references, the
// apostrophe as "&apos;".
vorn::String escapeUnitInfoText(const vorn::String& text);
vorn::String buildUnitInfoHtml(const vorn::units::UnitsModel& units, const UnitInfoPageStyle& style);

}  // namespace yev
