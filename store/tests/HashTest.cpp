/*
 * Rebuilds the library's hashes with plain XXH64 and checks when stored hashes are dropped and
 * computed again. Hashes nest: value hashes feed the hash of an item's values, that feeds the
 * item's tree hash, and tree hashes are grouped by type up to the root. Several tests read a hash
 * before changing something, because only a hash already computed can show whether the change
 * cleared it.
 */
#include "store/tests/FileFixture.h"

#include <xxhash.h>

#include <cstring>

using namespace storetest;

namespace {

using HashTest = FileTest;

// Hashes the parts as one continuous run of bytes, with seed 0. Integers are passed as they lie in
// memory, so the 8-byte hashes are little-endian only on a little-endian machine. A digest of 0
// becomes 1, since 0 is what the library returns when there is nothing to hash.
uint64_t le64Hash(std::initializer_list<std::pair<const void*, size_t>> parts) {
    XXH64_state_t* state = XXH64_createState();
    XXH64_reset(state, 0);
    for (auto [p, n] : parts)
        XXH64_update(state, p, n);
    uint64_t h = XXH64_digest(state);
    XXH64_freeState(state);
    return h ? h : 1;
}

TEST_F(HashTest, HashesAreXxh64OfTheSpecifiedBytes) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(item, kFixed4, "abcd", 4), 0);
    ASSERT_EQ(QX5_setUtf8(item, kShortText, "abc"), 0);
    uint64_t fixed = QX5_getValueHash(item, kFixed4);
    EXPECT_EQ(fixed, XXH64("abcd", 4, 0));
    // Text: no length prefix, and no final 0x03 after a 0x00.
    uint64_t text = QX5_getValueHash(item, kShortText);
    EXPECT_EQ(text, XXH64("abc\0", 4, 0));

    // The ids as little-endian pairs: 0x2710 is 10000, 0x07D0 is 2000 and 0x00C8 is 200. The fixed
    // value, set first, is hashed first although its id is the larger one.
    uint8_t v1[2] = {0x10, 0x27}, v2[2] = {0xD0, 0x07}, tid[2] = {0xC8, 0};
    uint64_t values = le64Hash({{v1, 2}, {&fixed, 8}, {v2, 2}, {&text, 8}});
    EXPECT_EQ(QX5_getValuesHash(item), values);
    uint64_t itemTree = le64Hash({{&values, 8}});
    EXPECT_EQ(QX5_getTreeHash(item), itemTree);
    uint64_t group = le64Hash({{tid, 2}, {&itemTree, 8}});
    EXPECT_EQ(QX5_getTreeHashForTid(root, kTidA), group);
    // The root has no values, and that counts as the hash of zero bytes, not as 0. A type without
    // items and a missing value do give 0, as checked below.
    uint64_t empty = XXH64(nullptr, 0, 0);
    EXPECT_EQ(QX5_getRootHash(session), le64Hash({{&empty, 8}, {&group, 8}}));
    EXPECT_EQ(QX5_getTreeHashForTid(root, kTidB), 0u);
    EXPECT_EQ(QX5_getValueHash(item, kFixed8), 0u);
}

TEST_F(HashTest, Utf8AndLegacyTextHashAlike) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(a, kShortText, "abc"), 0);
    ASSERT_EQ(QX5_setValue(b, kShortText, "abc\0", 4), 0);
    uint64_t expected = QX5_makeValueHashUtf8(kShortText, "abc");
    EXPECT_EQ(QX5_getValueHash(a, kShortText), expected);
    EXPECT_EQ(QX5_getValueHash(b, kShortText), expected);
    EXPECT_EQ(QX5_makeValueHash(kShortText, "abc\0\x03", 5), expected);
    EXPECT_EQ(QX5_makeValueHashUtf16(session, kShortText, u"abc"), expected);
    // The vid decides whether a value is a text; for a fixed-size vid the text form gives 0. The
    // vid itself is not part of the value hash.
    EXPECT_EQ(QX5_makeValueHashUtf8(kFixed4, "abc"), 0u);
    // The length wraps like the prefix it stands for.
    EXPECT_EQ(QX5_makeValueHash(kShortText, "abc", 256 + 3), QX5_makeValueHash(kShortText, "abc", 3));
}

