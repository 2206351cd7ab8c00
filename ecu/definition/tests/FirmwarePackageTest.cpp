#include "ecu/definition/FirmwarePackage.h"
#include "ecu/definition/tests/KeyByKeyIdentitySearch.h"

#include "framework/testsupport/ZipFixture.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using vorn::testing_support::writeZip;

class FirmwarePackageTest : public ::testing::Test {
protected:
    vorn::String make(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        const auto path = m_folder.path() / name;
        EXPECT_TRUE(writeZip(path, entries));
        return vorn::fromFsPath(path);
    }
    std::string failure(const vorn::String& path) {
        try {
            vorncom::PgmFile package(path);
        } catch (const vorn::Exception& e) {
            return vorn::toUtf8(e.message());  // what() is ANSI, which cannot spell every path
        }
        return "no exception";
    }
    vorn::testing_support::TempFolder m_folder;
};

TEST_F(FirmwarePackageTest, ReadsDescriptionIdentityImagesAndVerifyItems) {
    const std::string image(3000, 'i');
    const vorn::String path = make(
        "engine.finx",
        {{"identity.json", R"({"Name":"RAL_WOX","Version":"02X01"})"},
         {"firmware.json", R"({
            "firmware": [
              {"name": "main", "file": "IMAGE.BIN", "address": "0x8000", "ignore": 1, "sector_number": 3,
               "entry_point": null, "clear_size": "12", "program_method": true, "compression_method": "x1"},
              5,
              {"name": "second", "file": "absent.hex;image.bin;boot.ldr", "clear_only": true}
            ],
            "loader": {"name": "boot", "file": "*.LDR", "file_address_offset": 16},
            "verify": [{"name": "crc", "type": 2, "verify_value": "0x10"}, "skipped"]
          })"},
         {"boot.ldr", "loader"},
         {"image.bin", image}});
    const vorncom::PgmFile package(path);
    EXPECT_EQ(package.identity.name(), "RAL_WOX");
    EXPECT_TRUE(package.autoClearsCal);  // that ECU clears unless the package says otherwise
    EXPECT_FALSE(package.programsCalFile);

    ASSERT_EQ(package.firmware.size(), 2u);
    const vorncom::PgmImage& main = package.firmware[0];
    EXPECT_EQ(main.name, "main");
    EXPECT_EQ(main.address, std::optional<uint64_t>(0x8000));
    EXPECT_TRUE(main.ignore);
    EXPECT_FALSE(main.clearOnly);
    EXPECT_EQ(main.sectorNumber, std::optional<int16_t>(3));
    EXPECT_FALSE(main.entryPoint.has_value());
    EXPECT_EQ(main.clearSize, std::optional<int32_t>(12));
    EXPECT_EQ(main.programMethod, std::optional<uint8_t>(1));
    EXPECT_FALSE(main.compressionMethod.has_value());
    EXPECT_EQ(main.entryIndex, 3);
    EXPECT_EQ(main.entrySize, 3000u);
    // The first entry in archive order that matches any of the patterns.
    EXPECT_EQ(package.firmware[1].entryIndex, 2);
    EXPECT_TRUE(package.firmware[1].clearOnly);
    ASSERT_EQ(package.loader.size(), 1u);
    EXPECT_EQ(package.loader[0].entryIndex, 2);
    EXPECT_EQ(package.loader[0].fileAddressOffset, std::optional<uint64_t>(16));
    ASSERT_EQ(package.verify.size(), 1u);
    EXPECT_EQ(package.verify[0].name, "crc");
    EXPECT_EQ(package.verify[0].type, std::optional<int16_t>(2));
    EXPECT_EQ(package.verify[0].verifyValue, std::optional<int32_t>(16));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(package.readEntry(main.entryIndex, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image);
    EXPECT_FALSE(package.readEntry(9, bytes));
}

