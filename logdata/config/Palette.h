#pragma once
// The table of colours the log views colour their channels from: one row
// per channel slot, one cell per layer position. Cells follow the
// preference colours Palette01 to Palette30 when the settings define them,
// else the built-in list of the theme. The palette is an item model, so
// grids show and edit it directly, and it redraws its views when a colour it
// follows changes. GUI thread only.

#include "framework/core/Model.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {
class Archive;
}

namespace yev {

class Layers;

class Palette : public vorn::Model, public vorn::IColourObserver {
public:
    // The model role of a cell's packed colour.
    static constexpr int kColourRole = vorn::BackgroundColourRole;

    Palette();
    ~Palette() override;
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    // Whether the built-in list of the dark theme applies when the settings
    // define no palette colours; the application points this at its theme.
    // Without one the light list applies.
    using ThemeQuery = bool (*)();
    static void setDarkThemeQuery(ThemeQuery query);

    uint32_t channelCount() const { return m_channelCount; }
    uint32_t layerCount() const { return m_layerCount; }
    // Rows and cells beyond a lowered count are kept and shown again when
    // it rises; new ones get random colours.
    void setChannelCount(uint32_t n);
    void setLayerCount(uint32_t n);

    // Slots and positions beyond the counts wrap; undefinedColour when the
    // palette has no rows.
    const vorn::SmartColour& colour(uint32_t channel, uint32_t position) const;
    const vorn::SmartColour& colourAt(const vorn::ModelIndex& index) const;
    uint32_t colourValue(uint32_t channel, uint32_t position) const;
    // The colour the style of the position in the given layers gives for
    // this palette.
    uint32_t layerColourValue(uint32_t channel, uint32_t position, Layers& layers) const;
    const vorn::SmartColour& undefinedColour() const { return m_undefined; }

    // Copies the value and the sources it follows; an invalid index is
    // ignored.
    void setColour(const vorn::ModelIndex& index, const vorn::SmartColour& colour);
    void setColour(uint32_t channel, uint32_t position, const vorn::SmartColour& colour);

    // The optional link to the layer styles of a log; not owned.
    Layers* layers() const { return m_layers; }
    void setLayers(Layers* layers) { m_layers = layers; }

    // 10 slots, 3 positions; slot c position p follows entry c + 10p.
    void resetToDefault();

    // The "palette2" form; see Palette.cpp.
    void serialize(vorn::Archive& archive);
    // Errors of the text or the archive leave the palette as it was and are
    // returned (empty on success); the views are told in every case.
    vorn::String fromText(const vorn::String& text);
    vorn::String toText();

    // vorn::Model
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    bool setData(const vorn::ModelIndex& index, int role, const vorn::Variant& value) override;
    int rowCount(const vorn::ModelIndex& parent) const override;
    vorn::String rowHeaderText(int row, const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    bool colour(const vorn::ModelIndex& index, int role, uint32_t& out) const override;
    bool isValid(const vorn::ModelIndex& index) const override;
    void notifyAllChanged() override;

    // vorn::IColourObserver
    void colourChanged(vorn::IColourSource* source) override;
    void sourceReplaced(vorn::IColourSource*, vorn::IColourSource*) override {}

private:
    using Row = std::vector<vorn::SmartColour>;

    void padRows();
    void observeAll();
    void stopObserving();
    bool validCell(int row, int column) const;

    Layers* m_layers = nullptr;
    std::vector<Row> m_rows;
    uint32_t m_channelCount = 0;
    uint32_t m_layerCount = 0;
    vorn::SmartColour m_undefined;
    bool m_observing = false;
};

// The packed model colour of a smart colour (red in the low byte).
uint32_t packedColour(const vorn::SmartColour& colour);

}  // namespace yev
