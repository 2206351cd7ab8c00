/*
 * Runs ComApplication against a FakeHost. Each test sets the fake's switches, calls members as an
 * automation client would, and compares the HRESULT, the last-error text and the calls or status
 * lines the fake recorded. The last error is shared state outside the fixture, so it is cleared
 * before each test. COM objects here are reference counted, and a test releases what it created or
 * was handed.
 */
#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComFileOptions.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using com::AutomationValue;
using vorn::testing_support::TempFolder;

namespace {

// Builds the options argument from key and value pairs; a repeated key keeps its last value. The
// returned AutomationValue adopts the new object, so the tests do not release it.
AutomationValue options(std::initializer_list<std::pair<const char*, Variant>> entries) {
    VariantMap m;
    for (const auto& [k, v] : entries) m[String(k)] = v;
    return AutomationValue::adoptObject(newJsonOptions(m));
}

// host is declared before application, so it exists when the application is constructed and is
// destroyed after it. The application goes through Release and not delete, because it is reference
// counted.
struct ApplicationFixture : ::testing::Test {
    ApplicationFixture() { setLastError(String()); }
    ~ApplicationFixture() override {
        // Cleared first so that the flag is already down when the fixture gives up its reference.
        host.startedForAutomation = false;
        application->Release();
    }
    FakeHost host;
    ComApplication* application = new ComApplication;
};

}  // namespace

using ApplicationObject = ApplicationFixture;

TEST_F(ApplicationObject, WithoutAFrameMembersAnswerEPointerAfterTheirArgumentChecks) {
    host.frame = false;
    int32_t value = 0;
    EXPECT_EQ(application->get_Visible(&value), hresult::E_POINTER);
    EXPECT_EQ(application->ConnectEcu(), hresult::E_POINTER);
    EXPECT_EQ(application->SaveCalibrationAs(String("x.cal"), nullptr), hresult::E_POINTER);
    com::IDispatch* object = nullptr;
    EXPECT_EQ(application->get_Ecu(&object), hresult::E_POINTER);
    String document;
    EXPECT_EQ(application->GenerateHelpInfo(AutomationValue(), &document), hresult::E_POINTER);
    EXPECT_EQ(application->EnumerateWindows(AutomationValue(), &document), hresult::E_POINTER);
    // A null result pointer is checked first where the member says so.
    EXPECT_EQ(application->get_IsEcuConnected(nullptr), hresult::E_INVALIDARG);
    // The frame is missing as well, so E_INVALIDARG instead of E_POINTER proves that the argument
    // is checked before the frame.
    EXPECT_EQ(application->get_Ecu(nullptr), hresult::E_INVALIDARG);
    // File options need no frame.
    ASSERT_EQ(application->CreateFileOptions(&object), hresult::S_OK);
    object->Release();
    // No member above got as far as asking the host for anything.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ApplicationObject, TheLastErrorSurvivesBeingRead) {
    host.openSucceeds = false;
    EXPECT_EQ(application->OpenCalibration(String("missing.cal"), nullptr), hresult::E_FAIL);
    String first, second;
    EXPECT_EQ(application->get_LastErrorString(&first), hresult::S_OK);
    // The second read is the real test: reading is itself a member call, yet it must neither clear
    // nor replace the text.
    EXPECT_EQ(application->get_LastErrorString(&second), hresult::S_OK);
    EXPECT_EQ(first, String("Failed to open calibration file."));
    EXPECT_EQ(second, first);
    // A null result pointer gives E_POINTER here, unlike get_Ecu, which answers E_INVALIDARG.
    EXPECT_EQ(application->get_LastErrorString(nullptr), hresult::E_POINTER);
}

TEST_F(ApplicationObject, ASuppressedBoxKeepsItsMoreSpecificText) {
    host.saveSucceeds = false;
    // Stands for the text of a message box that was suppressed during the save. The member's own,
    // more general failure text must not overwrite it.
    host.boxTextOnSave = String("Disk full");
    EXPECT_EQ(application->SaveCalibration(nullptr), hresult::E_FAIL);
    EXPECT_EQ(lastError(), String("Disk full"));
}

