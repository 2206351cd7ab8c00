// The palette window through the X server: typed counts, the painted
// cells, the clipboard, palette files in a temporary folder and the
// generator, over the palette of a real log context.
#include "logdata/config/gui/PaletteDialog.h"

#include "framework/core/FsPath.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/Palette.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/config/gui/LayerConfigPanel.h"
#include "logdata/config/gui/PaletteGeneratorDialog.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::ColourRgba;
using vorn::String;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::ScreenPixels;
using vorn::testing_support::TempFolder;

// Colours are opaque unless an alpha is given, which the blending cases below do.
uint32_t packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return vorn::packRgba(ColourRgba{r, g, b, a}); }

// The clipboard takes ownership of the data object, so it is not deleted here. If the clipboard
// cannot be opened, the assertion ends this helper and not the calling test.
void putClipboard(const char* text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// Gives an empty string both when the clipboard cannot be opened and when it holds no text, so
// callers compare against an expected text.
String clipboard() {
    String out;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) out = String(data.GetText());
        wxTheClipboard->Close();
    }
    return out;
}

// A tight tolerance of 3 per channel suits flat painted areas; the points read below are chosen
// away from text and edges.
bool near(const wxColour& c, int r, int g, int b, int tolerance = 3) {
    return std::abs(c.Red() - r) <= tolerance && std::abs(c.Green() - g) <= tolerance &&
           std::abs(c.Blue() - b) <= tolerance;
}

// The colours of every cell, shown or not.
std::vector<uint32_t> cells(Palette& p, uint32_t rows, uint32_t columns) {
    // Row by row, so the colour of row r and column c sits at r * columns + c. Reading 10 rows and
    // 3 columns gives 30 entries whatever counts the palette currently shows, which lets a test
    // compare hidden colours too.
    std::vector<uint32_t> out;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) out.push_back(p.colourValue(r, c));
    return out;
}

TEST(PaletteCellTest, BrightnessBoxSwatchAndBlending) {
    struct Case {
        uint32_t colour;
        uint32_t brightness;
    };
    // The weights are 0.299, 0.587 and 0.114, and the result is cut, not rounded. Pure green shows
    // this: 0.587 * 255 is 149.685 and 149 is expected. The mixed colour gives 15.2 + 109.8 +
    // 27.1, about 152.
    const Case cases[] = {{packed(255, 0, 0), 76},   {packed(255, 255, 255), 255}, {packed(0, 0, 0), 0},
                          {packed(0, 255, 0), 149},  {packed(0, 0, 255), 29},       {packed(51, 187, 238), 152}};
    for (const Case& c : cases) EXPECT_EQ(paletteBrightness(c.colour), c.brightness) << std::hex << c.colour;

    // Alpha 128 over white is drawn half way to white, and opaque:
    // 255 + (0 - 255) * 128 / 255, truncated.
    EXPECT_EQ(paletteSwatchColour(packed(0, 0, 0, 128), packed(255, 255, 255) & 0xFFFFFF), packed(127, 127, 127));
    // Red is 255 in both colour and background and stays, while green and blue go from 255 half
    // way down to 127.
    EXPECT_EQ(paletteSwatchColour(packed(255, 0, 0, 128), 0xFFFFFF), packed(255, 127, 127));
    // At alpha 0 nothing of the colour is left and the background comes back, though opaque; the
    // next case is the other end, where an opaque colour ignores the background.
    EXPECT_EQ(paletteSwatchColour(packed(200, 100, 0, 0), 0x000000), packed(0, 0, 0));
    EXPECT_EQ(paletteSwatchColour(packed(10, 20, 30), 0xFFFFFF), packed(10, 20, 30));

    const PaletteCellLayout plain = paletteCellLayout(wxRect(10, 20, 64, 30), false);
    EXPECT_TRUE(plain.box.IsEmpty());
    EXPECT_EQ(plain.swatch, wxRect(10, 20, 64, 30));
    // The box is a square of the cell's height at its left edge, hence 30 by 30.
    const PaletteCellLayout boxed = paletteCellLayout(wxRect(10, 20, 64, 30), true);
    EXPECT_EQ(boxed.box, wxRect(10, 20, 30, 30));
    // 3 pixels after the box, 1 pixel short of the right edge.
    EXPECT_EQ(boxed.swatch.x, 43);
    // GetRight is the last pixel inside the rectangle. The cell spans columns 10 to 73, so the
    // swatch ends at 72 and is 30 pixels wide, from 43 to 72.
    EXPECT_EQ(boxed.swatch.GetRight(), 72);
}