TEST_F(HashTest, ChangesClearHashesUpToTheRoot) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(a, kFixed1, "a", 1), 0);
    ASSERT_EQ(QX5_setValue(b, kFixed1, "b", 1), 0);
    QX5_Item* deep = add(b, kTidB);
    uint64_t before = QX5_getRootHash(session);

    // Order counts: a, b and b, a hash differently, and moving b back restores the first hash
    // exactly.
    ASSERT_EQ(QX5_moveItem(b, 0), 0);
    uint64_t swapped = QX5_getRootHash(session);
    EXPECT_NE(swapped, before);
    ASSERT_EQ(QX5_moveItem(b, 1), 0);
    EXPECT_EQ(QX5_getRootHash(session), before);

    // The change lies two levels below the root, so the hashes of deep, b and the root must all be
    // renewed.
    ASSERT_EQ(QX5_setValue(deep, kFixed2, "zz", 2), 0);
    uint64_t changed = QX5_getRootHash(session);
    EXPECT_NE(changed, before);
    ASSERT_EQ(QX5_deleteValue(deep, kFixed2), 0);
    EXPECT_EQ(QX5_getRootHash(session), before);

    ASSERT_EQ(QX5_detachItem(a), 0);
    EXPECT_NE(QX5_getRootHash(session), before);
    ASSERT_EQ(QX5_restoreItem(a), 0);
    EXPECT_EQ(QX5_getRootHash(session), swapped); // a came back at the end
}

TEST_F(HashTest, WritingThroughAHandleClearsOnlyTheValueHash) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(item, kFixed4, "abcd", 4), 0);
    uint64_t valueBefore = QX5_getValueHash(item, kFixed4);
    // These two must be read before the write, so that there are stored hashes that could go
    // stale.
    uint64_t valuesBefore = QX5_getValuesHash(item);
    uint64_t rootBefore = QX5_getRootHash(session);
    ASSERT_EQ(QX5_writeValue(session, QX5_valueHandle(item, kFixed4), 0, 0, "W", 1), 0);
    EXPECT_EQ(QX5_getValueHash(item, kFixed4), XXH64("Wbcd", 4, 0));
    EXPECT_NE(QX5_getValueHash(item, kFixed4), valueBefore);
    // The write leaves the hashes above the value as they were, so they still describe "abcd"
    // while the value hash describes "Wbcd".
    EXPECT_EQ(QX5_getValuesHash(item), valuesBefore);
    EXPECT_EQ(QX5_getRootHash(session), rootBefore);
    EXPECT_EQ(QX5_invalidateValueHash(item, kFixed4), QX5_valueHandle(item, kFixed4));
    EXPECT_EQ(QX5_invalidateValueHash(item, kFixed8), nullptr);
}

TEST_F(HashTest, StreamedValuesHashAsTheirContent) {
    QX5_Item* item = add(root, kTidA);
    std::string longText(5000, 'q');
    longText[4998] = 'e'; // keep the end distinct
    ASSERT_EQ(QX5_setUtf8(item, kLongText, longText.c_str()), 0);
    ASSERT_EQ(QX5_setValue(item, kShortText, "just under sixty-four bytes", 0), 0);
    // Long enough that the 0x00 0x03 pair straddles the 4096-byte chunk edge.
    std::string edge(4095, 'x');
    // 4095 letters put the 0x00 at index 4095, the last byte of the first chunk, and the 0x03 at
    // index 4096, the first of the next.
    ASSERT_EQ(QX5_setUtf8(item, kLongText + 1, edge.c_str()), 0);
    uint64_t tree = QX5_getRootHash(session);
    PathRef file(path("hash.cvx"));
    ASSERT_EQ(QX5_save(session, &file), 0);
    QX5_Session* other = newSession();
    PathRef keep(path("hash.cvx"), QX5_FILE_KEEP_IN_SOURCE);
    ASSERT_EQ(QX5_open(other, &keep), 0);
    QX5_Item* back = QX5_getItem(QX5_getRoot(other), kTidA, 0);
    // Must run before the pointer checks at the end, because computing this hash is what loads the
    // small values.
    EXPECT_EQ(QX5_getRootHash(other), tree);
    EXPECT_EQ(QX5_getValueHash(back, kLongText), QX5_makeValueHashUtf8(kLongText, longText.c_str()));
    EXPECT_EQ(QX5_getValueHash(back, kLongText + 1), QX5_makeValueHashUtf8(kLongText, edge.c_str()));
    // Large values stay in the file; small ones were loaded to be hashed.
    EXPECT_EQ(QX5_getValuePtr(back, kLongText), nullptr);
    EXPECT_NE(QX5_getValuePtr(back, kShortText), nullptr);
}

TEST_F(HashTest, BlockInfoCarriesSizesAndHashes) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(item, kFixed2, "hi", 2), 0);
    QX5_BlockInfo info;
    // The filler makes a field that the call leaves unset show up as 0xEE bytes, not as a chance
    // zero.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(QX5_getBlockInfo(item, &info), 0);
    EXPECT_EQ(info.filePosition, 0u);
    EXPECT_EQ(info.storedBlockSize, 0u);
    // The 2-byte value takes 6 bytes in the body, and the block adds 4 more, which gives 10.
    EXPECT_EQ(info.bodySize, 2u + 4);
    EXPECT_EQ(info.blockSize, 10u);
    EXPECT_EQ(info.valuesHash, QX5_getValuesHash(item));
    EXPECT_EQ(info.treeHash, QX5_getTreeHash(item));
    for (uint8_t b : info.reserved)
        EXPECT_EQ(b, 0);
}

} // namespace
