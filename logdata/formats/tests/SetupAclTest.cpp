/*
 * Tests access rights that are stored in a session document as a list of groups, each with a name,
 * rights and possibly a password record. Protecting a document creates the list; unlocking
 * compares a password with the stored records and returns a grant, which can be queried directly
 * or added to a grant list shared by all documents. Plain right queries then combine what everyone
 * may do with what the listed grants allow. That grant list outlives a single test, so tests rely
 * on freshly salted records or on a count taken beforehand. Other tests cover loading, saving,
 * copying and the model through which groups are edited.
 */
#include "logdata/formats/SetupAcl.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Model.h"
#include "framework/core/Variant.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace ids = vorncom::stf;
using vorn::String;
using yev::SessionSetupAcl;
using yev::SetupAcl;
using yev::SetupAclGrant;

// Keeps the stored order instead of sorting, because the tests also check where a group was added.
std::vector<String> groupNames(const SetupAcl& acl) {
    std::vector<String> names;
    for (const yev::SetupAclGroupPtr& group : acl.groups().items) names.push_back(group->name());
    return names;
}

// A protected document with an ordinary group "Ops" (password "ops",
// right view_log) and an administrator password "admin".
struct ProtectedDocument {
    ProtectedDocument() : access(session) {
        SetupAcl& acl = access.protect();
        acl.findGroup(String("Administrator"))->setPassword("admin");
        ops = acl.createGroup(String("Ops"));
        ops->setPassword("ops");
        ops->setRight(yev::kRightViewLog, true);
        // Stores an explicit refusal, which differs from a right that was never stored. The tests
        // need both kinds to show that both are answered with no.
        ops->setRight(yev::kRightTrimLog, false);
    }
    // Must stay declared before access, which is constructed from it; members are initialized in
    // declaration order.
    Corvane5::Session session;
    SessionSetupAcl access;
    yev::SetupAclGroupPtr ops;
};

TEST(SetupAclTest, NewListHoldsTheTwoSpecialGroupsAndAnswersRightsThroughThem) {
    Corvane5::Session session;
    SessionSetupAcl access(session);
    EXPECT_FALSE(access.isProtected());
    // Unprotected: every question is answered yes, nothing is unlocked.
    EXPECT_TRUE(access.hasRight(yev::kRightViewLog));
    EXPECT_TRUE(access.isAdministrator());
    // Even an empty grant gets a yes here, because without a list there is nothing to check it
    // against.
    EXPECT_TRUE(access.grantHasRight(yev::kRightViewLog, SetupAclGrant()));
    EXPECT_TRUE(access.unlock("anything").empty());

    SetupAcl& acl = access.protect();
    EXPECT_TRUE(access.isProtected());
    EXPECT_EQ(groupNames(acl), (std::vector<String>{String("Administrator"), String("Everyone")}));
    EXPECT_TRUE(acl.groups().items[0]->isAdministrator());
    EXPECT_TRUE(acl.groups().items[1]->isEveryone());
    // The 7 is a fallback for a missing value. As it differs from the expected 0, the check shows
    // that the value was really written.
    EXPECT_EQ(acl.item().getValue<uint16_t>(ids::VID_ACCESS_LOCKED, 7), 0);
    EXPECT_EQ(acl.item().getValue<uint16_t>(ids::VID_ACCESS_REVISION, 7), 0);
    EXPECT_FALSE(access.hasRight(yev::kRightViewLog)) << "a new list grants nothing to everyone";
    EXPECT_FALSE(access.isAdministrator());

    // No grant is involved from here on: a right given to this group holds for anyone, while
    // rights not given to it stay refused.
    acl.findGroup(String("Everyone"))->setRight(yev::kRightViewLog, true);
    EXPECT_TRUE(access.hasRight(yev::kRightViewLog));
    EXPECT_FALSE(access.hasRight(yev::kRightExtractSetup));
}

