// The object framework through the application and file-options objects:
// type information, interfaces, counting, late-bound checks and the way a
// failure and its text reach a late-bound caller.
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComFileOptions.h"
#include "app/gui/automation/tests/FakeHost.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;
using com::DispatchKind;

namespace {

struct Fixture : ::testing::Test {
    Fixture() { setLastError(String()); }
    ~Fixture() override { application->Release(); }
    FakeHost host;
    ComApplication* application = new ComApplication;
};

}  // namespace

using Dispatch = Fixture;

TEST_F(Dispatch, TypeInformationAnswersAsIDispatchDoes) {
    EXPECT_EQ(application->GetTypeInfoCount(nullptr), hresult::E_NOTIMPL);
    uint32_t count = 0;
    EXPECT_EQ(application->GetTypeInfoCount(&count), hresult::S_OK);
    EXPECT_EQ(count, 1u);

    const com::TypeInfo* info = interfaceTypeInfo("ICalvixJob");
    EXPECT_EQ(application->GetTypeInfo(1, 0, &info), hresult::DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(application->GetTypeInfo(0, 0, nullptr), hresult::E_INVALIDARG);
    EXPECT_EQ(application->GetTypeInfo(0, 0x409, &info), hresult::S_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "ICalvixApplication");
}

TEST_F(Dispatch, QueryInterfaceGivesItselfForItsOwnInterfacesOnly) {
    void* object = application;
    EXPECT_EQ(application->QueryInterface(ICalvixJob::iid(), &object), hresult::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    for (const com::Guid& iid : {com::IID_IDispatch, com::IID_IUnknown, ICalvixApplication::iid()}) {
        ASSERT_EQ(application->QueryInterface(iid, &object), hresult::S_OK);
        EXPECT_EQ(object, static_cast<ICalvixApplication*>(application));
        EXPECT_EQ(application->referenceCount(), 2);
        application->Release();
    }
}

TEST_F(Dispatch, ReleaseCountsDownAndTheLastOneDeletes) {
    auto* options = new ComFileOptions;
    auto* second = new ComApplication;
    GuardedPtr<ComApplication> watch(second);
    EXPECT_EQ(options->AddRef(), 2u);
    EXPECT_EQ(options->Release(), 1u);
    EXPECT_EQ(options->Release(), 0u);
    EXPECT_EQ(second->AddRef(), 2u);
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_TRUE(watch);
    host.startedForAutomation = false;  // no quit for this one
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_FALSE(watch);
}

TEST_F(Dispatch, LateBoundCallsAreCheckedForKindAndArgumentCount) {
    struct Row {
        std::u16string member;
        DispatchKind kind;
        std::size_t arguments;
        HRESULT expected;
    };
    const Row rows[] = {
        {u"IsEcuConnected", DispatchKind::PropertyPut, 1, hresult::DISP_E_MEMBERNOTFOUND},
        {u"ConnectEcu", DispatchKind::PropertyPut, 1, hresult::DISP_E_MEMBERNOTFOUND},
        {u"SaveCalibrationAs", DispatchKind::Method, 1, hresult::DISP_E_BADPARAMCOUNT},
        {u"SaveCalibrationAs", DispatchKind::Method, 3, hresult::DISP_E_BADPARAMCOUNT},
        {u"IsEcuConnected", DispatchKind::PropertyGet, 1, hresult::DISP_E_BADPARAMCOUNT},
        // Optional arguments may be left out.
        {u"AppendEcuStatus", DispatchKind::Method, 1, hresult::S_OK},
        {u"AppendEcuStatus", DispatchKind::Method, 2, hresult::S_OK},
        {u"IsEcuConnected", DispatchKind::PropertyGet, 0, hresult::S_OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.member.begin(), row.member.end()));
        // A text first, then nulls: no options given.
        std::vector<AutomationValue> args(row.arguments, AutomationValue::null());
        if (!args.empty()) args.front() = AutomationValue::text(u"x");
        EXPECT_EQ(invokeByName(application, row.member, row.kind, args), row.expected);
    }
    // Options that are no options object are refused before the member runs.
    std::vector<AutomationValue> args{AutomationValue::text(u"x"), AutomationValue::text(u"x")};
    EXPECT_EQ(invokeByName(application, u"AppendEcuStatus", DispatchKind::Method, args), hresult::DISP_E_TYPEMISMATCH);
}

TEST_F(Dispatch, AFailedMemberReachesALateBoundCallerWithItsText) {
    host.saveSucceeds = false;
    com::ExcepInfo exception;
    EXPECT_EQ(invokeByName(application, u"SaveCalibration", DispatchKind::Method, {AutomationValue::null()}, nullptr,
                           &exception),
              hresult::DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, hresult::E_FAIL);
    EXPECT_EQ(exception.description, u"Failed to save calibration.");

    // A member that fails without a text leaves the description empty.
    host.frame = false;
    com::ExcepInfo silent;
    setLastError(String());
    EXPECT_EQ(invokeByName(application, u"ConnectEcu", DispatchKind::Method, {}, nullptr, &silent),
              hresult::DISP_E_EXCEPTION);
    EXPECT_EQ(silent.scode, hresult::E_POINTER);
    EXPECT_TRUE(silent.description.empty());
}

// What the simulator says when it cannot run is the caller's to read, as
// the description and as the last error, and nothing connects.
TEST_F(Dispatch, ASimulatorThatCannotRunTellsALateBoundCallerWhy) {
    host.simulatorRefusal = String("Cannot run until you have a valid vyn file selected.");
    VariantMap connect;
    connect[String("connect")] = Variant(true);
    com::ExcepInfo exception;
    EXPECT_EQ(invokeByName(application, u"SimulateEcu", DispatchKind::Method,
                           {AutomationValue::adoptObject(newJsonOptions(connect))}, nullptr, &exception),
              hresult::DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, hresult::E_FAIL);
    EXPECT_EQ(exception.description, u"Cannot run until you have a valid vyn file selected.");
    String last;
    ASSERT_EQ(application->get_LastErrorString(&last), hresult::S_OK);
    EXPECT_EQ(last, host.simulatorRefusal);
    EXPECT_EQ(host.connects, 0);
}

TEST_F(Dispatch, AMemberNotBuiltYetAnswersNotImplemented) {
    // The session object is described but not there: a call in its own
    // scope (an earlier text goes) that hands out nothing.
    setLastError(String("earlier"));
    com::ExcepInfo exception;
    AutomationValue result;
    EXPECT_EQ(invokeByName(application, u"Session", DispatchKind::PropertyGet, {}, &result, &exception),
              hresult::DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, hresult::E_NOTIMPL);
    EXPECT_EQ(lastError(), String());
    com::IDispatch* session = application;
    EXPECT_EQ(application->get_Session(&session), hresult::E_NOTIMPL);
    EXPECT_EQ(session, nullptr);
    host.frame = false;
    EXPECT_EQ(application->get_Session(&session), hresult::E_POINTER);
}

TEST_F(Dispatch, OnlyTheOutermostCallClearsTheLastError) {
    host.saveSucceeds = false;
    {
        // An outer call is running: the inner member adds its text.
        MemberCallScope outer;
        setLastError(String("outer text"));
        EXPECT_EQ(application->SaveCalibration(nullptr), hresult::E_FAIL);
        EXPECT_EQ(lastError(), String("outer text"));
    }
    EXPECT_EQ(lastError(), String("outer text"));
    EXPECT_EQ(application->SaveCalibration(nullptr), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("Failed to save calibration."));
}

TEST_F(Dispatch, ExceptionsInAMemberBecomeResults) {
    host.throwOnOpen = 1;
    EXPECT_EQ(application->OpenCalibration(String("a.cal"), nullptr), hresult::E_OUTOFMEMORY);
    // A failure with a reason (a file the library could not read) is the
    // call's failure, with that reason for the client.
    host.throwOnOpen = 2;
    EXPECT_EQ(application->OpenCalibration(String("a.cal"), nullptr), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("broken"));
    host.throwOnOpen = 3;
    EXPECT_EQ(application->OpenCalibration(String("a.cal"), nullptr), hresult::E_UNEXPECTED);
    // The file options in force were put back on the way out.
    EXPECT_EQ(fileOptionsInForce(), 0u);
}

TEST_F(Dispatch, ArgumentsOfTheWrongKindAreATypeMismatch) {
    uint32_t bad = 99;
    com::DispId id = 0;
    const std::u16string name = u"CalibrationNotes";
    ASSERT_EQ(application->GetIDsOfNames(com::IID_NULL, &name, 1, 0, &id), hresult::S_OK);
    std::vector<AutomationValue> args{AutomationValue::object(application)};
    AutomationValue result;
    EXPECT_EQ(application->Invoke(id, com::IID_NULL, 0, DispatchKind::PropertyPut, args, &result, nullptr, &bad),
              hresult::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad, 0u);
}
