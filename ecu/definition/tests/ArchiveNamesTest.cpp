// Definition archives and file digests under folder and file names beyond
// ASCII, as users name them. The tests run in the C locale, where a name
// taken through a wide path fails.
#include "ecu/definition/DefinitionArchive.h"

#include "ecu/definition/FileHash.h"
#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/StreamErrors.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vorncom::EcuDefArchiveReader;
using vorncom::EcuIdentity;

class ArchiveNamesTest : public vorn::testing_support::TempFolderTest {
protected:
    // The program's String for a name below the test's folder.
    vorn::String named(const std::string& relative) const { return vorn::fromFsPath(m_dir / relative); }
    static std::string text(vorn::TStdStringStream& stream) {
        stream.seek(0, 0);
        std::string out;
        stream.readString(out, static_cast<uint32_t>(stream.size()));
        return out;
    }
    // The names left in a folder, as the system holds them.
    std::vector<std::string> entriesOf(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir / folder)) names.push_back(entry.path().filename().native());
        return names;
    }
};

const char* const kArchiveNames[] = {
    "Übung ø/Example.ZolEcudef",
    "zweite-ß日本/kalibrierung-é.ecudef",
    "café/日本 ø.WuxEcuDef",
};

// Packed under the name, unpacked again from it: the identity and the
// payload come back whole, and only the archive is left in its folder.
TEST_F(ArchiveNamesTest, AnArchiveIsPackedAndUnpackedUnderItsName) {
    const EcuIdentity identity =
        EcuIdentity::fromPairs({{"Name", "ENGINE01"}, {"Version", "1.02"}, {"OriginalPath", "/home/hömé ü/a.vyn"}});
    std::string payload;
    for (int i = 0; i < 2000; ++i) payload += "zeile-ß " + std::to_string(i) + "\n";
    for (const char* name : kArchiveNames) {
        SCOPED_TRACE(name);
        const fs::path relative(name);
        fs::create_directories(m_dir / relative.parent_path());
        const vorn::String path = named(name);
        vorn::TStdStringStream source;
        source.write(payload.data(), static_cast<uint32_t>(payload.size()));
        source.seek(0, 0);
        vorncom::writeDefinitionArchive(path, identity, source);

        EXPECT_EQ(entriesOf(relative.parent_path().native()), std::vector<std::string>{relative.filename().native()});
        EXPECT_TRUE(vorncom::isDefinitionArchivePath(path));
        EXPECT_EQ(EcuDefArchiveReader::readArchiveIdentity(path), identity);
        vorn::TFileStream file(vorn::toStdWString(path), vorn::StreamOpenMode::Read);
        EcuDefArchiveReader reader(file, true);
        ASSERT_EQ(reader.entries().size(), 1u);
        vorn::TStdStringStream out;
        ASSERT_TRUE(reader.readEntry(0, out, std::string()));
        EXPECT_EQ(text(out), payload);
    }
}

// A folder that is not there: the error names it as the user wrote it, and
// nothing is written.
TEST_F(ArchiveNamesTest, AnArchiveInAMissingFolderIsRefusedByItsName) {
    vorn::TStdStringStream source;
    source.write("x", 1);
    source.seek(0, 0);
    try {
        vorncom::writeDefinitionArchive(named("fehlt ø/日本.ecudef"), EcuIdentity(), source);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const vorn::EWriteError& e) {
        EXPECT_NE(vorn::toUtf8(e.message()).find("fehlt ø"), std::string::npos) << vorn::toUtf8(e.message());
    }
    EXPECT_FALSE(exists("fehlt ø"));
}

// The extension is what decides, whatever the folder and stem hold.
TEST_F(ArchiveNamesTest, TheExtensionOfANameBeyondAsciiDecidesAnArchive) {
    const struct {
        const char* name;
        bool archive;
    } cases[] = {
        {"Übung ø/Example.ZolEcudef", true}, {"hömé ü/kalibrierung-é.ECUDEF", true},
        {"zweite-ß日本/a.wuxecudef", true},  {"Übung ø/kalibrierung-é.vyn", false},
        {"日本/ecudef", false},              {"café.fin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vorncom::isDefinitionArchivePath(named(c.name)), c.archive) << c.name;
}

// A file's digest is that of its bytes, whatever its name.
TEST_F(ArchiveNamesTest, FilesBeyondAsciiAreHashed) {
    for (const char* name : {"Übung ø/kalibrierung-é.vyn", "zweite-ß日本.vyn", "café.fin"}) {
        SCOPED_TRACE(name);
        fs::create_directories((m_dir / name).parent_path());
        put(name, "abc");
        EXPECT_EQ(vorncom::fileSha1Hex(named(name)), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    }
}

}  // namespace
