#include "ecu/definition/files/EcuInstall.h"

#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/FileHash.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/FirmwareIdentity.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/Eventually.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

namespace {

using vorn::testing_support::eventually;

namespace fs = std::filesystem;
using vorncom::EcuIdentity;
using vorncom::EcuInstallation;
using vorncom::EcuInstallHandler;

std::string vynBytes(const char* name, const char* version, int extra = 0) {
    vorncom::Vyn vyn;
    vorncom::VynFileData data;
    vyn.setName(vorn::String(name));
    vyn.setVersion(vorn::String(version));
    data.keptText = vorn::String(std::to_wstring(extra));
    const auto bytes = vorncom::writeVyn(vyn, data);
    return std::string(bytes.begin(), bytes.end());
}

class EcuInstallTest : public ::testing::Test {
protected:
    vorn::String dir(const char* name) const { return vorn::fromFsPath(m_folder.path() / name); }
    vorn::String write(const std::string& relative, const std::string& bytes) const {
        const fs::path path = m_folder.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return vorn::fromFsPath(path);
    }
    std::unique_ptr<EcuInstallHandler> makeHandler() const {
        return std::make_unique<EcuInstallHandler>(dir("defs"), dir("user"));
    }
    std::string manifestText() const {
        std::ifstream in(m_folder.path() / "user" / "ecu_installations.xml", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Digits with one installed text ranked against the store; the seconds,
    // none when the program's store was made before (by another test of
    // the same run: CTest runs each of these alone).
    std::optional<double> rankDigitsAgainstTheStore(std::size_t size);
    vorn::testing_support::TempFolder m_folder;
};

TEST_F(EcuInstallTest, InstallFindReinstallAndRemove) {
    auto handler = makeHandler();
    EXPECT_TRUE(fs::exists(m_folder.path() / "user" / "ecu_installations.xml"));
    int changes = 0;
    handler->changed.connect([&](EcuInstallHandler*) { ++changes; });

    const vorn::String source = write("outside/engine.vyn", vynBytes("ENGINE01", "1.02"));
    const std::string digest = vorncom::fileSha1Hex(source);
    handler->installFile(source);
    EXPECT_EQ(changes, 1);

    EcuInstallation found;
    ASSERT_TRUE(handler->findByIdentity(EcuIdentity::fromNameAndVersion("ENGINE01", "1.02"), &found));
    EXPECT_EQ(vorn::toUtf8(found.fileName), "engine-" + digest + ".ecudef");
    EXPECT_TRUE(fs::exists(m_folder.path() / "defs" / vorn::toUtf8(found.fileName)));
    EXPECT_EQ(found.identity.text("FileSha1").value_or(""), digest);
    EXPECT_EQ(vorncom::EcuDefArchiveReader::readArchiveIdentity(handler->absolutePath(found)).name(), "ENGINE01");
    EXPECT_TRUE(handler->isInstalledFile(handler->absolutePath(found)));

    // A second process sees the manifest the first wrote.
    auto other = makeHandler();
    EXPECT_TRUE(other->findByNameAndVersion("ENGINE01", "1.02"));

    // The same file again, skipping: nothing changes.
    EcuInstallation again;
    again.originalPath = source;
    handler->install({&again, true, {}});
    EXPECT_TRUE(again.installed);
    EXPECT_EQ(changes, 1);

    // New contents under the same identity replace the installation.
    const vorn::String changedSource = write("outside/engine2.vyn", vynBytes("ENGINE01", "1.02", 7));
    handler->installFile(changedSource);
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(other->findByIdentity(EcuIdentity::fromNameAndVersion("ENGINE01", "1.02"), &found));
    EXPECT_EQ(found.identity.text("FileSha1").value_or(""), vorncom::fileSha1Hex(changedSource));

    handler->uninstall(found);
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(other->findByIdentity(EcuIdentity::fromNameAndVersion("ENGINE01", "1.02")));
    EXPECT_EQ(manifestText().find("ENGINE01"), std::string::npos);
}

// The lists show an installation's modified time as a date: it is in the
// program's file-time units, so a file written just now reads as today.
TEST_F(EcuInstallTest, AnInstallationsFileTimeIsTheTimeItsFileWasWritten) {
    auto handler = makeHandler();
    const uint64_t before = vorn::nowFileTime();
    handler->installFile(write("outside/engine.vyn", vynBytes("ENGINE01", "1.02")));
    auto other = makeHandler();  // reads the manifest afresh
    EcuInstallation found;
    ASSERT_TRUE(other->findByIdentity(EcuIdentity::fromNameAndVersion("ENGINE01", "1.02"), &found));
    const uint64_t minute = 60ull * 10'000'000ull;
    EXPECT_GE(found.fileTime + minute, before);
    EXPECT_LE(found.fileTime, vorn::nowFileTime() + minute);
    EXPECT_EQ(found.fileTime, vorn::lastWriteTime(other->absolutePath(found)));
}

TEST_F(EcuInstallTest, MismatchRefusalAndInvalidFilesLeaveTheManifestAlone) {
    auto handler = makeHandler();
    const std::string before = manifestText();
    const vorn::String source = write("outside/engine.vyn", vynBytes("ENGINE01", "1.02"));

    EcuInstallation expected;
    expected.originalPath = source;
    expected.identity = EcuIdentity::fromNameAndVersion("OTHER001", "1.00");
    EXPECT_THROW(handler->install({&expected, false, {}}), vorncom::SetupFailure);

    EXPECT_THROW(handler->installFile(dir("missing.vyn")), vorncom::SetupFailure);
    const vorn::String broken = write("outside/broken.vyn", "not a definition");
    EXPECT_THROW(handler->installFile(broken), vorncom::SetupFailure);

    // Refused overwrite of an existing destination.
    handler->setCompressOnInstall(false);
    const std::string digest = vorncom::fileSha1Hex(source);
    write("defs/engine-" + digest + ".vyn", "old");
    EcuInstallation record;
    record.originalPath = source;
    handler->install({&record, false, [](const vorn::String&) { return false; }});
    EXPECT_EQ(manifestText(), before);
    std::ifstream in(m_folder.path() / "defs" / ("engine-" + digest + ".vyn"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(EcuInstallTest, FileInTheDefinitionsFolderIsRecordedInPlace) {
    auto handler = makeHandler();
    handler->setCompressOnInstall(false);
    const vorn::String source = write("defs/engine.vyn", vynBytes("ENGINE01", "1.02"));
    handler->installFile(source);
    EcuInstallation found;
    ASSERT_TRUE(handler->findByNameAndVersion("ENGINE01", "1.02", &found));
    EXPECT_EQ(vorn::toUtf8(found.fileName), "engine.vyn");
    EXPECT_EQ(fs::directory_iterator(m_folder.path() / "defs") == fs::directory_iterator(), false);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path() / "defs"), fs::directory_iterator()), 1);
}

TEST_F(EcuInstallTest, LegacyEntriesAliasesAndCorruptManifests) {
    fs::create_directories(m_folder.path() / "user");
    write("user/ecu_installations.xml",
          "<installations revision=\"00112233445566778899AABBCCDDEEFF\">"
          "<ecu name=\" SPACED \" version=\"2.00\" filename=\"spaced.vyn\" origpath=\"/old/spaced.vyn\"/>"
          "</installations>");
    auto handler = makeHandler();
    EcuInstallation found;
    ASSERT_TRUE(handler->findByNameAndVersion("SPACED", "2.00", &found));
    EXPECT_EQ(found.identity.text("DefinitionType").value_or(""), "vyn");
    EXPECT_EQ(found.identity.text("OriginalPath").value_or(""), "/old/spaced.vyn");
    EXPECT_EQ(vorn::toUtf8(found.originalPath), "/old/spaced.vyn");
    EXPECT_TRUE(found.checkUpdates);

    for (const char* revision : {"00112233445566778899AABBCCDDEEF", "00112233445566778899AABBCCDDEEFF0"}) {
        write("user/ecu_installations.xml",
              std::string("<installations revision=\"") + revision + "\"/>");
        try {
            handler->findByNameAndVersion("SPACED", "2.00");
            ADD_FAILURE() << "corrupt manifest accepted";
        } catch (const vorncom::SetupFailure& e) {
            EXPECT_EQ(vorn::toUtf8(e.message()), "Corrupted ECU Installation Manifest");
        }
        EXPECT_TRUE(fs::exists(m_folder.path() / "user" / "ecu_installations.xml.corrupted"));
        // The next lookup starts again with an empty manifest.
        EXPECT_FALSE(handler->findByNameAndVersion("SPACED", "2.00"));
    }
}

// Another process commits between this one's reads: both changes survive.
TEST_F(EcuInstallTest, ConcurrentStoresKeepEachOthersChanges) {
    auto first = makeHandler();
    auto second = makeHandler();
    first->installFile(write("a/one.vyn", vynBytes("ENGINE01", "1.00")));
    second->installFile(write("b/two.vyn", vynBytes("ENGINE02", "2.00")));
    auto third = makeHandler();
    EXPECT_TRUE(third->findByNameAndVersion("ENGINE01", "1.00"));
    EXPECT_TRUE(third->findByNameAndVersion("ENGINE02", "2.00"));
}

}  // namespace

namespace {

// The watcher installs a file copied into the definitions folder and
// uninstalls it when it is deleted; installations whose files are gone are
// removed when it starts.
TEST_F(EcuInstallTest, WatcherInstallsCopiedFilesAndForgetsDeletedOnes) {
    auto handler = makeHandler();
    handler->installFile(write("outside/gone.vyn", vynBytes("GONE0001", "1.00")));
    EcuInstallation gone;
    ASSERT_TRUE(handler->findByNameAndVersion("GONE0001", "1.00", &gone));
    fs::remove(vorn::toUtf8(handler->absolutePath(gone)));

    handler->setCompressOnInstall(false);
    handler->startAutoInstall();
    handler->startAutoInstall();
    EXPECT_TRUE(handler->isAutoInstallRunning());
    EXPECT_TRUE(eventually([&] { return !handler->findByNameAndVersion("GONE0001", "1.00"); }));

    const vorn::String copied = write("defs/new.vyn", vynBytes("NEWECU01", "3.00"));
    EXPECT_TRUE(eventually([&] { return handler->findByNameAndVersion("NEWECU01", "3.00"); }));
    fs::remove(vorn::toUtf8(copied));
    EXPECT_TRUE(eventually([&] { return !handler->findByNameAndVersion("NEWECU01", "3.00"); }));
    handler.reset();  // stops the thread
}

#if CALVIX_FAULT_INJECTION
// A deleted file whose uninstall fails (the manifest cannot be written)
// stays installed, and the scan after the next change in the folder
// uninstalls it once it can.
TEST_F(EcuInstallTest, WatcherTriesAFailedUninstallAgain) {
    auto handler = makeHandler();
    handler->setCompressOnInstall(false);
    handler->startAutoInstall();
    const vorn::String copied = write("defs/retry.vyn", vynBytes("RETRY001", "1.00"));
    ASSERT_TRUE(eventually([&] { return handler->findByNameAndVersion("RETRY001", "1.00"); }));
    {
        vorn::platform::ScopedFileFault unwritable(vorn::platform::FileCall::Fsync, 1, EIO, true);
        fs::remove(vorn::toUtf8(copied));
        ASSERT_TRUE(eventually([&] { return unwritable.fired(); }));
        EXPECT_TRUE(handler->findByNameAndVersion("RETRY001", "1.00"));
    }
    write("defs/next.vyn", vynBytes("NEXT0001", "1.00"));
    ASSERT_TRUE(eventually([&] { return handler->findByNameAndVersion("NEXT0001", "1.00"); }));
    EXPECT_TRUE(eventually([&] { return !handler->findByNameAndVersion("RETRY001", "1.00"); }));
    handler.reset();
}
#endif

}  // namespace

namespace {

TEST_F(EcuInstallTest, A2lFilesAreIdentifiedAndMatched) {
    const vorn::String good = write("outside/engine.a2l",
                                    "/begin PROJECT P_ENG \"\" /begin MODULE ENG \"\" /begin MOD_PAR \"\" ECU \"ENGINE\" "
                                    "EPK \"EPK-1\" /end MOD_PAR /end MODULE /end PROJECT");
    const EcuIdentity identity = vorncom::readIdentityFromFile(good);
    EXPECT_EQ(identity.name(), "ENGINE");
    EXPECT_TRUE(identity.isA2l());
    EXPECT_EQ(identity.text("EPK").value_or(""), "EPK-1");
    EXPECT_EQ(identity.text("FileSha1").value_or(""), vorncom::fileSha1Hex(good));
    EXPECT_TRUE(vorncom::fileMatchesIdentity(good, identity));
    EXPECT_FALSE(vorncom::fileMatchesIdentity(good, EcuIdentity::fromPairs({{"EPK", "other"}})));

    const vorn::String bad = write("outside/bad.a2l", "/begin MODULE m \"\" /end PROJECT");
    const EcuIdentity failed = vorncom::readIdentityFromFile(bad);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.text("Error").value_or(""), "End of block mismatch");

