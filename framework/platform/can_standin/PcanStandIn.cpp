// The stand-in PEAK PCAN-Basic (libpcanbasic.so) for the tests.
#include "framework/platform/can_standin/CanStandIn.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace {

struct PcanFrame {
    uint32_t id;
    uint8_t type;
    uint8_t len;
    uint8_t data[8];
    uint32_t millis;
};

struct PcanState {
    std::mutex lock;
    std::map<uint16_t, std::string> channels;
    std::map<std::string, std::pair<uint32_t, int>> results;
    std::deque<PcanFrame> frames;
    std::string calls, callsCopy;
    uint32_t lastId = 0;
    uint8_t lastType = 0, lastLength = 0;
    uint8_t lastData[64] = {};
};

PcanState& pcan() {
    static PcanState s;
    return s;
}

void pcanLog(const std::string& line) { pcan().calls += line + "\n"; }

bool pcanScripted(const char* function, uint32_t& result) {
    auto it = pcan().results.find(function);
    if (it == pcan().results.end() || it->second.second == 0) return false;
    result = it->second.first;
    if (it->second.second > 0) --it->second.second;
    return true;
}

std::string hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// The records as the PCAN-Basic documentation lays them out.
struct TPCANMsg {
    uint32_t ID;
    uint8_t MSGTYPE;
    uint8_t LEN;
    uint8_t DATA[8];
};
struct TPCANMsgFD {
    uint32_t ID;
    uint8_t MSGTYPE;
    uint8_t DLC;
    uint8_t DATA[64];
};
struct TPCANTimestamp {
    uint32_t millis;
    uint16_t millis_overflow;
    uint16_t micros;
};

}  // namespace