class PaletteDialogTest : public ::testing::Test {
protected:
    // The dialog is made directly over the context's palette, not through the context, so the
    // fixture has to destroy it itself. Tests read pixels and send real mouse input, which is why
    // it waits for the grid to be on screen.
    void SetUp() override {
        dialog = new PaletteDialog(nullptr, context.palette());
        dialog->SetPosition(wxPoint(20, 20));
        dialog->Show();
        dialog->Raise();
        ASSERT_TRUE(runLoopUntil([&] { return dialog->grid()->IsShownOnScreen(); }));
        runLoopFor(40ms);
    }
    void TearDown() override {
        // Set by keep(). The guard turns empty if the dialog has gone by itself, so it is not
        // destroyed twice.
        if (guard) guard->Destroy();
        runLoopFor(10ms);
        // The chooser is global and the ones set by tests capture their local variables by
        // reference, so it must not stay set for a later test.
        vorn::gui::wx::setFileDialogChooser({});
    }

    // Returns false if the edit cannot take the focus. True means the keys were sent, not that the
    // palette has changed; callers run the event loop until the new count arrives.
    bool typeInto(vorn::gui::wx::SpinBox* spin, const char* text) {
        if (!focusAndWait(spin->edit())) return false;
        spin->edit()->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        sim.Char(WXK_RETURN);
        return true;
    }

    LogContextImpl context;
    PaletteDialog* dialog = nullptr;
    vorn::GuardedPtr<PaletteDialog> guard{nullptr};

    // Hands the dialog to the guard. Without this call TearDown leaves the dialog alone, so a new
    // test has to make it too.
    void keep() { guard = vorn::GuardedPtr<PaletteDialog>(dialog); }
};

TEST_F(PaletteDialogTest, TheContextsPaletteGetsLayerControlsAndTheSizesFollowTheFont) {
    keep();
    Palette& p = context.palette();
    ASSERT_NE(dialog->layersSpin(), nullptr) << "the context links its layers";
    ASSERT_NE(dialog->layerPanel(), nullptr);
    EXPECT_EQ(dialog->GetTitle(), wxString("Colour Palette"));
    EXPECT_EQ(dialog->channelsSpin()->intValue(), int(p.channelCount()));
    EXPECT_EQ(dialog->layersSpin()->intValue(), int(p.layerCount()));
    EXPECT_EQ(dialog->channelsSpin()->minimum(), 1);
    EXPECT_EQ(dialog->channelsSpin()->maximum(), 64);
    EXPECT_EQ(dialog->layersSpin()->maximum(), 16);
    EXPECT_EQ(dialog->grid()->rowCount(), int(p.channelCount()));
    // Grid positions count from 0 and the header texts from 1, so row 1 reads Channel 2.
    EXPECT_EQ(dialog->columnHeaderGrid()->cellText(0, 0), String("Layer 1"));
    EXPECT_EQ(dialog->rowHeaderGrid()->cellText(1, 0), String("Channel 2"));
    EXPECT_EQ(vorn::helpIdOf(dialog->channelsSpin()), "PaletteDialog/numChannels");
    EXPECT_EQ(vorn::helpIdOf(dialog->layersSpin()), "PaletteDialog/numLayers");
    EXPECT_EQ(vorn::helpIdOf(dialog->layerPanel()), "PaletteDialog/layerConfigPanel");
    // The header height is the text height m plus 8, so m is taken back out of it and the other
    // sizes are checked against it. With m at 16 the header is 24, a column 96 and a row 36
    // pixels.
    const int m = dialog->GetCharHeight() > 0 ? PaletteDialog::columnHeaderHeight() - 8 : 0;
    EXPECT_EQ(PaletteDialog::columnWidth(), 4 * m + 32);
    EXPECT_EQ(PaletteDialog::rowHeight(), 3 * (m + 8) / 2);

    // Without a layer link there are no layer controls.
    Palette plain;
    auto* other = new PaletteDialog(nullptr, plain);
    EXPECT_EQ(other->layersSpin(), nullptr);
    EXPECT_EQ(other->layerPanel(), nullptr);
    other->Destroy();
}

