#include "framework/services/system/NamedPipe.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/LocalSocket.h"
#include "framework/platform/Process.h"
#include "framework/core/TextConversion.h"

#include <xxhash.h>

#include <chrono>
#include <cstring>

namespace vorn {

PipePair& PipePair::operator=(PipePair&& other) noexcept {
    if (this != &other) {
        close();
        read = std::exchange(other.read, -1);
        write = std::exchange(other.write, -1);
    }
    return *this;
}

void PipePair::close() {
    platform::closeHandle(read);
    platform::closeHandle(write);
}

void createPipePair(PipePair& pair, bool childReads) {
    // A key that differs between pairs, calls and processes.
    uint8_t seed[16];
    const uint64_t counter = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(&pair));
    const uint32_t pid = platform::currentProcessId();
    std::memcpy(seed, &counter, 8);
    std::memcpy(seed + 8, &address, 4);
    std::memcpy(seed + 12, &pid, 4);
    const uint32_t key = XXH32(seed, sizeof seed, 0);
    const String pattern = String(L"\\\\.\\pipe\\vorn-%0-%%1").arg(key, 8, 16, Char('0'));

    int server = -1;
    std::string path;
    for (int attempt = 0; attempt < 1024 && server < 0; ++attempt) {
        path = platform::localSocketPath(toUtf8(String(pattern.arg(attempt))));
        server = platform::listenLocalSocket(path);
        if (server < 0 && platform::lastError() != platform::kErrorPipeBusy)
            throw WinApiException(tr("CreateNamedPipe"), platform::lastError());
    }
    if (server < 0) throw WinApiException(tr("CreateNamedPipe"), platform::kErrorPipeBusy);

    const int other = platform::connectLocalSocket(path);
    if (other < 0) {
        const uint32_t code = platform::lastError();
        platform::closeHandle(server);
        platform::removeLocalSocket(path);
        throw WinApiException(tr("CreateFile"), code);
    }
    int ours = platform::acceptLocalSocket(server);
    const uint32_t acceptError = platform::lastError();
    platform::closeHandle(server);
    platform::removeLocalSocket(path);
    if (ours < 0) {
        int otherEnd = other;
        platform::closeHandle(otherEnd);
        throw WinApiException(tr("CreateNamedPipe"), acceptError);
    }

    // One way only, as the pipe was made.
    PipePair made;
    if (childReads) {
        platform::shutdownWriting(other);
        platform::shutdownReading(ours);
        made.read = other;
        made.write = ours;
    } else {
        platform::shutdownReading(other);
        platform::shutdownWriting(ours);
        made.read = ours;
        made.write = other;
    }
    pair = std::move(made);
}

}  // namespace vorn
