/*
 * Edits a colour palette in a grid with channels as rows and layers as columns, beside two header
 * grids and, when the palette has layers, a layer panel. Edits go straight into the palette: cell
 * pickers, spin boxes, menu commands and file loads all write to it, and anything that can change
 * its shape ends in rebuildGrids. The palette is not owned and may go first, so it is reached
 * through a guarded pointer. Painting runs through the cell render policy, which asks the dialog
 * for colours. Open cell editors are closed before the grids are rebuilt.
 */
#include "logdata/config/gui/PaletteDialog.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/ButtonSupport.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "logdata/config/Palette.h"
#include "logdata/config/gui/LayerConfigPanel.h"
#include "logdata/config/gui/PaletteGeneratorDialog.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

// These three specialisations give the grid fixed cell sizes from the dialog's metrics instead of
// measuring content. They must be declared before any code that would instantiate the general
// members, hence their place ahead of the namespace.
template <>
int vorn::gui::wx::TemplateGridCellRenderer<yev::CellRenderPolicy>::preferredHeight(wxWindow*) {
    return yev::PaletteDialog::rowHeight();
}
template <>
int vorn::gui::wx::TemplateGridCellRenderer<yev::CellRenderPolicy>::preferredWidth(GridCellRenderInfo&) {
    return yev::PaletteDialog::columnWidth();
}
template <>
wxSize vorn::gui::wx::TemplateGridCellRenderer<yev::CellRenderPolicy>::textExtent(GridCellRenderInfo&) {
    return wxSize(yev::PaletteDialog::columnWidth(), yev::PaletteDialog::rowHeight());
}

namespace yev {

using vorn::ModelIndex;
using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

constexpr const wchar_t* kFolderKind = L"palette";

// Returns an empty string when the clipboard cannot be opened or holds no text, so callers need no
// separate failure path. The clipboard is a shared resource, and each successful Open must be
// matched by Close.
String clipboardText() {
    String text;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = String(data.GetText());
        }
        wxTheClipboard->Close();
    }
    return text;
}

void setClipboardText(const String& text) {
    if (!wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
    wxTheClipboard->Close();
}

// Accepts null so that attachHelp can list the layer controls even when the palette has no layers
// and they were not made.
void attach(const char* id, wxWindow* window) {
    if (!window) return;
    vorn::HelpIds::instance().ensure(id);
    vorn::AssignHelpId(std::string(id), window);
}

String folderOf(const String& path) {
    return vorn::fromFsPath(vorn::toFsPath(path).parent_path());
}

// The last palette folder; the settings of a program without user
// settings have none.
String lastFolder() {
    vorn::Settings* settings = gw::appSettingsObject();
    if (!settings) return String();
    try {
        return settings->getLastFolder(String(kFolderKind));
    } catch (const vorn::Exception&) {
        return String();
    }
}

// Failing to remember the folder is ignored on purpose: it must not stop the load or save that
// follows.
void setLastFolder(const String& folder) {
    vorn::Settings* settings = gw::appSettingsObject();
    if (!settings) return;
    try {
        settings->setLastFolder(String(kFolderKind), folder);
    } catch (const vorn::Exception&) {
    }
}

}  // namespace

// Splits a cell into a brightness box on the left and a swatch on the right with a gap of 3
// pixels. With the brightness off, the box stays empty, and drawBackground takes that as the sign
// to stop after the swatch.
PaletteCellLayout paletteCellLayout(const wxRect& cell, bool showBrightness) {
    PaletteCellLayout out;
    if (!showBrightness) {
        out.swatch = cell;
        return out;
    }
    out.box = wxRect(cell.x, cell.y, (cell.width - 3) / 2, cell.height);
    const int left = cell.x + out.box.width + 3;
    // GetRight is the last pixel inside the cell, so the swatch ends one pixel short of it. A cell
    // 80 wide at x = 0 has a box of 38 pixels, a swatch starting at 41 and 38 wide, and pixel 79
    // left free.
    out.swatch = wxRect(left, cell.y, cell.GetRight() - 1 - left + 1, cell.height);
    return out;
}

