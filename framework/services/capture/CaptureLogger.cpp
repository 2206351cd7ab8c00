#include "framework/services/capture/CaptureLogger.h"

#include "framework/core/Exception.h"
#include "framework/services/capture/CaptureRecord.h"
#include "framework/services/threads/Thread.h"

#include <utility>

namespace vorn::vcap {

class Logger::WriterThread : public Thread {
public:
    explicit WriterThread(Logger& logger) : m_logger(logger) {}
    ~WriterThread() override { stopAndJoin(); }

protected:
    void run() override {
        setName(L"vcap::Logger");
        m_logger.writerLoop();
    }
    void stopRequest() override {
        std::lock_guard<std::mutex> lock(m_logger.m_lock);
        m_logger.m_running = false;
        m_logger.m_wake.notify_all();
    }

private:
    Logger& m_logger;
};

Logger::Logger(std::shared_ptr<File> file) : m_file(std::move(file)) {
    m_thread = std::make_unique<WriterThread>(*this);
    m_thread->start();
}

Logger::~Logger() {
    m_thread->stopAndJoin();
    m_thread.reset();
}

bool Logger::isActive() const {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_running) return false;
    }
    return !(m_file && m_file->hasFailed());
}

void Logger::write(const RecordHeader& header, const PayloadSpan* pieces, std::size_t count) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_running || !m_file) return;
    appendRecord(m_pending, header, pieces, count);
    m_wake.notify_all();
}

void Logger::writerLoop() {
    std::vector<uint8_t> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return !m_running || !m_pending.empty(); });
            if (!m_running) return;
            batch.swap(m_pending);
        }
        try {
            m_file->write(batch.data(), batch.size());
        } catch (const Exception&) {
            // A file that cannot take records (not open for writing) has
            // logged why; the records are dropped as after a failure.
        }
        batch.clear();
    }
}

}  // namespace vorn::vcap
