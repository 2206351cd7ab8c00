// Feeds arbitrary bytes to the xz decoder through the memory streams. Corrupt,
// truncated or foreign data must end in LzmaException (or the output
// buffer's size limit), never in a crash or a hang. Whatever decodes is
// compressed again and must decode back to the same bytes.

#include "framework/core/MemoryStream.h"
#include "framework/services/streams/Xz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    vorn::TConstMemRefStream source(data, static_cast<uint32_t>(size));
    vorn::TDynamicMemStream plain;
    try {
        vorn::xzDecompress(source, plain);
    } catch (const vorn::LzmaException&) {
        return 0;
    } catch (const std::domain_error&) {
        return 0;  // more than the growing buffer may hold
    }
    check(source.position() == source.size());

    // Round trip of what decoded.
    plain.seek(0, 0);
    vorn::TDynamicMemStream packed;
    vorn::xzCompress(plain, packed, 0);
    packed.seek(0, 0);
    vorn::TDynamicMemStream again;
    vorn::xzDecompress(packed, again);
    check(again.size() == plain.size());
    check(plain.size() == 0 || std::memcmp(again.data(), plain.data(), plain.size()) == 0);
    return 0;
}
