#pragma once
// The round gauge's renderer: a dial drawn with anti-aliased vector graphics
// into 24-bit pictures in two layers. The static layer holds the background,
// the bezels, the face, the threshold bands, the ticks with their labels and
// the inner label; the dynamic layer, drawn over a copy of it for every new
// value, the value text, the needle, the hub and the gloss. Everything the
// dial looks like is a setting: the 48 of its style and five of its own (the
// range overrides, the display multiplier, the inner label and the bands),
// published as properties. Any change of a setting emits `changed` once and
// marks the layout modified. GUI thread only.

#include "app/base/instruments/GaugeHelpers.h"
#include "app/base/instruments/TachoMetrics.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/image.h>

#include <functional>
#include <memory>
#include <vector>

class ParameterHandler;

namespace vorn {

class Property;
class PropertyModel;

// A 24-bit picture drawn into in place: rows of red, green and blue bytes,
// `stride` bytes apart (a window bitmap's own pixels, or a wxImage's).
struct GaugePixels {
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    bool ok() const { return data && width > 0 && height > 0 && stride >= width * 3; }
    static GaugePixels of(wxImage& image) {
        if (!image.IsOk()) return {};
        return GaugePixels{image.GetData(), image.GetWidth(), image.GetHeight(), image.GetWidth() * 3};
    }
};

// The base of gauge renderers: a data source and two drawing passes.
class GaugeRenderer {
public:
    explicit GaugeRenderer(ParameterHandler* source) : m_source(source) {}
    virtual ~GaugeRenderer() = default;
    GaugeRenderer(const GaugeRenderer&) = delete;
    GaugeRenderer& operator=(const GaugeRenderer&) = delete;

    virtual void defineProperties(PropertyModel& model) = 0;
    // The picture is drawn whole, at its own size.
    virtual void drawStatic(const GaugePixels& target) = 0;
    virtual void drawDynamic(const GaugePixels& target) = 0;
    void drawStatic(wxImage& target) { drawStatic(GaugePixels::of(target)); }
    void drawDynamic(wxImage& target) { drawDynamic(GaugePixels::of(target)); }
    ParameterHandler* source() const { return m_source; }

private:
    ParameterHandler* m_source;
};

// The text form of a range override: empty for no value, else the number.
struct TachoLimitPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(const vorncom::Var& value) const;
    // The empty text clears the override; text that is no number changes nothing.
    bool parseText(const String& text, vorncom::Var& out) const;
    Variant toVariant(const vorncom::Var& value) const { return Variant(toText(value)); }
    bool fromVariant(const Variant& value, vorncom::Var& out) const;
    // Same type and payload: the representation, not the number.
    static bool sameValue(const vorncom::Var& a, const vorncom::Var& b) {
        return a.type() == b.type() && a.payload() == b.payload();
    }
    static bool isDefaultValue(const vorncom::Var& value) { return value.isUndefined(); }
    void describeEditor(PropertyEditorRequest& request) const;
};

class TachoRenderer : public GaugeRenderer, public GuardedObject {
public:
    // The style starts as a copy of defaults when given.
    explicit TachoRenderer(ParameterHandler* source, const TachoStyle* defaults = nullptr);
    ~TachoRenderer() override;

    // ---- the five settings of its own ----
    const vorncom::Var& minimum() const { return m_minimum; }
    const vorncom::Var& maximum() const { return m_maximum; }
    // Nothing happens for the same type and payload.
    void setMinimum(const vorncom::Var& value);
    void setMaximum(const vorncom::Var& value);
    double multiplier() const { return m_multiplier; }
    // Always announce, also for the value held.
    void setMultiplier(double value);
    const String& innerLabel() const { return m_innerLabel; }
    void setInnerLabel(const String& text);
    const GaugeThresholdList& thresholds() const { return m_thresholds; }
    // Nothing happens for an equal list.
    void setThresholds(const GaugeThresholdList& list);

    TachoStyle& style() { return m_style; }
    const TachoStyle& style() const { return m_style; }
    // Emits `changed`, then marks the layout modified.
    void onPropertyChanged();
    Signal<> changed;
    // How the owner marks its layout modified.
    std::function<void()> layoutModified;

    // "show_value", "minimum", "maximum", "multiplier", "threshold_markers",
    // "major_ticks", "minor_ticks"; the "label" category; the empty "data"
    // category; the "style" category. The two band radii are not shown.
    void defineProperties(PropertyModel& model) override;
    // The named style settings of a style, in the order given, under parent
    // (the top level when null); each change runs onChange.
    static void defineStyleProperties(PropertyModel& model, TachoStyle& style, const std::vector<const char*>& keys,
                                      std::function<void()> onChange, GuardedPtr<GuardedObject> alive = {},
                                      Property* parent = nullptr);

    // ---- drawing ----
    using GaugeRenderer::drawDynamic;
    using GaugeRenderer::drawStatic;
    void drawStatic(const GaugePixels& target) override;
    void drawDynamic(const GaugePixels& target) override;
    TachoSource sourceValues() const;
    TachoMetrics metrics(int width, int height) const;
    // The value the needle shows: the last live one, else the ECU's image.
    vorncom::Var currentValue() const;
    bool isLive() const;

    // What the last passes drew, for those that check a picture.
    struct Drawn {
        double needleAngle = 0;
        TachoPoint needleTip;
        agg::rgba8 needleColour;
        String valueText;
        std::vector<String> tickLabels;
        int bandCount = 0;
        bool gloss = false;
    };
    const Drawn& drawn() const { return m_drawn; }
    // Times the text font took a new size.
    int fontSizeChanges() const { return m_fontSizeChanges; }

private:
    void useFontSize(double size);
    void announce();

    vorncom::Var m_minimum;
    vorncom::Var m_maximum;
    double m_multiplier = 1.0;
    String m_innerLabel;
    GaugeThresholdList m_thresholds;
    TachoStyle m_style;
    std::unique_ptr<GaugeTextContext> m_text;
    double m_fontSize = -1;
    int m_fontSizeChanges = 0;
    Drawn m_drawn;
};

// The font the dial's texts use.
String tachoFontFile();

}  // namespace vorn
