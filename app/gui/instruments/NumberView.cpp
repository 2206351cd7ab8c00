/*
 * Draws a gauge's current value as text scaled to its view, with a label strip above it and
 * colours that follow the alarm limits. Settings live in plain members that defineProperties
 * exposes; an accepted edit stores the member and then runs changed(), which redraws and marks the
 * layout modified. Nothing is formatted ahead of time: paint fetches the object and its value on
 * each drawing, builds the texts, picks the colours, then splits the area and fits the fonts. It
 * also leaves what it worked out in the m_drawn members.
 */
#include "app/gui/instruments/NumberView.h"

#include "app/base/core/ClassRegistries.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/core/StringMapPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/FontPropertyPolicy.h"

#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>

// The factory returns a plain new: the view is a child window, and wxWidgets destroys children
// together with their parent.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::NumberView), "NumberView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::NumberView(parent); }))

namespace vorn {

namespace {

// The font's point size made to fit the text in the rectangle, in fractions
// of a point.
double fitFont(wxDC& dc, wxFont& font, const String& text, const wxSize& box) {
    // A device that reports no resolution is taken as 96 dpi, which keeps the division below
    // valid.
    const double dpi = dc.GetPPI().y > 0 ? dc.GetPPI().y : 96;
    // The first guess fills the box height: 96 pixels at 96 dpi give 72 points. An empty box
    // leaves the font as it came.
    double points = box.y * 72.0 / dpi;
    if (points <= 0) return font.GetFractionalPointSize();
    font.SetFractionalPointSize(points);
    dc.SetFont(font);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text.empty() ? wxString("0") : wxString(text), &w, &h);
    // One measurement is enough because text grows about in line with its point size. If 72 points
    // measure 400 by 110 in a box of 200 by 96, the factors are 0.5 and 0.87; the smaller wins and
    // gives 36 points. The context still holds the trial font afterwards, so callers must select
    // the fitted one before they draw.
    if (w > 0 && h > 0) points *= std::min(double(box.x) / w, double(box.y) / h);
    if (points > 0) font.SetFractionalPointSize(points);
    return points;
}

// Caps a pixel height at a maximum given in device-independent units; zero or less means no cap.
// At a scale factor of 1.5 a maximum of 200 becomes 300 pixels, so a height of 400 is cut to 300
// and one of 120 stays.
int limitedHeight(int height, double maxDp, const wxWindow& window) {
    if (maxDp <= 0) return height;
    const double scalePercent = window.GetDPIScaleFactor() * 100.0;
    return std::min(height, int(std::ceil(maxDp * scalePercent / 100.0)));
}

}  // namespace

NumberView::NumberView(wxWindow* parent) : GaugeView(parent) {
    // The alarm range set here is what paint later asks about through alarmState.
    limits().capabilities = kLimitsAlarmRange;
    m_canvas.attach(this, this, &NumberView::paint);
    setBestSize(FromDIP(wxSize(300, 110)));
}

NumberView::~NumberView() = default;

void NumberView::repaint() {
    countRepaint();
    m_canvas.invalidate(false);
    m_canvas.redraw(true);
}

// For edits only. Code that refreshes the view without changing a setting calls repaint() instead,
// so the layout is not marked modified.
void NumberView::changed() {
    repaint();
    markLayoutModified();
}

// Keeps -1 as the lowest value because paint reads a negative count as automatic formatting: -5
// becomes -1 and 20 becomes 14. Like the setters below, it only stores; the caller runs changed()
// to show the result.
void NumberView::setDecimalPlaces(int places) { m_decimalPlaces = std::clamp(places, -1, 14); }
void NumberView::setLabelHeightPercent(double percent) { m_labelHeightPercent = std::clamp(percent, 0.0, 100.0); }
void NumberView::setValueHeightPercent(double percent) { m_valueHeightPercent = std::clamp(percent, 0.0, 100.0); }
void NumberView::setLabelHeightMaxDp(double dp) { m_labelHeightMaxDp = std::clamp(dp, 0.0, 500.0); }
void NumberView::setValueHeightMaxDp(double dp) { m_valueHeightMaxDp = std::clamp(dp, 0.0, 500.0); }

