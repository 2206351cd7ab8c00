/*
 * Checks VynArchive, which writes and reads the binary form of definitions through the same field
 * calls: made from a version it writes, made from bytes it reads. A reader learns the version from
 * readHeader() or setVersion(), and needs it before fields whose form depends on it. A signed file
 * is written as header, signature block, body and then sign(); the signature covers the bytes on
 * both sides of its own place. The tests read fields back in the order they were written, or
 * compare the bytes with ones built by hand or by the toolkit's conversions.
 */
#include "ecu/definition/files/VynArchive.h"

#include "framework/core/Archive.h"
#include "framework/core/Settings.h"
#include "framework/services/crypto/Digests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <string>

using namespace vorncom;

namespace {

std::vector<uint8_t> written(VynArchive& ar) {
    auto b = ar.bytes();
    return {b.begin(), b.end()};
}

// A file of a version: header, zero signature, body bytes; signed when the
// version carries a signature.
std::vector<uint8_t> fileOf(int version, const std::vector<uint8_t>& body) {
    // The header takes bytes 0 to 63 and the signature 64 to 95, so body byte n stands at 96 + n;
    // tests below damage and cut files by these offsets. sign() goes last, since the hash covers
    // the body.
    VynArchive ar(version);
    ar.writeHeader();
    ar.signatureBlock();
    std::vector<uint8_t> copy = body;
    ar.raw(copy.data(), copy.size());
    ar.sign();
    return written(ar);
}

}  // namespace

TEST(VynArchive, FieldsRoundTripAndExtendAsTheirWireTypes) {
    VynArchive w(35);
    // -2 is stored as 0xFFFE and would come back as 65534 without its sign; 0xFFFF would come back
    // as -1 if it were given one.
    int negative = -2, big = 0xFFFF;
    double third = 1.0 / 3.0;
    w.i16Field(negative);
    w.u16Field(big);
    w.f32Field(third);
    Var s8 = Var(int8_t(-5)), u32 = Var(uint32_t(4000000000u)), d = Var(2.5);
    w.var(s8);
    w.var(u32);
    w.var(d);
    EcuDataRef ref{0x12345678, 4, 7};
    w.dataRef(ref);
    const auto bytes = written(w);

    VynArchive r(bytes);
    // These bytes have no header, so the reader is told the version the writer was made with.
    r.setVersion(35);
    int a = 0, b = 0;
    double f = 0;
    Var v1, v2, v3;
    EcuDataRef back;
    r.i16Field(a);
    r.u16Field(b);
    r.f32Field(f);
    r.var(v1);
    r.var(v2);
    r.var(v3);
    r.dataRef(back);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0xFFFF);
    // The field holds a 32-bit float, so what comes back is 1/3 at that precision and not the
    // double written.
    EXPECT_DOUBLE_EQ(f, double(float(1.0 / 3.0)));
    EXPECT_EQ(v1, s8);
    EXPECT_EQ(v1.signedPayload(), -5);
    EXPECT_EQ(v2, u32);
    EXPECT_EQ(v3, d);
    EXPECT_EQ(back.address, ref.address);
    EXPECT_EQ(back.size, 4u);
    EXPECT_EQ(back.extension, 7);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(VynArchive, TextsUseTheEncodingOfTheirVersion) {
    const vorn::String text(L"Dr\u00fcck \u20ac");
    struct Case {
        int version;
        vorn::String expected;
        std::size_t size;
    } cases[] = {
        {35, text, 4 + 10},             // UTF-8 byte count and bytes
        {20, vorn::String(L"Dr\u00fcck ?"), 4 + 1 + 7},  // ISO-8859-1, the euro sign unmappable
    };
    // In UTF-8 the ü takes two bytes and the euro sign three, so the 7 characters make 10 bytes.
    // In ISO-8859-1 they make 7, with one flag byte between count and text, and the euro sign
    // comes back as a question mark.
    for (const auto& c : cases) {
        VynArchive w(c.version);
        vorn::String s = text;
        w.text(s);
        ASSERT_EQ(w.bytes().size(), c.size) << c.version;
        const auto bytes = written(w);
        VynArchive r(bytes);
        r.setVersion(c.version);
        vorn::String back;
        r.text(back);
        EXPECT_EQ(back, c.expected) << c.version;
    }
    // Older files may hold UTF-16 texts (wide flag set).
    const uint8_t wide[] = {2, 0, 0, 0, 1, 0xAC, 0x20, 'A', 0};
    // The count 2 is of characters, not bytes: after the flag 1 come AC 20, low byte first, for
    // U+20AC, and then 41 00 for A.
    VynArchive r(wide);
    r.setVersion(20);
    vorn::String back;
    r.text(back);
    EXPECT_EQ(back, vorn::String(L"\u20acA"));
}

