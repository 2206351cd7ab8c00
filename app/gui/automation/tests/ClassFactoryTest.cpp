/*
 * One process-wide factory hands out the application object, counts server locks and answers
 * interface queries, and the registration functions are judged by their result code, printed lines
 * and record files. Because every test here that uses the factory reaches the same instance, each
 * must release what it creates and bring the lock count back to zero. A FakeHost supplies the
 * start mode and counts quits. The registration tests point the configuration folder at a
 * temporary one before they call anything.
 */
#include "app/gui/automation/ComApplicationFactory.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using vorn::testing_support::ScopedEnvironment;
using vorn::testing_support::TempFolder;

namespace {

// The caller owns one reference and must release it. The cast from void* is valid only because the
// request names the iid of the very type it is cast to. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
ICalvixApplication* create() {
    void* object = nullptr;
    EXPECT_EQ(ComApplicationFactory::instance().CreateInstance(nullptr, ICalvixApplication::iid(), &object),
              hresult::S_OK);
    return static_cast<ICalvixApplication*>(object);
}

}  // namespace

TEST(ClassFactory, AggregationIsRefusedAndNothingIsCreated) {
    FakeHost host;
    ComApplicationFactory& factory = ComApplicationFactory::instance();
    // Any outer object that is not null asks for aggregation, so the factory itself will do.
    auto* outer = static_cast<com::IUnknown*>(&factory);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory.CreateInstance(outer, ICalvixApplication::iid(), &object), hresult::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory.application(), nullptr);
}

TEST(ClassFactory, ClientsShareTheLiveObjectAndGetANewOneAfterAllLetGo) {
    FakeHost host;
    host.startedForAutomation = false;
    ICalvixApplication* first = create();
    ICalvixApplication* second = create();
    // Both calls give the same pointer but each adds a reference, which is why two releases follow
    // before the factory forgets the object.
    EXPECT_EQ(first, second);
    second->Release();
    first->Release();
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
    EXPECT_EQ(host.quits, 0);  // an interactive run outlives its clients

    host.startedForAutomation = true;
    ICalvixApplication* third = create();
    EXPECT_NE(ComApplicationFactory::instance().application(), nullptr);
    third->Release();
    EXPECT_EQ(host.quits, 1);  // the last release ends an automation run

    // Asking for an interface that the application object lacks must leave no live object behind
    // in the factory.
    void* none = nullptr;
    EXPECT_EQ(ComApplicationFactory::instance().CreateInstance(nullptr, ICalvixJob::iid(), &none),
              hresult::E_NOINTERFACE);
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
}

TEST(ClassFactory, LockServerCountsAndRefusesToGoBelowZero) {
    ComApplicationFactory& factory = ComApplicationFactory::instance();
    // The count belongs to the shared factory, so a lock left over from elsewhere would make the
    // following checks meaningless and the test stops here.
    ASSERT_EQ(factory.lockCount(), 0);
    EXPECT_EQ(factory.LockServer(false), hresult::E_FAIL);
    EXPECT_EQ(factory.lockCount(), 0);
    EXPECT_EQ(factory.LockServer(true), hresult::S_OK);
    EXPECT_EQ(factory.LockServer(false), hresult::S_OK);
    EXPECT_EQ(factory.lockCount(), 0);
    void* object = nullptr;
    EXPECT_EQ(factory.QueryInterface(com::IID_IClassFactory, &object), hresult::S_OK);
    // Release gives back the reference that the successful query added; the 1 returned shows that
    // the factory is not at its end.
    EXPECT_EQ(factory.Release(), 1u);
    EXPECT_EQ(factory.QueryInterface(com::IID_IDispatch, &object), hresult::E_NOINTERFACE);
    // The variable still held the factory from the query before, so null here means that the
    // failed query cleared it.
    EXPECT_EQ(object, nullptr);
}

TEST(ClassFactory, RegistrationRunsPrintTheirLinesAndKeepAPerUserRecord) {
    TempFolder folder;
    ScopedEnvironment environment;
    // This has to precede registration, or the record would be written to the folder of whoever
    // runs the test.
    environment.set("XDG_CONFIG_HOME", folder.str());
    std::ostringstream out, err;
    EXPECT_EQ(comRegisterServer("/opt/calvix/bin/calvix", "/run/user/1/Calvix/automation", out, err),
              hresult::S_OK);
    EXPECT_EQ(out.str(), "Registering COM server...\nComRegisterServer succeeded\nComRegisterTypeLib succeeded\n");
    EXPECT_EQ(err.str(), "");
    const std::string record = folder.get("Calvix/automation-server.json");
    EXPECT_NE(record.find("{8ca708de-6065-4baa-967c-15547cadab10}"), std::string::npos);
    EXPECT_NE(record.find("Calvix Application object"), std::string::npos);
    EXPECT_NE(record.find("/opt/calvix/bin/calvix"), std::string::npos);
    EXPECT_TRUE(folder.exists("Calvix/automation-typelib.json"));

    std::ostringstream out2, err2;
    EXPECT_EQ(comUnregisterServer(out2, err2), hresult::S_OK);
    EXPECT_EQ(out2.str(), "Unregistering COM server...\nComUnregisterServer succeeded\nComUnRegisterTypeLib succeeded\n");
    EXPECT_FALSE(folder.exists("Calvix/automation-server.json"));

    // Without a record the server part still succeeds.
    std::ostringstream out3, err3;
    // The first run already removed the type library's record, so that part now fails. The result
    // is negative, a failure code, even though the server part printed success.
    EXPECT_LT(comUnregisterServer(out3, err3), 0);
    EXPECT_EQ(out3.str(), "Unregistering COM server...\nComUnregisterServer succeeded\n");
    EXPECT_EQ(err3.str(), "ComUnRegisterTypeLib failed!\n");
}

TEST(ClassFactory, ARecordThatCannotBeWrittenFailsBeforeTheTypeLibrary) {
    TempFolder folder;
    ScopedEnvironment environment;
    // A plain file takes the name that the record's folder needs, so the folder cannot be made.
    // The server part then fails, and the missing type library lines show that the second part was
    // not tried.
    folder.put("Calvix", "a file where the folder should be");
    environment.set("XDG_CONFIG_HOME", folder.str());
    std::ostringstream out, err;
    EXPECT_EQ(comRegisterServer("/opt/calvix/bin/calvix", "/tmp/s", out, err), hresult::E_ACCESSDENIED);
    EXPECT_EQ(out.str(), "Registering COM server...\n");
    EXPECT_EQ(err.str(), "ComRegisterServer failed!\n");
}
