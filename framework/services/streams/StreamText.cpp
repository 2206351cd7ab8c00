#include "framework/services/streams/StreamText.h"

#include "framework/core/Archive.h"
#include "framework/core/Translator.h"
#include "framework/platform/CodePage.h"
#include "framework/core/Stream.h"
#include "framework/core/TextConversion.h"

#include <algorithm>
#include <string>

namespace vorn {

String readStreamText(TStream& stream, uint32_t codePage) {
    namespace p = platform;
    // Refused before anything is read, so the stream stays where it was.
    switch (codePage) {
    case p::kCpUtf16LE:
    case p::kCpUtf16BE:
    case p::kCpUtf8:
    case p::kCpLatin1: break;
    default: throw ArchiveException(tr("Unhandled codepage"));
    }

    const uint64_t position = stream.position();
    const uint64_t size = stream.size();
    std::string bytes;
    if (size > position) {
        uint64_t remaining = size - position;
        if (remaining > bytes.max_size())
            throw EReadError("Failed to read from stream", 8);
        bytes.resize(static_cast<std::size_t>(remaining));
        char* out = bytes.data();
        constexpr uint64_t kChunk = 0x40000000;  // one read moves at most 32 bits' worth
        while (remaining != 0) {
            const auto count = static_cast<uint32_t>(std::min(remaining, kChunk));
            stream.read(out, count);
            out += count;
            remaining -= count;
        }
    }

    return decodeText(bytes, codePage);
}

}  // namespace vorn