// Texts read and write as the toolkit's conversions make them, over a seeded
// corpus of ASCII, other UTF-8, malformed sequences, NULs and ISO-8859-1; one
// text object takes every read in turn, as a reader's does.
TEST(VynArchive, TextsConvertAsTheToolkitDoesOverARandomCorpus) {
    std::mt19937 random(75);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    // Encodes by hand, since the corpus is made of bytes and not of texts: U+20AC gives E2 82 AC
    // from its top 4, middle 6 and low 6 bits.
    auto appendUtf8 = [](std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    vorn::String utf8Back, latinBack, fixedBack;
    for (int round = 0; round < 20000; ++round) {
        SCOPED_TRACE(round);
        // About one round in four may run to 199 characters and the others stop at 23, so the
        // field of 24 bytes is both cut and padded.
        const uint32_t length = pick(4) == 0 ? pick(200) : pick(24);
        // Kinds 3 and 4 share the default branch, so about two rounds in five mix in arbitrary
        // bytes.
        const uint32_t kind = pick(5);
        std::string bytes;
        for (uint32_t i = 0; i < length; ++i) {
            switch (kind) {
            case 0: bytes += char(0x20 + pick(0x5F)); break;                          // printable ASCII
            case 1: bytes += char(pick(5) ? 0x20 + pick(0x5F) : pick(0x20)); break;   // with controls and NULs
            case 2: appendUtf8(bytes, pick(3) ? 0x20 + pick(0x5F) : 0x80 + pick(0x10FF80 - 0x800)); break;
            default: bytes += char(pick(3) ? 0x20 + pick(0x5F) : pick(256)); break;    // any byte, malformed UTF-8
            }
        }
        // Length-prefixed as from index 24, as ISO-8859-1 with the narrow
        // flag before it, then in a fixed field of 24 bytes.
        std::vector<uint8_t> file;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> 8 * i));
        };
        u32(uint32_t(bytes.size()));
        file.insert(file.end(), bytes.begin(), bytes.end());
        const std::size_t latinAt = file.size();
        u32(uint32_t(bytes.size()));
        file.push_back(0);
        file.insert(file.end(), bytes.begin(), bytes.end());
        const std::size_t fixedAt = file.size();
        // The cut at 24 bytes can fall inside a multi-byte sequence, which leaves the field
        // malformed at its end.
        std::string fixed = bytes.substr(0, 24);
        fixed.resize(24, '\0');
        file.insert(file.end(), fixed.begin(), fixed.end());

        VynArchive utf8(file);
        utf8.setVersion(35);
        utf8.text(utf8Back);
        EXPECT_EQ(utf8Back, vorn::String(wxString::FromUTF8(bytes.data(), bytes.size())));
        VynArchive latin(std::span<const uint8_t>(file).subspan(latinAt));
        latin.setVersion(20);
        latin.text(latinBack);
        EXPECT_EQ(latinBack, vorn::String(wxString(bytes.data(), wxConvISO8859_1, bytes.size())));
        VynArchive fixedField(std::span<const uint8_t>(file).subspan(fixedAt));
        fixedField.setVersion(35);
        fixedField.fixedText(fixedBack, 24);
        // c_str() ends at the first NUL, and the fixed text must end there too, while the counted
        // texts above keep their NULs.
        EXPECT_EQ(fixedBack, vorn::String(wxString::FromUTF8(fixed.c_str())));

        // Writing: the bytes of the toolkit's UTF-8 behind their count.
        std::wstring wide;
        // Characters this time, drawn outside 0xD800 to 0xDFFF, since surrogates have no UTF-8 of
        // their own.
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t c = kind == 0   ? 0x20 + pick(0x5F)
                               : kind == 1 ? (pick(5) ? 0x20 + pick(0x5F) : pick(0x20))
                               : kind == 2 ? (pick(3) ? 0x20 + pick(0x5F) : 0xA0 + pick(0xD800 - 0xA0))
                                           : (pick(3) ? 0x20 + pick(0x5F) : 0xE000 + pick(0x10FFFF - 0xE000));
            // Kinds 3 and 4 go above 0xFFFF, so one character per element needs a 32-bit wchar_t,
            // as on Linux.
            wide += wchar_t(c);
        }
        vorn::String text{wide};
        VynArchive w(35);
        w.text(text);
        const wxScopedCharBuffer expected = text.utf8_str();
        std::vector<uint8_t> want;
        for (int i = 0; i < 4; ++i) want.push_back(uint8_t(expected.length() >> 8 * i));
        want.insert(want.end(), expected.data(), expected.data() + expected.length());
        EXPECT_EQ(written(w), want);
    }
}