TEST_F(PaletteDialogTest, TypedChannelCountsHideRowsAndShowThemAgainWithTheirColours) {
    keep();
    Palette& p = context.palette();
    // Taken before any typing, so the later comparison shows that rows 4 to 9 kept their colours
    // while they were hidden.
    const std::vector<uint32_t> before = cells(p, 10, 3);
    ASSERT_TRUE(typeInto(dialog->channelsSpin(), "4"));
    ASSERT_TRUE(runLoopUntil([&] { return p.channelCount() == 4; }, 30s));
    EXPECT_EQ(dialog->grid()->rowCount(), 4);
    // The row headers are a grid of their own and have to follow the count along with the cells.
    EXPECT_EQ(dialog->rowHeaderGrid()->rowCount(), 4);
    ASSERT_TRUE(typeInto(dialog->channelsSpin(), "10"));
    ASSERT_TRUE(runLoopUntil([&] { return p.channelCount() == 10; }, 30s));
    EXPECT_EQ(dialog->grid()->rowCount(), 10);
    EXPECT_EQ(cells(p, 10, 3), before);

    // Past the range the spin holds the count at its end.
    ASSERT_TRUE(typeInto(dialog->channelsSpin(), "99"));
    ASSERT_TRUE(runLoopUntil([&] { return p.channelCount() == 64; }, 30s));
    ASSERT_TRUE(typeInto(dialog->layersSpin(), "5"));
    ASSERT_TRUE(runLoopUntil([&] { return p.layerCount() == 5; }, 30s));
    EXPECT_EQ(dialog->grid()->columnAxis()->count(), 5);
}