    auto handler = makeHandler();
    handler->installFile(good);
    EXPECT_TRUE(handler->findByIdentity(identity));
}

}  // namespace

namespace {

const char* kEngineA2l =
    "/begin PROJECT P_ENG \"\" /begin MODULE ENG \"\" /begin MOD_PAR \"\" ECU \"ENGINE\" "
    "EPK \"EPK-1\" /end MOD_PAR /end MODULE /end PROJECT";

// The text in UTF-16 or UTF-32 of either byte order, with its mark.
std::string wideBytes(const std::string& ascii, int width, bool bigEndian) {
    std::string out;
    auto unit = [&](uint32_t value) {
        for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(value >> (8 * (bigEndian ? width - 1 - i : i))));
    };
    unit(0xFEFF);
    for (unsigned char c : ascii) unit(c);
    return out;
}

TEST_F(EcuInstallTest, WideA2lFilesAreMatchedByTheirText) {
    for (int width : {2, 4})
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (bigEndian ? " BE" : " LE"));
            const vorn::String wide = write("outside/wide.a2l", wideBytes(kEngineA2l, width, bigEndian));
            EcuIdentity identity = vorncom::readIdentityFromFile(wide);
            EXPECT_EQ(identity.name(), "ENGINE");
            // Without the file name the quick look must find "EPK-1" in the
            // decoded text; the raw bytes hold it only with zeros between.
            identity.remove("FileName");
            EXPECT_TRUE(vorncom::fileMatchesIdentity(wide, identity));
            identity.set("EPK", std::string("EPK-2"));
            identity.set("ProjectName", std::string("absent"));
            identity.set("ECU", std::string("absent"));
            EXPECT_FALSE(vorncom::fileMatchesIdentity(wide, identity));
        }
    const vorn::String markOnly = write("outside/mark.a2l", std::string("\xFF\xFE\x00\x00", 4));
    try {
        vorncom::fileMatchesIdentity(markOnly, EcuIdentity::fromPairs({{"EPK", "EPK-1"}}));
        ADD_FAILURE() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "Failed to read file");
    }
}

