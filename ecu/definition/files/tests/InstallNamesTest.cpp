// The store of installed definitions, and the reading of firmware files,
// under home folders, work folders and file names beyond ASCII, as users
// name them. The tests run in the C locale, where a name taken through a
// wide path fails.
#include "ecu/definition/files/EcuInstall.h"

#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/FileHash.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/FirmwareIdentity.h"
#include "ecu/definition/files/ProgramFileCandidates.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/Eventually.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::testing_support::eventually;

namespace fs = std::filesystem;
using vorncom::EcuIdentity;
using vorncom::EcuInstallation;
using vorncom::EcuInstallHandler;

std::string definitionBytes(const char* name, const char* version) {
    vorncom::Vyn vyn;
    vorncom::VynFileData data;
    vyn.setName(vorn::String(name));
    vyn.setVersion(vorn::String(version));
    const auto bytes = vorncom::writeVyn(vyn, data);
    return std::string(bytes.begin(), bytes.end());
}

class InstallNamesTest : public vorn::testing_support::TempFolderTest {
protected:
    // The program's String for a name below the test's folder.
    vorn::String named(const std::string& relative) const { return vorn::fromFsPath(m_dir / relative); }
    vorn::String write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories((m_dir / relative).parent_path());
        put(relative, bytes);
        return named(relative);
    }
    // A definition packed into an archive by the program, as users are given them.
    vorn::String writeArchive(const std::string& relative, const char* name, const char* version) const {
        const vorn::String source = write(relative + ".source.vyn", definitionBytes(name, version));
        const vorn::String archive = named(relative);
        EXPECT_TRUE(vorncom::packEcuDefinition(source, archive));
        fs::remove(m_dir / (relative + ".source.vyn"));
        return archive;
    }
    std::unique_ptr<EcuInstallHandler> storeUnder(const std::string& root) const {
        return std::make_unique<EcuInstallHandler>(named(root + "/defs ß"), named(root + "/user é"));
    }
    // The regular files of a folder, by the names the system holds.
    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir / folder))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().native());
        return names;
    }
};

