/*
 * Builds legacy logger files with LegacyFile, opens them from memory and checks the item tree the
 * import makes of them. The tests start from an almost empty set-up or from sampleDataFile(), then
 * change single bytes at known offsets to reach one rule at a time. The fixture's helpers read
 * values back from the session, so they describe whatever the last successful open left there. A
 * refused file must leave the earlier tree in place, and an accepted one replaces it.
 */
#include "store/tests/FileFixture.h"
#include "store/tests/LegacyFile.h"

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>

using namespace storetest;

namespace {

class LegacyImportTest : public FileTest {
protected:
    int open(LegacyFile& f) { return openMemory(session, f.bytes); }

    // Looked up anew on each call, because a successful open replaces the tree and a pointer kept
    // from before would belong to the old one.
    QX5_Item* logger() { return QX5_getItem(QX5_getRoot(session), 2, 0); }

    // Joins up to four bytes, lowest first, so values of 1, 2 and 4 bytes can be read alike: 0x34,
    // 0x12 gives 0x1234. Empty content gives 0.
    static uint32_t number(QX5_Item* item, int vid) {
        std::vector<uint8_t> b = content(item, vid);
        uint32_t v = 0;
        for (size_t i = 0; i < b.size() && i < 4; ++i)
            v |= uint32_t(b[i]) << (8 * i);
        return v;
    }
    static double real(QX5_Item* item, int vid) {
        std::vector<uint8_t> b = content(item, vid);
        // Stays NaN unless the value has exactly 8 bytes. NaN equals nothing, so a comparison with
        // a value of the wrong size fails.
        double d = std::numeric_limits<double>::quiet_NaN();
        if (b.size() == 8)
            std::memcpy(&d, b.data(), 8);
        return d;
    }
    // Target tid and name of the reference of a channel item.
    static std::pair<uint32_t, std::string> refersTo(QX5_Item* channel, int refId) {
        // A channel holds several references, told apart by their id. Tid and name come from the
        // reference item itself, not from its target, so this works without resolving anything;
        // the fallback pair makes a missing reference readable in the failure message.
        for (uint32_t i = 0; i < QX5_getItemCount(channel, QX5_TID_REFERENCE); ++i) {
            QX5_Item* r = QX5_getItem(channel, QX5_TID_REFERENCE, i);
            if (number(r, QX5_VID_REFERENCE_ID) == uint32_t(refId))
                return {number(r, QX5_VID_REFERENCE_TID), utf8(r, 1002)};
        }
        return {0, "(none)"};
    }
    // Names come in item order, so comparing the list also checks the order in which the import
    // adds the items.
    std::vector<std::string> names(int tid) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < QX5_getItemCount(logger(), tid); ++i)
            out.push_back(utf8(QX5_getItem(logger(), tid, i), 1002));
        return out;
    }
};

