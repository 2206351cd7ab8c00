#pragma once
// xz compression between byte streams (liblzma): the rest of the source
// stream is coded into the target at its position through 4096-byte buffers.

#include "framework/core/Exception.h"

#include <cstdint>
#include <lzma.h>

namespace vorn {

class TStream;

// The text of a liblzma result code ("Unknown Error" for codes it does not have).
String lzmaErrorText(int code);

// A liblzma failure: "LZMA Error: " and the text of the liblzma code.
class LzmaException : public Exception {
public:
    explicit LzmaException(int code);
    int code() const { return m_code; }

private:
    int m_code;
};

// Runs an initialised liblzma coder (encoder or decoder) from input's
// position to its end into output, 4096 bytes at a time; anything but a
// clean stream end throws LzmaException with the library's code. An input
// with nothing left finishes at once, so an empty input still makes (or
// must be) a complete stream.
void runLzmaStream(lzma_stream& stream, TStream& input, TStream& output);

// Compresses from source's position to its end (CRC-64 check; the program
// uses preset 3). An empty remainder gives a valid xz stream of no bytes.
void xzCompress(TStream& source, TStream& target, uint32_t preset);
// Decompresses from source's position to its end; concatenated xz streams
// give the concatenation of their contents. Data that is not xz, corrupt or
// cut short throws LzmaException; the target keeps what was written before.
void xzDecompress(TStream& source, TStream& target);

}  // namespace vorn
