#pragma once
// Reading the rest of a byte stream as text.

#include "framework/core/String.h"

#include <cstdint>

namespace vorn {

class TStream;

// Decodes every byte from the stream's position to its end with
// decodeText(bytes, codePage) (framework/core/TextConversion.h): 1200 and
// 1201 as UTF-16 little- and big-endian, 28591 as Windows-1252, 65001 as
// UTF-8 up to its first NUL; bytes that decode to an empty text are read
// again as Windows-1252. Other code pages throw ArchiveException "Unhandled
// codepage" before anything is read.
String readStreamText(TStream& stream, uint32_t codePage);

}  // namespace vorn
