/*
 * Builds a column of check boxes and a margin spin box that drive a log view through its host
 * interface. A table pairs each option's label and help id with the getter and setter for it, so
 * one loop creates the boxes and one function, apply, handles their toggles. The table, the check
 * box array and the Option enum share one index. The controls are filled before their signals are
 * connected, so filling them writes nothing to the view.
 */
#include "logdata/config/gui/LogViewOptionsPanel.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>

#include <algorithm>
#include <string>

namespace yev {

using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// The label is the untranslated text; the constructor passes it through tr when it makes the check
// box. The member pointers are virtual, so calls through them reach the concrete view.
struct OptionRow {
    const char* label;
    const char* help;
    bool (LogViewOptionsHost::*get)() const;
    void (LogViewOptionsHost::*set)(bool);
};

// The rows must stay in the order of the Option enum, since checkBox and apply use the enum value
// as the row number. The array size is fixed by OptionCount: a new enum value without a row would
// leave a row of null pointers at the end, which the constructor would then call through.
const OptionRow kRows[LogViewOptionsPanel::OptionCount] = {
    {"Track global view range", "LogViewOptionsPanel/trackGlobalViewRange", &LogViewOptionsHost::trackGlobalViewRange,
     &LogViewOptionsHost::setTrackGlobalViewRange},
    {"Highlight non-primary areas", "LogViewOptionsPanel/highlightNonPrimaryAreas",
     &LogViewOptionsHost::highlightNonPrimary, &LogViewOptionsHost::setHighlightNonPrimary},
    {"Show sample points", "LogViewOptionsPanel/showSamplePoints", &LogViewOptionsHost::showSamplePoints,
     &LogViewOptionsHost::setShowSamplePoints},
    {"Show lap strip", "LogViewOptionsPanel/showLapStrip", &LogViewOptionsHost::showLapStrip,
     &LogViewOptionsHost::setShowLapStrip},
    {"Show segment strip", "LogViewOptionsPanel/showSegmentStrip", &LogViewOptionsHost::showSegmentStrip,
     &LogViewOptionsHost::setShowSegmentStrip},
    {"Show layers", "LogViewOptionsPanel/showLayers", &LogViewOptionsHost::showOverlays,
     &LogViewOptionsHost::setShowOverlays},
    {"Show legends", "LogViewOptionsPanel/showLegends", &LogViewOptionsHost::showLegends,
     &LogViewOptionsHost::setShowLegends},
    {"Show view box", "LogViewOptionsPanel/showViewBox", &LogViewOptionsHost::showViewBox,
     &LogViewOptionsHost::setShowViewBox},
    {"Show markers", "LogViewOptionsPanel/showMarkers", &LogViewOptionsHost::showMarkers,
     &LogViewOptionsHost::setShowMarkers},
};

void attachOptionHelp(const char* id, wxWindow* window) {
    vorn::HelpIds::instance().ensure(id);
    vorn::AssignHelpId(std::string(id), window);
}

}  // namespace

LogViewOptionsPanel::LogViewOptionsPanel(wxWindow* parent, LogViewOptionsHost& view)
    : gw::Panel(parent, 0), m_view(view) {
    m_divider = new gw::LabelDivider(this, wxString(tr("General")));
    for (int i = 0; i < OptionCount; ++i) {
        m_checks[i] = new gw::CheckBox(this, wxString(tr(kRows[i].label)));
        m_checks[i]->SetValue((view.*kRows[i].get)());
    }
    m_marginLabel = new gw::Label(this, wxString(tr("Margin Size")));
    m_margin = new gw::SpinBox(this, 0, kMaximumMargin, 0, wxSP_ARROW_KEYS | wxALIGN_RIGHT | wxBORDER_THEME);
    // A margin outside the range is shown as the nearest limit, for example 5000 as 4096, while
    // the view keeps its own value until the spin box reports a change.
    m_margin->setIntValue(std::clamp(view.xMargin(), 0, kMaximumMargin));
    for (int i = 0; i < OptionCount; ++i) attachOptionHelp(kRows[i].help, m_checks[i]);
    attachOptionHelp("LogViewOptionsPanel/marginSize", m_margin);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_divider, 0, wxEXPAND | wxBOTTOM, 4);
    for (gw::CheckBox* check : m_checks) column->Add(check, 0, wxEXPAND | wxLEFT | wxBOTTOM, 4);
    auto* margin = new wxBoxSizer(wxHORIZONTAL);
    margin->Add(m_marginLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    margin->Add(m_margin, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(margin, 0, wxLEFT | wxTOP, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(column, 1, wxEXPAND | wxALL, 6);
    SetSizer(top);

    // The index is captured by value because the loop variable is gone by the time a box is
    // toggled.
    for (int i = 0; i < OptionCount; ++i)
        m_checks[i]->toggled.connect([this, i](bool on) { apply(i, on); }, this);
    m_margin->valueChanged.connect([this](int pixels) { m_view.setXMargin(pixels); }, this);
}

// No range check is made, as the index comes from the constructor's loop. Option 3, for example,
// is ShowLapStrip and ends in setShowLapStrip.
void LogViewOptionsPanel::apply(int option, bool on) {
    const OptionRow& row = kRows[option];
    (m_view.*row.set)(on);
}

}  // namespace yev
