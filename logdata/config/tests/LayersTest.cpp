/*
 * Checks how Layers keeps its list of layers, when it raises events, and how a layer's style turns
 * into a packed colour. The log files here only carry a name, so nothing is loaded. Calls such as
 * addLayer, setMainLayer and refresh work out the active list, and a Recorder notes an event only
 * if that list differs from the one before. Styles go by a layer's position and draw their colours
 * from a Palette, from preferences or from a default table.
 */
#include "logdata/config/Layers.h"

#include "framework/core/ColourGroups.h"
#include "logdata/config/Palette.h"
#include "logdata/files/LogFile.h"

#include <gtest/gtest.h>

#include <vector>

using vorn::ColourRgba;
using vorn::String;
using namespace yev;

namespace {

// Keeps one entry per LayersChanged event, holding its mainLayerChanged flag, so the size tells
// how many events came and the values tell which of them changed the main layer. Configuration
// events are only counted.
class Recorder : public vorn::GuardedObject,
                 public vorn::EventHandler<events::LayersChanged>,
                 public vorn::EventHandler<events::LayerConfigChanged> {
public:
    void handle(const events::LayersChanged& e) override { layersChanged.push_back(e.mainLayerChanged); }
    void handle(const events::LayerConfigChanged&) override { ++configChanged; }
    std::vector<bool> layersChanged;
    int configChanged = 0;
};

// The caller has to keep the returned pointer, since a layer does not keep its file alive.
vorn::RCPtr<LogFile> logFile(const char* path) {
    vorn::RCPtr<LogFile> file(new LogFile());
    file->setFileName(String(path));
    return file;
}

uint32_t packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return vorn::packRgba(ColourRgba{r, g, b, a}); }

}  // namespace

TEST(LayersTest, NewLayersHaveOneEmptySetAndTheStyleDefaults) {
    Layers layers;
    ASSERT_EQ(layers.sets().count(), 1);
    EXPECT_EQ(layers.currentSet()->name, String(L"Layer Set 0"));
    EXPECT_TRUE(layers.isEmpty());
    EXPECT_EQ(layers.mainFile(), nullptr);
    EXPECT_EQ(layers.activeLayer(0), nullptr);
    // Position 0 starts in Palette mode, the other positions checked here in Fixed mode.
    EXPECT_EQ(layers.colourMode(0), LayerColourMode::Palette);
    EXPECT_EQ(layers.colourMode(1), LayerColourMode::Fixed);
    EXPECT_DOUBLE_EQ(layers.style(1).opacity, 0.8);
    EXPECT_EQ(layers.colourMode(5), LayerColourMode::Fixed);
    EXPECT_DOUBLE_EQ(layers.style(5).opacity, 1.0);
}

TEST(LayersTest, LayersChangedComesOnlyWhenTheActiveListChanges) {
    Layers layers;
    Recorder recorder;
    layers.addEventHandler(&recorder);
    auto a = logFile("/logs/a.mlog");
    auto b = logFile("/logs/b.mlog");

    // Lap index -1 stands for the whole log, which a layer row shows as "All".
    layers.addLayer(a.get(), -1);
    EXPECT_EQ(recorder.layersChanged, (std::vector<bool>{false}));  // the snapshot was empty
    EXPECT_EQ(layers.mainFile(), a.get());
    layers.addLayer(b.get(), -1);
    EXPECT_EQ(recorder.layersChanged, (std::vector<bool>{false, false}));
    EXPECT_EQ(layers.files(), (std::vector<LogFile*>{a.get(), b.get()}));

    layers.setMainLayer(b.get(), -1);  // b moves to the front, a's layer goes
    EXPECT_EQ(recorder.layersChanged, (std::vector<bool>{false, false, true}));
    ASSERT_EQ(layers.activeCount(), 1u);
    EXPECT_EQ(layers.mainFile(), b.get());

    layers.setMainLayer(b.get(), -1);  // already the main layer
    // The active list is the same as at the last comparison, so neither call raises an event and
    // the count stays at 3.
    layers.refresh();
    EXPECT_EQ(recorder.layersChanged.size(), 3u);

    layers.addLayer(a.get(), -1);
    Layer* second = layers.activeLayer(1);
    ASSERT_NE(second, nullptr);
    // The flag is set straight on the layer, so refresh has to be called for the active list to be
    // worked out again.
    second->visible = false;
    layers.refresh();
    EXPECT_EQ(layers.activeCount(), 1u);
    EXPECT_EQ(second->index, 1);  // keeps its set position, and so its style
    EXPECT_EQ(recorder.layersChanged.back(), false);

    // With b gone and a's layer hidden, no active layer is left, and this counts as a change of
    // the main layer.
    layers.removeFile(b.get());
    EXPECT_TRUE(layers.isEmpty());
    EXPECT_EQ(recorder.layersChanged.back(), true);
    EXPECT_EQ(layers.currentLayerModel()->count(), 1);  // the hidden layer of a
}

