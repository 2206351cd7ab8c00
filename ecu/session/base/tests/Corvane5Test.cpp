#include "ecu/session/base/Corvane5.h"

#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"
#include "store/corvane5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Corvane5::Item;
using Corvane5::LegacySession;
using Corvane5::Session;

namespace {

// Value ids by width, as the store fixes them.
constexpr int kVid8 = 6001, kVid16 = 8001, kVid32 = 10001, kVid64 = 12001, kVidDouble = 12002;
constexpr int kVidShortText = 2001, kVidWideText = 4001, kVidLongText = 1135, kVidName = 1002;
constexpr uint16_t kTidGroup = 110, kTidOther = 146;

// A text with a character outside the Basic Multilingual Plane and one
// outside ASCII.
const vorn::String kText(L"Z\u00fcndung \U0001F600 ok");

template <class T>
T storeNumber(QX5_Item* item, int vid) {
    T value{};
    EXPECT_EQ(QX5_getValue(item, vid, &value, sizeof value), sizeof value) << vid;
    return value;
}

std::u16string storeUtf16(QX5_Item* item, int vid) {
    std::u16string text(QX5_getUtf16(item, vid, nullptr, 0), u'\0');
    if (text.empty()) return text;
    EXPECT_EQ(QX5_getUtf16(item, vid, text.data(), uint32_t(text.size())), text.size());
    text.pop_back();
    return text;
}

std::u16string u16(const vorn::String& s) {
    std::vector<char> bytes;
    vorn::EncodeString(s, bytes, 1200);
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    if (!out.empty()) out.pop_back();
    return out;
}

std::vector<uint8_t> pattern(std::size_t n) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// Writes one value of every kind through the binding.
template <class Target>
void writeEveryKind(Target& target) {
    EXPECT_TRUE(target.setValue(kVid8, uint8_t(0xA5)));
    EXPECT_TRUE(target.setValue(kVid16, uint16_t(0xBEEF)));
    EXPECT_TRUE(target.setValue(kVid32, uint32_t(0xDEADBEEF)));
    EXPECT_TRUE(target.setValue(kVid64, int64_t(-1234567890123LL)));
    EXPECT_TRUE(target.setValue(kVidDouble, 2.718281828459045));
    EXPECT_TRUE(target.setVersion("3.10X-cut"));
}

void expectEveryKindInStore(QX5_Item* item) {
    EXPECT_EQ(storeNumber<uint8_t>(item, kVid8), 0xA5);
    EXPECT_EQ(storeNumber<uint16_t>(item, kVid16), 0xBEEF);
    EXPECT_EQ(storeNumber<uint32_t>(item, kVid32), 0xDEADBEEFu);
    EXPECT_EQ(storeNumber<int64_t>(item, kVid64), -1234567890123LL);
    EXPECT_EQ(storeNumber<double>(item, kVidDouble), 2.718281828459045);
    char version[5];
    ASSERT_EQ(QX5_getValue(item, QX5_VID_VERSION, version, 5), 5u);
    EXPECT_EQ(std::string(version, 5), "3.10X");
}

template <class Exception>
void expectStoreError(const Exception& e, int code, const char* text) {
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(vorn::toUtf8(e.message()), text);
    EXPECT_FALSE(e.detail().isEmpty());
}

}  // namespace

TEST(Corvane5Binding, ValuesWrittenThroughAnItemReadBackThroughTheStore) {
    Session session;
    Item item = session.root().appendChild(kTidGroup);
    ASSERT_FALSE(item.isNull());
    writeEveryKind(item);
    EXPECT_EQ(item.setUtf16(kVidWideText, kText), 0);
    EXPECT_EQ(item.setUtf16(kVidLongText, std::wstring(L"long \u00e9")), 0);
    EXPECT_EQ(item.setUtf8(kVidShortText, "utf-8 \xC3\xA9"), 0);
    const std::vector<uint8_t> block = pattern(70000);
    EXPECT_EQ(item.setData(block), 0);

    QX5_Item* h = item.handle();
    expectEveryKindInStore(h);
    EXPECT_EQ(storeUtf16(h, kVidWideText), u16(kText));
    EXPECT_EQ(storeUtf16(h, kVidLongText), u"long \u00e9");
    char utf8[32] = {};
    EXPECT_EQ(QX5_getUtf8(h, kVidShortText, utf8, sizeof utf8), 9u);
    EXPECT_STREQ(utf8, "utf-8 \xC3\xA9");
    ASSERT_EQ(QX5_getValueSize(h, QX5_VID_DATA), block.size());
    std::vector<uint8_t> stored(block.size());
    EXPECT_EQ(QX5_getValue(h, QX5_VID_DATA, stored.data(), uint32_t(stored.size())), block.size());
    EXPECT_EQ(stored, block);
}