TEST_F(FirmwarePackageTest, FlagsAndOptionalParts) {
    struct Case {
        const char* identity;  // null: no identity entry
        const char* description;
        bool autoClears, programsCal;
    };
    const Case cases[] = {
        {R"({"Name":"RAL_WOX"})", R"({"properties":{"auto_clears_cal":false,"programs_cal_file":true}})", false, true},
        {R"({"Name":"OTHER"})", R"({"properties":{"auto_clears_cal":true}})", true, false},
        {R"({"Name":"OTHER"})", "{}", false, false},
        {nullptr, "[]", false, false},
        {"not json", R"({"properties":5})", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        std::vector<std::pair<std::string, std::string>> entries = {{"firmware.json", c.description}};
        if (c.identity) entries.insert(entries.begin(), {"identity.json", c.identity});
        const vorncom::PgmFile package(make("p" + std::to_string(n++) + ".finx", entries));
        EXPECT_EQ(package.autoClearsCal, c.autoClears);
        EXPECT_EQ(package.programsCalFile, c.programsCal);
        EXPECT_TRUE(package.firmware.empty() && package.loader.empty() && package.verify.empty());
        if (!c.identity) {
            EXPECT_TRUE(package.identity.empty());
        }
    }
}

TEST_F(FirmwarePackageTest, FailuresNameThePackageOrTheMissingImage) {
    std::ofstream(m_folder.path() / "plain.finx") << "not a zip archive";
    const vorn::String plain = vorn::fromFsPath(m_folder.path() / "plain.finx");
    EXPECT_EQ(failure(plain), "Failed to open PGM file " + vorn::toUtf8(plain));
    EXPECT_EQ(failure(vorn::fromFsPath(m_folder.path() / "absent.finx")).rfind("Failed to open PGM file", 0), 0u);

    const vorn::String noDescription = make("a.finx", {{"identity.json", "{}"}});
    EXPECT_EQ(failure(noDescription), "Failed to find firmware.json in PGM file " + vorn::toUtf8(noDescription));
    const vorn::String badJson = make("b.finx", {{"firmware.json", "{\"firmware\": ["}});
    const std::string parse = failure(badJson);
    EXPECT_EQ(parse.rfind("Failed to parse firmware.json in PGM file " + vorn::toUtf8(badJson) + "; ", 0), 0u) << parse;
    EXPECT_GT(parse.size(), ("Failed to parse firmware.json in PGM file " + vorn::toUtf8(badJson) + "; ").size());
    EXPECT_EQ(failure(make("c.finx", {{"firmware.json", R"({"firmware":[{"file":"x.bin"}]})"}})),
              "Failed to find file x.bin in PGM file");
    EXPECT_EQ(failure(make("d.finx", {{"firmware.json", R"({"loader":{"name":"no file"}})"}})),
              "Failed to find file  in PGM file");

    // A description that is there but cannot be extracted whole.
    // Letters in a scrambled order, so that the deflated data are long
    // enough to damage in the middle.
    std::string text = "{\"verify\": [], \"pad\": \"";
    for (uint32_t i = 0, x = 1; i < 3000; ++i, x = x * 1103515245u + 12345u) text += char('a' + (x >> 16) % 26);
    text += "\"}";
    const vorn::String damaged = make("e.finx", {{"firmware.json", text}});
    {
        std::fstream f(vorn::toUtf8(damaged), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(30 + 13 + 200);
        f.write("\x00\xFF\x00\xFF\x00\xFF", 6);
    }
    EXPECT_EQ(failure(damaged), "Failed to find firmware.json in PGM file " + vorn::toUtf8(damaged));
}

// A JSON number is taken by its whole part; one whose whole part does not
// fit 64 bits, or a negative one for an unsigned field, is an error of the
// package that names the field, never an undefined conversion or an
// exception of the JSON layer.
TEST_F(FirmwarePackageTest, NumbersOutOfRangeAreErrorsOfThePackage) {
    const struct {
        const char* description;
        const char* fault;  // null: the package opens
    } cases[] = {
        {R"({"firmware":[{"file":"a.bin","address":32768.75,"clear_size":-2.5}]})", nullptr},
        {R"({"firmware":[{"file":"a.bin","address":1e30}]})", "the number of \"address\" is out of range"},
        {R"({"firmware":[{"file":"a.bin","address":-1.5}]})", "the number of \"address\" is out of range"},
        {R"({"firmware":[{"file":"a.bin","clear_size":-1e19}]})", "the number of \"clear_size\" is out of range"},
        {R"({"firmware":[{"file":"a.bin","ignore":9.3e18}]})", "the number of \"ignore\" is out of range"},
        {R"({"loader":{"file":"a.bin","entry_point":1.8446744073709552e19}})",
         "the number of \"entry_point\" is out of range"},
        {R"({"verify":[{"name":"crc","verify_value":-1e300}]})", "the number of \"verify_value\" is out of range"},
        {R"({"properties":{"auto_clears_cal":1e20}})", "the number of \"auto_clears_cal\" is out of range"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const vorn::String path = make("n" + std::to_string(n++) + ".finx", {{"firmware.json", c.description}, {"a.bin", "x"}});
        if (!c.fault) {
            const vorncom::PgmFile package(path);
            ASSERT_EQ(package.firmware.size(), 1u);
            EXPECT_EQ(package.firmware[0].address, std::optional<uint64_t>(32768));
            EXPECT_EQ(package.firmware[0].clearSize, std::optional<int32_t>(-2));
            continue;
        }
        EXPECT_EQ(failure(path), "Failed to parse firmware.json in PGM file " + vorn::toUtf8(path) + "; " + c.fault);
    }
}

TEST(FirmwareEntryPatternTest, WildcardsAlternativesAndCase) {
    struct Case {
        const char* patterns;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"IMAGE.BIN", "image.bin", true}, {"*.bin", "a/b.BIN", true},   {"*.bin", "a.bin2", false},
        {"im?ge.bin", "image.bin", true}, {"im?ge.bin", "imge.bin", false}, {"x;y;image.*", "image.hex", true},
        {"", "", true},                   {"*", "", true},              {"a*b*c", "aXbYbc", true},
        {"a*b*c", "aXbY", false},         {"image.bin;", "other", false}, {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vorncom::matchesEntryPattern(c.patterns, c.name), c.match) << c.patterns << " / " << c.name;
}

TEST(FirmwareVersionTest, ParseCompareAndStrictForm) {
    vorncom::FirmwareVersion version;
    ASSERT_TRUE(vorncom::FirmwareVersion::tryParse("02X07", version));
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.letter, 'X');
    EXPECT_EQ(version.minor, 7);
    EXPECT_EQ(version.text(), "02X07");
    for (const char* bad : {"2X07", "02X070", "0AX07", "02X0A", ""})
        EXPECT_FALSE(vorncom::FirmwareVersion::tryParse(bad, version)) << bad;
    EXPECT_TRUE(vorncom::FirmwareVersion::isAtLeast("02S12", "02X12"));
    EXPECT_TRUE(vorncom::FirmwareVersion::isAtLeast("03A00", "02X99"));
    EXPECT_FALSE(vorncom::FirmwareVersion::isAtLeast("02X11", "02A12"));
    try {
        vorncom::FirmwareVersion::isAtLeast("2.0", "02X00");
        ADD_FAILURE() << "no exception";
    } catch (const vorncom::VornVersionParseException& e) {
        EXPECT_STREQ(e.what(), "Invalid version string");
    }
}

vorncom::FirmwareBinHeader headerOf(const std::string& bytes,
                                    const std::function<bool(const vorncom::EcuIdentity&)>& installed = {}) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    return vorncom::FirmwareBinHeader(data, data + bytes.size(), installed);
}

TEST(FirmwareBinHeaderTest, MarkerHeaderVersionCoProAndIdentity) {
    const auto plain = headerOf(std::string("\x01\x02VORN FW  ABC 02X00", 20) + std::string(1, '\0') + "junk");
    EXPECT_EQ(plain.headerText, "ABC 02X00");
    EXPECT_EQ(plain.versionText, "02X00");
    EXPECT_EQ(plain.version.major, 2);
    EXPECT_EQ(plain.version.letter, 'X');
    EXPECT_FALSE(plain.isCoPro);
    EXPECT_TRUE(plain.identity.empty());

    const auto shortHeader = headerOf("VORN FIRMWARE 02X");
    EXPECT_EQ(shortHeader.headerText, "02X");
    EXPECT_TRUE(shortHeader.versionText.empty());
    const auto noVersion = headerOf("VORN FW name ABCDE");
    EXPECT_TRUE(noVersion.versionText.empty());

    // At most 64 bytes after the marker, then trimmed.
    const auto longHeader = headerOf("VORN FW " + std::string(63, 'x') + "yyyy");
    EXPECT_EQ(longHeader.headerText, std::string(63, 'x'));

    // Both markers: the one that ends first; the co-processor word anywhere.
    const auto both = headerOf(std::string("..VORN FIRMWARE first 01A01\0 VORN FW second CoPro", 49));
    EXPECT_EQ(both.headerText, "first 01A01");
    EXPECT_TRUE(both.isCoPro);
    const auto shorterFirst = headerOf("VORN FWX VORN FIRMWARE");
    EXPECT_EQ(shorterFirst.headerText, "X VORN FIRMWARE");

    const std::string withIdentity =
        std::string("VORN FW  CP 01B02", 17) + std::string(1, '\0') + R"({"Name":"ENGINE01","Version":"01v00"})";
    const auto named = headerOf(withIdentity, [](const vorncom::EcuIdentity& id) { return id.name() == "ENGINE01"; });
    EXPECT_EQ(named.identity.name(), "ENGINE01");
    EXPECT_TRUE(named.hasInstalledDefinition);
    EXPECT_EQ(named.headerText, "ENGINE0101v00 (CP 01B02)");
    EXPECT_FALSE(headerOf(withIdentity).hasInstalledDefinition);

    // A "Name" key with no opening brace before it is no identity, so no
    // store is asked about it; a later object still counts.
    const auto everything = [](const vorncom::EcuIdentity&) { return true; };
    const auto braceless = headerOf(std::string("VORN FW\0\0\0! \"Name\":\"H", 21), everything);
    EXPECT_TRUE(braceless.identity.empty());
    EXPECT_FALSE(braceless.hasInstalledDefinition);
    const auto later = headerOf(R"(VORN FW A "Name": x {"Name":"LATER"})", everything);
    EXPECT_EQ(later.identity.name(), "LATER");
    EXPECT_TRUE(later.hasInstalledDefinition);

    const auto none = headerOf(R"(no marker {"Name":"X"} CoPro)");
    EXPECT_TRUE(none.headerText.empty());
    EXPECT_TRUE(none.identity.empty());
    EXPECT_FALSE(none.isCoPro);
}

}  // namespace

