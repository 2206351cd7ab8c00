#pragma once
// The steps that talk to a device on a serial port of the environment: open
// a device under a port ID, write a command and wait for a reply checked
// against a mask (with retries), and close the port. The bytes travel
// through the framework's asynchronous port; its results arrive on the GUI
// thread. What a device answers only ever fills the reply variable: it
// never changes which command is written. GUI thread only.

#include "app/base/sequencer/SeqItem.h"

#include "framework/core/EnumPolicy.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/ports/PortBase.h"
#include "framework/services/ports/SerialPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class wxWindow;

namespace vorn {

class SerialPortAsync;
class SerialPortError;
class TimerSingleShot;

template <>
EnumTable<SerialPortBase::Parity>& EnumRegistry<SerialPortBase::Parity>::instance();
template <>
EnumTable<SerialPortBase::DataBits>& EnumRegistry<SerialPortBase::DataBits>::instance();
template <>
EnumTable<SerialPortBase::StopBits>& EnumRegistry<SerialPortBase::StopBits>::instance();
template <>
EnumTable<SerialPortBase::FlowControl>& EnumRegistry<SerialPortBase::FlowControl>::instance();

// The set flags' names, each followed by one blank; "ErrorNone " for none.
String serialErrorText(CommsError flags);

// The device a new open step names.
inline constexpr const char* kDefaultSerialPortName = "/dev/ttyS0";

// The open step's "port_name" row: a text whose "..." button picks the
// device among the machine's serial ports. The picker is a window of a
// higher layer, which installs the editor's maker
// (setSerialPortEditorMaker); until it does, the row is a plain text.
struct SeqItemSerialPortPolicy : PropertyPolicyWithDefault<String, StringPropertyPolicy> {
    explicit SeqItemSerialPortPolicy(int saveMode)
        : PropertyPolicyWithDefault<String, StringPropertyPolicy>(String(), saveMode) {}
    wxWindow* createEditor(const PropertyEditorRequest& request) const;
};

// Makes the editor of the request's property; null leaves the plain text.
using SerialPortEditorMaker = std::function<wxWindow*(const PropertyEditorRequest& request)>;
void setSerialPortEditorMaker(SerialPortEditorMaker maker);

class SeqItemSerialOpen : public SeqItem {
public:
    explicit SeqItemSerialOpen(SequencerModel* model);

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    String portId{"0"};
    String portName{kDefaultSerialPortName};
    String baud{"38400"};
    SerialPortBase::Parity parity = SerialPortBase::Parity::None;
    SerialPortBase::DataBits dataBits = SerialPortBase::DataBits::Eight;
    SerialPortBase::StopBits stopBits = SerialPortBase::StopBits::One;
    SerialPortBase::FlowControl flowControl = SerialPortBase::FlowControl::None;
};

class SeqItemSerialClose : public SeqItem {
public:
    explicit SeqItemSerialClose(SequencerModel* model);

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    String portId{"0"};
};

class SeqItemSerialCmd : public SeqItem {
public:
    explicit SeqItemSerialCmd(SequencerModel* model);
    ~SeqItemSerialCmd() override;

    void defineProperties(PropertyModel& model) override;
    void setState(SeqItemState state) override;
    void run() override;
    void cancel() override;

    String portId{"0"};
    String command;
    String replyMask;
    String timeout{"1000"};
    String replyLength;
    String replyVariable;
    String retries;

    uint32_t retryCounter() const { return m_retryCounter; }

protected:
    void onStopped() override;
    virtual std::vector<uint8_t> buildCommand();
    virtual bool checkReply(const std::vector<uint8_t>& reply);
    virtual void writeCommand(SerialPortAsync& port);

private:
    std::shared_ptr<SerialPortAsync> resolvePort();
    void sendCommand();
    void completeReply();
    void onPortError(CommsError errors);
    void onWritten(uint32_t count, CommsError errors);
    void onPortData();
    void onReplyTimeout();
    void stopTimer();
    void closePort();

    std::weak_ptr<SerialPortAsync> m_port;
    SignalConnection m_writeConnection;
    uint32_t m_retryCounter = 0;
    uint32_t m_expectedLength = 0;
    uint64_t m_bytesToWrite = 0;
    std::vector<uint8_t> m_received;
    RefCountedGuardedPtr<TimerSingleShot> m_replyTimer;
    SignalConnection m_timerConnection;
};

}  // namespace vorn
