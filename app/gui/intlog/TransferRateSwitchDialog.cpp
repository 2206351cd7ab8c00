/*
 * Asks whether a download should switch to another transfer rate and turns the answer into one
 * number, where 0 means no switch. askTransferRateSwitch first looks for a rate remembered under
 * the ECU key and shows the modal dialog only when there is none. The dialog starts from the
 * stored rate or, failing that, from the channel's current value, and offers either a list or a
 * number field. Its buttons set the chosen rate, which the destructor writes to the settings and
 * the caller copies into the request.
 */
#include "app/gui/intlog/TransferRateSwitchDialog.h"

#include "app/base/intlog/LogDownloadSupport.h"
#include "app/gui/tables/BaudRateEditorTarget.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include <cmath>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::tr;

namespace {

// Without an application object the name is empty, so the dialog can still be constructed.
String applicationName() { return String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()); }

String rateSettingKey(const String& key) { return String("TransferRateSwitchDialog/%0/rate").arg(key); }

// Floating rates are cut toward zero; a value an int cannot hold is no rate.
int32_t truncatedRate(double value) {
    // The bounds are those of the truncated result: 2147483647.9 still fits as 2147483647, and
    // -2147483648.5 as -2147483648. The check must come before the cast, because converting a
    // double outside the int range is undefined.
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
    return int32_t(std::trunc(value));
}

// The combo's texts are the enumeration's: a text that is not a decimal
// number picks no rate.
int32_t rateOfText(const String& text) {
    const std::string digits = vorn::toStdString(text.trimmed());
    // Ten digits are enough for the largest int32, 2147483647, and keep the 64-bit sum from
    // overflowing. Leading zeros count towards the ten.
    if (digits.empty() || digits.size() > 10) return 0;
    uint64_t value = 0;
    for (char c : digits) {
        // A sign, a decimal point or a unit makes the whole text no rate: "115200" gives 115200,
        // "115200 baud" gives 0.
        if (c < '0' || c > '9') return 0;
        value = value * 10 + uint64_t(c - '0');
    }
    // Ten digits can still exceed an int32: 3000000000 gives 0 instead of wrapping to a negative
    // number.
    return value > 0x7fffffffu ? 0 : int32_t(value);
}

}  // namespace

// Both the remembered rate and the stored one are filed under this key, so calibrations whose
// definitions have the same trimmed name share them.
String TransferRateSwitchDialog::ecuKey(vorncom::ICalibration* calibration) {
    vorncom::Vyn* definition = calibration ? calibration->vyn() : nullptr;
    return definition ? definition->name().trimmed() : String();
}

std::optional<int32_t> TransferRateSwitchDialog::rememberedRate(vorncom::ICalibration* calibration) {
    return qvcore::findRememberedRate(ecuKey(calibration));
}

int32_t TransferRateSwitchDialog::savedRate(vorncom::ICalibration* calibration) {
    vorn::ISettings* settings = vorn::appSettings();
    if (!settings) return 0;
    const vorn::Variant value = settings->value(rateSettingKey(ecuKey(calibration)), vorn::Variant());
    // A key that was never written yields the empty default, which counts as no saved rate.
    if (value.toString().empty()) return 0;
    return rateOfText(value.toString());
}

