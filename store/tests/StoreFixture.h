/*
 * Gives a test one session holding a single reference, together with its root item, and checks
 * afterwards that releasing that reference drops the count to zero. Tests build items and values
 * through the C calls and read them back through the static helpers. The helpers that return a
 * list, text or content call twice: a null buffer of size zero yields the size needed, then a
 * buffer of that size is filled.
 */
#pragma once
// A session held for one test, used only through the C interface.

#include "store/corvane5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace storetest {

// Ids of each storage kind used across the tests.
constexpr int kShortText = 2000;
constexpr int kLongText = 4000;
constexpr int kFixed1 = 6000;
constexpr int kFixed2 = 8000;
constexpr int kFixed4 = 10000;
constexpr int kFixed8 = 12000;
constexpr int kEmptyVid = 1169;
constexpr int kTidA = 200;
constexpr int kTidB = 201;
constexpr int kTidC = 202;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = QX5_newSession();
        ASSERT_NE(session, nullptr);
        // A new session starts at a count of zero, so this call brings it to 1 and the one release
        // in TearDown must return 0.
        ASSERT_EQ(QX5_addRefCount(session), 1);
        root = QX5_getRoot(session);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so session can still be
        // null here.
        if (session) {
            EXPECT_EQ(QX5_remRefCount(session), 0);
        }
    }

    int error() const { return QX5_lastError(session); }

    // Appends one child and returns it.
    QX5_Item* add(QX5_Item* parent, int tid) {
        EXPECT_EQ(QX5_appendItems(parent, tid, 1), 0);
        return QX5_getItem(parent, tid, 0xFFFFFFFF);
    }

    // The content of a value as QX5_getValue delivers it.
    static std::vector<uint8_t> content(QX5_Item* item, int vid) {
        std::vector<uint8_t> out(QX5_getValue(item, vid, nullptr, 0));
        if (!out.empty())
            QX5_getValue(item, vid, out.data(), uint32_t(out.size()));
        return out;
    }

    // The stored bytes, length prefix included.
    static std::vector<uint8_t> stored(QX5_Item* item, int vid) {
        const auto* p = static_cast<const uint8_t*>(QX5_getValuePtr(item, vid));
        uint32_t size = QX5_vidSize(vid, uint32_t(QX5_getValueSize(item, vid)));
        return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>();
    }

    static std::string utf8(QX5_Item* item, int vid) {
        // The reported size counts the NUL: "abcd" gives 5, and pop_back leaves 4 characters. A
        // size of 0 returns early, because pop_back on an empty string is undefined.
        std::string out(QX5_getUtf8(item, vid, nullptr, 0), '\0');
        if (out.empty())
            return out;
        QX5_getUtf8(item, vid, out.data(), uint32_t(out.size()));
        out.pop_back(); // the NUL
        return out;
    }

    static std::vector<uint16_t> typeList(QX5_Item* item) {
        std::vector<uint16_t> out(QX5_getTypeList(item, nullptr, 0));
        QX5_getTypeList(item, out.data(), uint32_t(out.size()));
        return out;
    }

    static std::vector<uint16_t> valueList(QX5_Item* item) {
        std::vector<uint16_t> out(QX5_getValueList(item, nullptr, 0));
        QX5_getValueList(item, out.data(), uint32_t(out.size()));
        return out;
    }

    static int position(QX5_Item* item) {
        int index = -2;
        QX5_getTid(item, &index);
        return index;
    }

    QX5_Session* session = nullptr;
    QX5_Item* root = nullptr;
};

inline std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(uint8_t(b));
    return out;
}

} // namespace storetest
