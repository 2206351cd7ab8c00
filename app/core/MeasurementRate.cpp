/*
 * Edits the fastest measurement interval, stored in milliseconds, and shows it as a rate in hertz.
 * A change in the spin box is written to the settings at once, and the settings-changed event
 * brings changes from elsewhere back into both the dialog and the button. An updating flag keeps
 * values set by code from being written back as if the user had typed them. The button owns at
 * most one dialog and raises it again while it exists.
 */
#include "app/core/MeasurementRate.h"

#include "app/base/settings/PortSettings.h"

#include "app/base/core/AppConstants.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/evtloop.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cmath>
#include <utility>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

const wchar_t* const MeasurementRateDialog::kSettingKey = vorn::port_keys::kFastestMeasurementRate.name;

MeasurementRateDialog::MeasurementRateDialog(wxWindow* button)
    : gw::Dialog(button, String(tr("%0: Measurement Rate")).arg(vorn::appDisplayName())) {
    const double interval = storedInterval();
    auto* header = new wxStaticText(this, wxID_ANY, tr("Set Fastest Measurement Interval"));
    header->SetFont(header->GetFont().Bold());
    const wxBitmap iconBitmap = gw::findThemedPng(String("channels.png")).bitmap(this);
    // The icon is optional: when no bitmap loads, the pointer stays null and the heading row is
    // built without it.
    wxWindow* icon = iconBitmap.IsOk() ? new wxStaticBitmap(this, wxID_ANY, iconBitmap) : nullptr;
    // The spin box needs a start value inside its limits, so a stored interval beyond them is
    // clamped for display; the setting itself is not touched here.
    m_spin = new gw::SpinBoxDouble(this, kMinimumInterval, kMaximumInterval,
                                   std::clamp(interval, kMinimumInterval, kMaximumInterval), 1.0);
    auto* unit = new wxStaticText(this, wxID_ANY, tr("ms"));
    m_rate = new wxStaticText(this, wxID_ANY, rateText(interval));
    m_spin->SetMinSize(wxSize(14 * GetCharWidth(), -1));
    // OK only closes: every change is in effect at once.
    gw::Button* ok = gw::createOkButton(this);
    ok->clicked.connect([this] { Close(); }, this);
    // The help records, once the start-up has loaded them.
    for (const auto& [id, window] : {std::pair<const char*, wxWindow*>{"MeasurementRateDialog/label", header},
                                     std::pair<const char*, wxWindow*>{"MeasurementRateDialog/rate_ms_spin", m_spin},
                                     std::pair<const char*, wxWindow*>{"MeasurementRateDialog/rate_units", unit},
                                     std::pair<const char*, wxWindow*>{"MeasurementRateDialog/rate_hz_label", m_rate},
                                     std::pair<const char*, wxWindow*>{"MeasurementRateDialog/ok", ok}})
        if (vorn::HelpIds::instance().find(id)) vorn::AssignHelpId(std::string(id), window);

    const int gap = gw::defaultSpacing();
    gw::BoxSpec headRow;
    if (icon) headRow << gw::SizerItemSpec(icon).proportion(0).flags(wxALIGN_CENTER_VERTICAL);
    headRow << gw::SizerItemSpec(header).proportion(1).flags(wxALIGN_CENTER_VERTICAL);
    gw::BoxSpec valueRow;
    valueRow << gw::SizerItemSpec(m_spin).proportion(0).flags(wxALIGN_CENTER_VERTICAL)
             << gw::SizerItemSpec(unit).proportion(0).flags(wxALIGN_CENTER_VERTICAL)
             << gw::SizerItemSpec(m_rate).proportion(1).flags(wxALIGN_CENTER_VERTICAL);
    gw::BoxSpec all;
    gw::BoxSpec buttonRow;
    buttonRow << gw::SizerItemSpec(ok).proportion(0).flags(0);
    all << gw::SizerItemSpec(headRow).proportion(0).flags(wxEXPAND)
        << gw::SizerItemSpec(valueRow).proportion(0).flags(wxEXPAND)
        << gw::SizerItemSpec(buttonRow).proportion(0).flags(wxALIGN_RIGHT);
    // The nested rows become horizontal boxes inside the vertical one.
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(all.verticalSizer(gap), 1, wxEXPAND | wxALL, 2 * gap);
    SetSizer(outer);
    SetSize(gw::scaleSize(this, 300, 200));
    Centre(wxBOTH);

    // Connected after the controls are built and filled, so opening the dialog does not write the
    // setting.
    m_spin->valueChanged.connect(this, &MeasurementRateDialog::onValueChanged);
    Bind(gw::VORN_EVT_SETTINGS_CHANGED, &MeasurementRateDialog::onSettingsChanged, this);
}

void MeasurementRateDialog::applyRate(double intervalMs) {
    // Written as a negated comparison so that NaN is refused along with negative values; 0 passes
    // and stands for the maximum rate.
    if (!(intervalMs >= 0)) return;
    m_rate->SetLabel(rateText(intervalMs));
    // Without a settings object the label still follows the input, but nothing is stored.
    if (vorn::Settings* settings = gw::appSettingsObject())
        settings->setValue(vorn::String(kSettingKey), vorn::Variant(intervalMs));
    // The new label may be wider or narrower than the old one, so the row is laid out again.
    Layout();
}

