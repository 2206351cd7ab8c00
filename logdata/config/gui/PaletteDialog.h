#pragma once
// The window of one log context's colour palette: a grid of channel slots by
// layer positions, whose cells are edited in place with a colour picker,
// the counts, copy and paste of colours and whole palettes, palette files
// ("vornpalette"), the reset and the palette generator. Every change acts on
// the palette at once. Modeless; the log context makes at most one.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/String.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/grids/ModelProxyHeader.h"
#include "framework/gui/shell/Dialog.h"
#include "logdata/config/Layers.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LogEvents.h"

#include <cstdint>
#include <memory>

class wxMenu;
class wxPanel;

namespace vorn::gui::wx {
class BitmapButton;
class Button;
class CheckBox;
class Label;
class ModelGrid;
class SpinBox;
}  // namespace vorn::gui::wx

namespace yev {

class LayerConfigPanel;
class Palette;
class PaletteDialog;
class PaletteGeneratorDialog;

// The swatch, and with "Show Brightness" the brightness box, of a cell.
struct CellRenderPolicy : vorn::gui::wx::BasicGridCellRenderPolicy {
    PaletteDialog* dialog = nullptr;

    void drawBackground(vorn::gui::wx::GridCellRenderInfo& info);
    void drawText(vorn::gui::wx::GridCellRenderInfo&) {}
};

}  // namespace yev

// Cells have no text: the grid's fixed sizes apply.
template <>
int vorn::gui::wx::TemplateGridCellRenderer<yev::CellRenderPolicy>::preferredHeight(wxWindow* grid);
template <>
int vorn::gui::wx::TemplateGridCellRenderer<yev::CellRenderPolicy>::preferredWidth(GridCellRenderInfo& info);
template <>
wxSize vorn::gui::wx::TemplateGridCellRenderer<yev::CellRenderPolicy>::textExtent(GridCellRenderInfo& info);