TEST_F(ApplicationObject, NotesWithoutACalibrationReplaceAnEarlierText) {
    setLastError(String("earlier"));
    {
        // With this outer scope open the calls below run nested inside another one. Each must
        // still replace the older text with its own reason. The block ends the scope before the
        // successful calls.
        MemberCallScope outer;
        host.calibration = AutomationHost::Calibration::None;
        String notes;
        EXPECT_EQ(application->get_CalibrationNotes(&notes), hresult::E_FAIL);
        EXPECT_EQ(lastError(), String("No ECU."));
        host.calibration = AutomationHost::Calibration::NoDefinition;
        EXPECT_EQ(application->put_CalibrationNotes(String("n")), hresult::E_FAIL);
        EXPECT_EQ(lastError(), String("No Calibration."));
    }
    host.calibration = AutomationHost::Calibration::Loaded;
    EXPECT_EQ(application->put_CalibrationNotes(String("tuned at altitude")), hresult::S_OK);
    String notes;
    EXPECT_EQ(application->get_CalibrationNotes(&notes), hresult::S_OK);
    EXPECT_EQ(notes, String("tuned at altitude"));
}

// The local variable options hides the helper function of the same name in this test.
TEST_F(ApplicationObject, SaveAsOntoAnExistingFileFollowsTheFileOptions) {
    TempFolder folder;
    // The file has to exist on disk, since the overwrite check is what is being tested.
    folder.put("tune.cal", "old");
    const String path = String::FromUTF8(folder.file("tune.cal").c_str());
    auto* options = new ComFileOptions;
    options->put_OverwriteAllow(0);
    EXPECT_EQ(application->SaveCalibrationAs(path, options), hresult::E_FAIL);
    EXPECT_EQ(lastError(),
              String("File already exists and overwrites are not allowed by the file options (OverwriteAllow == "
                     "false).\n") + path);
    // The default word 6 has no OverwriteAllow either.
    EXPECT_EQ(application->SaveCalibrationAs(path, nullptr), hresult::E_FAIL);
    // Both refusals came before the host was asked to save, so the single call counted further
    // down belongs to the allowed save alone.
    EXPECT_TRUE(host.calls.empty());
    options->put_OverwriteAllow(1);
    EXPECT_EQ(application->SaveCalibrationAs(path, options), hresult::S_OK);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0], "save " + folder.file("tune.cal"));
    options->Release();
}

TEST_F(ApplicationObject, AppendEcuStatusMapsSeveritiesToLevels) {
    // Pairs of severity and expected level. 3 gives level 0 although it is 1 + 2, so the severity
    // is matched as a whole value and not bit by bit.
    const std::pair<int, int> rows[] = {{1, 3}, {2, 2}, {4, 1}, {3, 0}, {0, 0}};
    for (const auto& [severity, level] : rows) {
        host.status.clear();
        EXPECT_EQ(application->AppendEcuStatus(String("m"), options({{"severity", Variant(int32_t(severity))}})),
                  hresult::S_OK);
        ASSERT_EQ(host.status.size(), 1u);
        EXPECT_EQ(host.status[0], "m@" + std::to_string(level)) << severity;
    }
    host.status.clear();
    // An empty message is still appended, and without a severity option the level is 0, hence
    // "@0".
    EXPECT_EQ(application->AppendEcuStatus(String(), AutomationValue()), hresult::S_OK);
    EXPECT_EQ(host.status, std::vector<std::string>{"@0"});
}

TEST_F(ApplicationObject, NewCalibrationNeedsAFrameAndAnIdentityTheProgramKnows) {
    EXPECT_EQ(application->NewCalibration(String(), AutomationValue()), hresult::E_INVALIDARG);
    EXPECT_EQ(application->NewCalibration(String("not json"), AutomationValue()), hresult::E_INVALIDARG);
    EXPECT_EQ(application->NewCalibration(String("{\"Name\":\"RX4\"}"), options({{"set_defaults", Variant(false)}})),
              hresult::S_OK);
    // Two entries for three calls: the empty identity was refused before the host saw it, while
    // "not json" reached the host and was refused there. Leaving out set_defaults means with
    // defaults; false drops that suffix.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"new not json with defaults", "new {\"Name\":\"RX4\"}"}));
    // A current calibration that the save question kept stays, and says so.
    host.closeSucceeds = false;
    EXPECT_EQ(application->NewCalibration(String("{\"Name\":\"RX4\"}"), AutomationValue()), hresult::E_FAIL);
    host.closeSucceeds = true;
    host.frame = false;
    // The missing frame decides the answer here, whatever the identity text says.
    EXPECT_EQ(application->NewCalibration(String("{}"), AutomationValue()), hresult::E_POINTER);
}

