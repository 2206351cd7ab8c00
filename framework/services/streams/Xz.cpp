/*
 * Codes one byte stream into another with liblzma, in both directions through one shared loop.
 * xzCompress and xzDecompress each set up a coder, hand it to runLzmaStream and leave its release
 * to XzCoder, which also covers exceptions thrown on the way. The loop needs an initialised coder
 * and a source that can tell its position and size, since it works out the end of the input from
 * these.
 */
#include "framework/services/streams/Xz.h"

#include "framework/core/Translator.h"
#include "framework/core/Stream.h"

#include <algorithm>
#include <cstdint>
#include <lzma.h>

namespace vorn {

String lzmaErrorText(int code) {
    switch (code) {
    case 0: return "Operation completed successfully";
    case 1: return "End of stream was reached";
    case 2: return "Input stream has no integrity check";
    case 3: return "Cannot calculate the integrity check";
    case 4: return "Integrity check type is now available";
    case 5: return "Cannot allocate memory";
    case 6: return "Memory usage limit was reached";
    case 7: return "File format not recognized";
    case 8: return "Invalid or unsupported options";
    case 9: return "Data is corrupt";
    case 10: return "No progress is possible (buffer error)";
    case 11: return "Programming error";
    default: return "Unknown Error";
    }
}

LzmaException::LzmaException(int code)
    : Exception(tr("LZMA Error: %0").arg(lzmaErrorText(code))), m_code(code) {}

namespace {

constexpr std::size_t kXzBufferSize = 4096;

// Owns a liblzma coder for one call.
class XzCoder {
public:
    XzCoder() = default;
    // A copy would share the library's internal state, and both destructors would then free it.
    XzCoder(const XzCoder&) = delete;
    XzCoder& operator=(const XzCoder&) = delete;
    // lzma_end accepts a stream that holds only LZMA_STREAM_INIT, so a failed setup needs no
    // special case.
    ~XzCoder() { lzma_end(&m_stream); }
    lzma_stream* get() { return &m_stream; }

private:
    lzma_stream m_stream = LZMA_STREAM_INIT;
};

}  // namespace

void runLzmaStream(lzma_stream& stream, TStream& source, TStream& target) {
    lzma_stream* coder = &stream;
    uint8_t input[kXzBufferSize];
    uint8_t output[kXzBufferSize];
    coder->next_in = input;
    coder->avail_in = 0;
    coder->next_out = output;
    coder->avail_out = sizeof output;

    lzma_action action = LZMA_RUN;
    for (;;) {
        // Input is refilled only under LZMA_RUN: once LZMA_FINISH is given, liblzma expects no new
        // input, just repeated calls until the stream ends.
        if (coder->avail_in == 0 && action == LZMA_RUN) {
            const uint64_t position = source.position();
            const uint64_t size = source.size();
            const uint64_t remaining = size > position ? size - position : 0;
            // A source with nothing (more) to give finishes the stream at
            // once; an empty input therefore still makes a complete stream.
            if (remaining == 0) {
                action = LZMA_FINISH;
            } else {
                const auto count = static_cast<uint32_t>(std::min<uint64_t>(remaining, kXzBufferSize));
                source.read(input, count);
                coder->next_in = input;
                coder->avail_in = count;
                // The last block already carries LZMA_FINISH: 10000 bytes go in as 4096, 4096 and
                // 1808, and the third read switches the action.
                if (count == remaining)
                    action = LZMA_FINISH;
            }
        }

        const lzma_ret result = lzma_code(coder, action);

        // Output is passed on only when the buffer is full or the stream has ended, so after an
        // error up to 4095 coded bytes stay unwritten.
        if (coder->avail_out == 0 || result == LZMA_STREAM_END) {
            const auto filled = static_cast<uint32_t>(sizeof output - coder->avail_out);
            if (filled != 0)
                target.write(output, filled);
            coder->next_out = output;
            coder->avail_out = sizeof output;
        }

        if (result == LZMA_OK)
            continue;
        if (result == LZMA_STREAM_END)
            return;
        throw LzmaException(static_cast<int>(result));
    }
}

void xzCompress(TStream& source, TStream& target, uint32_t preset) {
    XzCoder coder;
    const lzma_ret setup = lzma_easy_encoder(coder.get(), preset, LZMA_CHECK_CRC64);
    if (setup != LZMA_OK)
        throw LzmaException(static_cast<int>(setup));
    runLzmaStream(*coder.get(), source, target);
}

void xzDecompress(TStream& source, TStream& target) {
    XzCoder coder;
    // UINT64_MAX sets no limit on the decoder's memory. With LZMA_CONCATENATED the decoder reports
    // the stream end only under LZMA_FINISH, which the loop gives with the last block.
    const lzma_ret setup = lzma_stream_decoder(coder.get(), UINT64_MAX, LZMA_CONCATENATED);
    if (setup != LZMA_OK)
        throw LzmaException(static_cast<int>(setup));
    runLzmaStream(*coder.get(), source, target);
}

}  // namespace vorn
