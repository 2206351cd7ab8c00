#pragma once
// Builds legacy logger files byte by byte at their fixed offsets, for the
// import tests and as seeds for fuzzing.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace storetest {

class LegacyFile {
public:
    // Every sensor record named "Sensor n" and every table "Table n", so that
    // none is listed unless a test says so.
    explicit LegacyFile(const std::string& signature = "MW41 V1.00 STUP FIL") : bytes(5376, 0) {
        std::memcpy(bytes.data(), signature.data(), std::min<size_t>(signature.size(), 19));
        for (unsigned s = 1; s <= 60; ++s)
            name(sensorAt(s), "Sensor " + std::to_string(s));
        for (unsigned t = 1; t <= 10; ++t)
            name(tableAt(t), "Table " + std::to_string(t));
    }

    static size_t channelAt(unsigned c) { return 8 + 13 * size_t(c); }
    static size_t sensorAt(unsigned s) { return 1555 + 29 * size_t(s); }
    static size_t tableAt(unsigned t) { return 3349 + 96 * size_t(t); }

    void u8(size_t at, uint8_t v) { grow(at + 1)[at] = v; }
    void u16(size_t at, uint16_t v) {
        u8(at, uint8_t(v));
        u8(at + 1, uint8_t(v >> 8));
    }
    void u16be(size_t at, uint16_t v) {
        u8(at, uint8_t(v >> 8));
        u8(at + 1, uint8_t(v));
    }
    void f32(size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            u8(at + size_t(i), uint8_t(bits >> (8 * i)));
    }
    // A 12-byte name, padded with zeros.
    void name(size_t at, const std::string& text) {
        for (size_t i = 0; i < 12; ++i)
            u8(at + i, i < text.size() ? uint8_t(text[i]) : 0);
    }

    void channel(unsigned c, const std::string& text, uint8_t sensor) {
        name(channelAt(c), text);
        u8(channelAt(c) + 12, sensor);
    }
    void sensor(unsigned s, const std::string& text, uint8_t kind, float a, float b = 0, float c = 0,
                float d = 0) {
        size_t at = sensorAt(s);
        name(at, text);
        u8(at + 12, kind);
        f32(at + 13, a);
        f32(at + 17, b);
        f32(at + 21, c);
        f32(at + 25, d);
    }
    void table(unsigned t, const std::string& text, const std::vector<std::pair<uint16_t, int16_t>>& points,
               float scale) {
        size_t at = tableAt(t);
        name(at, text);
        for (size_t i = 0; i < 20; ++i) {
            auto [x, y] = i < points.size() ? points[i] : std::pair<uint16_t, int16_t>{0, 0};
            u16(at + 12 + 2 * i, x);
            u16(at + 52 + 2 * i, uint16_t(y));
        }
        f32(at + 92, scale);
    }
    // The logged channels: channel number and rate code each.
    void logged(const std::vector<std::pair<uint8_t, uint8_t>>& list) {
        u8(3324, uint8_t(list.size()));
        for (size_t j = 0; j < list.size(); ++j) {
            u8(3325 + 2 * j, list[j].first);
            u8(3326 + 2 * j, list[j].second);
        }
    }
    void address(size_t j, uint8_t b0, uint8_t b1, uint8_t b2) {
        u8(4405 + 3 * j, b0);
        u8(4406 + 3 * j, b1);
        u8(4407 + 3 * j, b2);
    }
    void recording(uint16_t minutes, uint16_t ms) {
        u16be(4598, minutes);
        u16be(4600, ms);
    }
    void runs(const std::vector<std::vector<uint8_t>>& records) {
        u8(4602, uint8_t(records.size()));
        for (size_t k = 0; k < records.size(); ++k)
            for (size_t i = 0; i < records[k].size() && i < 12; ++i)
                u8(4603 + 12 * k + i, records[k][i]);
    }

    std::vector<uint8_t> bytes;

private:
    std::vector<uint8_t>& grow(size_t size) {
        if (bytes.size() < size)
            bytes.resize(size, 0);
        return bytes;
    }
};

// A data file with two channels on sensor 1 (2-byte samples) and a table
// sensor, a recording and a run: a valid file that uses every record kind.
inline LegacyFile sampleDataFile() {
    LegacyFile f("mw41 v1.00 data fil");
    f.channel(1, "Oil", 1);
    f.channel(25, "Coolant", 2);
    f.sensor(1, "Pressure", 0, 1.5f, 2.5f, 3.5f, 4.5f);
    f.sensor(2, "NTC", 1, 0.0f, 3.0f, 10.0f, 90.0f);
    f.table(3, "NTC curve", {{0, -40}, {100, 20}, {200, 80}}, 0.5f);
    f.logged({{1, 9}, {25, 9}});
    f.address(0, 0, 0, 0);
    f.address(1, 0, 0, 16);
    f.recording(0, 3000);
    f.runs({{0x12, 0x01, 0x02, 0x03, 0x04, 0x05, 0x93, 7, 0, 1, 0, 0}});
    for (uint8_t i = 0; i < 24; ++i)
        f.u8(5376 + i, uint8_t(0xA0 + i));
    return f;
}

} // namespace storetest
