#include "ecu/definition/FileHash.h"

#include "framework/core/MemoryStream.h"
#include "framework/core/StreamErrors.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using vorncom::digestHex;

const std::string kEmptySha1 = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
const std::string kEmptySha256 = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
const std::string kAbcSha1 = "A9993E364706816ABA3E25717850C26C9CD0D89D";
const std::string kAbcSha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

class FileHashTest : public vorn::testing_support::TempFolderTest {};

TEST_F(FileHashTest, WholeFilesGiveTheStandardDigests) {
    put("empty", "");
    put("abc", "abc");
    EXPECT_EQ(digestHex(vorncom::fileHashSha1(path("empty"))), kEmptySha1);
    EXPECT_EQ(digestHex(vorncom::fileHashSha256(path("empty"))), kEmptySha256);
    EXPECT_EQ(vorncom::fileSha1Hex(path("abc")), kAbcSha1);
    EXPECT_EQ(digestHex(vorncom::fileHashSha256(path("abc"))), kAbcSha256);
}

// Files at and just past the view size agree with the digest of the same
// bytes read through a stream, so the seam between views loses nothing.
TEST_F(FileHashTest, ViewBoundaryMatchesStreamDigest) {
    for (uint64_t size : {vorncom::kFileHashViewSize, vorncom::kFileHashViewSize + 1}) {
        std::string bytes(size, '\0');
        for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
        put("big", bytes);
        vorn::TConstMemRefStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(vorncom::fileHashSha1(path("big")), vorncom::streamHashSha1(stream)) << size;
        stream.seek(0, 0);
        EXPECT_EQ(vorncom::fileHashSha256(path("big")), vorncom::streamHashSha256(stream)) << size;
    }
}

TEST_F(FileHashTest, MissingFileThrowsInsteadOfHashing) {
    EXPECT_ANY_THROW(vorncom::fileHashSha1(path("absent")));
}

TEST(StreamHashTest, HashesTheNextBytesAndLeavesTheStreamAfterThem) {
    vorn::TStdStringStream stream;
    stream.write("xxabcyy", 7);
    stream.seek(2, 0);
    EXPECT_EQ(digestHex(vorncom::streamHashSha1(stream, 3)), kAbcSha1);
    EXPECT_EQ(stream.position(), 5u);
    stream.seek(2, 0);
    EXPECT_EQ(digestHex(vorncom::streamHashSha256(stream, 3)), kAbcSha256);
    EXPECT_EQ(digestHex(vorncom::streamHashSha1(stream, 0)), kEmptySha1);
    EXPECT_EQ(stream.position(), 5u);
    // The rest of the stream.
    stream.seek(4, 0);
    const auto rest = vorncom::streamHashSha1(stream);
    EXPECT_EQ(stream.position(), 7u);
    stream.seek(4, 0);
    EXPECT_EQ(rest, vorncom::streamHashSha1(stream, 3));
    // Asking for more than is there is a read error, not a digest.
    stream.seek(5, 0);
    EXPECT_THROW(vorncom::streamHashSha1(stream, 10), vorn::EReadError);
}

}  // namespace