TEST(Corvane5Binding, ValuesWrittenThroughTheCursorTakeTheWidthOfTheirId) {
    LegacySession session;
    ASSERT_TRUE(session.appendAndSelect(kTidGroup));
    writeEveryKind(session);
    // Size 0: a wide number given to a narrow id keeps the id's width.
    EXPECT_TRUE(session.setValue(6002, uint32_t(0x12345678)));
    EXPECT_TRUE(session.setUtf16(kVidWideText, kText));
    EXPECT_TRUE(session.setData(pattern(9)));

    QX5_Item* h = session.current().handle();
    expectEveryKindInStore(h);
    EXPECT_EQ(QX5_getValueSize(h, 6002), 1u);
    EXPECT_EQ(storeNumber<uint8_t>(h, 6002), 0x78);
    EXPECT_EQ(storeUtf16(h, kVidWideText), u16(kText));
    std::vector<uint8_t> data;
    EXPECT_TRUE(session.getData(data));
    EXPECT_EQ(data, pattern(9));
}

TEST(Corvane5Binding, ValuesWrittenThroughTheStoreReadBackThroughTheBinding) {
    Session session;
    QX5_Item* root = QX5_getRoot(session.handle());
    ASSERT_EQ(QX5_appendItems(root, kTidGroup, 1), 0);
    QX5_Item* h = QX5_getItem(root, kTidGroup, 0);
    const uint8_t b = 0x5A;
    const uint16_t w = 0x1234;
    const uint32_t d = 0x89ABCDEF;
    const int64_t q = -42;
    const double f = -0.125;
    ASSERT_EQ(QX5_setValue(h, kVid8, &b, 1), 0);
    ASSERT_EQ(QX5_setValue(h, kVid16, &w, 2), 0);
    ASSERT_EQ(QX5_setValue(h, kVid32, &d, 4), 0);
    ASSERT_EQ(QX5_setValue(h, kVid64, &q, 8), 0);
    ASSERT_EQ(QX5_setValue(h, kVidDouble, &f, 8), 0);
    ASSERT_EQ(QX5_setValue(h, QX5_VID_VERSION, "2.5", 3), 0);  // padded with zeros by the store
    const std::u16string text = u16(kText);
    ASSERT_EQ(QX5_setUtf16(h, kVidWideText, text.c_str()), 0);
    ASSERT_EQ(QX5_setUtf8(h, kVidName, "Name \xC3\xA9"), 0);
    const std::vector<uint8_t> block = pattern(300);
    QX5_FileRef source{};
    source.flags = QX5_FILE_MEMORY;
    source.lengthLow = uint32_t(block.size());
    source.target.buffer = const_cast<uint8_t*>(block.data());
    ASSERT_EQ(QX5_insertData(h, &source, 0, 0), 0);

    for (Item item : session.root().children(kTidGroup)) {
        EXPECT_EQ(item.getValue(kVid8, uint8_t(0)), b);
        EXPECT_EQ(item.getValue(kVid16, uint16_t(0)), w);
        EXPECT_EQ(item.getValue(kVid32, uint32_t(0)), d);
        EXPECT_EQ(item.getValue(kVid64, int64_t(0)), q);
        EXPECT_EQ(item.getValue(kVidDouble, 0.0), f);
        uint8_t byte = 0;
        EXPECT_TRUE(item.getByte(kVid8, &byte));
        EXPECT_EQ(byte, b);
        EXPECT_TRUE(item.getVersion() == "2.5");
        EXPECT_TRUE(item.getUtf16(kVidWideText) == kText);
        EXPECT_TRUE(item.getUtf16(kVidName) == vorn::String(L"Name \u00e9"));
        EXPECT_EQ(item.getUtf8(kVidName), "Name \xC3\xA9");
        std::vector<uint8_t> data;
        EXPECT_TRUE(item.getData(data));
        EXPECT_EQ(data, block);
        uint32_t raw = 0;
        uint32_t size = 0;
        EXPECT_TRUE(item.getValue(kVid32, &raw, sizeof raw, &size));
        EXPECT_EQ(raw, d);
        EXPECT_EQ(size, 4u);
    }
}

