/*
 * Offers a slider whose whole-number positions stand for fractional ranges. setRange() and
 * onSliderMoved() convert in opposite directions through the two static functions, which must stay
 * inverse to each other apart from the truncation.
 */
#include "app/gui/tables/SelectRangePopup.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cmath>

// A range of 1.0 gives 1.0 * 1000 / 16 = 62.5, so position 62; rangeOfPosition(62) then gives
// 0.992. A range between two steps therefore does not come back exactly.
int SelectRangePopup::positionOfRange(double range) { return int(std::trunc(range * kSteps / kMaximumRange)); }

double SelectRangePopup::rangeOfPosition(int position) { return double(position) * kMaximumRange / kSteps; }

SelectRangePopup::SelectRangePopup(wxWindow* parent)
    : TransientFrame(parent, wxBORDER_NONE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR) {
    SetName(wxT("SelectRangePopup"));
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* picture = new wxStaticBitmap(panel, wxID_ANY, vorn::gui::wx::findThemedPng("soft-select").bundle());
    picture->SetMinSize(panel->FromDIP(wxSize(16, 16)));
    row->Add(picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* label = new wxStaticText(panel, wxID_ANY, vorn::tr("Soft Selection Range"));
    label->SetFont(label->GetFont().Bold());
    row->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(row, 0, wxEXPAND);
    // The limits 0 and kSteps match positions for the ranges 0 and kMaximumRange.
    m_slider = new wxSlider(panel, wxID_ANY, 0, 0, kSteps, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
    m_slider->SetName(wxT("softRange"));
    m_slider->SetMinSize(wxSize(panel->FromDIP(250), -1));
    column->Add(m_slider, 0, wxALL | wxEXPAND, 5);
    panel->SetSizer(column);
    auto* frame = new wxBoxSizer(wxVERTICAL);
    frame->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frame);
    m_slider->Bind(wxEVT_SLIDER, &SelectRangePopup::onSliderMoved, this);
}

SelectRangePopup::~SelectRangePopup() = default;

// wxSlider sends no event for SetValue, so rangeChanged stays silent and a caller can set the
// range from a listener without a loop.
void SelectRangePopup::setRange(double range) { m_slider->SetValue(positionOfRange(range)); }

void SelectRangePopup::onSliderMoved(wxCommandEvent&) { rangeChanged(rangeOfPosition(m_slider->GetValue())); }