TEST_F(EcuInstallTest, PackingWritesAnArchiveWithTheSourcesIdentity) {
    const vorn::String a2l = write("outside/engine.a2l", kEngineA2l);
    const vorn::String packed = dir("out.ZolEcudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(a2l, packed));
    const EcuIdentity identity = vorncom::EcuDefArchiveReader::readArchiveIdentity(packed);
    EXPECT_EQ(identity.name(), "ENGINE");
    EXPECT_EQ(identity.text("FileSha1").value_or(""), vorncom::fileSha1Hex(a2l));
    EXPECT_FALSE(identity.has("Path"));
    {
        vorn::TFileStream archive(vorn::toStdWString(packed), vorn::StreamOpenMode::Read);
        vorncom::EcuDefArchiveReader reader(archive, true);
        vorn::TStdStringStream content;
        ASSERT_TRUE(reader.readEntry(0, content, std::string()));
        EXPECT_EQ(content.str(), kEngineA2l);
    }

    // An existing destination is left alone.
    const auto before = fs::file_size(vorn::toFsPath(packed));
    EXPECT_FALSE(vorncom::packEcuDefinition(write("outside/other.a2l", kEngineA2l), packed));
    EXPECT_EQ(fs::file_size(vorn::toFsPath(packed)), before);

    // A file the A2L reader rejects is packed without an identity.
    const vorn::String bad = dir("bad.ecudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(write("outside/bad.a2l", "/begin MODULE m \"\" /end PROJECT"), bad));
    EXPECT_TRUE(vorncom::EcuDefArchiveReader::readArchiveIdentity(bad).empty());

    const vorn::String vyn = dir("vyn.ecudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(write("outside/engine.vyn", vynBytes("ENGINE01", "1.02")), vyn));
    EXPECT_EQ(vorncom::EcuDefArchiveReader::readArchiveIdentity(vyn).name(), "ENGINE01");

    const vorn::String none = dir("none.ecudef");
    EXPECT_ANY_THROW(vorncom::packEcuDefinition(dir("outside/absent.vyn"), none));
    EXPECT_FALSE(fs::exists(vorn::toFsPath(none)));
}

}  // namespace

