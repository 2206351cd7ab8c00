// Definition archives on real files in a temporary folder: the digest-named
// extraction cache (names, reuse, stale copies, privacy, hostile names and
// digests), enciphered entries kept in memory, the extensions an archive
// carries or the "edx" folders hold, and the file-dialog filters.

#include "app/base/install/DefinitionArchives.h"

#include "app/base/install/EntryNames.h"
#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/FileHash.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/extension/EcuDefExtension.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/services/crypto/Digests.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvcore::ExtractedEntry;
using vorn::testing_support::TempFolder;
using vorncom::EcuDefArchiveEntry;
using vorncom::EcuIdentity;

// Paths from the temporary folder are UTF-8 bytes; the literals are ASCII.
vorn::String S(const std::string& text) { return vorn::fromNativePath(text); }

struct EntrySpec {
    uint16_t type;
    std::string name;
    std::string data;
    std::string password;  // enciphered (with authentication) when not empty
};

void writeArchive(const std::string& path, const EcuIdentity& identity, const std::vector<EntrySpec>& entries,
                  int version = 3) {
    vorn::TFileStream file(vorn::toStdWString(vorn::fromNativePath(path)),
                           vorn::StreamOpenMode::Create | vorn::StreamOpenMode::Read);
    vorncom::EcuDefArchiveWriter writer(file, identity, version);
    for (const EntrySpec& spec : entries) {
        EcuDefArchiveEntry entry;
        entry.type = spec.type;
        entry.name = spec.name;
        if (!spec.password.empty()) {
            entry.encryption = 1;
            entry.passwordHash = 2;
            entry.authentication = 1;
        }
        vorn::TStdStringStream source;
        if (!spec.data.empty()) source.write(spec.data.data(), static_cast<uint32_t>(spec.data.size()));
        source.seek(0, 0);
        writer.addEntry(entry, source, spec.password);
    }
}

EcuIdentity vynIdentity() { return EcuIdentity::fromPairs({{"Name", "M1"}, {"Version", "1.0"}, {"DefinitionType", "vyn"}}); }