// From a work folder beyond ASCII into a store beyond ASCII: the definition
// is installed, found there by this store and by another reading its
// manifest, and its file holds the definition.
TEST_F(InstallNamesTest, ADefinitionFromAFolderBeyondAsciiIsInstalledAndFound) {
    const struct Case {
        const char* source;
        const char* store;
        bool archive;
        bool compress;
        const char* installedExtension;
    } cases[] = {
        {"Übung ø/Example.ZolEcudef", "hömé ü", true, true, ".ZolEcudef"},
        {"zweite-ß日本/kalibrierung-é.vyn", "Übung ø/store", false, true, ".ecudef"},
        {"café/kalibrierung-é.vyn", "hömé ü/日本", false, false, ".vyn"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string ecu = "ENGINE0" + std::to_string(++number);
        const vorn::String source =
            c.archive ? writeArchive(c.source, ecu.c_str(), "1.02") : write(c.source, definitionBytes(ecu.c_str(), "1.02"));
        auto store = storeUnder(c.store);
        store->setCompressOnInstall(c.compress);
        ASSERT_NO_THROW(store->installFile(source));

        const EcuIdentity wanted = EcuIdentity::fromNameAndVersion(vorn::String(ecu.c_str()), "1.02");
        EcuInstallation found;
        ASSERT_TRUE(store->findByIdentity(wanted, &found));
        EXPECT_EQ(found.originalPath, source);
        const std::string stem = fs::path(c.source).stem().native();
        const std::string fileName = vorn::toUtf8(found.fileName);
        EXPECT_EQ(fileName.rfind(stem + "-", 0), 0u) << fileName;
        EXPECT_EQ(fs::path(fileName).extension().native(), c.installedExtension);
        EXPECT_EQ(filesIn(std::string(c.store) + "/defs ß"), std::vector<std::string>{fileName});

        const vorn::String installed = store->absolutePath(found);
        EXPECT_EQ(installed, named(std::string(c.store) + "/defs ß/" + fileName));
        EXPECT_EQ(vorncom::readIdentityFromFile(installed).name(), ecu);
        EXPECT_TRUE(store->isInstalledFile(installed));
        EXPECT_TRUE(vorncom::fileMatchesIdentity(installed, wanted));

        auto other = storeUnder(c.store);
        EcuInstallation read;
        ASSERT_TRUE(other->findByNameAndVersion(vorn::String(ecu.c_str()), "1.02", &read));
        EXPECT_EQ(read.fileName, found.fileName);
        EXPECT_EQ(read.originalPath, source);
        EXPECT_EQ(other->installedPathByNameAndVersion(vorn::String(ecu.c_str()), "1.02"), installed);

        // Installed again it is recognised as the same file.
        EcuInstallation again;
        again.originalPath = source;
        other->install({&again, false, {}});
        EXPECT_TRUE(again.installed);
        other->uninstall(read);
        EXPECT_FALSE(store->findByIdentity(wanted));
    }
}

// The program's own store lives below the user's home folder: a home beyond
// ASCII holds it, and a definition installs into it.
TEST_F(InstallNamesTest, TheProgramsStoreLivesInAHomeBeyondAscii) {
    vorn::testing_support::ScopedEnvironment environment;
    const fs::path home = m_dir / "hömé ü";
    fs::create_directories(home);
    environment.set("HOME", home.native());
    environment.unset("XDG_DATA_HOME");
    environment.unset("XDG_CONFIG_HOME");
    EcuInstallHandler& store = EcuInstallHandler::instance();
    const std::string definitions = vorn::toUtf8(store.definitionsFolder());
    // CTest runs each test alone; a run of several may have made it before.
    if (definitions.rfind(home.native(), 0) != 0) GTEST_SKIP() << "the store was made before this test";
    EXPECT_EQ(definitions, (home / ".local/share/VORN/VYN").native());
    EXPECT_TRUE(fs::is_directory(definitions));
    EXPECT_TRUE(fs::exists(vorn::toNativePath(store.manifestPath())));

    const vorn::String source = writeArchive("Übung ø/Example.ZolEcudef", "HOMEECU1", "2.00");
    store.installFile(source);
    const EcuIdentity identity = EcuIdentity::fromNameAndVersion("HOMEECU1", "2.00");
    EXPECT_TRUE(vorncom::isEcuDefinitionInstalled(identity));
    const vorn::String installed = vorncom::installedDefinitionPath(identity);
    EXPECT_EQ(vorn::toUtf8(installed).rfind(definitions + "/Example-", 0), 0u) << vorn::toUtf8(installed);
    EXPECT_EQ(vorncom::EcuDefArchiveReader::readArchiveIdentity(installed).name(), "HOMEECU1");
}

// The watcher lists the store's folder: files named beyond ASCII are
// installed when they appear and uninstalled when they go.
TEST_F(InstallNamesTest, TheWatcherInstallsAndForgetsFilesNamedBeyondAscii) {
    auto store = storeUnder("hömé ü");
    store->setCompressOnInstall(false);
    store->startAutoInstall();
    const vorn::String first = write("hömé ü/defs ß/Übung ø.vyn", definitionBytes("WATCHED1", "1.00"));
    const vorn::String second = write("hömé ü/defs ß/zweite-ß日本.vyn", definitionBytes("WATCHED2", "1.00"));
    ASSERT_TRUE(eventually([&] { return store->findByNameAndVersion("WATCHED1", "1.00"); }));
    ASSERT_TRUE(eventually([&] { return store->findByNameAndVersion("WATCHED2", "1.00"); }));
    EXPECT_EQ(store->installedPathByNameAndVersion("WATCHED1", "1.00"), first);
    EXPECT_EQ(store->installedPathByNameAndVersion("WATCHED2", "1.00"), second);
    fs::remove(vorn::toNativePath(first));
    EXPECT_TRUE(eventually([&] { return !store->findByNameAndVersion("WATCHED1", "1.00"); }));
    EXPECT_TRUE(store->findByNameAndVersion("WATCHED2", "1.00"));
    store.reset();
}

// An A2L file is read and matched under its name; the identity keeps the
// name as written.
TEST_F(InstallNamesTest, A2lFilesNamedBeyondAsciiAreIdentified) {
    const vorn::String a2l = write("Übung ø/kalibrierung-é.a2l",
                                   "/begin PROJECT P_ENG \"\" /begin MODULE ENG \"\" /begin MOD_PAR \"\" ECU \"ENGINE\" "
                                   "EPK \"EPK-1\" /end MOD_PAR /end MODULE /end PROJECT");
    const EcuIdentity identity = vorncom::readIdentityFromFile(a2l);
    EXPECT_FALSE(identity.has("Error")) << identity.text("Error").value_or("");
    EXPECT_EQ(identity.name(), "ENGINE");
    EXPECT_EQ(identity.text("FileName").value_or(""), "kalibrierung-é.a2l");
    EXPECT_EQ(identity.text("FileSha1").value_or(""), vorncom::fileSha1Hex(a2l));
    EXPECT_TRUE(vorncom::fileMatchesIdentity(a2l, identity));

    const vorn::String packed = named("zweite-ß日本.ZolEcudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(a2l, packed));
    EXPECT_EQ(vorncom::EcuDefArchiveReader::readArchiveIdentity(packed).name(), "ENGINE");
    EXPECT_FALSE(vorncom::packEcuDefinition(a2l, packed)) << "an existing archive is kept";
}

// The stem of a firmware file's name is what its texts are ranked against,
// in the single bytes the texts are made of.
TEST(FirmwareNamesTest, TheRankerTakesTheStemOfANameBeyondAscii) {
    const struct {
        const char* path;
        const char* reference;
    } cases[] = {
        {"/daten/Übung/café.fin", "caf\xE9"},
        {"/home/hömé ü/Übung ø/ZWEITE-ß.FIN", "zweite-\xDF"},
        {"/日本/ABCD1234.bin", "abcd1234"},
        {"Übung/CAFE0102 x.fin", "cafe0102 x"},
    };
    for (const auto& c : cases) {
        const vorncom::SimilarityRanker ranker(vorn::fromNativePath(c.path));
        EXPECT_EQ(ranker.reference(), c.reference) << c.path;
    }
    const vorncom::SimilarityRanker ranker(vorn::fromNativePath("/Übung/cafe0102.fin"));
    EXPECT_TRUE(ranker.less({"CAFE010201.00", 9}, {"DAFE010201.00", 1}));
}

// Firmware files in folders and under names beyond ASCII are read and
// summarised as any other: the nearest text when nothing is installed, the
// installed one at a standard offset when there is one.
TEST_F(InstallNamesTest, FirmwareFilesNamedBeyondAsciiAreIdentified) {
    std::string texts(0x100, '\0');
    texts.replace(0x10, 13, "DAFE010201.00");
    texts.replace(0x40, 13, "CAFE010201.00");
    std::string installedImage(0x300, '\0');
    installedImage.replace(0x200, 13, "ENGINE0102X04");
    const auto engine = [](const EcuIdentity& id) { return id.name() == "ENGINE01"; };
    const auto nothing = [](const EcuIdentity&) { return false; };

    for (const char* name : {"Übung/café.fin", "Übung ø/cafe0102.FIN", "zweite-ß日本/café 日本.fin"}) {
        SCOPED_TRACE(name);
        const vorn::String path = write(name, texts);
        EcuIdentity identity;
        EXPECT_FALSE(vorncom::readFirmwareIdentity(path, &identity, nothing));
        EXPECT_EQ(identity.name(), "CAFE0102");
        vorncom::FirmwareFileInfo info;
        vorncom::identifyFirmwareFile(path, info, nothing);
        EXPECT_EQ(info.kind, vorncom::FirmwareFileInfo::IdentityFile);
        EXPECT_TRUE(info.valid);
        EXPECT_EQ(info.path, path);
        EXPECT_EQ(info.identity.name(), "CAFE0102");
        EXPECT_FALSE(vorncom::isDefinitionFile(path));
    }

    const struct {
        const char* name;
        std::string bytes;
        vorncom::FirmwareFileInfo::Kind kind;
        bool installed;
    } kinds[] = {
        {"Übung/café.fin", installedImage, vorncom::FirmwareFileInfo::IdentityFile, true},
        {"Übung/café.bin", "VORN FW CoPro 01A02" + std::string(1, '\0') + R"({"Name":"ENGINE01","Version":"01v00"})",
         vorncom::FirmwareFileInfo::RawImage, true},
        {"Übung/café.txt", "ENGINE0102X04", vorncom::FirmwareFileInfo::Unknown, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        vorncom::FirmwareFileInfo info;
        vorncom::identifyFirmwareFile(write(k.name, k.bytes), info, engine);
        EXPECT_EQ(info.kind, k.kind);
        EXPECT_EQ(info.definitionInstalled, k.installed);
    }
}

}  // namespace
