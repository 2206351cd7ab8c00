/*
 * Packs a block into literals, matches and runs, and unpacks it again. After the flag byte, a
 * 16-bit control word, high byte first, precedes each group of up to 16 items; its bits, highest
 * first, tell literals (0) from coded items (1). Both functions must agree on this layout and on
 * the constants below. A block that would not shrink is stored raw behind its own flag.
 */
#include "store/Lzrw1.h"

#include "store/Exception.h"

#include <algorithm>
#include <cstring>

namespace corvane {
namespace {

constexpr uint8_t kCompressed = 0x40;
constexpr uint8_t kStored = 0x80;
constexpr uint32_t kMaxRun = 4095;
// A run's count is stored less this value, so it is at most 4095 - 16 = 4079 (0xFEF). The upper
// four bits of its high byte are thus zero, which lets the decoder tell a run from a match.
constexpr uint32_t kMinRun = 16;
constexpr uint32_t kMaxMatch = 18;
constexpr uint32_t kWindow = 4096;
constexpr uint16_t kEmpty = 0xFFFF;

} // namespace

uint32_t lzrw1Compress(const uint8_t* source, uint8_t* destination, uint32_t length) {
    uint16_t table[4096];
    std::memset(table, 0xFF, sizeof table);
    destination[0] = kCompressed;
    uint32_t controlAt = 1;
    uint32_t out = 3;
    uint16_t control = 0;
    int bits = 0;
    uint32_t x = 0;
    // Stops as soon as the output exceeds the input. One more round can add a control word and a
    // run, 2 + 4 bytes, which is why the destination needs length + 6.
    while (x < length && out <= length) {
        // Space for a new control word is taken only when another item follows, so a block does
        // not end in an empty one.
        if (bits == 16) {
            destination[controlAt] = uint8_t(control >> 8);
            destination[controlAt + 1] = uint8_t(control);
            controlAt = out;
            out += 2;
            bits = 0;
        }
        uint32_t run = 1;
        while (run < kMaxRun && x + run < length && source[x + run] == source[x])
            ++run;
        if (run >= kMinRun) {
            uint32_t count = run - kMinRun;
            // Twenty equal bytes become 0, 0, 4 and the byte.
            destination[out++] = 0;
            destination[out++] = uint8_t(count >> 8);
            destination[out++] = uint8_t(count);
            destination[out++] = source[x];
            control = uint16_t(control << 1 | 1);
            ++bits;
            x += run;
            continue;
        }
        uint32_t match = 0;
        uint32_t distance = 0;
        if (length - x >= 3) {
            uint32_t mixed = (uint32_t(source[x]) << 8 ^ uint32_t(source[x + 1]) << 4 ^ source[x + 2]);
            // The upper 12 bits of a 16-bit product, so the key stays within the 4096 entries.
            uint32_t key = ((mixed * 40543u) & 0xFFFF) >> 4;
            uint16_t entry = table[key];
            // Read back signed: positions from 32768 on never qualify.
            int32_t candidate = int16_t(entry);
            table[key] = uint16_t(x);
            distance = x - uint32_t(candidate);
            // The empty mark reads back as -1, which near the start would look like a close
            // distance, so it has to be ruled out separately.
            if (entry != kEmpty && distance < kWindow) {
                uint32_t limit = std::min<uint32_t>(kMaxMatch, length - x);
                while (match < limit && source[x + match] == source[uint32_t(candidate) + match])
                    ++match;
            }
        }
        if (match >= 3) {
            // Twelve bits of distance and four of length less 3: distance 300 with length 5 gives
            // 0x12, 0xC2.
            destination[out++] = uint8_t(distance >> 4);
            destination[out++] = uint8_t((distance & 15) << 4 | (match - 3));
            control = uint16_t(control << 1 | 1);
            ++bits;
            x += match;
            continue;
        }
        destination[out++] = source[x++];
        control = uint16_t(control << 1);
        ++bits;
    }
    // Moves the bits of a partly filled last word to the top, where the decoder starts; three
    // items shift by 13.
    control = uint16_t(control << (16 - bits));
    destination[controlAt] = uint8_t(control >> 8);
    destination[controlAt + 1] = uint8_t(control);
    if (out > length) {
        destination[0] = kStored;
        if (length)
            std::memmove(destination + 1, source, length);
        return length + 1;
    }
    return out;
}

uint32_t lzrw1Decompress(const uint8_t* source, uint8_t* destination, uint32_t length,
                         uint32_t capacity) {
    if (length == 0)
        throw LZRW1Exception();
    if (source[0] == kStored) {
        if (length - 1 > capacity)
            throw LZRW1Exception();
        if (length > 1)
            std::memmove(destination, source + 1, length - 1);
        return length - 1;
    }
    uint32_t in = 1;
    uint32_t out = 0;
    uint16_t control = 0;
    int bits = 0;
    // The subtraction cannot wrap, because in moves forward only over bytes already checked and so
    // stays within length.
    auto need = [&](uint32_t n) {
        if (length - in < n)
            throw LZRW1Exception();
    };
    if (length < 3)
        throw LZRW1Exception();
    control = uint16_t(source[1] << 8 | source[2]);
    in = 3;
    bits = 16;
    while (in < length) {
        if (bits == 0) {
            need(2);
            control = uint16_t(source[in] << 8 | source[in + 1]);
            in += 2;
            bits = 16;
        }
        bool coded = control & 0x8000;
        control = uint16_t(control << 1);
        --bits;
        if (!coded) {
            need(1);
            if (out >= capacity)
                throw LZRW1Exception();
            destination[out++] = source[in++];
            continue;
        }
        need(2);
        uint32_t hi = source[in], lo = source[in + 1];
        uint32_t distance = hi << 4 | lo >> 4;
        // A match has a distance of at least 1, so 0 marks a run.
        if (distance == 0) {
            need(4);
            uint32_t count = (lo << 8 | source[in + 2]) + kMinRun;
            if (count > capacity - out)
                throw LZRW1Exception();
            std::memset(destination + out, source[in + 3], count);
            out += count;
            in += 4;
            continue;
        }
        uint32_t count = (lo & 15) + 3;
        // A distance beyond out would point before the start of the output. As out stays within
        // capacity, the subtraction cannot wrap. The copy below goes byte by byte because source
        // and target may overlap: distance 1 repeats the last byte.
        if (distance > out || count > capacity - out)
            throw LZRW1Exception();
        for (uint32_t i = 0; i < count; ++i, ++out)
            destination[out] = destination[out - distance];
        in += 2;
    }
    return out;
}

} // namespace corvane
