/*
 * Runs xzCompress and xzDecompress against each other on memory streams, then feeds the decoder
 * foreign, shortened and damaged data. The helpers turn both calls into functions from string to
 * string, and decompressError turns the exception into a number so that loops can try many broken
 * inputs. Failures of the codec arrive as LzmaException with liblzma's result code, while failures
 * of the target stream come through unchanged. Both directions work from the current positions of
 * the streams they are given.
 */
#include "framework/core/MemoryStream.h"
#include "framework/services/streams/Xz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vorn;

namespace {

std::string compress(const std::string& plain, uint32_t preset = 3) {
    TConstMemRefStream in(plain.data(), static_cast<uint32_t>(plain.size()));
    TStdStringStream out;
    xzCompress(in, out, preset);
    // The input must be used up entirely, which each caller checks along the way.
    EXPECT_EQ(in.position(), plain.size());
    return out.str();
}

std::string decompress(const std::string& packed) {
    TConstMemRefStream in(packed.data(), static_cast<uint32_t>(packed.size()));
    TStdStringStream out;
    xzDecompress(in, out);
    return out.str();
}

// The liblzma code of the failure, or -1 when there was none.
int decompressError(const std::string& packed) {
    // -1 is free as a marker because liblzma's result codes are not negative. Other exception
    // types pass through and fail the test.
    try {
        decompress(packed);
        return -1;
    } catch (const LzmaException& e) {
        return e.code();
    }
}

std::string randomBytes(std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. Random bytes
    // hardly compress, which keeps the packed data large too.
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

TEST(XzTest, RoundTripsAcrossBufferBoundaries) {
    // 4095, 4096 and 4097 lie around the 4096-byte block. The long run of 'z' packs into very
    // little input that has to fill the output block many times over.
    const std::string texts[] = {
        "",
        "x",
        std::string(4095, 'a'),
        std::string(4096, 'b'),
        std::string(4097, 'c'),
        randomBytes(100000, 1),
        std::string(300000, 'z') + randomBytes(5000, 2),
    };
    for (const std::string& plain : texts) {
        for (uint32_t preset : {0u, 3u, 6u}) {
            SCOPED_TRACE("size " + std::to_string(plain.size()) + " preset " + std::to_string(preset));
            const std::string packed = compress(plain, preset);
            ASSERT_GE(packed.size(), 6u);
            // The literal is split after \xFD because a following hex digit could be read as part
            // of the escape. The length 6 keeps the final NUL.
            EXPECT_EQ(packed.substr(0, 6), std::string("\xFD" "7zXZ\0", 6));
            EXPECT_EQ(decompress(packed), plain);
        }
    }
}

TEST(XzTest, EmptyInputGivesAValidEmptyStream) {
    // No input still has to produce a header and a footer, not zero bytes.
    const std::string packed = compress("");
    EXPECT_EQ(packed.substr(packed.size() - 2), "YZ");  // the stream footer's magic
    EXPECT_EQ(decompress(packed), "");
}

TEST(XzTest, CompressesFromTheCurrentPositionAndDecodesConcatenatedStreams) {
    const std::string plain = "skip:payload";
    TConstMemRefStream in(plain.data(), static_cast<uint32_t>(plain.size()));
    // Skips "skip:", so only "payload" is compressed. The packed data goes after "HDR", which
    // substr(3) takes off again.
    in.seek(5, 0);
    TStdStringStream out;
    out.write("HDR", 3);
    xzCompress(in, out, 3);
    const std::string packed = out.str().substr(3);
    EXPECT_EQ(decompress(packed), "payload");

    // The empty stream in the middle must not be taken for the end of the data.
    const std::string both = compress("first,") + compress("") + compress("second");
    EXPECT_EQ(decompress(both), "first,second");

    TConstMemRefStream src(out.str().data(), static_cast<uint32_t>(out.str().size()));
    src.seek(3, 0);
    TDynamicMemStream target;
    // Decoding has to append after this byte and not rewind the target.
    target.write(">", 1);
    xzDecompress(src, target);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.data()), target.size()), ">payload");
}