TEST(Corvane5Binding, TypedReadsOfMissingOrOtherWidthValuesGiveTheDefault) {
    Session session;
    Item item = session.root();
    ASSERT_TRUE(item.setValue(kVid16, uint16_t(7)));
    bool found = true;
    EXPECT_EQ(item.getValue(kVid32, uint32_t(99), &found), 99u);
    EXPECT_FALSE(found);
    EXPECT_EQ(item.getValue(kVid16, uint32_t(99), &found), 99u);  // the value is 2 bytes wide
    EXPECT_FALSE(found);
    EXPECT_EQ(item.getValue(kVid16, uint16_t(99), &found), 7u);
    EXPECT_TRUE(found);
    uint8_t byte = 1;
    EXPECT_FALSE(item.getByte(kVid16, &byte));
    bool textFound = true;
    EXPECT_TRUE(item.getUtf16(kVidWideText, &textFound).isEmpty());
    EXPECT_FALSE(textFound);
    std::vector<uint8_t> data{1};
    EXPECT_FALSE(item.getData(data));
    EXPECT_TRUE(data.empty());
    // A narrower value fits the buffer and reads.
    uint32_t wide = 0xFFFFFFFF;
    EXPECT_TRUE(item.getValue(kVid16, &wide));
    EXPECT_EQ(wide, 7u);
    // A literal 0 default for a double is a default, not a null out-pointer.
    ASSERT_TRUE(item.setValue(kVidDouble, 2.5));
    EXPECT_EQ(item.getValue<double>(kVidDouble, 0), 2.5);
    EXPECT_EQ(item.getValue<double>(kVid32, 0, &found), 0.0);
    EXPECT_FALSE(found);
}

TEST(Corvane5Binding, DocumentsRoundTripThroughFilesAndMemoryBothWays) {
    vorn::testing_support::TempFolder folder("corvane5-binding");
    const vorn::String fromBinding(vorn::DecodeString(folder.file("binding \xC3\xA9.qx5"), 65001));
    // The store's narrow paths are in the ANSI code page, which cannot spell
    // every folder: the store is handed the wide form.
    const vorn::String fromStore(vorn::DecodeString(folder.file("store.qx5"), 65001));

    {  // Written and saved through the binding, opened and read through the store.
        Session session;
        Item item = session.root().appendChild(kTidGroup);
        writeEveryKind(item);
        ASSERT_EQ(session.save(fromBinding), 0);
        QX5_Session* other = QX5_newSession();
        QX5_addRefCount(other);
        const std::u16string path = u16(fromBinding);
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_WIDE_PATH;
        ref.target.widePath = path.c_str();
        ASSERT_EQ(QX5_open(other, &ref), 0);
        expectEveryKindInStore(QX5_getItem(QX5_getRoot(other), kTidGroup, 0));
        QX5_remRefCount(other);
    }
    {  // Saved through the store, opened through the binding.
        QX5_Session* other = QX5_newSession();
        QX5_addRefCount(other);
        QX5_Item* root = QX5_getRoot(other);
        ASSERT_EQ(QX5_appendItems(root, kTidOther, 2), 0);
        ASSERT_EQ(QX5_setUtf8(QX5_getItem(root, kTidOther, 1), kVidName, "second"), 0);
        const std::u16string path = u16(fromStore);
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_WIDE_PATH;
        ref.target.widePath = path.c_str();
        ASSERT_EQ(QX5_save(other, &ref), 0);
        QX5_remRefCount(other);

        LegacySession session;
        ASSERT_EQ(session.open(fromStore), 0);
        EXPECT_EQ(session.childCount(kTidOther), 2);
        ASSERT_TRUE(session.gotoChildNamed(kTidOther, "second"));
        EXPECT_EQ(session.index(), 1);
    }
    {  // Through memory: the size the binding reports is what a save writes.
        Session session;
        Item item = session.root().appendChild(kTidGroup);
        writeEveryKind(item);
        std::vector<uint8_t> image(session.saveSize());
        ASSERT_FALSE(image.empty());
        ASSERT_EQ(session.save(image.data(), image.size()), 0);
        EXPECT_EQ(std::string(image.begin(), image.begin() + 7), "CORVANE");
        Session copy;
        ASSERT_EQ(copy.open(image.data(), image.size()), 0);
        expectEveryKindInStore(copy.root().child(kTidGroup, 0).handle());
    }
}