TEST_F(ApplicationObject, TheEcuObjectIsTheSameEachTime) {
    com::IDispatch* first = nullptr;
    com::IDispatch* second = nullptr;
    ASSERT_EQ(application->get_Ecu(&first), hresult::S_OK);
    ASSERT_EQ(application->get_Ecu(&second), hresult::S_OK);
    EXPECT_EQ(first, second);
    // Both pointers are equal, but each get_Ecu call handed out its own reference, so two releases
    // are needed.
    first->Release();
    second->Release();
}

// Only SaveModifiedDiscard closes a modified calibration unasked; every
// other word (none of the save flags too) answers the save question, and a
// question that kept the calibration fails the close with its reason.
TEST_F(ApplicationObject, CloseDropsAModifiedCalibrationUnaskedOnlyWithSaveModifiedDiscard) {
    // The first two fields are the option flags, closes is what the fake host answers, and call
    // and hr are what must come out.
    struct Row {
        int32_t discard, prompt;
        bool closes;
        const char* call;
        HRESULT hr;
    };
    // Row {1, 1} asks although discard is set, so the prompt flag outweighs it. Only {1, 0} closes
    // without asking.
    const Row rows[] = {
        {1, 0, true, "close", hresult::S_OK},          {1, 1, true, "close asking", hresult::S_OK},
        {0, 0, true, "close asking", hresult::S_OK},   {0, 1, true, "close asking", hresult::S_OK},
        {0, 0, false, "close asking", hresult::E_FAIL}, {1, 1, false, "close asking", hresult::E_FAIL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.discard) + std::to_string(row.prompt) + (row.closes ? " closes" : " kept"));
        auto* options = new ComFileOptions;
        options->put_SaveModifiedDiscard(row.discard);
        options->put_SaveModifiedPrompt(row.prompt);
        host.calls.clear();
        host.closeSucceeds = row.closes;
        EXPECT_EQ(application->CloseCalibration(options), row.hr);
        EXPECT_EQ(host.calls, (std::vector<std::string>{row.call}));
        if (!row.closes) {
            String error;
            application->get_LastErrorString(&error);
            // Only the presence of a reason is required, so its wording can change without
            // breaking this test.
            EXPECT_FALSE(error.empty()) << "the failure says why";
        }
        options->Release();
    }
    // Without options the default word discards.
    host.calls.clear();
    // The last row left the fake refusing to close, so it has to be switched back first.
    host.closeSucceeds = true;
    EXPECT_EQ(application->CloseCalibration(nullptr), hresult::S_OK);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close"}));
}

TEST_F(ApplicationObject, SimulateEcuConnectsOnceTheSimulatorPortAppears) {
    EXPECT_EQ(application->SimulateEcu(options({{"connect", Variant(true)}, {"name", Variant(String("RX4"))}})),
              hresult::S_OK);
    // The vector comparison also fixes the order: the simulator is set up under its name before it
    // is run.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"simulator RX4", "run simulator"}));
    EXPECT_EQ(host.connects, 1);
    // Without connect nothing is connected.
    EXPECT_EQ(application->SimulateEcu(options({{"start", Variant(true)}})), hresult::S_OK);
    EXPECT_EQ(host.connects, 1);
}

// This test really waits out the full time, so it is slow by design.
TEST_F(ApplicationObject, SimulateEcuGivesUpAfterTwoSecondsWithoutAPort) {
    host.portAppears = false;
    const auto began = std::chrono::steady_clock::now();
    // S_FALSE is a success code in COM, so SUCCEEDED could not tell it from S_OK; the exact value
    // is compared.
    EXPECT_EQ(application->SimulateEcu(options({{"connect", Variant(true)}})), hresult::S_FALSE);
    // Only a lower limit is checked, because a busy machine may take longer. steady_clock is not
    // moved by changes to the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(ComApplication::kSimulatorPortWaitMs));
    EXPECT_EQ(host.connects, 0);
    // Shows that events are still processed during the wait and that it does not simply block.
    EXPECT_GT(host.eventPumps, 0);
}
