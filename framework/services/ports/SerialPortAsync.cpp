/*
 * Drives a tty through one Boost.Asio I/O context that a worker thread runs. open() locks and
 * configures the device, arms the first read and then starts the worker. onRead() re-arms the read
 * and queues what came in, while write() appends to a list from which startNextWrite() and
 * onWrite() send one buffer at a time. The receive queue and both write lists are shared between
 * threads under m_mutex; close, cancel and reconfigure are posted so that they run between the I/O
 * handlers. Results leave the worker through postDelegate().
 */
#include "framework/services/ports/SerialPortAsync.h"

#include "framework/core/MessageDelegate.h"
#include "framework/platform/SerialPortIo.h"
#include "framework/services/threads/Thread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/write.hpp>

namespace vorn {

namespace asio = boost::asio;

namespace {

// Outcome of an asynchronous operation as a plain int; onWrite() takes the same values for writes.
enum ReadError { ReadOk = 0, ReadAborted = 1, ReadFailed = 2 };

// A device that went away answers every further read at once with the same
// error; reading on would only spin.
bool isHangUp(const boost::system::error_code& ec) {
    return ec == asio::error::eof || ec == boost::system::errc::io_error || ec == asio::error::bad_descriptor ||
           ec == boost::system::errc::no_such_device;
}

}  // namespace

void SerialReceiveQueue::push(Item item) {
    // Items 1 to 4096 are stored; the next push adds the overrun marker as item 4097, and later
    // ones are dropped until pop() or clear() makes room. The marker sits behind the data that
    // preceded the loss.
    if (m_items.size() < kLimit)
        m_items.push_back(std::move(item));
    else if (m_items.size() == kLimit)
        m_items.push_back(Item{nullptr, nullptr, ErrorOverrun});
}

SerialReceiveQueue::Item SerialReceiveQueue::pop() {
    if (m_items.empty()) return {};
    Item item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}

// The port is built on the context and the work guard refers to it, so the context is declared
// first and destroyed last.
struct SerialPortAsync::Io {
    asio::io_context context;
    asio::serial_port port{context};
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work;
};

class SerialPortAsync::Worker : public Thread {
public:
    explicit Worker(asio::io_context& context) : m_context(context) {}
    // Joins here, while m_context and the run() override still exist. run() ends once the context
    // has no work left, which close() arranges beforehand.
    ~Worker() override { stopAndJoin(); }

protected:
    void run() override {
        setName("SerialPortAsync");
        m_context.run();
    }

private:
    asio::io_context& m_context;
};

std::shared_ptr<SerialPortAsync> SerialPortAsync::create() { return std::make_shared<SerialPortAsync>(); }

SerialPortAsync::SerialPortAsync() : m_writeCompletedProxy(m_writeCompleted), m_io(std::make_unique<Io>()) {}

SerialPortAsync::~SerialPortAsync() { close(); }

CommsError SerialPortAsync::open(const std::string& deviceName, const Settings& settings) {
    close();
    boost::system::error_code ec;
    m_io->port.open(platform::serialDevicePath(deviceName), ec);
    if (ec) return ErrorInvalidPort;
    // Opening a tty does not by itself keep other openers out, hence the separate lock; a device
    // held elsewhere is reported like one that is missing.
    if (!platform::serialLockExclusive(m_io->port.native_handle())) {
        m_io->port.close(ec);
        return ErrorInvalidPort;
    }
    // Called directly rather than posted, since no worker is running yet that could use the port
    // at the same time.
    const CommsError flags = configure(settings);
    if (flags != ErrorNone) {
        m_io->port.close(ec);
        return flags;
    }
    // A context whose run() has returned stays stopped, so without this a second open() would
    // start a worker that ends at once.
    m_io->context.restart();
    // Keeps the context running while the port is open, so that writes after
    // a lost device still complete (with ErrorIo).
    m_io->work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
        m_io->context.get_executor());
    startRead();
    m_worker = std::make_unique<Worker>(m_io->context);
    m_worker->start();
    return ErrorNone;
}

// The worker pointer marks the open state, so a second call does nothing. It must not be called on
// the worker thread, which would then join itself.
void SerialPortAsync::close() {
    if (!m_worker) return;
    // An Asio port must not be used from two threads at once, so the worker closes it. Closing
    // aborts the read and write under way, and their handlers find the port closed and start
    // nothing new.
    asio::post(m_io->context, [this] {
        boost::system::error_code ec;
        m_io->port.close(ec);
    });
    // Without the guard, run() returns as soon as the close and the aborted handlers are done; if
    // it were kept, join() would wait forever.
    m_io->work.reset();
    m_worker->join();
    m_worker.reset();
}

bool SerialPortAsync::isOpen() const { return m_worker != nullptr; }