TEST(Corvane5Binding, StreamedValuesReadPieceByPiece) {
    vorn::testing_support::TempFolder folder("corvane5-binding");
    const vorn::String path = vorn::DecodeString(folder.file("streamed.qx5"), 65001);
    const std::vector<uint8_t> block = pattern(100000);
    {
        Session session;
        ASSERT_EQ(session.root().setData(block), 0);
        ASSERT_EQ(session.save(path), 0);
    }
    Session session;
    ASSERT_EQ(session.open(path, QX5_FILE_KEEP_IN_SOURCE), 0);
    QX5_Value* value = session.root().valueHandle(QX5_VID_DATA);
    ASSERT_NE(value, nullptr);
    std::vector<uint8_t> piece(1000);
    EXPECT_EQ(session.readValue(value, 50000, piece.data(), 1000), 1000u);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), block.begin() + 50000));
    int code = -1;
    EXPECT_EQ(session.readValue(value, 99500, piece.data(), 1000, &code), 0u);  // past the end
    EXPECT_EQ(code, QX5_INVALID_COUNT);
}

TEST(Corvane5Binding, ItemsOfAClosedResetOrReplacedDocumentThrowInsteadOfCrashing) {
    vorn::testing_support::TempFolder folder("corvane5-binding");
    const vorn::String path = vorn::DecodeString(folder.file("doc.qx5"), 65001);

    Session session;
    Item before = session.root().appendChild(kTidGroup);
    ASSERT_EQ(session.save(path), 0);

    // A failed open keeps the tree and its items.
    EXPECT_NE(session.open(vorn::DecodeString(folder.file("missing.qx5"), 65001)), 0);
    EXPECT_FALSE(before.isStale());
    EXPECT_EQ(before.tid(), kTidGroup);

    // A successful open replaces the tree.
    ASSERT_EQ(session.open(path), 0);
    EXPECT_TRUE(before.isStale());
    try {
        before.setValue(kVid8, uint8_t(1));
        FAIL() << "a stale item was used";
    } catch (const Corvane5::Exception& e) {
        expectStoreError(e, QX5_INVALID_PARAMETER, "Corvane Error 23: Invalid parameter");
    }

    Item afterOpen = session.root().firstChild(kTidGroup);
    ASSERT_FALSE(afterOpen.isNull());
    session.reset();
    EXPECT_THROW(afterOpen.childCount(kTidGroup), Corvane5::Exception);
    EXPECT_EQ(session.root().childCount(kTidGroup), 0);

    Item root = session.root();
    Corvane5::ChildRange range = root.children(kTidGroup);
    EXPECT_EQ(session.close(), 0);
    EXPECT_FALSE(session.isOpen());
    EXPECT_THROW(root.getUtf16(kVidName), Corvane5::Exception);
    EXPECT_THROW(++range, Corvane5::Exception);
    // Without a session the session's own operations report, never crash.
    EXPECT_TRUE(session.root().isNull());
    EXPECT_EQ(session.save(path), QX5_INVALID_PARAMETER);
    EXPECT_EQ(session.saveSize(), 0u);

    session.createSession();
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(session.root().tid(), 0);
}

