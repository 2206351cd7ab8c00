#include "store/tests/FileFixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>

using namespace storetest;

namespace {

// A hook that carries every change out itself with undo switched off, as an
// undo history does; it counts what it routed.
struct ApplyingHook {
    QX5_UndoHook base;
    QX5_Session* session = nullptr;
    int routed = 0;

    static ApplyingHook* self(QX5_UndoHook* h) { return reinterpret_cast<ApplyingHook*>(h); }
    template <class F>
    static auto apply(QX5_UndoHook* h, F&& call) {
        ApplyingHook* me = self(h);
        QX5_enableUndo(me->session, 0);
        auto result = call();
        QX5_enableUndo(me->session, 1);
        ++me->routed;
        return result;
    }
    static const QX5_UndoHookOps* operations() {
        static const QX5_UndoHookOps ops = {
            [](QX5_UndoHook*) { return int32_t(0); },
            [](QX5_UndoHook* h, QX5_Item* i, int vid, const void* d, uint32_t n) {
                return apply(h, [&] { return QX5_setValue(i, vid, d, n); });
            },
            [](QX5_UndoHook* h, QX5_Item* i, int vid, const char* t) {
                return apply(h, [&] { return QX5_setUtf8(i, vid, t); });
            },
            [](QX5_UndoHook* h, QX5_Item* i, int vid, const char16_t* t) {
                return apply(h, [&] { return QX5_setUtf16(i, vid, t); });
            },
            [](QX5_UndoHook* h, QX5_Item* i, uint32_t n, uint32_t r) {
                return apply(h, [&] { return QX5_allocData(i, n, r); });
            },
            [](QX5_UndoHook* h, QX5_Item* i, const QX5_FileRef* s, uint32_t lo, uint32_t hi) {
                return apply(h, [&] { return QX5_insertData(i, s, lo, hi); });
            },
            [](QX5_UndoHook* h, QX5_Item* i, int vid) { return apply(h, [&] { return QX5_deleteValue(i, vid); }); },
            [](QX5_UndoHook* h, QX5_Item* i) { return apply(h, [&] { return QX5_deleteItem(i); }); },
            [](QX5_UndoHook* h, QX5_Item* i, int tid) { return apply(h, [&] { return QX5_deleteItems(i, tid); }); },
            [](QX5_UndoHook* h, QX5_Item* i, uint32_t at) { return apply(h, [&] { return QX5_moveItem(i, at); }); },
            [](QX5_UndoHook* h, QX5_Item* i, int tid, uint32_t n) {
                return apply(h, [&] { return QX5_appendItems(i, tid, n); });
            },
            [](QX5_UndoHook* h, QX5_Item* s, QX5_Item* p) { return apply(h, [&] { return QX5_copyItem(s, p); }); },
            [](QX5_UndoHook* h, QX5_Item* s, QX5_Item* t) { return apply(h, [&] { return QX5_copyContents(s, t); }); },
            [](QX5_UndoHook* h, QX5_Item* s, QX5_Item* t) { return apply(h, [&] { return QX5_copyValues(s, t); }); },
            [](QX5_UndoHook* h, int vid, QX5_Item* s, QX5_Item* t) {
                return apply(h, [&] { return QX5_copyValue(vid, s, t); });
            },
            [](QX5_UndoHook* h, QX5_Item* i, int tid) { return apply(h, [&] { return QX5_changeTid(i, tid); }); },
            [](QX5_UndoHook* h, QX5_Item* i, int id, int vid, QX5_Item* t) {
                return apply(h, [&] { return QX5_createReference(i, id, vid, t); });
            },
            [](QX5_UndoHook* h, QX5_Item* i, int id) { return apply(h, [&] { return QX5_removeReference(i, id); }); },
            [](QX5_UndoHook* h, QX5_Session* s, QX5_Value* v, uint32_t lo, uint32_t hi, const void* d, uint32_t n) {
                return apply(h, [&] { return QX5_writeValue(s, v, lo, hi, d, n); });
            },
            [](QX5_UndoHook* h, QX5_Item* i) { return apply(h, [&] { return QX5_detachItem(i); }); },
            [](QX5_UndoHook* h, QX5_Item* i) { return apply(h, [&] { return QX5_restoreItem(i); }); },
        };
        return &ops;
    }
    ApplyingHook() : base{operations()} {}
};

const char* const kTexts[] = {"alpha", "beta", "gamma", "delta", "epsi"};
const int kTids[] = {kTidA, kTidB, kTidC};
const int kTextVids[] = {kShortText, kLongText};

class ValueIndexTest : public FileTest {
protected:
    // Every attached item, the root first.
    std::vector<QX5_Item*> attached() {
        std::vector<QX5_Item*> out{QX5_getRoot(session)};
        for (size_t i = 0; i < out.size(); ++i)
            for (uint16_t tid : typeList(out[i]))
                for (uint32_t k = 0; k < QX5_getItemCount(out[i], tid); ++k)
                    out.push_back(QX5_getItem(out[i], tid, k));
        return out;
    }