TEST(LayersTest, AFailedLoadTakesTheFilesLayersAway) {
    Layers layers;
    auto a = logFile("/logs/a.mlog");
    layers.addLayer(a.get(), -1);
    events::LogLoaded loaded;
    loaded.success = true;
    // A successful load leaves the layer alone. The same event with success off removes it.
    layers.fileLoaded(loaded, a.get());
    EXPECT_EQ(layers.activeCount(), 1u);
    loaded.success = false;
    layers.fileLoaded(loaded, a.get());
    EXPECT_TRUE(layers.isEmpty());
}

TEST(LayersTest, AClosedLogReadsAsNoFile) {
    Layers layers;
    {
        // The file lives only as long as this block, while its layer stays in the set.
        auto a = logFile("/logs/a.mlog");
        layers.addLayer(a.get(), -1);
        EXPECT_EQ(layers.layerInfos().at(0).file, a.get());
    }
    layers.refresh();
    EXPECT_EQ(layers.mainFile(), nullptr);
    EXPECT_TRUE(layers.files().empty());
    const std::vector<LayerInfo> infos = layers.layerInfos();
    // The layer is still listed after its file is gone, so users of the infos must expect a null
    // file.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].file, nullptr);
    EXPECT_EQ(infos[0].lapIndex, -1);
}

TEST(LayersTest, LayerRowsShowTheLapAndTheOffset) {
    Layers layers;
    auto a = logFile("/logs/run 1.mlog");
    layers.addLayer(a.get(), -1);
    const LayerModelTraits traits;
    // Refers to the layer inside the model, so the offsets set below show up in the texts at once.
    const LayerPtr& layer = layers.currentLayerModel()->items.front();
    EXPECT_EQ(traits.getDisplayText(layer, 0), String(L"All - run 1.mlog"));
    // 1500000000 ns are 1.5 s.
    layer->timeOffset = TimeValue(1500000000);
    EXPECT_EQ(traits.getDisplayText(layer, 1), String(L"00:01.500"));
    layer->distanceOffset = 12.5;
    // The time offset is still set at this point; a distance offset takes its place in the text.
    EXPECT_EQ(traits.getDisplayText(layer, 1), String(L"12.5 [m]"));
    EXPECT_EQ(traits.getDisplayText(layer, 2), String());
}