TEST(Corvane5Binding, MissingChildrenAndShortBuffersThrowWithTheStoresCodeAndText) {
    Session session;
    Item root = session.root();
    try {
        root.child(kTidGroup, 0);
        FAIL() << "no child of that group";
    } catch (const Corvane5::Exception& e) {
        expectStoreError(e, QX5_TYPE_NOT_FOUND, "Corvane Error 5: The specified type could not been found");
    }
    ASSERT_EQ(root.appendChildren(kTidGroup, 2), 0);
    EXPECT_EQ(root.child(kTidGroup, 1).index(), 1);
    EXPECT_EQ(root.childAt(kTidGroup, 1), root.child(kTidGroup, 1));
    EXPECT_TRUE(root.childAt(kTidGroup, 2).isNull()) << "the non-throwing form";
    try {
        root.child(kTidGroup, 2);  // the store itself would answer the last child
        FAIL() << "index past the end";
    } catch (const Corvane5::Exception& e) {
        expectStoreError(e, QX5_INVALID_PARAMETER, "Corvane Error 23: Invalid parameter");
    }

    ASSERT_TRUE(root.setValue(kVid32, uint32_t(0x01020304)));
    uint8_t small[2] = {0xEE, 0xEE};
    try {
        root.getValue(kVid32, small, sizeof small);
        FAIL() << "the value does not fit";
    } catch (const Corvane5::Exception& e) {
        expectStoreError(e, QX5_INSUFFICIENT_BUFFER, "Corvane Error 21: Insufficient buffer");
    }
    EXPECT_EQ(small[0], 0xEE) << "nothing is copied into a short buffer";
    uint16_t narrow = 0;
    EXPECT_THROW(root.getValue(kVid32, &narrow), Corvane5::Exception);

    LegacySession cursor;
    ASSERT_TRUE(cursor.setValue(kVid64, int64_t(5)));
    uint32_t four = 0;
    EXPECT_THROW(cursor.getValue(kVid64, &four), Corvane5::Exception);
    EXPECT_FALSE(cursor.getValue(kVid16, &four)) << "a missing value is no error";

    // A null item answers as the store does for a null handle.
    Item none;
    EXPECT_THROW(none.child(kTidGroup, 0), Corvane5::Exception);
    EXPECT_EQ(none.setUtf16(kVidName, "x"), QX5_INVALID_PARAMETER);
    EXPECT_FALSE(none.setValue(kVid8, uint8_t(1)));
    EXPECT_EQ(none.index(), -1);
}

TEST(Corvane5Binding, CheckTurnsCodesIntoExceptions) {
    vorn::testing_support::TempFolder folder("corvane5-binding");
    Session session;
    EXPECT_NO_THROW(session.check(0));
    const int code = session.open(vorn::DecodeString(folder.file("absent.qx5"), 65001));
    ASSERT_NE(code, 0);
    try {
        session.check(code, "open");
        FAIL();
    } catch (const Corvane5::Exception& e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_TRUE(e.message() == session.lastErrorText());
        EXPECT_TRUE(e.detail() == "open");
    }
    // A code the session did not record keeps the store's numbering.
    const Corvane5::Exception other = Corvane5::Exception::fromCode(session.handle(), QX5_NO_BOOKMARK, "x");
    EXPECT_EQ(vorn::toUtf8(other.message()), "Corvane Error 13");
}

