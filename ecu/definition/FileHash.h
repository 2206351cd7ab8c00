#pragma once
// Digests of definition files and of parts of streams, by which the store of
// installed definitions and the definition archives identify their contents.
// Whole files are read through mapped views of at most 64 MiB, so that a file
// of any size is hashed without reading it into memory or mapping it whole.

#include "framework/core/String.h"

#include <array>
#include <cstdint>
#include <string>

namespace vorn {
class TStream;
}

namespace vorncom {

using Sha1Digest = std::array<uint8_t, 20>;
using Sha256Digest = std::array<uint8_t, 32>;

// The largest view a file digest maps at once.
inline constexpr uint64_t kFileHashViewSize = 0x4000000;

// Digests of a whole file. A view that cannot be mapped throws
// vorn::EReadError "FileHash: failed to map memory from file"; a page that
// cannot be read (the file shrank or the medium failed) throws
// vorn::EReadError "Mapped memory access violation.". Open failures are
// those of the file stream.
Sha1Digest fileHashSha1(const vorn::String& path);
Sha256Digest fileHashSha256(const vorn::String& path);

// Digests of the next n bytes of a stream from its position; the stream is
// left after them. Without n they take the rest of the stream, which must be
// below 4 GiB (vorn::narrow_cast_error otherwise).
Sha1Digest streamHashSha1(vorn::TStream& stream, uint32_t n);
Sha1Digest streamHashSha1(vorn::TStream& stream);
Sha256Digest streamHashSha256(vorn::TStream& stream, uint32_t n);
Sha256Digest streamHashSha256(vorn::TStream& stream);

// Upper-case hexadecimal, two digits per byte.
std::string digestHex(const uint8_t* bytes, std::size_t length);
template <std::size_t N>
std::string digestHex(const std::array<uint8_t, N>& digest) {
    return digestHex(digest.data(), N);
}
// The SHA-1 of a file as 40 upper-case hexadecimal digits.
std::string fileSha1Hex(const vorn::String& path);

}  // namespace vorncom