TEST_F(PaletteDialogTest, CellsArePaintedWithTheirBrightness) {
    keep();
    Palette& p = context.palette();
    // The context's layers colour position 0 from the palette.
    p.setColour(0u, 0u, vorn::SmartColour(ColourRgba{255, 0, 0, 255}));
    // White in the second row gives a brightness of 255, so the box can be checked at a value
    // other than that of red.
    p.setColour(1u, 0u, vorn::SmartColour(ColourRgba{255, 255, 255, 255}));
    ASSERT_EQ(dialog->cellColour(0, 0), packed(255, 0, 0));
    dialog->grid()->Refresh();
    dialog->grid()->Update();
    const wxRect cell = dialog->grid()->cellRect(0, 0);
    const wxPoint origin = dialog->grid()->viewport()->ClientToScreen(cell.GetPosition());
    {
        wxColour centre;
        // The result of the wait is dropped on purpose: the last colour read stays in centre, and
        // the expectation below prints it if the wait runs out.
        runLoopUntil([&] {
            ScreenPixels shot(wxRect(origin, cell.GetSize()));
            if (!shot.ok()) return false;
            centre = shot.at(cell.width / 2, cell.height / 2);
            return near(centre, 255, 0, 0);
        });
        EXPECT_TRUE(near(centre, 255, 0, 0)) << centre.GetAsString();
    }

    wxUIActionSimulator sim;
    const wxRect box = dialog->showBrightnessBox()->GetScreenRect();
    sim.MouseMove(box.x + 6, box.y + box.height / 2);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->showsBrightness(); }, 30s));
    dialog->grid()->Update();
    // Laid out from (0, 0) because each screenshot starts at the corner of its own cell; the same
    // offsets then serve both the red and the white cell.
    const PaletteCellLayout layout = paletteCellLayout(wxRect(wxPoint(0, 0), cell.GetSize()), true);
    // The server draws the cells some time after the grid repaints: the
    // screen is read until it shows them.
    wxColour boxColour, swatchColour, whiteBox;
    runLoopUntil([&] {
        ScreenPixels red(wxRect(origin, cell.GetSize()));
        const wxRect whiteCell = dialog->grid()->cellRect(1, 0);
        ScreenPixels white(
            wxRect(dialog->grid()->viewport()->ClientToScreen(whiteCell.GetPosition()), whiteCell.GetSize()));
        if (!red.ok() || !white.ok()) return false;
        boxColour = red.at(layout.box.x + 1, layout.box.y + 1);
        swatchColour = red.at(layout.swatch.x + layout.swatch.width / 2, layout.swatch.y + 2);
        whiteBox = white.at(1, 1);
        return near(boxColour, 76, 76, 76) && near(swatchColour, 255, 0, 0) && near(whiteBox, 255, 255, 255);
    });
    // The box's grey is the brightness, at its edge away from the number.
    EXPECT_TRUE(near(boxColour, 76, 76, 76)) << boxColour.GetAsString();
    EXPECT_TRUE(near(swatchColour, 255, 0, 0)) << swatchColour.GetAsString();
    EXPECT_TRUE(near(whiteBox, 255, 255, 255)) << whiteBox.GetAsString();

    // A layer style changed elsewhere repaints the cells it colours: at no
    // opacity the swatch shows the grid's background.
    context.layers().setOpacity(0.0, 0);
    // Read from the grid instead of written as a fixed colour, so the check holds under whatever
    // theme the dialog has.
    const wxColour background = dialog->grid()->GetBackgroundColour();
    // An absolute screen point this time, two pixels below the top of the swatch and at its middle
    // column, since a single pixel is read from the screen.
    const wxPoint swatch(origin.x + layout.swatch.x + layout.swatch.width / 2, origin.y + layout.swatch.y + 2);
    EXPECT_TRUE(runLoopUntil(
        [&] {
            ScreenPixels now(wxRect(swatch, wxSize(1, 1)));
            return near(now.at(0, 0), background.Red(), background.Green(), background.Blue());
        },
        3000ms));
}

TEST_F(PaletteDialogTest, TheContextMenuFollowsTheClickAndTheClipboard) {
    keep();
    Palette& p = context.palette();
    const vorn::ModelIndex cell(2, 1);
    struct Case {
        const char* clipboard;
        bool onCell;
        bool copyColour, pasteColour, pastePalette;
    };
    // Pasting a colour needs both a readable colour on the clipboard and a cell under the click,
    // copying a colour needs just the cell, and pasting a palette depends on the text being a
    // palette. The second #FF8000 row differs from the first by the cell alone.
    const Case cases[] = {
        {"abc", true, true, false, false},
        {"abc", false, false, false, false},
        {"#FF8000", true, true, true, false},
        {"#FF8000", false, false, false, false},
        {"<palette2 nchan=\"2\"/>", true, true, false, true},
    };
    for (const Case& c : cases) {
        putClipboard(c.clipboard);
        // The menu is built anew after each clipboard change, as its items are enabled when it is
        // created. A default index stands for a click beside the cells.
        std::unique_ptr<wxMenu> menu = dialog->createContextMenu(c.onCell ? cell : vorn::ModelIndex());
        EXPECT_EQ(menu->FindItem(PaletteDialog::CopyColour)->IsEnabled(), c.copyColour) << c.clipboard;
        EXPECT_EQ(menu->FindItem(PaletteDialog::PasteColour)->IsEnabled(), c.pasteColour) << c.clipboard;
        EXPECT_EQ(menu->FindItem(PaletteDialog::PastePalette)->IsEnabled(), c.pastePalette) << c.clipboard;
        EXPECT_TRUE(menu->FindItem(PaletteDialog::CopyPalette)->IsEnabled());
        EXPECT_TRUE(menu->FindItem(PaletteDialog::ResetToDefault)->IsEnabled());
    }

    // A colour through the real clipboard, from cell to cell.
    p.setColour(cell, vorn::SmartColour(ColourRgba{0x12, 0x34, 0x56, 255}));
    dialog->runCommand(PaletteDialog::CopyColour, cell);
    EXPECT_EQ(clipboard(), String("#123456"));
    dialog->runCommand(PaletteDialog::PasteColour, vorn::ModelIndex(0, 0));
    EXPECT_EQ(p.colourValue(0, 0), packed(0x12, 0x34, 0x56));
    putClipboard("#zz");
    dialog->runCommand(PaletteDialog::PasteColour, vorn::ModelIndex(0, 0));
    EXPECT_EQ(p.colourValue(0, 0), packed(0x12, 0x34, 0x56)) << "an unreadable colour changes nothing";

    // The whole palette, after the counts and colours changed.
    dialog->runCommand(PaletteDialog::CopyPalette, vorn::ModelIndex());
    // The reference is read with the palette as it was copied. The lines after it change both the
    // channel count and a colour, so the paste has to bring back the two together.
    const std::vector<uint32_t> copied = cells(p, 10, 3);
    EXPECT_NE(clipboard().find(String("<palette2")), String::npos);
    p.setChannelCount(5);
    p.setColour(0u, 0u, vorn::SmartColour(ColourRgba{1, 2, 3, 255}));
    dialog->runCommand(PaletteDialog::PastePalette, vorn::ModelIndex());
    EXPECT_EQ(p.channelCount(), 10u);
    EXPECT_EQ(cells(p, 10, 3), copied);
    EXPECT_EQ(dialog->channelsSpin()->intValue(), 10);
    EXPECT_EQ(dialog->grid()->rowCount(), 10);

    dialog->runCommand(PaletteDialog::ResetToDefault, vorn::ModelIndex());
    // The cell held the copied colour after the paste, so a different value shows that the reset
    // reached it.
    EXPECT_NE(p.colourValue(0, 0), packed(0x12, 0x34, 0x56));
}

