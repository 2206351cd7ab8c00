// Folder and file names beyond ASCII through the installation layer, in the
// C locale the tests run in (where a wide path used to throw): entry paths
// below a folder, packages written from and extracted to such folders, the
// archive cache, loading by path, the search, file times and the installed
// file texts.

#include "app/base/install/DefinitionArchives.h"
#include "app/base/install/DefinitionLoading.h"
#include "app/base/install/DefinitionSearch.h"
#include "app/base/install/EntryNames.h"
#include "app/base/install/InstalledEcus.h"
#include "app/base/install/Package.h"

#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vorn::testing_support::TempFolderTest;
using vorncom::EcuIdentity;

// The program's text for a name written as UTF-8.
vorn::String T(const std::string& utf8) { return vorn::fromNativePath(utf8); }

std::string readBack(const vorn::String& path) {
    std::ifstream in(vorn::toFsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> vynBytes(const char* name, const char* version) {
    vorncom::Vyn vyn;
    vorncom::VynFileData data;
    vyn.setName(vorn::String(name));
    vyn.setVersion(vorn::String(version));
    return vorncom::writeVyn(vyn, data);
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A version 3 definition archive holding one unciphered definition entry.
void writeArchive(const fs::path& path, const EcuIdentity& identity, const std::string& entryName,
                  const std::vector<uint8_t>& content) {
    fs::create_directories(path.parent_path());
    vorn::TFileStream file(vorn::toStdWString(vorn::fromFsPath(path)),
                           vorn::StreamOpenMode::Create | vorn::StreamOpenMode::Read);
    vorncom::EcuDefArchiveWriter writer(file, identity, 3);
    vorncom::EcuDefArchiveEntry entry;
    entry.type = qvcore::kEntryDefinition;
    entry.name = entryName;
    vorn::TStdStringStream source;
    source.write(content.data(), static_cast<uint32_t>(content.size()));
    source.seek(0, 0);
    writer.addEntry(entry, source, std::string());
}

// A temporary folder, and its names as the program's texts.
class BeyondAscii : public TempFolderTest {
protected:
    vorn::String at(const std::string& name) const { return vorn::String(path(name)); }
};

const EcuIdentity kEngine = EcuIdentity::fromNameAndVersion(vorn::String("ENGINE01"), vorn::String("1.02"));

TEST(EntryPathsBeyondAscii, EveryCharacterOfFolderAndEntryIsKept) {
    const struct {
        const char* folder;
        const char* entry;
        const char* expected;
    } cases[] = {
        {"/home/hömé ü/Übung ø", "kalibrierung-é.ZolTune", "/home/hömé ü/Übung ø/kalibrierung-é.ZolTune"},
        {"/tmp/zweite-ß日本/", "cal\\café.fin", "/tmp/zweite-ß日本/cal/café.fin"},
        {"relativ ø", "a/../日本 space.vyn", "relativ ø/日本 space.vyn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(qvcore::entryPathBelow(T(c.folder), T(c.entry)), T(c.expected));
    }
}

using PackageBeyondAscii = BeyondAscii;

// The sources' folders and the package's own path may hold any character;
// entry names are stored in the archive's ANSI code page, so the names
// packed here keep to it.
TEST_F(PackageBeyondAscii, SourcesArePackedUnderTheirNamesAndExtractedBelowAFolderBeyondAscii) {
    fs::create_directories(m_dir / "Übung ø 日本");
    const struct {
        const char* source;
        const char* entry;
        const char* content;
    } cases[] = {
        {"Übung ø 日本/kalibrierung-é.ZolTune", "cal\\kalibrierung-é.ZolTune", "calibration é"},
        {"Übung ø 日本/café.fin", "fin\\café.fin", "firmware ø"},
        {"Übung ø 日本/zweite-ß ø.vyn", "vyn\\zweite-ß ø.vyn", "definition 日本"},
    };
    qvcore::Package package;
    for (const auto& c : cases) put(c.source, c.content);
    package.addCalibration(at(cases[0].source));
    package.addFirmware(at(cases[1].source));
    package.addDefinition(at(cases[2].source));
    package.create(at("Übung ø 日本/paket é 日本.zip"));
    ASSERT_TRUE(exists("Übung ø 日本/paket é 日本.zip"));

    qvcore::Package read;
    read.open(at("Übung ø 日本/paket é 日本.zip"));
    const std::vector<vorn::String> names = read.entryNames();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto found = std::find(names.begin(), names.end(), T(c.entry));
        ASSERT_NE(found, names.end());
        vorn::String written;
        EXPECT_FALSE(read.extractEntryBelow(static_cast<unsigned>(found - names.begin()), at("ziel ß/日本"), &written));
        const std::string relative = std::string(c.entry).replace(3, 1, "/");
        EXPECT_EQ(written, at("ziel ß/日本/" + relative));
        EXPECT_EQ(get("ziel ß/日本/" + relative), c.content);
    }
}

using ArchiveCacheBeyondAscii = BeyondAscii;

TEST_F(ArchiveCacheBeyondAscii, AnArchiveBeyondAsciiIsExtractedIntoACacheBeyondAsciiAndReused) {
    const EcuIdentity identity = EcuIdentity::fromPairs({{"Name", "M1"}, {"Version", "1.0"}, {"DefinitionType", "vyn"}});
    const std::vector<uint8_t> bytes = vynBytes("M1", "1.0");
    writeArchive(m_dir / "Übung ø" / "m1 é.ecudef", identity, "zweite-ß日本.vyn", bytes);

    const qvcore::ExtractedEntry first = qvcore::readArchiveDefinition(at("cache ø/日本"), at("Übung ø/m1 é.ecudef"), {});
    ASSERT_FALSE(first.path.isEmpty());
    const fs::path extracted = vorn::toFsPath(first.path);
    EXPECT_EQ(extracted.filename(), fs::path("zweite-ß日本.vyn"));
    EXPECT_EQ(extracted.parent_path().parent_path(), m_dir / "cache ø" / "日本");
    EXPECT_EQ(readBack(first.path), std::string(bytes.begin(), bytes.end()));
    // The copy in place is found again, under the same name.
    EXPECT_EQ(qvcore::readArchiveDefinition(at("cache ø/日本"), at("Übung ø/m1 é.ecudef"), {}).path, first.path);
}

class LoadingBeyondAscii : public BeyondAscii {
protected:
    LoadingBeyondAscii() {
        m_environment.set("HOME", (m_dir / "home").string());
        m_environment.set("XDG_DATA_HOME", (m_dir / "home/data").string());
        m_environment.set("XDG_CONFIG_HOME", (m_dir / "home/config").string());
        m_store = std::make_unique<vorncom::EcuInstallHandler>(at("defs"), at("user"));
        options.store = m_store.get();
        options.cacheFolder = at("cache é");
    }
    static EcuIdentity pathIdentity(const vorn::String& file) {
        EcuIdentity identity;
        identity.set("Path", file);
        return identity;
    }

    vorn::testing_support::ScopedEnvironment m_environment;
    std::unique_ptr<vorncom::EcuInstallHandler> m_store;
    qvcore::VynOpenOptions options;
};

TEST_F(LoadingBeyondAscii, ADefinitionNamedBeyondAsciiLoadsByItsPathPlainOrPacked) {
    writeBytes(m_dir / "Übung ø" / "zweite-ß日本.vyn", vynBytes("PLAIN", "1.0"));
    writeArchive(m_dir / "Übung ø" / "café 日本.ecudef",
                 EcuIdentity::fromPairs({{"Name", "PACKED"}, {"Version", "2.0"}, {"DefinitionType", "vyn"}}),
                 "kalibrierung-é.vyn", vynBytes("PACKED", "2.0"));
    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"Übung ø/zweite-ß日本.vyn", "PLAIN"}, {"Übung ø/café 日本.ecudef", "PACKED"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const qvcore::LoadedVyn loaded = qvcore::loadVynForIdentity(options, pathIdentity(at(c.file)));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded.vyn->name(), vorn::String(c.name));
    }
}

TEST(FileTimesBeyondAscii, AFileNamedBeyondAsciiHasItsTimeAndAMissingOneNone) {
    vorn::testing_support::TempFolder folder("zeit ø");
    fs::create_directories(folder.path() / "Übung ø");
    folder.put("Übung ø/kalibrierung-é.ZolTune", "x");
    EXPECT_NE(qvcore::fileTimeOf(vorn::fromFsPath(folder.path() / "Übung ø" / "kalibrierung-é.ZolTune")), 0u);
    EXPECT_EQ(qvcore::fileTimeOf(vorn::fromFsPath(folder.path() / "Übung ø" / "fehlt-日本.ZolTune")), 0u);
}

TEST(InstalledFileTextsBeyondAscii, TheOriginalNameElseTheInstalledNameWithoutItsSuffix) {
    vorncom::EcuInstallation record;
    const struct {
        const char* original;
        const char* installed;
        const char* expected;
    } cases[] = {
        {"/home/hömé ü/Übung ø/kalibrierung-é.ecudef", "/store/x-0f3a.ecudef", "kalibrierung-é.ecudef"},
        {"", "/store/日本/zweite-ß日本-0f3a9c.ecudef", "zweite-ß日本.ecudef"},
        {"", "/store/café ø.vyn", "café ø.vyn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        record.originalPath = T(c.original);
        EXPECT_EQ(qvcore::installedEcuFileText(record, T(c.installed)), T(c.expected));
    }
}

TEST(DefinitionSearchBeyondAscii, FindsDefinitionsInFoldersBeyondAsciiUnderTheirNames) {
    vorn::testing_support::TempFolder folder("suche");
    writeBytes(folder.path() / "Übung ø" / "zweite-ß日本.vyn", vynBytes("ENGINE01", "1.02"));
    writeBytes(folder.path() / "Übung ø" / "café 日本" / "kalibrierung-é.vyn", vynBytes("ENGINE01", "1.02"));
    qvcore::InstallEcuSearch search;
    std::vector<vorn::String> found, errors;
    std::optional<bool> result;
    search.matchFound.connect([&](vorn::String s) { found.push_back(s); });
    search.error.connect([&](vorn::String s) { errors.push_back(s); });
    search.finished.connect([&](bool ok) { result = ok; });
    search.start(vorn::fromFsPath(folder.path() / "Übung ø"), kEngine, true);
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return result.has_value(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(errors.empty());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<vorn::String>{vorn::fromFsPath(folder.path() / "Übung ø" / "café 日本" / "kalibrierung-é.vyn"),
                                                vorn::fromFsPath(folder.path() / "Übung ø" / "zweite-ß日本.vyn")}));
    // A result made from a found path reads the file and its time.
    const qvcore::VynSearchResult result0(found.front());
    EXPECT_EQ(result0.installed.identity.name(), "ENGINE01");
    EXPECT_NE(result0.modified, 0u);
}

}  // namespace
