#include "ecu/definition/DefinitionArchive.h"

#include "ecu/definition/FileHash.h"
#include "framework/core/Archive.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using vorncom::EcuDefArchiveEntry;
using vorncom::EcuDefArchiveReader;
using vorncom::EcuDefArchiveWriter;
using vorncom::EcuIdentity;

std::string bytesOf(vorn::TStdStringStream& stream) {
    stream.seek(0, 0);
    std::string out;
    stream.readString(out, static_cast<uint32_t>(stream.size()));
    return out;
}

vorn::TStdStringStream& sourceOf(vorn::TStdStringStream& stream, const std::string& text) {
    if (!text.empty()) stream.write(text.data(), static_cast<uint32_t>(text.size()));
    stream.seek(0, 0);
    return stream;
}

std::string readAll(EcuDefArchiveReader& reader, std::size_t index, const std::string& password, bool* ok = nullptr) {
    vorn::TStdStringStream out;
    const bool result = reader.readEntry(index, out, password);
    if (ok) *ok = result;
    return bytesOf(out);
}

EcuIdentity identity() {
    return EcuIdentity::fromPairs({{"Name", "ENGINE01"}, {"Version", "1.02"}, {"FileSha1", "AB"}});
}

std::string payload() {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(DefinitionArchiveTest, VersionOneRoundTripsItsIdentityAndPayload) {
    vorn::TStdStringStream archive, source;
    EcuDefArchiveWriter writer(archive, identity());
    EcuDefArchiveEntry entry;
    entry.type = 2;
    writer.addEntry(entry, sourceOf(source, payload()), "");
    EXPECT_EQ(bytesOf(archive).substr(0, 8), "EcuArc01");

    EcuDefArchiveReader reader(archive, true);
    EXPECT_EQ(reader.version(), 1);
    EXPECT_EQ(reader.metadata(), identity());
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_EQ(reader.entry(0).type, 2);
    EXPECT_EQ(reader.entry(0).compression, 1);
    EXPECT_EQ(readAll(reader, 0, ""), payload());
    EXPECT_THROW(reader.entry(1), vorn::Exception);

    // A second entry is refused and the first stays readable.
    vorn::TStdStringStream again;
    EcuDefArchiveEntry second;
    second.type = 2;
    EXPECT_THROW(writer.addEntry(second, sourceOf(again, "x"), ""), vorn::Exception);
    EcuDefArchiveReader reread(archive, true);
    EXPECT_EQ(readAll(reread, 0, ""), payload());
}

struct EntryCase {
    int version;
    uint16_t compression, encryption, passwordHash, authentication, digest;
    std::string password;
    std::string data;
};

// Every combination the readers meet: plain and compressed, enciphered under
// both password digests, with and without authentication, empty data and
// data that ends inside and on a cipher chunk.
TEST(DefinitionArchiveTest, EntriesOfLaterVersionsRoundTrip) {
    const std::vector<EntryCase> cases = {
        {2, 0, 0, 0, 0, 0, "", "plain"},
        {3, 1, 0, 0, 0, 2, "", payload()},
        {3, 1, 0, 0, 1, 1, "key", payload()},
        {3, 0, 1, 1, 1, 1, "secret", "enciphered with a SHA-1 key"},
        {3, 0, 1, 2, 1, 2, "secret", std::string(2048, 'q')},
        {2, 1, 1, 2, 1, 0, "secret", payload()},
        {3, 0, 1, 2, 1, 1, "secret", ""},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 20) + " v" + std::to_string(c.version));
        vorn::TStdStringStream archive;
        EcuDefArchiveWriter writer(archive, identity(), c.version);
        EcuDefArchiveEntry first, second;
        first.type = 2;
        first.compression = c.compression;
        first.encryption = c.encryption;
        first.passwordHash = c.passwordHash;
        first.authentication = c.authentication;
        first.contentDigestAlgorithm = c.digest;
        first.name = "main";
        first.metadata.append("Role", vorn::JsonValue(std::string("definition")));
        second.type = 7;
        vorn::TStdStringStream s1, s2;
        writer.addEntry(first, sourceOf(s1, c.data), c.password);
        writer.addEntry(second, sourceOf(s2, "second entry"), "");

        EcuDefArchiveReader reader(archive, true);
        ASSERT_EQ(reader.entries().size(), 2u);
        const EcuDefArchiveEntry& read = reader.entry(0);
        EXPECT_EQ(read.name, "main");
        EXPECT_EQ(read.encryption, c.encryption);
        EXPECT_EQ(read.iv.size(), c.encryption ? 16u : 0u);
        EXPECT_EQ(read.salt.size(), c.password.empty() ? 0u : 16u);
        if (c.version == 3) {
            EXPECT_EQ(read.contentDigest, first.contentDigest);
        }
        EXPECT_EQ(reader.entry(1).type, 7);
        EXPECT_TRUE(reader.checkEntry(0, c.password));
        EXPECT_EQ(readAll(reader, 0, c.password), c.data);
        EXPECT_EQ(readAll(reader, 1, ""), "second entry");
        if (c.authentication) {
            bool ok = true;
            EXPECT_EQ(readAll(reader, 0, c.password + "x", &ok), "");
            EXPECT_FALSE(ok);
        }
        if (c.encryption) {
            EXPECT_THROW(readAll(reader, 0, ""), vorn::Exception);
        }
    }
}