std::string sha256Lower(const std::string& text) {
    uint8_t digest[32];
    vorn::sha256(text.data(), text.size(), digest);
    std::string hex = vorncom::digestHex(digest, 32);
    for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

std::string cachedText(const vorn::String& path) {
    std::ifstream in(vorn::toFsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(DefinitionFileFilter, TextsForEachKindSet) {
    const struct {
        unsigned kinds;
        const char* patterns;
        const char* filter;
    } cases[] = {
        {qvcore::kDefinitionVyn, "*.vyn", "ECU Definition Files (*.vyn)|*.vyn"},
        {qvcore::kDefinitionArchive, "*.ecudef", "ECU Definition Files (*.ecudef)|*.ecudef"},
        {qvcore::kDefinitionVyn | qvcore::kDefinitionA2l, "*.vyn;*.a2l",
         "ECU Definition Files (*.vyn;*.a2l)|*.vyn;*.a2l|VYN Files (*.vyn)|*.vyn|A2L Files (*.a2l)|*.a2l"},
        {7, "*.ecudef;*.vyn;*.a2l",
         "ECU Definition Files (*.ecudef;*.vyn;*.a2l)|*.ecudef;*.vyn;*.a2l|Ecudef Files (*.ecudef)|*.ecudef|"
         "VYN Files (*.vyn)|*.vyn|A2L Files (*.a2l)|*.a2l"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds);
        EXPECT_EQ(qvcore::definitionFilePatterns(c.kinds), S(c.patterns));
        EXPECT_EQ(qvcore::definitionFileFilter(c.kinds), S(c.filter));
    }
}

TEST(DefinitionArchiveCache, UnnamedEntriesAreCachedByDigestAndReused) {
    TempFolder folder("archive-cache");
    const std::string archive = folder.file("m1.ecudef");
    writeArchive(archive, vynIdentity(), {{2, "", "VYN BYTES", ""}});
    const vorn::String cache = S(folder.file("cache"));

    const ExtractedEntry first = qvcore::readArchiveDefinition(cache, S(archive), {});
    ASSERT_FALSE(first.path.isEmpty());
    EXPECT_FALSE(first.data);
    EXPECT_EQ(first.type, 2);
    EXPECT_EQ(first.kind, qvcore::kDefinitionVyn);
    const fs::path path = vorn::toFsPath(first.path);
    EXPECT_EQ(path.filename(), "e0.vyn");
    // Version 3 entries carry the content digest: the folder is its hex text.
    EXPECT_EQ(path.parent_path().parent_path(), fs::path(folder.file("cache")));
    EXPECT_EQ(path.parent_path().filename().string().size(), 40u);
    EXPECT_EQ(cachedText(first.path), "VYN BYTES");
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);
    EXPECT_EQ(modeOf(folder.file("cache")), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);

    // A second open finds the matching copy and does not write it again.
    const auto written = fs::last_write_time(path);
    fs::last_write_time(path, written - std::chrono::hours(1));
    const ExtractedEntry second = qvcore::readArchiveDefinition(cache, S(archive), {});
    EXPECT_EQ(second.path, first.path);
    EXPECT_EQ(fs::last_write_time(path), written - std::chrono::hours(1));

    // A copy that no longer matches is replaced.
    folder.put(fs::relative(path, folder.path()).string(), "tampered");
    const ExtractedEntry third = qvcore::readArchiveDefinition(cache, S(archive), {});
    EXPECT_EQ(cachedText(third.path), "VYN BYTES");
}

TEST(DefinitionArchiveCache, AnEntryFolderThatIsALinkIsRefusedAndAnOpenOneIsClosed) {
    TempFolder folder("archive-cache");
    const std::string archive = folder.file("m1.ecudef");
    writeArchive(archive, vynIdentity(), {{2, "", "VYN BYTES", ""}});
    const vorn::String cache = S(folder.file("cache"));
    const ExtractedEntry first = qvcore::readArchiveDefinition(cache, S(archive), {});
    ASSERT_FALSE(first.path.isEmpty());
    const fs::path entryFolder = vorn::toFsPath(first.path).parent_path();

    // A folder of this user's that others may enter is closed to them on
    // the next use.
    fs::permissions(entryFolder, fs::perms(0755));
    EXPECT_EQ(qvcore::readArchiveDefinition(cache, S(archive), {}).path, first.path);
    EXPECT_EQ(modeOf(entryFolder), 0700u);

    // A link in its place (as another user could leave in a shared
    // temporary folder) is not followed.
    fs::remove_all(entryFolder);
    fs::create_directories(folder.file("elsewhere"));
    fs::create_directory_symlink(folder.file("elsewhere"), entryFolder);
    try {
        qvcore::readArchiveDefinition(cache, S(archive), {});
        ADD_FAILURE() << "a linked entry folder was used";
    } catch (const vorn::Exception& e) {
        EXPECT_NE(e.message().Find(L"is not private to this user"), wxNOT_FOUND) << e.message();
    }
    EXPECT_TRUE(fs::is_empty(folder.file("elsewhere")));
}

TEST(DefinitionArchiveCache, VersionOneUsesTheIdentitysDigestOnlyWhenItIsHex) {
    TempFolder folder("archive-cache");
    const std::string payload = "old style definition";
    const std::string sha1 = vorncom::digestHex(vorncom::fileHashSha1([&] {
        folder.put("plain.vyn", payload);
        return S(folder.file("plain.vyn"));
    }()));
    const struct {
        std::string fileSha1;
        bool folderIsSha1;
    } cases[] = {{sha1, true}, {"../../escape", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSha1);
        EcuIdentity identity = vynIdentity();
        if (!c.fileSha1.empty()) identity.set("FileSha1", c.fileSha1);
        const std::string archive = folder.file("v1.ecudef");
        fs::remove(archive);
        writeArchive(archive, identity, {{2, "", payload, ""}}, 1);
        const ExtractedEntry entry = qvcore::readArchiveDefinition(S(folder.file("cache")), S(archive), {});
        ASSERT_FALSE(entry.path.isEmpty());
        const fs::path path = vorn::toFsPath(entry.path);
        EXPECT_EQ(path.parent_path().parent_path(), fs::path(folder.file("cache")));
        if (c.folderIsSha1) {
            EXPECT_EQ(path.parent_path().filename(), sha1);
        } else {
            EXPECT_EQ(path.parent_path().filename().string().size(), 64u);  // SHA-256 of the stored bytes
        }
        EXPECT_EQ(cachedText(entry.path), payload);
    }
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "escape"));
}

TEST(DefinitionArchiveCache, HostileEntryNamesAreRefused) {
    TempFolder folder("archive-cache");
    for (const std::string name : {"..\\x", "/abs", "a/../../y"}) {
        SCOPED_TRACE(name);
        const std::string archive = folder.file("slip.ecudef");
        fs::remove(archive);
        writeArchive(archive, vynIdentity(), {{2, name, "payload", ""}});
        EXPECT_THROW(qvcore::readArchiveDefinition(S(folder.file("cache")), S(archive), {}), qvcore::UnsafeEntryName);
    }
    EXPECT_FALSE(fs::exists(folder.file("x")));
    EXPECT_FALSE(fs::exists(folder.file("y")));
    EXPECT_FALSE(fs::exists("/abs"));
    // A name that stays inside keeps its own extension and folders.
    writeArchive(folder.file("named.ecudef"), vynIdentity(), {{2, "sub\\m1.def", "payload", ""}});
    const ExtractedEntry entry = qvcore::readArchiveDefinition(S(folder.file("cache")), S(folder.file("named.ecudef")), {});
    EXPECT_EQ(vorn::toFsPath(entry.path).filename(), "m1.def");
    EXPECT_EQ(vorn::toFsPath(entry.path).parent_path().filename(), "sub");
}

