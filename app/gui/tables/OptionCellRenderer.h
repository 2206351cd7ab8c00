#pragma once
// The cells of the option grids: each option's value between two narrow
// bars in the colour of its calibration state, the text bold when the
// option is modified and the user wants modified values bold. Only the
// "Value" column is drawn so; every other cell as the plain text renderer
// draws it. GUI thread only.
#include "framework/gui/grids/GridCellRenderer.h"

#include <functional>

namespace vorncom {
class MetaObject;
}

// What a cell shows: whether it is a "Value" cell, and the option there.
struct OptionCellSource {
    std::function<bool(const vorn::gui::wx::GridCellRenderInfo&)> isValueCell;
    // The option of a "Value" cell's row with its calibration state code;
    // false when the row holds none.
    std::function<bool(const vorn::gui::wx::GridCellRenderInfo&, int& state)> stateOf;
};

// The two steps of the option cells beside the plain text renderer's own.
struct OptionCellRenderPolicy {
    // Width of each state bar, and the room the text leaves for it.
    static constexpr int kBarWidth = 4;

    OptionCellSource source;
    // The user's "display_modified_bold"; read at every drawing.
    std::function<bool()> modifiedBold;
    // The bar colour of a state code (0 to 7; any other code is state 0's).
    std::function<wxColour(int)> stateColour;

    // Inset step: the margins, and for a "Value" cell room for the bars.
    void insetStep(vorn::gui::wx::BasicGridCellRenderPolicy& basic, vorn::gui::wx::GridCellRenderInfo& info) const;
    // Background-and-bars step: the background, then for a "Value" cell the
    // bars and the bold flag of a modified option.
    void stateBarStep(vorn::gui::wx::BasicGridCellRenderPolicy& basic, vorn::gui::wx::GridCellRenderInfo& info) const;

    bool isValueCell(const vorn::gui::wx::GridCellRenderInfo& info) const {
        return source.isValueCell && source.isValueCell(info);
    }
};

class OptionCellRenderer : public vorn::gui::wx::BasicGridCellRenderer {
public:
    // The state colours and the bold setting come from the user settings.
    explicit OptionCellRenderer(OptionCellSource source);

    void render(vorn::gui::wx::GridCellRenderInfo& info) override;
    // Steps 1 inset, 2 background and bars, 4 text.
    void renderSteps(vorn::gui::wx::GridCellRenderInfo& info, int steps) override;
    // A "Value" cell is wider by both bars.
    int preferredWidth(vorn::gui::wx::GridCellRenderInfo& info) override;
    // The in-place editor of a "Value" cell leaves both bars in sight.
    wxRect contentRect(vorn::gui::wx::GridCellRenderInfo& info) override;

    OptionCellRenderPolicy option;
};