// Expects red in the lowest byte, then green, then blue; alpha is ignored. The weights add up to
// 1000, so the result stays within 0 to 255: white gives 255 and pure red 299 * 255 / 1000 = 76.
uint32_t paletteBrightness(uint32_t packed) {
    const uint32_t r = packed & 0xFF, g = (packed >> 8) & 0xFF, b = (packed >> 16) & 0xFF;
    return (299 * r + 587 * g + 114 * b) / 1000;
}

// Blends a translucent colour over the background and returns it opaque; a fully opaque colour
// comes back unchanged. Both arguments use the same byte order as paletteBrightness.
uint32_t paletteSwatchColour(uint32_t packed, uint32_t background) {
    const int alpha = int(packed >> 24);
    if (alpha >= 255) return packed;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = int((packed >> shift) & 0xFF), bg = int((background >> shift) & 0xFF);
        // The arithmetic is signed because the colour may be darker than the background. The
        // product is taken before the division to keep precision: colour 0 over 255 at alpha 128
        // gives 255 - 128 = 127.
        const int v = bg + (c - bg) * alpha / 255;
        out |= uint32_t(v & 0xFF) << shift;
    }
    return out;
}

// ---- renderer ------------------------------------------------------------------

void CellRenderPolicy::drawBackground(gw::GridCellRenderInfo& info) {
    // The base background is painted first, so a cell without a dialog or a living palette still
    // gets a plain background.
    BasicGridCellRenderPolicy::drawBackground(info);
    if (!dialog) return;
    uint32_t colour = 0xFF000000u;
    // cellColour throws once the palette is gone, which can happen while the window still exists.
    // An exception must not escape from painting, so the cell is left with its base background.
    try {
        colour = dialog->cellColour(info.row, info.column);
    } catch (const std::runtime_error&) {
        return;
    }
    const PaletteCellLayout layout = paletteCellLayout(info.cellRect, dialog->showsBrightness());
    const wxColour bg = info.grid->GetBackgroundColour();
    // Packs the grid's background with red lowest, to match the palette's packed colours in the
    // blend.
    const uint32_t background = uint32_t(bg.Red()) | uint32_t(bg.Green()) << 8 | uint32_t(bg.Blue()) << 16;
    const uint32_t shown = paletteSwatchColour(colour, background);
    wxDC& dc = *info.dc;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(shown & 0xFF, (shown >> 8) & 0xFF, (shown >> 16) & 0xFF)));
    dc.DrawRectangle(layout.swatch);
    if (layout.box.IsEmpty()) return;
    // Brightness is taken from the colour before blending, so the number does not depend on the
    // grid's background.
    const int y = int(paletteBrightness(colour));
    dc.SetBrush(wxBrush(wxColour(y, y, y)));
    dc.DrawRectangle(layout.box);
    const wxString number = wxString::Format("%d", y);
    const wxSize extent = dc.GetTextExtent(number);
    // Readable on any grey.
    dc.SetTextForeground(y < 128 ? *wxWHITE : *wxBLACK);
    dc.DrawText(number, layout.box.x + (layout.box.width - extent.x) / 2,
                layout.box.y + (layout.box.height - extent.y) / 2);
}

// Uses the same layout as drawBackground, so the content rectangle coincides with the painted
// swatch and leaves the brightness box out.
wxRect CellRenderer::contentRect(gw::GridCellRenderInfo& info) {
    const bool brightness = policy.dialog && policy.dialog->showsBrightness();
    return paletteCellLayout(info.cellRect, brightness).swatch;
}

// ---- dialog --------------------------------------------------------------------

int PaletteDialog::columnWidth() { return 4 * gw::cachedGuiFontMetric() + 32; }
// One and a half times the column header's height, rounded down: a font metric of 12 gives 30, and
// 13 gives 31.
int PaletteDialog::rowHeight() { return (3 * (gw::cachedGuiFontMetric() + 8)) / 2; }
int PaletteDialog::columnHeaderHeight() { return gw::cachedGuiFontMetric() + 8; }

