#pragma once
// The ECU comms ports an automation client lists and chooses: Refresh
// lists the serial ports, the FTDI devices (only while the D2XX library
// loads) and the simulator; selecting one, and the baud rate, CAN
// identifiers and Ethernet time-out adjustment of the selected kind, are
// stored in the user settings' "port/" keys, which the comms layer reads
// when it next connects. The object itself opens no port.

#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"

#include <vector>

namespace vorn::automation {

class ComPorts final : public ComDispatchObject<ICalvixPorts, ComPorts> {
public:
    struct Port {
        int type = -1;
        String name;
        String dev;
        String memento;
    };
    // The text form of a record: an XML element "port" with "type", "name"
    // and "dev"; a text that does not parse gives type -1.
    static String mementoOf(const Port& port);
    static Port portOfMemento(const String& memento);

    HRESULT Refresh(const String& typelist) override;
    HRESULT get_Length(uint32_t* value) override;
    HRESULT GetPortName(uint32_t index, String* value) override;
    HRESULT GetPortType(uint32_t index, int32_t* value) override;
    HRESULT GetPortMemento(uint32_t index, String* value) override;
    HRESULT GetPortDevice(uint32_t index, String* value) override;
    HRESULT get_SelectedPortMemento(String* value) override;
    HRESULT put_SelectedPortMemento(const String& value) override;
    HRESULT SelectPort(int32_t type, const String& device, int32_t* result) override;
    HRESULT get_Baudrate(uint32_t* value) override;
    HRESULT put_Baudrate(uint32_t value) override;
    HRESULT get_CanRXID(uint32_t* value) override;
    HRESULT put_CanRXID(uint32_t value) override;
    HRESULT get_CanTXID(uint32_t* value) override;
    HRESULT put_CanTXID(uint32_t value) override;
    HRESULT get_CanExtendedIDs(int32_t* value) override;
    HRESULT put_CanExtendedIDs(int32_t value) override;
    HRESULT get_EthernetTimeoutAdjust(uint32_t* value) override;
    HRESULT put_EthernetTimeoutAdjust(uint32_t value) override;

    static const DispatchTable<ComPorts>& dispatchTable();

private:
    template <class T, class F>
    HRESULT field(uint32_t index, T* value, F&& pick);

    std::vector<Port> m_ports;
};

}  // namespace vorn::automation
