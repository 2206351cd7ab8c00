/*
 * Builds each entry as one text line under the logger's own mutex and hands it to the policy,
 * which gathers lines in memory before they go to the file. The free write() and flush() hold the
 * install lock shared for their whole run, while install() swaps the pointer under the exclusive
 * lock, so a logger is not deleted in the middle of such a call.
 */
#include "framework/core/Logger.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <shared_mutex>
#include <stdexcept>

#include "framework/core/FsPath.h"
#include "framework/platform/CodePage.h"
#include "framework/platform/LocalTime.h"

namespace vorn::logging {

namespace {

// Taken during static initialisation, as near to the process start as the
// program can see.
const auto g_processStart = std::chrono::steady_clock::now();

// Guards the installed pointer: writers share it, installing replaces it.
std::shared_mutex g_installMutex;
Logger* g_logger = nullptr;
std::atomic<bool> g_installed{false};

std::string toNarrowPath(const std::wstring& path) { return toNativePath(String(path.c_str())); }

}  // namespace

uint64_t processClockMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_processStart).count());
}

const char* levelName(int level) {
    switch (level) {
    case 1: return "Error";
    case 2: return "Warning";
    case 3: return "Info";
    case 4: return "Debug";
    default: return "";
    }
}

// ---- FileLoggerPolicy ----------------------------------------------------

namespace {
// Lines gather up to this many bytes before they are written.
constexpr std::size_t kLogBuffer = 8192;
}  // namespace

FileLoggerPolicy::FileLoggerPolicy(const std::wstring& path) {
    // Others may read (and replace) the log while it is written.
    m_file = platform::createFile(toNarrowPath(path), platform::kGenericWrite,
                                  platform::kShareRead | platform::kShareWrite | platform::kShareDelete,
                                  platform::kCreateAlways, platform::kAttributeNormal);
    if (!m_file.isValid()) throw std::runtime_error("Failed to open log file stream");
    m_buffer.reserve(kLogBuffer);
}

FileLoggerPolicy::~FileLoggerPolicy() {
    // The remaining lines must go out before the handle is closed.
    writeOut();
    platform::closeFile(m_file);
}

void FileLoggerPolicy::write(const std::string& line) {
    // The limit is tested before the line is counted, so the line that crosses it is still kept
    // whole and later ones are dropped. At 2097150 of 2097152, a line of 100 bytes passes and
    // takes the count to 2097252.
    if (m_written >= m_limit) return;
    // Counts bytes accepted into the buffer, with 2 for the line ending, not bytes already in the
    // file.
    m_written += static_cast<uint32_t>(line.size() + 2);
    m_buffer += line;
    m_buffer += "\r\n";
    if (m_buffer.size() >= kLogBuffer) writeOut();
}

void FileLoggerPolicy::flush() { writeOut(); }

void FileLoggerPolicy::writeOut() {
    if (m_buffer.empty()) return;
    platform::fileWrite(m_file, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

// ---- Logger --------------------------------------------------------------

Logger::Logger(std::unique_ptr<LoggerPolicy> policy) : m_policy(std::move(policy)) {}

Logger::~Logger() = default;

Logger* Logger::instance() {
    std::shared_lock lock(g_installMutex);
    return g_logger;
}

bool Logger::isInstalled() { return g_installed.load(std::memory_order_acquire); }

void Logger::install(std::unique_ptr<Logger> logger) {
    Logger* previous;
    {
        std::unique_lock lock(g_installMutex);
        previous = g_logger;
        g_logger = logger.release();
        g_installed.store(g_logger != nullptr, std::memory_order_release);
    }
    // Deleted after the lock is released, so the old policy's last file write does not hold up
    // other threads.
    delete previous;
}

void Logger::write(Level level, const String& text) { writeEntry(static_cast<int>(level), text.toAnsi()); }

void Logger::write(Level level, const std::string& ansiText) { writeEntry(static_cast<int>(level), ansiText); }

void Logger::info(const String& name, const String& text) {
    writeEntry(static_cast<int>(Level::Info), name.toAnsi() + text.toAnsi());
}

void Logger::writeLineHeader() {
    char buffer[64] = {};
    std::tm local{};
    platform::localCalendar(platform::nowUnixSeconds(), local);
    // The ctime form without its newline: "Wed Dec 16 13:28:17 2026".
    std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    m_timeText = buffer;
    // setw holds for one field only and is therefore repeated. Entry 12 shows as 0000012; a number
    // above seven digits is printed in full.
    m_line << std::setw(7) << std::setfill('0') << m_sequence++ << " < " << m_timeText << " - " << std::setw(7)
           << std::setfill('0') << processClockMs() << " > ~ ";
}

void Logger::flushLine() {
    m_policy->write(m_line.str());
    // str() empties the text, while clear() only resets the stream's error flags.
    m_line.str(std::string());
    m_line.clear();
}

void Logger::writeEntry(int level, const std::string& text) {
    if (!m_policy) return;
    std::lock_guard lock(m_mutex);
    writeLineHeader();
    m_line << '<' << levelName(level) << "> :" << text;
    flushLine();
    // With a flush level of 1, an Error (1) is written out at once, while a Warning (2) waits in
    // the buffer.
    if (m_flushLevel >= level) m_policy->flush();
}

void write(Level level, const String& text) {
    // A shortcut that avoids the lock; the pointer is tested again below because the logger may be
    // uninstalled in between.
    if (!Logger::isInstalled()) return;
    std::shared_lock lock(g_installMutex);
    if (g_logger) g_logger->write(level, text);
}

void flush() {
    std::shared_lock lock(g_installMutex);
    if (g_logger && g_logger->policy()) g_logger->policy()->flush();
}

}  // namespace vorn::logging