TEST_F(LegacyImportTest, SetupWithoutChannelsHasTheFixedItems) {
    LegacyFile f("MW42 V2.00 STUP FIL");
    // These three bytes, 1581 to 1583, lie directly before the record of sensor 1, which starts at
    // 1555 + 29 = 1584.
    f.u8(1581, 0x42);
    f.u16(1582, 0x1234);
    ASSERT_EQ(open(f), 0);
    EXPECT_EQ(QX5_fileType(session), 13);
    EXPECT_FALSE(QX5_isStreamed(session)) << "the source is not kept";
    ASSERT_NE(logger(), nullptr);
    EXPECT_EQ(typeList(logger()), (std::vector<uint16_t>{104, 120, 125, 107, 100}));
    QX5_Item* info = QX5_getItem(logger(), 104, 0);
    // One byte in the file becomes a two-byte value.
    EXPECT_EQ(content(info, 1024), bytes({0x42, 0}));
    EXPECT_EQ(number(info, 1013), 0x1234u);
    // These four channels are added to each import, even when the file logs none; channels from
    // the file come before them.
    EXPECT_EQ(names(107), (std::vector<std::string>{"Logger Status", "ECU String 1", "ECU String 2", "ECU String 3"}));
    EXPECT_EQ(QX5_getItemCount(logger(), 100), 124);
    QX5_Item* catalogue0 = QX5_getItem(logger(), 100, 0);
    EXPECT_EQ(utf8(catalogue0, 1002), "Analogue 1");
    EXPECT_EQ(number(catalogue0, 1015), 0xFC00u);
    EXPECT_EQ(utf8(QX5_getItem(logger(), 100, 118), 1002), "Maths 10 ");
    EXPECT_EQ(number(QX5_getItem(logger(), 100, 120), 1015), 0xD99Cu);
    EXPECT_EQ(number(QX5_getItem(logger(), 100, 123), 1015), 0xDCD7u);
    QX5_Item* status = QX5_getItem(logger(), 120, 0);
    ASSERT_EQ(QX5_getItemCount(status, 110), 6);
    QX5_Item* protect = QX5_getItem(status, 110, 4);
    EXPECT_EQ(number(protect, 1048), 8u);
    EXPECT_EQ(number(protect, 1054), 2u);
    EXPECT_EQ(utf8(protect, 1007), "Card Write Protected");
    // Texts are plain, each with its NUL.
    EXPECT_EQ(stored(QX5_getItem(logger(), 125, 0), 1002), bytes({14, '8', ' ', 'b', 'y', 't', 'e', ' ', 's', 't', 'r', 'i', 'n', 'g', 0}));
    EXPECT_EQ(number(QX5_getItem(logger(), 125, 0), 1041), 8u);
    // Starts at -1, a count the check cannot return, so a call that left it unset would be
    // noticed.
    int resolved = -1;
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), 0);
    EXPECT_EQ(resolved, 8);
}

TEST_F(LegacyImportTest, ChannelsReferToTheirSensorOrTheirTable) {
    LegacyFile f = sampleDataFile();
    ASSERT_EQ(open(f), 0);
    EXPECT_EQ(QX5_fileType(session), 2);
    EXPECT_EQ(names(107), (std::vector<std::string>{"Oil", "Coolant", "Logger Status", "ECU String 1",
                                                     "ECU String 2", "ECU String 3"}));
    QX5_Item* oil = QX5_getItem(logger(), 107, 0);
    EXPECT_EQ(valueList(oil), (std::vector<uint16_t>{1050, 1040, 1002}));
    // The rate code that logged() stored beside the channel number.
    EXPECT_EQ(number(oil, 1050), 9u);
    EXPECT_EQ(refersTo(oil, 65), (std::pair<uint32_t, std::string>{101, "Pressure"}));
    EXPECT_EQ(refersTo(oil, 1), (std::pair<uint32_t, std::string>{100, "Analogue 1"}));
    QX5_Item* coolant = QX5_getItem(logger(), 107, 1);
    // Coolant uses sensor 2, whose kind is 1. For that kind the second float is a table number,
    // here 3.0, so the reference goes to table 3 and not to the sensor.
    EXPECT_EQ(refersTo(coolant, 65), (std::pair<uint32_t, std::string>{102, "NTC curve"}));
    EXPECT_EQ(refersTo(coolant, 1), (std::pair<uint32_t, std::string>{100, "Temperature 1"}));

    EXPECT_EQ(names(101), std::vector<std::string>{"Pressure"}) << "table sensors and unused 'Sensor' records are left out";
    QX5_Item* pressure = QX5_getItem(logger(), 101, 0);
    EXPECT_EQ(real(pressure, 1011), 1.5);
    EXPECT_EQ(real(pressure, 1006), 4.5);

    ASSERT_EQ(names(102), std::vector<std::string>{"NTC curve"});
    QX5_Item* table = QX5_getItem(logger(), 102, 0);
    EXPECT_EQ(number(table, 1010), 1u) << "the kind byte of the sensor that chose it";
    // Taken from the third and fourth floats of sensor 2, because the sensor itself is not listed
    // and the table carries its range.
    EXPECT_EQ(real(table, 1005), 10.0);
    EXPECT_EQ(real(table, 1006), 90.0);
    // Of the 20 point slots, only the three filled ones become items.
    ASSERT_EQ(QX5_getItemCount(table, 108), 3);
    EXPECT_EQ(number(QX5_getItem(table, 108, 0), 1025), 0u);
    // The stored y is multiplied by the table's scale: -40 * 0.5 = -20, and for the last point 80
    // * 0.5 = 40.
    EXPECT_EQ(real(QX5_getItem(table, 108, 0), 1031), -20.0);
    EXPECT_EQ(real(QX5_getItem(table, 108, 2), 1031), 40.0);

    // Every reference of the imported tree resolves through the index.
    EXPECT_EQ(QX5_getReference(oil, 65), pressure);
    EXPECT_EQ(QX5_getReference(coolant, 65), table);
    int resolved = -1;
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), 0);
    // Oil and Coolant add two references each, with ids 65 and 1, to the 8 of a file without
    // channels: 8 + 4 = 12.
    EXPECT_EQ(resolved, 12);
}

