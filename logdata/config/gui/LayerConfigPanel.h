#pragma once
// The page on which the user edits the layer styles: a list of the layer
// positions with their numbered icons, and for the selected position its
// colour, colour mode, opacity, hue shift, saturation, value and line
// width. Every edit goes straight to the layers, whose change event the page
// follows, so it also shows changes made elsewhere.

#include "framework/core/EnumPolicy.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Model.h"
#include "framework/gui/chart/Slider.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/config/Layers.h"
#include "logdata/files/LogEvents.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn::gui::wx {
class ColourPicker;
class ImageWidget;
class LabelDivider;
class ModelGridAuto;
}  // namespace vorn::gui::wx

namespace yev {
enum class LayerColourMode : int32_t;
}

// The names of the colour modes: "Fixed", "Palette", "MainLayer".
template <>
vorn::EnumTable<yev::LayerColourMode>& vorn::EnumRegistry<yev::LayerColourMode>::instance();

namespace yev {

// The rows of the position list: eight, or one per active layer when there
// are more, fixed when the model is made.
class LayerSetupModel : public vorn::Model {
public:
    explicit LayerSetupModel(Layers& layers);
    ~LayerSetupModel() override;

    Layers& layers() const { return m_layers; }
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    bool isValid(const vorn::ModelIndex& index) const override;

private:
    Layers& m_layers;
    int m_rows;
};

class LayerConfigPanel : public vorn::gui::wx::Panel, public vorn::EventHandler<events::LayerConfigChanged> {
public:
    LayerConfigPanel(wxWindow* parent, Layers& layers);
    ~LayerConfigPanel() override;

    void handle(const events::LayerConfigChanged& event) override;

    // The first selected row; -1 without a selection.
    int selectedRow() const;
    // Loads the controls from the selection.
    void loadSelection();

    LayerSetupModel& model() { return m_model; }
    // Null once the layers are gone.
    Layers* layers() const { return m_layers.get(); }
    vorn::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    vorn::gui::wx::ColourPicker* colourPicker() const { return m_colour; }
    vorn::gui::wx::EnumComboBox<LayerColourMode>* colourModeCombo() const { return m_mode; }
    vorn::gui::wx::SliderWithValueAndUnits& opacity() { return m_opacity; }
    vorn::gui::wx::SliderWithValueAndUnits& saturation() { return m_saturation; }
    vorn::gui::wx::SliderWithValueAndUnits& value() { return m_value; }
    vorn::gui::wx::SliderWithValueAndUnits& hue() { return m_hue; }
    vorn::gui::wx::SliderWithValueAndUnits& lineWidth() { return m_lineWidth; }
    vorn::gui::wx::ImageWidget* preview() const { return m_preview; }
    // The side of a row's icon at the panel's scale.
    int iconSize() const;

private:
    // Applies an edit to the selected position; nothing without one.
    template <class F>
    void edit(F&& apply);
    void connectSlider(vorn::gui::wx::SliderWithValueAndUnits& slider, bool (Layers::*setter)(double, uint32_t),
                       double scale);

    vorn::GuardedPtr<Layers> m_layers;
    LayerSetupModel m_model;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
    vorn::gui::wx::ColourPicker* m_colour = nullptr;
    vorn::gui::wx::EnumComboBox<LayerColourMode>* m_mode = nullptr;
    vorn::gui::wx::SliderWithValueAndUnits m_opacity;
    vorn::gui::wx::SliderWithValueAndUnits m_saturation;
    vorn::gui::wx::SliderWithValueAndUnits m_value;
    vorn::gui::wx::SliderWithValueAndUnits m_hue;
    vorn::gui::wx::SliderWithValueAndUnits m_lineWidth;
    vorn::gui::wx::ImageWidget* m_preview = nullptr;
    vorn::gui::wx::LabelDivider* m_divider = nullptr;
    // The colours the styles follow once the user picked one.
    std::vector<std::unique_ptr<vorn::SmartColour>> m_chosen;
    // Set while the controls are loaded, which is no edit.
    bool m_loading = false;
};

}  // namespace yev
