#pragma once
// A serial port for scripted use: it reads continuously on a worker thread
// and queues what arrives, tells the GUI thread when data is there, and
// writes buffers one after the other without blocking the caller. Device I/O
// runs on Boost.Asio's serial port, driven by an I/O context on the worker.

#include "framework/core/Signal.h"
#include "framework/services/ports/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

class SerialPortError {
public:
    SerialPortError(CommsError flags = ErrorNone) : m_flags(flags) {}
    CommsError flags() const { return m_flags; }

private:
    CommsError m_flags;
};

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// What the port received: one chunk of data, or an error without data. The
// queue is bounded so that an unattended port cannot exhaust memory: past
// its limit one ErrorOverrun marker is kept and further items are dropped.
class SerialReceiveQueue {
public:
    struct Item {
        const uint8_t* data = nullptr;  // into array; null for an error
        SharedBytes array;
        CommsError flags = ErrorNone;

        std::size_t size() const { return array ? array->size() : 0; }
    };

    static constexpr std::size_t kLimit = 4096;

    void push(Item item);
    // The oldest item, or an empty one (no data, no flags).
    Item pop();
    void clear() { m_items.clear(); }
    std::size_t size() const { return m_items.size(); }

private:
    std::deque<Item> m_items;
};

class SerialPortAsync : public std::enable_shared_from_this<SerialPortAsync> {
public:
    using Settings = SerialPortBase::Settings;
    using Item = SerialReceiveQueue::Item;

    // Held by a shared pointer: notifications for the GUI thread hold it
    // weakly and are dropped once the port is gone.
    static std::shared_ptr<SerialPortAsync> create();

    SerialPortAsync();
    SerialPortAsync(const SerialPortAsync&) = delete;
    SerialPortAsync& operator=(const SerialPortAsync&) = delete;
    ~SerialPortAsync();

    // Closes first. ErrorInvalidPort when the device cannot be opened or is
    // held by another opener, ErrorInvalidSettings when it refuses an option.
    CommsError open(const std::string& deviceName, const Settings& settings);
    void close();
    bool isOpen() const;

    // Applies the line settings (not the time-outs or the RTS pulse).
    CommsError configure(const Settings& settings);
    // Applies them on the worker thread; the result is dropped, or handed to
    // done on the GUI thread while the port still exists.
    void reconfigure(const Settings& settings);
    void reconfigure(const Settings& settings, std::function<void(CommsError)> done);

    // Queues the bytes behind earlier writes and returns at once.
    void write(SharedBytes data);
    Item read();
    // Drops queued writes and received items and cancels the I/O under way;
    // a cancelled write is not reported.
    void purge();

    // Called on the GUI thread whenever an item was queued.
    void setDataAvailableCallback(std::function<void()> callback) { m_dataAvailable = std::move(callback); }
    // Emitted on the GUI thread after each write: bytes written and ErrorIo
    // or ErrorNone.
    const Signal<uint32_t, SerialPortError>& writeCompleted() const { return m_writeCompleted; }

private:
    struct Io;
    class Worker;

    void startRead();
    void onRead(int error, bool hangUp, std::size_t bytes);
    void queueItem(Item item);
    void startNextWrite();
    void onWrite(int error, std::size_t bytes);

    Signal<uint32_t, SerialPortError> m_writeCompleted;
    SignalProxy<uint32_t, SerialPortError> m_writeCompletedProxy;
    std::function<void()> m_dataAvailable;
    std::unique_ptr<Io> m_io;
    std::unique_ptr<Worker> m_worker;
    uint8_t m_readBuffer[1024] = {};

    std::mutex m_mutex;  // the receive queue and both write lists
    SerialReceiveQueue m_received;
    std::deque<SharedBytes> m_pendingWrites;
    std::deque<SharedBytes> m_inFlight;
};

}  // namespace vorn
