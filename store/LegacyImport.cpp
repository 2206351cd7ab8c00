/*
 * Turns a logger file of flat records at fixed offsets into a store tree. Input does the
 * bounds-checked reading, Builder makes items and values, and build() drives both. It first
 * collects the logged channels in a vector, then writes the channel items while noting which
 * sensors and tables they use. The sensor, table and sample steps read those notes, so they have
 * to come later. Items refer to each other by tid and name, so a reference and its target must
 * take the name from the same place. Failures leave as exceptions, and the session adopts the root
 * only after build() has returned.
 */
#include "store/LegacyImport.h"

#include "store/FileAccess.h"
#include "store/Ids.h"
#include "store/Session.h"
#include "store/Tree.h"
#include "store/Values.h"
#include "store/Exception.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace corvane {
namespace legacy {
namespace {

constexpr uint32_t kReadPastEnd = 38;
constexpr uint32_t kBadEntry = 13; // an entry outside the logger's tables

constexpr int kChannels = 131;
constexpr int kSensors = 60;
constexpr int kTables = 10;
constexpr int kPoints = 20;

constexpr uint32_t kPeriodMs[] = {1,    2,    5,     10,    20,    50,     100,    200,   500,
                                  1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000};
// Rate codes index the table above, so 0 to 16 are valid; adding a period widens the range that
// build() accepts.
constexpr int kRates = int(sizeof kPeriodMs / sizeof kPeriodMs[0]);

// Offsets of the fixed records.
constexpr uint64_t kDataTag = 11;
constexpr uint64_t kLoggerByte = 1581;
constexpr uint64_t kLoggerWord = 1582;
constexpr uint64_t kLoggedCount = 3324;
constexpr uint64_t kLogged = 3325;
constexpr uint64_t kAddresses = 4405;
constexpr uint64_t kRecordingLength = 4598;
constexpr uint64_t kRunCount = 4602;
constexpr uint64_t kRuns = 4603;
// Added to each decoded channel address: the addresses in the file count from here, not from the
// start of the file.
constexpr uint64_t kDataBase = 5376;

// The three bases are those of a record 0, so record 1 lies one record further: channel 1 at 21,
// sensor 1 at 1584, table 1 at 3445. Nothing is checked here; callers bound the number first.
uint64_t channelRecord(unsigned c) { return 8 + 13 * uint64_t(c); }
uint64_t sensorRecord(unsigned s) { return 1555 + 29 * uint64_t(s); }
uint64_t tableRecord(unsigned t) { return 3349 + 96 * uint64_t(t); }

// Catalogue identifiers of the three ECU strings.
constexpr uint16_t kEcuStringIds[3] = {0xDBD7, 0xDBDF, 0xDCD7};
constexpr uint16_t kStatusRawId = 0xD99C;

// One row becomes one tid 110 item below the status item, with mask in value 1048, code in 1054
// and text in 1007.
struct StatusBit {
    uint16_t mask;
    uint16_t code;
    const char* text;
};
constexpr StatusBit kStatusBits[] = {
    {0, 6, "No Card"},         {1, 5, "Card In"},  {2, 3, "Card Full"}, {4, 4, "Card Recording"},
    {8, 2, "Card Write Protected"}, {16, 1, "Setup Failure"},
};

// Built once, on the first call. The counts below must add up to kChannels, as the index is not
// checked: 120 names up to "Maths 11 ", then 11 more. build() relies on the positions too: index
// 120 is "Logger Status Raw" and 127 to 129 are the ECU strings.
const std::array<std::string, kChannels>& channelNames() {
    static const std::array<std::string, kChannels> names = [] {
        std::array<std::string, kChannels> n;
        size_t i = 0;
        auto run = [&](const char* stem, int count) {
            for (int k = 1; k <= count; ++k)
                n[i++] = std::string(stem) + std::to_string(k);
        };
        run("Analogue ", 24);
        run("Temperature ", 8);
        run("Speed ", 6);
        n[i++] = "Distance";
        run("CAN ", 40);
        run("Serial ", 20);
        run("Internal ", 10);
        run("Maths ", 9);
        n[i++] = "Maths 10 ";
        n[i++] = "Maths 11 ";
        for (const char* s : {"Logger Status Raw", "Logger Status", "Card In", "Card Full",
                              "Card Recording", "Card Write Protected", "Setup Failure",
                              "ECU String 1", "ECU String 2", "ECU String 3", "8 byte string"})
            n[i++] = s;
        return n;
    }();
    return names;
}

// Channel number c names entry c - 1; 0 names nothing.
const std::string& channelName(unsigned c) {
    // Static, because a reference to it is returned and must outlive the call.
    static const std::string none;
    return c == 0 ? none : channelNames()[c - 1];
}

[[noreturn]] void badEntry() { throw FileError(kBadEntry); }

// Reads by absolute offset; nothing is read outside the file.
class Input {
public:
    explicit Input(FileContext& file) : m_file(file), m_size(file.size()) {}