TEST(LayersTest, StyleColourRules) {
    Palette palette;
    // Red at position 0 and blue at position 1 let the results show which position a colour was
    // taken from.
    palette.setColour(0, 0, vorn::SmartColour(ColourRgba{255, 0, 0, 255}));
    palette.setColour(0, 1, vorn::SmartColour(ColourRgba{0, 0, 255, 255}));
    struct Case {
        const char* what;
        LayerStyle style;
        uint32_t position;
        uint32_t colour;
    };
    auto styled = [](LayerColourMode mode, double opacity, double saturation, double value, double hue) {
        LayerStyle s;
        s.colourMode = mode;
        s.opacity = opacity;
        s.saturation = saturation;
        s.value = value;
        s.hueShift = hue;
        return s;
    };
    // Opacity and brightness round differently: half of 255 is 127.5, which gives alpha 127 but a
    // red of 128. Hue is in degrees, so 120 turns red to green, and -120 equals 240, blue. Zero
    // saturation at full value gives white. Factors above 1 count as 1.
    const Case cases[] = {
        {"defaults", styled(LayerColourMode::Palette, 1, 1, 1, 0), 1, packed(0, 0, 255)},
        {"main layer", styled(LayerColourMode::MainLayer, 1, 1, 1, 0), 1, packed(255, 0, 0)},
        {"fixed without colour", styled(LayerColourMode::Fixed, 1, 1, 1, 0), 1, packed(0, 0, 0)},
        {"half opacity", styled(LayerColourMode::Palette, 0.5, 1, 1, 0), 0, packed(255, 0, 0, 127)},
        {"full turn", styled(LayerColourMode::Palette, 1, 1, 1, 360), 0, packed(255, 0, 0)},
        {"red to green", styled(LayerColourMode::Palette, 1, 1, 1, 120), 0, packed(0, 255, 0)},
        {"backwards", styled(LayerColourMode::Palette, 1, 1, 1, -120), 0, packed(0, 0, 255)},
        {"grey", styled(LayerColourMode::Palette, 1, 0, 1, 0), 0, packed(255, 255, 255)},
        {"darker", styled(LayerColourMode::Palette, 1, 1, 0.5, 0), 0, packed(128, 0, 0)},
        {"clamped", styled(LayerColourMode::Palette, 3, 5, 5, 0), 0, packed(255, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.style.colourFor(0, c.position, palette), c.colour) << c.what;

    const LayerStyle half = styled(LayerColourMode::Palette, 0.5, 1, 1, 0);
    const uint32_t own = packed(10, 20, 30);
    EXPECT_EQ(half.traceColour(own, 0, 0, palette), own);  // the main layer keeps a trace's own colour
    // At position 1 the Palette mode replaces the trace's colour with the palette's blue and
    // applies the style's opacity.
    EXPECT_EQ(half.traceColour(own, 0, 1, palette), packed(0, 0, 255, 127));
    const LayerStyle main = styled(LayerColourMode::MainLayer, 0.5, 1, 1, 0);
    // The MainLayer mode keeps the trace's own colour at position 1 too, but still applies the
    // opacity.
    EXPECT_EQ(main.traceColour(own, 0, 1, palette), packed(10, 20, 30, 127));
    EXPECT_EQ(packedColour(half.smartColour(0, palette)), packed(255, 0, 0, 127));

    Layers layers;
    layers.setOpacity(0.5, 1);
    EXPECT_EQ(palette.layerColourValue(0, 0, layers), packed(255, 0, 0));
    // Position 1 starts in Fixed mode, so it has to be switched before the palette's blue can
    // show. Its opacity of 0.5 was set above.
    layers.setColourMode(1, LayerColourMode::Palette);
    EXPECT_EQ(palette.layerColourValue(0, 1, layers), packed(0, 0, 255, 127));
}

TEST(LayersTest, StyleColoursComeFromPreferencesElseTheDefaultTable) {
    vorn::SmartColour preference(ColourRgba{1, 2, 3, 255});
    // The preference goes into a group shared by the whole process, so the test removes the entry
    // at its end. Left there, it would change the colour of style 4 for other tests.
    vorn::definePreference(preference, String(L"LayerDefault4"));
    Layers layers;
    EXPECT_EQ(packedColour(*layers.styleColour(4)), packed(1, 2, 3));
    // No preference is defined for position 8, so the colour comes from the default table.
    EXPECT_EQ(packedColour(*layers.styleColour(8)), packed(0xA5, 0x2A, 0x2A));
    EXPECT_EQ(packedColour(*layers.styleColour(29)), packed(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(packedColour(*layers.styleColour(0)), packed(0x22, 0x8B, 0x22));  // entry 3
    EXPECT_EQ(defaultLayerColourEntry(0), 3u);

    Recorder recorder;
    layers.addEventHandler(&recorder);
    // The style stays linked to the preference: changing the preference alters the colour and
    // raises one configuration event.
    preference.setColour(ColourRgba{9, 9, 9, 255});
    EXPECT_EQ(recorder.configChanged, 1);
    EXPECT_EQ(packedColour(*layers.styleColour(4)), packed(9, 9, 9));
    auto* entry = dynamic_cast<vorn::ColourSourcePreference*>(vorn::preferencesGroup().findEntry(String(L"LayerDefault4")));
    ASSERT_NE(entry, nullptr);
    vorn::preferencesGroup().remove(entry);
}

TEST(LayersTest, SettersRaiseLayerConfigChangedOnlyForChanges) {
    Layers layers;
    Recorder recorder;
    layers.addEventHandler(&recorder);
    EXPECT_TRUE(layers.setOpacity(0.5, 3));
    // Setting the value already held returns false and raises no event.
    EXPECT_FALSE(layers.setOpacity(0.5, 3));
    EXPECT_TRUE(layers.setHueShift(30, 3));
    EXPECT_TRUE(layers.setSaturation(0.2, 3));
    EXPECT_TRUE(layers.setValue(0.9, 3));
    EXPECT_TRUE(layers.setLineWidth(2, 3));
    EXPECT_TRUE(layers.setColourMode(3, LayerColourMode::MainLayer));
    EXPECT_FALSE(layers.setColourMode(3, LayerColourMode::MainLayer));
    // Six setters changed something: opacity, hue shift, saturation, value, line width and colour
    // mode. The two repeated calls add nothing.
    EXPECT_EQ(recorder.configChanged, 6);

    vorn::SmartColour chosen(ColourRgba{0, 0, 0, 255});
    EXPECT_TRUE(layers.setColour(3, chosen));  // opaque black after another colour
    EXPECT_EQ(packedColour(*layers.styleColour(3)), packed(0, 0, 0));
    EXPECT_FALSE(layers.setColour(3, chosen));
    // The style follows the colour object it was given, so changing that object later raises an
    // event without another setColour call. With the accepted setColour above, this takes the
    // count from 6 to 8.
    chosen.setColour(ColourRgba{200, 0, 0, 255});
    EXPECT_EQ(packedColour(*layers.styleColour(3)), packed(200, 0, 0));
    EXPECT_EQ(recorder.configChanged, 8);
}