TEST(Corvane5Binding, ItemsNavigateAndEditTheTree) {
    Session session;
    Item root = session.root();
    EXPECT_EQ(root.index(), -1);
    EXPECT_EQ(root.tid(), 0);
    EXPECT_TRUE(root.parent().isNull());
    EXPECT_TRUE(root.firstChild(kTidGroup).isNull());
    EXPECT_TRUE(root.lastChild(kTidGroup).isNull());

    for (const char* name : {"a", "b", "c", "d"}) ASSERT_EQ(root.appendChild(kTidGroup).setUtf16(kVidName, name), 0);
    EXPECT_EQ(root.lastChild(kTidGroup).index(), 3);
    EXPECT_EQ(root.firstChild(kTidGroup).parent(), root);
    EXPECT_EQ(root.findChild(kTidGroup, kVidName, "c").index(), 2);
    EXPECT_TRUE(root.findChild(kTidGroup, kVidName, "z").isNull());

    std::string seen;
    for (const Item& child : root.children(kTidGroup)) seen += vorn::toUtf8(child.getUtf16(kVidName));
    EXPECT_EQ(seen, "abcd");

    // Deleting while iterating ends the range instead of reading past the group.
    seen.clear();
    for (Corvane5::ChildRange it = root.children(kTidGroup); it != it.end(); ++it) {
        seen += vorn::toUtf8(it->getUtf16(kVidName));
        if (it.index() == 1) {
            ASSERT_EQ(root.deleteChildren(kTidGroup), 0);
        }
    }
    EXPECT_EQ(seen, "ab");

    Item item = root.appendChild(kTidGroup);
    EXPECT_EQ(item.setUtf16OrDelete(kVidName, "named"), 0);
    EXPECT_TRUE(item.hasValue(kVidName));
    EXPECT_EQ(item.setUtf16OrDelete(kVidName, ""), 0);
    EXPECT_FALSE(item.hasValue(kVidName));
    EXPECT_TRUE(item.getUtf16(kVidName).isEmpty());

    ASSERT_TRUE(item.setValue(kVid8, uint8_t(9)));
    const void* stored = item.valuePointer(kVid8);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*static_cast<const uint8_t*>(stored), 9);
    EXPECT_EQ(item.valuePointer(kVid16), nullptr);
    Session other;
    Item copy = item.copyInto(other.root());
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(copy.getValue(kVid8, uint8_t(0)), 9);
    other.close();
    EXPECT_TRUE(copy.isStale());
    EXPECT_FALSE(item.isStale());

    EXPECT_EQ(item.remove(), 0);
    EXPECT_TRUE(item.isNull());
    EXPECT_EQ(root.childCount(kTidGroup), 0);
}

TEST(Corvane5Binding, CursorMovesOnlyWhereThereIsAnItem) {
    LegacySession s;
    uint16_t tid = 99;
    EXPECT_FALSE(s.typeId(tid));
    EXPECT_EQ(tid, 0);
    EXPECT_FALSE(s.gotoParent());
    EXPECT_FALSE(s.gotoChild(kTidGroup, 0));
    EXPECT_FALSE(s.gotoLastChild(kTidGroup));

    ASSERT_TRUE(s.appendItems(kTidGroup, 3));
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.gotoChild(kTidGroup, i));
        ASSERT_TRUE(s.setUtf16(kVidName, vorn::String("n%0").arg(i)));
        ASSERT_TRUE(s.gotoParent());
    }
    EXPECT_FALSE(s.gotoChild(kTidGroup, 3)) << "past the end is no move to the last child";
    EXPECT_EQ(s.index(), -1);
    ASSERT_TRUE(s.gotoChild(kTidGroup, LegacySession::kLastChild));
    int index = -1;
    EXPECT_TRUE(s.typeId(tid, &index));
    EXPECT_EQ(tid, kTidGroup);
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(s.gotoNext());
    ASSERT_TRUE(s.gotoPrevious());
    EXPECT_EQ(s.index(), 1);
    ASSERT_TRUE(s.gotoNext());
    EXPECT_EQ(s.index(), 2);

    ASSERT_TRUE(s.gotoRoot());
    EXPECT_FALSE(s.gotoChildNamed(kTidGroup, "n9"));
    EXPECT_EQ(s.index(), -1) << "a failed find leaves the cursor";
    ASSERT_TRUE(s.findChildByName(kTidGroup, "n1"));
    EXPECT_EQ(s.index(), 1);

    const uint8_t key = 4;
    ASSERT_TRUE(s.setValue(kVid8, key));
    ASSERT_TRUE(s.gotoRoot());
    ASSERT_TRUE(s.gotoChildWithValue(kTidGroup, kVid8, &key));
    EXPECT_EQ(s.index(), 1);

    Session other;
    EXPECT_FALSE(s.gotoItem(other.root())) << "an item of another document";
    ASSERT_TRUE(s.gotoItem(s.root().child(kTidGroup, 0)));
    EXPECT_EQ(s.index(), 0);
}

