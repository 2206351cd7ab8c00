#include "ecu/definition/files/FirmwareIdentity.h"

#include "ecu/definition/files/tests/SortedCandidateChoice.h"

#include "framework/testsupport/ZipFixture.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <unordered_set>
#include <vector>
#include <string>

namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(FirmwareIdentityTest, EmbeddedObjects) {
    vorncom::EcuIdentity identity;
    const std::string a = std::string("\x01\x02junk", 6) + "{\"Name\":\"ABC\",\"Version\":\"1.00\"}tail";
    ASSERT_TRUE(vorncom::findIdentityObject(bytes(a), bytes(a) + a.size(), identity));
    EXPECT_EQ(identity.name(), "ABC");
    EXPECT_EQ(identity.version(), "1.00");
    // Back to the nearest brace: the enclosing-looking object is taken.
    const std::string b = "{\"Other\":1} \"Name\":\"X\"";
    ASSERT_TRUE(vorncom::findIdentityObject(bytes(b), bytes(b) + b.size(), identity));
    EXPECT_FALSE(identity.has("Name"));
    const std::string c = "{\"Name\":\"cut";
    EXPECT_FALSE(vorncom::findIdentityObject(bytes(c), bytes(c) + c.size(), identity));
}

TEST(FirmwareIdentityTest, ScanWindows) {
    const std::string one = std::string("\x00", 1) + "ABCDEFGH12.34" + std::string("\x00", 1);
    const auto found = vorncom::scanIdentityTexts(bytes(one), bytes(one) + one.size());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "ABCDEFGH12.34");
    EXPECT_EQ(found[0].offset, 1);
    const std::string none = "ABCDEFGHV1.XY";
    EXPECT_TRUE(vorncom::scanIdentityTexts(bytes(none), bytes(none) + none.size()).empty());
    const std::string fifteen = "ABCDEFGH12.3456";
    EXPECT_EQ(vorncom::scanIdentityTexts(bytes(fifteen), bytes(fifteen) + fifteen.size()).size(), 3u);
}

TEST(FirmwareIdentityTest, FilesByOffsetScanAndHeader) {
    vorn::testing_support::TempFolder folder;
    std::string image(0x600, '\0');
    image.replace(0x200, 13, "ABCDEFGH12.34");
    image.replace(0x400, 13, "ZZZZZZZZ01.00");
    std::ofstream(folder.path() / "image.FIN", std::ios::binary) << image;
    const vorn::String path = vorn::fromFsPath(folder.path() / "image.FIN");
    vorncom::EcuIdentity identity;
    auto abc = [](const vorncom::EcuIdentity& id) { return id.name() == "ABCDEFGH" && id.version() == "12.34"; };
    EXPECT_TRUE(vorncom::readFirmwareIdentity(path, &identity, abc));
    EXPECT_EQ(identity.name(), "ABCDEFGH");
    // Nothing installed: the scan's nearest candidate, and false.
    EXPECT_FALSE(vorncom::readFirmwareIdentity(path, &identity, [](const vorncom::EcuIdentity&) { return false; }));
    EXPECT_FALSE(identity.name().empty());

    std::ofstream(folder.path() / "def.vyn", std::ios::binary) << "VORN INI File...";
    EXPECT_TRUE(vorncom::isDefinitionFile(vorn::fromFsPath(folder.path() / "def.vyn")));
    EXPECT_FALSE(vorncom::isDefinitionFile(path));
    EXPECT_THROW(vorncom::isDefinitionFile(vorn::fromFsPath(folder.path() / "absent")), vorn::Exception);
}

