#include "store/tests/StoreFixture.h"

#include <functional>
#include <string>

using namespace storetest;

namespace {

// A hook that records which operation it got and answers with a fixed result;
// when `apply` is set it carries the change out with undo switched off.
struct RecordingHook {
    QX5_UndoHook base;
    int32_t queryAnswer = 0;
    int result = 77;
    QX5_Item* itemResult = nullptr;
    bool apply = false;
    QX5_Session* session = nullptr;
    std::vector<std::string> calls;

    static RecordingHook* self(QX5_UndoHook* h) { return reinterpret_cast<RecordingHook*>(h); }
    static int note(QX5_UndoHook* h, const char* name) {
        self(h)->calls.push_back(name);
        return self(h)->result;
    }
    static const QX5_UndoHookOps* operations();
    RecordingHook() : base{operations()} {}
};

const QX5_UndoHookOps* RecordingHook::operations() {
    static const QX5_UndoHookOps ops = {
        [](QX5_UndoHook* h) { return self(h)->queryAnswer; },
        [](QX5_UndoHook* h, QX5_Item* item, int vid, const void* data, uint32_t size) {
            RecordingHook* r = self(h);
            if (!r->apply)
                return note(h, "setValue");
            r->calls.push_back("setValue applied");
            QX5_enableUndo(r->session, 0);
            int code = QX5_setValue(item, vid, data, size);
            QX5_enableUndo(r->session, 1);
            return code;
        },
        [](QX5_UndoHook* h, QX5_Item*, int, const char*) { return note(h, "setUtf8"); },
        [](QX5_UndoHook* h, QX5_Item*, int, const char16_t*) { return note(h, "setUtf16"); },
        [](QX5_UndoHook* h, QX5_Item*, uint32_t, uint32_t) { return note(h, "allocData"); },
        [](QX5_UndoHook* h, QX5_Item*, const QX5_FileRef*, uint32_t, uint32_t) { return note(h, "insertData"); },
        [](QX5_UndoHook* h, QX5_Item*, int) { return note(h, "deleteValue"); },
        [](QX5_UndoHook* h, QX5_Item*) { return note(h, "deleteItem"); },
        [](QX5_UndoHook* h, QX5_Item*, int) { return note(h, "deleteItems"); },
        [](QX5_UndoHook* h, QX5_Item*, uint32_t) { return note(h, "moveItem"); },
        [](QX5_UndoHook* h, QX5_Item*, int, uint32_t) { return note(h, "appendItems"); },
        [](QX5_UndoHook* h, QX5_Item*, QX5_Item*) {
            note(h, "copyItem");
            return self(h)->itemResult;
        },
        [](QX5_UndoHook* h, QX5_Item*, QX5_Item*) { return note(h, "copyContents"); },
        [](QX5_UndoHook* h, QX5_Item*, QX5_Item*) { return note(h, "copyValues"); },
        [](QX5_UndoHook* h, int, QX5_Item*, QX5_Item*) { return note(h, "copyValue"); },
        [](QX5_UndoHook* h, QX5_Item*, int) { return note(h, "changeTid"); },
        [](QX5_UndoHook* h, QX5_Item*, int, int, QX5_Item*) {
            note(h, "createReference");
            return self(h)->itemResult;
        },
        [](QX5_UndoHook* h, QX5_Item*, int) { return note(h, "removeReference"); },
        [](QX5_UndoHook* h, QX5_Session*, QX5_Value*, uint32_t, uint32_t, const void*, uint32_t) {
            return note(h, "writeValue");
        },
        [](QX5_UndoHook* h, QX5_Item*) { return note(h, "detachItem"); },
        [](QX5_UndoHook* h, QX5_Item*) { return note(h, "restoreItem"); },
    };
    return &ops;
}

class UndoHookTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        child = add(root, kTidA);
        second = add(root, kTidA);
        ASSERT_EQ(QX5_setValue(child, kFixed4, "\1\2\3\4", 4), 0);
        hook.session = session;
    }
    QX5_Item* child = nullptr;
    QX5_Item* second = nullptr;
    RecordingHook hook;
};

TEST_F(UndoHookTest, RefusedHookLeavesThePreviousOne) {
    ASSERT_EQ(QX5_setUndoHook(session, &hook.base), 0);
    RecordingHook refusing;
    refusing.queryAnswer = -1;
    EXPECT_EQ(QX5_setUndoHook(session, &refusing.base), QX5_INVALID_PARAMETER);
    EXPECT_EQ(QX5_getUndoHook(session), &hook.base);
    EXPECT_EQ(QX5_setUndoHook(session, nullptr), 0);
    EXPECT_EQ(QX5_getUndoHook(session), nullptr);
}

TEST_F(UndoHookTest, HookWithAnOperationMissingIsRefused) {
    QX5_UndoHookOps partial = *RecordingHook::operations();
    partial.restoreItem = nullptr;
    QX5_UndoHook incomplete{&partial};
    EXPECT_EQ(QX5_setUndoHook(session, &incomplete), QX5_INVALID_PARAMETER);
    QX5_UndoHook none{nullptr};
    EXPECT_EQ(QX5_setUndoHook(session, &none), QX5_INVALID_PARAMETER);
    EXPECT_EQ(QX5_getUndoHook(session), nullptr);
}

