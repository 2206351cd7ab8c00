#pragma once
// The CAN adapter makers' libraries, bound at run time: none is linked, so
// a machine without a driver starts normally and lists no ports of that
// maker. Kvaser CANlib is loaded once at start-up (loadCanDriverLibraries)
// and initialised once; PEAK PCAN-Basic is loaded by its ports when first
// needed. Libraries load only by their Linux file names through the
// framework's loader. Vector's XL library exists for Windows only, so its
// ports always report the driver as not installed.

#include "framework/core/String.h"
#include "framework/services/system/DllHandler.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vorn {

inline constexpr const char* kCanlibLibrary = "libcanlib.so";
inline constexpr const char* kPcanLibrary = "libpcanbasic.so";

// Kvaser CANlib's calls, as its documentation gives them.
struct CanlibApi {
    void (*canInitializeLibrary)() = nullptr;
    int (*canGetNumberOfChannels)(int*) = nullptr;
    int (*canGetChannelData)(int, int, void*, std::size_t) = nullptr;
    int (*canOpenChannel)(int, int) = nullptr;
    int (*canClose)(int) = nullptr;
    int (*canSetBusParams)(int, long, unsigned, unsigned, unsigned, unsigned, unsigned) = nullptr;
    int (*canSetAcceptanceFilter)(int, unsigned, unsigned, int) = nullptr;
    int (*canIoCtl)(int, unsigned, void*, unsigned) = nullptr;
    int (*canBusOn)(int) = nullptr;
    int (*canBusOff)(int) = nullptr;
    int (*canResetBus)(int) = nullptr;
    int (*canRead)(int, long*, void*, unsigned*, unsigned*, unsigned long*) = nullptr;
    int (*canReadWait)(int, long*, void*, unsigned*, unsigned*, unsigned long*, unsigned long) = nullptr;
    int (*canReadStatus)(int, unsigned long*) = nullptr;
    int (*canWrite)(int, long, void*, unsigned, unsigned) = nullptr;
    int (*canFlushTransmitQueue)(int) = nullptr;
    int (*canFlushReceiveQueue)(int) = nullptr;
};

// The CANlib library with its availability: absent (nothing loaded) or
// available (loaded, every call bound, initialised once).
class CanlibLibrary {
public:
    // Loads fileName, binds the calls and initialises the library; a
    // library lacking one of the calls counts as absent. Only the first
    // call does anything.
    bool load(const String& fileName);
    bool isAvailable() const { return m_available; }
    const CanlibApi& api() const { return m_api; }

private:
    std::once_flag m_once;
    DllHandler m_dll;
    CanlibApi m_api;
    bool m_available = false;
};

// The process's CANlib (loaded by loadCanDriverLibraries).
CanlibLibrary& canlibLibrary();
// Loads and initialises the CAN drivers once, before the first window; a
// missing library is silent.
void loadCanDriverLibraries();
// Always false here: there is no Vector XL library for Linux.
bool isVectorXLAvailable();

// PEAK PCAN-Basic's calls (bound by name rather than ordinal on Linux).
struct PcanMsg {
    uint32_t id;
    uint8_t type;
    uint8_t len;
    uint8_t data[8];
};
struct PcanMsgFd {
    uint32_t id;
    uint8_t type;
    uint8_t dlc;
    uint8_t data[64];
};
struct PcanTimestamp {
    uint32_t millis;
    uint16_t millisOverflow;
    uint16_t micros;
};

struct PcanApi {
    uint32_t (*initialize)(uint16_t, uint16_t, uint8_t, uint32_t, uint16_t) = nullptr;
    uint32_t (*uninitialize)(uint16_t) = nullptr;
    uint32_t (*reset)(uint16_t) = nullptr;
    uint32_t (*getStatus)(uint16_t) = nullptr;
    uint32_t (*read)(uint16_t, PcanMsg*, PcanTimestamp*) = nullptr;
    uint32_t (*write)(uint16_t, PcanMsg*) = nullptr;
    uint32_t (*filterMessages)(uint16_t, uint32_t, uint32_t, uint8_t) = nullptr;
    uint32_t (*getValue)(uint16_t, uint8_t, void*, uint32_t) = nullptr;
    uint32_t (*setValue)(uint16_t, uint8_t, void*, uint32_t) = nullptr;
    uint32_t (*writeFd)(uint16_t, PcanMsgFd*) = nullptr;
};

// A loaded PCAN-Basic; empty (isLoaded false) when the library is missing.
class PcanLibrary {
public:
    explicit PcanLibrary(const char* fileName = kPcanLibrary);
    bool isLoaded() const { return m_loaded; }
    const PcanApi& api() const { return m_api; }

private:
    DllHandler m_dll;
    PcanApi m_api;
    bool m_loaded = false;
};

}  // namespace vorn