TEST_F(PaletteDialogTest, PaletteFilesRoundTripAndADamagedOneLeavesThePaletteAndSaysSo) {
    keep();
    Palette& p = context.palette();
    TempFolder folder("calvix-palette");
    const String path = vorn::fromNativePath(folder.file("mine.vornpalette"));
    p.setColour(3u, 2u, vorn::SmartColour(ColourRgba{9, 8, 7, 255}));
    p.setChannelCount(6);
    String offeredFolder;
    // Stands in for the file window in both the save and the load below: it answers with the same
    // path and OK, so no window has to be driven.
    vorn::gui::wx::setFileDialogChooser([&](vorn::gui::wx::FileDialog& d, vorn::gui::wx::FileDialogChoice& choice) {
        offeredFolder = String(d.GetDirectory());
        choice.paths = {path};
        choice.directory = vorn::fromFsPath(folder.path());
        return wxID_OK;
    });
    dialog->savePalette();
    ASSERT_TRUE(std::filesystem::exists(folder.file("mine.vornpalette")));
    // The text of the palette is the reference for a full comparison, covering counts and colours
    // at once.
    const String saved = p.toText();

    // Moves the palette away from the saved state first; otherwise a load that did nothing would
    // pass.
    p.resetToDefault();
    p.setChannelCount(2);
    dialog->loadPalette();
    EXPECT_EQ(p.toText(), saved);
    EXPECT_EQ(p.channelCount(), 6u);
    EXPECT_EQ(dialog->channelsSpin()->intValue(), 6);
    EXPECT_EQ(dialog->grid()->rowCount(), 6);
    EXPECT_EQ(dialog->lastPath(), path);

    // Broken off half way.
    {
        // The data, the palette and one item are left unclosed. The block ends the stream's life,
        // so the text is written out before the dialog reads the file.
        std::ofstream out(folder.file("broken.vornpalette"));
        out << "<palette2 nchan=\"3\" nlayer=\"2\"><data><item><item value=\"#112233\"/>";
    }
    // The themed box can be read and answered under the virtual display.
    vorn::testing_support::ColourThemeMode dark{vorn::gui::wx::App::DarkColourTheme};
    String message;
    using BoxDriver = ModalDriver<vorn::gui::wx::CustomDialog>;
    // The first step collects the heading and the body and must come before the clicks on OK,
    // which close the box.
    std::vector<BoxDriver::Step> steps{[&](vorn::gui::wx::CustomDialog* box) {
        if (box->headingLabel()) message += box->headingLabel()->unwrappedText();
        if (box->bodyLabel()) message += box->bodyLabel()->unwrappedText();
    }};
    for (auto& step : BoxDriver::clickId(wxID_OK)) steps.push_back(step);
    // The driver has to exist before the load, because the error box is modal and the call does
    // not return until it is answered.
    BoxDriver box(steps);
    EXPECT_FALSE(dialog->loadPaletteFile(vorn::fromNativePath(folder.file("broken.vornpalette"))));
    EXPECT_TRUE(message.StartsWith(String("An error occurred: "))) << message.ToStdString();
    // A failed load must leave no partial result: the palette still has the text saved earlier,
    // and the last path still names the good file.
    EXPECT_EQ(p.toText(), saved);
    EXPECT_EQ(dialog->lastPath(), path);
}