TEST_F(UndoHookTest, EveryMutatingCallGoesToTheHookInstead) {
    ASSERT_EQ(QX5_setUndoHook(session, &hook.base), 0);
    QX5_Value* value = QX5_valueHandle(child, kFixed4);
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    QX5_Item* marker = second;
    hook.itemResult = marker;
    struct Case {
        const char* operation;
        std::function<intptr_t()> call;
        intptr_t result;
    };
    const Case cases[] = {
        {"setValue", [&] { return QX5_setValue(child, kFixed4, "zzzz", 4); }, 77},
        {"setUtf8", [&] { return QX5_setUtf8(child, kShortText, "x"); }, 77},
        {"setUtf16", [&] { return QX5_setUtf16(child, kShortText, u"x"); }, 77},
        {"allocData", [&] { return QX5_allocData(child, 8, 0); }, 77},
        {"insertData", [&] { return QX5_insertData(child, &ref, 0, 0); }, 77},
        {"deleteValue", [&] { return QX5_deleteValue(child, kFixed4); }, 77},
        {"deleteItem", [&] { return QX5_deleteItem(child); }, 77},
        {"deleteItems", [&] { return QX5_deleteItems(root, kTidA); }, 77},
        {"moveItem", [&] { return QX5_moveItem(child, 1); }, 77},
        {"appendItems", [&] { return QX5_appendItems(child, kTidB, 1); }, 77},
        {"copyItem", [&] { return intptr_t(QX5_copyItem(child, second)); }, intptr_t(marker)},
        {"copyContents", [&] { return QX5_copyContents(child, second); }, 77},
        {"copyValues", [&] { return QX5_copyValues(child, second); }, 77},
        {"copyValue", [&] { return QX5_copyValue(kFixed4, child, second); }, 77},
        {"changeTid", [&] { return QX5_changeTid(child, kTidB); }, 77},
        {"createReference", [&] { return intptr_t(QX5_createReference(child, 1, kFixed4, second)); },
         intptr_t(marker)},
        {"removeReference", [&] { return QX5_removeReference(child, 1); }, 77},
        {"writeValue", [&] { return QX5_writeValue(session, value, 0, 0, "zz", 2); }, 77},
        {"detachItem", [&] { return QX5_detachItem(child); }, 77},
        {"restoreItem", [&] { return QX5_restoreItem(child); }, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        hook.calls.clear();
        QX5_getValue(root, kFixed8, nullptr, 0); // leaves 7 behind
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(hook.calls, std::vector<std::string>{c.operation});
        EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND) << "a hooked call records nothing";
    }
    // Nothing changed in the tree.
    EXPECT_EQ(content(child, kFixed4), bytes({1, 2, 3, 4}));
    EXPECT_EQ(valueList(child), (std::vector<uint16_t>{kFixed4}));
    EXPECT_EQ(QX5_getItem(root, kTidA, 0), child);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 2);
    EXPECT_EQ(typeList(child), std::vector<uint16_t>{});
    EXPECT_EQ(valueList(second), std::vector<uint16_t>{});
}

TEST_F(UndoHookTest, ChecksBeforeTheHookStillApply) {
    ASSERT_EQ(QX5_setUndoHook(session, &hook.base), 0);
    EXPECT_EQ(QX5_deleteItem(root), QX5_TYPE_NOT_FOUND);
    EXPECT_EQ(QX5_moveItem(root, 0), QX5_TYPE_NOT_FOUND);
    EXPECT_EQ(QX5_moveItem(child, 2), QX5_INVALID_COUNT);
    EXPECT_EQ(QX5_deleteItems(root, kTidC), 0);
    EXPECT_TRUE(hook.calls.empty());
}

TEST_F(UndoHookTest, HookAppliesTheChangeByCallingBackWithUndoOff) {
    hook.apply = true;
    ASSERT_EQ(QX5_setUndoHook(session, &hook.base), 0);
    EXPECT_EQ(QX5_setValue(child, kFixed4, "\5\6\7\x8", 4), 0);
    EXPECT_EQ(hook.calls, std::vector<std::string>{"setValue applied"});
    EXPECT_EQ(content(child, kFixed4), bytes({5, 6, 7, 8}));
    EXPECT_TRUE(QX5_isUndoEnabled(session));
}

TEST_F(UndoHookTest, ClearedFlagActsDirectly) {
    ASSERT_EQ(QX5_setUndoHook(session, &hook.base), 0);
    EXPECT_FALSE(QX5_enableUndo(session, 0));
    EXPECT_FALSE(QX5_isUndoEnabled(session));
    EXPECT_EQ(QX5_setValue(child, kFixed4, "\x09\x09\x09\x09", 4), 0);
    EXPECT_EQ(content(child, kFixed4), bytes({9, 9, 9, 9}));
    EXPECT_TRUE(hook.calls.empty());
    EXPECT_TRUE(QX5_enableUndo(session, 1));
}

TEST_F(UndoHookTest, OtherCallsNeverAskTheHook) {
    ASSERT_EQ(QX5_setUndoHook(session, &hook.base), 0);
    EXPECT_EQ(QX5_moveGroupIndex(QX5_getGroup(root, kTidA), 0), 0);
    EXPECT_EQ(QX5_createBookmark(child), 1);
    EXPECT_EQ(QX5_setClientPtr(child, &hook), child);
    EXPECT_EQ(QX5_moveItemToRam(child), 0);
    EXPECT_EQ(QX5_moveToRam(session), 0);
    EXPECT_TRUE(hook.calls.empty());
}

} // namespace
