/*
 * Connects a list of layer positions and a form of style controls to one Layers object. A
 * control's signal passes through edit(), which applies the new value to the selected position. On
 * a LayerConfigChanged event, handle() repaints the list and reloads the form through
 * loadSelection(). Filling the controls can raise the same signals as the user does, so m_loading
 * makes edit() ignore them meanwhile.
 */
#include "logdata/config/gui/LayerConfigPanel.h"

#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"
#include "framework/gui/shell/ImageWidget.h"
#include "logdata/config/Palette.h"
#include "logdata/config/gui/LayerIcons.h"

#include <wx/bitmap.h>
#include <wx/sizer.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

template <>
vorn::EnumTable<yev::LayerColourMode>& vorn::EnumRegistry<yev::LayerColourMode>::instance() {
    // Filled once, on the first call, by the lambda that initialises the static; later calls
    // return the same table.
    static EnumTable<yev::LayerColourMode> table = [] {
        EnumTable<yev::LayerColourMode> t;
        t.add(yev::LayerColourMode::Fixed, String(L"Fixed"));
        t.add(yev::LayerColourMode::Palette, String(L"Palette"));
        t.add(yev::LayerColourMode::MainLayer, String(L"MainLayer"));
        t.setDefault(yev::LayerColourMode::Fixed);
        return t;
    }();
    return table;
}

namespace yev {

using vorn::ModelIndex;
using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// A position without a style colour is drawn in opaque black.
uint32_t styleColourValue(Layers& layers, uint32_t position) {
    const vorn::SmartColour* colour = layers.styleColour(position);
    return colour ? packedColour(*colour) : 0xFF000000u;
}

// Called by the grid's renderer for a row. The object must be the LayerConfigPanel given to the
// Provider in the constructor, as the cast is unchecked. Once the layers are gone, the bitmap is
// left as it came.
void rowIcon(void* object, gw::GridCellRenderInfo& info, wxBitmap& out) {
    auto* panel = static_cast<LayerConfigPanel*>(object);
    const int scale = gw::dpiScalePercent(panel);
    Layers* layers = panel->layers();
    if (!layers) return;
    const uint32_t position = uint32_t(info.row);
    drawNumberedSwatch(scale, out, position, styleColourValue(*layers, position));
}

gw::Icon numberedIcon(wxWindow* window, Layers& layers, uint32_t position) {
    const int scale = gw::dpiScalePercent(window);
    wxBitmap bitmap;
    drawNumberedSwatch(scale, bitmap, position, styleColourValue(layers, position));
    return gw::Icon(bitmap);
}

}  // namespace

// Three active layers give 8 rows, eleven give 11.
LayerSetupModel::LayerSetupModel(Layers& layers)
    : m_layers(layers), m_rows(layers.activeCount() <= 8 ? 8 : int(layers.activeCount())) {}

LayerSetupModel::~LayerSetupModel() = default;

String LayerSetupModel::text(const ModelIndex& index, int) const {
    if (!isValid(index)) return String();
    // The number is put in after translation, so a translated text can place %1 where it needs it.
    // Rows count from 0 and labels from 1.
    String text = tr("Layer %1");
    text.Replace("%1", wxString::Format("%d", index.row() + 1));
    return text;
}

vorn::Variant LayerSetupModel::data(const ModelIndex& index, int role) const {
    // Other roles than DisplayRole get an empty variant here, whereas text() ignores the role.
    if (!isValid(index) || role != vorn::DisplayRole) return vorn::Variant();
    return vorn::Variant(text(index, role));
}

int LayerSetupModel::rowCount(const ModelIndex& parent) const { return parent.isInvalid() ? m_rows : 0; }
int LayerSetupModel::columnCount(const ModelIndex&) const { return 1; }
bool LayerSetupModel::isValid(const ModelIndex& index) const {
    return index.row() >= 0 && index.row() < m_rows && index.column() == 0;
}

int LayerConfigPanel::iconSize() const {
    const int s = gw::dpiScalePercent(const_cast<LayerConfigPanel*>(this));
    // Each term is rounded down by itself: 125 percent gives 20 + 2 = 22. The second term leaves
    // room around the drawn icon, which is 16 x s / 100 wide.
    return 16 * s / 100 + 2 * s / 100;
}

