#include "store/FileType.h"

#include "store/FileAccess.h"

#include <cstring>

namespace corvane {
namespace {

struct Signature {
    const char* text; // upper-case form
    size_t length;
    uint16_t code;
};

const Signature kSignatures[] = {
    {"CORVANE V1.00 FILE\x1A", 19, 0},
    {"CORVANE V1.00 ENCX\x1A", 19, 21},
    {"MW41 V1.00 STUP FIL", 19, 1},
    {"MW42 V1.00 STUP FIL", 19, 13},
    {"MW42 V2.00 STUP FIL", 19, 13},
    {"MW41 V1.00 DATA FIL", 19, 2},
    {"MW41 V1.01 DATA FIL", 19, 2},
    {"MW42 V2.00 DATA FIL", 19, 2},
    {"MW42 V1.00 DATA FIL", 19, 14},
    {"PL58 V1.00 DISPLAY ", 19, 5},
    {"PL58 V1.01 DISPLAY ", 19, 5},
    {"VORN INI FILE", 13, 7},
    {"HN63 V1.00 FILE\x1A", 16, 10},
};

} // namespace

const uint8_t kPlainSignature[19] = {'C', 'O', 'R', 'V', 'A', 'N', 'E', ' ', 'v', '1',
                                     '.', '0', '0', ' ', 'f', 'i', 'l', 'e', 0x1A};
const uint8_t kEncipheredSignature[19] = {'C', 'O', 'R', 'V', 'A', 'N', 'E', ' ', 'v', '1',
                                          '.', '0', '0', ' ', 'e', 'n', 'c', 'x', 0x1A};

uint16_t fileTypeOf(const uint8_t head[19]) {
    // Only a to z change, whatever the locale.
    char upper[19];
    for (int i = 0; i < 19; ++i)
        upper[i] = char(head[i] >= 'a' && head[i] <= 'z' ? head[i] - 32 : head[i]);
    for (const Signature& s : kSignatures)
        if (std::memcmp(upper, s.text, s.length) == 0)
            return s.code;
    return kFileUnknown;
}

uint16_t detectFileType(Source& source) {
    uint8_t head[19];
    source.readAt(0, head, sizeof head);
    return fileTypeOf(head);
}

} // namespace corvane
