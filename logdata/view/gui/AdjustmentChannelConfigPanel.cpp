/*
 * Builds the adjustment channel page and moves its settings between the controls and a channel
 * record. The constructor lays out the rows, sets both kind combos to None and then connects the
 * signals. User edits pass through edited(), which raises changed unless load() is filling the
 * page. updateEnabled() follows the two kind combos, so rows that do not apply are greyed.
 * zeroBase() reads the base channel at the cursor time and puts the negated sample into the
 * offset, using the two callbacks the host supplies.
 */
#include "logdata/view/gui/AdjustmentChannelConfigPanel.h"

#include "ecu/definition/gui/VarEdit.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/EventProxy.h"
#include "logdata/config/gui/ChannelPicker.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogFile.h"
#include "logdata/maths/MathChannel.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace yev {

namespace {

vorncom::VarEdit* notSetEdit(wxWindow* parent) {
    vorncom::VarEdit::Params params;
    // Clearing the text or the reset button leave the value unset.
    params.hasDefault = true;
    params.emptyText = vorn::tr("Not Set");
    return new vorncom::VarEdit(parent, params);
}

// Neither pointer owns: the box belongs to the top sizer and the grid to the box, so a Section can
// be copied and dropped freely.
struct Section {
    vorn::gui::wx::DivBoxSizer* box;
    wxFlexGridSizer* grid;
};

Section addSection(wxWindow* parent, wxSizer* top, const vorn::String& title) {
    auto* box = new vorn::gui::wx::DivBoxSizer(parent, wxString(title));
    auto* grid = new wxFlexGridSizer(2, wxSize(6, 4));
    // Column 1 holds the controls and takes the spare width; the caption column stays as wide as
    // its longest label.
    grid->AddGrowableCol(1);
    box->Add(grid, 0, wxEXPAND);
    top->Add(box, 0, wxEXPAND | wxALL, 4);
    return {box, grid};
}

// Each call must fill exactly two grid cells, or later captions would slip into the control
// column. An extra control therefore shares one cell with the main one through a nested sizer. The
// label is returned so that the caller can grey it together with its control.
vorn::gui::wx::Label* addRow(wxWindow* parent, const Section& s, const vorn::String& caption, wxWindow* control,
                             wxWindow* extra = nullptr) {
    auto* label = new vorn::gui::wx::Label(parent, wxString(caption));
    s.grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    if (!extra) {
        s.grid->Add(control, 1, wxEXPAND);
    } else {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(control, 1, wxEXPAND);
        row->Add(extra, 0, wxLEFT, 4);
        s.grid->Add(row, 1, wxEXPAND);
    }
    return label;
}

}  // namespace

vorn::String kindLabel(const vorn::String& name) {
    // The stored name of the Gaussian filter keeps its old misspelling;
    // users see the right word.
    if (name == vorn::String(L"Guassian")) return vorn::tr("Gaussian");
    return vorn::tr(name);
}

namespace {

// The kinds 0 to count - 1, sorted by their stored names, None selected.
template <class Kind>
void fillKindCombo(vorn::gui::wx::DataBoundComboBox<Kind>& combo, int count) {
    // Sorting means a combo position is not the kind's number, so the kind travels with each entry
    // and is read back through value(). A count of 7 lists kinds 0 to 6; a kind added beyond that
    // needs a larger count at the call.
    std::vector<std::pair<vorn::String, Kind>> entries;
    for (int v = 0; v < count; ++v) entries.emplace_back(enumText(Kind(v)), Kind(v));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    combo.Clear();
    for (const auto& [name, kind] : entries) combo.Append(kindLabel(name), kind);
    // The default value of both kinds is None (0).
    if (!combo.setValue(Kind(0)) && combo.GetCount() > 0) combo.SetSelection(0);
}

}  // namespace

// A reading of 2.5 gives -2.5, which added to the reading makes zero. The negated value is tested
// again because the negation itself may have no usable result; zeroBase() takes an undefined
// answer as nothing to set.
vorncom::Var zeroBaseOffset(const vorncom::Var& value) {
    if (value.isUndefined() || value.isNaN()) return vorncom::Var();
    const vorncom::Var negated = value.negate();
    if (negated.isUndefined() || negated.isNaN()) return vorncom::Var();
    return negated;
}

