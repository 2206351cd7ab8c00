#pragma once
// PC logging of live ECU values: the handler registers one data listener
// per logged location with the source of live values, stamps every value it
// is given with the log clock (milliseconds since the run's first value,
// continued across midnight) and queues it for the PC logging thread, which
// writes the log. GUI thread, except the data callback (the thread that
// delivers the ECU's values).

#include "app/base/pclog/PcLoggingThread.h"
#include "ecu/definition/DataListeners.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorncom {
class Ecu;
}

namespace vorn {

class VloWriter;

// Where live values come from.
class PCLoggingSource {
public:
    virtual ~PCLoggingSource() = default;
    virtual String ecuType() = 0;
    virtual String ecuVersion() = 0;
    virtual bool needsByteSwap() = 0;
    // 0 when registered.
    virtual int addListener(const vorncom::DataListener& listener) = 0;
    virtual void removeListener(const vorncom::DataListener& listener) = 0;
};

// A connected ECU session's comms facade. The ECU is not owned; its answers
// need a loaded definition.
class PCLoggingSourceEcu : public PCLoggingSource {
public:
    explicit PCLoggingSourceEcu(vorncom::Ecu* ecu);
    ~PCLoggingSourceEcu() override;
    String ecuType() override;
    String ecuVersion() override;
    bool needsByteSwap() override;
    int addListener(const vorncom::DataListener& listener) override;
    void removeListener(const vorncom::DataListener& listener) override;

private:
    GuardedPtr<vorncom::Ecu> m_ecu;
};

// Microsecond stamps to milliseconds since the first stamp of a run. Stamps
// are taken modulo one day; a drop of more than an hour in the time of day
// is a midnight passed, and a stamp more than an hour ahead and over a day
// in is a late one from before that midnight.
class PCLoggingClock {
public:
    void reset() { m_first = true; }
    uint64_t toMilliseconds(uint64_t stampUs);
    uint64_t latestElapsedUs() const { return m_elapsed; }

private:
    bool m_first = true;
    uint64_t m_firstStamp = 0;
    uint64_t m_elapsed = 0;
    uint64_t m_days = 0;
};

class PCLoggingHandler : public GuardedObject {
public:
    // The listener records' result for an object wider than a logged value.
    static constexpr int kTooWide = -2;

    PCLoggingHandler();
    ~PCLoggingHandler() override;
    PCLoggingHandler(const PCLoggingHandler&) = delete;
    PCLoggingHandler& operator=(const PCLoggingHandler&) = delete;

    void setEcu(vorncom::Ecu* ecu);
    void setSource(std::shared_ptr<PCLoggingSource> source);
    PCLoggingSource* source() const { return m_source.get(); }
    void setDelegate(PCLoggingDelegate* delegate) { m_delegate = delegate; }
    void setQueueLimit(uint64_t limit) { m_thread.setQueueLimit(limit); }

    // Registers the location with the thread and a listener with the source
    // (the rate goes to the listener's level); the source's result, or
    // kTooWide, nothing registered, for more than 8 bytes.
    int addChannel(const vorncom::EcuDataRef& key, int rate, int typeCode, const String& description);
    void clearChannels();
    std::size_t channelCount() const { return m_listeners.size(); }

    // False while a run is active or its worker not yet joined, or when the
    // file cannot be created; nothing changes then.
    bool start(const String& path);
    void stop();
    bool isLogging() const { return m_thread.isRunning() && m_source; }
    void addMarker();
    PCLoggingStatus status() const { return m_thread.status(); }
    // The stopped run's writer, flushed; the caller closes it.
    std::unique_ptr<VloWriter> takeWriter();
    void abort();

    // The data callback's work, for the thread that delivers values.
    void onData(const vorncom::DataNotification& notification);
    PCLoggingThread& thread() { return m_thread; }

private:
    std::shared_ptr<PCLoggingSource> m_source;
    PCLoggingDelegate* m_delegate = nullptr;
    PCLoggingThread m_thread;
    PCLoggingClock m_clock;
    bool m_byteSwap = false;
    std::shared_ptr<vorncom::DataListenerCallback> m_callback;
    std::vector<vorncom::DataListener> m_listeners;
    std::unique_ptr<VloWriter> m_writer;
};

}  // namespace vorn