TEST(DefinitionArchiveTest, TamperedCiphertextFailsAuthentication) {
    vorn::TStdStringStream archive, source;
    EcuDefArchiveWriter writer(archive, identity(), 3);
    EcuDefArchiveEntry entry;
    entry.type = 2;
    entry.encryption = 1;
    entry.passwordHash = 2;
    entry.authentication = 1;
    writer.addEntry(entry, sourceOf(source, payload()), "pw");
    std::string bytes = bytesOf(archive);
    bytes[entry.payloadStart + 20] ^= 1;
    vorn::TStdStringStream damaged;
    sourceOf(damaged, bytes);
    EcuDefArchiveReader reader(damaged, true);
    bool ok = true;
    EXPECT_EQ(readAll(reader, 0, "pw", &ok), "");
    EXPECT_FALSE(ok);
}

TEST(DefinitionArchiveTest, DamagedHeadersAreRejected) {
    struct Case {
        std::string bytes;
        std::string message;
    };
    const std::string json = "{\"Name\":\"E\"}";
    const std::string n = std::string("\x0c\0\0\0", 4);
    const std::vector<Case> cases = {
        {"ECUdef04" + n + json, "ECU defintition file: unrecognised version"},
        {"short", "ECU defintition file: unrecognised version"},
        {"EcuArc01" + std::string("\xff\0\0\0", 4) + json, "Invalid ECU definition file"},
        {"EcuArc01", "Invalid ECU definition file"},
        // An entry whose size reaches past the end of the file.
        {"ECUdef02" + n + json + std::string("\xff\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24),
         "Invalid ECU definition file"},
    };
    for (const Case& c : cases) {
        vorn::TStdStringStream stream;
        sourceOf(stream, c.bytes);
        try {
            EcuDefArchiveReader reader(stream, true);
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const vorn::ArchiveException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(DefinitionArchiveTest, MetadataOnlyArchiveHasOneEmptyEntry) {
    const std::string json = "{\"Name\":\"E\"}";
    vorn::TStdStringStream stream;
    sourceOf(stream, "EcuArc01" + std::string("\x0c\0\0\0", 4) + json);
    EcuDefArchiveReader reader(stream, true);
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_EQ(reader.entry(0).size, 0u);
    EXPECT_EQ(reader.metadata().name(), "E");
}

TEST(DefinitionArchiveTest, WriterRefusals) {
    vorn::TStdStringStream nonEmpty, source;
    nonEmpty.write("x", 1);
    EXPECT_THROW(EcuDefArchiveWriter(nonEmpty, identity()), vorn::Exception);

    vorn::TStdStringStream archive;
    EcuDefArchiveWriter writer(archive, identity(), 3);
    EcuDefArchiveEntry entry;
    entry.type = 2;
    entry.name = std::string(65535, 'n');
    writer.addEntry(entry, sourceOf(source, "a"), "");
    EcuDefArchiveEntry tooLong;
    tooLong.type = 2;
    tooLong.name = std::string(65536, 'n');
    vorn::TStdStringStream s2;
    EXPECT_THROW(writer.addEntry(tooLong, sourceOf(s2, "a"), ""), std::domain_error);

    EcuDefArchiveEntry noType, packed2, noMac;
    noType.type = 0;
    packed2.type = 2;
    packed2.compression = 2;
    noMac.type = 2;
    noMac.encryption = 1;
    noMac.passwordHash = 1;
    vorn::TStdStringStream s3;
    EXPECT_THROW(writer.addEntry(noType, sourceOf(s3, "a"), ""), vorn::InternalException);
    EXPECT_THROW(writer.addEntry(packed2, sourceOf(s3, "a"), ""), vorn::Exception);
    EXPECT_THROW(writer.addEntry(noMac, sourceOf(s3, "a"), "pw"), vorn::Exception);
}

TEST(DefinitionArchiveTest, FileArchivesAndTheirIdentity) {
    vorn::testing_support::TempFolder folder;
    const vorn::String path = vorn::fromFsPath(folder.path() / "engine.ZolEcudef");
    vorn::TStdStringStream source;
    vorncom::writeDefinitionArchive(path, identity(), sourceOf(source, payload()));
    EXPECT_EQ(EcuDefArchiveReader::readArchiveIdentity(path), identity());
    vorncom::setDefinitionArchiveExtension("ZolEcudef");
    EXPECT_TRUE(vorncom::isDefinitionArchivePath(path));
    EXPECT_TRUE(vorncom::isDefinitionArchivePath("a/b.WUXECUDEF"));
    EXPECT_FALSE(vorncom::isDefinitionArchivePath("a/b.vyn"));
    vorncom::setDefinitionArchiveExtension("ecudef");
}

}  // namespace
