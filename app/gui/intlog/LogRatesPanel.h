#pragma once
// The rates panel of the internal logging set-up window: the log's run time
// and the fast, medium and slow sample rates for the current list and rate,
// with the spin button that steps the logging rate ("Slower" above,
// "Faster" below).

#include "app/base/intlog/LogRates.h"

#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"

class wxStaticText;

namespace vorn::gui::wx {
class SpinButton;
}

class LogRatesPanel : public vorn::gui::wx::Panel {
public:
    explicit LogRatesPanel(wxWindow* parent);

    void update(const LogRateInputs& inputs);

    // +1 from the upper ("Slower") arrow, -1 from the lower one.
    vorn::Signal<int> stepped;

    wxStaticText* runTimeLabel() const { return m_runTime; }
    wxStaticText* fastCaption() const { return m_fastCaption; }
    wxStaticText* fastLabel() const { return m_fast; }
    wxStaticText* mediumLabel() const { return m_medium; }
    wxStaticText* slowLabel() const { return m_slow; }
    vorn::gui::wx::SpinButton* spin() const { return m_spin; }

private:
    wxStaticText* m_runTime = nullptr;
    wxStaticText* m_fastCaption = nullptr;
    wxStaticText* m_fast = nullptr;
    wxStaticText* m_mediumCaption = nullptr;
    wxStaticText* m_medium = nullptr;
    wxStaticText* m_slowCaption = nullptr;
    wxStaticText* m_slow = nullptr;
    vorn::gui::wx::SpinButton* m_spin = nullptr;
};
