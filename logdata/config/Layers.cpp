/*
 * Keeps sets of overlaid logs, derives the visible layers of the current set and works out the
 * colour of each position. Operations that change layers edit a LayerSet and end in refresh, which
 * fetches lap ranges, aligns the layers, rebuilds m_active and compares it with m_snapshot to
 * decide whether LayersChanged goes out. Styles live apart from the layers, indexed by position
 * and grown on demand; changing one sends LayerConfigChanged instead. A style's colour runs from
 * baseColour through adjust, which shifts it in HSV and scales its alpha.
 */
#include "logdata/config/Layers.h"

#include "framework/core/ColourGroups.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "logdata/config/Laps.h"
#include "logdata/config/Palette.h"
#include "logdata/files/LogFile.h"

#include <algorithm>
#include <cmath>

using vorn::String;

namespace yev {

// ---- Layer ---------------------------------------------------------------

Layer::Layer(LogFile* file, int32_t lapIndex) : file(file), lapIndex(lapIndex) { fetchLapRange(); }

// The base is default-constructed and destroyed is left out, so a copy shares no listeners with
// its original. The copies in m_snapshot can thus be dropped on each refresh without firing the
// handlers of the layers on show.
Layer::Layer(const Layer& other)
    : vorn::RefCountedGuardedObject(),
      file(other.file),
      lapStart(other.lapStart),
      lapEnd(other.lapEnd),
      lapIndex(other.lapIndex),
      referenceStart(other.referenceStart),
      alignment(other.alignment),
      visible(other.visible),
      exclusion(other.exclusion),
      timeOffset(other.timeOffset),
      distanceOffset(other.distanceOffset),
      index(other.index) {}

Layer& Layer::operator=(const Layer& other) {
    if (this == &other) return *this;
    file = other.file;
    lapStart = other.lapStart;
    lapEnd = other.lapEnd;
    lapIndex = other.lapIndex;
    referenceStart = other.referenceStart;
    alignment = other.alignment;
    visible = other.visible;
    exclusion = other.exclusion;
    timeOffset = other.timeOffset;
    distanceOffset = other.distanceOffset;
    index = other.index;
    return *this;
}

Layer::~Layer() {
    // Sent while file is still set, so a handler can read which log the layer showed.
    destroyed(this);
    file = nullptr;
}

bool Layer::sameLayer(const Layer& other) const {
    return file.get() == other.file.get() && lapIndex == other.lapIndex && timeOffset == other.timeOffset &&
           distanceOffset == other.distanceOffset;
}

// Without a lap table only index -1 gets a range, taken from the file's duration; lap 2 would then
// get the empty range at 0.
void Layer::fetchLapRange() {
    LogFile* f = file.get();
    if (!f) return;
    const vorn::RCPtr<LogDataLapInfo> laps = f->lapInfo();
    TimeRange range;
    if (laps) {
        range = lapRange(*laps, lapIndex);
    } else if (lapIndex == -1) {
        const TRange duration = f->duration();
        range = TimeRange(TimeValue(int64_t(duration.low)), TimeValue(int64_t(duration.high)));
    }
    lapStart = range.start;
    lapEnd = range.end;
}

// ---- models --------------------------------------------------------------

LayerModelTraits::LayerModelTraits() {
    addColumn(vorn::tr("Layer")).displayTextFunction = [](const LayerPtr& layer) {
        return LayerModelTraits().getDisplayText(layer, 0);
    };
    addColumn(vorn::tr("Offset")).displayTextFunction = [](const LayerPtr& layer) {
        return LayerModelTraits().getDisplayText(layer, 1);
    };
}

// With 4 laps, 0 is Out, 1 and 2 are Lap 1 and Lap 2, and 3 is In. A table of one lap reads Out,
// since 0 is tested before the last index. With no table, or an empty one, each index reads All.
String LayerModelTraits::lapName(const Layer& layer) {
    LogFile* file = layer.file.get();
    const vorn::RCPtr<LogDataLapInfo> laps = file ? file->lapInfo() : vorn::RCPtr<LogDataLapInfo>();
    if (layer.lapIndex == -1 || !laps || laps->laps.empty()) return vorn::tr("All");
    if (layer.lapIndex < 0) return vorn::tr("???");
    if (layer.lapIndex == 0) return vorn::tr("Out");
    if (std::size_t(layer.lapIndex) + 1 == laps->laps.size()) return vorn::tr("In");
    return vorn::tr("Lap %0").arg(layer.lapIndex);
}

String LayerModelTraits::getDisplayText(const LayerPtr& layer, int column) const {
    const Layer* l = layer.get();
    if (!l) return String();
    if (column == 0) {
        LogFile* file = l->file.get();
        return lapName(*l) + L" - " + (file ? vorn::fileName(file->fileName()) : String());
    }
    if (column == 1) {
        if (l->distanceOffset == 0) return timeText(l->timeOffset, -1);
        return String(L"%0 [m]").arg(l->distanceOffset, 'g');
    }
    return String();
}

LayerSetModelTraits::LayerSetModelTraits() {
    addColumn(String()).displayTextFunction = [](const LayerSetPtr& set) { return set ? set->name : String(); };
}

// ---- styles --------------------------------------------------------------

const std::array<uint32_t, 28> kDefaultLayerColours = {
    0x7F7F7F, 0x800000, 0x191970, 0x228B22, 0x008080, 0xB22222, 0xFF69B4, 0xA52A2A, 0xDEB887, 0x5F9EA0,
    0x6495ED, 0xDC143C, 0xB8860B, 0x008B8B, 0x556B2F, 0x8FBC8B, 0x00CED1, 0x1E90FF, 0x696969, 0xDAA520,
    0xC71585, 0xCD5C5C, 0x32CD32, 0x6B8E23, 0xFF4500, 0x8B4513, 0xBC8F8F, 0xD8BFD8,
};

// Unsigned wrap-around keeps position 0 inside the table: 0 - 1 is 4294967295, which mod 28 is 3.
// Positions 1 and 29 both take entry 0.
uint32_t defaultLayerColourEntry(uint32_t position) { return uint32_t(position - 1u) % 28u; }

namespace {

vorn::ColourRgba layerRgb(uint32_t rgb) {
    return vorn::ColourRgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

// Takes components from 0 to 1 and gives the hue in degrees, from 0 up to 360. For (1, 0, 0.5)
// delta is 1 and red the maximum, so h is 60 * -0.5 = -30, lifted to 330. Greys return a hue of 0
// before the division by delta.
void toHsv(double r, double g, double b, double& h, double& s, double& v) {
    const double maxc = std::max({r, g, b});
    const double minc = std::min({r, g, b});
    v = maxc;
    const double delta = maxc - minc;
    s = maxc > 0 ? delta / maxc : 0;
    if (delta <= 0) {
        h = 0;
        return;
    }
    if (maxc == r) h = 60 * std::fmod((g - b) / delta, 6.0);
    else if (maxc == g) h = 60 * ((b - r) / delta + 2);
    else h = 60 * ((r - g) / delta + 4);
    if (h < 0) h += 360;
}

// The inverse of toHsv, for h in [0, 360); anything larger falls into the last branch. For h 330,
// s 1 and v 1, c is 1, hp 5.5 and x 0.5, which gives (1, 0, 0.5) again.
void fromHsv(double h, double s, double v, double& r, double& g, double& b) {
    const double c = v * s;
    const double hp = h / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r1 = 0, g1 = 0, b1 = 0;
    if (hp < 1) r1 = c, g1 = x;
    else if (hp < 2) r1 = x, g1 = c;
    else if (hp < 3) g1 = c, b1 = x;
    else if (hp < 4) g1 = x, b1 = c;
    else if (hp < 5) r1 = x, b1 = c;
    else r1 = c, b1 = x;
    const double m = v - c;
    r = r1 + m;
    g = g1 + m;
    b = b1 + m;
}

// Rounds to the nearest value, so a byte divided by 255 comes back unchanged; the clamp absorbs
// small overshoots of the HSV arithmetic.
uint8_t toByte(double x) { return uint8_t(std::clamp(std::lround(x * 255.0), 0L, 255L)); }

}  // namespace

uint32_t LayerStyle::baseColour(uint32_t channel, uint32_t position, const Palette& palette) const {
    switch (colourMode) {
    case LayerColourMode::Fixed: return colour ? packedColour(*colour) : vorn::packRgba(vorn::kOpaqueBlack);
    case LayerColourMode::Palette: return palette.colourValue(channel, position);
    case LayerColourMode::MainLayer: return palette.colourValue(channel, 0);
    }
    return vorn::packRgba(vorn::kOpaqueBlack);
}

uint32_t LayerStyle::adjust(uint32_t packed) const {
    vorn::ColourRgba c = vorn::unpackRgba(packed);
    // Neutral settings skip the conversion, so the colour's bytes pass through untouched.
    if (saturation != 1 || value != 1 || hueShift != 0) {
        double h, s, v;
        toHsv(c.red / 255.0, c.green / 255.0, c.blue / 255.0, h, s, v);
        s = std::clamp(s * saturation, 0.0, 1.0);
        v = std::clamp(v * value, 0.0, 1.0);
        h += hueShift;
        // Brings the hue back into one turn: 380 becomes 20, and -20 becomes 340, as floor gives
        // -1. A tiny negative hue can round to exactly 360, which the next check turns into 0.
        h -= 360.0 * std::floor(h / 360.0);
        if (!(h >= 0 && h < 360)) h = 0;  // a NaN or infinite shift
        double r, g, b;
        fromHsv(h, s, v, r, g, b);
        c.red = toByte(r);
        c.green = toByte(g);
        c.blue = toByte(b);
    }
    // Scales the alpha the colour already has. The cast truncates: 255 * 0.5 = 127.5 gives 127.
    if (opacity != 1) c.alpha = uint8_t(std::clamp(double(c.alpha) * opacity, 0.0, 255.0));
    return vorn::packRgba(c);
}

uint32_t LayerStyle::colourFor(uint32_t channel, uint32_t position, const Palette& palette) const {
    return adjust(baseColour(channel, position, palette));
}

// Above position 0, MainLayer mode adjusts the trace's own colour, while Fixed and Palette replace
// it. Position 0 skips adjust as well, so its opacity and shifts do not reach such traces.
uint32_t LayerStyle::traceColour(uint32_t base, uint32_t channel, uint32_t position, const Palette& palette) const {
    if (position == 0) return base;
    return adjust(colourMode == LayerColourMode::MainLayer ? base : baseColour(channel, position, palette));
}

vorn::SmartColour LayerStyle::smartColour(uint32_t channel, const Palette& palette) const {
    vorn::SmartColour out;
    if (colourMode == LayerColourMode::Fixed) {
        if (colour) out.assign(*colour);
    } else {
        out.assign(palette.colour(channel, 0));
    }
    const uint32_t before = packedColour(out);
    const uint32_t adjusted = adjust(before);
    // Skipped when adjust altered nothing, so out then stays exactly as assign left it.
    if (adjusted != before) out.setColour(vorn::unpackRgba(adjusted));
    return out;
}

// ---- Layers --------------------------------------------------------------

Layers::Layers(LogFileSource* files) : m_source(files) {
    m_sets.insert(0, LayerSetPtr(new LayerSet(vorn::tr("Layer Set 0"))));
    m_currentSet = m_sets.items.front().get();
    m_styles.resize(2);
    m_styles[0].colourMode = LayerColourMode::Palette;
    m_styles[1].colourMode = LayerColourMode::Fixed;
    m_styles[1].opacity = 0.8;
    m_styles[1].lineWidth = 1.0;
}

Layers::~Layers() {
    // The colours are shared, so one may outlive this object and must not keep it as an observer.
    for (LayerStyle& s : m_styles)
        if (s.colour) s.colour->removeObserver(this);
    m_styles.clear();
}

Layer* Layers::activeLayer(uint32_t i) const {
    if (i >= activeCount()) return nullptr;
    return m_active.items[i].get();
}

LogFile* Layers::mainFile() const {
    Layer* main = mainLayer();
    return main ? main->file.get() : nullptr;
}

std::vector<LayerInfo> Layers::layerInfos() const {
    std::vector<LayerInfo> out;
    for (uint32_t i = 0; i < activeCount(); ++i) {
        const Layer& layer = *m_active.items[i];
        LayerInfo info;
        info.position = int32_t(i);
        info.lapIndex = layer.lapIndex;
        info.alignment = layer.alignment;
        info.lapStart = layer.lapStart;
        LogFile* file = layer.file.get();
        info.file = file;
        if (file) {
            if (layer.lapIndex >= 0) {
                const vorn::RCPtr<LogDataLapInfo> laps = file->lapInfo();
                // The lap table can differ from the one the layer was made with, so the index is
                // checked; a lap it does not list leaves lapOffset at its default.
                if (laps && std::size_t(layer.lapIndex) < laps->laps.size())
                    info.lapOffset = laps->laps[std::size_t(layer.lapIndex)].start;
            }
            info.timeOffset = layer.timeOffset;
            info.distanceOffset = layer.distanceOffset;
        }
        out.push_back(info);
    }
    return out;
}

void Layers::addLayer(LogFile* file, int32_t lapIndex) {
    if (!m_currentSet) refresh();
    m_currentSet->layers.insert(m_currentSet->layers.count(), LayerPtr(new Layer(file, lapIndex)));
    refresh();
}

void Layers::removeShowing(LayerModel& layers, LogFile* file, int32_t lapIndex) {
    // Runs backwards because removeAt shifts the later items down.
    for (int i = layers.count() - 1; i >= 0; --i) {
        const Layer* layer = layers.items[std::size_t(i)].get();
        if (layer && layer->file.get() == file && layer->lapIndex == lapIndex) layers.removeAt(i);
    }
}

// Replaces the main layer instead of pushing it down. Take lap 1 of file A, lap 2 of B and lap 3
// of A, with a call for B's lap 2: the first pass drops B's layer, the second the old main layer,
// and the insert leaves B's lap 2 before A's lap 3.
void Layers::setMainLayer(LogFile* file, int32_t lapIndex) {
    if (!m_currentSet) refresh();
    LayerModel& layers = m_currentSet->layers;
    if (layers.count() > 0) {
        const Layer* first = layers.items.front().get();
        if (first && first->file.get() == file && first->lapIndex == lapIndex) return;
    }
    removeShowing(layers, file, lapIndex);
    if (layers.count() > 0 && layers.items.front()) {
        const Layer* first = layers.items.front().get();
        // The file and lap are passed by value, since the call removes the very layer that first
        // points to.
        removeShowing(layers, first->file.get(), first->lapIndex);
    }
    layers.insert(0, LayerPtr(new Layer(file, lapIndex)));
    refresh();
}

void Layers::showFileLap(LogFile* file) {
    if (!file || !file->dataSource()) return;
    const vorn::RCPtr<LogDataLapInfo> laps = file->lapInfo();
    // fastestLap gives -1 below 3 laps, and as a lap index -1 means the whole log, so the result
    // can be passed straight on.
    setMainLayer(file, laps ? fastestLap(laps->laps) : -1);
}

void Layers::removeFile(LogFile* file) {
    // Covers the sets that are not current too; the refresh afterwards also rebuilds m_files
    // without the file.
    for (const LayerSetPtr& set : m_sets.items) {
        if (!set) continue;
        for (int i = set->layers.count() - 1; i >= 0; --i) {
            const Layer* layer = set->layers.items[std::size_t(i)].get();
            if (layer && layer->file.get() == file) set->layers.removeAt(i);
        }
    }
    refresh();
}

void Layers::fileLoaded(const events::LogLoaded& event, LogFile* file) {
    if (!event.success) {
        removeFile(file);
        return;
    }
    refresh();
}

void Layers::fileChanged(LogFile* file) {
    if (!m_currentSet) return;
    // One refresh serves all the layers of the set, so the search stops at the first match.
    for (const LayerPtr& layer : m_currentSet->layers.items) {
        if (layer && layer->file.get() == file) {
            refresh();
            return;
        }
    }
}

void Layers::refresh() {
    if (m_sets.count() == 0) m_sets.insert(0, LayerSetPtr(new LayerSet(vorn::tr("Layer Set 0"))));
    if (!m_currentSet) m_currentSet = m_sets.items.front().get();

    LayerModel& layers = m_currentSet->layers;
    m_files.clear();
    const Layer* first = layers.count() > 0 ? layers.items.front().get() : nullptr;
    for (const LayerPtr& ptr : layers.items) {
        Layer* layer = ptr.get();
        if (!layer) continue;
        LogFile* file = layer->file.get();
        if (!file) continue;
        if (std::find(m_files.begin(), m_files.end(), file) == m_files.end()) m_files.push_back(file);
        layer->fetchLapRange();
        if (layer == first) {
            layer->referenceStart = TimeValue();
            layer->alignment = TimeValue();
        } else if (first) {
            // The loop reaches first before the others, so its lapStart is settled by now. With
            // the main lap starting at 100 and this one at 250, alignment becomes 150.
            layer->referenceStart = first->lapStart;
            layer->alignment = layer->lapStart - layer->referenceStart;
        }
    }

    m_active.items.clear();
    for (int i = 0; i < layers.count(); ++i) {
        Layer* layer = layers.items[std::size_t(i)].get();
        if (!layer) continue;
        // Counts places in the set, hidden layers included: with layer 0 hidden, layer 1 keeps
        // index 1 but stands at position 0 of m_active.
        layer->index = i;
        if (layer->visible) m_active.items.push_back(layers.items[std::size_t(i)]);
    }
    m_active.notifyAllChanged();

    // The first layer to appear after an empty list does not count as a main layer change, though
    // it sets changed; removing the last layer sets both.
    const bool mainLayerChanged =
        !m_snapshot.empty() && (m_active.count() == 0 || !m_active.items.front()->sameLayer(m_snapshot.front()));
    bool changed = m_snapshot.size() != std::size_t(m_active.count());
    for (std::size_t i = 0; !changed && i < m_snapshot.size(); ++i)
        changed = !m_active.items[i]->sameLayer(m_snapshot[i]);

    m_snapshot.clear();
    // Copies, not pointers: refresh works on the same Layer objects each time, so a pointer would
    // compare a layer with itself and miss an edited offset.
    for (const LayerPtr& layer : m_active.items) m_snapshot.push_back(*layer);

    // Sent last, with m_snapshot already up to date, so a handler that calls refresh without
    // editing layers finds no change and does not recurse.
    if (changed) {
        events::LayersChanged event;
        event.mainLayerChanged = mainLayerChanged;
        m_events.send(event);
    }
}

// Creates the colour too, so callers get a style whose colour is not null. The reference lasts
// only until a higher position grows m_styles.
LayerStyle& Layers::style(uint32_t position) {
    if (m_styles.size() <= position) m_styles.resize(std::size_t(position) + 1);
    styleColour(position);
    return m_styles[position];
}

// A colour is made on first use and then kept. Position 3 looks up Preferences/LayerDefault3 and,
// if that is not set, takes table entry 2, 0x191970. The pointer survives growth of m_styles, as
// the colour sits behind a shared_ptr.
vorn::SmartColour* Layers::styleColour(uint32_t position) {
    if (m_styles.size() <= position) m_styles.resize(std::size_t(position) + 1);
    LayerStyle& s = m_styles[position];
    if (!s.colour) {
        auto colour = std::make_shared<vorn::SmartColour>(
            vorn::smartColourFromText(String(L"Preferences/LayerDefault%0").arg(position)));
        if (!colour->isSet())
            colour = std::make_shared<vorn::SmartColour>(layerRgb(kDefaultLayerColours[defaultLayerColourEntry(position)]));
        colour->addObserver(this);
        s.colour = std::move(colour);
    }
    return s.colour.get();
}

void Layers::configChanged() { m_events.send(events::LayerConfigChanged{}); }

bool Layers::setColourMode(uint32_t position, LayerColourMode mode) {
    LayerStyle& s = style(position);
    if (s.colourMode == mode) return false;
    s.colourMode = mode;
    configChanged();
    return true;
}

bool Layers::setStyleValue(double LayerStyle::*member, double value, uint32_t position) {
    LayerStyle& s = style(position);
    // An unchanged value sends no event; the pointer to member lets the setters of double fields
    // share this check.
    if (s.*member == value) return false;
    s.*member = value;
    configChanged();
    return true;
}

bool Layers::setOpacity(double value, uint32_t position) { return setStyleValue(&LayerStyle::opacity, value, position); }
bool Layers::setSaturation(double value, uint32_t position) {
    return setStyleValue(&LayerStyle::saturation, value, position);
}
bool Layers::setValue(double value, uint32_t position) { return setStyleValue(&LayerStyle::value, value, position); }
bool Layers::setHueShift(double value, uint32_t position) {
    return setStyleValue(&LayerStyle::hueShift, value, position);
}
bool Layers::setLineWidth(double value, uint32_t position) {
    return setStyleValue(&LayerStyle::lineWidth, value, position);
}

bool Layers::setColour(uint32_t position, const vorn::SmartColour& colour) {
    vorn::SmartColour* own = styleColour(position);
    if (own->source() == &colour || (*own == colour && own->value() == colour.value())) return false;
    // Detached during the switch, so nothing setSource reports reaches colourChanged and success
    // sends one event, from the call below. Both ways out attach the observer again; without it,
    // later changes of the colour would go unnoticed.
    own->removeObserver(this);
    try {
        own->setSource(const_cast<vorn::SmartColour*>(&colour));
    } catch (const vorn::CircularReferenceError&) {
        own->addObserver(this);
        return false;
    }
    own->addObserver(this);
    configChanged();
    return true;
}

void Layers::colourChanged(vorn::IColourSource* source) {
    // Only a style's own colour counts, and the first match ends the search, so one change sends
    // one event.
    for (const LayerStyle& s : m_styles) {
        if (s.colour && s.colour.get() == source) {
            configChanged();
            return;
        }
    }
}

}  // namespace yev