TEST(SetupAclTest, LoadedListMissingASpecialGroupGetsItAppended) {
    // Missing special groups go to the end, the administrators before everyone, and groups already
    // present keep their places. In the case with other capitals neither stored name counts as
    // special, so two groups become four.
    struct Case {
        const char* what;
        std::vector<const char*> stored;
        std::vector<const char*> loaded;
    } cases[] = {
        {"no everyone", {"Administrator", "Ops"}, {"Administrator", "Ops", "Everyone"}},
        {"no administrator", {"Everyone"}, {"Everyone", "Administrator"}},
        {"neither", {"Ops"}, {"Ops", "Administrator", "Everyone"}},
        {"names compare exactly", {"administrator", "EVERYONE"}, {"administrator", "EVERYONE", "Administrator", "Everyone"}},
        {"both", {"Everyone", "Administrator"}, {"Everyone", "Administrator"}},
    };
    vorn::testing_support::TempFolder folder("setup-acl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("list.stf");
        {
            // The inner scope ends the writing session before the same file is opened again. The
            // path is reused, so each case overwrites the file of the one before.
            Corvane5::Session session;
            Corvane5::Item list = session.root().appendChild(ids::TID_ACCESS);
            for (const char* name : c.stored) list.appendChild(ids::TID_ACCESS_GROUP).setUtf16(ids::VID_NAME, String(name));
            ASSERT_EQ(session.save(vorn::fromNativePath(path)), 0);
        }
        Corvane5::Session session;
        ASSERT_EQ(session.open(vorn::fromNativePath(path)), 0);
        SessionSetupAcl access(session);
        // Has to be fatal, since the list is dereferenced below.
        ASSERT_TRUE(access.isProtected());
        std::vector<String> expected;
        for (const char* name : c.loaded) expected.push_back(String(name));
        EXPECT_EQ(groupNames(*access.acl()), expected);
        // Counts the items in the session tree, to show that the added groups were written into
        // the document and not just into the list object.
        EXPECT_EQ(session.root().firstChild(ids::TID_ACCESS).childCount(ids::TID_ACCESS_GROUP), expected.size());
    }
}

TEST(SetupAclTest, PasswordRecordsOfVersionZeroOnly) {
    // SHA-256("abc:secret"), first 24 bytes, in Base64.
    const std::string digest = "CHruTtFKjGFWnCiE+SkH58AIGzSu2/zo";
    EXPECT_EQ(yev::setupAclPasswordRecord("abc", "secret"), "0$abc$" + digest);
    // The salt is 16 characters long and new on each call, so equal passwords still lead to
    // different records.
    const std::string salt = yev::newSetupAclSalt();
    EXPECT_EQ(salt.size(), 16u);
    EXPECT_NE(salt, yev::newSetupAclSalt());

    // A record has exactly three fields: version, salt and digest, separated by dollar signs. An
    // extra separator is refused at either place, as is another version. An empty password matches
    // only a record made from an empty password, never a missing record.
    struct Case {
        std::string record;
        const char* password;
        bool matches;
    } cases[] = {
        {"0$abc$" + digest, "secret", true},
        {"0$abc$" + digest, "Secret", false},
        {"0$abc$" + digest, "", false},
        {"1$abc$" + digest, "secret", false},
        {"0$abc", "secret", false},
        {"", "", false},
        {"0$$abc$" + digest, "secret", false},
        {"0$abc$" + digest + "$", "secret", false},
        {yev::setupAclPasswordRecord("xyz", ""), "", true},
    };
    Corvane5::Session session;
    SessionSetupAcl access(session);
    yev::SetupAclGroupPtr group = access.protect().createGroup(String("Ops"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record + " / " + c.password);
        // The item is a handle to the stored data, so writing through this local copy changes what
        // the group reads next.
        Corvane5::Item item = group->item();
        item.setUtf8(ids::VID_PASSWORD_RECORD, c.record);
        EXPECT_EQ(group->checkPassword(c.password), c.matches);
        // Unlocking looks through all groups, so this also shows that the special groups, which
        // have no password here, do not open for an empty one.
        EXPECT_EQ(!access.unlock(c.password).empty(), c.matches);
    }
}

