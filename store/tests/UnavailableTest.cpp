#include "store/tests/StoreFixture.h"

#include <cstring>
#include <functional>

using namespace storetest;

namespace {

using UnavailableTest = StoreTest;

// Entries whose operations this version lacks fail clearly and change nothing.
TEST_F(UnavailableTest, EntriesNotYetBuiltFailWithCode26) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(item, kFixed4, "abcd", 4), 0);
    QX5_Item** refs = &item;
    uint32_t count = 99;
    int resolved = 99;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"checkIntegrity", [&] {
             EXPECT_EQ(QX5_checkIntegrity(session, &resolved), QX5_NOT_AVAILABLE);
             EXPECT_EQ(resolved, 0);
         }},
        {"containsUtf8ForVid", [&] { EXPECT_FALSE(QX5_containsUtf8ForVid(session, kShortText, "x")); }},
        {"createReference", [&] { EXPECT_EQ(QX5_createReference(root, 1, kFixed4, item), nullptr); }},
        {"getReference", [&] { EXPECT_EQ(QX5_getReference(root, 1), nullptr); }},
        {"removeReference", [&] { EXPECT_EQ(QX5_removeReference(root, 1), QX5_NOT_AVAILABLE); }},
        {"findAllReferences", [&] {
             EXPECT_EQ(QX5_findAllReferences(item, &refs, &count, nullptr), QX5_NOT_AVAILABLE);
             EXPECT_EQ(refs, nullptr);
             EXPECT_EQ(count, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QX5_lastErrorString(session);
        c.call();
        EXPECT_EQ(error(), QX5_NOT_AVAILABLE);
        EXPECT_STREQ(QX5_lastErrorString(session),
                     "Corvane Error 26: Not available in this version of the library");
    }
    EXPECT_EQ(QX5_getItemCount(root, QX5_TID_REFERENCE), 0);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 1);
    EXPECT_EQ(content(item, kFixed4), bytes({'a', 'b', 'c', 'd'}));
}

} // namespace