TEST(DefinitionArchiveCache, EncipheredEntriesStayInMemoryAndNeedTheirPassword) {
    TempFolder folder("archive-cache");
    const std::string archive = folder.file("secret.ecudef");
    writeArchive(archive, vynIdentity(), {{2, "secret.vyn", "SECRET DEFINITION", "pw"}});
    const vorn::String cache = S(folder.file("cache"));

    EXPECT_TRUE(qvcore::readArchiveDefinition(cache, S(archive), {}).empty());
    EXPECT_TRUE(qvcore::readArchiveDefinition(cache, S(archive), {"wrong"}).empty());
    const ExtractedEntry entry = qvcore::readArchiveDefinition(cache, S(archive), {"wrong", "pw"});
    ASSERT_TRUE(entry.data);
    EXPECT_EQ(std::string(entry.data->begin(), entry.data->end()), "SECRET DEFINITION");
    EXPECT_EQ(entry.path, S("secret.vyn"));
    EXPECT_FALSE(fs::exists(folder.file("cache")) && !fs::is_empty(folder.file("cache")));
}

TEST(DefinitionArchiveCache, A2lArchivesGiveNoDefinitionHere) {
    TempFolder folder("archive-cache");
    const std::string archive = folder.file("xcp.ecudef");
    writeArchive(archive, EcuIdentity::fromPairs({{"Name", "X"}, {"DefinitionType", "a2l"}}), {{2, "", "ASAP2", ""}});
    EXPECT_TRUE(qvcore::readArchiveDefinition(S(folder.file("cache")), S(archive), {}).empty());
    EXPECT_EQ(qvcore::archiveDefinitionKind(EcuIdentity::fromPairs({{"DefinitionType", "a2l"}})), qvcore::kDefinitionA2l);
    EXPECT_EQ(qvcore::archiveDefinitionKind(EcuIdentity()), 0);
}

TEST(DefinitionExtensions, ArchiveEntriesInOrderIdentifiedByPath) {
    TempFolder folder("archive-cache");
    const std::string archive = folder.file("edx.ecudef");
    writeArchive(archive, vynIdentity(),
                 {{2, "", "VYN", ""}, {11, "one.edx", "{\"a\":1}", ""}, {7, "other", "x", ""}, {11, "two.edx", "{}", ""}});
    qvcore::ExtensionList list;
    EXPECT_EQ(qvcore::loadArchiveExtensions(list, S(folder.file("cache")), {}, S(archive)), 2u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(vorn::toFsPath(list[0]->path).filename(), "one.edx");
    EXPECT_EQ(list[0]->text, "{\"a\":1}");
    EXPECT_EQ(list[1]->text, "{}");
    EXPECT_EQ(list[0]->digest, sha256Lower(vorn::toUtf8(list[0]->path)));
}

TEST(DefinitionExtensions, EdxFoldersUserFirstAndOnlyWithoutExtensions) {
    TempFolder folder("edx");
    fs::create_directories(folder.path() / "shared");
    folder.put("shared/M1.edx", "{\"shared\":true}");
    folder.put("shared/OTHER.edx", "{}");
    vorncom::Vyn vyn;
    vyn.setName(vorn::String("  M1 "));
    const vorn::String user = S(folder.file("user")), shared = S(folder.file("shared"));

    qvcore::ExtensionList list;
    EXPECT_TRUE(qvcore::loadExtensionFiles(list, vyn, user, shared));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->text, "{\"shared\":true}");
    EXPECT_TRUE(fs::is_directory(folder.file("user")));  // made when missing
    EXPECT_FALSE(qvcore::loadExtensionFiles(list, vyn, user, shared));  // already has one

    folder.put("user/M1.v2.edx", "{\"user\":true}");
    qvcore::ExtensionList again;
    EXPECT_TRUE(qvcore::loadExtensionFiles(again, vyn, user, shared));
    EXPECT_EQ(again.at(0)->text, "{\"user\":true}");

    vorncom::Vyn none;
    none.setName(vorn::String("NOPE"));
    qvcore::ExtensionList empty;
    EXPECT_FALSE(qvcore::loadExtensionFiles(empty, none, user, shared));
    EXPECT_TRUE(empty.empty());
}

TEST(EntryNames, NormalisedOrRefused) {
    const struct {
        const char* name;
        const char* normalised;  // null: refused
    } cases[] = {
        {"vyn\\a.vyn", "vyn/a.vyn"}, {"a/./b//c", "a/b/c"}, {"a\\..\\b", "b"}, {"..\\x", nullptr},
        {"/abs", nullptr},          {"\\abs", nullptr},     {"C:\\x", nullptr}, {"a/../../x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.normalised) {
            EXPECT_EQ(qvcore::normalisedEntryName(S(c.name)), S(c.normalised));
        } else {
            try {
                qvcore::normalisedEntryName(S(c.name));
                ADD_FAILURE() << "accepted";
            } catch (const qvcore::UnsafeEntryName& e) {
                EXPECT_EQ(vorn::String(e.what()), "Archive entry name leaves the target folder: " + S(c.name));
            }
        }
    }
}

}  // namespace
