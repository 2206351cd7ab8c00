#pragma once
// The bar gauge ("BarView"): the channel's value as a bar filling a scale,
// vertical or horizontal, with major tick labels, dashed grid lines, a zero
// line where zero lies inside the scale, the value's text, and the whole
// gauge in the alarm colours while the value is past its alarm limits. The
// scale, the ticks and the fill image are drawn only when marked dirty; the
// fill up to the value and the text on every repaint. Its colours always
// follow the gauge colours of the user settings. GUI thread only.

#include "app/base/instruments/BarAxisSettings.h"
#include "app/gui/instruments/GaugeView.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/gui/grids/Canvas.h"

#include <wx/image.h>

#include <vector>

namespace vorn {

class BarView : public GaugeView {
public:
    enum Orientation : int { Vertical = 0, Horizontal = 1 };

    explicit BarView(wxWindow* parent);
    ~BarView() override;

    void defineProperties(PropertyModel& model) override;
    void serialize(Archive& archive) override;
    void setObjectId(const ObjectId& id) override;

    BarAxisSettings& axisSettings() { return m_axis; }
    Orientation orientation() const { return m_orientation; }
    // Swaps the window's width and height, except while loading.
    void setOrientation(Orientation orientation);
    bool inAlarm() const { return m_inAlarm; }
    // The bar's rectangle inside its frame, as last laid out.
    const wxRect& barRect() const { return m_barRect; }
    // The zero line's position along the bar (0..1), or -1 when zero lies
    // outside the scale.
    double zeroPosition() const;
    // The tick values of the last layout.
    const std::vector<double>& tickValues() const { return m_ticks; }
    const gui::wx::Canvas& canvas() const { return m_canvas; }

    bool displayValue = true;
    int tickLabelDecimals = -1;

    SmartColour bgColour{"Preferences/GaugeBackground"};
    SmartColour textColour{"Preferences/GaugeText"};
    SmartColour axisColour{"Preferences/GaugeAxis"};
    SmartColour minorAxisColour{"Preferences/GaugeMinorAxis"};
    SmartColour alarmBgColour{"Preferences/GaugeAlarmBackground"};
    SmartColour alarmTextColour{"Preferences/GaugeAlarmText"};
    SmartGradient fillGradient;

protected:
    String caption() const override { return String("Bar Gauge"); }
    const char* iconName() const override { return "gauge-bar.png"; }
    void repaint() override;
    gui::wx::Canvas& drawingCanvas() override { return m_canvas; }
    void valueChanged() override;
    void objectChanged() override;
    void limitsChanged() override;

private:
    void drawBackground(wxBitmap& bitmap);
    void drawOverlay(wxBitmap& bitmap);
    void axisChanged();
    void layoutTicks(double length, double room);
    String tickText(double value) const;

    gui::wx::Canvas m_canvas;
    BarAxisSettings m_axis;
    Orientation m_orientation = Vertical;
    bool m_inAlarm = false;
    bool m_loading = false;
    wxRect m_barRect;
    wxPoint m_valueAnchor;
    wxImage m_fill;
    std::vector<double> m_ticks;
};

}  // namespace vorn
