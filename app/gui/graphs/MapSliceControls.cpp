/*
 * Builds the row of controls above a slice view and keeps it in step with that view. User changes
 * go from a control's signal to the view and then refresh the properties panel, at once or after
 * the current event. Changes in the view come back through updateFromView, which raises a counter
 * that makes the signal handlers ignore the echoes of its own writes.
 */
#include "app/gui/graphs/MapSliceControls.h"

#include "app/base/graphs/DisplayModes.h"
#include "app/base/graphs/SliceAxis.h"
#include "app/base/graphs/SliceModelProxy.h"
#include "app/gui/graphs/MapSliceView.h"
#include "app/gui/tables/UIntEditValue.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/KnobRenderer.h"

#include <wx/sizer.h>
#include <wx/statline.h>

#include <cmath>

using vorn::String;
using vorn::tr;

namespace {

constexpr int kSliceControlsBorder = 2;
constexpr double kSliceKnobMaximum = 16.0;

}  // namespace

MapSliceControls::MapSliceControls(MapSliceView* view) : vorn::gui::wx::Panel(view, wxString("MapSliceControls"), wxTAB_TRAVERSAL), m_view(view) {
    using namespace vorn::gui::wx;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int centred = wxALL | wxALIGN_CENTER_VERTICAL;
    auto spacer = [&] { row->AddSpacer(kSliceControlsBorder); };
    auto line = [&] {
        row->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL, "staticLine"), 0,
                 wxALL | wxEXPAND, kSliceControlsBorder);
    };

    spacer();
    row->Add(new Label(this, tr("Axis")), 0, centred, kSliceControlsBorder);
    m_axis = new DataBoundComboBox<SliceAxis>(this, wxCB_READONLY);
    fillEnumCombo(*m_axis);
    row->Add(m_axis, 0, centred, kSliceControlsBorder);
    spacer();
    m_followSlice = new CheckBox(this, tr("Follow Slice"));
    row->Add(m_followSlice, 0, centred, kSliceControlsBorder);
    m_slice = new SpinKnobEdit(this);
    // A placeholder range of 0 to 0; updateFromView puts in the real one when the slice count
    // calls for it.
    m_slice->setEditValue(EditValuePtr(new UIntEditValue(0, 0)));
    m_slice->SetMinSize(wxSize(FromDIP(60), -1));
    row->Add(m_slice, 0, centred, kSliceControlsBorder);
    spacer();
    line();
    spacer();
    row->Add(new Label(this, tr("Follow ECU")), 0, centred, kSliceControlsBorder);
    m_follow = new DataBoundComboBox<FollowMode>(this, wxCB_READONLY);
    fillEnumCombo(*m_follow);
    m_follow->SetMinSize(wxSize(FromDIP(100), -1));
    row->Add(m_follow, 0, centred, kSliceControlsBorder);
    spacer();
    line();
    spacer();
    m_knob = new Knob(this, vorn::gui::gfx::KnobRendererPtr(new vorn::gui::gfx::SimpleKnobRenderer()));
    m_knob->setRange(0.0, kSliceKnobMaximum);
    m_knob->SetMinSize(FromDIP(wxSize(22, 22)));
    row->Add(m_knob, 0, centred, kSliceControlsBorder);
    row->Add(new Label(this, tr("Select Range")), 0, centred, kSliceControlsBorder);
    row->AddStretchSpacer();
    SetSizer(row);

    // Each handler below first checks the update counter. Without it, filling the controls from
    // the view would write the same values back and refresh the panel again.
    m_axis->valueChanged.connect(
        [this](SliceAxis axis) {
            if (m_updating) return;
            m_view->setSliceAxis(axis);
            refreshPropertiesLater();
        },
        this);
    m_slice->valueChanged.connect(
        [this](double value) {
            if (m_updating) return;
            // Negative input becomes 0 and fractions are cut off, so 3.7 selects slice 3. An index
            // at or past the slice count leaves the view unchanged.
            const int index = value < 0 ? 0 : int(value);
            if (index < m_view->sliceProxy().sliceCount() && index != m_view->sliceIndex()) m_view->setSliceIndex(index);
            refreshPropertiesNow();
        },
        this);
    m_followSlice->toggled.connect(
        [this](bool on) {
            if (m_updating) return;
            if (on != m_view->followSlice()) m_view->setFollowSlice(on);
            refreshPropertiesNow();
        },
        this);
    m_follow->valueChanged.connect(
        [this](FollowMode mode) {
            if (m_updating) return;
            m_view->setFollowMode(mode);
            refreshPropertiesLater();
        },
        this);
    m_knob->valueChanged.connect(
        [this](double range) {
            if (m_updating) return;
            m_view->setSoftSelectionRange(range);
            refreshPropertiesNow();
        },
        this);
}

MapSliceControls::~MapSliceControls() = default;

void MapSliceControls::refreshPropertiesNow() { vorn::refreshPropertiesPanelFor(*m_view); }

// Runs the refresh from the event loop, after the combo box has finished its own event. The view
// may be gone by then, so the guard is tested and the view pointer is captured directly instead of
// being read through this panel.
void MapSliceControls::refreshPropertiesLater() {
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(m_view));
    MapSliceView* view = m_view;
    CallAfter([alive, view] {
        if (alive) vorn::refreshPropertiesPanelFor(*view);
    });
}

// Copies the view's state into the controls. The guard is a counter, not a flag, so a nested call
// does not lift it early; the decrement at the end must be reached on each path.
void MapSliceControls::updateFromView() {
    ++m_updating;
    m_follow->setValue(FollowMode(m_view->followMode()));
    m_axis->setValue(SliceAxis(m_view->sliceProxy().sliceAxis()));
    if (m_followSlice->GetValue() != m_view->followSlice()) m_followSlice->SetValue(m_view->followSlice());
    m_knob->beginUpdate();
    m_knob->setKnobValue(m_view->softSelectionRange());
    m_knob->endUpdate();
    const int count = m_view->sliceProxy().sliceCount();
    // Slices count from 0, so 5 slices give a largest index of 4. The test for zero keeps an empty
    // proxy from wrapping round to a huge unsigned number.
    const unsigned largest = count > 0 ? unsigned(count - 1) : 0u;
    if (largest != m_largestSlice) {
        m_largestSlice = largest;
        // Changing the range means replacing the whole edit value, so the number is carried across
        // by hand.
        const double kept = m_slice->number();
        m_slice->setEditValue(vorn::gui::wx::EditValuePtr(new UIntEditValue(0, largest)));
        m_slice->setNumber(kept);
    }
    // Comes after the range change so that the view's index is set under the new limits. The
    // control holds a double, hence the rounding before the comparison; an equal index is not
    // written again.
    if (int(std::lround(m_slice->number())) != m_view->sliceIndex())
        m_slice->setNumber(double(m_view->sliceIndex()));
    --m_updating;
}
