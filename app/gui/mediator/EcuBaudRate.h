#pragma once
// The baud rate of the ECU link: the three buttons the progress dialog shows
// when the comms ask the user to deal with the connection ("Detect Rate",
// "Set Rate...", "Help"), and the modal dialog "Set Rate..." opens to pick a
// rate from the list or type one. Both act on the ECU session mediator.
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <cstdint>
#include <functional>
#include <memory>

class EcuMediator;

namespace vorn::gui::wx {
class Button;
class IconLabel;
class Label;
class ModelGridAuto;
class UIntEditWithHexOption;
}  // namespace vorn::gui::wx

class EcuBaudRateDialog : public vorn::gui::wx::Dialog {
public:
    using RateModel = vorn::DequeModel<uint32_t, vorn::StandardFieldTraits<uint32_t>>;

    explicit EcuBaudRateDialog(wxWindow* parent);
    ~EcuBaudRateDialog() override;

    // Selects the row of the rate (none when no row holds it) and puts the
    // rate into the edit.
    void setRate(unsigned rate);
    // The selected row's rate; 0 without a selection.
    unsigned selectedRate() const;
    // The rate the dialog hands on: the edit's value.
    unsigned chosenRate() const;

    RateModel& rates() const { return *m_rates; }
    vorn::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    vorn::gui::wx::UIntEditWithHexOption* customRateEdit() const { return m_edit; }

private:
    // Selects the row holding the rate, or clears the selection.
    void selectRow(unsigned rate);
    void onEditText();

    std::unique_ptr<RateModel> m_rates;
    vorn::gui::wx::IconLabel* m_message = nullptr;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
    vorn::gui::wx::Label* m_customLabel = nullptr;
    vorn::gui::wx::UIntEditWithHexOption* m_edit = nullptr;
    // Set while the dialog moves the selection itself.
    bool m_syncing = false;
};

class EcuBaudRateControls : public vorn::gui::wx::Panel {
public:
    EcuBaudRateControls(wxWindow* parent, EcuMediator* mediator);

    vorn::gui::wx::Button* detectRateButton() const { return m_detect; }
    vorn::gui::wx::Button* setRateButton() const { return m_setRate; }
    vorn::gui::wx::Button* helpButton() const { return m_help; }

    // The change-rate sequence: the dialog with the mediator's current
    // rate; OK asks the mediator for the chosen rate.
    void changeRate();

    // Opens a help page with its topic; the help layer sets it. Without one
    // the page is written to the log.
    static void setHelpPageOpener(std::function<void(const vorn::String& page, int topic)> opener);

private:
    vorn::gui::wx::Button* m_detect = nullptr;
    vorn::gui::wx::Button* m_setRate = nullptr;
    vorn::gui::wx::Button* m_help = nullptr;
    vorn::GuardedPtr<EcuMediator> m_mediator;
};
