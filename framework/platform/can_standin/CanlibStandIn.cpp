// The stand-in Kvaser CANlib (libcanlib.so) for the tests.
#include "framework/platform/can_standin/CanStandIn.h"

#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Channel {
    std::string name;
    int cardType;
};

struct Frame {
    long id;
    std::vector<uint8_t> data;
    unsigned dlc;
    unsigned flags;
    unsigned long time;
};

struct State {
    std::mutex lock;
    std::vector<Channel> channels;
    std::map<std::string, std::pair<int, int>> results;  // function -> result, count
    std::deque<Frame> frames;
    unsigned long statusFlags = 0;
    std::string calls;
    std::string callsCopy;
    int initializeCount = 0;
};

State& state() {
    static State s;
    return s;
}

void logCall(const std::string& line) { state().calls += line + "\n"; }

bool scripted(const char* function, int& result) {
    auto it = state().results.find(function);
    if (it == state().results.end() || it->second.second == 0) return false;
    result = it->second.first;
    if (it->second.second > 0) --it->second.second;
    return true;
}

}  // namespace

extern "C" {

void canStandInReset() {
    State& s = state();
    std::lock_guard lock(s.lock);
    s.channels.clear();
    s.results.clear();
    s.frames.clear();
    s.statusFlags = 0;
    s.calls.clear();
}

int canStandInAddChannel(const char* name, int cardType) {
    std::lock_guard lock(state().lock);
    state().channels.push_back({name ? name : "", cardType});
    return static_cast<int>(state().channels.size()) - 1;
}

void canStandInResult(const char* function, int result, int count) {
    std::lock_guard lock(state().lock);
    state().results[function] = {result, count};
}

void canStandInQueueFrame(long id, const uint8_t* data, unsigned dlc, unsigned flags, unsigned long time) {
    std::lock_guard lock(state().lock);
    state().frames.push_back({id, std::vector<uint8_t>(data, data + (dlc > 64 ? 64 : dlc)), dlc, flags, time});
}

void canStandInSetStatusFlags(unsigned long flags) {
    std::lock_guard lock(state().lock);
    state().statusFlags = flags;
}

const char* canStandInCalls() {
    std::lock_guard lock(state().lock);
    state().callsCopy = state().calls;
    return state().callsCopy.c_str();
}

int canStandInInitializeCount() {
    std::lock_guard lock(state().lock);
    return state().initializeCount;
}

// ---- the CANlib calls ----

void canInitializeLibrary() {
    std::lock_guard lock(state().lock);
    ++state().initializeCount;
    logCall("canInitializeLibrary");
}

int canGetNumberOfChannels(int* count) {
    std::lock_guard lock(state().lock);
    logCall("canGetNumberOfChannels");
    int result = 0;
    if (scripted("canGetNumberOfChannels", result)) return result;
    *count = static_cast<int>(state().channels.size());
    return 0;
}

int canGetChannelData(int channel, int item, void* buffer, size_t size) {
    std::lock_guard lock(state().lock);
    logCall("canGetChannelData " + std::to_string(channel) + " " + std::to_string(item));
    int result = 0;
    if (scripted("canGetChannelData", result)) return result;
    if (channel < 0 || channel >= static_cast<int>(state().channels.size())) return -3;
    const Channel& c = state().channels[static_cast<size_t>(channel)];
    std::memset(buffer, 0, size);
    if (item == 25) {
        // UTF-16LE, as the Windows form of the call gives it.
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < c.name.size() && 2 * i + 1 < size; ++i) out[2 * i] = static_cast<uint8_t>(c.name[i]);
        return 0;
    }
    if (item == 4 && size >= 4) {
        const uint32_t type = static_cast<uint32_t>(c.cardType);
        std::memcpy(buffer, &type, 4);
        return 0;
    }
    return -1;
}

int canOpenChannel(int channel, int flags) {
    std::lock_guard lock(state().lock);
    logCall("canOpenChannel " + std::to_string(channel) + " " + std::to_string(flags));
    int result = 0;
    if (scripted("canOpenChannel", result)) return result;
    if (channel < 0 || channel >= static_cast<int>(state().channels.size())) return -3;
    return 100 + channel;
}

#define CANLIB_STANDIN_SIMPLE(name)                      \
    int name(int handle) {                               \
        std::lock_guard lock(state().lock);              \
        logCall(#name " " + std::to_string(handle));     \
        int result = 0;                                  \
        return scripted(#name, result) ? result : 0;     \
    }

CANLIB_STANDIN_SIMPLE(canClose)
CANLIB_STANDIN_SIMPLE(canBusOn)
CANLIB_STANDIN_SIMPLE(canBusOff)
CANLIB_STANDIN_SIMPLE(canResetBus)
CANLIB_STANDIN_SIMPLE(canFlushTransmitQueue)
CANLIB_STANDIN_SIMPLE(canFlushReceiveQueue)

int canSetBusParams(int handle, long freq, unsigned, unsigned, unsigned, unsigned, unsigned) {
    std::lock_guard lock(state().lock);
    logCall("canSetBusParams " + std::to_string(handle) + " " + std::to_string(freq));
    return 0;
}

int canSetAcceptanceFilter(int handle, unsigned code, unsigned mask, int extended) {
    std::lock_guard lock(state().lock);
    logCall("canSetAcceptanceFilter " + std::to_string(handle) + " " + std::to_string(code) + " " +
            std::to_string(mask) + " " + std::to_string(extended));
    return 0;
}

int canIoCtl(int handle, unsigned function, void*, unsigned) {
    std::lock_guard lock(state().lock);
    logCall("canIoCtl " + std::to_string(handle) + " " + std::to_string(function));
    return 0;
}

static int standInRead(long* id, void* msg, unsigned* dlc, unsigned* flags, unsigned long* time) {
    State& s = state();
    int result = 0;
    if (scripted("canRead", result)) return result;
    if (s.frames.empty()) return -2;
    const Frame f = s.frames.front();
    s.frames.pop_front();
    *id = f.id;
    if (!f.data.empty()) std::memcpy(msg, f.data.data(), f.data.size());
    *dlc = f.dlc;
    *flags = f.flags;
    *time = f.time;
    return 0;
}

int canRead(int handle, long* id, void* msg, unsigned* dlc, unsigned* flags, unsigned long* time) {
    std::lock_guard lock(state().lock);
    logCall("canRead " + std::to_string(handle));
    return standInRead(id, msg, dlc, flags, time);
}

int canReadWait(int handle, long* id, void* msg, unsigned* dlc, unsigned* flags, unsigned long* time,
                unsigned long timeout) {
    {
        std::lock_guard lock(state().lock);
        const int rc = standInRead(id, msg, dlc, flags, time);
        if (rc != -2) return rc;
    }
    (void)handle;
    struct timespec pause{0, static_cast<long>(timeout) * 1000000L};
    nanosleep(&pause, nullptr);
    std::lock_guard lock(state().lock);
    return standInRead(id, msg, dlc, flags, time) == 0 ? 0 : -7;
}

int canReadStatus(int handle, unsigned long* flags) {
    std::lock_guard lock(state().lock);
    logCall("canReadStatus " + std::to_string(handle));
    int result = 0;
    if (scripted("canReadStatus", result)) return result;
    *flags = state().statusFlags;
    return 0;
}

int canWrite(int handle, long id, void*, unsigned dlc, unsigned flags) {
    std::lock_guard lock(state().lock);
    logCall("canWrite " + std::to_string(handle) + " " + std::to_string(id) + " " + std::to_string(dlc) + " " +
            std::to_string(flags));
    int result = 0;
    return scripted("canWrite", result) ? result : 0;
}
}