TEST(Corvane5Binding, CursorDeletesAndStepsBackWhileIterating) {
    LegacySession s;
    ASSERT_TRUE(s.appendItems(kTidGroup, 5));
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(s.gotoChild(kTidGroup, i));
        ASSERT_TRUE(s.setValue(kVid8, uint8_t(i)));
        ASSERT_TRUE(s.gotoParent());
    }
    // Remove the odd ones in one walk.
    ASSERT_TRUE(s.gotoChild(kTidGroup, 0));
    do {
        if (s.getValue(kVid8, uint8_t(0)) % 2 == 1) {
            ASSERT_TRUE(s.deleteCurrentAndStepBack());
        }
    } while (s.gotoNext());
    ASSERT_TRUE(s.gotoRoot());
    std::vector<int> left;
    for (const Item& child : s.root().children(kTidGroup)) left.push_back(child.getValue(kVid8, uint8_t(0)));
    EXPECT_EQ(left, (std::vector<int>{0, 2, 4}));

    ASSERT_TRUE(s.gotoChild(kTidGroup, 0));
    ASSERT_TRUE(s.deleteCurrentAndStepBack());
    EXPECT_EQ(s.index(), -1) << "the first item steps back to its parent";
    ASSERT_TRUE(s.gotoChild(kTidGroup, 1));
    ASSERT_TRUE(s.deleteCurrent());
    EXPECT_EQ(s.index(), -1);
    EXPECT_FALSE(s.deleteCurrent()) << "the root stays";
    EXPECT_FALSE(s.deleteChild(kTidGroup, 1));
    EXPECT_TRUE(s.deleteChild(kTidGroup, 0));
    EXPECT_EQ(s.childCount(kTidGroup), 0);
}

TEST(Corvane5Binding, BookmarksAndReferences) {
    LegacySession s;
    ASSERT_TRUE(s.appendAndSelect(kTidOther));
    ASSERT_TRUE(s.setUtf16(kVidName, "target"));
    const int mark = s.bookmarkCurrent();
    EXPECT_GT(mark, 0);
    Session other;
    EXPECT_EQ(s.createBookmark(other.root()), 0) << "an item of another document";
    ASSERT_TRUE(s.gotoRoot());
    ASSERT_TRUE(s.appendAndSelect(kTidGroup));

    bool found = true;
    EXPECT_TRUE(s.gotoReference(&found, 7));
    EXPECT_FALSE(found);
    EXPECT_EQ(s.current().tid(), kTidGroup) << "no reference, no move";
    EXPECT_TRUE(s.getReference(7).isNull());

    ASSERT_TRUE(s.createReference(mark, 7));
    EXPECT_FALSE(s.createReference(mark + 100, 8)) << "an unknown bookmark";
    EXPECT_EQ(s.getReference(7).tid(), kTidOther);
    EXPECT_TRUE(s.gotoReference(&found, 7));
    EXPECT_TRUE(found);
    EXPECT_TRUE(s.getUtf16(kVidName) == "target");

    // The same through items.
    Item from = s.root().appendChild(kTidGroup);
    const Item target = s.bookmarkedItem(mark);
    const Item link = from.createReference(9, kVidName, target);
    ASSERT_FALSE(link.isNull());
    EXPECT_EQ(link.tid(), QX5_TID_REFERENCE);
    EXPECT_EQ(from.reference(9), target);
    EXPECT_TRUE(from.reference(10).isNull());
    Session elsewhere;
    EXPECT_TRUE(from.createReference(11, kVidName, elsewhere.root()).isNull()) << "a target in another document";

    ASSERT_TRUE(s.gotoRoot());
    ASSERT_TRUE(s.gotoBookmark(mark));
    EXPECT_EQ(s.current().tid(), kTidOther);
    ASSERT_TRUE(s.deleteCurrent());
    EXPECT_FALSE(s.gotoBookmark(mark)) << "the bookmarked item is gone";
    EXPECT_EQ(s.removeBookmark(mark), 0);
    EXPECT_EQ(s.removeBookmark(mark), QX5_NO_BOOKMARK);
}