namespace {

// A manifest of many installations written as the store writes it: "E%07d"
// names, version "01.00", a file in the definitions folder for each but the
// ones listed as missing.
struct ManyInstalled {
    std::string manifest = "<installations revision=\"00112233445566778899AABBCCDDEEFF\">";
    void add(const std::string& name, const std::string& version, const std::string& file,
             const std::string& origin = std::string()) {
        manifest += "<ecu name=\"" + name + "\" version=\"" + version + "\" filename=\"" + file + "\" origpath=\"" +
                    origin + "\"/>";
    }
};

}  // namespace

// Three hundred installations and a few of each other kind: one whose file
// is gone, one under a name with spaces (kept with an alias), one with a
// build ID.
std::string manyInstallations(const std::function<void(const std::string&)>& putDefinition) {
    ManyInstalled many;
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "E%07d", i);
        many.add(name, "01.00", std::string(name) + ".vyn");
        putDefinition(std::string(name) + ".vyn");
    }
    many.add("31415926", "53589", "pi.vyn");
    putDefinition("pi.vyn");
    many.add("GONE0001", "01.00", "gone.vyn");
    many.add(" SPACED ", "02.00", "spaced.vyn");
    putDefinition("spaced.vyn");
    many.add("BUILT001", "01.00", "built.vyn",
             "{&quot;Name&quot;:&quot;BUILT001&quot;,&quot;Version&quot;:&quot;01.00&quot;,&quot;ModelBuildID&quot;:&quot;42&quot;}");
    putDefinition("built.vyn");
    return many.manifest + "</installations>";
}

