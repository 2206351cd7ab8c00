/*
 * Calls the ECU automation object's members directly and checks three things after each: the
 * result code, the text left as the last error, and what reached the fake host. A test first sets
 * the host's switches, such as frame, online or refuseOperations, then compares host.calls and
 * host.connects with what the member should have asked for. Members that start work hand out a job
 * as a counted reference, which the test has to give back.
 */
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComECU.h"
#include "app/gui/automation/ComFileOptions.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using vorn::testing_support::TempFolder;

namespace {

// The host is declared before the ECU object, so it is installed before that object is made. The
// destructor body releases the object first, while the host is still in place.
struct EcuFixture : ::testing::Test {
    EcuFixture() { setLastError(String()); }
    ~EcuFixture() override { ecu->Release(); }
    FakeHost host;
    ComECU* ecu = new ComECU;
};

// Releases only the pointer it holds at the end of its scope. One holder can serve several calls
// that fail, but a second successful call needs its own, as h2 does below, or the first job would
// leak.
struct JobHolder {
    ~JobHolder() {
        if (job) job->Release();
    }
    com::IDispatch* job = nullptr;
};

}  // namespace

using EcuObject = EcuFixture;

TEST_F(EcuObject, WithoutAFrameEveryJobMemberAnswersEPointerAndStartsNothing) {
    host.frame = false;
    JobHolder h;
    EXPECT_EQ(ecu->ReadCalibration(String("a.cal"), nullptr, &h.job), hresult::E_POINTER);
    EXPECT_EQ(ecu->VerifyCalibration(&h.job), hresult::E_POINTER);
    EXPECT_EQ(ecu->CheckNotRunningFlag(&h.job), hresult::E_POINTER);
    EXPECT_EQ(ecu->ProgramFirmware(String("f.fin"), &h.job), hresult::E_POINTER);
    EXPECT_EQ(ecu->EraseLog(&h.job), hresult::E_POINTER);
    EXPECT_EQ(h.job, nullptr);
    EXPECT_TRUE(host.calls.empty());
    // The frame is still away here, so E_INVALIDARG shows that the out pointer is checked before
    // the frame.
    EXPECT_EQ(ecu->VerifyCalibration(nullptr), hresult::E_INVALIDARG);
}

TEST_F(EcuObject, FirmwareFilesAreChosenByExtensionInAnyCase) {
    struct Row {
        const char* path;
        HRESULT hr;
        const char* call;
    };
    // The number is the operation's enum value as the host records it. In the last row ".fin"
    // belongs to the folder, so the file has no extension and is refused.
    const Row rows[] = {
        {"/fw/ECU.FIN", hresult::S_OK, "operation 0"},
        {"/fw/co.Bin", hresult::S_OK, "operation 1"},
        {"/fw/image.hex", hresult::E_FAIL, nullptr},
        {"/fw.fin/image", hresult::E_FAIL, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        host.calls.clear();
        setLastError(String());
        JobHolder h;
        EXPECT_EQ(ecu->ProgramFirmware(String(row.path), &h.job), row.hr);
        EXPECT_EQ(h.job != nullptr, row.call != nullptr);
        if (row.call) {
            EXPECT_EQ(host.calls, std::vector<std::string>{row.call});
        } else {
            EXPECT_TRUE(host.calls.empty());
            // A wrong extension fails without a text, unlike an operation the host refuses.
            EXPECT_EQ(lastError(), String());
        }
    }
}

TEST_F(EcuObject, AJobMemberTriesOneConnectWhenTheEcuIsOffline) {
    JobHolder h;
    EXPECT_EQ(ecu->StoreChanges(&h.job), hresult::S_OK);
    // The fake's connect leaves the ECU offline by default, yet the commit is still requested: the
    // member tries once and goes on whatever the outcome.
    EXPECT_EQ(host.connects, 1);
    ASSERT_NE(h.job, nullptr);
    host.online = true;
    JobHolder h2;
    EXPECT_EQ(ecu->ClearCalibrationToZero(&h2.job), hresult::S_OK);
    EXPECT_EQ(host.connects, 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"commit", "clear 1"}));
}

TEST_F(EcuObject, ReadCalibrationRefusesToOverwriteWithoutOverwriteAllow) {
    TempFolder folder;
    folder.put("read.cal", "old");
    const String path = String::FromUTF8(folder.file("read.cal").c_str());
    JobHolder h;
    // Null options count as no permission to overwrite. The refusal names the path in the last
    // error and hands out no job.
    EXPECT_EQ(ecu->ReadCalibration(path, nullptr, &h.job), hresult::E_FAIL);
    EXPECT_NE(lastError().find(path), String::npos);
    EXPECT_EQ(h.job, nullptr);
    auto* options = new ComFileOptions;
    options->put_OverwriteAllow(1);
    EXPECT_EQ(ecu->ReadCalibration(path, options, &h.job), hresult::S_OK);
    EXPECT_NE(h.job, nullptr);
    options->Release();
}

TEST_F(EcuObject, ARefusedOperationNamesItselfUnlessABoxSaidMore) {
    host.refuseOperations = true;
    JobHolder h;
    EXPECT_EQ(ecu->CheckNotRunningFlag(&h.job), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("Failed to check not running flag."));
    // The second text replaces the first because an outermost member call starts by clearing the
    // last error.
    EXPECT_EQ(ecu->ReadLog(String("log.bin"), &h.job), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("Failed to download log."));
}

TEST_F(EcuObject, ConnectSucceedsEvenWhenTheEcuDoesNotAnswer) {
    EXPECT_EQ(ecu->Connect(nullptr), hresult::S_OK);
    // Starting at -1 proves that the getter really wrote the 0.
    int32_t connected = -1;
    EXPECT_EQ(ecu->get_IsConnected(&connected), hresult::S_OK);
    EXPECT_EQ(connected, 0);
    host.connectMakesOnline = true;
    EXPECT_EQ(ecu->Connect(nullptr), hresult::S_OK);
    EXPECT_EQ(ecu->get_IsConnected(&connected), hresult::S_OK);
    EXPECT_EQ(connected, 1);
}

// A connect that did not start (the save question kept the modified
// calibration) fails with the reason, whichever member asked for it.
TEST_F(EcuObject, AConnectThatDidNotStartFailsWithTheReason) {
    host.connectStarts = false;
    EXPECT_EQ(ecu->Connect(nullptr), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("The calibration was not saved: it needs a file name."));
    auto* application = new ComApplication;
    EXPECT_EQ(application->ConnectEcu(), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("The calibration was not saved: it needs a file name."));
    application->Release();
    // Both objects ask the host to connect, one call each, and neither tries again after the
    // refusal.
    EXPECT_EQ(host.connects, 2);
}

TEST_F(EcuObject, DefinitionAndEngineHistoryAreNotImplemented) {
    com::IDispatch* object = nullptr;
    EXPECT_EQ(ecu->get_Definition(&object), hresult::E_NOTIMPL);
    EXPECT_EQ(ecu->get_Definition(nullptr), hresult::E_INVALIDARG);
    EXPECT_EQ(ecu->ReadEHL(String("x"), &object), hresult::E_NOTIMPL);
    // ReadEHL answers E_NOTIMPL even for a null pointer, whereas get_Definition checks its pointer
    // first.
    EXPECT_EQ(ecu->ReadEHL(String("x"), nullptr), hresult::E_NOTIMPL);
}
