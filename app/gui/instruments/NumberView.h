#pragma once
// The number gauge ("NumberView"): an optional label line over a large
// value line, both fitted to the window, with units, prefix and postfix
// texts, and colours and texts of its own below and above its alarm
// limits. Its colours follow the gauge colours of the user settings until
// a colour property overrides them. GUI thread only.

#include "app/gui/instruments/GaugeView.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/FontSelection.h"
#include "framework/gui/grids/Canvas.h"

#include <wx/font.h>

namespace vorn {

class NumberView : public GaugeView {
public:
    explicit NumberView(wxWindow* parent);
    ~NumberView() override;

    void defineProperties(PropertyModel& model) override;
    void serialize(Archive& archive) override;

    int decimalPlaces() const { return m_decimalPlaces; }
    void setDecimalPlaces(int places);
    double labelHeightPercent() const { return m_labelHeightPercent; }
    void setLabelHeightPercent(double percent);
    double valueHeightPercent() const { return m_valueHeightPercent; }
    void setValueHeightPercent(double percent);
    double labelHeightMaxDp() const { return m_labelHeightMaxDp; }
    void setLabelHeightMaxDp(double dp);
    double valueHeightMaxDp() const { return m_valueHeightMaxDp; }
    void setValueHeightMaxDp(double dp);

    // The texts and colours the last paint used.
    const String& drawnValueText() const { return m_drawnValue; }
    const String& drawnLabelText() const { return m_drawnLabel; }
    int drawnAlarmState() const { return m_drawnAlarm; }
    double drawnValuePoints() const { return m_drawnValuePoints; }
    // The fonts of the last paint, sizes fitted.
    const wxFont& drawnLabelFont() const { return m_drawnLabelFont; }
    const wxFont& drawnValueFont() const { return m_drawnValueFont; }
    const gui::wx::Canvas& canvas() const { return m_canvas; }

    SmartColour bgColour{"Preferences/GaugeBackground"};
    SmartColour textColour{"Preferences/GaugeText"};
    SmartColour alarmLowBgColour{"Preferences/GaugeAlarmBackground"};
    SmartColour alarmLowTextColour{"Preferences/GaugeAlarmText"};
    SmartColour alarmHighBgColour{"Preferences/GaugeAlarmBackground"};
    SmartColour alarmHighTextColour{"Preferences/GaugeAlarmText"};

    bool showValue = true;
    bool showLabel = true;
    bool displayUnitsText = true;
    bool displayUnitsLabel = false;
    // Face and style; the size is always fitted. Both follow the window's
    // font until chosen.
    gui::wx::FontSelection labelFont, valueFont;
    String labelText, prefixText, postfixText, lowLimitText, highLimitText, valueText, maxLengthText;
    int labelAlign = 0;
    int labelVAlign = 2048;
    int valueAlign = 512;
    int valueVAlign = 2048;

protected:
    String caption() const override { return String("Number Gauge"); }
    const char* iconName() const override { return "gauge-value.png"; }
    void repaint() override;
    gui::wx::Canvas& drawingCanvas() override { return m_canvas; }

private:
    void paint(wxBitmap& bitmap);
    void changed();

    gui::wx::Canvas m_canvas;
    int m_decimalPlaces = -1;
    double m_labelHeightPercent = 30.0;
    double m_labelHeightMaxDp = 200.0;
    double m_valueHeightPercent = 100.0;
    double m_valueHeightMaxDp = 0.0;
    String m_drawnValue, m_drawnLabel;
    int m_drawnAlarm = 0;
    double m_drawnValuePoints = 0;
    wxFont m_drawnLabelFont, m_drawnValueFont;
};

}  // namespace vorn
