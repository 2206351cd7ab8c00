#pragma once
// Layers: a log shown over one of its laps. The log view overlays every
// visible layer of the current layer set, each aligned in time to the start
// of the main (first) layer's lap, and colours it by the style of its
// position: from the palette, from a colour of its own or from the main
// layer's colour, shifted in hue, saturation, value and opacity. One
// yev::Layers per log-file model owns the sets, the active list and the
// styles, and raises LayersChanged and LayerConfigChanged. GUI thread only.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/TimeValue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace yev {

class LogFile;
class LogFileSource;
class Palette;

class Layer : public vorn::RefCountedGuardedObject {
public:
    // The lap range is fetched at once.
    Layer(LogFile* file, int32_t lapIndex);
    // Copies every field; the copy has a destroyed signal of its own.
    Layer(const Layer& other);
    Layer& operator=(const Layer& other);
    ~Layer() override;

    // The same file, lap and offsets; ranges, visibility and index aside.
    bool sameLayer(const Layer& other) const;
    // From the file's laps; kept when the file is gone.
    void fetchLapRange();

    vorn::GuardedPtr<LogFile> file;
    TimeValue lapStart;
    TimeValue lapEnd;
    int32_t lapIndex = -1;
    TimeValue referenceStart;
    TimeValue alignment;
    bool visible = true;
    // Channels flagged excludable plot nothing on this layer.
    bool exclusion = false;
    TimeValue timeOffset;
    double distanceOffset = 0.0;
    vorn::Signal<Layer*> destroyed;
    int32_t index = 0;
};

using LayerPtr = vorn::RefCountedGuardedPtr<Layer>;

// Columns "Layer" (lap name and file name) and "Offset".
struct LayerModelTraits : vorn::FieldTraits<LayerModelTraits, LayerPtr> {
    LayerModelTraits();
    vorn::String getDisplayText(const LayerPtr& layer, int column) const;
    static vorn::String lapName(const Layer& layer);
};
using LayerModel = vorn::DequeModel<LayerPtr, LayerModelTraits>;

class LayerSet : public vorn::RCObject {
public:
    explicit LayerSet(const vorn::String& name) : name(name) {}
    vorn::String name;
    LayerModel layers;
};
using LayerSetPtr = vorn::RCPtr<LayerSet>;

struct LayerSetModelTraits : vorn::FieldTraits<LayerSetModelTraits, LayerSetPtr> {
    LayerSetModelTraits();
    vorn::String getDisplayText(const LayerSetPtr& set, int) const { return set ? set->name : vorn::String(); }
};
using LayerSetModel = vorn::DequeModel<LayerSetPtr, LayerSetModelTraits>;

enum class LayerColourMode : int32_t { Fixed = 0, Palette = 1, MainLayer = 2 };

struct LayerStyle {
    LayerColourMode colourMode = LayerColourMode::Fixed;
    std::shared_ptr<vorn::SmartColour> colour;
    double opacity = 1.0;
    double saturation = 1.0;
    double value = 1.0;
    double hueShift = 0.0;
    double lineWidth = 1.0;

    // Packed colours (alpha in the top byte).
    uint32_t baseColour(uint32_t channel, uint32_t position, const Palette& palette) const;
    uint32_t adjust(uint32_t colour) const;
    uint32_t colourFor(uint32_t channel, uint32_t position, const Palette& palette) const;
    // For a trace with a colour of its own: unchanged at position 0.
    uint32_t traceColour(uint32_t base, uint32_t channel, uint32_t position, const Palette& palette) const;
    // Position 0's colour of a channel as a smart colour.
    vorn::SmartColour smartColour(uint32_t channel, const Palette& palette) const;
};

// The colours positions 8 and above take when no preference names them.
extern const std::array<uint32_t, 28> kDefaultLayerColours;  // 0xRRGGBB
// The table entry of a position: (position - 1) mod 28 in unsigned 32-bit
// arithmetic.
uint32_t defaultLayerColourEntry(uint32_t position);

struct LayerInfo {
    int32_t position = 0;
    int32_t lapIndex = -1;
    TimeValue alignment;
    TimeValue lapOffset;  // the lap's start in the file's lap table
    TimeValue timeOffset;
    double distanceOffset = 0.0;
    TimeValue lapStart;
    LogFile* file = nullptr;
};

class Layers : public vorn::GuardedObject, public vorn::IColourObserver {
public:
    explicit Layers(LogFileSource* files = nullptr);
    ~Layers() override;
    Layers(const Layers&) = delete;
    Layers& operator=(const Layers&) = delete;

    // Handlers of LayersChanged and LayerConfigChanged.
    void addEventHandler(vorn::GuardedObject* handler) { m_events.addListener(handler); }
    void removeEventHandler(vorn::GuardedObject* handler) { m_events.removeListener(handler); }

    // ---- the active layers ----
    uint32_t activeCount() const { return uint32_t(m_active.count()); }
    bool isEmpty() const { return m_active.count() == 0; }
    Layer* activeLayer(uint32_t i) const;
    Layer* mainLayer() const { return activeLayer(0); }
    LogFile* mainFile() const;
    std::vector<LayerInfo> layerInfos() const;
    LayerSet* currentSet() const { return m_currentSet; }
    LayerModel* currentLayerModel() const { return m_currentSet ? &m_currentSet->layers : nullptr; }
    LayerSetModel& sets() { return m_sets; }
    const std::vector<LogFile*>& files() const { return m_files; }

    // ---- file-level operations ----
    void addLayer(LogFile* file, int32_t lapIndex);
    void setMainLayer(LogFile* file, int32_t lapIndex);
    void setMainLap(int32_t lapIndex) { setMainLayer(mainFile(), lapIndex); }
    // The file's fastest full lap as the main layer (the whole log with
    // fewer than 3 laps).
    void showFileLap(LogFile* file);
    void removeFile(LogFile* file);
    void fileLoaded(const events::LogLoaded& event, LogFile* file);
    void fileChanged(LogFile* file);
    void refresh();

    // ---- styles ----
    LayerStyle& style(uint32_t position);
    vorn::SmartColour* styleColour(uint32_t position);
    LayerColourMode colourMode(uint32_t position) { return style(position).colourMode; }
    bool setColourMode(uint32_t position, LayerColourMode mode);
    bool setOpacity(double value, uint32_t position);
    bool setSaturation(double value, uint32_t position);
    bool setValue(double value, uint32_t position);
    bool setHueShift(double value, uint32_t position);
    bool setLineWidth(double value, uint32_t position);
    // Follows the given colour from now on.
    bool setColour(uint32_t position, const vorn::SmartColour& colour);

    // vorn::IColourObserver
    void colourChanged(vorn::IColourSource* source) override;
    void sourceReplaced(vorn::IColourSource*, vorn::IColourSource*) override {}

private:
    bool setStyleValue(double LayerStyle::*member, double value, uint32_t position);
    void configChanged();
    void removeShowing(LayerModel& layers, LogFile* file, int32_t lapIndex);

    vorn::EventDispatcher m_events;
    std::vector<LayerStyle> m_styles;
    std::vector<LogFile*> m_files;
    LogFileSource* m_source;
    LayerSetModel m_sets;
    LayerSet* m_currentSet = nullptr;
    LayerModel m_active;
    std::vector<Layer> m_snapshot;
};

}  // namespace yev