TEST(XzTest, ForeignDataIsNotRecognised) {
    try {
        decompress("this is not xz data at all");
        ADD_FAILURE() << "decoded foreign data";
    } catch (const LzmaException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_EQ(e.message(), String("LZMA Error: File format not recognized"));
    }
}

TEST(XzTest, EveryTruncationFails) {
    const std::string packed = compress(randomBytes(3000, 3) + std::string(3000, 'q'));
    // Cut 0 is no input at all, which must also be an error, although a packed empty text decodes
    // to nothing.
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_NE(decompressError(packed.substr(0, cut)), -1);
    }
}

TEST(XzTest, EveryCorruptedByteIsDetected) {
    const std::string packed = compress("corrupt me, corrupt me, corrupt me: 0123456789");
    int dataErrors = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        SCOPED_TRACE(i);
        std::string bad = packed;
        // XOR with a nonzero value always changes the byte, so no round tests intact data.
        bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        const int code = decompressError(bad);
        EXPECT_NE(code, -1);
        // Adds 1 when the code is 9, corrupt data. The code may depend on the place that was hit,
        // so one such result is enough.
        dataErrors += code == 9;
    }
    EXPECT_GT(dataErrors, 0);
    try {
        std::string bad = packed;
        bad[packed.size() / 2] ^= 0x01;
        decompress(bad);
    } catch (const LzmaException& e) {
        EXPECT_TRUE(e.message().StartsWith("LZMA Error: "));
    }
}

TEST(XzTest, StreamFailuresPassThrough) {
    const std::string packed = compress(randomBytes(20000, 4));
    TConstMemRefStream in(packed.data(), static_cast<uint32_t>(packed.size()));
    char small[100];
    TMemRefStream out(small, sizeof small);
    // The target takes 100 of the 20000 bytes. Its EWriteError must reach the caller as it is, not
    // wrapped in an LzmaException.
    EXPECT_THROW(xzDecompress(in, out), EWriteError);
    EXPECT_EQ(out.position(), 0u);  // the full 4096-byte block did not fit
}

TEST(XzTest, ErrorTextsNameTheLzmaResult) {
    // 12 and -1 are not known results and share the fallback text, but code() still returns the
    // number given.
    const std::pair<int, const char*> cases[] = {
        {1, "End of stream was reached"},  {5, "Cannot allocate memory"},
        {9, "Data is corrupt"},            {10, "No progress is possible (buffer error)"},
        {11, "Programming error"},         {12, "Unknown Error"},
        {-1, "Unknown Error"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        const LzmaException e(code);
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.message(), String("LZMA Error: ") + String(text));
    }
}

TEST(XzTest, BadPresetIsAnOptionsError) {
    TConstMemRefStream in("abc", 3);
    TStdStringStream out;
    try {
        xzCompress(in, out, 99);
        ADD_FAILURE() << "preset 99 accepted";
    } catch (const LzmaException& e) {
        // 8 is liblzma's result for invalid or unsupported options.
        EXPECT_EQ(e.code(), 8);
    }
}

}  // namespace

// lzmaErrorText gives the bare text; the "LZMA Error: " prefix is added by LzmaException, as the
// last line shows. Codes 0 to 11 have texts of their own.
TEST(XzTest, ResultCodeTexts) {
    const struct {
        int code;
        const char* text;
    } cases[] = {{0, "Operation completed successfully"}, {1, "End of stream was reached"},
                 {2, "Input stream has no integrity check"}, {3, "Cannot calculate the integrity check"},
                 {4, "Integrity check type is now available"}, {5, "Cannot allocate memory"},
                 {6, "Memory usage limit was reached"}, {7, "File format not recognized"},
                 {8, "Invalid or unsupported options"}, {9, "Data is corrupt"},
                 {10, "No progress is possible (buffer error)"}, {11, "Programming error"},
                 {12, "Unknown Error"}, {-1, "Unknown Error"}};
    for (const auto& c : cases) EXPECT_EQ(vorn::lzmaErrorText(c.code), vorn::String(c.text)) << c.code;
    EXPECT_EQ(vorn::LzmaException(9).message(), vorn::String("LZMA Error: Data is corrupt"));
}