// A file of a megabyte of digits holds an identity text at every byte:
// every one is ranked, each distinct text asked about once, and the answer
// stays that of the texts as found.
TEST(FirmwareIdentityTest, AMegabyteOfIdentityTextsIsRankedInBoundedWork) {
    vorn::testing_support::TempFolder folder;
    std::string image;
    for (uint32_t i = 0; image.size() < (1u << 20); ++i) image += std::to_string(i * 2654435761u);
    std::ofstream(folder.path() / "digits.fin", std::ios::binary) << image;
    const vorn::String path = vorn::fromFsPath(folder.path() / "digits.fin");
    std::size_t questions = 0;
    const auto began = std::chrono::steady_clock::now();
    vorncom::EcuIdentity identity;
    EXPECT_FALSE(vorncom::readFirmwareIdentity(path, &identity, [&](const vorncom::EcuIdentity&) {
        ++questions;
        return false;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    const auto candidates = vorncom::scanIdentityTexts(bytes(image), bytes(image) + image.size());
    EXPECT_EQ(candidates.size(), image.size() - 12) << "every text found";
    std::unordered_set<std::string> distinct;
    distinct.reserve(candidates.size());
    for (const auto& c : candidates) distinct.insert(c.text);
    // The standard offsets first, each distinct text, then the chosen one once more.
    EXPECT_LE(questions, vorncom::standardOffsets.size() + distinct.size() + 1);
    EXPECT_FALSE(identity.name().empty()) << "the text most like the file's name";
}

// A file's identity as the rule reads it: an installed text at a standard
// offset, else the choice among the texts the scan finds.
struct Expected {
    std::string text;
    bool installed = false;
};
Expected expectedIdentity(const std::string& image, const vorn::String& path, const std::set<std::string>& installed) {
    for (const int32_t offset : vorncom::standardOffsets)
        if (image.size() >= static_cast<std::size_t>(offset) + 13 && installed.count(image.substr(offset, 13)))
            return {image.substr(offset, 13), true};
    const auto chosen = vorncom::testing_support::sortedChoice(
        vorncom::scanIdentityTexts(bytes(image), bytes(image) + image.size()), path,
        [&](const std::string& text) { return installed.count(text) > 0; });
    if (!chosen) return {};
    return {chosen->text, installed.count(chosen->text) > 0};
}

// The identity a file's texts give is the one the rule gives, for files of
// ties, near matches, repeats, standard offsets and none at all.
TEST(FirmwareIdentityTest, TheTextsOfAFileAreChosenAsTheRuleSays) {
    vorn::testing_support::TempFolder folder;
    std::mt19937 random(5);
    std::string noisy;
    for (int i = 0; i < 60000; ++i) {
        const int pick = random() % 10;
        noisy += pick < 7 ? static_cast<char>('0' + random() % 10) : pick < 9 ? static_cast<char>('A' + random() % 26) : '\0';
    }
    const auto noisyTexts = vorncom::scanIdentityTexts(bytes(noisy), bytes(noisy) + noisy.size());
    ASSERT_GT(noisyTexts.size(), 100u);
    std::string offsets(0x5100, '\x01');
    offsets.replace(0x200, 13, "RX36XXXX03.11");
    offsets.replace(0x5000, 13, "RX36XXXX03.10");
    offsets.replace(0x3000, 13, "RX36XXXX03.10");
    const struct {
        const char* what;
        std::string name;
        std::string image;
        std::set<std::string> installed;
        bool installedChosen = false;
    } cases[] = {
        {"empty", "empty.fin", "", {}},
        {"no text", "none.fin", std::string(4000, '\x01'), {}},
        {"one text", "one.fin", "\x01RX36XXXX03.10\x01", {}},
        {"a run of one digit", "zeros.fin", std::string(100000, '0'), {"0000000000000"}, true},
        {"ties", "ab.fin", "ZZ00000000.00\x01" "AZ00000000.00\x01MZ00000000.00\x01" "AZ00000000.00", {}},
        {"near matches", "RX36 3.10.fin", "RX36XXXX03.10\x01RX36 XXX03.10\x01RX36    03.10\x01rx36    03.10", {}},
        {"near matches, the far one installed", "RX36 3.10.fin",
         "\x01RX36XXXX03.10\x01RX36 XXX03.10\x01RX36    03.10\x01QQQQQQQQ99.99", {"QQQQQQQQ99.99"}, true},
        {"the nearest at offset 0, a far one installed", "RX36 3.10.fin",
         "RX36    03.10\x01RX36 XXX03.10\x01RX36XXXX03.10\x01QQQQQQQQ99.99", {"QQQQQQQQ99.99"}},
        {"noise", "RX36 3.10.fin", noisy, {}},
        {"noise, some installed", "RX36 3.10.fin", noisy, {noisyTexts[10].text, noisyTexts[noisyTexts.size() - 10].text}, true},
        {"standard offsets", "RX36XXXX03.10.fin", offsets, {"RX36XXXX03.10"}, true},
        {"standard offsets, none installed", "RX36XXXX03.10.fin", offsets, {}},
    };
    for (const auto& c : cases) {
        const auto file = folder.path() / c.name;
        std::ofstream(file, std::ios::binary) << c.image;
        const vorn::String path = vorn::fromFsPath(file);
        const Expected expected = expectedIdentity(c.image, path, c.installed);
        vorncom::EcuIdentity identity;
        const bool installed = vorncom::readFirmwareIdentity(path, &identity, [&](const vorncom::EcuIdentity& id) {
            return c.installed.count(id.name() + id.version()) > 0;
        });
        EXPECT_EQ(installed, expected.installed) << c.what;
        EXPECT_EQ(expected.installed, c.installedChosen) << c.what << ": the case as meant";
        EXPECT_EQ(identity.name() + identity.version(), expected.text) << c.what;
    }
}

// The scan tells how far it is a megabyte apart, and a stop asked for ends
// it with IdentificationStopped.
TEST(FirmwareIdentityTest, TheScanTellsItsProgressAndStopsWhenAsked) {
    vorn::testing_support::TempFolder folder;
    const std::string image(3u << 20, '7');
    std::ofstream(folder.path() / "sevens.fin", std::ios::binary) << image;
    const vorn::String path = vorn::fromFsPath(folder.path() / "sevens.fin");
    const auto none = [](const vorncom::EcuIdentity&) { return false; };
    std::vector<double> told;
    vorncom::FirmwareFileInfo info;
    vorncom::identifyFirmwareFile(path, info, none, [&](double share) {
        told.push_back(share);
        return true;
    });
    EXPECT_EQ(told, (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3}));
    EXPECT_EQ(info.identity.name(), "77777777");
    told.clear();
    EXPECT_THROW(vorncom::identifyFirmwareFile(path, info, none,
                                               [&](double share) {
                                                   told.push_back(share);
                                                   return share < 0.5;
                                               }),
                 vorncom::IdentificationStopped);
    EXPECT_EQ(told.size(), 3u) << "no further once stopped";
}

// An installed identity is chosen wherever it stands among the texts found,
// also after thousands of others.
TEST(FirmwareIdentityTest, AnInstalledIdentityAfterThousandsOfTextsIsChosen) {
    vorn::testing_support::TempFolder folder;
    for (const int before : {0, 4000, 4100, 9000}) {
        std::string image;
        for (int i = 0; i < before; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "ZQ%06d01.00", i);
            image += std::string(text, 13) + '\0';
        }
        image += std::string("RX36XXXX03.10") + '\0';
        const auto file = folder.path() / ("texts" + std::to_string(before) + ".fin");
        std::ofstream(file, std::ios::binary) << image;
        vorncom::EcuIdentity identity;
        EXPECT_TRUE(vorncom::readFirmwareIdentity(vorn::fromFsPath(file), &identity,
                                                  [](const vorncom::EcuIdentity& id) {
                                                      return id.name() == "RX36XXXX" && id.version() == "03.10";
                                                  }))
            << before;
        EXPECT_EQ(identity.name(), "RX36XXXX") << before;
        EXPECT_EQ(identity.version(), "03.10") << before;
    }
}

}  // namespace

