#include "framework/platform/LocalTime.h"

#include <langinfo.h>
#include <sys/time.h>

namespace vorn::platform {

namespace {

std::string format(const char* pattern, const std::tm& value) {
    char buffer[256];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &value);
    return std::string(buffer, n);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
}

}  // namespace

int64_t nowUnixSeconds() { return static_cast<int64_t>(::time(nullptr)); }

int64_t nowUnixMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t nowUnixNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool utcCalendar(int64_t unixSeconds, std::tm& out) {
    const time_t t = static_cast<time_t>(unixSeconds);
    return gmtime_r(&t, &out) != nullptr;
}

bool localCalendar(int64_t unixSeconds, std::tm& out) {
    const time_t t = static_cast<time_t>(unixSeconds);
    return localtime_r(&t, &out) != nullptr;
}

std::string localeDateText(const std::tm& value) { return format("%x", value); }

std::string localeTimeText(const std::tm& value) {
    // The locale's time form with its seconds field taken out.
    std::string pattern = nl_langinfo(T_FMT);
    replaceAll(pattern, "%r", "%I:%M:%S %p");
    replaceAll(pattern, "%T", "%H:%M:%S");
    replaceAll(pattern, "%X", "%H:%M:%S");
    for (const char* seconds : {":%S", ".%S", "%S"}) replaceAll(pattern, seconds, "");
    if (pattern.empty()) pattern = "%H:%M";
    return format(pattern.c_str(), value);
}

}  // namespace vorn::platform
