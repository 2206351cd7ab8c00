#include "ecu/definition/FileHash.h"

#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/core/Stream.h"
#include "framework/core/StreamErrors.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/MappedViewGuard.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/crypto/Sha1.h"
#include "framework/services/streams/MemoryMappedFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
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

// Feeds one mapped view to the digest; false when a page of it faulted (the
// file shrank under us, or the disk failed).
template <class Hasher>
bool hashView(Hasher& hasher, const uint8_t* view, std::size_t length) {
    auto work = [&] { hasher.update(view, length); };
    return vorn::platform::runOverMappedView(view, length, work);
}

// The size and time of a file, to tell whether it changed while it was read.
std::pair<std::filesystem::file_time_type, std::uintmax_t> fileStamp(const std::filesystem::path& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    const auto size = std::filesystem::file_size(path, error);
    return {time, size};
}

template <class Hasher>
typename Hasher::Digest hashFile(const vorn::String& path) {
    const std::filesystem::path where = vorn::toFsPath(path);
    const auto before = fileStamp(where);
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
    // A file cut short while it was read gives zeros past its new end, in
    // the last page, without a fault: a file that changed meanwhile has no
    // digest either.
    if (fileStamp(where) != before)
        throw vorn::EReadError(vorn::tr("Mapped memory access violation."), 5 /* EIO */);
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