    uint64_t size() const { return m_size; }
    void read(uint64_t offset, void* out, size_t n) {
        if (n == 0)
            return; // a channel whose data would start past the end has none
        // The offset is compared first, so that the subtraction cannot wrap; adding offset and n
        // instead could overflow.
        if (offset > m_size || n > m_size - offset)
            throw FileError(kReadPastEnd);
        m_file.read(offset, out, n);
    }
    uint8_t u8(uint64_t offset) {
        uint8_t b;
        read(offset, &b, 1);
        return b;
    }
    uint16_t u16(uint64_t offset) {
        uint8_t b[2];
        read(offset, b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint16_t u16be(uint64_t offset) {
        uint8_t b[2];
        read(offset, b, 2);
        return uint16_t(b[0] << 8 | b[1]);
    }
    // The bits are put together from little-endian bytes and copied into the float, which avoids
    // an unaligned or aliased read.
    float f32(uint64_t offset) {
        uint8_t b[4];
        read(offset, b, 4);
        uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A 12-byte name: printable bytes up to the first other one, without
    // trailing blanks.
    std::string name(uint64_t offset) {
        char b[12];
        read(offset, b, 12);
        std::string out;
        for (char ch : b) {
            auto u = static_cast<unsigned char>(ch);
            if (u < 32 || u > 124)
                break;
            out += ch;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    }
    // Minutes and milliseconds, both big-endian.
    uint32_t duration(uint64_t offset) {
        // The largest result, 65535 minutes and 65535 ms, is 3932165535 and still fits 32 bits.
        // Bytes 00 02 03 E8 give 2 * 60000 + 1000 = 121000.
        return uint32_t(u16be(offset)) * 60000u + u16be(offset + 2);
    }

private:
    FileContext& m_file;
    uint64_t m_size;
};

// The tree is built with the store's own item operations.
class Builder {
public:
    // Returns the last item of the group. With a count above 1 the others have to be fetched from
    // the group, as build() does for tid 106.
    Item* append(Item* parent, uint16_t tid, uint32_t count = 1) {
        check(appendItems(parent, tid, count));
        return parent->findGroup(tid)->items.back();
    }
    static void u8(Item* item, uint16_t vid, uint8_t v) { check(storeValue(item, vid, &v, 1)); }
    // Numbers are stored as little-endian bytes, made by shifts so that the byte order of the
    // machine does not matter.
    static void u16(Item* item, uint16_t vid, uint16_t v) {
        const uint8_t le[2] = {uint8_t(v), uint8_t(v >> 8)};
        check(storeValue(item, vid, le, 2));
    }
    static void u32(Item* item, uint16_t vid, uint32_t v) {
        const uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        check(storeValue(item, vid, le, 4));
    }
    static void f64(Item* item, uint16_t vid, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        uint8_t le[8];
        for (int i = 0; i < 8; ++i)
            le[i] = uint8_t(bits >> (8 * i));
        check(storeValue(item, vid, le, 8));
    }
    // Plain text with its NUL.
    static void text(Item* item, uint16_t vid, const std::string& s) {
        check(storeValue(item, vid, s.c_str(), uint32_t(s.size() + 1)));
    }
    static void raw(Item* item, uint16_t vid, const void* data, uint32_t size) {
        check(storeValue(item, vid, data, size));
    }
    // A reference item naming its target by tid and name.
    void reference(Item* owner, uint16_t id, uint16_t tid, const std::string& name) {
        Item* r = append(owner, TID_REFERENCE);
        u16(r, VID_REFERENCE_ID, id);
        u16(r, VID_REFERENCE_TID, tid);
        text(r, 1002, name);
    }

private:
    static void check(int code) {
        if (code)
            throw FileError(kBadEntry);
    }
};

// Two decimal digits in one byte: 0x59 gives 59. The digits are not checked, so the result can
// reach 165 (0xFF), which still fits the byte values it is stored in.
unsigned bcd(uint8_t b) { return (b >> 4) * 10u + (b & 0x0F); }

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The table a sensor's B value selects: its integer part, low 16 bits.
unsigned tableNumber(float b) {
    // Converting a float outside the integer range has no defined result.
    if (!std::isfinite(b) || std::fabs(b) >= 9.0e18f)
        badEntry();
    // The fraction is dropped and the upper bits are cut off before the range check: 3.7 selects
    // table 3, 65539.0 also gives 3, and -1.0 becomes 65535 and is refused.
    auto t = uint16_t(int64_t(b));
    if (t < 1 || t > kTables)
        badEntry();
    return t;
}

// Filled in stages by build(): the first pass sets all but kind and dataOffset, the second pass
// sets kind, and the address loop sets dataOffset. The sample loops at the end need all of them.
struct LoggedChannel {
    unsigned channel = 0;
    uint8_t rate = 0;
    unsigned sensor = 0;
    uint32_t period = 1;
    uint32_t sampleWidth = 1;
    uint8_t kind = 0;
    uint64_t dataOffset = 0;
};

// What a table item takes from the sensor record that selected it. The defaults stand for a table
// that no logged channel uses.
struct TableNote {
    uint8_t kind = 0;
    double c = 0.0;
    double d = 255.0;
};

// Fills the empty root given by the caller. The fileType matters only for decoding the channel
// addresses; whether samples and runs follow is decided by the tag in the file.
void build(Input& in, Item* root, uint16_t fileType) {
    Builder b;
    char tag[4];
    in.read(kDataTag, tag, 4);
    bool isData = std::memcmp(tag, "data", 4) == 0;

    Item* logger = b.append(root, 2);
    Item* info = b.append(logger, 104);
    Item* status = b.append(logger, 120);
    Item* eightByte = b.append(logger, 125);
    // One byte, so at most 255 channels. Their tid 106 items are made in one go here and get their
    // values in the address loop; with 0 channels that group is not made at all.
    unsigned n = in.u8(kLoggedCount);
    if (n)
        b.append(logger, 106, n);

    // First pass: what each logged channel records, every number checked.
    std::vector<LoggedChannel> logged(n);
    for (unsigned j = 0; j < n; ++j) {
        LoggedChannel& ch = logged[j];
        ch.channel = in.u8(kLogged + 2 * j);
        ch.rate = in.u8(kLogged + 2 * j + 1);
        // Channel numbers count from 1, so kChannels itself is valid and 0 passes as a channel
        // without a name. The later lookups of names and periods rely on this check.
        if (ch.channel > kChannels || ch.rate >= kRates)
            badEntry();
        ch.sensor = in.u8(channelRecord(ch.channel) + 12);
        if (ch.sensor > kSensors)
            badEntry();
        uint8_t kind = in.u8(sensorRecord(ch.sensor) + 12);
        ch.period = kPeriodMs[ch.rate];
        // The sensor's kind decides the sample size: two bytes for kind 0, one byte for the
        // others.
        ch.sampleWidth = kind == 0 ? 2 : 1;
    }

    // Second pass: the channel items with their two references.
    bool used[kSensors + 1] = {};
    // Both arrays are indexed by sensor number, 0 to 60, hence the extra element. They must be
    // complete before the sensor loop decides which sensors to write.
    bool tableSensor[kSensors + 1] = {};
    TableNote tables[kTables + 1];
    for (unsigned j = 0; j < n; ++j) {
        LoggedChannel& ch = logged[j];
        Item* item = b.append(logger, 107);
        b.u8(item, 1050, ch.rate);
        b.u16(item, 1040, 1);
        b.text(item, 1002, in.name(channelRecord(ch.channel)));
        unsigned s = ch.sensor;
        used[s] = true;
        uint64_t sensor = sensorRecord(s);
        float a = in.f32(sensor + 13);
        if (a != 0.0f) { // a NaN counts as not zero
            b.reference(item, 65, 101, in.name(sensor));
            ch.kind = in.u8(sensor + 12);
        } else {
            // A zero at +13 means that the sensor works through a table: the float at +17 then
            // selects it, and the channel refers to the table item instead of a sensor item.
            tableSensor[s] = true;
            unsigned t = tableNumber(in.f32(sensor + 17));
            // Kept for the table loop below. If several sensors select the same table, the last
            // logged channel's sensor decides.
            tables[t].c = in.f32(sensor + 21);
            tables[t].d = in.f32(sensor + 25);
            tables[t].kind = in.u8(sensor + 12);
            ch.kind = tables[t].kind;
            b.reference(item, 65, 102, in.name(tableRecord(t)));
        }
        b.reference(item, 1, 100, channelName(ch.channel));
    }

    Item* statusChannel = b.append(logger, 107);
    b.u16(statusChannel, 1040, 2);
    b.text(statusChannel, 1002, "Logger Status");
    b.reference(statusChannel, 65, 120, "Logger Status");
    b.reference(statusChannel, 1, 100, "Logger Status Raw");
    for (unsigned i = 1; i <= 3; ++i) {
        // Indexes 127 to 129, the same entries that the catalogue loop uses, so that the reference
        // by name finds its target.
        const std::string& name = channelNames()[126 + i];
        Item* ecu = b.append(logger, 107);
        b.text(ecu, 1002, name);
        b.u16(ecu, 1040, 2);
        b.reference(ecu, 65, 125, "8 byte string");
        b.reference(ecu, 1, 100, name);
    }

    b.u16(info, 1024, in.u8(kLoggerByte));
    b.u16(info, 1013, in.u16(kLoggerWord));

    for (unsigned s = 1; s <= kSensors; ++s) {
        uint64_t sensor = sensorRecord(s);
        std::string name = in.name(sensor);
        // An unused sensor is left out only while its name begins with "Sensor"; a renamed one is
        // kept. Sensors that work through a table are left out because their channels refer to the
        // table.
        if ((!used[s] && startsWith(name, "Sensor")) || tableSensor[s])
            continue;
        Item* item = b.append(logger, 101);
        b.text(item, 1002, name);
        b.u8(item, 1010, in.u8(sensor + 12));
        b.f64(item, 1011, in.f32(sensor + 13));
        b.f64(item, 1012, in.f32(sensor + 17));
        b.f64(item, 1005, in.f32(sensor + 21));
        b.f64(item, 1006, in.f32(sensor + 25));
    }

    for (unsigned t = 1; t <= kTables; ++t) {
        uint64_t table = tableRecord(t);
        std::string name = in.name(table);
        if (startsWith(name, "Table"))
            continue;
        // A table record is 96 bytes: the name in 12, twenty x words from 12, twenty signed y
        // words from 52 and the scale for y at 92.
        uint16_t x[kPoints];
        int16_t y[kPoints];
        for (int i = 0; i < kPoints; ++i) {
            x[i] = in.u16(table + 12 + 2 * uint64_t(i));
            y[i] = int16_t(in.u16(table + 52 + 2 * uint64_t(i)));
        }
        double scale = in.f32(table + 92);
        // A second point of 0/0 marks a table without content, whatever its name.
        if (x[1] == 0 && y[1] == 0)
            continue;
        Item* item = b.append(logger, 102);
        b.text(item, 1002, name);
        b.u8(item, 1010, tables[t].kind);
        b.f64(item, 1005, tables[t].c);
        b.f64(item, 1006, tables[t].d);
        for (int i = 0; i < kPoints; ++i) {
            // Unused points are 0/0 and are dropped, but the first point is kept, since a curve
            // may start at the origin.
            if (i > 0 && x[i] == 0 && y[i] == 0)
                continue;
            Item* point = b.append(item, 108);
            b.u16(point, 1025, x[i]);
            b.f64(point, 1031, double(y[i]) * scale);
        }
    }

    unsigned shift = fileType == 14 ? 8 : 7;
    // Null without logged channels, as the group was not made then; the loop below does not run in
    // that case.
    ItemGroup* addresses = n ? logger->findGroup(106) : nullptr;
    for (unsigned j = 0; j < n; ++j) {
        uint8_t a[3];
        in.read(kAddresses + 3 * uint64_t(j), a, 3);
        b.raw(addresses->items[j], 1028, a, 3);
        // The first byte counts in units of 256 or 128 pages, the second in pages of 256 bytes.
        // Bytes 01 02 03 give (256 + 2) * 256 + 3 + 5376 = 71427 for type 14, and (128 + 2) * 256
        // + 3 + 5376 = 38659 for the others.
        logged[j].dataOffset = ((uint64_t(a[0]) << shift) + a[1]) * 256 + a[2] + kDataBase;
    }

    for (int i = 0; i <= 120; ++i) {
        Item* entry = b.append(logger, 100);
        b.text(entry, 1002, channelNames()[size_t(i)]);
        // Identifiers go up in steps of two, 0xFC00 for the first name to 0xFCEE for index 119;
        // the raw status word at index 120 has its own.
        b.u16(entry, 1015, i == 120 ? kStatusRawId : uint16_t(0xFC00 + 2 * i));
    }
    for (int i = 0; i < 3; ++i) {
        Item* entry = b.append(logger, 100);
        b.text(entry, 1002, channelNames()[size_t(127 + i)]);
        b.u16(entry, 1015, kEcuStringIds[i]);
    }

    b.text(status, 1002, "Logger Status");
    for (const StatusBit& bit : kStatusBits) {
        Item* item = b.append(status, 110);
        b.u16(item, 1048, bit.mask);
        b.u16(item, 1054, bit.code);
        b.text(item, 1007, bit.text);
    }
    b.text(eightByte, 1002, "8 byte string");
    b.u16(eightByte, 1041, 8);

    // A set-up file ends here with a complete tree; what follows exists only in data files.
    if (!isData)
        return;
    uint32_t length = in.duration(kRecordingLength);
    b.u32(logger, 1018, length);
    std::vector<uint8_t> samples;
    for (const LoggedChannel& ch : logged) {
        Item* item = b.append(logger, 135);
        // One sample at time 0 and one for each full period: 1000 ms at 100 ms gives 11 samples,
        // or 22 bytes at two bytes each. Computed in 64 bits, since a long recording at 1 ms
        // exceeds 32.
        uint64_t size = (uint64_t(length) / ch.period + 1) * ch.sampleWidth;
        uint64_t remaining = in.size() > ch.dataOffset ? in.size() - ch.dataOffset : 0;
        // A recording cut short keeps its whole samples: 7 bytes left at width 2 give 6. Clipping
        // comes before the resize, so the buffer never grows beyond what the file can fill.
        if (size > remaining)
            size = remaining - remaining % ch.sampleWidth;
        // Value sizes are 32-bit, so a larger block could not be stored without cutting its size.
        if (size > UINT32_MAX)
            badEntry();
        samples.resize(size_t(size));
        in.read(ch.dataOffset, samples.data(), samples.size());
        b.u32(item, VID_DATA_SIZE, uint32_t(size));
        b.raw(item, VID_DATA, samples.data(), uint32_t(size));
        b.text(item, 1002, channelName(ch.channel));
    }
    for (const LoggedChannel& ch : logged) {
        Item* item = b.append(logger, 133);
        b.text(item, 1002, channelName(ch.channel));
        b.u8(item, 1010, ch.kind);
        b.u8(item, 1050, ch.rate);
    }
    unsigned runs = in.u8(kRunCount);
    for (unsigned k = 0; k < runs; ++k) {
        uint8_t r[8];
        // A run record is 12 bytes: eight single bytes, then the run's duration at +8.
        uint64_t at = kRuns + 12 * uint64_t(k);
        in.read(at, r, 8);
        uint32_t runLength = in.duration(at + 8);
        Item* item = b.append(logger, 137);
        // Multiplied by ten the value no longer fits one byte, so this field is stored as 16 bits,
        // unlike the five after it.
        b.u16(item, 1067, uint16_t(bcd(r[0]) * 10));
        for (int i = 1; i <= 5; ++i)
            b.u8(item, uint16_t(1067 + i), uint8_t(bcd(r[i])));
        unsigned year = bcd(r[6]);
        // Two-digit years turn at 94: 93 becomes 2093 and 94 becomes 1994.
        b.u16(item, 1073, uint16_t(year < 94 ? year + 2000 : year + 1900));
        b.u8(item, 1074, r[7]);
        b.u32(item, 1018, runLength);
    }
}

} // namespace
} // namespace legacy

int importLegacyFile(SessionImpl* session, FileContext& source, uint16_t fileType) {
    legacy::Input in(source);
    // Built without a parent and apart from the session's own tree, which therefore stays as it is
    // if build() throws.
    Item* root = session->newItem(nullptr);
    try {
        legacy::build(in, root, fileType);
    } catch (...) {  // rethrown without the half-built root
        session->destroyItem(root);
        throw;
    }
    session->adoptRoot(root);
    return 0;
}

} // namespace corvane
