/* Uses the library from C11, as an outside tool written in C would. Each
 * function returns 0 on success or the line of the first check that failed. */

#include "store/corvane5.h"

#include <string.h>

/* Returns from the calling function, so it fits only functions that return int. The do/while makes
   it one statement that takes a semicolon. */
#define CHECK(condition) \
    do { \
        if (!(condition)) \
            return __LINE__; \
    } while (0)

int corvane5_c_buildsAndReadsATree(void) {
    QX5_Session* session = QX5_newSession();
    CHECK(session != NULL);
    /* A new session starts without a reference, so the first one taken brings the count to 1. */
    CHECK(QX5_addRefCount(session) == 1);
    QX5_Item* root = QX5_getRoot(session);
    CHECK(QX5_appendItems(root, 300, 2) == QX5_OK);
    QX5_Item* second = QX5_getItem(root, 300, 1);
    CHECK(second != NULL);
    CHECK(QX5_setUtf8(second, 2000, "from C") == QX5_OK);
    static const char16_t wide[] = {0x0043, 0x00E9, 0};
    CHECK(QX5_setUtf16(second, 2001, wide) == QX5_OK);

    char text[16];
    /* The returned length counts the terminator: six characters and a zero make 7. The UTF-16 call
       below counts units the same way, two and a zero. */
    CHECK(QX5_getUtf8(second, 2000, text, sizeof text) == 7);
    CHECK(strcmp(text, "from C") == 0);
    char16_t back[4];
    CHECK(QX5_getUtf16(second, 2001, back, 4) == 3);
    CHECK(back[0] == 0x0043 && back[1] == 0x00E9 && back[2] == 0);

    /* Starts at a value that is no index, so a call that leaves it untouched fails the check. */
    int index = -2;
    CHECK(QX5_getTid(second, &index) == 300 && index == 1);
    CHECK(QX5_findShallowUtf8(root, 300, 2000, "from C") == second);
    bool equal = QX5_isValueEqual(2000, second, second);
    CHECK(equal);

    uint16_t types[1];
    CHECK(QX5_getTypeList(root, types, 1) == 1 && types[0] == 300);
    /* Value 2000 was set on the second item, not on the root, so the read returns 0 and records
       the error that the next two checks read. */
    CHECK(QX5_getValue(root, 2000, text, sizeof text) == 0);
    CHECK(QX5_lastError(session) == QX5_VALUE_NOT_FOUND);
    CHECK(strcmp(QX5_lastErrorString(session),
                 "Corvane Error 7: The specified value could not be found") == 0);
    CHECK(QX5_remRefCount(session) == 0);
    return 0;
}

static int32_t refuse(QX5_UndoHook* self) {
    (void)self;
    return -1;
}

int corvane5_c_refusesAHook(void) {
    QX5_Session* session = QX5_newSession();
    QX5_addRefCount(session);
    QX5_UndoHookOps ops;
    /* Clears the other operations, so that query is the one callback the hook supplies. */
    memset(&ops, 0, sizeof ops);
    ops.query = refuse;
    QX5_UndoHook hook = {&ops};
    CHECK(QX5_setUndoHook(session, &hook) == QX5_INVALID_PARAMETER);
    CHECK(QX5_getUndoHook(session) == NULL);
    QX5_remRefCount(session);
    return 0;
}