namespace yev {

class CellRenderer : public vorn::gui::wx::TemplateGridCellRenderer<CellRenderPolicy> {
public:
    explicit CellRenderer(PaletteDialog* dialog) { policy.dialog = dialog; }
    // The in-place editor covers the swatch.
    wxRect contentRect(vorn::gui::wx::GridCellRenderInfo& info) override;
};

// The geometry and colours of one cell as the renderer draws it.
struct PaletteCellLayout {
    wxRect box;     // empty without the brightness box
    wxRect swatch;
};
PaletteCellLayout paletteCellLayout(const wxRect& cell, bool showBrightness);
// (299 R + 587 G + 114 B) / 1000 of a packed colour (red in the low byte).
uint32_t paletteBrightness(uint32_t packed);
// The packed colour drawn for a cell: below full alpha it is blended over
// the background (0xRRGGBB packed the same way) and made opaque.
uint32_t paletteSwatchColour(uint32_t packed, uint32_t background);

class PaletteDialog : public vorn::gui::wx::Dialog,
                      public vorn::gui::wx::ModelEditorFactory,
                      public vorn::EventHandler<events::LayerConfigChanged> {
public:
    // Context menu commands.
    enum Command : int { CopyColour = 1, PasteColour, CopyPalette, PastePalette, ResetToDefault };

    PaletteDialog(wxWindow* parent, Palette& palette);
    ~PaletteDialog() override;

    // What the log context holds: it ends with the dialog.
    PaletteDialogWindow& contextWindow() { return m_window; }

    // Throws std::runtime_error when the palette is gone.
    Palette& palette() const;
    // The colour the renderer uses for a cell.
    uint32_t cellColour(int row, int column) const;
    bool showsBrightness() const;

    // The menu of a right click on index (the invalid index outside the
    // cells), with its items enabled as the clipboard allows; and what each
    // item does.
    std::unique_ptr<wxMenu> createContextMenu(const vorn::ModelIndex& index);
    void runCommand(int command, const vorn::ModelIndex& index);
    void onGridContextMenu(const vorn::ModelIndex& index, const wxPoint& point);

    // The file dialogs; the choice goes through the framework's chooser.
    void loadPalette();
    void savePalette();
    // Reading and writing without a dialog; false after the error box.
    bool loadPaletteFile(const vorn::String& path);
    bool savePaletteFile(const vorn::String& path);
    const vorn::String& lastPath() const { return m_lastPath; }

    // Opens this dialog's generator, or shows the one already open.
    PaletteGeneratorDialog* openGenerator();
    PaletteGeneratorDialog* generator() const { return m_generator.get(); }

    // Takes new counts from the spins.
    void countsChanged();
    void rebuildGrids();

    // The cells take their colours through the layer styles: a style change
    // repaints them.
    void handle(const events::LayerConfigChanged& event) override;

    // ModelEditorFactory
    bool editsRootModel() const override { return false; }
    wxWindow* createEditor(wxWindow* parent, vorn::Model& model, const vorn::ModelIndex& index,
                           const vorn::gui::wx::ModelEditorStyle& style, vorn::ModelEditorHost* host) override;

    vorn::gui::wx::ModelGrid* grid() const { return m_grid; }
    vorn::gui::wx::ModelGrid* columnHeaderGrid() const { return m_columnHeaderGrid; }
    vorn::gui::wx::ModelGrid* rowHeaderGrid() const { return m_rowHeaderGrid; }
    vorn::gui::wx::CheckBox* showBrightnessBox() const { return m_showBrightness; }
    vorn::gui::wx::SpinBox* channelsSpin() const { return m_channelsSpin; }
    vorn::gui::wx::SpinBox* layersSpin() const { return m_layersSpin; }
    vorn::gui::wx::BitmapButton* loadButton() const { return m_loadButton; }
    vorn::gui::wx::BitmapButton* saveButton() const { return m_saveButton; }
    vorn::gui::wx::BitmapButton* generateButton() const { return m_generateButton; }
    vorn::gui::wx::Button* okButton() const { return m_okButton; }
    LayerConfigPanel* layerPanel() const { return m_layerPanel; }

    // The sizes the grids are laid out with.
    static int columnWidth();
    static int rowHeight();
    static int columnHeaderHeight();
    int rowHeaderWidth() const;

private:
    struct Window : PaletteDialogWindow {
        explicit Window(PaletteDialog& d) : dialog(d) {}
        int showInFront() override;
        void destroyWindow() override;
        PaletteDialog& dialog;
    };

    void closeCellEditor();
    void attachHelp();
    void showBrightnessToggled();

    Window m_window{*this};
    vorn::GuardedPtr<Palette> m_palette;
    Palette* m_palettePointer;
    vorn::ModelProxyHeader m_columnHeaderModel;
    vorn::ModelProxyHeader m_rowHeaderModel;
    vorn::gui::wx::ModelGrid* m_grid = nullptr;
    vorn::gui::wx::CheckBox* m_showBrightness = nullptr;
    vorn::gui::wx::Label* m_channelsLabel = nullptr;
    vorn::gui::wx::SpinBox* m_channelsSpin = nullptr;
    vorn::gui::wx::Label* m_layersLabel = nullptr;
    vorn::gui::wx::SpinBox* m_layersSpin = nullptr;
    vorn::gui::wx::BitmapButton* m_loadButton = nullptr;
    vorn::gui::wx::BitmapButton* m_saveButton = nullptr;
    vorn::gui::wx::BitmapButton* m_generateButton = nullptr;
    vorn::gui::wx::Button* m_okButton = nullptr;
    vorn::gui::wx::ModelGrid* m_columnHeaderGrid = nullptr;
    vorn::gui::wx::ModelGrid* m_rowHeaderGrid = nullptr;
    wxPanel* m_corner = nullptr;
    vorn::GuardedPtr<PaletteGeneratorDialog> m_generator;
    vorn::GuardedPtr<Layers> m_layers;
    LayerConfigPanel* m_layerPanel = nullptr;
    vorn::String m_lastPath;
};

}  // namespace yev