// The index answers as the store does for each kind of installation, from
// one reading of the manifest.
TEST_F(EcuInstallTest, TheIndexAnswersAsTheStoreFromOneReadingOfTheManifest) {
    write("user/ecu_installations.xml", manyInstallations([&](const std::string& file) { write("defs/" + file, "x"); }));
    auto handler = makeHandler();

    const uint64_t before = handler->manifestReadings();
    const vorncom::InstalledDefinitionIndex index(*handler);
    EXPECT_EQ(handler->manifestReadings(), before + 1);

    const auto storeSays = [&](const EcuIdentity& identity) {
        EcuInstallation record;
        return handler->findByIdentity(identity, &record) &&
               fs::exists(vorn::toFsPath(handler->absolutePath(record)));
    };
    const struct {
        std::string text;
        bool installed;
    } texts[] = {
        {"E000000001.00", true},  {"E000029901.00", true}, {"E000030001.00", false}, {"E000000001.01", false},
        {"3141592653589", true},  {"GONE000101.00", false}, {" SPACED 02.00", true}, {"SPACED  02.00", false},
        {"BUILT00101.00", false}, {"E0000001", false},      {"", false},
    };
    for (const auto& t : texts) {
        const EcuIdentity identity = EcuIdentity::fromIdentityText(vorn::fromAnsi(t.text));
        EXPECT_EQ(storeSays(identity), t.installed) << t.text;
        EXPECT_EQ(index.contains(identity), t.installed) << t.text;
        EXPECT_EQ(index.containsText(t.text), t.installed) << t.text;
    }
    EcuIdentity built = EcuIdentity::fromNameAndVersion("BUILT001", "01.00");
    built.set("ModelBuildID", std::string("42"));
    EXPECT_TRUE(storeSays(built));
    EXPECT_TRUE(index.contains(built));
}