// Measured from the translated text with a tenth added as margin, then cut to whole pixels: a text
// 65 pixels wide gives 71. The width therefore follows both language and font.
int PaletteDialog::rowHeaderWidth() const {
    return int(1.1 * GetTextExtent(wxString(tr("Channel 99"))).x);
}

PaletteDialog::PaletteDialog(wxWindow* parent, Palette& palette)
    : gw::Dialog(parent, wxString(tr("Colour Palette")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_palette(&palette),
      m_palettePointer(&palette) {
    setDestroyOnClose(true);
    m_columnHeaderModel.setDirection(wxHORIZONTAL);
    m_rowHeaderModel.setDirection(wxVERTICAL);
    // The header models draw on the same palette as the main grid. They are members of the dialog,
    // so the destructor has to unhook them from both sides.
    m_columnHeaderModel.setSourceModel(&palette);
    m_rowHeaderModel.setSourceModel(&palette);

    const vorn::SmartColour background = vorn::preferenceColour(String("GraphBackground"));
    const vorn::SmartColour text = vorn::preferenceColour(String("GraphText"));
    const auto makeGrid = [&](bool main) {
        auto* grid = new gw::ModelGrid(this, 0);
        if (background.isSet()) grid->setBackgroundColour(background);
        if (text.isSet()) grid->setTextColour(text);
        grid->setDefaultRowHeight(float(rowHeight()));
        if (!main) grid->setEditTriggers(0);
        return grid;
    };
    m_grid = makeGrid(true);
    m_grid->setSelectionUnit(3);
    // The renderer holds the dialog and is installed before the brightness check box exists, which
    // is why showsBrightness tests that pointer for null.
    m_grid->setDefaultRenderer(new CellRenderer(this), true);
    m_grid->setEditorFactory(this);
    m_columnHeaderGrid = makeGrid(false);
    m_rowHeaderGrid = makeGrid(false);
    m_corner = new wxPanel(this);
    if (background.isSet()) {
        const vorn::ColourRgba c = background.value();
        m_corner->SetBackgroundColour(wxColour(c.red, c.green, c.blue));
    }

    m_showBrightness = new gw::CheckBox(this, wxString(tr("Show Brightness")));
    m_channelsLabel = new gw::Label(this, wxString(tr("Channels")));
    // The clamp matches the spin box's range, so a palette with 80 channels is first shown as 64.
    // Nothing is written to the palette here.
    m_channelsSpin = new gw::SpinBox(this, 1, 64, int(std::clamp<uint32_t>(palette.channelCount(), 1, 64)));
    // Layer controls exist only for a palette that has layers; the pointers are tested for null
    // wherever they are used later.
    if (palette.layers()) {
        m_layersLabel = new gw::Label(this, wxString(tr("Layers")));
        m_layersSpin = new gw::SpinBox(this, 1, 16, int(std::clamp<uint32_t>(palette.layerCount(), 1, 16)));
    }
    m_loadButton = new gw::BitmapButton(this, gw::findThemedPng(String("folder-open.png")));
    m_saveButton = new gw::BitmapButton(this, gw::findThemedPng(String("save.png")));
    m_generateButton = new gw::BitmapButton(this, gw::findThemedPng(String("calculate.png")));
    m_loadButton->SetToolTip(wxString(tr("Load Palette")));
    m_saveButton->SetToolTip(wxString(tr("Save Palette")));
    m_generateButton->SetToolTip(wxString(tr("Generate Palette")));
    m_okButton = gw::createOkButton(this, wxString());
    if (palette.layers()) m_layerPanel = new LayerConfigPanel(this, *palette.layers());

    // The grids with their headers, the controls in a row under them.
    auto* grids = new wxFlexGridSizer(2, 2, 0, 0);
    // Only the second row and column grow, so extra space goes to the cells while the headers keep
    // their fixed thickness.
    grids->AddGrowableCol(1);
    grids->AddGrowableRow(1);
    m_corner->SetMinSize(wxSize(rowHeaderWidth(), columnHeaderHeight()));
    m_columnHeaderGrid->SetMinSize(wxSize(-1, columnHeaderHeight()));
    m_rowHeaderGrid->SetMinSize(wxSize(rowHeaderWidth(), -1));
    grids->Add(m_corner, 0, wxEXPAND);
    grids->Add(m_columnHeaderGrid, 1, wxEXPAND);
    grids->Add(m_rowHeaderGrid, 1, wxEXPAND);
    grids->Add(m_grid, 1, wxEXPAND);

    auto* controls = new wxBoxSizer(wxHORIZONTAL);
    controls->Add(m_channelsLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    controls->Add(m_channelsSpin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    if (m_layersSpin) {
        controls->Add(m_layersLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        controls->Add(m_layersSpin, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    }
    controls->Add(m_showBrightness, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    controls->AddStretchSpacer();
    controls->Add(m_loadButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    controls->Add(m_saveButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    controls->Add(m_generateButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    controls->Add(m_okButton, 0, wxALIGN_CENTER_VERTICAL);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(grids, 1, wxEXPAND);
    if (m_layerPanel) body->Add(m_layerPanel, 0, wxEXPAND | wxLEFT, 8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 4);
    top->Add(controls, 0, wxEXPAND | wxALL, 4);
    SetSizer(top);

    // The starting size shows about three columns and sixteen rows, widened by the layer panel if
    // there is one.
    int width = 3 * columnWidth() + rowHeaderWidth();
    if (m_layerPanel) width += m_layerPanel->GetBestSize().x + 16;
    SetClientSize(wxSize(width + 8, 16 * rowHeight()));

    // Signals are connected after the controls have their starting values, so setting up does not
    // run the handlers.
    m_showBrightness->toggled.connect([this](bool) { showBrightnessToggled(); }, this);
    m_channelsSpin->valueChanged.connect([this](int) { countsChanged(); }, this);
    if (m_layersSpin) m_layersSpin->valueChanged.connect([this](int) { countsChanged(); }, this);
    m_loadButton->clicked.connect([this] { loadPalette(); }, this);
    m_saveButton->clicked.connect([this] { savePalette(); }, this);
    m_generateButton->clicked.connect([this] { openGenerator(); }, this);
    m_grid->itemContextMenuAt.connect([this](ModelIndex index, wxPoint point) { onGridContextMenu(index, point); },
                                      this);
    // The headers scroll with the cells.
    m_grid->scrolled.connect(
        [this](int x, int y) {
            // Each header follows along its own axis only: the column header has no vertical
            // offset to share, the row header no horizontal one.
            m_columnHeaderGrid->scrollTo(x, 0);
            m_rowHeaderGrid->scrollTo(0, y);
        },
        this);

    attachHelp();
    rebuildGrids();
    if (Layers* layers = palette.layers()) {
        // The layers are kept behind a guarded pointer so that the destructor can tell whether
        // they still exist before it unregisters.
        m_layers = vorn::GuardedPtr<Layers>(layers);
        layers->addEventHandler(this);
    }
}

PaletteDialog::~PaletteDialog() {
    if (Layers* layers = m_layers.get()) layers->removeEventHandler(this);
    // The child grids are destroyed by the base window after this body has run and the dialog's
    // own members are gone. They must let go of the factory and the header models now, or they
    // would be left pointing at dead objects.
    m_grid->setEditorFactory(nullptr);
    m_grid->detachModel();
    m_columnHeaderGrid->detachModel();
    m_rowHeaderGrid->detachModel();
    m_columnHeaderModel.setSourceModel(nullptr);
    m_rowHeaderModel.setSourceModel(nullptr);
    if (m_generator) m_generator->Destroy();
}

int PaletteDialog::Window::showInFront() {
    dialog.Show();
    dialog.Raise();
    dialog.SetFocus();
    return 1;
}

void PaletteDialog::Window::destroyWindow() {
    // The window goes at the next idle time; until then it shows nothing of
    // the context that is going now.
    dialog.Hide();
    dialog.closeCellEditor();
    dialog.m_grid->detachModel();
    dialog.m_rowHeaderGrid->detachModel();
    dialog.m_columnHeaderGrid->detachModel();
    // The generator is merely hidden here; the dialog's destructor destroys it.
    if (dialog.m_generator) dialog.m_generator->Hide();
    dialog.Destroy();
}

// Gives a usable palette or throws std::runtime_error; it never returns a dangling reference.
// Painting catches the exception, while the other callers here let it pass on.
Palette& PaletteDialog::palette() const {
    Palette* palette = m_palette.get();
    if (!palette) throw std::runtime_error("PaletteDialog: palette destroyed.");
    return *palette;
}

// With layers present the colour is looked up through them, so the cell shows the layer's result
// rather than the palette's plain entry. The row is the channel and the column the layer.
uint32_t PaletteDialog::cellColour(int row, int column) const {
    Palette& p = palette();
    if (p.layers()) return p.layerColourValue(uint32_t(row), uint32_t(column), *p.layers());
    return p.colourValue(uint32_t(row), uint32_t(column));
}

bool PaletteDialog::showsBrightness() const { return m_showBrightness && m_showBrightness->GetValue(); }

void PaletteDialog::attachHelp() {
    attach("PaletteDialog/numChannelsLabel", m_channelsLabel);
    attach("PaletteDialog/numChannels", m_channelsSpin);
    attach("PaletteDialog/showBrightness", m_showBrightness);
    attach("PaletteDialog/load", m_loadButton);
    attach("PaletteDialog/save", m_saveButton);
    attach("PaletteDialog/generate", m_generateButton);
    attach("PaletteDialog/numLayersLabel", m_layersLabel);
    attach("PaletteDialog/numLayers", m_layersSpin);
    attach("PaletteDialog/layerConfigPanel", m_layerPanel);
}

void PaletteDialog::handle(const events::LayerConfigChanged&) {
    // After destroyWindow the grid has no model, yet the dialog stays registered with the layers
    // until its destructor runs, so an event may still arrive in between.
    if (m_grid->model()) m_grid->refresh();
}

void PaletteDialog::closeCellEditor() {
    if (m_grid->editor()) m_grid->closeEditor(false);
}

void PaletteDialog::showBrightnessToggled() {
    closeCellEditor();
    // The switch alters no colour, only the cell layout; the notification tells the palette's
    // listeners to treat all cells as changed.
    palette().notifyAllChanged();
    m_grid->refresh();
}

// Serves both spin boxes and writes both counts whichever one changed. The grids are rebuilt
// because the number of rows or columns may be different.
void PaletteDialog::countsChanged() {
    Palette& p = palette();
    p.setChannelCount(uint32_t(m_channelsSpin->intValue()));
    if (m_layersSpin) p.setLayerCount(uint32_t(m_layersSpin->intValue()));
    rebuildGrids();
}

// Must run after any change to the palette's channel or layer count. All three grids drop their
// models before any is set again, so that cells and headers take up the new shape together.
void PaletteDialog::rebuildGrids() {
    closeCellEditor();
    Palette& p = palette();
    m_grid->detachModel();
    m_rowHeaderGrid->detachModel();
    m_columnHeaderGrid->detachModel();
    m_grid->setModel(&p);
    m_rowHeaderGrid->setModel(&m_rowHeaderModel);
    m_columnHeaderGrid->setModel(&m_columnHeaderModel);
    // There is one column per layer, and cells and header must get equal widths or the captions
    // would drift from their columns.
    for (int c = 0; c < int(p.layerCount()); ++c) {
        m_grid->setColWidth(c, float(columnWidth()));
        m_columnHeaderGrid->setColWidth(c, float(columnWidth()));
    }
    m_rowHeaderGrid->setColWidth(0, float(rowHeaderWidth()));
    m_columnHeaderGrid->setDefaultRowHeight(float(columnHeaderHeight()));
    m_grid->refresh();
    m_rowHeaderGrid->refresh();
    m_columnHeaderGrid->refresh();
}

wxWindow* PaletteDialog::createEditor(wxWindow* parent, vorn::Model&, const ModelIndex& index,
                                      const vorn::gui::wx::ModelEditorStyle&, vorn::ModelEditorHost*) {
    Palette& p = palette();
    auto* picker = new gw::ColourPicker(parent);
    picker->setColour(vorn::SmartColour(p.colourAt(index)));
    vorn::GuardedPtr<Palette> target(&p);
    // Each change in the picker is written at once, without waiting for the editor to close. The
    // handler holds the palette through a guarded pointer and the index by value; the index would
    // be stale after a change of shape, so the editor is closed before a rebuild.
    picker->changed.connect(
        [target, index](const vorn::SmartColour& colour) {
            if (Palette* palette = target.get()) palette->setColour(index, colour);
        },
        picker);
    return picker;
}

// Entries are enabled from the clipboard as it is when the menu opens: "#FF8000" over a valid cell
// enables Paste Colour, and text containing "<palette" enables Paste Palette. This is a quick look
// at the text, not a full parse.
std::unique_ptr<wxMenu> PaletteDialog::createContextMenu(const ModelIndex& index) {
    const bool onCell = palette().isValid(index);
    const String text = clipboardText();
    auto menu = std::make_unique<wxMenu>();
    menu->Append(CopyColour, wxString(tr("Copy Colour")))->Enable(onCell);
    menu->Append(PasteColour, wxString(tr("Paste Colour")))->Enable(onCell && text.StartsWith("#"));
    menu->AppendSeparator();
    menu->Append(CopyPalette, wxString(tr("Copy Palette")));
    menu->Append(PastePalette, wxString(tr("Paste Palette")))->Enable(text.find(String("<palette")) != String::npos);
    menu->AppendSeparator();
    menu->Append(ResetToDefault, wxString(tr("Reset to Default")));
    return menu;
}

// The index is checked again in the colour commands, as a menu can be opened off the cells. The
// whole-palette commands ignore it.
void PaletteDialog::runCommand(int command, const ModelIndex& index) {
    Palette& p = palette();
    switch (command) {
    case CopyColour:
        if (p.isValid(index)) {
            const vorn::SmartColour& colour = p.colourAt(index);
            // A fixed colour is copied as hex digits; any other keeps its own text, so what it
            // refers to is not flattened into a value.
            setClipboardText(colour.isFixed() ? vorn::colourHexText(colour.value()) : colour.text());
        }
        break;
    case PasteColour: {
        if (!p.isValid(index)) break;
        // The clipboard is read afresh, since its content may have changed while the menu was
        // open.
        const String text = clipboardText();
        try {
            vorn::SmartColour colour;
            vorn::ColourRgba value;
            bool parsed = false;
            // A numeric colour is tried first, then the wider smart colour syntax. Text that
            // neither accepts leaves the cell and its editor untouched.
            if (vorn::parseNumericColour(text, value)) {
                colour = vorn::SmartColour(value);
                parsed = true;
            } else {
                parsed = vorn::parseSmartColour(text, colour);
            }
            if (!parsed) break;
            closeCellEditor();
            p.setColour(index, colour);
        } catch (const vorn::Exception& e) {
            gw::AppMessageBox(tr("Failed to paste:\n") + e.message(), wxOK | wxICON_WARNING, this);
        }
        break;
    }
    case CopyPalette:
        setClipboardText(p.toText());
        break;
    case PastePalette: {
        const String text = clipboardText();
        if (text.empty()) break;
        // The editor is closed before the text is read in, because the new palette may no longer
        // have the cell it was opened on.
        closeCellEditor();
        p.fromText(text);
        rebuildGrids();
        m_channelsSpin->setIntValue(int(std::clamp<uint32_t>(p.channelCount(), 1, 64)));
        if (m_layersSpin) m_layersSpin->setIntValue(int(std::clamp<uint32_t>(p.layerCount(), 1, 16)));
        break;
    }
    case ResetToDefault:
        closeCellEditor();
        p.resetToDefault();
        rebuildGrids();
        break;
    default:
        break;
    }
}

void PaletteDialog::onGridContextMenu(const ModelIndex& index, const wxPoint& point) {
    std::unique_ptr<wxMenu> menu = createContextMenu(index);
    // The handler goes through a guarded pointer in case the dialog is destroyed while the menu is
    // open.
    vorn::GuardedPtr<PaletteDialog> self(this);
    menu->Bind(wxEVT_MENU, [self, index](wxCommandEvent& event) {
        if (self) self->runCommand(event.GetId(), index);
    });
    // The point arrives in screen coordinates, whereas PopupMenu wants the grid's own. The call
    // returns after the menu is dismissed, so the local pointer can own it.
    m_grid->PopupMenu(menu.get(), m_grid->ScreenToClient(point));
}

void PaletteDialog::loadPalette() {
    gw::FileDialogParams params;
    params.message = tr("Load Palette");
    // Both placeholders receive the extension, giving the filter "Palettes
    // (*.vornpalette)|*.vornpalette" in the untranslated form.
    params.wildcard = tr("Palettes (*.%0)|*.%1").arg(String("vornpalette")).arg(String("vornpalette"));
    params.directory = lastFolder();
    params.path = m_lastPath;
    params.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (!params.run(this)) return;
    // The folder is remembered once a file is chosen, whether or not reading it then succeeds.
    setLastFolder(folderOf(params.path));
    loadPaletteFile(params.path);
}

void PaletteDialog::savePalette() {
    gw::FileDialogParams params;
    params.message = tr("Save Palette");
    params.wildcard = tr("Palettes (*.%0)|*.%1").arg(String("vornpalette")).arg(String("vornpalette"));
    params.directory = lastFolder();
    params.path = m_lastPath;
    params.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    if (!params.run(this)) return;
    setLastFolder(folderOf(params.path));
    savePaletteFile(params.path);
}

bool PaletteDialog::loadPaletteFile(const String& path) {
    Palette& p = palette();
    closeCellEditor();
    // A file that breaks off half way must not leave a half-read palette.
    const String before = p.toText();
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Load);
        p.serialize(archive);
    } catch (const vorn::Exception& e) {
        // The text taken beforehand restores the palette, and the rebuild follows because the
        // failed read may already have changed the counts.
        p.fromText(before);
        rebuildGrids();
        gw::AppMessageBox(tr("An error occurred: ") + e.message(), wxOK | wxICON_INFORMATION, this);
        return false;
    }
    // Reached only after a successful read, so a file that failed is not offered as the next
    // default path.
    m_lastPath = path;
    m_channelsSpin->setIntValue(int(std::clamp<uint32_t>(p.channelCount(), 1, 64)));
    if (m_layersSpin) m_layersSpin->setIntValue(int(std::clamp<uint32_t>(p.layerCount(), 1, 16)));
    rebuildGrids();
    return true;
}

bool PaletteDialog::savePaletteFile(const String& path) {
    Palette& p = palette();
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        p.serialize(archive);
        // Finishing explicitly inside the try block lets a vorn::Exception thrown at this stage
        // reach the message below, and true is returned only after it has succeeded.
        archive.finish();
    } catch (const vorn::Exception& e) {
        gw::AppMessageBox(tr("An error occurred: ") + e.message(), wxOK | wxICON_INFORMATION, this);
        return false;
    }
    return true;
}

PaletteGeneratorDialog* PaletteDialog::openGenerator() {
    // At most one generator exists per dialog. The guarded pointer becomes null when that window
    // is destroyed, so the next call makes a new one; otherwise the existing window is shown and
    // raised.
    if (!m_generator) m_generator = vorn::GuardedPtr<PaletteGeneratorDialog>(new PaletteGeneratorDialog(this, palette()));
    PaletteGeneratorDialog* generator = m_generator.get();
    generator->Show();
    generator->Raise();
    return generator;
}

// The context's dialogs are made here: the context sits below the windows.
CALVIX_REGISTER(LogContextImpl::setPaletteDialogMaker([](Palette& palette) -> PaletteDialogWindow* {
    // The dialog is not held by a smart pointer: it ends itself through destroy-on-close or
    // through destroyWindow on the returned interface. Without an application object it is made
    // with no parent.
    auto* dialog = new PaletteDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, palette);
    return &dialog->contextWindow();
}));

}  // namespace yev