TEST_F(LegacyImportTest, DataFileCarriesSamplesAndRuns) {
    LegacyFile f = sampleDataFile();
    ASSERT_EQ(open(f), 0);
    // The recording length in milliseconds, from 0 minutes and 3000 ms.
    EXPECT_EQ(number(logger(), 1018), 3000u);
    ASSERT_EQ(QX5_getItemCount(logger(), 135), 2);
    QX5_Item* oil = QX5_getItem(logger(), 135, 0);
    EXPECT_EQ(number(oil, QX5_VID_DATA_SIZE), 8u) << "4 samples of 2 bytes";
    EXPECT_EQ(content(oil, QX5_VID_DATA), bytes({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    EXPECT_EQ(utf8(oil, 1002), "Analogue 1");
    QX5_Item* coolant = QX5_getItem(logger(), 135, 1);
    // Sample data starts at 5376, where the sample file holds 0xA0 + i. Coolant's address is 16,
    // so its first byte is 0xA0 + 16 = 0xB0.
    EXPECT_EQ(content(coolant, QX5_VID_DATA), bytes({0xB0, 0xB1, 0xB2, 0xB3})) << "from its own address";
    QX5_Item* coolantInfo = QX5_getItem(logger(), 133, 1);
    EXPECT_EQ(number(coolantInfo, 1010), 1u);
    EXPECT_EQ(number(coolantInfo, 1050), 9u);
    EXPECT_EQ(content(QX5_getItem(logger(), 106, 1), 1028), bytes({0, 0, 16}));
    ASSERT_EQ(QX5_getItemCount(logger(), 137), 1);
    QX5_Item* run = QX5_getItem(logger(), 137, 0);
    EXPECT_EQ(number(run, 1067), 120u);
    EXPECT_EQ(number(run, 1072), 5u);
    // The year byte 0x93 is read by its hex digits as 93.
    EXPECT_EQ(number(run, 1073), 2093u);
    EXPECT_EQ(number(run, 1074), 7u);
    // Bytes 8 to 11 of the run are 0, 1, 0, 0: one minute and 0 ms, with the high byte first.
    EXPECT_EQ(number(run, 1018), 60000u);
}

TEST_F(LegacyImportTest, RecordingLongerThanTheFileIsCutToWholeSamples) {
    LegacyFile f = sampleDataFile();
    // Ten minutes ask for far more data than the file has, so the file's end sets the limit.
    f.recording(10, 0);
    f.bytes.resize(5376 + 11); // channel 0 has 11 bytes left, channel 1 none
    ASSERT_EQ(open(f), 0);
    // 11 bytes hold five whole samples of 2 bytes, so 10 are kept. The second channel starts at
    // 16, past the end, and gets an empty value instead of an error.
    EXPECT_EQ(number(QX5_getItem(logger(), 135, 0), QX5_VID_DATA_SIZE), 10u);
    EXPECT_EQ(content(QX5_getItem(logger(), 135, 0), QX5_VID_DATA).size(), 10u);
    EXPECT_EQ(number(QX5_getItem(logger(), 135, 1), QX5_VID_DATA_SIZE), 0u);
}

TEST_F(LegacyImportTest, RunYearsAndDataTagAreReadAsWritten) {
    LegacyFile f = sampleDataFile();
    f.runs({{0, 0, 0, 0, 0, 0, 0x93}, {0, 0, 0, 0, 0, 0, 0x94}});
    ASSERT_EQ(open(f), 0);
    // Two-digit years change century between these two: 93 gives 2093 and 94 gives 1994.
    EXPECT_EQ(number(QX5_getItem(logger(), 137, 0), 1073), 2093u);
    EXPECT_EQ(number(QX5_getItem(logger(), 137, 1), 1073), 1994u);

    LegacyFile upper = sampleDataFile();
    // Only the case of the signature changes. Both spellings report type 2, but just the
    // lower-case one has its samples and runs read, so the type number alone does not tell them
    // apart.
    std::memcpy(upper.bytes.data(), "MW41 V1.00 DATA FIL", 19);
    ASSERT_EQ(open(upper), 0);
    EXPECT_EQ(QX5_fileType(session), 2);
    EXPECT_EQ(QX5_getItemCount(logger(), 135), 0) << "\"DATA\" is a set-up";
    EXPECT_EQ(QX5_getItemCount(logger(), 137), 0);
}

TEST_F(LegacyImportTest, SensorsNamedOtherwiseAreListedEvenUnused) {
    LegacyFile f;
    // Lambda is of the table kind with table number 0, which would be refused if a channel used
    // it. No channel does, so it is listed as a plain sensor. "Sensor X" is left out because its
    // name starts like the default ones.
    f.sensor(7, "Lambda", 1, 2.0f);
    f.sensor(8, "Sensor X", 1, 2.0f);
    f.table(4, "Boost map", {{0, 0}, {10, 0}}, 1.0f);
    // The third point is not looked at: the 0, 0 in second place already drops the table. Boost
    // map stays, as only its first point is 0, 0.
    f.table(5, "Flat", {{5, 5}, {0, 0}, {7, 7}}, 1.0f);
    ASSERT_EQ(open(f), 0);
    EXPECT_EQ(names(101), std::vector<std::string>{"Lambda"});
    EXPECT_EQ(names(102), std::vector<std::string>{"Boost map"}) << "a table whose second point is 0, 0 is left out";
    QX5_Item* boost = QX5_getItem(logger(), 102, 0);
    EXPECT_EQ(real(boost, 1006), 255.0) << "no sensor chose it";
    EXPECT_EQ(number(boost, 1010), 0u);
}

TEST_F(LegacyImportTest, DataAddressShiftDependsOnTheType) {
    // The first address byte counts 128 * 256 = 32768 bytes in an mw41 file and 256 * 256 = 65536
    // in an mw42 file.
    for (auto [signature, offset] : {std::pair<const char*, size_t>{"mw41 v1.00 data fil", 5376 + 128 * 256},
                                     {"mw42 v1.00 data fil", 5376 + 256 * 256}}) {
        SCOPED_TRACE(signature);
        LegacyFile f = sampleDataFile();
        std::memcpy(f.bytes.data(), signature, 19);
        f.address(0, 1, 0, 0);
        // Oil has 8 bytes of samples, so offset + 7 is its last one. Writing there also grows the
        // file to end exactly at that byte; a wrong shift would read other bytes or run out of
        // data.
        f.u8(offset + 7, 0x5A);
        ASSERT_EQ(open(f), 0);
        EXPECT_EQ(content(QX5_getItem(logger(), 135, 0), QX5_VID_DATA).back(), 0x5A);
    }
}

// Hostile files: each is refused as a damaged file, and the session keeps
// the tree it had.
TEST_F(LegacyImportTest, MalformedFilesAreRefusedWithoutTouchingTheSession) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(LegacyFile&)> damage;
        int code;
    };
    // Each row damages a fresh sample. Offsets 3325 and 3326 are the number and rate code of the
    // first logged channel, 3327 is the number of the second, and sensorAt(2) + 17 is the table
    // number of Coolant's sensor. NaN and 1e30 have no matching integer, and converting them to
    // one is undefined in C++, so the range has to be checked on the float.
    const Case cases[] = {
        {"cut after the signature", [](LegacyFile& f) { f.bytes.resize(100); }, QX5_FILE_ERROR},
        {"cut inside the sensor records", [](LegacyFile& f) { f.bytes.resize(2000); }, QX5_FILE_ERROR},
        {"cut inside the tables", [](LegacyFile& f) { f.bytes.resize(4000); }, QX5_FILE_ERROR},
        {"cut inside the run records", [](LegacyFile& f) { f.bytes.resize(4610); }, QX5_FILE_ERROR},
        {"channel number 132", [](LegacyFile& f) { f.u8(3325, 132); }, QX5_FILE_ERROR},
        {"channel number 255", [](LegacyFile& f) { f.u8(3327, 255); }, QX5_FILE_ERROR},
        {"rate code 17", [](LegacyFile& f) { f.u8(3326, 17); }, QX5_FILE_ERROR},
        {"sensor number 61", [](LegacyFile& f) { f.channel(1, "Oil", 61); }, QX5_FILE_ERROR},
        {"sensor number 255", [](LegacyFile& f) { f.channel(25, "Coolant", 255); }, QX5_FILE_ERROR},
        {"table number 0", [](LegacyFile& f) { f.f32(LegacyFile::sensorAt(2) + 17, 0.5f); }, QX5_FILE_ERROR},
        {"table number 11", [](LegacyFile& f) { f.f32(LegacyFile::sensorAt(2) + 17, 11.0f); }, QX5_FILE_ERROR},
        {"table number NaN", [&](LegacyFile& f) { f.f32(LegacyFile::sensorAt(2) + 17, nan); }, QX5_FILE_ERROR},
        {"table number 1e30", [](LegacyFile& f) { f.f32(LegacyFile::sensorAt(2) + 17, 1e30f); }, QX5_FILE_ERROR},
        {"255 channels in a short file", [](LegacyFile& f) { f.u8(3324, 255); f.bytes.resize(4500); }, QX5_FILE_ERROR},
        {"255 runs in a short file", [](LegacyFile& f) { f.u8(4602, 255); }, QX5_FILE_ERROR},
    };
    // Gives the session a tree of its own, so that the loop can tell a kept tree from an emptied
    // or half-imported one.
    QX5_Item* marker = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(marker, kShortText, "kept"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyFile f = sampleDataFile();
        c.damage(f);
        EXPECT_EQ(open(f), c.code);
        // The type is recorded although the file is refused; what stays unchanged is the tree.
        EXPECT_EQ(QX5_fileType(session), 2);
        EXPECT_EQ(QX5_getRoot(session), root);
        EXPECT_EQ(typeList(root), std::vector<uint16_t>{kTidA});
        EXPECT_EQ(utf8(marker, kShortText), "kept");
    }
    // The untouched sample opens.
    LegacyFile f = sampleDataFile();
    // Shows that the damage, not the sample, caused the refusals. It has to come last, because
    // this open succeeds and replaces the tree that root and marker belong to.
    EXPECT_EQ(open(f), 0);
}

TEST_F(LegacyImportTest, ImportedTreeSavesAndReadsBack) {
    LegacyFile f = sampleDataFile();
    ASSERT_EQ(open(f), 0);
    // The root hash covers the values, types and order of the whole tree, so one comparison after
    // reading back stands for comparing the items one by one.
    uint64_t hash = QX5_getRootHash(session);
    std::vector<uint8_t> saved = saveToMemory(session);
    QX5_Session* other = newSession();
    ASSERT_EQ(openMemory(other, saved), 0);
    EXPECT_EQ(QX5_getRootHash(other), hash);
    int resolved = 0;
    EXPECT_EQ(QX5_checkIntegrity(other, &resolved), 0);
    // The same 12 as after the import, so the references still resolve in a tree read from the
    // saved form.
    EXPECT_EQ(resolved, 12);
}

} // namespace