AdjustmentChannelConfigPanel::AdjustmentChannelConfigPanel(wxWindow* parent, LogContext* context)
    : vorn::gui::wx::Panel(parent), m_context(context) {
    using namespace vorn::gui::wx;
    m_name = new TextEdit(this, vorn::String());
    m_baseChannel = new ChannelPicker(this);
    m_offset = notSetEdit(this);
    m_zeroBase = new Button(this, wxString(vorn::tr("Zero Base")));
    m_filterType = new DataBoundComboBox<FilterKind>(this, wxCB_READONLY);
    fillKindCombo<FilterKind>(*m_filterType, 7);
    m_frequency1 = new DoubleEdit(this);
    m_frequency2 = new DoubleEdit(this);
    m_taps = new UIntEdit(this, 0, 10);
    m_declickType = new DataBoundComboBox<DeclickKind>(this, wxCB_READONLY);
    fillKindCombo<DeclickKind>(*m_declickType, 2);
    m_threshold = notSetEdit(this);
    m_maxWidth = new UIntEdit(this, 0, 10);

    auto* top = new wxBoxSizer(wxVERTICAL);
    const Section channel = addSection(this, top, vorn::tr("Channel"));
    addRow(this, channel, vorn::tr("Name"), m_name);
    addRow(this, channel, vorn::tr("Base Channel"), m_baseChannel);
    const Section offset = addSection(this, top, vorn::tr("Offset"));
    addRow(this, offset, vorn::tr("Base Offset"), m_offset, m_zeroBase);
    const Section declick = addSection(this, top, vorn::tr("Declick"));
    addRow(this, declick, vorn::tr("Type"), m_declickType);
    m_thresholdLabel = addRow(this, declick, vorn::tr("Threshold"), m_threshold);
    m_maxWidthLabel = addRow(this, declick, vorn::tr("Max Width [samples]"), m_maxWidth);
    const Section filter = addSection(this, top, vorn::tr("Filter"));
    addRow(this, filter, vorn::tr("Type"), m_filterType);
    m_frequency1Label = addRow(this, filter, vorn::tr("Frequency 1 [Hz]"), m_frequency1);
    m_frequency2Label = addRow(this, filter, vorn::tr("Frequency 2 [Hz]"), m_frequency2);
    m_tapsLabel = addRow(this, filter, vorn::tr("Taps [samples]"), m_taps);
    SetSizer(top);

    // Selected before the handlers below are connected, so building the page raises no changed.
    m_filterType->setValue(FilterKind::None);
    m_declickType->setValue(DeclickKind::None);
    m_baseChannel->attach(context);
    m_name->textChanged.connect([this](const vorn::String&) { edited(); }, this);
    m_baseChannel->channelSelected.connect([this](const vorn::String&) { edited(); }, this);
    m_offset->valueChanged.connect([this](const vorncom::Var&) { edited(); }, this);
    m_threshold->valueChanged.connect([this](const vorncom::Var&) { edited(); }, this);
    m_frequency1->numberChanged.connect([this](double) { edited(); }, this);
    m_frequency2->numberChanged.connect([this](double) { edited(); }, this);
    m_taps->numberChanged.connect([this](uint64_t) { edited(); }, this);
    m_maxWidth->numberChanged.connect([this](uint64_t) { edited(); }, this);
    m_filterType->valueChanged.connect(
        [this](FilterKind) {
            // The enabled state is brought up to date first, so listeners of changed find the page
            // already consistent.
            updateEnabled();
            edited();
        },
        this);
    m_declickType->valueChanged.connect(
        [this](DeclickKind) {
            updateEnabled();
            edited();
        },
        this);
    m_zeroBase->clicked.connect([this] { zeroBase(); }, this);
    updateEnabled();
}

void AdjustmentChannelConfigPanel::edited() {
    if (!m_loading) changed();
}

