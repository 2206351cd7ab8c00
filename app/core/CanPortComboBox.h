#pragma once

// The chooser of a CAN port: a model combo over the ports present when it
// was made, reporting the chosen port's identity.

#include "ecu/comms/ports/CanPort.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/ModelComboBox.h"

namespace vorn::gui::wx {

class CanPortComboBox : public ModelComboBox {
public:
    explicit CanPortComboBox(wxWindow* parent, long style = wxCB_READONLY);
    ~CanPortComboBox() override;

    CanPortIDModel& portModel() { return m_ports; }
    // The chosen port; an empty identity when no row is chosen.
    CanPortID selectedPort() const;
    // Chooses the row of the port with that type and device, or none.
    void setSelectedPort(const CanPortID& port);

    // The user chose another row: its port, or an empty identity.
    Signal<const CanPortID&> portChanged;

protected:
    void onCurrentChanged(const ModelIndex& index) override;

private:
    CanPortIDModel m_ports;
};

}  // namespace vorn::gui::wx
