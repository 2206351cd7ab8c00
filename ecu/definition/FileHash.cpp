#include "ecu/definition/FileHash.h"

#include "framework/core/FromString.h"
#include "framework/core/Stream.h"
#include "framework/core/StreamErrors.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/crypto/Sha1.h"
#include "framework/services/streams/MemoryMappedFile.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

namespace vorncom {

namespace {

struct Sha1Hasher {
    using Digest = Sha1Digest;
    vorn::Sha1 sha;
    void update(const void* bytes, std::size_t length) { sha.update(bytes, length); }
    Digest finish() {
        Digest digest{};
        sha.final(digest.data());
        return digest;
    }
};

struct Sha256Hasher {
    using Digest = Sha256Digest;
    vorn::Sha256Context context{};
    Sha256Hasher() { vorn::sha256Init(context); }
    void update(const void* bytes, std::size_t length) { vorn::sha256Update(context, bytes, length); }
    Digest finish() {
        Digest digest{};
        vorn::sha256Final(context, digest.data());
        return digest;
    }
};

// A bus error inside the view being hashed (the file shrank under us, or the
// disk failed) jumps back to the hashing loop; any other fault goes on to the
// handler that was there before.
struct PageGuard {
    const uint8_t* start = nullptr;
    std::size_t length = 0;
    sigjmp_buf jump;
};
thread_local PageGuard* t_guard = nullptr;
struct sigaction g_previousBus;
std::once_flag g_installOnce;

void onBusError(int signal, siginfo_t* info, void* context) {
    PageGuard* guard = t_guard;
    if (guard && vorn::MemoryMappedFile::isInPageError(guard->start, guard->length, info->si_addr))
        siglongjmp(guard->jump, 1);
    if (g_previousBus.sa_flags & SA_SIGINFO) {
        if (g_previousBus.sa_sigaction) {
            g_previousBus.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
        g_previousBus.sa_handler(signal);
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installBusHandler() {
    std::call_once(g_installOnce, [] {
        struct sigaction action {};
        action.sa_sigaction = &onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previousBus);
    });
}

// Feeds one mapped view to the digest; false when a page of it faulted.
template <class Hasher>
bool hashView(Hasher& hasher, const uint8_t* view, std::size_t length) {
    PageGuard guard;
    guard.start = view;
    guard.length = length;
    if (sigsetjmp(guard.jump, 1) != 0) {
        t_guard = nullptr;
        return false;
    }
    t_guard = &guard;
    hasher.update(view, length);
    t_guard = nullptr;
    return true;
}

template <class Hasher>
typename Hasher::Digest hashFile(const vorn::String& path) {
    installBusHandler();
    vorn::MemoryMappedFile file(vorn::toStdWString(path), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    Hasher hasher;
    const uint64_t size = file.size();
    for (uint64_t offset = 0; offset < size;) {
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(kFileHashViewSize, size - offset));
        auto* view = static_cast<const uint8_t*>(file.map(offset, length, false));
        if (!view)
            throw vorn::EReadError("FileHash: failed to map memory from file",
                                   static_cast<int32_t>(vorn::platform::lastError()));
        const bool ok = hashView(hasher, view, length);
        file.unmap(const_cast<uint8_t*>(view));
        if (!ok)
            throw vorn::EReadError(vorn::tr("Mapped memory access violation."), 5 /* EIO */);
        offset += length;
    }
    return hasher.finish();
}

template <class Hasher>
typename Hasher::Digest hashStream(vorn::TStream& stream, uint32_t n) {
    Hasher hasher;
    std::vector<uint8_t> buffer(8192);
    while (n > 0) {
        const uint32_t chunk = std::min<uint32_t>(n, 8192);
        stream.read(buffer.data(), chunk);
        hasher.update(buffer.data(), chunk);
        n -= chunk;
    }
    return hasher.finish();
}

uint32_t restOf(vorn::TStream& stream) {
    const uint64_t size = stream.size();
    const uint64_t position = stream.position();
    return vorn::narrow_cast<uint32_t>(size > position ? size - position : 0);
}

}  // namespace

Sha1Digest fileHashSha1(const vorn::String& path) { return hashFile<Sha1Hasher>(path); }
Sha256Digest fileHashSha256(const vorn::String& path) { return hashFile<Sha256Hasher>(path); }

Sha1Digest streamHashSha1(vorn::TStream& stream, uint32_t n) { return hashStream<Sha1Hasher>(stream, n); }
Sha1Digest streamHashSha1(vorn::TStream& stream) { return streamHashSha1(stream, restOf(stream)); }
Sha256Digest streamHashSha256(vorn::TStream& stream, uint32_t n) { return hashStream<Sha256Hasher>(stream, n); }
Sha256Digest streamHashSha256(vorn::TStream& stream) { return streamHashSha256(stream, restOf(stream)); }

std::string digestHex(const uint8_t* bytes, std::size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}

std::string fileSha1Hex(const vorn::String& path) { return digestHex(fileHashSha1(path)); }

}  // namespace vorncom
