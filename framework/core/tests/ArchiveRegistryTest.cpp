/*
 * Checks how ArchiveTracking hands out ids for objects and finds their records again, and how
 * decodeText turns bytes in a given code page into text. The registry tests attach a tracking
 * object to an Archive, wrap plain objects in TArchiveTrackedType records and compare the ids that
 * come back; what counts is the address of an object, not its contents. New ids start at 1, and 0
 * stands for the null object. The decoding tests need no archive and call decodeText directly.
 */
#include "framework/core/ArchiveTracked.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

struct Thing {
    int n = 0;
};

RCPtr<ArchiveTrackedType> record(Thing* thing) { return RCPtr<ArchiveTrackedType>(new TArchiveTrackedType<Thing>(thing)); }

TEST(ArchiveRegistryTest, WrittenObjectsGetIdsInMeetingOrder) {
    Archive archive(Archive::Save);
    ArchiveTracking tracking(archive);
    Thing a, b;
    EXPECT_EQ(tracking.trackedPointerId(TArchiveTrackedType<Thing>(&a)), 1);
    EXPECT_EQ(tracking.trackedPointerId(TArchiveTrackedType<Thing>(nullptr)), 0);  // no id used
    EXPECT_EQ(tracking.trackedPointerId(TArchiveTrackedType<Thing>(&b)), 2);
    // Asking again about a known address returns its id and uses up no new one, so the last id
    // stays at 2.
    EXPECT_EQ(tracking.trackedPointerId(TArchiveTrackedType<Thing>(&a)), 1);
    EXPECT_EQ(tracking.lastId(), 2);
    // The registry keeps a record of its own, not the caller's temporary.
    RCPtr<ArchiveTrackedType> found = tracking.findRecord(2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->object(), &b);
}

TEST(ArchiveRegistryTest, ObjectsReadKeepTheLargestIdAsTheLast) {
    Archive archive(Archive::Load);
    ArchiveTracking tracking(archive);
    Thing five, two, later;
    EXPECT_EQ(tracking.registerTrackedPointer(record(&five), 5), 5);
    EXPECT_EQ(tracking.registerTrackedPointer(record(&two), 2), 2);
    EXPECT_EQ(tracking.lastId(), 5);
    EXPECT_EQ(tracking.registerTrackedPointer(RCPtr<ArchiveTrackedType>(), 9), 0);  // records nothing
    EXPECT_EQ(tracking.lastId(), 5);
    // Numbering goes on from the largest id, 5 + 1, and not from the latest registration, which
    // was 2. Otherwise the new object would get 3, and later ones would run into the loaded 5.
    EXPECT_EQ(tracking.trackedPointerId(TArchiveTrackedType<Thing>(&later)), 6);
    EXPECT_EQ(tracking.trackedPointerId(TArchiveTrackedType<Thing>(&two)), 2);
    // A later registration under an id overwrites the earlier one.
    Thing replacement;
    tracking.registerTrackedPointer(record(&replacement), 2);
    EXPECT_EQ(tracking.findRecord(2)->object(), &replacement);
}

TEST(ArchiveRegistryTest, CopiedStateContinuesTheNumberingApart) {
    Archive source(Archive::Save);
    ArchiveTracking original(source);
    Thing a, b, c;
    original.trackedPointerId(TArchiveTrackedType<Thing>(&a));
    original.trackedPointerId(TArchiveTrackedType<Thing>(&b));

    Archive copy(source);
    ArchiveTracking copied(copy);
    copied.trackedPointerId(TArchiveTrackedType<Thing>(&c));  // replaced below
    // Copying replaces the whole registry: c loses the id 1 it had here, a and b come in as 1 and
    // 2, and c is then numbered afresh as 3.
    copied.copyState(original);
    EXPECT_EQ(copied.lastId(), 2);
    EXPECT_EQ(copied.trackedPointerId(TArchiveTrackedType<Thing>(&b)), 2);
    EXPECT_EQ(copied.trackedPointerId(TArchiveTrackedType<Thing>(&c)), 3);
    // The source goes on from where it was.
    EXPECT_EQ(original.lastId(), 2);
    EXPECT_EQ(original.trackedPointerId(TArchiveTrackedType<Thing>(&c)), 3);
    // The archive was copied while it had a tracking object attached, yet each archive finds the
    // one built on it.
    EXPECT_EQ(ArchiveTracking::find(copy), &copied);
    EXPECT_EQ(ArchiveTracking::find(source), &original);
}

// Compares as std::wstring, so that the full length counts, embedded NULs included.
std::wstring decode(const std::string& bytes, uint32_t codePage) { return decodeText(bytes, codePage).ToStdWstring(); }

TEST(ArchiveTextDecodingTest, CodePagesAndTheirFallback) {
    // Bytes with NULs inside are built with a count, since a plain literal would stop at the first
    // one. Five bytes of UTF-16 hold two whole units, A and B, and the odd byte is dropped. The
    // bytes 3D D8 00 DE are the units D83D and DE00, the surrogate pair of U+1F600.
    const struct {
        const char* name;
        std::string bytes;
        uint32_t codePage;
        std::wstring text;
    } cases[] = {
        {"UTF-16LE keeps NUL units", std::string("A\0\0\0B\0", 6), 1200, std::wstring(L"A\0B", 3)},
        {"UTF-16LE odd length", std::string("A\0B\0C", 5), 1200, L"AB"},
        {"UTF-16BE", std::string("\0A\x20\xAC", 4), 1201, L"A\u20AC"},
        {"UTF-16 surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), 1200, L"\U0001F600"},
        {"28591 is read as Windows-1252", "\x80\x9F\xE9", 28591, L"\u20AC\u0178\u00E9"},
        {"28591 over the whole length", std::string("a\0b", 3), 28591, std::wstring(L"a\0b", 3)},
        {"UTF-8 up to the first NUL", std::string("\xC3\xA9x\0yz", 6), 65001, L"\u00E9x"},
        {"UTF-8 starting with NUL falls back", std::string("\0\xE9", 2), 65001, std::wstring(L"\0\u00E9", 2)},
        {"UTF-16 of one byte falls back", "\xE9", 1200, L"\u00E9"},
        {"nothing", "", 65001, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes, c.codePage), c.text);
    }
}

TEST(ArchiveTextDecodingTest, OtherCodePagesAreRefused) {
    // 1252 is refused even though 28591 is decoded with the Windows-1252 characters.
    for (uint32_t codePage : {0u, 1252u, 12000u, 12001u, 437u}) {
        try {
            decodeText(std::string("abc"), codePage);
            ADD_FAILURE() << "code page " << codePage << " accepted";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.message(), String("Unhandled codepage"));
        }
    }
    // The counted form beside it keeps its own rules: every page ends at a NUL.
    EXPECT_EQ(decodeText(1200, "A\0\0\0B\0", 6), String(L"A"));
}

}  // namespace
}  // namespace vorn
