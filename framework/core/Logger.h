#pragma once
// The diagnostic log: numbered, time-stamped lines written through one
// process-wide logger into a policy, normally a file that stops at 2 MiB.

#include "framework/core/String.h"
#include "framework/platform/File.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace vorn::logging {

enum class Level : int { Error = 1, Warning = 2, Info = 3, Debug = 4 };

// The name written into the log; empty for values outside the table.
const char* levelName(int level);

// The sink of finished lines.
class LoggerPolicy {
public:
    virtual ~LoggerPolicy() = default;
    virtual void write(const std::string& line) = 0;
    virtual void flush() = 0;
};

// Lines are buffered and written to the file when the buffer fills and on
// flush; a failed write is dropped, as a log has nowhere to report it.
class FileLoggerPolicy : public LoggerPolicy {
public:
    // Replaces an existing file; throws std::runtime_error
    // "Failed to open log file stream" when the file cannot be opened.
    explicit FileLoggerPolicy(const std::wstring& path);
    ~FileLoggerPolicy() override;

    void write(const std::string& line) override;
    void flush() override;

    uint32_t written() const { return m_written; }
    uint32_t limit() const { return m_limit; }

protected:
    // Lets tests start near the limit without writing megabytes first.
    void setWritten(uint32_t written) { m_written = written; }

private:
    void writeOut();

    platform::NativeFile m_file;
    std::string m_buffer;
    uint32_t m_written = 0;
    uint32_t m_limit = 0x200000;
};

class Logger {
public:
    explicit Logger(std::unique_ptr<LoggerPolicy> policy);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The installed logger, or null.
    static Logger* instance();
    static bool isInstalled();
    // Installs logger as the process-wide one, deleting the previous logger
    // and its policy; null uninstalls.
    static void install(std::unique_ptr<Logger> logger);

    // Writes one entry; does nothing without a policy.
    void write(Level level, const String& text);
    void write(Level level, const std::string& ansiText);
    // An Info entry whose text follows a name, such as a histogram line
    // after the name of what it counts; does nothing without a policy.
    void info(const String& name, const String& text);

    LoggerPolicy* policy() const { return m_policy.get(); }

private:
    void writeEntry(int level, const std::string& text);
    void writeLineHeader();
    void flushLine();

    std::ostringstream m_line;
    std::mutex m_mutex;
    std::unique_ptr<LoggerPolicy> m_policy;
    uint32_t m_sequence = 0;
    int m_flushLevel = 1;
    std::string m_timeText;
};

// Write one entry through the installed logger; nothing happens when none is.
void write(Level level, const String& text);
inline void error(const String& text) { write(Level::Error, text); }
inline void warning(const String& text) { write(Level::Warning, text); }
inline void info(const String& text) { write(Level::Info, text); }
inline void debug(const String& text) { write(Level::Debug, text); }
// Flushes the installed logger's policy.
void flush();

// Milliseconds since the process started, on a monotonic clock: the clock()
// value of log lines.
uint64_t processClockMs();

}  // namespace vorn::logging
