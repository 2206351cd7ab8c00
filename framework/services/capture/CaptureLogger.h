#pragma once
// The capture logger: the sink that ports write to while a capture file
// records, so that a port never waits for the disk.

#include "framework/services/capture/CaptureFile.h"
#include "framework/services/capture/CaptureSink.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn::vcap {

// The sink that hands records to a writer thread, which appends them to its
// file. Records still pending when the logger is destroyed are dropped.
class Logger : public Sink {
public:
    explicit Logger(std::shared_ptr<File> file);
    ~Logger() override;

    // False once stopped or once the file has stopped recording after a
    // failure.
    bool isActive() const override;
    void write(const RecordHeader& header, const PayloadSpan* pieces, std::size_t count) override;

private:
    class WriterThread;
    void writerLoop();

    std::shared_ptr<File> m_file;
    bool m_running = true;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<uint8_t> m_pending;
    std::unique_ptr<WriterThread> m_thread;
};

}  // namespace vorn::vcap