    // Containment answered by walking the tree, compared with the index's.
    void expectContainmentAgreesWithTheTree() {
        std::set<std::tuple<int, int, std::string>> held; // vid, tid, text
        for (QX5_Item* item : attached())
            for (int vid : kTextVids)
                if (QX5_getValueSize(item, vid)) {
                    held.insert({vid, QX5_getTid(item, nullptr), utf8(item, vid)});
                    held.insert({vid, -1, utf8(item, vid)});
                }
        for (int vid : kTextVids)
            for (const char* text : kTexts) {
                EXPECT_EQ(QX5_containsUtf8ForVid(session, vid, text), held.count({vid, -1, text}) != 0)
                    << vid << " " << text;
                for (int tid : kTids)
                    EXPECT_EQ(QX5_containsUtf8ForTidAndVid(session, tid, vid, text),
                              held.count({vid, tid, text}) != 0)
                        << vid << " " << tid << " " << text;
            }
    }

    // Each reference resolves exactly when an equivalent item of its target
    // tid is in the tree, to one of them, and is listed for its target.
    void expectReferencesAgreeWithTheTree() {
        std::vector<QX5_Item*> items = attached();
        for (QX5_Item* r : items) {
            if (QX5_getTid(r, nullptr) != QX5_TID_REFERENCE)
                continue;
            QX5_Item* holder = QX5_getParent(r);
            std::vector<uint8_t> id = content(r, QX5_VID_REFERENCE_ID);
            std::vector<uint8_t> tid = content(r, QX5_VID_REFERENCE_TID);
            ASSERT_EQ(id.size(), 2u);
            ASSERT_EQ(tid.size(), 2u);
            int refId = id[0] | id[1] << 8;
            if (QX5_getItem(holder, QX5_TID_REFERENCE, 0) != r && [&] {
                    for (uint32_t k = 0; QX5_getItem(holder, QX5_TID_REFERENCE, k) != r; ++k)
                        if (content(QX5_getItem(holder, QX5_TID_REFERENCE, k), QX5_VID_REFERENCE_ID) == id)
                            return true;
                    return false;
                }())
                continue; // an earlier reference of the same id answers for it
            int targetTid = tid[0] | tid[1] << 8;
            int keyVid = QX5_getReferenceVid(holder, refId);
            std::vector<QX5_Item*> candidates;
            for (QX5_Item* c : items)
                if (QX5_getParent(c) && QX5_getTid(c, nullptr) == targetTid && QX5_isValueEquivalent(keyVid, c, r))
                    candidates.push_back(c);
            QX5_Item* target = QX5_getReference(holder, refId);
            if (candidates.empty()) {
                EXPECT_EQ(target, nullptr);
                continue;
            }
            ASSERT_NE(target, nullptr);
            EXPECT_NE(std::find(candidates.begin(), candidates.end(), target), candidates.end());
            if (candidates.size() == 1) {
                EXPECT_EQ(target, candidates.front());
            }
            QX5_Item** list = nullptr;
            uint32_t count = 0;
            ASSERT_EQ(QX5_findAllReferences(target, &list, &count, nullptr), 0);
            EXPECT_NE(std::find(list, list + count, r), list + count);
        }
    }

    std::mt19937 rng{20240611};
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
    template <class T, size_t N>
    T pick(const T (&list)[N]) { return list[pick(N)]; }

