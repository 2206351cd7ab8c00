#pragma once
// Picks one serial port of the machine and gives back its device path
// ("/dev/ttyUSB0"). Stores nothing and knows no port kinds: it lists what
// the serial port enumeration reports.

#include "framework/core/ListModel.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/ports/PortEnum.h"

#include <memory>

namespace vorn::gui::wx {
class AbstractModelGrid;
class GenericModelEditor;
}  // namespace vorn::gui::wx

// Columns "Name" (the display name) and "Device" (the device path).
struct SerialPortEnumTraits : vorn::FieldTraits<SerialPortEnumTraits, vorn::SerialEnum::PortEntry> {
    SerialPortEnumTraits();
    vorn::String getDisplayText(const vorn::SerialEnum::PortEntry& entry, int column) const;
};

class SerialPortSelectDialog : public vorn::gui::wx::Dialog {
public:
    using Model = vorn::DequeModel<vorn::SerialEnum::PortEntry, SerialPortEnumTraits>;
    // The ports of the system.
    explicit SerialPortSelectDialog(wxWindow* parent);
    // The ports of a sysfs class folder and device folder (tests).
    SerialPortSelectDialog(wxWindow* parent, const std::string& sysfsClass, const std::string& devFolder);
    ~SerialPortSelectDialog() override;

    // Makes the first row with exactly this device path current; nothing
    // when none has it.
    void selectDevice(const vorn::String& path);
    // The current row's device path, or empty.
    vorn::String selectedDevice() const;

    vorn::gui::wx::AbstractModelGrid* grid() const { return m_grid; }
    const Model& ports() const { return *m_ports; }

private:
    void build();
    void fill(const std::vector<vorn::SerialEnum::PortEntry>& entries);
    void registerHelp();

    std::unique_ptr<Model> m_ports;
    vorn::gui::wx::AbstractModelGrid* m_grid = nullptr;
    std::unique_ptr<vorn::gui::wx::GenericModelEditor> m_gridFrame;
    wxWindow* m_ok = nullptr;
    wxWindow* m_cancel = nullptr;
};