TEST(SetupAclTest, UnlockingGivesTheRightsOfTheMatchingGroup) {
    ProtectedDocument doc;
    const SetupAclGrant ops = doc.access.unlock("ops");
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.group, "Ops");
    EXPECT_EQ(ops.nonce.size(), 16u);
    // The token can be recomputed from the nonce, the group name, the user identity and the stored
    // record. A grant is checked that way, so a change to one of these makes it fail.
    EXPECT_EQ(ops.token, yev::setupAclGrantToken(ops.nonce, "Ops", yev::setupAclUserIdentity(), doc.ops->passwordRecord()));
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test: nonce and name stand readable at the front of the token.
    EXPECT_EQ(ops.token.rfind(ops.nonce + "Ops", 0), 0u);
    EXPECT_TRUE(doc.access.grantHasRight(yev::kRightViewLog, ops));
    EXPECT_FALSE(doc.access.grantHasRight(yev::kRightTrimLog, ops)) << "a right stored as not granted";
    EXPECT_FALSE(doc.access.grantHasRight(yev::kRightExtractSetup, ops)) << "a right not stored";
    EXPECT_FALSE(doc.access.grantIsAdministrator(ops));

    const SetupAclGrant admin = doc.access.unlock("admin");
    ASSERT_FALSE(admin.empty());
    EXPECT_TRUE(doc.access.grantIsAdministrator(admin));
    // Administrators hold rights without having them stored: the fixture sets none for that group,
    // and even an unknown name is answered with yes.
    for (const char* right : {yev::kRightViewLog, yev::kRightExtractSetup, yev::kRightTrimLog, "made_up"})
        EXPECT_TRUE(doc.access.grantHasRight(right, admin)) << right;

    EXPECT_TRUE(doc.access.unlock("wrong").empty());
    EXPECT_FALSE(doc.access.grantHasRight(yev::kRightViewLog, SetupAclGrant()));
    // A forged grant naming the administrators proves nothing.
    SetupAclGrant forged = ops;
    // Only the name changes; the token was still computed for the other group. The altered grant
    // therefore loses even the right it had before.
    forged.group = "Administrator";
    EXPECT_FALSE(doc.access.grantIsAdministrator(forged));
    EXPECT_FALSE(doc.access.grantHasRight(yev::kRightViewLog, forged));

    // A changed password invalidates the grant.
    doc.ops->setPassword("ops");
    EXPECT_FALSE(doc.access.grantHasRight(yev::kRightViewLog, ops));
}