// A combo without a selection counts as None. Bandpass and Bandstop enable both frequencies and
// the taps, any other filter only frequency 1 and the taps, and None disables them all. Disabling
// leaves the entered values in place.
void AdjustmentChannelConfigPanel::updateEnabled() {
    const int f = m_filterType->currentIndex() >= 0 ? int(m_filterType->value()) : 0;
    const int d = m_declickType->currentIndex() >= 0 ? int(m_declickType->value()) : 0;
    const bool band = f == int(FilterKind::Bandpass) || f == int(FilterKind::Bandstop);
    for (wxWindow* w : {static_cast<wxWindow*>(m_frequency1), static_cast<wxWindow*>(m_frequency1Label),
                        static_cast<wxWindow*>(m_taps), static_cast<wxWindow*>(m_tapsLabel)})
        w->Enable(f != 0);
    m_frequency2->Enable(band);
    m_frequency2Label->Enable(band);
    for (wxWindow* w : {static_cast<wxWindow*>(m_threshold), static_cast<wxWindow*>(m_thresholdLabel),
                        static_cast<wxWindow*>(m_maxWidth), static_cast<wxWindow*>(m_maxWidthLabel)})
        w->Enable(d != 0);
}

// The flag must stay set until the last control is filled; otherwise a setter that signals would
// report a change while half the page still shows the previous record. updateEnabled() is called
// at the end so the greying does not depend on the combos having signalled.
void AdjustmentChannelConfigPanel::load(const LogChannelInfo& info) {
    m_loading = true;
    m_name->ChangeValue(wxString(info.name));
    m_baseChannel->selectChannel(info.adjustmentBase);
    m_offset->setValue(info.adjustmentOffset);
    m_filterType->setValue(info.filter);
    m_frequency1->setDoubleValue(info.filterHz1);
    m_frequency2->setDoubleValue(info.filterHz2);
    // A negative count shows as 0; cast directly, -1 would become 18446744073709551615.
    m_taps->setUIntValue(uint64_t(info.filterTaps < 0 ? 0 : info.filterTaps));
    m_declickType->setValue(info.declick);
    m_threshold->setValue(info.declickThreshold);
    m_maxWidth->setUIntValue(uint64_t(info.declickMaxWidth < 0 ? 0 : info.declickMaxWidth));
    m_loading = false;
    updateEnabled();
}

// Greyed fields are written too, so with the filter at None its frequencies and taps still reach
// the record. prepareForAdjustment() comes first, so the assignments after it have the last word
// on the fields they set.
void AdjustmentChannelConfigPanel::store(LogChannelInfo& info) const {
    prepareForAdjustment(info, vorn::String(m_name->GetValue()));
    info.adjustmentBase = m_baseChannel->selectedChannel();
    info.adjustmentOffset = m_offset->value();
    // With nothing selected there is no kind to read, and the record keeps the one it has.
    if (m_filterType->currentIndex() >= 0) info.filter = m_filterType->value();
    info.filterHz1 = m_frequency1->value();
    info.filterHz2 = m_frequency2->value();
    // The record holds 32-bit counts; a count past them is not a valid one.
    const auto count = [](uint64_t v) { return v > uint64_t(INT32_MAX) ? 0 : int32_t(v); };
    // 2147483647 is stored as it is, while 3000000000 becomes 0 instead of wrapping to a negative
    // count.
    info.filterTaps = count(m_taps->uintValue());
    if (m_declickType->currentIndex() >= 0) info.declick = m_declickType->value();
    info.declickThreshold = m_threshold->value();
    info.declickMaxWidth = count(m_maxWidth->uintValue());
}

// Every failure returns before the offset is touched: no file, no such channel, a failed seek, or
// no usable sample at the cursor. Without a cursorTime callback the read is made at a default
// TimeValue.
bool AdjustmentChannelConfigPanel::zeroBase() {
    LogFile* file = mainLogFile ? mainLogFile() : nullptr;
    if (!file) return false;
    LogChannelPtr channel = file->findChannel(m_baseChannel->selectedChannel());
    if (!channel) return false;
    ChannelSampleReader reader(channel, 1);
    if (!reader.seek(cursorTime ? cursorTime() : TimeValue())) return false;
    // At the end there is no current sample to read, so an undefined value stands in and leads to
    // the false return below.
    const vorncom::Var offset = zeroBaseOffset(reader.atEnd() ? vorncom::Var() : reader.currentValue());
    if (offset.isUndefined()) return false;
    m_offset->setValue(offset);
    changed();
    return true;
}

}  // namespace yev