// Palettes kept in folders and under names beyond ASCII save and load
// through the dialog as any other.
TEST_F(PaletteDialogTest, PaletteFilesNamedBeyondAsciiRoundTrip) {
    keep();
    Palette& p = context.palette();
    TempFolder folder("calvix-palette");
    // Each name holds a folder and a file, so both parts of the path go beyond ASCII.
    for (const char* name : {"Übung ø/farben é.vornpalette", "zweite-ß日本/café 日本.vornpalette"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = folder.path() / name;
        // The folder part does not exist yet in the fresh temporary folder and saving needs it.
        std::filesystem::create_directories(file.parent_path());
        const String path = vorn::fromFsPath(file);
        // Set again in each round, since the lambda refers to the path and file of the round it
        // was made in.
        vorn::gui::wx::setFileDialogChooser([&](vorn::gui::wx::FileDialog&, vorn::gui::wx::FileDialogChoice& choice) {
            choice.paths = {path};
            choice.directory = vorn::fromFsPath(file.parent_path());
            return wxID_OK;
        });
        p.setColour(1u, 1u, vorn::SmartColour(ColourRgba{40, 50, 60, 255}));
        p.setChannelCount(5);
        dialog->savePalette();
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        const String saved = p.toText();

        p.resetToDefault();
        p.setChannelCount(2);
        dialog->loadPalette();
        EXPECT_EQ(p.toText(), saved);
        EXPECT_EQ(p.channelCount(), 5u);
        EXPECT_EQ(dialog->lastPath(), path);
    }
}

TEST_F(PaletteDialogTest, TheGeneratorIsOneWindowAndCancelGivesThePaletteBack) {
    keep();
    Palette& p = context.palette();
    p.setColour(1u, 1u, vorn::SmartColour(ColourRgba{1, 2, 3, 255}));
    // Taken after a colour was changed by hand, so Cancel has to return this very state and not
    // the default palette.
    const String opened = p.toText();
    PaletteGeneratorDialog* generator = dialog->openGenerator();
    ASSERT_NE(generator, nullptr);
    // Asking again while the window is open gives the same one. A second window would otherwise
    // take the generated colours as the state to go back to.
    EXPECT_EQ(dialog->openGenerator(), generator);
    EXPECT_EQ(generator->GetTitle(), wxString("Generate Palette"));
    EXPECT_EQ(generator->savedText(), opened);
    EXPECT_NE(p.toText(), opened) << "the first generation shows at once";

    // A new seed generates again; the same seed gives the same colours.
    const std::vector<uint32_t> seed0 = cells(p, 10, 3);
    // Setting the value in code generates at once; the cells are read on the next line without
    // running the event loop.
    generator->seedSpin()->setIntValue(4711);
    const std::vector<uint32_t> seed4711 = cells(p, 10, 3);
    EXPECT_NE(seed4711, seed0);
    generator->seedSpin()->setIntValue(0);
    EXPECT_EQ(cells(p, 10, 3), seed0);

    // Greyscale through the real combo's selection.
    generator->modeCombo()->SetSelection(1);
    // SetSelection changes the combo without sending an event, so the event a user's choice would
    // send is built here and passed to the handler.
    wxCommandEvent select(wxEVT_COMBOBOX, generator->modeCombo()->GetId());
    select.SetInt(1);
    select.SetEventObject(generator->modeCombo());
    generator->modeCombo()->GetEventHandler()->ProcessEvent(select);
    for (uint32_t c = 0; c < 10; ++c) {
        const ColourRgba v = vorn::unpackRgba(p.colourValue(c, 0));
        // Grey means equal channels; a difference of 2 between neighbours is allowed.
        EXPECT_TRUE(std::abs(int(v.red) - int(v.green)) <= 2 && std::abs(int(v.green) - int(v.blue)) <= 2) << c;
    }

    // Coupled spins keep the range ordered.
    PaletteVarianceControls& hue = generator->hueControls();
    // Raising the minimum past the maximum takes the maximum along to 500. Lowering the maximum to
    // 100 then pulls the minimum down, so the range closes to one value and does not turn round.
    hue.minimum->setIntValue(500);
    EXPECT_EQ(hue.maximum->intValue(), 500);
    hue.maximum->setIntValue(100);
    EXPECT_EQ(hue.minimum->intValue(), 100);
    EXPECT_EQ(generator->lastError(), String());

    wxUIActionSimulator sim;
    const wxRect cancel = generator->cancelButton()->GetScreenRect();
    sim.MouseMove(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
    sim.MouseClick();
    // The dialog forgets the window some time after the click, so the loop runs until it reports
    // none. The palette is compared after that.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->generator() == nullptr; }, 30s));
    EXPECT_EQ(p.toText(), opened);

    // A second window starts from the restored palette; OK keeps its work.
    generator = dialog->openGenerator();
    // Opening has generated already, so this is the state OK must keep.
    const String generated = p.toText();
    EXPECT_NE(generated, opened);
    generator->accept();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->generator() == nullptr; }, 30s));
    EXPECT_EQ(p.toText(), generated);
}