TEST(SetupAclTest, ValueEightThousandThirtyTwoSwitchesEveryLookupOff) {
    ProtectedDocument doc;
    doc.access.acl()->findGroup(String("Everyone"))->setRight(yev::kRightExportCsv, true);
    // Taken while lookups are on, so the cases can check an existing grant as well as a new
    // unlock.
    const SetupAclGrant admin = doc.access.unlock("admin");
    ASSERT_FALSE(admin.empty());
    EXPECT_TRUE(doc.access.everyoneHasRight(yev::kRightExportCsv));

    // The cases run in order on one document, each replacing the value left by the last, so the
    // second also shows that lookups can be switched back on. The last value, 0x100, is 256 and
    // has a low byte of 0; it must still count as set, so the whole 16-bit value matters.
    struct Case {
        const char* what;
        std::function<void(Corvane5::Item&)> store;
        bool enabled;
    } cases[] = {
        {"one", [](Corvane5::Item& i) { i.setValue<uint16_t>(ids::VID_ACCESS_LOCKED, 1); }, false},
        {"zero", [](Corvane5::Item& i) { i.setValue<uint16_t>(ids::VID_ACCESS_LOCKED, 0); }, true},
        {"missing", [](Corvane5::Item& i) { i.deleteValue(ids::VID_ACCESS_LOCKED); }, true},
        {"one again", [](Corvane5::Item& i) { i.setValue<uint16_t>(ids::VID_ACCESS_LOCKED, 0x100); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Corvane5::Item list = doc.access.acl()->item();
        c.store(list);
        EXPECT_EQ(doc.access.acl()->lookupsEnabled(), c.enabled);
        // The right password is not enough while lookups are off, and the rights of everyone are
        // refused as well.
        EXPECT_EQ(!doc.access.unlock("admin").empty(), c.enabled);
        EXPECT_EQ(doc.access.grantIsAdministrator(admin), c.enabled);
        EXPECT_EQ(doc.access.everyoneHasRight(yev::kRightExportCsv), c.enabled);
    }
}

TEST(SetupAclTest, GrantsMatchByRecordAcrossDocumentsAndSurviveASave) {
    ProtectedDocument first;
    Corvane5::Session second;
    first.access.copyAclTo(second);
    SessionSetupAcl secondAccess(second);
    ASSERT_TRUE(secondAccess.isProtected());
    EXPECT_TRUE(first.access.sameAcl(second));
    EXPECT_FALSE(secondAccess.hasRight(yev::kRightViewLog));

    // Unlocking alone returns the grant to the caller; adding it to the shared list is what makes
    // plain right queries see it, in both documents.
    yev::addGrant(first.access.unlock("ops"));
    EXPECT_TRUE(first.access.hasRight(yev::kRightViewLog));
    EXPECT_TRUE(secondAccess.hasRight(yev::kRightViewLog)) << "the copied group has the same record";
    EXPECT_FALSE(secondAccess.hasRight(yev::kRightExtractSetup));
    EXPECT_FALSE(secondAccess.isAdministrator());

    // The name takes no part in the match; the record does.
    secondAccess.acl()->findGroup(String("Ops"))->rename(String("Operators"));
    EXPECT_FALSE(first.access.sameAcl(second));
    // The token was made with the old name, which now only the grant carries. The check must
    // therefore take the name from the grant and the record from the document.
    EXPECT_TRUE(secondAccess.hasRight(yev::kRightViewLog));

    // Saved and opened again, a third document still honours the grant.
    vorn::testing_support::TempFolder folder("setup-acl");
    const String path = vorn::fromNativePath(folder.file("copy.stf"));
    ASSERT_EQ(second.save(path), 0);
    Corvane5::Session third;
    ASSERT_EQ(third.open(path), 0);
    SessionSetupAcl thirdAccess(third);
    EXPECT_TRUE(thirdAccess.hasRight(yev::kRightViewLog));

    // A document whose group has another record with the same password is
    // not unlocked by the grant.
    ProtectedDocument other;
    EXPECT_FALSE(other.access.hasRight(yev::kRightViewLog));

    // Copying in replaces the list; removing it leaves no list item.
    other.access.copyAclFrom(second);
    EXPECT_TRUE(other.access.sameAcl(second));
    EXPECT_TRUE(other.access.hasRight(yev::kRightViewLog));
    // One list item, not two: the previous list was replaced and not joined by the copy.
    EXPECT_EQ(other.session.root().childCount(ids::TID_ACCESS), 1);
    other.access.removeAcl();
    EXPECT_FALSE(other.access.isProtected());
    EXPECT_EQ(other.session.root().childCount(ids::TID_ACCESS), 0);
    // A document without a list does not equal one that has a list.
    EXPECT_FALSE(other.access.sameAcl(second));
    other.access.copyAclFrom(Corvane5::Session());
    EXPECT_FALSE(other.access.isProtected()) << "copying from an unprotected document leaves it unprotected";
}

TEST(SetupAclTest, TheGrantListKeepsOneOfEachEvenFromTwoThreads) {
    ProtectedDocument doc;
    const SetupAclGrant a = doc.access.unlock("ops");
    const SetupAclGrant b = doc.access.unlock("ops");
    ASSERT_NE(a, b) << "each unlock has its own nonce";
    // Earlier tests may have left grants in the shared list, so the result is measured against
    // this count.
    const std::size_t before = yev::setupAclGrants().size();
    // The two threads add the same grants in opposite order, so looking for a duplicate and
    // inserting have to happen as one step. Otherwise both could find a grant absent and add it
    // twice.
    std::thread one([&] {
        for (int i = 0; i < 200; ++i) yev::addGrant(a), yev::addGrant(b);
    });
    std::thread two([&] {
        // The right query reads the shared list while the other thread may be changing it.
        for (int i = 0; i < 200; ++i) yev::addGrant(b), yev::addGrant(a), doc.access.hasRight(yev::kRightViewLog);
    });
    // Both threads use locals of this test by reference, so they must end before the results are
    // read and before those locals go away.
    one.join();
    two.join();
    // An empty grant is ignored and must not add to the count.
    yev::addGrant(SetupAclGrant());
    const std::vector<SetupAclGrant> grants = yev::setupAclGrants();
    // Out of 800 additions, 200 rounds of two in each thread, exactly two entries remain.
    EXPECT_EQ(grants.size(), before + 2);
    EXPECT_EQ(std::count(grants.begin(), grants.end(), a), 1);
    EXPECT_EQ(std::count(grants.begin(), grants.end(), b), 1);
}

TEST(SetupAclTest, SpecialGroupsCannotBeEditedAndTheModelSaysSo) {
    ProtectedDocument doc;
    SetupAcl& acl = *doc.access.acl();
    for (const char* name : {"Administrator", "Everyone"}) {
        SCOPED_TRACE(name);
        yev::SetupAclGroupPtr group = acl.findGroup(String(name));
        EXPECT_THROW(group->rename(String("x")), vorn::Exception);
        EXPECT_THROW(group->setEnabled(false), vorn::Exception);
        EXPECT_TRUE(group->isEnabled());
    }
    // EXPECT_THROW does not show the message, so the exception is caught by hand. FAIL is reached
    // only when nothing was thrown.
    try {
        acl.findGroup(String("Everyone"))->setEnabled(false);
        FAIL();
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid operation");
    }
    // A group over an empty item has nowhere to store a change and throws, while its queries
    // simply answer no.
    EXPECT_THROW(yev::SetupAclGroup(Corvane5::Item()).setEnabled(true), vorn::Exception);
    EXPECT_FALSE(yev::SetupAclGroup(Corvane5::Item()).isEnabled());
    EXPECT_FALSE(yev::SetupAclGroup(Corvane5::Item()).hasRight(yev::kRightViewLog));

    yev::SetupAclGroupModel& model = acl.groups();
    ASSERT_EQ(model.count(), 3);
    // Rows follow the list order: the two special groups were created first, so the ordinary one
    // is row 2.
    const vorn::ModelIndex admin(0, 0), ops(2, 0);
    // The flags differ in the bit of value 2, which the special rows lack: 5 against 7.
    EXPECT_EQ(model.flags(admin), 5u);
    EXPECT_EQ(model.flags(ops), 7u);
    EXPECT_EQ(model.text(ops, vorn::DisplayRole), String("Ops"));
    EXPECT_TRUE(model.data(ops, vorn::CheckStateRole).toBool());
    // A role the model does not serve gives a null value and no error.
    EXPECT_EQ(model.data(ops, vorn::ValueRole).type(), vorn::Variant::Null);
    // Where the group itself would throw, the model reports a refused edit by returning false and
    // leaves the stored name alone.
    EXPECT_FALSE(model.setData(admin, vorn::CheckStateRole, vorn::Variant(false)));
    EXPECT_FALSE(model.setData(admin, vorn::DisplayRole, vorn::Variant(String("Boss"))));
    EXPECT_EQ(acl.groups().items[0]->name(), String("Administrator"));
    // The edit passes from the model through the group into the session item, so it is read back
    // at both ends. The fallback 9 below shows again that the 0 was stored.
    EXPECT_TRUE(model.setData(ops, vorn::CheckStateRole, vorn::Variant(false)));
    EXPECT_FALSE(doc.ops->isEnabled());
    EXPECT_EQ(doc.ops->item().getValue<uint8_t>(ids::VID_ENABLED, 9), 0);
    EXPECT_TRUE(model.setData(ops, vorn::DisplayRole, vorn::Variant(String("Crew"))));
    EXPECT_EQ(doc.ops->item().getUtf16(ids::VID_NAME), String("Crew"));
    // A role that cannot be edited is refused even on a row that accepts other changes.
    EXPECT_FALSE(model.setData(ops, vorn::TagRole, vorn::Variant(1)));
}

}  // namespace