TransferRateSwitchDialog::TransferRateSwitchDialog(wxWindow* parent, const vorncom::TransferRateSwitchRequest& request,
                                                   vorncom::ICalibration* calibration)
    : gw::Dialog(parent, applicationName(), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY,
                 "TransferRateSwitchDialog"),
      m_key(ecuKey(calibration)),
      m_request(request) {
    // Thrown before any control is made. As the constructor does not finish, the destructor does
    // not run and no rate is stored.
    if (!request.object) throw vorn::Exception(tr("No rate channel provided."));
    vorncom::EcuObject* channel = request.object;

    // A saved 0, left by "Don't Switch" for example, is treated like no saved rate, so the
    // channel's current value is preselected instead.
    int32_t start = savedRate(calibration);
    if (start == 0) {
        vorncom::Var current;
        channel->getReal(current, vorncom::SiteIndex::empty(), nullptr, calibration);
        start = current.isDefined() ? truncatedRate(current.toDouble()) : 0;
    }

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* heading = new gw::Label(this, tr("Switch Data Transfer Rate?"));
    heading->SetName("TransferRateSwitchDialog/mainLabel");
    heading->SetFont(gw::mainInstructionFont(this));
    heading->SetForegroundColour(gw::mainInstructionColour());
    main->Add(heading, 0, wxEXPAND | wxALL, 10);
    auto* content = new gw::Label(this, tr("The ECU support switching to a higher data transfer rate.  Switching to a "
                                           "higher speed may reduce transfer time but may also result in excessive "
                                           "comms errors."));
    content->SetName("TransferRateSwitchDialog/contentLabel");
    content->setAutoWrap(true);
    main->Add(content, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* rateRow = new wxBoxSizer(wxHORIZONTAL);
    auto* rateLabel = new gw::Label(this, tr("Rate"));
    rateLabel->SetName("TransferRateSwitchDialog/rateLabel");
    rateRow->Add(rateLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 8);
    // Exactly one of m_combo and m_edit is set from here on; the other stays null, and onSwitch
    // uses that to tell which control to read.
    if (vorncom::Enumeration* names = channel->enumeration(calibration)) {
        m_combo = new gw::ComboBox(this, wxCB_READONLY);
        m_combo->SetName("TransferRateSwitchDialog/rateCombo");
        for (const vorncom::Enumeration::Entry& entry : names->entries()) m_combo->Append(entry.text);
        // The rate is matched as decimal text against the entries, so an entry such as "500000"
        // can be preselected but one with a unit cannot.
        m_combo->selectString(String("%1").arg(int64_t(start)));
        m_combo->fitMinSizeToItems();
        rateRow->Add(m_combo, 1, wxALIGN_CENTRE_VERTICAL);
    } else {
        m_edit = new gw::SpinKnobEdit(this);
        m_edit->SetName("TransferRateSwitchDialog/rateEdit");
        m_edit->setEditValue(gw::EditValuePtr(
            new BaudRateEditorTarget(channel, vorncom::Var(uint32_t(request.definitionRate)))));
        m_edit->setNumber(double(start));
        rateRow->Add(m_edit, 1, wxALIGN_CENTRE_VERTICAL);
    }
    main->Add(rateRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    m_remember = new wxCheckBox(this, wxID_ANY,
                                tr("Remember this choice for %0 until %1 is restarted").arg(m_key).arg(applicationName()),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "TransferRateSwitchDialog/useUntilRestart");
    main->Add(m_remember, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    main->AddStretchSpacer();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    gw::Button* ok = gw::createOkButton(this);
    ok->SetLabel(tr("Switch"));
    ok->SetName("TransferRateSwitchDialog/okButton");
    ok->SetToolTip(tr("Switch to the chosen rate for the download"));
    auto* dontSwitch = new gw::Button(this, gw::findThemedPng("skip.png"), tr("Don't Switch"));
    dontSwitch->SetName("TransferRateSwitchDialog/dontSwitch");
    dontSwitch->SetToolTip(tr("Download at the current rate"));
    gw::Button* cancel = gw::createCancelButton(this);
    cancel->SetName("TransferRateSwitchDialog/cancelButton");
    cancel->SetToolTip(tr("Abort the log download"));
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(dontSwitch, 0, wxRIGHT, 5);
    buttons->Add(cancel, 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizer(main);
    // A long ECU or program name widens the dialog rather than cut the box.
    wxSize size = gw::scaleSize(this, 500, 300);
    // IncTo only enlarges: if the check box needs 560 pixels at normal scaling, the width becomes
    // 590 instead of 500. The 0 leaves the height alone.
    size.IncTo(wxSize(m_remember->GetBestSize().GetWidth() + gw::scaleSize(this, 30, 0).GetWidth(), 0));
    SetSize(size);
    setGeometryKey(String("TransferRateSwitchDialog/geometry"));
    Centre(wxBOTH);

    ok->clicked.connect([this] { onSwitch(); }, this);
    dontSwitch->clicked.connect([this] { onDontSwitch(); }, this);
    cancel->clicked.connect([this] { endDialog(wxID_CANCEL); }, this);
}

TransferRateSwitchDialog::~TransferRateSwitchDialog() {
    // The base saves the geometry; the last choice preselects the next one.
    if (vorn::ISettings* settings = vorn::appSettings())
        settings->setValue(rateSettingKey(m_key), vorn::Variant(int32_t(m_chosenRate)));
}

// A combo text that is not a plain number gives 0, which the caller then treats like "Don't
// Switch".
void TransferRateSwitchDialog::onSwitch() {
    if (m_combo)
        m_chosenRate = rateOfText(m_combo->getValueString());
    else if (m_edit)
        m_chosenRate = truncatedRate(m_edit->number());
    rememberChoice();
    endDialog(wxID_OK);
}

// Ends with wxID_OK as onSwitch does, because declining is a valid answer and the download goes
// on. Only the rate of 0 tells the two apart.
void TransferRateSwitchDialog::onDontSwitch() {
    m_chosenRate = 0;
    rememberChoice();
    endDialog(wxID_OK);
}

// A remembered 0 is an answer too: the next download then keeps its rate without asking. Leaving
// the box clear removes an earlier entry for the key.
void TransferRateSwitchDialog::rememberChoice() {
    if (m_remember->GetValue())
        qvcore::rememberRate(m_key, m_chosenRate);
    else
        qvcore::forgetRate(m_key);
}

bool askTransferRateSwitch(wxWindow* parent, vorncom::TransferRateSwitchRequest& request,
                           vorncom::ICalibration* calibration, const std::function<void()>& abortDownload) {
    // Tests whether an entry exists, not whether it is nonzero, so a remembered 0 also skips the
    // dialog.
    if (const std::optional<int32_t> remembered = TransferRateSwitchDialog::rememberedRate(calibration)) {
        request.rate = unsigned(*remembered);
        return request.rate != 0;
    }
    int32_t rate = 0;
    int result = wxID_CANCEL;
    {
        // The inner block destroys the dialog, and thereby stores its rate, before abortDownload
        // runs. The chosen rate has to be copied out while the dialog still exists.
        TransferRateSwitchDialog dialog(parent, request, calibration);
        result = dialog.ShowModal();
        if (result == wxID_OK) rate = dialog.chosenRate();
    }
    // The callback may be empty. On cancel the rate is still 0, so the request is cleared and the
    // function returns false.
    if (result == wxID_CANCEL && abortDownload) abortDownload();
    request.rate = unsigned(rate);
    return rate != 0;
}
