/*
 * Holds one process-wide registry, guarded by one mutex, of what the log file's loader needs from
 * outside. The setters replace an entry and the getters hand out a copy taken under the lock, so a
 * caller runs what it got with the lock free. The hook slots report whether the detector, the gate
 * and the definition opener are set.
 */
#include "logdata/files/LogFormatRegistry.h"

#include "framework/core/HookSlots.h"

#include <map>
#include <mutex>
#include <utility>

namespace yev {
namespace {

struct FormatRegistry {
    std::mutex mutex;
    std::map<int, LogDataSourceMaker> makers;
    LogTypeDetector detector;
    LogDataSourceMaker globalLayer;
    LogAccessGate* gate = nullptr;
    LogDefinitionOpener definitions;
};

// Built on the first call, so a static initialiser in another source file can register before this
// file's own globals exist.
FormatRegistry& formatRegistry() {
    static FormatRegistry registry;
    return registry;
}

const vorn::HookSlot kHookSlotLogTypeDetector("LogTypeDetector", [] {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return bool(r.detector);
});
const vorn::HookSlot kHookSlotLogAccessGate("LogAccessGate", [] {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return r.gate != nullptr;
});

const vorn::HookSlot kHookSlotLogDefinitionOpener("LogDefinitionOpener", [] {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return bool(r.definitions);
});

}  // namespace

void registerLogDataSource(int typeCode, LogDataSourceMaker maker) {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    // An empty maker is erased, not stored; erasing a code that was never registered does nothing.
    if (maker)
        r.makers[typeCode] = std::move(maker);
    else
        r.makers.erase(typeCode);
}

LogDataSourceMaker logDataSourceMaker(int typeCode) {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    auto it = r.makers.find(typeCode);
    return it == r.makers.end() ? LogDataSourceMaker() : it->second;
}

void setLogTypeDetector(LogTypeDetector detector) {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.detector = std::move(detector);
}

int detectLogType(const vorn::String& path) {
    LogTypeDetector detector;
    {
        FormatRegistry& r = formatRegistry();
        std::lock_guard<std::mutex> hold(r.mutex);
        // Copied so that the detector runs after the lock is released: reading a file may be slow,
        // and a detector that called back into this registry would deadlock on the non-recursive
        // mutex.
        detector = r.detector;
    }
    return detector ? detector(path) : 0;
}

void setGlobalLayerMaker(LogDataSourceMaker maker) {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.globalLayer = std::move(maker);
}

LogDataSourceMaker globalLayerMaker() {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return r.globalLayer;
}

void setLogAccessGate(LogAccessGate* gate) {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    // The lock covers the pointer only, so the gate must outlive every caller that has fetched it.
    r.gate = gate;
}

LogAccessGate* logAccessGate() {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return r.gate;
}

void setLogDefinitionOpener(LogDefinitionOpener opener) {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    r.definitions = std::move(opener);
}

LogDefinitionOpener logDefinitionOpener() {
    FormatRegistry& r = formatRegistry();
    std::lock_guard<std::mutex> hold(r.mutex);
    return r.definitions;
}

}  // namespace yev