// Runs on the caller's thread from open() and on the worker from reconfigure(). Options are set
// one by one, so a refusal midway leaves the earlier ones in effect.
CommsError SerialPortAsync::configure(const Settings& s) {
    using P = SerialPortBase::Parity;
    using F = SerialPortBase::FlowControl;
    using S = SerialPortBase::StopBits;
    using D = SerialPortBase::DataBits;
    // Baud 0 would hang up the line rather than set a rate.
    if (s.baud == 0) return ErrorInvalidSettings;
    // These set_option() overloads throw when the device refuses a value; the catch turns that
    // into a flag, so no exception escapes into the worker's run().
    try {
        asio::serial_port& port = m_io->port;
        port.set_option(asio::serial_port_base::baud_rate(s.baud));
        port.set_option(asio::serial_port_base::flow_control(
            s.flowControl == F::Hardware   ? asio::serial_port_base::flow_control::hardware
            : s.flowControl == F::Software ? asio::serial_port_base::flow_control::software
                                           : asio::serial_port_base::flow_control::none));
        port.set_option(asio::serial_port_base::parity(s.parity == P::Odd    ? asio::serial_port_base::parity::odd
                                                       : s.parity == P::Even ? asio::serial_port_base::parity::even
                                                                             : asio::serial_port_base::parity::none));
        port.set_option(asio::serial_port_base::stop_bits(
            s.stopBits == S::OnePointFive ? asio::serial_port_base::stop_bits::onepointfive
            : s.stopBits == S::Two        ? asio::serial_port_base::stop_bits::two
                                          : asio::serial_port_base::stop_bits::one));
        switch (s.dataBits) {
        case D::Five: port.set_option(asio::serial_port_base::character_size(5)); break;
        case D::Six: port.set_option(asio::serial_port_base::character_size(6)); break;
        case D::Seven: port.set_option(asio::serial_port_base::character_size(7)); break;
        case D::Eight: port.set_option(asio::serial_port_base::character_size(8)); break;
        default: break;
        }
    } catch (const std::exception&) {
        return ErrorInvalidSettings;
    }
    return ErrorNone;
}

void SerialPortAsync::reconfigure(const Settings& settings) {
    asio::post(m_io->context, [this, settings] { configure(settings); });
}

void SerialPortAsync::reconfigure(const Settings& settings, std::function<void(CommsError)> done) {
    // Taken weakly, so a pending notification does not keep the port alive; done is skipped if the
    // port is gone by the time the GUI thread gets to it.
    std::weak_ptr<SerialPortAsync> owner = weak_from_this();
    asio::post(m_io->context, [this, settings, owner, done = std::move(done)] {
        const CommsError flags = configure(settings);
        postDelegate([owner, done, flags] {
            if (owner.lock() && done) done(flags);
        });
    });
}

void SerialPortAsync::write(SharedBytes data) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pendingWrites.push_back(std::move(data));
    }
    // Posted for each buffer, even while a write is under way; startNextWrite() then returns at
    // once and onWrite() picks the buffer up later.
    asio::post(m_io->context, [this] { startNextWrite(); });
}

SerialPortAsync::Item SerialPortAsync::read() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.pop();
}

void SerialPortAsync::purge() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pendingWrites.clear();
        m_received.clear();
    }
    // cancel() aborts the read along with the write. onRead() sees the port still open and arms
    // the read again, so reception goes on after a purge.
    asio::post(m_io->context, [this] {
        boost::system::error_code ec;
        m_io->port.cancel(ec);
    });
}

// One read is outstanding at a time, because each fills the same m_readBuffer.
void SerialPortAsync::startRead() {
    m_io->port.async_read_some(asio::buffer(m_readBuffer),
                               [this](const boost::system::error_code& ec, std::size_t bytes) {
                                   const int error = !ec                                  ? ReadOk
                                                     : ec == asio::error::operation_aborted ? ReadAborted
                                                                                            : ReadFailed;
                                   onRead(error, ec && isHangUp(ec), bytes);
                               });
}

void SerialPortAsync::onRead(int error, bool hangUp, std::size_t bytes) {
    if (error == ReadOk) {
        // The bytes are copied out before startRead() hands m_readBuffer to the next read. The
        // item's data pointer stays valid as long as its array is held.
        auto array = std::make_shared<std::vector<uint8_t>>(m_readBuffer, m_readBuffer + bytes);
        startRead();
        queueItem(Item{array->data(), array, ErrorNone});
        return;
    }
    // A closed port ends the read chain here, which lets run() finish.
    if (!m_io->port.is_open()) return;
    // After a hang-up no read is armed, but the error is still queued below, so the owner hears of
    // the loss once. An aborted read is re-armed without an error item.
    if (!hangUp) startRead();
    if (error != ReadAborted) queueItem(Item{nullptr, nullptr, ErrorIo});
}

void SerialPortAsync::queueItem(Item item) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push(std::move(item));
    }
    std::weak_ptr<SerialPortAsync> owner = weak_from_this();
    // Posted outside the lock and for every item, so the callback may call read(), which takes
    // m_mutex itself.
    postDelegate([owner] {
        if (auto self = owner.lock())
            if (self->m_dataAvailable) self->m_dataAvailable();
    });
}

void SerialPortAsync::startNextWrite() {
    SharedBytes next;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Keeps at most one buffer in flight, since overlapping async_write calls could mix their
        // bytes. With A and B queued, the first call sends A, the second returns here, and
        // onWrite() for A starts B.
        if (!m_inFlight.empty() || m_pendingWrites.empty()) return;
        m_inFlight.push_back(m_pendingWrites.front());
        m_pendingWrites.pop_front();
        next = m_inFlight.front();
    }
    // The handler captures next, which keeps the bytes alive until the write ends, whatever
    // happens to the lists meanwhile.
    asio::async_write(m_io->port, asio::buffer(*next),
                      [this, next](const boost::system::error_code& ec, std::size_t bytes) {
                          onWrite(!ec ? ReadOk : ec == asio::error::operation_aborted ? ReadAborted : ReadFailed,
                                  bytes);
                      });
}

void SerialPortAsync::onWrite(int error, std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_inFlight.empty()) m_inFlight.pop_front();
    }
    // A write that fails because the port was closed ends the chain; with the port still open, the
    // next buffer is tried even after an error.
    if (error != ReadOk && !m_io->port.is_open()) return;
    startNextWrite();
    if (error == ReadAborted) return;
    const SerialPortError result(error == ReadOk ? ErrorNone : ErrorIo);
    const uint32_t count = static_cast<uint32_t>(bytes);
    // The proxy is captured by value, so the posted call does not go through this object.
    postDelegate([proxy = m_writeCompletedProxy, count, result] { proxy(count, result); });
}

}  // namespace vorn