TEST(Corvane5Binding, ClosingTheCursorSessionLeavesNoCursor) {
    LegacySession s;
    ASSERT_TRUE(s.appendAndSelect(kTidGroup));
    EXPECT_EQ(s.close(), 0);
    EXPECT_TRUE(s.current().isNull());
    EXPECT_FALSE(s.gotoRoot());
    EXPECT_EQ(s.getValue(kVid8, uint8_t(3)), 3);
    EXPECT_FALSE(s.setValue(kVid8, uint8_t(1)));
    s.reset();
    EXPECT_EQ(s.current(), s.root());
    EXPECT_EQ(s.childCount(kTidGroup), 0);
}

TEST(Corvane5Binding, EncipheredDocumentsNeedTheirPassword) {
    vorn::testing_support::TempFolder folder("corvane5-binding");
    const vorn::String path = vorn::DecodeString(folder.file("secret.qx5"), 65001);
    Corvane5::FileOptions write;
    write.setPassword("key text").setEncipher(true);
    {
        LegacySession s;
        ASSERT_TRUE(s.setUtf16(kVidName, "hidden"));
        ASSERT_EQ(s.save(path, &write), 0);
    }
    LegacySession s;
    EXPECT_NE(s.open(path, 0, nullptr), 0);
    Corvane5::FileOptions wrong;
    wrong.setPassword("other");
    EXPECT_EQ(s.open(path, 0, &wrong), QX5_BAD_PASSWORD);
    Corvane5::FileOptions right;
    right.setPassword("key text");
    ASSERT_EQ(s.open(path, 0, &right), 0);
    EXPECT_TRUE(s.getUtf16(kVidName) == "hidden");
    EXPECT_EQ(s.fileType(), 21) << "the enciphered form";
    EXPECT_EQ(s.moveToMemory(), 0);
    EXPECT_FALSE(s.isStreamed());
    EXPECT_EQ(Session().fileType(), 0);
}

TEST(Corvane5Binding, ItemsCompareDeepAcrossDocumentsAndChangeTheirKind) {
    const auto build = [](Session& s, int leafValue, bool swapChildren) {
        Item group = s.root().appendChild(kTidGroup);
        group.setUtf16(kVidName, vorn::String("list"));
        Item a = group.appendChild(kTidOther), b = group.appendChild(kTidOther);
        a.setValue<uint16_t>(kVid16, uint16_t(swapChildren ? 2 : 1));
        b.setValue<uint16_t>(kVid16, uint16_t(swapChildren ? 1 : 2));
        b.appendChild(kTidGroup).setValue<uint32_t>(kVid32, uint32_t(leafValue));
        return group;
    };
    Session one, two, three, four;
    const Item first = build(one, 7, false);
    EXPECT_TRUE(first.equalsDeep(build(two, 7, false)));
    EXPECT_FALSE(first.equalsDeep(build(three, 8, false))) << "a grandchild's value differs";
    EXPECT_FALSE(first.equalsDeep(build(four, 7, true))) << "children in another order";
    EXPECT_TRUE(Item().equalsDeep(Item()));
    EXPECT_FALSE(first.equalsDeep(Item()));
    Item extra = two.root().firstChild(kTidGroup);
    extra.appendChild(kTidOther);
    EXPECT_FALSE(first.equalsDeep(extra)) << "one child more";

    Item moved = one.root().firstChild(kTidGroup);
    EXPECT_EQ(moved.changeTid(kTidOther), 0);
    EXPECT_EQ(moved.tid(), kTidOther);
    EXPECT_EQ(one.root().childCount(kTidGroup), 0);
    EXPECT_EQ(moved.getUtf16(kVidName), vorn::String("list"));
}