namespace {

using vorncom::testing_support::searchOneKeyAtATime;

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

// From every place of many short texts of braces, brackets, quotes,
// escapes and keys, the one-pass search finds the object that the search
// key by key finds.
TEST(IdentityObjectSearchTest, FindsWhatTheSearchKeyByKeyFinds) {
    static const char* const kPieces[] = {"{", "}", "[", "]", "\"", "\\", "\"Name\":", ":", "1", ",", "\"a\""};
    uint32_t seed = 12345;
    const auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const uint32_t pieces = 1 + random(24);
        for (uint32_t i = 0; i < pieces; ++i) text += kPieces[random(sizeof kPieces / sizeof kPieces[0])];
        const vorncom::IdentityObjectSearch search(bytesOf(text), bytesOf(text) + text.size());
        for (std::size_t from = 0; from < text.size(); ++from) {
            SCOPED_TRACE(testing::Message() << text << " from " << from);
            std::size_t start = 0, stop = 0, cursor = 0;
            const uint8_t *foundStart = nullptr, *foundStop = nullptr;
            const bool expected = searchOneKeyAtATime(text, from, start, stop);
            ASSERT_EQ(search.find(bytesOf(text) + from, cursor, foundStart, foundStop), expected);
            if (!expected) continue;
            EXPECT_EQ(std::size_t(foundStart - bytesOf(text)), start);
            EXPECT_EQ(std::size_t(foundStop - bytesOf(text)), stop);
        }
    }
}