TEST(VynArchive, FixedTextsAreCutAndPadded) {
    VynArchive w(20);
    vorn::String longName(L"ABCDEFGHIJKLMNOPQRSTUVWXY"), shortName(L"ab");
    // Fixed fields have no count: 25 letters are cut to 20 and "ab" is filled up to 6, 26 bytes in
    // all, so the reader must ask for the same widths.
    w.fixedText(longName, 20);
    w.fixedText(shortName, 6);
    ASSERT_EQ(w.bytes().size(), 26u);
    const auto bytes = written(w);
    VynArchive r(bytes);
    r.setVersion(20);
    vorn::String a, b;
    r.fixedText(a, 20);
    r.fixedText(b, 6);
    EXPECT_EQ(a, vorn::String(L"ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(b, shortName);
}

// The two-way fields take a variable they may also read into, hence the copies; the write
// functions take the constant itself. Both must give the same bytes, so that a caller may use
// either.
TEST(VynArchive, WritingHalvesWriteWhatTheTwoWayFieldsWrite) {
    using vorn::units::UnitID;
    const vorn::String texts[] = {vorn::String(), vorn::String(L"kPa"), vorn::String(L"\u00b0C"),
                                  vorn::String(L"a\0b", 3), vorn::String(L"a text longer than any field")};
    for (int version : {12, 20, 24, 25, 35}) {
        for (const vorn::String& t : texts) {
            // From version 24 on a width of 1 is less than the two bytes of the degree sign; 6 and
            // 12 pad the short texts and cut the long one.
            for (int n : {1, 6, 12}) {
                VynArchive two(version), one(version);
                vorn::String copy = t;
                two.fixedText(copy, n);
                one.writeFixedText(t, n);
                EXPECT_EQ(written(one), written(two)) << version << " " << t.utf8_str().data() << " " << n;
            }
            UnitID units(t, vorn::String(L"Pressure"));
            units.variant = t;
            VynArchive two(version), one(version);
            UnitID copy = units;
            two.units(copy);
            one.writeUnits(units);
            EXPECT_EQ(written(one), written(two)) << version << " " << t.utf8_str().data();
        }
        for (const std::vector<int32_t>& list : {std::vector<int32_t>{}, std::vector<int32_t>{-1, 7, 0x12345678}}) {
            VynArchive two(version), one(version);
            std::vector<int32_t> copy = list;
            two.u32List(copy);
            one.writeU32List(list);
            EXPECT_EQ(written(one), written(two)) << version;
        }
        for (const std::vector<uint8_t>& list : {std::vector<uint8_t>{}, std::vector<uint8_t>{0, 1, 0xFF}}) {
            VynArchive two(version), one(version);
            std::vector<uint8_t> copy = list;
            two.byteList(copy);
            one.writeByteList(list);
            EXPECT_EQ(written(one), written(two)) << version;
        }
    }
    // The encodings themselves: ISO-8859-1 before index 24, UTF-8 from it.
    VynArchive latin(20), utf8(24);
    // The degree sign is the byte B0 in ISO-8859-1 and C2 B0 in UTF-8, so of 4 bytes the second
    // field has one fewer left for zeros.
    latin.writeFixedText(vorn::String(L"\u00b0C"), 4);
    utf8.writeFixedText(vorn::String(L"\u00b0C"), 4);
    EXPECT_EQ(written(latin), (std::vector<uint8_t>{0xB0, 'C', 0, 0}));
    EXPECT_EQ(written(utf8), (std::vector<uint8_t>{0xC2, 0xB0, 'C', 0}));
}

TEST(VynArchive, RoomReservedAheadIsNotWritten) {
    for (int run = 0; run < 6; ++run) {
        // Runs 0 to 2 use the default room and 3 to 5 unfilled room, with 0, 16 and 1 MiB reserved
        // in turn: run 4 has 16 unfilled bytes.
        const bool unfilled = run >= 3;
        const std::size_t room = std::size_t(run % 3 == 0 ? 0 : run % 3 == 1 ? 16 : 1 << 20);
        VynArchive w(35);
        if (unfilled) w.leaveRoomUnfilled();
        w.reserve(room);
        EXPECT_TRUE(w.bytes().empty());
        std::vector<uint8_t> expected;
        // Past the room reserved, so that the buffer also grows while written.
        for (uint32_t i = 0; i < 70000; ++i) {
            uint8_t b = uint8_t(i * 7);
            w.u8(b);
            expected.push_back(b);
        }
        w.reserve(10);
        EXPECT_EQ(written(w), expected) << room << " " << unfilled;
        EXPECT_EQ(w.position(), expected.size());
        // Taking the bytes empties the writer, so this comes after the checks that still need
        // them.
        EXPECT_EQ(w.takeWritten(), expected);
        EXPECT_TRUE(w.bytes().empty());
    }
}

// Room left unfilled holds whatever the allocator gives (here the bytes of
// an earlier writer): every field, zeros and padding included, writes the
// same bytes over it as over zeroed room.
TEST(VynArchive, UnfilledRoomWritesTheSameBytes) {
    // The changing lengths of texts, values and padding move the fields to shifting offsets, with
    // empty texts and an undefined Var among them. The calls depend on nothing but i, so two
    // writers of one version can be compared byte for byte.
    const auto writeAll = [](VynArchive& w) {
        w.writeHeader();
        w.signatureBlock();
        for (int i = 0; i < 30000; ++i) {
            w.writeText(i % 5 ? vorn::String(L"Name ") + vorn::String::number(unsigned(i)) : vorn::String());
            Var values[] = {Var(0.25 * i), Var(int8_t(-1)), Var(uint16_t(i)), Var()};
            w.var(values[i % 4]);
            w.writeFixedText(vorn::String(L"fmt"), 12);
            w.padding(std::size_t(i % 3));
            bool f = i % 2 == 0;
            w.flag(f);
            if (i % 1000 == 0) w.writeText(vorn::String(L"caf\u00e9"));
        }
        w.sign();
    };
    // Version 31 carries no signature and 35 does; 24 is the first with UTF-8 texts.
    for (int version : {24, 31, 35}) {
        VynArchive zeroed(version);
        writeAll(zeroed);
        const std::vector<uint8_t> expected = zeroed.takeWritten();
        ASSERT_GT(expected.size(), std::size_t(1) << 19);
        for (int round = 0; round < 2; ++round) {
            // Garbage where the next writer's buffer will likely come from.
            { std::vector<uint8_t> dirty(expected.size() * 2, 0xA5); }
            VynArchive w(version);
            w.leaveRoomUnfilled();
            // Round 0 lets the buffer grow as it is written; round 1 reserves more than the whole
            // file needs.
            if (round) w.reserve(expected.size() + 4096);
            writeAll(w);
            EXPECT_TRUE(written(w) == expected) << version << " " << round;
            EXPECT_TRUE(w.takeWritten() == expected) << version << " " << round;
            EXPECT_TRUE(w.bytes().empty());
        }
    }
}

TEST(VynArchive, RangeValuesOfOldVersionsKnowNotSet) {
    struct Case {
        int version;
        int32_t stored;
        bool minimum;
        bool defined;
    } cases[] = {
        {30, INT32_MIN, true, false}, {30, INT32_MAX, false, false}, {30, INT32_MAX, true, true},
        {22, 0, true, false},         {23, 0, true, true},
    };
    // In version 30 a minimum that is not set is stored as INT32_MIN and a maximum as INT32_MAX,
    // while INT32_MAX as a minimum is an ordinary value. In version 22 a zero minimum means not
    // set; in 23 it is a value.
    for (const auto& c : cases) {
        uint8_t raw[4];
        std::memcpy(raw, &c.stored, 4);
        VynArchive r(raw);
        r.setVersion(c.version);
        // Starts defined, so an undefined result must come from the read.
        Var v(1);
        r.rangeValue(v, c.minimum);
        EXPECT_EQ(v.isDefined(), c.defined) << c.version << " " << c.stored;
    }
    // The other direction: an undefined minimum is written as the marker INT32_MIN.
    VynArchive w(30);
    Var unset;
    w.rangeValue(unset, true);
    int32_t written32 = 0;
    std::memcpy(&written32, w.bytes().data(), 4);
    EXPECT_EQ(written32, INT32_MIN);
}

TEST(VynArchive, DamagedLengthsFailBeforeAnythingIsAllocated) {
    // A text of 4 GiB, a text longer than what is left, a list count that
    // cannot fit, a Var of an unknown type and a read past the end.
    const uint8_t hugeText[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t shortText[] = {10, 0, 0, 0, 'a'};
    // The count is 0x01000000, low byte first: over 16 million entries with three bytes behind
    // them.
    const uint8_t bigCount[] = {0, 0, 0, 1, 1, 2, 3};
    const uint8_t badVar[] = {0x00, 0x01, 0};
    auto text = [](VynArchive& r) { vorn::String s; r.text(s); };
    auto list = [](VynArchive& r) { std::vector<int32_t> l; r.u32List(l); };
    auto var = [](VynArchive& r) { Var v; r.var(v); };
    auto u64 = [](VynArchive& r) { uint64_t x; r.u64(x); };
    EXPECT_THROW({ VynArchive r(hugeText); r.setVersion(35); text(r); }, vorn::ArchiveException);
    EXPECT_THROW({ VynArchive r(shortText); r.setVersion(35); text(r); }, vorn::ArchiveReadFailException);
    EXPECT_THROW({ VynArchive r(bigCount); r.setVersion(35); list(r); }, vorn::ArchiveException);
    EXPECT_THROW({ VynArchive r(badVar); r.setVersion(35); var(r); }, vorn::ArchiveException);
    EXPECT_THROW({ VynArchive r(shortText); u64(r); }, vorn::ArchiveReadFailException);
    // The throw itself is checked above; this run looks at its message.
    try {
        VynArchive r(hugeText);
        r.setVersion(35);
        text(r);
    } catch (const vorn::ArchiveException& e) {
        EXPECT_EQ(e.message(), vorn::String(L"Archive appears to be corrupted"));
    }
}

TEST(VynArchive, OldStyleDataReferencesHoldTwoBytesAtMost) {
    VynArchive w(16);
    EcuDataRef small{0x1234, 2, 0};
    w.dataRef(small);
    ASSERT_EQ(w.bytes().size(), 10u);
    const auto bytes = written(w);
    VynArchive r(bytes);
    r.setVersion(16);
    EcuDataRef back;
    r.dataRef(back);
    EXPECT_EQ(back.address, 0x1234u);
    EXPECT_EQ(back.size, 2u);
    EcuDataRef wide{0x10, 4, 0};
    try {
        w.dataRef(wide);
        // FAIL() ends the test by returning and throws nothing of the expected type, so the
        // handler below sees the archive's own refusal of the size 4.
        FAIL();
    } catch (const vorn::ArchiveException& e) {
        EXPECT_EQ(e.message(),
                  vorn::String(L"Cannot write old style com code for data references that are larger than 2 bytes"));
    }
}

TEST(VynArchive, SignedFilesVerifyAndAnyChangeFailsThem) {
    std::vector<uint8_t> body(40);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i);
    const auto file = fileOf(32, body);  // V3.31: the first signed version
    {
        VynArchive r(file);
        EXPECT_NO_THROW(r.readHeader());
        EXPECT_EQ(r.version(), 32);
        // readHeader() checks the signature but stops in front of it, so the block at 64 is still
        // to be passed before the body.
        EXPECT_EQ(r.position(), 64u);
    }
    // Of the file's 136 bytes, offset 100 is body byte 4, 70 lies within the signature and 40
    // within the header; one flipped bit in any of them must fail the read.
    for (std::size_t offset : {std::size_t(100), std::size_t(70), std::size_t(40)}) {
        auto damaged = file;
        damaged[offset] ^= 0x01;
        VynArchive r(damaged);
        EXPECT_THROW(r.readHeader(), VynArchiveSignatureException) << offset;
        // A reader made only to identify the file leaves out the check, so the same damage must
        // not stop it.
        VynArchive identify(damaged, VynArchive::kIdentifyOnly);
        EXPECT_NO_THROW(identify.readHeader()) << offset;
    }
    // Unsigned versions are read without a check.
    auto old = fileOf(31, body);
    old[100] ^= 0xFF;
    VynArchive r(old);
    EXPECT_NO_THROW(r.readHeader());
    // Too short for a signature.
    auto tiny = fileOf(35, {});
    // The 80 bytes left hold the header and half of the signature; this must give the signature's
    // own exception.
    tiny.resize(80);
    VynArchive t(tiny);
    EXPECT_THROW(t.readHeader(), VynArchiveSignatureException);
}

TEST(VynArchive, TheSignatureIsHmacSha256OfHeaderAndBody) {
    std::vector<uint8_t> body(300);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 7);
    const auto file = fileOf(35, body);
    // The message is bytes 0 to 63 joined to those from 96 on. The signature's own bytes are left
    // out, since they cannot be part of what they are computed from.
    std::vector<uint8_t> message(file.begin(), file.begin() + 64);
    message.insert(message.end(), file.begin() + 96, file.end());
    // One key is shorter and one longer than SHA-256's block of 64 bytes; HMAC first hashes a
    // longer key down, which is a path of its own.
    for (std::size_t keyLength : {std::size_t(16), std::size_t(100)}) {
        const std::vector<uint8_t> key(keyLength, 0x42);
        uint8_t expected[32];
        vorn::hmacSha256(key.data(), key.size(), message.data(), message.size(), expected);
        VynArchive r(file);
        r.setSigningKey(key);
        EXPECT_EQ(r.digest(), std::vector<uint8_t>(expected, expected + 32)) << keyLength;
    }
    VynArchive r(file);
    EXPECT_TRUE(std::equal(file.begin() + 64, file.begin() + 96, r.digest().begin()));
}

TEST(VynArchive, TheSigningKeyComesFromSettings) {
    const auto file = fileOf(35, std::vector<uint8_t>(10, 7));
    // A key other than the one the file was signed with has to fail, while setting the default key
    // by hand must work as setting none does.
    VynArchive other(file);
    other.setSigningKey(std::vector<uint8_t>(16, 0x11));
    EXPECT_THROW(other.readHeader(), VynArchiveSignatureException);
    VynArchive same(file);
    same.setSigningKey(vynSigningKey());
    EXPECT_NO_THROW(same.readHeader());
}

namespace {
// Settings that hold one text: the signing key's name gets it, other names get the caller's
// fallback, and writes are turned down.
struct OneSetting : vorn::ISettings {
    vorn::String text;
    bool setValue(const vorn::String&, const vorn::Variant&) override { return false; }
    vorn::Variant value(const vorn::String& key, const vorn::Variant& fallback) const override {
        return key == vorn::String(kVynSigningKeySetting) ? vorn::Variant(text) : fallback;
    }
    void remove(const vorn::String&) override {}
};
OneSetting g_setting;
vorn::ISettings* oneSetting() { return &g_setting; }
}  // namespace

TEST(VynArchive, SigningKeySettingIsParsedAsHexadecimal) {
    // Taken before the accessor is set, to know the key that a malformed text must fall back to.
    const auto builtIn = vynSigningKey();
    g_setting.text = vorn::String(L"00112233445566778899aabbccddeeff");
    vorn::setAppSettingsAccessor(&oneSetting);
    const auto fromSetting = vynSigningKey();
    // The accessor stays in place and the text changes under it, so the key must be read anew by
    // the next call.
    g_setting.text = vorn::String(L"not hex");
    const auto fallback = vynSigningKey();
    // Taken back before the checks: ASSERT_EQ returns on failure, and settings left in place would
    // reach tests that run later.
    vorn::setAppSettingsAccessor(nullptr);
    ASSERT_EQ(fromSetting.size(), 16u);
    EXPECT_EQ(fromSetting[1], 0x11);
    EXPECT_EQ(fromSetting[15], 0xff);
    EXPECT_EQ(fallback, builtIn);
}

// A written text is narrowed in one pass that takes it back at a character
// beyond ASCII or a NUL: every length up to forty, with one such character
// at every place, gives the toolkit's UTF-8 behind its count, after fields
// that leave the text at any alignment.
TEST(VynArchive, WrittenTextsAreTheirUtf8AtEveryLengthAndPlace) {
    // The characters stand at the borders of the UTF-8 lengths: 0x7FF is the last of two bytes,
    // 0x800 the first of three and 0x10000 the first of four. ISO-8859-1 ends at 0xFF.
    const wchar_t odd[] = {0, 0x80, 0xFF, 0x100, 0x7FF, 0x800, 0x8000, 0xFFFD, 0x10000, 0x10FFFF};
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            for (wchar_t c : odd) {
                std::wstring wide;
                // Odd places hold 0x73 to 0x7F and even ones 0x20 to 0x30, so both ends of the
                // unescaped ASCII range occur; 0x7F first comes up at place 13, in texts of 14
                // characters or more.
                for (std::size_t i = 0; i < length; ++i) wide += wchar_t(i % 2 ? 0x7F - i % 13 : 0x20 + i % 17);
                // at == length: ASCII throughout (0x7F included).
                if (at < length) wide[at] = c;
                const vorn::String text{wide};
                // With the four bytes of the count behind them, these put the text at offsets 4, 5
                // and 7.
                for (std::size_t before : {0, 1, 3}) {
                    SCOPED_TRACE(testing::Message() << length << " " << at << " " << int(c) << " " << before);
                    VynArchive w(35);
                    std::vector<uint8_t> want(before, 0xA5);
                    if (before) w.raw(want.data(), before);
                    w.writeText(text);
                    const wxScopedCharBuffer utf8 = text.utf8_str();
                    for (int i = 0; i < 4; ++i) want.push_back(uint8_t(utf8.length() >> 8 * i));
                    want.insert(want.end(), utf8.data(), utf8.data() + utf8.length());
                    ASSERT_EQ(written(w), want);
                }
                // No character was put in, so the other nine would give the same text again.
                if (at == length) break;
            }
        }
    }
}