    void setText(QX5_Item* item) {
        int vid = pick(kTextVids);
        const char* text = pick(kTexts);
        if (pick(2))
            QX5_setUtf8(item, vid, text);
        else
            QX5_setValue(item, vid, text, 0); // legacy form
    }
};

TEST_F(ValueIndexTest, IndexAnswersLikeTheTreeThroughRandomEdits) {
    ApplyingHook hook;
    hook.session = session;
    for (int i = 0; i < 40; ++i) {
        std::vector<QX5_Item*> items = attached();
        QX5_Item* item = add(items[pick(items.size())], pick(kTids));
        if (pick(4))
            setText(item);
    }
    expectContainmentAgreesWithTheTree(); // builds the index of both vids
    QX5_Item* detached = nullptr;
    auto restoreDetached = [&] {
        if (detached)
            QX5_restoreItem(detached);
        detached = nullptr;
    };
    int saves = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        QX5_setUndoHook(session, pick(2) ? &hook.base : nullptr);
        std::vector<QX5_Item*> items = attached();
        QX5_Item* item = items[pick(items.size())];
        QX5_Item* other = items[pick(items.size())];
        bool isRoot = QX5_getParent(item) == nullptr;
        switch (pick(14)) {
        case 0:
        case 1:
            setText(item);
            break;
        case 2:
            QX5_deleteValue(item, pick(kTextVids));
            break;
        case 3: {
            int tid = pick(kTids);
            QX5_appendItems(item, tid, 1 + uint32_t(pick(2)));
            setText(QX5_getItem(item, tid, 0xFFFF));
            break;
        }
        case 4:
            restoreDetached();
            if (!isRoot && QX5_getParent(item))
                QX5_deleteItem(item);
            break;
        case 5:
            if (detached)
                restoreDetached();
            else if (!isRoot && QX5_detachItem(item) == 0)
                detached = item;
            break;
        case 6:
            if (!isRoot)
                QX5_changeTid(item, pick(kTids));
            break;
        case 7:
            QX5_copyItem(item, other);
            break;
        case 8:
            if (!isRoot)
                QX5_moveItem(item, 0);
            break;
        case 9: {
            // Rewrites the first letter of a text in place.
            int vid = pick(kTextVids);
            QX5_Value* v = QX5_valueHandle(item, vid);
            if (v && QX5_getValueSize(item, vid) > 1) {
                char letter = pick(kTexts)[0];
                QX5_writeValue(session, v, vid == kShortText ? 1 : 2, 0, &letter, 1);
            }
            break;
        }
        case 10: {
            int vid = pick(kTextVids);
            if (!isRoot && QX5_getParent(other) && QX5_getValueSize(other, vid))
                QX5_createReference(item, 1 + int(pick(3)), vid, other);
            break;
        }
        case 11:
            QX5_removeReference(item, 1 + int(pick(3)));
            break;
        case 12: {
            restoreDetached();
            QX5_setUndoHook(session, nullptr);
            std::vector<uint8_t> file = saveToMemory(session);
            ASSERT_EQ(openMemory(session, file), 0);
            ++saves;
            break;
        }
        case 13:
            restoreDetached();
            QX5_deleteItems(item, pick(kTids));
            break;
        }
        expectContainmentAgreesWithTheTree();
        expectReferencesAgreeWithTheTree();
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
    EXPECT_GT(hook.routed, 50);
    EXPECT_GT(saves, 5);
    QX5_setUndoHook(session, nullptr);
}

TEST_F(ValueIndexTest, ContainmentFollowsDeleteDetachAndRestore) {
    QX5_Item* a = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(a, kShortText, "abc", 0), 0); // legacy: "abc" and a NUL
    EXPECT_TRUE(QX5_containsUtf8ForTidAndVid(session, kTidA, kShortText, "abc"));
    EXPECT_TRUE(QX5_containsUtf8ForVid(session, kShortText, "abc"));
    EXPECT_FALSE(QX5_containsUtf8ForTidAndVid(session, kTidB, kShortText, "abc"));
    EXPECT_FALSE(QX5_containsUtf8ForVid(session, kShortText, "ab"));
    ASSERT_EQ(QX5_detachItem(a), 0);
    EXPECT_FALSE(QX5_containsUtf8ForVid(session, kShortText, "abc"));
    ASSERT_EQ(QX5_restoreItem(a), 0);
    EXPECT_TRUE(QX5_containsUtf8ForVid(session, kShortText, "abc"));
    ASSERT_EQ(QX5_changeTid(a, kTidB), 0);
    EXPECT_TRUE(QX5_containsUtf8ForTidAndVid(session, kTidB, kShortText, "abc"));
    EXPECT_FALSE(QX5_containsUtf8ForTidAndVid(session, kTidA, kShortText, "abc"));
    ASSERT_EQ(QX5_deleteItem(a), 0);
    EXPECT_FALSE(QX5_containsUtf8ForVid(session, kShortText, "abc"));
}

TEST_F(ValueIndexTest, QuickFindSetIsFixed) {
    for (int tid : {100, 105, 107, 114, 127, 130, 131, 145, 146, 161, 188, 189})
        EXPECT_TRUE(QX5_isQuickFind(tid)) << tid;
    for (int tid : {99, 106, 108, 113, 128, 132, 190})
        EXPECT_FALSE(QX5_isQuickFind(tid)) << tid;
}

} // namespace