namespace {

class FirmwareSummaryTest : public ::testing::Test {
protected:
    vorn::String put(const std::string& name, const std::string& bytes) {
        std::ofstream(m_folder.path() / name, std::ios::binary) << bytes;
        return vorn::fromFsPath(m_folder.path() / name);
    }
    vorn::String zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        EXPECT_TRUE(vorn::testing_support::writeZip(m_folder.path() / name, entries));
        return vorn::fromFsPath(m_folder.path() / name);
    }
    vorn::testing_support::TempFolder m_folder;
    std::function<bool(const vorncom::EcuIdentity&)> m_installed = [](const vorncom::EcuIdentity& id) {
        return id.name() == "ENGINE01";
    };
};

TEST_F(FirmwareSummaryTest, PackagesByTheirIdentityAndFlags) {
    const vorn::String package =
        zip("engine.FINX", {{"identity.json", R"({"Name":"ENGINE01","Version":"02X03"})"},
                            {"firmware.json", R"({"properties":{"programs_cal_file":true},
                                                  "firmware":[{"file":"main.bin"}]})"},
                            {"main.bin", "image"}});
    vorncom::FirmwareFileInfo info;
    vorncom::identifyFirmwareFile(package, info, m_installed);
    EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::Package);
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.hasIdentity);
    EXPECT_TRUE(info.definitionInstalled);
    EXPECT_FALSE(info.packageFlag);
    EXPECT_TRUE(info.programsCalFile);
    EXPECT_FALSE(info.autoClearsCal);
    EXPECT_EQ(info.identity.name(), "ENGINE01");
    EXPECT_EQ(info.displayName, vorn::String("ENGINE0102X03"));
    EXPECT_EQ(info.versionText, vorn::String("02X03"));
    EXPECT_EQ(info.version.major, 2);
    EXPECT_EQ(info.version.minor, 3);
    EXPECT_EQ(info.path, package);

    vorncom::EcuIdentity identity;
    EXPECT_TRUE(vorncom::readFirmwareIdentity(package, &identity, m_installed));
    EXPECT_EQ(identity.name(), "ENGINE01");
    EXPECT_FALSE(vorncom::readFirmwareIdentity(package, &identity, [](const vorncom::EcuIdentity&) { return false; }));

    // An image the description names but the archive lacks: not valid, and
    // no identity; neither call throws.
    const vorn::String broken = zip("broken.finx", {{"identity.json", R"({"Name":"ENGINE01"})"},
                                                    {"firmware.json", R"({"firmware":[{"file":"gone.bin"}]})"}});
    vorncom::identifyFirmwareFile(broken, info, m_installed);
    EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::Package);
    EXPECT_FALSE(info.valid);
    EXPECT_FALSE(info.definitionInstalled);
    EXPECT_TRUE(info.identity.empty());
    EXPECT_FALSE(vorncom::readFirmwareIdentity(broken, &identity, m_installed));
    const vorn::String notZip = put("plain.finx", "plain text");
    vorncom::identifyFirmwareFile(notZip, info, m_installed);
    EXPECT_FALSE(info.valid);
}