// Digits of the given size (an identity text at every byte, all distinct)
// with one installed text in the middle, ranked against 300 installations
// of the program's own store, as the firmware wizard reads a file, with one
// reading of the manifest; answers the seconds it took.
namespace {

std::optional<double> EcuInstallTest::rankDigitsAgainstTheStore(std::size_t size) {
    // The program's store lives in these folders; they must be this test's.
    const fs::path config = m_folder.path() / "config", data = m_folder.path() / "data";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EcuInstallHandler& store = EcuInstallHandler::instance();
    const fs::path definitions = vorn::toFsPath(store.definitionsFolder());
    if (definitions.parent_path().parent_path() != data) return std::nullopt;
    const std::string manifest =
        manyInstallations([&](const std::string& file) { std::ofstream(definitions / file, std::ios::binary) << "x"; });
    std::ofstream(vorn::toFsPath(store.manifestPath()), std::ios::binary) << manifest;

    std::string digits(size, '0');
    uint32_t state = 12345;
    for (char& c : digits) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>('0' + (state >> 16) % 10);
    }
    digits.replace(digits.size() / 2, 13, "3141592653589");
    const vorn::String file = write("fw/digits.fin", digits);
    // Every text found (counted where the list of them is small enough).
    const auto* bytes = reinterpret_cast<const uint8_t*>(digits.data());
    if (size <= (1u << 20)) {
        EXPECT_EQ(vorncom::scanIdentityTexts(bytes, bytes + digits.size()).size(), digits.size() - 12);
    }

    const uint64_t readingsBefore = store.manifestReadings();
    const auto start = std::chrono::steady_clock::now();
    vorncom::FirmwareFileInfo info;
    vorncom::identifyFirmwareFile(file, info);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(info.definitionInstalled);
    EXPECT_EQ(info.identity.name(), "31415926");
    EXPECT_EQ(info.identity.version(), "53589");
    EXPECT_EQ(store.manifestReadings(), readingsBefore + 1);
    return seconds;
}

}  // namespace

// A megabyte of digits (a million distinct identity texts).
TEST_F(EcuInstallTest, AMegabyteOfIdentityTextsIsRankedWithOneReadingOfTheStore) {
    const auto seconds = rankDigitsAgainstTheStore(1 << 20);
    if (!seconds) GTEST_SKIP() << "the store was made before this test";
    // A guard against asking the store per text (minutes), not a benchmark.
    EXPECT_LT(*seconds, 30.0);
    RecordProperty("rankingSeconds", std::to_string(*seconds));
}

// Eight megabytes rank in time that grows with the length: a second in
// this build, where a ranking that sorted, hashed every text or asked the
// store per text took minutes.
TEST_F(EcuInstallTest, EightMegabytesOfIdentityTextsRankInSeconds) {
    const auto seconds = rankDigitsAgainstTheStore(8 << 20);
    if (!seconds) GTEST_SKIP() << "the store was made before this test";
    EXPECT_LT(*seconds, 30.0);
    RecordProperty("rankingSeconds", std::to_string(*seconds));
}