// An object longer than an identity may be is none; one of that length is.
TEST(IdentityObjectSearchTest, AnObjectLongerThanTheBoundIsNoIdentity) {
    for (const std::size_t length : {vorncom::kMaxIdentityObjectBytes, vorncom::kMaxIdentityObjectBytes + 1}) {
        const std::string head = R"({"Name":"RX36","Pad":")";
        const std::string text = head + std::string(length - head.size() - 2, 'x') + "\"}";
        ASSERT_EQ(text.size(), length);
        vorncom::EcuIdentity identity;
        EXPECT_EQ(vorncom::findIdentityObject(bytesOf(text), bytesOf(text) + text.size(), identity),
                  length <= vorncom::kMaxIdentityObjectBytes)
            << length;
    }
}

// A megabyte made to hold many keys whose objects never end, nested, each
// in the others' strings, or all after one brace, is searched well within
// a second's work (the bound is for a loaded, checked build).
TEST(IdentityObjectSearchTest, CraftedMegabytesAreSearchedInOnePass) {
    const auto repeated = [](const std::string& head, const std::string& piece, const std::string& tail) {
        std::string text = head;
        while (text.size() < (1u << 20)) text += piece;
        return text + tail;
    };
    const struct {
        const char* what;
        std::string bytes;
        bool found;
    } cases[] = {
        {"nested keys", repeated("", R"({"Name":)", ""), false},
        {"keys inside each other's strings", repeated(R"({"a":")", R"({"Name":)", ""), false},
        {"escaped quotes between", repeated("", R"(\"{"Name":)", ""), false},
        {"keys after one brace", repeated("{", R"("Name":1,)", ""), false},
        {"the innermost of nested keys ends", repeated("", R"({"Name":)", R"("RX36"})"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto began = std::chrono::steady_clock::now();
        vorncom::EcuIdentity identity;
        EXPECT_EQ(vorncom::findIdentityObject(bytesOf(c.bytes), bytesOf(c.bytes) + c.bytes.size(), identity), c.found);
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_LT(took, std::chrono::seconds(10));
        if (c.found) {
            EXPECT_EQ(identity.name(), "RX36");
        }
    }
}
