/*
 * Painting is split over two canvas passes. The background pass lays out the scale, draws its
 * labels, grid and frame, and prepares a fill image for the full length of the bar. The overlay
 * pass copies out the slice of that image between the bar's base and the value, so it depends on
 * the bar rectangle, fill image and text anchor which the background pass leaves behind. The scale
 * is held both in the axis settings and in the view range of the limits, and the change handlers
 * copy it from one to the other. Loading must restore that range last.
 */
#include "app/gui/instruments/BarView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/instruments/GaugeHelpers.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/StringMapPolicy.h"
#include "framework/core/Translator.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <algorithm>
#include <cmath>

CALVIX_REGISTER(vorn::registerView(typeid(vorn::BarView), "BarView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::BarView(parent); }))

namespace vorn {

namespace {

double screenDpi() {
    wxScreenDC dc;
    return dc.GetPPI().y;
}

// Takes the halfway colour of each channel; the sums are ints, so 255 over 0 gives 127 without
// wrapping at a byte.
wxColour blend(const wxColour& over, const wxColour& under) {
    return wxColour((over.Red() + under.Red()) / 2, (over.Green() + under.Green()) / 2,
                    (over.Blue() + under.Blue()) / 2);
}

}  // namespace

// The axis reports its changes through a callback on this view, which ends in a canvas repaint;
// m_canvas is declared before m_axis and so already exists when the axis is built.
BarView::BarView(wxWindow* parent)
    : GaugeView(parent), m_axis([this](BarAxisSettings&) { axisChanged(); }, &screenDpi) {
    parseSmartGradient(String(L"Preferences/GaugeFill"), fillGradient);
    limits().capabilities = kLimitsAlarmRange | kLimitsViewRange | kLimitsViewEnableFixed;
    // The view range is the bar's scale, so both ends have to be enabled; serialize() sets them
    // again after reading the limits.
    limits().limits.viewMinimum.enabled = true;
    limits().limits.viewMaximum.enabled = true;
    m_canvas.attach(this, this, &BarView::drawBackground, &BarView::drawOverlay);
    setBestSize(FromDIP(wxSize(100, 300)));
}

BarView::~BarView() = default;

// The costly path: marks the background dirty as well, so ticks, labels and fill image are
// rebuilt. Use it when colours, scale, orientation or a setting changes; a new value alone goes
// through valueChanged().
void BarView::repaint() {
    countRepaint();
    m_canvas.redraw(false);
    m_canvas.invalidate(true);
}

void BarView::valueChanged() {
    // The background pass picks its colours by m_inAlarm, so it is marked dirty only when the
    // alarm state flips. Other value changes just invalidate the canvas and reuse the finished
    // scale and fill image.
    const bool alarm = limits().alarmState(currentValue()) != 0;
    if (alarm != m_inAlarm) {
        m_inAlarm = alarm;
        m_canvas.redraw(false);
    }
    countRepaint();
    m_canvas.invalidate(true);
}

void BarView::setObjectId(const ObjectId& id) { GaugeView::setObjectId(id); }

// The axis gets the new object before the base class reacts, so whatever the base triggers already
// sees the new object's scale.
void BarView::objectChanged() {
    m_axis.setObject(handler().object(), ecu());
    GaugeView::objectChanged();
}

// Copies the scale into the view range, so that the limits show and store the same ends the bar is
// drawn with.
void BarView::axisChanged() {
    limits().limits.viewMinimum.value = vorncom::Var(m_axis.minimum());
    limits().limits.viewMaximum.value = vorncom::Var(m_axis.maximum());
    repaint();
}

void BarView::limitsChanged() {
    m_axis.setMinimum(limits().limits.viewMinimum.value.toDouble());
    m_axis.setMaximum(limits().limits.viewMaximum.value.toDouble());
    GaugeView::limitsChanged();
}

double BarView::zeroPosition() const {
    const double span = m_axis.maximum() - m_axis.minimum();
    // An empty scale has no positions; this also keeps the division below from dividing by zero.
    if (span == 0) return -1;
    // On a scale from -10 to 30 this is 10 / 40 = 0.25. A reversed scale from 30 to -10 gives -30
    // / -40 = 0.75. Zero exactly at an end gives 0 or 1 and counts as no zero line, so a scale
    // from 0 to 100 returns -1.
    const double f = (0 - m_axis.minimum()) / span;
    return f > 0 && f < 1 ? f : -1;
}

void BarView::setOrientation(Orientation orientation) {
    if (orientation == m_orientation) return;
    m_orientation = orientation;
    // While loading, only the orientation is taken over: turning the window as well would swap a
    // size that belongs to the stored layout.
    if (!m_loading) {
        // Read before the dock area applies its geometry; read afterwards, a window already turned
        // there would be turned back by the SetSize below.
        const wxSize size = GetSize();
        if (DockedWindow* docked = dockedWindow()) {
            const DockLayoutRecord& r = docked->layout();
            // The position stays and the two sizes trade places, so a docked bar of 100 by 300
            // becomes 300 by 100 at the same corner.
            docked->setGeometry(r.horz.position, r.vert.position, r.vert.size, r.horz.size, 0);
            if (DockArea* area = docked->area()) area->applyGeometry();
        }
        // A tall bar becomes a wide one, its smallest size turned with it.
        const wxSize minimum = GetMinSize();
        // A minimum with either side left at the wxWidgets default is not swapped.
        if (minimum.IsFullySpecified()) SetMinSize(wxSize(minimum.y, minimum.x));
        SetSize(wxSize(size.y, size.x));
    }
    repaint();
}

void BarView::defineProperties(PropertyModel& model) {
    // Starts from AppView and calls defineGaugeProperties() itself, which lets the bar pass its
    // own help text for the input value. The appearance category is created in between, and the
    // bar's own properties, the axis and the limits all go into it.
    AppView::defineProperties(model);
    Property* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    defineGaugeProperties(model, tr("The input value that will be displayed by the bar."));
    // The property closures hold a bare this, and the model may keep them longer than the view
    // lives. Each one tests this guard first; once the view is gone, getters return a fixed value
    // and setters do nothing.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    model.addProperty(makeFunctionProperty<int, StringMapPolicy<int>>(
                          "orientation", tr("Orientation"), tr("The direction of the bar."),
                          StringMapPolicy<int>({{String("Vertical"), 0}, {String("Horizontal"), 1}}, 0),
                          [this, alive] { return alive ? int(m_orientation) : 0; },
                          [this, alive](const int& v) {
                              // The numbers of the string map must match the Orientation enum,
                              // since the getter casts the enum straight to int. Any number other
                              // than 1 selects vertical.
                              if (alive) setOrientation(v == 1 ? Horizontal : Vertical);
                          }),
                      appearance);
    model.addProperty(makeFunctionProperty<bool, PropertyPolicyWithDefault<bool, YesNoPolicy>>(
                          "display_value", tr("Display Value"), tr("Display value on the gauge."),
                          PropertyPolicyWithDefault<bool, YesNoPolicy>(true, PropertyPolicy::SaveIfChanged),
                          [this, alive] { return alive && displayValue; },
                          [this, alive](const bool& v) {
                              if (!alive) return;
                              displayValue = v;
                              repaint();
                          }),
                      appearance);
    // Any negative number means automatic, because tickText() only tests for zero or more. The
    // default here must agree with the member's initial value, as an unchanged setting is not
    // saved.
    model.addProperty(makeFunctionProperty<int, PropertyPolicyWithDefault<int, SignedIntPolicy>>(
                          "label_decimals", tr("Label Decimals"), tr("Precision of axis labels.  Set to -1 for auto."),
                          PropertyPolicyWithDefault<int, SignedIntPolicy>(-1, PropertyPolicy::SaveIfChanged),
                          [this, alive] { return alive ? tickLabelDecimals : -1; },
                          [this, alive](const int& v) {
                              if (!alive) return;
                              tickLabelDecimals = v;
                              repaint();
                          }),
                      appearance);
    m_axis.defineProperties(model, static_cast<PropertyCategory*>(appearance));
    defineLimitsProperty(model, appearance);
}

void BarView::serialize(Archive& archive) {
    // Stays set during the base class's reading, so that an orientation read there does not turn
    // the window.
    m_loading = archive.isLoading();
    GaugeView::serialize(archive);
    limits().serializeLimits(archive);
    // The limits just read may have switched the ends off, but the bar cannot do without them.
    limits().limits.viewMinimum.enabled = true;
    limits().limits.viewMaximum.enabled = true;
    // The stored view range is the stored scale: the channel, read after the
    // scale's properties, reset the scale to its own limits.
    if (archive.isLoading()) {
        // Both ends are copied before either is applied. Should setting the minimum call back into
        // axisChanged(), that writes both limits from the axis and would replace the stored
        // maximum before it was used.
        const LimitValue minimum = limits().limits.viewMinimum;
        const LimitValue maximum = limits().limits.viewMaximum;
        // An end stored without a value leaves the axis with the one it has.
        if (minimum.value.isDefined()) m_axis.setMinimum(minimum.value.toDouble());
        if (maximum.value.isDefined()) m_axis.setMaximum(maximum.value.toDouble());
    }
    m_loading = false;
    if (archive.isLoading()) repaint();
}

String BarView::tickText(double value) const {
    const vorncom::Var v(value);
    // A fixed precision bypasses the object's own formatting: with 2 decimals, 12.5 reads "12.50".
    // Otherwise the label is formatted by the object, as the value text is, or by the plain value
    // when there is no object.
    if (tickLabelDecimals >= 0) return v.format('f', tickLabelDecimals);
    String out;
    if (vorncom::MetaObject* object = handler().object())
        object->realToText(out, v, vorncom::SiteIndex::empty(), 0, ecu());
    else
        out = v.toString();
    return out;
}

// Fills m_ticks with values, not pixels. The length is that of the bar in pixels, and room is the
// least distance in pixels between two ticks that keeps their labels apart.
void BarView::layoutTicks(double length, double room) {
    m_ticks.clear();
    // Rounding the ends keeps odd limits from giving odd labels: an end of 99.98 counts as 100.
    const double minimum = roundToSignificantDigits(m_axis.minimum(), 3);
    const double maximum = roundToSignificantDigits(m_axis.maximum(), 3);
    const double span = maximum - minimum;
    // A reversed or empty scale gets no ticks, and neither does a bar too short to hold them. The
    // old ticks are already cleared by then.
    if (span <= 0 || length <= 1) return;
    if (m_axis.majorTicks() > 1) {
        // A fixed count includes both ends, hence one step fewer than ticks: 5 ticks from 0 to 100
        // lie 25 apart. A count of 1 or less falls through to the automatic steps.
        const double step = span / (m_axis.majorTicks() - 1);
        for (int i = 0; i < m_axis.majorTicks(); ++i) m_ticks.push_back(minimum + i * step);
        return;
    }
    // The value distance that covers the required room. With a span of 100, 30 pixels of room and
    // a length of 250 it is 12, and the search below takes the first of 1, 2, 5, 10, 20 and so on
    // above it, here 20.
    const double least = span * room / length;
    double step = 1e-6;
    for (double power = 1e-6; power < 1e300; power *= 10) {
        bool found = false;
        for (double m : {1.0, 2.0, 5.0})
            if (m * power > least) {
                step = m * power;
                found = true;
                break;
            }
        if (found) break;
    }
    // The division truncates, so the last tick may stop short of the maximum: a span of 90 with
    // steps of 20 gives 5 ticks, the last 80 above the minimum. Steps count from the minimum, not
    // from zero, so a minimum of 3 gives 3, 23, 43.
    const int count = int(span / step) + 1;
    for (int i = 0; i < count && i < 1000; ++i) m_ticks.push_back(minimum + i * step);
}

void BarView::drawBackground(wxBitmap& bitmap) {
    const wxSize size = m_canvas.drawSize();
    wxMemoryDC dc(bitmap);
    const wxColour background = toColour(m_inAlarm ? alarmBgColour : bgColour);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    // Emptied first, so that each early return below leaves a rectangle that makes drawOverlay()
    // draw nothing, rather than a bar at its former place.
    m_barRect = wxRect();
    if (!handler().object()) return;
    const wxColour text = toColour(m_inAlarm ? alarmTextColour : textColour);
    dc.SetTextForeground(text);
    const wxPen axisPen(toColour(axisColour), 1, wxPENSTYLE_SOLID);
    wxFont font = GetFont();
    const double dpi = dc.GetPPI().y > 0 ? dc.GetPPI().y : 96;
    // The axis font size is treated as pixels and converted to points: 16 at 96 dpi becomes 12
    // points. Sizes under 4 points are raised to 4. drawOverlay() repeats this so that the value
    // text matches the labels.
    font.SetFractionalPointSize(std::max(m_axis.labelFontSize() * 72.0 / dpi, 4.0));
    dc.SetFont(font);
    const double scalePercent = GetDPIScaleFactor() * 100.0;
    // Margins grow with the display scale and are cut to whole pixels: at 150 percent the margin
    // is 7 and the spacing 15.
    const int m = int(scalePercent * 5 / 100);
    const int spacing = int(scalePercent * 10 / 100);
    wxRect rect(wxPoint(0, 0), size);
    rect.Deflate(m);
    const bool vertical = m_orientation == Vertical;
    const int charHeight = dc.GetCharHeight();
    // Keeps a strip of one text line free for the value, below a vertical bar and above a
    // horizontal one. The anchor is the text's top right corner, because its width is known only
    // when the overlay is drawn.
    if (displayValue) {
        if (vertical) {
            rect.height -= charHeight + m;
            m_valueAnchor = wxPoint(rect.GetRight() - 1, rect.GetBottom() + m);
        } else {
            rect.y += charHeight + m;
            rect.height -= charHeight + m;
            m_valueAnchor = wxPoint(rect.GetRight() - 1, m);
        }
    }
    wxCoord labelWidth = 0, labelHeight = 0;
    // Stands in for a typical label. Its height is all the vertical layout needs; its width is
    // only a first guess for the horizontal one.
    dc.GetTextExtent(wxT("8888"), &labelWidth, &labelHeight);
    if (vertical) {
        // Labels are centred on their ticks, so half a label sticks out beyond each end of the
        // bar.
        rect.y += labelHeight / 2;
        rect.height -= labelHeight;
    }
    if ((vertical ? rect.height : rect.width) <= 1) return;
    // The vertical layout is final here. The horizontal one depends on label widths, which depend
    // on the ticks, so a first layout serves to measure the widest label and a second one uses
    // that width, on a bar shortened by half a label at each end.
    layoutTicks(vertical ? rect.height : rect.width, spacing + (vertical ? labelHeight : labelWidth));
    int widest = 0;
    for (double tick : m_ticks) widest = std::max(widest, dc.GetTextExtent(tickText(tick)).x);
    if (!vertical) {
        rect.x += widest / 2;
        rect.width -= widest;
        layoutTicks(rect.width, widest + spacing);
    }
    // Positions use the exact scale, not the rounded ends the ticks were made from, so that ticks
    // agree with the fill and the zero line.
    const double minimum = m_axis.minimum();
    const double span = m_axis.maximum() - minimum;
    if (vertical)
        rect.width -= widest + 2 * m;
    else
        rect.height -= labelHeight + 2 * m;
    if (rect.width < 2 || rect.height < 2) return;
    dc.SetPen(axisPen);
    for (double tick : m_ticks) {
        const double f = span != 0 ? (tick - minimum) / span : 0;
        const String label = tickText(tick);
        const wxSize extent = dc.GetTextExtent(label);
        if (vertical) {
            // Pixels count downwards and the scale upwards, hence 1 - f: with a height of 201, a
            // tick at 0.25 lies 150 pixels below the top and one at 0 on the last row.
            const int y = rect.y + int(std::floor((1 - f) * (rect.height - 1)));
            dc.DrawLine(rect.GetRight(), y, rect.GetRight() + m, y);
            dc.DrawText(label, rect.GetRight() + 2 * m, y - extent.y / 2);
        } else {
            const int x = rect.x + int(std::floor(f * (rect.width - 1)));
            dc.DrawLine(x, rect.GetBottom(), x, rect.GetBottom() + m);
            dc.DrawText(label, x - extent.x / 2, rect.GetBottom() + 2 * m);
        }
    }
    dc.SetPen(wxPen(toColour(minorAxisColour), 1, wxPENSTYLE_SHORT_DASH));
    for (double tick : m_ticks) {
        const double f = span != 0 ? (tick - minimum) / span : 0;
        if (vertical) {
            const int y = rect.y + int(std::floor((1 - f) * (rect.height - 1)));
            dc.DrawLine(rect.x, y, rect.GetRight(), y);
        } else {
            const int x = rect.x + int(std::floor(f * (rect.width - 1)));
            dc.DrawLine(x, rect.y, x, rect.GetBottom());
        }
    }
    // The frame comes after the grid so that its solid line covers the ends of the dashes; the
    // transparent brush leaves the grid inside visible.
    dc.SetPen(axisPen);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
    // Deflate() changes rect itself too, so rect no longer describes the frame from here on. A
    // frame 2 pixels wide leaves 0, which is raised to 1 so that the fill image is never created
    // empty.
    m_barRect = rect.Deflate(1);
    if (m_barRect.width < 1) m_barRect.width = 1;
    if (m_barRect.height < 1) m_barRect.height = 1;
    const double zero = zeroPosition();
    const int length = vertical ? m_barRect.height : m_barRect.width;
    if (zero >= 0) {
        const int at = int(zero * length);
        if (vertical)
            dc.DrawLine(m_barRect.x, m_barRect.GetBottom() - at, m_barRect.GetRight() + 1, m_barRect.GetBottom() - at);
        else
            dc.DrawLine(m_barRect.x + at, m_barRect.y, m_barRect.x + at, m_barRect.GetBottom() + 1);
    }
    // The fill image along the bar: one gradient run, or one on either side
    // of the zero line.
    GradientTable table;
    fillGradientTable(fillGradient, table);
    // The image is neither cleared nor rebuilt at an unchanged size, since the loop below sets
    // every pixel.
    if (!m_fill.IsOk() || m_fill.GetSize() != m_barRect.GetSize()) m_fill.Create(m_barRect.GetSize(), false);
    const int zeroAt = zero >= 0 ? int(zero * length) : -1;
    // Here i counts from the minimum end. With a length of 200 and zero at 50, pixels 50 to 199
    // run through the gradient from start to end, and pixels 49 down to 0 do the same the other
    // way, so both sides begin with the start colour at the zero line. The tests for a run of one
    // pixel avoid dividing by zero.
    for (int i = 0; i < length; ++i) {
        double t;
        if (zeroAt < 0)
            t = length > 1 ? double(i) / (length - 1) : 0;
        else if (i >= zeroAt)
            t = length - zeroAt > 1 ? double(i - zeroAt) / (length - zeroAt - 1) : 0;
        else
            t = zeroAt > 1 ? double(zeroAt - 1 - i) / (zeroAt - 1) : 0;
        const ColourRgba& c = table[std::clamp(int(t * 255), 0, 255)];
        if (vertical) {
            // Image rows count from the top, while the bar grows from the bottom.
            const int y = m_barRect.height - 1 - i;
            for (int x = 0; x < m_barRect.width; ++x) m_fill.SetRGB(x, y, c.red, c.green, c.blue);
        } else {
            for (int y = 0; y < m_barRect.height; ++y) m_fill.SetRGB(i, y, c.red, c.green, c.blue);
        }
    }
}

void BarView::drawOverlay(wxBitmap& bitmap) {
    // Without an object or after a layout that gave up there is nothing valid to draw on; m_fill
    // may still hold the image of an earlier layout.
    if (!handler().object() || m_barRect.IsEmpty() || !m_fill.IsOk()) return;
    wxMemoryDC dc(bitmap);
    const wxColour background = toColour(m_inAlarm ? alarmBgColour : bgColour);
    wxColour text = toColour(m_inAlarm ? alarmTextColour : textColour);
    const bool live = isEcuLive();
    if (!live) text = midColour(background, text);
    const bool vertical = m_orientation == Vertical;
    const int length = vertical ? m_barRect.height : m_barRect.width;
    const vorncom::Var value = currentValue();
    const double f = m_axis.position(value);
    const double zero = zeroPosition();
    // The end the fill grows from, as a fraction of the scale. It is the zero line if there is
    // one, the maximum end for a scale wholly below zero such as -100 to 0, and the minimum end
    // otherwise.
    double base = 0;
    if (zero >= 0)
        base = zero;
    else if (m_axis.minimum() > 0 && m_axis.maximum() > 0 && m_axis.minimum() > m_axis.maximum())
        base = 0;
    else if (m_axis.minimum() < 0 && m_axis.maximum() <= 0)
        base = 1;
    // On a scale from -10 to 30 with a length of 200, the base is at 50: a value of 10 fills
    // pixels 50 to 100 and a value of -6 fills 20 to 50. A value on the base fills nothing.
    int from = int(std::min(base, f) * length);
    int to = int(std::max(base, f) * length);
    if (value.isDefined() && to > from) {
        // Cutting a slice keeps each colour at its place on the scale instead of squeezing the
        // gradient into the filled part. The slice must lie within the image, so the axis position
        // has to stay between 0 and 1. It is a copy, so the fading below leaves m_fill intact.
        wxImage span = vertical ? m_fill.GetSubImage(wxRect(0, length - to, m_barRect.width, to - from))
                                : m_fill.GetSubImage(wxRect(from, 0, to - from, m_barRect.height));
        // Without live data the fill is mixed half and half with the background, three bytes to a
        // pixel, to match the dimmed text.
        if (!live) {
            unsigned char* p = span.GetData();
            const int n = span.GetWidth() * span.GetHeight();
            for (int i = 0; i < n; ++i, p += 3) {
                const wxColour under = background;
                const wxColour mixed = blend(wxColour(p[0], p[1], p[2]), under);
                p[0] = mixed.Red();
                p[1] = mixed.Green();
                p[2] = mixed.Blue();
            }
        }
        const wxPoint at = vertical ? wxPoint(m_barRect.x, m_barRect.y + length - to) : wxPoint(m_barRect.x + from, m_barRect.y);
        dc.DrawBitmap(wxBitmap(span), at);
    }
    // The fill has just covered the line drawn in the background, so it is drawn again. The solid
    // pass in the background colour comes first, so that the gaps between the dashes show that
    // colour and not the fill.
    if (zero >= 0) {
        const int z = int(zero * length);
        for (const wxPen& pen : {wxPen(background, 1, wxPENSTYLE_SOLID), wxPen(toColour(axisColour), 1, wxPENSTYLE_SHORT_DASH)}) {
            dc.SetPen(pen);
            if (vertical)
                dc.DrawLine(m_barRect.x, m_barRect.GetBottom() - z, m_barRect.GetRight() + 1, m_barRect.GetBottom() - z);
            else
                dc.DrawLine(m_barRect.x + z, m_barRect.y, m_barRect.x + z, m_barRect.GetBottom() + 1);
        }
    }
    if (displayValue) {
        wxFont font = GetFont();
        const double dpi = dc.GetPPI().y > 0 ? dc.GetPPI().y : 96;
        font.SetFractionalPointSize(std::max(m_axis.labelFontSize() * 72.0 / dpi, 4.0));
        dc.SetFont(font);
        dc.SetTextForeground(text);
        String shown;
        // An undefined value leaves the number out, but the units are still shown.
        if (value.isDefined())
            handler().object()->realToText(shown, value, vorncom::SiteIndex::empty(), 0, ecu());
        shown += String(" ") + handler().unitsText();
        const wxSize extent = dc.GetTextExtent(shown);
        dc.DrawText(shown, m_valueAnchor.x - extent.x, m_valueAnchor.y);
    }
}

}  // namespace vorn