LayerConfigPanel::LayerConfigPanel(wxWindow* parent, Layers& layers)
    : gw::Panel(parent), m_layers(&layers), m_model(layers) {
    m_grid = new gw::ModelGridAuto(this);
    m_grid->setSelectionUnit(1);
    m_grid->setEditTriggers(0);
    auto* renderer = new gw::BitmapGridCellRenderer(gw::BitmapGridCellRenderer::Provider{this, &rowIcon});
    renderer->setBitmapBox(wxSize(iconSize(), iconSize()));
    m_grid->setDefaultRenderer(renderer, true);
    m_grid->setModel(&m_model);

    m_divider = new gw::LabelDivider(this, wxString(tr("Layer Properties")));
    m_colour = new gw::ColourPicker(this);
    m_mode = new gw::EnumComboBox<LayerColourMode>(this);
    // One width, measured from "px", serves all the slider rows, so that their unit fields are
    // equally wide.
    const int unitsWidth = GetTextExtent("px").x;
    auto* form = new wxFlexGridSizer(2, wxSize(5, 5));
    form->AddGrowableCol(1);
    // Adds a label and its field. Pass either a control or a sizer and null for the other; the
    // sizer is used only when the control is null.
    const auto row = [&](const char* label, wxWindow* control, wxSizer* sizer) {
        form->Add(new gw::Label(this, wxString(tr(label))), 0, wxALIGN_CENTER_VERTICAL);
        if (control)
            form->Add(control, 1, wxEXPAND);
        else
            form->Add(sizer, 1, wxEXPAND);
    };
    row("Colour", m_colour, nullptr);
    row("Colour Mode", m_mode, nullptr);
    row("Opacity", nullptr, m_opacity.create(this, 100, 0, 100, String("%"), unitsWidth));
    row("Hue", nullptr, m_hue.create(this, 0, -360, 360, String(L"\u00B0"), unitsWidth));
    row("Saturation", nullptr, m_saturation.create(this, 100, 0, 200, String("%"), unitsWidth));
    row("Value", nullptr, m_value.create(this, 100, 0, 200, String("%"), unitsWidth));
    row("Line Width", nullptr, m_lineWidth.create(this, 1, 1, 8, String("px"), unitsWidth));
    m_preview = new gw::ImageWidget(this, numberedIcon(this, layers, 0));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_grid, 1, wxEXPAND | wxBOTTOM, 5);
    top->Add(m_divider, 0, wxEXPAND | wxBOTTOM, 5);
    top->Add(form, 0, wxEXPAND | wxBOTTOM, 5);
    top->Add(m_preview, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(top);

    m_grid->selectionChanged.connect([this](vorn::ModelSelection&) { loadSelection(); }, this);
    m_colour->changed.connect(
        [this](const vorn::SmartColour& colour) {
            edit([&](Layers& l, uint32_t p) {
                // The style follows a colour of this page's own, never the
                // picker's, which takes the style's colour back on reload.
                if (m_chosen.size() <= p) m_chosen.resize(std::size_t(p) + 1);
                if (!m_chosen[p]) m_chosen[p] = std::make_unique<vorn::SmartColour>();
                // A colour that already follows this position's own one would make it follow
                // itself, so nothing is assigned.
                if (colour.source() == m_chosen[p].get()) return;
                m_chosen[p]->assign(colour);
                l.setColour(p, *m_chosen[p]);
            });
            // Has the list redraw its icons in the new colour; skipped while loading, when the
            // picker only repeats what the layers hold.
            if (!m_loading) m_model.notifyAllChanged();
        },
        this);
    m_mode->valueChanged.connect(
        [this](LayerColourMode mode) { edit([&](Layers& l, uint32_t p) { l.setColourMode(p, mode); }); }, this);
    // The last argument divides the slider's whole number into the style's unit: opacity 35
    // becomes 0.35, hue 90 stays 90. loadSelection() multiplies by the same factors, so the two
    // must change together.
    connectSlider(m_opacity, &Layers::setOpacity, 100.0);
    connectSlider(m_hue, &Layers::setHueShift, 1.0);
    connectSlider(m_saturation, &Layers::setSaturation, 100.0);
    connectSlider(m_value, &Layers::setValue, 100.0);
    connectSlider(m_lineWidth, &Layers::setLineWidth, 1.0);

    // Registered last, when the controls that handle() touches exist.
    layers.addEventHandler(this);
}

LayerConfigPanel::~LayerConfigPanel() {
    // The layers may be gone before the panel, in which case there is nothing to unregister from.
    // The model is detached because m_model is destroyed before the grid, a child window.
    if (Layers* layers = m_layers.get()) layers->removeEventHandler(this);
    m_grid->detachModel();
}

void LayerConfigPanel::connectSlider(gw::SliderWithValueAndUnits& slider, bool (Layers::*setter)(double, uint32_t),
                                     double scale) {
    // The setter and the scale are captured by value, as the lambda outlives this call.
    slider.slider->valueChanged.connect(
        [this, setter, scale](int v) { edit([&](Layers& l, uint32_t p) { (l.*setter)(double(v) / scale, p); }); },
        this);
}

template <class F>
void LayerConfigPanel::edit(F&& apply) {
    // Without this test, loading would write rounded values back: an opacity of 0.333 loads as 33
    // and would be stored as 0.33.
    if (m_loading) return;
    Layers* layers = m_layers.get();
    const int row = selectedRow();
    if (!layers || row < 0) return;
    apply(*layers, uint32_t(row));
}

int LayerConfigPanel::selectedRow() const {
    const vorn::ModelSelection& selection = m_grid->selection();
    int row = -1;
    // Takes the lowest row whatever the order of the selection: rows 5, 2 and 7 give 2.
    for (const ModelIndex& index : selection)
        if (index.row() >= 0 && (row < 0 || index.row() < row)) row = index.row();
    return row;
}

void LayerConfigPanel::handle(const events::LayerConfigChanged&) {
    m_model.notifyAllChanged();
    loadSelection();
}

void LayerConfigPanel::loadSelection() {
    Layers* layers = m_layers.get();
    const int row = selectedRow();
    // Without layers or a selection the controls keep their last values. Both exits come before
    // m_loading is set, so neither can leave it on.
    if (!layers || row < 0) return;
    const uint32_t position = uint32_t(row);
    m_loading = true;
    if (const vorn::SmartColour* colour = layers->styleColour(position)) m_colour->setColour(vorn::SmartColour(*colour));
    const LayerStyle& style = layers->style(position);
    // Rounding rather than truncating matters here: 0.29 x 100 falls just below 29 in floating
    // point and would be cut to 28.
    m_opacity.setValue(int(std::lround(style.opacity * 100.0)));
    m_saturation.setValue(int(std::lround(style.saturation * 100.0)));
    m_value.setValue(int(std::lround(style.value * 100.0)));
    m_hue.setValue(int(std::lround(style.hueShift)));
    m_lineWidth.setValue(int(std::lround(style.lineWidth)));
    m_mode->setValue(layers->colourMode(position));
    m_preview->setIcon(numberedIcon(this, *layers, position));
    m_loading = false;
}

}  // namespace yev