// Large bodies are hashed beside the writing: the signature must be the
// keyed hash of the finished bytes whatever the writer did on the way (the
// buffer moved as it grew, a text taken back and written as UTF-8, the key
// set after the writing began, the header written again).
TEST(VynArchive, ALargeWrittenBodyIsSignedAsItsFinishedBytes) {
    struct Case {
        const char* what;
        std::size_t reserved;
        bool nonAscii;
        bool keyLate;
        bool headerAgain;
    };
    const Case cases[] = {
        {"room reserved ahead", std::size_t(8) << 20, false, false, false},
        {"the buffer grows while hashed", 0, false, false, false},
        {"texts outside ASCII", 0, true, false, false},
        {"key set after writing began", 0, false, true, false},
        {"header written again", 0, false, false, true},
    };
    const std::vector<uint8_t> key(20, 0x5A);
    for (const Case& c : cases) {
        VynArchive w(35);
        if (c.reserved) w.reserve(c.reserved);
        w.writeHeader();
        w.signatureBlock();
        // An entry of count, text and number takes about 32 bytes, so the body comes to some 1.2
        // MB.
        for (int i = 0; i < 40000; ++i) {
            vorn::String text = vorn::String(L"Object text number ") + vorn::String::number(unsigned(i));
            if (c.nonAscii && i % 7 == 0) text += L'\u00e9';
            w.writeText(text);
            uint32_t n = uint32_t(i);
            w.u32(n);
            // Half of the entries are written by now; nothing hashed under the default key may end
            // up in the signature.
            if (c.keyLate && i == 20000) w.setSigningKey(key);
            // Back to the start: what follows overwrites the body.
            if (c.headerAgain && i == 30000) w.writeHeader();
        }
        w.sign();
        const std::vector<uint8_t> file = written(w);
        // After the second header 9999 more entries are written, some 320 kB, so that case reaches
        // this size only with the older bytes behind them still in the file.
        ASSERT_GT(file.size(), std::size_t(1) << 19) << c.what;
        std::vector<uint8_t> message(file.begin(), file.begin() + 64);
        message.insert(message.end(), file.begin() + 96, file.end());
        uint8_t expected[32];
        const std::vector<uint8_t> used = c.keyLate ? key : vynSigningKey();
        vorn::hmacSha256(used.data(), used.size(), message.data(), message.size(), expected);
        EXPECT_TRUE(std::equal(expected, expected + 32, file.begin() + 64)) << c.what;
        VynArchive r(file);
        // The reader starts with the default key, which would not match a file signed with the
        // late one.
        if (c.keyLate) r.setSigningKey(key);
        EXPECT_NO_THROW(r.readHeader()) << c.what;
    }
}

// A writer that ends without signing, or whose bytes are taken before,
// leaves no hashing behind.
TEST(VynArchive, AnUnsignedLargeWriteEndsItsHashing) {
    // With take false nothing is asserted: the writer is destroyed without sign(), and the test
    // passes if that ends without a crash or a hang.
    for (bool take : {false, true}) {
        VynArchive w(35);
        w.writeHeader();
        w.signatureBlock();
        for (int i = 0; i < 40000; ++i)
            w.writeText(vorn::String(L"Object text number ") + vorn::String::number(unsigned(i)));
        if (take) {
            const std::vector<uint8_t> bytes = w.takeWritten();
            EXPECT_GT(bytes.size(), std::size_t(1) << 20);
            // sign() never ran, so the 32 bytes kept for the signature are still the zeros that
            // signatureBlock() wrote.
            EXPECT_TRUE(std::all_of(bytes.begin() + 64, bytes.begin() + 96, [](uint8_t b) { return b == 0; }));
        }
    }
}
