#pragma once
// The question a log download asks before it reads the log: switch the ECU
// to a faster transfer rate for the download, or keep the rate. A choice
// can be remembered per ECU type until the program ends; the last choice is
// stored and preselected next time, but never answers by itself.
//
// GUI thread only.

#include "ecu/operations/EcuValueOps.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <cstdint>
#include <functional>
#include <optional>

class wxCheckBox;

namespace vorncom {
class ICalibration;
}

namespace vorn::gui::wx {
class Button;
class ComboBox;
class Label;
class SpinKnobEdit;
}  // namespace vorn::gui::wx

class TransferRateSwitchDialog : public vorn::gui::wx::Dialog {
public:
    // Throws vorn::Exception "No rate channel provided." without a rate
    // channel in the request.
    TransferRateSwitchDialog(wxWindow* parent, const vorncom::TransferRateSwitchRequest& request,
                             vorncom::ICalibration* calibration);
    ~TransferRateSwitchDialog() override;

    // The name of the calibration's definition without surrounding blanks;
    // empty without one.
    static vorn::String ecuKey(vorncom::ICalibration* calibration);
    // The rate remembered for the calibration's ECU key in this run.
    static std::optional<int32_t> rememberedRate(vorncom::ICalibration* calibration);
    // The rate stored by the last choice for the ECU key; 0 when none.
    static int32_t savedRate(vorncom::ICalibration* calibration);

    void onSwitch();
    void onDontSwitch();
    int32_t chosenRate() const { return m_chosenRate; }

    vorn::gui::wx::ComboBox* rateCombo() const { return m_combo; }
    vorn::gui::wx::SpinKnobEdit* rateEdit() const { return m_edit; }
    wxCheckBox* rememberBox() const { return m_remember; }

private:
    void rememberChoice();

    vorn::String m_key;
    vorncom::TransferRateSwitchRequest m_request;
    int32_t m_chosenRate = 0;
    vorn::gui::wx::ComboBox* m_combo = nullptr;
    vorn::gui::wx::SpinKnobEdit* m_edit = nullptr;
    wxCheckBox* m_remember = nullptr;
};

// The whole question as a download asks it: a rate remembered for the ECU
// key answers without a dialog; otherwise the dialog is shown modally on
// parent. "&Cancel" calls abortDownload and answers 0. The request's rate
// becomes the answer; true when it is not 0.
bool askTransferRateSwitch(wxWindow* parent, vorncom::TransferRateSwitchRequest& request,
                           vorncom::ICalibration* calibration, const std::function<void()>& abortDownload);