TEST_F(FirmwareSummaryTest, ImagesIdentityFilesAndOtherFiles) {
    vorncom::FirmwareFileInfo info;
    const std::string header = std::string("VORN FW CoPro 01A02", 19) + std::string(1, '\0');
    vorncom::identifyFirmwareFile(put("co.bin", header + R"({"Name":"ENGINE01","Version":"01v00"})"), info,
                                  m_installed);
    EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::RawImage);
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.hasIdentity);
    EXPECT_TRUE(info.definitionInstalled);
    EXPECT_TRUE(info.packageFlag);
    EXPECT_EQ(info.displayName, vorn::String("ENGINE0101v00 (CoPro 01A02)"));
    EXPECT_EQ(info.versionText, vorn::String("01A02"));

    vorncom::identifyFirmwareFile(put("blank.bin", "no marker here"), info, m_installed);
    EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::RawImage);
    EXPECT_FALSE(info.valid);
    EXPECT_FALSE(info.hasIdentity);

    std::string image(0x300, '\0');
    image.replace(0x200, 13, "ENGINE0102X04");
    vorncom::identifyFirmwareFile(put("main.Fin", image), info, m_installed);
    EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::IdentityFile);
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.definitionInstalled);
    EXPECT_EQ(info.versionText, vorn::String("02X04"));
    EXPECT_EQ(info.version.letter, 'X');

    vorncom::identifyFirmwareFile(put("def.fin", "VORN INI File rest"), info, m_installed);
    EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::Unknown);
    EXPECT_FALSE(info.valid);
    vorncom::identifyFirmwareFile(put("notes.txt", "ENGINE0102X04"), info, m_installed);
    EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::Unknown);
    EXPECT_FALSE(info.valid);
    EXPECT_THROW(vorncom::identifyFirmwareFile(vorn::fromFsPath(m_folder.path() / "absent.fin"), info),
                 vorn::Exception);
}

}  // namespace
