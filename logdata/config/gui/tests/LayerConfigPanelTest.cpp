// The layer page through the X server over the layers of a log context:
// rows clicked and values typed into the slider fields, checked on the
// context's real layer styles.
#include "logdata/config/gui/LayerConfigPanel.h"

#include "framework/gui/chart/Slider.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LogFile.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Counts the change notices, so a test can tell one notice from several or none.
struct ConfigEvents : vorn::GuardedObject, vorn::EventHandler<events::LayerConfigChanged> {
    void handle(const events::LayerConfigChanged&) override { ++count; }
    int count = 0;
};

// The file only gets a name and is not opened, which is enough for it to serve as a layer.
vorn::RCPtr<LogFile> logFile(const std::string& path) {
    vorn::RCPtr<LogFile> file(new LogFile());
    file->setFileName(String(path.c_str()));
    return file;
}

class LayerConfigPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"/logs/warmup.mlog", "/logs/qualifying.mlog"}) {
            // The vector holds a reference to each file, while the layers are handed a plain
            // pointer.
            files.push_back(logFile(name));
            context.layers().addLayer(files.back().get(), -1);
        }
        ASSERT_EQ(context.layers().activeCount(), 2u);
        frame = new wxFrame(nullptr, wxID_ANY, "layers", wxPoint(30, 30), wxSize(420, 560));
        panel = new LayerConfigPanel(frame, context.layers());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(runLoopUntil([&] { return panel->grid()->IsShownOnScreen(); }));
        runLoopFor(40ms);
        // Registered last, so nothing raised while the layers and the panel are set up is counted
        // and each test starts from 0.
        context.layers().addEventHandler(&events);
    }
    // The handler is removed while both sides still exist. The loop then runs briefly so that the
    // frame and its panel are deleted before the context whose layers they use.
    void TearDown() override {
        context.layers().removeEventHandler(&events);
        frame->Destroy();
        runLoopFor(10ms);
    }

    // Clicks the middle of the row's cell. The cell rectangle is relative to the viewport and has
    // to be turned into screen coordinates for the simulated pointer.
    void clickRow(int row) {
        const wxRect cell = panel->grid()->cellRect(row, 0);
        const wxPoint at = panel->grid()->viewport()->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        sim.MouseClick();
    }

    // Selects the old text first so that the typed one replaces it, then commits with Enter. False
    // means only that the field did not get the focus; true does not mean the value has arrived,
    // so callers wait for its effect.
    bool typeInto(vorn::gui::wx::SliderWithValueAndUnits& slider, const char* text) {
        if (!focusAndWait(slider.edit)) return false;
        slider.edit->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        sim.Char(WXK_RETURN);
        return true;
    }

    LogContextImpl context;
    std::vector<vorn::RCPtr<LogFile>> files;
    wxFrame* frame = nullptr;
    LayerConfigPanel* panel = nullptr;
    ConfigEvents events;
};

TEST_F(LayerConfigPanelTest, EightRowsOrOnePerActiveLayer) {
    // Two layers are active, yet eight rows are shown: the list has at least eight rows and grows
    // beyond that, as the eleven layers below show.
    EXPECT_EQ(panel->grid()->rowCount(), 8);
    EXPECT_EQ(panel->model().text(panel->model().index(0, 0, {}), vorn::DisplayRole), String("Layer 1"));
    EXPECT_EQ(panel->model().text(panel->model().index(7, 0, {}), vorn::DisplayRole), String("Layer 8"));

    // A separate set of layers, so the model is checked without touching the context or the panel.
    Layers many;
    std::vector<vorn::RCPtr<LogFile>> logs;
    for (int i = 0; i < 11; ++i) {
        logs.push_back(logFile("/logs/run" + std::to_string(i) + ".mlog"));
        many.addLayer(logs.back().get(), -1);
    }
    ASSERT_EQ(many.activeCount(), 11u);
    LayerSetupModel model(many);
    EXPECT_EQ(model.rowCount({}), 11);
    EXPECT_EQ(model.text(model.index(10, 0, {}), vorn::DisplayRole), String("Layer 11"));
    EXPECT_EQ(model.columnCount({}), 1);
}