void NumberView::defineProperties(PropertyModel& model) {
    Property* appearance = model.findOrAddCategory(String("appearance"), tr("Apprearance"));
    Property* colours = model.findOrAddCategory(String("colours"), tr("Colours"));
    AppView::defineProperties(model);
    defineGaugeProperties(model, tr("The source of the value that will be displayed by the gauge."));
    // The accessors below outlive this call and hold a bare this, so each one tests this guard
    // first: with the view gone, a getter returns a neutral value and a setter does nothing.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    // Pointers to members let one helper serve several settings. The inner lambdas copy the
    // pointer, as the helper's own arguments are gone by the time they run.
    const auto text = [&](const char* key, const String& label, const String& help, String NumberView::*member,
                          bool plain) {
        model.addProperty(makeFunctionProperty<String, StringPropertyPolicy>(
                              key, label, help, StringPropertyPolicy(PropertyPolicy::SaveIfChanged),
                              [this, alive, member] { return alive ? this->*member : String(); },
                              [this, alive, member, plain](const String& v) {
                                  // With plain set, as for the prefix and postfix, writing the
                                  // same text again neither redraws nor marks the layout modified.
                                  // The other texts take every write as a change.
                                  if (!alive || (plain && this->*member == v)) return;
                                  this->*member = v;
                                  changed();
                              }),
                          appearance);
    };
    const auto flag = [&](const char* key, const String& label, const String& help, bool NumberView::*member,
                          bool defaultValue) {
        model.addProperty(
            makeFunctionProperty<bool, PropertyPolicyWithDefault<bool, YesNoPolicy>>(
                key, label, help, PropertyPolicyWithDefault<bool, YesNoPolicy>(defaultValue, PropertyPolicy::SaveIfChanged),
                [this, alive, member] { return alive && this->*member; },
                [this, alive, member](const bool& v) {
                    if (!alive) return;
                    this->*member = v;
                    changed();
                }),
            appearance);
    };
    const auto real = [&](const char* key, const String& label, const String& help, double defaultValue,
                          double (NumberView::*get)() const, void (NumberView::*set)(double)) {
        // Values are edited with one decimal. The setter clamps before it stores, so an entry of
        // 150 in a percent field is kept as 100.
        RealPropertyPolicy policy(defaultValue, PropertyPolicy::SaveIfChanged);
        policy.maxDecimals = 1;
        model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
                              key, label, help, policy, [this, alive, get] { return alive ? (this->*get)() : 0.0; },
                              [this, alive, set](const double& v) {
                                  if (!alive) return;
                                  (this->*set)(v);
                                  changed();
                              }),
                          appearance);
    };
    const auto align = [&](const char* key, const String& label, int NumberView::*member, bool vertical,
                           int defaultValue) {
        // The numbers are wxWidgets alignment bits, with 0 for left and top. paint joins one from
        // each list: right and vertically centred is 512 | 2048 = 2560. Other values here would
        // change what DrawLabel does. Both lists are built on the first use and shared by later
        // views.
        static const std::vector<std::pair<String, int>> horizontalChoices{
            {tr("Left"), 0}, {tr("Center"), 256}, {tr("Right"), 512}};
        static const std::vector<std::pair<String, int>> verticalChoices{
            {tr("Top"), 0}, {tr("VCenter"), 2048}, {tr("Bottom"), 1024}};
        model.addProperty(makeFunctionProperty<int, StringMapPolicy<int>>(
                              key, label, String(),
                              StringMapPolicy<int>(vertical ? verticalChoices : horizontalChoices, defaultValue),
                              [this, alive, member] { return alive ? this->*member : 0; },
                              [this, alive, member](const int& v) {
                                  if (!alive) return;
                                  this->*member = v;
                                  changed();
                              }),
                          appearance);
    };

    model.addProperty(makeFunctionProperty<int, PropertyPolicyWithDefault<int, SignedIntPolicy>>(
        "decimal_places", tr("Decimal Places"), tr("Set to -1 for auto"),
        PropertyPolicyWithDefault<int, SignedIntPolicy>(-1, PropertyPolicy::SaveIfChanged),
        [this, alive] { return alive ? m_decimalPlaces : -1; },
        [this, alive](const int& v) {
            if (!alive) return;
            setDecimalPlaces(v);
            changed();
        }));
    flag("display_units_text", String("Display Units"), tr("Show units after the number on the view."),
         &NumberView::displayUnitsText, true);
    flag("display_units_label", String("Display Units (Label)"), tr("Show units after the label on the view."),
         &NumberView::displayUnitsLabel, false);
    text("prefix_text", String("Prefix Text"), tr("Text to display before the value."), &NumberView::prefixText, true);
    text("postfix_text", String("Postfix Text"), tr("Text to display after the value."), &NumberView::postfixText,
         true);
    defineLimitsProperty(model, appearance);
    flag("show_value", tr("Show Value"), String(), &NumberView::showValue, true);
    flag("show_label", tr("Show Label"), String(), &NumberView::showLabel, true);
    const auto font = [&](const char* key, const String& label, gui::wx::FontSelection NumberView::*member) {
        model.addProperty(makeFunctionProperty<gui::wx::FontSelection, gui::wx::FontPropertyPolicy>(
                              key, label, String(), gui::wx::FontPropertyPolicy(GetFont()),
                              [this, alive, member] { return alive ? this->*member : gui::wx::FontSelection(); },
                              [this, alive, member](const gui::wx::FontSelection& v) {
                                  if (!alive) return;
                                  this->*member = v;
                                  changed();
                              }),
                          appearance);
    };
    font("label_font", tr("Label Font"), &NumberView::labelFont);
    font("value_font", tr("Value Font"), &NumberView::valueFont);
    // Zero has two meanings, settled in paint: with a maximum set, the chosen font size is used
    // unfitted; with no maximum, the text is fitted to the full height, as at 100.
    real("value_height_percent", tr("Value Height %"),
         tr("A value of zero disables auto font size fitting if Value Height Max is set"), 100.0,
         &NumberView::valueHeightPercent, &NumberView::setValueHeightPercent);
    real("value_height_max_dp", tr("Value Height Max [dp]"), tr("Maximum font height of the value text, in device pixels"),
         0.0, &NumberView::valueHeightMaxDp, &NumberView::setValueHeightMaxDp);
    real("label_height_percent", tr("Label Height %"), String(), 30.0, &NumberView::labelHeightPercent,
         &NumberView::setLabelHeightPercent);
    real("label_height_max_dp", tr("Label Height Max [dp]"), tr("Maximum font height of the label, in device pixels"),
         200.0, &NumberView::labelHeightMaxDp, &NumberView::setLabelHeightMaxDp);
    text("label_text", tr("Label Text"), String(), &NumberView::labelText, false);
    align("label_align", tr("Label Align"), &NumberView::labelAlign, false, 0);
    align("label_valign", tr("Label Vertical Align"), &NumberView::labelVAlign, true, 2048);
    align("value_align", tr("Value Align"), &NumberView::valueAlign, false, 512);
    align("value_valign", tr("Value Vertical Align"), &NumberView::valueVAlign, true, 2048);
    text("low_limit_text", tr("Low Limit Text"), String(), &NumberView::lowLimitText, false);
    text("high_limit_text", tr("High Limit Text"), String(), &NumberView::highLimitText, false);
    text("value_text", tr("Value Override Text"), String(), &NumberView::valueText, false);
    text("max_length_text", tr("Max length Text"), tr("Leave blank for auto"), &NumberView::maxLengthText, false);

    // Each row pairs a property key with the address of the colour it edits, so a new colour needs
    // only a row here and its use in paint.
    const struct {
        const char* key;
        const char* label;
        const char* help;
        SmartColour* colour;
    } colourRows[] = {
        {"bg_colour", "Background", "Background colour", &bgColour},
        {"text_colour", "Text", "Text colour", &textColour},
        {"alarm_low_bg_colour", "Alarm Low Background", "Alarm Lower Limit Background colour", &alarmLowBgColour},
        {"alarm_low_text_colour", "Alarm Low Text", "Alarm Lower Limit Text colour", &alarmLowTextColour},
        {"alarm_high_bg_colour", "Alarm High Background", "Alarm Upper Limit Background colour", &alarmHighBgColour},
        {"alarm_high_text_colour", "Alarm High Text", "Alarm Upper Limit Text colour", &alarmHighTextColour},
    };
    for (const auto& row : colourRows) {
        auto* property = new SmartColourProperty(String(row.key), String(row.label), row.colour, tr(row.help));
        // Connected before the model receives the property, so no change made through the model is
        // missed. The hook stores nothing; it only redraws and marks the layout.
        property->valueChanged.connect([this, alive](const SmartColour&) {
            if (alive) changed();
        });
        model.addProperty(RCPtr<Property>(property), colours);
    }
}

