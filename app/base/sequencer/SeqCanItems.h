#pragma once
// The steps that talk CAN through a port of the environment: open an
// adapter channel under a port ID at a bit rate, write a frame and/or wait
// for one by arbitration ID and type (checked against a mask, with
// retries), empty the port's queues, and close the port. The command step
// polls the port on the GUI thread from a 1 ms timer, each read waiting at
// most 10 ms. What arrives only ever fills the reply variable. GUI thread
// only.

#include "app/base/sequencer/SeqItem.h"

#include "ecu/comms/ports/CanPort.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/ports/MonitoredPort.h"
#include "framework/services/ports/PortBase.h"

#include <cstdint>
#include <vector>

namespace vorn {

class Archive;
class TimerSingleShot;

template <>
EnumTable<CanMsgType>& EnumRegistry<CanMsgType>::instance();

// The port identity as a row: shown by its device name, archived as a
// "port" element, a script's value is that element's XML text. Its editor
// lists the ports present; a name no present port has is refused.
struct CanPortPropertyPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(const CanPortID& value) const { return value.name; }
    bool parseText(const String& text, CanPortID& out) const;
    Variant toVariant(const CanPortID& value) const;
    bool fromVariant(const Variant& value, CanPortID& out) const;
    static bool sameValue(const CanPortID& a, const CanPortID& b) { return a.type == b.type && a.dev == b.dev; }
    void describeEditor(PropertyEditorRequest& request) const;
    template <class Self>
    void serializeValue(Archive& archive, Self& self) const {
        if (archive.isLoading()) {
            CanPortID loaded;
            loaded.archive(archive);
            self.setTypedValue(loaded);
        } else {
            CanPortID saved = self.value();
            saved.archive(archive);
        }
    }
};

class SeqItemCanOpen : public SeqItem {
public:
    explicit SeqItemCanOpen(SequencerModel* model);
    ~SeqItemCanOpen() override;

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    // Takes the device index the enumeration now gives the chosen adapter.
    void refreshPortIndex();

    String portId{"0"};
    CanPortID port;
    uint32_t baud = 1000000;
    bool commsMonitor = true;
};

class SeqItemCanClose : public SeqItem {
public:
    explicit SeqItemCanClose(SequencerModel* model);
    ~SeqItemCanClose() override;

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    String portId{"0"};
};

class SeqItemCanCmd : public SeqItem {
public:
    explicit SeqItemCanCmd(SequencerModel* model);
    ~SeqItemCanCmd() override;

    void defineProperties(PropertyModel& model) override;
    void setState(SeqItemState state) override;
    void run() override;
    void cancel() override;

    String portId{"0"};
    String txId;
    CanMsgType txType = CanMsgStandard;
    bool writeEnabled = true;
    String command;
    bool readEnabled = true;
    String rxId;
    CanMsgType rxType = CanMsgStandard;
    String replyMask;
    String timeout{"1000"};
    String replyLength;
    String replyVariable;
    bool replyAsHex = false;
    uint32_t replyOffset = 0;
    uint32_t replySliceLength = 0;
    bool appendReply = false;
    String retries;

    uint32_t retryCounter() const { return m_retryCounter; }

    // The environment's open port of the port ID, or none after failing the
    // step with why.
    static GuardedPtr<CanPort> resolvePort(SeqItem& step, const String& portId);

protected:
    void onStopped() override;
    virtual std::vector<uint8_t> buildCommand();
    virtual bool checkReply(const std::vector<uint8_t>& reply);
    virtual void writeCommand(CanPort& port);

private:
    void sendCommand();
    void startReply();
    void pollReply();
    void readReplyFrames();
    void completeReply();
    void stopReplyTimer();
    void onPortError(CommsError errors);
    void postWriteResult(CommsError errors);
    void onCommsResult(MonitoredPort::Direction direction, CommsError errors);
    void closePort();

    GuardedPtr<CanPort> m_port;
    uint64_t m_bytesToWrite = 0;
    uint32_t m_retryCounter = 0;
    uint32_t m_expectedLength = 0;
    std::vector<uint8_t> m_received;
    uint64_t m_replyStart = 0;
    uint32_t m_timeoutMs = 0;
    RefCountedGuardedPtr<TimerSingleShot> m_pollTimer;
    SignalConnection m_pollConnection;
    Signal<MonitoredPort::Direction, CommsError> m_result;
};

class SeqItemFlushCan : public SeqItem {
public:
    explicit SeqItemFlushCan(SequencerModel* model);
    ~SeqItemFlushCan() override;

    void defineProperties(PropertyModel& model) override;
    void run() override;
    void cancel() override;

    String portId{"0"};

protected:
    void onStopped() override {}

private:
    GuardedPtr<CanPort> m_port;
};

}  // namespace vorn
