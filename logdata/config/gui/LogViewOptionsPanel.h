#pragma once
// The "Options" page of a log view: its display switches and its margin,
// written into the view at once. The page keeps no copy: it reads the view
// once when it is made and afterwards only writes.

#include "framework/gui/controls/Panel.h"

namespace vorn::gui::wx {
class Label;
class LabelDivider;
class SpinBox;
}  // namespace vorn::gui::wx

namespace yev {

// What the page needs of a log view. The log view implements it; the
// setters apply, store and lay the view out again as the view's own setters
// do.
class LogViewOptionsHost {
public:
    virtual ~LogViewOptionsHost() = default;
    virtual bool trackGlobalViewRange() const = 0;
    virtual bool highlightNonPrimary() const = 0;
    virtual bool showSamplePoints() const = 0;
    virtual bool showLapStrip() const = 0;
    virtual bool showSegmentStrip() const = 0;
    virtual bool showOverlays() const = 0;
    virtual bool showLegends() const = 0;
    virtual bool showViewBox() const = 0;
    virtual bool showMarkers() const = 0;
    virtual int xMargin() const = 0;
    virtual void setTrackGlobalViewRange(bool on) = 0;
    virtual void setHighlightNonPrimary(bool on) = 0;
    virtual void setShowSamplePoints(bool on) = 0;
    virtual void setShowLapStrip(bool on) = 0;
    virtual void setShowSegmentStrip(bool on) = 0;
    virtual void setShowOverlays(bool on) = 0;
    virtual void setShowLegends(bool on) = 0;
    virtual void setShowViewBox(bool on) = 0;
    virtual void setShowMarkers(bool on) = 0;
    virtual void setXMargin(int pixels) = 0;
};

class LogViewOptionsPanel : public vorn::gui::wx::Panel {
public:
    enum Option : int {
        TrackGlobalViewRange,
        HighlightNonPrimary,
        ShowSamplePoints,
        ShowLapStrip,
        ShowSegmentStrip,
        ShowLayers,
        ShowLegends,
        ShowViewBox,
        ShowMarkers,
        OptionCount
    };
    static constexpr int kMaximumMargin = 4096;

    LogViewOptionsPanel(wxWindow* parent, LogViewOptionsHost& view);

    vorn::gui::wx::CheckBox* checkBox(Option option) const { return m_checks[option]; }
    vorn::gui::wx::SpinBox* marginSpin() const { return m_margin; }

private:
    void apply(int option, bool on);

    LogViewOptionsHost& m_view;
    vorn::gui::wx::LabelDivider* m_divider = nullptr;
    vorn::gui::wx::CheckBox* m_checks[OptionCount] = {};
    vorn::gui::wx::Label* m_marginLabel = nullptr;
    vorn::gui::wx::SpinBox* m_margin = nullptr;
};

}  // namespace yev