void NumberView::serialize(Archive& archive) {
    // The base data comes first and the limits second, for reading as well as writing; changing
    // the order would change the archive's layout.
    GaugeView::serialize(archive);
    limits().serializeLimits(archive);
    // Not changed(): reading a layout must not mark it as modified.
    if (archive.isLoading()) repaint();
}

void NumberView::paint(wxBitmap& bitmap) {
    const wxSize size = m_canvas.drawSize();
    wxMemoryDC dc(bitmap);
    // Fitting resizes these local fonts only, so the selections the user made stay as they are.
    wxFont drawLabelFont = labelFont.toFont(GetFont());
    wxFont drawValueFont = valueFont.toFont(GetFont());
    String value, units, sizing;
    String label = labelText;
    int alarm = 0;
    // Without an object there are no units and no alarm, but a label text, an override text and
    // the prefix and postfix are still shown.
    vorncom::MetaObject* object = handler().object();
    if (object) {
        if (showLabel) {
            if (label.empty()) label = object->name();
            if (displayUnitsLabel) {
                const String u = handler().unitsText();
                if (!u.empty()) label += String(" [") + u + String("]");
            }
        }
        const vorncom::Var current = currentValue();
        // The alarm is taken from the value itself, before formatting, so an override text or a
        // hidden value does not switch the alarm colours off.
        alarm = limits().alarmState(current);
        if (valueText.empty() && showValue) {
            // An undefined value leaves the number blank, while units, prefix and postfix still
            // appear.
            if (current.isDefined()) {
                if (m_decimalPlaces >= 0)
                    value = current.format('f', m_decimalPlaces);
                else
                    object->realToText(value, current, vorncom::SiteIndex::empty(), 0, ecu());
            }
            // The font is fitted to the object's widest text and not to the current one; otherwise
            // the digits would change size whenever the value went from 9 to 10.
            object->widestValueText(sizing, 0, ecu());
            if (displayUnitsText) {
                units = handler().unitsText();
                if (!units.empty()) value += String(" ") + units;
            }
        }
    }
    if (showValue) {
        // The override replaces the whole text, so prefix, postfix and units are not added to it.
        if (!valueText.empty()) {
            value = valueText;
        } else {
            if (!prefixText.empty()) value = prefixText + value;
            if (!postfixText.empty()) value += postfixText;
        }
    }
    wxColour background = toColour(bgColour);
    wxColour foreground = toColour(textColour);
    // 1 is the low alarm and 2 the high one. A limit text replaces the finished value, prefix and
    // units included; an empty one leaves the value in place and only the colours change.
    if (alarm == 1) {
        background = toColour(alarmLowBgColour);
        foreground = toColour(alarmLowTextColour);
        if (!lowLimitText.empty()) value = lowLimitText;
    } else if (alarm == 2) {
        background = toColour(alarmHighBgColour);
        foreground = toColour(alarmHighTextColour);
        if (!highLimitText.empty()) value = highLimitText;
    }
    // Comes after the alarm choice, so the blend uses the alarm colours when an alarm is on.
    if (!isEcuLive()) foreground = midColour(background, foreground);
    // Recorded before the size check below, so these three are up to date even when the view is
    // too small for text.
    m_drawnValue = value;
    m_drawnLabel = showLabel ? label : String();
    m_drawnAlarm = alarm;

    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetTextForeground(foreground);
    wxRect rect(wxPoint(0, 0), size);
    // Takes 2 pixels off each side: 300 by 110 becomes 296 by 106. The background is already
    // painted, so a tiny view still shows its colour.
    rect.Deflate(2);
    if (rect.width <= 1 || rect.height <= 1) return;

    if (!maxLengthText.empty()) {
        sizing = maxLengthText;
    } else {
        // Seven zeros stand in when no widest text was obtained, as with no object or with an
        // override text. Prefix, postfix and units are added because they share the line with the
        // number.
        if (sizing.empty()) sizing = String("0000000");
        sizing += prefixText + postfixText;
        if (!units.empty()) sizing += String(" ") + units;
    }
    if (showLabel) {
        // At 30 percent, 106 pixels give 31 for the label, leaving 75 for the value. The strip is
        // kept even when the label is empty, and at 100 percent no height is left, so the value is
        // not drawn.
        int labelHeight = limitedHeight(int(rect.height * m_labelHeightPercent / 100.0), m_labelHeightMaxDp, *this);
        const wxRect labelRect(rect.x, rect.y, rect.width, labelHeight);
        if (showValue) {
            rect.y += labelHeight;
            rect.height -= labelHeight;
        }
        if (!label.empty() && labelHeight > 0) {
            fitFont(dc, drawLabelFont, label, labelRect.GetSize());
            m_drawnLabelFont = drawLabelFont;
            dc.SetFont(drawLabelFont);
            dc.DrawLabel(label, labelRect, labelAlign | labelVAlign);
        }
    }
    if (showValue && rect.height > 0) {
        int fitHeight = rect.height;
        // The percentage applies to what the label left over: 50 percent of 75 pixels is 37.
        if (m_valueHeightPercent > 0) fitHeight = int(fitHeight * m_valueHeightPercent / 100.0);
        fitHeight = limitedHeight(fitHeight, m_valueHeightMaxDp, *this);
        if (!(m_valueHeightPercent == 0 && m_valueHeightMaxDp != 0) && fitHeight > 0)
            fitFont(dc, drawValueFont, sizing, wxSize(rect.width, fitHeight));
        m_drawnValuePoints = drawValueFont.GetFractionalPointSize();
        m_drawnValueFont = drawValueFont;
        dc.SetFont(drawValueFont);
        // Aligned in the whole remaining area, not in the reduced fitting height, so a smaller
        // font can still sit at the top, middle or bottom.
        dc.DrawLabel(value, rect, valueAlign | valueVAlign);
    }
}

}  // namespace vorn
