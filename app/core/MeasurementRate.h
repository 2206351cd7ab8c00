#pragma once
// The main window's measurement-rate button and the dialog it opens: at most
// one dialog per button, modeless, destroyed when the user closes it; a click
// while it is open brings it forward. The dialog edits the fastest
// measurement interval kept in the setting "port/fastest_measurement_rate".

#include "app/base/settings/PortSettings.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/chart/AxisTickGen.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/shell/Dialog.h"

class wxStaticText;

namespace vorn::gui::wx {
class SpinBoxDouble;
}

class MeasurementRateDialog : public vorn::gui::wx::Dialog {
public:
    // 0: no limit ("Max Rate").
    static constexpr double kMinimumInterval = 0.0;
    static constexpr double kMaximumInterval = 100.0;
    static constexpr double kDefaultInterval = vorn::port_keys::kFastestMeasurementRate.defaultValue;
    static const wchar_t* const kSettingKey;

    explicit MeasurementRateDialog(wxWindow* button);

    // The interval in the settings (the default without settings).
    static double storedInterval();
    // "%0 Hz" with 1000 / interval, whole or with one decimal; "Max Rate"
    // for an interval of 0.
    static vorn::String rateText(double intervalMs);

    // For ms >= 0: the rate label, the setting (in effect at once) and the
    // layout; negative values are ignored.
    void applyRate(double intervalMs);

    vorn::gui::wx::SpinBoxDouble* spinBox() const { return m_spin; }
    wxStaticText* rateLabel() const { return m_rate; }
    const vorn::gui::wx::LogScale& scale() const { return m_scale; }

private:
    void onValueChanged();
    void showValue(double intervalMs);
    // Another window changed the setting: the spin box follows without
    // writing it back.
    void onSettingsChanged(wxEvent& event);

    vorn::gui::wx::SpinBoxDouble* m_spin = nullptr;
    wxStaticText* m_rate = nullptr;
    // Set while the dialog puts a value into the spin box itself.
    bool m_updating = false;
    vorn::gui::wx::LogScale m_scale;
};

class MeasurementRateButton : public vorn::gui::wx::Button {
public:
    // The tool bar's button: the "channels.png" icon and the stored rate as
    // its label, which follows changes of the setting.
    explicit MeasurementRateButton(wxWindow* parent);
    MeasurementRateButton(wxWindow* parent, const wxString& label);
    ~MeasurementRateButton() override;

    MeasurementRateDialog* dialog() const { return m_dialog.get(); }
    double shownInterval() const { return m_shown; }

protected:
    void onClick(wxCommandEvent& event) override;

private:
    void onSettingsChanged(wxEvent& event);

    vorn::GuardedPtr<MeasurementRateDialog> m_dialog;
    double m_shown = -1.0;
};