TEST_F(LayerConfigPanelTest, AClickedRowShowsItsStyleAndTypedValuesReachTheLayers) {
    Layers& layers = context.layers();
    clickRow(1);
    ASSERT_TRUE(runLoopUntil([&] { return panel->selectedRow() == 1; }, 30s));
    EXPECT_EQ(panel->colourModeCombo()->value(), LayerColourMode::Fixed);
    EXPECT_EQ(panel->colourModeCombo()->itemText(panel->colourModeCombo()->currentIndex()), String("Fixed"));
    // The second layer starts at 80 percent opacity, whereas the first is at 1.0, as checked
    // further down. Opacity, saturation and value are shown in percent.
    EXPECT_EQ(panel->opacity().edit->intValue(), 80);
    EXPECT_EQ(panel->saturation().edit->intValue(), 100);
    EXPECT_EQ(panel->value().edit->intValue(), 100);
    EXPECT_EQ(panel->hue().edit->intValue(), 0);
    EXPECT_EQ(panel->lineWidth().edit->intValue(), 1);

    struct Case {
        vorn::gui::wx::SliderWithValueAndUnits& slider;
        const char* typed;
        // A pointer to the style member lets one loop check five different fields.
        double LayerStyle::*member;
        double stored;
    };
    // Percent fields are stored as fractions, so "50" becomes 0.5 and "150" becomes 1.5. Hue and
    // line width are stored as typed.
    const Case cases[] = {{panel->opacity(), "50", &LayerStyle::opacity, 0.5},
                          {panel->hue(), "-90", &LayerStyle::hueShift, -90.0},
                          {panel->saturation(), "150", &LayerStyle::saturation, 1.5},
                          {panel->value(), "20", &LayerStyle::value, 0.2},
                          {panel->lineWidth(), "3", &LayerStyle::lineWidth, 3.0}};
    for (const Case& c : cases) {
        const int before = events.count;
        ASSERT_TRUE(typeInto(c.slider, c.typed)) << c.typed;
        ASSERT_TRUE(runLoopUntil([&] { return layers.style(1).*c.member == c.stored; }, 30s)) << c.typed;
        // Exactly one notice per committed value: neither the single keystrokes nor the slider
        // following the field may add another.
        EXPECT_EQ(events.count, before + 1) << c.typed;
    }
    EXPECT_DOUBLE_EQ(layers.style(0).opacity, 1.0) << "only the selected position changes";

    // The value it has already raises nothing.
    const int before = events.count;
    ASSERT_TRUE(typeInto(panel->opacity(), "50"));
    // The absence of a notice cannot be waited for as a condition, so the loop runs for a fixed
    // time before the count is compared.
    runLoopFor(100ms);
    EXPECT_EQ(events.count, before);

    // A change made elsewhere shows in the controls.
    layers.setOpacity(0.25, 1);
    // No loop runs in between, so the controls have to follow the layers at once: 0.25 shows as
    // 25.
    EXPECT_EQ(panel->opacity().edit->intValue(), 25);
    // The position comes first here, while setOpacity takes it last.
    layers.setColourMode(1, LayerColourMode::MainLayer);
    EXPECT_EQ(panel->colourModeCombo()->value(), LayerColourMode::MainLayer);
}

TEST_F(LayerConfigPanelTest, ColourModesAreListedByNameAndWithoutASelectionNothingChanges) {
    auto* combo = panel->colourModeCombo();
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->itemText(0), String("Fixed"));
    EXPECT_EQ(combo->itemText(1), String("MainLayer"));
    EXPECT_EQ(combo->itemText(2), String("Palette"));

    Layers& layers = context.layers();
    // No row is selected at the start, and the first part of the test depends on that.
    ASSERT_EQ(panel->selectedRow(), -1);
    const double opacity = layers.style(0).opacity;
    ASSERT_TRUE(typeInto(panel->opacity(), "10"));
    // Waiting for the slider to reach 10 proves that the typed value was handled. Without it the
    // checks below could pass simply because nothing had happened yet.
    ASSERT_TRUE(runLoopUntil([&] { return panel->opacity().slider->value() == 10; }, 30s));
    EXPECT_EQ(layers.style(0).opacity, opacity);
    EXPECT_EQ(events.count, 0);

    // The colour picker sets the own colour of the selected position.
    clickRow(0);
    ASSERT_TRUE(runLoopUntil([&] { return panel->selectedRow() == 0; }, 30s));
    // Set through the picker's own method rather than by pointer, and checked without running the
    // loop, so the colour has to reach the layer directly.
    panel->colourPicker()->setColour(vorn::SmartColour(vorn::ColourRgba{10, 200, 30, 255}));
    EXPECT_EQ(packedColour(*layers.styleColour(0)), vorn::packRgba(vorn::ColourRgba{10, 200, 30, 255}));
}

}  // namespace
}  // namespace yev