extern "C" {

void pcanStandInReset() {
    std::lock_guard lock(pcan().lock);
    pcan().channels.clear();
    pcan().results.clear();
    pcan().frames.clear();
    pcan().calls.clear();
}

void pcanStandInAddChannel(uint16_t handle, const char* hardwareName) {
    std::lock_guard lock(pcan().lock);
    pcan().channels[handle] = hardwareName ? hardwareName : "";
}

void pcanStandInResult(const char* function, uint32_t result, int count) {
    std::lock_guard lock(pcan().lock);
    pcan().results[function] = {result, count};
}

void pcanStandInQueueFrame(uint32_t id, uint8_t type, uint8_t len, const uint8_t* data, uint32_t millis) {
    std::lock_guard lock(pcan().lock);
    PcanFrame f{id, type, len, {}, millis};
    std::memcpy(f.data, data, len > 8 ? 8 : len);
    pcan().frames.push_back(f);
}

const char* pcanStandInCalls() {
    std::lock_guard lock(pcan().lock);
    pcan().callsCopy = pcan().calls;
    return pcan().callsCopy.c_str();
}

void pcanStandInLastWritten(uint32_t* id, uint8_t* type, uint8_t* lengthCode, uint8_t* data) {
    std::lock_guard lock(pcan().lock);
    *id = pcan().lastId;
    *type = pcan().lastType;
    *lengthCode = pcan().lastLength;
    std::memcpy(data, pcan().lastData, 64);
}

uint32_t CAN_Initialize(uint16_t channel, uint16_t btr0btr1, uint8_t, uint32_t, uint16_t) {
    std::lock_guard lock(pcan().lock);
    pcanLog("CAN_Initialize " + hex(channel) + " " + hex(btr0btr1));
    uint32_t result = 0;
    if (pcanScripted("CAN_Initialize", result)) return result;
    return pcan().channels.count(channel) ? 0 : 0x1400;
}

#define PCAN_STANDIN_SIMPLE(name)                   \
    uint32_t name(uint16_t channel) {               \
        std::lock_guard lock(pcan().lock);          \
        pcanLog(#name " " + hex(channel));          \
        uint32_t result = 0;                        \
        return pcanScripted(#name, result) ? result : 0; \
    }

PCAN_STANDIN_SIMPLE(CAN_Uninitialize)
PCAN_STANDIN_SIMPLE(CAN_Reset)
PCAN_STANDIN_SIMPLE(CAN_GetStatus)

uint32_t CAN_Read(uint16_t channel, TPCANMsg* message, TPCANTimestamp* time) {
    std::lock_guard lock(pcan().lock);
    uint32_t result = 0;
    if (pcanScripted("CAN_Read", result)) return result;
    (void)channel;
    if (pcan().frames.empty()) return 0x20;
    const PcanFrame f = pcan().frames.front();
    pcan().frames.pop_front();
    message->ID = f.id;
    message->MSGTYPE = f.type;
    message->LEN = f.len;
    std::memcpy(message->DATA, f.data, 8);
    time->millis = f.millis;
    time->millis_overflow = 0;
    time->micros = 0;
    return 0;
}

uint32_t CAN_Write(uint16_t channel, TPCANMsg* message) {
    std::lock_guard lock(pcan().lock);
    pcanLog("CAN_Write " + hex(channel) + " " + hex(message->ID) + " " + std::to_string(message->LEN));
    pcan().lastId = message->ID;
    pcan().lastType = message->MSGTYPE;
    pcan().lastLength = message->LEN;
    std::memcpy(pcan().lastData, message->DATA, 8);
    uint32_t result = 0;
    return pcanScripted("CAN_Write", result) ? result : 0;
}

uint32_t CAN_WriteFD(uint16_t channel, TPCANMsgFD* message) {
    std::lock_guard lock(pcan().lock);
    pcanLog("CAN_WriteFD " + hex(channel) + " " + hex(message->ID) + " " + std::to_string(message->DLC));
    pcan().lastId = message->ID;
    pcan().lastType = message->MSGTYPE;
    pcan().lastLength = message->DLC;
    std::memcpy(pcan().lastData, message->DATA, 64);
    uint32_t result = 0;
    return pcanScripted("CAN_WriteFD", result) ? result : 0;
}

uint32_t CAN_FilterMessages(uint16_t channel, uint32_t from, uint32_t to, uint8_t mode) {
    std::lock_guard lock(pcan().lock);
    pcanLog("CAN_FilterMessages " + hex(channel) + " " + hex(from) + " " + hex(to) + " " + std::to_string(mode));
    return 0;
}

uint32_t CAN_GetValue(uint16_t channel, uint8_t parameter, void* buffer, uint32_t length) {
    std::lock_guard lock(pcan().lock);
    if (parameter != 13 && parameter != 14) pcanLog("CAN_GetValue " + hex(channel) + " " + std::to_string(parameter));
    uint32_t result = 0;
    if (pcanScripted("CAN_GetValue", result)) return result;
    std::memset(buffer, 0, length);
    auto put = [&](const std::string& text) {
        std::memcpy(buffer, text.data(), text.size() < length ? text.size() : length - 1);
    };
    switch (parameter) {
        case 5: put("4.6.0"); return 0;
        case 6: put("PCAN driver 8.15\nBuilt for tests"); return 0;
        case 13: {
            const uint32_t available = pcan().channels.count(channel) ? 1 : 0;
            std::memcpy(buffer, &available, 4);
            return 0;
        }
        case 14: {
            auto it = pcan().channels.find(channel);
            if (it == pcan().channels.end()) return 0x1400;
            put(it->second);
            return 0;
        }
        default: return 0x8000;
    }
}

uint32_t CAN_SetValue(uint16_t channel, uint8_t parameter, void* buffer, uint32_t) {
    std::lock_guard lock(pcan().lock);
    uint32_t value = 0;
    std::memcpy(&value, buffer, 4);
    pcanLog("CAN_SetValue " + hex(channel) + " " + std::to_string(parameter) + " " + std::to_string(value));
    return 0;
}
}