void MeasurementRateDialog::onSettingsChanged(wxEvent& event) {
    // Skipping lets other handlers of the settings event see it too.
    event.Skip();
    // Sets the flag for the rest of this handler and puts back its earlier value on every way out,
    // including an exception, so a nested call does not clear it too early.
    struct Updating {
        bool& flag;
        bool before;
        explicit Updating(bool& f) : flag(f), before(f) { flag = true; }
        ~Updating() { flag = before; }
    } updating(m_updating);
    const double stored = storedInterval();
    // Equal values stop here, so a setting that already matches the spin box causes no further
    // update.
    if (stored != m_spin->doubleValue()) {
        m_spin->setDoubleValue(stored);
        m_rate->SetLabel(rateText(stored));
    }
}

double MeasurementRateDialog::storedInterval() {
    vorn::Settings* settings = gw::appSettingsObject();
    if (!settings) return kDefaultInterval;
    bool ok = false;
    const double value = settings->value(vorn::String(kSettingKey), vorn::Variant(kDefaultInterval)).toDouble(&ok);
    // A missing settings object, a value that does not convert to a number, and infinity or NaN
    // all give the default interval. The range is not checked here; callers that need the limits
    // clamp for themselves.
    return ok && std::isfinite(value) ? value : kDefaultInterval;
}

String MeasurementRateDialog::rateText(double intervalMs) {
    // Zero is caught before the division and has its own wording.
    if (intervalMs == 0.0) return tr("Max Rate");
    const double hz = 1000.0 / intervalMs;
    // Rounded to tenths first, so the choice of format below sees the number that will be shown.
    // An interval of 30 ms gives 33.33, then 33.3 and "33.3 Hz"; 100 ms gives exactly 10 and "10
    // Hz", without a decimal.
    const double tenths = std::round(hz * 10.0) / 10.0;
    const String number = tenths == std::trunc(tenths) ? String::Format("%.0f", tenths) : String::Format("%.1f", tenths);
    return String(tr("%0 Hz")).arg(number);
}

void MeasurementRateDialog::showValue(double intervalMs) {
    // The flag makes onValueChanged return early, so showing a value does not store it. The label
    // is therefore set here directly.
    m_updating = true;
    m_spin->setDoubleValue(intervalMs);
    m_updating = false;
    m_rate->SetLabel(rateText(intervalMs));
}

void MeasurementRateDialog::onValueChanged() {
    // Only changes made outside showValue and onSettingsChanged go on to the settings.
    if (m_updating) return;
    applyRate(m_spin->doubleValue());
}

// The label and m_shown both start from the stored interval, so the first settings event relabels
// the button only if the value has really changed.
MeasurementRateButton::MeasurementRateButton(wxWindow* parent)
    : gw::Button(parent, gw::findThemedPng(String("channels.png")),
                 MeasurementRateDialog::rateText(MeasurementRateDialog::storedInterval())),
      m_shown(MeasurementRateDialog::storedInterval()) {
    SetName("MeasurementRateButton");
    SetToolTip(tr("Select Fastest Measurement Rate"));
    Bind(gw::VORN_EVT_SETTINGS_CHANGED, &MeasurementRateButton::onSettingsChanged, this);
}

// This form takes a fixed label and does not listen for settings changes.
MeasurementRateButton::MeasurementRateButton(wxWindow* parent, const wxString& label) : gw::Button(parent, label) {}

void MeasurementRateButton::onSettingsChanged(wxEvent& event) {
    event.Skip();
    // Only the frame's button follows the setting.
    if (m_shown < 0) return;
    const double stored = MeasurementRateDialog::storedInterval();
    // The settings event does not say which key changed, so comparing with the value last shown
    // avoids relabelling for unrelated settings.
    if (stored == m_shown) return;
    m_shown = stored;
    SetLabel(MeasurementRateDialog::rateText(stored));
}

MeasurementRateButton::~MeasurementRateButton() {
    // The dialog is a child of this button and goes with it; the pointer is
    // let go first so that nothing reaches a dialog on its way out.
    m_dialog.reset();
}

void MeasurementRateButton::onClick(wxCommandEvent& event) {
    gw::Button::onClick(event);
    // A dialog that is still alive is shown and raised again, so repeated clicks do not stack up
    // several of them.
    if (MeasurementRateDialog* dialog = m_dialog.get()) {
        dialog->Show();
        dialog->Raise();
        // GTK's attention request runs the active event loop and crashes
        // without one (a click handled outside the loop).
        if (wxEventLoopBase::GetActive()) dialog->RequestUserAttention(wxUSER_ATTENTION_INFO);
        return;
    }
    auto* dialog = new MeasurementRateDialog(this);
    m_dialog = dialog;
    // The dialog is not modal and its OK button only closes it, so it has to destroy itself on
    // closing; otherwise it would stay hidden as a child of the button.
    dialog->setDestroyOnClose(true);
    dialog->Show();
    dialog->Raise();
}