TEST_F(PaletteDialogTest, APaletteThatWentIsReported) {
    Palette* doomed = new Palette();
    auto* orphan = new PaletteDialog(nullptr, *doomed);
    // The dialog is still open when its palette goes. It must notice this and throw when asked for
    // the palette, not use the dead object.
    delete doomed;
    // Caught by hand because the message is checked as well as the type; the call after it needs
    // the type alone.
    try {
        orphan->palette();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "PaletteDialog: palette destroyed.");
    }
    EXPECT_THROW(orphan->cellColour(0, 0), std::runtime_error);
    orphan->Destroy();
    // The fixture's own dialog was not touched here but still has to be handed over for TearDown
    // to destroy.
    keep();
}

TEST(PaletteDialogMakerTest, TheContextMakesOneDialogAndDestroysItWhenItGoes) {
    // Declared outside the block so that it outlives the context and can show whether the dialog
    // went with it.
    vorn::GuardedPtr<PaletteDialog> made;
    {
        LogContextImpl context;
        EXPECT_EQ(context.showPaletteDialog(), 1);
        // The call hands out no pointer, so the dialog is looked up among the open windows and
        // matched by the palette it shows.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<PaletteDialog*>(w); d && &d->palette() == &context.palette())
                made = vorn::GuardedPtr<PaletteDialog>(d);
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->IsShown());
        context.showPaletteDialog();
        int dialogs = 0;
        // Windows already marked for deletion stay in the list until the event loop removes them,
        // so they are left out of the count.
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<PaletteDialog*>(w) && !w->IsBeingDeleted()) ++dialogs;
        EXPECT_EQ(dialogs, 1);
    }
    // Deletion may need a turn of the loop; the expectation below decides, whether or not the wait
    // ran out.
    runLoopUntil([&] { return !made; }, 3000ms);
    EXPECT_FALSE(made);
}

}  // namespace
}  // namespace yev
